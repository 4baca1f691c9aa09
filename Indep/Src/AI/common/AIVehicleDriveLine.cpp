// The AI car's drive gates: kept in step with its navigator's cookie trail,
// the racing lines laid on them, the window the optimiser works on, the
// speed plan, the road's cross slope under each gate, the rebuild when the
// car has left its path, and the curve and braking cues read from them.
#include <cmath>

#include "AI/DriveLine/DriveLineOptimizer.hpp"
#include "AI/DriveLine/DriveLineSpeed.hpp"
#include "AI/DriveLine/DriveLineSync.hpp"
#include "AI/common/AIRegistration.hpp"
#include "AI/common/AIVehicle.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Physics/AbsolutePerformance.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "World/common/WWorldPos.hpp"

namespace {

// Gate maths runs on the ground plane: x is world x and y is world z. Height is carried
// separately.
typedef driveline::math::vector_2<float> vec2;

// A NaN fails both comparisons and comes back unchanged, so this does not clean up bad input.
float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
float HorizontalDistance(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
const GRaceParameters *RaceParameters() {
    return GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
}
// Gives -1 without a race, so callers can pass the result to InRange and need no null test of
// their own.
int RaceType() {
    const GRaceParameters *parms = RaceParameters();
    return parms ? static_cast<int>(parms->GetRaceType()) : -1;
}
// The upper bound is excluded, which is why the wheelie test in UpdateNavPos passes its last type
// plus 1.
bool InRange(int type, int lo, int hi) {
    return type >= lo && type < hi;
}
// The line fraction of a gate's drive line, when its lines are apart.
bool LineFraction(const driveline::road_gate &g, float &f) {
    // The span keeps its sign. The negated test also turns away NaN, and f is left untouched on
    // failure, so a caller's default survives.
    const float span = g.rightline - g.leftline;
    if (!(std::fabs(span) > 1e-5f))
        return false;
    // With leftline -4, rightline 4 and cross 2 this is 6 / 8 = 0.75. A crossing outside the lines
    // is pulled to 0 or 1.
    f = Clamp((g.cross - g.leftline) / span, 0.0f, 1.0f);
    return true;
}

// One static vector, so UpdateGateLine can pass a reference to an empty line without binding to a
// temporary.
const WRaceLinePointVector &EmptyLine() {
    static const WRaceLinePointVector empty;
    return empty;
}

// Seconds of nitrous left: the share left times the system's capacity.
float NitrousTime(const IVehicle *vehicle, const IEngine *engine) {
    if (!engine)
        return 0.0f;
    const Attrib::Gen::vehicle car(AIVehicle::VehicleCollection(vehicle));
    const Attrib::Collection *nosCollection = nullptr;
    if (car.GetLayoutPointer())
        if (const void *p = car.GetAttributePointer(Attrib::StringToKey("NOS"), 0))
            nosCollection = static_cast<const Attrib::RefSpec *>(p)->GetCollection();
    const Attrib::Gen::nos nos(nosCollection);
    // A car with no nitrous record counts as capacity 0, so the result is 0 and not an error.
    const float capacity = nos.GetLayoutPointer() ? nos.NOS_CAPACITY() : 0.0f;
    return engine->GetNOSCapacity() * capacity;
}

} // namespace

// Follows the first vehicle reference of the car's attributes and gives null if a step is missing.
// NitrousTime and GetMaxGs pass that on to the attribute wrapper and then test its layout pointer.
const Attrib::Collection *AIVehicle::VehicleCollection(const IVehicle *vehicle) {
    if (!vehicle)
        return nullptr;
    const Attrib::Gen::pvehicle &pv = vehicle->GetVehicleAttributes();
    const void *p = pv.GetAttributePointer(Attrib::Gen::pvehicle::vehicle_Key(), 0);
    return p ? static_cast<const Attrib::RefSpec *>(p)->GetCollection() : nullptr;
}

// Intersects the perpendicular bisectors of P1-P2 and P2-P3. The sign of the returned radius tells
// the side of the bend, and 0 means no usable circle, in which case Center is not written. For
// (0,0), (0,10), (10,10) the midpoints are (0,5) and (5,10), t is 5, the centre is (5,5) and the
// radius is +7.07.
float CalculateCircleCenter(const vec2 &P1, const vec2 &P2, const vec2 &P3, vec2 &Center) {
    vec2 d1 = P2 - P1, d2 = P3 - P2;
    const float l1 = std::sqrt(d1.len2()), l2 = std::sqrt(d2.len2());
    // Coinciding points would divide by zero. Left undivided, the tiny vector makes den tiny too,
    // and the function returns 0 below.
    if (l1 > 1.1920929e-7f)
        d1 /= l1;
    if (l2 > 1.1920929e-7f)
        d2 /= l2;
    const vec2 s1 = P1 + (P2 - P1) * 0.5f, s2 = P2 + (P3 - P2) * 0.5f;
    // With unit chords this is the sine of the angle between them, so a value near 0 means the
    // points lie on one line.
    const float den = d1.y * d2.x - d1.x * d2.y;
    if (std::fabs(den) <= 1e-4f)
        return 0.0f;
    const vec2 ds = s2 - s1;
    // Signed distance from the first midpoint to the centre along the chord's normal. From 600
    // upwards the bend counts as straight.
    const float t = (ds.x * d2.x + ds.y * d2.y) / den;
    if (std::fabs(t) >= 600.0f)
        return 0.0f;
    Center = s1 + vec2(d1.y, -d1.x) * t;
    const float r = std::sqrt((P1 - Center).len2());
    return t <= 0.0f ? -r : r;
}

// Navigation and the gates.

void AIVehicle::UpdateNavPos(float lookAheadDistance, const UMath::Vector3 &direction, float) {
    const IRigidBody *body = GetIOwner() ? GetIOwner()->GetRigidBody() : nullptr;
    if (!mDriveToNav || !body)
        return;
    // The order below matters: extend the navigator, bring the gates in step with its trail, lay
    // lines on the new gates, then optimise the near window and ease the rest.
    const UMath::Vector3 car = body->GetPosition();
    WRoadNav::Trail *trail = mDriveToNav->GetCookieTrail();
    // Adds up the path already laid ahead: car to the next cookie, the lengths of the later
    // cookies, then the newest cookie to the navigator's position.
    float dist = 0.0f;
    if (trail && !trail->IsEmpty()) {
        const int i = mDriveToNav->GetCookieIndex();
        if (i + 1 < trail->mCount) {
            dist = HorizontalDistance(car, trail->Get(i + 1).Centre);
            for (int k = i + 2; k < trail->mCount; ++k)
                dist += trail->Get(k).Length;
        }
        dist += HorizontalDistance(trail->Newest().Centre, mDriveToNav->GetPosition());
    }
    // Only the missing part is added: looking 100 ahead with 80 laid moves the navigator 20. A
    // surplus never moves it back.
    const float inc = lookAheadDistance - dist;
    if (inc > 0.0f)
        mDriveToNav->IncNavPosition(inc, direction, 0.0f, false);
    mDriveToNav->UpdateOccludedPosition(true, true);
    if (!trail)
        return;

    const int oldSize = static_cast<int>(mDriveGates.size());
    // A negative index would wrap to a huge unsigned value, so it becomes 0.
    const unsigned int skip = mDriveToNav->GetBestLineIndex() > 0 ? mDriveToNav->GetBestLineIndex() : 0;
    int newGates = 0, removedGates = 0;
    // After a reset the trail no longer continues the old gates, so they are all copied anew. The
    // old set is saved first because the copy overwrites it. newGates stays 0, so the step for
    // appended gates is skipped.
    if (mDriveToNav->GetCookieResetFlag()) {
        const driveline::gate_vector<78> saved = mDriveGates;
        driveline::copy_cookies_to_gates(mDriveGates, *trail, skip);
        mDriveToNav->ClearCookieResetFlag();
        UpdateGateLine(0, static_cast<int>(mDriveGates.size()));
        driveline::sync_old_to_new_gates(saved, mDriveGates);
    } else {
        newGates = static_cast<int>(driveline::sync_gates_to_cookies(mDriveGates, *trail, skip));
        // Worked out from the sizes: 40 old gates plus 3 new ones with 41 left means 2 were
        // dropped.
        removedGates = oldSize + newGates - static_cast<int>(mDriveGates.size());
    }
    mLineStartPoint = UMath::Vector3(car.x, mDriveToNav->GetCurrentCookie().Centre.y, car.z);
    UpdateRoadSlants();

    const int count = static_cast<int>(mDriveGates.size());
    if (newGates > 0) {
        UpdateGateLine(count - newGates, count);
        // The middle of the lines remains the choice if no gate below yields a fraction.
        float offset = 0.5f;
        // With no older gate to continue from, the car's own place between the lines is used.
        // Otherwise the nearest older gate with lines apart passes its fraction on, so the line
        // runs on without a jump.
        if (newGates == count) {
            offset = MeasureLineOffset();
        } else {
            for (int k = count - newGates - 1; k >= 0; --k)
                if (LineFraction(mDriveGates[k], offset))
                    break;
        }
        CopyLineToGates(offset, count - newGates, count, true, true);
    }

    int n = 5;
    if (count > 0) {
        const driveline::road_gate &g = mDriveGates[0];
        const float m = MeasureLineOffset();
        const vec2 line = g.at(g.leftline + m * (g.rightline - g.leftline));
        // Distance across gate 0 from the car to the measured line. The measured fraction is
        // clamped, so this grows when the car is outside the lines.
        const float e = std::fabs(g.direction.x * (car.x - line.x) + g.direction.y * (car.z - line.y));
        const float scaled = e * 5.0f;
        // A car 1.2 off gives 5 + 6 = 11 gates, and from 2 upwards 15. The comparison comes before
        // the cast so that a huge value is never converted to int.
        n = 5 + (scaled < 10.0f ? static_cast<int>(scaled) : 10);
        if (InRange(RaceType(), GRace::kRaceType_Drag_Wheelie_HeadsUp,
                    GRace::kRaceType_Drag_Wheelie_Class + 1) &&
            n < 20)
            n = 20;
    }
    // The window moves with the car: 15 gates less 2 dropped leaves 13, and it shrinks this way
    // until the wanted minimum n takes over. It is cut to the gate count last.
    const int kept = mDynamicGateCount - removedGates;
    mDynamicGateCount = n > kept ? n : kept;
    if (mDynamicGateCount > count)
        mDynamicGateCount = count;

    if (mDynamicGateCount > 0)
        OptimizeGates(mDynamicGateCount);
    if (mDynamicGateCount < count) {
        // Starts from the last optimised gate and goes back to the first one with usable lines, so
        // the gates beyond the window join on where the optimised line ends.
        for (int k = mDynamicGateCount - 1; k >= 0; --k) {
            float c;
            if (!LineFraction(mDriveGates[k], c))
                continue;
            const driveline::road_gate &g = mDriveGates[k];
            const float speed = mVehicle ? mVehicle->GetSpeed() : 0.0f;
            const float s = Clamp((speed - 8.333334f) / 13.888889f, 0.5f, 1.0f);
            // Largest change of fraction per call, smaller at low speed and between wide lines.
            // With force 0.5, speed 20 and width 4, s is 0.84 and d is 0.105.
            const float d = mTargetLineOffsetForce * s / Clamp(g.rightline - g.leftline, 1.0f, 5.0f);
            // Moves towards the target by at most d: from 0.5 towards 0.8 with d 0.105 gives
            // 0.605.
            CopyLineToGates(c + Clamp(mTargetLineOffset - c, -d, d), mDynamicGateCount, count, true, true);
            break;
        }
    }
}

// Returns true only when the path was reset. False covers a car still on its path, a missing
// navigator or body, and a probe that found nothing better. A navigator of type none skips the
// tests and is rebuilt at once.
bool AIVehicle::CheckOffPath(bool ishuman) {
    const IRigidBody *body = GetIOwner() ? GetIOwner()->GetRigidBody() : nullptr;
    if (!mDriveToNav || !body)
        return false;
    UMath::Vector3 heading(0.0f, 0.0f, 1.0f);
    if (mVehicle)
        mVehicle->ComputeHeading(&heading);
    const UMath::Vector3 car = body->GetPosition();
    if (mDriveToNav->GetNavType() != WRoadNav::kTypeNone) {
        const NavCookie &current = mDriveToNav->GetCurrentCookie();
        const UMath::Vector3 forward(current.Forward.x, 0.0f, current.Forward.y);
        const float behind = -GRace::SignedDistanceToPlane(car, current.Centre, forward);
        // Only distance behind the cookie's plane counts; a car in front of it gives 0.
        const float planeDist = behind > 0.0f ? behind : 0.0f;
        const bool outOfBounds = mDriveToNav->GetOutOfBounds() > 2.0f;
        const bool tooFar = planeDist > 4.0f;
        if (!outOfBounds && !tooFar)
            return false;
        // A separate navigator with the same settings is tried from the car's position, so the
        // real one keeps its state if the answer is to stay.
        WRoadNavWithCookies probe;
        probe.SetPathType(mDriveToNav->GetPathType());
        probe.SetLaneType(mDriveToNav->GetLaneType());
        probe.SetNavType(WRoadNav::kTypeDirection);
        probe.SetRaceFilter(mDriveToNav->GetRaceFilter() && WRoadNetwork::IsRaceFilterValid());
        probe.SetTrafficFilter(mDriveToNav->GetTrafficFilter());
        probe.SetVehicle(this);
        probe.SetDecisionFilter(!ishuman);
        probe.InitAtPoint(car, heading, false, 1.0f);
        if (!probe.IsValid())
            return false;
        probe.IncNavPosition(30.0f, heading, 0.0f, false);
        probe.UpdateOccludedPosition(false, false);
        const int segment = probe.GetSegmentInd();
        bool reset = false;
        // A new path must lead somewhere the present one does not and be better by a margin, so
        // that equal paths do not swap back and forth. With 2.5 out of bounds now, the probe must
        // be under 2.3.
        if (!mDriveToNav->IsSegmentInCookieTrail(segment, false) && !mDriveToNav->IsSegmentInPath(segment) &&
            outOfBounds && probe.GetOutOfBounds() < mDriveToNav->GetOutOfBounds() - 0.2f) {
            reset = true;
        } else if (tooFar) {
            const NavCookie &c = probe.GetCurrentCookie();
            const UMath::Vector3 f(c.Forward.x, 0.0f, c.Forward.y);
            // The same idea for a car too far behind: at 5 behind, the probe's plane must be
            // nearer than 4.9.
            reset = GRace::DistanceToPlane(car, c.Centre, f) < planeDist - 0.1f;
        }
        if (!reset)
            return false;
    }
    ResetDriveToNav(SELECT_VALID_LANE);
    mDriveToNav->SetNavType(WRoadNav::kTypeDirection);
    // On along the route's way, which the reset kept.
    const UMath::Vector3 way = mDriveToNav->IsValid() ? mDriveToNav->GetForwardVector() : heading;
    mDriveToNav->IncNavPosition(200.0f, way, 0.0f, false);
    mDriveToNav->UpdateOccludedPosition(true, true);
    WRoadNav::Trail *trail = mDriveToNav->GetCookieTrail();
    if (!trail)
        return true;
    const unsigned int skip = mDriveToNav->GetBestLineIndex() > 0 ? mDriveToNav->GetBestLineIndex() : 0;
    driveline::copy_cookies_to_gates(mDriveGates, *trail, skip);
    const int count = static_cast<int>(mDriveGates.size());
    if (count > 0) {
        // Lines come first, since MeasureLineOffset and CopyLineToGates both read leftline and
        // rightline.
        UpdateGateLine(0, count);
        CopyLineToGates(MeasureLineOffset(), 0, count, true, true);
        mLineStartPoint = UMath::Vector3(car.x, mDriveToNav->GetCurrentCookie().Centre.y, car.z);
        // The gates already match the new trail, so clearing the flag spares UpdateNavPos from
        // copying them all again.
        mDriveToNav->ClearCookieResetFlag();
        mDynamicGateCount = count < 5 ? count : 5;
        if (mDynamicGateCount > 0)
            OptimizeGates(mDynamicGateCount);
    }
    return true;
}

// Puts one line fraction on the gates from begin up to but not including end, cut to the gates
// that exist. The caller chooses whether the crossing, the target or both are set.
void AIVehicle::CopyLineToGates(float offset, int begin, int end, bool cross, bool target) {
    const int count = static_cast<int>(mDriveGates.size());
    if (begin < 0)
        begin = 0;
    if (end > count)
        end = count;
    for (int i = begin; i < end; ++i) {
        driveline::road_gate &g = mDriveGates[i];
        // The lines may reach past the gate's edges, hence the clamp: leftline -3, rightline 5 and
        // offset 0.75 give 3, cut to 2.5 if right is 2.5.
        float v = g.leftline + offset * (g.rightline - g.leftline);
        if (v < g.left)
            v = g.left;
        else if (v > g.right)
            v = g.right;
        if (cross)
            g.cross = v;
        if (target)
            g.target = v;
    }
}

// The car's place between the lines, from 0 at the left line to 1 at the right, read at the first
// of up to ten gates whose lines are apart. Without a body or such a gate it answers the middle,
// 0.5.
float AIVehicle::MeasureLineOffset() const {
    const IRigidBody *body = GetIOwner() ? GetIOwner()->GetRigidBody() : nullptr;
    if (!body)
        return 0.5f;
    const UMath::Vector3 &car = body->GetPosition();
    const std::size_t n = mDriveGates.size() < 10 ? mDriveGates.size() : 10;
    for (std::size_t i = 0; i < n; ++i) {
        const driveline::road_gate &g = mDriveGates[i];
        const float span = g.rightline - g.leftline;
        if (!(std::fabs(span) >= 1e-5f))
            continue;
        // Projects the car onto the gate's direction, giving an offset on the same scale as
        // leftline and rightline.
        const float lateral = (car.x - g.position.x) * g.direction.x + (car.z - g.position.y) * g.direction.y;
        return Clamp((lateral - g.leftline) / span, 0.0f, 1.0f);
    }
    return 0.5f;
}

// Keeps the crossing of gate idx + 1 within what the edges of gate idx project onto it. If it lies
// outside, that gate and the ones after it are moved to the edge's fraction.
void AIVehicle::SetLineOffset(unsigned int idx) {
    const std::size_t count = mDriveGates.size();
    // The zero test must come first, because count - 1 is unsigned and would wrap.
    if (count == 0 || idx >= count - 1)
        return;
    const driveline::road_gate &g = mDriveGates[idx];
    const driveline::road_gate &h = mDriveGates[idx + 1];
    const float span = h.rightline - h.leftline;
    // Divides by span, so it may be called only after the apart test.
    auto fraction = [&](float offset) {
        const vec2 p = g.at(offset) - h.position;
        return Clamp((p.x * h.direction.x + p.y * h.direction.y - h.leftline) / span, 0.0f, 1.0f);
    };
    const bool apart = std::fabs(span) >= 1e-5f;
    if (apart) {
        const float t = fraction(g.left);
        // With leftline -4, span 8 and t 0.25 the limit is -2, so a crossing at -3 is moved there.
        if (h.cross < h.leftline + t * span) {
            CopyLineToGates(t, static_cast<int>(idx) + 1, static_cast<int>(count), true, true);
            return;
        }
        const float u = fraction(g.right);
        if (h.leftline + u * span < h.cross)
            CopyLineToGates(u, static_cast<int>(idx) + 1, static_cast<int>(count), true, true);
    }
}

// Asks for ten gates more than count but keeps a larger window, then caps at one less than the
// gates present: count 5 with a window of 12 and 40 gates gives 15.
void AIVehicle::SetDynamicGateCount(int count) {
    const int wanted = count + 10 > mDynamicGateCount ? count + 10 : mDynamicGateCount;
    const int most = static_cast<int>(mDriveGates.size()) - 1;
    mDynamicGateCount = wanted < most ? wanted : most;
}

// Outside a race the lines are treated as looping. Without a race line, empty point lists are
// passed.
void AIVehicle::UpdateGateLine(int begin, int end) {
    const WRaceLine *line = WRaceLine::s_instance;
    const GRaceParameters *parms = RaceParameters();
    const bool loop = parms ? parms->GetIsLoopingRace() : true;
    const bool drag = InRange(RaceType(), GRace::kRaceType_Drag_Min, GRace::kRaceType_Drag_Max);
    driveline::copy_lines_to_gates(mDriveGates, begin, end, line ? line->GetLeft() : EmptyLine(),
                                   line ? line->GetRight() : EmptyLine(), mLeftLineCursor, mRightLineCursor,
                                   loop, drag);
}

void AIVehicle::OptimizeGates(int count) {
    if (mDriveGates.empty())
        return;
    const IRigidBody *body = GetIOwner() ? GetIOwner()->GetRigidBody() : nullptr;
    const vec2 spos(mLineStartPoint.x, mLineStartPoint.z);
    vec2 sdir(1.0f, 0.0f);
    if (body) {
        const UMath::Vector3 &v = body->GetLinearVelocity();
        // Travel direction is used when the car moves fast enough; at low speed it is unreliable,
        // so the body's forward takes over, then a fixed axis. The fallbacks keep a near-zero
        // vector from the division below.
        sdir = vec2(v.x, v.z);
        if (std::sqrt(sdir.len2()) <= TWEAK_FORWARD_MAX_VELOCITY) {
            UMath::Vector3 f;
            body->GetForwardVector(f);
            sdir = vec2(f.x, f.z);
            if (std::sqrt(sdir.len2()) < 0.001f)
                sdir = vec2(1.0f, 0.0f);
        }
    }
    sdir /= std::sqrt(sdir.len2());
    const float nosTime = NitrousTime(mVehicle, mIEngine);
    // The line is shaped before the speeds are solved on it. count goes only to the line
    // optimiser; solve_speed gets all the gates.
    driveline::jyx_optimize_gates(mDriveGates, count, spos, sdir, mDriveGates[0].curvatureweight);
    // Must precede the model below, which is built from these stats.
    mAIHandlingStats.setup(mVehicle, mMaxTorque, mMaxTorqueRPM);
    const bool lift = InRange(RaceType(), GRace::kRaceType_P2P_Min, GRace::kRaceType_P2P_Max);
    const jyx_acceleration_model model(mAIHandlingStats, mSpeedLevel, mCornerAggression, mBrakeAggression);
    driveline::solve_speed(mDriveGates, spos, sdir, mVehicle ? mVehicle->GetSpeed() : 0.0f, nosTime, lift,
                           model);
}

// Spreads the ground queries over calls. The limit is tested per gate and one gate may take two,
// so a call makes at most four.
void AIVehicle::UpdateRoadSlants() {
    WWorldPos probe(0.025f);
    int queries = 0;
    for (std::size_t i = 0; i < mDriveGates.size() && queries < 3; ++i) {
        driveline::road_gate &g = mDriveGates[i];
        // Zero marks a gate not yet measured, so a stored slant is not queried again.
        if (g.roadslant != 0.0f)
            continue;
        const vec2 mid = g.at((g.leftline + g.rightline) * 0.5f);
        UMath::Vector3 point(mid.x, g.height + 3.0f, mid.y);
        bool found = probe.FindClosestFace(point, false);
        ++queries;
        if (!found) {
            // The second try is shifted by 0.2 sideways and starts 10 above the gate instead of 3.
            point = UMath::Vector3(point.x + 0.2f, point.y + 7.0f, point.z + 0.2f);
            found = probe.FindClosestFace(point, false);
            ++queries;
        }
        // If both tries miss, the road counts as flat and is stored as measured, so the gate does
        // not use up queries each call.
        const UMath::Vector3 n = found ? FaceUpNormal(probe.GetFace()) : UMath::Vector3(0.0f, 1.0f, 0.0f);
        // Tangent of the cross slope: a normal of (0.1, 0.99, 0) with gate direction (1, 0) gives
        // about 0.1.
        const float slant = (n.x * g.direction.x + n.z * g.direction.y) / n.y;
        // Exactly 0 would read as not measured.
        g.roadslant = slant == 0.0f ? 1e-10f : slant;
    }
}

// Curves and cues.

bool AIVehicle::LookAheadForCurve(int NumberOfPointsToLookAhead, vec2 &Center, float &Radius, int &StartIndex,
                                  int &EndIndex, int StartOffset) {
    // Finds a bend in three steps: fit a circle at each point, find the tightest point of a run,
    // then grow from it both ways. The output arguments are written only when it returns true.
    int n = NumberOfPointsToLookAhead;
    const int fromGates = static_cast<int>(mDriveGates.size()) - StartOffset;
    if (n > fromGates)
        n = fromGates;
    if (n > 78 - StartOffset)
        n = 78 - StartOffset;
    // A point needs four neighbours on each side, so ten points leave just indices 4 and 5 to
    // test.
    if (n < 10 || StartOffset < 0)
        return false;
    // Made on first use and kept for later calls. Its 78 entries are why n is capped above.
    if (!mPoints)
        mPoints = new RoadInfo[78];
    for (int i = 0; i < n; ++i) {
        const driveline::road_gate &g = mDriveGates[StartOffset + i];
        RoadInfo &p = mPoints[i];
        p.pos = g.get_best_line();
        p.direction = g.direction;
        p.width = std::fabs(g.left - g.right) * 0.5f;
        p.radius = 0.0f;
        p.center = vec2(0.0f, 0.0f);
    }
    float minRadius = 100000.0f;
    int minIndex = -1, circles = 0, end = -1;
    for (int i = 4; i < n - 4; ++i) {
        RoadInfo &p = mPoints[i];
        p.radius = ::CalculateCircleCenter(mPoints[i - 4].pos, p.pos, mPoints[i + 4].pos, p.center);
        const float r = p.radius;
        const bool initial = minRadius == 100000.0f;
        // A straight point ends the search once five circles were found. A shorter run is thrown
        // away and a new one begins.
        if (r == 0.0f) {
            if (circles >= 5) {
                end = i;
                break;
            }
            // A run also ends when the bend changes side or opens to more than twice the tightest
            // radius, such as 85 after 40. The point that breaks a short run is itself dropped.
            minRadius = 100000.0f, minIndex = -1, circles = 0;
        } else if (std::fabs(r) > 2.0f * std::fabs(minRadius) ||
                   (!initial && (r > 0.0f) != (minRadius > 0.0f))) {
            if (circles >= 5) {
                end = i - 1;
                break;
            }
            minRadius = 100000.0f, minIndex = -1, circles = 0;
        } else {
            ++circles;
            if (std::fabs(r) < std::fabs(minRadius)) {
                minRadius = r;
                minIndex = i;
            }
        }
    }
    if (end < 0)
        end = circles;
    // Gives up if the last run is empty, or if the points ran out after fewer than four circles.
    if (minIndex == -1 || end < 4)
        return false;
    StartIndex = EndIndex = minIndex;
    // With a tightest radius of 40, points under 52 belong to the bend outright.
    const float include = std::fabs(minRadius) + 12.0f;
    auto belongs = [&](int k, int towards) {
        const RoadInfo &p = mPoints[k];
        if (p.radius == 0.0f)
            return false;
        // The centre is one radius away, so u has length 1. Its product with the gate direction is
        // near 1 only if the path crosses the gate almost squarely.
        const vec2 u = (p.center - p.pos) * (1.0f / p.radius);
        const float c = u.x * p.direction.x + u.y * p.direction.y;
        if (!(std::fabs(c) > 0.97f))
            return false;
        if (std::fabs(p.radius) < include)
            return true;
        const float neighbour = mPoints[towards].radius;
        // Gentler points still join if they hardly differ from their neighbour: 62 beside 60 is
        // within 5 percent.
        return std::fabs(p.radius - neighbour) < 0.05f * std::fabs(neighbour) && p.radius < 2.0f * include;
    };
    for (int k = minIndex - 1; k >= 4 && belongs(k, k + 1); --k)
        StartIndex = k;
    for (int k = minIndex + 1; k < end - 4 && belongs(k, k - 1); ++k)
        EndIndex = k;
    // A circle at k was fitted from k - 4 to k + 4, so those points belong too. The scan limits
    // keep both ends inside the array.
    StartIndex -= 4;
    EndIndex += 4;
    // The reported circle spans the whole bend through its start, middle and end, so it can differ
    // from the tightest one.
    Radius = ::CalculateCircleCenter(mPoints[StartIndex].pos, mPoints[(StartIndex + EndIndex) / 2].pos,
                                     mPoints[EndIndex].pos, Center);
    StartIndex += StartOffset;
    EndIndex += StartOffset;
    return true;
}

// Depends on the present speed. Without a vehicle record it gives 0, which makes the corner speeds
// 0 as well.
float AIVehicle::GetMaxGs() const {
    const Attrib::Gen::vehicle car(VehicleCollection(mVehicle));
    if (!car.GetLayoutPointer())
        return 0.0f;
    return Physics::Info::ComputeMaxLateralGs(car, mVehicle ? mVehicle->GetSpeed() : 0.0f);
}

// Speed at which the grip just holds the circle, v = sqrt(a * r). The radius may be negative,
// hence fabs: 1 g at -50 gives about 22.1.
float AIVehicle::GetCornerSpeed(float r) {
    return std::sqrt(GetMaxGs() * 9.81f * std::fabs(r));
}

// 6.3765 is 0.65 times 9.81, so the result is about 0.81 of the plain corner speed: 17.9 for 1 g
// at 50.
float AIVehicle::GetDriftCornerSpeed(float r) {
    return std::sqrt(GetMaxGs() * 6.3765f * std::fabs(r));
}

// Scans all the gates from the first. Here 0 also means that no bend was found, so a caller must
// not read it as an order to stop.
float AIVehicle::GetCornerSpeed() {
    vec2 c;
    float r = 0.0f;
    int s = 0, e = 0;
    return LookAheadForCurve(static_cast<int>(mDriveGates.size()), c, r, s, e, 0) ? GetCornerSpeed(r) : 0.0f;
}

float AIVehicle::GetDriftCornerSpeed() {
    vec2 c;
    float r = 0.0f;
    int s = 0, e = 0;
    return LookAheadForCurve(static_cast<int>(mDriveGates.size()), c, r, s, e, 0) ? GetDriftCornerSpeed(r)
                                                                                  : 0.0f;
}

int AIVehicle::GetTurnIndicatorLevel() const {
    static const float level_acceleration[2] = {0.0f, 60.0f};
    const GRaceParameters *parms = RaceParameters();
    // This race mode reports 1 and leaves the stored level as it was.
    if (parms && GRaceParameters::GetRaceMode(parms->GetRaceType()) == GRace::kRaceMode_HighSpeedChallenge)
        return 1;
    // Too little to judge by, so the last level stands.
    if (mDriveGates.size() < 2 || !mCollisionBody)
        return mTurnIndicatorLevel;
    const UMath::Vector3 &p = mCollisionBody->GetPosition();
    const vec2 cross = mDriveGates[1].get_cross();
    const vec2 d(p.x - cross.x, p.z - cross.y);
    if (d.len2() <= 1e-10f)
        return mTurnIndicatorLevel;
    const float v = mVehicle ? mVehicle->GetSpeed() : 0.0f;
    const float g = mDriveGates[1].speed;
    // Acceleration needed to go from v to the gate's speed over a distance of 3, from a = (g * g -
    // v * v) / (2 * s). From 30 to 24 it is -54, and braking makes it negative.
    const float a = (g * g - v * v) / 6.0f;
    jyx_acceleration_model model(mAIHandlingStats, 1.0f, 1.0f, 1.0f);
    model.gravity = 9.8f;
    // Subtracting a makes x grow as harder braking is needed.
    const float x =
        -(model.get_leftover_acceleration(0.0f, 0.0f, 0.0f, v, 1.0f) + model.get_drag_acceleration(v)) - a;
    // Starts from the stored level with a band of 10 around the thresholds, so the cue does not
    // flicker. It rises above 10 and 70 and falls below 50 and -10: at x = 60 a level of 2 stays,
    // while 0 goes up only to 1. The loop bounds keep the table index at 0 or 1.
    int L = mTurnIndicatorLevel;
    while (L < 2 && x > level_acceleration[L] + 10.0f)
        ++L;
    while (L >= 1 && x < level_acceleration[L - 1] - 10.0f)
        --L;
    mTurnIndicatorLevel = L;
    return L;
}
