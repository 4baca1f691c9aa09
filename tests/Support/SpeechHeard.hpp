#pragma once
// The announcer's lines found in a captured sound: an event's sample records
// read from the made speech file (its event database, clump index and
// samples), and the best normalised correlation of one record with the
// capture from near where the log says the line started.

#include <cstdint>
#include <string>
#include <vector>

namespace SpeechHeard {

// A captured WAV (48,000 Hz stereo 16-bit after a 44-byte header): both
// sides summed, four frames averaged into one.
constexpr int kRate = 12000;
using Capture = std::vector<float>;
Capture ReadCapture(const std::string &wav);
// The same from captured 48,000 Hz stereo frames.
Capture FromStereo(const std::vector<int16_t> &stereo);

// One sample of an event's bank: where its stream lies in the speech file,
// the value it is said for (-1: none) and its 16-bit samples at 22,050 Hz.
struct Record {
    size_t Offset = 0;
    long Value = -1;
    std::vector<int16_t> Samples;
};

// The record of the stream at `offset` in a speech file's bytes (no value).
Record RecordAt(const std::vector<uint8_t> &speech, size_t offset);

// The records of an event's bank, in the bank's order, from the speech
// files GAMESPCH.EVT, .IDX and .BIG in `folder` (the build's SOUND/SPEECH);
// empty with the problem when the event or its files cannot be read.
std::vector<Record> EventRecords(const std::string &folder, const std::string &event, std::string &error);

// Which of the event's logged values (its fields after the speaker) picks
// its record, or -1 when none does.
int ValueField(const std::string &folder, const std::string &event);

// The record said for a value, or null.
const Record *ForValue(const std::vector<Record> &records, long value);

// The records a logged line may have said: for an event whose samples
// follow a field (`field` >= 0), the one of the value it was scheduled with
// (none when it has no such value or record); otherwise the bank's.
std::vector<const Record *> LineRecords(const std::vector<Record> &records, int field,
                                        const std::vector<long> &values);

// The best correlation of the record with the capture over starts within
// `window` seconds of `start` (seconds in the capture), and where it lies
// from `start`.
struct Match {
    double Correlation = 0.0;
    double Offset = 0.0;
};
Match Best(const Capture &capture, double start, const Record &record, double window = 0.1);

// How the best of a line's records lies in the capture where its playback
// starts, and the best of them two seconds before, where it does not play.
struct Heard {
    Match At, Before;
    const Record *Said = nullptr;
};
Heard HeardAt(const Capture &capture, double start, const std::vector<const Record *> &records,
              double window = 0.1);

// The capture's time a sound log's playback line gives ("captured sound at
// S s"), or -1.
double CapturedAt(const std::string &logLine);

} // namespace SpeechHeard
