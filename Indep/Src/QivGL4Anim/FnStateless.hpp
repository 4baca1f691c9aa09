#pragma once
// Stateless channels: keys of one 16-bit quantised vector per bone, found
// by the key around the time and blended linearly. StatelessQ carries
// rotations as packed quaternions, StatelessF3 three floats per vector; a
// rotation channel may name a float channel of the same keys, which one
// question to the rotation evaluator fills too. Their evaluators are the
// bank's own, shared by every user of the animation, and kept beside the
// bank (the bytes it reserves in front of the header hold no host object).

#include <cstdint>
#include <cstring>

#include "QivGL4Anim/FnAnim.hpp"

namespace QivGL4Anim {

class Skeleton;

// Bank data: the dof infos, keys and constant vectors follow at byte 24.
struct StatelessF3 {
    struct DofInfo {
        float mMin[4];
        float mRange[4];
    };
    AnimMemoryMap mHeader;
    bPtr32<AttributeBlock> mAttributeBlock;
    bPtr32<uint16_t> mTimes;
    bPtr32<uint16_t> mDofIdxs;
    uint16_t mNumKeys;
    uint8_t mNumBones;
    uint8_t mNumConstBones;
    uint8_t mPadding[4];

    const DofInfo *GetDofInfo() const {
        return reinterpret_cast<const DofInfo *>(reinterpret_cast<const uint8_t *>(this) + 24);
    }
    const int16_t *GetKeys() const { return reinterpret_cast<const int16_t *>(GetDofInfo() + mNumBones); }
    const float *GetConstants() const;
    static void InitAnimMemoryMap(AnimMemoryMap *map);
};
static_assert(sizeof(StatelessF3) == 24 && sizeof(StatelessF3::DofInfo) == 32);

// Bank data: the keys and constant rotations follow at byte 24.
struct StatelessQ {
    AnimMemoryMap mHeader;
    bPtr32<AttributeBlock> mAttributeBlock;
    bPtr32<uint16_t> mTimes;
    bPtr32<uint8_t> mBoneIdxs;
    bPtr32<StatelessF3> mF3Ptr; // the linked float channel, or null
    uint16_t mNumKeys;
    uint8_t mNumBones;
    uint8_t mNumConstBones;

    const uint16_t *GetKeys() const {
        return reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(this) + 24);
    }
    static void InitAnimMemoryMap(AnimMemoryMap *map);
};
static_assert(sizeof(StatelessQ) == 24);

// A packed 16-bit quaternion component as a float (the open range -2 to 2).
inline float UnpackFloat(uint16_t packed) {
    const uint32_t bits =
        (static_cast<uint32_t>(packed & 0x8000u) << 16) | (static_cast<uint32_t>(packed & 0x7FFFu) << 15);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// What both stateless evaluators share: the key search, the rate and the
// record check.
class FnStatelessBase : public FnAnimMemoryMap {
public:
    uint16_t GetTargetCheckSum() const override { return mpAnim ? mpAnim->mTargetCheckSum : 0; }
    const AttributeBlock *GetAttributes() const override;
    void UseFPS(bool on) override;
    bool GetLength(float &length) const override;
    void Eval(float previousTime, float time, float *values) override;

    uint16_t mPrevKey = 0;
    uint8_t mUseFPS = 0;
    uint8_t mFPS = 0;
    const BoneMask *mBoneMask = nullptr;

protected:
    struct Key {
        int key;
        bool blend;
        float fraction;
    };
    Key FindKey(float time);
    // The record's key count and time table.
    virtual uint16_t NumKeys() const = 0;
    virtual const uint16_t *Times() const = 0;
    virtual const AttributeBlock *Attributes() const = 0;
    // The record as checked once against its image; rebinding another is
    // checked again.
    AnimMemoryMap *mChecked = nullptr;
    const Skeleton *mCheckedFor = nullptr;
};

class FnStatelessF3 : public FnStatelessBase {
public:
    FnStatelessF3() { mType = AnimTypeId::ANIM_STATELESSF3; }
    void SetAnimMemoryMap(AnimMemoryMap *map) override;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override;
    void EvalSQTfast(float time, float *sqt, const BoneMask *mask, bool interpolate, int key, float fraction);
    void EvalSQTMask(float time, float *sqt, const BoneMask *mask, bool interpolate, int key, float fraction);
    static bool Check(const AnimMemoryMap *map, const Skeleton *skeleton);
    // Animated vectors a masked evaluation lists at most.
    static constexpr int kMaskListSize = 160;

protected:
    const StatelessF3 *Record() const { return reinterpret_cast<const StatelessF3 *>(mpAnim); }
    uint16_t NumKeys() const override { return Record()->mNumKeys; }
    const uint16_t *Times() const override { return Record()->mTimes.get(); }
    const AttributeBlock *Attributes() const override { return Record()->mAttributeBlock.get(); }
};

class FnStatelessQ : public FnStatelessBase {
public:
    FnStatelessQ() { mType = AnimTypeId::ANIM_STATELESSQ; }
    void SetAnimMemoryMap(AnimMemoryMap *map) override;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override;
    void EvalSQTMask(float time, float *sqt, const BoneMask *mask, bool interpolate, int key, float fraction);
    static bool Check(const AnimMemoryMap *map, const Skeleton *skeleton);

    // The linked float channel's evaluator (the bank's own), or null.
    FnStatelessF3 *mF3 = nullptr;

protected:
    const StatelessQ *Record() const { return reinterpret_cast<const StatelessQ *>(mpAnim); }
    uint16_t NumKeys() const override { return Record()->mNumKeys; }
    const uint16_t *Times() const override { return Record()->mTimes.get(); }
    const AttributeBlock *Attributes() const override { return Record()->mAttributeBlock.get(); }
};

} // namespace QivGL4Anim
