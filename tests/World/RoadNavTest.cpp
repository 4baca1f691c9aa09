// The road navigator on writer-made networks: placement, the segment frame,
// advancing with its cookie trail and tracking a car, lanes and lane changes,
// forks, shortcut decisions and found paths.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Nokra/bMemory.hpp"
#include "Support/RoadSupport.hpp"

namespace {

const UMath::Vector3 kNoTarget(0.0f, 0.0f, 0.0f);

const std::string kFork = ForkRoads();

const char *const kOval = OvalRoads();

float Dist(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

float Dist2(const bVector2 &a, const bVector2 &b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The greatest distance any of a cookie's three lines moved from another's.
float Moved(const NavCookie &a, const NavCookie &b) {
    return std::fmax(Dist(a.Centre, b.Centre), std::fmax(Dist2(a.Left, b.Left), Dist2(a.Right, b.Right)));
}

// A lane's offset and width as stored (in steps of 100/8191 m).
float Off(int profile, int lane) {
    return WRoadNetwork::GetProfile(profile)->GetLane(lane).GetOffset();
}
float Wid(int profile, int lane) {
    return WRoadNetwork::GetProfile(profile)->GetLane(lane).GetWidth();
}

// A navigator placed at the start of a segment, travelling node 0 to node 1.
template <class Nav> void PlaceAtStart(Nav &nav, short segment, float t = 0.0f) {
    UMath::Vector3 a, b;
    WRoadNetwork::GetSegmentEndPoints(*WRoadNetwork::GetSegment(segment), a, b);
    nav.InitAtSegment(segment, t, a, UMath::Vector3(b.x - a.x, b.y - a.y, b.z - a.z), true);
}

} // namespace

TEST(RoadNav, ADirectionNavigatorDrivenRoundTheOvalLaysACookieEveryThreeMetresAndTracksTheCar) {
    RoadWorld w(kOval);
    ASSERT_TRUE(w.Start());
    RoadCar car;
    WRoadNavWithCookies nav;
    nav.SetVehicle(&car.mAI);
    nav.SetNavType(WRoadNav::kTypeDirection);
    PlaceAtStart(nav, 0);
    ASSERT_TRUE(nav.IsValid());
    const WRoadNav::Trail &trail = *nav.GetCookieTrail();
    ASSERT_EQ(trail.Count(), 1) << "placing lays the first cookie";
    EXPECT_EQ(trail.Newest().Length, 0.0f);
    EXPECT_EQ(nav.GetCurrentCookie().Centre.z, trail.Newest().Centre.z);
    int laid = 1;
    float along = 0.0f, lengths = 0.0f;
    NavCookie last = trail.Newest();
    while (along < 1000.0f) {
        nav.IncNavPosition(0.7f, kNoTarget, 0.0f, false);
        along += 0.7f;
        ASSERT_FALSE(nav.HitDeadEnd()) << along;
        const NavCookie &n = trail.Newest();
        if (n.Centre.x == last.Centre.x && n.Centre.z == last.Centre.z)
            continue;
        // A cookie as soon as a line moved 3 m (steps of half a metre of the
        // curve's parameter, up to a third more where a bend's curve runs fast).
        EXPECT_GE(Moved(n, last), 3.0f) << along;
        EXPECT_LT(Moved(n, last), 3.7f) << along;
        EXPECT_NEAR(n.Length, Dist(n.Centre, last.Centre), 1e-4f);
        lengths += n.Length;
        last = n;
        ++laid;
        if (laid == 78) {
            nav.nCookieIndex = 10;
            nav.nBestLineIndex = 0;
        }
        if (laid == 79) {
            EXPECT_EQ(nav.GetCookieIndex(), 9) << "the oldest cookie dropped out";
            EXPECT_EQ(nav.GetBestLineIndex(), 0);
        }
        EXPECT_EQ(trail.Count(), laid < 78 ? laid : 78);
    }
    EXPECT_GT(laid, 300);
    // The cookies' lengths add up to the centre line driven, less what is not laid yet.
    EXPECT_NEAR(lengths, along, 5.0f);
    // A car moved along the road, 1 m right of the centre line: its cookie, a
    // current cookie at it and where it is on the road.
    nav.nCookieIndex = 0;
    nav.nBestLineIndex = 0;
    for (int k = 0; k + 3 < trail.Count(); k += 5) {
        const NavCookie &c = trail.NthOldest(k), &d = trail.NthOldest(k + 1);
        const float fx = c.Forward.x, fz = c.Forward.y;
        const UMath::Vector3 at((c.Centre.x + d.Centre.x) * 0.5f + fz, 0.0f,
                                (c.Centre.z + d.Centre.z) * 0.5f - fx);
        car.MoveTo(at);
        nav.UpdateOccludedPosition(false, false);
        EXPECT_EQ(nav.GetCookieIndex(), k);
        EXPECT_LT(Dist(nav.GetCurrentCookie().Centre, UMath::Vector3(at.x - fz, 0.0f, at.z + fx)), 0.1f) << k;
        EXPECT_LT(nav.GetOutOfBounds(), 0.0f) << "inside the road";
        const NavCookie &b = trail.NthOldest(nav.GetBestLineIndex());
        EXPECT_GE((b.Centre.x - at.x) * b.Forward.x + (b.Centre.z - at.z) * b.Forward.y, 3.0f) << k;
        EXPECT_TRUE(nav.IsPointInCookieTrail(UMath::Vector3(at.x, 1.0f, at.z), 0.0f)) << k;
        EXPECT_FALSE(nav.IsPointInCookieTrail(UMath::Vector3(at.x, 6.5f, at.z), 0.0f)) << "a bridge above";
    }
    // Off the road's edge the car is out of bounds.
    const NavCookie &c = trail.NthOldest(trail.Count() - 3);
    car.MoveTo(UMath::Vector3(c.Centre.x + 6.0f * c.Forward.y, 0.0f, c.Centre.z - 6.0f * c.Forward.x));
    nav.UpdateOccludedPosition(false, false);
    EXPECT_GT(nav.GetOutOfBounds(), 0.0f);
    EXPECT_TRUE(nav.IsSegmentInCookieTrail(nav.GetSegmentInd(), false));
}

TEST(RoadNav, TheFirstCookieAndAStepBackwards) {
    RoadWorld w(kOval);
    ASSERT_TRUE(w.Start());
    WRoadNavWithCookies nav;
    nav.SetNavType(WRoadNav::kTypeDirection);
    PlaceAtStart(nav, 0, 0.5f);
    nav.IncNavPosition(10.0f, kNoTarget, 0.0f, false);
    const int count = nav.GetCookieTrail()->Count();
    ASSERT_GE(count, 3);
    // Behind the first cookie the index is 0; beyond the newest none.
    EXPECT_EQ(nav.ClosestCookieAhead(UMath::Vector3(0, 0, -20), nullptr), 0);
    EXPECT_EQ(nav.ClosestCookieAhead(UMath::Vector3(0, 0, 30), nullptr), -1);
    EXPECT_EQ(nav.ClosestCookieAhead(UMath::Vector3(1, 0, 4), nullptr), 2) << "between the second and third";
    // Nothing happens for a step of 0; moved back 5 m the trail starts again.
    nav.IncNavPosition(0.0f, kNoTarget, 0.0f, false);
    EXPECT_EQ(nav.GetCookieTrail()->Count(), count);
    nav.ClearCookieResetFlag();
    const UMath::Vector3 newest = nav.GetCookieTrail()->Newest().Centre;
    nav.SetSegmentTime(nav.GetSegmentTime() - 0.08f);
    nav.EvaluateSplines(nav.GetSegment());
    nav.UpdateCookieTrail(3.0f);
    EXPECT_EQ(nav.GetCookieTrail()->Count(), 1);
    EXPECT_FLOAT_EQ(nav.GetCookieTrail()->Newest().Length, Dist(nav.GetPosition(), newest))
        << "the new cookie keeps its distance";
    EXPECT_TRUE(nav.GetCookieResetFlag());
}

TEST(RoadNav, ANavigatorThatChoosesNothingStopsAtADeadEnd) {
    RoadWorld w(kFork);
    ASSERT_TRUE(w.Start());
    WRoadNav nav;
    PlaceAtStart(nav, 0, 0.9f);
    EXPECT_EQ(nav.GetNavType(), WRoadNav::kTypeNone);
    nav.IncNavPosition(50.0f, kNoTarget, 0.0f, false);
    EXPECT_TRUE(nav.HitDeadEnd());
    EXPECT_EQ(nav.GetSegmentInd(), 0);
    EXPECT_FLOAT_EQ(nav.GetSegmentTime(), 0.9f) << "kept from before the step";
    // A direction navigator at the end of a branch stops too.
    WRoadNavWithCookies branch;
    branch.SetNavType(WRoadNav::kTypeDirection);
    PlaceAtStart(branch, 3, 0.5f);
    branch.IncNavPosition(60.0f, kNoTarget, 0.0f, false);
    EXPECT_TRUE(branch.HitDeadEnd());
    EXPECT_EQ(branch.GetSegmentInd(), 3);
    // A placement clears it.
    PlaceAtStart(branch, 3, 0.5f);
    EXPECT_FALSE(branch.HitDeadEnd());
}

TEST(RoadNav, ATrafficNavigatorKeepsItsLaneAndChangesLanesOverADistance) {
    RoadWorld w(kOval);
    ASSERT_TRUE(w.Start());
    WRoadNav nav;
    nav.SetNavType(WRoadNav::kTypeTraffic);
    nav.InitAtSegment(0, 1, 0.0f);
    ASSERT_TRUE(nav.IsValid());
    EXPECT_EQ(nav.GetNodeInd(), 1) << "lane 1 runs node 0 to node 1";
    // Lane offsets are stored in steps of 100/8191 m.
    const float lane = WRoadNetwork::GetProfile(0)->GetLane(1).GetOffset();
    EXPECT_NEAR(lane, 2.0f, 0.01f);
    EXPECT_EQ(nav.GetLaneOffset(), lane);
    for (int k = 0; k < 60; ++k) {
        nav.IncNavPosition(9.7f, kNoTarget, 0.0f, false);
        ASSERT_FALSE(nav.HitDeadEnd());
        EXPECT_EQ(nav.GetLaneInd(), 1);
        EXPECT_EQ(nav.GetLaneOffset(), lane);
        // 2 m right of the centre line, which the straights show by their x.
        const UMath::Vector3 &p = nav.GetPosition();
        const WRoadSegment &s = *nav.GetSegment();
        float nearest = 1e9f;
        for (int i = 0; i <= 1000; ++i) {
            UMath::Vector3 c;
            WRoadNetwork::GetPointOnSegment(s, static_cast<float>(i) / 1000.0f, c);
            nearest = std::fmin(nearest, Dist(p, c));
        }
        EXPECT_NEAR(nearest, lane, 0.1f) << "at " << p.x << ", " << p.z;
        if (nav.GetSegmentInd() == 0) {
            EXPECT_FLOAT_EQ(p.x, lane);
        }
        if (nav.GetSegmentInd() == 2) {
            EXPECT_FLOAT_EQ(p.x, -100.0f - lane);
        }
    }
    // A change of lanes over 10 m is half way after 5 m.
    nav.InitAtSegment(0, 1, 0.1f);
    nav.ChangeLanes(-2.0f, 10.0f);
    nav.IncNavPosition(5.0f, kNoTarget, 0.0f, false);
    EXPECT_NEAR(nav.GetLaneOffset(), (lane - 2.0f) * 0.5f, 1e-6f);
    EXPECT_NEAR(nav.GetPosition().x, (lane - 2.0f) * 0.5f, 1e-4f);
    nav.IncNavPosition(5.0f, kNoTarget, 0.0f, false);
    EXPECT_FLOAT_EQ(nav.GetLaneOffset(), -2.0f);
    EXPECT_FLOAT_EQ(nav.GetFromLaneOffset(), -2.0f);
    EXPECT_FLOAT_EQ(nav.GetToLaneOffset(), -2.0f);
    EXPECT_EQ(nav.fLaneChangeDist, 0.0f);
    EXPECT_NEAR(nav.GetPosition().x, -2.0f, 1e-4f);
    // At once, and not again when already there: the frame stays as it is.
    nav.ChangeLanes(1.0f, 0.0f);
    EXPECT_NEAR(nav.GetPosition().x, 1.0f, 1e-4f);
    nav.fStartPos = UMath::Vector3(7, 7, 7);
    nav.ChangeLanes(1.0f, 0.0f);
    EXPECT_EQ(nav.fStartPos.x, 7.0f);
}

TEST(RoadNav, AtAForkTheBranchTowardTheTargetWins) {
    RoadWorld w(kFork);
    ASSERT_TRUE(w.Start());
    const struct {
        UMath::Vector3 to;
        short branch;
    } cases[] = {{UMath::Vector3(1, 0, 1), 2},
                 {UMath::Vector3(-1, 0, 1), 1},
                 {UMath::Vector3(-1, 0, 0), 1},
                 {kNoTarget, 1}};
    for (const auto &c : cases) {
        WRoadNavWithCookies nav;
        nav.SetNavType(WRoadNav::kTypeDirection);
        PlaceAtStart(nav, 0, 0.5f);
        nav.IncNavPosition(52.0f, c.to, 0.0f, false);
        EXPECT_EQ(nav.GetSegmentInd(), c.branch) << c.to.x;
        nav.IncNavPosition(20.0f, c.to, 0.0f, false);
        EXPECT_EQ(nav.GetSegmentInd(), c.branch + 2) << "the branch's drive segment";
        EXPECT_FALSE(nav.HitDeadEnd());
    }
}

TEST(RoadNav, ShortcutDecisionsFollowTheRaceStatus) {
    RoadWorld w(kFork);
    ASSERT_TRUE(w.Start());
    MarkerRace race;
    MarkerRaceStatus status;
    // Shortcut 0 is the right branch's road.
    race.mShortcuts = {race.Marker(40, 141, 1, 1)};
    status.mRaceParms = race.Build();
    ASSERT_NE(race.Shortcut(0), nullptr);
    WRoadNetwork::ResolveShortcuts();
    ASSERT_EQ(WRoadNetwork::GetRoad(2)->nShortcut, 0);
    const UMath::Vector3 right(1, 0, 1);
    const struct {
        const char *name;
        WRoadNav::EPathType type;
        bool revealed, slow;
        float chance; // of the shortcut's marker, both ends
        bool exclude;
        short branch;
    } cases[] = {
        {"hidden, not slow: never", WRoadNav::kPathRacer, false, false, 200, false, 1},
        {"hidden, slow: always", WRoadNav::kPathRacer, false, true, 0, false, 2},
        {"revealed, sure", WRoadNav::kPathRacer, true, false, 200, false, 2},
        {"revealed, no chance", WRoadNav::kPathRacer, true, false, 0, false, 1},
        {"pathy, slow", WRoadNav::kPathPathy, true, true, 200, false, 1},
        {"a player not on it", WRoadNav::kPathPlayer, true, false, 200, false, 1},
        {"a cop", WRoadNav::kPathCop, false, false, 0, false, 2},
        {"shortcuts excluded", WRoadNav::kPathCop, true, false, 200, true, 1},
    };
    for (const auto &c : cases) {
        status.mRevealedShortcuts[0] = c.revealed;
        status.mSlowcuts[0] = c.slow;
        race.Shortcut(0)->mShortcutMinChance = race.Shortcut(0)->mShortcutMaxChance = c.chance;
        WRoadNav nav;
        nav.SetNavType(WRoadNav::kTypeDirection);
        nav.SetPathType(c.type);
        PlaceAtStart(nav, 0, 0.5f);
        nav.IncNavPosition(52.0f, right, 0.0f, c.exclude);
        EXPECT_EQ(nav.GetSegmentInd(), c.branch) << c.name;
    }
    // A player takes only the shortcut it is on.
    WRoadNav player;
    player.SetPathType(WRoadNav::kPathPlayer);
    PlaceAtStart(player, 4, 0.5f);
    EXPECT_EQ(player.GetShortcutNumber(), 0);
    EXPECT_TRUE(player.MakeShortcutDecision(0, nullptr, nullptr));
    EXPECT_FALSE(player.MakeShortcutDecision(1, nullptr, nullptr));
    EXPECT_TRUE(player.MakeShortcutDecision(255, nullptr, nullptr));
    // On the decision segment the drive segment beyond it counts.
    PlaceAtStart(player, 2, 0.5f);
    EXPECT_EQ(player.GetShortcutNumber(), 0);
}

TEST(RoadNav, ShortcutDecisionsAreCachedPairedAndNumbersPast31HaveNoBit) {
    RoadWorld w(kFork);
    ASSERT_TRUE(w.Start());
    MarkerRace race;
    MarkerRaceStatus status;
    status.mRaceParms = race.Build();
    // The race hides its shortcuts.
    for (unsigned char &revealed : status.mRevealedShortcuts)
        revealed = 0;
    WRoadNav nav;
    nav.SetPathType(WRoadNav::kPathRacer);
    unsigned int cached = 0, allowed = 0;
    // Hidden and slow: taken, and remembered though the race changes.
    status.mSlowcuts[3] = 1;
    EXPECT_TRUE(nav.MakeShortcutDecision(3, &cached, &allowed));
    EXPECT_EQ(cached, 1u << 3);
    EXPECT_EQ(allowed, 1u << 3);
    status.mSlowcuts[3] = 0;
    EXPECT_TRUE(nav.MakeShortcutDecision(3, &cached, &allowed));
    // Shortcut 5 pairs with 3: decided by 3's decision and the two slow flags.
    status.mShortcutPairs[5] = 3;
    for (int slow5 = 0; slow5 < 2; ++slow5) {
        unsigned int c = 1u << 3, a = 1u << 3;
        status.mSlowcuts[5] = static_cast<unsigned char>(slow5);
        EXPECT_EQ(nav.MakeShortcutDecision(5, &c, &a), slow5 == 0) << slow5;
        EXPECT_EQ(c, (1u << 3) | (1u << 5));
    }
    // Numbers from 32 on are decided each time and leave the masks alone.
    for (unsigned int n : {32u, 40u, 254u}) {
        race.mShortcuts.assign(n + 1, nullptr);
        race.mShortcuts[n] = race.Marker(0, 0);
        status.mRaceParms = race.Build();
        ASSERT_NE(race.Shortcut(n), nullptr) << n;
        race.Shortcut(n)->mShortcutMinChance = race.Shortcut(n)->mShortcutMaxChance = 200;
        unsigned int c = 0, a = 0;
        EXPECT_TRUE(nav.MakeShortcutDecision(static_cast<int>(n), &c, &a)) << n;
        EXPECT_EQ(c | a, 0u) << n;
        race.Shortcut(n)->mShortcutMinChance = race.Shortcut(n)->mShortcutMaxChance = 0;
        EXPECT_FALSE(nav.MakeShortcutDecision(static_cast<int>(n), &c, &a)) << n;
        EXPECT_EQ(c | a, 0u) << n;
    }
}

TEST(RoadNav, ASideRouteIsLeftWhenItsShortcutIsTaken) {
    RoadWorld w(ForkRoads("sideroute"));
    ASSERT_TRUE(w.Start());
    for (int s : {1, 3}) {
        WRoadNetwork::GetSegmentNonConst(s)->SetInRace(true);
        WRoadNetwork::GetSegmentNonConst(s)->SetRaceRouteForward(true);
    }
    MarkerRaceStatus status;
    status.mSideRoutes[2] = 1;
    status.mRevealedShortcuts[2] = 0;
    for (int slow = 0; slow < 2; ++slow) {
        status.mSlowcuts[2] = static_cast<unsigned char>(slow);
        WRoadNav nav;
        nav.SetNavType(WRoadNav::kTypeDirection);
        nav.SetPathType(WRoadNav::kPathRacer);
        PlaceAtStart(nav, 3, 0.5f);
        EXPECT_EQ(nav.GetSideRouteShortcutNumber(), 2);
        PlaceAtStart(nav, 0, 0.5f);
        EXPECT_EQ(nav.GetSideRouteShortcutNumber(), 255);
        nav.IncNavPosition(52.0f, UMath::Vector3(-1, 0, 1), 0.0f, false);
        EXPECT_EQ(nav.GetSegmentInd(), slow ? 2 : 1) << "slow: the shortcut is taken, so not its side route";
    }
}

TEST(RoadNav, PlacementFollowsDirectionRaceAndLanes) {
    RoadWorld w(R"(rprofile 1  1 4 2  1 4 3
rnode 0 0 0 0
rnode 0 0 100 0
rnode 0 0 200 0
rroad
rsegment 0 1 road 0
rsegment 1 2 road 0 oneway
)");
    ASSERT_TRUE(w.Start());
    WRoadNav nav;
    // Across the segment it runs node 0 to node 1.
    nav.InitAtSegment(0, 0.3f, UMath::Vector3(0, 0, 30), UMath::Vector3(1, 0, 0), true);
    EXPECT_EQ(nav.GetNodeInd(), 1);
    EXPECT_FLOAT_EQ(nav.GetSegmentTime(), 0.3f);
    nav.InitAtSegment(0, 0.3f, UMath::Vector3(0, 0, 30), UMath::Vector3(0, 0, -1), true);
    EXPECT_EQ(nav.GetNodeInd(), 0);
    EXPECT_FLOAT_EQ(nav.GetSegmentTime(), 0.7f);
    EXPECT_FLOAT_EQ(nav.GetForwardVector().z, -1.0f);
    // With the race filter the segment's race direction decides.
    nav.SetRaceFilter(true);
    nav.InitAtSegment(0, 0.3f, UMath::Vector3(0, 0, 30), UMath::Vector3(0, 0, 1), true);
    EXPECT_EQ(nav.GetNodeInd(), 0);
    WRoadNetwork::GetSegmentNonConst(0)->SetRaceRouteForward(true);
    nav.InitAtSegment(0, 0.3f, UMath::Vector3(0, 0, 30), UMath::Vector3(0, 0, -1), true);
    EXPECT_EQ(nav.GetNodeInd(), 1);
    nav.SetRaceFilter(false);
    // The lane offset of the car beside the road, unless the centre is forced.
    nav.InitAtSegment(0, 0.5f, UMath::Vector3(1.5f, 0, 50), UMath::Vector3(0, 0, 1), false);
    EXPECT_FLOAT_EQ(nav.GetLaneOffset(), 1.5f);
    EXPECT_FLOAT_EQ(nav.GetPosition().x, 1.5f);
    // A lane: its side gives the direction, except on a one-way segment.
    nav.InitAtSegment(0, 0, 0.25f);
    EXPECT_EQ(nav.GetNodeInd(), 0);
    EXPECT_FLOAT_EQ(nav.GetSegmentTime(), 0.75f);
    EXPECT_FLOAT_EQ(nav.GetLaneOffset(), Off(0, 0));
    EXPECT_FLOAT_EQ(nav.GetPosition().x, -Off(0, 0)) << "to the right of the way it runs";
    nav.InitAtSegment(1, 0, 0.25f);
    EXPECT_EQ(nav.GetNodeInd(), 1);
    nav.InitAtSegment(0, 1, 0.5f);
    EXPECT_FLOAT_EQ(nav.GetLaneOffset(), Off(0, 1));
    // A lane past the profile reads as the zero lane.
    nav.InitAtSegment(0, 9, 0.5f);
    EXPECT_TRUE(nav.IsValid());
    EXPECT_EQ(nav.GetLaneOffset(), 0.0f);
    // Another navigator's place, turned round.
    nav.InitAtSegment(0, 1, 0.25f);
    WRoadNav other;
    other.InitFromOtherNav(&nav, true);
    EXPECT_TRUE(other.IsValid());
    EXPECT_FLOAT_EQ(other.GetSegmentTime(), 0.75f);
    EXPECT_EQ(other.GetNodeInd(), 0);
    EXPECT_FLOAT_EQ(other.GetLaneOffset(), nav.GetLaneOffset());
    EXPECT_FLOAT_EQ(other.GetPosition().z, nav.GetPosition().z);
    EXPECT_FLOAT_EQ(other.GetPosition().x, -nav.GetPosition().x) << "the same offset, the other side";
}

TEST(RoadNav, ReversingRespectsTheRaceForRacersGoingTheRightWay) {
    RoadWorld w(kOval);
    ASSERT_TRUE(w.Start());
    WRoadNav nav;
    nav.SetPathType(WRoadNav::kPathRacer);
    nav.SetRaceFilter(true);
    WRoadNetwork::GetSegmentNonConst(0)->SetInRace(true);
    WRoadNetwork::GetSegmentNonConst(0)->SetRaceRouteForward(true);
    WRoadNetwork::SetRaceFilterValid(true);
    PlaceAtStart(nav, 0, 0.4f);
    EXPECT_FALSE(nav.IsWrongWay());
    nav.Reverse();
    EXPECT_EQ(nav.GetNodeInd(), 1) << "unchanged";
    nav.SetRaceFilter(false);
    nav.Reverse();
    EXPECT_EQ(nav.GetNodeInd(), 0);
    EXPECT_FLOAT_EQ(nav.GetSegmentTime(), 0.6f);
    nav.SetRaceFilter(true);
    EXPECT_TRUE(nav.IsWrongWay());
    nav.Reverse();
    EXPECT_EQ(nav.GetNodeInd(), 1) << "a racer going the wrong way turns";
    WRoadNetwork::SetRaceFilterValid(false);
    EXPECT_FALSE(nav.IsWrongWay());
}

TEST(RoadNav, TrailsAreFreedOnlyByTheNavigatorThatAllocatedThem) {
    RoadWorld w(kOval);
    ASSERT_TRUE(w.Start());
    const int before = bCountFreeMemory(0);
    {
        WRoadNav nav;
        nav.SetCookieTrail(true);
        WRoadNav::Trail *first = nav.GetCookieTrail();
        ASSERT_NE(first, nullptr);
        EXPECT_LT(bCountFreeMemory(0), before);
        nav.SetCookieTrail(false);
        EXPECT_FALSE(nav.HasCookieTrail());
        nav.SetCookieTrail(true);
        EXPECT_EQ(nav.GetCookieTrail(), first) << "switched on again, the same trail";
        // A lent trail replaces the one allocated, which goes back.
        WRoadNav::Trail lent;
        lent.Clear();
        nav.SetCookieTrail(&lent);
        EXPECT_EQ(bCountFreeMemory(0), before);
        PlaceAtStart(nav, 0, 0.5f);
        EXPECT_EQ(lent.Count(), 1);
        nav.SetCookieTrail(static_cast<WRoadNav::Trail *>(nullptr));
        EXPECT_EQ(lent.Count(), 1) << "the lent trail stays its owner's";
    }
    EXPECT_EQ(bCountFreeMemory(0), before);
    {
        WRoadNav::Trail lent;
        lent.Clear();
        {
            WRoadNav nav;
            nav.SetCookieTrail(&lent);
            PlaceAtStart(nav, 0, 0.5f);
        }
        EXPECT_EQ(lent.Count(), 1);
        EXPECT_EQ(bCountFreeMemory(0), before);
    }
}

TEST(RoadNav, TheSegmentFrameAndItsBounds) {
    RoadWorld w(R"(rprofile 1  1 4 2  1 4 2
rprofile 1  7 4 2  7 4 2
rnode 0 0 0 0
rnode 0 0 100 0
rnode 50 0 0 1
rnode 50 0 100 1
rnode 80 0 0 0
rroad
rsegment 0 1 road 0
rsegment 2 3 road 0
rsegment 4 4 road 0
)");
    ASSERT_TRUE(w.Start());
    const WRoadSegment &road = *WRoadNetwork::GetSegment(0);
    // Without a trail: the node moved sideways by the offset, nothing else.
    WRoadNav bare;
    PlaceAtStart(bare, 0, 0.5f);
    bare.SetStartEndPos(road, 10.0f);
    EXPECT_EQ(bare.fStartPos.x, 10.0f);
    EXPECT_EQ(bare.fEndPos.z, 100.0f);
    bare.InitAtSegment(0, 0.5f, UMath::Vector3(0, 0, 50), UMath::Vector3(0, 0, -1), true);
    bare.SetStartEndPos(road, 10.0f);
    EXPECT_EQ(bare.fStartPos.x, -10.0f) << "the same side of the way it runs";
    EXPECT_EQ(bare.fStartPos.z, 100.0f);
    // A racing trail: the drivable lanes less a margin, the offset held 0.1 inside.
    WRoadNavWithCookies racer;
    PlaceAtStart(racer, 0, 0.5f);
    racer.SetStartEndPos(road, 10.0f);
    const float margin = racer.GetVehicleHalfWidth() + 0.4f;
    EXPECT_FLOAT_EQ(racer.fLeftStartPos.x, -Off(0, 0) - Wid(0, 0) * 0.5f + margin);
    EXPECT_FLOAT_EQ(racer.fRightStartPos.x, Off(0, 1) + Wid(0, 1) * 0.5f - margin);
    EXPECT_FLOAT_EQ(racer.fStartPos.x, Off(0, 1) + Wid(0, 1) * 0.5f - margin - 0.1f);
    // Traffic allowed no further lane: half of its half width each side, not held.
    WRoadNavWithCookies traffic;
    traffic.SetNavType(WRoadNav::kTypeTraffic);
    traffic.SetBoundPosWidth(0);
    PlaceAtStart(traffic, 0, 0.5f);
    traffic.SetStartEndPos(road, 10.0f);
    EXPECT_FLOAT_EQ(traffic.fLeftEndPos.x, 10.0f - 0.5f * traffic.GetVehicleHalfWidth());
    EXPECT_FLOAT_EQ(traffic.fRightEndPos.x, 10.0f + 0.5f * traffic.GetVehicleHalfWidth());
    EXPECT_FLOAT_EQ(traffic.fEndPos.x, 10.0f);
    // Traffic with one lane more: its own lane and the next one its way, never across the middle.
    traffic.SetBoundPosWidth(1);
    traffic.SetStartEndPos(road, 2.0f);
    EXPECT_FLOAT_EQ(traffic.fLeftEndPos.x, Off(0, 1) - 0.5f * traffic.GetVehicleHalfWidth());
    EXPECT_FLOAT_EQ(traffic.fRightEndPos.x, Off(0, 1) + 0.5f * traffic.GetVehicleHalfWidth());
    // No lane the racer may drive: 2 m each side and the offset as asked.
    PlaceAtStart(racer, 1, 0.5f);
    racer.SetStartEndPos(*WRoadNetwork::GetSegment(1), 1.0f);
    EXPECT_FLOAT_EQ(racer.fStartPos.x, 51.0f);
    EXPECT_FLOAT_EQ(racer.fLeftStartPos.x, 49.0f);
    EXPECT_FLOAT_EQ(racer.fRightStartPos.x, 53.0f);
    // A segment of no length.
    PlaceAtStart(racer, 2, 0.0f);
    EXPECT_EQ(racer.fRoadSplineLength, 0.01f);
}

TEST(RoadNav, PathsAreFollowedTurnedAndLeft) {
    RoadWorld w(kOval);
    ASSERT_TRUE(w.Start());
    auto pathNav = [](WRoadNav &nav, std::vector<unsigned short> path, WRoadNav::EPathType type) {
        nav.SetPathType(type);
        PlaceAtStart(nav, 0, 0.5f);
        nav.SetPathSegments(path.data(), static_cast<int>(path.size()));
        nav.SetNavType(WRoadNav::kTypePath);
    };
    {
        // The next path segment meets the current one at its start: the navigator turns.
        WRoadNav nav;
        pathNav(nav, {0, 3}, WRoadNav::kPathRacer);
        EXPECT_FALSE(nav.OnPath());
        nav.IncNavPosition(60.0f, kNoTarget, 0.0f, false);
        EXPECT_EQ(nav.GetSegmentInd(), 0);
        EXPECT_EQ(nav.GetNodeInd(), 0);
        EXPECT_NEAR(nav.GetPosition().z, 40.0f, 1e-3f);
        EXPECT_TRUE(nav.OnPath());
    }
    {
        WRoadNav gps, racer;
        pathNav(gps, {0}, WRoadNav::kPathGPS);
        pathNav(racer, {0}, WRoadNav::kPathRacer);
        gps.IncNavPosition(60.0f, kNoTarget, 0.0f, false);
        racer.IncNavPosition(60.0f, kNoTarget, 0.0f, false);
        EXPECT_TRUE(gps.HitDeadEnd()) << "GPS stops at its path's end";
        EXPECT_EQ(gps.GetNavType(), WRoadNav::kTypePath);
        EXPECT_FALSE(racer.HitDeadEnd());
        EXPECT_EQ(racer.GetNavType(), WRoadNav::kTypeDirection);
        EXPECT_EQ(racer.GetSegmentInd(), 1);
    }
    {
        WRoadNav nav;
        pathNav(nav, {0, 1, 2}, WRoadNav::kPathRacer);
        EXPECT_TRUE(nav.OnPath());
        EXPECT_TRUE(nav.IsSegmentInPath(2));
        EXPECT_FALSE(nav.IsSegmentInPath(3));
        const float len0 = WRoadNetwork::GetSegment(0)->GetLength(),
                    len1 = WRoadNetwork::GetSegment(1)->GetLength();
        nav.nPathGoalSegment = 1;
        nav.fPathGoalParam = 0.5f;
        EXPECT_NEAR(nav.GetPathDistanceRemaining(false), 0.5f * len0 + 0.5f * len1, 1e-3f);
        nav.nPathGoalSegment = 0;
        nav.fPathGoalParam = 0.8f;
        EXPECT_NEAR(nav.GetPathDistanceRemaining(false), 0.3f * len0, 1e-3f) << "the goal on this segment";
        // Placed on the path at the closest point, facing along it.
        nav.InitAtPath(UMath::Vector3(-97, 0, 10), false);
        EXPECT_EQ(nav.GetSegmentInd(), 2);
        EXPECT_EQ(nav.GetNodeInd(), 1);
        EXPECT_NEAR(nav.GetSegmentTime(), 0.4f, 1e-4f);
        EXPECT_FLOAT_EQ(nav.GetLaneOffset(), 0.0f) << "placed at the path's own point";
        UMath::Vector3 at, dir;
        unsigned short seg = 0;
        float t = 0.0f;
        ASSERT_TRUE(nav.FindClosestOnPath(UMath::Vector3(-97, 0, 10), &at, &dir, &seg, &t));
        EXPECT_LT(dir.z, -0.99f);
        // Without a path finder no search is made.
        EXPECT_FALSE(nav.FindPath(&at, &dir, nullptr));
        EXPECT_FALSE(nav.FindPathNow(&at, &dir, nullptr));
        EXPECT_FALSE(nav.FindingPath());
        nav.CancelPathFinding();
        EXPECT_EQ(nav.GetNavType(), WRoadNav::kTypeDirection);
        EXPECT_EQ(nav.GetPathDistanceRemaining(false), 0.0f);
    }
    WRoadNav none;
    EXPECT_FALSE(none.FindClosestOnPath(UMath::Vector3(0, 0, 0), nullptr, nullptr, nullptr, nullptr));
    none.InitAtPath(UMath::Vector3(0, 0, 0), false);
    EXPECT_FALSE(none.IsValid());
}

TEST(RoadNav, LaneQueriesOfAProfile) {
    WRoadProfile p{};
    p.fNumZones = 5;
    p.fMiddleZone = 2;
    const int types[5] = {1, 0, 1, 1, 1};
    for (int i = 0; i < 5; ++i)
        p.mLanes[i].nBits = static_cast<uint32_t>(types[i]);
    EXPECT_EQ(p.GetNumLanes(true), 3);
    EXPECT_EQ(p.GetNumLanes(false), 2);
    const struct {
        int n;
        bool forward;
        int nth, fromCurb;
    } cases[] = {{0, true, 2, 4}, {1, true, 3, 3},  {2, true, 4, 2},
                 {7, true, 4, 2}, {0, false, 0, 0}, {1, false, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(p.GetNthTrafficLane(c.n, c.forward), c.nth) << c.n << c.forward;
        EXPECT_EQ(p.GetNthTrafficLaneFromCurb(c.n, c.forward), c.fromCurb) << c.n << c.forward;
    }
    EXPECT_EQ(p.GetNthLane(5, true), 4);
    EXPECT_EQ(p.GetNthLane(3, false), 0);
    // Counted by index from either edge of the profile.
    EXPECT_EQ(p.GetNumTrafficLanes(true), 2);
    EXPECT_EQ(p.GetNumTrafficLanes(false), 2);
    // Without a traffic lane, the middle zone (or what lies beyond it).
    for (int i = 0; i < 5; ++i)
        p.mLanes[i].nBits = 0;
    EXPECT_EQ(p.GetNthTrafficLane(0, true), 2);
    EXPECT_EQ(p.GetNthTrafficLane(0, false), 3);
}

TEST(RoadNav, SnappingOntoLanesAndTheRightmostEntrance) {
    RoadWorld w(R"(rprofile 1  1 4 2  1 4 2
rprofile 1  7 4 2  7 4 2
rnode 0 0 -50 0
rnode 0 0 0 0
rnode 0 0 50 0
rnode 50 0 0 0
rnode 0 0 100 1
rroad
rsegment 0 1 road 0
rsegment 1 2 road 0
rsegment 3 1 road 0
rsegment 2 4 road 0
)");
    ASSERT_TRUE(w.Start());
    WRoadNav racer;
    EXPECT_EQ(racer.SnapToSelectableLane(1.25f), 1.25f) << "an invalid navigator";
    EXPECT_EQ(racer.SnapToSelectableLane(1.25f, -1, 1), 1.25f);
    PlaceAtStart(racer, 0, 0.5f);
    const float margin = racer.GetVehicleHalfWidth() + 0.4f;
    EXPECT_FLOAT_EQ(racer.SnapToSelectableLane(1.0f), 1.0f) << "inside its lane";
    EXPECT_FLOAT_EQ(racer.SnapToSelectableLane(3.5f), Off(0, 1) + Wid(0, 1) * 0.5f - margin);
    EXPECT_FLOAT_EQ(racer.SnapToSelectableLane(-3.5f), -Off(0, 0) - Wid(0, 0) * 0.5f + margin);
    WRoadNav traffic;
    traffic.SetLaneType(WRoadNav::kLaneTraffic);
    PlaceAtStart(traffic, 0, 0.5f);
    EXPECT_FLOAT_EQ(traffic.SnapToSelectableLane(1.0f), Off(0, 1));
    EXPECT_FLOAT_EQ(traffic.SnapToSelectableLane(-1.5f), -Off(0, 0));
    // From the centre line both lanes are 2 m away: the later one, the other way's, wins.
    traffic.SnapToSelectableLane();
    EXPECT_FLOAT_EQ(traffic.GetLaneOffset(), -Off(0, 0));
    // No lane of a type it may choose.
    EXPECT_EQ(traffic.SnapToSelectableLane(1.0f, 3, 1), 0.0f);
    // At the T-junction traffic from the east turns right onto the road north.
    EXPECT_EQ(WRoadNetwork::GetRightMostTrafficEntrance(1, 1), 2);
    EXPECT_EQ(WRoadNetwork::GetRightMostTrafficEntrance(2, 3), -1) << "two segments";
    // A traffic navigator at the junction without a target keeps to roads it may drive.
    WRoadNav car;
    car.SetNavType(WRoadNav::kTypeTraffic);
    car.InitAtSegment(2, 1, 0.5f);
    ASSERT_EQ(car.GetNodeInd(), 1);
    car.IncNavPosition(30.0f, kNoTarget, 0.0f, false);
    EXPECT_TRUE(car.GetSegmentInd() == 0 || car.GetSegmentInd() == 1) << car.GetSegmentInd();
    EXPECT_FALSE(car.HitDeadEnd());
}

TEST(RoadNav, TheClosestSegmentWeighsHeadingAndTheRaceFilter) {
    RoadWorld w(R"(rprofile 1  1 4 2  1 4 2
rnode 0 0 -50 0
rnode 0 0 50 0
rnode -50 0 3 0
rnode 50 0 3 0
rnode 15 0 -50 0
rnode 15 0 50 0
rroad
rsegment 0 1 road 0 oneway
rsegment 2 3 road 0
rsegment 4 5 road 0
)");
    ASSERT_TRUE(w.Start());
    const struct {
        const char *name;
        UMath::Vector3 point, dir;
        float weight;
        short found;
    } cases[] = {
        {"nearest without a heading", UMath::Vector3(0.5f, 0, 0), UMath::Vector3(1, 0, 0), 0.0f, 0},
        {"the one along the heading", UMath::Vector3(0.5f, 0, 0), UMath::Vector3(1, 0, 0), 1.0f, 1},
        {"a one-way street its way", UMath::Vector3(0, 0, -20), UMath::Vector3(0, 0, 1), 1.0f, 0},
        {"a one-way street against it", UMath::Vector3(0, 0, -20), UMath::Vector3(0, 0, -1), 1.0f, 2},
    };
    for (const auto &c : cases) {
        WRoadNav nav;
        UMath::Vector3 at;
        float t = 0.0f;
        EXPECT_EQ(nav.FindClosestSegmentInd(c.point, c.dir, c.weight, at, t), c.found) << c.name;
    }
    WRoadNav race;
    race.SetRaceFilter(true);
    UMath::Vector3 at;
    float t = 0.0f;
    EXPECT_EQ(race.FindClosestSegmentInd(UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 1), 0.0f, at, t), -1);
    WRoadNetwork::GetSegmentNonConst(2)->SetInRace(true);
    EXPECT_EQ(race.FindClosestSegmentInd(UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 1), 0.0f, at, t), 2);
}
