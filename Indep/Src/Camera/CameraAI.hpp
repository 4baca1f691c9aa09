#pragma once
// Camera direction of the player views.

#include <cstddef>

#include "Sim/common/SimHandles.hpp"

class IBody;
class ISimable;
class IPlayer;

#include "AttribSys/AttribStringKey.hpp"
#include "Nokra/bVector.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "Sim/common/SimAttachable.hpp"

class ActionQueue;
class CameraMover;

namespace CameraAI {

class Director;

// A named key of a camera action; a zero hash names none.
Attrib::StringKey ActionKey(const char *name);

// A controller queue from the small-block allocator, tagged `tag` (camera
// objects may outlive the heap current when they were made); null without
// memory. The delete takes the same tag and clears the pointer.
ActionQueue *NewActionQueue(int port, unsigned int configKey, const char *name, const char *tag);
void DeleteActionQueue(ActionQueue *&queue, const char *tag);

// The behaviour a director runs for its view: one camera shot.
class Action : public UCOM::Object {
public:
    Action() = default;
    Action(const Action &) = delete;
    Action &operator=(const Action &) = delete;
    virtual ~Action() {}
    virtual void Update(float dt) = 0;
    virtual void Reset() = 0;
    virtual Attrib::StringKey GetName() const = 0;
    // The action that should follow; a zero hash: this one stays.
    virtual Attrib::StringKey GetNext() const = 0;
    virtual CameraMover *GetMover() = 0;
    virtual void SetSpecial(float value) = 0;
};

// An action that hears from the simulation when what it follows goes: it
// keeps an attachment list and forwards to it.
class AttachableAction : public Action, public IAttachable {
public:
    AttachableAction() : IAttachable(this) {}
    bool Attach(UCOM::IUnknown *other) override { return mAttachments && mAttachments->Attach(other); }
    bool Detach(UCOM::IUnknown *other) override { return mAttachments && mAttachments->Detach(other); }
    bool IsAttached(const UCOM::IUnknown *other) const override {
        return mAttachments && mAttachments->IsAttached(other);
    }
    void OnAttached(IAttachable *) override {}
    const Sim::Attachments *GetAttachments() const override { return mAttachments; }

protected:
    Sim::Attachments *mAttachments = nullptr;
};

// Actions by name; a constructor may decline (null) when it cannot run.
typedef UCOM::Factory<Director *, Action, UCrc32> ActionFactory;

class Director {
public:
    static constexpr int kMaxDirectors = 2;

    explicit Director(int view);
    virtual ~Director();
    Director(const Director &) = delete;
    Director &operator=(const Director &) = delete;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void Update(float dt);
    void Reset();
    void SetAction(Attrib::StringKey key);
    void SelectAction();
    void ReleaseAction();
    CameraMover *GetMover();
    void RollStart();
    void TotaledStart();
    void CrashStart();
    void JumpStart(float seconds);
    void JumpEnd();
    bool IsFollowingWingman() const { return mIsFollowingWingman; }

    int GetViewID() const { return mViewID; }
    HSIMABLE GetCarHandle() const { return mCarHandle; }
    HSIMABLE GetCarHandleOverride() const { return mCarHandleOverride; }
    void SetCarHandleOverride(HSIMABLE car) { mCarHandleOverride = car; }
    Action *GetAction() const { return mAction; }
    Attrib::StringKey GetDesiredMode() const { return mDesiredMode; }
    bool IsCinematicMomement() const { return mIsCinematicMomement; }
    float GetTrackCarTime() const { return mTrackCarTime; }
    float GetTrackCarWait() const { return mTrackCarWait; }

    // The table of live directors, in the order they came.
    static Director *GetDirector(int i) { return i >= 0 && i < mNumDirectors ? mDirectors[i] : nullptr; }
    static int GetNumDirectors() { return mNumDirectors; }

    int mViewID;
    HSIMABLE mCarHandle{};
    HSIMABLE mCarHandleOverride{};
    Attrib::StringKey mDesiredMode;
    Action *mAction = nullptr;
    ActionQueue *mInputQ = nullptr;
    bool mPrepareToEnableIce = false;
    float mPursuitStartTime = 0.0f;
    float mBossFlowStartTime = 0.0f;
    float mTrackCarTime = 0.0f;
    float mTrackCarWait = 0.0f;
    bool mIsCinematicMomement = false;
    float mCinematicSlowdownSeconds = 0.0f;
    bool mIsFollowingWingman = false;
    bVector3 mStartPosition{0.0f, 0.0f, 0.0f};
    unsigned short mStartAngle = 0;

private:
    // Installs a new action of the key; false when none could be made.
    bool SwitchTo(Attrib::StringKey key);

    static Director *mDirectors[kMaxDirectors];
    static int mNumDirectors;
};

// Start and shutdown of the simulation subsystem "CameraAI".
void Init();
void Shutdown();

// The directors' step of each frame, before the movers'.
void Update(float dt);

// Director::Reset on every director; the race-start requests drop.
void Reset();
int GetResetCount();

void SetAction(int view, const char *actionName);
CameraMover *GetMover(int view);
bool IsPIPActive();
void SetCarHandleOverride(int view, HSIMABLE car);
HSIMABLE GetCarHandleOverride(int view);

bool MaybeDoICECam(int view);
void MaybeDoRollCam(int view);
void MaybeDoCrashCam(int view);
void MaybeDoTotaledCam(const IPlayer *player);
void MaybeDoJumpCam(const ISimable *simable);
void MaybeKillJumpCam(unsigned int worldID);
void ICEAnchorFreeze(bool freeze);
// Crash and jump shots; off.
bool AreMomentCamerasEnabled();
// The coming flight of a car faster than 10 m/s over `horizon` seconds: the
// average height above the ground of one sample per 3 m of travel, with the
// highest and the time of the last sample; 0 when it cannot tell.
float AverageAir(const ISimable *car, float horizon, float *highest, float *airTime);

IPlayer *FindPlayer(int view);
Director *FindDirector(int view);
Director *FindDirectorByWorldID(unsigned int worldID);
HSIMABLE FindPlayerCarHandle(int view);

// Requests of the race-start camera (nothing here raises them).
extern int TheRaceStartCamOn;
extern int TheRaceStartCamOff;

// The bodies the cameras keep clear of (the simulated cars), in the order
// they came; a body is listed once, and at most 32 are. The list lives
// while the subsystem runs; without it nothing is listed.
struct AvoidableList {
    static constexpr int kMax = 32;
    IBody *Bodies[kMax];
    int Count;
};
extern AvoidableList *TheAvoidables;
void AddAvoidable(IBody *body);
void RemoveAvoidable(IBody *body);
bool IsAvoidable(const IBody *body);
int GetNumAvoidables();

// The corner the pause and staging views look from: -1 on flipX puts the
// eye on the car's other side, -1 on flipY in front of it. 1 and 1 when the
// view has no mover or another point of view.
void FlipCamera(int view, float &flipX, float &flipY);
// Which of the car's four corners (front left, front right, rear left, rear
// right) a camera may stand at: nothing of the world between car and corner
// and, for the pause shot, no avoidable body within 2.5 m of it. All are
// free when the view has no player car.
void SafeCorner(int view, bool pauseShot, bool corners[4]);

} // namespace CameraAI

// Resets the camera director AI and the movers of the two player views.
void CameraMoverRestartRace();
