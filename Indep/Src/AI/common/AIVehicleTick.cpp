// The AI behaviour's tick ("AI Think"), the catch-up glue, the driving
// queries it answers, the driver levels and the gate queries.

#include <cmath>

#include "AI/common/AIGoal.hpp"
#include "AI/common/AITarget.hpp"
#include "AI/common/AIVehicle.hpp"
#include "AI/common/AIVehicleController.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/aggression.hpp"
#include "Generated/AttribSys/mistakes.hpp"
#include "Generated/AttribSys/simsurface.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimSurface.hpp"
#include "World/TrackPath.hpp"
#include "World/common/WCollisionMgr.hpp"

namespace {

constexpr float kPi = 3.14159265f;
// Gates of the ring whose centres give the road's curvature.
constexpr int Tweak_RoadCurvatureGateNumbers[3] = {3, 6, 9};

#include "AI/common/AILevelKeys.inc"

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Moves the velocity first and then the position with the new velocity, which keeps the spring
// steadier than the reverse order. From rest at 0 towards 1, with mC 100 and dT 0.01, mV becomes 1
// and mX 0.01.
void Follow(FloatSpring &s, float target, float dT) {
    s.mV += ((target - s.mX) * s.mC - s.mV * s.mD) * dT;
    s.mX += s.mV * dT;
}

UMath::Vector3 Sub(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return UMath::Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

float Dot(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A vector of no length comes back unchanged, which avoids a division by zero.
UMath::Vector3 Unit(const UMath::Vector3 &v) {
    const float l = std::sqrt(Dot(v, v));
    return l > 0.0f ? UMath::Vector3(v.x / l, v.y / l, v.z / l) : v;
}

// The race-mode row of the running race; -1 outside races and for mode None.
int RaceModeRow() {
    const GRaceStatus *status = GRaceStatus::fObj;
    const GRaceParameters *parms = status ? status->GetRaceParameters() : nullptr;
    if (!parms)
        return -1;
    // The numbers index the rows of the level key tables, so they must stay in step with the order
    // of the rows there.
    switch (GRaceParameters::GetRaceMode(parms->GetRaceType())) {
    case GRace::kRaceMode_Grip:
        return 0;
    case GRace::kRaceMode_HighSpeedChallenge:
        return 1;
    case GRace::kRaceMode_Drag:
        return 2;
    case GRace::kRaceMode_Drift:
        return 3;
    default:
        return -1;
    }
}

// The level's collection of a class; "default" outside races and for a
// level the table has no column for.
const Attrib::Collection *LevelCollection(Attrib::Key classKey, const char *const names[4][3], int level) {
    // The row and level checks run before the table is read, so neither -1 nor a level past the
    // third column reaches it.
    const int row = RaceModeRow();
    const char *name = row >= 0 && level >= 0 && level < 3 ? names[row][level] : "default";
    return Attrib::FindCollection(classKey, Attrib::StringToKey(name));
}

} // namespace

// Only the think task is handled here; other tasks go to the base class. The task counts as
// handled even while paused.
bool AIVehicle::OnTask(HSIMTASK task, float dT) {
    if (task != mThinkTask)
        return Sim::Object::OnTask(task, dT);
    if (!IsPaused()) {
        // The flags are cleared before Update, so those raised during a tick do not carry over
        // into the next one.
        ClearDriveFlags();
        if (mVehicle && mVehicle->IsActive())
            Update(dT);
        ISimable *owner = GetIOwner();
        // The recorded cause is dropped only once OnClearCausality agrees, judging by the time it
        // was set.
        if (owner->GetCausality() != HCAUSE{} && OnClearCausality(owner->GetCausalityTime()))
            owner->SetCausality(HCAUSE{}, 0.0f);
    }
    return true;
}

void AIVehicle::Update(float dT) {
    IRigidBody *body = GetIOwner()->GetRigidBody();
    const GRaceStatus *status = GRaceStatus::fObj;
    const GRaceParameters *parms = status ? status->GetRaceParameters() : nullptr;
    const int type = parms ? static_cast<int>(parms->GetRaceType()) : -1;
    // The range is half open: the Max value itself is not a point-to-point type. For other types
    // the air and landing timers stand still.
    if (type >= GRace::kRaceType_P2P_Min && type < GRace::kRaceType_P2P_Max) {
        // Both wheels 2 and 3 must be off the ground. A car without suspension never counts as
        // airborne.
        const bool airborne =
            mISuspension && !mISuspension->IsWheelOnGround(2) && !mISuspension->IsWheelOnGround(3);
        mLandReactTimer = mLandReactTimer - dT > 0.0f ? mLandReactTimer - dT : 0.0f;
        if (airborne)
            mAirTimer += dT;
        // This is the tick of the landing. The reaction time is twice the time in the air, at most
        // 2, and never cuts short a longer one still running: 0.6 in the air gives 1.2, while 1.5
        // gives 2.
        if (mWheelsOffGround && !airborne) {
            const float t = 2.0f * mAirTimer > mLandReactTimer ? 2.0f * mAirTimer : mLandReactTimer;
            mLandReactTimer = t < 2.0f ? t : 2.0f;
            mAirTimer = 0.0f;
        }
        // Must come after the landing test, which compares this tick with the last one.
        mWheelsOffGround = airborne;
    }
    if (body) {
        const UMath::Vector3 &w = body->GetAngularVelocity();
        // Takes half a percent off the spin at each call, whatever dT is. The spring below reads
        // the velocity back from the body and so follows the damped value.
        body->SetAngularVelocity(UMath::Vector3(w.x * 0.995f, w.y * 0.995f, w.z * 0.995f));
        UMath::Vector3 forward;
        body->GetForwardVector(forward);
        const float heading = std::atan2(forward.x, forward.z);
        Follow(mDampedAngularVel, body->GetAngularVelocity().y, dT);
        // Across the +-pi seam the spring snaps rather than swing through 0.
        if ((heading < -kPi * 0.5f && mDampedAngle.mX > kPi * 0.5f) ||
            (heading > kPi * 0.5f && mDampedAngle.mX < -kPi * 0.5f)) {
            // From 3.1 to -3.1 the car has turned by only about 0.08, yet the plain difference is
            // -6.2 and the spring would chase it the long way round.
            mDampedAngle.mX = heading;
            mDampedAngle.mV = 0.0f;
        } else {
            Follow(mDampedAngle, heading, dT);
        }
    }
    // Comes after the damping above, because in simple physics it overwrites the body's
    // orientation and velocities.
    UpdateSimplePhysics(dT);
    UpdateGlue(dT);
}

// Adds a term for this car's lead over the foremost player to a base value picked by assist level
// and hub difficulty. The result lies between -1 and 1, and is 0 when there is no race status.
void AIVehicle::UpdateGlue(float) {
    const GRaceStatus *status = GRaceStatus::fObj;
    if (!status) {
        mGlueFactor = 0.0f;
        return;
    }
    float farthest = 0.0f;
    int assistlevel = 0;
    bool first = true;
    for (IVehicle *v : IVehicle::GetList(VEHICLE_PLAYERS)) {
        const IVehicleAI *ai = v->GetAIVehiclePtr();
        const float pct = ai ? ai->GetPercentRaceComplete() : 0.0f;
        // On equal progress the later player in the list wins. The assist level is read whenever a
        // new foremost player turns up, and keeps its previous value if that player has no
        // settings.
        if (first || pct >= farthest) {
            first = false;
            farthest = pct;
            const ISimable *s = v->GetSimable();
            IPlayer *player = s ? s->GetPlayer() : nullptr;
            if (player && player->GetSettings())
                gTheDALManager.GetInt(DAL_OPTIONS_ASSIST_LEVEL, assistlevel, player->GetSettingsIndex(), -1,
                                      -1);
        }
    }
    float glue = 0.0f;
    const GRaceParameters *parms = status->GetRaceParameters();
    if (parms) {
        const GRace::Variant variant = parms->GetRaceVariant(parms->GetRaceType());
        if (variant != GRace::kRaceVariant_Drag && variant != GRace::kRaceVariant_Drag_Wheelie &&
            variant != GRace::kRaceVariant_TimeAttack && variant != GRace::kRaceVariant_SectorShootout &&
            variant != GRace::kRaceVariant_TopSpeed) {
            // Turns the difference in percent into a distance. With a race length of 5000, this
            // car at 42 and the player at 40 percent, ahead is 100 and the term is 99.9 * 0.0015,
            // about 0.15. A car that is level or behind adds nothing.
            const float ahead = status->fRaceLength * (GetPercentRaceComplete() - farthest) * 0.01f;
            const float term = (ahead - 0.1f) * 0.0015f;
            glue += term > 0.0f ? term : 0.0f;
        }
    }
    // Without a running game the difficulty is 0, which takes the last value in each of the
    // choices below.
    const int difficulty = GTorquewayGame::mObj ? GTorquewayGame::mObj->GetCurrentHubDifficulty() : 0;
    switch (assistlevel) {
    case 1:
        glue += difficulty == 1 ? 0.6f : difficulty == 2 ? 0.5f : difficulty == 3 ? 0.4f : 0.7f;
        break;
    case 2:
        if (difficulty == 1)
            glue += 0.2f;
        else if (difficulty == 2)
            glue = 0.1f;
        else if (difficulty == 3)
            glue = 0.0f;
        else
            glue += 0.475f;
        break;
    // Also covers level 0, which stands when no player or no settings were found.
    default:
        glue += difficulty == 1 ? 0.9f : difficulty == 2 ? 0.8f : difficulty == 3 ? 0.7f : 0.9f;
        break;
    }
    // The sum can pass 1: a base of 0.9 and a lead term of 0.15 give 1.05, which is cut to 1.
    mGlueFactor = Clamp(glue, -1.0f, 1.0f);
}

// The racing styles all share the PID controller; a style not named here gets the controller that
// goes by None.
void AIVehicle::SetDriverStyle(DriverStyle style) {
    switch (style) {
    case STYLE_RACING:
    case STYLE_DRAG:
    case STYLE_DRIFT:
    case STYLE_HIGH_SPEED:
        // Setting the levels to their present values is not idle: the attributes are looked up by
        // the mode of the running race, so they must be fetched again when the style is set.
        SetAggressionLevel(mAggressionLevel);
        SetMistakeLevel(mMistakeLevel);
        SetController("AIVehicleControllerPid");
        break;
    case STYLE_TRAFFIC:
        SetController("AIVehicleControllerSimple");
        break;
    default:
        SetController("AIVehicleControllerNone");
        break;
    }
}

// Refreshes the cached answer and direction that GetDrivableToDriveToNav and others rely on. If
// the navigator or body is unusable it leaves the time stamp alone, so the next query tries again.
void AIVehicle::UpdateRoadNavInfo() {
    if (!mDriveToNav || !mDriveToNav->IsValid())
        return;
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    if (!body)
        return;
    const UMath::Vector3 &p = body->GetPosition();
    const UMath::Vector3 &v = body->GetLinearVelocity();
    // Tests from where the car will be in 0.65 seconds at its present velocity; at 40 metres per
    // second that is 26 metres on. The direction below is still taken from where the car is now.
    const UMath::Vector3 probe(p.x + v.x * 0.65f, p.y + v.y * 0.65f, p.z + v.z * 0.65f);
    mDrivableToNav = !WorldCollision(probe, mDriveToNav->GetPosition(), 0.5f, 0.5f);
    mDrivableToNavTimer = Sim::GetTime();
    mDirToNav = Unit(Sub(mDriveToNav->GetPosition(), p));
}

// The ray test is repeated only when the last answer is more than 0.2 old, so frequent callers
// share one result.
bool AIVehicle::GetDrivableToDriveToNav() {
    if (Sim::GetTime() - mDrivableToNavTimer > 0.2f)
        UpdateRoadNavInfo();
    return mDrivableToNav;
}

void AIVehicle::ResetDriveToNav(eLaneSelection lane_selection) {
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    if (mDriveToNav && body && mVehicle) {
        UMath::Vector3 heading(0.0f, 0.0f, 1.0f);
        mVehicle->ComputeHeading(&heading);
        // A car turned round (a spin, a crash, backing out of a jam) goes on
        // the way its route went, not the way it happens to point: the
        // route's direction at the car is that of its cross-section on the
        // navigator's trail, or of the navigator itself, whichever lies near.
        if (mDriveToNav->IsValid()) {
            // The old route must be read before InitAtPoint, which places the navigator anew.
            const UMath::Vector3 &p = body->GetPosition();
            auto near = [&](float x, float z) {
                return (x - p.x) * (x - p.x) + (z - p.z) * (z - p.z) < 40.0f * 40.0f;
            };
            const WRoadNav::Trail *trail =
                mDriveToNav->HasCookieTrail() ? mDriveToNav->GetCookieTrail() : nullptr;
            const NavCookie &at = mDriveToNav->GetCurrentCookie();
            const UMath::Vector3 &n = mDriveToNav->GetPosition();
            UMath::Vector3 route = heading;
            // The cross-section has a flat Forward whose y is the world's z. If neither it nor the
            // navigator lies within 40, the route stays equal to the heading and nothing is turned
            // round.
            if (trail && !trail->IsEmpty() && near(at.Centre.x, at.Centre.z))
                route = UMath::Vector3(at.Forward.x, 0.0f, at.Forward.y);
            else if (near(n.x, n.z))
                route = mDriveToNav->GetForwardVector();
            const float len = std::sqrt(route.x * route.x + route.z * route.z);
            // A negative dot product means the car points more than 90 degrees away from the
            // route. Up to that angle its own heading is kept.
            if (len > 0.0f && route.x * heading.x + route.z * heading.z < 0.0f)
                heading = UMath::Vector3(route.x / len, 0.0f, route.z / len);
        }
        // Order matters: the navigator is placed first, then its path search is dropped, and only
        // then can it snap to a lane from its new position.
        mDriveToNav->InitAtPoint(body->GetPosition(), heading, lane_selection == SELECT_CENTER_LANE, 1.0f);
        mDriveToNav->CancelPathFinding();
        if (lane_selection == SELECT_VALID_LANE)
            mDriveToNav->SnapToSelectableLane();
    }
    UpdateRoadNavInfo();
}

// Copies the other navigator and then puts the vehicle where it stands. The result speaks only for
// the vehicle: the navigator has moved even when false comes back for want of ground.
bool AIVehicle::ResetVehicleToRoadNav(WRoadNav *other) {
    if (!mDriveToNav || !other)
        return false;
    mDriveToNav->InitFromOtherNav(other, false);
    const bool placed = mVehicle && mVehicle->SetVehicleOnGround(mDriveToNav->GetPosition(),
                                                                 mDriveToNav->GetForwardVector(), true);
    UpdateRoadNavInfo();
    return placed;
}

// Same sequence as the overload above, but starting from a segment and lane.
bool AIVehicle::ResetVehicleToRoadNav(short segment, char lane, float timeStep) {
    if (!mDriveToNav)
        return false;
    mDriveToNav->InitAtSegment(segment, lane, timeStep);
    const bool placed = mVehicle && mVehicle->SetVehicleOnGround(mDriveToNav->GetPosition(),
                                                                 mDriveToNav->GetForwardVector(), true);
    UpdateRoadNavInfo();
    return placed;
}

// Unlike the two resets above, this works without a navigator, since the position and direction
// come from the caller.
bool AIVehicle::ResetVehicleToRoadPos(const UMath::Vector3 &position, const UMath::Vector3 &direction) {
    if (mDriveToNav)
        mDriveToNav->InitAtPoint(position, direction, false, 1.0f);
    const bool placed = mVehicle && mVehicle->SetVehicleOnGround(position, direction, true);
    UpdateRoadNavInfo();
    return placed;
}

// True means the way is blocked. Both ends are raised by raiseDist so that the ray runs above the
// ground between them.
bool AIVehicle::WorldCollision(const UMath::Vector3 &pos, const UMath::Vector3 &dest, float raiseDist,
                               float closeDistSq) const {
    const UMath::Vector3 d = Sub(dest, pos);
    // 40000 is 200 squared: anything farther off counts as blocked without casting a ray.
    if (Dot(d, d) > 40000.0f)
        return true;
    UMath::Vector4 seg[2] = {UMath::Vector4(pos.x, pos.y + raiseDist, pos.z, 1.0f),
                             UMath::Vector4(dest.x, dest.y + raiseDist, dest.z, 1.0f)};
    WCollisionMgr mgr(0);
    mgr.fPrimitiveMask = 3;
    WCollisionMgr::WorldCollisionInfo info;
    if (!mgr.CheckHitWorld(seg, info, 2) || !info.HitSomething())
        return false;
    // A hit close to the destination does not block, since the destination may itself lie against
    // a surface. The limit is a squared distance: 9 forgives hits within 3 of the end, 0.5 within
    // about 0.7.
    const float dx = seg[1].x - info.fCollidePt.x, dy = seg[1].y - info.fCollidePt.y,
                dz = seg[1].z - info.fCollidePt.z;
    return dx * dx + dy * dy + dz * dz > closeDistSq;
}

// Without a collision body the answer is false, that is, no obstacle.
bool AIVehicle::HasWorldCollision(const UMath::Vector3 &point) const {
    return mCollisionBody && WorldCollision(mCollisionBody->GetPosition(), point, 1.5f, 9.0f);
}

// Each flag changes only while its target is valid and otherwise keeps its last value. The two
// tests differ: the pursuit one casts its ray higher and forgives hits farther from the target.
void AIVehicle::UpdateTargeting() {
    if (!mCollisionBody)
        return;
    if (mTarget && mTarget->IsValid())
        mDrivableToTargetPos =
            !WorldCollision(mCollisionBody->GetPosition(), mTarget->GetPosition(), 0.5f, 0.5f);
    if (mPursuitTarget && mPursuitTarget->IsValid())
        mDrivableToPursuitTargetPos = !HasWorldCollision(mPursuitTarget->GetPosition());
}

// Gives the distance from the middle of the cross-section in half widths, positive on the right:
// 2.5 to the right on a section 10 wide gives 0.5, an edge gives 1, and a car beyond the edge
// gives more than 1.
float AIVehicle::GetRoadOffset() const {
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    if (!mDriveToNav || !body)
        return 0.0f;
    const NavCookie &c = mDriveToNav->GetCurrentCookie();
    const UMath::Vector3 &p = body->GetPosition();
    // The y of the flat cross-section points is the world's z, hence the pairing of cy with p.z.
    const float cx = (c.Left.x + c.Right.x) * 0.5f, cy = (c.Left.y + c.Right.y) * 0.5f;
    const float dx = cx - p.x, dy = cy - p.z;
    const float wx = c.Right.x - c.Left.x, wy = c.Right.y - c.Left.y;
    const float width = std::sqrt(wx * wx + wy * wy);
    // A cross-section of no width has no sides.
    if (!(width > 0.0f))
        return 0.0f;
    // On the centre line along Forward the side counts as right.
    const float side = c.Forward.x * dy - dx * c.Forward.y < 0.0f ? -1.0f : 1.0f;
    return 2.0f * side * std::sqrt(dx * dx + dy * dy) / width;
}

// Returns the signed radius of the circle through the three points, not its centre, and 0 when
// they are nearly in line. The centre is where the perpendicular bisectors of the two chords meet.
// For (0,0), (1,1), (2,0) det is 2, t is 0.5, the centre is (1,0) and the result is 1.
float AIVehicle::CalculateCircleCenter(const bVector2 &P1, const bVector2 &P2, const bVector2 &P3) {
    const float ux = P2.x - P1.x, uy = P2.y - P1.y;
    const float vx = P3.x - P2.x, vy = P3.y - P2.y;
    const float m1x = P1.x + ux * 0.5f, m1y = P1.y + uy * 0.5f;
    const float m2x = P2.x + vx * 0.5f, m2y = P2.y + vy * 0.5f;
    const float det = uy * vx - ux * vy;
    if (std::fabs(det) <= 0.0001f)
        return 0.0f;
    const float t = ((m2x - m1x) * vx + (m2y - m1y) * vy) / det;
    // t counts in lengths of the first chord, so a centre 100 chords away or more is treated as a
    // straight road.
    if (std::fabs(t) >= 100.0f)
        return 0.0f;
    const float cx = m1x + t * uy, cy = m1y - t * ux;
    const float r = std::sqrt((P1.x - cx) * (P1.x - cx) + (P1.y - cy) * (P1.y - cy));
    // A positive t puts the centre on the right of the way from P1 to P2, so right-hand bends are
    // positive and left-hand ones negative.
    return t > 0.0f ? r : -r;
}

namespace {

bool CurvatureCentres(const driveline::gate_vector<78> &gates, bVector2 m[3]) {
    // Gate 9 is the farthest one read, so ten gates are needed. On false the array is not filled
    // in and must not be used.
    if (gates.size() <= 9)
        return false;
    for (int i = 0; i < 3; ++i) {
        const driveline::road_gate &g = gates[static_cast<std::size_t>(Tweak_RoadCurvatureGateNumbers[i])];
        // left and right are offsets along the gate's direction, so their mean gives the middle of
        // the gate.
        const float half = (g.left + g.right) * 0.5f;
        m[i] = bVector2(g.position.x + g.direction.x * half, g.position.y + g.direction.y * half);
    }
    return true;
}

} // namespace

// The result is a signed radius, so a larger value means a gentler bend. 0 stands for a straight
// road as well as for too few gates.
float AIVehicle::GetRoadCurvature() const {
    bVector2 m[3];
    return CurvatureCentres(mDriveGates, m) ? CalculateCircleCenter(m[0], m[1], m[2]) : 0.0f;
}

float AIVehicle::GetCornerAngle() const {
    bVector2 m[3];
    if (!CurvatureCentres(mDriveGates, m))
        return 0.0f;
    const float r = CalculateCircleCenter(m[0], m[1], m[2]);
    const float cx = m[1].x - m[0].x, cy = m[1].y - m[0].y;
    const float chord = std::sqrt(cx * cx + cy * cy);
    if (r <= 0.0001f || chord <= 0.0001f)
        return 0.0f;
    return 2.0f * std::atan2(r, chord);
}

// Half the speed, but no less than the body's z dimension plus 7.5 and no more than 15. With a
// dimension of 2 the distance is 9.5 at a speed of 10, 12 at 24, and 15 from a speed of 30 on.
float AIVehicle::GetLookAhead() const {
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    if (!body)
        return 0.0f;
    const float a = body->GetDimension().z + 7.5f, b = 0.5f * body->GetSpeedXZ();
    const float m = a > b ? a : b;
    return m < 15.0f ? m : 15.0f;
}

float AIVehicle::GetPathDistanceRemaining() {
    if (!mDriveToNav)
        return 0.0f;
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    const UMath::Vector3 p = body ? body->GetPosition() : UMath::Vector3::kZero;
    const float d = mDriveToNav->GetPathDistanceRemaining(true);
    // The path is measured from the navigator, so the gap between car and navigator, taken along
    // the navigator's direction, is added on.
    if (d != 0.0f)
        return d + Dot(Sub(mDriveToNav->GetPosition(), p), Unit(mDriveToNav->GetForwardVector()));
    // With no path distance left, a target near the cookie trail is measured directly along its
    // own direction. Once the car has passed it the distance is 0, not negative.
    if (mTarget && mTarget->IsValid() && mDriveToNav->IsPointInCookieTrail(mTarget->GetPosition(), 30.0f)) {
        const float along = Dot(Sub(mTarget->GetPosition(), p), Unit(mTarget->GetDirection()));
        return along > 0.0f ? along : 0.0f;
    }
    return 0.0f;
}

// The factor grows with slip and with a slippery surface under wheel 0. A slip angle of 0.25 with
// a power of 1 gives 1.5, and a grip of 0.75 raises that to 2. Without suspension or vehicle, or
// when rolling backwards, the result is 0.
float AIVehicle::GetOverSteerCorrection(float) const {
    if (!mISuspension || !mVehicle || mVehicle->GetSpeed() < 0.0f)
        return 0.0f;
    float correction = 1.0f + std::pow(2.0f * std::fabs(mVehicle->GetSlipAngle()), mSteerCorrectionPower);
    const SimSurface &surface = mISuspension->GetWheelRoadSurface(0);
    const float grip = surface.LATERAL_GRIP();
    if (grip > 0.0f)
        correction /= grip;
    return correction;
}

// Flips the gear between first and reverse and starts the timer that UpdateReverseOverride runs
// down. Without a transmission the timer is not started either.
void AIVehicle::SetReverseOverride(float time) {
    if (!mITransmission)
        return;
    mReverseOverrideTimer = time;
    mITransmission->Shift(mITransmission->IsReversing() ? G_FIRST : G_REVERSE);
}

void AIVehicle::UpdateReverseOverride(float dT) {
    if (!(mReverseOverrideTimer > 0.0f))
        return;
    mReverseOverrideTimer -= dT;
    // Runs once, on the tick the timer expires, because the zero written here stops later calls at
    // the top. A car already out of reverse keeps its gear.
    if (mReverseOverrideTimer <= 0.0f) {
        mReverseOverrideTimer = 0.0f;
        mSteeringBehind = false;
        if (mITransmission && mITransmission->IsReversing())
            mITransmission->Shift(G_FIRST);
    }
}

// Ends the override without shifting, so the car stays in whatever gear it has.
void AIVehicle::ClearReverseOverride() {
    mReversingSpeed = false;
    mReverseOverrideTimer = 0.0f;
    mSteeringBehind = false;
}

bool AIVehicle::IsOnHighway() const {
    if (!mCollisionBody)
        return false;
    const UMath::Vector3 &p = mCollisionBody->GetPosition();
    // The track path zones use a flat system turned against the world's: world x 100 and z 20
    // become (20, -100).
    const bVector2 point(p.z, -p.x);
    return TheTrackPathManager.FindZone(&point, TRACK_PATH_ZONE_HIGHWAY, nullptr) != nullptr;
}

bool AIVehicle::IsCopVehicle() const {
    return mVehicle && mVehicle->GetDriverClass() == DRIVER_COP;
}

// The object owns the attributes, so the old set is deleted before a new one is made. The
// collection depends on the race mode at the time of the call; a later change of mode has no
// effect until this is called again.
void AIVehicle::SetAggressionLevel(GRace::AI_AggressionLevel level) {
    mAggressionLevel = level;
    delete mAggressionAttributes;
    mAggressionAttributes = new Attrib::Gen::aggression(
        LevelCollection(Attrib::Gen::aggression::ClassKey(), aggressionKeylist, static_cast<int>(level)));
}

// Follows the same ownership and timing rules as SetAggressionLevel.
void AIVehicle::SetMistakeLevel(GRace::AI_MistakeLevel level) {
    mMistakeLevel = level;
    delete mMistakesAttributes;
    mMistakesAttributes = new Attrib::Gen::mistakes(
        LevelCollection(Attrib::Gen::mistakes::ClassKey(), mistakesKeylist, static_cast<int>(level)));
}

// Fits a circle through the gate and one gate on either side, like CalculateCircleCenter, but
// returns the inverse of the radius: a bend of radius 50 gives 0.02 to the right and -0.02 to the
// left. The first and last gates lack a neighbour and give 0.
float AIVehicle::GetGateCurvature(unsigned int idx, float maximumCurvatureRadius) const {
    const std::size_t count = mDriveGates.size();
    if (idx == 0 || idx + 1 >= count)
        return 0.0f;
    const std::size_t idx1 = idx < 5 ? 0 : idx - 4;
    const std::size_t idx2 = idx < count - 4 ? idx + 4 : count - 1;
    typedef driveline::math::vector_2<float> vec2;
    const vec2 p1 = mDriveGates[idx1].position, p2 = mDriveGates[idx].position,
               p3 = mDriveGates[idx2].position;
    vec2 d1 = p2 - p1, d2 = p3 - p2;
    const vec2 s1 = p1 + d1 * 0.5f, s2 = p2 + d2 * 0.5f;
    const float l1 = std::sqrt(d1.len2()), l2 = std::sqrt(d2.len2());
    // Gates on the same spot leave a zero vector, which makes den 0 and ends in the straight-road
    // answer below.
    if (l1 > 1.1920929e-7f)
        d1 /= l1;
    if (l2 > 1.1920929e-7f)
        d2 /= l2;
    // Both directions have unit length here, so this is the sine of the turn between them.
    const float den = d1.y * d2.x - d1.x * d2.y;
    if (std::fabs(den) <= 1e-4f)
        return 0.0f;
    const float t = ((s2.x - s1.x) * d2.x + (s2.y - s1.y) * d2.y) / den;
    // With unit directions t is a true distance, from the middle of the first chord to the centre,
    // and so can be compared with the limit. Written with a negation, the test also turns away a
    // value that is not a number.
    if (!(std::fabs(t) < maximumCurvatureRadius))
        return 0.0f;
    const vec2 c(s1.x + t * d1.y, s1.y - t * d1.x);
    const float r = std::sqrt((p1 - c).len2());
    if (!(r > 0.0f))
        return 0.0f;
    return t > 0.0f ? 1.0f / r : -1.0f / r;
}

// Picks a point across the gate between its centre and its best line, by skill. A skill of 0 gives
// the centre, 1 the best line less its margin, and a negative skill the mirrored side.
bool AIVehicle::GetDriftLinePoint(unsigned int gate_index, float skill_level, float margin,
                                  UMath::Vector3 &line_pos) {
    const driveline::gate_vector<78> &gates = *GetGateVector();
    if (gate_index >= gates.size())
        return false;
    const driveline::road_gate &g = gates[gate_index];
    const float s = Clamp(skill_level, -1.0f, 1.0f);
    const float centerLine = (g.left + g.right) * 0.5f;
    const float centerRoad = (g.leftborder + g.rightborder) * 0.5f;
    float bestLine = g.bestline;
    float l = centerLine;
    // Only where the gate's middle lies within 0.5 of the road's middle does the best line count;
    // elsewhere the point is the gate's own centre.
    if (std::fabs(centerLine - centerRoad) < 0.5f) {
        const float width = std::fabs(g.left - g.right);
        // The margin is applied in proportion to the distance from the centre: in full at the
        // edge, not at all in the middle. With edges at -6 and 6, a best line of 3 and a margin of
        // 2, the scale is 0.25 and the line moves in by 1 to 2; a skill of 0.5 then gives 1.
        const float marginScale = width > 0.0f ? std::fabs(bestLine - centerLine) / width : 0.0f;
        if (bestLine > centerLine)
            bestLine -= 2.0f * marginScale * margin;
        else
            bestLine += 2.0f * marginScale * margin;
        l = centerLine + s * (bestLine - centerLine);
    }
    line_pos = UMath::Vector3(g.position.x + l * g.direction.x, g.height, g.position.y + l * g.direction.y);
    return true;
}

// Needs the following gate as well, so the last gate yields false although line_pos has already
// been written.
bool AIVehicle::GetDriftLine(unsigned int gate_index, float skill_level, float margin,
                             UMath::Vector3 &line_pos, UMath::Vector3 &direction) {
    if (!GetDriftLinePoint(gate_index, skill_level, margin, line_pos))
        return false;
    if (!GetDriftLinePoint(gate_index + 1, skill_level, margin, direction))
        return false;
    // Until here direction held the next gate's point. The result is the step between the two
    // points and is not normalized.
    direction = Sub(direction, line_pos);
    return true;
}
