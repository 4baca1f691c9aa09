/*
 * Remembers good places along a car's drive and puts the car back on one when it gets stuck or
 * leaves the world. A physics task runs Check, which first looks for a reset zone, then either
 * records the present place as a cookie or tests whether a reset is due. ResetVehicle picks a
 * cookie and may move it to the nearest road, and successful resets, from zones as well, end in
 * ResetTo. The cookies and the time spent flipped over are the shared state, and both start afresh
 * after a reset.
 */
#include "Physics/behaviors/ResetCar.hpp"

#include <cmath>

#include "Animation/AnimCarReplay.hpp"
#include "Damage/IAttachmentSystem.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimSurface.hpp"
#include "UMath/UVector3.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WWorldPos.hpp"
#include "generated/Events/EVehicleReset.hpp"

namespace {

// A reset keeps the car out of harm this long.
constexpr float kInvulnerableTime = 2.0f;
// Recorded positions lie at least 2 m apart.
constexpr float kCookieSpacingSq = 4.0f;
// Seconds on the roof before a multiplayer car is reset.
constexpr float kFlippedTime = 4.0f;

// A surface counts as null when it has no data at all or points at the shared null surface.
bool IsNullSurface(const Attrib::Collection *c) {
    return c == nullptr || c == SimSurface::kNull.GetConstCollection();
}

UMath::Vector3 Unit(const UMath::Vector3 &v) {
    UVector3 u(v);
    u.Normalize();
    return u;
}

} // namespace

ResetCar::ResetCar(const BehaviorParams &bp)
    : VehicleBehavior(bp, 0), IResetable(bp.fowner), mFlippedOver(0.0f),
      mCollisionBody(Behavior::GetOwner()->Find<ICollisionBody>()),
      mChassis(Behavior::GetOwner()->Find<IChassis>()),
      mVehicleBody(Behavior::GetOwner()->Find<IRBVehicle>()), mCheckTask{} {
    mCheckTask = AddTask(Schedule::Physics, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE);
    if (mCheckTask != HSIMTASK{})
        Sim::ProfileTask(mCheckTask, "ResetCar");
}

// The task has to go first, so that it cannot call into a destroyed object. Any protection still
// running on the body is lifted too.
ResetCar::~ResetCar() {
    if (mCheckTask != HSIMTASK{})
        RemoveTask(mCheckTask);
    if (mVehicleBody)
        mVehicleBody->SetInvulnerability(INVULNERABLE_NONE, 0.0f);
}

void ResetCar::Reset() {
    if (mVehicleBody)
        mVehicleBody->SetInvulnerability(INVULNERABLE_NONE, 0.0f);
    mFlippedOver = 0.0f;
    // Without cookies ShouldReset stays false, so the car has to record a new place before it can
    // be reset by Check.
    mCookies.Clear();
}

// These pointers belong to other behaviors of the same owner, so they are looked up again when one
// of those is exchanged.
void ResetCar::OnBehaviorChange(const UCrc32 &mechanic) {
    const uint32_t m = mechanic.GetValue();
    if (m == BEHAVIOR_MECHANIC_SUSPENSION.mHash32) {
        mChassis = Behavior::GetOwner()->Find<IChassis>();
    } else if (m == BEHAVIOR_MECHANIC_RIGIDBODY.mHash32) {
        mCollisionBody = Behavior::GetOwner()->Find<ICollisionBody>();
        mVehicleBody = Behavior::GetOwner()->Find<IRBVehicle>();
    }
}

bool ResetCar::OnTask(HSIMTASK task, float dT) {
    if (task != mCheckTask)
        return false;
    // While paused the time is dropped, but the task still counts as handled.
    if (!IsPaused())
        Check(dT);
    return true;
}

bool ResetCar::Multiplayer() {
    int multiplayer = 0;
    // If the value cannot be read, the game counts as single-player.
    if (!gTheDALManager.GetInt(INT_EVENT_IS_MULTIPLAYER, multiplayer, -1, -1, -1))
        multiplayer = 0;
    return multiplayer != 0;
}

// The flip time is updated first because ShouldReset reads it. A car that can record a place is in
// good order, so it is not tested for a reset in the same step.
void ResetCar::Check(float dT) {
    TrackState(dT);
    if (CheckZone(TRACK_PATH_ZONE_RESET_TO_POINT))
        return;
    if (CanRecord()) {
        UMath::Matrix4 m;
        GetIOwner()->GetTransform(m);
        // Row v3 of the transform is the position and row v2 the direction the car faces.
        mCookies.AddNew(ResetCookie{UMath::Vector3(m.v3.x, m.v3.y, m.v3.z), ResetCookie::kSnapToRoad,
                                    UMath::Vector3(m.v2.x, m.v2.y, m.v2.z), Sim::GetTime()});
    } else if (ShouldReset()) {
        ResetVehicle(false);
    }
}

// Counts unbroken time on the roof or side in multiplayer; a single step upright starts it again
// from 0.
void ResetCar::TrackState(float dT) {
    if (!Multiplayer()) {
        mFlippedOver = 0.0f;
        return;
    }
    bool flipped = false;
    if (mChassis && mChassis->GetNumWheelsOnGround() != mChassis->GetNumWheels() && mCollisionBody &&
        mCollisionBody->IsModeling()) {
        const UMath::Vector3 &up = mCollisionBody->GetUpVector();
        const UMath::Vector4 &ground = mCollisionBody->GetGroundNormal();
        // A dot product below 0.5 means more than 60 degrees apart. The car must lean that far
        // from both the ground's normal and the vertical, so one standing square on a steep bank
        // is not taken as flipped.
        flipped = up.x * ground.x + up.y * ground.y + up.z * ground.z < 0.5f && up.y < 0.5f;
    }
    mFlippedOver = flipped ? mFlippedOver + dT : 0.0f;
}

// Real ground under the car's own position is enough. Otherwise the terrain stays valid while
// fewer than the given number of wheels are on a null surface: with 2, one such wheel passes and
// two fail.
bool ResetCar::ValidTerrain(int wheels) const {
    if (!mChassis)
        return true;
    if (!IsNullSurface(GetIOwner()->GetWPos().GetSurface()))
        return true;
    int onNull = 0;
    for (int w = 0; w < mChassis->GetNumWheels(); ++w)
        if (IsNullSurface(mChassis->GetWheelRoadSurface(w).GetConstCollection()))
            ++onNull;
    return onNull < wheels;
}

// A place is worth keeping when the car has moved on from the newest cookie, has a real surface
// below it and stands on all its wheels. At 1.5 m the squared distance is 2.25, below 4, so
// nothing is added. Without a chassis just the distance counts.
bool ResetCar::CanRecord() const {
    if (!mCookies.IsEmpty()) {
        UMath::Matrix4 m;
        GetIOwner()->GetTransform(m);
        const UVector3 d = UVector3(m.v3.x, m.v3.y, m.v3.z) - mCookies.Newest().position;
        if (d.Dot(d) < kCookieSpacingSq)
            return false;
    }
    if (mChassis && IsNullSurface(GetIOwner()->GetWPos().GetSurface()))
        return false;
    return !mChassis || mChassis->GetNumWheelsOnGround() == mChassis->GetNumWheels();
}

// Refusals come first: a replay, a racer who is totalled or has finished, or no place to go back
// to. After that, a human driver with two wheels off real ground is reset in any mode, while a
// flipped car needs multiplayer.
bool ResetCar::ShouldReset() const {
    if (TheAnimCarReplay.mIsPlayback)
        return false;
    if (GRaceStatus::fObj)
        if (const GRacerInfo *racer = GRaceStatus::fObj->GetRacerInfo(GetIOwner()))
            if (racer->IsFinishReason(GRacerInfo::kReason_Totalled) ||
                racer->IsFinishReason(GRacerInfo::kReason_Completed))
                return false;
    if (mCookies.IsEmpty())
        return false;
    if (mVehicle && mVehicle->GetDriverClass() == DRIVER_HUMAN && !ValidTerrain(2))
        return true;
    return Multiplayer() && mFlippedOver > kFlippedTime;
}

// True means that the car has been moved, not just that it is in a zone.
bool ResetCar::CheckZone(eTrackPathZoneType type) {
    if (!mCollisionBody)
        return false;
    const bVector2 at = ToTrack(mCollisionBody->GetPosition());
    const TrackPathZone *zone = TheTrackPathManager.FindZone(&at, type, nullptr);
    if (!zone)
        return false;
    const UMath::Vector3 position = FromTrack(zone->Position);
    const UVector3 direction = FromTrack(zone->Direction);
    // Written as a negated test so that a NaN length is refused along with a zero one, before Unit
    // divides by it.
    if (!(direction.Magnitude() > 1e-6f))
        return false;
    // Passes false even for a guided zone reached by a manual reset, so the protection is then of
    // the automatic kind.
    return ResetTo(position, Unit(direction), false);
}

// A manual reset tries a guided zone before anything else, so neither missing cookies nor running
// protection can stop that one.
bool ResetCar::ResetVehicle(bool manual) {
    if (manual && CheckZone(TRACK_PATH_ZONE_GUIDED_RESET))
        return true;
    // Input is released before the tests below, so the local player gets control back even if the
    // reset is then refused.
    if (IPlayer *player = IPlayer::First(PLAYER_LOCAL))
        if (player->GetSimable() == GetIOwner())
            if (IInputPlayer *input = Behavior::GetOwner()->Find<IInputPlayer>())
                input->BlockInput(false);
    if (mCookies.IsEmpty())
        return false;
    // A manual reset cannot follow another within its time out of harm.
    if (manual && mVehicleBody && mVehicleBody->GetInvulnerability() != INVULNERABLE_NONE)
        return false;
    // Takes the oldest place kept, the one recorded longest before the trouble began.
    ResetCookie cookie = mCookies.Oldest();
    if (cookie.flags & ResetCookie::kSnapToRoad) {
        // Works on a copy, so a failed road search leaves the recorded place to fall back on.
        ResetCookie snapped = cookie;
        if (FindNearestRoad(snapped))
            cookie = snapped;
    }
    if (!ResetTo(cookie.position, cookie.direction, manual))
        return false;
    // ResetTo has emptied the list. Putting the used place back means a second reset has somewhere
    // to go before the car records a new one.
    mCookies.Clear();
    mCookies.AddNew(cookie);
    return true;
}

void ResetCar::SetResetPosition(const UMath::Vector3 &position, const UMath::Vector3 &direction) {
    mCookies.Clear();
    // Flags of 0 leave out kSnapToRoad, so ResetVehicle uses exactly this position and direction
    // without looking for a road.
    mCookies.AddNew(ResetCookie{position, 0, direction, Sim::GetTime()});
}

bool ResetCar::FindNearestRoad(ResetCookie &cookie) const {
    // An owner without a vehicle AI keeps the recorded place as it is.
    if (!Behavior::GetOwner()->Find<IVehicleAI>())
        return false;
    WRoadNav nav;
    nav.SetNavType(WRoadNav::kTypeDirection);
    nav.SetLaneType(WRoadNav::kLaneReset);
    nav.SetDecisionFilter(false);
    // Only a race under way has marked its route.
    nav.SetRaceFilter(GRaceStatus::fObj && GRaceStatus::fObj->mActivelyRacing &&
                      WRoadNetwork::IsRaceFilterValid());
    nav.InitAtPoint(cookie.position, cookie.direction, false, 1.0f);
    nav.SnapToSelectableLane();
    return UseRoadPoint(cookie, nav);
}

// Changes the cookie after the last test has passed, so false leaves it untouched.
bool ResetCar::UseRoadPoint(ResetCookie &cookie, const WRoadNav &nav) {
    if (!nav.IsValid())
        return false;
    // A road point behind a wall is not used.
    if (TheTrackPathManager.CrossesBarrier(ToTrack(cookie.position), ToTrack(nav.GetPosition())))
        return false;
    WCollisionMgr ground(0);
    ground.fPrimitiveMask = 3;
    float height = 0.0f;
    // The height itself is not used; the call just tells whether there is ground below the road
    // point.
    if (!ground.GetWorldHeightAtPointRigorous(nav.GetPosition(), height, nullptr))
        return false;
    cookie.position = nav.GetPosition();
    UMath::Vector3 direction = Unit(nav.GetForwardVector());
    // Face the way the race runs.
    if (nav.IsWrongWay())
        direction = UMath::Vector3(-direction.x, -direction.y, -direction.z);
    cookie.direction = direction;
    return true;
}

bool ResetCar::ResetTo(const UMath::Vector3 &position, const UMath::Vector3 &direction, bool manual) {
    if (!mVehicle)
        return false;
    // Read before the car is moved, because the event reports both the old and the new place.
    const UMath::Vector3 from = GetIOwner()->GetPosition();
    if (!mVehicle->SetVehicleOnGround(position, direction, true))
        return false;
    EVehicleReset::Create(GetIOwner()->GetInstanceHandle(), from, position);
    // Cleared after the move has succeeded, so a refused placement keeps the cookies for another
    // try.
    mCookies.Clear();
    mFlippedOver = 0.0f;
    // The state records which kind of reset gave the protection. While it lasts, ResetVehicle
    // turns down another manual reset from a cookie.
    if (mVehicleBody)
        mVehicleBody->SetInvulnerability(manual ? INVULNERABLE_FROM_MANUAL_RESET : INVULNERABLE_FROM_RESET,
                                         kInvulnerableTime);
    if (IAttachmentSystem *damage = Behavior::GetOwner()->Find<IAttachmentSystem>())
        damage->OnResetVehiclePosition();
    return true;
}
