// Register-list packets: two register writes in each quadword, the second
// half of the last one unused when the writes are odd in number; fed whole
// or a few quadwords at a time.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

uint32_t Colour(uint32_t i) {
    return (40 + i * 30) | (200 - i * 20) << 8 | (i * 50) << 16 | (0x10 + i) << 24;
}

uint64_t RgbaqOf(uint32_t c) {
    return Rgbaq(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
}

// Sprites of a colour each from a register list of `nreg` registers (RGBAQ
// and XYZ2 pairs, or XYZ2 pairs alone taking the colour before), then one
// more sprite from A+D writes that keeps the last colour.
Packet Sprites(uint32_t nreg, uint32_t loops, std::vector<uint32_t> &colours) {
    Packet p;
    p.Ad({{REG_PRIM, PRIM_SPRITE}, {REG_RGBAQ, RgbaqOf(Colour(9))}}, false);
    const uint64_t regs =
        nreg == 3 ? (REG_RGBAQ | REG_XYZ2 << 4 | REG_XYZ2 << 8) : (REG_XYZ2 | REG_XYZ2 << 4);
    p.Tag(loops, false, nreg, regs, 1);
    std::vector<uint64_t> writes;
    uint32_t colour = Colour(9);
    for (uint32_t i = 0; i < loops; ++i) {
        if (nreg == 3) {
            colour = Colour(i);
            writes.push_back(RgbaqOf(colour));
        }
        writes.push_back(Xyz(i * 4, 0));
        writes.push_back(Xyz(i * 4 + 4, 4));
        colours.push_back(colour);
    }
    // The unused half: white if it were taken as the next register.
    if (writes.size() % 2)
        writes.push_back(RgbaqOf(0xFFFFFFFFu));
    for (size_t i = 0; i < writes.size(); i += 2)
        p.Raw(writes[i], writes[i + 1]);
    p.Ad({{REG_XYZ2, Xyz(loops * 4, 0)}, {REG_XYZ2, Xyz(loops * 4 + 4, 4)}});
    colours.push_back(colour);
    return p;
}

TEST(GsRegList, SpritesFromRegisterListsFedWholeOrInPieces) {
    struct Case {
        uint32_t Nreg, Loops, Piece;
    } cases[] = {{3, 5, 0}, {3, 5, 1}, {3, 5, 2}, {3, 5, 3}, {3, 4, 0}, {3, 4, 5},
                 {2, 6, 0}, {2, 6, 1}, {2, 7, 4}, {3, 1, 1}, {2, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Nreg << " registers, " << c.Loops << " loops, pieces of " << c.Piece);
        StartScene(64, 8);
        Fill(64, 8, 0);
        std::vector<uint32_t> colours;
        const Packet p = Sprites(c.Nreg, c.Loops, colours);
        {
            std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
            const size_t total = p.Quadwords(), piece = c.Piece ? c.Piece : total;
            GifBeginUnit(GIF_PATH2, static_cast<uint32_t>(total));
            const auto *bytes = reinterpret_cast<const uint8_t *>(p.Q.data());
            for (size_t at = 0; at < total; at += piece)
                ASSERT_EQ(GifFeed(GIF_PATH2, bytes + at * 16, std::min(piece, total - at)),
                          std::min(piece, total - at));
        }
        EXPECT_FALSE(GifInPacket(GIF_PATH2));
        EXPECT_EQ(State().Rgbaq & 0xFFFFFFFFu, RgbaqOf(colours.back()) & 0xFFFFFFFFu);
        for (uint32_t i = 0; i < colours.size(); ++i)
            for (uint32_t y : {0u, 3u})
                for (uint32_t x : {i * 4, i * 4 + 3})
                    EXPECT_EQ(Pixel(x, y), colours[i]) << "sprite " << i << " at " << x << ", " << y;
        EXPECT_EQ(Pixel(static_cast<uint32_t>(colours.size()) * 4, 0), 0u);
        EXPECT_EQ(Pixel(0, 4), 0u);
    }
}

} // namespace

namespace {

// How the sprites of a list case read their texture and write the frame.
enum ListKind { MODULATE, INTO_ALPHA, FOGGED, ST_TEXELS };

struct ListCase {
    std::vector<uint32_t> Regs; // the list's registers, in order
    uint32_t Prim;              // PRIM (type and attributes)
    ListKind Kind;
    bool Queued;    // an XYZ2 waits in the queue before the list
    uint32_t Piece; // quadwords fed at a time (0: all)
    bool PrMode;    // attributes from PRMODE, PRIM giving the type
};

constexpr uint32_t kListTexPage = 16, kListClutPage = 24, kListZPage = 8;

// The list's register writes: corners of small sprites (some again), their
// texel corners, depths.
std::vector<std::pair<uint32_t, uint64_t>> ListWrites(const ListCase &c, uint32_t loops, GsTest::Rng &r) {
    std::vector<std::pair<uint32_t, uint64_t>> writes;
    static const uint32_t kSizes[][2] = {{8, 2}, {3, 1}, {16, 4}, {8, 2}};
    for (uint32_t loop = 0; loop < loops; ++loop) {
        const uint32_t a = r.Next() % 7, b = r.Next() % 14, size = r.Next() % 4;
        uint32_t corner = 0, texel = 0;
        for (uint32_t reg : c.Regs) {
            if (reg == REG_UV) {
                const uint32_t u = (a * 8 + (texel ? kSizes[size][0] : 0)) * 16 + (r.Next() % 2) * 8;
                const uint32_t v = (b * 2 + (texel ? kSizes[size][1] : 0)) * 16 + (r.Next() % 2) * 8;
                writes.emplace_back(reg, (u & 0x3FFF) | uint64_t(v & 0x3FFF) << 16);
                texel ^= 1;
            } else {
                const uint32_t x = a * 8 + (corner ? kSizes[size][0] : 0),
                               y = b * 2 + (corner ? kSizes[size][1] : 0);
                writes.emplace_back(reg, Xyz(x, y, r.Next() % 3 ? 0x1000 * (1 + r.Next() % 4) : 0));
                corner ^= 1;
            }
        }
    }
    return writes;
}

// Draws the case's list twice (another colour the second time) with the
// writes as a register list, or one A+D write each; the digest of frame and
// depth, and what the registers and queue are left with.
struct ListDrawn {
    uint64_t Digest;
    uint64_t Uv, Primitives;
    uint32_t QueueCount;
};

ListDrawn DrawList(const ListCase &c, bool asList) {
    StartScene(64, 32, kListZPage);
    const uint64_t before = PrimitivesDrawn();
    Rng r{0x5EED1234u + c.Regs.size() * 7 + c.Prim};
    const PsmLayout &ct32 = LayoutOf(PSMCT32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            Memory().Write(ct32, 0, 1, x, y, r.Next() ^ r.Next() << 16);
            Memory().Write(ct32, kListZPage * 32, 1, x, y, (r.Next() ^ r.Next() << 16) & 0x3FFF);
            Memory().Write(ct32, kListTexPage * 32, 1, x, y, r.Next() ^ r.Next() << 16);
        }
    for (uint32_t i = 0; i < 256; ++i)
        Memory().Write(ct32, kListClutPage * 32, 1, i % 16, i / 16, r.Next() ^ r.Next() << 16);
    Writes w;
    const bool alpha = c.Kind == INTO_ALPHA;
    w.Add(REG_FRAME_1, Frame(0, 1, PSMCT32, alpha ? 0x00FFFFFFu : 0));
    w.Add(REG_ZBUF_1, Zbuf(kListZPage, 0, alpha));
    w.Add(REG_TEST_1, TestBits(0, 1, 0, 0, alpha ? 1 : 2));
    w.Add(REG_TEX0_1, alpha ? Tex0(kListTexPage * 32, 1, PSMT8, 6, 5, 1, 1, kListClutPage * 32, 0, 0, 0, 1)
                            : Tex0(kListTexPage * 32, 1, PSMCT32, 6, 5, 1, 0));
    w.Add(REG_TEX1_1, 1);
    w.Add(REG_CLAMP_1, 0);
    w.Add(REG_FOG, uint64_t(0x5A) << 56);
    w.Add(REG_FOGCOL, 0x203040);
    w.Add(REG_ST, St(0.25f, 0.5f));
    w.Add(REG_RGBAQ, Rgbaq(0x40, 0x80, 0xC0, 0x60, 2.0f));
    if (c.PrMode) {
        w.Add(REG_PRMODECONT, 0);
        w.Add(REG_PRMODE, c.Prim & ~7u);
        w.Add(REG_PRIM, c.Prim & 7u);
    } else {
        w.Add(REG_PRIM, c.Prim);
    }
    if (c.Queued)
        w.Add(REG_XYZ2, Xyz(20, 20, 0x800));
    w.Send();
    const uint32_t loops = 12;
    const auto writes = ListWrites(c, loops, r);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            w.Add(REG_RGBAQ, Rgbaq(0x90, 0x20, 0x70, 0x30, 0.5f));
            w.Send();
        }
        Packet p;
        if (asList) {
            uint64_t regs = 0;
            for (size_t i = 0; i < c.Regs.size(); ++i)
                regs |= uint64_t(c.Regs[i]) << (4 * i);
            p.Tag(loops, true, static_cast<uint32_t>(c.Regs.size()), regs, 1);
            std::vector<uint64_t> halves;
            for (auto &wr : writes)
                halves.push_back(wr.second);
            if (halves.size() % 2)
                halves.push_back(Xyz(60, 30)); // unused half
            for (size_t i = 0; i < halves.size(); i += 2)
                p.Raw(halves[i], halves[i + 1]);
        } else {
            p.Tag(static_cast<uint32_t>(writes.size()), true, 1, 0xE);
            for (auto &wr : writes)
                p.Raw(wr.second, wr.first);
        }
        std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
        const size_t total = p.Quadwords(), piece = c.Piece && asList ? c.Piece : total;
        GifBeginUnit(GIF_PATH2, static_cast<uint32_t>(total));
        const auto *bytes = reinterpret_cast<const uint8_t *>(p.Q.data());
        for (size_t at = 0; at < total; at += piece)
            EXPECT_EQ(GifFeed(GIF_PATH2, bytes + at * 16, std::min(piece, total - at)),
                      std::min(piece, total - at));
    }
    ListDrawn d{0, State().Uv, PrimitivesDrawn() - before, State().QueueCount};
    // A vertex after the list pairs with what the queue holds.
    w.Add(REG_XYZ2, Xyz(40, 24, 0x2000));
    w.Add(REG_XYZ2, Xyz(48, 30, 0x2000));
    w.Send();
    d.Digest = MemoryDigest(kListTexPage * PAGE_BYTES);
    return d;
}

TEST(GsRegList, TexturedSpriteListsDrawAsTheirRegisterWrites) {
    constexpr uint32_t SPRITE_UV = PRIM_SPRITE | 0x10 | 0x100, TRI_UV = PRIM_TRIANGLE | 0x10 | 0x100;
    const std::vector<uint32_t> uvXy = {REG_UV, REG_XYZ2, REG_UV, REG_XYZ2};
    const ListCase cases[] = {
        {uvXy, SPRITE_UV, INTO_ALPHA, false, 0, false},
        {uvXy, SPRITE_UV | 0x40, INTO_ALPHA, false, 1, false},
        {uvXy, SPRITE_UV, INTO_ALPHA, false, 3, false},
        {uvXy, SPRITE_UV, MODULATE, false, 0, false},
        {uvXy, SPRITE_UV, MODULATE, false, 5, false},
        {uvXy, SPRITE_UV | 0x20, FOGGED, false, 0, false},
        {uvXy, PRIM_SPRITE | 0x10, ST_TEXELS, false, 0, false},
        {uvXy, SPRITE_UV, INTO_ALPHA, true, 0, false},
        {uvXy, SPRITE_UV, MODULATE, true, 2, false},
        {uvXy, TRI_UV, MODULATE, false, 0, false},
        {uvXy, PRIM_LINESTRIP | 0x10 | 0x100, MODULATE, false, 0, false},
        {uvXy, PRIM_TRISTRIP | 0x10 | 0x100, MODULATE, false, 3, false},
        {uvXy, SPRITE_UV, INTO_ALPHA, false, 0, true},
        {uvXy, SPRITE_UV, MODULATE, false, 0, true},
        {{REG_XYZ2, REG_UV, REG_XYZ2, REG_UV}, SPRITE_UV, MODULATE, false, 0, false},
        {{REG_UV, REG_XYZ3, REG_UV, REG_XYZ2}, SPRITE_UV, MODULATE, false, 0, false},
        {{REG_UV, REG_XYZ2, REG_UV, REG_XYZ2, REG_UV}, SPRITE_UV, INTO_ALPHA, false, 0, false},
        {{REG_UV, REG_XYZ2}, SPRITE_UV, INTO_ALPHA, false, 0, false},
        {{REG_UV, REG_XYZ2}, SPRITE_UV, MODULATE, false, 1, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const ListDrawn want = DrawList(cases[i], false), got = DrawList(cases[i], true);
        EXPECT_GT(want.Primitives, 3u); // the list draws
        EXPECT_EQ(got.Digest, want.Digest);
        EXPECT_EQ(got.Uv, want.Uv);
        EXPECT_EQ(got.Primitives, want.Primitives);
        EXPECT_EQ(got.QueueCount, want.QueueCount);
    }
}

} // namespace
