// Strip loops (PACKED ST, RGBAQ, XYZF2 under one tag) against the same
// loops written two to a loop, register by register: the pixels, the
// registers and the queue they leave are the same.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

struct Loop {
    uint32_t W[12]; // ST, RGBAQ, XYZF2 as the packet holds them
};

uint32_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Loops with garbage above the fields each register takes, and ADC on some.
std::vector<Loop> Loops(Rng &rng, int n) {
    std::vector<Loop> loops(n);
    for (Loop &l : loops) {
        l.W[0] = FloatBits(rng.Between(-2.0f, 2.0f));
        l.W[1] = FloatBits(rng.Between(-2.0f, 2.0f));
        l.W[2] = FloatBits(rng.Between(0.01f, 4.0f));
        l.W[3] = rng.Next();
        for (int k = 4; k < 8; ++k)
            l.W[k] = rng.Next();
        l.W[8] = (rng.Next() << 16) | rng.Below(64 * 16);
        l.W[9] = (rng.Next() << 16) | rng.Below(48 * 16);
        l.W[10] = rng.Next();
        l.W[11] = (rng.Next() & ~0x8000u) | (rng.Below(4) == 0 ? 0x8000u : 0u);
    }
    return loops;
}

struct Left {
    uint64_t Digest, Primitives, St, Rgbaq;
    float InternalQ;
    uint32_t QueueCount;
    Vertex Queue[3];
};

void Clear() {
    StartScene(64, 48);
    Fill(64, 48, 0);
    Fill(64, 48, 0, 1, PSMZ32, 256 * 32);
}

// What the loops are drawn under: PRIM's attributes above the type, and for
// textured ones a 64 x 64 texture of a pattern and an offset.
struct Kind {
    uint32_t Attributes = 1 << 3 | 1 << 5;
    bool Textured = false;
    uint32_t OfX = 0, OfY = 0; // 12.4
};

constexpr uint32_t kTexturePage = 64;

// The loops' quadwords, as a packet holds them.
void PutLoops(Packet &p, const std::vector<Loop> &loops) {
    for (const Loop &l : loops)
        for (int q = 0; q < 3; ++q)
            p.Raw(l.W[4 * q] | uint64_t(l.W[4 * q + 1]) << 32, l.W[4 * q + 2] | uint64_t(l.W[4 * q + 3])
                                                                                    << 32);
}

// Feeds the packet to path 2, `piece` quadwords at a time (0: all), and
// reads back what the drawing left. Kept: its triangles are kept from tag
// to tag, as a strip program's kicks are, and drawn at its end.
Left Feed(const Packet &p, size_t piece, bool kept = false) {
    const uint64_t before = PrimitivesDrawn();
    {
        std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
        const size_t total = p.Quadwords(), step = piece ? piece : total;
        if (kept)
            GifKeepKickedTriangles(true);
        GifBeginUnit(GIF_PATH2, static_cast<uint32_t>(total));
        const auto *bytes = reinterpret_cast<const uint8_t *>(p.Q.data());
        for (size_t at = 0; at < total; at += step)
            GifFeed(GIF_PATH2, bytes + at * 16, std::min(step, total - at));
        if (kept)
            GifKeepKickedTriangles(false);
    }
    Left r;
    r.Digest = MemoryDigest(4u << 20);
    r.Primitives = PrimitivesDrawn() - before;
    r.St = State().St, r.Rgbaq = State().Rgbaq, r.InternalQ = State().InternalQ;
    r.QueueCount = State().QueueCount;
    std::memcpy(r.Queue, State().Queue, sizeof(r.Queue));
    return r;
}

// `piece`: quadwords fed at a time (0: all), so that runs of loops start
// with vertices waiting in the queue and loops are split.
Left Draw(const std::vector<Loop> &loops, bool twoToALoop, size_t piece = 0, const Kind &kind = Kind{}) {
    Clear();
    Packet p;
    if (kind.Textured) {
        const PsmLayout &l = LayoutOf(PSMCT32);
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                Memory().Write(l, kTexturePage * 32, 1, x, y,
                               (x * 0x0B3D17u) ^ (y * 0x2F0951u) ^ 0x80000000u);
        p.Ad({{REG_TEX0_1, Tex0(kTexturePage * 32, 1, PSMCT32, 6, 6, 1, 0)},
              {REG_XYOFFSET_1, kind.OfX | uint64_t(kind.OfY) << 32}},
             false);
    }
    p.Ad({{REG_PRIM, PRIM_TRISTRIP | kind.Attributes}, {REG_FOGCOL, 0x00406080}, {REG_UV, 0x01230456}},
         false);
    if (twoToALoop)
        p.Tag(static_cast<uint32_t>(loops.size() / 2), true, 6, 0x412412);
    else
        p.Tag(static_cast<uint32_t>(loops.size()), true, 3, 0x412);
    PutLoops(p, loops);
    return Feed(p, piece);
}

void ExpectSameVertex(const Vertex &a, const Vertex &b, int slot) {
    SCOPED_TRACE(testing::Message() << "queue slot " << slot);
    EXPECT_EQ(a.X, b.X);
    EXPECT_EQ(a.Y, b.Y);
    EXPECT_EQ(a.Z, b.Z);
    EXPECT_EQ(a.R, b.R);
    EXPECT_EQ(a.G, b.G);
    EXPECT_EQ(a.B, b.B);
    EXPECT_EQ(a.A, b.A);
    EXPECT_EQ(a.F, b.F);
    EXPECT_EQ(FloatBits(a.S), FloatBits(b.S));
    EXPECT_EQ(FloatBits(a.T), FloatBits(b.T));
    EXPECT_EQ(FloatBits(a.Q), FloatBits(b.Q));
    EXPECT_EQ(a.U, b.U);
    EXPECT_EQ(a.V, b.V);
}

// What two ways of drawing the same loops leave: the frame, the registers
// and every queue slot.
void ExpectSameLeft(const Left &a, const Left &b) {
    EXPECT_EQ(a.Digest, b.Digest);
    EXPECT_EQ(a.Primitives, b.Primitives);
    EXPECT_EQ(a.St, b.St);
    EXPECT_EQ(a.Rgbaq, b.Rgbaq);
    EXPECT_EQ(FloatBits(a.InternalQ), FloatBits(b.InternalQ));
    EXPECT_EQ(a.QueueCount, b.QueueCount);
    for (int i = 0; i < 3; ++i)
        ExpectSameVertex(a.Queue[i], b.Queue[i], i);
}

TEST(GsStripLoops, StripLoopsLeaveWhatTheRegisterWritesLeave) {
    Rng rng{77};
    // Lengths past two by a multiple of three: the queue's slots turn round
    // to where they started, so the two runs' slots line up.
    const struct {
        int Loops;
        size_t Piece;
    } cases[] = {{2, 0}, {8, 0}, {14, 0}, {32, 0}, {14, 1}, {14, 4}, {20, 5}, {32, 7}, {8, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Loops << " loops, pieces of " << c.Piece);
        const std::vector<Loop> loops = Loops(rng, c.Loops);
        const Left fast = Draw(loops, false, c.Piece), general = Draw(loops, true);
        ExpectSameLeft(fast, general);
        // The last loop's registers, as the packet gives them.
        const Loop &last = loops.back();
        EXPECT_EQ(fast.St, last.W[0] | uint64_t(last.W[1]) << 32);
        EXPECT_EQ(fast.Rgbaq, (last.W[4] & 0xFF) | (last.W[5] & 0xFF) << 8 | (last.W[6] & 0xFF) << 16 |
                                  uint64_t(last.W[7] & 0xFF) << 24 | uint64_t(last.W[2]) << 32);
        EXPECT_EQ(FloatBits(fast.InternalQ), last.W[2]);
    }
    // Something was drawn: the digests differ from an empty frame's.
    Clear();
    const uint64_t empty = MemoryDigest(4u << 20);
    EXPECT_NE(Draw(Loops(rng, 14), false).Digest, empty);
}

// Runs of loops under tags of their own, one after another in a packet (a
// strip or fan the later runs go on with), under the primitive `type`.
Left DrawRuns(uint32_t type, const std::vector<std::vector<Loop>> &runs, size_t piece) {
    Clear();
    Packet p;
    p.Ad({{REG_PRIM, type | 1 << 3 | 1 << 5}, {REG_FOGCOL, 0x00406080}, {REG_UV, 0x01230456}}, false);
    for (size_t i = 0; i < runs.size(); ++i) {
        p.Tag(static_cast<uint32_t>(runs[i].size()), i + 1 == runs.size(), 3, 0x412);
        PutLoops(p, runs[i]);
    }
    return Feed(p, piece);
}

// Strips and fans of every length from the first that draws to past a
// hundred, each gone on with by two more runs, against the same quadwords
// fed one at a time, register by register. The runs' triangles turn the
// queue's slots round to where they started (a strip's by three, a fan's by
// two), so the two ways' slots line up: each way must leave every slot as
// vertex by vertex leaves it.
TEST(GsStripLoops, WholeStripsAndFansGoneOnWithDrawWhatTheRegisterWritesDraw) {
    Rng rng{91};
    Clear();
    const uint64_t empty = MemoryDigest(4u << 20);
    for (const uint32_t type : {PRIM_TRISTRIP, PRIM_TRIFAN}) {
        const int round = type == PRIM_TRIFAN ? 2 : 3;
        for (int n = 3; n <= 104; ++n) {
            SCOPED_TRACE(testing::Message() << (type == PRIM_TRIFAN ? "fan" : "strip") << " of " << n);
            const int second = 1 + n % 4;
            int third = 3;
            while ((n - 2 + second + third) % round != 0)
                ++third;
            const std::vector<std::vector<Loop>> runs = {Loops(rng, n), Loops(rng, second),
                                                         Loops(rng, third)};
            // Vertex by vertex first: the slots it leaves are where they
            // started, and the whole runs' start from there too.
            const Left one = DrawRuns(type, runs, 1);
            const Left whole = DrawRuns(type, runs, 0);
            EXPECT_NE(whole.Digest, empty);
            ExpectSameLeft(whole, one);
        }
    }
}

// Textured strips with depth, flat (the strips of models) and shaded, under
// an offset: each triangle's corners are the right vertices in the order
// sent, across ADC, split loops and runs that start with vertices waiting.
TEST(GsStripLoops, TexturedStripLoopsDrawWhatTheRegisterWritesDraw) {
    Rng rng{78};
    const struct {
        Kind K;
        int Loops;
        size_t Piece;
    } cases[] = {
        {{1 << 4, true, 0, 0}, 32, 0},          {{1 << 4, true, 0, 0}, 20, 5},
        {{1 << 4, true, 0, 0}, 14, 1},          {{1 << 4, true, 8 * 16, 4 * 16}, 32, 7},
        {{1 << 4 | 1 << 3, true, 0, 0}, 32, 0}, {{1 << 4 | 1 << 3, true, 3 * 16, 5 * 16}, 20, 4},
    };
    std::vector<uint64_t> digests;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        const std::vector<Loop> loops = Loops(rng, c.Loops);
        const Left fast = Draw(loops, false, c.Piece, c.K), general = Draw(loops, true, 0, c.K);
        ExpectSameLeft(fast, general);
        digests.push_back(fast.Digest);
    }
    // Recorded: the pictures themselves, not only the two ways agreeing.
    static const uint64_t kRecorded[] = {
        0xda5fb7ddecf24dfaull, 0xfe3b4ab6120478aeull, 0xe0e52a7ece837331ull,
        0xd405b8286b9748a8ull, 0xdfe2089760f47713ull, 0x151e6b2f5ab9dfccull,
    };
    CheckDigests(digests, kRecorded, std::size(kRecorded));
}

// Flat and shaded textured strips with depth (the strips of models) running
// from left of the scissor to past its right side, thin triangles of a few
// columns: those wholly outside its columns, and those with a corner just
// inside, draw and count what the register writes do.
TEST(GsStripLoops, TexturedStripsPastTheScissorsSidesDrawAndCountWhatTheRegisterWritesDo) {
    Rng rng{81};
    for (const uint32_t attributes : {1u << 4, 1u << 4 | 1u << 3}) {
        const Kind kind{attributes, true, 16 * 16, 4 * 16};
        for (int strip = 0; strip < 6; ++strip) {
            SCOPED_TRACE(testing::Message() << "attributes " << attributes << " strip " << strip);
            // A multiple of three triangles: the queue's slots end where the
            // register writes leave them.
            std::vector<Loop> loops = Loops(rng, 38);
            // Four columns on for each vertex, up to six more: -16 to 138
            // after the offset.
            for (size_t i = 0; i < loops.size(); ++i)
                loops[i].W[8] = (loops[i].W[8] & ~0xFFFFu) | static_cast<uint32_t>(i * 64 + rng.Below(96));
            const Left fast = Draw(loops, false, 0, kind), general = Draw(loops, true, 0, kind);
            EXPECT_GT(fast.Primitives, 0u);
            ExpectSameLeft(fast, general);
        }
    }
}

// A strip drawn again with the same corners but for S and T, under another
// texture with blending and no depth writes (a model's detail pass), and
// strips drawn so that differ from the first in a corner's depth, Q,
// colour or drawing bit, or in the offset, or have another strip between:
// whether the second's spans come from the first's or not, they draw what
// the register writes draw. The strips are rows of a mesh (no two spans of
// a row overlap) but for the tall ones, whose spans are more than are held
// at once.
struct Pass {
    std::vector<Loop> Loops;
    uint32_t Attributes = 1 << 4;
    bool Detail = false; // the other texture, blended, depth tested and not written
    uint32_t OfX = 0;
};

Left DrawPasses(const std::vector<Pass> &passes, bool twoToALoop) {
    Clear();
    const PsmLayout &l = LayoutOf(PSMCT32);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            Memory().Write(l, kTexturePage * 32, 1, x, y, (x * 0x0B3D17u) ^ (y * 0x2F0951u) ^ 0x80000000u);
            Memory().Write(l, (kTexturePage + 32) * 32, 1, x, y, (x * 0x15A4E3u) ^ (y * 0x07F3B1u) ^ 0x40000000u);
        }
    Packet p;
    for (const Pass &pass : passes) {
        p.Ad({{REG_TEX0_1, Tex0((kTexturePage + (pass.Detail ? 32 : 0)) * 32, 1, PSMCT32, 6, 6, 1, 0)},
              {REG_XYOFFSET_1, pass.OfX},
              {REG_ALPHA_1, Alpha(0, 1, 0, 1)},
              {REG_TEST_1, TestBits(0, 1, 0, 0, pass.Detail ? 2 : 1)},
              {REG_ZBUF_1, Zbuf(256, 0, pass.Detail)},
              {REG_PRIM, PRIM_TRISTRIP | pass.Attributes | (pass.Detail ? 1u << 6 : 0u)}},
             false);
        if (twoToALoop)
            p.Tag(static_cast<uint32_t>(pass.Loops.size() / 2), false, 6, 0x412412);
        else
            p.Tag(static_cast<uint32_t>(pass.Loops.size()), false, 3, 0x412);
        PutLoops(p, pass.Loops);
    }
    p.Ad({{REG_FOGCOL, 0}}, true);
    return Feed(p, 0);
}

// A row of a mesh: corners alternately above and below, a few columns on
// each time; tall ones from top to bottom.
std::vector<Loop> MeshRow(Rng &rng, bool tall) {
    // Two or three rows a triangle (as a model's), all of them held at once.
    std::vector<Loop> loops = Loops(rng, 20);
    for (size_t i = 0; i < loops.size(); ++i) {
        Loop &c = loops[i];
        const uint32_t x = static_cast<uint32_t>(i / 2 * 48 + rng.Below(8)), top = tall ? 0 : 80,
                       bottom = tall ? 47 * 16 : 112;
        // Drawn one declarator at a time: in the same order under every compiler.
        const uint32_t highX = rng.Next() << 16, highY = rng.Next() << 16, y = rng.Below(8);
        c.W[8] = highX | x;
        c.W[9] = highY | ((i % 2 ? bottom : top) + y);
        c.W[11] &= ~0x8000u;
    }
    return loops;
}

// The same loops with other S and T: scaled, or the same at every corner.
std::vector<Loop> WithOtherSt(Rng &rng, std::vector<Loop> loops, bool sameSt) {
    const float s = rng.Between(-2.0f, 2.0f);
    for (Loop &c : loops) {
        float st[2];
        std::memcpy(st, c.W, 8);
        c.W[0] = FloatBits(sameSt ? s : st[0] * 2.0f + 0.25f);
        c.W[1] = FloatBits(sameSt ? s : st[1] * 3.0f);
    }
    return loops;
}

TEST(GsStripLoops, TexturedStripsDrawnAgainDrawWhatTheRegisterWritesDraw) {
    Rng rng{82};
    auto mesh = [&](bool tall) { return MeshRow(rng, tall); };
    auto again = [&](std::vector<Loop> loops, bool sameSt) { return WithOtherSt(rng, std::move(loops), sameSt); };
    enum Change { None, SameSt, Z, Q, Colour, Adc, Offset, Between, Third, Tall };
    const struct {
        Change What;
        uint32_t Attributes;
    } cases[] = {{None, 1 << 4},   {None, 1 << 4 | 1 << 3}, {SameSt, 1 << 4}, {Z, 1 << 4},
                 {Q, 1 << 4},      {Colour, 1 << 4},        {Adc, 1 << 4},    {Offset, 1 << 4},
                 {Between, 1 << 4}, {Third, 1 << 4},        {Tall, 1 << 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "change " << c.What << ", attributes " << c.Attributes);
        const std::vector<Loop> first = mesh(c.What == Tall);
        std::vector<Loop> second = again(first, c.What == SameSt);
        Loop &one = second[rng.Below(static_cast<uint32_t>(second.size()))];
        if (c.What == Z)
            one.W[10] ^= 0x10;
        else if (c.What == Q)
            one.W[2] = FloatBits(rng.Between(0.01f, 4.0f));
        else if (c.What == Colour)
            one.W[5] ^= 0x21;
        else if (c.What == Adc)
            one.W[11] ^= 0x8000u;
        std::vector<Pass> passes = {{first, c.Attributes, false, 0},
                                    {second, c.Attributes, true, c.What == Offset ? 16u : 0u}};
        if (c.What == Between)
            passes.insert(passes.begin() + 1, Pass{mesh(false), c.Attributes, false, 0});
        if (c.What == Third)
            passes.push_back(Pass{again(first, false), c.Attributes, true, 0});
        const Left fast = DrawPasses(passes, false), general = DrawPasses(passes, true);
        ExpectSameLeft(fast, general);
        // The later passes draw: without them the picture is another.
        EXPECT_NE(fast.Digest, DrawPasses({passes[0]}, false).Digest);
    }
}

// A model's two passes as its strip program kicks them, its triangles kept
// from tag to tag: a strip of one colour under a small repeating texture,
// depth tested and written; the other context's texture, filter, clamp
// and blend for its detail map; the same strip with other S and T under
// that map, blended by its alpha, depth tested and not written. The first
// pass waits for the second, which may draw both together: they must draw
// what the loops written register by register draw (triangle by triangle),
// and what the same packets draw with a write between the passes that has
// the first drawn at once. Over depths that pass and fail (and of a flat
// strip, some equal to those it meets, which GREATER fails and GEQUAL
// passes: the detail pass draws over pixels the first left); Z32 and Z24;
// each pass's test GEQUAL or GREATER; a colour that is neutral or not, or
// one for each corner (which the passes' loop together does not take); Q
// the same at every corner or not; and a second strip that is the first's
// but for a corner's depth, or that holds more spans than are held at once.
struct ModelPasses {
    uint32_t DepthPsm, FirstTest, DetailTest;
    bool Neutral, SameQ;
    enum { Again, OtherDepth, Tall } Second;
    bool EqualDepths = false;
    bool Colours = false; // one colour for each corner
};

constexpr uint32_t kFlatDepth = 0x123456;

// How the passes are sent: kept from tag to tag as a strip program kicks
// them, register by register, or with a write between that draws the first.
enum How { Kept, RegisterByRegister, DrawnBetween };

Left DrawModel(const ModelPasses &c, const std::vector<Loop> &first, const std::vector<Loop> &second, How how,
               bool detail = true) {
    // A 4 x 4 texture (one the pipeline keeps in registers) and a 16 x 16
    // detail map, of colours and alphas of every kind; depths of every kind
    // a vertex can have (24 bits), under bits a Z24 buffer keeps.
    auto fill = [&] {
        Rng rng{5};
        const PsmLayout &ct32 = LayoutOf(PSMCT32), &z32 = LayoutOf(PSMZ32);
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                Memory().Write(ct32, 0, 1, x, y, rng.Next());
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                if (x < 4 && y < 4)
                    Memory().Write(ct32, kTexturePage * 32, 1, x, y, rng.Next());
                Memory().Write(ct32, (kTexturePage + 32) * 32, 1, x, y, rng.Next());
            }
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                Memory().Write(z32, 256 * 32, 1, x, y,
                               c.EqualDepths && (x + y) % 2 ? kFlatDepth
                                                            : rng.Next() & (c.DepthPsm == 0 ? 0xFFFFFFu : ~0u));
    };
    const uint64_t linear = 1u << 5 | 1u << 6;
    Packet p;
    p.Ad({{REG_FRAME_2, Frame(0, 1, PSMCT32)},
          {REG_ZBUF_2, Zbuf(256, c.DepthPsm, true)},
          {REG_TEST_2, TestBits(0, 1, 0, 0, c.DetailTest)},
          {REG_XYOFFSET_2, 0},
          {REG_SCISSOR_2, Scissor(0, 63, 0, 47)},
          {REG_ZBUF_1, Zbuf(256, c.DepthPsm, false)},
          {REG_TEST_1, TestBits(0, 1, 0, 0, c.FirstTest)},
          {REG_TEX0_1, Tex0(kTexturePage * 32, 1, PSMCT32, 2, 2, 1, 0)},
          {REG_TEX1_1, linear},
          {REG_CLAMP_1, 0}},
         false);
    auto strip = [&](const std::vector<Loop> &loops, uint32_t prim) {
        if (how == RegisterByRegister)
            p.Tag(static_cast<uint32_t>(loops.size() / 2), false, 6, 0x412412, 0, true, prim);
        else
            p.Tag(static_cast<uint32_t>(loops.size()), false, 3, 0x412, 0, true, prim);
        PutLoops(p, loops);
    };
    strip(first, PRIM_TRISTRIP | 1 << 4);
    if (how == DrawnBetween)
        p.Ad({{REG_FOGCOL, 0x00102030}}, false);
    if (detail) {
        p.Ad({{REG_TEX0_2, Tex0((kTexturePage + 32) * 32, 1, PSMCT32, 4, 4, 1, 0)},
              {REG_TEX1_2, linear},
              {REG_CLAMP_2, 0},
              {REG_ALPHA_2, Alpha(1, 2, 0, 2)}},
             false);
        strip(second, PRIM_TRISTRIP | 1 << 4 | 1 << 6 | 1 << 9);
    }
    p.Ad({{REG_FOGCOL, 0}}, true);
    // Drawn once for the set-ups to be made (as a model's are, frame after
    // frame), then again over the same memory.
    Clear();
    fill();
    Feed(p, 0, how != RegisterByRegister);
    fill();
    return Feed(p, 0, how != RegisterByRegister);
}

TEST(GsStripLoops, ModelPassesDrawnTogetherDrawWhatOneAfterTheOtherDraws) {
    Rng rng{83};
    const ModelPasses cases[] = {
        {0, 2, 2, false, false, ModelPasses::Again}, {1, 2, 2, false, false, ModelPasses::Again},
        {1, 2, 2, true, true, ModelPasses::Again},   {1, 3, 2, false, true, ModelPasses::Again},
        {0, 2, 3, true, false, ModelPasses::Again},  {1, 3, 3, false, true, ModelPasses::Again},
        {1, 2, 2, false, true, ModelPasses::OtherDepth}, {1, 2, 2, false, false, ModelPasses::Tall},
        {1, 3, 2, false, true, ModelPasses::Again, true}, {0, 3, 2, true, false, ModelPasses::Again, true},
        {1, 2, 2, false, true, ModelPasses::Again, false, true},
    };
    for (const ModelPasses &c : cases) {
        SCOPED_TRACE(testing::Message() << "Z psm " << c.DepthPsm << ", tests " << c.FirstTest << " and "
                                        << c.DetailTest << (c.Neutral ? ", neutral" : "")
                                        << (c.SameQ ? ", one Q" : "") << ", second strip " << c.Second
                                        << (c.EqualDepths ? ", equal depths" : "")
                                        << (c.Colours ? ", a colour for each corner" : ""));
        std::vector<Loop> first = MeshRow(rng, c.Second == ModelPasses::Tall);
        // One colour (a model's strips are flat and of one), and one Q or not.
        const uint32_t colour = c.Neutral ? 0x80808080u : rng.Next();
        const uint32_t q = FloatBits(rng.Between(0.25f, 2.0f));
        for (Loop &l : first) {
            const uint32_t own = c.Colours ? rng.Next() : colour;
            for (int k = 0; k < 4; ++k)
                l.W[4 + k] = own >> (8 * k) & 0xFF;
            if (c.SameQ)
                l.W[2] = q;
            if (c.EqualDepths)
                l.W[10] = kFlatDepth << 4; // XYZF2's Z in PACKED
        }
        std::vector<Loop> second = WithOtherSt(rng, first, false);
        if (c.Second == ModelPasses::OtherDepth)
            second[rng.Below(static_cast<uint32_t>(second.size()))].W[10] ^= 0x100;
        const Left together = DrawModel(c, first, second, Kept),
                   byRegister = DrawModel(c, first, second, RegisterByRegister),
                   apart = DrawModel(c, first, second, DrawnBetween);
        ExpectSameLeft(together, byRegister);
        EXPECT_EQ(together.Digest, apart.Digest);
        // The detail pass draws (a GREATER one fails wherever the first pass
        // drew): without it the picture is another.
        if (c.DetailTest == 2) {
            EXPECT_NE(together.Digest, DrawModel(c, first, second, Kept, false).Digest);
        }
    }
}

// Drawn: no two digests alike, and none an empty frame's.
void ExpectApartAndDrawn(const std::vector<uint64_t> &digests) {
    Clear();
    std::vector<uint64_t> sorted = digests;
    sorted.push_back(MemoryDigest(4u << 20));
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// Strips whose texture coordinates are huge at two corners of each
// triangle and small at the third: at the few rows whose first pixel lies
// where the large terms of the row's values cancel, what is left shows how
// they were added up. Flat, with depth (the strips of models); Q the same at
// every corner or not.
TEST(GsStripLoops, TexturedStripsWhoseValuesCancelDrawTheRecordedValues) {
    Rng rng{79};
    const Kind kind{1 << 4, true, 0, 0};
    std::vector<uint64_t> digests;
    for (int strip = 0; strip < 8; ++strip) {
        const bool sameQ = strip % 2 == 0;
        std::vector<Loop> loops(32);
        for (size_t i = 0; i < loops.size(); ++i) {
            Loop &l = loops[i];
            auto huge = [&] {
                // The power drawn before the fraction (as recorded).
                const int power = rng.In(40, 52);
                const float fraction = rng.Between(0.5f, 1.0f);
                return std::ldexp(fraction, power) * (rng.Below(2) ? 1 : -1);
            };
            const bool small = i % 3 == 0;
            l.W[0] = FloatBits(small ? rng.Unit() : huge());
            l.W[1] = FloatBits(small ? rng.Unit() : huge());
            l.W[2] = FloatBits(sameQ ? 1.0f : rng.Between(0.5f, 2.0f));
            l.W[4] = 0x80, l.W[5] = 0x40, l.W[6] = 0x20, l.W[7] = 0x80;
            l.W[8] = static_cast<uint32_t>(rng.In(0, 60) * 16),
            l.W[9] = static_cast<uint32_t>(rng.In(0, 44) * 16);
            l.W[10] = rng.Next();
        }
        digests.push_back(Draw(loops, false, 0, kind).Digest);
    }
    ExpectApartAndDrawn(digests);
    static const uint64_t kRecorded[] = {
        0x524140709c1092e4ull, 0x27652bc248d2894eull, 0x89e0ef7cf1edb97full, 0xe6252ede5fd4083eull,
        0x400520963ef9578aull, 0x3d0a4f1cac431077ull, 0xc5b313e77ee4a494ull, 0xdf995c06219b1c2full,
    };
    CheckDigests(digests, kRecorded, std::size(kRecorded));
}

// Flat strips with depth (the strips of models) whose S and T, Z or Q are
// the same at every corner, alone and together: those values are the first
// corner's at every pixel, the others vary.
TEST(GsStripLoops, TexturedStripsWithValuesTheSameEverywhereDrawTheRecordedValues) {
    Rng rng{80};
    const Kind kind{1 << 4, true, 0, 0};
    const struct {
        bool S, T, Z, Q; // the same at every corner
    } cases[] = {
        {false, false, false, false}, {true, true, false, false}, {false, false, true, false},
        {false, false, false, true},  {false, false, true, true}, {true, true, false, true},
        {true, true, true, false},    {true, true, true, true},   {true, false, false, false},
        {false, true, true, false},
    };
    std::vector<uint64_t> digests;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const float s = rng.Between(-2.0f, 2.0f), t = rng.Between(-2.0f, 2.0f), q = rng.Between(0.5f, 2.0f);
        const uint32_t z = rng.Next();
        std::vector<Loop> loops(32);
        for (Loop &l : loops) {
            l.W[0] = FloatBits(c.S ? s : rng.Between(-2.0f, 2.0f));
            l.W[1] = FloatBits(c.T ? t : rng.Between(-2.0f, 2.0f));
            l.W[2] = FloatBits(c.Q ? q : rng.Between(0.5f, 2.0f));
            l.W[4] = 0x80, l.W[5] = 0x40, l.W[6] = 0x20, l.W[7] = 0x80;
            l.W[8] = rng.Below(64 * 16), l.W[9] = rng.Below(48 * 16);
            l.W[10] = c.Z ? z : rng.Next();
        }
        digests.push_back(Draw(loops, false, 0, kind).Digest);
    }
    ExpectApartAndDrawn(digests);
    static const uint64_t kRecorded[] = {
        0x1d2328a6480042ddull, 0x0f89d5a71a7dcbc4ull, 0x30057991515f7944ull, 0x824a6f4ace7d02a3ull,
        0x12e885ae6157b96cull, 0x7c93049fd6a44a99ull, 0xb161ab650ff38645ull, 0xf1486c6400cd2565ull,
        0x997b1f797b734ff7ull, 0x9a5b61da25dcb9c6ull,
    };
    CheckDigests(digests, kRecorded, std::size(kRecorded));
}

} // namespace
