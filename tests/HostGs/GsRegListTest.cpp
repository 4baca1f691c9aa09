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
