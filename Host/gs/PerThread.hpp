#pragma once
// The drawing state of a thread that draws. The workers that draw the GS's
// bands of rows each keep their own set-ups, held spans and caches; every
// other thread (the one that feeds the GS, and any other that may under
// the hardware lock) shares one set, as they take turns. Each is made on
// first use, from the C library (GsMemory.hpp says why).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// Thread-local data of the game's library, which is loaded with the
// program: the quick model, one load from the thread's block.
#define TW_GS_THREAD_LOCAL thread_local __attribute__((tls_model("initial-exec")))

namespace Host::Gs {

// Whether the calling thread is one of the drawing workers.
inline TW_GS_THREAD_LOCAL bool tWorker = false;

template <class T> T *MakeInCLibrary() {
    constexpr std::size_t align = alignof(T) < 64 ? 64 : alignof(T);
    void *p = std::aligned_alloc(align, (sizeof(T) + align - 1) / align * align);
    if (!p)
        std::abort();
    return ::new (p) T();
}

// A worker's own objects, let go of as it ends (FreeMine).
struct OwnedByWorker {
    static constexpr int kMost = 64;
    void *Object[kMost];
    void (*Free[kMost])(void *);
    int Count = 0;
};
inline TW_GS_THREAD_LOCAL OwnedByWorker tOwned;
void FreeMine();

// The calling thread's T: one for each worker, one shared by the others.
// Tag tells apart two of one type.
template <class Tag, class T> struct Mine {
    static inline TW_GS_THREAD_LOCAL T *tMine = nullptr;
    [[gnu::noinline]] static T *Make() {
        if (tWorker) {
            T *const mine = MakeInCLibrary<T>();
            OwnedByWorker &o = tOwned;
            if (o.Count < OwnedByWorker::kMost) {
                o.Object[o.Count] = mine;
                o.Free[o.Count++] = [](void *p) {
                    static_cast<T *>(p)->~T();
                    std::free(p);
                };
            }
            return tMine = mine;
        }
        static T *const shared = MakeInCLibrary<T>();
        return tMine = shared;
    }

    [[gnu::always_inline]] static T &Get() {
        T *p = tMine;
        return __builtin_expect(p != nullptr, 1) ? *p : *Make();
    }
};

} // namespace Host::Gs
