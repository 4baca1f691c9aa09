#pragma once

// Stand-in for the EE's scratchpad: 16 KiB of fast memory at a fixed place,
// here a plain aligned buffer.

#include <cstdint>

constexpr uint32_t KERNEL_SCRATCHPAD_SIZE = 16 * 1024;

// The buffer's start, aligned to 64 bytes.
void *KernelGetScratchpad();
