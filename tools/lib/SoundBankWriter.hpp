#pragma once
// Writes sample bank images (BANKVER5): the header part with the patch
// table and each patch's "PT" tag stream, the I/O-processor part and the
// sound-RAM part; and encodes 16-bit samples as the sound processor's ADPCM
// (representation 5).

#include <cstdint>
#include <string>
#include <vector>

namespace SoundBank {

// ADPCM blocks of the samples. With a loop start (in samples, rounded down
// to a block) the sound loops from there to its end. A loop from the very
// start is predicted from nothing at its first block.
std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t> &samples, int loopStart = -1);
// A whole loop: its last block comes once before it, so that the loop's
// first block is predicted from what precedes it both times it plays, and
// the jump back has no step. The loop starts at kLoopLeadIn samples.
constexpr int kLoopLeadIn = 28;
std::vector<uint8_t> EncodeAdpcmLoop(const std::vector<int16_t> &loop);

// QivXA blocks (representation 10) of the samples: per block of 28 the
// best of the four prediction filters and 13 shifts, predicted from what
// the decoder itself will have produced; a block whose coding would clip
// is written raw (61 bytes) unless `allowRaw` is false. Decoded by the
// mixer's QivXA decoder within the chosen shift's step.
std::vector<uint8_t> EncodeQivXA(const std::vector<int16_t> &samples, bool allowRaw = true);
// 16-bit PCM (representation 8), as the main processor reads it.
std::vector<uint8_t> PcmBytes(const std::vector<int16_t> &samples);

// Where a sample lives.
enum Part { PART_SPU, PART_IOP, PART_MAIN };

struct Timbre {
    int rendermode = 8;
    int numchan = 1;
    int samplerate = 48000;
    int samplerep = 5;
    int totalframes = 0;
    int sustainstart = -1; // both set: the sound loops
    int sustainend = -1;
    int sample[6] = {-1, -1, -1, -1, -1, -1}; // sample ids per channel
    // Further integer tags (volume, pan, priority, key ranges, ...).
    std::vector<std::pair<uint8_t, int32_t>> values;
    // Envelope segments {duration in ticks, target 0-127}; none: hold.
    std::vector<std::pair<int32_t, int32_t>> envelope;
    // Self-relative tables (volume curve 0x12, bend 0x17, modulation 0x1D, 0x20).
    std::vector<std::pair<uint8_t, std::vector<int8_t>>> tables;
    std::vector<std::vector<uint8_t>> userdata;
    // Time-stretch side band of each channel (empty: none).
    std::vector<std::vector<uint8_t>> timestretch;
};

struct Patch {
    std::vector<Timbre> timbres;
};

class BankWriter {
public:
    // The id of a sample of device-format bytes, placed in `part`.
    int AddSample(Part part, const std::vector<uint8_t> &bytes);
    // Patch number `number` (0-511).
    void SetPatch(int number, const Patch &patch);
    std::vector<uint8_t> Build() const;

private:
    struct Sample {
        Part part;
        std::vector<uint8_t> bytes;
    };
    std::vector<Sample> mSamples;
    std::vector<std::pair<int, Patch>> mPatches;
};

// One tone's patch: a timbre of one ADPCM sample in sound RAM; a looping
// one's frames count its lead-in.
Timbre SpuTimbre(int sample, int frames, int rate, bool loop, int loopStart = kLoopLeadIn);

// Compiles a bank description, one patch a line ('#' starts a comment):
//   patch N KIND [key=value ...]
// KIND tone (hz, seconds, amp, loop), engine (hz, seconds, amp, loop),
// noise (seconds, amp, smoothing, seed, loop), click (hz, seconds, amp) or
// jingle; every kind also takes rate (Hz), vol, pan and priority, and
// mixer=1 (a main-processor voice of QivXA samples, render mode 4) with
// stretch=W (a time-stretch side band of window W). False with the line's problem.
bool CompileBankDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &bank,
                            std::string &error);

} // namespace SoundBank
