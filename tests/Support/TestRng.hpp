// The tests' pseudo-random source: recorded digests and packets depend on
// its sequence, so it never changes.
#pragma once

#include <cstdint>

struct TestRng {
    uint64_t S;
    uint32_t Next() {
        S ^= S << 13, S ^= S >> 7, S ^= S << 17;
        return static_cast<uint32_t>(S >> 16);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
    float Unit() { return static_cast<float>(Next() & 0xFFFFFF) / 16777216.0f; }
    // Uniform in [lo, hi].
    int32_t In(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % uint32_t(hi - lo + 1)); }
    // Uniform in [lo, hi).
    float Between(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(Next() & 0xFFFFFF) / 16777216.0f;
    }
};
