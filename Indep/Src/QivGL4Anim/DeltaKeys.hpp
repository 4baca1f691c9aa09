#pragma once
// The sample search and blend weight the binned delta channels share:
// samples one per frame, or at the frames of a time table (sample 0 at 0).

#include <cstdint>

#include "Nokra/bFloatToInt.hpp"

namespace QivGL4Anim {

struct DeltaKey {
    int key;          // the sample at or before the time
    float weight;     // toward the next sample
    bool interpolate; // the time is not on the sample, and one follows it
};

// `hint` (the sample found last, -1 for none) starts the search.
inline DeltaKey FindDeltaKey(float t, int numKeys, const uint16_t *times, int hint) {
    const int T = bFloatToInt(t);
    DeltaKey k{0, 0.0f, false};
    if (!times) {
        k.key = T < 0 ? 0 : (T > numKeys - 1 ? numKeys - 1 : T);
        k.weight = t - static_cast<float>(T);
        k.interpolate = t != static_cast<float>(T);
    } else if (T < times[0]) {
        k.key = 0;
        k.weight = t / static_cast<float>(times[0]);
        k.interpolate = t != 0.0f;
    } else {
        int i = hint <= 0 ? 0 : hint - 1;
        if (i > numKeys - 2)
            i = numKeys - 2;
        if (T < times[i]) {
            while (i > 0 && T < times[i])
                --i;
        } else {
            while (i < numKeys - 2 && T >= times[i + 1])
                ++i;
        }
        k.key = i + 1;
        k.interpolate = t != static_cast<float>(times[i]);
        if (k.key < numKeys - 1)
            k.weight = (t - static_cast<float>(times[i])) / static_cast<float>(times[i + 1] - times[i]);
    }
    if (k.key >= numKeys - 1)
        k.interpolate = false;
    return k;
}

} // namespace QivGL4Anim
