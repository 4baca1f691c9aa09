#pragma once

#include <cstdint>

// The console converts floats with one processor instruction: truncate toward
// zero, saturate when out of range, and use the signed conversion even for
// unsigned targets. A raw C++ cast is undefined out of range, so every place
// where the result matters goes through these.

constexpr int32_t bFloatToInt(float f) {
    if (f != f) {
        return 0;
    }
    if (f >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (f <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(f);
}

constexpr int32_t bFloatToInt(double d) {
    if (d != d) {
        return 0;
    }
    if (d >= 2147483648.0) {
        return INT32_MAX;
    }
    if (d <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(d);
}

// Unsigned targets get the signed result's bit pattern (-1.0f gives 0xFFFFFFFF).
constexpr uint32_t bFloatToUInt(float f) {
    return static_cast<uint32_t>(bFloatToInt(f));
}
constexpr uint32_t bFloatToUInt(double d) {
    return static_cast<uint32_t>(bFloatToInt(d));
}
