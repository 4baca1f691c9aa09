#pragma once
// Writes the stitched-sample chunk (0x8003B500) from a description: pairs of
// a stitch record chunk (0x3B502) and the chunk of its sample references.
//
//   stitch TYPE [name=HASH] [vol=N] [rndpitch=N] [rndvol=N]
//   ref SAMPLE TYPE [vol=N] [pitch=N] [offset=N] [az=N] [rndvol=N] [rndpitch=N] [priority=N] [rolloff=N]
//
// TYPE is collision, woosh, static or a number; the refs follow their stitch.

#include <cstdint>
#include <string>
#include <vector>

class ChunkWriter;

namespace StitchWriter {

struct SampleRef {
    uint32_t SampleIndex = 0;
    int16_t Type = 0;
    uint16_t Volume = 32767, Pitch = 4096, Offset = 0, Az = 0, RndVol = 0;
    int16_t RndPitch = 0;
    uint8_t Priority = 0, RollOff = 0;
};

struct Stitch {
    uint32_t NameHash = 0;
    uint16_t Volume = 32767, Index = 0;
    int8_t Type = 0;
    // Written as the record's count; more than the refs only in damaged test data.
    int NumRefs = -1;
    int16_t RndPitch = 0;
    uint16_t RndVol = 0;
    std::vector<SampleRef> Refs;
};

bool ReadDescription(const std::vector<std::string> &lines, std::vector<Stitch> &out, std::string &error);
// The 20-byte stitch record and the reference array, little-endian.
std::vector<uint8_t> StitchRecord(const Stitch &s);
std::vector<uint8_t> RefRecords(const std::vector<SampleRef> &refs);
void WriteChunk(ChunkWriter &w, const std::vector<Stitch> &stitches);

} // namespace StitchWriter
