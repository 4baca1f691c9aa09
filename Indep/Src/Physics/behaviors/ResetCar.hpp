#pragma once
// The reset behaviour: a short trail of safe positions recorded while every
// wheel is on solid ground, and the reset of the car to the oldest of them
// (snapped onto the road) when it has left the drivable world, lain on its
// roof too long in a multiplayer event, driven into a reset zone, or when
// its driver, the race or an event asks.

#include "Interfaces/Simables/IResetable.hpp"
#include "Misc/CookieTrail.hpp"
#include "Physics/Behavior.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"
#include "World/TrackPath.hpp"

class ICollisionBody;
class IChassis;
class IRBVehicle;
class WRoadNav;

// One recorded position.
struct ResetCookie {
    enum { kSnapToRoad = 1 };
    UMath::Vector3 position;
    unsigned int flags; // kSnapToRoad: recorded while driving
    UMath::Vector3 direction;
    float time;
};

class ResetCar : public VehicleBehavior, public IResetable {
public:
    explicit ResetCar(const BehaviorParams &bp);
    ~ResetCar() override;
    static Behavior *Construct(const BehaviorParams &bp) { return new ResetCar(bp); }

    void Reset() override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    bool OnTask(HSIMTASK task, float dT) override;

    // IResetable
    bool HasResetPosition() override { return !mCookies.IsEmpty(); }
    bool ResetVehicle(bool manual) override;
    void SetResetPosition(const UMath::Vector3 &position, const UMath::Vector3 &direction) override;
    void ClearResetPosition() override { mCookies.Clear(); }

    // The steps of the check task.
    void Check(float dT);
    void TrackState(float dT);
    bool CheckZone(eTrackPathZoneType type);
    bool CanRecord() const;
    bool ValidTerrain(int wheels) const;
    bool ShouldReset() const;
    bool FindNearestRoad(ResetCookie &cookie) const;
    // With the navigator placed: the road point it found, when it may be used.
    static bool UseRoadPoint(ResetCookie &cookie, const WRoadNav &nav);
    bool ResetTo(const UMath::Vector3 &position, const UMath::Vector3 &direction, bool manual);
    void DrawCookies() const {}

    const CookieTrail<ResetCookie, 4> &GetCookies() const { return mCookies; }
    float GetFlippedOver() const { return mFlippedOver; }
    HSIMTASK GetCheckTask() const { return mCheckTask; }

    // Simulation and track plane: the track point (z, -x) of a position and back.
    static bVector2 ToTrack(const UMath::Vector3 &p) { return bVector2(p.z, -p.x); }
    static UMath::Vector3 FromTrack(const bVector2 &p) { return UMath::Vector3(-p.y, 0.0f, p.x); }

private:
    static bool Multiplayer();

    float mFlippedOver;
    CookieTrail<ResetCookie, 4> mCookies;
    ICollisionBody *mCollisionBody;
    IChassis *mChassis;
    IRBVehicle *mVehicleBody;
    HSIMTASK mCheckTask;
};
