#pragma once
// Generated from the sound processor's reverb work areas; do not edit by hand.

#include <cstdint>

namespace Host::Spu {

// Bytes of sound RAM below its top that each reverb type (0 off, 1 room,
// 2-4 studio A-C, 5 hall, 6 space, 7 echo, 8 delay, 9 pipe) works in.
inline constexpr uint32_t kReverbWorkBytes[10] = {16,     140992, 139072, 149568, 159712,
                                                  175584, 194240, 229440, 229440, 146432};

} // namespace Host::Spu
