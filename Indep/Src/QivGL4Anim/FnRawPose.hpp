#pragma once
// Uncompressed records: a raw pose channel stores whole frames of floats,
// for each bone a rotation (quaternion or Euler angles) and/or a
// translation as its signature says; a pose animation stores per key the
// number of a pose in a palette of a pose palette bank the caller gives,
// and blends two poses with an eased weight between keys.
//
// Signature words keep their channel type: the evaluation dispatches on it.
// A word that names no type is reported when the bank is prepared, and its
// record gives no evaluator.

#include <cstdint>

#include "QivGL4Anim/FnAnim.hpp"

namespace QivGL4Anim {

class Skeleton;

enum ChannelType : int32_t {
    QUAT = 0,
    EUL = 1,
    TRAN = 2,
};

// Bank data: the two signatures and the frames follow at byte 16.
struct RawPoseChannel {
    AnimMemoryMap mHeader;
    int32_t mSigSize;
    int32_t mFrameSize;
    int32_t mNumFrames;

    const int32_t *GetSignature(bool interpolating) const {
        return reinterpret_cast<const int32_t *>(reinterpret_cast<const uint8_t *>(this) + 16) +
               (interpolating ? mSigSize : 0);
    }
    const float *GetFrames() const {
        return reinterpret_cast<const float *>(GetSignature(false) + 2 * mSigSize);
    }

    static void InitAnimMemoryMap(AnimMemoryMap *map);
    void Eval(float time, float *sqt, bool interp, const BoneMask *mask) const;
    void EvalFrame(int frame, float *sqt, const BoneMask *mask) const;
    // The record lies inside its image, its signatures agree, name only
    // channel types, fit its frames and the skeleton's pose.
    static bool Check(const AnimMemoryMap *map, const Skeleton *skeleton, bool report);
};
static_assert(sizeof(RawPoseChannel) == 16);

// The channel functions: each moves its read position past its floats;
// out is the bone's rotation (floats 4 to 7 of the bone).
void QuatF4(const float *&data, float *out);
void EulF3(const float *&data, float *out);
void TranF3(const float *&data, float *out);
void QuatF4Interp(float w, const float *&data0, const float *&data1, float *out);
void EulF3Interp(float w, const float *&data0, const float *&data1, float *out);
void TranF3Interp(float w, const float *&data0, const float *&data1, float *out);

class FnRawPoseChannel : public FnAnimMemoryMap {
public:
    FnRawPoseChannel() { mType = AnimTypeId::ANIM_RAWPOSE; }
    ~FnRawPoseChannel() override {}
    void SetAnimMemoryMap(AnimMemoryMap *map) override;
    void Eval(float previousTime, float time, float *sqt) override;
    bool GetLength(float &length) const override;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override;

    const RawPoseChannel *GetRawPoseChannel() const {
        return reinterpret_cast<const RawPoseChannel *>(mpAnim);
    }
    void SetInterp(bool on) { mInterp = on; }
    bool IsInterp() const { return mInterp != 0; }
    int GetNumFrames() const { return mpAnim ? GetRawPoseChannel()->mNumFrames : 0; }

    int32_t mInterp = 1;
};

// Bank data.
struct PosePalette {
    bPtr32<float> mPoseData;
    bPtr32<uint16_t> mDofIndices;
    uint8_t mNumPoses;
    uint8_t mNumQs;
    uint8_t mNumTs;
    uint8_t mPadding;
};
static_assert(sizeof(PosePalette) == 12);

// Bank data (a typed object "PosePaletteBank"): the palette pointers follow.
struct PosePaletteBank {
    uint16_t mSkelCheckSum;
    uint16_t mCheckSum;
    uint16_t mNumPalettes;
    uint16_t mPadding;

    const bPtr32<PosePalette> *GetPalettes() const {
        return reinterpret_cast<const bPtr32<PosePalette> *>(reinterpret_cast<const uint8_t *>(this) + 8);
    }
    // Whether the poses suit a skeleton, or an evaluator's target: the
    // skeleton check-sums agree. Evaluation itself asks neither.
    bool IsSkelCompatible(const Skeleton *skeleton) const;
    bool IsAnimCompatible(const FnAnim *anim) const;
};
static_assert(sizeof(PosePaletteBank) == 8);

// Bank data.
struct PoseAnim {
    AnimMemoryMap mHeader;
    uint16_t mNumKeys;
    uint8_t mPaletteIndex;
    uint8_t mPadding;
    bPtr32<uint8_t> mPoseIndices;
    bPtr32<uint16_t> mTimes; // key 0 has its own time

    static void InitAnimMemoryMap(AnimMemoryMap *map);
    static bool Check(const AnimMemoryMap *map);
};
static_assert(sizeof(PoseAnim) == 16);

class FnPoseAnim : public FnAnimMemoryMap {
public:
    FnPoseAnim() { mType = AnimTypeId::ANIM_POSEANIM; }
    ~FnPoseAnim() override {}
    uint16_t GetTargetCheckSum() const override { return mpAnim ? mpAnim->mTargetCheckSum : 0; }
    bool GetLength(float &length) const override;
    bool EvalPose(float time, const PosePaletteBank *bank, float *pose) override;
    void SetAnimMemoryMap(AnimMemoryMap *map) override;

    uint16_t mPrevKey = 0;

private:
    const PoseAnim *Record() const { return reinterpret_cast<const PoseAnim *>(mpAnim); }
    // The palette of the bank, checked against its image and the pose of the
    // animation's skeleton; null when it does not fit.
    const PosePalette *Palette(const PosePaletteBank *bank);
    const PosePaletteBank *mCheckedBank = nullptr;
    const PosePalette *mCheckedPalette = nullptr;
    AnimMemoryMap *mChecked = nullptr;
};

} // namespace QivGL4Anim
