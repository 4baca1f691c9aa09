#pragma once
// Buffers on chosen boundaries and small mask builders for the vinyl tests.

#include <cstdint>
#include <cstring>
#include <vector>

#include "VinylSystem/BitFieldMap.hpp"
#include "VinylSystem/FloatMap.hpp"
#include "VinylSystem/VinylTypes.hpp"

namespace VinylTest {

inline unsigned int Word(VinylSystem::ColorPlat c) {
    unsigned int w;
    std::memcpy(&w, &c, 4);
    return w;
}

inline VinylSystem::ColorPlat Color(unsigned int w) {
    VinylSystem::ColorPlat c;
    std::memcpy(&c, &w, 4);
    return c;
}

// size bytes starting `offset` bytes past a 64-byte boundary, zeroed.
class AlignedBuffer {
public:
    explicit AlignedBuffer(size_t size, size_t offset = 0) : mBytes(size + 64 + offset, 0) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(mBytes.data());
        mData = mBytes.data() + ((64 - (base & 63)) & 63) + offset;
        mSize = size;
    }
    void *data() { return mData; }
    int size() const { return static_cast<int>(mSize); }

private:
    std::vector<uint8_t> mBytes;
    uint8_t *mData;
    size_t mSize;
};

struct Mask {
    VinylSystem::BitFieldMap map;
    AlignedBuffer buffer;
    Mask(int width, int height)
        : buffer(static_cast<size_t>(VinylSystem::BitFieldMap::StrideFor(width)) * 4u * height) {
        map.Initialize(width, height);
        map.SetBuffer(buffer.data(), buffer.size());
        map.Clear();
    }
};

struct Floats {
    VinylSystem::FloatMap map;
    AlignedBuffer buffer;
    Floats(int width, int height) : buffer(static_cast<size_t>(width) * height * 4u) {
        map.Initialize(width, height);
        map.SetBuffer(buffer.data(), buffer.size());
        map.Clear();
    }
    float &at(int u, int v) { return map.m_Color[v * map.m_Stride + u]; }
};

// Sets the four mask bits of target pixel (u, v) given as a 4-bit code:
// bit 0 (2u, 2v), bit 1 (2u+1, 2v), bit 2 (2u, 2v+1), bit 3 (2u+1, 2v+1).
inline void SetPixelBits(VinylSystem::BitFieldMap &m, int u, int v, unsigned code) {
    if (code & 1)
        m.SetBit(2 * u, 2 * v);
    if (code & 2)
        m.SetBit(2 * u + 1, 2 * v);
    if (code & 4)
        m.SetBit(2 * u, 2 * v + 1);
    if (code & 8)
        m.SetBit(2 * u + 1, 2 * v + 1);
}

} // namespace VinylTest
