// The render data of the built sample disc that streams: the dynamic
// texture pack with the front end's environment map, a geometry pack with
// a solid stored plain, as an LZ block and in place, the texture
// animation of the global pack and the sun of the sample track.
#include "World/WRoadNetwork/WRaceLine.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VisibleSection.hpp"
#include "World/common/WWorld.hpp"
#include "World/common/WCollision.hpp"
#include "eventsys/EventSequenceLoader.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "Lumivex/Lumivex.hpp"
#include "tools/lib/DiscMount.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/LZCompress.hpp"
#include "Nokra/bChunk.hpp"
#include "Support/TrackChunks.hpp"
#include "World/TrackInfo.hpp"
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
#include "SampleDisc/SampleStreamingFixture.hpp"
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

TEST_F(SampleStreaming, TheCarLoaderReadsTheSharedHeadersPlatesAndVinylTable) {
    // The shared geometry headers come through the car-headers memory file.
    TheCarLoader.LoadStreamingHeaders();
    for (const CarGen::SharedPack &p : CarGen::BuildSharedGeometry()) {
        if (p.Filename.find("PLATES") == std::string::npos) {
            ASSERT_NE(StreamingSolidPackLoader.GetLoadedStreamingPack(p.Filename.c_str()), nullptr)
                << p.Filename;
        }
    }
    EXPECT_EQ(FindMemoryFileEntry("CARS\\GROUP01\\GEOMETRY.BIN"), nullptr)
        << "the memory file stays registered";
    for (const char *plates : {"CARS\\PLATES\\GEOMETRY.BIN", "CARS\\PLATES\\TEXTURES.BIN"}) {
        ResourceFile *file = FindResourceFile(plates);
        ASSERT_NE(file, nullptr) << plates;
        EXPECT_EQ(file->Type, RESOURCE_FILE_CAR);
        EXPECT_TRUE(ServeUntil([&] { return file->IsLoaded(); })) << plates;
    }
    // Every vinyl of the disc's vinyl file, at its piece.
    const char *root = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    int vinyls = 0;
    for (const auto &f : std::filesystem::directory_iterator(std::string(root) + "/data/vinyls"))
        if (f.path().extension() == ".txt") {
            std::string name = f.path().stem().string();
            for (char &c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const auto *e = VinylSystem::gVinylOffsetTable.Find(bStringHash(name.c_str()));
            ASSERT_NE(e, nullptr) << name;
            EXPECT_EQ(e->offset % 2048, 0u);
            EXPECT_EQ(e->size % 2048, 0u);
            ++vinyls;
        }
    EXPECT_EQ(VinylSystem::gVinylOffsetTable.m_NumEntries, vinyls);
    for (const CarGen::SharedPack &p : CarGen::BuildSharedGeometry())
        eUnloadStreamingSolidPack(p.Filename.c_str());
    for (const TexturePackSource &p : CarGen::BuildSharedPartTextures())
        eUnloadStreamingTexturePack(p.Filename.c_str());
    eUnloadStreamingTexturePack("CARS\\TEXTURES.BIN");
    for (const char *plates : {"CARS\\PLATES\\GEOMETRY.BIN", "CARS\\PLATES\\TEXTURES.BIN"})
        UnloadResourceFile(FindResourceFile(plates));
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
    // The sun's highlight of the specular passes; the sky dome comes with
    // the track bundle of the lighting loaded.
    EXPECT_NE(eFindSolid(bStringHash("SKY_SPECULAR")), nullptr);
    EXPECT_EQ(eFindSolid(bStringHash("SKYDOME")), nullptr);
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
    EXPECT_EQ(WRaceLineManager::mInstance->mInfoTableCount, 2);
    // The club loop's 857 m, a point every 3 m, and the whole circuit's 4,018 m.
    EXPECT_EQ(WRaceLineManager::mInstance->mRaceLineInfoTable[line].mCountBest, 286u);
    ASSERT_TRUE(WRaceLineManager::mInstance->FindRaceLine(Attrib::StringToKey("l6r_a_full_layout"), line));
    EXPECT_EQ(WRaceLineManager::mInstance->mRaceLineInfoTable[line].mCountBest, 1340u);
    EXPECT_EQ(NumSunInfo, 2);
    SetCurrentSunInfo();
    ASSERT_NE(SunInfo, nullptr);
    EXPECT_STREQ(SunInfo->Name, "MIDDAY");
    SetCurrentSunInfo(bStringHash("SUNSET"));
    ASSERT_NE(SunInfo, nullptr);
    EXPECT_FLOAT_EQ(SunPosition.x, 3000.0f);
    // The street lamps of section C1 and the track's light materials.
    ASSERT_EQ(NumLightPacks, 1);
    EXPECT_EQ(LightPackList[0]->ScenerySectionNumber, 301);
    EXPECT_EQ(LightPackList[0]->NumLights, 6);
    eLightQuery query;
    const bVector3 underLamp(40, 12, 1);
    EXPECT_GE(elQueryLightDatabase(&query, &underLamp), 1);
    EXPECT_NE(elGetLightMaterial(bStringHash("ROAD"), 0), nullptr);
    EXPECT_EQ(elGetDefaultLightMaterial()->NameHash, bStringHash("DEFAULT"));
    ASSERT_EQ(NumLightFlarePacks, 1);
    EXPECT_EQ(LightFlarePackList[0]->NumUsable, 10);
    EXPECT_EQ(LightFlarePackList[0]->Flares.get()[0].Type, ELF_LAMPPOST);
    EXPECT_NE(eFindSolid(bStringHash("SKYDOME")), nullptr);
    UnloadChunks(static_cast<bChunk *>(track), size, "TRACKS\\L6R_A.BUN");
    EXPECT_EQ(eFindSolid(bStringHash("SKYDOME")), nullptr);
    EXPECT_EQ(NumLightPacks, 0);
    EXPECT_EQ(NumLightFlarePacks, 0);
    EXPECT_EQ(elGetLightMaterial(bStringHash("ROAD"), 0), nullptr);
    EXPECT_EQ(WRaceLineManager::mInstance->mInfoTableCount, 0);
    EXPECT_EQ(NumSunInfo, 0);
    bFree(track);
}

} // namespace

// The track table in GLOBALB carries the generated sample track's lap and
// map, as its description gives them.
TEST_F(SampleStreaming, TheGlobalTrackTableCarriesTheSampleTracksLapAndMap) {
    std::vector<uint8_t> block;
    ASSERT_TRUE(mDisc->Read("GLOBAL\\GLOBALB.LZC", block));
    ASSERT_GE(block.size(), sizeof(LZHeader));
    LZHeader header;
    std::memcpy(&header, block.data(), sizeof header);
    int source = 0, size = 0;
    ASSERT_TRUE(LZClaimedSizes(header, source, size));
    ASSERT_GT(size, 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 64);
    uint8_t *at = bytes.data() + (64 - reinterpret_cast<uintptr_t>(bytes.data()) % 64) % 64;
    ASSERT_EQ(LZDecompressBounded(block.data(), static_cast<int>(block.size()), at, size), size);
    trackgen::Region region;
    trackw::TrackDescription track;
    std::string error;
    ASSERT_TRUE(SampleTrackRegion(region, track, error)) << error;
    const trackgen::TrackMap map = trackgen::MapOf(track);
    ASSERT_GT(map.Length, 0u);
    int records = 0;
    bChunkWalker walker(at, size);
    while (const bChunk *c = walker.Next()) {
        // The table's chunks follow each other at any address: the header is copied out.
        bChunk header;
        std::memcpy(&header, c, sizeof header);
        if (header.ID != BCHUNK_TRACKINFO)
            continue;
        const char *data = reinterpret_cast<const char *>(c) + sizeof header;
        for (int i = 0; (i + 1) * static_cast<int>(sizeof(TrackInfo)) <= header.Size; ++i) {
            TrackInfo t;
            std::memcpy(&t, data + i * sizeof(TrackInfo), sizeof t);
            if (std::string(t.RegionName, strnlen(t.RegionName, sizeof t.RegionName)) != "L6R_A")
                continue;
            ++records;
            EXPECT_EQ(t.TrackLength, map.Length) << t.TrackNumber;
            EXPECT_FLOAT_EQ(t.TrackMapCalibrationUpperLeft[0], map.UpperLeft[0]);
            EXPECT_FLOAT_EQ(t.TrackMapCalibrationUpperLeft[1], map.UpperLeft[1]);
            EXPECT_FLOAT_EQ(t.TrackMapCalibrationMapWidthMetres, map.WidthMetres);
            EXPECT_EQ(t.TrackMapStartLineAngle, map.StartLineAngle);
        }
    }
    EXPECT_EQ(records, 3) << "tracks 6000, 6001 and 7000";
}

// On the disc the track bundle keeps the map data, the island and section
// 0's pack; every other collision pack is in the stream, inside the
// drivable section of its number (or in that section's split-screen copy),
// and the stream is the generator's.
TEST_F(SampleStreaming, TheTrackBundleKeepsTheMapAndTheStreamCarriesTheSectionsCollision) {
    trackgen::Region region;
    trackw::TrackDescription track;
    std::string error;
    ASSERT_TRUE(SampleTrackRegion(region, track, error)) << error;
    std::vector<uint8_t> bundle, stream;
    ASSERT_TRUE(mDisc->Read("TRACKS\\L6R_A.BUN", bundle));
    ASSERT_TRUE(mDisc->Read("TRACKS\\STREAML6R_A.BUN", stream));
    EXPECT_TRUE(stream == region.Stream) << "the disc's stream is not the generator's";
    // Collision chunks of a block: map and island counts, and the packs' sections.
    auto collision = [](const std::vector<uint8_t> &bytes, size_t from, size_t size, int &maps,
                        int &islands) {
        std::vector<int> packs;
        // Read where the chunks' 16-byte alignment holds.
        std::vector<uint8_t> room(size + 128);
        uint8_t *at = room.data() + (128 - reinterpret_cast<uintptr_t>(room.data()) % 128) % 128;
        std::memcpy(at, bytes.data() + from, size);
        bChunkWalker walker(at, static_cast<int>(size));
        while (bChunk *c = walker.Next()) {
            // A chunk may start at any byte: its id is read as bytes.
            uint32_t id = 0;
            std::memcpy(&id, c, sizeof(id));
            maps += id == BCHUNK_WORLD_MAP_DATA;
            islands += id == BCHUNK_WORLD_GRID_ISLAND;
            if (id == 0x0003B801u) {
                // The game reads a pack's chunk where its loader put it, on a word.
                if (reinterpret_cast<uintptr_t>(c) % 4 != 0) {
                    ADD_FAILURE() << "a collision pack off its word";
                    packs.push_back(-1);
                    continue;
                }
                uint32_t left = 0;
                const bChunkCarpHeader *h = WCollisionPackFormat::Header(c, &left);
                packs.push_back(h ? static_cast<int>(h->mSectionNumber) : -1);
            }
        }
        EXPECT_FALSE(walker.Failed());
        return packs;
    };
    int maps = 0, islands = 0;
    EXPECT_EQ(collision(bundle, 0, bundle.size(), maps, islands), std::vector<int>{0});
    EXPECT_EQ(maps, 1);
    EXPECT_EQ(islands, 1);
    int sectionsWithPacks = 0;
    for (const trackw::Section &s : region.Sections) {
        if (static_cast<size_t>(s.FileOffset) + static_cast<size_t>(s.Size) > stream.size())
            continue;
        maps = islands = 0;
        const std::vector<int> packs =
            collision(stream, static_cast<size_t>(s.FileOffset), static_cast<size_t>(s.Size), maps, islands);
        EXPECT_EQ(maps + islands, 0) << s.Name;
        // A split-screen copy carries its one-player section's pack.
        const int own = Get1PlayerSectionNumber(s.Number, "PSX2");
        if (!packs.empty()) {
            EXPECT_EQ(packs, std::vector<int>{own}) << s.Name;
            sectionsWithPacks += own == s.Number;
        }
    }
    EXPECT_EQ(sectionsWithPacks, static_cast<int>(region.Collision.mPacks.size()) - 1);
    EXPECT_EQ(sectionsWithPacks, 65) << "the 64 cells and the bridge's deck";
}
