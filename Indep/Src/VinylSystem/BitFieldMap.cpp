/*
 * Builds one-bit masks in memory the caller supplies. Initialize sets the dimensions, SetBuffer
 * then attaches storage of the size they call for, and Clear empties it. Shapes are made by
 * flipping edge bits and letting Fill turn them into solid spans; Convolve then thickens the set
 * bits of one map into another. Bit x of a row lies in word x / 32, lowest bit leftmost, and the
 * word-wide steps rely on that order.
 */
#include "VinylSystem/BitFieldMap.hpp"

#include <algorithm>
#include <cstring>

#include "VinylSystem/Brush.hpp"

namespace VinylSystem {

void BitFieldMap::Initialize(int width, int height) {
    m_Width = width;
    m_Height = height;
    // Rounds up to whole groups of four words: width 100 needs 4 words, width 129 needs 8.
    m_Stride = width > 0 ? StrideFor(width) : 0;
    // The old buffer may not fit the new size, so SetBuffer must follow before bits are touched.
    m_Bits = nullptr;
}

bool BitFieldMap::SetBuffer(void *buffer, int size) {
    if ((reinterpret_cast<uintptr_t>(buffer) & 15u) != 0 || size < GetBufferSize())
        return false;
    m_Bits = static_cast<uint32_t *>(buffer);
    return true;
}

void BitFieldMap::Clear() {
    if (m_Bits)
        std::memset(m_Bits, 0, static_cast<size_t>(m_Height) * static_cast<size_t>(m_Stride) * 4u);
}

void BitFieldMap::SetBit(int x, int y) {
    if (y < 0 || y >= m_Height || x >= m_Width || x < 0)
        return;
    m_Bits[y * m_Stride + (x >> 5)] |= 1u << (x & 31);
}

void BitFieldMap::FlipBit(int x, int y) {
    // An edge right of the map can be dropped, since the fill carries parity only rightwards; one
    // on the left cannot.
    if (y < 0 || y >= m_Height || x >= m_Width)
        return;
    // An edge left of the map still toggles the row's first pixel.
    if (x < 0)
        x = 0;
    m_Bits[y * m_Stride + (x >> 5)] ^= 1u << (x & 31);
}

void BitFieldMap::Fill(RasterRect *rect) {
    const int v0 = std::max(rect->vMin, 0);
    const int v1 = std::min(rect->vMax, m_Height - 1);
    const int w0 = std::max(rect->uMin, 0) >> 5;
    const int w1 = std::min(rect->uMax >> 5, m_Stride - 1);
    for (int v = v0; v <= v1; ++v) {
        uint32_t *row = m_Bits + v * m_Stride;
        // Every row starts outside the shape, so edges must not lie in words left of w0.
        uint32_t parity = 0;
        for (int w = w0; w <= w1; ++w) {
            uint32_t x = row[w];
            // All ones when the word holds an odd number of edges. It must be taken before the
            // shifts below overwrite x.
            const uint32_t odd = 0u - (static_cast<uint32_t>(__builtin_popcount(x)) & 1u);
            // The five shifts make each bit the XOR of itself and all lower bits. Edges at bits 2
            // and 5 (0x24) become 0x1C: bits 2 to 4 set, the closing edge left out.
            x ^= x << 1;
            x ^= x << 2;
            x ^= x << 4;
            x ^= x << 8;
            x ^= x << 16;
            row[w] = x ^ parity;
            // A span still open at the end of this word inverts the next one, until another odd
            // word closes it.
            parity ^= odd;
        }
    }
}

void BitFieldMap::Convolve(BitFieldMap *image, BitFieldMap *mask, Brush *brush, RasterRect *rect,
                           bool invertMask) {
    if (!brush || brush->m_NumOffsets <= 0)
        return;
    const int minU = brush->m_MinOffset.u, minV = brush->m_MinOffset.v;
    const int maxU = brush->m_MaxOffset.u, maxV = brush->m_MaxOffset.v;
    // One origin serves both axes, so the brush fits an n by n square: offsets from -2 to 2 give
    // lo = -2 and n = 5.
    const int lo = std::min(minU, minV);
    const int hi = std::max(maxU, maxV);
    const int n = hi - lo + 1;
    const int startV = std::max(rect->vMin, 1 - minV);
    const int endV = std::min({rect->vMax, m_Height - 1 - maxV, image->m_Height});
    const int startU = std::max(rect->uMin, 1 - minU);
    const int endU = std::min(rect->uMax, m_Width - 1 - maxU);
    if (startV >= endV || startU > endU)
        return;
    // Source columns run to the end of the word that holds endU.
    const int lastWord = std::min(endU >> 5, image->m_Stride - 1);
    const int endX = std::min((lastWord << 5) + 32, image->m_Width);
    // A row of up to 32 bits shifted by at most 31 needs 63 bits, so it fits in 64. Larger brushes
    // go pixel by pixel below.
    if (n <= 32) {
        uint64_t fullBrush[32] = {};
        for (int i = 0; i < brush->m_NumOffsets; ++i) {
            const int bu = std::clamp(brush->m_Offsets[i].u - lo, 0, n - 1);
            const int bv = std::clamp(brush->m_Offsets[i].v - lo, 0, n - 1);
            fullBrush[bv] |= uint64_t{1} << bu;
        }
        for (int y = startV; y < endV; ++y) {
            const uint32_t *src = image->m_Bits + y * image->m_Stride;
            for (int w = startU >> 5; w <= lastWord; ++w) {
                uint32_t bits = src[w];
                // Drops source pixels left of startU in the first word: for startU = 35, columns
                // 32 to 34.
                if (w == (startU >> 5))
                    bits &= ~0u << (startU & 31);
                while (bits) {
                    const int x = (w << 5) + __builtin_ctz(bits);
                    // Clears the lowest set bit, so the loop visits set pixels only.
                    bits &= bits - 1;
                    if (x >= endX)
                        break;
                    const int dx = x + lo;
                    if (dx < 0)
                        continue;
                    const int word = dx >> 5;
                    const int shift = dx & 31;
                    for (int j = 0; j < n; ++j) {
                        const int dy = y + lo + j;
                        if (dy < 0 || dy >= m_Height)
                            continue;
                        // With lo = -2, a pixel at x = 40 puts brush bit 0 at column 38, which is
                        // word 1, shift 6. Whatever passes bit 31 goes to the next word.
                        const uint64_t rowBits = fullBrush[j] << shift;
                        uint32_t *dst = m_Bits + dy * m_Stride;
                        // Bits beyond the width are dropped.
                        for (int k = 0; k < 2; ++k) {
                            const int ww = word + k;
                            if (ww >= m_Stride || (ww << 5) >= m_Width)
                                break;
                            uint32_t part = static_cast<uint32_t>(rowBits >> (32 * k));
                            // For width 70, word 2 starts at column 64 and has room for 6 bits, so
                            // its mask is 0x3F.
                            const int room = m_Width - (ww << 5);
                            if (room < 32)
                                part &= (1u << room) - 1u;
                            dst[ww] |= part;
                        }
                    }
                }
            }
        }
        if (mask) {
            const int w1 = std::min(endU >> 5, std::min(m_Stride, mask->m_Stride) - 1);
            for (int y = startV; y < endV && y < mask->m_Height; ++y) {
                uint32_t *dst = m_Bits + y * m_Stride;
                const uint32_t *m = mask->m_Bits + y * mask->m_Stride;
                for (int w = startU >> 5; w <= w1; ++w)
                    dst[w] &= invertMask ? ~m[w] : m[w];
            }
        }
        return;
    }
    for (int y = startV; y < endV; ++y) {
        for (int x = startU; x < endX; ++x) {
            if (!image->GetBit(x, y))
                continue;
            for (int i = 0; i < brush->m_NumOffsets; ++i) {
                const int px = x + brush->m_Offsets[i].u;
                const int py = y + brush->m_Offsets[i].v;
                // GetBit is false outside the mask, so such pixels are skipped normally and kept
                // when the mask is inverted.
                if (mask && mask->GetBit(px, py) == invertMask)
                    continue;
                SetBit(px, py);
            }
        }
    }
}

} // namespace VinylSystem
