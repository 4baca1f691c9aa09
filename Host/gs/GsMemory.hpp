#pragma once
// Memory of the graphics side's own, from the C library: the GS's caches
// and the readout's work buffers stand for memory the console's GS has to
// itself, so they take nothing from the game's pools (a block taken while a
// race loads could land in a pool that goes before the block does), and the
// frame writers' threads may use them.

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace Host::Gs {

template <class T> struct CAllocator {
    using value_type = T;
    CAllocator() = default;
    template <class U> CAllocator(const CAllocator<U> &) {}
    T *allocate(std::size_t n) {
        if (void *p = std::malloc(n * sizeof(T)))
            return static_cast<T *>(p);
        std::abort();
    }
    void deallocate(T *p, std::size_t) { std::free(p); }
    template <class U> bool operator==(const CAllocator<U> &) const { return true; }
    template <class U> bool operator!=(const CAllocator<U> &) const { return false; }
};

struct CFree {
    void operator()(void *p) const { std::free(p); }
};

// An array of `n` zeroed values of a trivial type from the C library.
template <class T> using CArray = std::unique_ptr<T[], CFree>;
template <class T> CArray<T> MakeCArray(std::size_t n) {
    if (void *p = std::calloc(n ? n : 1, sizeof(T)))
        return CArray<T>(static_cast<T *>(p));
    std::abort();
}

} // namespace Host::Gs
