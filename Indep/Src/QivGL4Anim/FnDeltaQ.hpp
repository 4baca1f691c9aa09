#pragma once
// The binned delta-compressed rotation channel: one unit quaternion per
// animated bone, stored by x, y, z and the sign of w (w rebuilt from the
// unit length), in bins of a physical row and delta rows as the float
// channels. The evaluator keeps the quaternions of the sample it decoded
// last and blends toward the next by a normalised linear blend.

#include <cstdint>

#include "QivGL4Anim/FnAnim.hpp"

namespace QivGL4Anim {

class Skeleton;

// Bank data: the min/range table follows at byte 18, then the bins.
struct DeltaQ {
    struct DeltaQMinRange {
        uint16_t mMin[3];
        uint16_t mRange[3];
    };
    // A bin's first sample of a bone: x in 15 bits beside the sign of w, y, z.
    struct DeltaQPhysical {
        uint16_t mW : 1; // 1: w is negative
        uint16_t mX : 15;
        uint16_t mY;
        uint16_t mZ;
    };
    // A step to the next sample: x in 7 bits beside the sign of that sample's w.
    struct DeltaQDelta {
        uint8_t mW : 1;
        uint8_t mX : 7;
        uint8_t mY;
        uint8_t mZ;
    };
    AnimMemoryMap mHeader;
    uint16_t mNumKeys;
    uint8_t mNumBones;
    uint8_t mNumConstBones;
    bPtr32<uint16_t> mTimes;
    bPtr32<uint8_t> mBoneIdxs;
    uint8_t mBinLengthPower;
    uint8_t mPadding;

    const DeltaQMinRange *GetMinRanges() const {
        return reinterpret_cast<const DeltaQMinRange *>(reinterpret_cast<const uint8_t *>(this) + 18);
    }
    const uint8_t *GetBins() const { return reinterpret_cast<const uint8_t *>(GetMinRanges() + mNumBones); }
    int GetBinSize() const; // a full bin
    const uint8_t *GetConstBoneIdx() const;
    const uint8_t *GetConstPhysical() const;
};
static_assert(sizeof(DeltaQ) == 20 && sizeof(DeltaQ::DeltaQMinRange) == 12 &&
              sizeof(DeltaQ::DeltaQPhysical) == 6 && sizeof(DeltaQ::DeltaQDelta) == 3);

struct DeltaQMinRangef {
    float mMin[3];
    float mRange[3];
};

class FnDeltaQ : public FnAnimMemoryMap {
public:
    ~FnDeltaQ() override;
    void Eval(float previousTime, float currentTime, float *dofs) override;
    bool GetLength(float &timeLength) const override;
    bool EvalSQT(float currentTime, float *sqt, const BoneMask *boneMask) override;
    void SetAnimMemoryMap(AnimMemoryMap *anim) override;
    virtual bool EvalSQTMasked(float currentTime, const BoneMask *boneMask, float *sqt);

    static bool Check(const AnimMemoryMap *map, const Skeleton *skeleton);

    const DeltaQ::DeltaQMinRange *mMinRanges = nullptr;
    const uint8_t *mBins = nullptr;
    int mBinSize = -1;
    int mPrevKey = -1;
    void *mPrevQBlock = nullptr;
    float *mPrevQs = nullptr;
    const uint8_t *mConstBoneIdxs = nullptr;
    const uint8_t *mConstPhysical = nullptr;

private:
    const DeltaQ *Record() const { return reinterpret_cast<const DeltaQ *>(mpAnim); }
    bool First();
    bool Evaluate(float t, float *sqt, const BoneMask *mask);
    void Reset();
};

} // namespace QivGL4Anim
