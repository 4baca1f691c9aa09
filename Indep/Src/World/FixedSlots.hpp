#pragma once
// A fixed store of N objects of one class, for its operator new and
// delete: no allocation after start, a full store says so with null.

template <class T, int N> class FixedSlots {
public:
    // A free slot among the first `limit`, or null.
    void *Take(int limit) {
        for (int i = 0; i < limit && i < N; ++i)
            if (!mUsed[i]) {
                mUsed[i] = true;
                return mSlots[i];
            }
        return nullptr;
    }
    void Give(void *p) {
        for (int i = 0; i < N; ++i)
            if (p == mSlots[i])
                mUsed[i] = false;
    }

private:
    alignas(T) unsigned char mSlots[N][sizeof(T)];
    bool mUsed[N] = {};
};
