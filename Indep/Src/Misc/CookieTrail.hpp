#pragma once
// A ring of the last N records ("cookies") laid down along a path: the
// newest overwrites the oldest once the ring is full.

template <typename T, int N> struct CookieTrail {
    int mCount = 0;
    int mLast = -1; // the newest; -1 while empty
    int mCapacity = N;
    T mData[N] = {};

    void Clear() {
        mCount = 0;
        mLast = -1;
    }
    void AddNew(const T &cookie) {
        mLast = (mLast + 1) % mCapacity;
        if (mCount < mCapacity)
            ++mCount;
        mData[mLast] = cookie;
    }
    bool IsEmpty() const { return mCount <= 0; }
    int Count() const { return mCount; }
    int Capacity() const { return mCapacity; }
    int Last() const { return mLast; }
    // The trail holds at least one for these.
    const T &Newest() const { return mData[mLast]; }
    const T &Oldest() const { return mCount < mCapacity ? mData[0] : mData[(mLast + 1) % mCapacity]; }
    const T &NthOldest(int n) const { return Get(n); }
    const T &NthNewest(int n) const { return Get(mCount - 1 - n); }
    // Cookie k counted from the oldest, wrapping.
    const T &Get(int k) const {
        if (mCount < mCapacity) {
            const int i = k % mCount;
            return mData[i < 0 ? i + mCount : i];
        }
        const int i = (mLast + 1 + k) % mCapacity;
        return mData[i < 0 ? i + mCapacity : i];
    }
};
