// The path finder on writer-made networks: found paths against an
// independent shortest-path search over the segments, the request queue,
// time slices, and the ways a search ends early.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <queue>
#include <sstream>
#include <string>
#include <vector>

#include "Support/RoadSupport.hpp"
#include "Support/TestRng.hpp"
#include "Misc/Ridero.hpp"
#include "World/WRoadNetwork/WPathFinder.hpp"

namespace {

// The navigators' search calls take no finder argument, so one must exist while they run. The
// tests build it after the RoadWorld, so it is destroyed before the network it searches.
struct Finder {
    Finder() { mFinder = static_cast<PathFinder *>(PathFinder::Construct(Sim::Param())); }
    ~Finder() { delete mFinder; }
    PathFinder *operator->() { return mFinder; }
    PathFinder *mFinder;
};

// The node must be one of the segment's two ends; for any other node the answer is end 0, with no
// sign of the mistake.
int Far(const WRoadSegment &s, int node) {
    return s.fNodeIndex[0] == node ? s.fNodeIndex[1] : s.fNodeIndex[0];
}

// What a path type may drive, as the independent search sees it.
struct Rules {
    WRoadNav::EPathType type;
    bool raceFilter = false;
    const char *permissions = nullptr;
    int own = 255; // the shortcut the requester is on
    // Forward means entered at fNodeIndex[0]. The race filter is applied before the type, so it
    // binds kPathNone too, whose default branch otherwise allows anything. A cop may cross
    // barriers but still has to obey one-way segments.
    bool Allowed(const WRoadSegment &s, bool forward) const {
        if (raceFilter && !s.IsInRace())
            return false;
        // True when this direction may be driven, not when the segment is one-way: a two-way
        // segment passes both ways, a one-way segment when entered at its start node.
        const bool oneWay = !s.IsOneWay() || forward;
        const bool barred = s.CrossesBarrier() || s.CrossesDriveThroughBarrier();
        const int shortcut = s.IsShortcut() ? WRoadNetwork::GetSegmentShortcutNumber(&s) : 255;
        switch (type) {
        case WRoadNav::kPathCop:
            return oneWay;
        case WRoadNav::kPathGPS:
        case WRoadNav::kPathRacer:
            return oneWay && !barred;
        case WRoadNav::kPathPlayer:
            return oneWay && !barred && (!s.IsShortcut() || shortcut == own);
        case WRoadNav::kPathRaceRoute:
            // The bound is tested before the array is read, because the permission arrays here
            // have 32 entries and a shortcut number can be 255. Without an array, shortcuts are
            // closed to a race route.
            if (s.IsShortcut() && (!permissions || shortcut >= 32 || !permissions[shortcut]))
                return false;
            return oneWay && !barred;
        default:
            return true;
        }
    }
};

// The shortest drive that starts with the start segment (leaving by the
// ends given) and ends with the whole goal segment, counting whole
// segments; a negative answer when there is none.
float Shortest(int start, const std::vector<int> &exits, int goal, const Rules &rules) {
    // This is Dijkstra's search over the nodes with segment lengths as costs. The goal's length is
    // part of the step that reaches it and the start's is added at the end: a 20 m start, 30 m
    // between and a 40 m goal give 90.
    const int n = static_cast<int>(WRoadNetwork::GetNumNodes());
    std::vector<float> d(static_cast<size_t>(n), 1e30f);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
    for (int e : exits) {
        d[static_cast<size_t>(e)] = 0.0f;
        q.push({0.0f, e});
    }
    float best = -1.0f;
    while (!q.empty()) {
        auto [cost, node] = q.top();
        q.pop();
        // A node is queued again when a cheaper way to it turns up, so older entries with a higher
        // cost are dropped here.
        if (cost > d[static_cast<size_t>(node)])
            continue;
        const WRoadNode &N = *WRoadNetwork::GetNode(node);
        for (int k = 0; k < N.fNumSegments; ++k) {
            const int si = N.fSegmentIndex[k];
            // The exits are the start segment's own ends, so without this the search could cross
            // back over it and count its length twice.
            if (si == start)
                continue;
            const WRoadSegment &s = *WRoadNetwork::GetSegment(si);
            if (!rules.Allowed(s, s.fNodeIndex[0] == node))
                continue;
            const float c = cost + s.GetLength();
            // The goal ends the drive, so its far node is not queued. The search runs on after the
            // first hit, because the goal can be entered from either end and a later entry may be
            // cheaper.
            if (si == goal) {
                if (best < 0.0f || c < best)
                    best = c;
                continue;
            }
            const int m = Far(s, node);
            if (c < d[static_cast<size_t>(m)]) {
                d[static_cast<size_t>(m)] = c;
                q.push({c, m});
            }
        }
    }
    // The -1 for "no way" is returned as it is; adding the start's length could turn it into a
    // positive answer.
    return best < 0.0f ? best : best + WRoadNetwork::GetSegment(start)->GetLength();
}

// A navigator on a segment's middle, facing its end node (or its start).
void Place(WRoadNav &nav, int segment, bool towardEnd) {
    UMath::Vector3 a, b;
    WRoadNetwork::GetSegmentEndPoints(*WRoadNetwork::GetSegment(segment), a, b);
    // Swapping the ends reverses the heading b - a and leaves the midpoint where it was. The
    // heading keeps the segment's length and is not scaled to 1.
    if (!towardEnd)
        std::swap(a, b);
    nav.InitAtSegment(static_cast<short>(segment), 0.5f,
                      UMath::Vector3((a.x + b.x) * 0.5f, 0.0f, (a.z + b.z) * 0.5f),
                      UMath::Vector3(b.x - a.x, 0.0f, b.z - a.z), true);
}

UMath::Vector3 Middle(int segment) {
    UMath::Vector3 a, b;
    WRoadNetwork::GetSegmentEndPoints(*WRoadNetwork::GetSegment(segment), a, b);
    return UMath::Vector3((a.x + b.x) * 0.5f, 0.0f, (a.z + b.z) * 0.5f);
}

// Whether a path is one connected drive; its length in whole segments.
bool Connected(const WRoadNav &nav, float &length) {
    // The sum is complete when the result is true; at the first gap the function returns and the
    // length covers the segments up to there.
    length = 0.0f;
    const unsigned short *p = nav.GetPathSegments();
    for (int i = 0; i < nav.GetNumPathSegments(); ++i) {
        const WRoadSegment &s = *WRoadNetwork::GetSegment(p[i]);
        length += s.GetLength();
        if (i == 0)
            continue;
        const WRoadSegment &prev = *WRoadNetwork::GetSegment(p[i - 1]);
        const bool touch = s.fNodeIndex[0] == prev.fNodeIndex[0] || s.fNodeIndex[0] == prev.fNodeIndex[1] ||
                           s.fNodeIndex[1] == prev.fNodeIndex[0] || s.fNodeIndex[1] == prev.fNodeIndex[1];
        if (!touch)
            return false;
    }
    return true;
}

// Whether each segment after the first is driven the way the rules let it:
// entered at the node the one before it was left by, from its start node
// (forward) or its end node; "" when all are, else what is wrong.
std::string DrivenTheWayTheyMayBe(const WRoadNav &nav, const Rules &rules) {
    const unsigned short *p = nav.GetPathSegments();
    const int n = nav.GetNumPathSegments();
    if (n < 2)
        return "";
    const WRoadSegment &first = *WRoadNetwork::GetSegment(p[0]);
    const WRoadSegment &second = *WRoadNetwork::GetSegment(p[1]);
    // The first segment is left by the end it shares with the second, and end 1 wins if both are
    // shared. If neither is, node becomes end 0 and the loop's first step reports the gap.
    int node = first.fNodeIndex[1] == second.fNodeIndex[0] || first.fNodeIndex[1] == second.fNodeIndex[1]
                   ? first.fNodeIndex[1]
                   : first.fNodeIndex[0];
    for (int i = 1; i < n; ++i) {
        const WRoadSegment &s = *WRoadNetwork::GetSegment(p[i]);
        if (s.fNodeIndex[0] != node && s.fNodeIndex[1] != node)
            return "segment " + std::to_string(p[i]) + " does not start at node " + std::to_string(node);
        const bool forward = s.fNodeIndex[0] == node;
        if (!rules.Allowed(s, forward))
            return "segment " + std::to_string(p[i]) + (forward ? " forward" : " backward");
        node = Far(s, node);
    }
    return "";
}

} // namespace

TEST(PathFinder, FoundPathsAreAsShortAsAnIndependentSearchOverTheSegmentsForEveryPathType) {
    RoadWorld w(GridRoads(6, 5, 3));
    ASSERT_TRUE(w.Start()) << w.mError;
    Finder finder;
    ASSERT_NE(PathFinder::pInstance, nullptr);
    const int roads = static_cast<int>(WRoadNetwork::GetNumRoads());
    TestRng rng{0xC0DE80ull};
    // One-way roads, barriers, roads out of the race and shortcut roads.
    char permissions[32] = {};
    permissions[1] = 1;
    for (int r = 0; r < roads; ++r) {
        // Of the ten kinds, 1 and 2 make a road one-way, 3 gives it a barrier, 4 and 6 make it
        // shortcut 1 or 2, and 5 takes it out of the race; the other four stay plain. With
        // permissions[1] set, a race route may use kind 4 but not kind 6.
        const int kind = static_cast<int>(rng.Below(10));
        for (int k = 0; k < 3; ++k) {
            // The flags go on the road's three segments, 3 * r to 3 * r + 2, so a road is open or
            // closed along its whole length.
            WRoadSegment &s = *WRoadNetwork::GetSegmentNonConst(3 * r + k);
            s.SetInRace(kind != 5);
            s.SetOneWay(kind == 1 || kind == 2);
            s.SetCrossesBarrier(kind == 3);
            s.SetShortcut(kind == 4 || kind == 6);
        }
        WRoadNetwork::GetRoadNonConst(r)->nShortcut = kind == 4 ? 1 : kind == 6 ? 2 : 255;
    }
    struct Case {
        WRoadNav::EPathType type;
        bool raceFilter;
    };
    const Case cases[] = {{WRoadNav::kPathCop, false},   {WRoadNav::kPathGPS, false},
                          {WRoadNav::kPathRacer, false}, {WRoadNav::kPathPlayer, false},
                          {WRoadNav::kPathNone, false},  {WRoadNav::kPathRaceRoute, false},
                          {WRoadNav::kPathGPS, true},    {WRoadNav::kPathCop, true}};
    int found = 0, none = 0;
    for (const Case &c : cases) {
        // The race filter is set in two places, on the network here and on the navigator below,
        // and the two must agree. The network's switch is global, so it is put back after the
        // loop.
        WRoadNetwork::SetRaceFilterValid(c.raceFilter);
        for (int trial = 0; trial < 30; ++trial) {
            const int start = static_cast<int>(rng.Below(WRoadNetwork::GetNumSegments()));
            int goal = static_cast<int>(rng.Below(WRoadNetwork::GetNumSegments()));
            // Start and goal must lie on different roads. With three segments to a road, adding 7
            // moves the goal on by at least two roads: for start 4 and goal 5, both on road 1, the
            // goal becomes 12, on road 4.
            if (goal / 3 == start / 3)
                goal = (goal + 7) % static_cast<int>(WRoadNetwork::GetNumSegments());
            const bool towardEnd = rng.Below(2) == 0;
            WRoadNav nav;
            nav.SetPathType(c.type);
            nav.SetNavType(WRoadNav::kTypeDirection);
            nav.SetRaceFilter(c.raceFilter);
            Place(nav, start, towardEnd);
            ASSERT_TRUE(nav.IsValid());
            const int facing = WRoadNetwork::GetSegment(start)->fNodeIndex[towardEnd ? 1 : 0];
            // A race route has to leave by the end it faces. The other types may turn round on the
            // start segment, so the independent search gets both ends for them.
            std::vector<int> exits{facing};
            if (c.type != WRoadNav::kPathRaceRoute)
                exits.push_back(Far(*WRoadNetwork::GetSegment(start), facing));
            Rules rules{c.type, c.raceFilter, permissions, nav.GetShortcutNumber()};
            const float want = Shortest(start, exits, goal, rules);
            const UMath::Vector3 to = Middle(goal);
            const bool ok =
                nav.FindPathNow(&to, nullptr, c.type == WRoadNav::kPathRaceRoute ? permissions : nullptr);
            const std::string what = "type " + std::to_string(c.type) + " race " +
                                     std::to_string(c.raceFilter) + " from " + std::to_string(start) +
                                     " to " + std::to_string(goal);
            if (want < 0.0f) {
                EXPECT_FALSE(ok) << what;
                EXPECT_EQ(nav.GetNumPathSegments(), 0) << what;
                ++none;
                continue;
            }
            ASSERT_TRUE(ok) << what;
            ++found;
            float length = 0.0f;
            ASSERT_TRUE(Connected(nav, length)) << what;
            EXPECT_EQ(nav.GetPathSegments()[0], start) << what;
            EXPECT_EQ(nav.GetPathSegments()[nav.GetNumPathSegments() - 1], goal) << what;
            // The allowance is 0.25 m for each segment of the path, so 12 segments may differ by 3
            // m. Lengths are compared rather than segment lists, because two routes can be equally
            // short.
            EXPECT_NEAR(length, want, 0.25f * static_cast<float>(nav.GetNumPathSegments())) << what;
            EXPECT_EQ(nav.GetNavType(), WRoadNav::kTypePath) << what;
            EXPECT_TRUE(nav.OnPath()) << what;
            EXPECT_EQ(DrivenTheWayTheyMayBe(nav, rules), "") << what;
        }
    }
    WRoadNetwork::SetRaceFilterValid(false);
    // Eight cases of 30 trials make 240. The two bounds make sure that the draw gave both
    // reachable and unreachable goals; otherwise one branch of the checks would hardly run.
    EXPECT_GT(found, 100);
    EXPECT_GT(none, 0) << "some goals cannot be reached";
    EXPECT_FALSE(finder->Pending(nullptr));
}

TEST(PathFinder, AForkIsTakenThroughItsDecisionSegment) {
    RoadWorld w(ForkRoads());
    ASSERT_TRUE(w.Start()) << w.mError;
    Finder finder;
    for (int goal : {3, 4}) {
        WRoadNav nav;
        nav.SetPathType(WRoadNav::kPathGPS);
        Place(nav, 0, true);
        const UMath::Vector3 to = Middle(goal);
        ASSERT_TRUE(nav.FindPathNow(&to, nullptr, nullptr)) << goal;
        const std::vector<unsigned short> path(nav.GetPathSegments(),
                                               nav.GetPathSegments() + nav.GetNumPathSegments());
        // For goal 3 the path is 0, 1, 3 and for goal 4 it is 0, 2, 4: the decision segment's
        // number is two below its goal's.
        EXPECT_EQ(path, (std::vector<unsigned short>{0, static_cast<unsigned short>(goal - 2),
                                                     static_cast<unsigned short>(goal)}));
    }
}

TEST(PathFinder, AGoalInTheTrailIsATrivialWayAndAForbiddenShortcutStartIsNoWayBeforeAnyExpansion) {
    RoadWorld w(GridRoads(3, 3, 2));
    ASSERT_TRUE(w.Start()) << w.mError;
    Finder finder;
    {
        WRoadNavWithCookies nav;
        nav.SetPathType(WRoadNav::kPathGPS);
        nav.SetNavType(WRoadNav::kTypeDirection);
        Place(nav, 0, true);
        nav.IncNavPosition(20.0f, UMath::Vector3(0, 0, 0), 0.0f, false);
        const int ahead = nav.GetSegmentInd();
        ASSERT_EQ(ahead, 1);
        const UMath::Vector3 to = Middle(ahead);
        nav.nCookieIndex = 0;
        // The failed call must leave the navigator as it was, and the search state shows that no
        // search is under way.
        EXPECT_FALSE(nav.FindPathNow(&to, nullptr, nullptr)) << "nothing to follow";
        EXPECT_EQ(nav.GetNumPathSegments(), 0);
        EXPECT_EQ(nav.GetNavType(), WRoadNav::kTypeDirection) << "type unchanged";
        EXPECT_EQ(finder->GetSearch().GetState(), ASTAR_UNINITIALIZED);
    }
    {
        char permissions[32] = {};
        // Segments 0 and 1 are the two pieces of road 0, so the whole start road becomes shortcut
        // 3, which the zeroed permissions close.
        WRoadNetwork::GetSegmentNonConst(0)->SetShortcut(true);
        WRoadNetwork::GetSegmentNonConst(1)->SetShortcut(true);
        WRoadNetwork::GetRoadNonConst(0)->nShortcut = 3;
        WRoadNav nav;
        nav.SetPathType(WRoadNav::kPathRaceRoute);
        Place(nav, 0, true);
        ASSERT_EQ(nav.GetShortcutNumber(), 3);
        const UMath::Vector3 to = Middle(9);
        ASSERT_TRUE(finder->Submit(&nav, &to, nullptr, permissions, false, false));
        // The budget is large, so zero steps mean that the request was settled without expanding a
        // node, not that the slice ran out.
        finder->Service(1000.0f);
        EXPECT_EQ(finder->GetSearch().GetNumSteps(), 0);
        EXPECT_EQ(nav.GetNumPathSegments(), 0);
        permissions[3] = 1;
        EXPECT_TRUE(nav.FindPathNow(&to, nullptr, permissions)) << "allowed, the same search finds a way";
        EXPECT_GT(finder->GetSearch().GetNumSteps(), 0);
    }
}

TEST(PathFinder, TheSeventeenthRequestIsRefusedAndANewRequestReplacesTheOld) {
    RoadWorld w(GridRoads(3, 3, 2));
    ASSERT_TRUE(w.Start()) << w.mError;
    Finder finder;
    std::vector<std::unique_ptr<WRoadNav>> navs;
    const UMath::Vector3 to = Middle(9);
    for (int i = 0; i < 16; ++i) {
        navs.push_back(std::make_unique<WRoadNav>());
        Place(*navs.back(), 0, true);
        ASSERT_TRUE(navs.back()->FindPath(&to, nullptr, nullptr)) << i;
        EXPECT_TRUE(navs.back()->FindingPath());
    }
    WRoadNav late;
    Place(late, 0, true);
    // Nothing has been serviced yet, so the sixteen requests still fill the queue. A refused
    // navigator must not report that it is finding a path.
    EXPECT_FALSE(late.FindPath(&to, nullptr, nullptr));
    EXPECT_FALSE(late.FindingPath());
    // This works on a full queue because a navigator has one request at a time: its old one is
    // taken out before the new one is added, and the count stays at sixteen.
    EXPECT_TRUE(finder->Submit(navs[3].get(), &to, nullptr, nullptr, false, false))
        << "its old request goes first";
    // Cancelling a request and destroying a navigator each free a place, so the late one gets in
    // and 16 - 2 + 1 = 15 requests wait. From here on navs[6] is null and must not be used.
    navs[5]->CancelPathFinding();
    EXPECT_FALSE(navs[5]->FindingPath());
    navs[6].reset();
    EXPECT_TRUE(late.FindPath(&to, nullptr, nullptr));
    finder->ServiceAll();
    EXPECT_GT(late.GetNumPathSegments(), 0);
    EXPECT_GT(navs[0]->GetNumPathSegments(), 0);
    EXPECT_EQ(navs[5]->GetNumPathSegments(), 0);
    EXPECT_FALSE(finder->Pending(navs[0].get()));
}

TEST(PathFinder, APathOfMoreThanFiveHundredAndTenSegmentsFails) {
    // The path counts the start and goal stubs too: 500 pieces give 502 segments, within the limit
    // of 510, and 520 give 522, over it.
    for (int pieces : {500, 520}) {
        // One road of many 2 m pieces between two three-way junctions.
        std::ostringstream o;
        o << "rprofile 1  1 4 2  1 4 2\nrnode 0 0 0 0\nrnode 0 0 " << 2 * pieces << " 0\n";
        o << "rnode -10 0 0 0\nrnode 10 0 0 0\nrnode -10 0 " << 2 * pieces << " 0\nrnode 10 0 " << 2 * pieces
          << " 0\n";
        for (int k = 1; k < pieces; ++k)
            o << "rnode 0 0 " << 2 * k << " 0\n";
        o << "rroad\nrroad\nrroad\nrroad\nrroad\n";
        o << "rsegment 2 0 road 1\nrsegment 3 0 road 2\nrsegment 1 4 road 3\nrsegment 1 5 road 4\n";
        int from = 0;
        for (int k = 1; k <= pieces; ++k) {
            // Nodes 0 and 1 are the junctions and 2 to 5 the stub ends, so the nodes between
            // pieces start at 6: piece 1 ends at 5 + 1. The last piece closes on junction 1.
            const int to = k < pieces ? 5 + k : 1;
            o << "rsegment " << from << " " << to << " road 0\n";
            from = to;
        }
        RoadWorld w(o.str(), nullptr, 1200.0f, 40.0f);
        ASSERT_TRUE(w.Start()) << w.mError;
        Finder finder;
        WRoadNav nav;
        nav.SetPathType(WRoadNav::kPathGPS);
        Place(nav, 0, true);
        const UMath::Vector3 goal = Middle(2);
        const bool ok = nav.FindPathNow(&goal, nullptr, nullptr);
        // The start, the long road and the goal.
        if (pieces + 2 <= 510) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(nav.GetNumPathSegments(), pieces + 2);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(nav.GetNumPathSegments(), 0);
            EXPECT_EQ(nav.GetNavType(), WRoadNav::kTypeDirection);
        }
    }
}

TEST(PathFinder, AClosedLoopOfTwoSegmentNodesIsADeadEnd) {
    // A ring of four pieces hung on a junction, and a goal out of reach.
    RoadWorld w("rprofile 1  1 4 2  1 4 2\n"
                "rnode 0 0 0 0\nrnode 0 0 -20 0\nrnode 20 0 20 0\nrnode 40 0 0 0\nrnode 20 0 -20 0\n"
                "rnode 200 0 0 0\nrnode 200 0 20 0\n"
                "rroad\nrroad\nrroad\n"
                "rsegment 1 0 road 0\nrsegment 0 2 road 1\nrsegment 2 3 road 1\nrsegment 3 4 road 1\n"
                "rsegment 4 0 road 1\nrsegment 5 6 road 2\n");
    ASSERT_TRUE(w.Start()) << w.mError;
    Finder finder;
    WRoadNav nav;
    nav.SetPathType(WRoadNav::kPathGPS);
    Place(nav, 0, true);
    const UMath::Vector3 goal = Middle(5);
    // The ring runs from junction 0 through nodes 2, 3 and 4 and back to 0, with no other way off,
    // so following it must end rather than circle. The goal joins nodes 5 and 6, which no other
    // segment touches.
    EXPECT_FALSE(nav.FindPathNow(&goal, nullptr, nullptr));
    EXPECT_EQ(finder->GetSearch().GetState(), ASTAR_UNINITIALIZED) << "finished and cleared";
    EXPECT_FALSE(nav.FindingPath());
}

TEST(PathFinder, ASearchCutByATinyBudgetResumesAtTheNextTickWithTheSameResult) {
    RoadWorld w(GridRoads(12, 12, 2, 30.0f), nullptr, 400.0f, 20.0f);
    ASSERT_TRUE(w.Start()) << w.mError;
    Finder finder;
    const UMath::Vector3 goal = Middle(static_cast<int>(WRoadNetwork::GetNumSegments()) - 1);
    WRoadNav once, sliced;
    Place(once, 0, true);
    Place(sliced, 0, true);
    // This search runs to its end in one call and is the reference for the sliced one, which asks
    // the same finder from the same place.
    ASSERT_TRUE(once.FindPathNow(&goal, nullptr, nullptr));
    const int steps = 0;
    ASSERT_TRUE(sliced.FindPath(&goal, nullptr, nullptr));
    int ticks = 0;
    while (sliced.FindingPath() && ticks < 100000) {
        finder->Service(1.0e-3f);
        ++ticks;
    }
    ASSERT_FALSE(sliced.FindingPath());
    EXPECT_GT(ticks, 1) << "the search took more than one slice";
    ASSERT_EQ(sliced.GetNumPathSegments(), once.GetNumPathSegments());
    for (int i = 0; i < once.GetNumPathSegments(); ++i)
        EXPECT_EQ(sliced.GetPathSegments()[i], once.GetPathSegments()[i]) << i;
    EXPECT_GT(finder->GetSearch().GetNumServices(), steps);
}

// Counted, a tick's budget buys the same number of expansions however fast
// the machine is: 1 ms at 0.25 ms a step (the service's own step included)
// is four nodes a tick, and the cut search still finds the whole path.
TEST(PathFinder, ACountedBudgetExpandsTheSameNodesEveryTick) {
    RoadWorld w(GridRoads(12, 12, 2, 30.0f), nullptr, 400.0f, 20.0f);
    ASSERT_TRUE(w.Start()) << w.mError;
    const UMath::Vector3 goal = Middle(static_cast<int>(WRoadNetwork::GetNumSegments()) - 1);
    WRoadNav once;
    Place(once, 0, true);
    {
        Finder finder;
        ASSERT_TRUE(once.FindPathNow(&goal, nullptr, nullptr));
    }
    // The step cost is a static member shared with later tests. It is saved here and put back
    // before the next ASSERT, which could leave the test early.
    const float measured = AStarSearch::CountedStepMs;
    AStarSearch::CountedStepMs = 0.25f;
    auto run = [&](std::vector<int> &steps) {
        Finder sliced;
        WRoadNav nav;
        Place(nav, 0, true);
        steps.clear();
        EXPECT_TRUE(nav.FindPath(&goal, nullptr, nullptr));
        for (int tick = 0; nav.FindingPath() && tick < 100000; ++tick) {
            sliced->Service(1.0f);
            steps.push_back(sliced->GetSearch().GetNumSteps());
        }
        // The time counted: a step for each service and each node.
        if (!steps.empty()) {
            // After three full ticks there are 12 nodes and 3 services, which makes 0.25 * 15 =
            // 3.75 ms.
            EXPECT_FLOAT_EQ(sliced->GetSearch().GetSearchTime(),
                            0.25f * static_cast<float>(steps.back() + static_cast<int>(steps.size())));
        }
        return std::vector<unsigned short>(nav.GetPathSegments(),
                                           nav.GetPathSegments() + nav.GetNumPathSegments());
    };
    std::vector<int> first, second;
    const auto path = run(first);
    const auto again = run(second);
    AStarSearch::CountedStepMs = measured;
    ASSERT_GT(first.size(), 2u) << "the search took several ticks";
    // The last tick is left out because the goal may be reached before its four nodes are spent.
    // The earlier entries must read 4, 8, 12 and so on, since the count runs on across ticks.
    for (size_t i = 0; i + 1 < first.size(); ++i)
        EXPECT_EQ(first[i], 4 * static_cast<int>(i + 1)) << "tick " << i;
    EXPECT_EQ(second, first);
    EXPECT_EQ(again, path);
    EXPECT_EQ(path, std::vector<unsigned short>(once.GetPathSegments(),
                                                once.GetPathSegments() + once.GetNumPathSegments()));
}

TEST(PathFinder, ACaptureWithATinyBudgetReplaysWithTheSameSlicesAndPath) {
    RoadWorld w(GridRoads(12, 12, 2, 30.0f), nullptr, 400.0f, 20.0f);
    ASSERT_TRUE(w.Start()) << w.mError;
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array, and
    // the pointer it returns leads into that array.
    char pattern[] = "/tmp/pathfinder-replay-XXXXXX";
    const char *made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    const std::string dir = made;
    const UMath::Vector3 goal = Middle(static_cast<int>(WRoadNetwork::GetNumSegments()) - 1);
    // The expanded-node count after each tick, then the path.
    auto run = [&](std::vector<int> &steps) {
        Finder finder;
        WRoadNav nav;
        Place(nav, 0, true);
        steps.clear();
        EXPECT_TRUE(nav.FindPath(&goal, nullptr, nullptr));
        for (int tick = 0; nav.FindingPath() && tick < 100000; ++tick) {
            finder->Service(0.02f);
            steps.push_back(finder->GetSearch().GetNumSteps());
        }
        return std::vector<unsigned short>(nav.GetPathSegments(),
                                           nav.GetPathSegments() + nav.GetNumPathSegments());
    };
    std::vector<int> captured, replayed;
    ASSERT_TRUE(Ridero::StartCapturing(dir.c_str()));
    const auto path = run(captured);
    Ridero::StopCapturing();
    // The log has to be closed and written to the directory before the replay below can read it
    // from there.
    Ridero::Save();
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    const auto again = run(replayed);
    // This is asked while the replay is still active. Ending exactly at the log's end means the
    // second run took as many slices as the first.
    EXPECT_TRUE(Ridero::EndReplayAtLogEnd()) << "every logged slice was used";
    EXPECT_EQ(Ridero::GetReplayReport().Result, RideroReplayReport::LOG_ENDED);
    Ridero::StopReplaying();
    // Equal counts tick by tick show that the slices were cut at the same nodes. A measured budget
    // could cut them elsewhere on a second run, so the cuts have to come from the log.
    EXPECT_EQ(replayed, captured);
    EXPECT_EQ(again, path);
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST(PathFinder, CostsPastSixteenThousandMetresDoNotWrapToLookCheap) {
    // Two detours between junctions 10 m apart: 16,010 m east and 16,510 m
    // west; kept in 16 bits of quarter metres the longer would cost 126 m.
    std::ostringstream o;
    o << "rprofile 1  1 4 2  1 4 2\n";
    o << "rnode 0 0 0 0\nrnode 0 0 10 0\nrnode 0 0 20 0\nrnode 0 0 30 0\n";
    // Segments are collected apart from the nodes, because the nodes and roads are written ahead
    // of them and the number of roads is known only after both detours.
    std::ostringstream segs;
    int node = 4, road = 2;
    // Out along z = 10, across, and back along z = 20, in pieces of at most
    // 500 m; roads of up to six pieces meet at junctions with a short stub.
    auto detour = [&](float reach) {
        const std::vector<std::pair<float, float>> corners = {{0, 10}, {reach, 10}, {reach, 20}, {0, 20}};
        int from = 1, pieces = 0;
        for (std::size_t c = 0; c + 1 < corners.size(); ++c) {
            const auto [x0, z0] = corners[c];
            const auto [x1, z1] = corners[c + 1];
            // A leg of 8000 m gives 16 pieces and one of 8250 m gives 17. The short crossing does
            // not change x, so the division yields 0 and max keeps it at one piece.
            const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(x1 - x0) / 500.0f)));
            for (int k = 1; k <= n; ++k) {
                const bool last = c + 2 == corners.size() && k == n;
                const float f = static_cast<float>(k) / static_cast<float>(n);
                int to = 2;
                const float x = x0 + (x1 - x0) * f, z = z0 + (z1 - z0) * f;
                if (!last) {
                    o << "rnode " << x << " 0 " << z << " 0\n";
                    to = node++;
                }
                segs << "rsegment " << from << " " << to << " road " << road << "\n";
                from = to;
                // The stub makes the sixth piece's end a three-way junction, where the road may
                // end: the stub takes road + 1 and the next pieces road + 2. The east detour has
                // 16 + 1 + 16 = 33 pieces, so it gets five stubs and road goes from 2 to 12.
                if (++pieces % 6 == 0 && !last) {
                    o << "rnode " << x << " 0 " << z + (z < 15.0f ? -5.0f : 5.0f) << " 0\n";
                    segs << "rsegment " << to << " " << node++ << " road " << road + 1 << "\n";
                    road += 2;
                }
            }
        }
        ++road;
    };
    detour(8000.0f);
    detour(-8250.0f);
    for (int r = 0; r < road; ++r)
        o << "rroad\n";
    // These two are written ahead of the detours so that the start is segment 0 and the goal
    // segment 1.
    o << "rsegment 0 1 road 0\nrsegment 2 3 road 1\n" << segs.str();
    RoadWorld w(o.str(), nullptr, 8600.0f, 200.0f);
    ASSERT_TRUE(w.Start()) << w.mError;
    Finder finder;
    WRoadNav nav;
    nav.SetPathType(WRoadNav::kPathGPS);
    Place(nav, 0, true);
    const UMath::Vector3 goal = Middle(1);
    // In quarter metres the west detour is 16510 * 4 = 66040, and less 65536 that leaves 504, or
    // 126 m. The east one is 64040 and would still fit, so a wrapped cost would make the longer
    // way win.
    ASSERT_TRUE(nav.FindPathNow(&goal, nullptr, nullptr));
    float length = 0.0f;
    ASSERT_TRUE(Connected(nav, length));
    EXPECT_NEAR(length, 10.0f + 16010.0f + 10.0f, 1.0f) << "the east detour";
}

TEST(PathFinder, ANetworkOfMoreThan16381RoadsIsSearchedEndToEnd) {
    // Road ends past the 16-bit range of a parent link.
    RoadWorld w(GridRoads(91, 91, 1, 10.0f), nullptr, 920.0f, 20.0f);
    ASSERT_TRUE(w.Start()) << w.mError;
    ASSERT_GT(WRoadNetwork::GetNumRoads(), 16381u);
    Finder finder;
    WRoadNav nav;
    nav.SetPathType(WRoadNav::kPathGPS);
    Place(nav, 0, true);
    // The far corner's last road.
    const int last = static_cast<int>(WRoadNetwork::GetNumSegments()) - 5;
    const UMath::Vector3 goal = Middle(last);
    ASSERT_TRUE(nav.FindPathNow(&goal, nullptr, nullptr));
    float length = 0.0f;
    ASSERT_TRUE(Connected(nav, length));
    EXPECT_EQ(nav.GetPathSegments()[nav.GetNumPathSegments() - 1], last);
    // Both ends of segment 0 are exits because a GPS search may turn round on its start. The other
    // rules keep their defaults, with no race filter.
    const float want =
        Shortest(0, {WRoadNetwork::GetSegment(0)->fNodeIndex[0], WRoadNetwork::GetSegment(0)->fNodeIndex[1]},
                 last, Rules{WRoadNav::kPathGPS});
    EXPECT_NEAR(length, want, 0.25f * static_cast<float>(nav.GetNumPathSegments()));
}
