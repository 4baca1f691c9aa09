#pragma once
// Writes camera takes for the shot engine's chunk (0x3B200): camera sets,
// group records and takes built from keys and intervals per channel, each
// value encoded through the game's own element table. The description the
// disc builder reads, one statement a line ('#' starts a comment):
//   set <camera-set chunk id>
//   group <name>                       (hashed as the shot engine hashes names)
//   take <length in seconds>
//   channel <NAME> <intervals> <keys> [<interior boundary> ...] [keys <key index> ...]
//   <ELEMENT TAG> <value> ...          (one per key or interval, in order)
//   endtake

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ChunkWriter;

namespace icetake {

struct Channel {
    int Intervals = 0;
    int Keys = 0;
    std::vector<float> Boundaries;    // interior, Intervals - 1 of them
    std::vector<uint16_t> KeyIndices; // first keys of intervals 1 .. Intervals - 2
};

struct Take {
    float Length = 1.0f;
    Channel Channels[18];
    std::map<std::string, std::vector<double>> Values; // by element tag
    // Fields written raw, for damaged fixtures.
    uint32_t Allocated = 0;

    // One interval from key 0 to key 1 in the channel.
    void Span(int channel) { SetChannel(channel, 1, 2, {}, {}); }
    void SetChannel(int channel, int intervals, int keys, std::vector<float> boundaries,
                    std::vector<uint16_t> keyIndices);
    void Set(const std::string &tag, std::vector<double> values) { Values[tag] = std::move(values); }
};

struct Group {
    uint32_t Handle = 0;
    std::vector<Take> Takes;
};

struct CameraSet {
    uint32_t ID = 0;
    std::vector<Group> Groups;
};

// A take as stored; false with a message for an unknown tag or a count
// that does not match its channel.
bool EncodeTake(const Take &take, std::vector<uint8_t> &out, std::string &error);
// The payload of a camera chunk: the wrapper and its sets.
bool WriteCameraPayload(const std::vector<CameraSet> &sets, std::vector<uint8_t> &out, std::string &error);
// The whole chunk, its payload on a 16-byte boundary.
bool WriteCameraChunk(ChunkWriter &w, const std::vector<CameraSet> &sets, std::string &error);
bool ReadCameraDescription(const std::vector<std::string> &lines, int firstLine, std::vector<CameraSet> &sets,
                           std::string &error);

} // namespace icetake
