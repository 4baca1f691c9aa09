#pragma once
// Writes sound streams: per request an "SCHl" header chunk ("PT" or "GSTR"
// tags), "SCDl" data chunks and an "SCEl" end chunk, of 16-bit PCM or
// QivXA samples.

#include <cstdint>
#include <string>
#include <vector>

namespace SoundStream {

struct Format {
    int samplerate = 22050;
    int samplerep = 10;   // 8 16-bit PCM, 10 QivXA
    bool generic = false; // a "GSTR" header (big-endian data words) instead of "PT"
};

// One request of `channels` (1 to 6 of equal length), in data chunks of at
// most `framesPerChunk` frames (QivXA: rounded down to whole 28-frame blocks).
std::vector<uint8_t> Request(const Format &format, const std::vector<std::vector<int16_t>> &channels,
                             int framesPerChunk, const std::vector<std::vector<uint8_t>> &userdata = {});

// The pieces, for damaged streams in tests.
std::vector<uint8_t> HeaderChunk(const Format &format, int channels, int totalframes,
                                 const std::vector<std::vector<uint8_t>> &userdata = {});
// A data chunk of `frames` frames; `data` holds each channel's bytes.
std::vector<uint8_t> DataChunk(bool generic, uint32_t frames, const std::vector<std::vector<uint8_t>> &data);
std::vector<uint8_t> EndChunk();
// Any chunk: type (four characters) and payload, padded to 4 bytes.
std::vector<uint8_t> Chunk(const char type[4], const std::vector<uint8_t> &payload);

// Compiles a stream description, one request a line ('#' starts a comment):
//   request KIND [rate=HZ] [rep=8|10] [generic=1] [chunk=FRAMES] [from=S] [to=S]
// KIND jingle or tone (hz, amp, seconds); from/to cut the sound (seconds),
// so that one sound can be split over requests. False with the problem.
bool CompileStreamDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &stream,
                              std::string &error);

} // namespace SoundStream
