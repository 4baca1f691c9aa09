/*
 * Folds times into a repeating span, mirrors a pose by way of a scratch buffer, runs several
 * evaluators into one output, and plays float frames straight from a bank. The first three hold
 * plain pointers to other evaluators and forward to them. The raw channel does its checking once,
 * when a record is bound, and its Eval relies on that for every index and frame it reads.
 */
#include "QivGL4Anim/FnCycle.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/Skeleton.hpp"

#include <cmath>

namespace QivGL4Anim {

// ---- cycle ----

float FnCycle::Wrap(float time) const {
    // The negated test also turns away a NaN length. With a span of 10 to 30 and length 20, time
    // 35 becomes 10 + 5 = 15, and time 5 becomes 30 + fmod(-5, 20) = 25, since fmod keeps the
    // sign. Time 30 stays 30. The result stays in the span only while mLength is no longer than
    // the span.
    if (!(mLength > 0.0f))
        return time;
    if (time > mEndTime)
        return mStartTime + std::fmod(time - mEndTime, mLength);
    if (time < mStartTime)
        return mEndTime + std::fmod(time - mStartTime, mLength);
    return time;
}

void FnCycle::Eval(float previousTime, float time, float *values) {
    if (mpAnim)
        mpAnim->Eval(Wrap(previousTime), Wrap(time), values);
}

bool FnCycle::EvalEvent(float previousTime, float time, EventHandler **handlers, void *userData) {
    // A step over the end arrives with the earlier time larger: in a span of 10 to 30, the step 28
    // to 32 is passed on as 28 to 12.
    return mpAnim && mpAnim->EvalEvent(Wrap(previousTime), Wrap(time), handlers, userData);
}

bool FnCycle::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    return mpAnim && mpAnim->EvalSQT(Wrap(time), sqt, mask);
}

bool FnCycle::EvalPhase(float time, PhaseValue &phase) {
    return mpAnim && mpAnim->EvalPhase(Wrap(time), phase);
}

// ---- mirror ----

bool FnPoseMirror::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    if (!mpAnim)
        return false;
    if (!mMirror)
        return mpAnim->EvalSQT(time, sqt, mask);
    if (!mpSkeleton || !mpPoseBuffer)
        return false;
    // The input is evaluated into the scratch buffer, so sqt stays untouched when it fails.
    const bool ok = mpAnim->EvalSQT(time, mpPoseBuffer, mask);
    if (ok)
        mpSkeleton->MirrorPose(mpPoseBuffer, sqt, mMirrorLocal, mask);
    return ok;
}

void FnPoseMirror::Eval(float previousTime, float time, float *values) {
    if (!mpAnim)
        return;
    if (!mMirror) {
        mpAnim->Eval(previousTime, time, values);
        return;
    }
    if (!mpSkeleton || !mpPoseBuffer)
        return;
    // Eval gives no success flag, so the mirrored buffer is written out each time, and for all
    // bones because there is no mask.
    mpAnim->Eval(previousTime, time, mpPoseBuffer);
    mpSkeleton->MirrorPose(mpPoseBuffer, values, mMirrorLocal, nullptr);
}

// ---- graft ----

void FnGraft::Eval(float previousTime, float time, float *values) {
    // Entries run in ascending order, so where two write the same float the later one stays.
    for (int i = 0; i < mNumAnims && mppAnim; ++i)
        if (mppAnim[i])
            mppAnim[i]->Eval(previousTime, time, values);
}

// ---- raw linear ----

void FnRawLinearChannel::SetAnimMemoryMap(AnimMemoryMap *map) {
    // Cleared first, so each early return below leaves the channel unbound.
    mpAnim = nullptr;
    const ImageSpan image = ImageSpan::Of(map);
    const RawLinearChannel *r = reinterpret_cast<const RawLinearChannel *>(map);
    if (!image.Holds(r, sizeof(RawLinearChannel), 4) || r->mNumFrames < 1 ||
        !image.HoldsArray(r->GetIndices(), r->mNumDOFs) ||
        !image.HoldsArray(r->GetFrames(), static_cast<size_t>(r->mNumFrames) * r->mNumDOFs)) {
        if (map)
            ReportBadRecord(map, "its places or frames run past its bank");
        return;
    }
    const Skeleton *skeleton = Skeleton::FindTarget(map->mTargetCheckSum);
    // Without a skeleton the pose size is 0, so a record with any dof is refused.
    const int pose = skeleton ? skeleton->GetPoseSize() : 0;
    for (int d = 0; d < r->mNumDOFs; ++d)
        if (r->GetIndices()[d] >= pose) {
            ReportBadRecord(map, "dof %d writes float %u of a %d-float pose", d, r->GetIndices()[d], pose);
            return;
        }
    mpAnim = map;
}

bool FnRawLinearChannel::GetLength(float &length) const {
    if (!mpAnim)
        return false;
    length = static_cast<float>(Record()->mNumFrames);
    return true;
}

void FnRawLinearChannel::Eval(float previousTime, float time, float *values) {
    (void)previousTime;
    if (!mpAnim)
        return;
    const RawLinearChannel *r = Record();
    const int n = r->mNumDOFs, N = r->mNumFrames;
    const uint16_t *indices = r->GetIndices();
    const float *frames = r->GetFrames();
    const int f = bFloatToInt(time);
    // A time below 0 truncates to frame 0 with a negative fraction: that is frame 0 itself, not a
    // step back past it.
    int frame = f < 0 ? 0 : (f < N - 1 ? f : N - 1);
    const float fraction = time - static_cast<float>(f);
    // With 10 frames, time 3.25 blends a quarter of the way from frame 3 to frame 4, while time 12
    // holds frame 9. Requiring f < N - 1 keeps b inside the frame data.
    if (f >= 0 && f < N - 1 && fraction > 0.0f && mInterp) {
        const float *a = frames + static_cast<size_t>(frame) * n, *b = a + n;
        for (int d = 0; d < n; ++d)
            values[indices[d]] = a[d] + fraction * (b[d] - a[d]);
        return;
    }
    const float *a = frames + static_cast<size_t>(frame) * n;
    for (int d = 0; d < n; ++d)
        values[indices[d]] = a[d];
}

} // namespace QivGL4Anim
