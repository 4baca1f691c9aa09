// Occlusion-tested flares: the edge fade at construction, and the depth
// capture, palette load and mask run through the host GS, where the share
// of the flare's quad that keeps alpha is the share of the 16 x 16 samples
// around its centre with no geometry in front, counted from the depth
// buffer.

#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gs.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eOccludedFlareE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Nokra/bMemory.hpp"
#include "Render/View.hpp"

#include "Support/GsChainSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

using Host::Gs::LayoutOf;
using Host::Gs::Memory;
using Host::Gs::PowerOnReset;
constexpr uint32_t PSMZ24 = Host::Gs::PSMZ24;

ePoly Quad(float x0, float y0, float x1, float y1, uint8_t alpha) {
    ePoly p;
    p.SetFlags(0);
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        p.Vertices[i] = bVector3(xs[i], ys[i], 1.0f);
        for (int c = 0; c < 3; ++c)
            p.Colours[i][c] = 128;
        p.Colours[i][3] = alpha;
    }
    return p;
}

struct OccludedFlareGs : ::testing::Test {
    void SetUp() override {
        PowerOnReset();
        eDmaInit();
        eInitEnvEffects();
        eAllocateFrameMallocBuffers(1024 * 1024, 0);
        // What an earlier test left short in its own frame memory is not ours.
        FrameMallocFailed = 0;
        FrameMallocFailAmount = 0;
        // Sort keys an earlier test left in the lists lie in its freed frame memory.
        eInitAlphaLists();
        savedDraw = MainDraw0Context;
        seven = &RenderTargets[TARGET_QUARTER_32];
        savedSeven = *seven;
        std::memset(static_cast<void *>(&draw), 0, sizeof draw);
        draw.FrameWidth = 512, draw.FrameHeight = 448;
        draw.ScissorW = 512, draw.ScissorH = 448;
        draw.Active = 1;
        draw.FrameAddress = 0;
        draw.FrameMode = PSMCT32;
        draw.ZBufferAddress = kDepthPage;
        draw.ZBufferMode = PSMZ24;
        draw.ScaleX = draw.ScaleY = 16.0f;
        draw.OffsetX = (2048.0f - 256.0f) * 16.0f;
        draw.OffsetY = (2048.0f - 224.0f) * 16.0f;
        // The target's own drawing context, as the frame has it.
        context = static_cast<uint64_t *>(bMalloc(14 * 16, bMemoryAlignmentFlags(16)));
        uint64_t *q = context;
        auto reg = [&q](uint64_t value, uint64_t r) {
            q[0] = value, q[1] = r;
            q += 2;
        };
        reg(13 | 1ull << 15 | 1ull << 60, 0xE);
        reg(uint64_t(8) << 16, 0x4C);                                // FRAME_1: page 0, 512 wide, all written
        reg(kDepthPage | uint64_t(PSMZ24) << 24 | 1ull << 32, 0x4E); // ZBUF_1, not written
        reg(uint64_t(2048 - 256) * 16 | uint64_t((2048 - 224) * 16) << 32, 0x18);
        reg(511ull << 16 | 447ull << 48, 0x40);
        for (int i = 0; i < 9; ++i)
            reg(0, 0x3F);
        draw.DrawContextData[DRAW_CONTEXT_SOLID_NOZ] = context;
        MainDraw0Context = MainDraw1Context = &draw;
        seven->FrameAddress = kSevenPage;
        seven->FrameWidth = 256, seven->FrameHeight = 256;
    }
    void TearDown() override {
        OccludedFlare::DiscardAll();
        MainDraw0Context = MainDraw1Context = savedDraw;
        *seven = savedSeven;
        bFree(context);
        eFreeFrameMallocBuffers();
        FrameMallocFailed = 0;
        FrameMallocFailAmount = 0;
    }
    static uint32_t Pixel(uint32_t page, uint32_t width, uint32_t x, uint32_t y) {
        return Memory().Read(LayoutOf(PSMCT32), page * 32, width / 64, x, y);
    }
    static void Fill(uint32_t colour, uint32_t depth_left, int edge) {
        for (uint32_t y = 0; y < 448; ++y)
            for (uint32_t x = 0; x < 512; ++x) {
                Memory().Write(LayoutOf(PSMCT32), 0, 8, x, y, colour);
                Memory().Write(LayoutOf(PSMZ24), kDepthPage * 32, 8, x, y,
                               static_cast<int>(x) < edge ? depth_left : 0);
            }
    }
    static constexpr uint32_t kDepthPage = 256, kSevenPage = 320;
    eRenderTarget draw{};
    eRenderTarget *savedDraw = nullptr, *seven = nullptr;
    eRenderTarget savedSeven{};
    uint64_t *context = nullptr;
};

// A building's edge at four offsets from the sun's centre (200, 150): the
// samples right of the edge have no geometry. The block copied to target 7
// keeps alpha 128 exactly there, and the 80 x 80 quad over the sun keeps
// that share of its pixels, nothing outside it changing.
TEST_F(OccludedFlareGs, VisibleShareBehindAnEdgeComesFromTheDepthBuffer) {
    const int cx = 200, cy = 150;
    for (int offset : {-12, -5, 0, 6}) {
        const int edge = cx + offset;
        Fill(0x00405060u, 0x2000, edge);
        ArenaChain chain;
        eUploadFlareMaskImage(chain.C);
        eCaptureDepth(&draw, chain.C, cx, cy);
        StuffFlareDepthIntoPalette(&draw, chain.C, nullptr);
        OccludedFlare *flare = new OccludedFlare(cx, cy, Quad(160, 110, 240, 190, 128), nullptr, nullptr);
        eStuffFlareMask(&draw, chain.C, *flare);
        ASSERT_TRUE(chain.Run());
        ASSERT_EQ(FrameMallocFailed, 0);

        int visibleSamples = 0, blockRight = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int fx = cx - 8 + x;
                const bool clear =
                    Memory().Read(LayoutOf(PSMZ24), kDepthPage * 32, 8, static_cast<uint32_t>(fx),
                                  static_cast<uint32_t>(cy - 8 + y)) == 0;
                visibleSamples += clear;
                const uint32_t a =
                    Pixel(kSevenPage, 256, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) >> 24;
                EXPECT_EQ(a, clear ? 128u : 0u) << "offset " << offset << " sample " << x << "," << y;
                blockRight += clear && x == 15;
            }
        int shown = 0, others = 0;
        for (uint32_t y = 100; y < 200; ++y)
            for (uint32_t x = 150; x < 250; ++x) {
                const uint32_t p = Pixel(0, 512, x, y);
                const bool inside = x >= 160 && x < 240 && y >= 110 && y < 190;
                EXPECT_EQ(p & 0xFFFFFFu, 0x405060u) << "colours stay";
                if (inside)
                    shown += (p >> 24) == 128;
                else
                    others += (p >> 24) != 0;
            }
        EXPECT_EQ(others, 0) << "offset " << offset;
        // Each sample covers 5 x 5 pixels of the quad.
        EXPECT_EQ(shown, visibleSamples * 25) << "offset " << offset;
        EXPECT_EQ(blockRight, 16) << "the right column is clear at every offset";
        OccludedFlare::DiscardAll();
    }
}

TEST_F(OccludedFlareGs, HalfAlphaMasksHalfAndAFullBufferSkipsTheCapture) {
    Fill(0x00102030u, 0, 0);
    {
        ArenaChain chain;
        OccludedFlare *flare = new OccludedFlare(300, 200, Quad(290, 190, 306, 206, 64), nullptr, nullptr);
        eUploadFlareMaskImage(chain.C);
        eCaptureDepth(&draw, chain.C, 300, 200);
        StuffFlareDepthIntoPalette(&draw, chain.C, nullptr);
        eStuffFlareMask(&draw, chain.C, *flare);
        ASSERT_TRUE(chain.Run());
        EXPECT_EQ(Pixel(0, 512, 298, 198) >> 24, 64u) << "the sample's 128 times the vertex's 64";
    }
    OccludedFlare::DiscardAll();
    eFreeFrameMallocBuffers();
    eAllocateFrameMallocBuffers(64, 0);
    ArenaChain chain;
    FrameMallocFailed = 0;
    FrameMallocFailAmount = 0;
    eCaptureDepth(&draw, chain.C, 300, 200);
    EXPECT_EQ(FrameMallocFailed, 1);
    EXPECT_GT(FrameMallocFailAmount, 0u);
    EXPECT_TRUE(chain.Run());
}

// Constructed flares fade over the last 8 pixels at the edges of the
// screen (512 x 448 here): half at 12 pixels, none at 8.
TEST_F(OccludedFlareGs, EdgeFade) {
    struct Case {
        float x, y;
        uint8_t alpha;
    };
    const Case cases[] = {
        {12, 200, 64}, {8, 200, 0},    {4, 200, 0},   {16, 200, 128}, {256, 12, 64},
        {256, 9, 16},  {500, 200, 64}, {504, 200, 0}, {256, 436, 64}, {256, 224, 128},
    };
    for (const Case &c : cases) {
        OccludedFlare *f = new OccludedFlare(c.x, c.y, Quad(0, 0, 4, 4, 128), nullptr, nullptr);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(f->mPoly.Colours[v][3], c.alpha) << c.x << "," << c.y;
        EXPECT_EQ(f->mCentreX, static_cast<int>(c.x));
    }
    EXPECT_EQ(OccludedFlare::Count(), static_cast<int>(sizeof(cases) / sizeof(cases[0])))
        << "queued in order";
    OccludedFlare::DiscardAll();
    EXPECT_EQ(OccludedFlare::Count(), 0);
}

// Flares in creation order open a texture batch only when the texture
// changes; those of an inactive view or more than 8 pixels outside the
// view's scissor are not drawn; all are gone afterwards.
TEST_F(OccludedFlareGs, BatchesByTextureAndSkipsOffScreenFlares) {
    Fill(0, 0, 0);
    std::unique_ptr<TextureInfoPlatInfo> platA(new TextureInfoPlatInfo()), platB(new TextureInfoPlatInfo());
    TextureInfo a, b;
    a.SetPlatInfo(platA.get());
    b.SetPlatInfo(platB.get());
    platA->AlphaBits = 0x48;
    View *view = View::GetView(EVIEW_PLAYER1);
    eRenderTarget *savedTarget = view->GetRenderTarget();
    const int8_t savedActive = view->Active;
    view->SetRenderTarget(&draw);
    view->Active = 1;
    eSetCurrentRenderTarget(&draw);
    const ePoly quad = Quad(0, 0, 16, 16, 128);
    new OccludedFlare(100, 100, quad, &a, view);
    new OccludedFlare(120, 100, quad, &a, view);
    new OccludedFlare(140, 100, quad, &b, view);
    new OccludedFlare(100 + 512 - 100 + 9, 100, quad, &a, view); // 9 past the right edge
    new OccludedFlare(100, 448 + 8, quad, &a, view);             // 8 below: still drawn
    new OccludedFlare(160, 100, quad, &b, nullptr);
    ArenaChain chain;
    eRenderOccludedFlares(chain.C, chain.C);
    EXPECT_EQ(gOccludedFlareStats.Batches, 4) << "a, b, a, b";
    EXPECT_EQ(gOccludedFlareStats.Drawn, 4);
    EXPECT_EQ(gOccludedFlareStats.Skipped, 2);
    EXPECT_EQ(OccludedFlare::Count(), 0);
    EXPECT_EQ(platA->AlphaBits, 0x48) << "the blend is given back";
    EXPECT_TRUE(chain.Run());
    view->SetRenderTarget(savedTarget);
    view->Active = savedActive;
}

} // namespace
