#pragma once
// Evaluators that hand over from one animation to another during a
// transition window: the pose blender plays a first evaluator until the
// window, a second after it, and blends their poses bone by bone in it,
// re-aligning the second one's root bone when asked; the event blender
// routes raw evaluations of two event-bearing evaluators the same way.
//
// The run and turn blenders play lists of cyclic locomotion animations:
// a weight picks two neighbours, both are time-scaled to stay in step and
// their poses blended, and the root's facing is carried across cycle
// wraps so that a turning cycle keeps turning.

#include <cstdint>

#include "QivGL4Anim/FnAnim.hpp"
#include "QivGL4Anim/Skeleton.hpp"
#include "UMath/UMath.hpp"

namespace QivGL4Anim {

struct PhaseChan;

class FnPoseBlender : public FnAnim {
public:
    ~FnPoseBlender() override {}
    void Eval(float previousTime, float time, float *pose) override;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override;

    static void Blend(int numBones, float weight, const float *pose0, const float *pose1, float *out,
                      const BoneMask *mask);

    void Init(Skeleton *skeleton, float *poseBuffer0, float *poseBuffer1);
    // Two inputs with their offsets, then an alignment bone and the window's
    // start, length and end.
    void Set(FnAnim *anim0, float offset0, FnAnim *anim1, float offset1, int alignBone, float startTime,
             float duration, float endTime);
    // ... an alignment transform, the bone it applies to, the window's start and end.
    void Set(FnAnim *anim0, float offset0, FnAnim *anim1, float offset1, const QivGL4::Transform &alignMat,
             int alignBone, float startTime, float endTime);
    // ... the window's start and end only (no alignment).
    void Set(FnAnim *anim0, float offset0, FnAnim *anim1, float offset1, float startTime, float endTime);
    float GetTimeOffset(int i) const { return mTimeOffset[i & 1]; }
    FnAnim *GetAnim(int i) const { return mAnim[i & 1]; }
    float GetStartTransTime() const { return mStartTransTime; }
    float GetEndTransTime() const { return mEndTransTime; }
    float GetTransDuration() const { return mDuration; }
    bool GetResetBuffers(int i) const { return mResetBuffers[i & 1] != 0; }
    void SetResetBuffers(int i, bool on) { mResetBuffers[i & 1] = on; }
    // The transform that turns `from`'s bone onto `to`'s about the vertical
    // axis, in the ground plane.
    static void XZProjectAlign(const QivGL4::Transform &from, const QivGL4::Transform &to,
                               QivGL4::Transform &result);

    Skeleton *mpSkel = nullptr;
    float *mPose[2] = {nullptr, nullptr};
    FnAnim *mAnim[2] = {nullptr, nullptr};
    float mTimeOffset[2] = {0.0f, 0.0f};
    int mAlignRootBoneIdx = -1;
    QivGL4::Transform mAlignMatrix{};
    float mStartTransTime = 0.0f;
    float mDuration = 0.0f;
    float mEndTransTime = 0.0f;
    int32_t mResetBuffers[2] = {0, 0};

private:
    void Align(float *pose, int bone) const;
    // The blend of the window: false when an input fails.
    bool Window(float weight, float *sqt, const BoneMask *mask);
};

class FnEventBlender : public FnAnim {
public:
    enum TriggerType {
        FIRST_ONLY = 0,
        SECOND_ONLY = 1,
        BOTH = 2,
    };
    ~FnEventBlender() override {}
    void Eval(float previousTime, float time, float *data) override;
    // Events by the same routing: event channels fire only through EvalEvent.
    bool EvalEvent(float previousTime, float time, EventHandler **handlers, void *userData) override;
    void Set(FnAnim *anim0, float offset0, FnAnim *anim1, float offset1, float startTime, float duration,
             float endTime, TriggerType trigger);

    FnAnim *mAnim[2] = {nullptr, nullptr};
    float mTimeOffset[2] = {0.0f, 0.0f};
    float mStartTransTime = 0.0f;
    float mEndTransTime = 0.0f;
    float mDuration = 0.0f;
    TriggerType mTriggerType = FIRST_ONLY;
};

class FnRunBlender : public FnAnim {
public:
    ~FnRunBlender() override;
    void Eval(float previousTime, float time, float *sqt) override;
    bool FindMatchTime(const MatchPhaseInput &input, float &time) const override;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override;
    bool EvalPhase(float time, PhaseValue &phase) override;
    bool EvalVel2D(float time, float *velocity) override;

    void SetWeight(float weight);
    float GetFrequency() const { return mFreq; }
    static float CycleTime(float t, float start, float end);
    static int ComputeCycleIdx(float t, float start, float end);
    static void ComputeAlignQ(const float *from, const float *to, UMath::Vector4 &q);
    void AlignCycleBeginEnd(int cycle);
    void AlignRootQ(float *sqt) const;
    void AlignVel(float *v) const;
    bool BlendVel(float t0, float t1, float *v);
    bool BlendFacing(float t0, float t1, float *facing);
    bool ComputeRootQ(float t0, float t1, UMath::Vector4 &q);
    bool ComputeBeginRootQ(UMath::Vector4 &q) { return ComputeRootQ(0.0f, 0.0f, q); }
    bool ComputeEndRootQ(UMath::Vector4 &q);

    // The cycles (slowest first) with their phase and velocity channels (or
    // null), and their speeds (or null), copied into owned lists; false when
    // they cannot be taken.
    bool SetAnims(Skeleton *skeleton, int numAnims, AnimMemoryMap **anims, PhaseChan **phases,
                  AnimMemoryMap **vels, const float *speeds = nullptr);
    // A speed between two cycles' speeds as the weight between them.
    void SetSpeed(float speed);
    void GetMinMaxSpeed(float &min, float &max) const;
    AnimMemoryMap **GetAnims() const { return mAnims; }
    float GetOffset() const { return mOffset; }
    float GetWeight() const { return mWeight; }

    AnimMemoryMap **mAnims = nullptr;
    PhaseChan **mPhases = nullptr;
    AnimMemoryMap **mVels = nullptr;
    FnAnim *mFnAnims[2] = {nullptr, nullptr};
    FnAnim *mFnVelAnims[2] = {nullptr, nullptr};
    float mWeight = 0.0f;
    int mNumAnims = 0;
    int mIdx = -100;
    Skeleton *mSkeleton = nullptr;
    float mAlignFrame[2] = {0.0f, 0.0f};
    float mCycles[2] = {1.0f, 1.0f};
    float mFreq = 1.0f;
    float mPrevTime = 0.0f;
    float mOffset = 0.0f;
    int mCycleIdx = -100;
    UMath::Vector4 mAlignQ{0, 0, 0, 1};
    int32_t mInit = 0;
    UMath::Vector4 mRootQ{0, 0, 0, 1};
    float *mSpeed = nullptr;

private:
    // The members' local times and the cycle number of member 0.
    void LocalTimes(float t, float &t0, float &t1, int &cycle) const;
    float Last(int j) const;
    void MovePair(int i);
};

class FnTurnBlender : public FnAnim {
public:
    ~FnTurnBlender() override;
    void Eval(float previousTime, float time, float *sqt) override;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override;
    bool EvalPhase(float time, PhaseValue &phase) override;
    bool EvalVel2D(float time, float *velocity) override;

    void SetWeight(float weight);
    float GetFrequency() const { return mFreq; }
    void AlignCycleBeginEnd(int cycle);
    void AlignRootQ(float *sqt) const;
    void AlignVel(float *v) const;
    bool BlendVel(float t0, float t1, float *v);
    bool BlendBeginFacing(float *facing);
    bool BlendEndFacing(float *facing);

    bool SetAnims(Skeleton *skeleton, int numAnims, FnRunBlender **anims);
    void SetSpeed(float speed) { SetWeight(speed); }
    float GetWeight() const { return mWeight; }

    FnAnim **mAnims = nullptr;
    FnRunBlender *mFnAnims[2] = {nullptr, nullptr};
    float mWeight = 0.0f;
    int mNumAnims = 0;
    int mIdx = -100;
    Skeleton *mSkeleton = nullptr;
    float mCycles[2] = {1.0f, 1.0f};
    float mOffsets[2] = {0.0f, 0.0f};
    float mFreq = 1.0f;
    float mPrevTime = 0.0f;
    float mOffset = 0.0f;
    int mCycleIdx = -100;
    UMath::Vector4 mAlignQ{0, 0, 0, 1};
    int32_t mInit = 0;

private:
    void LocalTimes(float t, float &t0, float &t1, int &cycle) const;
    bool Facing(bool end, float *facing);
};

// Scratch buffer i holding one pose of the skeleton, taken on first use;
// null when it cannot be.
float *TakeScratchPose(int i, const Skeleton *skeleton);

} // namespace QivGL4Anim
