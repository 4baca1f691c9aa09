#pragma once

#include <cstddef>
#include <cstdint>

// Forward copy; the regions must not overlap.
void MEM_copy(void *dst, const void *src, size_t n);
// Fills with a pattern whose bytes are all equal.
void MEM_fill(void *p, uint32_t value, size_t n);
void MEM_clear(void *p, size_t n);
