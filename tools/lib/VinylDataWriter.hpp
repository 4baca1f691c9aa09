#pragma once
// Writes the vinyl chunk (0x8003CE00: record, path-set table and path
// sets), the vinyl metadata chunk (0x3CE13) and the skin-region database
// chunk (0x3CE12) from tables given in code.

#include <cstdint>
#include <string>
#include <vector>

#include "VinylSystem/VinylData.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/VinylWriter.hpp"

struct VinylChunkOptions {
    uint32_t NameHash = 0;
    bVector2 Center = bVector2(0.5f, 0.5f);
    float AspectRatio = 1.0f;
    int NumPathSetsOverride = -1; // the record's count, when set
    int TableWordsOverride = -1;  // words in the path-set table, when set
    int RecordSizeOverride = -1;  // bytes of the vinyl record, when set
    bool TableFirst = false;      // the table before the record
};

// One vinyl chunk, its payload on a 16-byte boundary.
void WriteVinylChunk(ChunkWriter &w, const VinylSource &source, const VinylChunkOptions &options);

// The metadata records, sorted by name hash.
void WriteVinylMetadataChunk(ChunkWriter &w, std::vector<VinylSystem::VinylMetadata> records);

struct SkinRegionTables {
    using DB = VinylSystem::SkinRegionDatabase;
    std::vector<DB::SkinTableEntry> Skins;
    std::vector<DB::LayoutTableEntry> Layouts;
    std::vector<DB::RegionTableEntry> Regions;
    std::vector<int32_t> RegionOrder; // identity when empty
    std::vector<DB::LiveryTableEntry> Liveries;
    std::vector<DB::PlacementTableEntry> Placements;
    std::vector<int32_t> PlacementOrder; // identity when empty
    uint32_t Signature = DB::kSignature;
    int ExtraBytes = 0;
};

// The database's memory image.
std::vector<uint8_t> SkinRegionImage(const SkinRegionTables &tables);
void WriteSkinRegionChunk(ChunkWriter &w, const SkinRegionTables &tables);

// The text forms under data/vinyls/tables/. Metadata: one "NAME aspect" a line.
// Skin regions, names hashed with bStringHash, draw order as written:
//   skin NAME scaleX scaleY
//   layout NAME                       (of the last skin)
//   region NAME cx cy width height rotation   (of the last layout)
//   livery NAME LAYOUT VINYL|-        (of the last skin; - for no whole-skin vinyl)
//   place REGION VINYL                (of the last livery)
// False with a message naming the line on a fault.
bool ParseVinylMetadataText(const std::string &text, std::vector<VinylSystem::VinylMetadata> *out,
                            std::string *error);
bool ParseSkinRegionText(const std::string &text, SkinRegionTables *out, std::string *error);
