#pragma once
// Telling AddressSanitizer what the allocators hand out. Free pool memory,
// block headers and padding, and freed FastMem and slot-pool pieces are
// poisoned, so a use after free or an overrun inside the arena is reported.
// Without the sanitizer every call here is nothing.

#include <cstddef>

#if defined(TW_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define TW_NO_SANITIZE_ADDRESS __attribute__((no_sanitize_address))
inline void bPoisonMemory(const void *p, size_t n) {
    if (n)
        __asan_poison_memory_region(p, n);
}
inline void bUnpoisonMemory(const void *p, size_t n) {
    if (n)
        __asan_unpoison_memory_region(p, n);
}
#else
#define TW_NO_SANITIZE_ADDRESS
inline void bPoisonMemory(const void *, size_t) {}
inline void bUnpoisonMemory(const void *, size_t) {}
#endif

// Allocator bookkeeping words that live inside poisoned memory (the link of
// a free piece) are read and written through these.
TW_NO_SANITIZE_ADDRESS inline void *bLoadHiddenLink(const void *at) {
    return *static_cast<void *const *>(at);
}
TW_NO_SANITIZE_ADDRESS inline void bStoreHiddenLink(void *at, void *link) {
    *static_cast<void **>(at) = link;
}
