#pragma once
// The attachment slots that one collision damaged, carried by value in the
// car-damage message.

#include <cstdint>

struct AttachDamageInfoList {
    static constexpr int kMaxEntries = 31;

    uint8_t mIndex[kMaxEntries] = {};
    uint8_t mCount = 0;

    void Reset() { mCount = 0; }
    // Position of the slot in the list, or -1.
    int Find(uint8_t slot) const {
        int n = mCount < kMaxEntries ? mCount : kMaxEntries;
        for (int i = 0; i < n; ++i)
            if (mIndex[i] == slot)
                return i;
        return -1;
    }
    // false when the list is full.
    bool Add(uint8_t slot) {
        if (mCount >= kMaxEntries)
            return false;
        mIndex[mCount++] = slot;
        return true;
    }
};
static_assert(sizeof(AttachDamageInfoList) == 32);

// The damage of one attachment slot.
struct AttachDamageInfo {
    uint8_t mPrevFlags = 0;
    uint8_t mFlags = 0;
    int16_t mSlotID = 0;
    float mPrevAmount = 0.0f;
    float mAmount = 0.0f;
    float mPosition[3] = {};

    // Everything but the slot.
    void Clear() {
        const int16_t slot = mSlotID;
        *this = AttachDamageInfo{};
        mSlotID = slot;
    }
};
static_assert(sizeof(AttachDamageInfo) == 24);
