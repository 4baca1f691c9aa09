#pragma once
// Slew limits the audio controllers move their values with: at most `step`
// toward the target per call, landing on it when closer than that.

#include <cstdint>

template <class T> T smooth(T cur, T target, T step) {
    if (cur + step < target)
        return cur + step;
    if (cur - step > target)
        return cur - step;
    return target;
}

// Separate rising and falling steps.
inline int32_t smooth(int32_t cur, int32_t target, int32_t up, int32_t down) {
    if (cur + up < target)
        return cur + up;
    if (cur - down > target)
        return cur - down;
    return target;
}
