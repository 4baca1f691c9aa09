// The screen effects' palettes, mappings, state and packets: built in
// frame memory and read back word for word from the chain.

#include "Camera/Camera.hpp"
#include "Host/dma/Bus.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Nokra/bMemory.hpp"
#include "Render/View.hpp"
#include "World/FogQuery.hpp"
#include "World/WorldScenery.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

uint32_t Alpha(unsigned int entry) {
    // The alpha byte sits in bits 24 to 31, so 64u << 24 | 0x102030u gives 64 whatever the colour
    // below it.
    return entry >> 24;
}

// The linear index of CSM1 position p.
int Linear(int p) {
    // Within a group of 32 the second and third runs of eight trade places and the rest stay put.
    // For p = 40 the group starts at 32 and i is 8, so the result is 32 + 16 = 48. The mapping is
    // its own inverse, so it also turns a linear index into a position.
    const int i = p & 31;
    return (p & ~31) + (i >= 8 && i < 16 ? i + 8 : (i >= 16 && i < 24 ? i - 8 : i));
}

// A camera mover whose anchor belongs to the test, so that a test can switch nitrous on by writing
// Anchor.mIsNosEngaged. The anchor is mutable because GetAnchor is const yet hands out a pointer
// the caller may write through. Both movers of the fixture carry Player1Camera.
class AnchoredMover : public CameraMover {
public:
    AnchoredMover() : CameraMover(EVIEW_NONE, CM_DRIVE_CUBIC) { pCamera = &Player1Camera; }
    CameraAnchor *GetAnchor() const override { return &Anchor; }
    mutable CameraAnchor Anchor;
};

// Fixture that sets up two player views, a fake pair of frame buffers and an empty DMA chain, then
// puts the engine's globals back. Much of what the effects read is global state, so what SetUp or
// a test changes has to be undone in TearDown or at the end of the test, or it leaks into the next
// one.
struct EnvEffects : ::testing::Test {
    void SetUp() override {
        eDmaInit();
        eInitEnvEffects();
        // Packets are built in this buffer between CurrentBufferPos and CurrentBufferEnd. Tests
        // that want an allocation to fail pull CurrentBufferEnd in and must put it back
        // themselves.
        eAllocateFrameMallocBuffers(512 * 1024, 0);
        // The chain holds DMA tags, which are quadwords, hence the 16-byte alignment. It is made
        // with placement new, so it is released with bFree and not with delete.
        chain = new (bMalloc(sizeof(eDmaChain), bMemoryAlignmentFlags(16))) eDmaChain;
        chain->Init();
        for (int i = 0; i < 2; ++i) {
            View *view = View::GetView(EVIEW_PLAYER1 + i);
            // The initialisers follow the member order of Saved, so a reordering of one needs the
            // same change in the other.
            saved[i] = {view->Active, view->GetRenderTarget(), view->pCamera, view->NearZ, view->FarZ};
            std::memset(static_cast<void *>(&targets[i]), 0, sizeof(eRenderTarget));
            eRenderTarget &t = targets[i];
            t.Active = 1, t.FrameWidth = 512, t.FrameHeight = 448, t.ScissorW = 512, t.ScissorH = 448;
            t.DrawContextData[0] = contexts[i];
            view->SetRenderTarget(&t);
            view->Active = 1;
            view->pCamera = i == 0 ? &Player1Camera : &Player2Camera;
            view->NearZ = 0.5f, view->FarZ = 1000.0f;
        }
        // One allocation serves both views: 14 quadwords are 28 words of 64 bits, so the second
        // context starts 28 words in, and contexts[0] alone may be freed. The loop above ran while
        // these pointers were still null, so the two assignments below are the ones that give the
        // targets their draw contexts.
        contexts[0] = static_cast<uint64_t *>(bMalloc(2 * 14 * 16, bMemoryAlignmentFlags(16)));
        contexts[1] = contexts[0] + 28;
        targets[0].DrawContextData[0] = contexts[0];
        targets[1].DrawContextData[0] = contexts[1];
        // The frame buffers of the target table: their texture descriptions
        // are found by their place in it.
        saved_fb[0] = draw, saved_fb[1] = shown;
        std::memset(static_cast<void *>(&draw), 0, sizeof draw);
        std::memset(static_cast<void *>(&shown), 0, sizeof shown);
        draw.ID = TARGET_FRAMEBUFFER0, shown.ID = TARGET_FRAMEBUFFER1;
        draw.FrameWidth = shown.FrameWidth = 512, draw.FrameHeight = shown.FrameHeight = 448;
        // The addresses are in GS pages of 64 x 32 pixels. A 512 x 448 frame takes 8 x 14 = 112
        // pages, so the drawn frame, the displayed frame and the depth buffer lie back to back at
        // 0, 112 and 224. The packet tests below spell these numbers out.
        draw.FrameAddress = 0, shown.FrameAddress = 112, draw.ZBufferAddress = 224;
        draw.ZBufferMode = 0x31;
        savedDraw = MainDraw0Context, savedShown = MainDisp0Context;
        MainDraw0Context = MainDraw1Context = &draw;
        MainDisp0Context = MainDisp1Context = &shown;
        FogQuery::mFogInfo = FogInfo{};
        savedCurrent = CurrentRenderTarget;
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) {
            View *view = View::GetView(EVIEW_PLAYER1 + i);
            // The movers are members of the fixture and die with it, so the views have to let go
            // of them first. This runs for both views, although one test alone attaches a mover.
            view->UnattachGameCameraMover(&movers[i]);
            view->Active = saved[i].Active;
            view->SetRenderTarget(saved[i].Target);
            view->pCamera = saved[i].Cam;
            view->NearZ = saved[i].Near, view->FarZ = saved[i].Far;
        }
        MainDraw0Context = MainDraw1Context = savedDraw;
        MainDisp0Context = MainDisp1Context = savedShown;
        // draw and shown are references into RenderTargets, so these assignments write the two
        // table entries back.
        draw = saved_fb[0], shown = saved_fb[1];
        CurrentRenderTarget = savedCurrent;
        Player1Camera = Camera();
        Player2Camera = Camera();
        bFree(contexts[0]);
        bFree(chain);
        // Quads a test queued (rain drops) point into the frame memory freed
        // below: no frame draws them, so they go with it.
        for (bTList<eActiveTexture> *list : {&SolidTextureList, &AlphaTextureList})
            while (!list->IsEmpty())
                delete list->GetHead();
        eInitAlphaLists();
        eFreeFrameMallocBuffers();
        FrameMallocFailed = 0;
        FrameMallocFailAmount = 0;
        // These two are global overrides that win over the camera's focus values. The focus test
        // ends with DepthOfField at 1.0e6, which would otherwise carry over to later tests.
        FocalDistance = DepthOfField = 0.0f;
    }
    // The quadwords the chain's first link points at.
    static const uint64_t *At(uint64_t tag) {
        // A DMA tag keeps its address in the upper 32 bits and its id and quadword count in the
        // lower ones. The address is a bus address, so it has to go through FromBus before the
        // test can read from it.
        return reinterpret_cast<const uint64_t *>(Host::Dma::FromBus(static_cast<uint32_t>(tag >> 32), 16));
    }
    const uint64_t *First() const { return At(chain->BeginingDmaTag.Tag); }
    struct Saved {
        int8_t Active;
        eRenderTarget *Target;
        Camera *Cam;
        float Near, Far;
    } saved[2]{};
    eRenderTarget targets[2]{}, saved_fb[2]{};
    // References to table entries and not copies: a write to draw or shown changes what the
    // effects find in RenderTargets.
    eRenderTarget &draw = RenderTargets[TARGET_FRAMEBUFFER0], &shown = RenderTargets[TARGET_FRAMEBUFFER1];
    eRenderTarget *savedDraw = nullptr, *savedShown = nullptr, *savedCurrent = nullptr;
    uint64_t *contexts[2] = {};
    eDmaChain *chain = nullptr;
    AnchoredMover movers[2];
};

TEST_F(EnvEffects, RemapIntoClutOrderTradesTheMiddleEights) {
    unsigned int in[256], out[256];
    for (unsigned int i = 0; i < 256; ++i)
        in[i] = i;
    // The input is the identity, so each output entry names the linear index it was taken from.
    RemapLinearIntoClut8(out, in);
    for (int p = 0; p < 256; ++p)
        ASSERT_EQ(out[p], static_cast<unsigned int>(Linear(p))) << p;
    // These three are written out by hand and do not pass through Linear, so a mistake shared by
    // the helper and the code would still show. Entry 40 proves that the swap repeats in the
    // second group of 32.
    EXPECT_EQ(out[8], 16u);
    EXPECT_EQ(out[16], 8u);
    EXPECT_EQ(out[40], 48u);
}

TEST_F(EnvEffects, AlphaPaletteRampsAndIsNotRebuiltForTheSameBias) {
    unsigned int *palette = GetAlphaPalette(View::GetView(EVIEW_PLAYER1));
    ASSERT_NE(palette, nullptr);
    CreateAlphaPalette(palette, 1.0f);
    // Entries are checked by plain position here, without the CLUT reordering that the fog and
    // focus tests have to undo.
    for (unsigned int i = 0; i < 256; ++i)
        ASSERT_EQ(palette[i], i << 24 | 0x808080u);
    // A spoiled entry serves as a marker: it survives if the second call returns early and is
    // overwritten if the palette is built again.
    palette[3] = 0;
    CreateAlphaPalette(palette, 1.0f);
    EXPECT_EQ(palette[3], 0u) << "same bias and palette: left as it is";
    CreateAlphaPalette(palette, 2.0f);
    // Entry 127 doubled is 254 and still fits the byte. Entry 128 would be 256, so from there on
    // the alpha is held at 255 and does not wrap to 0.
    EXPECT_EQ(Alpha(palette[127]), 254u);
    for (int i = 128; i < 256; ++i)
        ASSERT_EQ(Alpha(palette[i]), 255u);
    CreateAlphaPalette(palette, 1.5f);
    EXPECT_EQ(Alpha(palette[3]), 4u); // 4.5 truncated
}

TEST_F(EnvEffects, OnlyThePlayerViewsHavePalettes) {
    View *p1 = View::GetView(EVIEW_PLAYER1), *p2 = View::GetView(EVIEW_PLAYER2);
    for (int id : {int(EVIEW_FLAILER), int(EVIEW_PLAYER1_RVM), 41}) {
        EXPECT_EQ(GetFogPalette(View::GetView(id), 0), nullptr) << id;
        EXPECT_EQ(GetAlphaPalette(View::GetView(id)), nullptr) << id;
        EXPECT_EQ(GetFocusPalette(View::GetView(id)), nullptr) << id;
    }
    EXPECT_EQ(GetFogPalette(nullptr, 0), nullptr);
    // Two fog palettes, an alpha palette and a focus palette for both players. The pairwise
    // comparison matters because two effects sharing one palette would overwrite each other's
    // entries.
    std::vector<unsigned int *> all = {GetFogPalette(p1, 0), GetFogPalette(p1, 1), GetFogPalette(p2, 0),
                                       GetFogPalette(p2, 1), GetAlphaPalette(p1),  GetAlphaPalette(p2),
                                       GetFocusPalette(p1),  GetFocusPalette(p2)};
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_NE(all[i], nullptr);
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_NE(all[i], all[j]);
    }
}

TEST_F(EnvEffects, UploadPacketWordForWord) {
    AttachClutUpload(chain, RampPalette, 0x2A000);
    const uint64_t *q = First();
    ASSERT_NE(q, nullptr);
    // Read in pairs, these are quadwords. A tag with six quadwords comes first, holding four GS
    // register writes (destination 0x2A000 / 256 = 0x2A0, a 16 x 16 rectangle) and an image header
    // for 64 quadwords. A reference tag then fetches the palette in place: 256 entries of 4 bytes
    // are 1024 bytes, or 64 quadwords. The last tag has no address yet.
    const uint64_t want[18] = {0x10000006,
                               0x50000006ull << 32,
                               0x1000000000000004ull,
                               0xE,
                               uint64_t(0x2A0) << 32 | 1ull << 48,
                               0x50,
                               0,
                               0x51,
                               16 | 16ull << 32,
                               0x52,
                               0,
                               0x53,
                               64 | 1ull << 15 | 2ull << 58,
                               0,
                               64 | 3ull << 28 | uint64_t(Host::Dma::ToBus(RampPalette)) << 32,
                               0x50000040ull << 32,
                               0x20000000,
                               0};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(q[i], want[i]) << "word " << i;
    // 128 bytes are 16 words, so the chain's current tag is the last one of the packet. Its
    // address is filled in when the next packet is linked.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(chain->CurrentDmaTag) - reinterpret_cast<const uint8_t *>(q),
              128);
    // Out of frame memory nothing is linked.
    eDmaChain *before = chain;
    const sDmaSrcTag *tag = before->CurrentDmaTag;
    uint8_t *end = CurrentBufferEnd;
    // 64 bytes are less than the 144 the packet needs, so the allocation fails. The chain must
    // then keep its current tag, or it would link to memory that was not granted.
    CurrentBufferEnd = CurrentBufferPos + 64;
    AttachClutUpload(chain, RampPalette, 0);
    CurrentBufferEnd = end;
    EXPECT_EQ(chain->CurrentDmaTag, tag);
}

TEST_F(EnvEffects, ChannelModifyPacketsPageByPage) {
    eRenderTarget t{};
    std::memset(static_cast<void *>(&t), 0, sizeof t);
    // RelativeToFrameBuffer makes the page numbers start from the drawn frame, which is moved to
    // page 40 below. ScissorY 8 skips 8 x 512 = 4096 pixels, or two pages of 2048, so the first
    // page expected is 42.
    t.ScissorW = 512, t.ScissorH = 448, t.ScissorY = 8, t.FrameWidth = 512, t.RelativeToFrameBuffer = 1;
    draw.FrameAddress = 40;
    ASSERT_EQ(eAttachChannelModify(&t, chain, 0x3000, CHANNEL_BLUE, CHANNEL_GREEN, nullptr, 1, 0, 2, 1, 99),
              1);
    // The CLUT upload first, then the set-up block.
    const uint64_t *upload = First();
    // The palette argument was null, and the upload refers to RampPalette in its place.
    EXPECT_EQ(upload[14] >> 32, Host::Dma::ToBus(RampPalette));
    const uint64_t *setup = At(upload[16]);
    EXPECT_EQ(setup[0] & 0xFFFFFFFF, 0x2000000Eu);
    EXPECT_EQ(setup[1], 0x10000000ull | 0x5000000Eull << 32);
    EXPECT_EQ(setup[2], 0x100000000000000Dull);
    // Value and register address of the 13 writes, in packet order; with their header they make up
    // the 14 quadwords counted in the tag. The write to 0x42 is the blend equation and is composed
    // of the last five arguments, 1, 0, 2, 1 and 99. The one to 0x4E has bit 32 set, which keeps
    // the pass from writing depth.
    const uint64_t regs[13][2] = {{0, 0x3F},
                                  {0, 0x18},
                                  {1, 0x14},
                                  {0x20F73, 0x08},
                                  {0x13A000000ull, 0x4E},
                                  {1 | 0 << 2 | 2 << 4 | 1 << 6 | 99ull << 32, 0x42},
                                  {0x01FF000001FF0000ull, 0x40},
                                  {0, 0x4A},
                                  {0x8000000000ull, 0x3B},
                                  {0x30000, 0x47},
                                  {0, 0x45},
                                  {0x156, 0x00},
                                  {0x3F80000080808080ull, 0x01}};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(setup[4 + 2 * i], regs[i][0]) << i;
        EXPECT_EQ(setup[5 + 2 * i], regs[i][1]) << i;
    }
    // 112 pages, each a block and a reference to the green/alpha sprites.
    const uint64_t *block = At(setup[0]);
    const uint64_t *ref = GetChannelRefData(CHANNEL_BLUE);
    int pages = 0;
    // A page block is recognised by its tag: id 2 (next) with four quadwords. Anything else ends
    // the walk, and the count after the loop then shows how far it came.
    while (block && (block[0] >> 28 & 7) == 2 && (block[0] & 0xFFFF) == 4) {
        const uint32_t page = 40 + 2 + static_cast<uint32_t>(pages);
        // The upper half is the frame mask, in which set bits are protected. 0xFFFF00FF leaves
        // bits 8 to 15 open, so green is the one channel that can change.
        EXPECT_EQ(block[4], page | 8ull << 16 | 0xFFFF00FFull << 32) << pages;
        EXPECT_EQ(block[5], 0x4Cu);
        // The same page is read as a texture of 8-bit texels. Texture addresses count blocks of
        // 256 bytes, 32 to a page, hence page * 32. The CLUT address follows the same rule: 0x3000
        // / 256 = 0x30.
        EXPECT_EQ(block[6], page * 32 | 2ull << 14 | 0x13ull << 20 | 10ull << 26 | 10ull << 30 | 1ull << 34 |
                                1ull << 35 | 0x30ull << 37 | 1ull << 61);
        // 96 sprites of four registers are 384 words, or 0xC0 quadwords, which is the count of the
        // reference tag below. Bit 15 ends the GIF packet and must be set on the last page alone,
        // index 111.
        EXPECT_EQ(block[8], 96 | 1ull << 58 | 4ull << 60 | (pages == 111 ? 1ull << 15 : 0));
        EXPECT_EQ(block[9], 0x5353u);
        const uint64_t *r = At(block[0]);
        EXPECT_EQ(r[0] & 0xFFFFFFFF, 0x300000C0u);
        EXPECT_EQ(r[0] >> 32, Host::Dma::ToBus(ref));
        EXPECT_EQ(r[1], 0x10000000ull | 0x500000C0ull << 32);
        ++pages;
        // r[2] is the tag that follows the reference. Its address is zero on the last page because
        // nothing has been linked after it, so the page is counted before this check.
        if ((r[2] >> 28 & 7) != 2 || (r[2] >> 32) == 0)
            break;
        block = At(r[2]);
    }
    EXPECT_EQ(pages, 112);
}

TEST_F(EnvEffects, ChannelReferenceSprites) {
    const uint64_t *rb = GetChannelRefData(CHANNEL_RED), *ga = GetChannelRefData(CHANNEL_ALPHA);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb, GetChannelRefData(CHANNEL_BLUE));
    EXPECT_EQ(ga, GetChannelRefData(CHANNEL_GREEN));
    // Both coordinates are 12.4 fixed point, so 8.5 becomes 136. The half texel puts the sample in
    // the middle of a texel.
    const auto uv = [](double u, double v) { return uint64_t(u * 16) | uint64_t(v * 16) << 16; };
    const auto xy = [](int x, int y) { return uint64_t(x * 16) | uint64_t(y * 16) << 16; };
    // Red/blue, row pair 0: four wide sprites; row pair 2: eight narrow.
    EXPECT_EQ(rb[0], uv(8.5, 0.5));
    EXPECT_EQ(rb[1], xy(0, 0));
    EXPECT_EQ(rb[2], uv(24.5, 2.5));
    EXPECT_EQ(rb[3], xy(16, 2));
    EXPECT_EQ(rb[12], uv(8.5 + 96, 0.5));
    EXPECT_EQ(rb[16], uv(4.5, 4.5));
    EXPECT_EQ(rb[17], xy(0, 2));
    EXPECT_EQ(rb[18], uv(12.5, 6.5));
    EXPECT_EQ(rb[19], xy(8, 4));
    // Green/alpha, row pair 0: eight narrow sprites a row of texels lower.
    EXPECT_EQ(ga[0], uv(4.5, 2.5));
    EXPECT_EQ(ga[3], xy(8, 2));
    EXPECT_EQ(ga[32], uv(8.5, 6.5));
    // 96 sprites: the last ends at the bottom right of the page.
    EXPECT_EQ(rb[383], xy(64, 32));
    EXPECT_EQ(ga[383], xy(64, 32));
}

// Only red, green, blue and alpha have reference sprites: any other source
// is refused and nothing is queued.
TEST_F(EnvEffects, ChannelModifyRefusesASourceWithoutReferenceSprites) {
    eRenderTarget t{};
    std::memset(static_cast<void *>(&t), 0, sizeof t);
    t.ScissorW = 64, t.ScissorH = 32, t.FrameWidth = 64;
    for (ChannelType src : {CHANNEL_ALL, CHANNEL_ALL_AND_ALPHA}) {
        EXPECT_EQ(eAttachChannelModify(&t, chain, 0, src, CHANNEL_ALPHA, nullptr, 0, 0, 0, 0, 0), 0) << src;
        // A current tag that is still the chain's own first tag means that not even the CLUT
        // upload was queued before the refusal.
        EXPECT_EQ(chain->CurrentDmaTag, &chain->BeginingDmaTag);
    }
    // The same call with a source that has sprites is accepted, so the refusals above come from
    // the source and not from the small target.
    EXPECT_EQ(eAttachChannelModify(&t, chain, 0, CHANNEL_GREEN, CHANNEL_ALPHA, nullptr, 0, 0, 0, 0, 0), 1);
    // Out of frame memory: 0.
    uint8_t *end = CurrentBufferEnd;
    // 200 bytes are fewer than the set-up block alone takes: a tag and 14 quadwords are 240 bytes.
    CurrentBufferEnd = CurrentBufferPos + 200;
    EXPECT_EQ(eAttachChannelModify(&t, chain, 0, CHANNEL_RED, CHANNEL_ALPHA, nullptr, 0, 0, 0, 0, 0), 0);
    CurrentBufferEnd = end;
}

TEST_F(EnvEffects, DepthIntoAlphaPacketLayout) {
    for (int sprites : {0, 8}) {
        diaNumSprites = sprites;
        // A sprite count of 0 selects the default of 64.
        const int n = sprites ? sprites : 64;
        eDmaChain *c = chain;
        c->Init();
        ASSERT_EQ(eAttachDepthIntoAlpha(c), 1);
        const uint64_t *q = First();
        // The count adds up from the parts walked below: 12 quadwords for the header and its 11
        // settings, 7 + 2n for each of the two passes, 21 for the clear and 40 for the copy. That
        // is 4n + 87, and the tag itself makes 4n + 88.
        EXPECT_EQ(q[0] & 0xFFFFFFFF, 0x20000000u | static_cast<uint32_t>(4 * n + 87));
        EXPECT_EQ(q[1], 0x10000000ull | uint64_t(0x50000000u | static_cast<uint32_t>(4 * n + 87)) << 32);
        EXPECT_EQ(q[2], 0x100000000000000Bull);
        // Pass 1 after the 11 settings.
        const uint64_t *pass1 = q + 2 * 13;
        EXPECT_EQ(pass1[0], 0x1000000000000005ull);
        EXPECT_EQ(pass1[3], 0x3Fu);
        // The pass draws into the frame as 16-bit pixels. Mask 0x3FFF covers red and the low three
        // bits of green, which together are the low byte of such a pixel, so the upper byte alone
        // is written.
        EXPECT_EQ(pass1[4], 0 | 8ull << 16 | 2ull << 24 | 0x3FFFull << 32);
        EXPECT_EQ(pass1[6],
                  224 * 32 | 8ull << 14 | 0x32ull << 20 | 9ull << 26 | 10ull << 30 | 1ull << 34 | 1ull << 35);
        EXPECT_EQ(pass1[8], 0x116u);
        EXPECT_EQ(pass1[12], static_cast<uint64_t>(n) | 1ull << 58 | 4ull << 60);
        // Sprite k = 1: u 16.5 .. 24.5, x 24 .. 32.
        EXPECT_EQ(pass1[18], uint64_t(16 * 16 + 8) | uint64_t(8) << 16);
        EXPECT_EQ(pass1[19], uint64_t(24 * 16));
        EXPECT_EQ(pass1[20], uint64_t(24 * 16 + 8) | uint64_t(512 * 16 + 8) << 16);
        EXPECT_EQ(pass1[21], uint64_t(32 * 16) | uint64_t(512 * 16) << 16);
        // The second pass goes on 64 pages further in both buffers: frame page 64, and texture
        // block 2048, since 64 x 32 = 2048.
        const uint64_t *pass2 = pass1 + 2 * (7 + 2 * n);
        EXPECT_EQ(pass2[3], 0x0Fu);
        EXPECT_EQ(pass2[4] & 0x1FF, 64u);
        EXPECT_EQ(pass2[6] & 0x3FFF, uint64_t(224 * 32 + 2048));
        const uint64_t *clear = pass2 + 2 * (7 + 2 * n);
        // The frame is now the displayed one at page 112. Its mask protects the 24 colour bits, so
        // the clear can change nothing but alpha.
        EXPECT_EQ(clear[2], 112 | 8ull << 16 | 0x00FFFFFFull << 32);
        EXPECT_EQ(clear[6], 0xFEull << 24 | 0x3F800000ull << 32);
        const uint64_t *copy = clear + 2 * (4 + 17);
        EXPECT_EQ(copy[4], 224 | 0x31ull << 24 | 1ull << 32);
        // Depth testing is on and passes where the incoming depth is greater than or equal to the
        // stored one. The copy sprites are drawn at depth 0xFFFF, so a pixel whose stored depth is
        // above that fails the test and keeps the cleared alpha. Depth writes are off, see bit 32
        // of copy[4].
        EXPECT_EQ(copy[6], 0x50000u);
        EXPECT_EQ(copy[14], 0x4400000000008010ull);
        EXPECT_EQ(copy[16 + 4 * 15 + 3], uint64_t(512 * 16) | uint64_t(512 * 16) << 16 | 0xFFFFull << 32);
        // The whole packet: (4n + 88) quadwords, the chain's tag after it.
        EXPECT_EQ(reinterpret_cast<const uint64_t *>(c->CurrentDmaTag), q);
        EXPECT_EQ(copy + 2 * 40, q + 2 * (4 * n + 88));
    }
    diaNumSprites = 0;
}

TEST_F(EnvEffects, DepthIndexMappings) {
    // The index goes into bits 12 to 19 of the float's bit pattern: 0xAB << 12 is 0xAB000. Just
    // the low eight bits count, which is why 256 acts as 0 and -1 as 255.
    EXPECT_EQ(std::bit_cast<uint32_t>(MapPaletteIndexToScreenZ(0)), 0x40000010u);
    EXPECT_EQ(std::bit_cast<uint32_t>(MapPaletteIndexToScreenZ(0xAB)), 0x400AB010u);
    EXPECT_EQ(MapPaletteIndexToScreenZ(256), MapPaletteIndexToScreenZ(0));
    EXPECT_EQ(MapPaletteIndexToScreenZ(-1), MapPaletteIndexToScreenZ(255));
    // The projection maps near to 4 and far to the first range value.
    const float za = std::bit_cast<float>(0x40000010u);
    EXPECT_NEAR(MapScreenZToViewZ(0.5f, 1000.0f, 4.0f), 0.5f, 1e-4f);
    EXPECT_NEAR(MapScreenZToViewZ(0.5f, 1000.0f, za), 1000.0f, 0.5f);
    // Larger screen depths are nearer.
    EXPECT_LT(MapScreenZToViewZ(0.5f, 1000.0f, MapPaletteIndexToScreenZ(200)),
              MapScreenZToViewZ(0.5f, 1000.0f, MapPaletteIndexToScreenZ(10)));
}

// ---- fog

float BitPowerOf(float t, float power) {
    // An approximate power that scales the float's bit pattern around that of 1.0, which is
    // 1065353216. With t 0.25 and power 0.5 the bits come to 1056964608, exactly 0.5. The fog
    // tests need this same arithmetic, as a true pow would truncate to other alphas.
    const float bits = static_cast<float>(std::bit_cast<uint32_t>(t));
    return std::bit_cast<float>(static_cast<int>(bits * power + 1065353216.0f * (1.0f - power)));
}

TEST_F(EnvEffects, FogPaletteModes) {
    View *p1 = View::GetView(EVIEW_PLAYER1);
    unsigned int palette[256];
    const auto at = [&](int linear_index) {
        // Searches for the CLUT position that holds a linear index, so the checks below can be
        // written in linear order.
        for (int p = 0; p < 256; ++p)
            if (Linear(p) == linear_index)
                return palette[p];
        return 0u;
    };
    // Mode 0: from `end` on exactly int(P); below `start` the power of 0.01.
    CreateFogPalette(p1, palette, 3, 0x00102030u, 0.5f, 40.0f, 200.0f);
    // The intensity 0.5 is scaled by 128, which gives the peak alpha of 64. Mode 0 runs the other
    // way round, so depth step i is found at linear index 255 - i.
    for (int i = 200; i < 256; ++i)
        ASSERT_EQ(at(255 - i), 64u << 24 | 0x102030u) << i;
    const unsigned int low = static_cast<unsigned int>(static_cast<int>(BitPowerOf(0.01f, FogPower) * 64.0f));
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(at(255 - i), low << 24 | 0x102030u) << i;
    const float t = (120.0f - 40.0f) / 160.0f;
    EXPECT_EQ(Alpha(at(255 - 120)),
              static_cast<unsigned int>(static_cast<int>(BitPowerOf(t, FogPower) * 64.0f)));
    EXPECT_LT(Alpha(at(255 - 100)), Alpha(at(255 - 150)));

    struct Case {
        int Mode, Index;
        unsigned int Entry;
    };
    // Start is 40 and end 200, so index 120 is half way: in mode 1 that is 0.5 x 64 = 32. Mode 5
    // is called with the two swapped, and there (120 - 40) / 160 x 4 = 2 is clamped to 1 and gives
    // the full 64.
    const Case cases[] = {
        {1, 10, 64u << 24},              // below start: f 1, black
        {1, 120, 32u << 24},             // half way
        {1, 230, 0},                     // above end
        {2, 77, 128u << 24 | 0x4D4D4Du}, // grey ramp
        {3, 255, 0x80000080u},           // the markers
        {3, 0, 0x80000080u},             //
        {3, 100, 0},                     //
        {4, 39, 64u << 24 | 0x102030u},  // below start
        {4, 40, 0x102030u},              //
        {5, 120, 64u << 24 | 0x102030u}, // start above end below: set per case
        {5, 30, 0x102030u},              // outside the range
    };
    for (const Case &c : cases) {
        FogMode1 = c.Mode;
        if (c.Mode == 5)
            CreateFogPalette(p1, palette, 0, 0x00102030u, 0.5f, 200.0f, 40.0f);
        else
            CreateFogPalette(p1, palette, 0, 0x00102030u, 0.5f, 40.0f, 200.0f);
        // Mode 1 is stored reversed like mode 0, while the other modes here use the index as it
        // stands.
        const int linear_index = c.Mode == 1 ? 255 - c.Index : c.Index;
        EXPECT_EQ(at(linear_index), c.Entry) << "mode " << c.Mode << " index " << c.Index;
    }
    // Mode 5 ramps with headpower: (i - lo) / range x 4, clamped at 1.
    CreateFogPalette(p1, palette, 0, 0x00102030u, 0.5f, 200.0f, 40.0f);
    // FogMode1 is still 5 here, left by the last case of the table, so a case added after it would
    // change what this checks. Index 60 gives 20 / 160 x 4 = 0.5, which makes an alpha of 32.
    EXPECT_EQ(Alpha(at(60)), static_cast<unsigned int>(static_cast<int>(20.0f / 160.0f * 4.0f * 64.0f)));
    FogMode1 = 0;
    // Other views take FogMode2; null view or palette: nothing.
    FogMode2 = 2;
    CreateFogPalette(View::GetView(EVIEW_PLAYER2), palette, 0, 0, 1.0f, 0.0f, 255.0f);
    EXPECT_EQ(at(9), 128u << 24 | 0x090909u);
    FogMode2 = 0;
    palette[0] = 7;
    CreateFogPalette(nullptr, palette, 0, 0, 1.0f, 0.0f, 255.0f);
    EXPECT_EQ(palette[0], 7u);
}

TEST_F(EnvEffects, FogAtDistantFallsOffFromTheReferencePoint) {
    View *p1 = View::GetView(EVIEW_PLAYER1);
    // No falloff: full fog everywhere.
    EXPECT_EQ(eFogAtDistant(0, 0, 256, 224, 0, p1), 128);
    EXPECT_EQ(eFogAtDistant(500, 400, 256, 224, 0x4000, p1), 128);
    FogInfo &fog = FogQuery::mFogInfo;
    fog.FogFalloff = 0.5f, fog.FogFalloffX = 1.0f, fog.FogFalloffY = 2.0f;
    // d = 0 at the reference point is not below FogInner 0.
    EXPECT_EQ(eFogAtDistant(100, 50, 100, 50, 0, p1), 128);
    // dx 40, dy 10: a = 20, b = 40, d = 40 + 5 = 45; 128 - 22.
    EXPECT_EQ(eFogAtDistant(140, 60, 100, 50, 0, p1), 106);
    // Far away clamps at 0.
    EXPECT_EQ(eFogAtDistant(511, 447, 0, 0, 0, p1), 0);
    // A quarter turn about the target's centre (256, 224): (300, 224) goes
    // to (256, 268), which is the reference point.
    EXPECT_NEAR(eFogAtDistant(300, 224, 256, 268, 0x4000, p1), 128, 1);
    EXPECT_LT(eFogAtDistant(300, 224, 256, 268, 0, p1), 100);
    // Inside the inner radius the fog stays full: the distance of 45 worked out above is below 50,
    // so the same point now gives 128 where it gave 106.
    FogInner = 50;
    EXPECT_EQ(eFogAtDistant(140, 60, 100, 50, 0, p1), 128);
    FogInner = 0;
}

TEST_F(EnvEffects, FogMeshOfOneCellAndOfEightByEight) {
    View *p1 = View::GetView(EVIEW_PLAYER1);
    targets[0].ScissorX = 0, targets[0].ScissorY = 16, targets[0].ScissorW = 512, targets[0].ScissorH = 416;
    FogMeshResX = FogMeshResY = 1;
    // The buffer is larger than needed and filled with a marker, so that a write past the 24 words
    // of one cell shows at mesh[24].
    std::vector<uint64_t> mesh(2 * 64, 0xDEAD);
    auto *end = eBuildFogMesh(256, 224, 0, reinterpret_cast<unsigned int *>(mesh.data()), p1, DISTANT_FOG);
    // Four vertices, three writes each.
    EXPECT_EQ(reinterpret_cast<uint64_t *>(end) - mesh.data(), 2 * 12);
    const int xs[4] = {0, 512, 0, 512}, ys[4] = {16, 16, 432, 432};
    for (int v = 0; v < 4; ++v) {
        const uint64_t *w = mesh.data() + 6 * v;
        // The texture coordinate carries a half texel (the 8 in 12.4 fixed point) and the screen
        // position does not. The rows run from ScissorY 16 to 16 + 416 = 432.
        EXPECT_EQ(w[0], uint64_t(xs[v] * 16 + 8) | uint64_t(ys[v] * 16 + 8) << 16) << v;
        EXPECT_EQ(w[1], 0x03u);
        EXPECT_EQ(w[2], 0x3F80000080808080ull) << v;
        EXPECT_EQ(w[3], 0x01u);
        EXPECT_EQ(w[4], uint64_t(xs[v] * 16) | uint64_t(ys[v] * 16) << 16);
        // The first two vertices of a triangle strip are sent without a drawing kick. The two
        // below them complete one triangle each.
        EXPECT_EQ(w[5], v < 2 ? 0x0Du : 0x05u) << "XYZ3 for the top pair only";
    }
    EXPECT_EQ(mesh[24], 0xDEADu);
    FogMeshResX = FogMeshResY = 8;
    // A row of 8 cells has 9 pairs of vertices with three writes to a vertex, which is 54
    // quadwords, and 8 rows make 432. The single cell above follows the same rule: 6 x 1 x 2 = 12.
    EXPECT_EQ(FogMeshQuadwords(8, 8), 6u * 8 * 9);
}

TEST_F(EnvEffects, FogPassPacketForTheActivePlayerView) {
    View::GetView(EVIEW_PLAYER2)->Active = 0;
    Player1Camera.GetCurrentKey().FieldOfView = 0x4000;
    Player1Camera.GetCurrentKey().Direction = bVector3(0.0f, 0.0f, 1.0f);
    ASSERT_EQ(eAttachFog(chain, 0x10000, DISTANT_FOG), 1);
    const uint64_t *upload = First();
    EXPECT_EQ(upload[4] >> 32 & 0x3FFF, 0x100u);
    const uint64_t *q = At(upload[16]);
    EXPECT_EQ(q[0] & 0xFFFFFFFF, 0x3000000Eu);
    // The view's draw context is not copied into the packet. A reference tag points at its 14
    // quadwords, so that memory has to stay valid until the chain has been sent.
    EXPECT_EQ(q[0] >> 32, Host::Dma::ToBus(contexts[0]));
    EXPECT_EQ(q[1], 0x10000000ull | 0x5000000Eull << 32);
    const uint32_t n = 6 * 8 * 9;
    EXPECT_EQ(q[2] & 0xFFFFFFFF, 0x10000000u | (n + 10));
    EXPECT_EQ(q[4], (n + 9) | 1ull << 15 | 1ull << 60);
    // The texture is the displayed frame at page 112, read in format 0x1B, which takes the alpha
    // byte of a 32-bit pixel as a palette index. That is the byte eAttachDepthIntoAlpha fills with
    // depth, so its packet has to come before this one.
    EXPECT_EQ(q[6], 112 * 32 | 8ull << 14 | 0x1Bull << 20 | 9ull << 26 | 9ull << 30 | 1ull << 34 |
                        0x100ull << 37 | 2ull << 61);
    EXPECT_EQ(q[8], 0x61u);
    EXPECT_EQ(q[12], 0x0000008000000044ull);
    EXPECT_EQ(q[20], 0x15Cu);
    EXPECT_EQ(q[22], 0x3F80000080808080ull);
    EXPECT_EQ(q[24], 8u | 8ull << 16);
    // No falloff without fog: every vertex alpha is 128.
    EXPECT_EQ(q[26], 0x3F80000080808080ull);
    EXPECT_EQ(reinterpret_cast<const uint64_t *>(chain->CurrentDmaTag), q + 2);
    // Switched off the pass stops.
    DrawDistantFog = 0;
    EXPECT_EQ(eAttachFog(chain, 0x10000, DISTANT_FOG), 0);
    DrawDistantFog = 1;
    // No active player view: nothing, done.
    View::GetView(EVIEW_PLAYER1)->Active = 0;
    const sDmaSrcTag *tag = chain->CurrentDmaTag;
    // With no view to draw, the pass reports 1 and queues nothing. The 0 above is kept for the
    // pass being switched off.
    EXPECT_EQ(eAttachFog(chain, 0x10000, DISTANT_FOG), 1);
    EXPECT_EQ(chain->CurrentDmaTag, tag);
}

TEST_F(EnvEffects, RainDropColourFollowsTheAmount) {
    View *p1 = View::GetView(EVIEW_PLAYER1);
    RainDrop(p1, 10.0f, 20.0f, 0.0f, 0.5f);
    EXPECT_EQ(DropCol, 0x80808080u);
    RainDrop(p1, 10.0f, 20.0f, 1.0f, 0.5f);
    EXPECT_EQ(DropCol, 0x90909090u);
    // Zeroed so that a write to the colour by the next call would show.
    DropCol = 0;
    RainDrop(p1, 10.0f, 20.0f, 1.0f, 0.0f);
    EXPECT_EQ(DropCol, 0u) << "a drop of size 0 is not drawn";
}

// ---- post effects

TEST_F(EnvEffects, FocusPalettes) {
    View *p1 = View::GetView(EVIEW_PLAYER1);
    unsigned int palette[256];
    // The camera is fresh and both overrides are zero, so there is no focus to build a palette
    // from, and the depth of field pass then leaves the chain untouched.
    EXPECT_EQ(CreateFocusPalette(p1, palette), 0) << "no focus values";
    EXPECT_EQ(eAttachDepthOfField(chain, 0x40000, 0x10000), 0);
    EXPECT_EQ(chain->CurrentDmaTag, &chain->BeginingDmaTag);
    // Depth of field over the whole depth range: in focus everywhere but
    // the transition slots, clipped at both ends.
    Player1Camera.GetCurrentKey().FocalDistance = 500.0f;
    Player1Camera.GetCurrentKey().DepthOfField = 1.0e6f;
    ASSERT_EQ(CreateFocusPalette(p1, palette), 1);
    unsigned int linear[256];
    for (int p = 0; p < 256; ++p)
        linear[Linear(p)] = palette[p];
    // slotStart 0, slotEnd 255: transition slots fall outside 0..255.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(linear[i], 0x808080u) << i;
    // A narrow focus: out of focus far and near, in focus around f.
    Player1Camera.GetCurrentKey().FocalDistance = 10.0f;
    Player1Camera.GetCurrentKey().DepthOfField = 2.0f;
    // Zero leaves the override off, so the camera's values above are the ones used.
    FocalDistance = 0.0f;
    ASSERT_EQ(CreateFocusPalette(p1, palette), 1);
    for (int p = 0; p < 256; ++p)
        linear[Linear(p)] = palette[p];
    EXPECT_EQ(Alpha(linear[0]), 128u);
    EXPECT_EQ(Alpha(linear[255]), 128u);
    int in_focus = 0, ramp = 0;
    for (int i = 0; i < 256; ++i) {
        in_focus += Alpha(linear[i]) == 0;
        ramp += Alpha(linear[i]) > 0 && Alpha(linear[i]) < 128;
    }
    EXPECT_GT(in_focus, 0);
    // Two transitions, one at either side of the focus range, with 23 partly blurred entries each.
    EXPECT_EQ(ramp, 2 * 23);
    // In focus where the index stands for a view depth within f +- d / 2.
    for (int i = 1; i < 255; ++i)
        if (Alpha(linear[i]) == 0) {
            // Focus 10 with a depth of field of 2 covers view depths 9 to 11. The limits are wider
            // because neighbouring palette indices stand for depths some way apart.
            const float v = MapScreenZToViewZ(0.5f, 1000.0f, MapPaletteIndexToScreenZ(i));
            EXPECT_GT(v, 8.0f) << i;
            EXPECT_LT(v, 12.5f) << i;
        }
    // The overrides win over the camera.
    DepthOfField = 1.0e6f;
    ASSERT_EQ(CreateFocusPalette(p1, palette), 1);
    // The camera still asks for the narrow focus, in which entry 0 had alpha 128. Alpha 0 here
    // shows that the override was used.
    EXPECT_EQ(Alpha(palette[0]), 0u);
    EXPECT_EQ(CreateFocusPalette(nullptr, palette), 0);
    EXPECT_EQ(CreateFocusPalette(p1, nullptr), 0);
}

TEST_F(EnvEffects, SmearAlphaScaleBySpeed) {
    EXPECT_EQ(SmearAlphaScaleOf(0.0f), 0.0f);
    EXPECT_EQ(SmearAlphaScaleOf(10.0f), 0.0f);
    // Speed 25 is half way between 10 and 40, so 0.5 x 1.2 = 0.6. At 40 the product would be 1.2,
    // and the result is held at 1.
    EXPECT_FLOAT_EQ(SmearAlphaScaleOf(25.0f), 0.5f * 1.2f);
    EXPECT_EQ(SmearAlphaScaleOf(40.0f), 1.0f);
    EXPECT_EQ(SmearAlphaScaleOf(80.0f), 1.0f);
    // A value other than zero replaces the result worked out from the speed, and zero turns that
    // off again.
    SmearAlphaScale = 0.25f;
    EXPECT_EQ(SmearAlphaScaleOf(40.0f), 0.25f);
    SmearAlphaScale = 0.0f;
}

TEST_F(EnvEffects, SmearNitrousRampsOverFrames) {
    View *p1 = View::GetView(EVIEW_PLAYER1);
    View::GetView(EVIEW_PLAYER2)->Active = 0;
    ASSERT_TRUE(p1->AttachGameCameraMover(&movers[0]));
    // Both counters are globals that carry over from frame to frame, so the ramp has to start from
    // known values.
    NOSfade[0] = NOStime[0] = 0;
    movers[0].Anchor.mIsNosEngaged = true;
    std::vector<int> times, fades;
    for (int frame = 0; frame < 4; ++frame) {
        chain->Init();
        ASSERT_EQ(eAttachSmear2(chain, 0x10000, 1.0f), 1);
        times.push_back(NOStime[0]);
        fades.push_back(NOSfade[0]);
    }
    // The counter rises by 2 a frame and stops at 5, so 2, 4, 5, 5. After release it falls by 1 a
    // frame, which takes five frames to reach 0.
    EXPECT_EQ(times, (std::vector<int>{2, 4, 5, 5}));
    EXPECT_EQ(fades, (std::vector<int>{1, 1, 3, 3}));
    EXPECT_EQ(SmearSubStageEnable[0][4], 1);
    EXPECT_EQ(SmearAlphas[0][4], 8.0f);
    EXPECT_EQ(SmearAlphas[0][5], 4.0f);
    movers[0].Anchor.mIsNosEngaged = false;
    times.clear();
    for (int frame = 0; frame < 6; ++frame) {
        chain->Init();
        eAttachSmear2(chain, 0x10000, 1.0f);
        times.push_back(NOStime[0]);
        if (frame < 4) {
            EXPECT_EQ(SmearSubStageEnable[0][5], 1) << "passes 4 and 5 stay on while falling";
        }
    }
    EXPECT_EQ(times, (std::vector<int>{4, 3, 2, 1, 0, 0}));
    EXPECT_EQ(NOSfade[0], 0);
    EXPECT_EQ(SmearSubStageEnable[0][4], 0);
    EXPECT_FLOAT_EQ(SmearAlphas[0][4], 0.0f);
    // Disabled or during a cinematic nothing is done.
    DrawSmear = 0;
    EXPECT_EQ(eAttachSmear2(chain, 0x10000, 1.0f), 0);
    DrawSmear = 1;
    // The fall has left the pass strengths at zero in a global table, so their full values are put
    // back for later tests.
    SmearAlphas[0][4] = 8, SmearAlphas[0][5] = 4;
}

// The tags of a chain as the DMA would follow them, up to its last tag.
std::vector<const uint64_t *> Walk(const eDmaChain *chain) {
    std::vector<const uint64_t *> tags;
    const uint64_t *t = reinterpret_cast<const uint64_t *>(&chain->BeginingDmaTag);
    // The guard ends the walk on a chain that loops back on itself.
    for (int guard = 0; t && guard < 100000; ++guard) {
        tags.push_back(t);
        // The current tag belongs to the chain, but nothing has been linked after it yet, so its
        // address must not be followed.
        if (reinterpret_cast<const sDmaSrcTag *>(t) == chain->CurrentDmaTag)
            break;
        // How to reach the next tag depends on the id. A next tag (2) names its address. Reference
        // tags (3 and 4) have their data elsewhere, so the next tag is one quadword on. A count
        // tag (1) is followed by its own data, which has to be skipped: with 6 quadwords that is 2
        // + 12 words.
        const uint64_t id = t[0] >> 28 & 7, qwc = t[0] & 0xFFFF;
        if (id == 2)
            t = EnvEffects::At(t[0]);
        else if (id == 3 || id == 4)
            t += 2;
        else if (id == 1)
            t += 2 + 2 * qwc;
        else
            break;
    }
    return tags;
}

// The smear draw passes in a chain: the RGBAQ alpha of each and the left
// edge of its screen rectangle (12.4, without the drawing offset).
struct SmearRead {
    std::vector<int> Alphas;
    std::vector<int> X0;
};

SmearRead ReadSmear(const eDmaChain *chain) {
    SmearRead r;
    // A smear pass is told apart by its shape: a reference to a 14-quadword draw context, then a
    // tag with 74 quadwords whose primitive setting is 0x15E. A fog pass has the same reference
    // but 0x15C at that word.
    for (const uint64_t *t : Walk(chain))
        if ((t[0] >> 28 & 7) == 3 && (t[0] & 0xFFFF) == 14 && (t[2] & 0xFFFF) == 74 && t[20] == 0x15E) {
            r.Alphas.push_back(static_cast<int>(t[22] >> 24 & 0xFF));
            r.X0.push_back(static_cast<int>(t[26] & 0xFFFF) - 1024 * 16);
        }
    return r;
}

TEST_F(EnvEffects, SmearAlphaAtSpeedsAndSplitScreenHalving) {
    View::GetView(EVIEW_PLAYER2)->Active = 0;
    // An unturned camera: its velocity is already in camera axes.
    struct Unturned {
        // The destructor puts the matrix back even when an ASSERT leaves the test early.
        Unturned() : kept(Player1Camera.CurrentKey.Matrix) {
            Player1Camera.CurrentKey.Matrix = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0),
                                                       bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
        }
        ~Unturned() { Player1Camera.CurrentKey.Matrix = kept; }
        bMatrix4 kept;
    } unturned;
    const auto passes = [&](float speed) {
        chain->Init();
        Player1Camera.VelocityKey.Position = bVector3(0.0f, 0.0f, speed);
        EXPECT_EQ(eAttachSmear2(chain, 0x10000, 1.0f), 1);
        return ReadSmear(chain);
    };
    const SmearRead slow = passes(10.0f), mid = passes(25.0f), fast = passes(40.0f);
    ASSERT_EQ(fast.Alphas.size(), 4u) << "passes 4 and 5 are off without nitrous";
    EXPECT_EQ(slow.Alphas, (std::vector<int>{0, 0, 0, 0}));
    // Full strength is 25, as the fast run shows, and speed 25 scales it by the 0.6 of the speed
    // curve.
    EXPECT_EQ(mid.Alphas, (std::vector<int>{15, 15, 15, 15})); // 25 x 0.6
    EXPECT_EQ(fast.Alphas, (std::vector<int>{25, 25, 25, 25}));
    // Moving straight ahead (n.z 1): x0 = 0 - int(16 x -1 x f), f = -d x 2.
    for (size_t k = 0; k < fast.X0.size(); ++k)
        EXPECT_EQ(fast.X0[k], -static_cast<int>(32.0f * SmearDistances[0][k])) << k;
    // The view mode is restored before the next ASSERT can leave the test. Split screen halves the
    // shift, so the factor below is 16 where it was 32.
    const int saved = ViewMode::CurrentViewMode;
    ViewMode::CurrentViewMode = EVIEWMODE_TWOH;
    const SmearRead split = passes(40.0f);
    ViewMode::CurrentViewMode = saved;
    ASSERT_EQ(split.X0.size(), 4u);
    for (size_t k = 0; k < split.X0.size(); ++k)
        EXPECT_EQ(split.X0[k], -static_cast<int>(16.0f * SmearDistances[0][k])) << k;
}

// Face pixelation on a target under 32 lines would divide by zero: it is
// skipped.
TEST_F(EnvEffects, PixelationSkipsATargetUnderThirtyTwoLines) {
    View *p1 = View::GetView(EVIEW_PLAYER1);
    FacePixelation face(p1);
    p1->mFacePixelation = &face;
    FacePixelation::mPixelationOn = 1;
    FacePixelation::mWidth = FacePixelation::mHeight = 32.0f;
    // Targets of the table: their texture descriptions are found by index.
    eRenderTarget &t = RenderTargets[TARGET_PLAYER1], &small = RenderTargets[TARGET_SIXTYFOURTH_32];
    // Both are entries of the global table, so they are saved whole and written back at the end of
    // the test.
    const eRenderTarget saved_t = t, saved_small = small;
    MainDraw0Context = &RenderTargets[TARGET_FRAMEBUFFER0];
    t = targets[0];
    // The copy above brought the ID of targets[0] with it, which is zero, so the table place has
    // to be set afterwards.
    t.ID = TARGET_PLAYER1;
    small.ScissorW = 64, small.ScissorH = 56;
    p1->SetRenderTarget(&t);
    // The skip is checked twice: the chain must not move, and no frame memory may be taken. With
    // 16 lines, a whole-number division by 32 would give 0.
    const uint8_t *before = CurrentBufferPos;
    t.ScissorH = 16;
    eAttachPIXELATE(p1, chain, chain);
    EXPECT_EQ(chain->CurrentDmaTag, &chain->BeginingDmaTag);
    EXPECT_EQ(CurrentBufferPos, before);
    // A full target draws its quad (frame memory is taken for it).
    t.ScissorH = 448;
    eAttachPIXELATE(p1, chain, chain);
    EXPECT_NE(CurrentBufferPos, before);
    t = saved_t, small = saved_small;
    FacePixelation::mPixelationOn = 0;
    // face is a local object, so the view must drop its pointer before the test returns.
    p1->mFacePixelation = nullptr;
}

} // namespace
