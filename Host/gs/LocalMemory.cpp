#include "Host/gs/LocalMemory.hpp"

#include <cstring>

namespace Host::Gs {

namespace {

// Block numbers of a page, row by row, as the GS documentation draws them.
// The 8-bit format shares the 32-bit page arrangement, the 4-bit format the
// 16-bit one; a depth format is its colour format with the block number
// exclusive-ored with 24.
constexpr uint8_t kBlocks32[4][8] = {{0, 1, 4, 5, 16, 17, 20, 21},
                                     {2, 3, 6, 7, 18, 19, 22, 23},
                                     {8, 9, 12, 13, 24, 25, 28, 29},
                                     {10, 11, 14, 15, 26, 27, 30, 31}};
constexpr uint8_t kBlocks16[8][4] = {{0, 2, 8, 10},    {1, 3, 9, 11},    {4, 6, 12, 14},   {5, 7, 13, 15},
                                     {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31}};
constexpr uint8_t kBlocks16S[8][4] = {{0, 2, 16, 18}, {1, 3, 17, 19}, {8, 10, 24, 26},  {9, 11, 25, 27},
                                      {4, 6, 20, 22}, {5, 7, 21, 23}, {12, 14, 28, 30}, {13, 15, 29, 31}};

// Word of a 32-bit column (8 x 2 pixels) holding pixel (x, y).
constexpr uint8_t kColumnWord32[2][8] = {{0, 1, 4, 5, 8, 9, 12, 13}, {2, 3, 6, 7, 10, 11, 14, 15}};

enum Family { F32, F16, F16S, F8, F4 };

uint32_t BlockNumber(Family f, bool depth, uint32_t bx, uint32_t by) {
    uint32_t b = 0;
    switch (f) {
    case F32:
    case F8:
        b = kBlocks32[by][bx];
        break;
    case F16:
    case F4:
        b = kBlocks16[by][bx];
        break;
    case F16S:
        b = kBlocks16S[by][bx];
        break;
    }
    return depth ? b ^ 24u : b;
}

// Unit offset of pixel (x, y) inside its block.
uint32_t InBlock(Family f, uint32_t x, uint32_t y) {
    switch (f) {
    case F32: {
        // Four columns of 8 x 2 pixels, 16 words each.
        uint32_t column = y / 2;
        return column * 16 + kColumnWord32[y & 1][x];
    }
    case F16:
    case F16S: {
        // A 16 x 2 column is a 32-bit column whose words hold pixel x in
        // their low half and pixel x + 8 in their high half.
        uint32_t column = y / 2;
        return column * 32 + kColumnWord32[y & 1][x & 7] * 2 + (x >> 3);
    }
    case F8:
    case F4: {
        // 16 x 4 (8-bit) or 32 x 4 (4-bit) columns over the words of a
        // 32-bit column: rows 0 and 1 fill the even bytes (nibbles), rows 2
        // and 3 the odd ones, shifted by half a column row in alternate
        // columns.
        uint32_t column = y / 4;
        uint32_t row = y & 3;
        uint32_t shift = (((row >> 1) ^ column) & 1) ? 4 : 0;
        uint32_t word = kColumnWord32[row & 1][((x & 7) + shift) & 7];
        uint32_t part = (row >> 1) + 2 * (x >> 3);
        uint32_t perWord = f == F8 ? 4 : 8;
        return column * 16 * perWord + word * perWord + part;
    }
    }
    return 0;
}

uint32_t Log2(uint32_t v) {
    uint32_t n = 0;
    while ((1u << n) < v)
        ++n;
    return n;
}

struct Tables {
    uint16_t Ct32[32 * 64], Z32[32 * 64];
    uint16_t Ct16[64 * 64], Ct16S[64 * 64], Z16[64 * 64], Z16S[64 * 64];
    uint16_t T8[64 * 128], T4[128 * 128];
    // Loads of four entries may run up to three past the end of a page
    // row, whole eights of a short span up to seven (their extra lanes
    // are written over): past the last row too.
    uint16_t Slack[8] = {};
    PsmLayout Layouts[13];

    void Fill(uint16_t *table, Family f, bool depth, uint32_t pw, uint32_t ph, uint32_t bw, uint32_t bh,
              uint32_t unitShift) {
        for (uint32_t y = 0; y < ph; ++y)
            for (uint32_t x = 0; x < pw; ++x) {
                uint32_t block = BlockNumber(f, depth, x / bw, y / bh);
                table[y * pw + x] = static_cast<uint16_t>((block << unitShift) + InBlock(f, x % bw, y % bh));
            }
    }

    Tables() {
        Fill(Ct32, F32, false, 64, 32, 8, 8, 6);
        Fill(Z32, F32, true, 64, 32, 8, 8, 6);
        Fill(Ct16, F16, false, 64, 64, 16, 8, 7);
        Fill(Ct16S, F16S, false, 64, 64, 16, 8, 7);
        Fill(Z16, F16, true, 64, 64, 16, 8, 7);
        Fill(Z16S, F16S, true, 64, 64, 16, 8, 7);
        Fill(T8, F8, false, 128, 64, 16, 16, 8);
        Fill(T4, F4, false, 128, 128, 32, 16, 9);
        int n = 0;
        auto add = [&](uint32_t psm, uint32_t pw, uint32_t ph, uint32_t shift, uint32_t unitBits,
                       uint32_t valueShift, uint32_t valueBits, const uint16_t *t) {
            Layouts[n++] =
                PsmLayout{psm, pw, ph, Log2(pw), Log2(ph), shift, unitBits, valueShift, valueBits, t};
        };
        add(PSMCT32, 64, 32, 6, 32, 0, 32, Ct32);
        add(PSMCT24, 64, 32, 6, 32, 0, 24, Ct32);
        add(PSMCT16, 64, 64, 7, 16, 0, 16, Ct16);
        add(PSMCT16S, 64, 64, 7, 16, 0, 16, Ct16S);
        add(PSMT8, 128, 64, 8, 8, 0, 8, T8);
        add(PSMT4, 128, 128, 9, 4, 0, 4, T4);
        add(PSMT8H, 64, 32, 6, 32, 24, 8, Ct32);
        add(PSMT4HL, 64, 32, 6, 32, 24, 4, Ct32);
        add(PSMT4HH, 64, 32, 6, 32, 28, 4, Ct32);
        add(PSMZ32, 64, 32, 6, 32, 0, 32, Z32);
        add(PSMZ24, 64, 32, 6, 32, 0, 24, Z32);
        add(PSMZ16, 64, 64, 7, 16, 0, 16, Z16);
        add(PSMZ16S, 64, 64, 7, 16, 0, 16, Z16S);
    }
};

const Tables &TheTables() {
    static const Tables tables;
    return tables;
}

} // namespace

bool IsKnownPsm(uint32_t psm) {
    for (const PsmLayout &l : TheTables().Layouts)
        if (l.Psm == psm)
            return true;
    return false;
}

const PsmLayout &LayoutOf(uint32_t psm) {
    const Tables &t = TheTables();
    for (const PsmLayout &l : t.Layouts)
        if (l.Psm == psm)
            return l;
    return t.Layouts[0];
}

uint32_t UnitAddress(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) {
    return RowAddress(l, bp, bw, y)(x);
}

void ForEachPage(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0, uint32_t x1,
                 uint32_t y1, void (*mark)(uint32_t page, void *arg), void *arg) {
    // Page sizes are powers of two: shifts, not divisions (this runs for
    // every primitive drawn).
    uint32_t perRow = (bw * 64) >> l.PageWidthShift;
    if (perRow == 0)
        perRow = 1;
    x0 &= 2047, x1 &= 2047, y0 &= 2047, y1 &= 2047;
    // A base off a page boundary spreads every page over two.
    uint32_t spill = (bp & 31) ? 1 : 0;
    for (uint32_t py = y0 >> l.PageHeightShift; py <= y1 >> l.PageHeightShift; ++py)
        for (uint32_t px = x0 >> l.PageWidthShift; px <= x1 >> l.PageWidthShift; ++px) {
            uint32_t page = (bp >> 5) + py * perRow + px;
            for (uint32_t k = 0; k <= spill; ++k)
                mark((page + k) & (LOCAL_MEMORY_PAGES - 1), arg);
        }
}

void LocalMemory::Clear() {
    std::memset(mBytes, 0, sizeof(mBytes));
}

} // namespace Host::Gs
