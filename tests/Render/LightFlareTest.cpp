// Light flares: the pool and its partner views, blinking, the fade with
// distance, colours, reflections below the camera, the parameter sets of
// the types, the fast power, and damaged flare packs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Camera/Camera.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Render/Flares.hpp"
#include "Render/View.hpp"
#include "Support/ArenaChunk.hpp"
#include "tools/lib/ChunkWriter.hpp"

namespace {

TEST(LightFlarePool, ThreeHundredSlotsAFrameThenOverflow) {
    eResestLightFlarePool();
    // The argument is a mask with one bit per view, not a view number.
    for (int i = 0; i < kLightFlarePoolSize; ++i)
        ASSERT_NE(eGetNextLightFlareInPool(1u << EVIEW_PLAYER1), nullptr) << i;
    EXPECT_EQ(eGetNextLightFlareInPool(1u << EVIEW_PLAYER1), nullptr);
    EXPECT_EQ(PoolOverflow, 1);
    // The refused request did not move the pool on, so the current flare is still the one in the
    // last slot.
    EXPECT_EQ(eRemoveCurrentLightFlareInPool(), &PoolLightFlareList[kLightFlarePoolSize - 1]);
    eResestLightFlarePool();
    EXPECT_EQ(PoolOverflow, 0);
    EXPECT_EQ(eGetNextLightFlareInPool(3), &PoolLightFlareList[0]);
    // The mask is kept in a separate array under the slot's own index; 3 stands for views 0 and 1.
    EXPECT_EQ(PoolOfFlaresIncludeView[0], 3u);
    eResestLightFlarePool();
}

TEST(LightFlarePool, PartnerViewsShareTheirFlares) {
    eResestLightFlarePool();
    // The answer is true only if the partner view has already asked since the last reset, so the
    // first of a pair gets false and fills the pool. The two pairs are asked in opposite orders to
    // show that either view may come first.
    EXPECT_FALSE(CheckFriendView(EVIEW_PLAYER1_REFLECTION));
    EXPECT_TRUE(CheckFriendView(EVIEW_PLAYER1)) << "view 5 filled the pool already";
    EXPECT_FALSE(CheckFriendView(EVIEW_PLAYER2));
    EXPECT_TRUE(CheckFriendView(EVIEW_PLAYER2_REFLECTION));
    EXPECT_FALSE(CheckFriendView(EVIEW_PLAYER1_RVM));
    // The reset forgets who filled the pool; without it player one would still find its partner's
    // flares.
    eResestLightFlarePool();
    EXPECT_FALSE(CheckFriendView(EVIEW_PLAYER1));
}

TEST(LightFlarePool, BlinkStatesToggleAtTheirPeriods) {
    const float elapsed = WorldTimeElapsed;
    int before[4];
    // The states carry over from earlier resets, so the test compares with what it found instead
    // of fixed values.
    std::memcpy(before, blink, sizeof(before));
    WorldTimeElapsed = 0.34f; // past state 3's 0.33 s only
    eResestLightFlarePool();
    EXPECT_EQ(blink[3], before[3] ^ 1);
    EXPECT_EQ(blink[0], before[0]);
    // Each reset adds the elapsed time to the states' timers. State 3 has only 0.17 s since its
    // toggle, short of 0.33 s, so it keeps its value.
    WorldTimeElapsed = 0.17f; // 0.51 s: states 0, 1 and 2 pass theirs
    eResestLightFlarePool();
    EXPECT_EQ(blink[0], before[0] ^ 1);
    EXPECT_EQ(blink[1], before[1] ^ 1);
    EXPECT_EQ(blink[2], before[2] ^ 1);
    EXPECT_EQ(blink[3], before[3] ^ 1) << "restarted at 0 after its toggle";
    WorldTimeElapsed = elapsed;
}

TEST(LightFlares, FadeWithDistanceAndColours) {
    // Full up to 30000 and gone from 40000: (40000 - 35000) / 10000 = 0.5. The environment kind
    // fades far sooner and is already at half by 2950.
    EXPECT_FLOAT_EQ(eLightFlareFade(35000.0f, FLARE_NORM), 0.5f);
    EXPECT_FLOAT_EQ(eLightFlareFade(40001.0f, FLARE_NORM), 0.0f);
    EXPECT_FLOAT_EQ(eLightFlareFade(29000.0f, FLARE_NORM), 1.0f);
    EXPECT_FLOAT_EQ(eLightFlareFade(2950.0f, FLARE_ENV), 0.5f);
    eLightFlareParams p{};
    p.MaxColour[0] = 200.0f;
    p.MaxColour[1] = 100.0f;
    p.MaxColour[2] = 50.0f;
    p.MaxColour[3] = 254.0f;
    // Red sits in the lowest byte and alpha in the highest: 200 is C8, 100 is 64, 50 is 32 and 254
    // * 0.5 = 127 is 7F. The fade touches only alpha.
    EXPECT_EQ(eLightFlareColour(p, 1.0f, 0.5f, 0, false), 0x7F3264C8u) << "half alpha at half fade";
    EXPECT_EQ(eLightFlareColour(p, 1.0f, 0.5f, 0x0000FF, false), 0x7F0000FFu) << "pure red, alpha kept";
    // The last argument dims the colour to 0.46, so red falls from 200 to 92.
    EXPECT_EQ(eLightFlareColour(p, 1.0f, 1.0f, 0, true) & 0xFF, static_cast<uint32_t>(200.0f * 0.46f));
}

TEST(LightFlares, TypesTakeTheirParameterSets) {
    // A second set of -1 means that the type uses a single set. The set number is not always the
    // type number, as with 7 and 8 or 10 and 9, and a type past 31 gets no set at all.
    struct Case {
        int type, first, second;
    } cases[] = {{0, 0, 1},    {8, 0, 1},    {9, 0, 1},    {1, 2, -1},   {7, 8, -1},  {10, 9, -1},
                 {12, 11, -1}, {13, 12, -1}, {14, 14, -1}, {31, 31, -1}, {32, -1, -1}};
    for (const Case &c : cases) {
        int a, b;
        GetLightFlareParamSets(c.type, &a, &b);
        EXPECT_EQ(a, c.first) << c.type;
        EXPECT_EQ(b, c.second) << c.type;
    }
}

TEST(LightFlares, FastPowerBlendsInTheBitDomain) {
    EXPECT_FLOAT_EQ(indep_fpow(1.0f, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(indep_fpow(4.0f, 1.0f), 4.0f);
    // Halfway between the bit patterns of 1.0 and 4.0 lies 2.0. Such a blend is exact for exponent
    // 1 or base 1, but only approximate in general, hence the tolerances here.
    EXPECT_NEAR(indep_fpow(4.0f, 0.5f), 2.0f, 0.1f);
    EXPECT_NEAR(indep_fpow(0.25f, 2.0f), 0.0625f, 0.01f);
    EXPECT_FLOAT_EQ(indep_fpow(-3.0f, 1.0f), indep_fpow(0.01f, 1.0f)) << "raised to 0.01 first";
}

// A camera at height 20 over the reflection view; flares more than 10 below
// it are not reflected, and one without ground under it keeps 999.
TEST(LightFlares, ReflectionsAndDistanceCulling) {
    View *view = View::GetView(EVIEW_PLAYER1_REFLECTION);
    Camera camera;
    Camera *saved = view->pCamera;
    view->pCamera = &camera;
    camera.GetCurrentKey().Position = bVector3(0, 0, 20);
    const bMatrix4 identity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};
    eLightFlare f{};
    f.Type = ELF_LAMPPOST;
    // 999 marks a reflection height that has not been worked out. All the calls below return 0, so
    // this field is what shows how far each one got.
    f.ReflectPosZ = 999.0f;
    f.PositionZ = 5.0f;
    EXPECT_EQ(eRenderLightFlare(view, &f, &identity, 1, REF_FAST, FLARE_REFLECT, 1, 0, 0, 1), 0);
    EXPECT_FLOAT_EQ(f.ReflectPosZ, 999.0f) << "below the camera by 15";
    // Now only 20 - 15 = 5 below the camera, within the allowed 10, so the height is worked out.
    f.PositionZ = 15.0f;
    EXPECT_EQ(eRenderLightFlare(view, &f, &identity, 1, REF_FAST, FLARE_REFLECT, 1, 0, 0, 1), 0);
    EXPECT_FLOAT_EQ(f.ReflectPosZ, 15.0f) << "outside a race the flare's own height";
    EXPECT_EQ(eRenderLightFlare(view, &f, &identity, 1, REF_FAST, FLARE_REFLECT, 1, 2.0f, 0, 1), 0);
    // 2 * 2 - 15 = -11: as far below the given height as the flare is above it. The 15 left by the
    // previous call is replaced.
    EXPECT_FLOAT_EQ(f.ReflectPosZ, -11.0f) << "mirrored about the given height";
    EXPECT_EQ(eRenderLightFlare(view, nullptr, &identity, 1, REF_NONE, FLARE_NORM, 1, 0, 0, 1), 0);
    // The camera is local to this test, so the view must not keep pointing at it.
    view->pCamera = saved;
}

// Builds a pack whose header claims count flares while records are really written, so a mismatch
// gives a damaged pack. badType goes to the second record only, so it needs at least two records
// to have an effect.
std::vector<uint8_t> FlarePack(int count, int records, uint8_t badType) {
    ChunkWriter w;
    w.BeginChunk(BCHUNK_LIGHT_FLARE_PACK);
    eLightFlarePackHeader h{};
    h.Version = kLightFlarePackVersion;
    h.NumLightFlares = static_cast<uint16_t>(count);
    h.ScenerySectionNumber = 101;
    w.BeginChunk(BCHUNK_LIGHT_FLARE_PACK_HEADER);
    w.AlignData(16);
    w.Write(&h, sizeof(h));
    w.EndChunk();
    w.BeginChunk(BCHUNK_LIGHT_FLARE_PACK_FLARES);
    w.AlignData(16);
    for (int i = 0; i < records; ++i) {
        eLightFlare f{};
        f.Type = i == 1 ? badType : static_cast<uint8_t>(ELF_LAMPPOST);
        f.ReflectPosZ = 999.0f;
        w.Write(&f, sizeof(f));
    }
    w.EndChunk();
    w.EndChunk();
    return w.Bytes();
}

TEST(LightFlarePacks, DamagedPacksAreRefusedOrTheirFlaresSkipped) {
    // The two kinds of damage end differently. A bad type costs only its own flare, 3 - 1 = 2
    // usable, and the pack stays. A count of 9 over 3 records makes the whole pack unusable, so
    // none is registered.
    struct Case {
        const char *what;
        int count, records;
        uint8_t type;
        const char *message;
        int packs, usable;
    } cases[] = {{"good", 3, 3, ELF_LAMPPOST, "", 1, 3},
                 {"type above 31", 3, 3, 40, "type is above 31", 1, 2},
                 {"count past the chunk", 9, 3, ELF_LAMPPOST, "run past the chunk", 0, 0}};
    for (const Case &c : cases) {
        ArenaChunk loaded(FlarePack(c.count, c.records, c.type));
        bChunk *chunk = loaded.Chunk();
        // The Loader answers 1 for a refused pack too, so only the message and the number of packs
        // tell the cases apart.
        const std::string gPrinted = CaughtPrints([&] { EXPECT_EQ(LoaderLightFlares(chunk), 1); });
        EXPECT_EQ(NumLightFlarePacks, c.packs) << c.what;
        if (*c.message) {
            EXPECT_NE(gPrinted.find(c.message), std::string::npos) << c.what << ": " << gPrinted;
        } else {
            EXPECT_EQ(gPrinted, "") << c.what;
        }
        // The first list entry is looked at only when a pack was registered.
        if (c.packs) {
            EXPECT_EQ(LightFlarePackList[0]->NumUsable, c.usable) << c.what;
        }
        // Every round starts from an empty pack list, so even a refused chunk is passed to the
        // Unloader, while its memory still exists.
        EXPECT_EQ(UnloaderLightFlares(chunk), 1);
        EXPECT_EQ(NumLightFlarePacks, 0) << c.what;
    }
}

} // namespace
