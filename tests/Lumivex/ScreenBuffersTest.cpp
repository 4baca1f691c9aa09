// The render targets set up for the screen, their per-frame GS packets,
// the view modes, the buffer swap and the display registers.
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Host/display/Display.hpp"
#include "Host/dma/Bus.hpp"
#include "Host/gs/Gs.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One 128-bit quadword as two 64-bit halves. In a register packet Lo is the value and Hi the GS
// register it goes to; in a DMA tag the upper 32 bits of Lo are the address and Hi holds the two
// VIF codes.
struct Qw {
    uint64_t Lo, Hi;
};

// The length comes from `want`, so `at` must have at least that many quadwords behind it, and
// whatever follows them goes unchecked. EXPECT rather than ASSERT lets one run list every
// differing half.
void ExpectPacket(const uint64_t *at, const std::vector<Qw> &want, const char *what) {
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(at[2 * i], want[i].Lo) << what << " quadword " << i << " low";
        EXPECT_EQ(at[2 * i + 1], want[i].Hi) << what << " quadword " << i << " high";
    }
}

class Screen : public ::testing::Test {
protected:
    // These initialisers run when the fixture is constructed, before SetUp changes the globals, so
    // TearDown can put back what the previous test left.
    VIDEO_MODE Saved = GetVideoMode();
    int SavedW = ScreenWidth, SavedH = ScreenHeight;
    int SavedFrame = eFrameCounter;

    // The 64 KiB frame buffer allocated here is what CurrentBufferPos walks through; the clear and
    // draw-environment tests read their packets straight out of it.
    void SetUp() override {
        eDmaInit();
        eInitRenderStageQueues();
        InitVRAM();
        eAllocateFrameMallocBuffers(64 * 1024, 0);
        epInitViews();
        UseMode(MODE_PAL);
        ViewMode::TweakerViewMode = 0;
        ViewMode::CurrentViewMode = ViewMode::RenderingViewMode = EVIEWMODE_ONE;
        // The frame counter picks which half of a target's packet buffer is written. Starting at 0
        // makes the first UpdateGifTags use UgiftagP[0], which the pointer checks rely on.
        eFrameCounter = 0;
    }
    // This also runs after an ASSERT has ended a test early, so it clears the widescreen option
    // and the tweaker mode even though some tests do that themselves.
    void TearDown() override {
        ViewMode::TweakerViewMode = 0;
        DALTest::ClearInt(DAL_OPTIONS_WIDESCREEN);
        SetVideoMode(Saved);
        ScreenWidth = SavedW;
        ScreenHeight = SavedH;
        eFrameCounter = SavedFrame;
        MainDisp0Context = MainDisp1Context = &RenderTargets[TARGET_FRAMEBUFFER1];
        MainDraw0Context = MainDraw1Context = &RenderTargets[TARGET_FRAMEBUFFER0];
        // This has to follow the restored mode and sizes, because the layout is computed from
        // them. It also points the targets back at DefaultMatrixPack before the next line frees
        // the frame memory that their own packs were taken from.
        SetScreenBuffers();
        eFreeFrameMallocBuffers();
        // The last test runs the frame buffer out of memory on purpose; zeroing these keeps that
        // failure from showing up in a later test.
        FrameMallocFailed = 0;
        FrameMallocFailAmount = 0;
    }
    // Sets the sizes before SetScreenBuffers, which lays the targets out from them. The starting
    // state is frame buffer 1 on display and frame buffer 0 being drawn; the swap,
    // draw-environment and display-register tests count on that.
    void UseMode(VIDEO_MODE mode) {
        SetVideoMode(mode);
        ScreenWidth = 512;
        ScreenHeight = mode == MODE_NTSC ? 448 : 512;
        MainDisp0Context = MainDisp1Context = &RenderTargets[TARGET_FRAMEBUFFER1];
        MainDraw0Context = MainDraw1Context = &RenderTargets[TARGET_FRAMEBUFFER0];
        SetScreenBuffers();
    }
};

TEST_F(Screen, TargetsAreLaidOutForTheScreenAndLayout) {
    for (VIDEO_MODE mode : {MODE_PAL, MODE_NTSC}) {
        UseMode(mode);
        const int H = mode == MODE_NTSC ? 448 : 512;
        // Page and ZPage count GS pages of 8 KiB. A 512 x 512 target of 32-bit pixels fills 1 MiB,
        // or 128 pages, which is the step from frame buffer 0 to 1. At 448 lines it would need
        // 112, yet the expected addresses stay the same in both modes. Rows with ZMask 1 have no z
        // buffer, so z writes are masked.
        const struct {
            TARGET_ID Id;
            int W, H, Psm, Page, ZPsm, ZPage, ZMask;
            int Sx, Sy, Sw, Sh;
        } rows[] = {
            {TARGET_FRAMEBUFFER0, 512, H, PSMCT32, 0, PSMZ24, 256, 0, 0, 0, 512, H},
            {TARGET_FRAMEBUFFER1, 512, H, PSMCT32, 128, PSMZ24, 256, 0, 0, 0, 512, H},
            {TARGET_FRAMEBUFFER2, 512, H, PSMCT32, 256, PSMZ16S, 393, 0, 0, 0, 512, H},
            {TARGET_ZBUFFER, 512, H, PSMCT32, 256, PSMZ24, 256, 0, 0, 0, 512, H},
            {TARGET_PLAYER2, 512, H, PSMCT32, 0, PSMZ24, 256, 0, 64, H - 128, 384, 128},
            {TARGET_PLAYER1_RVM, 256, 64, PSMCT32, 403, PSMZ24, 411, 0, 0, 0, 256, 64},
            {TARGET_PLAYER1_SPECULAR, 64, H / 8, PSMCT32, 433, 0, 0, 1, 0, 0, 64, H / 8},
            {TARGET_QUARTER_24, 256, 256, PSMCT24, 458, 0, 0, 1, 0, 0, 256, H / 2},
            {TARGET_SIXTYFOURTH_32, 64, 64, PSMCT32, 498, 0, 0, 1, 0, 0, 64, 64},
            {TARGET_PLAYER2_SMOKE16_BUFFER, 512, H, PSMCT16S, 0, PSMZ24, 393, 0, 0, H / 2, 512, H / 2},
            {TARGET_ENVRMAP0B, 64, 64, PSMCT16, 435, PSMZ16, 440, 0, 0, 0, 64, 64},
            {TARGET_ENVRMAP0F, 64, 64, PSMCT16, 0, PSMZ16, 0, 0, 0, 0, 64, 64}, // no room in game
            {TARGET_ENVMAP0_FULL, 256, 256, PSMCT16, 384, 0, 0, 1, 0, 0, 256, 256},
        };
        for (const auto &r : rows) {
            const eRenderTarget &t = RenderTargets[r.Id];
            // The table is indexed by TARGET_ID, so the stored ID has to match the slot it sits
            // in.
            EXPECT_EQ(t.ID, r.Id);
            EXPECT_EQ(t.FrameWidth, r.W) << r.Id;
            EXPECT_EQ(t.FrameHeight, r.H) << r.Id;
            EXPECT_EQ(t.FrameMode, r.Psm) << r.Id;
            EXPECT_EQ(t.FrameAddress, r.Page) << r.Id;
            EXPECT_EQ(t.ZBufferMode, r.ZPsm) << r.Id;
            EXPECT_EQ(t.ZBufferAddress, r.ZPage) << r.Id;
            EXPECT_EQ(t.ZBufferMask, r.ZMask) << r.Id;
            EXPECT_EQ(t.ScissorX, r.Sx) << r.Id;
            EXPECT_EQ(t.ScissorY, r.Sy) << r.Id;
            EXPECT_EQ(t.ScissorW, r.Sw) << r.Id;
            EXPECT_EQ(t.ScissorH, r.Sh) << r.Id;
        }
        const eRenderTarget &fb0 = RenderTargets[TARGET_FRAMEBUFFER0];
        EXPECT_FLOAT_EQ(fb0.AspectRatioY, mode == MODE_NTSC ? 1.1f : 1.365f);
        // The expected 2-D values equal the screen height over 480: 448 / 480 = 0.9333 and 512 /
        // 480 = 1.0667.
        EXPECT_FLOAT_EQ(fb0.AspectRatio2DY, mode == MODE_NTSC ? 0.9333334f : 1.0666667f);
        EXPECT_EQ(RenderTargets[TARGET_PLAYER1].RelativeToFrameBuffer, 1);
        EXPECT_EQ(RenderTargets[TARGET_PLAYER2].Active, 0);
        EXPECT_EQ(RenderTargets[TARGET_ENVRMAP0L].AlphaTest, ATST_GREATER);
        EXPECT_EQ(RenderTargets[TARGET_ENVMAP0_FULL].ClearBackground, 0);
        EXPECT_EQ(RenderTargets[TARGET_ENVMAP0_FULL].BackgroundColour, 0x80000080u);
        EXPECT_EQ(RenderTargets[TARGET_ZBUFFER].ZTest, ZTST_ALWAYS);
        EXPECT_EQ(RenderTargets[TARGET_QUARTER_32].AspectRatio2DX, 1.0f);
        EXPECT_STREQ(RenderTargets[TARGET_ENVRMAP0U].Name, "TARGET_ENVRMAP0U");
        EXPECT_EQ(RenderTargets[TARGET_PLAYER1_SMOKE16_BUFFER].dthe, 1);
        // Until SetupMatrixPacks runs, a target shares the default pack instead of holding a null
        // pointer.
        for (const eRenderTarget &t : RenderTargets) {
            EXPECT_EQ(t.MatrixPack0, &DefaultMatrixPack);
            EXPECT_EQ(t.FovBias, 1.0f);
            EXPECT_NE(t.WorldClipGB, nullptr);
        }
    }
}

// The packets of the first frame buffer at PAL, as the GS reads them.
const std::vector<Qw> kFrameBuffer0Clear = {
    {0x1000000000008007, 0xE},  {0x30000, 0x47},    {0x01FF000001FF0000, 0x40}, {6, 0x00},
    {0x3F80000080000000, 0x01}, {0x70007000, 0x05}, {0x90009000, 0x05},         {0x5000B, 0x47},
};
// The low bits of the leading GIF tag count the register writes after it: 0x800D is 13 plus the
// end-of-packet bit, 14 quadwords in all. Quadwords 4 and 10 are the XYOFFSET pair, one per GS
// context: (4096 - 512) / 2 x 16 = 0x7000 on both axes.
const std::vector<Qw> kFrameBuffer0SolidZ = {
    {0x100000000000800D, 0xE},
    {0, 0x3F},
    {0x80000, 0x4C},
    {0x31000100, 0x4E},
    {0x0000700000007000, 0x18},
    {0x01FF000001FF0000, 0x40},
    {0x5030B, 0x47},
    {0, 0x4A},
    {0xFF00000000080000, 0x4D},
    {0x131000100, 0x4F},
    {0x0000700000007000, 0x19},
    {0x01FF000001FF0000, 0x41},
    {0x50000, 0x48},
    {0, 0x4B},
};

TEST_F(Screen, GifTagsOfTheFrameBufferAndPlayerOneAtPal) {
    eRenderStageQueue *queue = IdleRenderStageQueue;
    // Emptied first so that the count at the end covers just the two targets updated in the loop.
    queue->PatchXYOffsetList.InitList();
    // Gives player one the whole screen in one-player mode. Its scissor then equals the frame
    // buffer's, which is why both targets are compared with the same packets.
    ViewMode::MaybeChange();
    for (TARGET_ID id : {TARGET_FRAMEBUFFER0, TARGET_PLAYER1}) {
        eRenderTarget &t = RenderTargets[id];
        t.UpdateGifTags(0, 0, 8, 8, queue, 0);
        ASSERT_EQ(t.ClearZBufferData, &t.UgiftagP[0][0]);
        // The clear packet takes quadwords 0 to 7 and each context 14 more, so this one starts at
        // 8 + 2 x 14 = 36 and the special one at 8 + 4 x 14 = 64.
        EXPECT_EQ(t.DrawContextData[DRAW_CONTEXT_SOLID_Z], &t.UgiftagP[0][2 * 36]);
        EXPECT_EQ(t.DrawContextData[DRAW_CONTEXT_SPECIAL], &t.UgiftagP[0][2 * 64]);
        ExpectPacket(t.ClearZBufferData, kFrameBuffer0Clear, t.Name);
        ExpectPacket(t.DrawContextData[DRAW_CONTEXT_SOLID_Z], kFrameBuffer0SolidZ, t.Name);
        // The other contexts differ in z mask and alpha tests only.
        const uint64_t *noz = t.DrawContextData[DRAW_CONTEXT_ALPHA_NOZ];
        // Differs from the solid context's 0x31000100 by bit 32 alone, the bit that masks z
        // writes.
        EXPECT_EQ(noz[2 * 3], 0x131000100u);
        EXPECT_EQ(noz[2 * 6], 0x5000Bu); // ATST GEQUAL, AREF 0
        const uint64_t *special = t.DrawContextData[DRAW_CONTEXT_SPECIAL];
        // 0x5030B has an alpha reference of 0x30, where 0x5000B has 0. The special context tests
        // alpha in both GS contexts, while the solid one leaves its second at 0x50000, a z test
        // without an alpha test.
        EXPECT_EQ(special[2 * 6], 0x5030Bu);
        EXPECT_EQ(special[2 * 12], 0x5030Bu);
        EXPECT_EQ(t.DrawContextData[DRAW_CONTEXT_ALPHA_Z][2 * 6], 0x50000u);
        // The descriptions it can be sampled under.
        const TextureInfo *d0 = t.GetTextureInfo(0), *d1 = t.GetTextureInfo(1);
        EXPECT_EQ(d0->NameHash, bStringHash(t.Name));
        // The lookup goes by the hash of the target's name and yields description 0, not 1.
        EXPECT_EQ(eGetRenderTargetTextureInfo(static_cast<int>(bStringHash(t.Name))), d0);
        EXPECT_EQ(d0->Width, 512);
        EXPECT_EQ(d0->ShiftWidth, 9);
        EXPECT_EQ(d0->ImageCompressionType, 32);
        ASSERT_NE(d0->GetPlatInfo(), nullptr);
        EXPECT_EQ(d0->GetPlatInfo()->AlphaBits, 10);
        EXPECT_EQ(d1->GetPlatInfo()->AlphaBits, 84);
        // The GS counts texture buffer width in units of 64 pixels: 512 / 64 = 8.
        EXPECT_EQ(d0->GetPlatInfo()->ImageInfos[0].TBW, 8);
    }
    // The ten XYOFFSET quadwords of each are patched per field; the
    // mirror's are not.
    int entries = 0;
    for (ePatchOffset *e = queue->PatchXYOffsetList.GetHead(); e != queue->PatchXYOffsetList.EndOfList();
         e = e->GetNext()) {
        // PatchOffset points at the offset inside the packet itself, and Value keeps a copy of
        // what was written there, so a per-field patch can start from the unshifted value.
        EXPECT_EQ(*e->PatchOffset, e->Value);
        EXPECT_EQ(e->Value, 0x0000700000007000u);
        ++entries;
    }
    // Two targets, five contexts each, two XYOFFSET quadwords per context: 2 x 5 x 2 = 20.
    EXPECT_EQ(entries, 20);
    queue->PatchXYOffsetList.InitList();
    RenderTargets[TARGET_PLAYER1_RVM].UpdateGifTags(0, 0, 8, 8, queue, 0);
    EXPECT_TRUE(queue->PatchXYOffsetList.IsEmpty());
    EXPECT_EQ(RenderTargets[TARGET_PLAYER1_RVM].GetTextureInfo(0)->GetPlatInfo()->Special, 15);

    // The next frame writes the other half; fast only points at it.
    eFrameCounter = 1;
    eRenderTarget &fb0 = RenderTargets[TARGET_FRAMEBUFFER0];
    fb0.UpdateGifTags(0, 0, 8, 8, queue, 1);
    // Half 1 has not been filled by any call here, so these two checks compare addresses and leave
    // the contents alone.
    EXPECT_EQ(fb0.ClearZBufferData, &fb0.UgiftagP[1][0]);
    EXPECT_EQ(fb0.DrawContextData[DRAW_CONTEXT_SPECIAL], &fb0.UgiftagP[1][2 * 64]);
    eFrameCounter = 2;
    // Frame 2 comes back to half 0, filled at frame 0 with a black background. Had the fast call
    // rebuilt the packets, the colour quadword would now hold 0x102030.
    fb0.BackgroundColour = 0x80102030u;
    fb0.UpdateGifTags(0, 0, 8, 8, queue, 1);
    EXPECT_EQ(fb0.ClearZBufferData[2 * 4], 0x3F80000080000000u) << "fast keeps the packets of two frames ago";
}

TEST_F(Screen, OffsetsFollowTheScissorAndTheZOnlyClear) {
    ViewMode::TweakerViewMode = EVIEWMODE_TWOH;
    ViewMode::MaybeChange();
    eRenderTarget &p2 = RenderTargets[TARGET_PLAYER2];
    // A null queue is accepted: the packets are still built, and no offsets are listed for
    // patching. The first two arguments are added to X and Y in sixteenths of a pixel, hence
    // 0x7000 + 3 = 0x7003.
    p2.UpdateGifTags(3, 5, 8, 8, nullptr, 0);
    // (4096 - 256) / 2 x 16 + 5 - 16 x 256
    EXPECT_EQ(p2.DrawContextData[0][2 * 4], uint64_t(0x7003) | uint64_t(0x6805) << 32);
    eRenderTarget &full = RenderTargets[TARGET_ENVMAP0_FULL];
    full.UpdateGifTags(3, 5, 8, 8, nullptr, 0);
    // This target does not clear its background. 0x32001 turns the alpha test on with a condition
    // that fails for every pixel and lets failing pixels write z alone, so the clear sprite leaves
    // the colours as they were.
    EXPECT_EQ(full.ClearZBufferData[2 * 1], 0x32001u);
    EXPECT_EQ(full.ClearZBufferData[2 * 7], 0x30003u); // ATST ALWAYS, ZTST ALWAYS
}

TEST_F(Screen, ClearOfATargetThroughTheChain) {
    eRenderTarget &fb0 = RenderTargets[TARGET_FRAMEBUFFER0];
    fb0.UpdateGifTags(0, 0, 8, 8, nullptr, 0);
    eDmaChain chain;
    chain.Init();
    // Packets are written at CurrentBufferPos, so the position before the call is where the result
    // can be read afterwards.
    uint8_t *before = CurrentBufferPos;
    eClearRenderTarget(&fb0, &chain, 255, 255, 255, 128);
    ASSERT_EQ(CurrentBufferPos, before + 14 * 16);
    const auto *q = reinterpret_cast<const uint64_t *>(before);
    // The context is not copied into the chain: the first tag refers to its 14 quadwords by bus
    // address, which has to fit the upper 32 bits of the tag. The quadword count stands in both
    // the DMA tag and the VIF code beside it, and the two must agree.
    const uint64_t context = Host::Dma::ToBus(fb0.DrawContextData[DRAW_CONTEXT_SOLID_NOZ]);
    ExpectPacket(q,
                 {{14 | 3ull << 28 | context << 32, 0x5000000E10000000},
                  {11 | 1ull << 28, 0x5000000B10000000},
                  {0x100000000000800A, 0xE},
                  {0, 0x3F},
                  {0x80000000A1, 0x42},
                  {0x30000, 0x47},
                  {0x13A000000, 0x4E},
                  {0, 0x18},
                  {0, 0x45},
                  {70, 0x00},
                  {0x3F80000080FFFFFF, 0x01},
                  {0, 0x05},
                  {0x20002000, 0x05}},
                 "clear");
    // The chain is left on the second tag, the one whose data follows it inline, not on the
    // reference before it.
    EXPECT_EQ(chain.CurrentDmaTag, reinterpret_cast<const sDmaSrcTag *>(before) + 1);
    // Opaque: a plain sprite. A target without this frame's packets gets nothing.
    eClearRenderTarget(&fb0, &chain, 1, 2, 3, 0);
    // Quadword 9 of a clear holds the primitive. With alpha 128 it was 70, a sprite (6) plus the
    // blend bit (64); with alpha 0 the blend bit is gone.
    EXPECT_EQ(reinterpret_cast<const uint64_t *>(before + 14 * 16)[2 * 9], 6u);
    RenderTargets[TARGET_QUARTER_24].DrawContextData[0] = nullptr;
    // An unchanged position shows that the call returned before taking any frame memory, not
    // merely that it left the chain alone.
    uint8_t *at = CurrentBufferPos;
    eClearRenderTarget(&RenderTargets[TARGET_QUARTER_24], &chain, 1, 2, 3, 4);
    EXPECT_EQ(CurrentBufferPos, at);
}

TEST_F(Screen, DrawEnvironmentOpensTheFrameWithTheClearsOfItsTargets) {
    eRenderTarget &fb0 = RenderTargets[TARGET_FRAMEBUFFER0];
    fb0.UpdateGifTags(0, 0, 8, 8, nullptr, 0);
    eDmaChain chain;
    chain.Init();
    uint8_t *before = CurrentBufferPos;
    AttachDrawEnvironment(&chain);
    // 672 bytes are 42 quadwords, more than the 17 compared below: the space is taken as one
    // block, whatever number of targets turn out to need clearing.
    ASSERT_EQ(CurrentBufferPos, before + 672);
    const auto *q = reinterpret_cast<const uint64_t *>(before);
    ExpectPacket(
        q,
        {{13 | 1ull << 28, 0x5000000D00000000},
         {0x100000000000800C, 0xE},
         {5, 0x08},
         {5, 0x09},
         {1, 0x46},
         {0, 0x45},
         {0, 0x4A},
         {0, 0x4B},
         {0x9DDFEB, 0x3D},
         {0xFF00000000000000, 0x0A},
         {0, 0x49},
         {1, 0x1A},
         {0, 0x22},
         {0x8000008000, 0x3B},
         {14 | 3ull << 28 | uint64_t(Host::Dma::ToBus(fb0.DrawContextData[DRAW_CONTEXT_SOLID_Z])) << 32,
          0x5000000E00000000},
         {8 | 3ull << 28 | uint64_t(Host::Dma::ToBus(fb0.ClearZBufferData)) << 32, 0x5000000800000000},
         {2ull << 28, 0}},
        "draw environment");
    // Quadword 16 is the tag after the two references of the one target cleared, and the chain
    // carries on from there.
    EXPECT_EQ(chain.CurrentDmaTag, reinterpret_cast<const sDmaSrcTag *>(before) + 16);
    // The mirror is cleared first when its view and target are on.
    RenderTargets[TARGET_PLAYER1_RVM].UpdateGifTags(0, 0, 8, 8, nullptr, 0);
    // Both flags are set, the view's and the target's, because the mirror's clear depends on the
    // two together.
    View::GetView(EVIEW_PLAYER1_RVM)->Active = 1;
    RenderTargets[TARGET_PLAYER1_RVM].Active = 1;
    before = CurrentBufferPos;
    AttachDrawEnvironment(&chain);
    q = reinterpret_cast<const uint64_t *>(before);
    // A cleared target takes two reference tags, its context and then its clear packet. The mirror
    // has 14 and 15, which moves the frame buffer's clear from 15 to 17.
    EXPECT_EQ(q[2 * 15] >> 32, Host::Dma::ToBus(RenderTargets[TARGET_PLAYER1_RVM].ClearZBufferData));
    EXPECT_EQ(q[2 * 17] >> 32, Host::Dma::ToBus(fb0.ClearZBufferData));
    View::GetView(EVIEW_PLAYER1_RVM)->Active = 0;
}

TEST_F(Screen, ViewModesLayTheViewsOut) {
    // Each group of five is scissor X, Y, W, H and the active flag. Horizontal mode splits the 512
    // lines at 256, vertical mode splits the columns there, and the specular and smoke buffers are
    // split by lines in both.
    const struct {
        int Mode;
        int P1[5], P2[5], Spec2[5], Smoke2[5];
    } rows[] = {
        {EVIEWMODE_ONE, {0, 0, 512, 512, 1}, {0, 0, 0, 0, 0}, {0, 0, 64, 64, 0}, {0, 512, 512, 512, 0}},
        {EVIEWMODE_TWOH,
         {0, 0, 512, 256, 1},
         {0, 256, 512, 256, 1},
         {0, 32, 64, 32, 1},
         {0, 256, 512, 256, 1}},
        {EVIEWMODE_TWOV,
         {0, 0, 256, 512, 1},
         {256, 0, 256, 512, 1},
         {0, 32, 64, 32, 1},
         {0, 256, 512, 256, 1}},
    };
    for (const auto &r : rows) {
        // The tweaker mode overrides what is rendered. MaybeChange takes it into RenderingViewMode
        // and lays out the targets and views, but must leave CurrentViewMode as it was.
        ViewMode::TweakerViewMode = r.Mode;
        ViewMode::MaybeChange();
        EXPECT_EQ(ViewMode::RenderingViewMode, r.Mode);
        EXPECT_EQ(ViewMode::CurrentViewMode, EVIEWMODE_ONE) << "the views' own mode is kept";
        const struct {
            int View;
            const int *Want;
        } checks[] = {{EVIEW_PLAYER1, r.P1},
                      {EVIEW_PLAYER2, r.P2},
                      {EVIEW_PLAYER2_SPECULAR, r.Spec2},
                      {EVIEW_PLAYER2_SMOKE, r.Smoke2}};
        for (const auto &c : checks) {
            const eRenderTarget *t = View::GetView(c.View)->GetRenderTarget();
            EXPECT_EQ(t->ScissorX, c.Want[0]) << r.Mode << "/" << c.View;
            EXPECT_EQ(t->ScissorY, c.Want[1]) << r.Mode << "/" << c.View;
            EXPECT_EQ(t->ScissorW, c.Want[2]) << r.Mode << "/" << c.View;
            EXPECT_EQ(t->ScissorH, c.Want[3]) << r.Mode << "/" << c.View;
            EXPECT_EQ(t->Active, c.Want[4]) << r.Mode << "/" << c.View;
            // The flag is kept in two places, the target and its view, and MaybeChange has to keep
            // them equal.
            EXPECT_EQ(View::GetView(c.View)->Active, c.Want[4]) << r.Mode << "/" << c.View;
        }
    }
    const eRenderTarget &p1 = RenderTargets[TARGET_PLAYER1];
    // The last row left player one 256 wide, so its offset is 2048 less half of that, in
    // sixteenths of a pixel.
    EXPECT_EQ(p1.OffsetX, (2048 - 128) * 16.0f);
    EXPECT_EQ(p1.OffsetAspectX, (2048 - 128) * 16.0f);
    // Widescreen narrows the 2-D placement of a 512-wide target.
    ViewMode::TweakerViewMode = EVIEWMODE_ONE;
    DALTest::SetInt(DAL_OPTIONS_WIDESCREEN, 1);
    ViewMode::MaybeChange();
    // Back at 512 wide, half the width is 256; widescreen takes three quarters of it, 192. The
    // option takes effect when MaybeChange runs, not when it is set.
    EXPECT_EQ(p1.OffsetAspectX, (2048 - 192) * 16.0f);
    EXPECT_EQ(RenderTargets[TARGET_FRAMEBUFFER0].AspectRatioX, PALAspectRatio3dxWide);
    EXPECT_EQ(ClipGBVolumeScaleXDisp, ClipGBVolumeScaleXNWIDE);
    DALTest::ClearInt(DAL_OPTIONS_WIDESCREEN);
    ViewMode::MaybeChange();
    EXPECT_EQ(ClipGBVolumeScaleXDisp, ClipGBVolumeScaleXNORM);
}

TEST_F(Screen, SwapsAlternateTheFrameBuffers) {
    eRenderTarget *fb0 = &RenderTargets[TARGET_FRAMEBUFFER0], *fb1 = &RenderTargets[TARGET_FRAMEBUFFER1];
    eSwapScreenBuffers();
    EXPECT_EQ(MainDisp0Context, fb0);
    EXPECT_EQ(MainDisp1Context, fb0);
    EXPECT_EQ(MainDraw0Context, fb1);
    eSwapScreenBuffers();
    EXPECT_EQ(MainDisp0Context, fb1);
    EXPECT_EQ(MainDraw1Context, fb0);
    const int saved = DisplayBufferMode;
    // With no display mode a swap must do nothing: frame buffer 1 stays on display after a third
    // call.
    DisplayBufferMode = EDISP_NONE;
    eSwapScreenBuffers();
    EXPECT_EQ(MainDisp0Context, fb1);
    DisplayBufferMode = saved;
}

TEST_F(Screen, DisplayRegistersAtPalAndNtsc) {
    BufferParams *saved = CurrentBufferParameters;
    CurrentBufferParameters = &BufferParameters[EDISP_FULLHEIGHT][0];
    // MAGH 4 stretches a pixel over 5 clocks, so 512 pixels give DW 2560. DH is 5 less than the
    // screen height in both modes: 512 - 5 = 507 and 448 - 5 = 443. The PAL row also carries the
    // screen offsets 56 and 27.
    const struct {
        VIDEO_MODE Mode;
        uint64_t Display;
    } rows[] = {
        // (652 + 56, 50 + 27), MAGH 4, DW 2560, DH 507
        {MODE_PAL, 0x001FBA000204D2C4},
        // (652, 50), DH 443
        {MODE_NTSC, 0x001BBA000203228C},
    };
    for (const auto &r : rows) {
        UseMode(r.Mode);
        ePutDisplayEnvironment();
        const Host::Gs::DisplaySettings s = Host::Gs::GetDisplaySettings();
        EXPECT_EQ(s.Pmode, 0x8023u);
        EXPECT_EQ(s.Smode2, 1u);
        // The low nine bits are the page, 0x80 = 128, which is frame buffer 1, and the next field
        // is the width, 8 x 64 = 512. The second circuit's bit 43 makes it start one line lower.
        EXPECT_EQ(s.Dispfb[0], 0x1080u);
        EXPECT_EQ(s.Dispfb[1], 0x80000001080u);
        EXPECT_EQ(s.Display[0], r.Display) << r.Mode;
        EXPECT_EQ(s.Display[1], r.Display) << r.Mode;
        EXPECT_EQ(s.Bgcolor, 0u);
    }
    // Nothing shown: both circuits off and no lines.
    CurrentBufferParameters = &BufferParameters[EDISP_NONE][0];
    const int mode = DisplayBufferMode;
    DisplayBufferMode = EDISP_NONE;
    ePutDisplayEnvironment();
    EXPECT_EQ(Host::Gs::GetDisplaySettings().Pmode, 0x8020u);
    // DH starts at bit 44, so the shift leaves the line count by itself; the PAL value above would
    // give 507.
    EXPECT_EQ(Host::Gs::GetDisplaySettings().Display[0] >> 44, 0u);
    EXPECT_EQ(Host::Gs::GetDisplaySettings().Smode2, 3u);
    DisplayBufferMode = mode;
    CurrentBufferParameters = saved;
}

// Saves the ten view switches when constructed and writes them back when the scope ends, including
// on an early return from a failed ASSERT. Both arrays must list the switches in the same order,
// since they are matched by index.
struct VramViewSwitches {
    int Saved[10] = {HoldViewVRAM, ViewVRAM, vrFBP, vrPixelMode, vrWidth, vrHeight, vrMagH, vrMagV, vrX, vrY};
    ~VramViewSwitches() {
        int *v[10] = {&HoldViewVRAM, &ViewVRAM, &vrFBP,  &vrPixelMode, &vrWidth,
                      &vrHeight,     &vrMagH,   &vrMagV, &vrX,         &vrY};
        for (int i = 0; i < 10; ++i)
            *v[i] = Saved[i];
    }
};

TEST_F(Screen, VramViewShowsTheRegionTheSwitchesDescribe) {
    VramViewSwitches keep;
    BufferParams *saved = CurrentBufferParameters;
    CurrentBufferParameters = &BufferParameters[EDISP_FULLHEIGHT][0];
    ePutDisplayEnvironment();
    const Host::Gs::DisplaySettings frame = Host::Gs::GetDisplaySettings();
    // Off: the frame's display stays.
    VRAMView();
    EXPECT_EQ(Host::Gs::GetDisplaySettings().Dispfb[0], frame.Dispfb[0]);
    EXPECT_EQ(Host::Gs::GetDisplaySettings().Display[1], frame.Display[1]);

    // The defaults: 512 x 448 of 16-bit pixels from block 0, four times wide.
    ViewVRAM = 1;
    VRAMView();
    Host::Gs::DisplaySettings s = Host::Gs::GetDisplaySettings();
    EXPECT_EQ(s.Pmode, 0x8023u);
    EXPECT_EQ(s.Smode2, 1u);
    // Width 8 x 64 = 512, pixel format 2 (16-bit) and base 0. The position stays at (652, 50):
    // unlike the frame's own display at PAL, this one does not add the screen offsets.
    EXPECT_EQ(s.Dispfb[0], 0x11000u);
    EXPECT_EQ(s.Dispfb[1], 0x80000011000u);
    EXPECT_EQ(s.Display[0], 0x001BFA000203228Cu);
    // DH is 446 here and 447 on the first circuit. The second circuit starts one line further down
    // and so has one line less to show.
    EXPECT_EQ(s.Display[1], 0x001BEA000203228Cu);
    EXPECT_EQ(s.Bgcolor, 0u);

    // Another region, on circuits placed apart; an odd height loses a line.
    BufferParams b = BufferParameters[EDISP_FULLHEIGHT][0];
    b.sdx1 = 100, b.sdy1 = 20, b.dw1 = 1279;
    b.sdx2 = 200, b.sdy2 = 40, b.dw2 = 639;
    b.blend = 0x40;
    CurrentBufferParameters = &b;
    vrFBP = 160, vrPixelMode = 0, vrWidth = 640, vrHeight = 255, vrMagH = 3, vrMagV = 1, vrX = 16, vrY = 32;
    SetVRAMView();
    s = Host::Gs::GetDisplaySettings();
    EXPECT_EQ(s.Pmode, 0x4023u);
    EXPECT_EQ(s.Dispfb[0], 0x00010010000014A0u);
    EXPECT_EQ(s.Dispfb[1], 0x00010810000014A0u);
    // The height of 255 is first made even, 254, and then gives DH 253 here and 252 on the second
    // circuit. Position and DW come from each circuit's own parameters.
    EXPECT_EQ(s.Display[0], 0x000FD4FF09814064u);
    EXPECT_EQ(s.Display[1], 0x000FC27F098280C8u);
    CurrentBufferParameters = saved;
}

int sHeldFields = 0;
// Stands in for the vertical blank handler. It passes the call on so that eVBlankCounter keeps
// counting, and clears the hold on the third field; without that, VRAMView would not come back.
int CountFieldsThenRelease(int) {
    eVblCallback();
    if (++sHeldFields == 3)
        HoldViewVRAM = 0;
    return 0;
}

TEST_F(Screen, HeldVramViewStandsStillUntilTheSwitchIsCleared) {
    VramViewSwitches keep;
    BufferParams *saved = CurrentBufferParameters;
    CurrentBufferParameters = &BufferParameters[EDISP_FULLHEIGHT][0];
    ePutDisplayEnvironment();
    Host::Display::SetHeadless(true);
    sceGsVSyncCallback previous = sceGsSyncVCallback(CountFieldsThenRelease);
    sHeldFields = 0;
    // The hold switch is enough by itself: ViewVRAM is not set in this test.
    HoldViewVRAM = 1;
    vrFBP = 64;
    const unsigned int blanks = eVBlankCounter;
    VRAMView();
    // The earlier handler goes back before the checks, so that no later blank reaches the counting
    // one.
    sceGsSyncVCallback(previous);
    EXPECT_EQ(sHeldFields, 3);
    EXPECT_EQ(eVBlankCounter, blanks + 3);
    // The fields showed the region, not the frame.
    EXPECT_EQ(Host::Gs::GetDisplaySettings().Dispfb[0], 0x11040u);
    CurrentBufferParameters = saved;
}

TEST_F(Screen, ScreenOffsetsAndPixelSizes) {
    int saved[3][2];
    // The raw table is saved because the getter returns converted values, which could not be
    // passed back to the setter.
    std::memcpy(saved, ScreenDisplayOffsetsXY, sizeof(saved));
    int x = 0, y = 0;
    eGetScreenDisplayOffsets(x, y);
    EXPECT_EQ(x, 56);
    EXPECT_EQ(y, 27);
    eSetScreenDisplayOffsets(2, 3);
    eGetScreenDisplayOffsets(x, y);
    EXPECT_EQ(x, 48);
    EXPECT_EQ(y, 28);
    SetVideoMode(MODE_NTSC);
    // The same input (2, 3) reads back as (48, 28) at PAL and (16, 3) at NTSC, a difference of 32
    // and 25.
    eSetScreenDisplayOffsets(2, 3);
    eGetScreenDisplayOffsets(x, y);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 3);
    std::memcpy(ScreenDisplayOffsetsXY, saved, sizeof(saved));
    // These are the bits of the storage word, not of the index: PSMT4HL counts as 32 because its
    // 4-bit indices lie in the upper bits of 32-bit pixels. A number that is no pixel format gives
    // 0.
    const struct {
        int Psm, Bits;
    } psms[] = {{PSMCT32, 32}, {PSMT4HL, 32}, {PSMZ32, 32}, {PSMCT24, 24}, {PSMZ24, 24}, {PSMCT16S, 16},
                {PSMZ16S, 16}, {PSMT8, 8},    {PSMT4, 4},   {3, 0},        {-1, 0}};
    for (const auto &p : psms)
        EXPECT_EQ(GetImageCompressionFromPSM(p.Psm), p.Bits) << p.Psm;
    EXPECT_STREQ(GetEnvmapTargetName(TARGET_ENVRMAP0R), "TARGET_ENVRMAP0R");
    EXPECT_STREQ(GetEnvmapTargetName(TARGET_ENVMAP0_FULL), "ERROR_NO_TARGET");
    EXPECT_EQ(GetEnvmapVRAMZBuf(TARGET_ENVRMAP0D), VRAM_ENVRMAP0D_ZBUF);
    EXPECT_EQ(GetEnvmapVRAMFrame(12), 0);
}

TEST_F(Screen, MatrixPacksCarryTheOffsetsOfTheModeAndFallBackWithoutMemory) {
    eRenderTarget &p2 = RenderTargets[TARGET_PLAYER2];
    p2.ScissorY = 256;
    // SetupMatrixPacks goes by CurrentViewMode, which MaybeChange does not alter, so the test sets
    // it directly.
    ViewMode::CurrentViewMode = EVIEWMODE_TWOH;
    p2.SetupMatrixPacks();
    // Must stop here on failure: the values below would otherwise be read from the shared default
    // pack.
    ASSERT_NE(p2.MatrixPack0, &DefaultMatrixPack);
    EXPECT_EQ(p2.MatrixPack2->GenericData.x, 1792.0f);
    EXPECT_EQ(p2.MatrixPack2->GenericData.y, 2176.0f);
    EXPECT_EQ(p2.MatrixPack2->GenericData.w, 1.0f);
    RenderTargets[TARGET_ENVRMAP0U].SetupMatrixPacks();
    EXPECT_EQ(RenderTargets[TARGET_ENVRMAP0U].MatrixPack1->GenericData.w, 0.5f);
    ViewMode::CurrentViewMode = EVIEWMODE_ONE;
    SetVideoMode(MODE_NTSC);
    p2.SetupMatrixPacks();
    // 2048 - 448 / 2 = 1824. The target was laid out for 512 lines and is not laid out again, so
    // the height used here follows the video mode.
    EXPECT_EQ(p2.MatrixPack0->GenericData.y, 1824.0f);
    // Out of frame memory: the zeroed default pack, left unwritten.
    CurrentBufferPos = CurrentBufferEnd;
    p2.SetupMatrixPacks();
    EXPECT_EQ(p2.MatrixPack0, &DefaultMatrixPack);
    EXPECT_EQ(p2.MatrixPack2, &DefaultMatrixPack);
    // Targets share this pack, so a write made after a failed allocation would show up in all that
    // fell back to it.
    EXPECT_EQ(DefaultMatrixPack.GenericData.x, 0.0f);
}

} // namespace
