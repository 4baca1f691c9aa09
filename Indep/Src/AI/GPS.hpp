#pragma once
// Route guidance for the player: once engaged with a target it keeps a
// navigator on a path from the player's car to the target, places an arrow
// some way ahead along it, reports arrival and re-establishes a lost route.

#include "Sim/common/SimActivity.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLSingleton.hpp"

class View;
class eView;
class eModel;
class WRoadNav;

enum eGPSState {
    GPS_DOWN = 0,
    GPS_SEARCHING = 1,
    GPS_TRACKING = 2,
};

class Gps : public Sim::Activity, public UTL::Singleton<Gps> {
public:
    static constexpr float kDefaultMaxDeviation = 150.0f;
    static constexpr float kArrivalDistance = 30.0f;
    static constexpr int kMaxReEstablishAttempts = 5;

    explicit Gps(Sim::Param params);
    ~Gps() override;

    static Sim::IActivity *Construct(Sim::Param params);

    bool Engage(const UMath::Vector3 &target, float maxDeviation, bool reEngaging, bool alwaysReEstablish);
    void Update(float dT);
    void Render(eView *view);
    bool OnTask(HSIMTASK task, float dT) override;

    eGPSState GetState() const { return mState; }
    void SetState(eGPSState state) { mState = state; }
    const UMath::Vector3 &GetTarget() const { return mTarget; }
    const UMath::Vector3 &GetPosition() const { return mPosition; }
    const UMath::Vector3 &GetDirection() const { return mDirection; }
    float GetPathDist() const { return mPathDist; }
    float GetMaxDeviation() const { return mMaxDeviation; }
    float GetDeviation() const { return mDeviation; }
    int GetReEstablishAttemptCount() const { return mReEstablishAttemptCount; }
    bool IsDrawn() const { return mDrawn; }
    float GetAngle() const { return mAngle; }
    WRoadNav &GetRoadNav() { return *mRoadNav; }

private:
    void MaybeReEstablish();

    UMath::Vector3 mTarget;
    HSIMTASK mTask;
    UMath::Vector3 mPosition;
    eModel *mArrowModel;
    UMath::Vector3 mDirection;
    eGPSState mState;
    WRoadNav *mRoadNav;
    float mPathDist;
    bool mDrawn;
    float mAngle;
    float mScale;
    float mMaxDeviation;
    float mDeviation;
    int mReEstablishAttemptCount;
    bool mAlwaysReEstablish;
};

// Engages route guidance to a target; false without guidance or when no route is found.
bool GPS_Engage(const UMath::Vector3 &target, float maxDeviation, bool alwaysReEstablish);
void GPS_Disengage();
// True while route guidance is engaged.
bool GPS_IsEngaged();
// The guidance arrow into a view (drawn in the first player view only).
void RenderGpsArrows(View *view);
void RenderGpsArrows(eView *view);
