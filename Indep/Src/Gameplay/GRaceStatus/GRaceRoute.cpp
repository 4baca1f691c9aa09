// The race route: the road segments from the start through the checkpoints
// to the finish, the race distance of every node on it, the lengths of the
// route's segments and laps, the speed traps and the shortcut bookkeeping.

#include <cmath>
#include <set>

#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"

// Turns the race's start, checkpoints and finish into marked road segments and a map from road
// node to race distance, which the distance queries then interpolate. DetermineRaceLength gathers
// the points, DoDetermineRaceLength clears the old route and measures it leg by leg, and each leg
// is searched again with its shortcuts barred one after another so that all ways are marked.
// Shortcut roads are stretched before distances are written, so that progress agrees on either
// way. The shortcut tables are filled last, as they depend on the marks and distances, and
// UpdateRevealedShortcuts changes them during the race.
int TWEEK_end_offset = 300;
// Any value but zero leaves side routes revealed from the start in ResolveRuntimeShortcutData.
int Twk_DontHideShortcuts = 0;

namespace {

// Roads of segments with this flag are left out when a leg's roads are compared, and the extension
// of the route does not end on such a segment unless told to.
constexpr uint16_t kConnector = 0x0001;
// The shortcut scans skip segments without this flag.
constexpr uint16_t kBookkeeping = 0x0010;
// Step counts for ExtendRaceRoute, which moves one unit of distance per step.
constexpr int kBackwardSteps = 30;
constexpr int kMinForwardSteps = 225;
// Bounds the walks that otherwise end only on leaving a segment, so a stuck navigator cannot loop
// forever.
constexpr int kMaxOffSegmentSteps = 100000;

UMath::Vector3 V3(const UMath::Vector4 &v) {
    return UMath::Vector3(v.x, v.y, v.z);
}

// Uses the road's scale, which DetermineRaceSegmentLength changes for shortcuts, so the result is
// race distance and not driven distance. A segment without a road counts at its plain length.
float EffectiveLength(const WRoadSegment &s) {
    const WRoad *road = WRoadNetwork::GetRoad(s.fRoadID);
    return (road ? road->GetScale() : 1.0f) * s.GetLength();
}

bool InRace(const WRoadSegment *s) {
    return s && s->IsInRace();
}

// The node where the race may leave the segment for another road, null for none.
const WRoadNode *DecisionNode(const WRoadSegment &s) {
    const WRoadNode *a = WRoadNetwork::GetNode(s.fNodeIndex[0]);
    // A forward segment is driven from node 0 to node 1, so the node tested is the one where the
    // race enters it. Three or more segments make that node a junction.
    if (a && a->fNumSegments >= 3 && s.RaceRouteForward())
        return a;
    const WRoadNode *b = WRoadNetwork::GetNode(s.fNodeIndex[1]);
    if (b && b->fNumSegments >= 3 && !s.RaceRouteForward())
        return b;
    return nullptr;
}

struct RouteNav : WRoadNav {
    RouteNav() {
        SetNavType(kTypeDirection);
        SetDecisionFilter(true);
        SetPathType(kPathRaceRoute);
    }
};

} // namespace

// Distances of road positions.

bool GRace::GetRaceDistance(float &out, short segment, float fraction, unsigned char nodeInd) {
    out = 0.0f;
    const GRaceStatus *race = GRaceStatus::fObj;
    if (!race || !race->GetRaceParameters())
        return false;
    const WRoadSegment *s = WRoadNetwork::GetSegment(segment);
    if (!s)
        return false;
    // The low bit of nodeInd picks the node being driven towards, and the other end is the one
    // behind.
    const int ahead = nodeInd & 1;
    float db = 0.0f, da = 0.0f;
    if (!race->GetNodeRaceDistance(s->fNodeIndex[ahead ^ 1], &db) ||
        !race->GetNodeRaceDistance(s->fNodeIndex[ahead], &da))
        return false;
    const float lap = race->fSubsequentLapLength;
    // A smaller distance ahead than behind means the lap line lies on this segment. With a lap of
    // 5000, 4900 behind and 50 ahead, the span is 150, and a fraction of 0.8 gives 5020, which the
    // wrap below turns into 20.
    const float span = da >= db ? da - db : lap - db + da;
    float d = db + fraction * span;
    if (race->IsLoopingRace() && lap > 0.0f)
        d = std::fmod(d, lap);
    out = d;
    return true;
}

bool GRace::GetRaceDistanceAtNav(float &out, const WRoadNav *nav) {
    out = 0.0f;
    return nav && GetRaceDistance(out, nav->GetSegmentInd(), nav->GetSegmentTime(),
                                  static_cast<unsigned char>(nav->GetNodeInd()));
}

bool GRace::GetRaceDistanceAtNavCookie(float &out, const NavCookie *cookie) {
    out = 0.0f;
    // The cookie holds its place on the segment as a whole number up to 65535, so 0 is one end and
    // 65535 the other.
    return cookie && GetRaceDistance(out, static_cast<short>(cookie->SegmentNumber),
                                     static_cast<float>(cookie->SegmentParameter) / 65535.0f,
                                     static_cast<unsigned char>(cookie->SegmentNodeInd));
}

bool GRace::GetRaceDistanceAtPoint(float &out, const UMath::Vector3 &point) {
    out = 0.0f;
    WRoadNav nav;
    nav.SetNavType(WRoadNav::kTypeDirection);
    // Keeps the search to race roads once a route has switched the filter on, so a nearby road
    // outside the race is not picked.
    nav.SetRaceFilter(WRoadNetwork::IsRaceFilterValid());
    nav.InitAtPoint(point, UMath::Vector3(0, 0, 0), false, 0.0f);
    return nav.IsValid() && GetRaceDistanceAtNav(out, &nav);
}

// Positive on the side the normal points to. The normal may have any length, as the result is
// divided by it: height 3 over a plane with normal (0, 0, 2) gives 6 / 2 = 3. A zero normal gives
// 0.
float GRace::SignedDistanceToPlane(const UMath::Vector3 &p, const UMath::Vector3 &q,
                                   const UMath::Vector3 &n) {
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length <= 0.0f)
        return 0.0f;
    return ((p.x - q.x) * n.x + (p.y - q.y) * n.y + (p.z - q.z) * n.z) / length;
}

float GRace::DistanceToPlane(const UMath::Vector3 &p, const UMath::Vector3 &q, const UMath::Vector3 &n) {
    return std::fabs(SignedDistanceToPlane(p, q, n));
}

// An unknown node writes 0 and returns false, so the return value alone tells it from a node at
// distance 0. Passing null for d just asks whether the node is known.
bool GRaceStatus::GetNodeRaceDistance(unsigned short node, float *d) const {
    auto it = mRaceDistanceMap.find(node);
    if (d)
        *d = it == mRaceDistanceMap.end() ? 0.0f : it->second;
    return it != mRaceDistanceMap.end();
}

float GRaceStatus::GetSegmentLength(int segment, int lap) const {
    if (segment < 0 || segment >= kMaxRaceSegments)
        return 0.0f;
    float length = mSegmentLengths[segment];
    // Segment 0 runs from the start to checkpoint 1 on the first lap, but from the lap line on
    // later laps. Adding the difference of the lap lengths swaps one for the other: 550 with laps
    // of 5150 and 5000 becomes 400. In a race that does not loop the difference is 0.
    if (segment == 0 && lap >= 1)
        length += fSubsequentLapLength - fFirstLapLength;
    return length;
}

// Sums with lap 1, so on a circuit the distance counts from the lap line and not from the starting
// grid.
float GRaceStatus::DATAtCheckpoint(int n) const {
    float d = 0.0f;
    for (int i = 0; i < n && i < kMaxRaceSegments; ++i)
        d += GetSegmentLength(i, 1);
    return d;
}

void GRaceStatus::ReportRoute(const char *problem, int value) const {
    const char *id = mRaceParms ? mRaceParms->GetEventID() : nullptr;
    bReleasePrintf("GRaceStatus: race \"%s\" is not routed: %s (%d)\n", id ? id : "", problem, value);
}

void GRaceStatus::ReportRaceStart() const {
    const char *id = mRaceParms ? mRaceParms->GetEventID() : nullptr;
    bPrintf("GRaceStatus: route of \"%s\": %d segment(s), first lap %.1f m, later laps %.1f m, race %.1f m, "
            "flags %u\n",
            id ? id : "", mNumRaceSegments, static_cast<double>(fFirstLapLength),
            static_cast<double>(fSubsequentLapLength), static_cast<double>(fRaceLength), mRaceRouteFlags);
    for (int i = 0; i < GetNumRacers(); ++i)
        if (const GIOpponent *o = GetRacerInfo(i)->GetOpponent())
            bPrintf("GRaceStatus: target time of racer %d: %.2f s\n", i,
                    static_cast<double>(o->GetDynamicTargetTime()));
}

// Building the route.

void GRaceStatus::DetermineRaceLength() {
    // Without a finish line nothing is touched, and an earlier route stays as it was.
    if (!mRaceParms || !mRaceParms->HasFinishLine())
        return;
    const unsigned int n = mRaceParms->GetNumCheckpoints();
    if (n > static_cast<unsigned int>(kMaxCheckpoints)) {
        // The segment table holds the route of sixteen checkpoints.
        mRaceRouteFlags |= kRoute_NoPath;
        ReportRoute("too many checkpoints", static_cast<int>(n));
        return;
    }
    // The start takes slot 0, the checkpoints 1 to n and the finish n + 1. DoDetermineRaceLength
    // names its legs by these slots, so the order must not change.
    UMath::Vector4 positions[kMaxCheckpoints + 2], directions[kMaxCheckpoints + 2];
    auto put = [&](int i, const UMath::Vector3 &p, const UMath::Vector3 &d) {
        positions[i] = UMath::Vector4(p.x, p.y, p.z, 0.0f);
        directions[i] = UMath::Vector4(d.x, d.y, d.z, 0.0f);
    };
    UMath::Vector3 p, d;
    mRaceParms->GetStartPosition(p);
    mRaceParms->GetStartDirection(d);
    put(0, p, d);
    for (unsigned int i = 0; i < n; ++i) {
        mRaceParms->GetCheckpointPosition(i, p);
        mRaceParms->GetCheckpointDirection(i, d);
        put(static_cast<int>(i) + 1, p, d);
    }
    mRaceParms->GetFinishPosition(p);
    mRaceParms->GetFinishDirection(d);
    put(static_cast<int>(n) + 1, p, d);
    DoDetermineRaceLength(static_cast<int>(n), positions, directions, mRaceParms->GetIsLoopingRace(),
                          mRaceParms->GetNumLaps(), false, -1, false);
}

void GRaceStatus::DoDetermineRaceLength(int n, const UMath::Vector4 *positions,
                                        const UMath::Vector4 *directions, bool looping, int numLaps,
                                        bool keepShortcuts, int extendLimit, bool stopAtLimit) {
    nSpeedTraps = 0;
    fRaceLength = fFirstLapLength = fSubsequentLapLength = 0.0f;
    mNumRaceSegments = 0;
    // Everything an earlier route left behind is cleared first, since nodes still in the map would
    // pass for part of the new route.
    for (float &l : mSegmentLengths)
        l = 0.0f;
    ResetRuntimeShortcutData();
    mRaceRouteFlags = 0;
    mRaceDistanceMap.clear();
    if (n < 0 || n > kMaxCheckpoints || !positions || !directions) {
        mRaceRouteFlags |= kRoute_NoPath;
        ReportRoute("checkpoint count out of range", n);
        return;
    }
    if (!keepShortcuts)
        WRoadNetwork::ResolveShortcuts();
    // A circuit has one leg more, as checkpoint 1 is reached both from the start and from the lap
    // line. Three checkpoints make 5 legs on a circuit and 4 otherwise.
    const int count = looping ? n + 2 : n + 1;
    WRoadNetwork::SetRaceFilterValid(true);
    mNumRaceSegments = count;
    float acc = 0.0f;
    if (!looping) {
        for (int i = 0; i <= n; ++i) {
            // The length so far is where the next leg starts, so distances run on without a break.
            mSegmentLengths[i] = DetermineRaceSegmentLength(positions, directions, i, i + 1, n, acc, 0.0f);
            acc += mSegmentLengths[i];
        }
    } else {
        // Distances count from the lap line (the finish): first the run over it to checkpoint 1.
        mSegmentLengths[n + 1] =
            DetermineRaceSegmentLength(positions, directions, n + 1, n >= 1 ? 1 : n + 1, n, acc, 0.0f);
        acc += mSegmentLengths[n + 1];
        for (int i = 1; i <= n; ++i) {
            mSegmentLengths[i] = DetermineRaceSegmentLength(positions, directions, i, i + 1, n, acc, 0.0f);
            acc += mSegmentLengths[i];
        }
        // The leg from the start is measured last because it needs the lap length, by now in acc,
        // and the length of the run from the lap line, with which it must agree at checkpoint 1.
        mSegmentLengths[0] = DetermineRaceSegmentLength(positions, directions, 0, n >= 1 ? 1 : n + 1, n, acc,
                                                        mSegmentLengths[n + 1]);
        acc += mSegmentLengths[0];
    }
    if (looping) {
        // Each kind of lap leaves out the leg it does not drive. With 550 from the start, 400 from
        // the lap line and 4600 for the rest, acc is 5550, later laps are 5000, the first is 5150
        // and three laps make 15150.
        fSubsequentLapLength = acc - mSegmentLengths[0];
        fFirstLapLength = acc - mSegmentLengths[n + 1];
        fRaceLength = fFirstLapLength + fSubsequentLapLength * static_cast<float>(numLaps - 1);
    } else {
        fRaceLength = fFirstLapLength = fSubsequentLapLength = acc;
        // An open route is carried on past the finish and back behind the start, so that cars
        // there are still on race roads. A circuit closes on itself and needs neither.
        ExtendRaceRoute(n + 2, positions, directions, true, extendLimit, stopAtLimit);
        ExtendRaceRoute(n + 2, positions, directions, false, -1, stopAtLimit);
    }
    for (GObjectIterator<GTrigger> it(GTrigger::kFlag_SpeedTrap); it.IsValid(); it.Advance()) {
        GTrigger *t = it.GetInstance();
        // Triggers with a nonzero value here are left out, and once the table is full the
        // remaining traps are ignored.
        if (t->Get(0x1BB16F14u).Get<int>(0) != 0)
            continue;
        if (nSpeedTraps >= kMaxSpeedTraps)
            break;
        aSpeedTraps[nSpeedTraps++] = t;
    }
    if (!keepShortcuts) {
        // The order matters: LinkSideRoutes looks up side routes in the table that
        // ResolveRuntimeShortcutData fills. Both rely on the race marks and node distances made
        // above.
        ResolveRuntimeShortcutData();
        LinkSideRoutes();
        if (WRoadNetwork::FindNonRaceShortcutSegment() != -1)
            mRaceRouteFlags |= kRoute_NonRaceShortcut;
    }
}

// Finds the ways from one point to the next, bars the first shortcut of each and searches again
// until a way has none. That last way sets the length returned, so shortcuts do not shorten the
// race. When no way is found it raises kRoute_NoPath and returns a length based on the straight
// line.
float GRaceStatus::DetermineRaceSegmentLength(const UMath::Vector4 *positions,
                                              const UMath::Vector4 *directions, int from, int to, int,
                                              float startDistance, float closingLength) {
    const UMath::Vector3 a = V3(positions[from]), b = V3(positions[to]);
    const float straight =
        std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    RouteNav nav;
    nav.InitAtPoint(a, V3(directions[from]), true, 0.0f);
    if (!nav.IsValid()) {
        mRaceRouteFlags |= kRoute_NoPath;
        return straight;
    }
    float pre = 0.0f;
    // On a circuit without checkpoints the leg starts and ends at the same point, and a search
    // from there would be over at once. The navigator is first moved off its segment, and the
    // distance covered is kept in pre and added to the leg later.
    if (from == to) {
        const short first = nav.GetSegmentInd();
        for (int k = 0; k < kMaxOffSegmentSteps && nav.IsValid() && nav.GetSegmentInd() == first; ++k) {
            const WRoadSegment *s = nav.GetSegment();
            float step = s ? s->GetLength() * (1.0f - nav.GetSegmentTime()) : 0.01f;
            // A minimum step keeps the navigator moving when it already stands at the segment's
            // end.
            step = step > 0.01f ? step : 0.01f;
            nav.IncNavPosition(step, b, 0.0f, false);
            pre += step;
        }
    }
    char allowed[kMaxShortcuts];
    for (char &c : allowed)
        c = 1;
    std::set<RaceLeg> legs;
    const UMath::Vector3 goalDir = V3(directions[to]);
    float length = straight;
    bool first = true, found = false;
    // One round for each shortcut that can be barred, and one more for the way without any.
    for (int guard = 0; guard <= kMaxShortcuts; ++guard) {
        if (!nav.FindPathNow(&b, &goalDir, allowed)) {
            // If barring shortcuts leaves no way through, the leg counts as not found even though
            // an earlier round had one.
            if (!first)
                found = false;
            break;
        }
        first = false;
        found = true;
        const int count = nav.GetNumPathSegments();
        if (count > RaceLeg::kMaxSegments) {
            // A leg keeps 510 segments; a longer path is not routed.
            mRaceRouteFlags |= kRoute_NoPath;
            ReportRoute("path too long", count);
            return straight;
        }
        // Done in every round, before the shortcut is barred, so the shortcut's roads join the
        // race along with the longer way.
        WRoadNetwork::AddRaceSegments(nav);
        const float L = nav.GetPathDistanceRemaining(true);
        const unsigned char sc = nav.FirstShortcutInPath();
        // 0xFF means the path has no shortcut, which ends the search below.
        if (sc != 0xFF) {
            if (sc < kMaxShortcuts)
                allowed[sc] = 0;
            if (closingLength > 0.0f)
                mRaceRouteFlags |= kRoute_ClosingShortcut;
        }
        RaceLeg leg;
        const unsigned short *segments = nav.GetPathSegments();
        for (int i = 0; i < count; ++i) {
            leg.Segments[i] = segments[i];
            const WRoadSegment *s = WRoadNetwork::GetSegment(segments[i]);
            if (s && !(s->fFlags & kConnector) && s->fRoadID >= 0)
                leg.Roads.insert(s->fRoadID);
        }
        leg.NumSegments = count;
        leg.ShortcutNumber = static_cast<signed char>(sc);
        leg.WhichNode = nav.GetNodeInd();
        leg.SegParam = nav.GetSegmentTime();
        leg.Length = L;
        // The stretching below needs the ways sorted from shorter to longer.
        legs.insert(leg);
        length = L;
        if (sc == 0xFF || sc >= kMaxShortcuts)
            break;
    }
    if (!found) {
        mRaceRouteFlags |= kRoute_NoPath;
        return straight + pre;
    }
    length += pre;
    // Stretch each shortcut until it covers as much race as the next longer way.
    for (auto shorter = legs.begin(); shorter != legs.end(); ++shorter) {
        auto longer = std::next(shorter);
        if (longer == legs.end())
            break;
        std::set<short> only;
        // Roads used by both ways must keep their length, so just those found on the shorter way
        // alone are stretched.
        for (short r : shorter->Roads)
            if (!longer->Roads.count(r))
                only.insert(r);
        const float delta = longer->Length - shorter->Length;
        float R = 0.0f;
        for (short r : only)
            if (const WRoad *road = WRoadNetwork::GetRoad(r))
                R += road->GetLength();
        // With no road of its own the shorter way has nothing to stretch, and the division below
        // would be by zero.
        if (R <= 0.0f)
            continue;
        // If the ways measure 1000 and 1300 and the shorter one has 200 of its own road, the scale
        // is (300 + 200) / 200 = 2.5. Those 200 then count as 500, and both ways come out at 1300.
        const float scale = (delta + R) / R;
        for (short r : only)
            if (WRoad *road = WRoadNetwork::GetRoadNonConst(r)) {
                // The scale is kept with 8 fraction bits, so 2.5 is stored as 640. The cap keeps
                // the value within 32 bits, as a larger one could not be converted.
                const double fixed = std::floor(static_cast<double>(scale) * 65536.0);
                road->nScale = static_cast<uint16_t>(
                    static_cast<uint32_t>(fixed > 4294967295.0 ? 4294967295.0 : fixed) >> 8);
            }
    }
    // Distances are written after all stretching, because EffectiveLength reads the scales.
    for (const RaceLeg &leg : legs) {
        if (closingLength > 0.0f)
            SetPathDistanceAtNodes(&leg, startDistance + closingLength - length, startDistance);
        else
            SetPathDistanceAtNodes(&leg, startDistance, 0.0f);
    }
    return length;
}

void GRaceStatus::SetPathDistanceAtNodes(const RaceLeg *leg, float start, float lap) {
    if (!leg || leg->NumSegments <= 0)
        return;
    const WRoadSegment *s = WRoadNetwork::GetSegment(leg->Segments[0]);
    if (!s)
        return;
    auto wrap = [lap](float d) {
        if (lap <= 0.0f)
            return d;
        // The remainder keeps the sign of d, so a negative distance is lifted by one lap: -10 on a
        // lap of 5000 becomes 4990.
        d = std::fmod(d, lap);
        return d < 0.0f ? d + lap : d;
    };
    // The leg begins partway along its first segment, so the node behind lies before the start. A
    // start at 0, a quarter along a segment of 40, puts that node at -10 and the next at 30.
    float d = wrap(start - leg->SegParam * EffectiveLength(*s));
    unsigned short prev = s->fNodeIndex[(leg->WhichNode & 1) ^ 1];
    SetNodeRaceDistance(prev, d);
    for (int i = 0; i < leg->NumSegments; ++i) {
        const WRoadSegment *seg = WRoadNetwork::GetSegment(leg->Segments[i]);
        if (!seg)
            return;
        d = wrap(d + EffectiveLength(*seg));
        // Segments may be stored in either direction, so the next node is whichever end was not
        // just left.
        const unsigned short next = seg->fNodeIndex[0] == prev ? seg->fNodeIndex[1] : seg->fNodeIndex[0];
        SetNodeRaceDistance(next, d);
        prev = next;
    }
}

// Walks on from the finish, or backwards from the start, and marks segments not yet in the race.
// It stops on meeting the existing route, on losing the road or when its steps run out.
void GRaceStatus::ExtendRaceRoute(int numPoints, const UMath::Vector4 *positions,
                                  const UMath::Vector4 *directions, bool forward, int limit,
                                  bool stopAtLimit) {
    if (numPoints <= 0)
        return;
    RouteNav nav;
    const int at = forward ? numPoints - 1 : 0;
    UMath::Vector3 dir = V3(directions[at]);
    if (!forward)
        dir = UMath::Vector3(-dir.x, -dir.y, -dir.z);
    nav.InitAtPoint(V3(positions[at]), dir, true, 0.0f);
    if (!nav.IsValid())
        return;
    // A limit of 0 or more sets the forward steps. A negative one uses the tweak value, but at
    // least 225, and the backward walk takes 30 steps whatever the limit.
    int steps =
        forward ? (limit >= 0 ? limit
                              : (TWEEK_end_offset > kMinForwardSteps ? TWEEK_end_offset : kMinForwardSteps))
                : kBackwardSteps;
    const WRoadSegment *startSeg = nav.GetSegment();
    float d0 = 0.0f;
    // Walking backwards, this is the node just behind the start. If it has no distance, d0 is 0.
    if (startSeg)
        GetNodeRaceDistance(startSeg->fNodeIndex[static_cast<int>(nav.GetNodeInd()) & 1], &d0);
    short prevSeg = nav.GetSegmentInd();
    int prevNode = nav.GetNodeInd();
    UMath::Vector3 far(positions[at].x + dir.x * 1000.0f, positions[at].y + dir.y * 1000.0f,
                       positions[at].z + dir.z * 1000.0f);
    for (int k = 0; k < steps + kMaxOffSegmentSteps; ++k) {
        if (k >= steps) {
            const WRoadSegment *cur = nav.GetSegment();
            // Once the steps are used up the walk goes on only while it is on a connector, so the
            // extension does not end inside a junction.
            if (stopAtLimit || !cur || !(cur->fFlags & kConnector))
                break;
        }
        nav.IncNavPosition(1.0f, far, 0.0f, false);
        if (!nav.IsValid())
            break;
        WRoadSegment *seg = WRoadNetwork::GetSegmentNonConst(nav.GetSegmentInd());
        if (!seg)
            break;
        const bool same = nav.GetSegmentInd() == prevSeg;
        if (seg->IsInRace()) {
            if (!same) {
                WRoadSegment *prev = WRoadNetwork::GetSegmentNonConst(prevSeg);
                // A connector that led back into the route adds no road of its own and is unmarked
                // again.
                if (prev && (prev->fFlags & kConnector))
                    prev->SetInRace(false);
                break;
            }
            if (nav.GetNodeInd() != prevNode)
                break;
        } else {
            seg->SetInRace(true);
            // Forward means the race runs towards node 1. The backward walk moves against the
            // race, so there it is heading for node 0 that makes a segment forward.
            seg->SetRaceRouteForward(forward ? nav.GetNodeInd() == 1 : nav.GetNodeInd() == 0);
            if (!forward) {
                const unsigned short node = seg->fNodeIndex[static_cast<int>(nav.GetNodeInd()) & 1];
                // Nodes behind the start share the distance of the node where the walk began, so
                // driving there gains nothing. Nodes that already have a distance keep it.
                if (!GetNodeRaceDistance(node, nullptr))
                    SetNodeRaceDistance(node, d0);
            }
        }
        prevSeg = nav.GetSegmentInd();
        prevNode = nav.GetNodeInd();
    }
}

// Shortcuts.

void GRaceStatus::ClearRoadNetworkRaceData() {
    WRoadNetwork::ResetRaceSegments();
    WRoadNetwork::ResetShortcuts();
}

void GRaceStatus::ResetRuntimeShortcutData() {
    for (int i = 0; i < kMaxShortcuts; ++i) {
        // Shortcuts count as revealed until a side route is found for them. For the other tables
        // -1 stands for no road and 255 for no shortcut.
        mRevealedShortcuts[i] = 1;
        mSideRoutes[i] = -1;
        mSlowcuts[i] = 0;
        mShortcutPairs[i] = 255;
        mShortcutsExitSegmentReachedByActivatedPathy[i] = 0;
        mShortcutsExittedByActivatedPathy[i] = 0;
    }
    mIndexOfLastShortcutInRace = 255;
}

void GRaceStatus::ResolveRuntimeShortcutData() {
    if (!mRaceParms)
        return;
    // In career boss races side routes are shown from the start.
    const bool keep =
        Twk_DontHideShortcuts || (mRaceParms->GetIsBossRace() && mRaceContext == GRace::kRaceContext_Career);
    mIndexOfLastShortcutInRace = 255;
    float best = 0.0f;
    const unsigned int count = WRoadNetwork::GetNumSegments();
    for (unsigned int i = 0; i < count; ++i) {
        const WRoadSegment *s = WRoadNetwork::GetSegment(static_cast<int>(i));
        if (!InRace(s) || !s->IsShortcut() || !(s->fFlags & kBookkeeping))
            continue;
        const WRoadNode *node = DecisionNode(*s);
        const WRoad *road = WRoadNetwork::GetRoad(s->fRoadID);
        // The number indexes the shortcut tables, so a road with a higher one has to be skipped.
        if (!node || !road || road->nShortcut > 31)
            continue;
        const int k = road->nShortcut;
        if (s->IsSideRoute()) {
            mSideRoutes[k] = s->fRoadID;
            mRevealedShortcuts[k] = keep ? 1 : 0;
            mSlowcuts[k] = 0;
        } else {
            // The shortcut road is not itself marked as a side route, so the connectors at its
            // entrance are searched for a side route that runs against the race from there. That
            // road is stored under this shortcut's number, and mSlowcuts records that the roles
            // are swapped.
            for (int c = 0; c < node->fNumSegments && c < WRoadNode::kMaxSegments; ++c) {
                const WRoadSegment *connector = WRoadNetwork::GetSegment(node->fSegmentIndex[c]);
                if (!connector || !(connector->fFlags & kConnector))
                    continue;
                const WRoadNode *opp = WRoadNetwork::GetSegmentOppNode(*connector, node);
                const WRoadSegment *next = opp ? WRoadNetwork::GetNextDriveSegment(opp, -1) : nullptr;
                if (InRace(next) && next->IsSideRoute() && !WRoadNetwork::WithTheRace(*next, opp)) {
                    mSideRoutes[k] = next->fRoadID;
                    mRevealedShortcuts[k] = keep ? 1 : 0;
                    mSlowcuts[k] = 1;
                }
            }
        }
        float d = 0.0f;
        // The last shortcut is the one whose junction lies furthest along the race, whatever the
        // order of the segments.
        if (mSideRoutes[k] != -1 && GetNodeRaceDistance(static_cast<unsigned short>(node->fIndex), &d) &&
            d > best) {
            best = d;
            mIndexOfLastShortcutInRace = k;
        }
    }
}

void GRaceStatus::LinkSideRoutes() {
    const unsigned int count = WRoadNetwork::GetNumSegments();
    for (unsigned int i = 0; i < count; ++i) {
        const WRoadSegment *s = WRoadNetwork::GetSegment(static_cast<int>(i));
        if (!InRace(s) || !s->IsSideRoute() || !(s->fFlags & kBookkeeping) || s->fRoadID < 0)
            continue;
        const WRoadNode *node = DecisionNode(*s);
        const int k = GetSideRouteShortcutNumber(s->fRoadID);
        // A lookup result of 255 fails the range test here, which keeps it from being used as an
        // index.
        if (!node || k >= kMaxShortcuts || !WRoadNetwork::HasCrosscut(node))
            continue;
        const WRoadSegment *next = WRoadNetwork::GetNextDriveSegment(node, -1);
        const WRoad *road = next ? WRoadNetwork::GetRoad(next->fRoadID) : nullptr;
        if (InRace(next) && next->IsSideRoute() && road && road->nShortcut < kMaxShortcuts)
            mShortcutPairs[k] = road->nShortcut;
    }
}

// Follows human drivers alone. Driving on a side route reveals it, and passing a junction that
// leads to one can mark it as left behind.
void GRaceStatus::UpdateRevealedShortcuts() {
    for (int i = 0; i < mRacerCount; ++i) {
        ISimable *simable = mRacerInfo[i].GetSimable();
        const IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr;
        IVehicleAI *ai = simable ? simable->QueryInterface<IVehicleAI>() : nullptr;
        if (!vehicle || vehicle->GetDriverClass() != DRIVER_HUMAN || !ai || !ai->GetDriveToNav())
            continue;
        const WRoadSegment *s =
            WRoadNetwork::GetSegment(ai->GetDriveToNav()->GetCurrentCookie().SegmentNumber);
        if (!InRace(s) || !(s->fFlags & kBookkeeping))
            continue;
        if (s->IsSideRoute()) {
            const int k = GetSideRouteShortcutNumber(s->fRoadID);
            if (k < kMaxShortcuts && !mRevealedShortcuts[k])
                mRevealedShortcuts[k] = 1;
        }
        // The node by which the race enters the segment the driver is on, so the junction just
        // passed.
        const WRoadNode *node = WRoadNetwork::GetNode(s->fNodeIndex[s->RaceRouteForward() ? 0 : 1]);
        for (int c = 0; node && c < node->fNumSegments && c < WRoadNode::kMaxSegments; ++c) {
            const WRoadSegment *connector = WRoadNetwork::GetSegment(node->fSegmentIndex[c]);
            if (!InRace(connector) || !(connector->fFlags & kConnector) ||
                !WRoadNetwork::WithTheRace(*connector, node))
                continue;
            const WRoadNode *opp = WRoadNetwork::GetSegmentOppNode(*connector, node);
            const WRoadSegment *next = opp ? WRoadNetwork::GetNextDriveSegment(opp, -1) : nullptr;
            const WRoad *road = next ? WRoadNetwork::GetRoad(next->fRoadID) : nullptr;
            if (!InRace(next) || !next->IsSideRoute() || !WRoadNetwork::WithTheRace(*next, opp) || !road ||
                road->nShortcut >= kMaxShortcuts)
                continue;
            const int k = road->nShortcut;
            // The exit mark is set only after the exit segment has been reached, so passing the
            // entrance alone does not set it.
            if (mShortcutsExitSegmentReachedByActivatedPathy[k] && !mShortcutsExittedByActivatedPathy[k])
                mShortcutsExittedByActivatedPathy[k] = 1;
        }
    }
}

int GRaceStatus::GetShortcutPair(int i) const {
    return i >= 0 && i < kMaxShortcuts ? mShortcutPairs[i] : 255;
}

int GRaceStatus::GetSideRouteShortcutNumber(short road_id) const {
    // Unused slots hold -1, so looking that up would wrongly match the first empty one.
    if (road_id == -1)
        return 255;
    for (int i = 0; i < kMaxShortcuts; ++i)
        if (mSideRoutes[i] == road_id)
            return i;
    return 255;
}
