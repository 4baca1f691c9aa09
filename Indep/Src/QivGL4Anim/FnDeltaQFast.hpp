#pragma once
// Fast delta quaternions: all four components stored (no square root per
// decoded key), the minima and ranges turned into floats once at binding,
// and the quaternions of two keys kept (the key at or before the time and
// the one after it), swapped as playback moves on by a key.
//
// Single-axis delta quaternions: bones turning about one axis, the varying
// angle stored as its axis component and w in bins of one physical key and
// 4-bit deltas, the two constant angles a fixed rotation in front of and
// behind it.

#include <cstdint>

#include "QivGL4Anim/FnAnim.hpp"

namespace QivGL4Anim {

class Skeleton;

// Bank data: the min/range table follows at byte 18, then the bins.
struct DeltaQFast {
    struct DeltaQFastMinRange {
        uint16_t mMin[4];
        uint16_t mRange[4];
        void UnQuantize(float *min, float *range) const;
    };
    struct DeltaQFastPhysical {
        uint16_t mWords[3]; // mW0/mX, mW1/mY, mW2/mZ
        void UnQuantize(float *q) const;
    };
    struct DeltaQFastDelta {
        uint8_t mBytes[3]; // mW0/mX, mW1/mY, mW2/mZ
        void UnQuantize(const float *min, const float *range, float *d) const;
    };

    AnimMemoryMap mHeader;
    uint16_t mNumKeys;
    uint8_t mNumBones;
    uint8_t mNumConstBones;
    bPtr32<uint16_t> mTimes;
    bPtr32<uint8_t> mBoneIdxs;
    uint8_t mBinLengthPower;
    uint8_t mPadding;

    const DeltaQFastMinRange *GetMinRanges() const {
        return reinterpret_cast<const DeltaQFastMinRange *>(reinterpret_cast<const uint8_t *>(this) + 18);
    }
    const uint8_t *GetBins() const { return reinterpret_cast<const uint8_t *>(GetMinRanges() + mNumBones); }
    int GetBinSize() const;
    int GetBinLengthModMask() const { return (1 << mBinLengthPower) - 1; }
    const uint8_t *GetConstBoneIdx() const;
    const DeltaQFastPhysical *GetConstPhysical() const;
};
static_assert(sizeof(DeltaQFast) == 20 && sizeof(DeltaQFast::DeltaQFastMinRange) == 16 &&
              sizeof(DeltaQFast::DeltaQFastPhysical) == 6 && sizeof(DeltaQFast::DeltaQFastDelta) == 3);

struct DeltaQFastMinRangef {
    float mMin[4];
    float mRange[4];
};

class FnDeltaQFast : public FnAnimMemoryMap {
public:
    ~FnDeltaQFast() override;
    void Eval(float previousTime, float time, float *sqt) override;
    bool GetLength(float &length) const override;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override;
    void SetAnimMemoryMap(AnimMemoryMap *anim) override;
    bool EvalSQTMask(float time, float *sqt, const BoneMask *mask);

    static bool Check(const AnimMemoryMap *map, const Skeleton *skeleton);

    DeltaQFastMinRangef *mMinRangesf = nullptr;
    const uint8_t *mBins = nullptr;
    int mBinSize = -1;
    int mPrevKey = -1;
    void *mPrevQBlock = nullptr;
    float *mPrevQs = nullptr;
    int mNextKey = -1;
    void *mNextQBlock = nullptr;
    float *mNextQs = nullptr;
    const uint8_t *mConstBoneIdxs = nullptr;
    const DeltaQFast::DeltaQFastPhysical *mConstPhysical = nullptr;
    const BoneMask *mBoneMask = nullptr;

    void UpdateNextQs(const DeltaQFast *record, int ceilingKey, int bin, int offset);
    void UpdateNextQsMask(const DeltaQFast *record, int ceilingKey, int bin, int offset,
                          const BoneMask *mask);
    void AddDeltaMask(const uint8_t *bin, const DeltaQFast *record, int from, int to, float *qs,
                      const BoneMask *mask);
    void SubDeltaMask(const uint8_t *bin, const DeltaQFast *record, int from, int to, float *qs,
                      const BoneMask *mask);

private:
    const DeltaQFast *Record() const { return reinterpret_cast<const DeltaQFast *>(mpAnim); }
    bool Evaluate(float time, float *sqt, const BoneMask *mask);
    void Physicals(const uint8_t *bin, float *qs, const BoneMask *mask) const;
    void Release();
    // The block this evaluator carved its buffers from.
    void *mBlock = nullptr;
};

// Bank data: the min/range table follows at byte 16, then the bins.
struct DeltaSingleQ {
    struct DeltaSingleQMinRange {
        uint16_t mConst0;
        uint16_t mConst1;
        uint16_t mMin[2];
        uint16_t mRange[2];
        uint16_t mIndex; // 0 X, 1 Y, any other Z
    };
    struct DeltaSingleQPhysical {
        uint8_t mV;
        uint8_t mW;
    };
    // A step to the next key: w's nibble, then the axis component's.
    struct DeltaSingleQDelta {
        uint8_t mW : 4;
        uint8_t mV : 4;
    };

    AnimMemoryMap mHeader;
    uint16_t mNumKeys;
    uint8_t mNumBones;
    uint8_t mBinLengthPower;
    bPtr32<uint16_t> mTimes;
    bPtr32<uint8_t> mBoneIdxs;

    const DeltaSingleQMinRange *GetMinRanges() const {
        return reinterpret_cast<const DeltaSingleQMinRange *>(reinterpret_cast<const uint8_t *>(this) + 16);
    }
    const uint8_t *GetBins() const { return reinterpret_cast<const uint8_t *>(GetMinRanges() + mNumBones); }
    int GetBinSize() const;
};
static_assert(sizeof(DeltaSingleQ) == 16 && sizeof(DeltaSingleQ::DeltaSingleQMinRange) == 14 &&
              sizeof(DeltaSingleQ::DeltaSingleQPhysical) == 2 &&
              sizeof(DeltaSingleQ::DeltaSingleQDelta) == 1);

struct DeltaSingleQMinRangef {
    float mConst0, mConst1; // radians
    float mMin[2], mRange[2];
    int mIndex;
};

class FnDeltaSingleQ : public FnAnimMemoryMap {
public:
    ~FnDeltaSingleQ() override;
    void Eval(float previousTime, float time, float *sqt) override;
    bool GetLength(float &length) const override;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override;
    void SetAnimMemoryMap(AnimMemoryMap *anim) override;
    virtual bool EvalSQTMasked(float time, const BoneMask *mask, float *sqt);
    bool InitBuffersAsRequired();

    static bool Check(const AnimMemoryMap *map, const Skeleton *skeleton);

    const DeltaSingleQ::DeltaSingleQMinRange *mMinRanges = nullptr;
    const uint8_t *mBins = nullptr;
    int mBinSize = -1;
    int mPrevKey = -1;
    void *mPrevQBlock = nullptr;
    float *mPrevQs = nullptr;
    float *mPreMultQs = nullptr;
    float *mPostMultQs = nullptr;
    // The mask of the last evaluation: another one restarts the cache.
    const BoneMask *mBoneMask = nullptr;

private:
    const DeltaSingleQ *Record() const { return reinterpret_cast<const DeltaSingleQ *>(mpAnim); }
    bool Evaluate(float time, float *sqt, const BoneMask *mask);
    void Release();
};

} // namespace QivGL4Anim
