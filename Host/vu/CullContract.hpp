#pragma once
// VU0 data memory of the vectorised scenery culler: the per-view constants
// the main processor loads, two group buffers it fills in turn with one
// four-instance cull record each, and the pixel sizes the program leaves.
// VI01 names the group's quadword, VI02 the output's, when the program is
// called (see README.md).

#include <cstdint>

namespace Host::Vu::Cull {

constexpr uint32_t kPlanes = 0;           // 6: normal x, y, z, w (inside: n.p + w >= 0)
constexpr uint32_t kAbsNormals = 6;       // 6: |n| x, y, z, 0
constexpr uint32_t kCamera = 12;          // camera x, y, z; H in w
constexpr uint32_t kConstants = 13;       // box scale 0.125, extra radius 6.0, pow_sqrt, its offset
constexpr uint32_t kInvConstants = 14;    // pow_inv, its offset, 0, 0
constexpr uint32_t kGroup[2] = {16, 24};  // 7 quadwords each: X, Y, Z, radius, packed boxes (3)
constexpr uint32_t kOutput[2] = {32, 33}; // four pixel sizes

// Entry points (micro addresses in bytes).
enum : uint32_t {
    ENTRY_INIT = 0x000,
    ENTRY_CULL = 0x010,
};

// Registers the culler's programs on VU0.
void RegisterCullPrograms();
// Registers them and puts their entries in VU0's micro memory, as the
// renderer's start-up download leaves them (for programs that run the
// culler without the renderer).
void LoadCullPrograms();

} // namespace Host::Vu::Cull
