/*
 * Picks each window's splice by normalised correlation of the samples with a later copy of
 * themselves, then packs the results behind a six-byte header.
 */
#include "tools/lib/TimeStretchWriter.hpp"

#include <cmath>

namespace TimeStretch {

std::vector<uint8_t> SideBand(int window, uint32_t frames, const std::vector<uint8_t> &values) {
    std::vector<uint8_t> out = {0, static_cast<uint8_t>(window / 2)};
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(frames >> (8 * i)));
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

std::vector<uint8_t> SideBand(const std::vector<int16_t> &x, int window) {
    const int half = window / 2;
    const size_t n = x.size();
    // One more than the full windows, so the tail gets a value even when empty: 1024 samples at
    // 256 give 5.
    const size_t windows = n / static_cast<size_t>(window) + 1;
    std::vector<uint8_t> values;
    for (size_t k = 0; k < windows; ++k) {
        const size_t start = k * static_cast<size_t>(window);
        int bestLag = half;
        double best = -2;
        const int most = half - 1 < 255 ? half - 1 : 255;
        for (int v = 0; v <= most; ++v) {
            const int lag = v + half;
            double xy = 0, xx = 0, yy = 0;
            for (int i = 0; i < window; ++i) {
                const size_t p = start + static_cast<size_t>(i), q = p + static_cast<size_t>(lag);
                if (q >= n)
                    break;
                xy += double(x[p]) * x[q];
                xx += double(x[p]) * x[p];
                yy += double(x[q]) * x[q];
            }
            // Silence scores 0, which still beats the initial -2, so an all-silent window stores
            // 0.
            const double c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
            // The margin keeps the shortest of near-equal lags: with window 256, samples repeating
            // every 40 tie at 160, 200 and 240, and 160 is stored as 32.
            if (c > best + 1e-9) {
                best = c;
                bestLag = lag;
            }
        }
        values.push_back(static_cast<uint8_t>(bestLag - half));
    }
    return SideBand(window, static_cast<uint32_t>(n), values);
}

} // namespace TimeStretch
