#pragma once
// Writes the scenery chunks of a track: a scenery section (0x80034100: the
// header, infos, instances, a culling tree, preculler records, override
// hookups and culling records), the override table (0x34108), scenery
// groups (0x34109) and model hierarchies (0x8003410B).

#include "World/Scenery.hpp"
#include "World/WorldScenery.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <string>
#include <vector>

struct SceneryInfoSource {
    std::string Name;
    uint32_t Models[4] = {0, 0, 0, 0}; // name hashes per detail level
    float Radius = 1.0f;
    uint32_t Heirarchy = 0;
};

struct SceneryInstanceSource {
    int Info = 0;
    float Position[3] = {0, 0, 0};
    float HalfSize[3] = {1, 1, 1};
    uint32_t Flags = 0;
    uint32_t GUID = 0;
    int Preculler = -1;
    float Yaw = 0.0f; // radians about z
    int LodGroup = 0;
    int16_t Pca[4] = {-1, -1, -1, -1}; // vertex-colour set per level of detail
};

struct ScenerySectionSource {
    int Section = 101;
    std::vector<SceneryInfoSource> Infos;
    std::vector<SceneryInstanceSource> Instances;
    // The tree: one root holding up to 10 instances, or with more instances
    // a leaf node per 10 under the root.
    bool WithTree = true;
    std::vector<std::vector<uint8_t>> Precullers; // 512 bytes each
    std::vector<SceneryOverrideInfoHookup> Hookups;
    bool WithCullingRecords = true;
};

struct SceneryGroupSource {
    std::string Name;
    int GroupNumber = 1;
    std::vector<uint16_t> Overrides;
    bool Barrier = false, DriveThrough = false;
    int RaceSpecificSection = 0;
};

// A section's scenery as the bundle descriptions give it, one per line:
//   section <number>
//   info <name> <model name> [radius <r>]     (the model at every detail level)
//   instance <info name> <x> <y> <z> [yaw <degrees>] [half <x> <y> <z>] [flags <bits>]
//            [pca <set>] [override <record>]   (the override record that switches it)
bool ReadSceneryDescription(const std::vector<std::string> &lines, int first_line, ScenerySectionSource &out,
                            std::string &error);

void WriteScenerySection(ChunkWriter &w, const ScenerySectionSource &section);
void WriteSceneryOverrides(ChunkWriter &w, const std::vector<SceneryOverrideInfo> &overrides);
void WriteSceneryGroups(ChunkWriter &w, const std::vector<SceneryGroupSource> &groups);
