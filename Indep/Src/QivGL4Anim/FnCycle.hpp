#pragma once
// Small evaluators: three drive others (repeat a time span, mirror a pose,
// run several into one output), their fields filled by whoever makes them;
// one plays raw float curves from a bank.

#include <cstdint>

#include "QivGL4Anim/FnAnim.hpp"

namespace QivGL4Anim {

class Skeleton;

class FnCycle : public FnAnim {
public:
    void Eval(float previousTime, float time, float *values) override;
    bool EvalEvent(float previousTime, float time, EventHandler **handlers, void *userData) override;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override;
    bool EvalPhase(float time, PhaseValue &phase) override;
    // The time brought into the span (a span of no length keeps it).
    float Wrap(float time) const;

    float mStartTime = 0.0f;
    float mEndTime = 0.0f;
    float mLength = 0.0f;
    FnAnim *mpAnim = nullptr;
};

class FnPoseMirror : public FnAnim {
public:
    void Eval(float previousTime, float time, float *values) override;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override;

    FnAnim *mpAnim = nullptr;
    Skeleton *mpSkeleton = nullptr;
    float *mpPoseBuffer = nullptr; // one pose of the skeleton
    bool mMirrorLocal = false;
    bool mMirror = true;
};

class FnGraft : public FnAnim {
public:
    void Eval(float previousTime, float time, float *values) override;

    FnAnim **mppAnim = nullptr;
    int mNumAnims = 0;
};

// Bank data: the dof places follow at byte 8 (padded to 4 bytes), then the
// frames of floats.
struct RawLinearChannel {
    AnimMemoryMap mHeader;
    uint16_t mNumDOFs;
    uint16_t mNumFrames;

    const uint16_t *GetIndices() const {
        return reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(this) + 8);
    }
    const float *GetFrames() const {
        return reinterpret_cast<const float *>(reinterpret_cast<const uint8_t *>(this) + 8 +
                                               ((2u * mNumDOFs + 3u) & ~3u));
    }
};
static_assert(sizeof(RawLinearChannel) == 8);

class FnRawLinearChannel : public FnAnimMemoryMap {
public:
    FnRawLinearChannel() { mType = AnimTypeId::ANIM_RAWLINEAR; }
    void SetAnimMemoryMap(AnimMemoryMap *map) override;
    bool GetLength(float &length) const override;
    void Eval(float previousTime, float time, float *values) override;

    bool mInterp = true;

private:
    const RawLinearChannel *Record() const { return reinterpret_cast<const RawLinearChannel *>(mpAnim); }
};

} // namespace QivGL4Anim
