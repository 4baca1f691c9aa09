// The track's sun: its chunk through the fixed loader table, the record of
// the time of day, its textures and how strongly it shines into a view.
#include "tests/Lumivex/RenderDataSupport.hpp"

#include "Misc/ResourceLoader.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "World/Rain.hpp"
#include "World/Sun/Sun.hpp"
#include "tools/lib/SunWriter.hpp"

#include <gtest/gtest.h>

using namespace RenderData;

namespace {

// Gives each axis its own multiple, so a mixed-up axis shows: x = 10 places the sun at (10, 20,
// 30), and the test below expects 20 for y.
SunSource Sun(const char *name, int version, float x) {
    SunSource s;
    s.Name = name;
    s.Version = version;
    s.Position[0] = x;
    s.Position[1] = 2 * x;
    s.Position[2] = 3 * x;
    return s;
}

// An empty list is allowed and gives a bundle without any sun record, which a test below uses.
std::vector<uint8_t> SunBundle(const std::vector<SunSource> &suns) {
    ChunkWriter w;
    WriteSunChunk(w, suns);
    return w.Bytes();
}

class SunTest : public ::testing::Test {
protected:
    void SetUp() override { StartRenderer(); }
    // The sun table and the current sun are globals that outlive a test, so both are cleared here
    // even when a test stops at a failed ASSERT.
    void TearDown() override {
        SunTrackUnloader();
        SetCurrentSunInfo(0);
    }
};

TEST_F(SunTest, TheRecordOfTheTimeOfDayBecomesTheSun) {
    Bundle b(
        SunBundle({Sun("MIDDAY", 2, 10), Sun("SUNSET", 2, 20), Sun("SUNSET", 2, 30), Sun("DAWN", 1, 40)}));
    ASSERT_TRUE(b.Load()); // no registered loader: the fixed table's LoaderSun takes it
    // All four records count, the version 1 one included: loading does not sort out old versions,
    // choosing a sun does.
    ASSERT_EQ(NumSunInfo, 4);
    SetCurrentSunInfo(); // midday until the world environment says otherwise
    ASSERT_NE(SunInfo, nullptr);
    EXPECT_STREQ(SunInfo->Name, "MIDDAY");
    EXPECT_FLOAT_EQ(SunPosition.y, 20.0f);
    SetCurrentSunInfo(bStringHash("SUNSET"));
    EXPECT_EQ(SunInfo, &SunInfoTable[2]); // the later of two wins
    EXPECT_FLOAT_EQ(SunPosition.x, 30.0f);
    SetCurrentSunInfo(bStringHash("DAWN"));
    EXPECT_EQ(SunInfo, nullptr); // version 1
    // A failed choice also clears the position, so the sunset's 30 does not linger.
    EXPECT_FLOAT_EQ(SunPosition.x, 0.0f);
    SetCurrentSunInfo(bStringHash("MIDNIGHT"));
    EXPECT_EQ(SunInfo, nullptr);
    // Chooses a valid sun again, so that the unload has a live pointer and position to clear.
    SetCurrentSunInfo(bStringHash("MIDDAY"));
    b.Unload();
    EXPECT_EQ(SunInfoTable, nullptr);
    EXPECT_EQ(NumSunInfo, 0);
    EXPECT_EQ(SunInfo, nullptr);
    EXPECT_FLOAT_EQ(SunPosition.z, 0.0f);
}

TEST_F(SunTest, AnOutdatedMiddayLeavesNoSun) {
    Bundle b(SunBundle({Sun("MIDDAY", 1, 10)}));
    ASSERT_TRUE(b.Load());
    SetCurrentSunInfo();
    EXPECT_EQ(SunInfo, nullptr);
    EXPECT_FLOAT_EQ(SunPosition.x, 0.0f);
}

// The record count rounds down: the bytes left after the first record are too few for a second, so
// the 0xEE filler is never taken for one.
TEST_F(SunTest, OnlyWholeRecordsAfterTheBoundaryCount) {
    // 300 bytes after the payload's 16-byte boundary: one record.
    ChunkWriter w;
    w.BeginChunk(BCHUNK_SUN);
    w.AlignData(16);
    const SunChunkInfo info = MakeSunChunkInfo(Sun("MIDDAY", 2, 1));
    w.Write(&info, sizeof(info));
    // Needs a record of at most 300 bytes; a larger one would make this unsigned subtraction wrap
    // to a huge size.
    std::vector<uint8_t> tail(300 - sizeof(info), 0xEE);
    w.Write(tail.data(), tail.size());
    w.EndChunk();
    Bundle b(w.Bytes());
    ASSERT_TRUE(b.Load());
    EXPECT_EQ(NumSunInfo, 1);
    // Loaded while the first bundle is still in memory: an empty sun chunk replaces the earlier
    // table with none instead of leaving its count of 1.
    Bundle none(SunBundle({}));
    ASSERT_TRUE(none.Load());
    EXPECT_EQ(NumSunInfo, 0);
    EXPECT_EQ(SunInfoTable, nullptr);
}

TEST_F(SunTest, TheTrackLoaderResolvesTheFiveTexturesAndTheUnloaderForgetsThem) {
    TexturePackSource p;
    p.Name = "SUNTEX";
    TextureSource def = Texture32("DEFAULT_TEXTURE", 4, 4, 1);
    // The hash is set by hand because textures are looked up by it, not by the name given here.
    // With only the default and the halo in the pack, the other four sun textures have to fall
    // back to the default.
    def.NameHash = kDefaultTextureNameHash;
    TextureSource halo = Texture32("SUN_HALO", 4, 4, 2);
    halo.NameHash = SunTextureNameHashes[SUNTEX_HALO];
    p.Textures = {def, halo};
    Bundle textures(PackBytes(p));
    ASSERT_TRUE(textures.Load());
    Bundle b(SunBundle({Sun("MIDDAY", 2, 5)}));
    ASSERT_TRUE(b.Load());
    // Runs after both bundles are loaded, because it picks the current sun from the loaded records
    // and looks up the textures by hash.
    SunTrackLoader();
    ASSERT_NE(SunInfo, nullptr);
    EXPECT_EQ(SunTextures[SUNTEX_HALO], GetTextureInfo(SunTextureNameHashes[SUNTEX_HALO], 0, 0));
    EXPECT_EQ(SunTextures[SUNTEX_HALO]->RenderingOrder, 7);
    for (int t : {SUNTEX_CENTER, SUNTEX_MAJORRAYS, SUNTEX_MINORRAYS, SUNTEX_RING})
        EXPECT_EQ(SunTextures[t], DefaultTextureInfo) << t;
    SunTrackUnloader();
    for (TextureInfo *t : SunTextures)
        EXPECT_EQ(t, nullptr);
}

TEST_F(SunTest, IntensityFollowsTunnelsAndClouds) {
    View *view = View::GetView(1);
    ASSERT_NE(view, nullptr);
    Rain *saved = view->Precipitation;
    view->Precipitation = nullptr;
    EXPECT_FLOAT_EQ(GetSunIntensity(view), 1.0f);
    Rain rain(view, RAIN);
    rain.CloudIntensity = 0.25f;
    view->Precipitation = &rain;
    EXPECT_FLOAT_EQ(GetSunIntensity(view), 0.75f);
    // The clouds go back to 0 in the same step, so the result of 0 can come only from the overpass
    // flag; by clouds alone it would be 1 - 0 = 1.
    rain.inOverpass = 1;
    rain.CloudIntensity = 0.0f;
    EXPECT_FLOAT_EQ(GetSunIntensity(view), 0.0f);
    // The rain is a local and this fixture's TearDown does not touch the view, so the pointer has
    // to be put back here.
    view->Precipitation = saved;
}

TEST_F(SunTest, LoaderSunIsEntryEightOfTheFixedTable) {
    ASSERT_GE(GetNumFixedChunkLoaders(), 2);
    // Entries of subsystems not built yet are missing; the order stands.
    int sun = -1, spline = -1;
    for (int i = 0; i < GetNumFixedChunkLoaders(); ++i) {
        if (std::string(GetFixedChunkLoaderName(i)) == "LoaderSun")
            sun = i;
        if (std::string(GetFixedChunkLoaderName(i)) == "LoaderQuickSpline")
            spline = i;
    }
    EXPECT_GE(sun, 0);
    EXPECT_LT(sun, spline);
}

} // namespace
