/*
 * Routes navigators over the road network with an A* search spread across simulation ticks. Submit
 * queues a request; each tick Service works on the head of the queue, where Init seeds the search
 * and AStarSearch::Service pops and expands nodes until the budget is spent. Progress stays in the
 * one shared AStarSearch between ticks, so a request must finish or be cancelled before the next
 * can start. Once the goal is popped, BuildPath turns the chain of search nodes into the
 * navigator's list of segments. Search nodes, bit sets and heap belong to PathFinder and are
 * reused by successive searches.
 */
#include "World/WRoadNetwork/WPathFinder.hpp"

#include <cmath>
#include <cstring>
#include <new>

#include "Misc/Ridero.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bTicker.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"

// Set by the constructor and cleared by the destructor, so Construct can hand out the existing
// finder instead of making a second.
PathFinder *PathFinder::pInstance = nullptr;

namespace {

// Doubles as the null parent link, the hash of a segment that has no slot, and the goal node when
// the goal may be reached from either direction.
constexpr int kNone = -1;

// Costs in quarter metres: the nearest whole quarter, saturating instead of
// wrapping so that a far node never looks cheap.
uint32_t Quarters(float metres) {
    // Adding a half before truncating gives the nearest quarter: 10.3 m becomes 41.7, stored as
    // 41, which Q reads back as 10.25 m.
    const float q = metres * 4.0f + 0.5f;
    // Written as a negated test so that NaN falls in here along with negative values.
    if (!(q > 0.0f))
        return 0;
    // The limit is the largest float below 2^32. Converting anything bigger to uint32_t would be
    // undefined.
    if (q >= 4294967040.0f)
        return 0xFFFFFF00u;
    return static_cast<uint32_t>(q);
}

// Rounds a length to the same quarter grid the nodes store, so costs compared with a stored cost
// are on equal terms.
float Q(float metres) {
    return static_cast<float>(Quarters(metres)) * 0.25f;
}

// Numbers outside 0 to 31 yield an empty mask, because shifting a 32-bit value that far is
// undefined.
uint32_t Bit(int n) {
    return n >= 0 && n < 32 ? 1u << n : 0u;
}

const WRoadSegment &Seg(int index) {
    return *WRoadNetwork::GetSegment(index);
}

const WRoadNode &Node(int index) {
    return *WRoadNetwork::GetNode(index);
}

// The far end of a segment from a node.
int Far(const WRoadSegment &s, int node) {
    // The node must be an end of the segment; for any other node this returns end 0.
    return s.fNodeIndex[0] == node ? s.fNodeIndex[1] : s.fNodeIndex[0];
}

float Distance(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The road node a navigator travels toward.
int FacingNode(const WRoadNav &nav) {
    // A nonzero node index means the navigator is heading for end 1, zero means end 0.
    return Seg(nav.GetSegmentInd()).fNodeIndex[nav.GetNodeInd() ? 1 : 0];
}

bool Barred(const WRoadSegment &s) {
    return s.CrossesBarrier() || s.CrossesDriveThroughBarrier();
}

} // namespace

void BitCache::InitBits() {
    if (mData && nBytes > 0)
        std::memset(mData, 0, static_cast<std::size_t>(nBytes));
}

// ---- the search ----

void AStarSearch::SetUp(AStarNode *nodes, uint8_t *openBits, uint8_t *closedBits, int heapRoom, int32_t *heap,
                        int numNodes) {
    // The arrays stay the caller's property. If the heap has less room than there are nodes, pOpen
    // is left null, and Init then ends every search with ASTAR_NO_WAY.
    pNodes = nodes;
    nMaxAStarNodes = numNodes;
    mIsOpen.SetUp(openBits, numNodes);
    mIsClosed.SetUp(closedBits, numNodes);
    pOpen = heapRoom >= numNodes ? heap : nullptr;
    nOpen = 0;
    nState = ASTAR_UNINITIALIZED;
}

// Maps a segment and the end it is driven to onto a slot in pNodes. Slots 0 and 1 are the start
// segment's ends, 2 and 3 the goal's, and the rest hold two per road: road 7 driven to end 1 gives
// 4 + 14 + 1 = 19. Segments of one road driven to the same end index therefore share a slot, and
// the cheaper arrival keeps it.
int AStarSearch::NodeHash(int segment, int roadNode) const {
    const WRoadSegment &s = Seg(segment);
    const int r = s.fNodeIndex[0] == roadNode ? 0 : 1;
    // The start is tested before the goal, so when both are the same segment its nodes use slots 0
    // and 1.
    if (segment == nStartSegment)
        return r;
    if (segment == nGoalSegment && (pGoalNode == kNone || pGoalNode == roadNode))
        return 2 + r;
    const int road = s.fRoadID;
    // A road whose two slots would not fit in the array gets no hash, and callers drop that
    // segment.
    if (road < 0 || road >= (nMaxAStarNodes - 4) / 2)
        return kNone;
    return 4 + 2 * road + r;
}

bool AStarSearch::IsGoal(int segment, int roadNode) const {
    return segment == nGoalSegment && (pGoalNode == kNone || pGoalNode == roadNode);
}

// Straight-line distance to the goal. Because it depends on the node alone, the distance already
// driven can be recovered by subtracting it from a node's total cost.
float AStarSearch::Heuristic(int roadNode) const {
    return Q(Distance(Node(roadNode).fPosition, vGoalPosition));
}

// The open list pops the cheapest node, and among equal costs the one
// opened last.
bool AStarSearch::OpenLess(int a, int b) const {
    const AStarNode &x = pNodes[a], &y = pNodes[b];
    // nOrder differs for every push, so no two open nodes tie and the pop order is fully
    // determined. Preferring the newest makes the search follow one promising line in depth.
    return x.fTotalCost < y.fTotalCost || (x.fTotalCost == y.fTotalCost && x.nOrder > y.nOrder);
}

void AStarSearch::OpenSiftUp(int i) {
    while (i > 0) {
        const int up = (i - 1) / 2;
        if (!OpenLess(pOpen[i], pOpen[up]))
            break;
        std::swap(pOpen[i], pOpen[up]);
        // Each swap must update nHeapIndex for both nodes, since OpenRemove finds a node's heap
        // position through it.
        pNodes[pOpen[i]].nHeapIndex = i;
        pNodes[pOpen[up]].nHeapIndex = up;
        i = up;
    }
}

void AStarSearch::OpenSiftDown(int i) {
    for (;;) {
        const int l = 2 * i + 1, r = l + 1;
        int best = i;
        if (l < nOpen && OpenLess(pOpen[l], pOpen[best]))
            best = l;
        if (r < nOpen && OpenLess(pOpen[r], pOpen[best]))
            best = r;
        if (best == i)
            return;
        std::swap(pOpen[i], pOpen[best]);
        pNodes[pOpen[i]].nHeapIndex = i;
        pNodes[pOpen[best]].nHeapIndex = best;
        i = best;
    }
}

void AStarSearch::OpenPush(int hash) {
    // A null heap or a full one drops the push without setting the open bit, so the bit set and
    // the heap stay in step.
    if (!pOpen || nOpen >= nMaxAStarNodes)
        return;
    pOpen[nOpen] = hash;
    pNodes[hash].nHeapIndex = nOpen;
    OpenSiftUp(nOpen++);
    mIsOpen.SetBit(hash);
}

void AStarSearch::OpenRemove(int hash) {
    const int i = pNodes[hash].nHeapIndex;
    // Rejects a stale index: the node is removed only if the heap entry it points to really names
    // it.
    if (i < 0 || i >= nOpen || pOpen[i] != hash)
        return;
    pNodes[hash].nHeapIndex = -1;
    mIsOpen.ResetBit(hash);
    const int last = pOpen[--nOpen];
    // The removed entry was the last one, so there is no gap to fill.
    if (i == nOpen)
        return;
    pOpen[i] = last;
    pNodes[last].nHeapIndex = i;
    // The entry moved into the gap comes from another branch and may be cheaper than its new
    // parent or dearer than its new children. Both sifts run, but at most one moves it; the second
    // starts from wherever the first left it.
    OpenSiftUp(i);
    OpenSiftDown(pNodes[last].nHeapIndex);
}

// Needs a nonempty heap; the loop in Service checks nOpen first.
int AStarSearch::OpenPop() {
    const int hash = pOpen[0];
    OpenRemove(hash);
    return hash;
}

// Writes a search node and puts it on the open list. A null parent marks a starting node, which is
// where BuildPath's chain ends.
void AStarSearch::AddToOpens(const AStarNode *parent, int segment, int roadNode, float totalCost) {
    const int hash = NodeHash(segment, roadNode);
    if (hash == kNone)
        return;
    AStarNode &n = pNodes[hash];
    // The old entry has to leave the heap before the cost is overwritten, because its position
    // there is based on the old cost.
    if (mIsOpen.GetBit(hash))
        OpenRemove(hash);
    n.nParentHash = parent ? NodeHash(parent->nSegmentIndex, parent->nRoadNode) : kNone;
    n.nSegmentIndex = static_cast<uint16_t>(segment);
    n.nRoadNode = static_cast<uint16_t>(roadNode);
    n.fTotalCost = Quarters(totalCost);
    n.nOrder = nOrder++;
    n.nHeapIndex = -1;
    OpenPush(hash);
}

// Decides whether the path type may use a segment, where forward means driving from end 0 to end
// 1. Cops obey only the one-way rule, while the other listed types also refuse barriers. A path
// type not listed accepts whatever passes the race filter.
bool AStarSearch::Admissible(const WRoadSegment &s, bool forward, int pathType) {
    if (pRoadNav->GetRaceFilter() && WRoadNetwork::IsRaceFilterValid() && !s.IsInRace())
        return false;
    const bool oneWayOk = !s.IsOneWay() || forward;
    // Staying on the road the search started on is allowed even if that road is a side route; the
    // prohibition covers only other side routes.
    auto sideRouteOk = [&]() {
        return !(bProhibitSideroutes && s.IsSideRoute() && s.fRoadID != Seg(nStartSegment).fRoadID);
    };
    switch (pathType) {
    case WRoadNav::kPathCop:
        return oneWayOk;
    case WRoadNav::kPathRacer:
    case WRoadNav::kPathPathy:
        if (!sideRouteOk())
            return false;
        if (s.IsShortcut()) {
            if (!pRoadNav->MakeShortcutDecision(WRoadNetwork::GetSegmentShortcutNumber(&s), &nShortcutCached,
                                                &nShortcutAllowed))
                return false;
        } else if (s.IsSideRoute()) {
            // The side route is tied to a shortcut by number, 255 meaning none. The decision that
            // opens shortcut n to a racer closes the side route with number n, so the two are not
            // both offered.
            const int n = WRoadNetwork::GetSideRouteShortcutNumber(&s);
            if (n != 255 && pRoadNav->MakeShortcutDecision(n, &nShortcutCached, &nShortcutAllowed))
                return false;
        }
        return oneWayOk && !Barred(s);
    case WRoadNav::kPathGPS:
        return oneWayOk && !Barred(s);
    case WRoadNav::kPathPlayer:
        // A player's path takes a shortcut only if it is the one the navigator already carries the
        // number of.
        if (s.IsShortcut() && WRoadNetwork::GetSegmentShortcutNumber(&s) != pRoadNav->GetShortcutNumber())
            return false;
        return oneWayOk && !Barred(s);
    case WRoadNav::kPathRaceRoute: {
        if (!sideRouteOk())
            return false;
        if (s.IsShortcut()) {
            // The permissions hold one byte per race shortcut.
            const int n = WRoadNetwork::GetSegmentShortcutNumber(&s);
            if (!pShortcutAllowed || n < 0 || n >= 32 || !pShortcutAllowed[n])
                return false;
        }
        return !Barred(s) && oneWayOk;
    }
    default:
        return true;
    }
}

void AStarSearch::Init(WRoadNav *nav, const UMath::Vector3 *goalPosition, const UMath::Vector3 *goalDirection,
                       const char *shortcutAllowed, bool prohibitSideRoutes, bool ignoreStartDirection) {
    // Only the bits are cleared, not the nodes. Old node contents are harmless as long as a node
    // is read only after its open or closed bit is found set.
    mIsOpen.InitBits();
    mIsClosed.InitBits();
    nOpen = 0;
    nOrder = 0;
    pSolution = nullptr;
    pRoadNav = nav;
    nState = ASTAR_SEARCHING;
    fSearchTime = 0.0f;
    nServices = 0;
    nSteps = 0;
    nStartSegment = nGoalSegment = -1;
    pGoalNode = kNone;
    vGoalPosition = goalPosition ? *goalPosition : UMath::Vector3(0.0f, 0.0f, 0.0f);
    bProhibitSideroutes = prohibitSideRoutes;
    // Every early exit from here on leaves a final state and an empty path, so PathFinder::Service
    // can retire the request without running a step.
    if (!nav || !nav->IsValid() || !WRoadNetwork::IsValid() || !pNodes || !pOpen) {
        nState = ASTAR_NO_WAY;
        if (nav)
            nav->SetNumPathSegments(0);
        return;
    }

    // A temporary navigator with the same filters is used to place the goal on the road network,
    // so goal and route are chosen under the same rules.
    WRoadNav goal;
    goal.SetNavType(WRoadNav::kTypeDirection);
    goal.SetPathType(nav->GetPathType());
    goal.SetRaceFilter(nav->GetRaceFilter() && WRoadNetwork::IsRaceFilterValid());
    goal.SetTrafficFilter(nav->GetTrafficFilter());
    goal.SetCopFilter(nav->GetCopFilter());
    goal.SetDecisionFilter(nav->GetDecisionFilter());

    nShortcutCached = nShortcutAllowed = 0;
    pShortcutAllowed = shortcutAllowed;
    const int pathType = nav->GetPathType();
    const unsigned char own = nav->GetShortcutNumber();
    if (own != 255) {
        // The shortcut the navigator is on gets both its cached and its allowed bit before the
        // search starts. The bits are handed to MakeShortcutDecision later.
        nShortcutCached |= Bit(own);
        nShortcutAllowed |= Bit(own);
        // A race route cannot begin on a shortcut that the permission bytes refuse. A null table
        // skips this test, but Admissible then refuses every shortcut segment for this path type.
        if (pathType == WRoadNav::kPathRaceRoute && shortcutAllowed && (own >= 32 || !shortcutAllowed[own])) {
            nState = ASTAR_NO_WAY;
            nav->SetNumPathSegments(0);
            return;
        }
    } else {
        const int side = nav->GetSideRouteShortcutNumber();
        // Only the cached bit is set here; the allowed bit stays clear.
        if (side != 255)
            nShortcutCached |= Bit(side);
    }

    // Without a direction the goal is still placed with a stand-by heading along x, but pGoalNode
    // stays kNone below, so arrival from either end counts.
    const UMath::Vector3 along = goalDirection ? *goalDirection : UMath::Vector3(1.0f, 0.0f, 0.0f);
    goal.InitAtPoint(vGoalPosition, along, false, 0.0f);
    // BuildPath reads this to decide whether a race route may turn the navigator round.
    bIgnoreDirection = !goalDirection && ignoreStartDirection;
    if (!goal.IsValid()) {
        nState = ASTAR_NO_WAY;
        nav->SetNumPathSegments(0);
        return;
    }
    nGoalSegment = goal.GetSegmentInd();
    nav->nPathGoalSegment = static_cast<unsigned short>(nGoalSegment);
    nav->fPathGoalParam = goal.GetSegmentTime();
    nav->bCrossedPathGoal = false;
    nStartSegment = nav->GetSegmentInd();
    // The goal lies on the trail the navigator has already driven, so there is nothing to search
    // for.
    if (nav->IsSegmentInCookieTrail(nGoalSegment, false)) {
        nState = ASTAR_TRIVIAL_WAY;
        nav->SetNumPathSegments(0);
        return;
    }
    pGoalNode = goalDirection ? FacingNode(goal) : kNone;

    const WRoadSegment &start = Seg(nStartSegment);
    const int ahead = FacingNode(*nav);
    // The starting nodes cost only their heuristic: the distance driven counts from the end of the
    // start segment, whose own length is left out.
    AddToOpens(nullptr, nStartSegment, ahead, Heuristic(ahead));
    // Seeding the node behind as well lets the search begin with a U-turn, which these two cases
    // rule out.
    const bool forwardOnly =
        (pathType == WRoadNav::kPathRaceRoute && !ignoreStartDirection) || nav->GetOnlyPathfindForward();
    if (!forwardOnly) {
        const int behind = Far(start, ahead);
        AddToOpens(nullptr, nStartSegment, behind, Heuristic(behind));
    }
}

// Offers one way of reaching a segment's far end to the open list. The length argument is what was
// driven between x and the start of this segment.
void AStarSearch::ProcessOutgoingSegment(int o, int fromNode, const AStarNode &x, float length) {
    const WRoadSegment &out = Seg(o);
    if (!Admissible(out, out.fNodeIndex[0] == fromNode, pRoadNav->GetPathType()))
        return;
    // The driven distance is x's total minus its heuristic, plus the new stretch. With a total of
    // 500, a heuristic of 300, a walk of 40 and a segment of 25.5, g is 265.5; a heuristic of 250
    // at the far end makes the new total 515.5.
    const float g = Q(x.GetTotalCost() - Heuristic(x.nRoadNode) + length + out.GetLength());
    const int m = Far(out, fromNode);
    const int hash = NodeHash(o, m);
    if (hash == kNone)
        return;
    const AStarNode &old = pNodes[hash];
    // The bits are tested first because without them the slot holds data from an earlier search.
    // An arrival that is not strictly cheaper is dropped.
    if ((mIsOpen.GetBit(hash) || mIsClosed.GetBit(hash)) &&
        old.GetTotalCost() - Heuristic(old.nRoadNode) <= g)
        return;
    if (mIsOpen.GetBit(hash))
        OpenRemove(hash);
    // A finished node reached more cheaply is opened again, so that the saving spreads to the
    // nodes behind it.
    mIsClosed.ResetBit(hash);
    AddToOpens(&x, o, m, g + Heuristic(m));
}

// Follows a road through nodes that join just two segments, until a junction or the goal. On
// return segment is the last piece, node its near end, and length leaves that piece out because
// ProcessOutgoingSegment adds it. Pieces of 30, 20 and 40 m before a junction add 50 to length and
// return the 40 m piece.
AStarSearch::WalkResult AStarSearch::WalkToNextDecisionNode(int pathType, float &length, int &node,
                                                            int &segment, int &parent) {
    const int first = segment;
    // A walk never passes more segments than the network has.
    for (uint32_t guard = 0; guard <= WRoadNetwork::GetNumSegments(); ++guard) {
        const WRoadSegment &s = Seg(segment);
        const int m = Far(s, node);
        // The goal is tested before admissibility, but ProcessOutgoingSegment still applies the
        // path type's rules to it.
        if (IsGoal(segment, m))
            return WALK_FOUND_GOAL;
        const WRoadNode &far = Node(m);
        if (far.fNumSegments < 2 || !Admissible(s, s.fNodeIndex[0] == node, pathType))
            return WALK_DEAD_END;
        if (far.fNumSegments >= 3)
            return WALK_FOUND_DECISION_NODE;
        length += s.GetLength();
        parent = segment;
        node = m;
        segment = far.fSegmentIndex[0] == segment ? far.fSegmentIndex[1] : far.fSegmentIndex[0];
        // Back at the first segment: the road is a closed ring without a junction.
        if (segment == first)
            return WALK_DEAD_END;
    }
    return WALK_DEAD_END;
}

// Opens what can be reached from x. Plain segments are walked to the next junction, while a
// decision segment is crossed as a link, and the search goes on along a segment behind it.
void AStarSearch::Expand(const AStarNode &x, int pathType) {
    const int p = x.nRoadNode, s = x.nSegmentIndex;
    const WRoadNode &P = Node(p);
    auto walk = [&](int from, int along, float length, int parent) {
        int node = from, segment = along;
        // A walk that comes back to the segment x arrived by brings nothing new.
        if (WalkToNextDecisionNode(pathType, length, node, segment, parent) == WALK_DEAD_END || segment == s)
            return;
        ProcessOutgoingSegment(segment, node, x, length);
    };
    for (int k = 0; k < P.fNumSegments && k < WRoadNode::kMaxSegments; ++k) {
        const int c = P.fSegmentIndex[k];
        if (c == s)
            continue;
        const WRoadSegment &C = Seg(c);
        const int q = Far(C, p);
        if (IsGoal(c, q)) {
            ProcessOutgoingSegment(c, p, x, 0.0f);
        } else if (!Admissible(C, C.fNodeIndex[0] == p, pathType)) {
            continue;
        } else if (!C.IsDecision()) {
            walk(p, c, 0.0f, s);
        } else {
            const WRoadNode &Qn = Node(q);
            int remembered = -1;
            bool goal = false;
            for (int j = 0; j < Qn.fNumSegments && j < WRoadNode::kMaxSegments; ++j) {
                const int g = Qn.fSegmentIndex[j];
                if (g == c)
                    continue;
                // Behind a decision segment the goal takes precedence over any other exit.
                if (IsGoal(g, Far(Seg(g), q))) {
                    ProcessOutgoingSegment(g, q, x, C.GetLength());
                    goal = true;
                    break;
                }
                // The last plain segment in the node's list is the one walked; its walk starts
                // with the length of the decision segment already counted.
                if (!Seg(g).IsDecision())
                    remembered = g;
            }
            if (!goal && remembered >= 0)
                walk(q, remembered, C.GetLength(), c);
        }
    }
}

// Above zero, time is counted as this much per loop instead of measured, so the number of nodes
// handled per slice no longer depends on the machine's speed.
float AStarSearch::CountedStepMs = 0.0f;

// Runs one slice of the search and returns the time to charge for it. The state remains
// ASTAR_SEARCHING if the budget ends first, and the next call carries on from the same open list.
float AStarSearch::Service(float budget) {
    ++nServices;
    const unsigned int start = bGetTicker();
    const int pathType = pRoadNav ? pRoadNav->GetPathType() : WRoadNav::kPathNone;
    const bool replaying = Ridero::IsReplaying();
    // Each call consumes the loop count here and the elapsed time at its end, in the order
    // capturing wrote them. Changing one side alone puts the log out of step.
    const unsigned int recorded = replaying ? Ridero::GetData(32, RIDERO_CHANNEL_PATHFINDER_TIMEOUT) : 0;
    const bool counted = CountedStepMs > 0.0f;
    unsigned int loops = 0;
    while (nState == ASTAR_SEARCHING && nOpen > 0) {
        // When counting with a step of 0.25 and a budget of 1, four loops run; the fifth would
        // reach 1.25. The charge below is also (4 + 1) * 0.25 = 1.25, which exceeds the budget and
        // so ends the caller's loop.
        if (replaying ? loops >= recorded
            : counted ? static_cast<float>(loops + 1) * CountedStepMs > budget
                      : bGetTickerDifference(start) > budget)
            break;
        ++loops;
        const int hash = OpenPop();
        AStarNode &x = pNodes[hash];
        ++nSteps;
        // The goal is recognised when popped, not when opened, so a cheaper way to it that is
        // still open gets its turn first.
        if (IsGoal(x.nSegmentIndex, x.nRoadNode)) {
            nState = ASTAR_FULL_WAY;
            pSolution = &x;
            break;
        }
        Expand(x, pathType);
        mIsClosed.SetBit(hash);
    }
    // The open list ran dry without reaching the goal.
    if (nState == ASTAR_SEARCHING && nOpen == 0) {
        nState = ASTAR_NO_WAY;
        pSolution = nullptr;
    }
    if (nState == ASTAR_FULL_WAY) {
        // A chain that cannot be turned into segments counts as no route at all.
        if (!BuildPath())
            ForceSearchFailed();
    } else if ((nState == ASTAR_TRIVIAL_WAY || nState == ASTAR_NO_WAY) && pRoadNav) {
        pRoadNav->SetNumPathSegments(0);
    }
    float elapsed = counted ? static_cast<float>(loops + 1) * CountedStepMs : bGetTickerDifference(start);
    if (Ridero::IsCapturing()) {
        Ridero::AddData(loops, 32, RIDERO_CHANNEL_PATHFINDER_TIMEOUT);
        uint32_t bits;
        // The float is logged bit for bit, so the replay charges exactly the same time.
        std::memcpy(&bits, &elapsed, sizeof(bits));
        Ridero::AddData(bits, 32, RIDERO_CHANNEL_PATHFINDER_TIMEOUT);
    } else if (replaying) {
        const uint32_t bits = Ridero::GetData(32, RIDERO_CHANNEL_PATHFINDER_TIMEOUT);
        // The range test below is phrased positively so that NaN is also turned into 0.
        std::memcpy(&elapsed, &bits, sizeof(elapsed));
        // A damaged log must not stall the queue or run it backwards.
        if (!(elapsed >= 0.0f && elapsed <= 1.0e6f))
            elapsed = 0.0f;
    }
    fSearchTime += elapsed;
    return elapsed;
}

// BuildPath may already have switched the navigator to kTypePath and written some segments, so its
// type is set back and its count zeroed.
void AStarSearch::ForceSearchFailed() {
    pSolution = nullptr;
    nState = ASTAR_NO_WAY;
    if (pRoadNav) {
        pRoadNav->SetNavType(WRoadNav::kTypeDirection);
        pRoadNav->SetNumPathSegments(0);
    }
}

// Returns false when the list is full or was not allocated; BuildPath then fails instead of
// leaving a truncated route.
bool AStarSearch::Append(int segment, int &count) {
    if (count >= WRoadNav::kMaxPathSegments || !pRoadNav->pPathSegments)
        return false;
    pRoadNav->pPathSegments[count++] = static_cast<unsigned short>(segment);
    return true;
}

// The navigator is reversed if the route leaves its own segment by the end it is not facing. The
// turned flag is judged at the end of BuildPath.
void AStarSearch::TurnIfFacingAway(int segment, int node, bool &turned) {
    if (segment == pRoadNav->GetSegmentInd() && FacingNode(*pRoadNav) != node) {
        pRoadNav->Reverse();
        turned = true;
    }
}

// Writes the full segment list from the chain of search nodes. The search stores only the last
// segment of each walk, so the pieces between two nodes are found again here. False means the
// caller must discard the result.
bool AStarSearch::BuildPath() {
    WRoadNav &nav = *pRoadNav;
    nav.MaybeAllocatePathSegments();
    nav.SetNavType(WRoadNav::kTypePath);
    bool turned = false;
    if (nav.GetSegmentInd() == nGoalSegment) {
        const UMath::Vector3 &at = nav.GetPosition(), &f = nav.GetForwardVector();
        const float dot =
            (vGoalPosition.x - at.x) * f.x + (vGoalPosition.y - at.y) * f.y + (vGoalPosition.z - at.z) * f.z;
        // The goal is on the navigator's own segment but behind it: facing (1, 0, 0) at the origin
        // with the goal at (-5, 0, 0) gives a dot product of -5.
        if (dot < 0.0f) {
            nav.Reverse();
            turned = true;
        }
    }
    // Reverse the parent links: each node then names the next toward the goal.
    int prev = kNone, cur = static_cast<int>(pSolution - pNodes);
    // Parent links 19 to 8 to 0 become 0 to 8 to 19, with prev ending on the start. This
    // overwrites the search tree, so the search cannot continue afterwards. The guard stops a
    // chain that loops.
    for (int guard = 0; cur != kNone; ++guard) {
        if (guard > nMaxAStarNodes || cur < 0 || cur >= nMaxAStarNodes)
            return false;
        const int next = pNodes[cur].nParentHash;
        pNodes[cur].nParentHash = prev;
        prev = cur;
        cur = next;
    }
    int count = 0;
    for (int xi = prev; xi != kNone;) {
        const AStarNode &x = pNodes[xi];
        const int p = x.nRoadNode;
        // A node's own segment is added here, so the connecting code below adds only what lies
        // between it and the next node's segment.
        if (!Append(x.nSegmentIndex, count))
            return false;
        TurnIfFacingAway(x.nSegmentIndex, p, turned);
        if (x.nParentHash == kNone)
            break;
        const AStarNode &n = pNodes[x.nParentHash];
        const int g = n.nSegmentIndex, q = n.nRoadNode;
        const WRoadSegment &G = Seg(g);
        // The walk toward Q runs along G's road the way G is driven into Q.
        const bool forward = G.fNodeIndex[1] == q;
        auto leadsToQ = [&](int seg, int from) { return seg == g && Far(G, from) == q; };
        const WRoadNode &P = Node(p);
        bool connected = false;
        int walkSeg = -1, walkFrom = -1;
        for (int k = 0; k < P.fNumSegments && k < WRoadNode::kMaxSegments && !connected && walkSeg < 0; ++k) {
            const int c = P.fSegmentIndex[k];
            if (c == x.nSegmentIndex)
                continue;
            if (leadsToQ(c, p)) {
                connected = true;
                break;
            }
            const WRoadSegment &C = Seg(c);
            // The search's rules are applied again so the rebuilt route does not leave P by a
            // segment the path type refuses.
            if (!Admissible(C, C.fNodeIndex[0] == p, nav.GetPathType()))
                continue;
            // Mirrors the crossing in Expand: G directly behind the decision segment is looked for
            // first, then a plain segment on G's road running the same way. The decision segment
            // is added only once one of them is found.
            if (C.IsDecision()) {
                const int r = Far(C, p);
                const WRoadNode &R = Node(r);
                for (int j = 0; j < R.fNumSegments && j < WRoadNode::kMaxSegments; ++j) {
                    const int h = R.fSegmentIndex[j];
                    if (h == c)
                        continue;
                    if (leadsToQ(h, r)) {
                        if (!Append(c, count))
                            return false;
                        connected = true;
                        break;
                    }
                }
                if (connected)
                    break;
                for (int j = 0; j < R.fNumSegments && j < WRoadNode::kMaxSegments; ++j) {
                    const int h = R.fSegmentIndex[j];
                    const WRoadSegment &H = Seg(h);
                    if (h != c && !H.IsDecision() && H.fRoadID == G.fRoadID &&
                        (H.fNodeIndex[0] == r) == forward) {
                        if (!Append(c, count))
                            return false;
                        walkSeg = h;
                        walkFrom = r;
                        break;
                    }
                }
            } else if (C.fRoadID == G.fRoadID && (C.fNodeIndex[0] == p) == forward) {
                walkSeg = c;
                walkFrom = p;
            }
        }
        if (!connected && walkSeg < 0)
            return false;
        // Repeats the walk piece by piece until G comes next. There is no separate ring check;
        // Append bounds the loop by failing at kMaxPathSegments.
        while (!connected) {
            const WRoadSegment &W = Seg(walkSeg);
            if (W.IsDecision() || !Append(walkSeg, count))
                return false;
            const int far = Far(W, walkFrom);
            TurnIfFacingAway(walkSeg, far, turned);
            const WRoadNode &F = Node(far);
            int last = -1;
            for (int j = 0; j < F.fNumSegments && j < WRoadNode::kMaxSegments; ++j) {
                const int h = F.fSegmentIndex[j];
                if (h == walkSeg)
                    continue;
                if (leadsToQ(h, far)) {
                    connected = true;
                    break;
                }
                // With no sign of G at this node, the walk goes on along the last other segment in
                // its list.
                last = h;
            }
            if (connected)
                break;
            if (last < 0)
                return false;
            walkSeg = last;
            walkFrom = far;
        }
        xi = x.nParentHash;
    }
    // The count is published before the last test; if that fails, ForceSearchFailed sets it back
    // to 0.
    nav.nPathSegments = count;
    // A race route that had to turn the navigator round is rejected unless the request allowed any
    // starting direction and gave no goal direction.
    if (turned && nav.GetPathType() == WRoadNav::kPathRaceRoute && !bIgnoreDirection)
        return false;
    return true;
}

// ---- the path finder ----

PathFinder::PathFinder(Sim::Param)
    : Sim::Activity(0), mRequestPool(nullptr), mSimTask(), pNodes(nullptr), pOpenBits(nullptr),
      pClosedBits(nullptr), pOpenHeap(nullptr), nNodes(0) {
    mRequestPool = bNewSlotPool(sizeof(AStarSearchRequest), kMaxRequests, "AStarSearchRequestSlotPool", 0);
    mSimTask = AddTask(Schedule::AIVehicle, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE);
    Sim::ProfileTask(mSimTask, "PathFinder");
    // Two slots per road plus four for start and goal, as NodeHash lays them out. 300 roads give
    // 604 nodes and bit sets of 76 bytes.
    nNodes = 2 * static_cast<int>(WRoadNetwork::GetNumRoads()) + 4;
    const uint32_t bytes = static_cast<uint32_t>((nNodes + 7) / 8);
    pNodes = static_cast<AStarNode *>(
        gFastMem.Alloc(static_cast<uint32_t>(sizeof(AStarNode) * nNodes), "PathFinder nodes"));
    pOpenBits = static_cast<uint8_t *>(gFastMem.Alloc(bytes, "PathFinder open"));
    pClosedBits = static_cast<uint8_t *>(gFastMem.Alloc(bytes, "PathFinder closed"));
    pOpenHeap = static_cast<int32_t *>(
        gFastMem.Alloc(static_cast<uint32_t>(sizeof(int32_t) * nNodes), "PathFinder open heap"));
    // All four blocks are needed. If one is missing the search is set up empty, so requests are
    // still accepted but end with ASTAR_NO_WAY.
    if (pNodes && pOpenBits && pClosedBits && pOpenHeap) {
        for (int i = 0; i < nNodes; ++i)
            new (&pNodes[i]) AStarNode{kNone, 0, 0, 0, 0, -1};
        mSearch.SetUp(pNodes, pOpenBits, pClosedBits, nNodes, pOpenHeap, nNodes);
    } else {
        mSearch.SetUp(nullptr, nullptr, nullptr, 0, nullptr, 0);
    }
    pInstance = this;
    bPrintf("PathFinder: %d search nodes for %u roads\n", nNodes, WRoadNetwork::GetNumRoads());
}

PathFinder::~PathFinder() {
    // Queued requests live in the pool, so they are returned before it is deleted.
    while (AStarSearchRequest *r = lSearchRequests.IsEmpty() ? nullptr : lSearchRequests.RemoveHead())
        bFree(mRequestPool, r);
    if (mRequestPool)
        bDeleteSlotPool(mRequestPool);
    RemoveTask(mSimTask);
    // The sizes passed to Free repeat the constructor's formulas and must change together with
    // them.
    const uint32_t bytes = static_cast<uint32_t>((nNodes + 7) / 8);
    if (pNodes)
        gFastMem.Free(pNodes, static_cast<uint32_t>(sizeof(AStarNode) * nNodes), "PathFinder nodes");
    if (pOpenBits)
        gFastMem.Free(pOpenBits, bytes, "PathFinder open");
    if (pClosedBits)
        gFastMem.Free(pClosedBits, bytes, "PathFinder closed");
    if (pOpenHeap)
        gFastMem.Free(pOpenHeap, static_cast<uint32_t>(sizeof(int32_t) * nNodes), "PathFinder open heap");
    if (pInstance == this)
        pInstance = nullptr;
}

Sim::IActivity *PathFinder::Construct(Sim::Param params) {
    // The constructor stores itself in pInstance, so the result of new is not needed here. Later
    // calls return the existing finder and ignore their params.
    if (!pInstance)
        new PathFinder(params);
    return pInstance ? static_cast<Sim::IActivity *>(pInstance) : nullptr;
}

// Queues a search for nav, replacing any request it already has. The goal vectors are copied, but
// nav and the shortcut table are kept as pointers, so both must stay alive until the request
// finishes or is cancelled. Returns false when the queue or the pool is full.
bool PathFinder::Submit(WRoadNav *nav, const UMath::Vector3 *goalPosition,
                        const UMath::Vector3 *goalDirection, const char *shortcutAllowed,
                        bool prohibitSideRoutes, bool ignoreStartDirection) {
    Cancel(nav);
    int queued = 0;
    for (AStarSearchRequest *r : lSearchRequests) {
        (void)r;
        ++queued;
    }
    if (!mRequestPool || queued >= kMaxRequests)
        return false;
    void *slot = bOMalloc(mRequestPool);
    if (!slot)
        return false;
    AStarSearchRequest *r = new (slot) AStarSearchRequest;
    r->goalPosValid = goalPosition != nullptr;
    r->goalDirValid = goalDirection != nullptr;
    r->goalPosition = goalPosition ? *goalPosition : UMath::Vector3(0.0f, 0.0f, 0.0f);
    r->goalDirection = goalDirection ? *goalDirection : UMath::Vector3(0.0f, 0.0f, 0.0f);
    r->roadNav = nav;
    r->shortcutAllowed = shortcutAllowed;
    r->bProhibitSideRoutes = prohibitSideRoutes;
    r->ignoreStartDirection = ignoreStartDirection;
    lSearchRequests.AddTail(r);
    return true;
}

void PathFinder::Cancel(WRoadNav *nav) {
    // Only the head request can have a search under way. It is cleared before the request goes, or
    // the next request would continue a search begun for this navigator.
    if (!lSearchRequests.IsEmpty() && lSearchRequests.GetHead()->roadNav == nav &&
        mSearch.GetState() != ASTAR_UNINITIALIZED)
        mSearch.Clear();
    bNode *end = lSearchRequests.EndOfList();
    for (bNode *n = lSearchRequests.GetHead(); n != end;) {
        // The next link is read first because the node may be freed in this pass.
        bNode *next = n->Next;
        AStarSearchRequest *r = static_cast<AStarSearchRequest *>(n);
        if (r->roadNav == nav) {
            lSearchRequests.Remove(r);
            bFree(mRequestPool, r);
        }
        n = next;
    }
}

bool PathFinder::Pending(const WRoadNav *nav) const {
    for (const bNode *n = lSearchRequests.GetHead(); n != lSearchRequests.EndOfList(); n = n->Next)
        if (static_cast<const AStarSearchRequest *>(n)->roadNav == nav)
            return true;
    return false;
}

// Serves requests in order until the budget is spent. Several short searches can finish in one
// call, while a long one stays at the head and resumes next time.
void PathFinder::Service(float budget) {
    float elapsed = 0.0f;
    while (!lSearchRequests.IsEmpty() && elapsed < budget) {
        AStarSearchRequest *r = lSearchRequests.GetHead();
        // Uninitialized means the head request has not been started; any other state is a search
        // to resume.
        if (mSearch.GetState() == ASTAR_UNINITIALIZED)
            mSearch.Init(r->roadNav, r->goalPosValid ? &r->goalPosition : nullptr,
                         r->goalDirValid ? &r->goalDirection : nullptr, r->shortcutAllowed,
                         r->bProhibitSideRoutes, r->ignoreStartDirection);
        // Taken after Init, which resets the count, so the comparison below covers just this
        // slice.
        const int steps = mSearch.GetNumSteps();
        const float used = mSearch.Service(budget - elapsed);
        elapsed += used;
        const AStarSearchState s = mSearch.GetState();
        if (s == ASTAR_TRIVIAL_WAY || s == ASTAR_FULL_WAY || s == ASTAR_NO_WAY) {
            mSearch.Clear();
            lSearchRequests.Remove(r);
            bFree(mRequestPool, r);
        } else if (used <= 0.0f && mSearch.GetNumSteps() == steps) {
            // Only a replayed slice can take no time and do nothing (a log
            // that ran out): the tick's service ends rather than spin.
            break;
        }
    }
}

// Finishes every queued request before returning, however many slices that takes.
void PathFinder::ServiceAll() {
    while (!lSearchRequests.IsEmpty()) {
        AStarSearchRequest *head = lSearchRequests.GetHead();
        const int steps = mSearch.GetNumSteps();
        Service(1000.0f);
        if (!lSearchRequests.IsEmpty() && lSearchRequests.GetHead() == head &&
            mSearch.GetNumSteps() == steps && mSearch.GetState() == ASTAR_SEARCHING) {
            // A replay log without the search's counts: the search fails
            // instead of waiting for a count that never comes.
            mSearch.ForceSearchFailed();
            // Clearing comes after the forced failure, which still needs the search's navigator to
            // empty its path.
            mSearch.Clear();
            lSearchRequests.Remove(head);
            bFree(mRequestPool, head);
        }
    }
}

bool PathFinder::OnTask(HSIMTASK task, float) {
    if (task != mSimTask)
        return false;
    // Each tick gives path finding a budget of 1, in the same unit as CountedStepMs, whatever the
    // length of the queue.
    Service(1.0f);
    return true;
}

namespace {

// Built during static initialization, this registers Construct with the activity factory under the
// hash of the name.
Sim::ActivityFactory::Prototype gPathFinderPrototype(UCrc32(stringhash32("PathFinder")),
                                                     &PathFinder::Construct);

} // namespace
