// Drawing without pixels: the GS's registers and transfers stay as they
// are when drawing, but no primitive is set up and no pixel is written; reading back pixels that were left
// undrawn (directly or through a local copy) turns drawing on again, and reading others does not.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kSize = 64;      // the frame: one page wide, two high
constexpr uint32_t kFar = 200 * 32; // a buffer far from the frame and depth (blocks)
constexpr uint32_t kFill = 0x11223344, kSprite = 0x80402010;

struct Undrawn : ::testing::Test {
    void SetUp() override {
        StartScene(kSize, kSize);
        Fill(kSize, kSize, kFill);
    }
    void TearDown() override { SetDrawPixels(true); }

    static void DrawSprite(uint32_t rgba) {
        Writes w;
        w.Add(REG_PRIM, PRIM_SPRITE);
        w.Add(REG_RGBAQ, Rgbaq(rgba & 0xFF, rgba >> 8 & 0xFF, rgba >> 16 & 0xFF, rgba >> 24));
        w.Add(REG_XYZ2, Xyz(0, 0, 5));
        w.Add(REG_XYZ2, Xyz(kSize, kSize, 5));
        w.Add(REG_FINISH, 0);
        w.Send();
    }
    // Reads a rectangle back as the game would, through the transfer registers.
    static std::vector<uint32_t> ReadBack(uint32_t bp, uint32_t w, uint32_t h) {
        std::vector<uint32_t> out(size_t(w) * h);
        DownloadImage(PSMCT32, bp, 1, 0, 0, w, h, out.data(), static_cast<uint32_t>(out.size() * 4));
        return out;
    }
    static void CopyLocal(uint32_t from, uint32_t to, uint32_t w, uint32_t h) {
        Writes c;
        c.Add(REG_BITBLTBUF, uint64_t(from) | uint64_t(1) << 16 | uint64_t(PSMCT32) << 24 |
                                 uint64_t(to) << 32 | uint64_t(1) << 48 | uint64_t(PSMCT32) << 56);
        c.Add(REG_TRXPOS, 0);
        c.Add(REG_TRXREG, uint64_t(w) | uint64_t(h) << 32);
        c.Add(REG_TRXDIR, 2);
        c.Send();
    }
};

// What a primitive leaves that the program can see, drawn and undrawn.
TEST_F(Undrawn, APrimitiveKeepsItsRegistersButIsNotSetUpNorWritesAPixel) {
    struct Seen {
        uint64_t Primitives, Csr, Prim, Rgbaq;
        std::vector<uint32_t> Frame;
    };
    auto run = [](bool draw) {
        StartScene(kSize, kSize);
        Fill(kSize, kSize, kFill);
        SetDrawPixels(draw);
        const uint64_t before = PrimitivesDrawn();
        DrawSprite(kSprite);
        const GsState &s = State();
        return Seen{PrimitivesDrawn() - before, ReadPrivileged(GS_CSR), s.Prim, s.Rgbaq,
                    ReadFrame(kSize, kSize)};
    };
    const Seen drawn = run(true);
    EXPECT_EQ(UndrawnPages(), 0u);
    const Seen undrawn = run(false);
    EXPECT_FALSE(DrawsPixels());
    EXPECT_GT(UndrawnPages(), 0u);
    EXPECT_EQ(drawn.Primitives, 1u);
    EXPECT_EQ(undrawn.Primitives, 0u);
    EXPECT_EQ(undrawn.Csr, drawn.Csr);
    EXPECT_EQ(undrawn.Prim, drawn.Prim);
    EXPECT_EQ(undrawn.Rgbaq, drawn.Rgbaq);
    EXPECT_EQ(drawn.Frame, std::vector<uint32_t>(kSize * kSize, kSprite));
    EXPECT_EQ(undrawn.Frame, std::vector<uint32_t>(kSize * kSize, kFill));
}

// Reading back pages nobody drew into keeps pixels off; reading the frame
// the sprite left undrawn, or a copy of it, turns them on, and what is
// drawn from then on has its pixels.
TEST_F(Undrawn, ReadingBackWhatWasLeftUndrawnTurnsDrawingOn) {
    const struct {
        const char *Name;
        bool Copied; // read through a local copy of the frame
    } cases[] = {{"the frame", false}, {"a copy of the frame", true}};
    for (const auto &c : cases) {
        SetUp();
        SetDrawPixels(false);
        DrawSprite(kSprite);
        ReadBack(kFar, 8, 8);
        EXPECT_FALSE(DrawsPixels()) << c.Name << ": pages nobody drew into";
        uint32_t from = 0;
        if (c.Copied) {
            CopyLocal(0, kFar, kSize, kSize);
            EXPECT_FALSE(DrawsPixels()) << c.Name;
            from = kFar;
        }
        const std::vector<uint32_t> read = ReadBack(from, 8, 8);
        EXPECT_TRUE(DrawsPixels()) << c.Name;
        EXPECT_EQ(read[0], kFill) << c.Name << ": what was there";
        DrawSprite(kSprite + 1);
        EXPECT_EQ(Pixel(3, 3), kSprite + 1) << c.Name;
    }
}

// Cleared memory holds nothing undrawn.
TEST_F(Undrawn, APowerOnResetForgetsTheUndrawnPages) {
    SetDrawPixels(false);
    DrawSprite(kSprite);
    ASSERT_GT(UndrawnPages(), 0u);
    PowerOnReset();
    EXPECT_EQ(UndrawnPages(), 0u);
    StartScene(kSize, kSize);
    ReadBack(0, 8, 8);
    EXPECT_FALSE(DrawsPixels());
}

} // namespace
