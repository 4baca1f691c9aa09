// The frame display stand-in: a GS sprite through the DMA controller
// clears the frame, and the display registers show it.

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eMicroCodeE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eStripRenderE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"

#include "Camera/Camera.hpp"
#include "Nokra/bPtr32.hpp"
#include "Render/View.hpp"
#include "World/Rain.hpp"
#include "World/ScreenEffects.hpp"
#include "World/WorldScenery.hpp"

#include "Host/display/Display.hpp"
#include "Host/display/Readout.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FrameDisplay, EachFrameClearsTheBufferItDrawsAndShowsIt) {
    Host::Display::SetHeadless(true);
    InitVRAM();
    eAllocateFrameMallocBuffers(256 * 1024, 0);
    // As at start-up, whatever other tests drew or left half sent: the paths
    // are reset and the buffer layout is new.
    sceGsResetPath();
    ASSERT_TRUE(eBuildMicroCode());
    PreviousDisplayBufferMode = -1;
    // A race frame may reuse the target packets built two frames before,
    // here another test's: these frames build their own, as after a change
    // of the settings they depend on.
    nextframe = static_cast<unsigned int>(eFrameCounter) + 3;
    const uint32_t height = GetVideoMode() == MODE_NTSC ? 448 : 512;
    const Host::Gs::PsmLayout &colour = Host::Gs::LayoutOf(Host::Gs::PSMCT32);
    const Host::Gs::PsmLayout &depth = Host::Gs::LayoutOf(Host::Gs::PSMZ24);
    for (int frame = 0; frame < 3; ++frame) {
        // Whatever the memory held, the frame shows the cleared screen.
        std::memset(Host::Gs::Memory().Bytes(), 0x5A + frame, 3 * 1024 * 1024);
        unsigned shown = Host::Display::GetShownFrames();
        eDisplayFrame();
        eWaitUntilRenderingDone();
        EXPECT_EQ(Host::Display::GetShownFrames(), shown + 1);
        // The buffer drawn is the one the display now shows; the other is
        // drawn next.
        const eRenderTarget *drawn = MainDisp0Context;
        EXPECT_NE(drawn, MainDraw0Context);
        const uint32_t fbp = static_cast<uint32_t>(drawn->FrameAddress) * 32;
        for (uint32_t y = 0; y < height; y += 37)
            for (uint32_t x = 0; x < 512; x += 29) {
                ASSERT_EQ(Host::Gs::Memory().Read(colour, fbp, 8, x, y), 0x80000000u) << x << "," << y;
                ASSERT_EQ(Host::Gs::Memory().Read(depth, 256 * 32, 8, x, y), 0u) << x << "," << y;
            }
        // The first frame clears all of GS memory once; later ones only their buffer.
        EXPECT_EQ(Host::Gs::Memory().Read(colour, fbp, 8, 0, height),
                  frame ? 0x5A5A5A5Au + 0x01010101u * frame : 0u);
        Host::Display::Picture p;
        Host::Display::ReadOutNow(&p);
        ASSERT_EQ(p.Width, 512u);
        // The display is five lines short of the screen, less one.
        ASSERT_EQ(p.Height, height - 4);
        for (uint32_t c : p.Pixels)
            ASSERT_EQ(c, 0xFF000000u);
    }
    eFreeFrameMallocBuffers();
}

TEST(FrameDisplay, EachFrameResetsItsCountersAndSendsTheVu1ProgramAgain) {
    Host::Display::SetHeadless(true);
    InitVRAM();
    eAllocateFrameMallocBuffers(256 * 1024, 0);
    ASSERT_TRUE(eBuildMicroCode());
    Host::Vu::VuUnit &vu1 = Host::Vu::VuOf(1);
    std::memset(vu1.Micro, 0, vu1.MicroWords * 8);
    Path3TextureTransferEnabled = 0;
    CurrentSolidNum = 5;
    PolyNum = 7;
    ModelNum = 9;
    eDisplayFrame();
    eWaitUntilRenderingDone();
    EXPECT_EQ(CurrentSolidNum, -1);
    EXPECT_EQ(PolyNum, 0);
    EXPECT_EQ(ModelNum, 0);
    // Path 3 is open again for the next frame's scene.
    EXPECT_EQ(Path3TextureTransferEnabled, 1);
    for (uint32_t e : {0x000u, 0x010u, 0x078u, 0x0F0u})
        EXPECT_EQ(vu1.Micro[e / 8], Host::Vu::Strip::Signature(e)) << std::hex << e;
    EXPECT_EQ(vu1.Micro[0x3C78 / 8], eVu1MicroCodeInstruction(0x3C78 / 8));
    EXPECT_NE(vu1.Micro[0x3C78 / 8], 0u);
    eFreeFrameMallocBuffers();
}

} // namespace

namespace {

TEST(PlatformViews, FixedViewsGetTheirTargetsCamerasAndEffects) {
    epInitViews();
    const struct {
        int Id;
        TARGET_ID Target;
        Camera *Cam;
        int Active; // -1: left as it was
    } rows[] = {
        {EVIEW_PLAYER1, TARGET_PLAYER1, &Player1Camera, -1},
        {EVIEW_PLAYER2, TARGET_PLAYER2, &Player2Camera, -1},
        {EVIEW_FLAILER, TARGET_FLAYER, &FlailerCamera, 1},
        {EVIEW_PLAYER1_RVM, TARGET_PLAYER1_RVM, &Player1RVMCamera, 0},
        {EVIEW_PLAYER1_PIP, TARGET_PLAYER1_RVM, &Player1PIPCamera, 0},
        {EVIEW_PLAYER1_SPECULAR, TARGET_PLAYER1_SPECULAR, &Player1Camera, 1},
        {EVIEW_PLAYER2_SPECULAR, TARGET_PLAYER2_SPECULAR, &Player2Camera, 0},
        {EVIEW_PLAYER1_SMOKE, TARGET_PLAYER1_SMOKE16_BUFFER, &Player1Camera, 0},
        {EVIEW_PLAYER2_SMOKE, TARGET_PLAYER2_SMOKE16_BUFFER, &Player2Camera, 0},
        {EVIEW_ANTI_ALIAS, TARGET_FRAMEBUFFER2, &Player1Camera, 1},
    };
    for (const auto &r : rows) {
        View *v = View::GetView(r.Id);
        EXPECT_EQ(v->GetRenderTarget(), &RenderTargets[r.Target]) << r.Id;
        EXPECT_EQ(v->GetCamera(), r.Cam) << r.Id;
        if (r.Active >= 0) {
            EXPECT_EQ(v->Active, r.Active) << r.Id;
        }
    }
    View *p1 = View::GetView(EVIEW_PLAYER1), *p2 = View::GetView(EVIEW_PLAYER2);
    ASSERT_NE(p1->ScreenEffects, nullptr);
    ASSERT_NE(p2->ScreenEffects, nullptr);
    EXPECT_NE(p1->ScreenEffects, p2->ScreenEffects);
    EXPECT_EQ(p1->ScreenEffects->MyView, p1);
    EXPECT_EQ(p2->Precipitation->MyView, p2);
    EXPECT_TRUE(bArenaContains(p1->Precipitation));
    EXPECT_EQ(p1->mFacePixelation->MyView, p1);
    EXPECT_EQ(p2->mFacePixelation, nullptr);
    EXPECT_EQ(View::GetView(EVIEW_FLAILER)->ScreenEffects, p1->ScreenEffects);
    EXPECT_EQ(View::GetView(EVIEW_PLAYER1_RVM)->Precipitation, p1->Precipitation);
    EXPECT_EQ(View::GetView(EVIEW_PLAYER2_SMOKE)->Precipitation, p2->Precipitation);
    EXPECT_EQ(View::GetView(EVIEW_ANTI_ALIAS)->Precipitation, nullptr);
}

} // namespace

namespace {

// Views made again after frames of either kind are as at start-up (the
// anti-alias view on): the next frame arranges GS memory for its own kind
// again, whatever the last frame before them was.
TEST(PlatformViews, ViewsMadeAgainTakeTheNextFramesArrangement) {
    Host::Display::SetHeadless(true);
    InitVRAM();
    eAllocateFrameMallocBuffers(256 * 1024, 0);
    ASSERT_TRUE(eBuildMicroCode());
    const GameFlowState saved = TheGameFlowManager.CurrentGameFlowState;
    View *aa = View::GetView(EVIEW_ANTI_ALIAS);
    for (GameFlowState before : {GAMEFLOW_STATE_RACING, GAMEFLOW_STATE_IN_FRONTEND})
        for (GameFlowState next : {GAMEFLOW_STATE_RACING, GAMEFLOW_STATE_IN_FRONTEND}) {
            epInitViews();
            TheGameFlowManager.CurrentGameFlowState = before;
            eDisplayFrame();
            eWaitUntilRenderingDone();
            epInitViews();
            ASSERT_EQ(aa->Active, 1);
            TheGameFlowManager.CurrentGameFlowState = next;
            eDisplayFrame();
            eWaitUntilRenderingDone();
            const bool fe = next == GAMEFLOW_STATE_IN_FRONTEND;
            EXPECT_EQ(aa->Active, fe ? 1 : 0) << before << " then " << next;
            EXPECT_EQ(RenderTargets[TARGET_FRAMEBUFFER0].ZBufferMode, fe ? PSMZ16S : PSMZ24)
                << before << " then " << next;
        }
    TheGameFlowManager.CurrentGameFlowState = saved;
    eFreeFrameMallocBuffers();
}

TEST(DisplaySystem, AModeIsSetOnceWithItsScreenSizeAndOneVifHandler) {
    Host::Display::SetHeadless(true);
    InitVRAM(); // as at start-up, before any frame
    eSetDisplaySystem(GetVideoMode());
    const int handler = PreviousVIFHandlerID;
    ASSERT_GE(handler, 0);
    EXPECT_EQ(eSetDisplaySystem(GetVideoMode()), 1);
    EXPECT_EQ(PreviousVIFHandlerID, handler); // nothing is done again
    const int other = GetVideoMode() == MODE_NTSC ? MODE_PAL : MODE_NTSC;
    for (int mode : {other, static_cast<int>(GetVideoMode())}) {
        EXPECT_EQ(eSetDisplaySystem(mode), 1);
        EXPECT_EQ(eCurrentVideoMode, mode);
        EXPECT_EQ(ScreenWidth, 512);
        EXPECT_EQ(ScreenHeight, mode == MODE_NTSC ? 448 : 512);
        EXPECT_GE(PreviousVIFHandlerID, 0);
        // A frame still completes through the one handler now installed.
        const int timeouts = NumRenderingTimeouts;
        eDisplayFrame();
        eWaitUntilRenderingDone();
        EXPECT_EQ(FrameVifInterrupts, 1);
        EXPECT_EQ(NumRenderingTimeouts, timeouts);
    }
}

TEST(DisplaySystem, ZWriteSwitchReturnsThePreviousState) {
    EXPECT_EQ(eGetZWriteState(), 1);
    EXPECT_EQ(eSetZWriteState(0), 1);
    EXPECT_EQ(eGetZWriteState(), 0);
    EXPECT_EQ(eSetZWriteState(7), 0);
    EXPECT_EQ(eGetZWriteState(), 1);
}

} // namespace
