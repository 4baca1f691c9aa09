#pragma once
// A fixed pool of list elements threaded by 15-bit indexes: each owner keeps
// the index of its list's first element.

#include <cstdint>

// One owned part: the packed part indices (0xFFFF free) and, in one word,
// the carbon bit (bit 0) and the next element (bits 1-15, 0x7FFF the end).
struct FECarPartRecord {
    static constexpr uint16_t kFree = 0xFFFF;
    static constexpr uint16_t kEnd = 0x7FFF;

    uint16_t mValue = kFree;
    // One little-endian word: bit 0 the carbon bit, bits 1-15 the next element.
    uint16_t mCarbon : 1 = 0;
    uint16_t mNextElement : 15 = kEnd;

    FECarPartRecord() = default;
    FECarPartRecord(uint16_t value, int carbon)
        : mValue(value), mCarbon(carbon ? 1 : 0), mNextElement(kEnd) {}
    void Default() {
        mValue = kFree;
        mCarbon = 0;
        mNextElement = kEnd;
    }
    bool IsDefault() const { return mValue == kFree; }
    int GetCarbon() const { return mCarbon; }
    void SetCarbon(int carbon) { mCarbon = carbon ? 1 : 0; }
    uint16_t GetNextElement() const { return mNextElement; }
    void SetNextElement(uint16_t next) { mNextElement = next & kEnd; }
    // Copies value and carbon bit; the link stays.
    FECarPartRecord &operator=(const FECarPartRecord &o) {
        mValue = o.mValue;
        mCarbon = o.mCarbon;
        return *this;
    }
    FECarPartRecord(const FECarPartRecord &) = default;

    // a << 8 | b << 4 | c, written only when a < 256, b < 16 and c < 16.
    static bool CompressIndexValues(unsigned a, unsigned b, unsigned c, uint16_t *out);
    static void DecompressIndexValues(uint16_t value, unsigned *a, unsigned *b, unsigned *c);
};
static_assert(sizeof(FECarPartRecord) == 4);

template <class T, class Index, class Value, int N, int FreeValue, int NullIndex> class FELinkedPool {
public:
    static constexpr int kSize = N;

    void Default() {
        for (T &e : mPool)
            e.Default();
    }
    T *GetElementByIndex(Index i) { return (i == NullIndex || i >= N) ? nullptr : &mPool[i]; }
    const T *GetElementByIndex(Index i) const { return (i == NullIndex || i >= N) ? nullptr : &mPool[i]; }
    T *GetNextElement(const T *e) { return e ? GetElementByIndex(e->GetNextElement()) : nullptr; }

    // Appends a copy of element to the list at head; false when the pool is full.
    bool InsertElement(Index &head, const T *element) {
        if (!element)
            return false;
        int free = -1;
        for (int i = 0; i < N; ++i)
            if (mPool[i].mValue == FreeValue) {
                free = i;
                break;
            }
        if (free < 0)
            return false;
        T &slot = mPool[free];
        slot = *element;
        slot.SetNextElement(static_cast<Index>(NullIndex));
        if (head == NullIndex || head >= N) {
            head = static_cast<Index>(free);
            return true;
        }
        // Bounded: a damaged list can never loop the walk.
        Index at = head;
        for (int steps = 0; steps < N; ++steps) {
            T &e = mPool[at];
            const Index next = e.GetNextElement();
            if (next == NullIndex || next >= N) {
                e.SetNextElement(static_cast<Index>(free));
                return true;
            }
            at = next;
        }
        slot.Default();
        return false;
    }

    // Frees every element of the list at head.
    void DefaultList(Index head) {
        Index at = head;
        for (int steps = 0; steps < N && at != NullIndex && at < N; ++steps) {
            const Index next = mPool[at].GetNextElement();
            mPool[at].Default();
            at = next;
        }
    }

    T mPool[N];
};
