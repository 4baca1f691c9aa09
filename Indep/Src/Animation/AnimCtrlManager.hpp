#pragma once
// Drives one controller for a scene character through its clip segments:
// pieces of the character's animation placed on the scene's time line,
// followed in order, looped, or picked at random.

#include <cstdint>

#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"

class CAnimCtrl;

// A clip record of the scene data, read in place.
struct CAnimClipRecord {
    uint32_t mAnimEntityHashName;
    uint16_t mClipStartIndex;
    uint16_t mSceneStartIndex;
    uint16_t mClipDuration;
};
// The bytes a clip chunk must hold.
constexpr int kAnimClipRecordSize = 10;
static_assert(sizeof(CAnimClipRecord) == 12);

class CAnimClipSegment : public bTNode<CAnimClipSegment> {
public:
    CAnimClipSegment() { Next = Prev = this; }
    explicit CAnimClipSegment(const CAnimClipRecord &record);

    uint16_t mClipStartIndex = 0;
    uint16_t mSceneStartIndex = 0;
    uint16_t mClipDuration = 0;
    uint32_t mAnimEntityHashName = 0;
};

enum eAnimClipTransition {
    eClipTransition_Follow = 0,      // the scene time through the segments in order
    eClipTransition_Loop = 1,        // the active segment over and over
    eClipTransition_LoopOnce = 2,    // the active segment for its duration, then segment 1
    eClipTransition_RandomClips = 3, // random segments from random start times
};

class CAnimCtrlManager {
public:
    CAnimCtrlManager();
    ~CAnimCtrlManager();
    CAnimCtrlManager(const CAnimCtrlManager &) = delete;
    CAnimCtrlManager &operator=(const CAnimCtrlManager &) = delete;

    void AddAnimCtrl(CAnimCtrl *ctrl) { mAnimCtrl = ctrl; }
    CAnimCtrl *GetAnimCtrl() const { return mAnimCtrl; }
    void AllocateClips(int n);
    void AddClipSegment(CAnimClipSegment *segment);
    void SetTransitionType(int type) { mTransitionType = type; }
    void Init();
    void SetRandomTime();
    bool AdvanceAnimTime(float dt);
    void SetEvalTime(float frame);
    void SetEvalTimeInSeconds(float t);
    void TriggerClip(int index);
    bool SetLoop(int index);
    void BreakLoop(int index);
    float HandleSceneSkipped();
    bool IsFinishedClips() const { return mClipsFinished; }
    void UpdateAnimPose();
    void Purge();
    // The segment containing t: its index (-1 for none) and the summed
    // durations, in seconds, of the segments before it (all of them for none).
    int FindAssociatedClip(float t, float &sumBefore) const;

    CAnimClipSegment **mClipSegmentArray;
    CAnimCtrl *mAnimCtrl;
    float mSceneTime;
    int mActiveClipIndex;
    bMatrix4 mLocalMatrix;
    int mTransitionType;
    bool mClipsFinished;
    int mNumClips;
    int mMaxClips;

private:
    float Duration(int index) const;
    void TriggerRandomClip();
};
