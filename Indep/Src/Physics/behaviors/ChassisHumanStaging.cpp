// The staging of drag races: the player chassis holds the car at its start
// spot, rates the revs against a target window into a launch boost, swings a
// rear-driven car's tail while the revs are off, and puts the car back on
// its spot, along the strip, when staging ends.

#include <algorithm>
#include <cmath>

#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/behaviors/ChassisHuman.hpp"
#include "UMath/UVector3.hpp"
#include "World/common/WCollisionMgr.hpp"

namespace {

constexpr float kDegrees = 57.2958f;

UVector3 Row(const UMath::Vector4 &r) {
    return UVector3(r.x, r.y, r.z);
}

UVector3 Unit(const UVector3 &v) {
    const float m = v.Magnitude();
    return m > 0.0f ? v * (1.0f / m) : v;
}

UMath::Vector4 Direction(const UVector3 &v) {
    return UMath::Vector4(v.x, v.y, v.z, 0.0f);
}

// Every height query of the player chassis asks the same way.
bool RoadHeight(const UMath::Vector3 &at, float &height, UMath::Vector3 *normal) {
    WCollisionMgr mgr(0);
    mgr.fPrimitiveMask = 3;
    return mgr.GetWorldHeightAtPointRigorous(at, height, normal);
}

UVector3 OnRoad(UVector3 p) {
    float h = 0.0f;
    if (RoadHeight(UVector3(p.x, p.y + 1.0f, p.z), h, nullptr))
        p.y = h;
    return p;
}

// The two offsets are averaged and stepped along the gate's direction: -4 and 6 put the centre 1
// from the position. The flat y becomes world z and the height is zero.
UVector3 GateCentre(const driveline::road_gate &g) {
    const float half = (g.left + g.right) / 2.0f;
    return UVector3(g.position.x + g.direction.x * half, 0.0f, g.position.y + g.direction.y * half);
}

} // namespace

void ChassisHuman::DoStagingSquat(const Chassis::State &state) {
    const UVector3 p(mRB->GetPosition());
    const UMath::Vector3 &d = mRB->GetDimension();
    const UVector3 fwd = state.GetForwardVector();
    const UVector3 up = state.GetUpVector();
    const float half = mHuman.wheelBase * 0.5f;
    const UVector3 q = p - fwd * half;
    float h = 0.0f;
    if (!RoadHeight(q, h, nullptr))
        return;
    // The road height is taken half a wheelbase behind the centre, lifted along up, then carried
    // forward again. On level road at 10, with 0.5 for the dimension, 0.3 ride height and 0.1
    // compression, the body sits at 10.7.
    UVector3 n =
        UVector3(q.x, h, q.z) + up * (d.y + GetRideHeight(2) - mForceCompressionValue[2]) + fwd * half;
    // Only the height may change: the tilted up and forward vectors would otherwise shift the car
    // along the road too.
    n.x = p.x;
    n.z = p.z;
    mRB->SetPosition(n);
}

void ChassisHuman::DoStaging(float dT) {
    // Captures the start once per staging; DoStagingRelease clears the flag, so the next staging
    // captures again. Later ticks turn this stored pose, so swings do not add up.
    if (!mDragStgHasPreStagingAngle) {
        mDragStgHasRPMReturnedToIdle = false;
        mDragStgHasRPMBeenPositive = false;
        mDragStgSecondsSinceRPMReturnedToIdle = 0.0f;
        // Without a road under the car the axes stay zero and the car is not
        // swung: normalising zero road axes would give no pose at all.
        mDragStagingRoadTangent = mDragStagingRoadRight = UMath::Vector3(0.0f, 0.0f, 0.0f);
        WRoadNav *nav = mVehicleAI ? mVehicleAI->GetDriveToNav() : nullptr;
        if (const NavCookie *cookie = nav ? nav->GetCookie(0) : nullptr) {
            const UVector3 C(cookie->Centre);
            const UVector3 A =
                OnRoad(C + UVector3(nav->GetForwardVector().x, 0.0f, nav->GetForwardVector().z));
            const UVector3 B = OnRoad(UVector3(cookie->Right.x, C.y, cookie->Right.y));
            mDragStagingRoadTangent = Unit(A - C);
            mDragStagingRoadRight = Unit(B - C);
        }
        GetIOwner()->GetTransform(mDragStagingStartTransform);
        mDragStgHasPreStagingAngle = true;
    }
    const UMath::Vector3 window = Physics::Info::GetCurrentBoostWindow(mVehicleInfo, mDragBoost);
    const float w = window.x, c = window.y;
    // With no engine all three are zero, so the test for 200 above the minimum fails and nothing
    // is rated.
    const float min = mEngine ? mEngine->GetMinRPM() : 0.0f;
    const float max = mEngine ? mEngine->GetMaxRPM() : 0.0f;
    const float rpm = mEngine ? mEngine->GetRPM() : 0.0f;
    if (!mDragStgHasRPMReturnedToIdle) {
        if (rpm > min + 200.0f) {
            // The window is a share of the rev range: width 0.1 and centre 0.6 between 1000 and
            // 9000 rpm give 5400 to 6200.
            const float low = (c - w / 2.0f) * (max - min) + min;
            const float high = (c + w / 2.0f) * (max - min) + min;
            if (low <= rpm && rpm <= high) {
                // The steps count per tick: an empty boost fills after 118 ticks inside the
                // window, and a full one takes about 500 outside it to drain.
                mDragBoost = std::clamp(mDragBoost + 0.0085f, 0.0f, 1.0f);
                mDragStagingAngle -= mDragStagingAngle * 2.0f * dT;
            } else {
                mDragBoost = std::clamp(mDragBoost - 0.002f, 0.0f, 1.0f);
                const float target = rpm > high ? 5.0f : -5.0f;
                mDragStagingAngle += (target - mDragStagingAngle) * 2.0f * dT;
            }
            mDragStgHasRPMBeenPositive = true;
        } else if (mDragStgHasRPMBeenPositive) {
            // The timer is not reset when the revs rise again, so shorter spells near idle add up
            // to the two seconds that end the rating.
            if (mDragStgSecondsSinceRPMReturnedToIdle < 2.0f)
                mDragStgSecondsSinceRPMReturnedToIdle += dT;
            else
                mDragStgHasRPMReturnedToIdle = true;
        }
    }
    // Any drive to the front axle ends it here: such a car is rated but not swung.
    if (mTranyInfo.TORQUE_SPLIT() > 0.0f)
        return;
    const UVector3 cross = UVector3(mDragStagingRoadTangent).Cross(mDragStagingRoadRight);
    // The cross product is zero when no road axes were captured or they are parallel, which leaves
    // no axis to turn about.
    if (!(cross.Magnitude() > 0.0f))
        return;
    const UVector3 axis = Unit(cross);
    const float a = mDragStagingAngle / kDegrees;
    const float s = std::sin(a / 2.0f);
    UMath::Matrix4 R;
    UMath::QuaternionToMatrix4(UMath::Vector4(axis.x * s, axis.y * s, axis.z * s, std::cos(a / 2.0f)), R);
    const UVector3 pivot = (UVector3(GetWheelCenterPos(0)) + GetWheelCenterPos(1)) * 0.5f;
    UMath::Matrix4 M = mDragStagingStartTransform;
    // The midpoint of the front wheels is moved to the origin for the turn and back afterwards, so
    // the nose stays and the tail swings.
    M.v3 = UMath::Vector4(M.v3.x - pivot.x, M.v3.y - pivot.y, M.v3.z - pivot.z, M.v3.w);
    UMath::Matrix4 turned;
    UMath::Mult(M, R, turned);
    turned.v3 =
        UMath::Vector4(turned.v3.x + pivot.x, turned.v3.y + pivot.y, turned.v3.z + pivot.z, turned.v3.w);
    mRB->PlaceObject(turned, Row(turned.v3));
    mRB->SetAngularVelocity(UMath::Vector3(0.0f, 0.0f, 0.0f));
}

// Runs once, on the first tick after staging, because it clears the flag that OnTaskSimulate
// tests.
void ChassisHuman::DoStagingRelease() {
    UMath::Matrix4 M = mDragStagingStartTransform;
    const driveline::gate_vector<78> *gates = mVehicleAI ? mVehicleAI->GetGateVector() : nullptr;
    if (gates && !gates->empty()) {
        const driveline::road_gate &first = (*gates)[0];
        const driveline::road_gate &last = (*gates)[gates->size() - 1];
        UVector3 d = GateCentre(last) - GateCentre(first);
        if (d.Magnitude() > 1.19209e-07f)
            d = Unit(d);
        const UVector3 f(d.x, 0.0f, d.z);
        const UVector3 up = Row(M.v1);
        // Crossing twice keeps the stored up vector and makes forward perpendicular to it, so a
        // start spot on a slope keeps its tilt.
        const UVector3 right = Unit(up.Cross(f));
        const UVector3 forward = Unit(right.Cross(up));
        M.v0 = Direction(right);
        M.v2 = Direction(forward);
    }
    mRB->PlaceObject(M, Row(M.v3));
    mDragStgHasPreStagingAngle = false;
}
