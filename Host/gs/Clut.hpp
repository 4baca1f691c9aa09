#pragma once
// Reading the CLUT buffer (its loading is a register stage, GsState.hpp).

#include "Host/gs/GsState.hpp"

namespace Host::Gs {

// A 32-bit entry (slots k and k + 256) and a 16-bit entry (slot k).
inline uint32_t ClutEntry32(const ClutBuffer &c, uint32_t index) {
    index &= 0xFF;
    return c.Slots[index] | uint32_t(c.Slots[index + 256]) << 16;
}

inline uint32_t ClutEntry16(const ClutBuffer &c, uint32_t index) {
    return c.Slots[index & 0x1FF];
}

} // namespace Host::Gs
