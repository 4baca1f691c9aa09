// The car pool's compaction and the customisation record's conversions.
// DefragmentPool on a 3,250 KiB pool of 200 blocks (two in three freed)
// against a memmove of the bytes it moves (goal: 2x); WriteTo then
// ReadFrom(RideInfo) (goal: 50,000 a second) against copying the two records.
// With the sample disc (TW_BUILD_DIR, or the working directory, holding
// disc.iso): the hatch in its customised look loaded from the disc, skin
// built, against reading the files it comes from whole.
#include "Misc/ResourceFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarInfo.hpp"
#include "World/CarLoader.hpp"
#include "World/RideInfo.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VehicleCustomizations.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Render/LightMaterial.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSkinManager.hpp"
#include "World/CarTextureUsage.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "tools/lib/CarInfoWriter.hpp"
#include "tools/lib/DiscMount.hpp"
#include "SampleCars.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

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
// Three quarters of an even share: 3,328,000 / 200 is 16,640, and 3/4 of that is 12,480. The 200
// blocks take 2,496,000 bytes, which leaves a quarter of the pool for the allocator's own
// overhead.
constexpr int kBlockBytes = kPoolBytes / kBlocks * 3 / 4;

// Opens the streamer's pool and then the car pool for one benchmark, and closes them in the
// reverse order. It must be declared before anything that allocates from the car pool.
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

// One pool block with the file and vinyl layer that make the loader treat it as its own. Layer is
// linked into the loader's list in place, so the vector holding these must not grow or be cleared
// while a layer is still linked.
struct Block {
    void *Memory;
    ResourceFile *File;
    LoadedVinylLayer Layer;
};

// 200 blocks, every third kept and owned by a vinyl resource file (the
// resource files' pool holds 80).
int MakeHoles(std::vector<Block> &blocks) {
    blocks.assign(kBlocks, Block{});
    // All the blocks are allocated before the first is freed. Freeing within this loop would let
    // later blocks reuse the holes, and there would be little left to compact.
    for (int i = 0; i < kBlocks; ++i) {
        Block &b = blocks[i];
        b.Memory = bMalloc(kBlockBytes, CarLoaderMemoryPoolNumber | 0x2000);
        // A block has to begin with a valid chunk header. Size leaves out the 8 header bytes, so
        // it is 12,480 - 8 = 12,472.
        bChunk *c = static_cast<bChunk *>(b.Memory);
        c->ID = 0;
        c->Size = kBlockBytes - 8;
    }
    int moved = 0;
    for (int i = 0; i < kBlocks; ++i) {
        Block &b = blocks[i];
        // Frees 0, 1, 3, 4 and so on and keeps 2, 5, up to 197. That makes 66 kept blocks, within
        // the 80 resource files available, and 66 x 12,480 = 823,680 bytes to move.
        if (i % 3 != 2) {
            bFree(b.Memory);
            b.Memory = nullptr;
            continue;
        }
        b.File = CreateResourceFile("BENCH\\VINYL.BIN", RESOURCE_FILE_CAR, 0, 0, kBlockBytes);
        // The file's chunk pointer is how the block is found again after compaction; b.Memory
        // keeps the address from before the move.
        b.File->pFirstChunk = static_cast<bChunk *>(b.Memory);
        b.File->SizeofChunks = kBlockBytes;
        b.Layer.VinylFile = b.File;
        // Adding one keeps the hash from being zero, and the hashes differ from block to block.
        b.Layer.NameHash = static_cast<uint32_t>(i + 1);
        TheCarLoader.LoadedVinylLayerList.AddTail(&b.Layer);
        moved += kBlockBytes;
    }
    // The blocks were freed directly with bFree, not through the loader, so the flag is raised by
    // hand before DefragmentPool is called.
    TheCarLoader.MayNeedDefragmentation = 1;
    return moved;
}

void FreeBlocks(std::vector<Block> &blocks) {
    for (Block &b : blocks) {
        // File is null for the blocks that MakeHoles already freed, since assign cleared the
        // entries first.
        if (!b.File)
            continue;
        // The layer leaves the loader's list while it still exists, because clearing the vector
        // destroys it. The memory is then freed through pFirstChunk, since compaction may have
        // moved the block, and the pointer is cleared so the file does not hold a freed address
        // when it is deleted.
        TheCarLoader.LoadedVinylLayerList.Remove(&b.Layer);
        bFree(b.File->pFirstChunk);
        b.File->pFirstChunk = nullptr;
        // Off the resource list too, or later loads walk a freed file.
        b.File->Remove();
        delete b.File;
    }
    blocks.clear();
}

void BM_DefragmentPool(benchmark::State &state) {
    CarPool pool;
    std::vector<Block> blocks;
    int64_t bytes = 0;
    for (auto _ : state) {
        // Compaction removes the holes, so each iteration needs a fresh set. Building and freeing
        // them happens with the clock stopped, and bytes counts only the kept blocks, which makes
        // the rate comparable with the memmove below.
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
        // Block 2 moves to place 0, block 5 to place 1, and so on to block 197 at place 65. The
        // loop ends with to at 66, the same 823,680 bytes that MakeHoles reports.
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
    // The sample cars are declared first so that the part data exists before the ride is built and
    // outlives it.
    Cars cars;
    RideInfo ride(static_cast<int>(bStringHash("kestrel")), 0, 0, 0, nullptr);
    VehicleCustomizations record;
    record.Empty();
    // The record is filled from the ride before timing starts, so WriteTo puts back a look the
    // ride really has and not an empty one.
    record.ReadFrom(&ride);
    for (auto _ : state) {
        record.WriteTo(&ride);
        // A new record is emptied and read in each iteration, so one item is a WriteTo, an Empty
        // and a ReadFrom.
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
    // The baseline for the conversion: it assigns the same two types without looking up any part,
    // and one item is again one pair of records.
    for (auto _ : state) {
        other = ride;
        copy = record;
        benchmark::DoNotOptimize(other);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyOfTheTwoRecords);

// The sample disc mounted with the renderer's tables and the sample cars,
// the hatch skinnable as on the disc; null without a disc.
struct DiscCars {
    // Tries the disc once per process. A failed attempt leaves the pointer null and tried set, so
    // later benchmarks are refused at once without another mount. A successful one is shared by
    // them, along with its memory pools and loaded headers.
    static DiscCars *Get() {
        static std::unique_ptr<DiscCars> cars;
        static bool tried = false;
        if (!tried) {
            tried = true;
            auto c = std::make_unique<DiscCars>();
            if (c->Ready)
                cars = std::move(c);
        }
        return cars.get();
    }
    // An early return leaves Ready false, which makes Get discard the object. The disc has to be
    // mounted before the car text is read and the loader's headers are requested.
    DiscCars() {
        StartDiscRenderTables();
        const char *build = std::getenv("TW_BUILD_DIR");
        const std::filesystem::path iso = std::filesystem::path(build ? build : ".") / "disc.iso";
        if (!std::filesystem::exists(iso) || !Disc.Mount(iso.string(), "bench_CarLoader"))
            return;
        Text = ReadCar("kestrel");
        Info = std::make_unique<SampleCarInfo>();
        InitResourceLoader();
        TheTrackStreamer.InitMemoryPool(6 * 1024 * 1024);
        TheCarLoader.SetMemoryPoolSize(kPoolBytes);
        TheCarLoader.SetLoadingMode(MODE_IN_GAME, 0);
        TheCarLoader.LoadStreamingHeaders();
        // LoadStreamingHeaders only starts the work. Serve keeps the loads moving until the loader
        // has nothing in progress, and its result decides whether the disc can be used.
        Ready = Serve([] { return TheCarLoader.LoadingInProgress == 0; });
    }
    static bool Serve(const std::function<bool()> &done) { return ServeDiscLoads(done); }
    // A stock hatch (the first part of each model slot) in the look.
    std::unique_ptr<RideInfo> Look() const {
        auto ride = std::make_unique<RideInfo>(static_cast<int>(bStringHash("kestrel")), 0, 0, 0, nullptr);
        ride->SetCarRenderUsage(CarRenderUsage_AIRacer);
        // Only slots still empty after the ride's own initial parts are filled. The vector vinyl
        // slot is skipped because the layers below supply it.
        for (int slot = 0; slot < CARSLOTID_NUM; ++slot)
            if (!ride->GetPart(slot) && slot != CARSLOTID_VECTORVINYL)
                if (DBCarPart *p =
                        CarPartDB.GetFirstCarPart(nullptr, static_cast<int>(ride->Type), slot, 0, -1))
                    ride->SetPart(slot, p, true);
        CarInfoWriter::CarDescription car;
        std::string error;
        // Without a readable description or a preset, the stock car is returned with no layers
        // added, so callers get a usable ride either way.
        if (!CarInfoWriter::ReadCar("kestrel", Text, car, error) || car.Presets.empty())
            return ride;
        const auto &look = car.Presets[0];
        const int type = static_cast<int>(ride->Type);
        // A layer is inserted at its index before its part and transform are set there, which
        // keeps the preset's order. Decals follow the same steps and are looked up in the same
        // vector vinyl slot.
        for (size_t i = 0; i < look.Vinyls.size(); ++i) {
            ride->InsertVinylLayer(static_cast<int>(i));
            ride->SetVinylPart(static_cast<int>(i),
                               CarPartDB.GetCarPart("bench", type, CARSLOTID_VECTORVINYL,
                                                    bStringHash(look.Vinyls[i].Vinyl.c_str()), nullptr, -1));
            ride->SetVinylTransform(static_cast<int>(i), look.Vinyls[i].Transform);
        }
        for (size_t i = 0; i < look.Decals.size(); ++i) {
            ride->InsertDecalLayer(static_cast<int>(i));
            ride->SetDecalPart(static_cast<int>(i),
                               CarPartDB.GetCarPart("bench", type, CARSLOTID_VECTORVINYL,
                                                    bStringHash(look.Decals[i].Vinyl.c_str()), nullptr, -1));
            ride->SetDecalTransform(static_cast<int>(i), look.Decals[i].Transform);
        }
        return ride;
    }
    DiscMount Disc;
    std::string Text;
    std::unique_ptr<SampleCarInfo> Info;
    bool Ready = false;
};

void BM_CustomisedHatchFromTheDisc(benchmark::State &state) {
    DiscCars *cars = DiscCars::Get();
    if (!cars) {
        state.SkipWithError("no sample disc (disc.iso in TW_BUILD_DIR or here)");
        return;
    }
    // The look is built once, outside the timed loop, so parsing the car text does not count as
    // loading.
    auto ride = cars->Look();
    for (auto _ : state) {
        // Load gives back an id and BeginLoading sets the work going. The timed part ends when the
        // loader reports that id as loaded, with the skin included.
        const int id = TheCarLoader.Load(ride.get());
        TheCarLoader.BeginLoading(nullptr, nullptr);
        if (!DiscCars::Serve([&] { return TheCarLoader.IsLoaded(id) == 1; })) {
            state.SkipWithError("the car did not load");
            return;
        }
        state.PauseTiming();
        // Gone again, the skin's checksum forgotten, so each load builds it.
        const uint32_t skin = TheCarLoader.FindLoadedRideInfo(id)->TheRideInfo.GetCompositeSkinNameHash();
        // A zero name or an unregistered checksum means the load finished without building the
        // skin, and its time would look far too good.
        if (!skin ||
            !gCarSkinManager.CheckAlreadyRasterized(ride->GetRasterizationAllLayersChecksum(), skin)) {
            state.SkipWithError("no skin was built");
            return;
        }
        TheCarLoader.Unload(id);
        TheCarLoader.UnloadEverything();
        gCarSkinManager.UpdateAlreadyRasterized(0, skin);
        // Waits for outstanding resource work with the clock stopped, so that it does not spill
        // into the next timed load.
        DiscCars::Serve([] { return IsResourceLoadingComplete(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CustomisedHatchFromTheDisc)->Unit(benchmark::kMillisecond);

// One build of the look's skin into the 8-bit DUMMY_SKIN1 with the disc's
// vinyls and working textures already in memory.
void BM_OneSkinBuildOfTheLook(benchmark::State &state) {
    DiscCars *cars = DiscCars::Get();
    if (!cars) {
        state.SkipWithError("no sample disc (disc.iso in TW_BUILD_DIR or here)");
        return;
    }
    auto ride = cars->Look();
    const uint32_t skin = bStringHash("DUMMY_SKIN1");
    ride->SetCompositeSkinNameHash(skin);
    // Collects each vinyl name once. Layers using A, B and A give the list A, B, so a vinyl used
    // twice is loaded a single time.
    std::vector<uint32_t> vinyls;
    for (int i = 0; i < ride->GetNumVectorArtParts(); ++i)
        if (const DBCarPart *p = ride->GetVectorArtPart(i))
            if (std::find(vinyls.begin(), vinyls.end(), p->GetPartNameHash()) == vinyls.end())
                vinyls.push_back(p->GetPartNameHash());
    LoadedVinylLayer *layers[8] = {};
    // At most eight layers are handed out, and n says how many entries of the array are filled.
    // Later loops must stop at n.
    const int n = TheCarLoader.AllocateVinylLayers(vinyls.data(), static_cast<int>(vinyls.size()), layers, 8);
    for (int i = 0; i < n; ++i)
        if (TheCarLoader.LoadVinyl(layers[i]))
            DiscCars::Serve([&] { return layers[i]->LoadState == CARLOADSTATE_LOADED; });
    gCarSkinManager.UpdateAlreadyRasterized(0, skin);
    std::vector<uint32_t> textures(113);
    // The list starts with room for 113 hashes and is cut to the number actually written. The skin
    // is then added, because the build needs its destination texture in memory as well.
    textures.resize(static_cast<size_t>(GetTempCarSkinTextures(textures.data(), 0, 113, ride.get())));
    textures.push_back(skin);
    bool loaded = false;
    // The callback sets loaded through a pointer to this local, so the function waits on the flag
    // before going on.
    eLoadStreamingTexture(
        textures.data(), static_cast<int>(textures.size()), [](void *p) { *static_cast<bool *>(p) = true; },
        &loaded, CarLoaderMemoryPoolNumber, 0);
    if (!DiscCars::Serve([&] { return loaded; }) || !GetTextureInfo(kSkinCanvasTexture, 0, 0)) {
        state.SkipWithError("the working textures did not load");
        return;
    }
    for (auto _ : state) {
        // Registers a zero checksum for the skin, so the manager does not take the previous
        // iteration's result as already built.
        gCarSkinManager.UpdateAlreadyRasterized(0, skin);
        gCarSkinManager.Initialize(ride.get());
        int r = 1;
        // DoTask does the build in steps: 1 means call again, 2 means finished, and other values
        // count as failure. The limit of 100,000 calls ends a build that never finishes; r is then
        // still 1 and is reported as a failure.
        for (int calls = 0; calls < 100000 && r == 1; ++calls)
            r = gCarSkinManager.DoTask();
        if (r != 2) {
            state.SkipWithError("the build failed");
            // Leaves the loop without returning, so the textures and vinyls are still unloaded
            // below.
            break;
        }
    }
    eUnloadStreamingTexture(textures.data(), static_cast<int>(textures.size()));
    // The skin manager is told about the same list once it is unloaded, so it does not go on using
    // textures that have gone.
    gCarSkinManager.NotifyTemporaryTexturesUnloaded(textures.data(), static_cast<int>(textures.size()));
    // UnloadSkinVinyls takes its layers from a LoadedSkin, so one is filled in by hand with the n
    // layers, each marked as having one instance.
    LoadedSkin holder{};
    holder.NumLoadedVinylLayers = n;
    for (int i = 0; i < n; ++i) {
        layers[i]->NumInstances = 1;
        holder.LoadedVinylLayers[i] = layers[i];
    }
    TheCarLoader.UnloadSkinVinyls(&holder);
}
BENCHMARK(BM_OneSkinBuildOfTheLook)->Unit(benchmark::kMillisecond);

// The files the load reads from, read whole.
void BM_ReadingTheHatchsFilesWhole(benchmark::State &state) {
    // Get is called for its effect as well as its answer: the names below are read from the disc
    // it mounts.
    if (!DiscCars::Get()) {
        state.SkipWithError("no sample disc (disc.iso in TW_BUILD_DIR or here)");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state)
        for (const char *name : {"CARS\\KESTREL\\GEOMETRY.BIN", "CARS\\KESTREL\\TEXTURES.BIN",
                                 "CARS\\TEXTURES.BIN", "CARS\\VINYLS\\VINYLS.BIN"}) {
            int size = 0;
            void *file = bGetFile(name, &size, 0);
            benchmark::DoNotOptimize(file);
            bytes += size;
            // Each file is freed before the next is read, so the pass never holds more than one in
            // memory.
            bFree(file);
        }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadingTheHatchsFilesWhole)->Unit(benchmark::kMillisecond);

} // namespace
