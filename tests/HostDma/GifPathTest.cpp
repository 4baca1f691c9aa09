// The GIF's three paths: path 3 gated by MSKPATH3, GIF_MODE and FLUSHA,
// paths taking turns at packet ends, path 3 drained when the VIF1 chain
// ends, and every tag bounded by the transfer its data starts in.

#include "DmaTestSupport.hpp"

#include "Host/gs/Gif.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/vu/VuPrograms.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace DmaTest;
using namespace Host::Gs;

constexpr uint32_t MASK_PATH3 = 0x06008000, UNMASK_PATH3 = 0x06000000, FLUSHA = 0x13000000;

uint64_t Xy(uint32_t x, uint32_t y) {
    return (x * 16) | uint64_t(y * 16) << 16;
}

// Quadwords of a GIF packet: A+D writes under one tag.
std::vector<uint64_t> AdPacket(std::initializer_list<std::pair<uint32_t, uint64_t>> writes, bool eop = true) {
    std::vector<uint64_t> q = {writes.size() | uint64_t(eop) << 15 | 1ull << 60, 0xE};
    for (auto &w : writes) {
        q.push_back(w.second);
        q.push_back(w.first);
    }
    return q;
}

std::vector<uint64_t> SpritePacket(uint32_t x, uint32_t colour) {
    return AdPacket(
        {{REG_PRIM, PRIM_SPRITE}, {REG_RGBAQ, colour}, {REG_XYZ2, Xy(x, 0)}, {REG_XYZ2, Xy(x + 2, 2)}});
}

void Quadwords(Chain &c, const std::vector<uint64_t> &q) {
    for (uint64_t v : q) {
        c.Word(static_cast<uint32_t>(v));
        c.Word(static_cast<uint32_t>(v >> 32));
    }
}

// A DIRECT of the packet in its own CNT tag.
void Direct(Chain &c, const std::vector<uint64_t> &q, uint32_t vif0 = 0) {
    uint32_t qw = static_cast<uint32_t>(q.size() / 2);
    c.Tag(CNT, qw, 0, vif0, 0x50000000u | qw);
    Quadwords(c, q);
}

void SetUpFrame() {
    Reset();
    Chain c(64);
    c.Tag(END, 5, 0, 0, 0x50000005);
    Quadwords(c, AdPacket({{REG_FRAME_1, 1ull << 16},
                           {REG_SCISSOR_1, 63ull << 16 | 63ull << 48},
                           {REG_TEST_1, 0x30000},
                           {REG_ZBUF_1, 1ull << 32}}));
    Send(1, c);
    ASSERT_TRUE(Sync(1));
}

uint32_t At(uint32_t x, uint32_t y) {
    return Memory().Read(LayoutOf(PSMCT32), 0, 1, x, y);
}

// A GIF chain of `n` sprite packets at x = 8k, colour k + 1.
void SendTextureChain(Chain &c, int n) {
    for (int k = 0; k < n; ++k) {
        std::vector<uint64_t> p = SpritePacket(8 * k, 0x80000000u | (k + 1));
        c.Tag(CNT, static_cast<uint32_t>(p.size() / 2), 0);
        Quadwords(c, p);
    }
    c.Tag(END, 0, 0);
    Send(2, c, 0, false);
}

struct Checkpoints {
    std::atomic<int> Calls{0};
    uint64_t Primitives[8] = {};
};

int Record(int cause, void *arg) {
    auto *k = static_cast<Checkpoints *>(arg);
    int i = k->Calls++;
    if (i < 8)
        k->Primitives[i] = PrimitivesDrawn();
    Host::Hw::Write32(Host::Hw::VIF1_FBRST, 8);
    return cause;
}

class GifPath : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpFrame();
        mHandler = KernelAddIntcHandler(KERNEL_INTC_VIF1, Record, &mSeen);
        KernelEnableIntc(KERNEL_INTC_VIF1);
    }
    void TearDown() override {
        KernelDisableIntc(KERNEL_INTC_VIF1);
        KernelRemoveIntcHandler(KERNEL_INTC_VIF1, mHandler);
    }
    void RunVif1(Chain &c) {
        Send(1, c);
        ASSERT_TRUE(Sync(1));
        ASSERT_TRUE(Host::Dma::WaitUntilQuiet(2000));
    }
    Checkpoints mSeen;
    int mHandler = -1;
};

TEST_F(GifPath, EachUnmaskLetsPathThreeSendOnePacket) {
    Chain mask(16);
    mask.Tag(END, 0, 0, MASK_PATH3, 0);
    RunVif1(mask);
    uint64_t before = PrimitivesDrawn();
    Chain textures(256);
    SendTextureChain(textures, 3);
    EXPECT_EQ(PrimitivesDrawn(), before);
    EXPECT_EQ(sceDmaSync(sceDmaGetChan(2), 1, 0), 1);
    // Two gates, each followed by an interrupt to look; the third packet is
    // left for the end of the chain.
    Chain gates(128);
    for (int g = 0; g < 2; ++g) {
        gates.Tag(CNT, 1, 0, FLUSHA, UNMASK_PATH3);
        gates.Quadword(0, 0, 0, MASK_PATH3);
        gates.Tag(CNT, 0, 0, 0, IRQ);
    }
    gates.Tag(END, 0, 0);
    testing::internal::CaptureStderr();
    RunVif1(gates);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(mSeen.Calls, 2);
    EXPECT_EQ(mSeen.Primitives[0], before + 1);
    EXPECT_EQ(mSeen.Primitives[1], before + 2);
    EXPECT_EQ(PrimitivesDrawn(), before + 3);
    EXPECT_NE(err.find("path 3 still held 5 quadwords when the VIF1 transfer ended; drained"),
              std::string::npos)
        << err;
    EXPECT_EQ(At(17, 1), 0x80000003u);
    EXPECT_EQ(sceDmaSync(sceDmaGetChan(2), 1, 0), 0);
}

TEST_F(GifPath, FlushaLetsAnUnmaskedPathThreeRunDry) {
    Chain mask(16);
    mask.Tag(END, 0, 0, MASK_PATH3, 0);
    RunVif1(mask);
    uint64_t before = PrimitivesDrawn();
    Chain textures(256);
    SendTextureChain(textures, 3);
    Chain c(64);
    c.Tag(CNT, 0, 0, UNMASK_PATH3, IRQ); // one packet, then look
    c.Tag(CNT, 0, 0, FLUSHA, IRQ);       // the rest, then look
    c.Tag(END, 0, 0);
    testing::internal::CaptureStderr();
    RunVif1(c);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(mSeen.Calls, 2);
    EXPECT_EQ(mSeen.Primitives[0], before + 1);
    EXPECT_EQ(mSeen.Primitives[1], before + 3);
    EXPECT_EQ(err.find("drained"), std::string::npos) << err;
}

TEST_F(GifPath, GifModeMasksPathThreeUntilWrittenAgain) {
    uint64_t before = PrimitivesDrawn();
    Host::Hw::Write32(Host::Hw::GIF_MODE, 1 | 4);
    EXPECT_EQ(Host::Hw::Read32(Host::Hw::GIF_STAT) & 5, 5u);
    Chain textures(256);
    SendTextureChain(textures, 2);
    EXPECT_EQ(PrimitivesDrawn(), before);
    Host::Hw::Write32(Host::Hw::GIF_MODE, 4);
    EXPECT_EQ(PrimitivesDrawn(), before + 2);
    EXPECT_EQ(sceDmaSync(sceDmaGetChan(2), 1, 0), 0);
    // Unmasked from the start, a texture chain goes at once.
    Chain more(256);
    SendTextureChain(more, 1);
    EXPECT_EQ(PrimitivesDrawn(), before + 3);
}

TEST_F(GifPath, PathThreeTakesItsTurnAtTheEndOfOtherPackets) {
    Chain mask(16);
    mask.Tag(END, 0, 0, MASK_PATH3, 0);
    RunVif1(mask);
    Chain textures(256);
    SendTextureChain(textures, 3); // draws at x 0, 8, 16
    // A path-2 packet spanning two DIRECTs holds path 3 off until it ends.
    std::vector<uint64_t> first =
        AdPacket({{REG_PRIM, PRIM_SPRITE}, {REG_RGBAQ, 0x80FF0000}, {REG_XYZ2, Xy(0, 20)}}, false);
    first.push_back(1 | 1ull << 15 | 1ull << 60);
    first.push_back(0xE); // the last tag of this DIRECT: one A+D in the next
    std::vector<uint64_t> second = {Xy(30, 30), REG_XYZ2};
    std::vector<uint64_t> third = SpritePacket(40, 0x80000077);
    uint64_t before = PrimitivesDrawn();
    Chain c(128);
    c.Tag(CNT, 0, 0, UNMASK_PATH3, IRQ); // path 3: one packet
    Direct(c, first);
    c.Tag(CNT, 0, 0, 0, IRQ); // path 2 is inside its packet: path 3 waits
    Direct(c, second);        // the packet ends: path 3 gets its turn
    c.Tag(CNT, 0, 0, MASK_PATH3, IRQ);
    Direct(c, third);
    c.Tag(END, 0, 0);
    testing::internal::CaptureStderr();
    RunVif1(c);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(mSeen.Calls, 3);
    EXPECT_EQ(mSeen.Primitives[0], before + 1);
    EXPECT_EQ(mSeen.Primitives[1], before + 1);
    EXPECT_EQ(mSeen.Primitives[2], before + 3); // the path-2 sprite, then path 3's second
    EXPECT_EQ(At(20, 25), 0x80FF0000u);         // the path-2 sprite from (0, 20) to (30, 30)
    EXPECT_EQ(At(41, 1), 0x80000077u);
}

TEST_F(GifPath, ATagRunningPastItsDirectIsRefusedAndTheRestDropped) {
    uint64_t before = PrimitivesDrawn();
    // The tag says 5 quadwords, the DIRECT holds 3: none of it is drawn.
    std::vector<uint64_t> bad = SpritePacket(0, 0x800000AA);
    bad.resize(8);
    bad[0] = 5 | 1ull << 15 | 1ull << 60;
    // A tag at the end of a DIRECT takes its data from the next one.
    std::vector<uint64_t> head = AdPacket({{REG_PRIM, PRIM_SPRITE}}, false);
    head.push_back(1 | 1ull << 15 | 1ull << 58 | 3ull << 60); // REGLIST, 3 registers: 2 quadwords
    head.push_back(0x551);
    std::vector<uint64_t> tail = {0x800000BB, Xy(10, 0), Xy(12, 2), 0};
    // Again at the end of a DIRECT, but the next is too small.
    std::vector<uint64_t> waiting = {1 | 1ull << 15 | 2ull << 60, 0x55};
    std::vector<uint64_t> tooSmall = {Xy(20, 0), 0};
    std::vector<uint64_t> good = SpritePacket(30, 0x800000CC);
    Chain c(256);
    Direct(c, bad);
    Direct(c, head);
    Direct(c, tail);
    Direct(c, waiting);
    Direct(c, tooSmall);
    Direct(c, good);
    c.Tag(END, 0, 0);
    testing::internal::CaptureStderr();
    RunVif1(c);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("path 2: a PACKED tag needs 5 quadwords but its transfer holds 3; refused"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("path 2: a PACKED tag needs 2 quadwords but its transfer holds 1; refused"),
              std::string::npos)
        << err;
    EXPECT_EQ(At(1, 1), 0u);
    EXPECT_EQ(At(11, 1), 0x800000BBu);
    EXPECT_EQ(At(31, 1), 0x800000CCu);
    EXPECT_EQ(PrimitivesDrawn(), before + 2);
}

TEST_F(GifPath, TransfersEndingInsideATagAreReported) {
    Chain c(64);
    std::vector<uint64_t> open = {3 | 1ull << 60, 0xE, 0, 0};
    c.Tag(END, 2, 0, 0, 0x50000004); // DIRECT 4, two quadwords given
    Quadwords(c, open);
    testing::internal::CaptureStderr();
    RunVif1(c);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("path 2: its transfer ended inside a PACKED tag"), std::string::npos) << err;
    EXPECT_NE(err.find("VIF1: the transfer ended inside code 0x50000004 (8 words missing)"),
              std::string::npos)
        << err;
    // The next packet starts afresh.
    Chain d(64);
    Direct(d, SpritePacket(40, 0x800000DD));
    d.Tag(END, 0, 0);
    RunVif1(d);
    EXPECT_EQ(At(41, 1), 0x800000DDu);
}

TEST_F(GifPath, PathThreeTagsAreBoundedByTheirDmaTag) {
    uint64_t before = PrimitivesDrawn();
    std::vector<uint64_t> bad = SpritePacket(0, 0x800000AA);
    bad.resize(4); // the tag says 4 quadwords; this DMA tag carries 1 after it
    Chain c(128);
    c.Tag(CNT, 2, 0);
    Quadwords(c, bad);
    std::vector<uint64_t> good = SpritePacket(20, 0x800000EE);
    c.Tag(CNT, static_cast<uint32_t>(good.size() / 2), 0);
    Quadwords(c, good);
    c.Tag(END, 0, 0);
    testing::internal::CaptureStderr();
    Send(2, c, 0, false);
    ASSERT_TRUE(Sync(2));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("path 3: a PACKED tag needs 4 quadwords but its transfer holds 1; refused"),
              std::string::npos)
        << err;
    EXPECT_EQ(At(21, 1), 0x800000EEu);
    EXPECT_EQ(PrimitivesDrawn(), before + 1);
}

uint32_t KickNearTheEnd(Host::Vu::VuContext &ctx) {
    ctx.Kick(1022);
    return 0;
}

TEST_F(GifPath, PathOneTagsAreBoundedByVuMemory) {
    Host::Vu::UnregisterVuPrograms();
    const uint64_t sig[1] = {0};
    ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 0, sig, 1, "kick", KickNearTheEnd));
    // A+D writes, and a strip's ST, RGBAQ, XYZF2 loops.
    const struct {
        uint64_t Tag[2];
        const char *Want;
    } cases[] = {
        {{4 | 1ull << 15 | 1ull << 60, 0xE},
         "path 1: a PACKED tag needs 4 quadwords but its transfer holds 1; refused"},
        {{2 | 1ull << 15 | 3ull << 60, 0x412},
         "path 1: a PACKED tag needs 6 quadwords but its transfer holds 1; refused"},
    };
    for (const auto &k : cases) {
        std::memcpy(Host::Vu::VuOf(1).Quadword(1022), k.Tag, 16);
        Chain c(16);
        c.Tag(END, 0, 0, 0x14000000, 0); // MSCAL 0
        testing::internal::CaptureStderr();
        RunVif1(c);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(k.Want), std::string::npos) << err;
        EXPECT_FALSE(GifInPacket(GIF_PATH1));
    }
    Host::Vu::UnregisterVuPrograms();
}

uint32_t KickAt200(Host::Vu::VuContext &ctx) {
    ctx.Kick(200);
    return 0;
}

// A kick sends one packet: its tags up to the one with EOP (PACKED, REGLIST
// and A+D mixed, a tag of no data among them), nothing after it.
TEST_F(GifPath, PathOneSendsOnePacketUpToItsEndOfPacketTag) {
    Host::Vu::UnregisterVuPrograms();
    const uint64_t sig[1] = {0};
    ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 0, sig, 1, "kick", KickAt200));
    std::vector<uint64_t> q;
    // PRIM in the tag, PACKED RGBAQ and XYZ2: a sprite's first corner.
    q.insert(q.end(), {1 | 1ull << 46 | uint64_t(PRIM_SPRITE) << 47 | 2ull << 60, 0x51});
    q.insert(q.end(), {0x11 | 0x22ull << 32, 0x33 | 0x80ull << 32, 30 * 16 | uint64_t(4 * 16) << 32, 0});
    q.insert(q.end(), {0 | 1ull << 58 | 1ull << 60, 0x5}); // REGLIST of no loops
    // REGLIST XYZ2: the second corner.
    q.insert(q.end(), {1 | 1ull << 58 | 1ull << 60, 0x5});
    q.insert(q.end(), {Xy(33, 7), 0});
    // The end: an A+D sprite in another colour.
    for (uint64_t v : SpritePacket(40, 0x800000BB))
        q.push_back(v);
    // Not in the packet: drawn only if the kick ran on.
    for (uint64_t v : SpritePacket(50, 0x800000CC))
        q.push_back(v);
    std::memcpy(Host::Vu::VuOf(1).Quadword(200), q.data(), q.size() * 8);
    const uint64_t before = PrimitivesDrawn();
    Chain c(16);
    c.Tag(END, 0, 0, 0x14000000, 0); // MSCAL 0
    RunVif1(c);
    EXPECT_EQ(At(31, 5), 0x80332211u);
    EXPECT_EQ(At(41, 1), 0x800000BBu);
    EXPECT_EQ(At(51, 1), 0u);
    EXPECT_EQ(PrimitivesDrawn(), before + 2);
    EXPECT_FALSE(GifInPacket(GIF_PATH1));
    Host::Vu::UnregisterVuPrograms();
}

// The packets a program kicks, one after another, and what they leave.
std::vector<uint32_t> gKicks;

uint32_t KickEach(Host::Vu::VuContext &ctx) {
    for (uint32_t at : gKicks)
        ctx.Kick(at);
    return 0;
}

// A quad over [x0, x1) x [y0, y1) of one colour: a strip of two triangles
// in one PACKED tag (RGBAQ and XYZ2 a vertex, PRIM in the tag).
std::vector<uint64_t> QuadPacket(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t rgba) {
    std::vector<uint64_t> q = {4 | 1ull << 15 | 1ull << 46 | uint64_t(PRIM_TRISTRIP) << 47 | 2ull << 60,
                               0x51};
    for (uint32_t y : {y0, y1})
        for (uint32_t x : {x0, x1})
            q.insert(q.end(), {(rgba & 0xFF) | uint64_t((rgba >> 8) & 0xFF) << 32,
                               ((rgba >> 16) & 0xFF) | uint64_t(rgba >> 24) << 32,
                               uint64_t(x * 16) | uint64_t(y * 16) << 32, 0});
    return q;
}

struct KickedCase {
    const char *What;
    std::vector<std::vector<uint64_t>> Packets;
    uint32_t X, Y, Want; // a pixel and what the packets in order leave there
};

// What comes in a program's later packets sees its earlier triangles drawn:
// an image sent over them, a CLUT loaded from them (a quad of fewer rows
// than a batch of spans holds).
TEST_F(GifPath, LaterKickedPacketsSeeTheTrianglesOfEarlierOnes) {
    constexpr uint32_t kQuad = 0x80332211u, kImage = 0x40665544u;
    std::vector<uint64_t> image = {4 | 1ull << 15 | 2ull << 58, 0};
    for (int i = 0; i < 8; ++i)
        image.push_back(kImage | uint64_t(kImage) << 32);
    // TEX0: an 8-bit texture of index 0 at page 64 through a CLUT at the
    // frame's first pixels, loaded by the write (CLD 1), decal; then a sprite.
    const uint64_t tex0 = 64 * 32 | 1ull << 14 | uint64_t(PSMT8) << 20 | 4ull << 26 | 4ull << 30 |
                          1ull << 34 | 1ull << 35 | 1ull << 61;
    std::vector<uint64_t> clut = {1 | 1ull << 15 | 1ull << 58 | 6ull << 60, 0x535306};
    clut.insert(clut.end(), {tex0, uint64_t(PRIM_SPRITE | 16 | 256), 0, Xy(40, 40), 8 * 16 | 8ull * 16 << 16,
                             Xy(48, 48)});
    const KickedCase cases[] = {
        {"the quad alone", {QuadPacket(0, 0, 12, 12, kQuad)}, 10, 10, kQuad},
        {"an image over the quad",
         {AdPacket({{REG_BITBLTBUF, 1ull << 48},
                    {REG_TRXPOS, 8ull << 32 | 8ull << 48},
                    {REG_TRXREG, 4 | 4ull << 32},
                    {REG_TRXDIR, 0}}),
          QuadPacket(0, 0, 12, 12, kQuad), image},
         10,
         10,
         kImage},
        {"a CLUT loaded from the quad", {QuadPacket(0, 0, 12, 12, kQuad), clut}, 44, 44, kQuad},
        // The transfer's registers in a packet of their own after the quad.
        {"an image over the quad, set up after it",
         {QuadPacket(0, 0, 12, 12, kQuad),
          AdPacket({{REG_BITBLTBUF, 1ull << 48},
                    {REG_TRXPOS, 8ull << 32 | 8ull << 48},
                    {REG_TRXREG, 4 | 4ull << 32},
                    {REG_TRXDIR, 0}}),
          image},
         10,
         10,
         kImage},
        {"the quad copied inside memory",
         {QuadPacket(0, 0, 12, 12, kQuad), AdPacket({{REG_BITBLTBUF, 1ull << 16 | 1ull << 48},
                                                     {REG_TRXPOS, 20ull << 32 | 20ull << 48},
                                                     {REG_TRXREG, 4 | 4ull << 32},
                                                     {REG_TRXDIR, 2}})},
         21,
         21,
         kQuad},
        {"an A+D sprite over the quad",
         {QuadPacket(0, 0, 12, 12, kQuad), SpritePacket(4, 0x800000BBu)},
         5,
         1,
         0x800000BBu},
    };
    for (const KickedCase &k : cases) {
        SetUpFrame();
        Host::Vu::UnregisterVuPrograms();
        const uint64_t sig[1] = {0};
        ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 0, sig, 1, "kicks", KickEach));
        gKicks.clear();
        uint32_t at = 100;
        for (const std::vector<uint64_t> &q : k.Packets) {
            std::memcpy(Host::Vu::VuOf(1).Quadword(at), q.data(), q.size() * 8);
            gKicks.push_back(at);
            at += static_cast<uint32_t>(q.size() / 2);
        }
        Chain c(16);
        c.Tag(END, 0, 0, 0x14000000, 0); // MSCAL 0
        RunVif1(c);
        EXPECT_EQ(At(k.X, k.Y), k.Want) << k.What;
        // Elsewhere the quad, and nothing past it.
        EXPECT_EQ(At(2, 2), kQuad) << k.What;
        EXPECT_EQ(At(13, 13), 0u) << k.What;
        EXPECT_FALSE(GifInPacket(GIF_PATH1)) << k.What;
        Host::Vu::UnregisterVuPrograms();
    }
}

uint32_t KicksNothing(Host::Vu::VuContext &) {
    return 1;
}

// The GIF keeps a program's triangles only while the program runs: after
// one that kicks and one that kicks nothing, in either order, a DIRECT's
// quad is drawn by the end of its packet.
TEST_F(GifPath, ProgramsLeaveTheGifDrawingEachPacket) {
    constexpr uint32_t kKicked = 0x80332211u, kDirect = 0x80665544u;
    const struct {
        const char *What;
        uint32_t First, Second; // MSCAL codes
    } cases[] = {
        {"a program that kicks, then one that kicks nothing", 0x14000000, 0x14000001},
        {"a program that kicks nothing, then one that kicks", 0x14000001, 0x14000000},
        {"a program that kicks nothing alone", 0x14000001, 0x14000001},
    };
    for (const auto &k : cases) {
        SetUpFrame();
        Host::Vu::UnregisterVuPrograms();
        const uint64_t sig[1] = {0};
        ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 0, sig, 1, "kicks", KickEach));
        ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 1, sig, 1, "kicks nothing", KicksNothing));
        const std::vector<uint64_t> quad = QuadPacket(0, 0, 12, 12, kKicked);
        std::memcpy(Host::Vu::VuOf(1).Quadword(100), quad.data(), quad.size() * 8);
        gKicks = {100};
        Chain c(64);
        c.Tag(CNT, 0, 0, k.First, k.Second);
        Direct(c, QuadPacket(20, 20, 32, 32, kDirect));
        c.Tag(END, 0, 0);
        Send(1, c);
        ASSERT_TRUE(Sync(1));
        EXPECT_EQ(At(30, 30), kDirect) << k.What;
        const bool kicked = k.First == 0x14000000 || k.Second == 0x14000000;
        EXPECT_EQ(At(10, 10), kicked ? kKicked : 0u) << k.What;
        EXPECT_FALSE(GifInPacket(GIF_PATH1)) << k.What;
        Host::Vu::UnregisterVuPrograms();
    }
}

// A quad as the strip program sends it: ST, RGBAQ and XYZF2 a vertex under
// one PACKED tag (PRIM in the tag), ending the packet or not.
std::vector<uint64_t> StripQuadPacket(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t rgba,
                                      bool eop) {
    std::vector<uint64_t> q = {
        4 | uint64_t(eop) << 15 | 1ull << 46 | uint64_t(PRIM_TRISTRIP) << 47 | 3ull << 60, 0x412};
    for (uint32_t y : {y0, y1})
        for (uint32_t x : {x0, x1})
            q.insert(q.end(), {0, 0x3F800000, (rgba & 0xFF) | uint64_t((rgba >> 8) & 0xFF) << 32,
                               ((rgba >> 16) & 0xFF) | uint64_t(rgba >> 24) << 32,
                               uint64_t(x * 16) | uint64_t(y * 16) << 32, 0});
    return q;
}

struct StripKickCase {
    const char *What;
    std::vector<uint64_t> Packet; // at 100, one kick
    uint32_t X, Y, Want;
    uint64_t Drawn; // primitives the kick draws
    uint64_t Prim;  // PRIM the kick leaves
};

// Strip-shaped packets: one tag with EOP, a tag without it and the packet's
// end in the next, and loops whose ADC leaves a triangle undrawn.
TEST_F(GifPath, KickedStripPacketsDrawTheirTriangles) {
    constexpr uint32_t kQuad = 0x80332211u;
    std::vector<uint64_t> open = StripQuadPacket(0, 0, 12, 12, kQuad, false);
    for (uint64_t v : SpritePacket(40, 0x800000BB))
        open.push_back(v);
    std::vector<uint64_t> adc = StripQuadPacket(0, 0, 12, 12, kQuad, true);
    adc[2 + 6 * 3 + 5] |= 1ull << 47; // the last vertex: its triangle is not drawn
    const StripKickCase cases[] = {
        {"one tag", StripQuadPacket(0, 0, 12, 12, kQuad, true), 10, 10, kQuad, 2, PRIM_TRISTRIP},
        {"one tag, the upper triangle", StripQuadPacket(0, 0, 12, 12, kQuad, true), 1, 10, kQuad, 2,
         PRIM_TRISTRIP},
        {"the packet ends in a later tag", open, 41, 1, 0x800000BBu, 3, PRIM_SPRITE},
        {"the packet ends in a later tag, its strip", open, 10, 10, kQuad, 3, PRIM_SPRITE},
        {"ADC on the last vertex", adc, 10, 10, 0u, 1, PRIM_TRISTRIP},
        {"ADC on the last vertex, the first triangle", adc, 1, 10, kQuad, 1, PRIM_TRISTRIP},
    };
    for (const StripKickCase &k : cases) {
        SetUpFrame();
        Host::Vu::UnregisterVuPrograms();
        const uint64_t sig[1] = {0};
        ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 0, sig, 1, "kicks", KickEach));
        std::memcpy(Host::Vu::VuOf(1).Quadword(100), k.Packet.data(), k.Packet.size() * 8);
        gKicks = {100};
        const uint64_t before = PrimitivesDrawn();
        Chain c(16);
        c.Tag(END, 0, 0, 0x14000000, 0); // MSCAL 0
        RunVif1(c);
        EXPECT_EQ(At(k.X, k.Y), k.Want) << k.What;
        EXPECT_EQ(At(13, 13), 0u) << k.What;
        EXPECT_EQ(PrimitivesDrawn(), before + k.Drawn) << k.What;
        EXPECT_EQ(State().Prim, k.Prim) << k.What;
        EXPECT_FALSE(GifInPacket(GIF_PATH1)) << k.What;
        Host::Vu::UnregisterVuPrograms();
    }
}

// Path 3 gets its turn at the end of a kicked packet, whether the strip
// program's vertices or its A+D writes: one packet for each kick.
TEST_F(GifPath, PathThreeTakesItsTurnAtTheEndOfKickedPackets) {
    const struct {
        const char *What;
        std::vector<uint64_t> Packet; // at 100, one kick
        uint64_t Drawn;               // primitives the kick draws
        uint32_t X, Y, Want;          // a pixel the kick draws
    } cases[] = {
        {"strip", StripQuadPacket(0, 20, 12, 32, 0x80332211u, true), 2, 10, 30, 0x80332211u},
        {"A+D", SpritePacket(40, 0x800000BB), 1, 41, 1, 0x800000BBu},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.What);
        SetUpFrame();
        mSeen.Calls = 0;
        Host::Vu::UnregisterVuPrograms();
        const uint64_t sig[1] = {0};
        ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 0, sig, 1, "kicks", KickEach));
        std::memcpy(Host::Vu::VuOf(1).Quadword(100), k.Packet.data(), k.Packet.size() * 8);
        gKicks = {100};
        Chain mask(16);
        mask.Tag(END, 0, 0, MASK_PATH3, 0);
        RunVif1(mask);
        Chain textures(256);
        SendTextureChain(textures, 3); // draws at x 0, 8, 16
        const uint64_t before = PrimitivesDrawn();
        Chain c(64);
        c.Tag(CNT, 0, 0, UNMASK_PATH3, IRQ); // path 3: one packet
        c.Tag(CNT, 0, 0, 0x14000000, IRQ);   // MSCAL 0: the kick ends, path 3 sends the next
        c.Tag(END, 0, 0, MASK_PATH3, 0);     // the third is left for the end of the chain
        testing::internal::CaptureStderr();
        RunVif1(c);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(mSeen.Calls, 2);
        EXPECT_EQ(mSeen.Primitives[0], before + 1);
        EXPECT_EQ(mSeen.Primitives[1], before + 1 + k.Drawn + 1);
        EXPECT_EQ(PrimitivesDrawn(), before + 3 + k.Drawn);
        EXPECT_EQ(At(9, 1), 0x80000002u); // path 3's second sprite
        EXPECT_EQ(At(k.X, k.Y), k.Want);
        EXPECT_FALSE(GifInPacket(GIF_PATH1));
        Host::Vu::UnregisterVuPrograms();
    }
}

// The packets kicked by the programs of one VIF1 chain are drawn as they
// were when kicked, all of them: the same quadwords rewritten by an UNPACK
// between two programs, and more kicks than are held back at once.
TEST_F(GifPath, PacketsKickedInOneChainDrawAsTheyWereKicked) {
    constexpr uint32_t kFirst = 0x80332211u, kSecond = 0x80665544u;
    const std::vector<uint64_t> first = QuadPacket(0, 0, 12, 12, kFirst),
                                second = QuadPacket(20, 20, 32, 32, kSecond);
    const uint32_t qw = static_cast<uint32_t>(second.size() / 2);
    const struct {
        const char *What;
        size_t Kicks;   // of the packet at 100, by each program
        bool Rewrite;   // the second program's packet unpacked over the first's
        uint64_t Drawn; // primitives
    } cases[] = {
        {"rewritten between two programs", 1, true, 4},
        {"kicked 600 times by each of two programs", 600, false, 2400},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.What);
        SetUpFrame();
        Host::Vu::UnregisterVuPrograms();
        const uint64_t sig[1] = {0};
        ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 0, sig, 1, "kicks", KickEach));
        std::memcpy(Host::Vu::VuOf(1).Quadword(100), first.data(), first.size() * 8);
        gKicks.assign(k.Kicks, 100);
        const uint64_t before = PrimitivesDrawn();
        Chain c(256);
        c.Tag(CNT, 0, 0, 0, 0x14000000); // MSCAL 0
        if (k.Rewrite) {
            c.Tag(CNT, qw, 0, 0, 0x6C000000u | qw << 16 | 100); // UNPACK V4-32 to 100
            Quadwords(c, second);
        }
        c.Tag(END, 0, 0, 0, 0x14000000);
        RunVif1(c);
        EXPECT_EQ(At(10, 10), kFirst);
        EXPECT_EQ(At(30, 30), k.Rewrite ? kSecond : 0u);
        EXPECT_EQ(PrimitivesDrawn(), before + k.Drawn);
        EXPECT_FALSE(GifInPacket(GIF_PATH1));
        Host::Vu::UnregisterVuPrograms();
    }
}

// A VIF1 interrupt after a program's kicks: its handler sees them drawn.
TEST_F(GifPath, KickedPacketsAreDrawnBeforeTheVifInterrupts) {
    constexpr uint32_t kKicked = 0x80332211u;
    Host::Vu::UnregisterVuPrograms();
    const uint64_t sig[1] = {0};
    ASSERT_TRUE(Host::Vu::RegisterVuProgram(1, 0, sig, 1, "kicks", KickEach));
    const std::vector<uint64_t> quad = QuadPacket(0, 0, 12, 12, kKicked);
    std::memcpy(Host::Vu::VuOf(1).Quadword(100), quad.data(), quad.size() * 8);
    gKicks = {100};
    const uint64_t before = PrimitivesDrawn();
    Chain c(16);
    c.Tag(CNT, 0, 0, 0x14000000, 0x80000000); // MSCAL 0, then a NOP that interrupts
    c.Tag(END, 0, 0);
    RunVif1(c);
    ASSERT_EQ(mSeen.Calls, 1);
    EXPECT_EQ(mSeen.Primitives[0], before + 2);
    EXPECT_EQ(At(10, 10), kKicked);
    Host::Vu::UnregisterVuPrograms();
}

} // namespace
