#pragma once
// Turns keys into the animation library's channel records: the values of a
// set of dofs per frame (or per key) quantised into delta-compressed data
// at 16, 8 or 4 bits, wrapped in a delta or key channel record with its
// output places. A record is written into an object being built (tests) or
// as C initialisers that the bank compiler builds (the sample banks).
//
// The quantiser feeds each frame's rounding back into the next delta, so a
// decoded value stays within half a quantisation step of its key.

#include <cstdint>
#include <string>
#include <vector>

namespace ElfObject {
class Writer;
}

namespace AnimChannel {

// values[f][d]: dof d at frame (or key) f.
typedef std::vector<std::vector<float>> Frames;

// The DeltaCompressedData bytes of the frames.
std::vector<uint8_t> EncodeDelta(const Frames &values, int bits);

enum Type : uint16_t {
    DeltaLerp = 10,
    DeltaQuat = 11,
    KeyLerp = 12,
    KeyQuat = 13,
};

struct Channel {
    std::string name; // the C name of the record
    uint16_t type = DeltaLerp;
    uint16_t checkSum = 0;
    int bits = 16;
    std::vector<uint16_t> places;   // one per dof (lerp) or per quaternion
    std::vector<uint16_t> keyTimes; // keys 1 to K - 1 (key channels)
    Frames values;
};

// Appends the channel's data, key times and record to .data (each on a
// 4-byte boundary, in that order); returns the record's offset.
uint32_t Write(ElfObject::Writer &w, const Channel &channel);
// The same objects as C initialisers, named after the channel.
std::string WriteC(const Channel &channel);

// Channel descriptions, one block each:
//   channel NAME deltalerp|deltaquat|keylerp|keyquat check 0xCCCC bits 16|8|4
//   places P ...      output places (floats of the pose)
//   keys T ...        key channels: the times of keys 1 to K - 1
//   frame V ...       one line per frame or key, a value per dof
//   end
// '#' starts a comment. False with the line and the fault in `error`.
bool ReadDescription(const std::vector<std::string> &lines, std::vector<Channel> &out, std::string &error);
// A channel's faults (counts that do not agree), "" when none.
std::string CheckChannel(const Channel &channel);

} // namespace AnimChannel
