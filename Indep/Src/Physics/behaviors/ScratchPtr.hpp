#pragma once
// A pool of N records reached through a slot table, so the whole block can
// be copied into the simulation workspace for a pass and back, and every
// holder follows it. Nobody keeps a record's address across Push or Pop.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

template <typename T, unsigned int N> class ScratchPtr {
public:
    static constexpr std::size_t kBlockSize = sizeof(T) * N;

    // Takes the first free slot and builds its record. A full pool gives
    // the spare record, which is outside the block and never pushed, so the
    // holder stays safe to use while it takes no part in the passes.
    ScratchPtr() : mSlot(nullptr) {
        mSlot = _Alloc();
        if (!mSlot)
            mSlot = &mSpare;
        ::new (static_cast<void *>(*mSlot)) T();
    }
    ~ScratchPtr() {
        if (IsValid())
            *mSlot = nullptr;
    }
    ScratchPtr(const ScratchPtr &) = delete;
    ScratchPtr &operator=(const ScratchPtr &) = delete;

    // False for the spare record of a full pool.
    bool IsValid() const { return mSlot != &mSpare; }
    T *operator->() const { return *mSlot; }
    T &operator*() const { return **mSlot; }
    unsigned int GetSlot() const { return static_cast<unsigned int>(mSlot - mPointer); }

    // The first free slot, pointed at its record in the current block; null when full.
    static T **_Alloc() {
        for (unsigned int i = 0; i < N; ++i) {
            if (!mPointer[i]) {
                mPointer[i] = Block() + i;
                return &mPointer[i];
            }
        }
        return nullptr;
    }
    // Copies the whole block into the workspace; nothing for null.
    static void Push(void *workspace) {
        if (!workspace)
            return;
        mWorkSpace = workspace;
        std::memcpy(workspace, mRAMBuffer, kBlockSize);
        Repoint();
    }
    static void Pop() {
        if (!mWorkSpace)
            return;
        std::memcpy(mRAMBuffer, mWorkSpace, kBlockSize);
        mWorkSpace = nullptr;
        Repoint();
    }
    static T *Block() {
        return mWorkSpace ? static_cast<T *>(mWorkSpace) : reinterpret_cast<T *>(mRAMBuffer);
    }

    alignas(16) static constinit inline T *mPointer[N] = {};
    alignas(T) static inline unsigned char mRAMBuffer[kBlockSize];
    static constinit inline void *mWorkSpace = nullptr;
    alignas(T) static inline unsigned char mSpareRecord[sizeof(T)];
    static inline T *mSpare = reinterpret_cast<T *>(mSpareRecord);

private:
    // Without branches, two entries a step, so the pass over the table
    // costs little beside the block copy.
    static void Repoint() {
        const std::uintptr_t block = reinterpret_cast<std::uintptr_t>(Block());
        unsigned int i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i step = _mm_set1_epi64x(static_cast<long long>(2 * sizeof(T)));
        __m128i at = _mm_set_epi64x(static_cast<long long>(block + sizeof(T)), static_cast<long long>(block));
        for (; i + 2 <= N; i += 2) {
            __m128i *entries = reinterpret_cast<__m128i *>(&mPointer[i]);
            const __m128i halves = _mm_cmpeq_epi32(_mm_load_si128(entries), zero);
            // Free where both halves of the entry are zero.
            const __m128i empty = _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
            _mm_store_si128(entries, _mm_andnot_si128(empty, at));
            at = _mm_add_epi64(at, step);
        }
#endif
        for (; i < N; ++i) {
            const std::uintptr_t taken = -static_cast<std::uintptr_t>(mPointer[i] != nullptr);
            mPointer[i] = reinterpret_cast<T *>((block + i * sizeof(T)) & taken);
        }
    }

    T **mSlot;
};
