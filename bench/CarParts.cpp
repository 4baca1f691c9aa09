// The part database on the sample disc's cars (from data/cars): the pack
// search by slot and name (goal: 1 M a second), a ride's Init with its
// initial parts (goal: 50 us), a ride's texture list (goal: 20 us), and
// loading a part pack against a copy of its bytes (goal: 2x).
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarTextureUsage.hpp"
#include "World/RideInfo.hpp"
#include "tools/lib/CarInfoWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "SampleCars.hpp"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Loaded = SampleCarInfo;

void BM_GetCarPartPackSearch(benchmark::State &state) {
    // The sample cars must be loaded before the search and stay loaded during it, since they
    // supply the parts it looks through. Both hashes are worked out before the loop, so only the
    // search is timed.
    Loaded loaded;
    const int type = static_cast<int>(bStringHash("vantor"));
    const uint32_t hood = bStringHash("vantor_KIT00_HOOD");
    for (auto _ : state) {
        DBCarPart *p = CarPartDB.GetCarPart("bench", type, CARSLOTID_HOOD, hood, nullptr, -1);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetCarPartPackSearch);

void BM_RideInfoInit(benchmark::State &state) {
    Loaded loaded;
    const int type = static_cast<int>(bStringHash("vantor"));
    // One ride is initialised again and again, so the figure covers Init with its part lookups but
    // not the construction of a RideInfo.
    RideInfo ride;
    for (auto _ : state) {
        ride.Init(type, CarRenderUsage_Player, 0, 0, 0, nullptr);
        benchmark::DoNotOptimize(ride.GetPart(CARSLOTID_BODY_PAINT));
    }
}
BENCHMARK(BM_RideInfoInit)->Unit(benchmark::kMicrosecond);

void BM_GetUsedCarTextureInfo(benchmark::State &state) {
    Loaded loaded;
    RideInfo ride(static_cast<int>(bStringHash("vantor")), 0, 0, 0, nullptr);
    // The result structure is reused between iterations, and reading the permanent texture count
    // keeps the call from being optimised away.
    UsedCarTextureInfo info;
    for (auto _ : state) {
        GetUsedCarTextureInfo(&info, &ride, 0);
        benchmark::DoNotOptimize(info.NumTexturesToLoadPerm);
    }
}
BENCHMARK(BM_GetUsedCarTextureInfo)->Unit(benchmark::kMicrosecond);

// A pack of 2,000 parts, loaded and unloaded in place, against a copy of it.
std::vector<uint8_t> BigPack() {
    CarInfoWriter::PartPack p;
    const uint8_t t = p.AddTypeName(bStringHash("vantor"));
    const uint32_t lods = p.AddString("ABCD"), kit = p.AddString("KIT00");
    for (int i = 0; i < 2000; ++i) {
        const uint32_t name = p.AddString("PART" + std::to_string(i));
        // Part i gets group i % 92 and level i % 4, so part 93 has 1 and 1. Two string offsets
        // share one 32-bit value, the kit's in the low half and the part name's in the high half,
        // so both must stay below 65,536. The kit and detail-level strings are added once and
        // shared by the 2,000 parts.
        p.AddPart(t, p.AddAttributeList({{bStringHash("PARTID_UPGRADE_GROUP"),
                                          CarInfoWriter::PartIdUpgradeGroup(i % 92, i % 4, 0)},
                                         {bStringHash("PART_NAME_SELECTOR"), 0},
                                         {bStringHash("PART_NAME_OFFSETS"), kit | (name << 16)},
                                         {bStringHash("NAME_OFFSET"), name},
                                         {bStringHash("MAX_LOD"), 3},
                                         {bStringHash("LOD_CHARACTERS_OFFSET"), lods},
                                         {bStringHash("LOD_BASE_NAME"), kit | (name << 16)}}));
    }
    ChunkWriter w;
    p.Write(w);
    return w.Bytes();
}

void BM_PartPackLoad(benchmark::State &state) {
    const std::vector<uint8_t> bytes = BigPack();
    // The pack is copied to a block aligned to 128 bytes because the loader works on the chunk
    // where it lies. The same block is loaded again in each iteration, so unloading has to leave
    // it fit for another load.
    void *block = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(128));
    std::memcpy(block, bytes.data(), bytes.size());
    bChunk *chunk = static_cast<bChunk *>(block);
    for (auto _ : state) {
        LoaderCarInfo(chunk);
        UnloaderCarInfo(chunk);
    }
    // Counts the pack's size once per load and unload pair, the same measure the memcpy below
    // uses, so the two rates can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    bFree(block);
}
BENCHMARK(BM_PartPackLoad)->Unit(benchmark::kMicrosecond);

void BM_PartPackMemcpy(benchmark::State &state) {
    const std::vector<uint8_t> bytes = BigPack();
    std::vector<uint8_t> to(bytes.size());
    for (auto _ : state) {
        std::memcpy(to.data(), bytes.data(), bytes.size());
        // Makes the compiler treat the copied bytes as read, so the memcpy cannot be dropped as
        // unused work.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PartPackMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace
