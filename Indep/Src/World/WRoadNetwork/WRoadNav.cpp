// The road navigator: construction, placement and the segment frame.

#include "World/WRoadNetwork/WPathFinder.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

#include <cmath>
#include <cstring>
#include <new>

#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IBody.hpp"
#include "Nokra/FastMem.hpp"
#include "UMath/UVector3.hpp"
#include "World/WRoadNetwork/WRoadNavLaneMasks.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"

// Holds a navigator's place on the road network as a segment, the end it drives towards and a
// parameter from 0 to 1 measured in the direction of travel. The placement routines settle those
// three, set the start and end points at a lateral offset, and then rebuild the frame that yields
// position, heading and curvature. When a cookie trail is on, left and right borders are built
// beside the centre. The trail is laid afresh last, once the frame is current, and may be either
// owned or lent.
bool bAiRandomTurns = false;

FASTMEM_CLASS_OPERATORS(WRoadNav)

namespace {

const UMath::Vector3 kZero3(0.0f, 0.0f, 0.0f);

UMath::Vector3 MulAdd(const UMath::Vector3 &p, const UMath::Vector3 &v, float s) {
    return UMath::Vector3(p.x + v.x * s, p.y + v.y * s, p.z + v.z * s);
}

float Dist(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return (UVector3(a) - b).Magnitude();
}

UMath::Vector3 Point(const UMath::Vector4 &v) {
    return UMath::Vector3(v.x, v.y, v.z);
}

} // namespace

// Packs the parameter into 16 bits after clamping, since a value outside 0 to 1 would wrap in the
// cast. 0.5 becomes 32767.5 and rounds to 32768; 1.0 becomes 65535.
void NavCookie::SetSegmentParameter(float t) {
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    SegmentParameter = static_cast<uint16_t>(std::lround(t * 65535.0f));
}

// Construction and ownership.

WRoadNav::WRoadNav()
    : bCookiesReset(false), nBestLineIndex(0), nCookieIndex(0), pCookieTrail(nullptr), mCurrentCookie{},
      mOutOfBounds(0.0f), fValid(false), bRaceFilter(false), bTrafficFilter(false), bCopFilter(false),
      bDecisionFilter(false), bCookieTrail(false), fNavType(kTypeNone), fPathType(kPathNone),
      fLaneType(kLaneRacing), pAIVehicle(nullptr), fVehicleHalfWidth(1.0f), fNodeInd(0), fBoundPosWidth(0),
      fSegmentInd(0), fSegTime(0.0f), fCurvature(0.0f), fPosition(kZero3), fLeftPosition(kZero3),
      fRightPosition(kZero3), fForwardVector(kZero3), fEndPos(kZero3), fStartPos(kZero3), fEndControl(kZero3),
      fStartControl(kZero3), fLeftEndPos(kZero3), fLeftStartPos(kZero3), fLeftEndControl(kZero3),
      fLeftStartControl(kZero3), fRightEndPos(kZero3), fRightStartPos(kZero3), fRightEndControl(kZero3),
      fRightStartControl(kZero3), fRoadSplineLength(0.01f), fDeadEnd(0), fLaneInd(0), fFromLaneInd(0),
      fToLaneInd(0), fLaneOffset(0.0f), fFromLaneOffset(0.0f), fToLaneOffset(0.0f), fLaneChangeDist(0.0f),
      fLaneChangeInc(0.0f), bCrossedPathGoal(false), nPathGoalSegment(0xFFFF), fPathGoalParam(0.0f),
      bOnlyPathfindForward(false), nPathSegments(0), pPathSegments(nullptr), bOwnsCookieTrail(false) {
    // Runs after the initialiser list because it reads the trail and vehicle pointers, which must
    // be null by then. It does not touch the filters, the vehicle or the path buffer, so those
    // depend on the list.
    Reset();
}

WRoadNav::~WRoadNav() {
    // Cancelled first, while the trail and the path buffer still exist.
    if (PathFinder::pInstance)
        PathFinder::pInstance->Cancel(this);
    if (bOwnsCookieTrail)
        delete pCookieTrail;
    pCookieTrail = nullptr;
    // The size handed back is the full capacity used for the allocation, not the current segment
    // count.
    if (pPathSegments)
        gFastMem.Free(pPathSegments, kMaxPathSegments * sizeof(unsigned short), "WRoadNav path");
    pPathSegments = nullptr;
}

// Passing a trail also turns recording on, and passing null turns it off. Setting the trail
// already held keeps its ownership as it was; a different one is treated as lent.
void WRoadNav::SetCookieTrail(Trail *trail) {
    // Only a trail allocated here is freed; a lent one stays its owner's.
    if (bOwnsCookieTrail && pCookieTrail && pCookieTrail != trail) {
        // Has to happen before the pointer is overwritten below, or the owned trail would leak.
        delete pCookieTrail;
        bOwnsCookieTrail = false;
    } else if (pCookieTrail != trail) {
        bOwnsCookieTrail = false;
    }
    bCookieTrail = trail != nullptr;
    bCookiesReset = true;
    nBestLineIndex = 0;
    pCookieTrail = trail;
}

// Allocates a trail only when none is held, so a lent trail is used as it is. Switching off keeps
// the trail and its ownership for a later switch on.
void WRoadNav::SetCookieTrail(bool on) {
    if (on && !pCookieTrail) {
        pCookieTrail = new Trail;
        pCookieTrail->Clear();
        bOwnsCookieTrail = true;
    }
    bCookieTrail = on;
    bCookiesReset = true;
    nBestLineIndex = 0;
}

void WRoadNav::ClearCookieTrail() {
    if (pCookieTrail)
        pCookieTrail->Clear();
    nCookieIndex = 0;
    bCookiesReset = true;
    nBestLineIndex = 0;
}

// Lays cookies from the current frame, so the placement routines call it after RebuildFrame.
void WRoadNav::ResetCookieTrail() {
    ClearCookieTrail();
    UpdateCookieTrail(3.0f);
}

// Allocates once, at full capacity, on first use. A failed allocation leaves the pointer null,
// which the callers of the buffer have to check.
void WRoadNav::MaybeAllocatePathSegments() {
    if (!pPathSegments)
        pPathSegments = static_cast<unsigned short *>(
            gFastMem.Alloc(kMaxPathSegments * sizeof(unsigned short), "WRoadNav path"));
}

// Changes only the count, not the entries. Without a buffer, or for n of zero or less, the count
// is 0; larger values stop at kMaxPathSegments.
void WRoadNav::SetNumPathSegments(int n) {
    nPathSegments = pPathSegments && n > 0 ? (n < kMaxPathSegments ? n : kMaxPathSegments) : 0;
}

// Copies the list, so the caller's array need not be kept. Too long a list keeps its leading
// entries, and a null or empty one clears the path.
void WRoadNav::SetPathSegments(const unsigned short *segments, int count) {
    MaybeAllocatePathSegments();
    if (!pPathSegments || !segments || count <= 0) {
        nPathSegments = 0;
        return;
    }
    if (count > kMaxPathSegments)
        count = kMaxPathSegments;
    std::memcpy(pPathSegments, segments, static_cast<size_t>(count) * sizeof(unsigned short));
    nPathSegments = count;
}

void WRoadNav::SetVehicle(IVehicleAI *vehicle) {
    pAIVehicle = vehicle;
    DetermineVehicleHalfWidth();
}

// Stays at 1.0 when there is no vehicle or it has no body. The x dimension is used as the half
// width directly, without halving.
void WRoadNav::DetermineVehicleHalfWidth() {
    fVehicleHalfWidth = 1.0f;
    if (!pAIVehicle)
        return;
    if (IBody *body = pAIVehicle->QueryInterface<IBody>()) {
        UMath::Vector3 d;
        body->GetDimension(d);
        fVehicleHalfWidth = d.x;
    }
}

// Each table entry is a bit mask indexed by lane type, so type 3 tests bit 3. The range test comes
// first because shifting a 32-bit value by 32 or more, or by a negative amount, is undefined.
bool WRoadNav::IsDrivable(int lane_type) const {
    return lane_type >= 0 && lane_type < 32 &&
           ((WRoadNavLanes::drivable_lanes[fLaneType & 7] >> lane_type) & 1u);
}

// Same bit test as IsDrivable, but against the table of lanes that may be chosen.
bool WRoadNav::IsSelectable(int lane_type) const {
    return lane_type >= 0 && lane_type < 32 &&
           ((WRoadNavLanes::selectable_lanes[fLaneType & 7] >> lane_type) & 1u);
}

// Does no range check; the placement routines validate fSegmentInd before they rely on the result.
const WRoadSegment *WRoadNav::Segment() const {
    return WRoadNetwork::GetSegment(fSegmentInd);
}

const WRoadSegment *WRoadNav::GetSegment() const {
    return Segment();
}

// Placement.

void WRoadNav::Reset() {
    ClearCookieTrail();
    fValid = false;
    // The vehicle pointer survives a reset, so its width is measured again rather than set back to
    // the default.
    DetermineVehicleHalfWidth();
    fPathType = kPathNone;
    // 0xFFFF stands for no goal, because 0 is a usable segment index.
    nPathGoalSegment = 0xFFFF;
    fNavType = kTypeNone;
    fLaneType = kLaneRacing;
    nPathSegments = 0;
    bCrossedPathGoal = false;
    bOnlyPathfindForward = false;
    fPosition = fForwardVector = fStartPos = fEndPos = fStartControl = fEndControl = kZero3;
    fNodeInd = 0;
    fSegmentInd = 0;
    fSegTime = 0.0f;
    fCurvature = 0.0f;
    fBoundPosWidth = 0;
    fDeadEnd = 0;
    fLaneInd = fFromLaneInd = fToLaneInd = 0;
    fLaneOffset = fFromLaneOffset = fToLaneOffset = 0.0f;
    fLaneChangeDist = 0.0f;
    fLaneChangeInc = 0.0f;
    mOutOfBounds = 0.0f;
}

// The order matters: control points are derived from the start and end points, the splines from
// the control points, and the position from the splines. Callers must already have set fNodeInd,
// fSegTime and both end points.
void WRoadNav::RebuildFrame(const WRoadSegment &segment) {
    SetStartEndControls(segment);
    RebuildSplines(&segment);
    EvaluateSplines(&segment);
}

// An invalid network returns false with the fields untouched, while a bad index also marks the
// navigator invalid. The forward vector written out is for travel towards node 1, so callers
// negate it for the other way.
bool WRoadNav::StartAtSegment(short segmentIndex, UMath::Vector3 &forward) {
    if (!WRoadNetwork::IsValid())
        return false;
    // A segment outside the network leaves the navigator nowhere.
    if (segmentIndex < 0 || static_cast<uint32_t>(segmentIndex) >= WRoadNetwork::GetNumSegments()) {
        fValid = false;
        return false;
    }
    fDeadEnd = 0;
    fValid = true;
    fSegmentInd = segmentIndex;
    WRoadNetwork::GetSegmentForwardVector(*Segment(), forward);
    return true;
}

// Takes timeStep as measured from node 0 to node 1 and converts it to the direction of travel. The
// heading comes from dir, with a perpendicular or zero dir counting as forward.
void WRoadNav::InitAtSegment(short segmentIndex, float timeStep, const UMath::Vector3 &pos,
                             const UMath::Vector3 &dir, bool forceCenterLane) {
    UMath::Vector3 forward;
    if (!StartAtSegment(segmentIndex, forward))
        return;
    const WRoadSegment &segment = *Segment();
    bool backward = dir.x * forward.x + dir.y * forward.y + dir.z * forward.z < 0.0f;
    // Under the race filter the route's own direction replaces the one worked out from dir.
    if (bRaceFilter)
        backward = !segment.RaceRouteForward();
    const WRoadNode *n0 = WRoadNetwork::GetNode(segment.fNodeIndex[0]);
    const WRoadNode *n1 = WRoadNetwork::GetNode(segment.fNodeIndex[1]);
    if (backward) {
        fNodeInd = 0;
        fForwardVector = UMath::Vector3(-forward.x, -forward.y, -forward.z);
        // The parameter runs from the start of travel, so 0.25 along the segment becomes 0.75 when
        // driving backward.
        fSegTime = std::fabs(1.0f - timeStep);
        fStartPos = n1->fPosition;
        fEndPos = n0->fPosition;
    } else {
        fNodeInd = 1;
        fForwardVector = forward;
        fSegTime = timeStep;
        fStartPos = n0->fPosition;
        fEndPos = n1->fPosition;
    }
    // The frame is first built at offset 0, because InitLaneOffset measures the sideways distance
    // from this centre position and heading. With forceCenterLane the navigator simply stays
    // there.
    fLaneOffset = fToLaneOffset = fFromLaneOffset = 0.0f;
    SetStartEndPos(segment, 0.0f);
    RebuildFrame(segment);
    if (!forceCenterLane)
        InitLaneOffset(pos);
    ResetCookieTrail();
}

// Here the lane decides the heading: a right-side lane, or a one-way segment, drives towards node
// 1, and other lanes drive towards node 0. The lane index is used in the profiles of both nodes,
// so it must be valid in each.
void WRoadNav::InitAtSegment(short segmentIndex, char laneInd, float timeStep) {
    UMath::Vector3 forward;
    if (!StartAtSegment(segmentIndex, forward))
        return;
    const WRoadSegment &segment = *Segment();
    const WRoadNode *nodes[2];
    WRoadNetwork::GetSegmentNodes(segment, nodes);
    if (WRoadNetwork::GetSegmentTrafficLaneRightSide(segment, laneInd) || segment.IsOneWay()) {
        fNodeInd = 1;
        fForwardVector = forward;
        fSegTime = timeStep;
    } else {
        fNodeInd = 0;
        fForwardVector = UMath::Vector3(-forward.x, -forward.y, -forward.z);
        fSegTime = std::fabs(1.0f - timeStep);
    }
    const WRoadNode *start = nodes[fNodeInd ^ 1], *end = nodes[static_cast<int>(fNodeInd)];
    fStartPos = start->fPosition;
    fEndPos = end->fPosition;
    fLaneInd = fToLaneInd = laneInd;
    const float startOffset = WRoadNetwork::GetNodeProfile(*start)->GetLane(laneInd).GetOffset();
    const float endOffset = WRoadNetwork::GetNodeProfile(*end)->GetLane(laneInd).GetOffset();
    // The lane may sit at different offsets at the two ends, so the present offset is
    // interpolated: 2 at the start and 4 at the end give 2.5 at parameter 0.25.
    fLaneOffset = fFromLaneOffset = fToLaneOffset = startOffset + (endOffset - startOffset) * fSegTime;
    SetStartEndPos(segment, startOffset, endOffset);
    RebuildFrame(segment);
    ResetCookieTrail();
}

// A negative index from the search means no segment was found, which leaves the navigator invalid.
// fPosition receives the search's point for now and is replaced when the frame is built.
void WRoadNav::InitAtPoint(const UMath::Vector3 &point, const UMath::Vector3 &dir, bool forceCenterLane,
                           float dirWeight) {
    float t = 0.0f;
    const short found = FindClosestSegmentInd(point, dir, dirWeight, fPosition, t);
    if (found < 0) {
        fValid = false;
        fSegmentInd = 0;
        return;
    }
    InitAtSegment(found, t, point, dir, forceCenterLane);
}

void WRoadNav::InitAtPath(const UMath::Vector3 &position, bool forceCenterLane) {
    UMath::Vector3 point, direction;
    unsigned short segment = 0;
    float t = 0.0f;
    if (!FindClosestOnPath(position, &point, &direction, &segment, &t)) {
        fValid = false;
        fSegmentInd = 0;
        return;
    }
    // The lane offset is measured from the point found on the path, not from the position the
    // caller passed.
    InitAtSegment(static_cast<short>(segment), t, point, direction, forceCenterLane);
}

// Copies place and lane, but not the filters, navigation type, vehicle or trail. Null or the
// navigator itself is ignored.
void WRoadNav::InitFromOtherNav(const WRoadNav *other, bool flip) {
    if (!other || other == this)
        return;
    fSegmentInd = other->fSegmentInd;
    fNodeInd = other->fNodeInd;
    fSegTime = other->fSegTime;
    fValid = other->fValid;
    fLaneInd = fToLaneInd = other->fLaneInd;
    fLaneOffset = fFromLaneOffset = fToLaneOffset = other->fLaneOffset;
    // Facing the other way swaps the target end and mirrors the parameter, so 0.3 becomes 0.7. The
    // lane offset keeps its sign, and as Lateral turns with fNodeInd, it now lies on the opposite
    // side of the road.
    if (flip) {
        fNodeInd = static_cast<char>(other->fNodeInd ^ 1);
        fSegTime = 1.0f - other->fSegTime;
    }
    // An invalid navigator has no frame to copy.
    if (!fValid || !WRoadNetwork::IsValid() || fSegmentInd < 0 ||
        static_cast<uint32_t>(fSegmentInd) >= WRoadNetwork::GetNumSegments()) {
        fValid = false;
        return;
    }
    const WRoadSegment &segment = *Segment();
    SetStartEndPos(segment, fLaneOffset);
    RebuildFrame(segment);
    ResetCookieTrail();
}

void WRoadNav::InitLaneOffset(const UMath::Vector3 &vehicle_pos) {
    const WRoadSegment &segment = *Segment();
    // Normalised on a copy, since on a curve fForwardVector is the spline tangent as evaluated; a
    // longer or shorter vector would scale the offset.
    UVector3 f(fForwardVector);
    f.Normalize();
    const float dx = vehicle_pos.x - fPosition.x, dz = vehicle_pos.z - fPosition.z;
    // Signed sideways distance in the ground plane, with height ignored. Heading (0,0,1) and a
    // vehicle 2 units further along x give +2, the side the right border uses.
    const float offset = dx * f.z - f.x * dz;
    SetStartEndPos(segment, offset);
    fLaneOffset = fFromLaneOffset = fToLaneOffset = offset;
    // Traffic is moved to the nearest lane centre instead of keeping the measured offset: at 3.1,
    // between lanes at 2 and 5, it takes the one at 2.
    if (fNavType == kTypeTraffic) {
        const bool forward = fNodeInd == 1;
        const WRoadProfile *endProfile = WRoadNetwork::GetSegmentProfile(segment, fNodeInd);
        const WRoadProfile *startProfile = WRoadNetwork::GetSegmentProfile(segment, fNodeInd ^ 1);
        const bool endInverted = segment.IsProfileInverted(fNodeInd);
        const bool startInverted = segment.IsProfileInverted(fNodeInd ^ 1);
        // Driving backward and an inverted profile each swap the lane direction, so the two
        // together cancel out.
        const bool endDir = forward != endInverted, startDir = forward != startInverted;
        const int a = endProfile->GetNumTrafficLanes(endDir), b = startProfile->GetNumTrafficLanes(startDir);
        // The ends can have different lane counts. Pairing lanes by their number from the curb
        // works only as far as both ends have one.
        const int lanes = a < b ? a : b;
        float bestStart = 0.0f, bestEnd = 0.0f, best = 0.0f;
        for (int i = 0; i < lanes; ++i) {
            const int endLane = endProfile->GetNthTrafficLaneFromCurb(i, endDir);
            const int startLane = startProfile->GetNthTrafficLaneFromCurb(i, startDir);
            const float e = endProfile->GetLane(endLane).GetOffset();
            const float s = startProfile->GetLane(startLane).GetOffset();
            const float o = s + (e - s) * fSegTime;
            if (i == 0 || std::fabs(o - offset) < best) {
                best = std::fabs(o - offset);
                bestStart = s;
                bestEnd = e;
                fLaneOffset = fFromLaneOffset = fToLaneOffset = o;
                fLaneInd = fToLaneInd = static_cast<char>(endLane);
            }
        }
        // With no traffic lane in this direction, the end points already set from the raw offset
        // stand.
        if (lanes > 0)
            SetStartEndPos(segment, bestStart, bestEnd);
    }
    RebuildFrame(segment);
}

// Does nothing when invalid. With a valid race filter, racer and player paths may turn round only
// when they are facing the wrong way.
void WRoadNav::Reverse() {
    if (!fValid)
        return;
    if (bRaceFilter && WRoadNetwork::IsRaceFilterValid() &&
        (fPathType == kPathRacer || fPathType == kPathPlayer) && !IsWrongWay())
        return;
    fNodeInd = static_cast<char>(fNodeInd ^ 1);
    fSegTime = 1.0f - fSegTime;
    const WRoadSegment &segment = *Segment();
    // The end points have to be set again because start and end have changed places.
    SetStartEndPos(segment, fLaneOffset);
    RebuildFrame(segment);
    ResetCookieTrail();
}

// The segment frame.

UMath::Vector3 WRoadNav::Lateral(const WRoadSegment &segment, int which_end) const {
    // Gives the sideways direction at one end of the segment, flipped when driving towards node 0
    // so that positive offsets stay on the same side of the driver. Handle bytes are scaled by 127
    // to roughly unit range.
    const float sign = fNodeInd == 1 ? 1.0f : -1.0f;
    if (which_end == 0) {
        const int8_t *h = segment.vStartHandle;
        return UMath::Vector3(static_cast<float>(h[2]) / 127.0f * sign, 0.0f,
                              -static_cast<float>(h[0]) / 127.0f * sign);
    }
    // Signs are opposite to the start case, so a handle pointing back into the segment gives the
    // same side. Driving towards node 1, a start handle of z = 127 and an end handle of z = -127
    // both yield (1, 0, 0).
    const int8_t *h = segment.vEndHandle;
    return UMath::Vector3(-static_cast<float>(h[2]) / 127.0f * sign, 0.0f,
                          static_cast<float>(h[0]) / 127.0f * sign);
}

void WRoadNav::SetStartEndPos(const WRoadSegment &segment, float startOffset, float endOffset) {
    SetBoundPos(segment, endOffset, false);
    SetBoundPos(segment, startOffset, true);
}

void WRoadNav::SetStartEndPos(const WRoadSegment &segment, float offset) {
    SetStartEndPos(segment, offset, offset);
}

// Places the centre point at one end and, with a trail on, the left and right limits too. Without
// a trail the offset is applied unclamped and the border points keep their old values, so the
// frame must be rebuilt after a trail is switched on.
void WRoadNav::SetBoundPos(const WRoadSegment &segment, float offset, bool start) {
    // Converts start and end of travel to the segment's own ends: towards node 1 the start is end
    // 0, towards node 0 it is end 1.
    const int which_end = start ? (fNodeInd == 1 ? 0 : 1) : (fNodeInd == 1 ? 1 : 0);
    const UMath::Vector3 &node = WRoadNetwork::GetNode(segment.fNodeIndex[which_end])->fPosition;
    const UMath::Vector3 r = Lateral(segment, which_end);
    UMath::Vector3 &centre = start ? fStartPos : fEndPos;
    if (!bCookieTrail) {
        centre = MulAdd(node, r, offset);
        return;
    }
    const bool traffic = fNavType == kTypeTraffic;
    // Number of neighbouring lanes the corridor may take in. Outside traffic it is -1, meaning no
    // limit; 0 keeps traffic to a narrow strip about its own offset.
    int count = traffic ? fBoundPosWidth : -1;
    float left, right;
    bool clamp = true;
    if (count == 0) {
        left = offset - 0.5f * fVehicleHalfWidth;
        right = offset + 0.5f * fVehicleHalfWidth;
        clamp = false;
    } else {
        // These limits remain in force when the profile has no zones or none of its lanes is
        // drivable.
        left = offset - 2.0f;
        right = offset + 2.0f;
        const WRoadProfile &p = *WRoadNetwork::GetSegmentProfile(segment, which_end);
        const int n = p.fNumZones;
        if (n == 0) {
            clamp = false;
        } else {
            const bool towardsFlag = fNodeInd == 1 ? segment.IsEndInverted() : segment.IsStartInverted();
            // Driving towards node 0 mirrors the lane order and so does the inversion flag; both
            // together leave it unchanged.
            const bool inverted = towardsFlag != (fNodeInd == 0);
            // The lane helpers below count from left to right as the driver sees them, so the
            // split is mirrored too. With 6 zones and the middle at 2, an inverted view has the
            // split at 4 and its lane 0 is zone 5. Lanes left of the split get negated offsets.
            const int split = inverted ? n - p.fMiddleZone : p.fMiddleZone;
            auto lane = [&](int i) -> const WRoadLane & { return p.GetLane(inverted ? n - 1 - i : i); };
            auto laneOffset = [&](int i) { return i < split ? -lane(i).GetOffset() : lane(i).GetOffset(); };
            auto drivable = [&](int i) { return IsDrivable(lane(i).GetType()); };
            int closest = -1;
            float best = 0.0f;
            for (int i = 0; i < n; ++i) {
                if (!drivable(i))
                    continue;
                const float d = std::fabs(laneOffset(i) - offset);
                // The strict comparison keeps the leftmost lane when two are equally near.
                if (closest < 0 || d < best) {
                    closest = i;
                    best = d;
                }
            }
            if (closest >= 0) {
                int lo = closest, hi = closest;
                // Without a limit the corridor grows both ways from the closest lane and stops at
                // the first lane that is not drivable.
                if (count < 0) {
                    while (lo > 0 && drivable(lo - 1))
                        --lo;
                    while (hi < n - 1 && drivable(hi + 1))
                        ++hi;
                } else if (closest < split) {
                    // Left of the split, the allowance is spent outward first. What remains is
                    // spent towards the middle, never past the split.
                    while (lo > 0 && count > 0 && drivable(lo - 1)) {
                        --lo;
                        --count;
                    }
                    if (closest < n - 1 && closest < split - 1 && count > 0) {
                        while (drivable(hi + 1)) {
                            ++hi;
                            --count;
                            if (hi >= n - 1 || hi >= split - 1 || count == 0)
                                break;
                        }
                    }
                } else {
                    // The mirror case for the right side: outward to the right first, then back
                    // towards the split.
                    while (hi < n - 1 && count > 0 && drivable(hi + 1)) {
                        ++hi;
                        --count;
                    }
                    while (lo > 0 && lo > split && count > 0 && drivable(lo - 1)) {
                        --lo;
                        --count;
                    }
                }
                const float leftLane = laneOffset(lo), rightLane = laneOffset(hi);
                if (traffic) {
                    left = leftLane - 0.5f * fVehicleHalfWidth;
                    right = rightLane + 0.5f * fVehicleHalfWidth;
                } else {
                    // Racing limits run from the outer lane edges, pulled in by the half width
                    // plus 0.4, so that they bound the vehicle's centre.
                    const float margin = fVehicleHalfWidth + 0.4f;
                    left = leftLane - lane(lo).GetWidth() * 0.5f + margin;
                    right = rightLane + lane(hi).GetWidth() * 0.5f - margin;
                    // A corridor narrower than the vehicle is widened evenly about its middle. One
                    // lane of width 3 at offset 0 with half width 1 gives -0.1 to 0.1; the
                    // shortfall of 1.8 turns that into -1 to 1.
                    const float shortfall = 2.0f * fVehicleHalfWidth - (right - left);
                    if (shortfall > 0.0f) {
                        left -= shortfall * 0.5f;
                        right += shortfall * 0.5f;
                    }
                }
            }
        }
    }
    if (clamp) {
        // Keeps the centre at least 0.1 inside the limits: with limits of -1 and 1, an offset of 3
        // becomes 0.9.
        const float lo = left + 0.1f, hi = right - 0.1f;
        offset = offset > lo ? offset : lo;
        offset = offset < hi ? offset : hi;
    }
    (start ? fLeftStartPos : fLeftEndPos) = MulAdd(node, r, left);
    (start ? fRightStartPos : fRightEndPos) = MulAdd(node, r, right);
    centre = MulAdd(node, r, offset);
}

// Both end points must be set beforehand, since each control point is scaled by the distance
// between them.
void WRoadNav::SetStartEndControls(const WRoadSegment &segment) {
    SetControlPos(segment, true);
    SetControlPos(segment, false);
}

// Straight segments return early and keep stale control points, which is harmless because the
// spline routines do not read them for a straight segment.
void WRoadNav::SetControlPos(const WRoadSegment &segment, bool startControl) {
    if (!segment.IsCurved())
        return;
    const int which_end = startControl ? (fNodeInd == 1 ? 0 : 1) : (fNodeInd == 1 ? 1 : 0);
    const UMath::Vector3 &a = WRoadNetwork::GetNode(segment.fNodeIndex[which_end])->fPosition;
    const UMath::Vector3 &b = WRoadNetwork::GetNode(segment.fNodeIndex[which_end ^ 1])->fPosition;
    const UMath::Vector3 h = segment.GetHandle(which_end);
    float segLen = Dist(a, b);
    // The floor prevents a division by zero when the two nodes coincide.
    segLen = segLen > 0.01f ? segLen : 0.01f;
    auto place = [&](const UMath::Vector3 &s, const UMath::Vector3 &e, UMath::Vector3 &control,
                     const UMath::Vector3 &point) {
        float len = Dist(s, e);
        len = len > 0.01f ? len : 0.01f;
        // The handle is scaled by how the offset chord compares with the chord between the nodes:
        // 90 against 100 shortens it to 0.9, which keeps the offset curve in proportion.
        control = MulAdd(point, h, len / segLen);
    };
    if (startControl)
        place(fStartPos, fEndPos, fStartControl, fStartPos);
    else
        place(fStartPos, fEndPos, fEndControl, fEndPos);
    if (!bCookieTrail)
        return;
    if (startControl) {
        place(fLeftStartPos, fLeftEndPos, fLeftStartControl, fLeftStartPos);
        place(fRightStartPos, fRightEndPos, fRightStartControl, fRightStartPos);
    } else {
        place(fLeftStartPos, fLeftEndPos, fLeftEndControl, fLeftEndPos);
        place(fRightStartPos, fRightEndPos, fRightEndControl, fRightEndPos);
    }
}

// Builds the border splines only with a trail on, and measures the length along the centre alone.
void WRoadNav::RebuildSplines(const WRoadSegment *segment) {
    float length;
    if (segment->IsCurved()) {
        fRoadSpline.BuildSplineEx(fStartPos, fStartControl, fEndPos, fEndControl);
        if (bCookieTrail) {
            fLeftSpline.BuildSplineEx(fLeftStartPos, fLeftStartControl, fLeftEndPos, fLeftEndControl);
            fRightSpline.BuildSplineEx(fRightStartPos, fRightStartControl, fRightEndPos, fRightEndControl);
        }
        length = 0.0f;
        UMath::Vector3 prev = fStartPos;
        // Approximates a curve's length by six chords. The last one uses fEndPos itself, so the
        // sum closes exactly on the end point.
        for (int k = 1; k <= 6; ++k) {
            UMath::Vector3 p = fEndPos;
            if (k < 6) {
                UMath::Vector4 q;
                fRoadSpline.EvaluateSpline(static_cast<float>(k) / 6.0f, q);
                p = Point(q);
            }
            length += Dist(prev, p);
            prev = p;
        }
    } else {
        length = Dist(fStartPos, fEndPos);
    }
    // Coinciding end points give 0.01, so the length is never zero.
    fRoadSplineLength = length > 0.01f ? length : 0.01f;
}

void WRoadNav::EvaluateSplines(const WRoadSegment *segment) {
    if (segment->IsCurved()) {
        UMath::Vector4 p;
        fRoadSpline.EvaluateSpline(fSegTime, p);
        // Taken out of p now, because the tangent call below reuses p for its output.
        fPosition = Point(p);
        fCurvature = fRoadSpline.EvaluateTangentAndCurvatureXZ(fSegTime, p);
        fForwardVector = Point(p);
        if (bCookieTrail) {
            fLeftSpline.EvaluateSpline(fSegTime, p);
            fLeftPosition = Point(p);
            fRightSpline.EvaluateSpline(fSegTime, p);
            fRightPosition = Point(p);
        }
        return;
    }
    fCurvature = 0.0f;
    UVector3 f = UVector3(fEndPos) - fStartPos;
    // Only the straight case normalises the heading; the curved case above stores the tangent as
    // it comes.
    fForwardVector = f.Normalize();
    WRoadNetwork::GetPointOnSegment(fStartPos, fEndPos, *segment, fSegTime, fPosition);
    if (bCookieTrail) {
        WRoadNetwork::GetPointOnSegment(fLeftStartPos, fLeftEndPos, *segment, fSegTime, fLeftPosition);
        WRoadNetwork::GetPointOnSegment(fRightStartPos, fRightEndPos, *segment, fSegTime, fRightPosition);
    }
}

// A navigator with its own trail.

WRoadNavWithCookies::WRoadNavWithCookies() {
    // The base constructor has already run with no trail. Lending the member by pointer leaves the
    // base class without ownership, so it will not try to delete it.
    mCookieTrail.Clear();
    SetCookieTrail(&mCookieTrail);
}

WRoadNavWithCookies::~WRoadNavWithCookies() {
    // Detached before the member is destroyed, since the base destructor runs later. The cast
    // selects the pointer overload, as the bool one would keep the pointer.
    SetCookieTrail(static_cast<Trail *>(nullptr));
}
