// The car pool's compaction and the customisation record's conversions.
// DefragmentPool on a 3,250 KiB pool of 200 blocks (two in three freed)
// against a memmove of the bytes it moves (goal: 2x); WriteTo then
// ReadFrom(RideInfo) (goal: 50,000 a second) against copying the two records.
#include "Misc/ResourceFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarInfo.hpp"
#include "World/CarLoader.hpp"
#include "World/RideInfo.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VehicleCustomizations.hpp"
#include "tools/lib/CarInfoWriter.hpp"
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

constexpr int kBlocks = 200;
constexpr int kPoolBytes = 3250 * 1024;
constexpr int kBlockBytes = kPoolBytes / kBlocks * 3 / 4;

struct CarPool {
    CarPool() {
        InitResourceLoader();
        TheTrackStreamer.InitMemoryPool(6 * 1024 * 1024);
        TheCarLoader.SetMemoryPoolSize(kPoolBytes);
    }
    ~CarPool() {
        TheCarLoader.SetMemoryPoolSize(0);
        TheTrackStreamer.CloseMemoryPool();
    }
};

struct Block {
    void *Memory;
    ResourceFile *File;
    LoadedVinylLayer Layer;
};

// 200 blocks, every third kept and owned by a vinyl resource file (the
// resource files' pool holds 80).
int MakeHoles(std::vector<Block> &blocks) {
    blocks.assign(kBlocks, Block{});
    for (int i = 0; i < kBlocks; ++i) {
        Block &b = blocks[i];
        b.Memory = bMalloc(kBlockBytes, CarLoaderMemoryPoolNumber | 0x2000);
        bChunk *c = static_cast<bChunk *>(b.Memory);
        c->ID = 0;
        c->Size = kBlockBytes - 8;
    }
    int moved = 0;
    for (int i = 0; i < kBlocks; ++i) {
        Block &b = blocks[i];
        if (i % 3 != 2) {
            bFree(b.Memory);
            b.Memory = nullptr;
            continue;
        }
        b.File = CreateResourceFile("BENCH\\VINYL.BIN", RESOURCE_FILE_CAR, 0, 0, kBlockBytes);
        b.File->pFirstChunk = static_cast<bChunk *>(b.Memory);
        b.File->SizeofChunks = kBlockBytes;
        b.Layer.VinylFile = b.File;
        b.Layer.NameHash = static_cast<uint32_t>(i + 1);
        TheCarLoader.LoadedVinylLayerList.AddTail(&b.Layer);
        moved += kBlockBytes;
    }
    TheCarLoader.MayNeedDefragmentation = 1;
    return moved;
}

void FreeBlocks(std::vector<Block> &blocks) {
    for (Block &b : blocks) {
        if (!b.File)
            continue;
        TheCarLoader.LoadedVinylLayerList.Remove(&b.Layer);
        bFree(b.File->pFirstChunk);
        b.File->pFirstChunk = nullptr;
        delete b.File;
    }
    blocks.clear();
}

void BM_DefragmentPool(benchmark::State &state) {
    CarPool pool;
    std::vector<Block> blocks;
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bytes += MakeHoles(blocks);
        state.ResumeTiming();
        benchmark::DoNotOptimize(TheCarLoader.DefragmentPool());
        state.PauseTiming();
        FreeBlocks(blocks);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DefragmentPool)->Unit(benchmark::kMicrosecond);

// The kept blocks' bytes moved down to close the holes, as the compaction does.
void BM_MemmoveOfTheMovedBytes(benchmark::State &state) {
    std::vector<uint8_t> buffer(static_cast<size_t>(kBlocks) * kBlockBytes + kBlockBytes);
    int64_t bytes = 0;
    for (auto _ : state) {
        int to = 0;
        for (int i = 2; i < kBlocks; i += 3, ++to)
            std::memmove(buffer.data() + static_cast<size_t>(to) * kBlockBytes,
                         buffer.data() + static_cast<size_t>(i) * kBlockBytes, kBlockBytes);
        benchmark::ClobberMemory();
        bytes += static_cast<int64_t>(to) * kBlockBytes;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MemmoveOfTheMovedBytes)->Unit(benchmark::kMicrosecond);

using Cars = SampleCarInfo;

void BM_RecordWriteToThenReadFrom(benchmark::State &state) {
    Cars cars;
    RideInfo ride(static_cast<int>(bStringHash("kestrel")), 0, 0, 0, nullptr);
    VehicleCustomizations record;
    record.Empty();
    record.ReadFrom(&ride);
    for (auto _ : state) {
        record.WriteTo(&ride);
        VehicleCustomizations back;
        back.Empty();
        back.ReadFrom(&ride);
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordWriteToThenReadFrom);

void BM_CopyOfTheTwoRecords(benchmark::State &state) {
    Cars cars;
    RideInfo ride(static_cast<int>(bStringHash("kestrel")), 0, 0, 0, nullptr), other;
    VehicleCustomizations record, copy;
    record.Empty();
    for (auto _ : state) {
        other = ride;
        copy = record;
        benchmark::DoNotOptimize(other);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyOfTheTwoRecords);

} // namespace
