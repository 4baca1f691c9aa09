/*
 * Reduces each 2 by 2 block of mask bits to one answer for a target pixel: any bit set, all four
 * set or just the first, with a graded weight as well in the box filter. Code that holds an
 * ISamplerFilter finds the concrete kind by trying the getters, since only the matching one
 * returns non-null. Each sampler keeps a plain pointer to its mask, which must be set before
 * sampling and must outlive the sampler.
 */
#pragma once
// The ways four coverage bits of a double-resolution mask become the
// coverage of one target pixel.

#include "VinylSystem/BitFieldMap.hpp"

namespace VinylSystem {

class Sampler4XAABoxFilter;
class Sampler4XAAMinFilter;
class Sampler4XAAMaxFilter;
class Sampler4XAANoFilter;

class ISamplerFilter {
public:
    virtual ~ISamplerFilter() = default;
    virtual Sampler4XAABoxFilter *GetSampler4XAABoxFilter() { return nullptr; }
    virtual Sampler4XAAMinFilter *GetSampler4XAAMinFilter() { return nullptr; }
    virtual Sampler4XAAMaxFilter *GetSampler4XAAMaxFilter() { return nullptr; }
    virtual Sampler4XAANoFilter *GetSampler4XAANoFilter() { return nullptr; }
};

// The four bits of target pixel (u, v): bits 0-1 the upper pair, 2-3 the lower.
inline uint32_t PixelBits(const BitFieldMap *image, int u, int v) {
    // Pixel (3, 1) reads the pairs at x 6 on rows 2 and 3. An upper pair of 1 and a lower pair of
    // 2 give 1 | 8 = 9, two bits set, so the box filter's weight is 128.
    return image->GetPair(2 * u, 2 * v) | (image->GetPair(2 * u, 2 * v + 1) << 2);
}

class Sampler4XAABoxFilter : public ISamplerFilter {
public:
    BitFieldMap *image;
    explicit Sampler4XAABoxFilter(BitFieldMap *map = nullptr) : image(map) {}
    Sampler4XAABoxFilter *GetSampler4XAABoxFilter() override { return this; }
    bool Covered(int u, int v) const { return PixelBits(image, u, v) != 0; }
    // 0, 64, 128, 192 or 256.
    int Weight(int u, int v) const { return __builtin_popcount(PixelBits(image, u, v)) * 64; }
};

class Sampler4XAAMinFilter : public ISamplerFilter {
public:
    BitFieldMap *image;
    explicit Sampler4XAAMinFilter(BitFieldMap *map = nullptr) : image(map) {}
    Sampler4XAAMinFilter *GetSampler4XAAMinFilter() override { return this; }
    bool Covered(int u, int v) const { return PixelBits(image, u, v) == 15u; }
};

class Sampler4XAAMaxFilter : public ISamplerFilter {
public:
    BitFieldMap *image;
    explicit Sampler4XAAMaxFilter(BitFieldMap *map = nullptr) : image(map) {}
    Sampler4XAAMaxFilter *GetSampler4XAAMaxFilter() override { return this; }
    bool Covered(int u, int v) const { return PixelBits(image, u, v) != 0; }
};

class Sampler4XAANoFilter : public ISamplerFilter {
public:
    BitFieldMap *image;
    explicit Sampler4XAANoFilter(BitFieldMap *map = nullptr) : image(map) {}
    Sampler4XAANoFilter *GetSampler4XAANoFilter() override { return this; }
    bool Covered(int u, int v) const { return (PixelBits(image, u, v) & 1u) != 0; }
};

} // namespace VinylSystem
