#pragma once
// Writes time-stretch side bands: per analysis window of a channel, the
// splice length that can be repeated or removed with the least seam.

#include <cstdint>
#include <vector>

namespace TimeStretch {

// Side band of `samples` for windows of `window` samples (even, 2-510):
// byte 1 half the window, bytes 2-5 the frames covered (big-endian), then
// per window v = splice - window / 2, the splice being the lag of best
// self-similarity within the window (so a tone's splices are whole periods).
std::vector<uint8_t> SideBand(const std::vector<int16_t> &samples, int window);

// Side band with given splice values (for tests).
std::vector<uint8_t> SideBand(int window, uint32_t frames, const std::vector<uint8_t> &values);

} // namespace TimeStretch
