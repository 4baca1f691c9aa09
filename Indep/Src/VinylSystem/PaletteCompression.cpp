// Reduction of a finished 32-bit image to a palette of at most 256 colours.

#include <cstdlib>
#include <cstring>

#include "Misc/MainLoop.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "VinylSystem/BitMap.hpp"
#include "VinylSystem/VinylConstants.hpp"

namespace VinylSystem {

namespace {

constexpr int kClasses = 256;

// Packs a colour into a 14-bit key: blue in bits 0-3, red in 4-7, green in 8-11, the top two bits
// of alpha in 12-13. For example r 200, g 100, b 50, a 255 gives 0x36C3.
inline int CellKey(ColorPlat c) {
    return (c.b >> 4) | ((c.r >> 4) << 4) | ((c.g >> 4) << 8) | ((c.a >> 6) << 12);
}

// Inverse of CellKey for the bits that survive, the rest left zero: 0x36C3 comes back as r 192, g
// 96, b 48, a 192. The two must change together.
inline ColorPlat CellColor(int key) {
    return ColorPlat{static_cast<uint8_t>(key & 0xF0), static_cast<uint8_t>((key & 0xF00) >> 4),
                     static_cast<uint8_t>((key << 4) & 0xFF), static_cast<uint8_t>((key & 0x3000) >> 6)};
}

inline int Distance2(ColorPlat a, ColorPlat b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da;
}

inline unsigned int ToWord(ColorPlat c) {
    unsigned int w;
    std::memcpy(&w, &c, 4);
    return w;
}

} // namespace

// Counts occupied cells per class, not pixels, so a class with many shades is split before one
// with many equal pixels. A tie goes to the lowest number.
int HistFindLargestIndex(HistEntry *histogram) {
    int counts[kClasses] = {};
    for (int i = 0; i < kHistogramCells; ++i)
        if (histogram[i].hits > 0 && histogram[i].index >= 0 && histogram[i].index < kClasses)
            ++counts[histogram[i].index];
    int best = 0;
    for (int c = 1; c < kClasses; ++c)
        if (counts[c] > counts[best])
            best = c;
    return best;
}

// Takes the plain average of the class's cells: hits only tell whether a cell is occupied, and the
// division truncates, so 48, 80 and 96 in one channel give 74. An empty class gives all zeros
// instead of a division by zero.
void HistFindMedian(HistEntry *histogram, int index, ColorPlat &out) {
    int sum[4] = {}, count = 0;
    for (int i = 0; i < kHistogramCells; ++i) {
        const HistEntry &e = histogram[i];
        if (e.hits > 0 && e.index == index) {
            sum[0] += e.color.r, sum[1] += e.color.g, sum[2] += e.color.b, sum[3] += e.color.a;
            ++count;
        }
    }
    if (count == 0) {
        out = ColorPlat{0, 0, 0, 0};
        return;
    }
    out = ColorPlat{static_cast<uint8_t>(sum[0] / count), static_cast<uint8_t>(sum[1] / count),
                    static_cast<uint8_t>(sum[2] / count), static_cast<uint8_t>(sum[3] / count)};
}

// Distance here is the sum of the channel differences. The first of equals wins, and out stays all
// zeros when no cell of the class differs from the given colour.
void HistFindMaxDistFrom(HistEntry *histogram, int index, ColorPlat &from, ColorPlat &out) {
    int best = 0;
    out = ColorPlat{0, 0, 0, 0};
    for (int i = 0; i < kHistogramCells; ++i) {
        const HistEntry &e = histogram[i];
        if (e.hits <= 0 || e.index != index)
            continue;
        const int d = std::abs(e.color.r - from.r) + std::abs(e.color.g - from.g) +
                      std::abs(e.color.b - from.b) + std::abs(e.color.a - from.a);
        if (d > best) {
            best = d;
            out = e.color;
        }
    }
}

// Moves the cells strictly nearer baseColor than reclassColor; ties stay. With only red differing,
// base 100 and reclass 101 move cell 96 (16 against 25) and keep cell 112 (144 against 121).
void HistReclassify(HistEntry *histogram, int index, int reclassIndex, ColorPlat &baseColor,
                    ColorPlat &reclassColor) {
    for (int i = 0; i < kHistogramCells; ++i) {
        HistEntry &e = histogram[i];
        if (e.hits > 0 && e.index == index &&
            Distance2(e.color, baseColor) < Distance2(e.color, reclassColor))
            e.index = reclassIndex;
    }
}

bool BitMap32::CompressTo8Bit(unsigned char *image, unsigned int *palette, int maxColors, void *workspace,
                              int worksize) {
    if (!image || !palette || !workspace || !m_Color || worksize < kCompressWorkspaceSize || maxColors < 1 ||
        maxColors > kClasses)
        return false;
    HistEntry *hist = static_cast<HistEntry *>(workspace);
    // Every cell starts in class 0, so the splitting loop below can hand out new classes from 1.
    for (int key = 0; key < kHistogramCells; ++key)
        hist[key] = HistEntry{CellColor(key), 0, 0};
    const int pixels = m_Width * m_Height;
    for (int i = 0; i < pixels; ++i) {
        ColorPlat c;
        std::memcpy(&c, &m_Color[i], 4);
        ++hist[CellKey(c)].hits;
    }
    UpdateEssentials();
    int used = 0;
    for (int key = 0; key < kHistogramCells; ++key)
        used += hist[key].hits > 0;
    // With fewer occupied cells than colours each cell gets an entry of its own and nothing is
    // merged.
    if (used < maxColors) {
        // Entries past the used cells would otherwise keep what the caller left.
        std::memset(palette, 0, static_cast<size_t>(maxColors) * 4u);
        int next = 0;
        for (int key = 0; key < kHistogramCells; ++key)
            if (hist[key].hits > 0) {
                hist[key].index = next;
                palette[next++] = ToWord(hist[key].color);
            }
    } else {
        for (int k = 1; k < maxColors; ++k) {
            const int largest = HistFindLargestIndex(hist);
            ColorPlat mean, far;
            HistFindMedian(hist, largest, mean);
            HistFindMaxDistFrom(hist, largest, mean, far);
            auto towards = [](uint8_t m, uint8_t f) {
                const int v = m < f ? m + 1 : m - 1;
                return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            };
            // Stepping each channel one unit from the mean puts the cut right beside the mean, not
            // halfway to the farthest cell.
            ColorPlat step{towards(mean.r, far.r), towards(mean.g, far.g), towards(mean.b, far.b),
                           towards(mean.a, far.a)};
            HistReclassify(hist, largest, k, mean, step);
        }
        for (int i = 0; i < maxColors; ++i) {
            ColorPlat c;
            HistFindMedian(hist, i, c);
            palette[i] = ToWord(c);
        }
    }
    for (int i = 0; i < pixels; ++i) {
        ColorPlat c;
        std::memcpy(&c, &m_Color[i], 4);
        image[i] = static_cast<unsigned char>(hist[CellKey(c)].index);
    }
    // Cell colours stop at 240, and at 192 for alpha, because the low bits were dropped. They are
    // scaled up only now, as the classes were measured in cell colours; alpha kept fewer bits and
    // has its own factor.
    for (int i = 0; i < maxColors; ++i) {
        ColorPlat c;
        std::memcpy(&c, &palette[i], 4);
        c.r = static_cast<uint8_t>(bFloatToInt(static_cast<float>(c.r) * Constants::kColorExpand));
        c.g = static_cast<uint8_t>(bFloatToInt(static_cast<float>(c.g) * Constants::kColorExpand));
        c.b = static_cast<uint8_t>(bFloatToInt(static_cast<float>(c.b) * Constants::kColorExpand));
        c.a = static_cast<uint8_t>(bFloatToInt(static_cast<float>(c.a) * Constants::kAlphaExpand));
        palette[i] = ToWord(c);
    }
    return true;
}

} // namespace VinylSystem
