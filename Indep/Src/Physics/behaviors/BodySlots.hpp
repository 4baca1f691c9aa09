#pragma once
// The table of live bodies by slot that each rigid-body pool keeps, and the
// count of its bodies. A body takes the first free slot when it is built and
// frees it when it goes.

template <typename Body, unsigned int N> class BodySlots {
public:
    static constexpr unsigned int kMaxBodies = N;
    static constexpr unsigned int kNoSlot = 0xFFFFFFFFu;

    // The body of a slot, or null for a free slot or an index past the pool.
    static Body *GetSlot(unsigned int index) { return index < N ? mMaps[index] : nullptr; }
    // The first free slot, or all ones.
    static unsigned int AssignSlot() {
        for (unsigned int i = 0; i < N; ++i)
            if (!mMaps[i])
                return i;
        return kNoSlot;
    }

    static constinit inline Body *mMaps[N] = {};
    static constinit inline unsigned int mCount = 0;

protected:
    explicit BodySlots(Body *self) : mIndex(AssignSlot()) {
        // A full pool is the spawn budget's to prevent; such a body holds no slot.
        if (mIndex != kNoSlot)
            mMaps[mIndex] = self;
        ++mCount;
    }
    ~BodySlots() {
        --mCount;
        if (mIndex != kNoSlot)
            mMaps[mIndex] = nullptr;
    }
    BodySlots(const BodySlots &) = delete;
    BodySlots &operator=(const BodySlots &) = delete;

private:
    unsigned int mIndex;
};
