#pragma once
// Binned delta-compressed float channels: F1 animates one float per entry,
// F3 three. Samples are grouped in bins of 2^p; a bin opens with every
// entry's absolute value quantised to 16 bits (the physical row) and then
// holds one row of 8-bit deltas per further sample, so any sample is one
// physical row and at most 2^p - 1 delta rows away, and playing forward
// costs one delta row. The evaluator keeps the sample it decoded last and
// the one after it, which an interpolation decoded.
//
// A record is checked when bound: its bins, constants, times and places lie
// inside its image and one pose of its skeleton, and its animated entries
// fit the 80 a masked evaluation lists.

#include <cstdint>

#include "QivGL4Anim/FnAnim.hpp"

namespace QivGL4Anim {

class Skeleton;

// Bank data, F1 and F3 alike up to the dof infos (byte 20).
struct DeltaFRecord {
    AnimMemoryMap mHeader;
    bPtr32<uint16_t> mDofIdxs;
    bPtr32<uint16_t> mTimes; // null: a sample per frame
    uint16_t mNumFrames;
    uint16_t mNumBones;
    uint8_t mBinLengthPower;
    uint8_t mNumConstBones;
    uint8_t mPadding[2];
};
static_assert(sizeof(DeltaFRecord) == 20);

struct DeltaF1 : DeltaFRecord {
    struct DofInfo {
        float mPhysMin;
        float mPhysRange;
        uint16_t mQuantMin;
        uint16_t mQuantRange;
    };
};
static_assert(sizeof(DeltaF1::DofInfo) == 12);

struct DeltaF3 : DeltaFRecord {
    struct DofInfo {
        float mPhysMin[3];
        float mPhysRange[3];
        uint16_t mQuantMin[3];
        uint16_t mQuantRange[3];
    };
};
static_assert(sizeof(DeltaF3::DofInfo) == 36);

struct DeltaF1MinRange {
    float mPhysMin, mPhysRange, mDeltaMin, mDeltaRange;
};
struct DeltaF3MinRange {
    float mPhysMin[3], mPhysRange[3], mDeltaMin[3], mDeltaRange[3];
};

// The evaluator of both kinds; C is the floats per entry (1 or 3).
template <int C> class FnDeltaF : public FnAnimMemoryMap {
public:
    // Animated entries a masked evaluation lists at most.
    static constexpr int kMaskListSize = 80;
    // Floats of an entry's cached slot (F3 keeps x, y, z in 16 bytes).
    static constexpr int kSlot = C == 1 ? 1 : 4;

    ~FnDeltaF() override;
    void Eval(float previousTime, float currentTime, float *dofs) override;
    bool GetLength(float &timeLength) const override;
    bool EvalSQT(float currentTime, float *sqt, const BoneMask *boneMask) override;
    bool EvalVel2D(float time, float *velocity) override;
    bool EvalWeights(float time, float *weights) override;
    void SetAnimMemoryMap(AnimMemoryMap *anim) override;
    bool EvalSQTMask(float currentTime, float *sqt, const BoneMask *boneMask);
    bool InitBuffersAsRequired();

    static bool Check(const AnimMemoryMap *map, const Skeleton *skeleton);

    int mPrevKey = -1;
    void *mPrevVBlock = nullptr;
    float *mPrevValues = nullptr;
    int mNextKey = -1;
    void *mNextVBlock = nullptr;
    float *mNextValues = nullptr;
    const BoneMask *mBoneMask = nullptr;
    void *mMinRangesf = nullptr;

private:
    struct MinRange {
        float physMin[C], physRange[C], deltaMin[C], deltaRange[C];
    };
    const DeltaFRecord *Record() const { return reinterpret_cast<const DeltaFRecord *>(mpAnim); }
    bool Evaluate(float t, float *sqt, const BoneMask *mask);
    void FreeBuffers();
    int Sample(float t);
    // The bytes of bin b and of its rows.
    const uint8_t *Bin(int b) const;
    void Physical(int bin, float *values, const uint8_t *selected) const;
    void AddRow(int bin, int row, float *values, float sign, const uint8_t *selected) const;
};

using FnDeltaF1 = FnDeltaF<1>;
using FnDeltaF3 = FnDeltaF<3>;

} // namespace QivGL4Anim
