#pragma once
// Generated from the stream channel layouts; do not edit by hand.

#include <cstdint>

namespace Snd {
// Source channel of each voice channel, by [channels - 1][voice channel];
// the rows for 3 and 5 channels have no layout (-128).
inline constexpr int8_t gVoiceIndexToChannelLut[6][6] = {
    {0, -128, -128, -128, -128, -128},    {1, 2, -128, -128, -128, -128},
    {-128, -128, -128, -128, -128, -128}, {1, 2, 3, 4, -128, -128},
    {-128, -128, -128, -128, -128, -128}, {1, 0, 2, 3, 4, 5},
};
// Voice channel of each source channel (-128: not carried).
inline constexpr int8_t gChannelToVoiceIndexLut[6][6] = {
    {0, -128, -128, -128, -128, -128},    {-128, 0, 1, -128, -128, -128},
    {-128, -128, -128, -128, -128, -128}, {-128, 0, 1, 2, 3, -128},
    {-128, -128, -128, -128, -128, -128}, {1, 0, 2, 3, 4, 5},
};
} // namespace Snd

namespace Snd {
// Bytes per 256 samples of the representations a stream rate is known for.
struct StreamRateFactor {
    uint8_t samplerep;
    uint16_t factor;
};
inline constexpr StreamRateFactor gStreamRateFactors[] = {
    {5, 146}, {8, 512}, {10, 136}, {4, 51}, {22, 102},
};
} // namespace Snd
