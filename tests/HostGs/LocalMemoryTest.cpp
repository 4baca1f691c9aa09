// Local memory: every format round-trips through transfers; 8- and 32-bit
// texels sit where the swizzle tables put them; buffers read under other
// formats match models of the documented arrangements.

#include "GsTestSupport.hpp"
#include "SwizzleTables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

uint32_t BitsPerPixel(uint32_t psm) {
    switch (psm) {
    case PSMCT24:
    case PSMZ24:
        return 24;
    case PSMCT16:
    case PSMCT16S:
    case PSMZ16:
    case PSMZ16S:
        return 16;
    case PSMT8:
    case PSMT8H:
        return 8;
    case PSMT4:
    case PSMT4HL:
    case PSMT4HH:
        return 4;
    default:
        return 32;
    }
}

// Random bytes; an image of an odd number of 4-bit pixels has no last nibble.
std::vector<uint8_t> PatternBytes(size_t n, uint32_t salt) {
    std::vector<uint8_t> v(n);
    uint32_t s = 0x9E3779B9u ^ salt;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        v[i] = static_cast<uint8_t>(s >> 24);
    }
    return v;
}

size_t ImageBytes(uint32_t psm, uint32_t w, uint32_t h) {
    return (size_t(w) * h * BitsPerPixel(psm) + 7) / 8;
}

// The value of pixel i of an image packed at `bits` per pixel.
uint32_t PackedPixel(const std::vector<uint8_t> &image, uint32_t bits, size_t i) {
    if (bits == 4)
        return (image[i / 2] >> ((i & 1) * 4)) & 0xF;
    uint32_t v = 0;
    std::memcpy(&v, &image[i * bits / 8], bits / 8);
    return v;
}

TEST(LocalMemory, EveryFormatRoundTripsOverUnalignedRectangles) {
    const uint32_t formats[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8,  PSMT4,  PSMT8H,
                                PSMT4HL, PSMT4HH, PSMZ32,  PSMZ24,   PSMZ16, PSMZ16S};
    for (uint32_t psm : formats) {
        PowerOnReset();
        const uint32_t bp = 37, bw = 4, W = 200, H = 90; // a base off a page boundary
        std::vector<uint8_t> background = PatternBytes(ImageBytes(psm, W, H), psm);
        UploadImage(psm, bp, bw, 0, 0, W, H, background.data(), static_cast<uint32_t>(background.size()));
        const uint32_t x0 = 13, y0 = 7, w = 131, h = 61;
        std::vector<uint8_t> inner = PatternBytes(ImageBytes(psm, w, h), psm + 1000);
        if (BitsPerPixel(psm) == 4 && (w * h) % 2)
            inner.back() &= 0x0F;
        UploadImage(psm, bp, bw, x0, y0, w, h, inner.data(), static_cast<uint32_t>(inner.size()));
        std::vector<uint8_t> back(inner.size(), 0);
        ASSERT_EQ(DownloadImage(psm, bp, bw, x0, y0, w, h, back.data(), static_cast<uint32_t>(back.size())),
                  back.size())
            << "psm " << psm;
        ASSERT_EQ(back, inner) << "psm " << psm;
        // Outside the rectangle the background stays.
        std::vector<uint8_t> whole(background.size(), 0);
        DownloadImage(psm, bp, bw, 0, 0, W, H, whole.data(), static_cast<uint32_t>(whole.size()));
        uint32_t bits = BitsPerPixel(psm);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                bool in = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
                uint32_t want = in ? PackedPixel(inner, bits, size_t(y - y0) * w + (x - x0))
                                   : PackedPixel(background, bits, size_t(y) * W + x);
                ASSERT_EQ(PackedPixel(whole, bits, size_t(y) * W + x), want)
                    << "psm " << psm << " at " << x << "," << y;
            }
    }
}

TEST(LocalMemory, HighBitFormatsShareTheWordsOfTheirColourFormat) {
    PowerOnReset();
    std::vector<uint8_t> words = PatternBytes(64 * 32 * 4, 1);
    UploadImage(PSMCT32, 0, 1, 0, 0, 64, 32, words.data(), static_cast<uint32_t>(words.size()));
    std::vector<uint8_t> high = PatternBytes(64 * 32, 2), low = PatternBytes(64 * 16, 3);
    UploadImage(PSMT8H, 0, 1, 0, 0, 64, 32, high.data(), static_cast<uint32_t>(high.size()));
    UploadImage(PSMT4HL, 0, 1, 0, 0, 64, 32, low.data(), static_cast<uint32_t>(low.size()));
    std::vector<uint8_t> rgb = PatternBytes(64 * 32 * 3, 4);
    UploadImage(PSMCT24, 0, 1, 0, 0, 64, 32, rgb.data(), static_cast<uint32_t>(rgb.size()));
    std::vector<uint32_t> back(64 * 32);
    DownloadImage(PSMCT32, 0, 1, 0, 0, 64, 32, back.data(), static_cast<uint32_t>(back.size() * 4));
    for (size_t i = 0; i < back.size(); ++i) {
        uint32_t want = PackedPixel(rgb, 24, i) | uint32_t((high[i] & 0xF0) | PackedPixel(low, 4, i)) << 24;
        ASSERT_EQ(back[i], want) << i;
    }
}

TEST(LocalMemory, TwentyFourBitPixelsSplitAcrossImageQuadwords) {
    PowerOnReset();
    std::vector<uint8_t> rgb = PatternBytes(7 * 5 * 3 + 1, 9); // 105 bytes: padded to 112 for quadwords
    rgb.resize(112, 0);
    {
        std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
        WriteRegister(REG_BITBLTBUF, uint64_t(100) << 32 | uint64_t(1) << 48 | uint64_t(PSMCT24) << 56);
        WriteRegister(REG_TRXPOS, uint64_t(3) << 32 | uint64_t(2) << 48);
        WriteRegister(REG_TRXREG, 7 | uint64_t(5) << 32);
        WriteRegister(REG_TRXDIR, 0);
        for (size_t q = 0; q < rgb.size(); q += 16)
            WriteImageData(&rgb[q], 16);
    }
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x)
            EXPECT_EQ(Memory().Read(LayoutOf(PSMCT24), 100, 1, 3 + x, 2 + y),
                      PackedPixel(rgb, 24, y * 7 + x));
}

// An image sent as an IMAGE packet through the GIF, in feeds of every size
// that break its data anywhere (24-bit pixels across quadwords, 4-bit ones
// in halves), with more data than the rectangle takes: every pixel as the
// transfer registers put it when given the same bytes at once, and none
// past the rectangle.
TEST(LocalMemory, ImagePacketsFedInPiecesLandAsOneUpload) {
    struct Case {
        uint32_t Psm, X, Y, W, H;
    } cases[] = {{PSMCT32, 3, 2, 21, 5}, {PSMCT24, 1, 4, 13, 7}, {PSMCT16, 5, 1, 27, 6},
                 {PSMT8, 7, 3, 37, 5},   {PSMT4, 9, 2, 45, 7},   {PSMT4HH, 2, 2, 19, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Psm);
        const uint32_t bp = 64, bw = 2, frameW = 128, frameH = 16;
        const size_t bytes = ImageBytes(c.Psm, c.W, c.H);
        // Two quadwords more than the rectangle needs: the transfer ends first.
        const size_t qw = (bytes + 15) / 16 + 2;
        std::vector<uint8_t> image = PatternBytes(qw * 16, c.Psm * 7 + 1);
        const PsmLayout &l = LayoutOf(c.Psm);
        auto picture = [&] {
            std::vector<uint32_t> px;
            for (uint32_t y = 0; y < frameH; ++y)
                for (uint32_t x = 0; x < frameW; ++x)
                    px.push_back(Memory().Read(l, bp, bw, x, y));
            return px;
        };
        PowerOnReset();
        UploadImage(c.Psm, bp, bw, c.X, c.Y, c.W, c.H, image.data(), static_cast<uint32_t>(image.size()));
        const std::vector<uint32_t> want = picture();
        for (uint32_t piece : {1u, 2u, 3u, 5u, 64u}) {
            SCOPED_TRACE(piece);
            PowerOnReset();
            GifResetPaths();
            Packet p;
            p.Ad({{REG_BITBLTBUF, uint64_t(bp) << 32 | uint64_t(bw) << 48 | uint64_t(c.Psm) << 56},
                  {REG_TRXPOS, uint64_t(c.X) << 32 | uint64_t(c.Y) << 48},
                  {REG_TRXREG, uint64_t(c.W) | uint64_t(c.H) << 32},
                  {REG_TRXDIR, 0}},
                 false);
            p.Tag(static_cast<uint32_t>(qw), true, 0, 0, 2);
            for (size_t q = 0; q < qw; ++q) {
                uint64_t lo, hi;
                std::memcpy(&lo, &image[q * 16], 8);
                std::memcpy(&hi, &image[q * 16 + 8], 8);
                p.Raw(lo, hi);
            }
            std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
            const auto *data = reinterpret_cast<const uint8_t *>(p.Q.data());
            GifBeginUnit(GIF_PATH2, static_cast<uint32_t>(p.Quadwords()));
            for (size_t at = 0; at < p.Quadwords(); at += piece) {
                const size_t n = std::min<size_t>(piece, p.Quadwords() - at);
                ASSERT_EQ(GifFeed(GIF_PATH2, data + at * 16, n), n);
            }
            EXPECT_EQ(picture(), want);
        }
        // The rectangle holds the image's own pixels.
        for (uint32_t y = 0; y < c.H; ++y)
            for (uint32_t x = 0; x < c.W; ++x)
                ASSERT_EQ(Memory().Read(l, bp, bw, c.X + x, c.Y + y),
                          PackedPixel(image, BitsPerPixel(c.Psm), y * c.W + x));
    }
}

// Where texel (x, y) of a width x height 8-bit texture lands in the same
// memory read as a 32-bit image width / 2 wide, by the swizzle tables.
size_t SwizzledByte(uint32_t x, uint32_t y, uint32_t width) {
    auto tbw = [](uint32_t w, uint32_t bits) { return bits >= 16 ? (w + 63) / 64 : (w + 127) / 128 * 2; };
    uint32_t tbw8 = tbw(width, 8), tbw32 = tbw(width / 2, 32);
    uint32_t page = x / 128 + (y / 64) * (tbw8 / 2), px = x % 128, py = y % 64;
    uint32_t block8 = kBlock8[8 * (py / 16) + px / 16];
    uint32_t by = py % 16, bx = px % 16, column = by / 4, row = by % 4;
    uint32_t word8 = (column % 2 ? kColumnWord8Odd : kColumnWord8Even)[16 * row + bx];
    uint32_t byte = kColumnByte8[16 * row + bx];
    uint32_t block32 = kBlock32Inverse[block8], word32 = kColumnWord32Inverse[word8];
    uint32_t x32 = (word32 % 8) + 8 * (block32 % 8) + 64 * (page & (tbw32 - 1));
    uint32_t y32 = 32 * (page / tbw32) + word32 / 8 + 2 * column + 8 * (block32 / 8);
    return 4 * (size_t(y32) * (width / 2) + x32) + byte;
}

TEST(LocalMemory, EightBitTexelsSitWhereTheSwizzleTablesPutThem) {
    // The tables fill one 8 KiB page exactly with a 128 x 64 texture.
    std::vector<int> seen(8192, 0);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            size_t b = SwizzledByte(x, y, 128);
            ASSERT_LT(b, 8192u);
            seen[b] += 1;
        }
    for (int n : seen)
        ASSERT_EQ(n, 1);
    PowerOnReset();
    const uint32_t W = 256, H = 128;
    std::vector<uint8_t> texels = PatternBytes(W * H, 77);
    UploadImage(PSMT8, 0, 4, 0, 0, W, H, texels.data(), W * H);
    std::vector<uint8_t> words(W * H);
    DownloadImage(PSMCT32, 0, 2, 0, 0, W / 2, H / 2, words.data(), W * H);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            ASSERT_EQ(words[SwizzledByte(x, y, W)], texels[y * W + x]) << x << "," << y;
}

TEST(LocalMemory, ThirtyTwoBitPixelsSitWhereTheInverseTablesSay) {
    PowerOnReset();
    std::vector<uint32_t> page(64 * 32);
    for (uint32_t i = 0; i < page.size(); ++i)
        page[i] = i;
    UploadImage(PSMCT32, 0, 1, 0, 0, 64, 32, page.data(), static_cast<uint32_t>(page.size() * 4));
    const uint32_t *memory = reinterpret_cast<const uint32_t *>(Memory().Bytes());
    for (uint32_t w = 0; w < 2048; ++w) {
        uint32_t block = w / 64, column = (w % 64) / 16, word = w % 16;
        uint32_t b = kBlock32Inverse[block], p = kColumnWord32Inverse[word];
        uint32_t x = (b % 8) * 8 + p % 8, y = (b / 8) * 8 + column * 2 + p / 8;
        ASSERT_EQ(memory[w], y * 64 + x) << "word " << w;
    }
}

// Byte offsets in a page by the GS documentation's arrangements, written out
// as grids here rather than derived.
constexpr uint8_t kZ32Blocks[4][8] = {{24, 25, 28, 29, 8, 9, 12, 13},
                                      {26, 27, 30, 31, 10, 11, 14, 15},
                                      {16, 17, 20, 21, 0, 1, 4, 5},
                                      {18, 19, 22, 23, 2, 3, 6, 7}};
constexpr uint8_t kZ16Blocks[8][4] = {{24, 26, 16, 18}, {25, 27, 17, 19}, {28, 30, 20, 22}, {29, 31, 21, 23},
                                      {8, 10, 0, 2},    {9, 11, 1, 3},    {12, 14, 4, 6},   {13, 15, 5, 7}};
// Words of an 8 x 2 column, by pixel.
constexpr uint8_t kColumnWords[2][8] = {{0, 1, 4, 5, 8, 9, 12, 13}, {2, 3, 6, 7, 10, 11, 14, 15}};

uint32_t Z32Byte(uint32_t x, uint32_t y) {
    uint32_t page = y / 32;
    x %= 64, y %= 32;
    return page * 8192 + kZ32Blocks[y / 8][x / 8] * 256 + ((y % 8) / 2) * 64 + kColumnWords[y % 2][x % 8] * 4;
}

uint32_t Z16Byte(uint32_t x, uint32_t y) {
    uint32_t page = y / 64;
    x %= 64, y %= 64;
    // The halves of a column's words: left pixels low, right pixels high.
    return page * 8192 + kZ16Blocks[y / 8][x / 16] * 256 + ((y % 8) / 2) * 64 +
           kColumnWords[y % 2][x % 8] * 4 + ((x % 16) / 8) * 2;
}

uint32_t Ct32Byte(uint32_t x, uint32_t y) {
    uint32_t b = 0;
    for (uint32_t i = 0; i < 32; ++i)
        if (kBlock32Inverse[i] == (y / 8) * 8 + x / 8)
            b = i;
    return b * 256 + ((y % 8) / 2) * 64 + kColumnWords[y % 2][x % 8] * 4;
}

uint32_t T8Byte(uint32_t x, uint32_t y) {
    uint32_t block = kBlock8[(y / 16) * 8 + x / 16];
    uint32_t by = y % 16, bx = x % 16, column = by / 4, row = by % 4;
    uint32_t word = (column % 2 ? kColumnWord8Odd : kColumnWord8Even)[16 * row + bx];
    return block * 256 + column * 64 + word * 4 + kColumnByte8[16 * row + bx];
}

constexpr uint8_t kCt16Blocks[8][4] = {{0, 2, 8, 10},    {1, 3, 9, 11},    {4, 6, 12, 14},
                                       {5, 7, 13, 15},   {16, 18, 24, 26}, {17, 19, 25, 27},
                                       {20, 22, 28, 30}, {21, 23, 29, 31}};
constexpr uint8_t kCt16SBlocks[8][4] = {{0, 2, 16, 18}, {1, 3, 17, 19}, {8, 10, 24, 26},  {9, 11, 25, 27},
                                        {4, 6, 20, 22}, {5, 7, 21, 23}, {12, 14, 28, 30}, {13, 15, 29, 31}};
constexpr uint8_t kZ16SBlocks[8][4] = {{24, 26, 8, 10},  {25, 27, 9, 11},  {16, 18, 0, 2}, {17, 19, 1, 3},
                                       {28, 30, 12, 14}, {29, 31, 13, 15}, {20, 22, 4, 6}, {21, 23, 5, 7}};

// Nibble offset of a 4-bit pixel in a page: blocks of 32 x 16 as the 16-bit
// grid; in a 32 x 4 column, rows 0 and 1 take the even nibbles of the words,
// rows 2 and 3 the odd ones, with the half-row shift of alternate columns.
uint32_t T4Nibble(uint32_t x, uint32_t y) {
    uint32_t block = kCt16Blocks[y / 16][x / 32];
    uint32_t by = y % 16, bx = x % 32, column = by / 4, row = by % 4;
    uint32_t shift = ((row / 2) != (column % 2)) ? 4 : 0;
    uint32_t word = kColumnWords[row % 2][(bx % 8 + shift) % 8];
    return block * 512 + column * 128 + word * 8 + (row / 2) + 2 * (bx / 8);
}

TEST(LocalMemory, EveryFormatsPagesFollowItsDocumentedGrid) {
    struct Grid {
        uint32_t Psm;
        uint32_t Width, Height;
        uint32_t (*Offset)(uint32_t x, uint32_t y); // in units of the pixel size
    } grids[] = {
        {PSMCT32, 64, 32, [](uint32_t x, uint32_t y) { return Ct32Byte(x, y) / 4; }},
        {PSMZ32, 64, 32, [](uint32_t x, uint32_t y) { return Z32Byte(x, y) / 4; }},
        {PSMZ16, 64, 64, [](uint32_t x, uint32_t y) { return Z16Byte(x, y) / 2; }},
        {PSMCT16, 64, 64,
         [](uint32_t x, uint32_t y) {
             return (kCt16Blocks[y / 8][x / 16] * 256u + ((y % 8) / 2) * 64 + kColumnWords[y % 2][x % 8] * 4 +
                     ((x % 16) / 8) * 2) /
                    2;
         }},
        {PSMCT16S, 64, 64,
         [](uint32_t x, uint32_t y) {
             return (kCt16SBlocks[y / 8][x / 16] * 256u + ((y % 8) / 2) * 64 +
                     kColumnWords[y % 2][x % 8] * 4 + ((x % 16) / 8) * 2) /
                    2;
         }},
        {PSMZ16S, 64, 64,
         [](uint32_t x, uint32_t y) {
             return (kZ16SBlocks[y / 8][x / 16] * 256u + ((y % 8) / 2) * 64 + kColumnWords[y % 2][x % 8] * 4 +
                     ((x % 16) / 8) * 2) /
                    2;
         }},
        {PSMT8, 128, 64, T8Byte},
        {PSMT4, 128, 128, T4Nibble},
    };
    for (const Grid &g : grids) {
        PowerOnReset();
        uint32_t bits = BitsPerPixel(g.Psm), n = g.Width * g.Height;
        uint32_t mask = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
        // Each pixel gets a value of its own (modulo the pixel size).
        std::vector<uint8_t> image(n * bits / 8);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t v = (i * 2654435761u) & mask;
            if (bits == 4)
                image[i / 2] |= static_cast<uint8_t>(v << ((i & 1) * 4));
            else
                std::memcpy(&image[i * bits / 8], &v, bits / 8);
        }
        uint32_t bw = g.Width / 64;
        UploadImage(g.Psm, 0, bw, 0, 0, g.Width, g.Height, image.data(), static_cast<uint32_t>(image.size()));
        const uint8_t *m = Memory().Bytes();
        for (uint32_t y = 0; y < g.Height; ++y)
            for (uint32_t x = 0; x < g.Width; ++x) {
                uint32_t unit = g.Offset(x, y), stored = 0;
                if (bits == 4)
                    stored = (m[unit / 2] >> ((unit & 1) * 4)) & 0xF;
                else
                    std::memcpy(&stored, m + size_t(unit) * (bits / 8), bits / 8);
                ASSERT_EQ(stored, ((y * g.Width + x) * 2654435761u) & mask)
                    << "psm " << g.Psm << " pixel " << x << "," << y;
            }
    }
}

// Flat sprites move a pair of rows' column addresses on to the pair two
// rows down: within a block (rows y and y + 2, y % 8 below 6) every pixel of
// a 32-bit format lies 16 words further on.
TEST(LocalMemory, ThirtyTwoBitRowsTwoApartInABlockLieSixteenWordsApart) {
    for (const uint32_t psm : {PSMCT32, PSMCT24, PSMZ32, PSMZ24}) {
        const BufferRows rows(LayoutOf(psm), 32, 3);
        for (uint32_t y = 0; y < 96; ++y) {
            if (y % 8 >= 6)
                continue;
            const RowAddress row = rows.Row(y), below = rows.Row(y + 2);
            for (uint32_t x = 0; x < 192; ++x)
                ASSERT_EQ(below(x), row(x) + 16) << "psm " << psm << " pixel " << x << "," << y;
        }
    }
}

// A 32-bit page's pixels each have their own word among the page's 2048,
// so a row inside one page never reaches past the page's last word.
TEST(LocalMemory, ThirtyTwoBitPagesPutEveryPixelInOneOfTheirOwn2048Words) {
    for (const uint32_t psm : {PSMCT32, PSMCT24, PSMZ32, PSMZ24}) {
        const PsmLayout &l = LayoutOf(psm);
        const uint32_t count = l.PageWidth * l.PageHeight;
        ASSERT_EQ(count, 2048u) << "psm " << psm;
        std::vector<bool> seen(count, false);
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_LT(l.Table[i], count) << "psm " << psm << " pixel " << i;
            EXPECT_FALSE(seen[l.Table[i]]) << "psm " << psm << " pixel " << i;
            seen[l.Table[i]] = true;
        }
    }
}

TEST(LocalMemory, AThirtyTwoBitPageReadAsEightBitTexels) {
    PowerOnReset();
    std::vector<uint8_t> bytes = PatternBytes(8192, 5);
    std::vector<uint8_t> image(8192);
    // The page written as 32-bit pixels, each pixel's bytes from where the
    // model says they lie.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            std::memcpy(&image[(y * 64 + x) * 4], &bytes[Ct32Byte(x, y)], 4);
    UploadImage(PSMCT32, 64, 1, 0, 0, 64, 32, image.data(), 8192);
    std::vector<uint8_t> texels(128 * 64);
    DownloadImage(PSMT8, 64, 2, 0, 0, 128, 64, texels.data(), 8192);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 128; ++x)
            ASSERT_EQ(texels[y * 128 + x], bytes[T8Byte(x, y)]) << x << "," << y;
}

TEST(LocalMemory, ATwentyFourBitDepthBufferReadAsSixteenBits) {
    PowerOnReset();
    std::memset(Memory().Bytes(), 0xAB, 2 * 8192);
    std::vector<uint32_t> depth(64 * 64);
    for (uint32_t i = 0; i < depth.size(); ++i)
        depth[i] = (i * 2654435761u) & 0xFFFFFF;
    std::vector<uint8_t> packed(64 * 64 * 3);
    for (uint32_t i = 0; i < depth.size(); ++i)
        std::memcpy(&packed[i * 3], &depth[i], 3);
    UploadImage(PSMZ24, 0, 1, 0, 0, 64, 64, packed.data(), static_cast<uint32_t>(packed.size()));
    // The model: 24 bits in every word of the Z32 arrangement, the fourth
    // byte untouched.
    std::vector<uint8_t> model(2 * 8192, 0xAB);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            std::memcpy(&model[Z32Byte(x, y)], &depth[y * 64 + x], 3);
    std::vector<uint16_t> z16(64 * 128);
    DownloadImage(PSMZ16, 0, 1, 0, 0, 64, 128, z16.data(), static_cast<uint32_t>(z16.size() * 2));
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint16_t want;
            std::memcpy(&want, &model[Z16Byte(x, y)], 2);
            ASSERT_EQ(z16[y * 64 + x], want) << x << "," << y;
        }
}

} // namespace

namespace {

// Row addresses worked out from a buffer's shared part give the units
// UnitAddress gives, whole rows, short stretches and stretches of eights, at
// odd bases and widths.
TEST(LocalMemory, RowAddressesMatchUnitAddresses) {
    const uint32_t formats[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8,
                                PSMT4,   PSMZ32,  PSMZ24,  PSMZ16,   PSMZ16S};
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (uint32_t psm : formats) {
        const PsmLayout &l = LayoutOf(psm);
        for (int k = 0; k < 40; ++k) {
            const uint32_t bp = next() % 16384, bw = 1 + next() % 16, y = next() % 2048, x = next() % 2048;
            const uint32_t n = 1 + next() % 70;
            const BufferRows rows(l, bp, bw);
            const RowAddress shared = rows.Row(y), own(l, bp, bw, y);
            // Eights from the start of a page, from its last pixels and from anywhere.
            const uint32_t from = k % 3 == 0   ? x & ~(l.PageWidth - 1)
                                  : k % 3 == 1 ? (x | (l.PageWidth - 1)) - 3
                                               : x;
            const uint32_t eights = (n + 7) & ~7u;
            std::vector<uint32_t> a(n), b(n), c(n), d(eights);
            shared.Fill(x, n, a.data());
            shared.FillShort(x, n, b.data());
            own.Fill(x, n, c.data());
            shared.FillEights(from, eights, d.data());
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t want = UnitAddress(l, bp, bw, (x + i) & 2047, y);
                ASSERT_EQ(a[i], want) << "format " << psm << " pixel " << i;
                ASSERT_EQ(b[i], want) << "format " << psm << " pixel " << i;
                ASSERT_EQ(c[i], want) << "format " << psm << " pixel " << i;
            }
            for (uint32_t i = 0; i < eights; ++i)
                ASSERT_EQ(d[i], UnitAddress(l, bp, bw, (from + i) & 2047, y))
                    << "format " << psm << " eights from " << from << " pixel " << i;
        }
    }
}

} // namespace
