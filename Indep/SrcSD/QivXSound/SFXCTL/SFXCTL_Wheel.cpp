/*
 * Collects the state of the car's four wheels for other sounds to read: contact points, surfaces,
 * ground contact, load and slip. UpdateParams refreshes the positions and surfaces first, then
 * derives the rest from the car state's mWheel array. The static helpers turn load and slip into
 * mixer-scale numbers: LoadFactor's result weights both slip functions. The surfaces are kept in
 * current and previous sets, so a reader can notice a change between two updates.
 */
#include "QivXSound/SFXCTL/SFXCTL_Wheel.hpp"

#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "QivXSound/QivX_CarState.hpp"

#include <cmath>
#include <new>

float gfTireOffsetDist = 3.0f;
float gfTireFwdOffsetDist = 3.0f;
float gfTireBackOffsetDist = 2.0f;

// Pins the key hash to known values, so a change in the hash stops the build instead of making
// lookups fail at run time.
static_assert(Attrib::StringToKeyConst("RollFX_ID") == 0xC0DC1031u);
static_assert(Attrib::StringToKeyConst("RumbleFX_ID") == 0xAD5769A4u);

SndBase *SndTypes::CreateSFXCTL_Wheel(unsigned allocator) {
    return new ("SFXCTL_Wheel", allocator == HIGH_ALLOCATOR)::SFXCTL_Wheel();
}

namespace {

constexpr float kSmall = 1e-6f;

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// A share of the way from lo to hi, 0 when the range is empty.
float Ramp(float v, float lo, float range) {
    // The third argument is the width, not the upper end: Ramp(3, 1, 4) is 0.5. The test also
    // prevents a division by zero.
    return range > kSmall ? Clamp((v - lo) / range, 0.0f, 1.0f) : 0.0f;
}

// All callers get the same static object, and the next call changes what an earlier reference
// shows. Copy the surface before asking for another.
const SimSurface &NamedSurface(Attrib::Key key) {
    // Looked up each time: the database may be reloaded between races.
    static SimSurface s(static_cast<const Attrib::Collection *>(nullptr));
    s.Change(Attrib::FindCollection(SimSurface::ClassKey(), key));
    return s;
}

bVector3 Scaled(const bVector3 &v, float k) {
    return bVector3(v.x * k, v.y * k, v.z * k);
}

// The tyre is gone; a punctured or bent wheel still rolls on the road.
bool IsBlown(const Sound::Wheel &w) {
    return w.mBlownState == Sound::SFX_TIRE_BLOWN;
}

} // namespace

int GetRollFXID(const SimSurface &surface) {
    return surface.RollFX_ID();
}

int GetRumbleFXID(const SimSurface &surface) {
    return surface.RumbleFX_ID();
}

SFXCTL_Wheel::SFXCTL_Wheel()
    : LeftSideTerrain(SimSurface::kNull), RightSideTerrain(SimSurface::kNull),
      FrontLeftTerrain(SimSurface::kNull), FrontRightTerrain(SimSurface::kNull),
      RearLeftTerrain(SimSurface::kNull), RearRightTerrain(SimSurface::kNull),
      PrevLeftSideTerrain(SimSurface::kNull), PrevRightSideTerrain(SimSurface::kNull),
      PrevFrontLeftTerrain(SimSurface::kNull), PrevFrontRightTerrain(SimSurface::kNull),
      PrevRearLeftTerrain(SimSurface::kNull), PrevRearRightTerrain(SimSurface::kNull) {}

// A terrain field added to the class has to join this list, or it will keep its old surface
// through InitSFX.
void SFXCTL_Wheel::SetAllSurfaces(const SimSurface &s) {
    for (SimSurface *t :
         {&LeftSideTerrain, &RightSideTerrain, &FrontLeftTerrain, &FrontRightTerrain, &RearLeftTerrain,
          &RearRightTerrain, &PrevLeftSideTerrain, &PrevRightSideTerrain, &PrevFrontLeftTerrain,
          &PrevFrontRightTerrain, &PrevRearLeftTerrain, &PrevRearRightTerrain})
        *t = s;
}

void SFXCTL_Wheel::InitSFX() {
    SFXCTL::InitSFX();
    SetAllSurfaces(SimSurface::kNull);
    const QivX_CarState *car = GetPhysCar();
    // Without a car or its attributes mVehicleMass keeps the value it had, at first 1000. The mass
    // is not in the pvehicle record itself but in the vehicle record it refers to.
    if (car && car->GetAttributes()) {
        const Attrib::Gen::pvehicle p(car->GetAttributes()->GetConstCollection(), 0);
        const Attrib::Gen::vehicle v(p.vehicle(0), 0);
        mVehicleMass = v.MASS();
    }
}

// Returns a pointer into this object, so the position behind it changes with the next
// UpdateParams. In mode 2 any side other than 0 means the right front tyre.
bVector3 *SFXCTL_Wheel::GetWheelPos(int side, int mode) {
    if (mode == 1)
        return &mCarPos;
    if (mode == 2)
        return side == 0 ? &v3NewPosLeftFront : &v3NewPosRightFront;
    switch (side) {
    case 0:
        return &v3NewPosLeftFront;
    case 1:
        return &v3NewPosRightFront;
    case 2:
        return &v3NewPosLeftRear;
    default:
        return &v3NewPosRightRear;
    }
}

void SFXCTL_Wheel::GenerateWheelPosition() {
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return;
    const bVector3 &fwd = *car->GetForwardVector();
    const bVector3 &lat = *car->GetLeftVector();
    const bVector3 &pos = *car->GetPosition();
    mCarPos = pos;
    // The contact points are estimated from the car's centre with the same distances for every
    // car. For a car at the origin with forward +x and left +y, the left front is (3, 3, 0) and
    // the right rear (-2, -3, 0).
    const bVector3 side = Scaled(lat, gfTireOffsetDist);
    const bVector3 ahead = Scaled(fwd, gfTireFwdOffsetDist);
    const bVector3 behind = Scaled(fwd, gfTireBackOffsetDist);
    const bVector3 left(pos.x + side.x, pos.y + side.y, pos.z + side.z);
    const bVector3 right(pos.x - side.x, pos.y - side.y, pos.z - side.z);
    v3NewPosLeftFront = bVector3(left.x + ahead.x, left.y + ahead.y, left.z + ahead.z);
    v3NewPosLeftRear = bVector3(left.x - behind.x, left.y - behind.y, left.z - behind.z);
    v3NewPosRightFront = bVector3(right.x + ahead.x, right.y + ahead.y, right.z + ahead.z);
    v3NewPosRightRear = bVector3(right.x - behind.x, right.y - behind.y, right.z - behind.z);
}

void SFXCTL_Wheel::GenerateTerrainTypes() {
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return;
    const Sound::Wheel *w = car->mWheel;
    const SimSurface &fl = w[Sound::QivX4WD_FL].mTerrainType;
    const SimSurface &fr = w[Sound::QivX4WD_FR].mTerrainType;
    const SimSurface &rr = w[Sound::QivX4WD_RR].mTerrainType;
    const SimSurface &rl = w[Sound::QivX4WD_RL].mTerrainType;
    // A side is on one surface only when both its wheels are.
    const SimSurface right(fr.GetConstCollection() == rr.GetConstCollection() ? fr : RightSideTerrain);
    const SimSurface left(fl.GetConstCollection() == rl.GetConstCollection() ? fl : LeftSideTerrain);

    // The previous set has to be saved before the current one is assigned; otherwise both would be
    // equal and no change could be seen.
    PrevLeftSideTerrain = LeftSideTerrain;
    PrevRightSideTerrain = RightSideTerrain;
    PrevFrontLeftTerrain = FrontLeftTerrain;
    PrevFrontRightTerrain = FrontRightTerrain;
    PrevRearLeftTerrain = RearLeftTerrain;
    PrevRearRightTerrain = RearRightTerrain;

    const SimSurface &blown = NamedSurface(Attrib::StringToKeyConst("blown_tire"));
    const bool bfl = IsBlown(w[Sound::QivX4WD_FL]), bfr = IsBlown(w[Sound::QivX4WD_FR]);
    const bool brr = IsBlown(w[Sound::QivX4WD_RR]), brl = IsBlown(w[Sound::QivX4WD_RL]);
    FrontLeftTerrain = bfl ? blown : fl;
    FrontRightTerrain = bfr ? blown : fr;
    RearRightTerrain = brr ? blown : rr;
    RearLeftTerrain = brl ? blown : rl;
    // One blown tyre is enough to turn its whole side into the blown surface, whatever the other
    // wheel rolls on.
    LeftSideTerrain = bfl || brl ? blown : left;
    RightSideTerrain = bfr || brr ? blown : right;

    const SimSurface concrete(
        Attrib::FindCollection(SimSurface::ClassKey(), Attrib::StringToKeyConst("concrete")));
    // Tests the wheels' own surfaces and not the blown substitutes, so a blown tyre on concrete
    // still counts as on concrete.
    const int leftOn = (fl.IsTypeOf(concrete) ? 1 : 0) + (rl.IsTypeOf(concrete) ? 1 : 0);
    const int rightOn = (fr.IsTypeOf(concrete) ? 1 : 0) + (rr.IsTypeOf(concrete) ? 1 : 0);
    // A side with only one wheel on concrete reports 0; there is no value in between.
    SetDMIX_Input(eCTLOUT_ON_PAVEMENT_LEFT, leftOn == 2 ? 32767 : 0);
    SetDMIX_Input(eCTLOUT_ON_PAVEMENT_RIGHT, rightOn == 2 ? 32767 : 0);
}

float SFXCTL_Wheel::LoadFactor(float load, float total) {
    // Rises from 0 at 5% of the total load to 1 at 50%. An evenly loaded wheel carries 25% and
    // gets 0.2 / 0.45, about 0.44. A total of 0 makes the range empty and gives 0.
    return Ramp(load, 0.05f * total, 0.5f * total - 0.05f * total);
}

float SFXCTL_Wheel::LongitudinalSlip(float slipRatio, float tolerated, float f) {
    const float s = Clamp(slipRatio, -5.0f, 5.0f);
    const float tol = Clamp(tolerated, -5.0f, 5.0f);
    // Negative slip gives a negative result, weighted by load. With a ratio of -0.6, a tolerance
    // of 0.2 and f 0.5, the ramp is 0.5 and the result about -8192.
    if (s < 0.0f)
        return -Ramp(std::fabs(s), tol, 1.0f - tol) * f * 32767.0f;
    // Positive slip ignores the load and starts above 8192 as soon as the tolerance is passed,
    // reaching 14335.75 at a ratio of 5. A ratio of 2.6 with tolerance 0.2 gives 11263.875.
    const float x = Ramp(std::fabs(s), tol, 5.0f - tol);
    return x > 0.0f ? x * 6143.75f + 8192.0f : 0.0f;
}

float SFXCTL_Wheel::LateralSlip(float slipAngle, float low, float high, float f) {
    constexpr float kDegrees = 57.29578f;
    const float a = std::fabs(slipAngle * kDegrees);
    const float lo = std::fabs(low * kDegrees);
    const float hi = std::fabs(high * kDegrees);
    if (a < lo)
        return 0.0f;
    if (a < hi) {
        const float y = Ramp(a, lo, hi - lo);
        // The load bends the curve as well as scaling it: f 0.5 makes the exponent 1, a straight
        // line. With limits of 10 and 20 degrees, a slip of 15 then gives 0.5 * 0.5 * 8192 = 2048.
        // At f 1 the exponent is 0 and the value is 8192 throughout.
        return std::pow(y, 2.0f * (1.0f - f)) * f * 8192.0f;
    }
    // Past the upper limit the load no longer matters. The value climbs from 8192 to 32767 at 90
    // degrees: with a limit of 20, a slip of 55 gives 20479.5.
    return (a - hi) / (90.0f - hi) * 24575.0f + 8192.0f;
}

void SFXCTL_Wheel::UpdateParams(float dt) {
    SFXCTL::UpdateParams(dt);
    // Both steps check for the car themselves, so they may run before the test below.
    GenerateWheelPosition();
    GenerateTerrainTypes();
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return;
    const Sound::Wheel *w = car->mWheel;
    FLSideTouchingGround = w[Sound::QivX4WD_FL].mWheelOnGround != 0;
    FRSideTouchingGround = w[Sound::QivX4WD_FR].mWheelOnGround != 0;
    RRSideTouchingGround = w[Sound::QivX4WD_RR].mWheelOnGround != 0;
    RLSideTouchingGround = w[Sound::QivX4WD_RL].mWheelOnGround != 0;
    // A side counts as touching only while both its wheels do; one lifted wheel clears it.
    LeftSideTouchingGround = FLSideTouchingGround && RLSideTouchingGround;
    RightSideTouchingGround = FRSideTouchingGround && RRSideTouchingGround;

    // The sum must be complete before the next loop, because each wheel's factor depends on its
    // share of the whole.
    float total = 0.0f;
    for (int i = 0; i < 4; ++i)
        total += w[i].mLoad;
    for (int i = 0; i < 4; ++i) {
        const float f = LoadFactor(w[i].mLoad, total);
        mLonSlip[i] = LongitudinalSlip(w[i].mSlipRatio, w[i].mToleratedSlipRatio, f);
        mLatSlip[i] = LateralSlip(w[i].mSlipAngle, w[i].mEdgeOfControlSlipAngleLow,
                                  w[i].mEdgeOfControlSlipAngleHigh, f);
        m_fLoad[i] = w[i].mLoad;
    }
    for (int i = 0; i < 4; ++i) {
        // No load at all: no wheel carries a share.
        mLoadDistribution[i] = total > 0.0f ? m_fLoad[i] / total * 100.0f : 0.0f;
        // The spring compression is passed on unscaled, unlike the load share, which is a
        // percentage: 3000 out of 12000 gives 25.
        mCompression[i] = w[i].mSpringComp;
    }
}
