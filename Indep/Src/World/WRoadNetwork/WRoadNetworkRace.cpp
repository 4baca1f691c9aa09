// The marks a race puts on the road network: its route and the direction
// it runs, its shortcut roads and the segments its barriers close; and the
// node questions that depend on them.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Gameplay/GMarker.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Nokra/bPrintf.hpp"
#include "UMath/USpline.hpp"
#include "World/TrackPath.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "World/common/WGrid.hpp"

namespace {

bool Touches(const WRoadSegment &s, uint16_t node) {
    return s.fNodeIndex[0] == node || s.fNodeIndex[1] == node;
}

// Tested before a segment is written, since the accessor asserts on an index outside the network.
bool InNetwork(int segment) {
    return segment >= 0 && static_cast<uint32_t>(segment) < WRoadNetwork::GetNumSegments();
}

// A navigator for placing race markers on the road.
struct MarkerNav : WRoadNav {
    MarkerNav() {
        SetDecisionFilter(true);
        SetNavType(kTypeDirection);
    }
    // The road of the segment under a marker, -1 for none.
    int RoadAt(const GMarker &marker) {
        InitAtPoint(marker.mPosition, marker.mDirection, true, 1.0f);
        // A segment that belongs to no road also gives -1, so callers cannot tell it from a marker
        // that found no segment.
        return IsValid() ? GetSegment()->fRoadID : -1;
    }
};

} // namespace

void WRoadNetwork::ResetRaceSegments() {
    // The pointer test makes this a no-op while no segments are loaded; the filter flag below is
    // lowered all the same. Shortcut and barrier flags are left alone.
    for (uint32_t i = 0; fSegments && i < fNumSegments; ++i) {
        fSegments[i].SetRaceRouteForward(false);
        fSegments[i].SetInRace(false);
    }
    fValidRaceFilter = false;
}

// The two segments must share a node, because each direction is read from which end touches the
// other. With the first running from node 10 to 11 and the second from 12 to 11, the first is
// flagged forward and the second backward.
void WRoadNetwork::FlagSegmentRaceDirection(int first, int second) {
    if (!InNetwork(first) || !InNetwork(second))
        return;
    WRoadSegment &f = *GetSegmentNonConst(first);
    WRoadSegment &s = *GetSegmentNonConst(second);
    // Leaving the first at its start node runs it backwards.
    f.SetRaceRouteForward(!Touches(s, f.fNodeIndex[0]));
    // Entering the second at its start node runs it forwards, the mirror of the rule for the
    // first.
    s.SetRaceRouteForward(Touches(f, s.fNodeIndex[0]));
}

void WRoadNetwork::AddRaceSegments(const WRoadNav &nav) {
    // Other kinds of navigator, and a path navigator without a path, add nothing.
    if (nav.GetNavType() != WRoadNav::kTypePath || !nav.HasPath())
        return;
    const unsigned short *path = nav.GetPathSegments();
    const int n = nav.GetNumPathSegments();
    for (int i = 0; i < n; ++i) {
        // An index outside the network is passed over, and the rest of the path is still marked.
        if (!InNetwork(path[i]))
            continue;
        // A path of a single segment gets this mark only; its direction bit keeps its earlier
        // value, as there is no neighbour to read it from. Inner segments get their direction
        // twice, first from where they are entered, then from where they are left.
        GetSegmentNonConst(path[i])->SetInRace(true);
        if (i + 1 < n)
            FlagSegmentRaceDirection(path[i], path[i + 1]);
    }
}

// Numbers on roads and flags on segments are cleared together, since the flags are derived from
// the numbers.
void WRoadNetwork::ResetShortcuts() {
    for (uint32_t i = 0; fSegments && i < fNumSegments; ++i)
        fSegments[i].SetShortcut(false);
    for (uint32_t i = 0; fRoads && i < fNumRoads; ++i)
        fRoads[i].nShortcut = 255;
}

// The reset comes before the test for a race, so calling this with no race running leaves the
// network without shortcuts.
void WRoadNetwork::ResolveShortcuts() {
    ResetShortcuts();
    const GRaceParameters *parms = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    if (!parms)
        return;
    MarkerNav nav;
    const unsigned int count = parms->GetNumShortcuts();
    for (unsigned int i = 0; i < count; ++i) {
        const GMarker *marker = parms->GetShortcut(i);
        // A missing marker still uses up its number, so a road's number is the marker's position
        // in the race parameters.
        if (!marker)
            continue;
        // A road keeps its number in a byte, where 255 means none.
        if (i >= 255) {
            bReleasePrintf("WRoadNetwork: shortcut marker %u of %u ignored: shortcut numbers stop at 254\n",
                           i, count);
            continue;
        }
        const int road = nav.RoadAt(*marker);
        // When two markers fall on the same road, the later one's number replaces the earlier.
        if (road >= 0 && static_cast<uint32_t>(road) < fNumRoads)
            GetRoadNonConst(road)->nShortcut = static_cast<uint8_t>(i);
    }
    // Has to come last, after every road has its number.
    MarkShortcuts();
}

// One marker flags the whole road, as each segment with that road id is marked. Flags are only set
// here, never cleared, so old ones must be reset first.
void WRoadNetwork::MarkShortcuts() {
    for (uint32_t i = 0; fSegments && i < fNumSegments; ++i) {
        WRoadSegment &s = fSegments[i];
        // The road id is checked here because -1 is a normal value for a segment without a road,
        // and it must not be used as an index.
        if (s.fRoadID >= 0 && static_cast<uint32_t>(s.fRoadID) < fNumRoads &&
            fRoads[s.fRoadID].nShortcut != 255)
            s.SetShortcut(true);
    }
}

// Gives the lowest such index, or -1. The answer depends on both the shortcut flags and the race
// route, so mark both beforehand.
int WRoadNetwork::FindNonRaceShortcutSegment() {
    for (uint32_t i = 0; fSegments && i < fNumSegments; ++i)
        if (fSegments[i].IsShortcut() && !fSegments[i].IsInRace())
            return static_cast<int>(i);
    return -1;
}

void WRoadNetwork::ResetBarriers() {
    for (uint32_t i = 0; fSegments && i < fNumSegments; ++i) {
        fSegments[i].SetCrossesBarrier(false);
        fSegments[i].SetCrossesDriveThroughBarrier(false);
    }
}

void WRoadNetwork::ResolveBarriers() {
    ResetBarriers();
    // Slots not filled stay at -1, the same value a segment without a road carries.
    int exempt[kMaxExemptions] = {-1, -1, -1, -1};
    if (GRaceStatus::fObj) {
        MarkerNav nav;
        if (const GRaceParameters *parms = GRaceStatus::fObj->GetRaceParameters()) {
            const unsigned int count = parms->GetNumBarrierExemptions();
            for (unsigned int i = 0; i < count && i < static_cast<unsigned int>(kMaxExemptions); ++i)
                if (const GMarker *marker = parms->GetBarrierExemption(i))
                    exempt[i] = nav.RoadAt(*marker);
        }
    }
    const WGrid *grid = WGridMaker::Grid();
    // Old barrier marks are already gone at this point, so leaving here means no segment counts as
    // crossing a barrier.
    if (!grid || !fSegments || !TheTrackPathManager.pBarriers)
        return;
    std::vector<uint32_t> segments;
    for (int b = 0; b < TheTrackPathManager.NumBarriers; ++b) {
        const TrackPathBarrier &barrier = TheTrackPathManager.pBarriers[b];
        if (!barrier.Enabled)
            continue;
        // Barrier points are flat: barrier x is world z, and barrier y is world -x. Point (3, 7)
        // becomes (-7, 0, 3) for the grid; SegmentCrossesBarrier converts the other way.
        const UMath::Vector4 line[2] = {
            UMath::Vector4(-barrier.Points[0].y, 0.0f, barrier.Points[0].x, 0.0f),
            UMath::Vector4(-barrier.Points[1].y, 0.0f, barrier.Points[1].x, 0.0f)};
        WGridNodeIndList cells;
        grid->FindNodes(line, cells);
        // The grid only narrows the search to segments listed in the cells along the barrier; the
        // crossing itself is tested for each below. The vector is emptied and refilled for every
        // barrier.
        GetGridSegments(cells, segments);
        for (uint32_t index : segments) {
            if (index >= fNumSegments)
                continue;
            WRoadSegment &s = fSegments[index];
            if (!SegmentCrossesBarrier(s, barrier))
                continue;
            // Without the -1 test, a segment with no road would match an unused exemption slot and
            // escape its barrier.
            if (s.fRoadID != -1 &&
                std::find(exempt, exempt + kMaxExemptions, s.fRoadID) != exempt + kMaxExemptions)
                continue;
            // Marks from several barriers add up, so one segment can end with both flags.
            if (barrier.PlayerBarrier)
                s.SetCrossesDriveThroughBarrier(true);
            else
                s.SetCrossesBarrier(true);
        }
    }
}

// Cuts the curve into short straight pieces and tests each against the barrier line. Height is
// dropped, so a road passing above or below a barrier counts as crossing it.
bool WRoadNetwork::SegmentCrossesBarrier(const WRoadSegment &segment, const TrackPathBarrier &barrier) {
    USpline spline;
    BuildSegmentSpline(segment, spline);
    // One piece for each 10 m begun, and at least 4: 95 m gives 10 pieces, while 22 m would give 3
    // and is raised to 4.
    float pieces = std::ceil(segment.GetLength() * 0.1f);
    const int n = pieces > 4.0f ? static_cast<int>(pieces) : 4;
    bVector2 prev(0.0f, 0.0f);
    // Runs up to and including n, as n pieces need n + 1 points. The first point only fills
    // `prev`, so its starting value is never tested.
    for (int k = 0; k <= n; ++k) {
        UMath::Vector4 p;
        spline.EvaluateSpline(static_cast<float>(k) / static_cast<float>(n), p);
        // Undoes the mapping used for the grid search: world (-7, 0, 3) comes back as (3, 7).
        const bVector2 at(p.z, -p.x);
        if (k > 0 && DoLinesIntersect(prev, at, barrier.Points[0], barrier.Points[1]))
            return true;
        prev = at;
    }
    return false;
}

bool WRoadNetwork::IsDecisionNode(const WRoadNode *node) {
    if (!node)
        return false;
    for (int k = 0; k < node->fNumSegments; ++k)
        if (GetSegment(node->fSegmentIndex[k])->IsDecision())
            return true;
    return false;
}

void WRoadNetwork::GetGridSegments(const WGridNodeIndList &cells, std::vector<uint32_t> &out) {
    out.clear();
    const WGrid *grid = WGridMaker::Grid();
    // Without a grid the loop does not run and the result is empty.
    for (unsigned int k = 0; grid && k < cells.size(); ++k) {
        const WGridNode *node = grid->Node(cells[k]);
        if (!node)
            continue;
        const uint32_t *tags = node->Tags(WGrid_kRoadSegment);
        out.insert(out.end(), tags, tags + node->NumTags(WGrid_kRoadSegment));
    }
    // A segment can be listed in several cells. `unique` removes only equal neighbours, so the
    // sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Takes the first match in the node's own order. Stored indices are unsigned, so a `skip` of -1
// skips nothing.
const WRoadSegment *WRoadNetwork::GetNextDriveSegment(const WRoadNode *node, int skip) {
    if (!node)
        return nullptr;
    for (int k = 0; k < node->fNumSegments; ++k) {
        const int index = node->fSegmentIndex[k];
        if (index == skip)
            continue;
        const WRoadSegment *s = GetSegment(index);
        if (!s->IsDecision())
            return s;
    }
    return nullptr;
}

const WRoadSegment *GetAttachedDirectionalSegment(const WRoadNode *node, short segment) {
    if (!node)
        return nullptr;
    for (int k = 0; k < node->fNumSegments; ++k) {
        const WRoadSegment *s = WRoadNetwork::GetSegment(node->fSegmentIndex[k]);
        // Compares the index kept in the segment record, where GetNextDriveSegment compares the
        // one stored in the node.
        if (s->fIndex != segment && !s->IsDecision())
            return s;
    }
    return nullptr;
}

// True when the race runs along the segment towards `node`: forwards into its end node or
// backwards into its start node. A segment outside the race gives false for both ends.
bool WRoadNetwork::WithTheRace(const WRoadSegment &segment, const WRoadNode *node) {
    if (!segment.IsInRace() || !node)
        return false;
    if (GetNode(segment.fNodeIndex[1]) == node && segment.RaceRouteForward())
        return true;
    return GetNode(segment.fNodeIndex[0]) == node && !segment.RaceRouteForward();
}

// Looks for a node joined to `p` by a decision segment whose own side route runs the opposite way,
// and returns the first found. A null `p` ends at the first test, since GetNextDriveSegment then
// gives null.
const WRoadNode *WRoadNetwork::HasCrosscut(const WRoadNode *p) {
    const WRoadSegment *d1 = GetNextDriveSegment(p, -1);
    if (!d1 || !d1->IsInRace() || !d1->IsSideRoute())
        return nullptr;
    // The segment is known to be in the race here, so false means the race runs away from `p`, not
    // that it is absent.
    const bool r = WithTheRace(*d1, p);
    for (int k = 0; k < p->fNumSegments; ++k) {
        const WRoadSegment &s = *GetSegment(p->fSegmentIndex[k]);
        if (!s.IsDecision())
            continue;
        const WRoadNode *q = GetSegmentOppNode(s, p);
        const WRoadSegment *d2 = GetNextDriveSegment(q, -1);
        // If the race runs into `p`, then `q` qualifies only when its segment leads away from `q`,
        // and the other way round. Two sides that both lead in, or both lead out, do not count.
        if (d2 && d2->IsInRace() && d2->IsSideRoute() && WithTheRace(*d2, q) != r)
            return q;
    }
    return nullptr;
}
