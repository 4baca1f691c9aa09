/*
 * Hands out one static, zero-initialised buffer shared by all callers.
 */
#include "Host/kernel/Scratchpad.hpp"

namespace {
alignas(64) unsigned char gScratchpad[KERNEL_SCRATCHPAD_SIZE];
}

void *KernelGetScratchpad() {
    return gScratchpad;
}
