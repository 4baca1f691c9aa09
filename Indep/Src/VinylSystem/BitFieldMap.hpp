#pragma once
// One-bit coverage and outline masks at twice the target's resolution.

#include <cstdint>

#include "VinylSystem/VinylTypes.hpp"

namespace VinylSystem {

class Brush;

class BitFieldMap {
public:
    uint32_t *m_Bits = nullptr; // not owned
    int m_Width = 0;            // bits per row
    int m_Height = 0;
    int m_Stride = 0; // words per row, a multiple of 4

    BitFieldMap() = default;
    void Initialize(int width, int height);
    // False, leaving the map as it was, for a buffer off a 16-byte boundary
    // or too small.
    bool SetBuffer(void *buffer, int size);
    int GetBufferSize() const { return m_Height * m_Stride * 4; }
    void Clear();
    void SetBit(int x, int y);
    void FlipBit(int x, int y);
    bool GetBit(int x, int y) const {
        return x >= 0 && y >= 0 && x < m_Width && y < m_Height &&
               ((m_Bits[y * m_Stride + (x >> 5)] >> (x & 31)) & 1u) != 0;
    }
    // The two bits (x, y) and (x + 1, y) for an even x, in bits 0 and 1.
    uint32_t GetPair(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
            return 0;
        return (m_Bits[y * m_Stride + (x >> 5)] >> (x & 31)) & 3u;
    }
    // Even-odd fill of flipped edge bits, rows vMin..vMax and the words
    // holding uMin..uMax, all inclusive.
    void Fill(RasterRect *rect);
    // Dilates the set bits of image by the brush into this map, limited by
    // mask (inside, or outside with invertMask) when one is given.
    void Convolve(BitFieldMap *image, BitFieldMap *mask, Brush *brush, RasterRect *rect, bool invertMask);

    static int StrideFor(int width) { return (((width - 1) >> 5) + 4) & ~3; }
};

} // namespace VinylSystem
