// The skin-region database over arbitrary bytes, then queries of every
// skin, layout and livery it names, at and past their counts.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Nokra/bPrintf.hpp"
#include "VinylSystem/VinylData.hpp"
#include "fuzz/support/FuzzChunk.hpp"
#include "tools/lib/VinylDataWriter.hpp"

// Works on the one global database in a fixed order: reset, load, query, unload. The loops follow
// the counts the loaded tables give, so a table with no entries leads to no queries.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace VinylSystem;
    if (size > (1u << 20))
        return 0;
    EnableReleasePrintf = 0;
    // Declared out here so that it lives until the unloader has been given the chunk made with it.
    std::vector<uint32_t> storage;
    bChunk *chunk = TwFuzzAsChunk(kSkinRegionDatabaseID, data, size, storage);
    SkinRegionDatabase &db = TheSkinRegionDatabase;
    // The database is global, so without this the queries could see entries left by an earlier
    // input.
    db.Reset();
    SkinRegionDatabaseLoader(chunk);
    unsigned int sum = 0;
    for (int s = 0; s < db.m_NumSkinEntries && s < 16; ++s) {
        const unsigned int skin = db.m_SkinTable[s].skinNameHash;
        bVector2 scale;
        db.GetSkinScale(skin, scale);
        for (int l = 0; l < db.m_NumLayoutEntries && l < 16; ++l) {
            const unsigned int layout = db.m_LayoutTable[l].layoutNameHash;
            const int n = db.GetNumRegions(skin, layout);
            // Asks one index before the first and one past the last: with n = 2 it tries -1, 0, 1
            // and 2. With n = 0 it still tries -1 and 0. Large counts stop at index 63.
            for (int i = -1; i <= n && i < 64; ++i) {
                unsigned int region = 0;
                Quad quad{};
                if (db.GetRegion(skin, layout, i, region, quad))
                    sum += region;
            }
        }
        for (int v = 0; v < db.m_NumLiveryEntries && v < 16; ++v) {
            const unsigned int livery = db.m_LiveryTable[v].liveryNameHash;
            const int n = db.GetNumPlacements(skin, livery);
            for (int i = -1; i <= n && i < 64; ++i) {
                unsigned int region = 0, vinyl = 0;
                Quad quad{};
                if (db.GetPlacement(skin, livery, i, region, vinyl, quad))
                    sum += region + vinyl;
            }
        }
    }
    SkinRegionDatabaseUnloader(chunk);
    // Using the sum here keeps the query results in use; for any non-empty input the value
    // returned is 0.
    return sum == 1u && size == 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    using DB = VinylSystem::SkinRegionDatabase;
    // The tables refer to each other by number: the livery repeats the layout's 0x100, and the
    // placements repeat the regions' 0x11 and 0x22. The closing 0, 2 of the layout and the livery
    // matches two regions and two placements.
    SkinRegionTables t;
    t.Skins = {DB::SkinTableEntry{0x5000, 0, 1, 0, 1, bVector2(1.0f, 1.0f)}};
    t.Layouts = {DB::LayoutTableEntry{0x100, 0, 2}};
    t.Regions = {DB::RegionTableEntry{0x11, VinylSystem::Quad{bVector2(0.2f, 0.5f), 0.2f, 0.1f, 0.0f}},
                 DB::RegionTableEntry{0x22, VinylSystem::Quad{bVector2(0.6f, 0.5f), 0.2f, 0.1f, 0.5f}}};
    t.Liveries = {DB::LiveryTableEntry{0x900, 0x100, 0xABC, 0, 2}};
    t.Placements = {DB::PlacementTableEntry{0x11, 0x777}, DB::PlacementTableEntry{0x22, 0x888}};
    // The reversed order differs from the order of the placement table itself.
    t.PlacementOrder = {1, 0};
    const std::vector<uint8_t> image = SkinRegionImage(t);
    add(image.data(), image.size());
}
