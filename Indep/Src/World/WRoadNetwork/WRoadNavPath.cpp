// The road navigator's choice at the end of a segment: along its found
// path, or towards a target direction through forks, with the race's
// shortcut decisions; the queries on a found path.

#include <cmath>

#include "Gameplay/GMarker.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Nokra/bMath.hpp"
#include "UMath/USpline.hpp"
#include "UMath/UVector3.hpp"
#include "World/WRoadNetwork/WPathFinder.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"

namespace {

bool IsEnd(const WRoadSegment &s, int end, const WRoadNode *node) {
    return WRoadNetwork::GetNode(s.fNodeIndex[end]) == node;
}

// The sign is tested first, because a negative number cast to unsigned would turn into a huge
// index.
bool InNetwork(int segment) {
    return segment >= 0 && static_cast<uint32_t>(segment) < WRoadNetwork::GetNumSegments();
}

// Shortcut numbers of 32 or more have no bit in the decision masks.
uint32_t Bit(int n) {
    return n >= 0 && n < 32 ? 1u << n : 0u;
}

bool Slow(const GRaceStatus &race, int n) {
    // A number outside the table counts as not slow, which also covers the 255 that stands for no
    // shortcut if the table is shorter than that.
    return n >= 0 && n < GRaceStatus::kMaxShortcuts && race.mSlowcuts[n];
}

// Which barriers a path type keeps out of.
bool Refuses(WRoadNav::EPathType type, const WRoadSegment &s) {
    switch (type) {
    case WRoadNav::kPathCop:
    case WRoadNav::kPathChopper:
        return false;
    case WRoadNav::kPathNone:
        return s.CrossesBarrier();
    default:
        return s.CrossesBarrier() || s.CrossesDriveThroughBarrier();
    }
}

} // namespace

// Returns 255 for no shortcut, as the other shortcut queries here do. A null segment is accepted,
// which DecidingSegment relies on.
unsigned char WRoadNetwork::GetSegmentShortcutNumber(const WRoadSegment *segment) {
    if (!segment || !segment->IsShortcut() || segment->fRoadID < 0 ||
        static_cast<uint32_t>(segment->fRoadID) >= fNumRoads)
        return 255;
    return GetRoad(segment->fRoadID)->nShortcut;
}

int WRoadNetwork::GetSideRouteShortcutNumber(const WRoadSegment *segment) {
    if (!segment || !GRaceStatus::fObj || !segment->IsSideRoute() || segment->fRoadID < 0 ||
        static_cast<uint32_t>(segment->fRoadID) >= fNumRoads)
        return 255;
    return GRaceStatus::fObj->GetSideRouteShortcutNumber(segment->fRoadID);
}

namespace {

// The segment whose road decides the navigator's shortcut: the current one,
// or past a decision segment the drive segment it leads to.
const WRoadSegment *DecidingSegment(const WRoadNav &nav) {
    const WRoadSegment *s = nav.GetSegment();
    if (!s->IsDecision())
        return s;
    const WRoadNode *end = WRoadNetwork::GetNode(s->fNodeIndex[static_cast<int>(nav.GetNodeInd())]);
    // This can be null when nothing leads on; both callers pass the result to queries that answer
    // 255 for null.
    return WRoadNetwork::GetNextDriveSegment(end, s->fIndex);
}

} // namespace

unsigned char WRoadNav::GetShortcutNumber() {
    if (!fValid || !WRoadNetwork::IsValid())
        return 255;
    return WRoadNetwork::GetSegmentShortcutNumber(DecidingSegment(*this));
}

int WRoadNav::GetSideRouteShortcutNumber() {
    if (!fValid || !GRaceStatus::fObj || !WRoadNetwork::IsValid())
        return 255;
    return WRoadNetwork::GetSideRouteShortcutNumber(DecidingSegment(*this));
}

// Tells whether the navigator may take shortcut n. The masks hold one bit per shortcut: cached
// marks the ones already decided, allowed marks those answered yes. Sharing them over one junction
// choice keeps the answer the same each time a shortcut comes up. Either pointer may be null.
bool WRoadNav::MakeShortcutDecision(int n, unsigned int *cached, unsigned int *allowed) {
    const GRaceStatus *race = GRaceStatus::fObj;
    if (n == 255 || !race)
        return true;
    // A player's navigator does not gamble: it follows a shortcut only if it is already on that
    // one.
    if (fPathType == kPathPlayer)
        return n == GetShortcutNumber();
    if (fPathType != kPathRacer && fPathType != kPathPathy)
        return true;
    const bool slow = Slow(*race, n);
    const uint32_t bit = Bit(n);
    if (cached && allowed && bit) {
        // A decided shortcut is not drawn again. For n = 3 the bit is 8; with cached 8 and allowed
        // 0 the answer is no.
        if (*cached & bit)
            return (*allowed & bit) != 0;
        const int p = race->GetShortcutPair(n);
        const uint32_t pairBit = Bit(p);
        if (p != 255 && pairBit && (*cached & pairBit)) {
            // Derives the answer from the paired shortcut: the same if both are slow or both are
            // not, the opposite if just one is slow. If the pair was allowed and only n is slow, n
            // is refused.
            const bool answer = (((*allowed & pairBit) != 0) != slow) != Slow(*race, p);
            *cached |= bit;
            if (answer)
                *allowed |= bit;
            return answer;
        }
    }
    // This type follows the slow flag alone, with no chance involved, and leaves the masks as they
    // are.
    if (fPathType == kPathPathy)
        return !slow;
    const bool hidden = n < GRaceStatus::kMaxShortcuts && !race->mRevealedShortcuts[n];
    bool answer;
    if (hidden) {
        // A shortcut that has not been revealed is refused unless it is a slow one.
        answer = slow;
    } else {
        const GRaceParameters *parms = race->GetRaceParameters();
        if (!parms)
            return true;
        const float skill = pAIVehicle ? pAIVehicle->GetShortcutSkill() : 0.0f;
        float lo = 0.0f, hi = 0.0f;
        if (const GMarker *marker = parms->GetShortcut(static_cast<unsigned int>(n))) {
            lo = marker->ShortcutMinChance();
            hi = marker->ShortcutMaxChance();
        }
        // A chance above 1 is read as a percentage, so 75 becomes 0.75, while exactly 1 already
        // means certain.
        lo = lo > 1.0f ? lo * 0.01f : lo;
        hi = hi > 1.0f ? hi * 0.01f : hi;
        // Skill moves the chance towards hi for a good shortcut and towards lo for a slow one.
        // With lo 0.2, hi 0.8 and skill 0.75, that is 0.65 for a good one and 0.35 for a slow one.
        const float chance = slow ? hi + skill * (lo - hi) : lo + skill * (hi - lo);
        answer = bRandom(1.0f) < chance;
    }
    if (allowed && answer)
        *allowed |= bit;
    // A refusal is recorded too; without this bit the next candidate through the same shortcut
    // would draw again.
    if (cached)
        *cached |= bit;
    return answer;
}

// Chooses the segment to go on to from the node ahead and the lane offset to enter it with. A path
// navigator follows its segment list; when that fails, or for a direction navigator, the
// junction's segments are scored against the target direction. Returning the current segment means
// there is no new one, and useOldStartPos then goes false in the direction cases.
short WRoadNav::GetNextOffset(const UMath::Vector3 &to, float &nextLaneOffset, char &nodeInd,
                              bool &useOldStartPos, bool excludeshortcut) {
    useOldStartPos = true;
    const WRoadSegment &current = *GetSegment();
    const WRoadNode *e = WRoadNetwork::GetNode(current.fNodeIndex[static_cast<int>(fNodeInd)]);
    short result = fSegmentInd;
    bool offPath = false, choose = false;
    if (fNavType == kTypePath) {
        int at = -1;
        // Only the first place of the current segment in the path counts. The cast matches the
        // unsigned numbers stored in the list.
        for (int i = 0; pPathSegments && i < nPathSegments; ++i)
            if (pPathSegments[i] == static_cast<unsigned short>(fSegmentInd)) {
                at = i;
                break;
            }
        if (at >= 0 && at + 1 < nPathSegments && InNetwork(pPathSegments[at + 1])) {
            const WRoadSegment &next = *WRoadNetwork::GetSegment(pPathSegments[at + 1]);
            // Entering the next segment at its end 0 means travelling to its end 1, and the
            // reverse in the branch below.
            if (IsEnd(next, 0, e)) {
                result = next.fIndex;
                nodeInd = 1;
            } else if (IsEnd(next, 1, e)) {
                result = next.fIndex;
                nodeInd = 0;
            } else {
                // The path goes on from the other end: turn round.
                nodeInd = static_cast<char>(fNodeInd ^ 1);
                useOldStartPos = false;
            }
        } else {
            // A GPS navigator never drops its path for a direction; it stays on its segment and
            // leaves the outputs for offset and node as they were.
            if (fPathType == kPathGPS)
                return fSegmentInd;
            // The change of type outlasts this call, and the test below is a separate if, so the
            // direction choice runs straight away.
            fNavType = kTypeDirection;
            offPath = true;
        }
    }
    if (fNavType == kTypeDirection) {
        UVector3 target(to);
        target.Normalize();
        if (e->fNumSegments < 2) {
            useOldStartPos = false;
        } else if (const WRoadSegment *drive = WRoadNetwork::GetNextDriveSegment(e, fSegmentInd)) {
            result = drive->fIndex;
            nodeInd = IsEnd(*drive, 0, e) ? 1 : 0;
        } else if (current.IsDecision()) {
            useOldStartPos = false;
        } else {
            choose = true;
        }
        if (choose) {
            unsigned int cached = 0, allowed = 0;
            const int own = GetShortcutNumber();
            if (own != 255) {
                // The shortcut being driven counts as already allowed, so the search cannot draw
                // against staying on it.
                cached |= Bit(own);
                allowed |= Bit(own);
            } else {
                // On a side route the matching shortcut is marked as decided but not allowed,
                // which keeps the navigator on the side route.
                const int side = GetSideRouteShortcutNumber();
                if (side != 255)
                    cached |= Bit(side);
            }
            // The wanted cosine between the road and the target: 1 is straight at it, and random
            // turns aim for something less direct.
            const float aim = bAiRandomTurns ? bRandom(1.0f) : 1.0f;
            // Scores are the gap between cosine and aim. With aim 1, a road at 90 degrees scores 1
            // and one pointing straight back scores 2, which is not below this start value and so
            // is refused.
            float best = 2.0f;
            bool found = false;
            for (int k = 0; k < e->fNumSegments; ++k) {
                const WRoadSegment &candidate = *WRoadNetwork::GetSegment(e->fSegmentIndex[k]);
                if (candidate.fIndex == fSegmentInd)
                    continue;
                const WRoadSegment *w = &candidate;
                const WRoadNode *n = e;
                float distance = 100.0f, worst = 0.0f;
                bool accepted = true;
                // Looks ahead along the road from the candidate, for at most 20 segments or about
                // 100 units of length. One bad segment rules out the whole candidate.
                for (int step = 0; step < 20; ++step) {
                    const bool fwd = IsEnd(*w, 0, n);
                    bool ok = !Refuses(fPathType, *w);
                    if (ok && bRaceFilter)
                        ok = w->IsInRace() && fwd == w->RaceRouteForward();
                    if (ok && bTrafficFilter)
                        ok = w->IsTrafficAllowed();
                    if (ok && bCopFilter)
                        ok = w->ShouldCopsConsider();
                    if (ok && w->IsShortcut()) {
                        const int road = w->fRoadID;
                        const int number =
                            road >= 0 && static_cast<uint32_t>(road) < WRoadNetwork::GetNumRoads()
                                ? WRoadNetwork::GetRoad(road)->nShortcut
                                : 255;
                        ok = !excludeshortcut && MakeShortcutDecision(number, &cached, &allowed);
                    } else if (ok && w->IsInRace() && w->IsSideRoute()) {
                        // A side route is the other half of a shortcut decision: it is open when
                        // its shortcut is refused, and closed when it is taken.
                        const int number = WRoadNetwork::GetSideRouteShortcutNumber(w);
                        if (number != 255)
                            ok = !MakeShortcutDecision(number, &cached, &allowed);
                    }
                    if (ok) {
                        UVector3 d;
                        WRoadNetwork::GetSegmentForwardVector(*w, d);
                        if (!fwd)
                            d = -d;
                        d.Normalize();
                        // The largest gap on the way is the score, so a road that starts well but
                        // bends away is marked down for its worst stretch.
                        worst = std::fmax(worst, std::fabs(d.Dot(target) - aim));
                        // Gives up as soon as the candidate can no longer win. With a best of 0.3
                        // and aim 1, a segment at cosine 0.6 scores 0.4 and ends the walk; equal
                        // scores keep the earlier candidate.
                        ok = worst < best;
                    }
                    if (!ok) {
                        accepted = false;
                        break;
                    }
                    distance -= w->GetLength();
                    // At least two segments are looked at, however long the first is, because a
                    // junction piece alone says little about where the road goes.
                    if (step > 0 && distance <= 0.0f)
                        break;
                    const WRoadNode *next = WRoadNetwork::GetSegmentOppNode(*w, n);
                    const WRoadSegment *c = WRoadNetwork::GetNextDriveSegment(next, w->fIndex);
                    if (!c) {
                        // Running out of road is accepted only after the first segment; a
                        // candidate that leads nowhere at once is dropped.
                        accepted = step > 0;
                        break;
                    }
                    if (c->IsOneWay() && !IsEnd(*c, 0, next)) {
                        accepted = false;
                        break;
                    }
                    // A navigator that has just lost its path is judged on the candidate alone,
                    // though a way on from it still has to exist.
                    if (offPath)
                        break;
                    w = c;
                    n = next;
                }
                if (accepted && worst < best) {
                    best = worst;
                    result = candidate.fIndex;
                    nodeInd = IsEnd(candidate, 0, e) ? 1 : 0;
                    found = true;
                }
            }
            if (!found)
                useOldStartPos = false;
        }
    }
    // Result may still be the current segment here, and the snap then works on that one.
    nextLaneOffset = SnapToSelectableLane(fLaneOffset, result, nodeInd);
    return result;
}

// Searches from the start of the path, so a shortcut already driven past is still reported.
// Returns 255 if there is none.
unsigned char WRoadNav::FirstShortcutInPath() const {
    if (fNavType != kTypePath || !pPathSegments)
        return 255;
    for (int i = 0; i < nPathSegments; ++i) {
        if (!InNetwork(pPathSegments[i]))
            continue;
        const WRoadSegment *s = WRoadNetwork::GetSegment(pPathSegments[i]);
        if (s->IsShortcut())
            return WRoadNetwork::GetSegmentShortcutNumber(s);
    }
    return 255;
}

// True means a search is waiting or was taken on, not that a path exists.
bool WRoadNav::FindPath(const UMath::Vector3 *goal_position, const UMath::Vector3 *goal_direction,
                        char *shortcut_allowed) {
    PathFinder *finder = PathFinder::pInstance;
    if (!finder)
        return false;
    MaybeAllocatePathSegments();
    // A search already waiting is kept as it is; the new goal is not passed on.
    if (finder->Pending(this))
        return true;
    return finder->Submit(this, goal_position, goal_direction, shortcut_allowed, false, false);
}

// Runs the waiting searches at once, for callers that cannot wait, and reports whether the
// navigator holds any path segments afterwards.
bool WRoadNav::FindPathNow(const UMath::Vector3 *goal_position, const UMath::Vector3 *goal_direction,
                           char *shortcut_allowed) {
    if (!FindPath(goal_position, goal_direction, shortcut_allowed))
        return false;
    PathFinder::pInstance->ServiceAll();
    return nPathSegments > 0;
}

bool WRoadNav::FindingPath() {
    return PathFinder::pInstance && PathFinder::pInstance->Pending(this);
}

void WRoadNav::CancelPathFinding() {
    if (PathFinder::pInstance)
        PathFinder::pInstance->Cancel(this);
    if (fNavType == kTypePath)
        fNavType = kTypeDirection;
}

// True only if the path's next segment touches the node ahead, so driving the path backwards does
// not count as a rule. The last path segment has no successor and gives false.
bool WRoadNav::OnPath() const {
    if (!fValid || fNavType != kTypePath || !HasPath() || !WRoadNetwork::IsValid())
        return false;
    const WRoadSegment &current = *GetSegment();
    const WRoadNode *e = WRoadNetwork::GetNode(current.fNodeIndex[static_cast<int>(fNodeInd)]);
    for (int i = 0; i + 1 < nPathSegments; ++i) {
        if (pPathSegments[i] != static_cast<unsigned short>(fSegmentInd))
            continue;
        if (!InNetwork(pPathSegments[i + 1]))
            return false;
        const WRoadSegment &next = *WRoadNetwork::GetSegment(pPathSegments[i + 1]);
        return IsEnd(next, 0, e) || IsEnd(next, 1, e);
    }
    return false;
}

bool WRoadNav::IsSegmentInPath(int segment_number) {
    if (fNavType != kTypePath || !pPathSegments)
        return false;
    for (int i = 0; i < nPathSegments; ++i)
        if (pPathSegments[i] == segment_number)
            return true;
    return false;
}

// Adds up the length from the current position to the goal, or 0 if the current segment is not in
// the path. At 0.25 of a 200 unit segment, then a full 100, then a goal at 0.5 of 80, the total is
// 150 + 100 + 40 = 290.
float WRoadNav::GetPathDistanceRemaining(bool use_shortcut_scaling) {
    if (fNavType != kTypePath || !HasPath() || !WRoadNetwork::IsValid())
        return 0.0f;
    float total = 0.0f;
    bool counting = false;
    for (int i = 0; i < nPathSegments; ++i) {
        const int index = pPathSegments[i];
        // Segments before the current one are behind the navigator and are left out.
        if (index == fSegmentInd)
            counting = true;
        if (!counting || !InNetwork(index))
            continue;
        const WRoadSegment &s = *WRoadNetwork::GetSegment(index);
        const float lo = index == fSegmentInd ? fSegTime : 0.0f;
        const bool goal = index == nPathGoalSegment;
        const float hi = goal ? fPathGoalParam : 1.0f;
        float part = (hi - lo) * s.GetLength();
        // A goal behind the navigator on the same segment would give a negative part, so it counts
        // as 0.
        part = part > 0.0f ? part : 0.0f;
        if (use_shortcut_scaling && s.IsShortcut() && s.fRoadID >= 0 &&
            static_cast<uint32_t>(s.fRoadID) < WRoadNetwork::GetNumRoads())
            part *= WRoadNetwork::GetRoad(s.fRoadID)->GetScale();
        total += part;
        if (goal)
            break;
    }
    return total;
}

// Projects the position onto each path segment and keeps the nearest point. It works on any stored
// path, whatever the navigation type. Each output pointer may be null, and none is written when
// false is returned.
bool WRoadNav::FindClosestOnPath(const UMath::Vector3 &position, UMath::Vector3 *found_position,
                                 UMath::Vector3 *found_direction, unsigned short *found_segment,
                                 float *found_interval) const {
    if (!HasPath() || !WRoadNetwork::IsValid())
        return false;
    int best = -1;
    float bestD2 = 0.0f, bestT = 0.0f;
    UMath::Vector3 bestPoint(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < nPathSegments; ++i) {
        if (!InNetwork(pPathSegments[i]))
            continue;
        UMath::Vector3 at;
        const float t = WRoadNetwork::GetSegmentPointIntersect(*WRoadNetwork::GetSegment(pPathSegments[i]),
                                                               position, at, true);
        const UVector3 d = UVector3(at) - position;
        const float d2 = d.Dot(d);
        // Squared distances give the same order as real ones; on a tie the earlier path segment
        // stays.
        if (best < 0 || d2 < bestD2) {
            best = i;
            bestD2 = d2;
            bestT = t;
            bestPoint = at;
        }
    }
    if (best < 0)
        return false;
    const WRoadSegment &s = *WRoadNetwork::GetSegment(pPathSegments[best]);
    if (found_direction) {
        USpline spline;
        WRoadNetwork::BuildSegmentSpline(s, spline);
        UMath::Vector4 tangent;
        spline.EvaluateTangent(bestT, tangent);
        UVector3 dir(tangent.x, tangent.y, tangent.z);
        const WRoadNode *n0 = WRoadNetwork::GetNode(s.fNodeIndex[0]);
        const WRoadNode *n1 = WRoadNetwork::GetNode(s.fNodeIndex[1]);
        auto attached = [](int index, const WRoadNode *node) {
            if (!InNetwork(index))
                return false;
            const WRoadSegment &o = *WRoadNetwork::GetSegment(index);
            return IsEnd(o, 0, node) || IsEnd(o, 1, node);
        };
        bool reversed;
        // The spline runs from end 0 to end 1, but the path may not. If the next path segment
        // hangs on end 0, the path leaves there and the tangent is turned. The last segment is
        // judged by its predecessor instead, and a path of one segment keeps the spline's
        // direction.
        if (best + 1 < nPathSegments)
            reversed = attached(pPathSegments[best + 1], n0);
        else
            reversed = best > 0 && attached(pPathSegments[best - 1], n1);
        *found_direction = reversed ? -dir : dir;
    }
    if (found_segment)
        *found_segment = pPathSegments[best];
    if (found_position)
        *found_position = bestPoint;
    if (found_interval)
        *found_interval = bestT;
    return true;
}

// Compares the end being driven to with the race route: heading for end 1 is wrong if the route
// runs backwards on that segment. Off the race route nothing counts as wrong.
bool WRoadNav::IsWrongWay() const {
    if (!bRaceFilter || !WRoadNetwork::IsRaceFilterValid() || !fValid || !WRoadNetwork::IsValid())
        return false;
    const WRoadSegment &s = *GetSegment();
    if (!s.IsInRace())
        return false;
    return fNodeInd == 1 ? !s.RaceRouteForward() : s.RaceRouteForward();
}

// Returns 0 when the segment is outside the network or belongs to no road.
unsigned int WRoadNav::GetRoadSpeechId() {
    if (!InNetwork(fSegmentInd))
        return 0;
    const WRoadSegment &s = *WRoadNetwork::GetSegment(fSegmentInd);
    if (s.fRoadID < 0 || static_cast<uint32_t>(s.fRoadID) >= WRoadNetwork::GetNumRoads())
        return 0;
    return WRoadNetwork::GetRoad(s.fRoadID)->nSpeechId;
}
