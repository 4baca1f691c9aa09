/*
 * Turns the running scene time into a time inside one controller's animation, according to the
 * transition mode. While segments exist, AdvanceAnimTime goes through SetEvalTimeInSeconds, which
 * settles the active segment and hands the controller that segment's start plus an offset.
 * mActiveClipIndex and mSceneTime carry the state between calls, and TriggerClip sets both when it
 * starts a segment. AllocateClips must precede AddClipSegment, and the mode and segments must be
 * in place before Init. Frame counts are converted at 30 per second.
 */
#include "Animation/AnimCtrlManager.hpp"

#include "Animation/AnimCtrl.hpp"
#include "Nokra/bMath.hpp"

#include <cmath>

namespace {
const bMatrix4 kIdentity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(0, 0, 0, 1)};

// Folds t into one pass of length d: 5 seconds over a 2-second segment gives 1. A zero length
// returns 0, because fmod by zero would yield NaN.
float Wrap(float t, float d) {
    return d > 0.0f ? std::fmod(t, d) : 0.0f;
}
} // namespace

CAnimClipSegment::CAnimClipSegment(const CAnimClipRecord &record)
    : mClipStartIndex(record.mClipStartIndex), mSceneStartIndex(record.mSceneStartIndex),
      mClipDuration(record.mClipDuration), mAnimEntityHashName(record.mAnimEntityHashName) {
    Next = Prev = this;
}

CAnimCtrlManager::CAnimCtrlManager()
    : mClipSegmentArray(nullptr), mAnimCtrl(nullptr), mSceneTime(0.0f), mActiveClipIndex(-1),
      mLocalMatrix(kIdentity), mTransitionType(eClipTransition_Follow), mClipsFinished(false), mNumClips(0),
      mMaxClips(0) {}

CAnimCtrlManager::~CAnimCtrlManager() {
    Purge();
}

// Frees the earlier pointer array but not the segments it pointed to. A count of zero or less
// leaves no array, and AddClipSegment then ignores whatever it is given.
void CAnimCtrlManager::AllocateClips(int n) {
    delete[] mClipSegmentArray;
    mClipSegmentArray = nullptr;
    mNumClips = 0;
    mMaxClips = 0;
    if (n <= 0)
        return;
    mClipSegmentArray = new CAnimClipSegment *[n];
    if (mClipSegmentArray)
        mMaxClips = n;
}

void CAnimCtrlManager::AddClipSegment(CAnimClipSegment *segment) {
    if (!mClipSegmentArray || !segment || mNumClips >= mMaxClips)
        return;
    mClipSegmentArray[mNumClips++] = segment;
}

// The index must name an added segment, since nothing is checked here. A duration of 45 frames
// gives 1.5 seconds.
float CAnimCtrlManager::Duration(int index) const {
    return static_cast<float>(mClipSegmentArray[index]->mClipDuration) / 30.0f;
}

int CAnimCtrlManager::FindAssociatedClip(float t, float &sumBefore) const {
    sumBefore = 0.0f;
    for (int i = 0; i < mNumClips; ++i) {
        const CAnimClipSegment *s = mClipSegmentArray[i];
        const float low = static_cast<float>(s->mClipStartIndex) / 30.0f;
        const float high = static_cast<float>(s->mSceneStartIndex + s->mClipDuration) / 30.0f;
        if (low <= t && t <= high)
            return i;
        sumBefore += Duration(i);
    }
    return -1;
}

void CAnimCtrlManager::Init() {
    mSceneTime = 0.0f;
    if (mNumClips > 0)
        mActiveClipIndex = 0;
    SetEvalTimeInSeconds(mSceneTime);
    SetRandomTime();
}

void CAnimCtrlManager::TriggerRandomClip() {
    // The 0.99 keeps the floored product below mNumClips: with 4 segments the top value is 3.96,
    // hence index 3.
    TriggerClip(static_cast<int>(std::floor(bRandom(0.99f) * static_cast<float>(mNumClips))));
}

void CAnimCtrlManager::SetRandomTime() {
    if (mTransitionType != eClipTransition_RandomClips)
        return;
    TriggerRandomClip();
    // In this mode the trigger has just put mSceneTime back to 0, so the random advance is
    // measured from the start of the chosen segment.
    if (mActiveClipIndex >= 0)
        AdvanceAnimTime(bRandom(Duration(mActiveClipIndex)));
}

// An index past the last segment falls back to segment 0, and a negative one changes nothing.
// Follow mode moves the scene time to the segment's place in the scene, so mSceneStartIndex 90
// gives 3 seconds; the other modes count from 0. With no segments the active index becomes -1 and
// the controller is put at its end.
void CAnimCtrlManager::TriggerClip(int index) {
    if (mNumClips < 0 || index < 0)
        return;
    const int i = index < mNumClips ? index : 0;
    if (mNumClips > 0 && mClipSegmentArray && mClipSegmentArray[i]) {
        mActiveClipIndex = i;
        mSceneTime = mTransitionType == eClipTransition_Follow
                         ? static_cast<float>(mClipSegmentArray[i]->mSceneStartIndex) / 30.0f
                         : 0.0f;
        return;
    }
    mActiveClipIndex = -1;
    if (mAnimCtrl)
        mAnimCtrl->m_evalTime = mAnimCtrl->m_animLength;
}

void CAnimCtrlManager::SetEvalTimeInSeconds(float t) {
    mSceneTime = t;
    if (!mAnimCtrl)
        return;
    if (mActiveClipIndex < 0 || mActiveClipIndex >= mNumClips) {
        mAnimCtrl->SetEvalTimeInSeconds(0.0f);
        return;
    }
    float local = 0.0f;
    switch (mTransitionType) {
    case eClipTransition_Follow: {
        float sum = 0.0f;
        const int found = FindAssociatedClip(t, sum);
        if (found >= 0) {
            mActiveClipIndex = found;
            // The offset is what remains after the earlier durations. With segments of 60 and 30
            // frames, t = 2.5 in the second leaves 0.5; if its mClipStartIndex is 45, the
            // controller gets 0.5 + 1.5 = 2 seconds.
            local = t - sum;
        } else {
            // No segment holds t, so the pose stays at the end of the last active one.
            mClipsFinished = true;
            local = Duration(mActiveClipIndex);
        }
        break;
    }
    case eClipTransition_Loop:
        local = Wrap(t, Duration(mActiveClipIndex));
        break;
    case eClipTransition_LoopOnce:
        // Once segment 1 is active, running past its end triggers it again, so it repeats. With a
        // single segment, index 1 falls back to 0.
        if (t > Duration(mActiveClipIndex))
            TriggerClip(1);
        local = mActiveClipIndex >= 0 ? Wrap(t, Duration(mActiveClipIndex)) : 0.0f;
        break;
    case eClipTransition_RandomClips:
        if (t > Duration(mActiveClipIndex))
            TriggerRandomClip();
        local = mActiveClipIndex >= 0 ? Wrap(t, Duration(mActiveClipIndex)) : 0.0f;
        break;
    default:
        break;
    }
    const float clipStart =
        mActiveClipIndex >= 0
            ? static_cast<float>(mClipSegmentArray[mActiveClipIndex]->mClipStartIndex) / 30.0f
            : 0.0f;
    mAnimCtrl->SetEvalTimeInSeconds(local + clipStart);
}

bool CAnimCtrlManager::AdvanceAnimTime(float dt) {
    mSceneTime += dt;
    if (!mAnimCtrl)
        return false;
    if (mNumClips >= 1) {
        // The controller has been given an absolute time, so it is advanced by 0; passing dt as
        // well would count the step twice.
        SetEvalTimeInSeconds(mSceneTime);
        return mAnimCtrl->AdvanceAnimTime(0.0f);
    }
    return mAnimCtrl->AdvanceAnimTime(dt);
}

void CAnimCtrlManager::SetEvalTime(float frame) {
    if (!mAnimCtrl)
        return;
    mAnimCtrl->m_fframe = frame;
    SetEvalTimeInSeconds(mAnimCtrl->GetEvalTimeInSeconds());
}

bool CAnimCtrlManager::SetLoop(int index) {
    TriggerClip(index);
    mTransitionType = eClipTransition_Loop;
    return true;
}

void CAnimCtrlManager::BreakLoop(int index) {
    // Follow has to be set before the trigger, or TriggerClip would leave mSceneTime at 0 instead
    // of the segment's start in the scene.
    mTransitionType = eClipTransition_Follow;
    TriggerClip(index);
}

float CAnimCtrlManager::HandleSceneSkipped() {
    TriggerClip(1);
    if (mActiveClipIndex < 0)
        return -1.0f;
    return static_cast<float>(mClipSegmentArray[mActiveClipIndex]->mSceneStartIndex) / 30.0f;
}

void CAnimCtrlManager::UpdateAnimPose() {
    if (mAnimCtrl)
        mAnimCtrl->UpdateAnimPose(true);
}

// The controller passed to AddAnimCtrl is owned and deleted here; the segments are not, only the
// array pointing to them. Pointers are nulled, so the destructor can follow an explicit call.
void CAnimCtrlManager::Purge() {
    mActiveClipIndex = -1;
    mSceneTime = 0.0f;
    if (mAnimCtrl) {
        mAnimCtrl->Cleanup();
        delete mAnimCtrl;
        mAnimCtrl = nullptr;
    }
    delete[] mClipSegmentArray;
    mClipSegmentArray = nullptr;
    mNumClips = 0;
    mMaxClips = 0;
}
