// The car loader on the sample disc's cars: configurations served a step at
// a time, their holds, the pool and its defragmentation.
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"
#include "Support/CarInfoSupport.hpp"
#include "VinylSystem/PathSet.hpp"
#include "VinylSystem/Vinyl.hpp"
#include "VinylSystem/VinylData.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarLoader.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RideInfo.hpp"
#include "World/TrackStreamer.hpp"
#include "SampleDisc/SampleStreamingFixture.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "tools/lib/CarInfoWriter.hpp"
#include "tools/lib/DiscMount.hpp"
#include "tools/lib/ModelPicture.hpp"
#include "Support/PngSupport.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "tools/lib/VinylDataWriter.hpp"
#include "Lumivex/eTextureE.hpp"
#include "World/CarSkinManager.hpp"
#include "World/CarTextureUsage.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string CarText(const char *name) {
    const char *root = std::getenv("TW_SOURCE_DIR");
    if (!root)
        return {};
    std::ifstream in(std::string(root) + "/data/cars/" + name + ".txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CarLoaderOnDisc : public SampleStreaming {
protected:
    const char *Name() const override { return "CarLoaderOnDisc"; }
    void SetUp() override {
        SampleStreaming::SetUp();
        ASSERT_TRUE(ServeUntil([] { return TheCarLoader.LoadingInProgress == 0; }));
        ASSERT_EQ(TheCarLoader.NumLoadedRideInfos, 0) << "a test before this one left the car loader in use";
        TheCarLoader.SetLoadingMode(MODE_IN_GAME, 0);
        mPacksBefore.clear();
        for (eStreamingPack *p : StreamingSolidPackLoader.LoadedStreamingPackList)
            mPacksBefore.push_back(p->Filename);
    }
    // The geometry packs the cars brought stay loaded in the game; later
    // tests (the parts the garage offers look in them) start without them.
    void UnloadPacksTheCarsBrought() {
        for (int guard = 0; guard < 64; ++guard) {
            const char *extra = nullptr;
            for (eStreamingPack *p : StreamingSolidPackLoader.LoadedStreamingPackList)
                if (std::find(mPacksBefore.begin(), mPacksBefore.end(), std::string(p->Filename)) ==
                    mPacksBefore.end())
                    extra = p->Filename;
            if (!extra)
                return;
            const std::string name = extra;
            StreamingSolidPackLoader.DeleteStreamingPack(name.c_str());
        }
    }
    std::vector<std::string> mPacksBefore;
    static void EmptyLoader() {
        TheCarLoader.UnloadEverything();
        // Entries still held by a test go with their holds.
        while (LoadedRideInfo *r = TheCarLoader.LoadedRideInfoList.GetHead()) {
            if (r == TheCarLoader.LoadedRideInfoList.EndOfList())
                break;
            r->NumInstances = 0;
            TheCarLoader.UnloadRideInfo(r, false);
        }
        TheCarLoader.NumAllocatedRideInfos = 0;
        // The holds dropped above never gave their skin names back: the
        // next test starts with every shared skin free.
        gCarSkinManager.m_DummySkinAllocMan.Reset();
        TheCarLoader.pCallback = nullptr;
        TheCarLoader.NumQueuedCallbacks = 0;
        TheCarLoader.LoadingInProgress = 0;
        ServeUntil([] { return IsResourceLoadingComplete(); });
    }
    void TearDown() override {
        EmptyLoader();
        UnloadPacksTheCarsBrought();
        TheCarLoader.SetMemoryPoolSize(0);
        if (TheTrackStreamer.GetMemoryPoolSize() > 0)
            TheTrackStreamer.CloseMemoryPool();
        mCars.reset();
        SampleStreaming::TearDown();
    }

    // The sample cars (the kestrel skinnable), the kestrel's usage replaced
    // when asked.
    void LoadCarTypes(const char *kestrelUsage = "racing") {
        std::vector<std::pair<std::string, std::string>> texts;
        for (const char *name : {"kestrel", "vantor"}) {
            std::string text = CarText(name);
            ASSERT_FALSE(text.empty()) << name;
            if (std::string(name) == "kestrel") {
                const size_t at = text.find("usage racing");
                ASSERT_NE(at, std::string::npos);
                text.replace(at, 12, std::string("usage ") + kestrelUsage);
                ASSERT_NE(text.find("\nskinnable 1\n"), std::string::npos);
            }
            texts.emplace_back(name, text);
        }
        std::vector<uint8_t> chunks;
        std::string error;
        ASSERT_TRUE(CarInfoWriter::CompileCars(texts, chunks, error)) << error;
        mCars = std::make_unique<LoadedCarInfo>(chunks);
        TheCarLoader.LoadStreamingHeaders();
    }

    std::unique_ptr<RideInfo> StockRide(const char *name) {
        auto ride = std::make_unique<RideInfo>(static_cast<int>(bStringHash(name)), 0, 0, 0, nullptr);
        ride->SetCarRenderUsage(CarRenderUsage_AIRacer);
        // Without the attribute database's kits: the first part of each
        // slot the car type offers.
        // A stock ride wears no vinyl.
        for (int slot = 0; slot < CARSLOTID_NUM; ++slot)
            if (!ride->GetPart(slot) && slot != CARSLOTID_VECTORVINYL)
                if (DBCarPart *p =
                        CarPartDB.GetFirstCarPart(nullptr, static_cast<int>(ride->Type), slot, 0, -1))
                    ride->SetPart(slot, p, true);
        return ride;
    }

    void WithCarPool() {
        TheTrackStreamer.InitMemoryPool(6 * 1024 * 1024);
        TheCarLoader.SetMemoryPoolSize(3250 * 1024);
        ASSERT_GE(CarLoaderMemoryPoolNumber, 0);
    }

    std::unique_ptr<LoadedCarInfo> mCars;
};

// The base model of every installed model slot at every level in range
// (in game), the slots with levels of their own at theirs.
std::vector<uint32_t> BaseModels(RideInfo &ride) {
    std::vector<uint32_t> out;
    for (int slot = 0; slot <= 112; ++slot)
        if (DBCarPart *p = ride.GetPart(slot)) {
            CARPART_LOD lo = ride.GetMinLodLevel(), hi = ride.GetMaxLodLevel();
            ride.GetSpecialLODRangeForCarSlot(slot, &lo, &hi, false, 1, false);
            for (int level = lo; level <= hi; ++level)
                if (uint32_t h = p->GetModelNameHash(0, level, 0))
                    out.push_back(h);
        }
    return out;
}

TEST_F(CarLoaderOnDisc, ACarLoadsStepByStepAndKeepsItsHoldsApart) {
    LoadCarTypes();
    auto ride = StockRide("kestrel");
    const std::vector<uint32_t> models = BaseModels(*ride);
    ASSERT_FALSE(models.empty());

    const int first = TheCarLoader.Load(ride.get());
    ASSERT_NE(first, 0);
    EXPECT_EQ(TheCarLoader.IsLoaded(first), 0) << "nothing loads before BeginLoading";
    int calls = 0;
    TheCarLoader.BeginLoading([](void *p) { ++*static_cast<int *>(p); }, &calls);
    EXPECT_EQ(TheCarLoader.LoadingInProgress, 1) << "a step is outstanding";
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(first) == 1; }));
    ASSERT_TRUE(ServeUntil([&] { return calls == 1; }));
    for (uint32_t h : models)
        EXPECT_NE(eFindSolid(h), nullptr) << std::hex << h;
    LoadedRideInfo *entry = TheCarLoader.FindLoadedRideInfo(first);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->LoadState, CARLOADSTATE_LOADED);
    EXPECT_EQ(entry->TheLoadedCar.LoadStateTemp, CARLOADSTATE_UNLOADED) << "morph targets go in game";
    // Finished in game: the skin's temporaries and the vinyl data are gone.
    EXPECT_EQ(entry->TheLoadedSkin.NumLoadedSkinLayersTemp, 0);
    EXPECT_EQ(entry->TheLoadedSkin.NumLoadedVinylLayers, 0);
    EXPECT_STREQ(entry->Name, ("kestrel(" + std::to_string(first) + ")").c_str());

    // A second Load of the same ride is an entry of its own sharing the packs.
    const int second = TheCarLoader.Load(ride.get());
    ASSERT_NE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(TheCarLoader.NumLoadedRideInfos, 2);
    TheCarLoader.BeginLoading(nullptr, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(second) == 1; }));
    EXPECT_EQ(TheCarLoader.FindLoadedRideInfo(second)->TheLoadedCar.pLoadedSolidPack,
              entry->TheLoadedCar.pLoadedSolidPack);
    EXPECT_EQ(entry->TheLoadedCar.pLoadedSolidPack->NumInstances, 2);

    // A loaded entry without holds stays cached: no longer reported loaded.
    EXPECT_EQ(TheCarLoader.Unload(first), CARLOADSTATE_LOADED);
    EXPECT_EQ(TheCarLoader.IsLoaded(first), 0);
    EXPECT_EQ(TheCarLoader.FindLoadedRideInfo(first), entry);
    EXPECT_EQ(TheCarLoader.Unload(first), 0) << "no hold left to release";
    EXPECT_EQ(TheCarLoader.NumAllocatedRideInfos, 1);
    TheCarLoader.UnloadUnallocatedRideInfos(0);
    EXPECT_EQ(TheCarLoader.FindLoadedRideInfo(first), nullptr);
    for (uint32_t h : models)
        EXPECT_NE(eFindSolid(h), nullptr) << "still held by the second entry";
    EXPECT_EQ(TheCarLoader.Unload(second), CARLOADSTATE_LOADED);
    TheCarLoader.UnloadUnallocatedRideInfos(0);
    EXPECT_EQ(TheCarLoader.NumLoadedRideInfos, 0);
    EXPECT_TRUE(TheCarLoader.LoadedSolidPackList.IsEmpty());
    EXPECT_TRUE(TheCarLoader.LoadedSkinLayerList.IsEmpty());
    EXPECT_EQ(eFindSolid(models.front()), nullptr);
}

// Room is made only when the next car does not fit: a cached car stays,
// and nothing is asked of the track streamer.
TEST_F(CarLoaderOnDisc, ACachedCarStaysWhileTheNextOneFits) {
    WithCarPool();
    LoadCarTypes();
    auto kestrel = StockRide("kestrel");
    auto vantor = StockRide("vantor");
    const int a = TheCarLoader.Load(kestrel.get());
    TheCarLoader.BeginLoading(nullptr, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(a) == 1; }));
    TheCarLoader.Unload(a);
    const int trackFree = bCountFreeMemory(TrackStreamer::kPoolNumber);
    const int b = TheCarLoader.Load(vantor.get());
    TheCarLoader.BeginLoading(nullptr, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(b) == 1; }));
    EXPECT_NE(TheCarLoader.FindLoadedRideInfo(a), nullptr) << "the cached car was not needed gone";
    EXPECT_EQ(bCountFreeMemory(TrackStreamer::kPoolNumber), trackFree) << "the track pool was left alone";
}

TEST_F(CarLoaderOnDisc, UnloadingAQueuedEntryDestroysItAtOnce) {
    LoadCarTypes();
    auto ride = StockRide("vantor");
    const int id = TheCarLoader.Load(ride.get());
    ASSERT_NE(id, 0);
    EXPECT_EQ(TheCarLoader.NumLoadedRideInfos, 1);
    EXPECT_EQ(TheCarLoader.Unload(id), 0);
    EXPECT_EQ(TheCarLoader.FindLoadedRideInfo(id), nullptr);
    EXPECT_EQ(TheCarLoader.NumLoadedRideInfos, 0);
    EXPECT_TRUE(TheCarLoader.LoadedTexturePackList.IsEmpty());
}

// The refusals and the faults mended, one row each.
TEST_F(CarLoaderOnDisc, RefusalsAndMends) {
    LoadCarTypes();
    // No car type, or a car type whose texture pack is not on the disc.
    EXPECT_EQ(TheCarLoader.Load(nullptr), 0);
    RideInfo unknown;
    unknown.Type = static_cast<int>(bStringHash("nosuchcar"));
    EXPECT_EQ(TheCarLoader.Load(&unknown), 0);
    {
        CarTypeInfo *kestrel =
            const_cast<CarTypeInfo *>(GetCarTypeInfo(static_cast<int>(bStringHash("kestrel"))));
        ASSERT_NE(kestrel, nullptr);
        char saved[16];
        std::memcpy(saved, kestrel->CarTypeName, sizeof(saved));
        std::snprintf(kestrel->CarTypeName, sizeof(kestrel->CarTypeName), "GHOST");
        auto ride = StockRide("kestrel");
        EXPECT_EQ(TheCarLoader.Load(ride.get()), 0) << "CARS\\GHOST\\TEXTURES.BIN is missing";
        std::memcpy(kestrel->CarTypeName, saved, sizeof(saved));
        EXPECT_EQ(TheCarLoader.NumLoadedRideInfos, 0);
    }
    // Callbacks given while a step is outstanding wait for all to load;
    // beyond the queue they are refused.
    {
        auto ride = StockRide("kestrel");
        const int id = TheCarLoader.Load(ride.get());
        int calls[12] = {};
        TheCarLoader.BeginLoading([](void *p) { ++*static_cast<int *>(p); }, &calls[0]);
        ASSERT_EQ(TheCarLoader.LoadingInProgress, 1);
        for (int i = 1; i < 12; ++i)
            TheCarLoader.BeginLoading([](void *p) { ++*static_cast<int *>(p); }, &calls[i]);
        EXPECT_EQ(TheCarLoader.NumQueuedCallbacks, CarLoader::kMaxQueuedCallbacks);
        ASSERT_TRUE(
            ServeUntil([&] { return TheCarLoader.IsLoaded(id) && TheCarLoader.LoadingInProgress == 0; }));
        int called = 0;
        for (int i = 0; i < 12; ++i) {
            EXPECT_LE(calls[i], 1) << i;
            called += calls[i];
        }
        EXPECT_EQ(called, 1 + CarLoader::kMaxQueuedCallbacks);
        EXPECT_EQ(calls[11], 0) << "past the queue";
        TheCarLoader.Unload(id);
        TheCarLoader.UnloadUnallocatedRideInfos(0);
    }
    // A defragmentation while a load is outstanding is refused.
    {
        TheCarLoader.MayNeedDefragmentation = 1;
        TheCarLoader.LoadingInProgress = 1;
        EXPECT_FALSE(TheCarLoader.DefragmentPool());
        TheCarLoader.LoadingInProgress = 0;
        TheCarLoader.MayNeedDefragmentation = 0;
    }
    // Nothing to remove: the pool counts as exhausted.
    EXPECT_FALSE(TheCarLoader.RemoveSomethingFromCarMemoryPool(false, false));
}

TEST_F(CarLoaderOnDisc, TrafficCarsLoadTheirGeometryWholeAndCopsStreamIt) {
    for (const char *usage : {"traffic", "cop"}) {
        SCOPED_TRACE(usage);
        LoadCarTypes(usage);
        auto ride = StockRide("kestrel");
        const int id = TheCarLoader.Load(ride.get());
        ASSERT_NE(id, 0);
        TheCarLoader.BeginLoading(nullptr, nullptr);
        ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(id) == 1; }));
        LoadedRideInfo *entry = TheCarLoader.FindLoadedRideInfo(id);
        LoadedSolidPack *pack = entry->TheLoadedCar.pLoadedSolidPack;
        ASSERT_NE(pack, nullptr);
        const bool traffic = std::string(usage) == "traffic";
        EXPECT_EQ(pack->pResourceFile != nullptr, traffic);
        EXPECT_EQ(StreamingSolidPackLoader.GetLoadedStreamingPack(pack->Filename) != nullptr, !traffic);
        // A cop's models are streamed; the sample disc's geometry packs are
        // no traffic bundles, so a traffic car's file loads with no models.
        for (uint32_t h : BaseModels(*ride))
            EXPECT_EQ(eFindSolid(h) != nullptr, !traffic) << std::hex << h;
        TheCarLoader.Unload(id);
        TheCarLoader.UnloadUnallocatedRideInfos(0);
        EXPECT_TRUE(TheCarLoader.LoadedSolidPackList.IsEmpty());
        mCars.reset();
    }
}

TEST_F(CarLoaderOnDisc, InTheFrontEndASculptedRideKeepsItsMorphTargets) {
    LoadCarTypes();
    TheCarLoader.SetLoadingMode(MODE_FRONT_END, 0);
    for (bool sculpt : {true, false}) {
        SCOPED_TRACE(sculpt);
        auto ride = StockRide("kestrel");
        ride->SetAutoSculptLoading(sculpt);
        const int id = TheCarLoader.Load(ride.get());
        TheCarLoader.BeginLoading(nullptr, nullptr);
        ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(id) == 1; }));
        LoadedRideInfo *entry = TheCarLoader.FindLoadedRideInfo(id);
        EXPECT_EQ(entry->TheLoadedCar.LoadStateTemp, sculpt ? CARLOADSTATE_LOADED : CARLOADSTATE_UNLOADED);
        TheCarLoader.Unload(id);
        TheCarLoader.UnloadUnallocatedRideInfos(0);
    }
}

// The kestrel's front bumper is sculptable: loaded for sculpting in the
// front end, its morph targets arrive with it and give the bumper's region
// its three zones, and a zone's amount reaches the target's weight.
TEST_F(CarLoaderOnDisc, TheKestrelsFrontBumperLoadsItsMorphTargetsForSculpting) {
    LoadCarTypes();
    TheCarLoader.SetLoadingMode(MODE_FRONT_END, 0);
    auto ride = StockRide("kestrel");
    const DBCarPart *bumper = ride->GetPart(CARSLOTID_BUMPER_FRONT);
    ASSERT_NE(bumper, nullptr);
    EXPECT_EQ(bumper->GetAppliedAttributeIParam(bStringHash("MORPHTARGET_NUM"), 0), 3);
    ride->SetAutoSculptLoading(true);
    const int id = TheCarLoader.Load(ride.get());
    TheCarLoader.BeginLoading(nullptr, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(id) == 1; }));
    LoadedRideInfo *entry = TheCarLoader.FindLoadedRideInfo(id);
    RideInfo &loaded = entry->TheRideInfo;
    const int lo = loaded.GetMinFELodLevel();
    eSolid *base = eFindSolid(bumper->GetModelNameHash(0, lo, 0));
    ASSERT_NE(base, nullptr);
    // Morph 1 is the source, 2 to 4 the targets; 5 names nothing loaded.
    for (int morph = 1; morph <= 5; ++morph) {
        SCOPED_TRACE(morph);
        EXPECT_EQ(eFindSolid(bumper->GetModelNameHash(0, lo, morph)) != nullptr, morph <= 4);
        eMorphTarget *t = base->GetMorphTarget(morph - 1);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(static_cast<bool>(t->mTarget), morph <= 4);
    }
    EXPECT_EQ(loaded.mAutoSculpt.GetActiveZoneNum(RegionFrontBumper), 3);
    EXPECT_EQ(loaded.mAutoSculpt.GetActiveZoneNum(RegionRearBumper), 0) << "the rear bumper has no targets";
    loaded.mAutoSculpt.mRegionList[RegionFrontBumper].SetSculptZoneAmount(AutoSculptRegion::SculptZone0,
                                                                          0.6f);
    loaded.mAutoSculpt.Pose(&loaded);
    EXPECT_FLOAT_EQ(base->GetMorphTarget(1)->mBlendAmnt, 0.6f);
    // The source's posed vertices lie off its own where the first target
    // pushes the bumper.
    eSolid *source = base->GetMorphTarget(0)->mTarget.get();
    ASSERT_NE(source, nullptr);
    int moved = 0;
    for (int v = 0; v < source->GetMorphVertexNum(0); ++v) {
        eMorphVertex own{}, posed{};
        if (source->ReadMorphVertex(own, 0, static_cast<unsigned>(v)) &&
            source->ReadMorphedVertex(posed, 0, static_cast<unsigned>(v)))
            moved += std::fabs(own.position[0] - posed.position[0]) > 0.1f;
    }
    EXPECT_GT(moved, 0);
    TheCarLoader.Unload(id);
    TheCarLoader.UnloadUnallocatedRideInfos(0);
}

TEST_F(CarLoaderOnDisc, ThePoolCompactsAndTheKeptCarStaysWhole) {
    WithCarPool();
    LoadCarTypes();
    // Held while the pool is re-sized: the pool stays.
    auto kestrel = StockRide("kestrel");
    auto vantor = StockRide("vantor");
    const int a = TheCarLoader.Load(kestrel.get());
    const int b = TheCarLoader.Load(vantor.get());
    TheCarLoader.BeginLoading(nullptr, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(a) && TheCarLoader.IsLoaded(b); }));
    void *pool = TheCarLoader.MemoryPoolMem;
    TheCarLoader.SetMemoryPoolSize(0);
    EXPECT_EQ(TheCarLoader.MemoryPoolMem, pool) << "configurations are still held";

    // The first car goes: its blocks leave holes below the second's.
    TheCarLoader.Unload(a);
    TheCarLoader.UnloadUnallocatedRideInfos(0);
    ASSERT_GT(TheCarLoader.MayNeedDefragmentation, 0);
    const int freeBefore = bCountFreeMemory(CarLoaderMemoryPoolNumber);
    // The blocks and their sizes, to see that every one survives the moves.
    auto blocks = [] {
        static void *list[1152];
        const int n = bMemoryGetAllocations(CarLoaderMemoryPoolNumber, list, 1152);
        std::vector<std::pair<int, uint32_t>> sizes;
        for (int i = 0; i < n; ++i)
            sizes.emplace_back(bGetMallocSize(list[i]), bGetMallocPool(list[i]));
        std::sort(sizes.begin(), sizes.end());
        return sizes;
    };
    const auto blocksBefore = blocks();
    std::vector<uint32_t> models = BaseModels(*vantor);
    std::vector<const void *> before;
    for (uint32_t h : models)
        before.push_back(eFindSolid(h));
    EXPECT_TRUE(TheCarLoader.DefragmentPool());
    EXPECT_FALSE(TheCarLoader.DefragmentPool()) << "nothing was unloaded since";
    EXPECT_EQ(blocks(), blocksBefore) << "every block moved whole";
    // Only alignment padding can be given back.
    EXPECT_GE(bCountFreeMemory(CarLoaderMemoryPoolNumber), freeBefore);
    EXPECT_LE(bCountFreeMemory(CarLoaderMemoryPoolNumber),
              freeBefore + 128 * static_cast<int>(blocksBefore.size()));
    EXPECT_TRUE(bVerifyPoolIntegrity(CarLoaderMemoryPoolNumber));
    int moved = 0;
    for (size_t i = 0; i < models.size(); ++i) {
        eSolid *s = eFindSolid(models[i]);
        ASSERT_NE(s, nullptr) << std::hex << models[i];
        moved += s != before[i];
    }
    EXPECT_GT(moved, 0) << "the second car's models moved down";
    EXPECT_EQ(TheCarLoader.IsLoaded(b), 1);
    EXPECT_GE(bLargestMalloc(CarLoaderMemoryPoolNumber | 0x2000), freeBefore - 64 * 1024)
        << "the free room is one block, bar what could not move";
}

// Vinyl data moved by a compaction is handed to the vinyl loaders again:
// the vinyl and its path sets are found in the moved block, their counts
// and drawing data as before.
// Vinyl layers taken by a test given back through the loader's own
// unloading, one hold each.
void ReleaseVinylLayers(LoadedVinylLayer *const *layers, int n) {
    LoadedSkin holder{};
    holder.NumLoadedVinylLayers = n;
    for (int i = 0; i < n; ++i) {
        layers[i]->NumInstances = 1;
        holder.LoadedVinylLayers[i] = layers[i];
    }
    TheCarLoader.UnloadSkinVinyls(&holder);
}

TEST_F(CarLoaderOnDisc, MovedVinylsAreFoundInTheirNewPlace) {
    WithCarPool();
    LoadCarTypes();
    const VinylSystem::VectorDataOffsetTable &table = VinylSystem::gVinylOffsetTable;
    ASSERT_GT(table.m_NumEntries, 0);
    auto kestrel = StockRide("kestrel");
    const int a = TheCarLoader.Load(kestrel.get());
    TheCarLoader.BeginLoading(nullptr, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(a) == 1; }));
    std::vector<uint32_t> hashes;
    for (int i = 0; i < table.m_NumEntries; ++i)
        hashes.push_back(table.m_TableEntries[i].hash);
    LoadedVinylLayer *layers[8] = {};
    const int n = TheCarLoader.AllocateVinylLayers(hashes.data(), static_cast<int>(hashes.size()), layers, 8);
    ASSERT_EQ(n, table.m_NumEntries);
    struct Seen {
        const void *block;
        uint32_t paths, vectors;
    };
    std::vector<Seen> before;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(TheCarLoader.LoadVinyl(layers[i]), 1);
        ASSERT_TRUE(ServeUntil([&] { return layers[i]->LoadState == CARLOADSTATE_LOADED; }));
        VinylSystem::Vinyl *v = VinylSystem::gVinylManager.GetVinyl(hashes[i]);
        ASSERT_NE(v, nullptr) << std::hex << hashes[i];
        uint32_t vectors = 0;
        for (uint32_t p = 0; p < v->m_NumPathSets; ++p)
            vectors += static_cast<uint32_t>(v->GetPathSet(static_cast<int>(p))->m_NumVectors);
        before.push_back({layers[i]->VinylFile->pFirstChunk, v->m_NumPathSets, vectors});
    }
    // The car below them goes; the vinyls slide down into its room.
    TheCarLoader.Unload(a);
    TheCarLoader.UnloadUnallocatedRideInfos(0);
    ASSERT_TRUE(TheCarLoader.DefragmentPool());
    int moved = 0;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const void *block = layers[i]->VinylFile->pFirstChunk;
        moved += block != before[i].block;
        VinylSystem::Vinyl *v = VinylSystem::gVinylManager.GetVinyl(hashes[i]);
        ASSERT_NE(v, nullptr);
        const char *lo = static_cast<const char *>(block);
        const char *hi = lo + layers[i]->VinylFile->SizeofChunks;
        EXPECT_TRUE(reinterpret_cast<const char *>(v) >= lo && reinterpret_cast<const char *>(v) < hi);
        ASSERT_EQ(v->m_NumPathSets, before[i].paths);
        uint32_t vectors = 0;
        for (uint32_t p = 0; p < v->m_NumPathSets; ++p) {
            const VinylSystem::PathSet *set = v->GetPathSet(static_cast<int>(p));
            ASSERT_NE(set, nullptr);
            EXPECT_TRUE(reinterpret_cast<const char *>(set) >= lo &&
                        reinterpret_cast<const char *>(set) < hi);
            vectors += static_cast<uint32_t>(set->m_NumVectors);
        }
        EXPECT_EQ(vectors, before[i].vectors);
    }
    EXPECT_GT(moved, 0);
    // The layers go with the loader's own unloading.
    ReleaseVinylLayers(layers, n);
    EXPECT_TRUE(TheCarLoader.LoadedVinylLayerList.IsEmpty());
    EXPECT_EQ(VinylSystem::gVinylManager.GetVinyl(hashes[0]), nullptr);
}

// A built skin as pictured, as the loader reads it for its line: 8-bit
// skins through their palette, the page swizzle and the palette's order
// undone.
ModelPicture::Picture SkinPicture(TextureInfo *t) {
    ModelPicture::Picture p;
    p.Width = t->Width, p.Height = t->Height;
    p.Rgba.assign(static_cast<size_t>(t->Width) * static_cast<size_t>(t->Height), 0);
    EXPECT_TRUE(ReadSkinPixels(t, p.Rgba.data(), static_cast<int>(p.Rgba.size())));
    return p;
}

// The customised look of the hatch's description on a ride: its vinyl and
// decal layers, lowest first.
void WearLook(RideInfo &ride, const CarInfoWriter::CarDescription::Preset &look) {
    for (size_t i = 0; i < look.Vinyls.size(); ++i) {
        const int n = static_cast<int>(i);
        ride.InsertVinylLayer(n);
        ride.SetVinylPart(n, CarPartDB.GetCarPart("look", static_cast<int>(ride.Type), CARSLOTID_VECTORVINYL,
                                                  bStringHash(look.Vinyls[i].Vinyl.c_str()), nullptr, -1));
        ride.SetVinylTransform(n, look.Vinyls[i].Transform);
    }
    for (size_t i = 0; i < look.Decals.size(); ++i) {
        const int n = static_cast<int>(i);
        ride.InsertDecalLayer(n);
        ride.SetDecalPart(n, CarPartDB.GetCarPart("look", static_cast<int>(ride.Type), CARSLOTID_VECTORVINYL,
                                                  bStringHash(look.Decals[i].Vinyl.c_str()), nullptr, -1));
        ride.SetDecalTransform(n, look.Decals[i].Transform);
    }
}

// The hatch's customised look built by the loader from the disc: its vinyls
// from "CARS\VINYLS\VINYLS.BIN", the working textures and the skin from the
// shared car pack, held only while the skin builds. The 8-bit skin matches
// tests/SampleDisc/pictures/kestrel_vinyls_skin8.png (written again with
// TW_UPDATE_SCENES=1): black where no layer lies, the layers' colours
// elsewhere, every palette alpha halved. A second ride of the same look
// takes the same skin and builds nothing.
TEST_F(CarLoaderOnDisc, TheHatchsCustomisedLookBuildsItsSkinFromTheDisc) {
    WithCarPool();
    LoadCarTypes();
    CarInfoWriter::CarDescription hatch;
    std::string error;
    ASSERT_TRUE(CarInfoWriter::ReadCar("kestrel", CarText("kestrel"), hatch, error)) << error;
    ASSERT_EQ(hatch.Presets.size(), 1u);
    const CarInfoWriter::CarDescription::Preset &look = hatch.Presets[0];
    ASSERT_EQ(look.Vinyls.size(), 3u);
    ASSERT_EQ(look.Decals.size(), 2u);
    // Its livery is one of the car's skin in the sample skin-region table.
    {
        std::ifstream in(std::string(std::getenv("TW_SOURCE_DIR")) + "/data/vinyls/tables/SKINREGIONS.txt");
        SkinRegionTables tables;
        ASSERT_TRUE(ParseSkinRegionText(std::string(std::istreambuf_iterator<char>(in), {}), &tables, &error))
            << error;
        EXPECT_TRUE(std::any_of(tables.Liveries.begin(), tables.Liveries.end(), [&](const auto &l) {
            return l.liveryNameHash == bStringHash(look.Livery.c_str());
        })) << look.Livery;
    }

    auto ride = StockRide("kestrel");
    WearLook(*ride, look);
    ASSERT_EQ(ride->GetNumVinylLayers(), 3);
    ASSERT_EQ(ride->GetNumDecalLayers(), 2);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(ride->GetVinylPart(i), nullptr) << i;
    const int a = TheCarLoader.Load(ride.get());
    ASSERT_NE(a, 0);
    LoadedRideInfo *entry = TheCarLoader.FindLoadedRideInfo(a);
    ASSERT_NE(entry, nullptr);
    const uint32_t skinHash = entry->TheRideInfo.GetCompositeSkinNameHash();
    ASSERT_EQ(skinHash, bStringHash("DUMMY_SKIN1"));
    ASSERT_GT(entry->TheLoadedSkin.NumLoadedVinylLayers, 0) << "the vinyls come with the ride";
    TheCarLoader.BeginLoading(nullptr, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(a) == 1; }));
    EXPECT_EQ(entry->TheLoadedSkin.DoneRasterize, 1);
    EXPECT_EQ(entry->TheLoadedSkin.NumLoadedSkinLayersTemp, 0) << "the working textures went with the build";
    EXPECT_EQ(GetTextureInfo(kSkinCanvasTexture, 0, 0), nullptr);
    EXPECT_EQ(GetTextureInfo(kSkinBlendBufferTexture, 0, 0), nullptr);
    TextureInfo *skin = GetTextureInfo(skinHash, 0, 0);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->ImageCompressionType, 8);
    const ModelPicture::Picture picture = SkinPicture(skin);
    int black = 0, alphaOver = 0;
    std::vector<uint32_t> colours;
    for (uint32_t c : picture.Rgba) {
        black += (c & 0xFFFFFF) == 0;
        alphaOver += (c >> 24) > 0x80;
        if (std::find(colours.begin(), colours.end(), c & 0xFFFFFF) == colours.end())
            colours.push_back(c & 0xFFFFFF);
    }
    EXPECT_GT(black, 0) << "the base paint is black";
    EXPECT_LT(black, static_cast<int>(picture.Rgba.size())) << "the layers were drawn";
    EXPECT_GE(colours.size(), 4u);
    EXPECT_EQ(alphaOver, 0) << "every palette alpha is halved";
    const char *src = std::getenv("TW_SOURCE_DIR");
    const char *update = std::getenv("TW_UPDATE_SCENES");
    EXPECT_EQ(
        ModelPicture::CompareWithPng(std::string(src) + "/tests/SampleDisc/pictures/kestrel_vinyls_skin8.png",
                                     picture, update && *update == '1'),
        "");

    // The same look again: the skin that holds it, nothing to build.
    const std::vector<uint8_t> before(static_cast<const uint8_t *>(skin->ImageData.get()),
                                      static_cast<const uint8_t *>(skin->ImageData.get()) +
                                          static_cast<size_t>(skin->Width) *
                                              static_cast<size_t>(skin->Height));
    auto again = StockRide("kestrel");
    WearLook(*again, look);
    EXPECT_EQ(again->GetRasterizationAllLayersChecksum(), ride->GetRasterizationAllLayersChecksum());
    const int b = TheCarLoader.Load(again.get());
    ASSERT_NE(b, 0);
    LoadedRideInfo *second = TheCarLoader.FindLoadedRideInfo(b);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->TheRideInfo.GetCompositeSkinNameHash(), skinHash);
    UsedCarTextureInfo used;
    GetUsedCarTextureInfo(&used, &second->TheRideInfo, 0);
    for (int i = 0; i < used.NumTexturesToLoadTemp; ++i)
        EXPECT_NE(used.TexturesToLoadTemp[i], kSkinCanvasTexture) << "built already: no canvas";
    TheCarLoader.BeginLoading(nullptr, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(b) == 1; }));
    ASSERT_EQ(GetTextureInfo(skinHash, 0, 0), skin);
    EXPECT_TRUE(
        std::equal(before.begin(), before.end(), static_cast<const uint8_t *>(skin->ImageData.get())));
}

// The same look built into the shared pack's 32-bit skin, from the disc's
// working textures and vinyls: tests/SampleDisc/pictures/
// kestrel_vinyls_skin32.png, black wherever the 8-bit skin is, and the
// same layers' colours elsewhere.
TEST_F(CarLoaderOnDisc, TheHatchsCustomisedLookBuildsIntoA32BitSkin) {
    WithCarPool();
    LoadCarTypes();
    CarInfoWriter::CarDescription hatch;
    std::string error;
    ASSERT_TRUE(CarInfoWriter::ReadCar("kestrel", CarText("kestrel"), hatch, error)) << error;
    ASSERT_EQ(hatch.Presets.size(), 1u);
    auto ride = StockRide("kestrel");
    WearLook(*ride, hatch.Presets[0]);
    const uint32_t skinHash = bStringHash("DUMMY_SKIN_FE1");
    ride->SetCompositeSkinNameHash(skinHash);
    ASSERT_EQ(ride->GetCompositeSkinNameHash(), skinHash);

    // The look's vinyls, each once.
    std::vector<uint32_t> vinyls;
    for (int i = 0; i < ride->GetNumVectorArtParts(); ++i)
        if (const DBCarPart *p = ride->GetVectorArtPart(i))
            if (std::find(vinyls.begin(), vinyls.end(), p->GetPartNameHash()) == vinyls.end())
                vinyls.push_back(p->GetPartNameHash());
    ASSERT_EQ(vinyls.size(), 4u) << "three vinyls, and the one both decals share";
    LoadedVinylLayer *layers[8] = {};
    const int n = TheCarLoader.AllocateVinylLayers(vinyls.data(), static_cast<int>(vinyls.size()), layers, 8);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(TheCarLoader.LoadVinyl(layers[i]), 1);
        ASSERT_TRUE(ServeUntil([&] { return layers[i]->LoadState == CARLOADSTATE_LOADED; }));
    }
    // The working textures the build asks for, and the skin.
    std::vector<uint32_t> textures(113);
    const int temps = GetTempCarSkinTextures(textures.data(), 0, 113, ride.get());
    textures.resize(static_cast<size_t>(temps));
    textures.push_back(skinHash);
    for (uint32_t h : {kSkinCanvasTexture, kSkinBlendBufferTexture, kSkinFillBufferTexture})
        EXPECT_NE(std::find(textures.begin(), textures.end(), h), textures.end()) << std::hex << h;
    bool loaded = false;
    eLoadStreamingTexture(
        textures.data(), static_cast<int>(textures.size()), [](void *p) { *static_cast<bool *>(p) = true; },
        &loaded, CarLoaderMemoryPoolNumber, 0);
    ASSERT_TRUE(ServeUntil([&] { return loaded; }));
    for (uint32_t h : textures)
        ASSERT_NE(GetTextureInfo(h, 0, 0), nullptr) << std::hex << h;

    ASSERT_TRUE(gCarSkinManager.Initialize(ride.get()));
    int r = 1;
    for (int calls = 0; calls < 100000 && r == 1; ++calls)
        r = gCarSkinManager.DoTask();
    EXPECT_EQ(r, 2) << "the build finished";
    TextureInfo *skin = GetTextureInfo(skinHash, 0, 0);
    ASSERT_EQ(skin->ImageCompressionType, 0x20);
    const ModelPicture::Picture picture = SkinPicture(skin);
    const char *src = std::getenv("TW_SOURCE_DIR");
    const char *update = std::getenv("TW_UPDATE_SCENES");
    EXPECT_EQ(ModelPicture::CompareWithPng(std::string(src) +
                                               "/tests/SampleDisc/pictures/kestrel_vinyls_skin32.png",
                                           picture, update && *update == '1'),
              "");
    // Against the 8-bit build's golden: black in the same places.
    ModelPicture::Picture eight;
    {
        Host::Display::Picture read;
        ASSERT_TRUE(TestSupport::ReadPng(
            std::string(src) + "/tests/SampleDisc/pictures/kestrel_vinyls_skin8.png", &read));
        ASSERT_EQ(static_cast<int>(read.Width), picture.Width);
        eight.Width = picture.Width, eight.Height = picture.Height, eight.Rgba = read.Pixels;
    }
    int black = 0, mismatched = 0;
    for (size_t i = 0; i < picture.Rgba.size(); ++i) {
        const bool b32 = (picture.Rgba[i] & 0xFFFFFF) == 0, b8 = (eight.Rgba[i] & 0xFFFFFF) == 0;
        black += b32;
        mismatched += b32 != b8;
    }
    EXPECT_GT(black, 0);
    EXPECT_EQ(mismatched, 0);

    eUnloadStreamingTexture(textures.data(), static_cast<int>(textures.size()));
    gCarSkinManager.NotifyTemporaryTexturesUnloaded(textures.data(), static_cast<int>(textures.size()));
    ReleaseVinylLayers(layers, n);
}

// The hatch as the direct race builds it: its street preset puts its first
// vinyl, the stripe, in the vinyl slot, drawn over the whole skin. The
// 8-bit skin the loader builds matches tests/SampleDisc/pictures/
// kestrel_street_skin8.png (written again with TW_UPDATE_SCENES=1), and the
// line the loader prints for it carries the hash of those pixels, which the
// program's run of the hatch is checked against.
TEST_F(CarLoaderOnDisc, TheHatchsStreetLookWearsItsStripeOverTheWholeSkin) {
    WithCarPool();
    LoadCarTypes();
    auto ride = StockRide("kestrel");
    DBCarPart *stripe = CarPartDB.GetCarPart("test", static_cast<int>(ride->Type), CARSLOTID_VECTORVINYL,
                                             bStringHash("STRIPE"), nullptr, -1);
    ASSERT_NE(stripe, nullptr);
    ride->SetPart(CARSLOTID_VECTORVINYL, stripe, true);
    ASSERT_EQ(ride->GetNumRasterizationLayers(), 1) << "one whole-skin layer, no window mask";
    PrintCapture printed;
    const int id = TheCarLoader.Load(ride.get());
    ASSERT_NE(id, 0);
    LoadedRideInfo *entry = TheCarLoader.FindLoadedRideInfo(id);
    ASSERT_NE(entry, nullptr);
    const uint32_t skinHash = entry->TheRideInfo.GetCompositeSkinNameHash();
    ASSERT_NE(skinHash, 0u) << "the hatch is skinnable";
    TheCarLoader.BeginLoading(nullptr, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(id) == 1; }));
    TextureInfo *skin = GetTextureInfo(skinHash, 0, 0);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->ImageCompressionType, 8);
    const ModelPicture::Picture picture = SkinPicture(skin);
    // The stripe's colours over a black base.
    int black = 0;
    for (uint32_t c : picture.Rgba)
        black += (c & 0xFFFFFF) == 0;
    EXPECT_GT(black, 0);
    EXPECT_LT(black, static_cast<int>(picture.Rgba.size())) << "the stripe was drawn";
    const char *src = std::getenv("TW_SOURCE_DIR");
    const char *update = std::getenv("TW_UPDATE_SCENES");
    EXPECT_EQ(
        ModelPicture::CompareWithPng(std::string(src) + "/tests/SampleDisc/pictures/kestrel_street_skin8.png",
                                     picture, update && *update == '1'),
        "");
    // The golden read back gives the same hash (the program's run is
    // checked through it).
    {
        Host::Display::Picture read;
        ASSERT_TRUE(TestSupport::ReadPng(
            std::string(src) + "/tests/SampleDisc/pictures/kestrel_street_skin8.png", &read));
        EXPECT_EQ(PixelsHash(read.Pixels.data(), static_cast<int>(read.Pixels.size())),
                  PixelsHash(picture.Rgba.data(), static_cast<int>(picture.Rgba.size())));
    }
    // Reading refuses a skin that does not fit, or none.
    std::vector<uint32_t> room(picture.Rgba.size());
    EXPECT_FALSE(ReadSkinPixels(skin, room.data(), static_cast<int>(room.size()) - 1));
    EXPECT_FALSE(ReadSkinPixels(nullptr, room.data(), static_cast<int>(room.size())));
    // The loader's line: the hash of the same pixels.
    char line[160];
    std::snprintf(line, sizeof(line),
                  "CarLoader: %s: skin 0x%08x built from 1 layer(s), 256x256, pixels 0x%08x\n", entry->Name,
                  skinHash, PixelsHash(picture.Rgba.data(), static_cast<int>(picture.Rgba.size())));
    EXPECT_NE(printed.Get().find(line), std::string::npos) << printed.Get();
}

// A vinyl with no room in the car pool is left out with a message and
// counts as loaded, so the skin does not wait for it; the next
// BeginLoading gives it another try, which loads it once there is room.
TEST_F(CarLoaderOnDisc, AVinylWithoutRoomIsLeftOutAndTriedAgain) {
    WithCarPool();
    LoadCarTypes();
    uint32_t hash = bStringHash("STRIPE");
    ASSERT_NE(VinylSystem::gVinylOffsetTable.Find(hash), nullptr);
    LoadedVinylLayer *layer = nullptr;
    ASSERT_EQ(TheCarLoader.AllocateVinylLayers(&hash, 1, &layer, 1), 1);
    ASSERT_NE(layer, nullptr);
    // The pool filled by blocks the loader cannot give back.
    std::vector<void *> blocks;
    for (int largest; (largest = bLargestMalloc(CarLoaderMemoryPoolNumber)) > 64 && blocks.size() < 64;)
        blocks.push_back(bMalloc(largest, CarLoaderMemoryPoolNumber));
    ASSERT_FALSE(blocks.empty());
    {
        PrintCapture printed;
        EXPECT_EQ(TheCarLoader.LoadVinyl(layer), 0);
        EXPECT_NE(printed.Get().find("does not fit in the car pool; the skin is built without it"),
                  std::string::npos)
            << printed.Get();
    }
    EXPECT_EQ(layer->Skipped, 1);
    EXPECT_EQ(layer->LoadState, CARLOADSTATE_LOADED);
    EXPECT_EQ(layer->VinylFile, nullptr);
    EXPECT_EQ(VinylSystem::gVinylManager.GetVinyl(hash), nullptr);
    for (void *b : blocks)
        bFree(b);
    TheCarLoader.BeginLoading(nullptr, nullptr);
    EXPECT_EQ(layer->Skipped, 0);
    EXPECT_EQ(layer->LoadState, CARLOADSTATE_QUEUED);
    ASSERT_EQ(TheCarLoader.LoadVinyl(layer), 1);
    ASSERT_TRUE(ServeUntil([&] { return layer->LoadState == CARLOADSTATE_LOADED; }));
    EXPECT_NE(VinylSystem::gVinylManager.GetVinyl(hash), nullptr);
    ReleaseVinylLayers(&layer, 1);
    EXPECT_EQ(VinylSystem::gVinylManager.GetVinyl(hash), nullptr);
}

} // namespace
