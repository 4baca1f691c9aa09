#pragma once
// A general-purpose heap over one fixed block: variable-sized pieces come
// from 32 free lists by size class, and a piece that fits no list is cut from
// the untouched rest of the block. Freed pieces go back to their list; the
// block itself is never handed back until the heap goes.
//
// Traits give the block: `Traits::size` (bytes) and `Traits::alignment`.

#include <cstddef>
#include <cstdint>
#include <new>

namespace misc {

template <class Traits> class block_heap {
public:
    static constexpr std::size_t kLists = 32;
    static constexpr std::size_t kGrain = Traits::alignment;
    static_assert((kGrain & (kGrain - 1)) == 0 && kGrain >= sizeof(void *));

    block_heap(void *block, std::size_t bytes) : block(static_cast<unsigned char *>(block)), state{} {
        state.end = bytes;
    }
    block_heap(const block_heap &) = delete;
    block_heap &operator=(const block_heap &) = delete;

    // Null when the block has no room left for the piece.
    void *allocate(std::size_t bytes) {
        const std::size_t size = rounded(bytes);
        const std::size_t list = list_of(size);
        if (list < kLists) {
            if (Free *f = state.lists[list]) {
                state.lists[list] = f->next;
                state.used += size;
                return f;
            }
        } else {
            // Large pieces: first fit on the last list, which keeps its sizes.
            for (Free **p = &state.lists[kLists - 1]; *p; p = &(*p)->next) {
                if ((*p)->size >= size) {
                    Free *f = *p;
                    *p = f->next;
                    state.used += f->size;
                    return f;
                }
            }
        }
        if (state.end - state.top < size)
            return nullptr;
        void *piece = block + state.top;
        state.top += size;
        state.used += size;
        return piece;
    }
    // `bytes` is what the piece was asked with.
    void deallocate(void *p, std::size_t bytes) {
        if (!p)
            return;
        const std::size_t size = rounded(bytes);
        const std::size_t list = list_of(size);
        Free *f = static_cast<Free *>(p);
        f->size = size;
        Free *&head = state.lists[list < kLists ? list : kLists - 1];
        f->next = head;
        head = f;
        state.used -= size;
    }
    bool owns(const void *p) const {
        const unsigned char *c = static_cast<const unsigned char *>(p);
        return c >= block && c < block + state.end;
    }
    std::size_t used() const { return state.used; }
    std::size_t capacity() const { return state.end; }

private:
    struct Free {
        Free *next;
        std::size_t size;
    };
    static_assert(sizeof(Free) <= 2 * kGrain);

    static std::size_t rounded(std::size_t bytes) {
        const std::size_t min = sizeof(Free);
        const std::size_t b = bytes < min ? min : bytes;
        return (b + kGrain - 1) & ~(kGrain - 1);
    }
    // Lists 0 .. 30 hold one size each (grains 1 .. 31); larger pieces share
    // the last list.
    static std::size_t list_of(std::size_t size) {
        const std::size_t grains = size / kGrain;
        return grains < kLists ? grains - 1 : kLists;
    }

    unsigned char *block;
    Traits traits;
    struct {
        Free *lists[kLists];
        std::size_t top;
        std::size_t end;
        std::size_t used;
    } state;
};

// An allocator of a block heap for standard containers.
template <class T, class Heap> class block_allocator {
public:
    typedef T value_type;

    explicit block_allocator(Heap &heap) : mHeap(&heap) {}
    template <class U> block_allocator(const block_allocator<U, Heap> &other) : mHeap(other.heap()) {}

    // A full block throws, as containers expect of an allocator.
    T *allocate(std::size_t n) {
        void *p = mHeap->allocate(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t n) { mHeap->deallocate(p, n * sizeof(T)); }
    Heap *heap() const { return mHeap; }

    template <class U> bool operator==(const block_allocator<U, Heap> &o) const { return mHeap == o.heap(); }

private:
    Heap *mHeap;
};

} // namespace misc
