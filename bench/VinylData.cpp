// Skin-region look-ups: GetPlacement over a livery of a database of many
// skins, with its ratio to one FindInSortedTable search of the skin table
// (the floor: each placement searches the layout's regions once).
#include <benchmark/benchmark.h>

#include <vector>

#include "VinylSystem/BitMap.hpp"
#include "VinylSystem/VinylData.hpp"
#include "tools/lib/VinylDataWriter.hpp"

using namespace VinylSystem;

namespace {

using DB = SkinRegionDatabase;

// 64 skins, each with one layout of 16 regions and one livery placing 8 vinyls.
std::vector<uint8_t> &Image() {
    static std::vector<uint8_t> image = [] {
        SkinRegionTables t;
        for (uint32_t s = 0; s < 64; ++s) {
            const int32_t r0 = static_cast<int32_t>(t.Regions.size());
            const int32_t p0 = static_cast<int32_t>(t.Placements.size());
            t.Skins.push_back(DB::SkinTableEntry{0x1000u + s * 16u, static_cast<int32_t>(s),
                                                 static_cast<int32_t>(s) + 1, static_cast<int32_t>(s),
                                                 static_cast<int32_t>(s) + 1, bVector2(1, 1)});
            t.Layouts.push_back(DB::LayoutTableEntry{0x77, r0, r0 + 16});
            for (uint32_t r = 0; r < 16; ++r)
                t.Regions.push_back(
                    DB::RegionTableEntry{0x100u + r * 3u, Quad{bVector2(0.5f, 0.5f), 0.1f, 0.1f, 0}});
            for (uint32_t p = 0; p < 8; ++p)
                t.Placements.push_back(DB::PlacementTableEntry{0x100u + p * 6u, 0x9000u + p});
            t.Liveries.push_back(DB::LiveryTableEntry{0x55, 0x77, 0x99, p0, p0 + 8});
        }
        return SkinRegionImage(t);
    }();
    return image;
}

void BM_GetPlacement(benchmark::State &state) {
    DB db;
    if (!db.LoadMemoryImage(Image().data(), static_cast<unsigned int>(Image().size()))) {
        state.SkipWithError("the image was refused");
        return;
    }
    unsigned int region = 0, vinyl = 0, sum = 0;
    Quad quad{};
    int n = 0;
    for (auto _ : state) {
        // Placement 0 is the whole-skin vinyl: 1..8 are the searched ones.
        db.GetPlacement(0x1000u + 16u * 5u, 0x55, 1 + (n++ & 7), region, vinyl, quad);
        sum += region;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPlacement);

void BM_FindInSortedTableSkin(benchmark::State &state) {
    DB db;
    db.LoadMemoryImage(Image().data(), static_cast<unsigned int>(Image().size()));
    unsigned int n = 0;
    uintptr_t sum = 0;
    for (auto _ : state) {
        sum += reinterpret_cast<uintptr_t>(
            FindInSortedTable(db.m_SkinTable, 0, db.m_NumSkinEntries, 0x1000u + 16u * (n++ & 63)));
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindInSortedTableSkin);

} // namespace
