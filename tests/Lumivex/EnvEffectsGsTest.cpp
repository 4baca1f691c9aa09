// The screen effects' packets run through the host GS: channel copies
// through a CLUT and depth into the displayed frame's alpha, checked at
// pixels of GS memory.

#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gs.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Nokra/bMemory.hpp"

#include "Support/GsChainSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

using Host::Gs::LayoutOf;
using Host::Gs::Memory;
using Host::Gs::PowerOnReset;
constexpr uint32_t PSMZ24 = Host::Gs::PSMZ24;

uint32_t Pseudo(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

struct EnvEffectsGs : ::testing::Test {
    void SetUp() override {
        PowerOnReset();
        eDmaInit();
        eInitEnvEffects();
        eAllocateFrameMallocBuffers(1024 * 1024, 0);
        savedDraw = MainDraw0Context;
        savedShown = MainDisp0Context;
        std::memset(static_cast<void *>(&draw), 0, sizeof draw);
        std::memset(static_cast<void *>(&shown), 0, sizeof shown);
        for (eRenderTarget *t : {&draw, &shown}) {
            t->FrameWidth = 512, t->FrameHeight = 448;
            t->ScissorW = 512, t->ScissorH = 448;
            t->Active = 1;
        }
        draw.FrameAddress = 0;
        shown.FrameAddress = kShownPage;
        draw.ZBufferAddress = kDepthPage;
        draw.ZBufferMode = PSMZ24;
        MainDraw0Context = MainDraw1Context = &draw;
        MainDisp0Context = MainDisp1Context = &shown;
    }
    void TearDown() override {
        MainDraw0Context = MainDraw1Context = savedDraw;
        MainDisp0Context = MainDisp1Context = savedShown;
        eFreeFrameMallocBuffers();
        FrameMallocFailed = 0;
        FrameMallocFailAmount = 0;
    }
    static uint32_t Pixel(uint32_t page, uint32_t x, uint32_t y) {
        return Memory().Read(LayoutOf(PSMCT32), page * 32, 8, x, y);
    }
    static void SetPixel(uint32_t page, uint32_t x, uint32_t y, uint32_t v) {
        Memory().Write(LayoutOf(PSMCT32), page * 32, 8, x, y, v);
    }
    static constexpr uint32_t kShownPage = 128, kDepthPage = 256;
    eRenderTarget draw{}, shown{};
    eRenderTarget *savedDraw = nullptr, *savedShown = nullptr;
};

// One channel into another of a 512 x 448 target: 112 pages, each read
// as 8-bit texels that the reference sprites pick byte by byte; the CLUT
// gives index i in every byte and the frame mask keeps the other channels.
TEST_F(EnvEffectsGs, ChannelModifyCopiesOneChannelIntoAnother) {
    struct Case {
        ChannelType From, To;
    };
    unsigned int linear[256];
    for (unsigned int i = 0; i < 256; ++i)
        linear[i] = i * 0x01010101u;
    RemapLinearIntoClut8(RampPalette, linear);
    for (const Case c : {Case{CHANNEL_RED, CHANNEL_ALPHA}, Case{CHANNEL_GREEN, CHANNEL_ALPHA},
                         Case{CHANNEL_BLUE, CHANNEL_RED}, Case{CHANNEL_ALPHA, CHANNEL_GREEN}}) {
        for (uint32_t y = 0; y < 448; ++y)
            for (uint32_t x = 0; x < 512; ++x)
                SetPixel(0, x, y, Pseudo(x, y));
        ArenaChain chain;
        ASSERT_EQ(eAttachChannelModify(&draw, chain.C, 400 * 8192, c.From, c.To, nullptr, 0, 2, 2, 2, 128),
                  1);
        ASSERT_TRUE(chain.Run());
        int wrong = 0;
        const int from = 8 * c.From, to = 8 * c.To;
        for (uint32_t y = 0; y < 448; ++y)
            for (uint32_t x = 0; x < 512; ++x) {
                const uint32_t before = Pseudo(x, y), after = Pixel(0, x, y);
                const uint32_t want = (before & ~(0xFFu << to)) | ((before >> from) & 0xFFu) << to;
                if (after != want && ++wrong < 4)
                    ADD_FAILURE() << c.From << "->" << c.To << " at " << x << "," << y << ": " << std::hex
                                  << after << " not " << want;
            }
        EXPECT_EQ(wrong, 0) << c.From << "->" << c.To;
        // Nothing below the target.
        EXPECT_EQ(Pixel(0, 0, 448), 0u);
    }
}

// Depth into alpha: the displayed frame's alpha byte takes bits 8-15 of
// each pixel's GS depth where the depth is at most 0xFFFF, and alfaClear
// where it is nearer; no colour changes in either frame.
TEST_F(EnvEffectsGs, DepthGoesIntoTheDisplayedFramesAlpha) {
    const auto depth = [](uint32_t x, uint32_t y) { return (x * 977u + y * 131u) & 0x1FFFF; };
    for (uint32_t y = 0; y < 448; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            Memory().Write(LayoutOf(PSMZ24), kDepthPage * 32, 8, x, y, depth(x, y));
            SetPixel(0, x, y, 0x00336699u);
            SetPixel(kShownPage, x, y, 0x11224466u);
        }
    ArenaChain chain;
    ASSERT_EQ(eAttachDepthIntoAlpha(chain.C), 1);
    ASSERT_TRUE(chain.Run());
    int wrong = 0, saturated = 0;
    for (uint32_t y = 0; y < 448; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            const uint32_t z = depth(x, y);
            const uint32_t want = z <= 0xFFFF ? (z >> 8) & 0xFF : static_cast<uint32_t>(alfaClear);
            saturated += z > 0xFFFF;
            const uint32_t shown = Pixel(kShownPage, x, y), drawn = Pixel(0, x, y);
            if ((shown != (want << 24 | 0x224466u) || (drawn & 0xFFFFFFu) != 0x336699u) && ++wrong < 5)
                ADD_FAILURE() << x << "," << y << " z " << std::hex << z << ": shown " << shown << " drawn "
                              << drawn;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(saturated, 1000);
    // Switched off, nothing is queued.
    EnableDepthIntoAlpha = 0;
    ArenaChain off;
    EXPECT_EQ(eAttachDepthIntoAlpha(off.C), 0);
    EnableDepthIntoAlpha = 1;
    EXPECT_EQ(off.C->CurrentDmaTag, &off.C->BeginingDmaTag);
}

} // namespace
