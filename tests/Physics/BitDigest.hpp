#pragma once
// FNV-1a over the bit patterns of computed values, so that a run's results
// can be pinned exactly.

#include <cstdint>
#include <cstring>

#include "UMath/UMath.hpp"

namespace PhysicsTest {

struct BitDigest {
    uint64_t h = 0xCBF29CE484222325ull;
    void Word(uint32_t w) {
        for (int i = 0; i < 4; ++i) {
            h ^= (w >> (8 * i)) & 0xFFu;
            h *= 0x100000001B3ull;
        }
    }
    void Float(float f) {
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        Word(w);
    }
    void Vec(const UMath::Vector3 &v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Vec(const UMath::Vector4 &v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
        Float(v.w);
    }
};

} // namespace PhysicsTest
