// Centre lines of a track description: where their pieces lead, the
// layouts refused, and the road network that follows them.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Support/RoadSupport.hpp"
#include "Support/TrackChunks.hpp"
#include "World/WRoadNetwork/WPathFinder.hpp"
#include "tools/lib/CircuitLine.hpp"
#include "tools/lib/RoadNetworkWriter.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace {

constexpr float kPi = 3.14159265f;

bool Place(const std::vector<std::string> &lines, trackw::TrackDescription &track, trackgen::Circuit &circuit,
           std::string &error) {
    return trackw::ReadTrackDescription(lines, 1, track, error) &&
           trackgen::PlaceLines(track.Lines, circuit, error);
}

// A stadium loop (two 200 m straights, two half turns of 50 m) with a
// one-way pit lane beside its first straight and a two-way cut across its
// infield to the back straight.
const std::vector<std::string> kStadium = {
    "centreline main start 0 0 0",
    "straight 200",
    "arc 50 180",
    "straight 200",
    "arc 50 180",
    "closes",
    "centreline pit from main 50 oneway",
    "arc 20 30",
    "arc 20 -30",
    "straight 60",
    "arc 20 -30",
    "arc 20 30",
    "joins main 150",
    "centreline cut from main 100",
    "arc 25 90",
    "straight 50",
    "arc 25 90",
    "joins main " + std::to_string(300 + 50 * 3.14159265358979),
};

// Every eighth of every segment of a network lies within 0.3 m of one of
// the circuit's lines (sampled `step` metres apart).
void ExpectCurvesOnTheLines(const trackgen::Circuit &circuit, const RoadNetworkItems &items, float step) {
    std::vector<trackgen::LinePoint> samples;
    for (const trackgen::PlacedLine &l : circuit.Lines)
        for (float d = 0; d <= l.Length; d += step)
            samples.push_back(l.At(d));
    for (uint32_t s = 0; s < items.mNumSegments; ++s)
        for (float t = 0; t <= 1.0f; t += 0.125f) {
            float p[3];
            RoadSegmentPoint(items, s, t, p);
            const float x = p[2], y = -p[0], z = p[1];
            float best = 1e9f;
            for (const trackgen::LinePoint &q : samples)
                best = std::min(best, std::hypot(std::hypot(q.x - x, q.y - y), q.z - z));
            EXPECT_LT(best, 0.3f) << "segment " << s << " at " << t;
        }
}

} // namespace

TEST(CircuitLine, PiecesLeadWhereTheirGeometryDoes) {
    struct Case {
        const char *what;
        std::vector<std::string> lines;
        float distance;
        float x, y, z, heading;
        float length;
    };
    const float r = 20;
    const Case cases[] = {
        {"a rounded square's first corner, half way",
         {"centreline l start 0 0 0", "straight 100", "arc 20 90", "straight 100", "arc 20 90",
          "straight 100", "arc 20 90", "straight 100", "arc 20 90", "closes"},
         100 + r * kPi / 4,
         100 + r * std::sin(kPi / 4),
         r - r * std::cos(kPi / 4),
         0,
         45,
         400 + 2 * kPi * r},
        {"a left circle's quarter",
         {"centreline l start 0 0 0", "arc 50 360", "closes"},
         25 * kPi,
         50,
         50,
         0,
         90,
         100 * kPi},
        {"a right circle's quarter",
         {"centreline l start 0 0 0", "arc 50 -360", "closes"},
         25 * kPi,
         50,
         -50,
         0,
         -90,
         100 * kPi},
        {"a circle started heading north",
         {"centreline l start 10 0 90", "arc 10 360", "closes"},
         10 * kPi,
         -10,
         0,
         0,
         270,
         20 * kPi},
        {"half way up a hill",
         {"centreline l start 0 0 0", "straight 100 5", "arc 10 180", "straight 100 0", "arc 10 180",
          "closes"},
         50,
         50,
         0,
         2.5f,
         0,
         200 + 20 * kPi},
        {"round the hill's top bend",
         {"centreline l start 0 0 0", "straight 100 5", "arc 10 180", "straight 100 0", "arc 10 180",
          "closes"},
         100 + 5 * kPi,
         110,
         10,
         5,
         90,
         200 + 20 * kPi},
    };
    for (const Case &c : cases) {
        trackw::TrackDescription track;
        trackgen::Circuit circuit;
        std::string error;
        ASSERT_TRUE(Place(c.lines, track, circuit, error)) << c.what << ": " << error;
        ASSERT_EQ(circuit.Lines.size(), 1u) << c.what;
        const trackgen::PlacedLine &l = circuit.Lines[0];
        EXPECT_NEAR(l.Length, c.length, 1e-2f) << c.what;
        const trackgen::LinePoint p = l.At(c.distance);
        EXPECT_NEAR(p.x, c.x, 1e-2f) << c.what;
        EXPECT_NEAR(p.y, c.y, 1e-2f) << c.what;
        EXPECT_NEAR(p.z, c.z, 1e-3f) << c.what;
        EXPECT_NEAR(std::fmod(p.Heading + 720.0f, 360.0f), std::fmod(c.heading + 720.0f, 360.0f), 1e-2f)
            << c.what;
    }
}

TEST(CircuitLine, LayoutsThatDoNotMeetAreRefused) {
    struct Case {
        const char *what;
        std::vector<std::string> lines;
        const char *reason;
    };
    const std::vector<std::string> square = {"centreline main start 0 0 0",
                                             "straight 100",
                                             "arc 10 90",
                                             "straight 100",
                                             "arc 10 90",
                                             "straight 100",
                                             "arc 10 90",
                                             "straight 100",
                                             "arc 10 90",
                                             "closes"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = square;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Case cases[] = {
        {"a line left open", {"centreline main start 0 0 0", "straight 100"}, "neither closes nor joins"},
        {"a piece before any line", {"straight 100"}, "a piece outside"},
        {"an arc without a radius", {"centreline main start 0 0 0", "arc 0 90", "closes"}, "positive radius"},
        {"a straight of no length",
         {"centreline main start 0 0 0", "straight 0", "closes"},
         "positive length"},
        {"a piece with words after its height",
         {"centreline main start 0 0 0", "straight 10 2 3", "closes"},
         "at most an end height"},
        {"a loop a turn short",
         {"centreline main start 0 0 0", "straight 100", "arc 10 90", "straight 100", "arc 10 90",
          "straight 100", "arc 10 90", "closes"},
         "not at its start"},
        {"a loop ending a little high",
         {"centreline main start 0 0 0", "straight 100", "arc 10 180", "straight 100 0.5", "arc 10 180",
          "closes"},
         "not at its start"},
        {"a branch from a line not yet given",
         {"centreline cut from main 10", "straight 5", "joins main 20"},
         "not given before"},
        {"a branch past its host's end",
         with({"centreline cut from main 9999", "straight 5", "joins main 20"}), "past its end"},
        {"a branch ending beside its host",
         with({"centreline cut from main 10", "straight 5", "joins main 20"}), "not at line main"},
        {"a branch that closes", with({"centreline cut from main 10", "straight 5", "closes"}),
         "cannot close"},
        {"two lines of one name", with({"centreline main start 0 0 0", "arc 5 360", "closes"}),
         "of that name"},
    };
    for (const Case &c : cases) {
        trackw::TrackDescription track;
        trackgen::Circuit circuit;
        std::string error;
        EXPECT_FALSE(Place(c.lines, track, circuit, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// The network's curves keep to the centre lines; junction nodes carry the
// three segments that meet there, the segments that leave a fork or reach
// a join are decisions, the pit lane is one way, and each stretch between
// junctions is one road whose segments follow on.
TEST(CircuitLine, TheRoadNetworkFollowsTheLinesAndSplitsAtJunctions) {
    trackw::TrackDescription track;
    trackgen::Circuit circuit;
    std::string error;
    ASSERT_TRUE(Place(kStadium, track, circuit, error)) << error;
    RoadNetworkDescription roads;
    ASSERT_TRUE(trackgen::CircuitRoads(circuit, roads, error)) << error;
    RoadNetworkItems items;
    ASSERT_TRUE(BuildRoadNetworkItems(roads, items, error)) << error;

    // Every point of every segment lies on one of the lines.
    ExpectCurvesOnTheLines(circuit, items, 0.1f);

    // Forks: nodes two segments leave; joins: nodes two segments reach.
    std::vector<int> leaving(roads.mNodes.size(), 0), reaching(roads.mNodes.size(), 0);
    for (const RoadSegmentDesc &s : roads.mSegments) {
        ++leaving[static_cast<size_t>(s.mNode[0])];
        ++reaching[static_cast<size_t>(s.mNode[1])];
    }
    std::set<int> forks, joins, junctions;
    for (size_t i = 0; i < roads.mNodes.size(); ++i) {
        const int meeting = leaving[i] + reaching[i];
        EXPECT_TRUE(meeting == 2 || meeting == 3) << "node " << i << ": " << meeting << " segments";
        if (leaving[i] == 2)
            forks.insert(static_cast<int>(i));
        if (reaching[i] == 2)
            joins.insert(static_cast<int>(i));
    }
    EXPECT_EQ(forks.size(), 2u);
    EXPECT_EQ(joins.size(), 2u);
    junctions = forks;
    junctions.insert(joins.begin(), joins.end());
    for (size_t k = 0; k < roads.mSegments.size(); ++k) {
        const RoadSegmentDesc &s = roads.mSegments[k];
        EXPECT_EQ((s.mFlags & 0x0001) != 0, forks.count(s.mNode[0]) || joins.count(s.mNode[1]))
            << "segment " << k;
    }

    // The pit lane's segments, and only they, are one way.
    const trackgen::PlacedLine *pit = circuit.Find("pit");
    ASSERT_NE(pit, nullptr);
    std::vector<trackgen::LinePoint> pitSamples;
    for (float d = 0; d <= pit->Length; d += 0.1f)
        pitSamples.push_back(pit->At(d));
    for (uint32_t k = 0; k < items.mNumSegments; ++k) {
        float p[3];
        RoadSegmentPoint(items, k, 0.5f, p);
        float best = 1e9f;
        for (const trackgen::LinePoint &q : pitSamples)
            best = std::min(best, std::hypot(q.x - p[2], q.y + p[0]));
        EXPECT_EQ((roads.mSegments[k].mFlags & 0x0040) != 0, best < 0.3f) << "segment " << k;
    }

    // Roads: the main line's four stretches, the pit lane and the cut; a
    // road's segments follow on, and a road starts only at a junction (or
    // where its line starts).
    ASSERT_EQ(roads.mRoads.size(), 6u);
    for (size_t k = 1; k < roads.mSegments.size(); ++k) {
        const RoadSegmentDesc &prev = roads.mSegments[k - 1], &s = roads.mSegments[k];
        if (s.mRoad == prev.mRoad)
            EXPECT_EQ(s.mNode[0], prev.mNode[1]) << "segment " << k;
        else
            EXPECT_TRUE(junctions.count(s.mNode[0])) << "segment " << k << " starts road " << s.mRoad;
    }
}

// A race route's path search crosses every junction: from the start it
// reaches the middle of every segment, on the stadium and on a stadium
// whose cut is one half turn (the links at its ends are its only other
// segments, so the search must step from a junction's link onto the road).
TEST(CircuitLine, ARaceRouteSearchReachesEveryRoadThroughItsJunctions) {
    const std::vector<std::string> halfTurnCut = {
        "centreline main start 0 0 0", "straight 200", "arc 50 180", "straight 200", "arc 50 180", "closes",
        "centreline cut from main 100", "arc 50 180", "joins main " + std::to_string(457.0796327)};
    for (const std::vector<std::string> *lines : {&kStadium, &halfTurnCut}) {
        SCOPED_TRACE(lines == &kStadium ? "stadium" : "half-turn cut");
        trackw::TrackDescription track;
        trackgen::Circuit circuit;
        std::string error;
        ASSERT_TRUE(Place(*lines, track, circuit, error)) << error;
        RoadNetworkDescription roads;
        ASSERT_TRUE(trackgen::CircuitRoads(circuit, roads, error)) << error;
        // A junction's links are short and lead on to a plain segment.
        for (const RoadSegmentDesc &s : roads.mSegments) {
            if (!(s.mFlags & 0x0001))
                continue;
            const float *a = roads.mNodes[static_cast<size_t>(s.mNode[0])].mPos,
                        *b = roads.mNodes[static_cast<size_t>(s.mNode[1])].mPos;
            EXPECT_LE(std::hypot(a[0] - b[0], a[2] - b[2]), 8.01f);
        }
        RoadWorld w(RoadLines(roads), nullptr, 400.0f, 20.0f);
        ASSERT_TRUE(w.Start()) << w.mError;
        PathFinder *finder = static_cast<PathFinder *>(PathFinder::Construct(Sim::Param()));
        // Every segment but the one leading into the start (node 0), which
        // lies behind where the search starts.
        int reached = 0, goals = 0;
        for (uint32_t g = 0; g < WRoadNetwork::GetNumSegments(); ++g) {
            if (roads.mSegments[g].mNode[1] == 0)
                continue;
            ++goals;
            UMath::Vector3 a, b;
            WRoadNetwork::GetSegmentEndPoints(*WRoadNetwork::GetSegment(static_cast<int>(g)), a, b);
            const UMath::Vector3 goal((a.x + b.x) * 0.5f, 0.0f, (a.z + b.z) * 0.5f);
            WRoadNav nav;
            nav.SetNavType(WRoadNav::kTypeDirection);
            nav.SetDecisionFilter(true);
            nav.SetPathType(WRoadNav::kPathRaceRoute);
            // The start: 10 m along the main line, heading along it.
            nav.InitAtPoint(UMath::Vector3(0, 0, 10), UMath::Vector3(0, 0, 1), true, 0.0f);
            ASSERT_TRUE(nav.IsValid());
            char allowed[32];
            for (char &c : allowed)
                c = 1;
            const bool found = nav.FindPathNow(&goal, nullptr, allowed);
            EXPECT_TRUE(found) << "segment " << g;
            reached += found;
        }
        EXPECT_EQ(reached, goals);
        EXPECT_EQ(goals + 1, static_cast<int>(WRoadNetwork::GetNumSegments()));
        delete finder;
    }
}

// The sample track's circuit: about 4 km, its start marker on the main
// line's level start, the line crossing itself only on a bridge high enough
// to drive under, a one-way pit lane and a two-way cut that both land on it,
// and a road network built from it.
TEST(CircuitLine, TheSampleCircuitCrossesItselfOnlyOnItsBridge) {
    trackgen::Region region;
    trackw::TrackDescription track;
    std::string error;
    trackgen::Circuit circuit;
    ASSERT_TRUE(SampleTrackCircuit(region, track, circuit, error)) << error;
    const trackgen::PlacedLine *main = circuit.Find("main");
    ASSERT_NE(main, nullptr);
    EXPECT_GT(main->Length, 3800.0f);
    EXPECT_LT(main->Length, 4200.0f);

    const trackw::Marker *start = nullptr;
    for (const trackw::Marker &m : track.Markers)
        if (m.Name == "SkipFEStartPosition")
            start = &m;
    ASSERT_NE(start, nullptr);
    const trackgen::LinePoint origin = main->At(0);
    EXPECT_NEAR(origin.x, start->x, 0.01f);
    EXPECT_NEAR(origin.y, start->y, 0.01f);
    for (float d : {0.0f, 50.0f, 100.0f, 200.0f})
        EXPECT_EQ(main->At(d).z, origin.z) << "the start straight is level " << d << " m on";
    EXPECT_EQ(main->At(main->Length - 50).z, origin.z);

    std::vector<trackgen::LinePoint> points;
    for (float d = 0; d < main->Length; d += 1.0f)
        points.push_back(main->At(d));
    int crossings = 0;
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = i + 30; j < points.size() && j + 30 < i + points.size(); ++j)
            if (std::hypot(points[i].x - points[j].x, points[i].y - points[j].y) < 1.0f) {
                ++crossings;
                EXPECT_GT(std::fabs(points[i].z - points[j].z), 5.0f) << "at " << i << " and " << j << " m";
            }
    EXPECT_GT(crossings, 0) << "the circuit crosses itself";

    const trackgen::PlacedLine *pit = circuit.Find("pit"), *club = circuit.Find("club");
    ASSERT_NE(pit, nullptr);
    ASSERT_NE(club, nullptr);
    EXPECT_TRUE(pit->Line->OneWay);
    EXPECT_FALSE(club->Line->OneWay);
    EXPECT_EQ(pit->Line->From, "main");
    EXPECT_EQ(pit->Line->Joins, "main");
    EXPECT_EQ(club->Line->Joins, "main");
    RoadNetworkDescription roads;
    ASSERT_TRUE(trackgen::CircuitRoads(circuit, roads, error)) << error;
    RoadNetworkItems items;
    ASSERT_TRUE(BuildRoadNetworkItems(roads, items, error)) << error;
    // Its wide arcs keep to the lines too, in the records' rounded handles.
    ExpectCurvesOnTheLines(circuit, items, 0.25f);
}
