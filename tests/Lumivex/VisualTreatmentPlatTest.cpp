// The console half of the screen treatment: which look a frame uses, the
// channel palettes built from its curves (and rebuilt only when a curve
// changes), the grading run through the host GS and checked pixel by pixel
// through the palettes, and the fade and radial-blur packets word for word.
#include "AttribSys/VaultFixture.hpp"
#include "Generated/AttribSys/visuallook.hpp"
#include "Host/gs/Gs.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eGsPacketE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eView.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/VisualTreatmentPlat.hpp"
#include "World/SunAndSky.hpp"

#include "Support/GsChainSupport.hpp"
#include "Support/VisualLookVault.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Host::Gs::LayoutOf;
using Host::Gs::Memory;
using namespace VisualLookVault;

// A hash of the pixel's coordinates, so the grading test can fill a whole frame and later
// recompute what any pixel held without keeping a copy. It spreads over all 32 bits, alpha
// included, and the offset on y keeps pixel (0, 0) from hashing to zero.
uint32_t Pseudo(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

// Finds a look by name in the table the vault text is checked against. An unknown name gives the
// first look instead of failing, so a new test must spell its name exactly as the table does.
const Look &L(const char *name) {
    for (const Look &l : kLooks)
        if (std::string(l.Name) == name)
            return l;
    return kLooks[0];
}

// Stands up the host GS and two hand-made render targets, and points the renderer's globals at
// them for the length of one test. SetUp saves what it replaces and TearDown puts it back, since
// the globals outlive the fixture.
class TreatmentPlat : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Gs::PowerOnReset();
        eDmaInit();
        eInitEnvEffects();
        InitVRAM();
        eAllocateFrameMallocBuffers(1024 * 1024, 0);
        mState = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        mSavedDraw = MainDraw0Context;
        mSavedShown = MainDisp0Context;
        // Clearing the whole object leaves the draw target's FrameAddress at 0. The grading test
        // relies on that when it writes and reads its pixels at base 0.
        std::memset(static_cast<void *>(&mDraw), 0, sizeof mDraw);
        std::memset(static_cast<void *>(&mShown), 0, sizeof mShown);
        for (eRenderTarget *t : {&mDraw, &mShown}) {
            t->FrameWidth = 512, t->FrameHeight = 448;
            t->ScissorW = 512, t->ScissorH = 448;
            t->Active = 1;
        }
        // Frame addresses count GS pages. A 512 by 448 frame at 32 bits takes 8 by 14 = 112 pages
        // of 64 by 32 pixels, so buffers at 0, 128 and 256 do not overlap.
        mShown.FrameAddress = 128;
        mDraw.ZBufferAddress = 256;
        mDraw.ZBufferMode = Host::Gs::PSMZ24;
        // Fourteen quadwords, aligned to 16 bytes because the DMA controller addresses memory by
        // quadword. The fade test expects a tag that refers to this block with the same count of
        // 14.
        mDrawContext = static_cast<uint64_t *>(bMalloc(14 * 16, bMemoryAlignmentFlags(16)));
        std::memset(mDrawContext, 0, 14 * 16);
        mDraw.DrawContextData[0] = mDrawContext;
        // Both halves of each double-buffered pair get the same target, so the outcome does not
        // depend on which half the code under test picks.
        MainDraw0Context = MainDraw1Context = &mDraw;
        MainDisp0Context = MainDisp1Context = &mShown;
        mView.SetRenderTarget(&mDraw);
        mVault = Load(Text(), mGC);
        ASSERT_TRUE(mVault.mOk);
        mSavedKey = sCurrentKey;
        // Made once the vault is loaded and deleted before it is unloaded, because the treatment
        // refers to one of the vault's collections.
        mT = new IVisualTreatmentPlat();
    }
    void TearDown() override {
        // A fatal failure in SetUp skips the test body but still runs TearDown. The pointer is
        // then null and the delete does nothing.
        delete mT;
        sCurrentKey = mSavedKey;
        Unload(mVault);
        bFree(mDrawContext);
        MainDraw0Context = MainDraw1Context = mSavedDraw;
        MainDisp0Context = MainDisp1Context = mSavedShown;
        TheGameFlowManager.CurrentGameFlowState = mState;
        eFreeFrameMallocBuffers();
        // Two tests exhaust the frame memory on purpose. Clearing the flag and the shortfall here
        // keeps that from showing up in later tests.
        FrameMallocFailed = 0;
        FrameMallocFailAmount = 0;
        gApplyVisualLook = 1;
    }
    // The collection picked by the last Update. The tests compare it by address with what Named
    // finds, so equal contents in another collection would not pass.
    const Attrib::Collection *Chosen() const { return mT->VisualLookColorCurves->GetConstCollection(); }
    static const Attrib::Collection *Named(const char *name) {
        return Attrib::FindCollection(Attrib::Gen::visuallook::ClassKey(), Attrib::StringToKey(name));
    }
    // The channel's palette as the GS reads it, from the look's curves.
    static std::vector<unsigned int> Expected(const VisualLookVault::Curve &channel,
                                              const VisualLookVault::Curve &all) {
        // The GS stores a 256-entry palette in a shuffled order, so entry j takes the linear value
        // at ClutIndex(j). The multiplication copies that byte into all four channels: 0x40
        // becomes 0x40404040. The linear values must therefore fit in a byte.
        unsigned int linear[256];
        Linear(channel, all, linear);
        std::vector<unsigned int> out(256);
        for (unsigned int j = 0; j < 256; ++j)
            out[j] = linear[ClutIndex(j)] * 0x01010101u;
        return out;
    }
    static std::vector<unsigned int> Of(const unsigned int *p) {
        return std::vector<unsigned int>(p, p + 256);
    }
    // The quadwords of the chain's last packet.
    static std::vector<uint64_t> LastPacket(const ArenaChain &c, unsigned int quadwords) {
        // Reads from the chain's current tag onwards, two 64-bit words to a quadword. The count
        // includes the tag itself and must not exceed what the packet holds, because nothing here
        // checks it.
        const auto *q = reinterpret_cast<const uint64_t *>(c.C->CurrentDmaTag);
        return std::vector<uint64_t>(q, q + 2 * quadwords);
    }

    IVisualTreatmentPlat *mT = nullptr;
    eView mView;
    eRenderTarget mDraw{}, mShown{};
    eRenderTarget *mSavedDraw = nullptr, *mSavedShown = nullptr;
    uint64_t *mDrawContext = nullptr;
    CountingGC mGC;
    LoadedVault mVault;
    Attrib::Key mSavedKey = 0;
    GameFlowState mState{};
};

TEST_F(TreatmentPlat, TheTracksLookElseDefaultAndFeInTheFrontEnd) {
    eSetVisualTreatmentTrack("sdtrack1");
    EXPECT_EQ(sCurrentKey, Attrib::StringToKey("sdtrack1"));
    mT->Update(nullptr);
    EXPECT_EQ(Chosen(), Named("sdtrack1"));
    // No look in the vault carries this name, so Update has to fall back to the default one.
    eSetVisualTreatmentTrack("sdtrack99");
    mT->Update(nullptr);
    EXPECT_EQ(Chosen(), Named("default"));
    eSetVisualTreatmentTrack("sdtrack1");
    // The track key still names sdtrack1 here, which shows that the front-end state takes
    // precedence over the track.
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    mT->Update(nullptr);
    EXPECT_EQ(Chosen(), Named("fe"));
    EXPECT_EQ(IVisualTreatment::Get(), nullptr); // this one is not the program's
}

TEST_F(TreatmentPlat, PalettesFromTheCurvesRebuiltOnlyWhenACurveChanges) {
    // A palette entry repeats one byte four times, so this value can never be a real entry.
    // Finding it after a call proves that the palette was left alone.
    const unsigned int kStale = 0xDEADBEEFu;
    auto stale = [&] {
        for (unsigned int *p : {mT->RPalette, mT->GPalette, mT->BPalette})
            for (int i = 0; i < 256; ++i)
                p[i] = kStale;
    };
    // The chain is dropped without being run: the palettes are built while the packets are
    // written, so the arrays can be inspected straight away.
    auto apply = [&](const char *look) {
        eSetVisualTreatmentTrack(look);
        mT->Update(nullptr);
        ArenaChain chain;
        mT->ApplyColorCurves(&mView, chain.C);
    };
    apply("sdtrack1");
    const Look &one = L("sdtrack1");
    EXPECT_EQ(Of(mT->RPalette), Expected(one.R, one.All));
    EXPECT_EQ(Of(mT->GPalette), Expected(one.G, one.All));
    EXPECT_EQ(Of(mT->BPalette), Expected(one.B, one.All));
    // The same look again: nothing is rebuilt.
    stale();
    // The poisoned arrays do not trigger a rebuild, because the decision rests on the curves and
    // not on what the palettes contain.
    apply("sdtrack1");
    EXPECT_EQ(mT->RPalette[7], kStale);
    EXPECT_EQ(mT->GPalette[7], kStale);
    EXPECT_EQ(mT->BPalette[7], kStale);
    // Only green differs: only the green palette.
    apply("sdtrack1");
    // Poisoned with sdtrack1 in place, so whatever changes next is due to the step to sdtrack2
    // alone.
    stale();
    apply("sdtrack2");
    const Look &two = L("sdtrack2");
    EXPECT_EQ(mT->RPalette[7], kStale);
    EXPECT_EQ(Of(mT->GPalette), Expected(two.G, two.All));
    EXPECT_EQ(mT->BPalette[7], kStale);
    // Only the overall curve differs: all three.
    apply("sdtrack1");
    // Going back to sdtrack1 has just rebuilt green. Poisoning after that step leaves the overall
    // curve as the one difference sdtrack3 brings.
    stale();
    apply("sdtrack3");
    const Look &three = L("sdtrack3");
    EXPECT_EQ(Of(mT->RPalette), Expected(three.R, three.All));
    EXPECT_EQ(Of(mT->GPalette), Expected(three.G, three.All));
    EXPECT_EQ(Of(mT->BPalette), Expected(three.B, three.All));
}

// The three remaps through the host GS: every pixel's red, green and blue
// become their palettes' entries; alpha stays.
TEST_F(TreatmentPlat, TheGradingRemapsEachChannelThroughItsPalette) {
    // Fills the draw target at base 0. The 8 is the buffer width in units of 64 pixels, which
    // makes 512.
    for (uint32_t y = 0; y < 448; ++y)
        for (uint32_t x = 0; x < 512; ++x)
            Memory().Write(LayoutOf(Host::Gs::PSMCT32), 0, 8, x, y, Pseudo(x, y));
    eSetVisualTreatmentTrack("sdtrack1");
    mT->Update(nullptr);
    // Zero opacity keeps the fade sprite from being drawn over the graded frame, which would spoil
    // the comparison.
    mT->vFadeColour = bVector4(0.0f, 0.0f, 0.0f, 0.0f);
    ArenaChain chain;
    mT->RenderVisualLook(&mView, chain.C, nullptr);
    ASSERT_TRUE(chain.Run());
    const Look &one = L("sdtrack1");
    unsigned int r[256], g[256], b[256];
    // These tables are in plain order, without ClutIndex, because the GS undoes the shuffle when
    // it looks a texel up.
    Linear(one.R, one.All, r);
    Linear(one.G, one.All, g);
    Linear(one.B, one.All, b);
    int wrong = 0;
    for (uint32_t y = 0; y < 448; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            const uint32_t before = Pseudo(x, y);
            // Red is the lowest byte. A pixel of 0x80402010 should become r[0x10], g[0x20] and
            // b[0x40] in their own bytes, with the alpha of 0x80 carried over.
            const uint32_t want = r[before & 0xFF] | g[(before >> 8) & 0xFF] << 8 |
                                  b[(before >> 16) & 0xFF] << 16 | (before & 0xFF000000u);
            const uint32_t got = Memory().Read(LayoutOf(Host::Gs::PSMCT32), 0, 8, x, y);
            // Every mismatch is counted but just the first three are printed, as a broken pass
            // could otherwise report 229376 pixels.
            if (got != want && ++wrong < 4)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " not " << want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TreatmentPlat, TheFadeSpriteWordForWord) {
    using namespace eGsPacket;
    // The sprite must cover the scissor rectangle, not the frame: its corners are (8, 4) and (8 +
    // 496, 4 + 440) = (504, 444), written below in sixteenths of a pixel.
    mDraw.ScissorX = 8, mDraw.ScissorY = 4, mDraw.ScissorW = 496, mDraw.ScissorH = 440;
    struct Case {
        float Opacity;
        bool Drawn;
        uint32_t Alpha;
    };
    // An opacity below 0.1 draws nothing, while 0.1 itself draws. Opacity scales by 128 and is
    // cut, not rounded: 0.1 gives 12.8 and so 12. The colour scales alike, 0.5, 0.25 and 1.0
    // giving 64, 32 and 128.
    for (const Case c : {Case{0.09f, false, 0}, Case{0.1f, true, 12}, Case{1.0f, true, 128}}) {
        mT->vFadeColour = bVector4(0.5f, 0.25f, 1.0f, c.Opacity);
        ArenaChain chain;
        sDmaSrcTag *before = chain.C->CurrentDmaTag;
        mT->ApplyCameraFade(&mView, chain.C);
        if (!c.Drawn) {
            EXPECT_EQ(chain.C->CurrentDmaTag, before) << c.Opacity;
            continue;
        }
        // Starts one quadword before the last tag, to take in the tag that refers to the draw
        // context. The last tag counts 11 quadwords: the GIF tag and its ten register writes.
        const auto *start = reinterpret_cast<const uint64_t *>(chain.C->CurrentDmaTag) - 2;
        const std::vector<uint64_t> want = {
            14 | 3ull << 28 | uint64_t(Host::Dma::ToBus(mDrawContext)) << 32,
            0x10000000ull | 0x5000000Eull << 32,
            11 | 1ull << 28,
            0x10000000ull | 0x5000000Bull << 32,
            10 | 1ull << 60,
            0xE,
            0,
            TEXFLUSH,
            0x44,
            ALPHA_1,
            0x30000,
            TEST_1,
            0x13A000000ull,
            ZBUF_1,
            0,
            XYOFFSET_1,
            0,
            DTHE,
            0x46,
            PRIM,
            64 | 32 << 8 | 128 << 16 | uint64_t(c.Alpha) << 24 | 0x3F800000ull << 32,
            RGBAQ,
            8 * 16 | (4 * 16) << 16,
            XYZ2,
            504 * 16 | (444 * 16) << 16,
            XYZ2,
        };
        std::vector<uint64_t> got(start, start + want.size());
        // The chain links the second tag onwards; its address is the chain's.
        got[2] &= 0xFFFFFFFFull & ~(7ull << 28);
        // The mask above dropped the address half and the three id bits of the second tag, which
        // belong to the chain. Setting the id to a fixed value lets the whole packet be compared
        // at once.
        got[2] |= 1ull << 28;
        EXPECT_EQ(got, want) << c.Opacity;
    }
    // Out of frame memory: nothing drawn, the shortfall counted.
    CurrentBufferPos = CurrentBufferEnd;
    // The shortfall accumulates, so the check is on the increase and not on the total.
    const unsigned int failed = FrameMallocFailAmount;
    ArenaChain chain;
    mT->ApplyCameraFade(&mView, chain.C);
    EXPECT_EQ(chain.C->CurrentDmaTag, &chain.C->BeginingDmaTag);
    EXPECT_EQ(FrameMallocFailAmount, failed + kCameraFadeBytes);
    EXPECT_EQ(FrameMallocFailed, 1);
}

TEST_F(TreatmentPlat, TheRadialBlurMaskWordForWord) {
    using namespace eGsPacket;
    mDraw.ScissorX = 0, mDraw.ScissorY = 16, mDraw.ScissorW = 512, mDraw.ScissorH = 200;
    // Differs from the draw target's address of 0, so the FRAME_1 word shows that the mask goes to
    // the shown frame even though the draw target is what gets passed in.
    mShown.FrameAddress = 140;
    struct Case {
        float Blur;
        int Alpha;
    };
    // Blur scales by 255 and is cut: 0.5 gives 127.5 and so 127. Values above 1 are held at 255,
    // and an alpha of 0 adds no packet.
    for (const Case c : {Case{0.0f, 0}, Case{0.5f, 127}, Case{1.0f, 255}, Case{3.0f, 255}}) {
        mT->RadialBlur = c.Blur;
        ArenaChain chain;
        const int added = mT->Radialblur(&mDraw, chain.C);
        EXPECT_EQ(rbAlpha, c.Alpha) << c.Blur;
        if (c.Alpha == 0) {
            EXPECT_EQ(added, 0);
            EXPECT_EQ(chain.C->CurrentDmaTag, &chain.C->BeginingDmaTag);
            continue;
        }
        ASSERT_EQ(added, 1);
        // The counts follow from the writes below: 9 for the setup, 32 for the strips and 7 for
        // the image make 48. The GIF tag makes 49, and the DMA tag makes the 50 quadwords read
        // back.
        std::vector<uint64_t> want = {49 | 1ull << 28, 0x10000000ull | 0x50000031ull << 32, 48 | 1ull << 60,
                                      0xE};
        auto ad = [&](uint64_t v, uint32_t r) { want.push_back(v), want.push_back(r); };
        ad(0, TEXFLUSH);
        ad(0, XYOFFSET_1);
        // The scissor's far edges are inclusive: 512 wide ends at 511, and 200 lines from 16 end
        // at 215.
        ad(0ull | 511ull << 16 | 16ull << 32 | 215ull << 48, SCISSOR_1);
        ad(0x50000, TEST_1);
        ad(256 | uint64_t(Host::Gs::PSMZ24) << 24 | 1ull << 32, ZBUF_1);
        ad(0x800000002Aull, ALPHA_1);
        // Bits set in the upper half protect the frame, so red, green and blue stay as they are
        // and alpha alone is written.
        ad(140 | 8 << 16 | 0x00FFFFFFull << 32, FRAME_1);
        ad(6, PRIM);
        ad(0xFEull << 24 | 0x3F800000ull << 32, RGBAQ);
        for (uint64_t k = 0; k < 16; ++k) {
            ad(k * 32 * 16 | (16 * 16) << 16, XYZ2);
            ad((k * 32 + 32) * 16 | uint64_t(216 * 16) << 16, XYZ2);
        }
        // The areas come as byte addresses, while TEX0 counts blocks of 256 bytes.
        const uint64_t image = uint64_t(eVRAM.GetArea(VRAM_128_128_32, 3)) / 256,
                       clut = uint64_t(eVRAM.GetArea(VRAM_RAMP_PALETTE_START, 3)) / 256;
        ad(image | 1ull << 14 | 19ull << 20 | 7ull << 26 | 7ull << 30 | 1ull << 34 | clut << 37 | 1ull << 61,
           TEX0_1);
        ad(0x116, PRIM);
        ad(0x80 | 0x80 << 8 | 0x80 << 16 | uint64_t(c.Alpha) << 24 | 0x3F800000ull << 32, RGBAQ);
        ad(0, UV);
        // The left edge is 0 and so leaves no term in the word. The depth is the largest that 24
        // bits hold.
        ad(uint64_t(16 * 16) << 16 | 0xFFFFFFull << 32, XYZ2);
        // The 128 by 128 image is stretched over the whole scissor rectangle, 512 by 200 pixels.
        ad(128 * 16 | (128 * 16) << 16, UV);
        ad(512 * 16 | (216 * 16) << 16 | 0xFFFFFFull << 32, XYZ2);
        std::vector<uint64_t> got = LastPacket(chain, 50);
        got[0] &= 0xFFFFFFFFull & ~(7ull << 28);
        got[0] |= 1ull << 28;
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], want[i]) << c.Blur << " word " << i;
    }
    // This blur drew a packet above, so the 0 returned below can be put down to the lack of
    // memory.
    mT->RadialBlur = 0.5f;
    CurrentBufferPos = CurrentBufferEnd;
    const unsigned int failed = FrameMallocFailAmount;
    ArenaChain chain;
    EXPECT_EQ(mT->Radialblur(&mDraw, chain.C), 0);
    EXPECT_EQ(FrameMallocFailAmount, failed + kRadialBlurMaskBytes);
}

TEST_F(TreatmentPlat, TheSwitchLeavesTheLookOut) {
    gApplyVisualLook = 0;
    // An opaque fade and a bloom above zero give the calls something to draw, so that an empty
    // chain is the switch's doing.
    mT->vFadeColour = bVector4(1.0f, 1.0f, 1.0f, 1.0f);
    const float bloom = SunAndSky::Get()->mBloomIntensity;
    SunAndSky::Get()->mBloomIntensity = 0.5f;
    ArenaChain chain;
    mT->RenderVisualLook(&mView, chain.C, nullptr);
    mT->RenderVisualLookPreCar(&mView, chain.C, chain.C);
    EXPECT_EQ(chain.C->CurrentDmaTag, &chain.C->BeginingDmaTag);
    // The same chain and inputs now add packets, which shows that the switch was all that held
    // them back.
    gApplyVisualLook = 1;
    mT->RenderVisualLook(&mView, chain.C, nullptr);
    EXPECT_NE(chain.C->CurrentDmaTag, &chain.C->BeginingDmaTag);
    // The sun and sky object is shared with other tests. The checks above do not stop the test, so
    // this line is reached even when one of them fails.
    SunAndSky::Get()->mBloomIntensity = bloom;
}

} // namespace
