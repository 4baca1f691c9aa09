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

// The same, with the byte offset at which each request starts.
bool CompileStreamDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &stream,
                              std::vector<uint32_t> &requestOffsets, std::string &error);

// A cut-scene stream's offset file: "NISO", 7 tables and 60 entries, the
// stream's size, then the tables (0xFFFFFFFF: an unused index), little-endian.
constexpr int kNISTables = 7;
constexpr int kNISEntries = 60;
std::vector<uint8_t> NISOffsetFile(const std::vector<std::vector<uint32_t>> &tables, uint32_t streamSize);

// Compiles a cut-scene stream description: request lines as above, and
//   index N request=R [table=T]
// for stream index N (0-59) starting at request R (from 0), in table T
// (0 English and every language without its own, 1 French, 2 German,
// 3 Italian, 4 Spanish, 5 Japanese, 6 Russian) or, without one, in every
// table that has no line of its own for N.
bool CompileNISStreamDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &stream,
                                 std::vector<uint8_t> &offsets, std::string &error);

} // namespace SoundStream
