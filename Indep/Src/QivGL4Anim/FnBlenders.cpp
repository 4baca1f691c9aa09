/*
 * Mixes animations into one pose, velocity or event stream. The pose and event blenders switch
 * between two inputs over a time window, while the run and turn blenders pick two neighbours from
 * a list by weight and play them at a common phase. A turn blender takes run blenders as its
 * inputs, so the two levels use separate scratch poses. For both, SetAnims comes first, SetWeight
 * selects the pair and its rate, and each evaluation maps time to local times, blends, then
 * applies the heading correction gathered over past cycles.
 */
#include "QivGL4Anim/FnBlenders.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivGL4Anim/FnStateChannel.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/QivGL4Internal.hpp"
#include "QivGL4Anim/QuatMath.hpp"

#include <cmath>
#include <cstring>

namespace QivGL4Anim {

namespace {

// Floats from one bone to the next in a pose. Within a bone, the code below reads scale at 0 to 2,
// the rotation quaternion at 4 to 7 and the translation at 8 to 10.
constexpr int S = kSQTFloatsPerBone;

// A null mask admits every bone.
bool InMask(const BoneMask *mask, int bone) {
    return !mask || mask->GetBone(bone);
}

// Each component is read before it is written, so out may be the same array as a or b. The weight
// is not clamped: 0 gives a, 1 gives b, and values outside extrapolate.
void Lerp3(const float *a, const float *b, float w, float *out) {
    for (int c = 0; c < 3; ++c)
        out[c] = a[c] + (b[c] - a[c]) * w;
}

// v rotated by the unit quaternion q.
void Rotate(const UMath::Vector4 &q, const float *v, float *out) {
    const UMath::Vector3 in(v[0], v[1], v[2]);
    UMath::Vector3 r;
    UMath::Rotate(in, q, r);
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.z;
}

UMath::Vector4 Blended(float w, const UMath::Vector4 &a, const UMath::Vector4 &b) {
    const float qa[4] = {a.x, a.y, a.z, a.w}, qb[4] = {b.x, b.y, b.z, b.w};
    float out[4];
    FastQuatBlendF4(w, qa, qb, out);
    return UMath::Vector4(out[0], out[1], out[2], out[3]);
}

UMath::Vector4 Product(const UMath::Vector4 &a, const UMath::Vector4 &b) {
    const float qa[4] = {a.x, a.y, a.z, a.w}, qb[4] = {b.x, b.y, b.z, b.w};
    float out[4];
    QuatMult(qa, qb, out);
    return UMath::Vector4(out[0], out[1], out[2], out[3]);
}

// The new phase rate of a pair; members of no cycle length are left out.
bool Rate(float weight, const float *cycles, float &rate) {
    // This is a weighted mean of rates, not of lengths. With cycles of 20 and 30 frames and weight
    // 0.5 it gives 0.025 + 0.01667 = 0.04167 cycles per frame, a common cycle of 24 frames. False
    // means that no usable rate came out, and callers then keep their old one.
    rate = 0.0f;
    if (cycles[1] > 0.0f)
        rate += weight / cycles[1];
    if (cycles[0] > 0.0f)
        rate += (1.0f - weight) / cycles[0];
    return rate != 0.0f;
}

} // namespace

// Returns the shared pose buffer i, grown when it is too small for this skeleton. The
// ScratchBuffer keeps ownership, and a later call with the same i may hand out the same memory or
// replace it, so the contents must be used up before anyone else takes that buffer. Null comes
// back without a skeleton or when allocation fails.
float *TakeScratchPose(int i, const Skeleton *skeleton) {
    if (!skeleton)
        return nullptr;
    ScratchBuffer &b = ScratchBuffer::GetScratchBuffer(i);
    const unsigned int bytes = static_cast<unsigned int>(skeleton->GetPoseSize()) * 4u;
    // Buffers only grow here; a larger one left by another skeleton is reused as it is.
    if (b.mBuffer && b.mSize >= bytes)
        return static_cast<float *>(b.mBuffer);
    if (b.mBuffer)
        QivGL4Internal::QivGL4Free(b.mBuffer, b.mSize);
    // A pose of zero size still asks for 16 bytes, so that null keeps meaning failure.
    b.mBuffer = QivGL4Internal::QivGL4Malloc(bytes ? bytes : 16u, "QivGL4Anim scratch pose");
    b.mSize = b.mBuffer ? bytes : 0;
    return static_cast<float *>(b.mBuffer);
}

// ---- pose blender ----

void FnPoseBlender::Blend(int numBones, float weight, const float *pose0, const float *pose1, float *out,
                          const BoneMask *mask) {
    // Only rotations and translations are written, so scale in out stays as the caller left it.
    // The run and turn blenders pass the same buffer as pose0 and out, which means a bone must not
    // depend on another bone's earlier result.
    for (int b = 0; b < numBones; ++b) {
        if (!InMask(mask, b))
            continue;
        FastQuatBlendF4(weight, pose0 + S * b + 4, pose1 + S * b + 4, out + S * b + 4);
        Lerp3(pose0 + S * b + 8, pose1 + S * b + 8, weight, out + S * b + 8);
    }
}

// Both pose buffers are borrowed and serve as work space for the alignment in Set and for blending
// inside the window. Init therefore has to run before a Set that should compute an alignment.
void FnPoseBlender::Init(Skeleton *skeleton, float *poseBuffer0, float *poseBuffer1) {
    mpSkel = skeleton;
    mPose[0] = poseBuffer0;
    mPose[1] = poseBuffer1;
}

void FnPoseBlender::Set(FnAnim *anim0, float offset0, FnAnim *anim1, float offset1, int alignBone,
                        float startTime, float duration, float endTime) {
    mAnim[0] = anim0;
    mAnim[1] = anim1;
    mTimeOffset[0] = offset0;
    mTimeOffset[1] = offset1;
    mAlignRootBoneIdx = alignBone;
    mStartTransTime = startTime;
    mDuration = duration;
    mEndTransTime = endTime;
    // Identity is the fallback: if the condition below fails or either input cannot be evaluated,
    // Align leaves the heading and position of the second input as they are.
    mAlignMatrix.BuildSQT(1, 1, 1, 0, 0, 0, 1, 0, 0, 0);
    // The second input's bone is turned and moved in the ground plane onto
    // the first one's where the window starts.
    if (alignBone >= 0 && mpSkel && alignBone < mpSkel->GetNumBones() && mPose[0] && mPose[1] && anim0 &&
        anim1) {
        // The still pose goes in first, so that channels an animation does not write hold defined
        // values when the align bone is read.
        mpSkel->GetStillPose(mPose[0], nullptr);
        mpSkel->GetStillPose(mPose[1], nullptr);
        if (anim0->EvalSQT(startTime - offset0, mPose[0], nullptr) &&
            anim1->EvalSQT(startTime - offset1, mPose[1], nullptr)) {
            QivGL4::Transform from, to;
            const float *a = mPose[1] + S * alignBone, *b = mPose[0] + S * alignBone;
            // Scale is forced to 1, so the alignment is made from rotation and translation alone.
            from.BuildSQT(1, 1, 1, a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
            to.BuildSQT(1, 1, 1, b[4], b[5], b[6], b[7], b[8], b[9], b[10]);
            XZProjectAlign(from, to, mAlignMatrix);
        }
    }
}

void FnPoseBlender::Set(FnAnim *anim0, float offset0, FnAnim *anim1, float offset1,
                        const QivGL4::Transform &alignMat, int alignBone, float startTime, float endTime) {
    mAnim[0] = anim0;
    mAnim[1] = anim1;
    mTimeOffset[0] = offset0;
    mTimeOffset[1] = offset1;
    mAlignMatrix = alignMat;
    mAlignRootBoneIdx = alignBone;
    mStartTransTime = startTime;
    mEndTransTime = endTime;
    // The duration is derived here, whereas the first overload takes it as a separate argument.
    mDuration = endTime - startTime;
}

void FnPoseBlender::Set(FnAnim *anim0, float offset0, FnAnim *anim1, float offset1, float startTime,
                        float endTime) {
    mAnim[0] = anim0;
    mAnim[1] = anim1;
    mTimeOffset[0] = offset0;
    mTimeOffset[1] = offset1;
    // With -1 no bone is aligned, so whatever mAlignMatrix still holds is not used.
    mAlignRootBoneIdx = -1;
    mStartTransTime = startTime;
    mEndTransTime = endTime;
    mDuration = endTime - startTime;
}

void FnPoseBlender::XZProjectAlign(const QivGL4::Transform &from, const QivGL4::Transform &to,
                                   QivGL4::Transform &result) {
    // Headings: the bones' X axes projected on the ground plane.
    const float fx = from.m[0][0], fz = from.m[0][2], tx = to.m[0][0], tz = to.m[0][2];
    // Worked case: from's X axis is (1,0,0) at position (2,0,0), and to's is (0,0,1) at (5,0,1).
    // Then a is 90 degrees, b is 0 and turn is -90. The old position turns to rx 0, rz 2, which
    // leaves a ground offset of (5,-1).
    const float a = std::atan2(fx, fz), b = std::atan2(tx, tz);
    const float turn = b - a;
    const float c = std::cos(turn), s = std::sin(turn);
    // Rotation about Y carrying from's heading onto to's, then the ground
    // offset of from's turned position onto to's.
    result.BuildSQT(1, 1, 1, 0, std::sin(turn / 2.0f), 0, std::cos(turn / 2.0f), 0, 0, 0);
    const float px = from.m[3][0], pz = from.m[3][2];
    const float rx = px * c + pz * s, rz = -px * s + pz * c;
    // Only X and Z are set. The Y offset stays 0, so the second input keeps its own height.
    result.m[3][0] = to.m[3][0] - rx;
    result.m[3][2] = to.m[3][2] - rz;
}

// Applies mAlignMatrix to one bone in place and writes back rotation and translation; the scale
// floats are left alone. It is not repeatable: a second call on the same data would turn and move
// the bone twice, so the bone must be freshly evaluated each time.
void FnPoseBlender::Align(float *pose, int bone) const {
    float *p = pose + S * bone;
    QivGL4::Transform t;
    t.BuildSQT(p[0], p[1], p[2], p[4], p[5], p[6], p[7], p[8], p[9], p[10]);
    t.PostMult(mAlignMatrix);
    UMath::Vector4 q, tr;
    t.ExtractQuatTrans(&q, &tr);
    p[4] = q.x, p[5] = q.y, p[6] = q.z, p[7] = q.w;
    p[8] = tr.x, p[9] = tr.y, p[10] = tr.z;
}

// Blends the two filled pose buffers into sqt. Rotations are blended for each bone in the mask,
// but translation for one bone only: the align bone, or bone 0 when there is none. The other
// translations and all scales keep what the caller had in sqt.
bool FnPoseBlender::Window(float weight, float *sqt, const BoneMask *mask) {
    const int r = mAlignRootBoneIdx;
    for (int b = mpSkel->GetNumBones() - 1; b >= 0; --b) {
        if (!InMask(mask, b))
            continue;
        if (b == r) {
            // The second input has to be aligned before its translation and rotation are blended,
            // or the bone would drift toward the unaligned place and heading.
            Align(mPose[1], r);
            Lerp3(mPose[0] + S * r + 8, mPose[1] + S * r + 8, weight, sqt + S * r + 8);
        }
        FastQuatBlendF4(weight, mPose[0] + S * b + 4, mPose[1] + S * b + 4, sqt + S * b + 4);
    }
    if (r < 0 && InMask(mask, 0) && mpSkel->GetNumBones() > 0)
        Lerp3(mPose[0] + 8, mPose[1] + 8, weight, sqt + 8);
    return true;
}

// Picks the first input up to the start of the window, the second from its end, and a blend
// between. Each input runs on its own clock, time minus its offset. The outer two cases need
// neither skeleton nor pose buffers, which is why those are checked only afterwards.
bool FnPoseBlender::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    if (!mAnim[0] || !mAnim[1])
        return false;
    // A window of no length has no inside: the first input until its end.
    if (time <= mStartTransTime || (mDuration == 0.0f && time < mEndTransTime))
        return mAnim[0]->EvalSQT(time - mTimeOffset[0], sqt, mask);
    if (time >= mEndTransTime) {
        if (!mAnim[1]->EvalSQT(time - mTimeOffset[1], sqt, mask))
            return false;
        const int r = mAlignRootBoneIdx;
        // The correction also holds after the window, otherwise the bone would jump back to the
        // second animation's own placement as soon as the blend ends. It is left out when the mask
        // excludes the bone, since the evaluation was given the same mask.
        if (r >= 0 && InMask(mask, r) && (!mpSkel || r < mpSkel->GetNumBones()))
            Align(sqt, r);
        return true;
    }
    if (!mpSkel || !mPose[0] || !mPose[1] || mAlignRootBoneIdx >= mpSkel->GetNumBones())
        return false;
    // The duration cannot be 0 here, because the two branches above cover that case. With start
    // 10, duration 4 and time 11 the weight is 0.25.
    const float w = (time - mStartTransTime) / mDuration;
    // With the reset flag off, channels that an animation does not write carry over from the
    // previous evaluation of that buffer.
    for (int i = 0; i < 2; ++i)
        if (mResetBuffers[i])
            mpSkel->GetStillPose(mPose[i], mask);
    if (!mAnim[0]->EvalSQT(time - mTimeOffset[0], mPose[0], mask) ||
        !mAnim[1]->EvalSQT(time - mTimeOffset[1], mPose[1], mask))
        return false;
    return Window(w, sqt, mask);
}

// Same three cases as EvalSQT, but without a mask and with the previous time passed on, shifted by
// the same offset as the current one. Nothing is reported: when an input, the skeleton or a buffer
// that is needed is missing, pose stays untouched.
void FnPoseBlender::Eval(float previousTime, float time, float *pose) {
    if (!mAnim[0] || !mAnim[1])
        return;
    if (time <= mStartTransTime || (mDuration == 0.0f && time < mEndTransTime)) {
        mAnim[0]->Eval(previousTime - mTimeOffset[0], time - mTimeOffset[0], pose);
        return;
    }
    if (time >= mEndTransTime) {
        mAnim[1]->Eval(previousTime - mTimeOffset[1], time - mTimeOffset[1], pose);
        if (mAlignRootBoneIdx >= 0 && (!mpSkel || mAlignRootBoneIdx < mpSkel->GetNumBones()))
            Align(pose, mAlignRootBoneIdx);
        return;
    }
    if (!mpSkel || !mPose[0] || !mPose[1] || mAlignRootBoneIdx >= mpSkel->GetNumBones())
        return;
    for (int i = 0; i < 2; ++i)
        if (mResetBuffers[i])
            mpSkel->GetStillPose(mPose[i], nullptr);
    mAnim[0]->Eval(previousTime - mTimeOffset[0], time - mTimeOffset[0], mPose[0]);
    mAnim[1]->Eval(previousTime - mTimeOffset[1], time - mTimeOffset[1], mPose[1]);
    Window((time - mStartTransTime) / mDuration, pose, nullptr);
}

// ---- event blender ----

void FnEventBlender::Set(FnAnim *anim0, float offset0, FnAnim *anim1, float offset1, float startTime,
                         float duration, float endTime, TriggerType trigger) {
    mAnim[0] = anim0;
    mAnim[1] = anim1;
    mTimeOffset[0] = offset0;
    mTimeOffset[1] = offset1;
    mStartTransTime = startTime;
    mDuration = duration;
    mEndTransTime = endTime;
    mTriggerType = trigger;
}

// The side is chosen by time alone; previousTime only bounds the interval handed on. Inside the
// window the trigger type decides, and any value other than the two exclusive ones runs both
// inputs, first one first, on the same data.
void FnEventBlender::Eval(float previousTime, float time, float *data) {
    auto run = [&](int i) {
        if (mAnim[i])
            mAnim[i]->Eval(previousTime - mTimeOffset[i], time - mTimeOffset[i], data);
    };
    if (time <= mStartTransTime) {
        run(0);
    } else if (time >= mEndTransTime) {
        run(1);
    } else if (mTriggerType == FIRST_ONLY) {
        run(0);
    } else if (mTriggerType == SECOND_ONLY) {
        run(1);
    } else {
        run(0);
        run(1);
    }
}

// Chooses inputs as Eval does. When both run, the second is called whatever the first returned,
// and the result is true if at least one of them returned true.
bool FnEventBlender::EvalEvent(float previousTime, float time, EventHandler **handlers, void *userData) {
    bool any = false;
    auto run = [&](int i) {
        if (mAnim[i] &&
            mAnim[i]->EvalEvent(previousTime - mTimeOffset[i], time - mTimeOffset[i], handlers, userData))
            any = true;
    };
    if (time <= mStartTransTime) {
        run(0);
    } else if (time >= mEndTransTime) {
        run(1);
    } else if (mTriggerType == FIRST_ONLY) {
        run(0);
    } else if (mTriggerType == SECOND_ONLY) {
        run(1);
    } else {
        run(0);
        run(1);
    }
    return any;
}

// ---- run blender ----

float FnRunBlender::CycleTime(float t, float start, float end) {
    const float len = end - start;
    if (!(len > 0.0f))
        return start;
    if (t < start) {
        const float back = start - t;
        return end - (back - std::trunc(back / len) * len);
    }
    if (t >= end) {
        const float over = t - end;
        return start + (over - std::trunc(over / len) * len);
    }
    return t;
}

// Tells which repetition of the range t falls in, to go with CycleTime. For 0 to 10, a t of 5 is
// in cycle 0, 10 in cycle 1 and 30 in cycle 3. The alignment code uses a change of this number as
// the sign that a loop was crossed.
int FnRunBlender::ComputeCycleIdx(float t, float start, float end) {
    const float len = end - start;
    if (!(len > 0.0f))
        return 0;
    if (t < start)
        return bFloatToInt((start - t) / len);
    if (t >= end)
        return bFloatToInt((t - end) / len) + 1;
    return 0;
}

void FnRunBlender::ComputeAlignQ(const float *from, const float *to, UMath::Vector4 &q) {
    const float lengths =
        std::sqrt(from[0] * from[0] + from[1] * from[1]) * std::sqrt(to[0] * to[0] + to[1] * to[1]);
    // A facing of no length gives no heading: no correction.
    if (!(lengths > 0.0f)) {
        q = UMath::Vector4(0, 0, 0, 1);
        return;
    }
    const float cosine = (from[0] * to[0] + from[1] * to[1]) / lengths;
    // Half-angle identity: h is the squared cosine of half the angle, and 1 - h the squared sine.
    // Facings (1,0) and (0,1) give cosine 0, h 0.5 and y and w of 0.7071, with y then negated
    // because the cross product is 1. The fabs calls keep a cosine rounded slightly past 1 from
    // putting a negative number under the root.
    const float h = (cosine + 1.0f) * 0.5f;
    q = UMath::Vector4(0.0f, std::sqrt(std::fabs(1.0f - h)), 0.0f, std::sqrt(std::fabs(h)));
    if (from[0] * to[1] - from[1] * to[0] > 0.0f)
        q.y = -q.y;
}

FnRunBlender::~FnRunBlender() {
    for (FnAnim *&fn : mFnAnims)
        MemoryPoolManager::DeleteFnAnim(fn);
    for (FnAnim *&fn : mFnVelAnims)
        MemoryPoolManager::DeleteFnAnim(fn);
    // mNumAnims becomes nonzero only when SetAnims succeeds, which is also where the scratch
    // buffer's count is raised, so the release matches it.
    if (mNumAnims != 0)
        ScratchBuffer::GetScratchBuffer(0).FreeBuffer();
    MemoryPoolManager::DeleteBlock(mAnims);
    MemoryPoolManager::DeleteBlock(mPhases);
    MemoryPoolManager::DeleteBlock(mVels);
    MemoryPoolManager::DeleteBlock(mSpeed);
}

// Copies the pointer lists and speeds, but not the animations and phase channels they point to,
// which must outlive the blender. It succeeds once at most; later calls are refused. Velocities
// and speeds are optional.
bool FnRunBlender::SetAnims(Skeleton *skeleton, int numAnims, AnimMemoryMap **anims, PhaseChan **phases,
                            AnimMemoryMap **vels, const float *speeds) {
    if (numAnims < 2 || !anims || !phases || mNumAnims != 0)
        return false;
    // Every phase channel is read later without a null test, so gaps are rejected before anything
    // is allocated.
    for (int i = 0; i < numAnims; ++i)
        if (!phases[i] || phases[i]->mNumFrames < 1)
            return false;
    const unsigned int bytes = static_cast<unsigned int>(numAnims) * sizeof(void *);
    mAnims = static_cast<AnimMemoryMap **>(MemoryPoolManager::NewBlock(bytes));
    mPhases = static_cast<PhaseChan **>(MemoryPoolManager::NewBlock(bytes));
    mVels = vels ? static_cast<AnimMemoryMap **>(MemoryPoolManager::NewBlock(bytes)) : nullptr;
    mSpeed = speeds
                 ? static_cast<float *>(MemoryPoolManager::NewBlock(static_cast<unsigned int>(numAnims) * 4u))
                 : nullptr;
    if (!mAnims || !mPhases || (vels && !mVels) || (speeds && !mSpeed))
        return false;
    std::memcpy(mAnims, anims, bytes);
    std::memcpy(mPhases, phases, bytes);
    if (vels)
        std::memcpy(mVels, vels, bytes);
    if (speeds)
        std::memcpy(mSpeed, speeds, static_cast<size_t>(numAnims) * 4);
    mSkeleton = skeleton;
    mNumAnims = numAnims;
    ++ScratchBuffer::GetScratchBuffer(0).mRefCount;
    return true;
}

// Turns a speed into a position in the list. It expects mSpeed in ascending order. With speeds 2,
// 4 and 8, a speed of 5 stops at i = 1 and yields 1 + (5 - 4) / 4 = 1.25. Speeds beyond either end
// extrapolate, and two equal neighbours give the lower index. Without a speed table the argument
// is taken as a weight directly.
void FnRunBlender::SetSpeed(float speed) {
    if (!mSpeed || mNumAnims < 2) {
        SetWeight(speed);
        return;
    }
    int i = 0;
    while (i < mNumAnims - 2 && speed > mSpeed[i + 1])
        ++i;
    const float span = mSpeed[i + 1] - mSpeed[i];
    SetWeight(static_cast<float>(i) + (span != 0.0f ? (speed - mSpeed[i]) / span : 0.0f));
}

void FnRunBlender::GetMinMaxSpeed(float &min, float &max) const {
    min = mSpeed && mNumAnims ? mSpeed[0] : 0.0f;
    max = mSpeed && mNumAnims ? mSpeed[mNumAnims - 1] : 0.0f;
}

// Makes slots 0 and 1 stand for clips i and i + 1, in both the pose and the velocity pair. The
// caller keeps i between 0 and mNumAnims - 2, so i + 1 is a valid entry.
void FnRunBlender::MovePair(int i) {
    auto make = [](AnimMemoryMap **list, int cycle) {
        return list && list[cycle] ? MemoryPoolManager::NewFnAnim(list[cycle]) : nullptr;
    };
    for (int kind = 0; kind < 2; ++kind) {
        FnAnim **pair = kind ? mFnVelAnims : mFnAnims;
        AnimMemoryMap **list = kind ? mVels : mAnims;
        // On a step to a neighbour, the clip both pairs share is kept and just one new object is
        // made. Going from 1 to 2, the object for clip 2 moves to slot 0 and clip 3 is created in
        // slot 1. The outgoing object must be deleted before its slot is overwritten.
        if (i == mIdx + 1 && pair[1]) {
            MemoryPoolManager::DeleteFnAnim(pair[0]);
            pair[0] = pair[1];
            pair[1] = make(list, i + 1);
        } else if (i == mIdx - 1 && pair[0]) {
            MemoryPoolManager::DeleteFnAnim(pair[1]);
            pair[1] = pair[0];
            pair[0] = make(list, i);
        } else {
            MemoryPoolManager::DeleteFnAnim(pair[0]);
            MemoryPoolManager::DeleteFnAnim(pair[1]);
            pair[0] = make(list, i);
            pair[1] = make(list, i + 1);
        }
    }
    for (int j = 0; j < 2; ++j) {
        const PhaseChan *p = mPhases[i + j];
        // The frame at which each clip's phase is taken as zero, so that both meet at the same
        // point. With start 3 and cycles 10 and 12 it is 3 if the low flag bit is set and 13 if
        // not; the mean cycle length is 11.
        mAlignFrame[j] =
            static_cast<float>(p->mStartTime) + ((p->mFlag & 1) ? 0.0f : static_cast<float>(p->mCycles[0]));
        mCycles[j] = (static_cast<float>(p->mCycles[0]) + static_cast<float>(p->mCycles[1])) / 2.0f;
    }
    mIdx = i;
}

void FnRunBlender::SetWeight(float weight) {
    if (mNumAnims < 2)
        return;
    // The whole part picks the pair and the rest is the blend weight: among three clips, 1.25
    // gives clips 1 and 2 at 0.25. As the index is clamped but the remainder is not, 2.5 gives the
    // same pair at 1.5.
    int i = bFloatToInt(weight);
    if (i < 0)
        i = 0;
    if (i >= mNumAnims - 1)
        i = mNumAnims - 2;
    mWeight = weight - static_cast<float>(i);
    // This has to come before the rate is computed, since MovePair refreshes mCycles.
    if (i != mIdx)
        MovePair(i);
    float rate;
    if (Rate(mWeight, mCycles, rate)) {
        // Changes the rate without a jump in phase: frequency times (mPrevTime + mOffset) is the
        // same before and after. At time 100 with offset 0, going from 0.05 to 0.04 gives offset
        // 25, and both products are 5. mFreq must still hold the old rate on this line.
        mOffset = (mFreq / rate) * (mPrevTime + mOffset) - mPrevTime;
        mFreq = rate;
    }
}

float FnRunBlender::Last(int j) const {
    return static_cast<float>(mPhases[mIdx + j]->mNumFrames - 1);
}

// Converts global time to a frame in each clip. The phase, mFreq * u, is scaled by each clip's own
// cycle length, so clips of different length stay in step.
void FnRunBlender::LocalTimes(float t, float &t0, float &t1, int &cycle) const {
    const float u = t + mOffset;
    t0 = mFreq * mCycles[0] * u + mAlignFrame[0];
    t1 = mFreq * mCycles[1] * u + mAlignFrame[1];
    // The cycle number is read from the first clip before t0 is wrapped; afterwards the count
    // would be lost.
    cycle = ComputeCycleIdx(t0, 0.0f, Last(0));
    t0 = CycleTime(t0, 0.0f, Last(0));
    t1 = CycleTime(t1, 0.0f, Last(1));
}

// Evaluates the whole skeleton and ignores the mask. It also changes state: mPrevTime becomes the
// reference for the next SetWeight, and crossing into another cycle advances mAlignQ.
bool FnRunBlender::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    (void)mask;
    if (mNumAnims < 2 || !mSkeleton)
        return false;
    mPrevTime = time;
    // Selects the first pair when none was chosen yet. Since mPrevTime is already set, the offset
    // is worked out for the current time.
    if (!mFnAnims[0])
        SetWeight(0.0f);
    if (!mFnAnims[0] || !mFnAnims[1])
        return false;
    float t0, t1;
    int cycle;
    LocalTimes(time, t0, t1, cycle);
    mSkeleton->GetStillPose(sqt, nullptr);
    if (!mFnAnims[0]->EvalSQT(t0, sqt, nullptr))
        return false;
    // At weight 0 the second clip and the scratch pose are skipped.
    if (mWeight != 0.0f) {
        float *buffer = TakeScratchPose(0, mSkeleton);
        if (!buffer)
            return false;
        mSkeleton->GetStillPose(buffer, nullptr);
        if (!mFnAnims[1]->EvalSQT(t1, buffer, nullptr))
            return false;
        FnPoseBlender::Blend(mSkeleton->GetNumBones(), mWeight, sqt, buffer, sqt, nullptr);
    }
    // Must follow the blend, because it may overwrite scratch pose 0, and precede AlignRootQ, so
    // that this frame already gets the correction for a newly entered cycle.
    AlignCycleBeginEnd(cycle);
    AlignRootQ(sqt);
    return true;
}

void FnRunBlender::Eval(float previousTime, float time, float *sqt) {
    (void)previousTime;
    EvalSQT(time, sqt, nullptr);
}

bool FnRunBlender::EvalPhase(float time, PhaseValue &phase) {
    (void)time, (void)phase;
    return false;
}

// Gives the blended rotation of bone 0 at two local times. A single buffer is enough, as the first
// quaternion is copied out before the second clip is evaluated. Scratch pose 0 is overwritten, so
// callers must be finished with it.
bool FnRunBlender::ComputeRootQ(float t0, float t1, UMath::Vector4 &q) {
    float *buffer = TakeScratchPose(0, mSkeleton);
    if (!buffer || !mFnAnims[0] || !mFnAnims[0]->EvalSQT(t0, buffer, nullptr))
        return false;
    const UMath::Vector4 q0(buffer[4], buffer[5], buffer[6], buffer[7]);
    if (mWeight == 0.0f) {
        q = q0;
        return true;
    }
    mSkeleton->GetStillPose(buffer, nullptr);
    if (!mFnAnims[1] || !mFnAnims[1]->EvalSQT(t1, buffer, nullptr))
        return false;
    q = Blended(mWeight, q0, UMath::Vector4(buffer[4], buffer[5], buffer[6], buffer[7]));
    return true;
}

bool FnRunBlender::ComputeEndRootQ(UMath::Vector4 &q) {
    return ComputeRootQ(Last(0), Last(1), q);
}

// The heading is the bone's Y axis after rotation, projected on the ground plane. If that axis is
// vertical the result has no length, and ComputeAlignQ then returns the identity.
bool FnRunBlender::BlendFacing(float t0, float t1, float *facing) {
    UMath::Vector4 q;
    if (!ComputeRootQ(t0, t1, q))
        return false;
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float v[3];
    Rotate(q, up, v);
    facing[0] = v[0];
    facing[1] = v[2];
    return true;
}

// Gathers in mAlignQ the turn between a cycle's first and last frame, so that the heading carries
// on across the loop instead of snapping back. EvalSQT and EvalVel2D share this state: whichever
// first sees a new cycle number does the update, and the other finds it done.
void FnRunBlender::AlignCycleBeginEnd(int cycle) {
    if (!mInit) {
        mInit = 1;
        mCycleIdx = -1;
        mAlignQ = UMath::Vector4(0, 0, 0, 1);
        return;
    }
    if (cycle == mCycleIdx)
        return;
    float begin[2], end[2];
    UMath::Vector4 q(0, 0, 0, 1);
    if (BlendFacing(0.0f, 0.0f, begin) && BlendFacing(Last(0), Last(1), end))
        ComputeAlignQ(begin, end, q);
    // Stepping back one cycle needs the inverse turn. Negating y is enough, because q has no x or
    // z part.
    if (cycle == mCycleIdx - 1)
        q.y = -q.y;
    mAlignQ = Product(mAlignQ, q);
    mCycleIdx = cycle;
}

void FnRunBlender::AlignRootQ(float *sqt) const {
    const UMath::Vector4 root(sqt[4], sqt[5], sqt[6], sqt[7]);
    const UMath::Vector4 q = Product(root, mAlignQ);
    sqt[4] = q.x, sqt[5] = q.y, sqt[6] = q.z, sqt[7] = q.w;
}

// The two floats are ground X and Z. They are turned by the same quaternion as the root, which
// keeps motion and facing together.
void FnRunBlender::AlignVel(float *v) const {
    const float in[3] = {v[0], 0.0f, v[1]};
    float out[3];
    Rotate(mAlignQ, in, out);
    v[0] = out[0];
    v[1] = out[2];
}

bool FnRunBlender::BlendVel(float t0, float t1, float *v) {
    float a[2] = {0, 0}, b[2] = {0, 0};
    if (!mFnVelAnims[0] || !mFnVelAnims[0]->EvalVel2D(t0, a))
        return false;
    if (mWeight == 0.0f) {
        v[0] = a[0];
        v[1] = a[1];
        return true;
    }
    if (!mFnVelAnims[1] || !mFnVelAnims[1]->EvalVel2D(t1, b))
        return false;
    const float w = mWeight;
    v[0] = (1.0f - w) * a[0] + w * b[0];
    v[1] = (1.0f - w) * a[1] + w * b[1];
    // Mixing vectors that point different ways shortens them, so the length is put back to the
    // weighted mean of the two speeds. For (3,0) and (0,3) at weight 0.5 the mix is (1.5,1.5) with
    // length 2.12; it is scaled to length 3, or (2.12,2.12). Exactly opposed vectors that cancel
    // out stay at zero, which avoids a division by 0.
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length != 0.0f) {
        const float speed =
            (1.0f - w) * std::sqrt(a[0] * a[0] + a[1] * a[1]) + w * std::sqrt(b[0] * b[0] + b[1] * b[1]);
        v[0] = v[0] / length * speed;
        v[1] = v[1] / length * speed;
    }
    return true;
}

// Needs the velocity list given to SetAnims and returns false without it. mPrevTime is updated
// even then.
bool FnRunBlender::EvalVel2D(float time, float *velocity) {
    mPrevTime = time;
    if (!mVels || mNumAnims < 2)
        return false;
    if (!mFnVelAnims[0])
        SetWeight(0.0f);
    float t0, t1;
    int cycle;
    LocalTimes(time, t0, t1, cycle);
    if (!BlendVel(t0, t1, velocity))
        return false;
    AlignCycleBeginEnd(cycle);
    AlignVel(velocity);
    return true;
}

bool FnRunBlender::FindMatchTime(const MatchPhaseInput &input, float &time) const {
    // The search covers two cycles of the blended length: cycles 20 and 30 at weight 0.5 give 2 *
    // 25 = 50 steps. A positive search length below that shortens it.
    int n = bFloatToInt(2.0f * (mCycles[0] + mWeight * (mCycles[1] - mCycles[0])));
    if (input.mSearchLength > 0.0f && input.mSearchLength < static_cast<float>(n))
        n = bFloatToInt(input.mSearchLength) + 1;
    // The angles come from the blender's own phase, which it never reports.
    PhaseValue phase{0.0f};
    float prev = phase.mAngle;
    int best = 0;
    float bestDistance = std::fabs(input.mAngle - prev);
    for (int i = 1; i < n; ++i) {
        const float cur = phase.mAngle;
        if (prev <= input.mAngle && input.mAngle <= cur && (cur - prev) * input.mDAngle >= 0.0f) {
            time = cur == prev ? static_cast<float>(i - 1) + 0.5f
                               : static_cast<float>(i - 1) + (input.mAngle - prev) / (cur - prev);
            return true;
        }
        if (std::fabs(input.mAngle - cur) < bestDistance) {
            bestDistance = std::fabs(input.mAngle - cur);
            best = i;
        }
        prev = cur;
    }
    time = static_cast<float>(best);
    return true;
}

// ---- turn blender ----

namespace {
// Counts the printed alignment lines across all turn blenders together.
int gTurnAlignLines = 0;
} // namespace

// Frees just the pointer list. The run blenders in it belong to the caller and must outlive this
// object.
FnTurnBlender::~FnTurnBlender() {
    if (mNumAnims != 0)
        ScratchBuffer::GetScratchBuffer(1).FreeBuffer();
    MemoryPoolManager::DeleteBlock(mAnims);
}

bool FnTurnBlender::SetAnims(Skeleton *skeleton, int numAnims, FnRunBlender **anims) {
    if (numAnims < 2 || !anims || mNumAnims != 0)
        return false;
    for (int i = 0; i < numAnims; ++i)
        if (!anims[i])
            return false;
    // Stored as FnAnim pointers, though every element is a FnRunBlender; the cast back in
    // SetWeight relies on that.
    mAnims = static_cast<FnAnim **>(
        MemoryPoolManager::NewBlock(static_cast<unsigned int>(numAnims) * sizeof(void *)));
    if (!mAnims)
        return false;
    for (int i = 0; i < numAnims; ++i)
        mAnims[i] = anims[i];
    mSkeleton = skeleton;
    mNumAnims = numAnims;
    // Buffer 1 and not 0: the run blenders evaluated inside this one use buffer 0, and would
    // otherwise overwrite the pose being collected here.
    ++ScratchBuffer::GetScratchBuffer(1).mRefCount;
    return true;
}

void FnTurnBlender::SetWeight(float weight) {
    if (mNumAnims < 2)
        return;
    int i = bFloatToInt(weight);
    if (i < 0)
        i = 0;
    if (i >= mNumAnims - 1)
        i = mNumAnims - 2;
    mWeight = weight - static_cast<float>(i);
    if (i != mIdx) {
        for (int j = 0; j < 2; ++j) {
            mFnAnims[j] = static_cast<FnRunBlender *>(mAnims[i + j]);
            // A run blender's frequency is cycles per frame, so its inverse is the cycle length; 0
            // marks no length, which Rate leaves out. Cycle and offset are read only when the pair
            // changes, so the weights of the run blenders should be set before this one selects
            // them.
            const float f = mFnAnims[j]->GetFrequency();
            mCycles[j] = f != 0.0f ? 1.0f / f : 0.0f;
            mOffsets[j] = mFnAnims[j]->GetOffset();
        }
        mIdx = i;
    }
    float rate;
    if (Rate(mWeight, mCycles, rate)) {
        // Keeps the phase continuous over the change of rate, as in the run blender.
        mOffset = (mFreq / rate) * (mPrevTime + mOffset) - mPrevTime;
        mFreq = rate;
    }
}

void FnTurnBlender::LocalTimes(float t, float &t0, float &t1, int &cycle) const {
    const float u = t + mOffset;
    // Everything wraps after two cycles, in step for both inputs. With cycles 20 and 25 at weight
    // 0.5, mFreq is 0.045. At u = 50 the inputs reach 45 and 56.25, which wrap at 40 and 50 to 5
    // and 6.25, an eighth of the way in both; the cycle number is 1.
    cycle = FnRunBlender::ComputeCycleIdx(u, 0.0f, 2.0f / mFreq);
    // The run blender adds its own offset to the time it receives, so that offset is subtracted
    // here to make it arrive at the intended phase.
    t0 = FnRunBlender::CycleTime(mFreq * mCycles[0] * u, 0.0f, 2.0f * mCycles[0]) - mOffsets[0];
    t1 = FnRunBlender::CycleTime(mFreq * mCycles[1] * u, 0.0f, 2.0f * mCycles[1]) - mOffsets[1];
}

// Follows the run blender's sequence one level up. Each input has already corrected its own root
// heading, and the turn blender's correction is applied on top. The mask is ignored here too.
bool FnTurnBlender::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    (void)mask;
    if (mNumAnims < 2 || !mSkeleton)
        return false;
    mPrevTime = time;
    if (!mFnAnims[0])
        SetWeight(0.0f);
    float t0, t1;
    int cycle;
    LocalTimes(time, t0, t1, cycle);
    mSkeleton->GetStillPose(sqt, nullptr);
    if (!mFnAnims[0]->EvalSQT(t0, sqt, nullptr))
        return false;
    if (mWeight != 0.0f) {
        float *buffer = TakeScratchPose(1, mSkeleton);
        if (!buffer)
            return false;
        mSkeleton->GetStillPose(buffer, nullptr);
        if (!mFnAnims[1]->EvalSQT(t1, buffer, nullptr))
            return false;
        FnPoseBlender::Blend(mSkeleton->GetNumBones(), mWeight, sqt, buffer, sqt, nullptr);
    }
    AlignCycleBeginEnd(cycle);
    AlignRootQ(sqt);
    return true;
}

void FnTurnBlender::Eval(float previousTime, float time, float *sqt) {
    (void)previousTime;
    EvalSQT(time, sqt, nullptr);
}

bool FnTurnBlender::EvalPhase(float time, PhaseValue &phase) {
    (void)time, (void)phase;
    return false;
}

// Blends the root rotations of both inputs at the start or end of their cycles, and reduces the
// result to a ground heading. It needs both inputs, even at weight 0. The run blenders work in
// scratch pose 0 for this, so buffer 1 is not touched.
bool FnTurnBlender::Facing(bool end, float *facing) {
    UMath::Vector4 a, b;
    const bool ok = end ? mFnAnims[0]->ComputeEndRootQ(a) && mFnAnims[1]->ComputeEndRootQ(b)
                        : mFnAnims[0]->ComputeBeginRootQ(a) && mFnAnims[1]->ComputeBeginRootQ(b);
    if (!ok)
        return false;
    const UMath::Vector4 q = Blended(mWeight, a, b);
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float v[3];
    Rotate(q, up, v);
    facing[0] = v[0];
    facing[1] = v[2];
    bPrintf("Facing: %g %g\n", static_cast<double>(facing[0]), static_cast<double>(facing[1]));
    return true;
}

bool FnTurnBlender::BlendBeginFacing(float *facing) {
    return Facing(false, facing);
}

bool FnTurnBlender::BlendEndFacing(float *facing) {
    return Facing(true, facing);
}

// Works as in the run blender, but on the heading blended from the two run blenders and with its
// own cycle number and quaternion.
void FnTurnBlender::AlignCycleBeginEnd(int cycle) {
    if (!mInit) {
        mInit = 1;
        mCycleIdx = -1;
        mAlignQ = UMath::Vector4(0, 0, 0, 1);
        return;
    }
    if (cycle == mCycleIdx)
        return;
    float begin[2], end[2];
    UMath::Vector4 q(0, 0, 0, 1);
    if (BlendBeginFacing(begin) && BlendEndFacing(end))
        FnRunBlender::ComputeAlignQ(begin, end, q);
    if (cycle == mCycleIdx - 1)
        q.y = -q.y;
    mAlignQ = Product(mAlignQ, q);
    mCycleIdx = cycle;
    bPrintf("turn align[%d] Q: %g %g %g %g\n\n", gTurnAlignLines++, static_cast<double>(mAlignQ.x),
            static_cast<double>(mAlignQ.y), static_cast<double>(mAlignQ.z), static_cast<double>(mAlignQ.w));
}

void FnTurnBlender::AlignRootQ(float *sqt) const {
    const UMath::Vector4 root(sqt[4], sqt[5], sqt[6], sqt[7]);
    const UMath::Vector4 q = Product(root, mAlignQ);
    sqt[4] = q.x, sqt[5] = q.y, sqt[6] = q.z, sqt[7] = q.w;
}

void FnTurnBlender::AlignVel(float *v) const {
    const float in[3] = {v[0], 0.0f, v[1]};
    float out[3];
    Rotate(mAlignQ, in, out);
    v[0] = out[0];
    v[1] = out[2];
}

// The inputs return velocities already turned by their own alignment. Direction and speed are
// blended separately, as in the run blender.
bool FnTurnBlender::BlendVel(float t0, float t1, float *v) {
    float a[2] = {0, 0}, b[2] = {0, 0};
    if (!mFnAnims[0] || !mFnAnims[0]->EvalVel2D(t0, a))
        return false;
    if (mWeight == 0.0f) {
        v[0] = a[0];
        v[1] = a[1];
        return true;
    }
    if (!mFnAnims[1] || !mFnAnims[1]->EvalVel2D(t1, b))
        return false;
    const float w = mWeight;
    v[0] = (1.0f - w) * a[0] + w * b[0];
    v[1] = (1.0f - w) * a[1] + w * b[1];
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length != 0.0f) {
        const float speed =
            (1.0f - w) * std::sqrt(a[0] * a[0] + a[1] * a[1]) + w * std::sqrt(b[0] * b[0] + b[1] * b[1]);
        v[0] = v[0] / length * speed;
        v[1] = v[1] / length * speed;
    }
    return true;
}

bool FnTurnBlender::EvalVel2D(float time, float *velocity) {
    mPrevTime = time;
    if (mNumAnims < 2)
        return false;
    if (!mFnAnims[0])
        SetWeight(0.0f);
    const float u = time + mOffset;
    float t0, t1;
    int cycle;
    LocalTimes(time, t0, t1, cycle);
    bPrintf("currTime: %g  offset: %g   cycle: %g\n", static_cast<double>(u), static_cast<double>(mOffset),
            static_cast<double>(1.0f / mFreq));
    bPrintf("offset0: %g  offset1: %g\n", static_cast<double>(mOffsets[0]), static_cast<double>(mOffsets[1]));
    bPrintf("cycle0: %g  cycle1: %g\n", static_cast<double>(mCycles[0]), static_cast<double>(mCycles[1]));
    bPrintf("before offset t0: %g  t1: %g\n", static_cast<double>(mFreq * mCycles[0] * u),
            static_cast<double>(mFreq * mCycles[1] * u));
    if (!BlendVel(t0, t1, velocity))
        return false;
    // The correction is updated before it is applied, so the first velocity sample of a new cycle
    // already has the new heading.
    AlignCycleBeginEnd(cycle);
    AlignVel(velocity);
    return true;
}

} // namespace QivGL4Anim
