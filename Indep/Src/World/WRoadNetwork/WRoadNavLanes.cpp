// The road navigator's lanes: traffic lanes at junctions, snapping onto a
// lane and smooth lane changes.

#include <cmath>

#include "Nokra/bMath.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"

namespace {

// The node of a segment at an end (0 or 1) is this node.
bool IsEnd(const WRoadSegment &s, int end, const WRoadNode *node) {
    return WRoadNetwork::GetNode(s.fNodeIndex[end]) == node;
}

// The direction asked of a segment's profile at an end for travel towards it.
bool ProfileDirection(const WRoadSegment &s, int end, bool forward) {
    // An inverted profile swaps the two directions, so asking for forward at an inverted end
    // yields false, and asking for backward yields true.
    return forward != s.IsProfileInverted(end);
}

// Works on the ground plane only; height is ignored. The sign tells the side: a = (1, 0) and b =
// (0, 1) give +1, and swapping them gives -1.
float Cross(float ax, float az, float bx, float bz) {
    return ax * bz - az * bx;
}

} // namespace

// Finds which segment leading into the node counts as the right-most traffic approach for leaving
// on onto_segment. Returns its segment index, or -1 for an index out of range, a node with fewer
// than three segments, or when no approach has traffic lanes. GetNextTraffic uses it to decide
// from which side of the road lanes are counted.
int WRoadNetwork::GetRightMostTrafficEntrance(int node_number, int onto_segment) {
    if (node_number < 0 || static_cast<uint32_t>(node_number) >= fNumNodes || onto_segment < 0 ||
        static_cast<uint32_t>(onto_segment) >= fNumSegments)
        return -1;
    const WRoadNode *node = GetNode(node_number);
    if (node->fNumSegments < 3)
        return -1;
    const WRoadSegment &onto = *GetSegment(onto_segment);
    // Leaving the node from end 0 means travelling towards end 1, hence which == 0 as the forward
    // flag in the lane test below.
    const int which = IsEnd(onto, 0, node) ? 0 : 1;
    if (GetSegmentProfile(onto, which)->GetNumTrafficLanes(ProfileDirection(onto, which, which == 0)) == 0)
        return -1;
    // The handle's signed bytes are scaled by 127 to about -1 to 1. Only the sign of the cross
    // products matters below, so the vector needs no normalizing.
    const int8_t *h = which == 0 ? onto.vStartHandle : onto.vEndHandle;
    const float ox = static_cast<float>(h[0]) / 127.0f, oz = static_cast<float>(h[2]) / 127.0f;
    int best = -1;
    float bestCross = 0.0f, bx = 0.0f, bz = 0.0f;
    for (int k = 0; k < node->fNumSegments; ++k) {
        const int index = node->fSegmentIndex[k];
        if (index == onto_segment)
            continue;
        const WRoadSegment &c = *GetSegment(index);
        // An approach that has the node at end 1 runs forward into it. Its lanes are counted at
        // the far end, in the direction that leads to the node.
        const bool towards = IsEnd(c, 1, node);
        const int far = towards ? 0 : 1;
        if (GetSegmentProfile(c, far)->GetNumTrafficLanes(ProfileDirection(c, far, towards)) == 0)
            continue;
        const UMath::Vector3 &fp = GetNode(c.fNodeIndex[far])->fPosition;
        const float vx = fp.x - node->fPosition.x, vz = fp.z - node->fPosition.z;
        const float cr = Cross(vx, vz, ox, oz);
        bool take = best < 0;
        if (!take) {
            const float turn = Cross(bx, bz, vx, vz);
            // An approach with a cross product of zero or more beats one below zero; within the
            // same sign, the one whose turn from the current best is not negative wins. With the
            // exit at (0, 1), an approach at (-1, 0) scores -1 and loses to (1, 0), which scores
            // 1. A further one at (1, -1) also scores 1, but its turn is -1, so (1, 0) stays.
            take = bestCross < 0.0f ? (cr >= 0.0f || turn >= 0.0f) : (cr >= 0.0f && turn >= 0.0f);
        }
        if (take) {
            best = index;
            bestCross = cr;
            bx = vx;
            bz = vz;
        }
    }
    return best;
}

// Picks the traffic segment to enter at the node ahead, in three ways: the drive segment the
// network names, else the exit best aligned with toVec, else a random exit when toVec is almost
// zero. It stores the lane in fLaneInd and fToLaneInd and returns the segment; getting fSegmentInd
// back means no way on was found.
short WRoadNav::GetNextTraffic(const UMath::Vector3 &toVec, float &nextLaneOffset, char &nodeInd,
                               bool &useOldStartPos) {
    useOldStartPos = true;
    const WRoadSegment &current = *GetSegment();
    const WRoadNode *e = WRoadNetwork::GetNode(current.fNodeIndex[static_cast<int>(fNodeInd)]);
    const WRoadProfile *endProfile = WRoadNetwork::GetSegmentProfile(current, fNodeInd);
    const bool travelDir = ProfileDirection(current, fNodeInd, fNodeInd == 1);
    int nth = 0, count = 0;
    // Finds the rank of the current lane among the traffic lanes of its direction, so the same
    // rank can be sought on the next segment. The rank stays 0 if the current lane is not a
    // traffic lane.
    for (int i = 0; i < endProfile->GetNumLanes(travelDir); ++i) {
        const int lane = endProfile->GetNthLane(i, travelDir);
        if (endProfile->GetLane(lane).GetType() != 1)
            continue;
        if (lane == fLaneInd)
            nth = count;
        ++count;
    }
    // At a dead end, nodeInd and nextLaneOffset keep what the caller put in them.
    if (e->fNumSegments < 2)
        return fSegmentInd;
    short result = fSegmentInd;
    int lane = -1;
    // The node index a segment leaving E travels towards, and its profile direction there.
    auto leave = [e](const WRoadSegment &s, char &toward, bool &dir) {
        toward = IsEnd(s, 0, e) ? 1 : 0;
        dir = ProfileDirection(s, toward, toward == 1);
    };
    if (const WRoadSegment *drive = WRoadNetwork::GetNextDriveSegment(e, fSegmentInd)) {
        char toward;
        bool dir;
        leave(*drive, toward, dir);
        result = drive->fIndex;
        nodeInd = toward;
        // If the new segment has fewer traffic lanes than the rank asks for, GetNthTrafficLane
        // settles for the last one it meets, the outermost.
        lane = WRoadNetwork::GetSegmentProfile(*drive, toward)->GetNthTrafficLane(nth, dir);
    } else if (toVec.x * toVec.x + toVec.y * toVec.y + toVec.z * toVec.z > 0.01f) {
        float best = -1.0f;
        const WRoadSegment *winner = nullptr, *winnerC = nullptr;
        for (int k = 0; k < e->fNumSegments; ++k) {
            const WRoadSegment &s = *WRoadNetwork::GetSegment(e->fSegmentIndex[k]);
            if (s.fIndex == fSegmentInd || !s.IsTrafficAllowed())
                continue;
            const WRoadNode *f = WRoadNetwork::GetSegmentOppNode(s, e);
            // A segment at the junction is judged by the drive segment it leads to at its other
            // node, not by its own short direction; one that leads to none is passed over.
            const WRoadSegment *c = WRoadNetwork::GetNextDriveSegment(f, -1);
            if (!c || !c->IsTrafficAllowed())
                continue;
            UMath::Vector3 v;
            WRoadNetwork::GetSegmentForwardVector(*c, v);
            // Turns the forward vector so that it points away from the junction, whichever end of
            // c touches it. On equal scores the later segment wins.
            const float sign = IsEnd(*c, 0, f) ? 1.0f : -1.0f;
            const float d = sign * (v.x * toVec.x + v.y * toVec.y + v.z * toVec.z);
            if (d >= best) {
                best = d;
                winner = &s;
                winnerC = c;
            }
        }
        if (winner) {
            char toward;
            bool dir;
            leave(*winner, toward, dir);
            result = winner->fIndex;
            nodeInd = toward;
            const WRoadProfile *p = WRoadNetwork::GetSegmentProfile(*winner, toward);
            const WRoadNode *far = WRoadNetwork::GetSegmentOppNode(*winner, e);
            // The right-most approach keeps its distance from the kerb instead of the middle. With
            // count 2 and nth 0 the lane asked for is number 1 from the kerb, so on a road with
            // four traffic lanes that is the third from the middle, not the first.
            if (WRoadNetwork::GetRightMostTrafficEntrance(far->fIndex, winnerC->fIndex) == winner->fIndex)
                lane = p->GetNthTrafficLaneFromCurb(count - nth - 1, dir);
            else
                lane = p->GetNthTrafficLane(nth, dir);
        }
    } else {
        struct Candidate {
            const WRoadSegment *s;
            char toward;
            int lane;
            bool marked;
        } cands[WRoadNode::kMaxSegments];
        int m = 0;
        for (int k = 0; k < e->fNumSegments && m < WRoadNode::kMaxSegments; ++k) {
            const WRoadSegment &s = *WRoadNetwork::GetSegment(e->fSegmentIndex[k]);
            if (s.fIndex == fSegmentInd || !s.IsTrafficAllowed())
                continue;
            const WRoadNode *f = WRoadNetwork::GetSegmentOppNode(s, e);
            const WRoadSegment *c = WRoadNetwork::GetNextDriveSegment(f, -1);
            // A one-way segment beyond the junction can only be used when it starts there, which
            // means at its end 0.
            if (!c || !c->IsTrafficAllowed() || (c->IsOneWay() && !IsEnd(*c, 0, f)))
                continue;
            char toward;
            bool dir;
            leave(s, toward, dir);
            const WRoadProfile *p = WRoadNetwork::GetSegmentProfile(s, toward);
            const int lanes = p->GetNumTrafficLanes(dir);
            if (lanes == 0)
                continue;
            Candidate &cand = cands[m++];
            cand.s = &s;
            cand.toward = toward;
            if (WRoadNetwork::GetRightMostTrafficEntrance(f->fIndex, c->fIndex) == s.fIndex) {
                cand.lane = p->GetNthTrafficLaneFromCurb(lanes - nth - 1, dir);
                // Marks a right-most approach that would be entered away from its kerb-side lane,
                // so that the draw below can steer off it.
                cand.marked = lanes - nth - 1 > 0;
            } else {
                cand.lane = p->GetNthTrafficLane(nth, dir);
                cand.marked = false;
            }
        }
        if (m > 0) {
            int r = 0;
            if (m >= 2) {
                r = bRandom(m);
                // A marked pick moves on once to its neighbour, which is not tested again. With
                // two candidates and only number 0 marked, both draws end at 1; a single candidate
                // is taken even if marked.
                if (cands[r].marked)
                    r = (r + 1) % m;
            }
            result = cands[r].s->fIndex;
            nodeInd = cands[r].toward;
            lane = cands[r].lane;
        }
    }
    // The lane fields change only when a new segment was found. Both are set to the same lane, so
    // no change between lanes is left pending.
    if (result != fSegmentInd) {
        if (lane < 0)
            lane = 0;
        fLaneInd = fToLaneInd = static_cast<char>(lane);
        const WRoadSegment &next = *WRoadNetwork::GetSegment(result);
        nextLaneOffset = WRoadNetwork::GetSegmentProfile(next, nodeInd)->GetLane(lane).GetOffset();
    }
    return result;
}

// Moves a lateral offset to the nearest lane whose type passes the test. A segment outside the
// network gives the input back, and a profile with no passing lane gives 0. Racing and cop
// navigators may stay off the lane's centre; the others get the centre itself.
float WRoadNav::SnapToLaneWithTest(float input_offset, int segment_no, char node_index,
                                   bool (WRoadNav::*test)(int) const) {
    if (segment_no < 0 || !WRoadNetwork::IsValid() ||
        static_cast<uint32_t>(segment_no) >= WRoadNetwork::GetNumSegments())
        return input_offset;
    const WRoadSegment &segment = *WRoadNetwork::GetSegment(segment_no);
    const int end = node_index > 0 ? 1 : 0;
    const WRoadProfile &p = *WRoadNetwork::GetSegmentProfile(segment, end);
    const bool forward = node_index > 0;
    const bool inverted = segment.IsProfileInverted(end);
    float best = 1000.0f, bestOffset = 0.0f;
    int bestLane = -1;
    for (int side = 0; side < 2; ++side) {
        // Side 0 walks the lanes that run with the travel direction, with positive offsets; side 1
        // walks the oncoming ones, with negative offsets.
        const bool dir = (forward != inverted) == (side == 0);
        const float sign = side == 0 ? 1.0f : -1.0f;
        for (int n = 0; n < p.GetNumLanes(dir); ++n) {
            const int lane = p.GetNthLane(n, dir);
            const WRoadLane &l = p.GetLane(lane);
            const float offset = sign * l.GetOffset();
            // The comparison accepts ties, so the lane met last wins: from input 0, with passing
            // lanes at 2 and -2, the result is -2.
            if ((this->*test)(l.GetType()) && std::fabs(offset - input_offset) <= best) {
                best = std::fabs(offset - input_offset);
                bestOffset = offset;
                bestLane = lane;
            }
        }
    }
    if (bestLane < 0)
        return 0.0f;
    if (fLaneType != kLaneRacing && fLaneType != kLaneCop && fLaneType != kLaneCopReckless)
        return bestOffset;
    const float half = p.GetLane(bestLane).GetWidth() * 0.5f;
    // Keeps the input if it lies within the chosen lane, else moves it to the lane's edge. For a
    // centre of 6 and a width of 4, an input of 9 becomes 8 and 5 stays 5.
    float clamped = input_offset < bestOffset - half ? bestOffset - half : input_offset;
    clamped = clamped > bestOffset + half ? bestOffset + half : clamped;
    const int n = p.fNumZones;
    // From here lanes are numbered from left to right as the driver sees them, so a reversed view
    // mirrors both the index and the split. With 4 zones and fMiddleZone 1 the split becomes 3,
    // and lanes left of it count as negative offsets.
    const bool reversed = inverted != (node_index == 0);
    const int split = reversed ? n - p.fMiddleZone : p.fMiddleZone;
    auto lane = [&](int i) -> const WRoadLane & { return p.GetLane(reversed ? n - 1 - i : i); };
    auto offsetAt = [&](int i) { return i < split ? -lane(i).GetOffset() : lane(i).GetOffset(); };
    const int at = reversed ? n - 1 - bestLane : bestLane;
    int lo = at, hi = at;
    // Widens the span over neighbouring drivable lanes, whether selectable or not, and stops at
    // the first lane that is not drivable on each side.
    while (lo > 0 && IsDrivable(lane(lo - 1).GetType()))
        --lo;
    while (hi < n - 1 && IsDrivable(lane(hi + 1).GetType()))
        ++hi;
    const float left = offsetAt(lo) - lane(lo).GetWidth() * 0.5f;
    const float right = offsetAt(hi) + lane(hi).GetWidth() * 0.5f;
    const float margin = fVehicleHalfWidth + 0.4f;
    const float low = clamped > left + margin ? clamped : left + margin;
    // The right-hand limit is applied last and wins when the span is too narrow. With edges 0 and
    // 2 and a margin of 1.4, the left limit is 1.4 and the right one 0.6, so the result is 0.6.
    return right - margin < low ? right - margin : low;
}

float WRoadNav::SnapToSelectableLane(float input_offset, int segment_no, char node_index) {
    return SnapToLaneWithTest(input_offset, segment_no, node_index, &WRoadNav::IsSelectable);
}

float WRoadNav::SnapToSelectableLane(float input_offset) {
    if (!fValid)
        return input_offset;
    return SnapToSelectableLane(input_offset, fSegmentInd, fNodeInd);
}

void WRoadNav::SnapToSelectableLane() {
    if (fValid)
        ChangeLanes(SnapToSelectableLane(fLaneOffset), 0.0f);
}

// With a positive dist this only records a gradual change, which UpdateLaneChange then carries
// out. Otherwise the offset jumps at once and the splines are rebuilt to match.
void WRoadNav::ChangeLanes(float new_lane_offset, float dist) {
    if (dist > 0.0f) {
        fLaneChangeInc = 0.0f;
        // A change still under way is finished at once: halfway from 2 to 6, the new change starts
        // from 6, not from 4.
        fFromLaneOffset = fToLaneOffset;
        fLaneOffset = fToLaneOffset;
        fToLaneOffset = new_lane_offset;
        fLaneChangeDist = dist;
        return;
    }
    if (fLaneOffset == new_lane_offset)
        return;
    fLaneChangeDist = 0.0f;
    fLaneOffset = fFromLaneOffset = fToLaneOffset = new_lane_offset;
    // The offsets are already stored at this point; only the spline work needs a valid position
    // and network.
    if (!fValid || !WRoadNetwork::IsValid())
        return;
    const WRoadSegment &segment = *GetSegment();
    if (segment.IsDecision() && fLaneType == kLaneDrag) {
        SetBoundPos(segment, new_lane_offset, false);
        SetControlPos(segment, false);
    } else {
        SetStartEndPos(segment, new_lane_offset, new_lane_offset);
        SetStartEndControls(segment);
    }
    // The splines have to be rebuilt from the new positions and controls before they are
    // evaluated, or the navigator would read its old curve.
    RebuildSplines(&segment);
    EvaluateSplines(&segment);
}

bool WRoadNav::UpdateLaneChange(float distance) {
    if (fLaneChangeDist <= 0.0f)
        return false;
    fLaneChangeInc += distance;
    const float t = fLaneChangeInc / fLaneChangeDist;
    if (t < 1.0f) {
        fLaneOffset = fFromLaneOffset + (fToLaneOffset - fFromLaneOffset) * t;
    } else {
        // Lands exactly on the target and drops any distance left over. A zero fLaneChangeDist
        // marks that no change is running.
        fLaneChangeInc = 0.0f;
        fLaneChangeDist = 0.0f;
        fFromLaneOffset = fLaneOffset = fToLaneOffset;
    }
    return true;
}
