// The render data of the built sample disc that streams: the dynamic
// texture pack with the front end's environment map, a geometry pack with
// a solid stored plain, as an LZ block and in place, the texture
// animation of the global pack and the sun of the sample track.
#include "World/WRoadNetwork/WRaceLine.hpp"
#include "World/TrackStreamer.hpp"
#include "World/common/WWorld.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "Lumivex/Lumivex.hpp"
#include "tools/lib/DiscMount.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"
#include "World/CarLoader.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RideInfo.hpp"
#include "World/Sun/Sun.hpp"
#include "Support/CarInfoSupport.hpp"
#include "tools/lib/CarGen.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"

#include <gtest/gtest.h>

#include "Render/Flares.hpp"
#include "Render/Light.hpp"

#include <optional>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <thread>

namespace {

class SampleStreaming : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        THREAD_init();
        TIMER_setvideomode(1);
        TIMER_init(100);
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(256 * 1024);
        eInitModels();
        eInitTextures();
        eInitSolids();
        elInit();
        if (!eAnimTextureSlotPool)
            eAnimTextureSlotPool = bNewSlotPool(8, 256, "eAnimTextureSlotPool", 0);
    }
    void SetUp() override {
        const char *build = std::getenv("TW_BUILD_DIR");
        ASSERT_NE(build, nullptr) << "TW_BUILD_DIR is not set";
        const std::filesystem::path iso = std::filesystem::path(build) / "disc.iso";
        ASSERT_TRUE(std::filesystem::exists(iso)) << iso << " was not made";
        mDisc.emplace();
        ASSERT_TRUE(mDisc->Mount(iso.string(), "SampleStreaming"));
    }
    void TearDown() override { mDisc.reset(); }

    std::optional<DiscMount> mDisc;
};

TEST_F(SampleStreaming, TheEnvironmentMapStreamsFromTheDynamicTexturePack) {
    ASSERT_TRUE(eLoadStreamingTexturePack("GLOBAL\\DYNTEX.BIN", nullptr, nullptr, 0));
    eWaitForStreamingTexturePackLoading("GLOBAL\\DYNTEX.BIN");
    unsigned int hash = bStringHash("QRACE_CARSELECTENVMAP");
    ASSERT_NE(StreamingTexturePackLoader.GetStreamingEntry(hash), nullptr);
    EXPECT_EQ(StreamingTexturePackLoader.GetStreamingEntry(hash)->Flags & ESTREAMENTRY_COMPRESSED,
              ESTREAMENTRY_COMPRESSED);
    eLoadStreamingTexture(&hash, 1, nullptr, nullptr, 0, -1);
    eWaitForStreamingTexturePackLoading("GLOBAL\\DYNTEX.BIN");
    TextureInfo *map = GetTextureInfo(hash, 0, 0);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Width, 16);
    EXPECT_STREQ(map->DebugName, "QRACE_CARSELECTENVMAP");
    eUnloadStreamingTexture(&hash, 1);
    EXPECT_EQ(GetTextureInfo(hash, 0, 0), nullptr);
    eUnloadStreamingTexturePack("GLOBAL\\DYNTEX.BIN");
}

TEST_F(SampleStreaming, ThePackingPackHoldsASolidOfEachPacking) {
    const char *file = "SAMPLES\\PACKING.BIN";
    ASSERT_TRUE(eLoadStreamingSolidPack(file, nullptr, nullptr, 0));
    eWaitForStreamingSolidPackLoading(file);
    unsigned int hashes[] = {bStringHash("PACKING_BOX_PLAIN"), bStringHash("PACKING_BOX_LZ"),
                             bStringHash("PACKING_BOX_INPLACE")};
    int flags = 0;
    for (unsigned int h : hashes) {
        eStreamingEntry *e = StreamingSolidPackLoader.GetStreamingEntry(h);
        ASSERT_NE(e, nullptr);
        flags |= 1 << (e->Flags & 3);
    }
    EXPECT_EQ(flags, 1 | 2 | 4); // plain, LZ and in place
    eLoadStreamingSolid(hashes, 3, nullptr, nullptr, 0, -1);
    eWaitForStreamingSolidPackLoading(file);
    for (unsigned int h : hashes) {
        eSolid *solid = eFindSolid(h);
        ASSERT_NE(solid, nullptr);
        EXPECT_NE(solid->GetPlatInfo(), nullptr);
    }
    eUnloadStreamingSolid(hashes, 3);
    eUnloadStreamingSolidPack(file);
    EXPECT_EQ(eFindSolid(hashes[0]), nullptr);
}

// Serves the loads until done() or ten seconds have passed.
template <class Done> bool ServeUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        eWaitForStreamingSolidPackLoading(nullptr);
        eWaitForStreamingTexturePackLoading(nullptr);
        ServiceResourceLoading();
    }
    return true;
}

TEST_F(SampleStreaming, TheCarLoaderLoadsASampleCarWholeAndReleasesIt) {
    // The car types as the disc's global bundle has them.
    const char *root = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<CarInfoWriter::CarDescription> cars;
    for (const char *name : {"kestrel", "vantor"}) {
        std::ifstream in(std::string(root) + "/data/cars/" + name + ".txt");
        texts.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
        std::string error;
        ASSERT_TRUE(CarInfoWriter::ReadCar(name, texts.back().second, cars.emplace_back(), error)) << error;
    }
    std::vector<uint8_t> chunks;
    std::string error;
    ASSERT_TRUE(CarInfoWriter::CompileCars(texts, chunks, error)) << error;
    LoadedCarInfo info(chunks);

    // The shared geometry headers come through the car-headers memory file.
    TheCarLoader.LoadStreamingHeaders();
    for (const char *pack : {"CARS\\GROUP01\\GEOMETRY.BIN", "CARS\\BRAKE\\GEOMETRY.BIN"})
        ASSERT_NE(StreamingSolidPackLoader.GetLoadedStreamingPack(pack), nullptr) << pack;
    EXPECT_EQ(FindMemoryFileEntry("CARS\\GROUP01\\GEOMETRY.BIN"), nullptr)
        << "the memory file stays registered";

    RideInfo unknown;
    unknown.Type = bStringHash("nosuchcar");
    EXPECT_EQ(TheCarLoader.Load(&unknown), 0);
    EXPECT_EQ(TheCarLoader.Load(nullptr), 0);
    EXPECT_EQ(TheCarLoader.IsLoaded(0), 0);
    EXPECT_EQ(TheCarLoader.Unload(12345), 0);

    const CarInfoWriter::CarDescription &kestrel = cars[0];
    RideInfo ride(static_cast<int>(kestrel.Type.CarTypeNameHash), 0, 0, 0, nullptr);
    const int first = TheCarLoader.Load(&ride);
    ASSERT_NE(first, 0);
    EXPECT_EQ(TheCarLoader.IsLoaded(first), 0) << "nothing loads before BeginLoading";
    bool called = false;
    TheCarLoader.BeginLoading([](void *p) { *static_cast<bool *>(p) = true; }, &called);
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(first) == 1; }));
    ASSERT_TRUE(ServeUntil([&] { return called; })) << "the callback runs once all is loaded";
    const SolidListSource geometry = CarGen::BuildCarGeometry(kestrel);
    for (const SolidSource &s : geometry.Solids)
        EXPECT_NE(eFindSolid(bStringHash(s.Name.c_str())), nullptr) << s.Name;
    for (const TextureSource &t : CarGen::BuildCarTextures(kestrel).Textures)
        EXPECT_NE(GetTextureInfo(t.NameHash, 0, 0), nullptr) << t.Name;
    EXPECT_NE(GetTextureInfo(bStringHash("DEFAULT_SKIN"), 0, 0), nullptr);
    for (const char *plates : {"CARS\\PLATES\\GEOMETRY.BIN", "CARS\\PLATES\\TEXTURES.BIN"}) {
        ResourceFile *file = FindResourceFile(plates);
        ASSERT_NE(file, nullptr) << plates;
        EXPECT_EQ(file->Type, RESOURCE_FILE_CAR);
        EXPECT_TRUE(ServeUntil([&] { return file->IsLoaded(); })) << plates;
    }
    // The shared parts the car takes: each model its part names at each
    // level and its textures, the plates' from their bundles.
    const uint32_t wheel = bStringHash(
        CarInfoWriter::SharedModelName(*CarInfoWriter::FindSharedPart(CARSLOTID_WHEEL_FRONT), 0).c_str());
    for (int slot : kestrel.SharedSlots) {
        const CarInfoWriter::SharedPart *shared = CarInfoWriter::FindSharedPart(slot);
        ASSERT_NE(shared, nullptr);
        const int searchType = static_cast<int>(bStringHash(CarInfoWriter::SharedPartType(*shared).c_str()));
        DBCarPart *part = CarPartDB.GetFirstCarPart(
            nullptr, searchType, slot, bStringHash(CarInfoWriter::SharedPartName(*shared).c_str()), -1);
        ASSERT_NE(part, nullptr) << shared->Name;
        for (int level = 0; level < CarGen::kNumLevels; ++level)
            EXPECT_NE(eFindSolid(part->GetModelNameHash(0, level, 0)), nullptr)
                << shared->Name << " " << level;
        EXPECT_NE(GetTextureInfo(bStringHash(CarInfoWriter::SharedTextureName(*shared).c_str()), 0, 0),
                  nullptr)
            << shared->Name;
    }
    EXPECT_EQ(kestrel.SharedSlots.size(), CarInfoWriter::SharedParts().size());

    // A second hold of the same car shares its packs; the last one frees them.
    const int second = TheCarLoader.Load(&ride);
    ASSERT_NE(second, 0);
    EXPECT_NE(second, first);
    TheCarLoader.BeginLoading(nullptr, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return TheCarLoader.IsLoaded(second) == 1; }));
    const uint32_t body = bStringHash(CarGen::ModelName(kestrel, CARSLOTID_BODY, 0).c_str());
    EXPECT_EQ(TheCarLoader.Unload(first), 0);
    EXPECT_EQ(TheCarLoader.IsLoaded(first), 0);
    EXPECT_EQ(TheCarLoader.IsLoaded(second), 1);
    EXPECT_NE(eFindSolid(body), nullptr);
    EXPECT_EQ(TheCarLoader.Unload(second), 0);
    EXPECT_EQ(eFindSolid(body), nullptr);
    EXPECT_EQ(StreamingSolidPackLoader.GetLoadedStreamingPack(geometry.Filename.c_str()), nullptr);
    EXPECT_EQ(TheCarLoader.Unload(second), 0);
    // The shared packs and plates stay until they are unloaded themselves.
    EXPECT_NE(eFindSolid(wheel), nullptr);
    const uint32_t plate = bStringHash(
        CarInfoWriter::SharedModelName(*CarInfoWriter::FindSharedPart(CARSLOTID_LICENSE_PLATE), 0).c_str());
    EXPECT_NE(eFindSolid(plate), nullptr);
    for (const CarGen::SharedPack &p : CarGen::BuildSharedGeometry())
        eUnloadStreamingSolidPack(p.Filename.c_str());
    for (const TexturePackSource &p : CarGen::BuildSharedPartTextures())
        eUnloadStreamingTexturePack(p.Filename.c_str());
    eUnloadStreamingTexturePack("CARS\\TEXTURES.BIN");
    for (const char *plates : {"CARS\\PLATES\\GEOMETRY.BIN", "CARS\\PLATES\\TEXTURES.BIN"})
        UnloadResourceFile(FindResourceFile(plates));
    EXPECT_EQ(eFindSolid(wheel), nullptr);
    EXPECT_EQ(eFindSolid(plate), nullptr);
}

TEST_F(SampleStreaming, TheGlobalPackAnimatesAndTheTrackHasItsSun) {
    int size = 0;
    void *global = bGetFile("GLOBAL\\GLOBALA.BUN", &size, 0x2000);
    ASSERT_NE(global, nullptr);
    ASSERT_TRUE(LoadChunks(static_cast<bChunk *>(global), size, "GLOBAL\\GLOBALA.BUN"));
    TextureAnim *anim = nullptr;
    for (TextureAnim *a : TextureAnimList)
        if (a->NameHash == bStringHash("SAMPLE_ANIM"))
            anim = a;
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->NumFrames, 2);
    EXPECT_EQ(anim->Valid, 1);
    // The sky renderer's dome and the sun's highlight of the specular passes.
    EXPECT_NE(eFindSolid(bStringHash("SKYDOME")), nullptr);
    EXPECT_NE(eFindSolid(bStringHash("SKY_SPECULAR")), nullptr);
    UnloadChunks(static_cast<bChunk *>(global), size, "GLOBAL\\GLOBALA.BUN");
    bFree(global);

    void *track = bGetFile("TRACKS\\L6R_A.BUN", &size, 0x2000);
    ASSERT_NE(track, nullptr);
    // The track's collision world and track data come in chunks of the start-up's loaders.
    RegisterWorldLoaders();
    // ... and its racing lines in the racing-line manager's.
    WRaceLineManager::Init();
    InitTrackLoaders();
    ASSERT_TRUE(LoadChunks(static_cast<bChunk *>(track), size, "TRACKS\\L6R_A.BUN"));
    int line = -1;
    ASSERT_TRUE(WRaceLineManager::mInstance->FindRaceLine(Attrib::StringToKey("l6r_a_layout"), line));
    EXPECT_EQ(WRaceLineManager::mInstance->mInfoTableCount, 1);
    EXPECT_EQ(WRaceLineManager::mInstance->mRaceLineInfoTable[line].mCountBest, 233u);
    EXPECT_EQ(NumSunInfo, 2);
    SetCurrentSunInfo();
    ASSERT_NE(SunInfo, nullptr);
    EXPECT_STREQ(SunInfo->Name, "MIDDAY");
    SetCurrentSunInfo(bStringHash("SUNSET"));
    ASSERT_NE(SunInfo, nullptr);
    EXPECT_FLOAT_EQ(SunPosition.x, 3000.0f);
    // The street lamps of section A1 and the track's light materials.
    ASSERT_EQ(NumLightPacks, 1);
    EXPECT_EQ(LightPackList[0]->ScenerySectionNumber, 101);
    EXPECT_EQ(LightPackList[0]->NumLights, 6);
    eLightQuery query;
    const bVector3 underLamp(40, 12, 1);
    EXPECT_GE(elQueryLightDatabase(&query, &underLamp), 1);
    EXPECT_NE(elGetLightMaterial(bStringHash("ROAD"), 0), nullptr);
    EXPECT_EQ(elGetDefaultLightMaterial()->NameHash, bStringHash("DEFAULT"));
    ASSERT_EQ(NumLightFlarePacks, 1);
    EXPECT_EQ(LightFlarePackList[0]->NumUsable, 10);
    EXPECT_EQ(LightFlarePackList[0]->Flares.get()[0].Type, ELF_LAMPPOST);
    UnloadChunks(static_cast<bChunk *>(track), size, "TRACKS\\L6R_A.BUN");
    EXPECT_EQ(NumLightPacks, 0);
    EXPECT_EQ(NumLightFlarePacks, 0);
    EXPECT_EQ(elGetLightMaterial(bStringHash("ROAD"), 0), nullptr);
    EXPECT_EQ(WRaceLineManager::mInstance->mInfoTableCount, 0);
    EXPECT_EQ(NumSunInfo, 0);
    bFree(track);
}

} // namespace
