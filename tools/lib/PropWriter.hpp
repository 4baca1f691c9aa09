#pragma once
// Writes the props of a track section: the spawner pack chunk (0x34027)
// and the region's scenery override table (0x34108). The description read
// by the disc builder is one line per record:
//   section <number>
//   override <section> <instance> [<exclude flags>]
//   spawner <collision> <attributes> <x> <y> <z> [key value ...]
// with the keys "yaw" (turns about y), "override", "id", "exclude",
// "flags", "instance" and "model". Names are hashed as the game hashes
// them: bounds collections by stringhash32, attribute collections by
// Attrib::StringToKey.

#include <cstdint>
#include <string>
#include <vector>

class ChunkWriter;

struct SpawnerRecord {
    float Orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float Position[3] = {0.0f, 0.0f, 0.0f};
    uint32_t Model = 0;
    uint32_t CollisionName = 0;
    uint32_t Attributes = 0;
    uint16_t OverrideNumber = 0;
    uint16_t SpawnFlags = 0;
    uint32_t UniqueID = 0;
    uint32_t ExcludeFlags = 0;
    // The run-time words as the file holds them (the game ignores them).
    uint32_t SimModel = 0;
    uint32_t AnimHandle = 0;
    int16_t ScenerySection = -1;
    int16_t SceneryInstance = -1;
};

struct SceneryOverrideRecord {
    int16_t SectionNumber = 0;
    int16_t InstanceNumber = 0;
    uint16_t ExcludeFlags = 0;
};

struct PropsDescription {
    int16_t Section = 0;
    std::vector<SceneryOverrideRecord> Overrides;
    std::vector<SpawnerRecord> Spawners;
};

// The pack record starts on the first 16-byte boundary of the payload.
// numSpawners -1 writes the real count.
void WriteSpawnerPackChunk(ChunkWriter &w, int16_t section, const std::vector<SpawnerRecord> &spawners,
                           int numSpawners = -1);
void WriteSceneryOverrideChunk(ChunkWriter &w, const std::vector<SceneryOverrideRecord> &overrides);

bool ReadPropsDescription(const std::vector<std::string> &lines, int firstLine, PropsDescription &out,
                          std::string &error);
