/*
 * Handles pointers that have no bus address and gives bounds-checked access to the kernel's
 * scratchpad.
 */
#include "Host/dma/Bus.hpp"

#include "Host/kernel/Scratchpad.hpp"

#include "Nokra/bDebug.hpp"
#include "Nokra/bPtr32.hpp"

namespace Host::Dma {

uint32_t RefusedBusAddress(const void *p) {
    bAssert(p && bArenaContains(p));
    return 0;
}

static_assert(SCRATCHPAD_SIZE == KERNEL_SCRATCHPAD_SIZE);

uint8_t *Scratchpad() {
    return static_cast<uint8_t *>(KernelGetScratchpad());
}

uint8_t *FromScratchpad(uint32_t offset, size_t bytes) {
    // Subtracting from the size, not adding offset and bytes, avoids wrap-around.
    if (offset >= SCRATCHPAD_SIZE || bytes > SCRATCHPAD_SIZE - offset)
        return nullptr;
    return Scratchpad() + offset;
}

} // namespace Host::Dma
