// The sun drawn in a view: its layers as quads queued as occlusion-tested
// flares at the sun's screen position, the screen-edge limits, cloud cover,
// layers without a texture; and the texture locks of the platform half.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Camera/Camera.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eOccludedFlareE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eSunE.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/Flares.hpp"
#include "Render/View.hpp"
#include "World/Rain.hpp"
#include "World/Sun/Sun.hpp"

namespace {

// Value-initialises the layer, so offsets and sweep stay 0 unless a test sets them. The colour's
// alpha of 255 does not reach the quad: the drawn alpha comes from the intensity, as 0.5 giving 64
// shows below.
SunLayer Layer(int texture, float intensity, float size, uint8_t r, uint8_t g, uint8_t b) {
    SunLayer l{};
    l.Texture = texture;
    l.IntensityScale = intensity;
    l.Size = size;
    l.Colour[0] = r, l.Colour[1] = g, l.Colour[2] = b, l.Colour[3] = 255;
    return l;
}

// Points the engine's globals and the first player's view at members of the fixture, so a test
// draws with known camera, target, sun records and textures. Those members die with the fixture,
// so every pointer swapped in SetUp has to be put back in TearDown.
struct SunDraw : ::testing::Test {
    void SetUp() override {
        view = View::GetView(EVIEW_PLAYER1);
        savedCamera = view->pCamera;
        savedRain = view->Precipitation;
        view->pCamera = &camera;
        view->Precipitation = nullptr;
        // An earlier test's frame may leave the view pointing at its own
        // per-frame matrix, freed since; the sun is placed by SunPosX/Y here.
        if (view->PlatInfo) {
            savedScreen = view->PlatInfo->WorldScreenMatrix;
            view->PlatInfo->WorldScreenMatrix = &screenMatrix;
        }
        savedDraw = MainDraw0Context;
        std::memset(static_cast<void *>(&draw), 0, sizeof draw);
        // These limits feed the expected numbers: 512 and 448 are the last positions still drawn
        // in the edge test, and 65535 - 2 gives the depth 65533 of the centre layer.
        draw.ScissorW = 512, draw.ScissorH = 448, draw.ZMax = 65535.0f;
        MainDraw0Context = &draw;
        savedTable = SunInfoTable, savedCount = NumSunInfo, savedInfo = SunInfo;
        std::memcpy(savedTextures, SunTextures, sizeof(savedTextures));
        for (SunChunkInfo &s : suns) {
            std::memset(&s, 0, sizeof(s));
            s.Version = kSunInfoVersion;
        }
        suns[0].NameHash = bStringHash("MIDDAY");
        suns[1].NameHash = bStringHash("SUNSET");
        // Both records get the same layers, so the quads expected do not depend on which time of
        // day is picked.
        for (SunChunkInfo &s : suns) {
            s.SunLayers[0] = Layer(SUNTEX_HALO, 0.5f, 100.0f, 255, 240, 200);
            s.SunLayers[1] = Layer(SUNTEX_CENTER, 1.0f, 40.0f, 255, 200, 100);
            s.SunLayers[2] = Layer(7, 1.0f, 60.0f, 1, 2, 3); // names no sun texture
            // A value other than 0, so that the first test can see drawing reset it.
            s.SunLayers[2].OffsetX = 30.0f;
            s.SunLayers[3] = Layer(SUNTEX_RING, 1.0f, 300.0f, 9, 9, 9); // past the layers drawn
        }
        SunInfoTable = suns;
        NumSunInfo = 2;
        // Separate objects let a test tell by address which texture a flare took.
        for (int i = 0; i < NUM_SUN_TEXTURES; ++i)
            SunTextures[i] = &textures[i];
        OccludedFlare::DiscardAll();
    }
    void TearDown() override {
        // Queued flares hold pointers to the fixture's textures, so the queue is emptied before
        // those go away.
        OccludedFlare::DiscardAll();
        SunPosX = SunPosY = 0.0f;
        view->pCamera = savedCamera;
        view->Precipitation = savedRain;
        if (view->PlatInfo)
            view->PlatInfo->WorldScreenMatrix = savedScreen;
        MainDraw0Context = savedDraw;
        SunInfoTable = savedTable, NumSunInfo = savedCount, SunInfo = savedInfo;
        std::memcpy(SunTextures, savedTextures, sizeof(savedTextures));
    }
    // Empties the queue first, so the count covers this one draw. The flares stay queued on
    // return, and the tests then read their quads from sFlareList.
    int Drawn(float x, float y) {
        OccludedFlare::DiscardAll();
        SunPosX = x, SunPosY = y;
        StuffSun(view);
        return OccludedFlare::Count();
    }
    View *view = nullptr;
    Camera camera;
    Camera *savedCamera = nullptr;
    Rain *savedRain = nullptr;
    bMatrix4 screenMatrix = *eGetIdentityMatrix();
    bMatrix4 *savedScreen = nullptr;
    eRenderTarget draw{};
    eRenderTarget *savedDraw = nullptr;
    SunChunkInfo suns[2];
    SunChunkInfo *savedTable = nullptr, *savedInfo = nullptr;
    int savedCount = 0;
    TextureInfo textures[NUM_SUN_TEXTURES];
    TextureInfo *savedTextures[NUM_SUN_TEXTURES] = {};
};

TEST_F(SunDraw, LayersBecomeQuadsAtTheSunWithTheirColourAndDepth) {
    ASSERT_EQ(Drawn(200.0f, 150.0f), 2) << "the third layer names no texture";
    // The list keeps the order of the layers: the head is layer 0, the next one layer 1.
    const OccludedFlare *halo = sFlareList.GetHead();
    const OccludedFlare *centre = halo->GetNext();
    EXPECT_EQ(halo->mTex, &textures[SUNTEX_HALO]);
    EXPECT_EQ(centre->mTex, &textures[SUNTEX_CENTER]);
    EXPECT_EQ(halo->mCentreX, 200);
    EXPECT_EQ(halo->mCentreY, 150);
    // Angle 0 (the sine table's cos 0 is a hair under 1): lx = ly = half the
    // size; corners (c - ly, c - lx) ...
    EXPECT_NEAR(halo->mPoly.Vertices[0].x, 150.0f, 0.01f);
    EXPECT_NEAR(halo->mPoly.Vertices[0].y, 100.0f, 0.01f);
    EXPECT_NEAR(halo->mPoly.Vertices[2].x, 250.0f, 0.01f);
    EXPECT_NEAR(halo->mPoly.Vertices[2].y, 200.0f, 0.01f);
    EXPECT_FLOAT_EQ(halo->mPoly.Vertices[0].z, 1.0f) << "the first layer at depth 1";
    EXPECT_FLOAT_EQ(centre->mPoly.Vertices[0].z, 65533.0f) << "the others at ZMax - 2";
    EXPECT_EQ(halo->mPoly.Colours[1][0], 255);
    EXPECT_EQ(halo->mPoly.Colours[1][1], 240);
    EXPECT_EQ(halo->mPoly.Colours[1][3], 64) << "alpha |0.5| x 128";
    EXPECT_EQ(centre->mPoly.Colours[3][3], 128);
    EXPECT_EQ(halo->mPoly.GetFlags(), 0) << "no aspect correction";
    // Reads the record in use through SunInfo: drawing writes to the record itself, turning the 30
    // set in SetUp into 0.
    EXPECT_EQ(SunInfo->SunLayers[2].OffsetX, 0.0f) << "the third layer's offset is reset";
}

// The sun's position decides, not whether its quad overlaps the screen: at x = 513 the halo would
// span 463 to 563 and still reach inside, yet nothing is queued. The limits themselves, 512 and
// 448, still count as on screen.
TEST_F(SunDraw, OnTheRightEdgeDrawnOnePixelBeyondNot) {
    EXPECT_EQ(Drawn(512.0f, 100.0f), 2);
    EXPECT_EQ(Drawn(513.0f, 100.0f), 0);
    EXPECT_EQ(Drawn(100.0f, 448.0f), 2);
    EXPECT_EQ(Drawn(100.0f, 449.0f), 0);
    EXPECT_EQ(Drawn(-1.0f, 100.0f), 0);
}

TEST_F(SunDraw, BehindTheCameraNothing) {
    camera.GetCurrentKey().Matrix.v3.z = -1.0f; // every point at negative depth
    EXPECT_EQ(Drawn(200.0f, 150.0f), 0);
}

TEST_F(SunDraw, CloudCoverDimsAndFullCoverHidesEveryLayer) {
    Rain rain(view, RAIN);
    view->Precipitation = &rain;
    rain.CloudIntensity = 0.5f;
    ASSERT_EQ(Drawn(200.0f, 150.0f), 2);
    EXPECT_EQ(sFlareList.GetHead()->mPoly.Colours[0][3], 32) << "0.5 x (1 - 0.5) x 128";
    // Full cover scales each layer by 1 - 1 = 0, and such a layer is left out of the queue instead
    // of being queued with alpha 0.
    rain.CloudIntensity = 1.0f;
    EXPECT_EQ(Drawn(200.0f, 150.0f), 0);
}

TEST_F(SunDraw, WithoutASunDescriptionOrTextureNothing) {
    // Only the halo's slot is emptied, so the centre layer remains as the single flare.
    SunTextures[SUNTEX_HALO] = nullptr;
    EXPECT_EQ(Drawn(200.0f, 150.0f), 1) << "a missing texture skips its layer";
    // The table pointer stays set; a count of 0 is enough to leave nothing to draw.
    NumSunInfo = 0;
    EXPECT_EQ(Drawn(200.0f, 150.0f), 0);
}

TEST_F(SunDraw, RaysTurnAsTheSunCrossesTheScreen) {
    for (SunChunkInfo &s : suns) {
        s.SunLayers[0].SweepAngleAmount = 0.25f; // a quarter turn across the screen
        s.SunLayers[0].Size = 100.0f;
    }
    // m = 40 (the centre layer): at x = -40 no turn, at x = 512 + 40 a quarter turn.
    ASSERT_EQ(Drawn(256.0f, 150.0f), 2);
    // The turn is (256 + 40) / (512 + 2 x 40) = 0.5 of the way across, times 0.25 = 0.125 of a
    // full turn. At 45 degrees 50 x (cos - sin) is 0 and 50 x (cos + sin) is 70.71, so the first
    // corner lies straight left of the centre.
    const ePoly &p = sFlareList.GetHead()->mPoly;
    // An eighth of a turn: lx = 0, ly = 50 x sqrt(2).
    EXPECT_NEAR(p.Vertices[0].x, 256.0f - 70.710678f, 0.01f);
    EXPECT_NEAR(p.Vertices[0].y, 150.0f, 0.01f);
}

TEST(TexturePlatLocks, LocksHandOutTheDataWithoutCopying) {
    // The buffers are declared before the texture, so they outlive it; the unique_ptrs own them
    // and the texture only points at them.
    std::unique_ptr<uint8_t[]> imageData(new uint8_t[16]()), paletteData(new uint8_t[16]());
    uint8_t *image = imageData.get(), *palette = paletteData.get();
    TextureInfo t;
    t.ImageData.set(image);
    t.PaletteData.set(palette);
    for (TextureLockType type : {TEXLOCK_READ, TEXLOCK_WRITE, TEXLOCK_READWRITE}) {
        EXPECT_EQ(t.LockImage(type), image) << type;
        EXPECT_EQ(t.LockPalette(type), palette) << type;
    }
    // The write goes through the locked pointer and must show up in the caller's own array, since
    // a lock is the same memory under another name.
    static_cast<uint8_t *>(t.LockImage(TEXLOCK_WRITE))[0] = 7;
    t.UnlockImage(image);
    EXPECT_EQ(image[0], 7);
}

} // namespace
