/*
 * Wraps the C memory calls so that a zero length does nothing, whatever the pointers are.
 */
#include "ovurcore/system/Mem.hpp"

#include <cstring>

void MEM_copy(void *dst, const void *src, size_t n) {
    if (n)
        memcpy(dst, src, n);
}

void MEM_fill(void *p, uint32_t value, size_t n) {
    if (n)
        memset(p, int(value & 0xFF), n);
}

void MEM_clear(void *p, size_t n) {
    MEM_fill(p, 0, n);
}
