// The screen effects of a racing frame through the whole frame display,
// over the built disc's sample model: depth into the displayed frame's
// alpha, distance fog, depth of field, the speed smear, face pixelation and
// the front-end blur. One picture per effect is compared with
// tests/SampleDisc/pictures/effect_*.png (written again with
// TW_UPDATE_SCENES=1) and checked at pixels against the effect's formula or
// against the frame without it.
#include "Camera/Camera.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Host/display/Display.hpp"
#include "Host/display/Readout.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/dma/sceDma.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "World/FogQuery.hpp"
#include "World/SunAndSky.hpp"
#include "World/ScreenEffects.hpp"
#include "World/WorldRender.hpp"
#include "World/WorldScenery.hpp"
#include "tools/lib/ModelPicture.hpp"
#include "Support/DisplayPicture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

eModel *gModel = nullptr;

void DrawSampleModel(View *view) {
    if (!gModel || !view || view->GetID() != EVIEW_PLAYER1)
        return;
    auto *m = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    if (!m)
        return;
    *m = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    view->Render(gModel, m, nullptr, 0, nullptr, nullptr, nullptr);
}

uint32_t Ch(uint32_t c, int i) {
    return (c >> (8 * i)) & 0xFF;
}

struct Shot {
    Host::Display::Picture Shown;
    std::vector<uint32_t> Index; // alpha of the buffer depth went into
    std::vector<uint32_t> Depth; // the z buffer
};

class ScreenEffectsPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(std::getenv("TW_BUILD_DIR"), nullptr);
        std::string skipped, error;
        ASSERT_TRUE(ModelPicture::LoadGlobalBundle(&skipped, &error)) << error;
        ModelPicture::Start();
        epInitViews();
        eInitViewOverlays();
        eInitEnvEffects();
        Host::Display::SetHeadless(true);
    }
    void SetUp() override {
        model = std::make_unique<eModel>();
        model->Init(bStringHash("SAMPLE_MODEL"));
        ASSERT_NE(model->GetSolid(), nullptr);
        gModel = model.get();
        // A picture first: what it leaves behind (texture placements, the
        // drawing state) is then the same whichever test ran before.
        ModelPicture::Camera warm;
        ModelPicture::Picture ignored;
        std::string error;
        ASSERT_TRUE(ModelPicture::DrawModel(gModel, nullptr, warm, 512, 448, &ignored, &error)) << error;
        eAllocateFrameMallocBuffers(1024 * 1024, 0);
        // The ground's texture writes depth, as scenery's does: the smear's
        // mask and the other depth effects have an index to read.
        if (TextureInfo *t = Ground()) {
            mipped_flags = t->Flags;
            t->Flags |= 1;
        }
        saved_state = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        ViewMode::TweakerViewMode = EVIEWMODE_ONE;
        // The frame display does not watch the tweaked view mode, nor what a
        // test changes in the targets: both halves of their packets are
        // rebuilt in full, as after a watched change.
        nextframe = static_cast<unsigned int>(eFrameCounter) + 2;
        CameraParams &key = Player1Camera.GetCurrentKey();
        const bVector3 eye(0.0f, 1.5f, -4.0f), at(0.0f, -0.5f, 8.0f);
        eCreateLookAtMatrix(&key.Matrix, eye, at, bVector3(0.0f, 1.0f, 0.0f));
        key.Position = eye;
        key.Direction = bVector3(0.0f, -2.0f / 12.166f, 12.0f / 12.166f);
        key.NearZ = 0.5f, key.FarZ = 1000.0f;
        key.FieldOfView = 0x4000;
        key.FocalDistance = key.DepthOfField = 0.0f;
        Player1Camera.VelocityKey.Position = bVector3(0.0f, 0.0f, 0.0f);
        WorldModelsHook = DrawSampleModel;
        // The frame's own passes leave the z buffer as they find it: start
        // every test from the farthest depth.
        std::memset(Host::Gs::Memory().Bytes() + eVRAM.GetArea(VRAM_ZBUFFER, 0), 0, 512 * 448 * 4);
        DrawDistantFog = 0;
        FogQuery::mFogInfo = FogInfo{};
        // Pixelation leaves the frame buffers' textures nearest-filtered.
        for (int i = 0; i < 2; ++i)
            if (TextureInfoPlatInfo *plat =
                    RenderTargets[TARGET_FRAMEBUFFER0 + i].GetTextureInfo(0)->GetPlatInfo())
                filters[i][0] = plat->MMag, filters[i][1] = plat->MMin;
    }
    void TearDown() override {
        WorldModelsHook = nullptr;
        if (TextureInfo *t = Ground())
            t->Flags = mipped_flags;
        for (int i = 0; i < 2; ++i)
            if (TextureInfoPlatInfo *plat =
                    RenderTargets[TARGET_FRAMEBUFFER0 + i].GetTextureInfo(0)->GetPlatInfo())
                plat->MMag = filters[i][0], plat->MMin = filters[i][1];
        DrawDistantFog = 1;
        // The palettes keep what a test made (a fog palette would fog every
        // later racing frame): back to the renderer's start.
        eInitEnvEffects();
        FacePixelation::mPixelationOn = 0;
        if (ScreenEffectDB *fx = View::GetView(EVIEW_PLAYER1)->ScreenEffects)
            fx->SE_inf[SE_FE_BLUR].active = 0;
        Player1Camera.GetCurrentKey().FocalDistance = Player1Camera.GetCurrentKey().DepthOfField = 0.0f;
        Player1Camera.VelocityKey.Position = bVector3(0.0f, 0.0f, 0.0f);
        ViewMode::TweakerViewMode = 0;
        TheGameFlowManager.CurrentGameFlowState = saved_state;
        eWaitUntilRenderingDone();
        eFreeFrameMallocBuffers();
        gModel = nullptr;
        model->UnInit();
    }
    // The picture shown after two frames, the alpha of the buffer the last
    // frame wrote depth into (the one drawn next) and the z buffer.
    static Shot Frame() {
        for (int i = 0; i < 2; ++i)
            eDisplayFrame();
        eWaitUntilRenderingDone();
        Shot s;
        Host::Display::ReadOutNow(&s.Shown);
        const Host::Gs::PsmLayout &ct = Host::Gs::LayoutOf(Host::Gs::PSMCT32),
                                  &z = Host::Gs::LayoutOf(Host::Gs::PSMZ24);
        const uint32_t index_bp = static_cast<uint32_t>(MainDraw0Context->FrameAddress) * 32;
        const uint32_t z_bp = static_cast<uint32_t>(MainDraw0Context->ZBufferAddress) * 32;
        for (uint32_t y = 0; y < s.Shown.Height; ++y)
            for (uint32_t x = 0; x < s.Shown.Width; ++x) {
                s.Index.push_back(Host::Gs::Memory().Read(ct, index_bp, 8, x, y) >> 24);
                s.Depth.push_back(Host::Gs::Memory().Read(z, z_bp, 8, x, y));
            }
        return s;
    }
    // The texture the model's ground is bound to (each suite loads the
    // bundle again, so not necessarily the one a lookup finds).
    TextureInfo *Ground() const {
        eSolid *solid = model ? model->GetSolid() : nullptr;
        for (int i = 0; solid && i < solid->NumTextureTableEntries; ++i)
            if (solid->GetTextureTable()[i].NameHash == bStringHash("MIPPED"))
                return solid->GetTextureTable()[i].pTextureInfo.get();
        return nullptr;
    }
    static std::string Compare(const char *name, const Host::Display::Picture &p) {
        return DisplayPicture::Compare(name, p);
    }
    static int Differing(const Host::Display::Picture &a, const Host::Display::Picture &b) {
        int n = 0;
        for (size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i)
            n += (a.Pixels[i] & 0xFFFFFF) != (b.Pixels[i] & 0xFFFFFF);
        return n;
    }
    std::unique_ptr<eModel> model;
    GameFlowState saved_state{};
    int8_t filters[2][2] = {};
    int8_t mipped_flags = 0;
};

// The sample model drawn with its depth where the game keeps its first
// frame buffer and its z buffer; the effects' own packets then run on it
// with that buffer as the drawn one and the second as the displayed one.
class DepthEffects : public ScreenEffectsPicture {
protected:
    void SetUp() override {
        ScreenEffectsPicture::SetUp();
        ModelPicture::Camera camera;
        camera.Eye = bVector3(0.0f, 1.5f, -4.0f);
        camera.Target = bVector3(0.0f, -0.5f, 8.0f);
        std::string error;
        ASSERT_TRUE(ModelPicture::DrawModel(gModel, nullptr, camera, 512, 448, &drawn, &error)) << error;
        eAllocateFrameMallocBuffers(1024 * 1024, 0);
        saved_draw = MainDraw0Context, saved_shown = MainDisp0Context;
        std::memset(static_cast<void *>(&draw), 0, sizeof draw);
        draw.FrameWidth = 512, draw.FrameHeight = 448, draw.ScissorW = 512, draw.ScissorH = 448;
        draw.Active = 1;
        shown = draw;
        draw.FrameAddress = eVRAM.GetArea(VRAM_FRAMEBUFFER0, 0) / 8192;
        draw.ZBufferAddress = eVRAM.GetArea(VRAM_ZBUFFER, 0) / 8192;
        draw.ZBufferMode = Host::Gs::PSMZ24;
        shown.FrameAddress = eVRAM.GetArea(VRAM_FRAMEBUFFER1, 0) / 8192;
        MainDraw0Context = MainDraw1Context = &draw;
        MainDisp0Context = MainDisp1Context = &shown;
        // The view's target and its drawing context: the drawn buffer,
        // depth writes masked, nothing tested.
        view = View::GetView(EVIEW_PLAYER1);
        saved_target = view->GetRenderTarget();
        saved_active = view->Active;
        target = draw;
        context = static_cast<uint64_t *>(bMalloc(14 * 16, bMemoryAlignmentFlags(16)));
        uint64_t *c = context;
        *c++ = 13 | 1ull << 15 | 1ull << 60, *c++ = 0xE;
        const auto ad = [&](uint64_t reg, uint64_t value) { *c++ = value, *c++ = reg; };
        ad(0x4C, static_cast<uint64_t>(draw.FrameAddress) | 8ull << 16);
        ad(0x4E, static_cast<uint64_t>(draw.ZBufferAddress) | 0x31ull << 24 | 1ull << 32);
        ad(0x40, 511ull << 16 | 447ull << 48);
        ad(0x18, 0);
        ad(0x47, 0x30000);
        ad(0x42, 0);
        ad(0x14, 0);
        ad(0x08, 0);
        ad(0x4A, 0);
        ad(0x45, 0);
        ad(0x46, 1);
        ad(0x49, 0);
        ad(0x3F, 0);
        target.DrawContextData[0] = context;
        view->SetRenderTarget(&target);
        view->Active = 1;
        saved_active2 = View::GetView(EVIEW_PLAYER2)->Active;
        View::GetView(EVIEW_PLAYER2)->Active = 0;
        chain = new (bMalloc(sizeof(eDmaChain), bMemoryAlignmentFlags(16))) eDmaChain;
        chain->Init();
    }
    void TearDown() override {
        view->SetRenderTarget(saved_target);
        view->Active = saved_active;
        View::GetView(EVIEW_PLAYER2)->Active = saved_active2;
        MainDraw0Context = MainDraw1Context = saved_draw;
        MainDisp0Context = MainDisp1Context = saved_shown;
        bFree(context);
        bFree(chain);
        ScreenEffectsPicture::TearDown();
    }
    void Run() {
        chain->Terminate(TERMINATE_DEFAULT);
        sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1);
        vif1->chcr.TTE = 1;
        sceDmaSend(vif1, &chain->BeginingDmaTag);
        ASSERT_EQ(sceDmaSync(vif1, 0, 2000000), 0);
    }
    static uint32_t Read(uint32_t psm, int page, uint32_t x, uint32_t y) {
        return Host::Gs::Memory().Read(Host::Gs::LayoutOf(psm), static_cast<uint32_t>(page) * 32, 8, x, y);
    }
    uint32_t Index(uint32_t x, uint32_t y) const {
        return Read(Host::Gs::PSMCT32, shown.FrameAddress, x, y) >> 24;
    }
    uint32_t Depth(uint32_t x, uint32_t y) const { return Read(Host::Gs::PSMZ24, draw.ZBufferAddress, x, y); }
    Host::Display::Picture Result() const {
        Host::Display::Picture p;
        p.Width = 512, p.Height = 448;
        for (uint32_t y = 0; y < 448; ++y)
            for (uint32_t x = 0; x < 512; ++x)
                p.Pixels.push_back(Read(Host::Gs::PSMCT32, draw.FrameAddress, x, y));
        return p;
    }
    ModelPicture::Picture drawn;
    eRenderTarget draw{}, shown{}, target{};
    eRenderTarget *saved_draw = nullptr, *saved_shown = nullptr, *saved_target = nullptr;
    int8_t saved_active = 0, saved_active2 = 0;
    View *view = nullptr;
    uint64_t *context = nullptr;
    eDmaChain *chain = nullptr;
};

unsigned int LinearEntry(const unsigned int *palette, int index) {
    for (int p = 0; p < 256; ++p) {
        const int i = p & 31, l = (p & ~31) + (i >= 8 && i < 16 ? i + 8 : (i >= 16 && i < 24 ? i - 8 : i));
        if (l == index)
            return palette[p];
    }
    return 0;
}

// Bits 8-15 of each pixel's depth in the alpha of the displayed frame
// (alfaClear where the depth is past 0xFFFF): the index the fog and depth
// of field read. Shown as grey.
TEST_F(DepthEffects, DepthIntoAlpha) {
    ASSERT_EQ(eAttachDepthIntoAlpha(chain), 1);
    Run();
    int wrong = 0, model = 0, saturated = 0;
    Host::Display::Picture grey;
    grey.Width = 512, grey.Height = 448;
    for (uint32_t y = 0; y < 448; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            const uint32_t z = Depth(x, y), index = Index(x, y);
            const uint32_t want = z <= 0xFFFF ? (z >> 8) & 0xFF : static_cast<uint32_t>(alfaClear);
            wrong += index != want;
            model += z != 0 && z <= 0xFFFF;
            saturated += z > 0xFFFF;
            grey.Pixels.push_back(index * 0x010101u | 0xFF000000u);
        }
    EXPECT_EQ(wrong, 0);
    // The ground gives indices from far to near.
    EXPECT_GT(model, 10000);
    EXPECT_EQ(Compare("effect_depth_into_alpha", grey), "");
    // The drawn picture's colours stay.
    const Host::Display::Picture after = Result();
    int changed = 0;
    for (size_t i = 0; i < after.Pixels.size(); ++i)
        changed += (after.Pixels[i] & 0xFFFFFF) != (drawn.Rgba[i] & 0xFFFFFF);
    EXPECT_EQ(changed, 0);
    (void)saturated;
}

// Distance fog through a palette of the index: each pixel moves toward the
// fog colour by the palette alpha of its index (the mesh alpha is 128
// without falloff).
TEST_F(DepthEffects, DistanceFog) {
    unsigned int *palette = GetFogPalette(view, 0);
    ASSERT_NE(palette, nullptr);
    const uint32_t fog = 0x00C08040u;
    // The fog pass takes its colour, power and start from the sun and sky.
    SunAndSky saved = *SunAndSky::Get();
    SunAndSky::Get()->mFogColour = bVector4(64.5f / 255.0f, 128.5f / 255.0f, 192.5f / 255.0f, 1.0f);
    SunAndSky::Get()->mFogMixAmount = 1.0f;
    SunAndSky::Get()->mFogStart = 0.0f;
    DrawDistantFog = 1;
    ASSERT_EQ(eAttachDepthIntoAlpha(chain), 1);
    ASSERT_EQ(eAttachFog(chain, 460 * 8192, DISTANT_FOG), 1);
    Run();
    *SunAndSky::Get() = saved;
    const Host::Display::Picture fogged = Result();
    EXPECT_EQ(Compare("effect_fog", fogged), "");
    int wrong = 0, moved = 0;
    for (uint32_t y = 0; y < 448; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            const size_t i = size_t(y) * 512 + x;
            const uint32_t a = LinearEntry(palette, static_cast<int>(Index(x, y))) >> 24;
            const uint32_t before = drawn.Rgba[i], after = fogged.Pixels[i];
            for (int c = 0; c < 3; ++c) {
                const int cd = static_cast<int>(Ch(before, c)), cs = static_cast<int>(Ch(fog, c));
                const int want = std::clamp(((cs - cd) * static_cast<int>(a) >> 7) + cd, 0, 255);
                if (std::abs(static_cast<int>(Ch(after, c)) - want) > 1 && ++wrong < 5)
                    ADD_FAILURE() << x << "," << y << " channel " << c << ": " << Ch(after, c) << " not "
                                  << want << " (index " << Index(x, y) << ")";
            }
            moved += (after & 0xFFFFFF) != (before & 0xFFFFFF);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(moved, 100000);
}

// Depth of field: in-focus pixels (focus palette alpha 0) keep their
// colour; out of focus the blurred half-size copy shows.
TEST_F(DepthEffects, DepthOfField) {
    view->NearZ = 0.5f, view->FarZ = 1000.0f;
    CameraParams &key = Player1Camera.GetCurrentKey();
    key.FocalDistance = 8.0f, key.DepthOfField = 4.0f;
    ASSERT_EQ(eAttachDepthIntoAlpha(chain), 1);
    ASSERT_EQ(eAttachDepthOfField(chain, 400 * 8192, 450 * 8192), 1);
    Run();
    const Host::Display::Picture blurred = Result();
    EXPECT_EQ(Compare("effect_depth_of_field", blurred), "");
    const unsigned int *palette = GetFocusPalette(view);
    int kept = 0, changed_in_focus = 0, changed = 0;
    for (uint32_t y = 0; y < 448; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            const size_t i = size_t(y) * 512 + x;
            const bool same = (drawn.Rgba[i] & 0xFFFFFF) == (blurred.Pixels[i] & 0xFFFFFF);
            if ((LinearEntry(palette, static_cast<int>(Index(x, y))) >> 24) == 0) {
                kept += same;
                changed_in_focus += !same;
            }
            changed += !same;
        }
    EXPECT_GT(kept, 1000);
    EXPECT_EQ(changed_in_focus, 0);
    EXPECT_GT(changed, 1000);
}

// The speed smear: nothing at 10 (alpha 0), zoomed copies blended over the
// view at 40.
TEST_F(ScreenEffectsPicture, SpeedSmear) {
    const Shot still = Frame();
    Player1Camera.VelocityKey.Position = bVector3(0.0f, 0.0f, 10.0f);
    const Shot slow = Frame();
    EXPECT_EQ(Differing(still.Shown, slow.Shown), 0);
    Player1Camera.VelocityKey.Position = bVector3(0.0f, 0.0f, 40.0f);
    const Shot fast = Frame();
    EXPECT_EQ(Compare("effect_smear", fast.Shown), "");
    EXPECT_GT(Differing(still.Shown, fast.Shown), 5000);
}

// Face pixelation: the rectangle round the pixelated point is drawn from
// the 1/64 copy with nearest texels, in blocks; nothing outside it changes.
TEST_F(ScreenEffectsPicture, FacePixelation) {
    const Shot plain = Frame();
    FacePixelation::mPixelationOn = 1;
    FacePixelation::mWorldPos = bVector3(0.0f, -1.0f, 4.0f);
    FacePixelation::mWidth = FacePixelation::mHeight = 96.0f;
    const Shot pixelated = Frame();
    EXPECT_EQ(Compare("effect_pixelation", pixelated.Shown), "");
    const FacePixelation *face = View::GetView(EVIEW_PLAYER1)->mFacePixelation;
    ASSERT_NE(face, nullptr);
    float x, y, w, h;
    face->GetData(&x, &y, &w, &h);
    const int x0 = static_cast<int>(x - w / 2), y0 = static_cast<int>(y - h / 2);
    int inside_changed = 0, outside_changed = 0, runs = 0, pairs = 0;
    const uint32_t width = pixelated.Shown.Width;
    for (uint32_t py = 0; py < pixelated.Shown.Height; ++py)
        for (uint32_t px = 0; px < width; ++px) {
            const size_t i = size_t(py) * width + px;
            const bool changed = (plain.Shown.Pixels[i] & 0xFFFFFF) != (pixelated.Shown.Pixels[i] & 0xFFFFFF);
            const bool inside = static_cast<int>(px) >= x0 - 1 && static_cast<int>(px) <= x0 + 96 &&
                                static_cast<int>(py) >= y0 - 1 && static_cast<int>(py) <= y0 + 96;
            (inside ? inside_changed : outside_changed) += changed;
            if (inside && static_cast<int>(px) > x0 + 1 && static_cast<int>(px) < x0 + 94 &&
                static_cast<int>(py) > y0 + 1 && static_cast<int>(py) < y0 + 94) {
                pairs += 1;
                runs += (pixelated.Shown.Pixels[i] & 0xFFFFFF) == (pixelated.Shown.Pixels[i - 1] & 0xFFFFFF);
            }
        }
    EXPECT_GT(inside_changed, 500);
    EXPECT_EQ(outside_changed, 0);
    // Blocks of eight: most neighbours along a row are equal.
    EXPECT_GT(runs * 100, pairs * 80);
}

// The front-end blur of the flailer view: the frame shrunk through three
// targets and mixed back.
TEST_F(ScreenEffectsPicture, FrontEndBlur) {
    // The blur's packets alternate halves with the frame count: its shots
    // start on an even frame whatever the tests before drew.
    if (eFrameCounter & 1)
        eDisplayFrame();
    const Shot plain = Frame();
    ScreenEffectDB *fx = View::GetView(EVIEW_PLAYER1)->ScreenEffects;
    ASSERT_NE(fx, nullptr);
    // Held until replaced (the shot takes two frames; a one-frame effect is
    // aged out after the first).
    ScreenEffectDef def{};
    fx->AddScreenEffect(SE_FE_BLUR, def, 1, SEC_BOOLEAN);
    EXPECT_EQ(fx->SE_inf[SE_FE_BLUR].active, 0u) << "intensity 0 is not added";
    fx->SE_inf[SE_FE_BLUR].active = 1;
    const Shot none = Frame();
    EXPECT_EQ(Differing(plain.Shown, none.Shown), 0) << "intensity 0 draws nothing";
    def.intensity = 1.0f;
    fx->AddScreenEffect(SE_FE_BLUR, def, 1, SEC_BOOLEAN);
    const Shot blurred = Frame();
    EXPECT_EQ(Compare("effect_blur", blurred.Shown), "");
    EXPECT_GT(Differing(plain.Shown, blurred.Shown), 20000);
}

// The blur's and the rain drops' textures come with the sample disc.
TEST_F(ScreenEffectsPicture, TheEffectTexturesAreOnTheDisc) {
    for (const char *name : {"CLEARALPHA", "ALLALPHA", "RADIALMASKALPHA", "RAINDROPMASK"}) {
        TextureInfo *t = GetTextureInfo(bStringHash(name), 0, 0);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->NameHash, bStringHash(name));
    }
    EXPECT_NE(TextureRainDropMask.GetTextureInfo(), nullptr);
}

// So are the game's static textures, which every racing frame sends.
TEST_F(ScreenEffectsPicture, TheStaticTexturesAreOnTheDisc) {
    for (int slot : {STATIC_SMALL_ENVMAP, STATIC_ROAD_DETAIL, STATIC_CARBONFIBRE, STATIC_DEFAULT_SKIN}) {
        int image = 0, palette = 0;
        EXPECT_NE(eGetStaticTexture(slot, &image, &palette), nullptr) << slot;
    }
    EXPECT_EQ(TextureCarbonFibre.GetTextureInfo()->NameHash, 0xCDF87549u);
}

} // namespace
