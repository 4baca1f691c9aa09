// The frame display's order of calls: the modules of every view in their
// passes for the front end, one player racing with the mirror, the split
// screen and a playing movie, read from the recorded trace; and its
// counters, pacing and rebuilds.

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eMicroCodeE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eTextureDownloaderE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "RenderDataSupport.hpp"

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Support/MirrorHud.hpp"
#include "Host/display/Display.hpp"
#include "Host/vu/StripContract.hpp"
#include "Misc/GameFlow.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Support/MovieSupport.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/Rain.hpp"
#include "World/WorldRender.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A player view's scenery exclusion: hidden instances, player-view and
// wind bits, and the split-screen bit.
std::string PlayerWorldModels(int view, bool split) {
    return "RenderWorldModels v" + std::to_string(view) + " a" +
           std::to_string(0x18 | 0x8002 | (split ? 1 : 0));
}

std::string Join(const std::vector<std::string> &v) {
    std::string s;
    for (const std::string &e : v)
        s += e + "\n";
    return s;
}

struct FrameOrder : ::testing::Test {
    TestSupport::MirrorPlayer mMirror;
    void SetUp() override {
        Host::Display::SetHeadless(true);
        static bool views = false;
        if (!views) {
            views = true;
            epInitViews();
            Host::Vu::RegisterStripPrograms();
            eBuildMicroCode();
        }
        InitVRAM();
        eAllocateFrameMallocBuffers(512 * 1024, 0);
        saved_state = TheGameFlowManager.CurrentGameFlowState;
        for (int id = 0; id < NUM_EVIEWS; ++id)
            saved_active[id] = View::GetView(id)->Active;
        saved_tweak = ViewMode::TweakerViewMode;
        saved_mode = ViewMode::CurrentViewMode;
        saved_buffer_mode = PreviousDisplayBufferMode;
    }
    void TearDown() override {
        gFrameTraceOn = false;
        FrameTraceClear();
        mMirror.Show(false);
        MoviePlayer::gPlayer = nullptr;
        INIS::mInstance = nullptr;
        LockTo30FPS = 0;
        TheGameFlowManager.CurrentGameFlowState = saved_state;
        ViewMode::TweakerViewMode = saved_tweak;
        ViewMode::CurrentViewMode = saved_mode;
        eDisplayFrame();
        for (int id = 0; id < NUM_EVIEWS; ++id)
            View::GetView(id)->Active = saved_active[id];
        eWaitUntilRenderingDone();
        eFreeFrameMallocBuffers();
        // As before these frames: the next frame display starts afresh.
        PreviousDisplayBufferMode = saved_buffer_mode;
    }
    // One frame's trace, "name view" per call (view omitted when none).
    std::vector<std::string> Trace() {
        FrameTraceClear();
        gFrameTraceOn = true;
        eDisplayFrame();
        gFrameTraceOn = false;
        eWaitUntilRenderingDone();
        std::vector<std::string> out;
        for (int i = 0; i < FrameTraceCount(); ++i) {
            const FrameTraceEntry &e = FrameTraceEntries()[i];
            std::string line = e.Name;
            if (e.View >= 0)
                line += " v" + std::to_string(e.View);
            if (e.Arg != 0)
                line += " a" + std::to_string(e.Arg);
            out.push_back(line);
        }
        return out;
    }
    void State(GameFlowState s) { TheGameFlowManager.CurrentGameFlowState = s; }
    // Two frames: the view mode is laid out in the first.
    std::vector<std::string> SettledTrace() {
        eDisplayFrame();
        eWaitUntilRenderingDone();
        return Trace();
    }

    GameFlowState saved_state{};
    int8_t saved_active[NUM_EVIEWS] = {};
    int saved_tweak = 0, saved_mode = 0, saved_buffer_mode = 0;
};

TEST_F(FrameOrder, FrontEnd) {
    State(GAMEFLOW_STATE_IN_FRONTEND);
    ViewMode::TweakerViewMode = EVIEWMODE_ONE;
    FEManager fe;
    const std::vector<std::string> expected = {
        "UpdateEnvironmentMapCameras",
        "SetFeCarRenderFlagsGlob a1",
        "RenderFrontEndCars v1",
        "SetFeCarRenderFlagsGlob a1",
        "RenderFrontEndCars v18",
        PlayerWorldModels(1, false),
        "RenderClans v1",
        "eDisplayEnvRenderTargets v1",
        "RenderCars v1",
        "RenderWorldModels(cars) v1",
        "SetFeCarRenderFlagsGlob a6",
        "RenderFrontEndCars v1",
        "RenderVehicleFlares v1",
        "EmitterSystem::Render v1",
        "XSpriteManager::RenderAll v1",
        "StuffSun v1",
        "TestLensFlare",
        "eRenderOccludedFlares",
        "eAttachPIXELATE v1",
        "FEManager::Render",
    };
    EXPECT_EQ(Join(SettledTrace()), Join(expected));
}

TEST_F(FrameOrder, OnePlayerRacingWithTheMirror) {
    State(GAMEFLOW_STATE_RACING);
    ViewMode::TweakerViewMode = EVIEWMODE_ONE_RVM;
    mMirror.Show(true);
    const std::vector<std::string> expected = {
        "UpdateEnvironmentMapCameras",
        PlayerWorldModels(1, false),
        "RenderClans v1",
        "eCreateEnvMapPrims",
        "eDisplayEnvRenderTargets v1",
        "eAttachDepthIntoAlpha",
        "eAttachFog",
        "eAttachSmear2",
        "RenderCars v1",
        "RenderWorldModels(cars) v1",
        "RenderVehicleFlares v1",
        "EmitterSystem::Render v1",
        "XSpriteManager::RenderAll v1",
        "eRenderRVMirror v3",
        "RenderWorldModels v3",
        "RenderCars v3",
        "RenderVehicleFlares v3",
        "StuffSun v1",
        "TestLensFlare",
        "eRenderOccludedFlares",
        "eAttachPIXELATE v1",
    };
    EXPECT_EQ(Join(SettledTrace()), Join(expected));
}

// Environment mapping is minimal: no face cameras, no faces, no map.
TEST_F(FrameOrder, SplitScreen) {
    State(GAMEFLOW_STATE_RACING);
    ViewMode::TweakerViewMode = EVIEWMODE_TWOH;
    ViewMode::CurrentViewMode = EVIEWMODE_TWOH;
    const std::vector<std::string> expected = {
        PlayerWorldModels(1, true),
        "RenderClans v1",
        PlayerWorldModels(2, true),
        "RenderClans v2",
        "eDisplayEnvRenderTargets v1",
        "eAttachDepthIntoAlpha",
        "eAttachFog",
        "eAttachSmear2",
        "RenderCars v1",
        "RenderWorldModels(cars) v1",
        "RenderCars v2",
        "RenderWorldModels(cars) v2",
        "RenderVehicleFlares v1",
        "EmitterSystem::Render v1",
        "XSpriteManager::RenderAll v1",
        "RenderVehicleFlares v2",
        "EmitterSystem::Render v2",
        "XSpriteManager::RenderAll v2",
        "StuffSun v1",
        "TestLensFlare",
        "eRenderOccludedFlares",
        "StuffSun v2",
        "TestLensFlare",
        "eRenderOccludedFlares",
        "eAttachPIXELATE v1",
    };
    EXPECT_EQ(Join(SettledTrace()), Join(expected));
}

// Only lighting, the environment targets' display, the mirror and the sun
// run; the texture area is the movie's.
TEST_F(FrameOrder, PlayingMovie) {
    State(GAMEFLOW_STATE_RACING);
    ViewMode::TweakerViewMode = EVIEWMODE_ONE;
    FakeMoviePlayer movie;
    movie.fStatus = MoviePlayer::ePLAYING;
    MoviePlayer::gPlayer = &movie;
    const std::vector<std::string> expected = {
        "UpdateEnvironmentMapCameras", "eDisplayEnvRenderTargets v1", "StuffSun v1", "TestLensFlare",
        "eRenderOccludedFlares",
    };
    EXPECT_EQ(Join(SettledTrace()), Join(expected));
}

TEST_F(FrameOrder, SplitScreenSwitchesLodAndEnvironmentMapping) {
    State(GAMEFLOW_STATE_RACING);
    ViewMode::TweakerViewMode = ViewMode::CurrentViewMode = EVIEWMODE_TWOH;
    eDisplayFrame();
    EXPECT_EQ(EnableLODZ, 0);
    EXPECT_EQ(MinimalEnvironmentMappingEnable, 1);
    ViewMode::TweakerViewMode = ViewMode::CurrentViewMode = EVIEWMODE_ONE;
    eDisplayFrame();
    EXPECT_EQ(EnableLODZ, 1);
    EXPECT_EQ(MinimalEnvironmentMappingEnable, 0);
}

// A hidden mirror queues nothing and leaves z writes as they were.
TEST_F(FrameOrder, HiddenMirrorDrawsNothing) {
    State(GAMEFLOW_STATE_RACING);
    ViewMode::TweakerViewMode = EVIEWMODE_ONE_RVM;
    mMirror.Show(false);
    for (const std::string &call : SettledTrace())
        EXPECT_EQ(call.find("v3"), std::string::npos) << call;
    eRenderStageQueue *queue = IdleRenderStageQueue;
    queue->DataDmaChain.Init();
    queue->TextureDmaChain.Init();
    eSetZWriteState(0);
    eRenderRVMirror(&queue->DataDmaChain, &queue->TextureDmaChain, nullptr);
    EXPECT_EQ(eGetZWriteState(), 0);
    mMirror.Show(true);
    eRenderRVMirror(&queue->DataDmaChain, &queue->TextureDmaChain, nullptr);
    EXPECT_EQ(eGetZWriteState(), 1);
}

// Culling set-up is skipped while loading and with the world off; the
// culling itself still runs.
TEST_F(FrameOrder, CullingSetUpSkippedWhileLoadingOrWithoutTheWorld) {
    ViewMode::TweakerViewMode = EVIEWMODE_ONE;
    auto cull = [this] {
        std::vector<std::string> out;
        for (const std::string &c : SettledTrace())
            if (c.rfind("RenderWorldModels v", 0) == 0)
                out.push_back(c);
        return Join(out);
    };
    // Unregistered views report no exclusion to the world's drawers.
    State(GAMEFLOW_STATE_LOADING_TRACK);
    EXPECT_EQ(cull(), "RenderWorldModels v1\n");
    State(GAMEFLOW_STATE_RACING);
    DrawWorld = 0;
    EXPECT_EQ(cull(), "RenderWorldModels v1\n");
    DrawWorld = 1;
    EXPECT_EQ(cull(), PlayerWorldModels(1, false) + "\n");
}

// The frame that sees a widescreen change and the two after it rebuild the
// targets' packets in full; the fourth uses the fast path again.
TEST_F(FrameOrder, WidescreenChangeRebuildsThreeFrames) {
    State(GAMEFLOW_STATE_RACING);
    ViewMode::TweakerViewMode = EVIEWMODE_ONE;
    for (int i = 0; i < 4; ++i)
        eDisplayFrame();
    ASSERT_EQ(LastGifTagsFast, 1);
    DALTest::SetInt(DAL_OPTIONS_WIDESCREEN, 1);
    std::vector<int> fast;
    for (int i = 0; i < 5; ++i) {
        eDisplayFrame();
        fast.push_back(LastGifTagsFast);
    }
    DALTest::SetInt(DAL_OPTIONS_WIDESCREEN, 0);
    EXPECT_EQ(fast, (std::vector<int>{0, 0, 0, 1, 1}));
}

// Entering the front end gives both frame buffers 16-bit depth; the game
// 24-bit.
TEST_F(FrameOrder, FrontEndAndGameArrangeTheFrameBuffers) {
    State(GAMEFLOW_STATE_IN_FRONTEND);
    eDisplayFrame();
    EXPECT_EQ(RenderTargets[TARGET_FRAMEBUFFER0].ZBufferMode, 0x3A);
    EXPECT_EQ(RenderTargets[TARGET_FRAMEBUFFER1].ZBufferMode, 0x3A);
    EXPECT_EQ(View::GetView(EVIEW_ANTI_ALIAS)->Active, 1);
    State(GAMEFLOW_STATE_RACING);
    eDisplayFrame();
    EXPECT_EQ(RenderTargets[TARGET_FRAMEBUFFER0].ZBufferMode, 0x31);
    EXPECT_EQ(RenderTargets[TARGET_FRAMEBUFFER1].ZBufferMode, 0x31);
    EXPECT_EQ(View::GetView(EVIEW_ANTI_ALIAS)->Active, 0);
}

// Vertical blanks per frame: the 30-frame lock holds a race to two, not
// other states; a cinematic adds one; the frame counter moves by one per
// call, movie or not.
TEST_F(FrameOrder, PacingAndTheFrameCounter) {
    ViewMode::TweakerViewMode = EVIEWMODE_ONE;
    auto fields = [](int frames) {
        eDisplayFrame();
        const unsigned int start = eVBlankCounter;
        const int count = eFrameCounter;
        for (int i = 0; i < frames; ++i)
            eDisplayFrame();
        EXPECT_EQ(eFrameCounter, count + frames);
        return eVBlankCounter - start;
    };
    State(GAMEFLOW_STATE_RACING);
    const unsigned int plain = fields(6);
    LockTo30FPS = 1;
    EXPECT_GE(fields(6), 12u);
    State(GAMEFLOW_STATE_IN_FRONTEND);
    EXPECT_EQ(fields(6), plain);
    LockTo30FPS = 0;
    State(GAMEFLOW_STATE_RACING);
    {
        // A cinematic that plays nothing yet: its presence paces the frames.
        struct QuietNis : INIS {
            CAnimScene *GetAnimScene() const override { return nullptr; }
        } nis;
        EXPECT_EQ(fields(6), plain + 6);
    }
    EXPECT_EQ(INIS::mInstance, nullptr);
    FakeMoviePlayer movie;
    movie.fStatus = MoviePlayer::ePLAYING;
    MoviePlayer::gPlayer = &movie;
    fields(3);
    MoviePlayer::gPlayer = nullptr;
}

// The rain query writes nothing: drops start at size 0 and none is drawn,
// yet the pass runs for each drop on screen.
TEST_F(FrameOrder, RainDropsOfSizeZeroAreNotDrawn) {
    State(GAMEFLOW_STATE_RACING);
    ViewMode::TweakerViewMode = EVIEWMODE_ONE;
    View::GetView(EVIEW_PLAYER1)->Precipitation->OSrain.NumOnScreen = 5;
    const std::vector<std::string> trace = SettledTrace();
    View::GetView(EVIEW_PLAYER1)->Precipitation->OSrain.NumOnScreen = 0;
    for (const std::string &call : trace)
        EXPECT_EQ(call.rfind("RainDrop", 0), std::string::npos);
    EXPECT_FALSE(trace.empty());
}

// Each static texture that is loaded lies in its own GS memory area after
// a frame that downloads anything: in game the small environment map, the
// detail maps, carbon fibre and the default skin; in the front end its
// environment map instead of the small one.
TEST_F(FrameOrder, EachLoadedStaticTextureReachesItsArea) {
    RenderData::StartRenderer();
    eInitActiveTextures();
    eInitAlphaLists();
    eInitTextureDownloader();
    eInitStaticTextures();
    struct Slot {
        const char *Name;
        uint32_t Hash;
        int Area;
        bool Game, FrontEnd;
    } slots[] = {
        {"SMALLENVMAP", 0, VRAM_SMALL_ENVMAP, true, false},
        {"ROAD_DETAIL", TextureRoadDetail.NameHash, VRAM_ROAD_DETAIL, true, true},
        {"TERRAIN_DETAIL", TextureTerrainDetail.NameHash, VRAM_TERRAIN_DETAIL, true, true},
        {"BARRIER_DETAIL", TextureBarrierDetail.NameHash, VRAM_BARRIER_DETAIL, true, true},
        {"CARBON", 0xCDF87549u, VRAM_CARBONFIBRE, true, true},
        {"DEFAULT_SKIN", 0, VRAM_DEFAULT_SKIN, true, true},
        {"TEST_CARSELECTENVMAP", 0, VRAM_ENVMAP0_FE, false, true},
    };
    TexturePackSource pack;
    pack.Name = "STATICS";
    pack.Filename = "STATICS.BIN";
    uint32_t salt = 20;
    for (const Slot &slot : slots) {
        pack.Textures.push_back(RenderData::Texture32(slot.Name, 16, 16, salt++));
        pack.Textures.back().NameHash = slot.Hash;
    }
    // Something drawn, so that the frame downloads.
    pack.Textures.push_back(RenderData::Texture32("DRAWN", 8, 8, 1));
    RenderData::Bundle bundle(RenderData::PackBytes(pack));
    ASSERT_TRUE(bundle.Load());
    TextureFEEnvMap.SetNameHash(bStringHash("TEST_CARSELECTENVMAP"), nullptr);
    ViewMode::TweakerViewMode = EVIEWMODE_ONE;
    for (GameFlowState state : {GAMEFLOW_STATE_RACING, GAMEFLOW_STATE_IN_FRONTEND}) {
        State(state);
        const bool fe = state == GAMEFLOW_STATE_IN_FRONTEND;
        eDisplayFrame();
        eWaitUntilRenderingDone();
        Host::Gs::Memory().Clear();
        View *view = View::GetView(EVIEW_PLAYER1);
        eSetCurrentRenderTarget(view->GetRenderTarget());
        // A small quad on screen (ePoly leaves its corners and colours unset).
        ePoly poly;
        const float xy[4][2] = {{10, 20}, {30, 20}, {30, 40}, {10, 40}};
        for (int i = 0; i < 4; ++i) {
            poly.Vertices[i] = bVector3(xy[i][0], xy[i][1], 1.0f);
            for (int c = 0; c < 4; ++c)
                poly.Colours[i][c] = 128;
        }
        view->Render(&poly, GetTextureInfo(bStringHash("DRAWN"), 0, 0), 0);
        eSetCurrentRenderTarget(nullptr);
        eDisplayFrame();
        eWaitUntilRenderingDone();
        const int layout = CurrentVramLayout();
        for (size_t k = 0; k < std::size(slots); ++k) {
            const Slot &slot = slots[k];
            const int address = eVRAM.GetArea(slot.Area, layout);
            if (address == 0) {
                EXPECT_FALSE(fe ? slot.FrontEnd : slot.Game) << slot.Name << " has no area";
                continue;
            }
            const std::vector<uint8_t> &image = pack.Textures[k].Image;
            int same = 0;
            for (uint32_t y = 0; y < 16; ++y)
                for (uint32_t x = 0; x < 16; ++x) {
                    uint32_t want = 0;
                    std::memcpy(&want, image.data() + (y * 16 + x) * 4, 4);
                    same += Host::Gs::Memory().Read(Host::Gs::LayoutOf(Host::Gs::PSMCT32),
                                                    static_cast<uint32_t>(address / 256), 1, x, y) == want;
                }
            EXPECT_EQ(same, (fe ? slot.FrontEnd : slot.Game) ? 256 : 0)
                << slot.Name << (fe ? " in the front end" : "");
        }
        // The constant block names them: register and TEX0 base at VU1
        // addresses 723 (environment map), 733 (small one), 762 (carbon
        // fibre), 767 and 769 (default skin, both contexts).
        auto tex0 = [](uint32_t address, uint64_t reg) {
            uint64_t q[2];
            std::memcpy(q, Host::Vu::VuOf(1).Quadword(address), 16);
            return q[1] == reg ? int(q[0] & 0x3FFF) : -1;
        };
        auto block = [layout](int area) { return eVRAM.GetArea(area, layout) / 256; };
        if (fe) {
            EXPECT_EQ(tex0(723, 0x07), block(VRAM_ENVMAP0_FE));
        } else {
            EXPECT_EQ(tex0(733, 0x07), block(VRAM_SMALL_ENVMAP));
            EXPECT_EQ(tex0(762, 0x06), block(VRAM_CARBONFIBRE));
            EXPECT_EQ(tex0(767, 0x06), block(VRAM_DEFAULT_SKIN));
            EXPECT_EQ(tex0(769, 0x07), block(VRAM_DEFAULT_SKIN));
        }
    }
    TextureFEEnvMap.SetNameHash(0);
    eDeleteActiveTextures(&SolidTextureList);
    eDeleteActiveTextures(&AlphaTextureList);
}

} // namespace
