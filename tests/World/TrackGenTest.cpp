// The generated region of a track description: the same bytes on every
// run, a section table that describes its stream exactly, disc bundles
// whose members lie back to back, visible sections with their distant
// partners, the places table, and descriptions it refuses.

#include <gtest/gtest.h>
#include <cstdlib>
#include <sstream>
#include <map>
#include <fstream>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Misc/ResourceFile.hpp"
#include "Nokra/bCrc32.hpp"
#include "Support/TrackChunks.hpp"
#include "World/common/WCollision.hpp"
#include "eventsys/EventSequenceLoader.hpp"
#include "World/TrackInfo.hpp"
#include "Lumivex/eSolid.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/Scenery.hpp"
#include "World/VisibleSection.hpp"
#include "tools/lib/CircuitLine.hpp"
#include "tools/lib/StartupDisc.hpp"
#include "tools/lib/TrackGen.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace {

bool Generate(const std::vector<std::string> &lines, trackgen::Region &region, std::string &error) {
    trackw::TrackDescription track;
    return trackw::ReadTrackDescription(lines, 1, track, error) &&
           trackgen::GenerateRegion("TEST", track, region, error);
}

const std::vector<std::string> kGrid = {"marker SkipFEStartPosition 10 10 0 0",
                                        "generate 0 0 100 3 2 texture 16"};

} // namespace

TEST(TrackGen, TheSameDescriptionGivesTheSameBytes) {
    trackgen::Region a, b, c;
    std::string error;
    ASSERT_TRUE(Generate(kGrid, a, error)) << error;
    ASSERT_TRUE(Generate(kGrid, b, error)) << error;
    std::vector<std::string> bigger = kGrid;
    bigger[1] = "generate 0 0 100 3 2 texture 32";
    ASSERT_TRUE(Generate(bigger, c, error)) << error;
    EXPECT_EQ(a.Stream, b.Stream);
    ChunkWriter wa, wb;
    trackgen::WriteRegionChunks(wa, a);
    trackgen::WriteRegionChunks(wb, b);
    EXPECT_EQ(wa.Bytes(), wb.Bytes());
    EXPECT_EQ(trackgen::PlacesText(a), trackgen::PlacesText(b));
    EXPECT_GT(c.Stream.size(), a.Stream.size());
}

TEST(TrackGen, TheTableDescribesTheStreamAndTheBundlesLieBackToBack) {
    trackgen::Region r;
    std::string error;
    ASSERT_TRUE(Generate(kGrid, r, error)) << error;
    // Six cells: near and far versions, their textures, Y0, X0 and Z0.
    ASSERT_EQ(r.Sections.size(), 6u * 3 + 3);
    std::set<int> numbers;
    int end = 0;
    for (const trackw::Section &s : r.Sections) {
        SCOPED_TRACE(s.Name);
        EXPECT_TRUE(numbers.insert(s.Number).second);
        EXPECT_EQ(s.FileOffset % 128, 0);
        EXPECT_GE(s.FileOffset, end);
        end = s.FileOffset + s.Size;
        ASSERT_LE(static_cast<size_t>(end), r.Stream.size());
        const uint8_t *bytes = r.Stream.data() + s.FileOffset;
        EXPECT_EQ(s.Checksum, bCalculateCrc32(bytes, s.Size, 0));
        EXPECT_GT(CountTopLevelChunks(bytes, s.Size), 0);
    }
    for (int n : {2500, 2400, 2600, 101, 106, 111, 116, 2501, 2506})
        EXPECT_EQ(numbers.count(n), 1u) << n;
    ASSERT_EQ(r.Bundles.size(), 2u); // a row each
    for (const trackw::DiscBundle &b : r.Bundles) {
        ASSERT_EQ(b.Members.size(), 3u);
        int at = 0;
        for (const trackw::BundleMember &m : b.Members) {
            const auto s = std::find_if(r.Sections.begin(), r.Sections.end(),
                                        [&](const trackw::Section &x) { return x.Number == m.Section; });
            ASSERT_NE(s, r.Sections.end());
            EXPECT_EQ(m.Offset128 * 128, at);
            EXPECT_EQ(b.FileOffset + m.Offset128 * 128, s->FileOffset);
            at += (s->Size + 127) & ~127;
        }
        EXPECT_LE(b.FileSize, at);
    }
}

TEST(TrackGen, EachCellSeesItsNeighboursNearAndTheRestFar) {
    trackgen::Region r;
    std::string error;
    ASSERT_TRUE(Generate(kGrid, r, error)) << error;
    ASSERT_EQ(r.Visible.Boundaries.size(), 6u);
    ASSERT_EQ(r.Visible.Drivables.size(), 6u);
    // A1 (corner) sees A1, A2, A4, A5 near with their textures, A3 and A6 far,
    // and the map's edge walls.
    std::vector<int> a1 = r.Visible.Drivables[0].Visible;
    std::sort(a1.begin(), a1.end());
    EXPECT_EQ(a1, (std::vector<int>{101, 102, 104, 105, 113, 116, 2400, 2501, 2502, 2504, 2505}));
    for (const trackw::VisibleBoundary &b : r.Visible.Boundaries)
        EXPECT_LE(b.Points.size(), 16u);
    // Start, finish and the rim's checkpoints in lap order.
    std::vector<std::string> kinds;
    for (const trackgen::Place &p : r.Places)
        kinds.push_back(p.Kind + " " + p.Name);
    EXPECT_EQ(kinds, (std::vector<std::string>{"start SkipFEStartPosition", "checkpoint A1", "checkpoint A2",
                                               "checkpoint A3", "checkpoint A6", "checkpoint A5",
                                               "checkpoint A4", "finish SkipFEStartPosition"}));
}

// Scenery the region carries for a section may stand away from that
// section's cell: the cells within one cell of it see the section near
// (with its textures, without its distant version), the others far.
TEST(TrackGen, ACellSeesNearTheSectionsWhoseSceneryStandsWithinACellOfIt) {
    trackgen::Region r;
    std::string error;
    // Five cells in a row, A1's scenery standing in A5: A3 is two cells from
    // both A1 and the scenery.
    ASSERT_TRUE(Generate({"generate 0 0 100 5 1 texture 16", "scenery 101 450 40 460 60"}, r, error))
        << error;
    ASSERT_EQ(r.Visible.Drivables.size(), 5u);
    const struct Case {
        int Section;
        bool Near;
    } cases[] = {{101, true}, {102, true}, {103, false}, {104, true}, {105, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Section);
        const auto d = std::find_if(r.Visible.Drivables.begin(), r.Visible.Drivables.end(),
                                    [&](const trackw::VisibleDrivable &v) { return v.Section == c.Section; });
        ASSERT_NE(d, r.Visible.Drivables.end());
        const auto has = [&](int n) { return std::count(d->Visible.begin(), d->Visible.end(), n) == 1; };
        EXPECT_EQ(has(101), c.Near);
        EXPECT_EQ(has(2501), c.Near);
        EXPECT_EQ(has(111), !c.Near);
    }

    // The sample track: C1's scenery lines the start straight from C1 into
    // the cell east of it, so every cell next to those sees C1 near, and the
    // map's far corners do not see it at all.
    trackgen::Region sample;
    trackw::TrackDescription track;
    ASSERT_TRUE(SampleTrackRegion(sample, track, error)) << error;
    const trackw::GenerateGrid &g = track.Generate;
    int nearCount = 0;
    for (int c = 0; c < g.Cols * g.Rows; ++c) {
        const int number = trackgen::DrivableNumber(c);
        SCOPED_TRACE(number);
        const auto d = std::find_if(sample.Visible.Drivables.begin(), sample.Visible.Drivables.end(),
                                    [&](const trackw::VisibleDrivable &v) { return v.Section == number; });
        ASSERT_NE(d, sample.Visible.Drivables.end());
        const float x0 = g.MinX + g.Cell * static_cast<float>(c % g.Cols),
                    y0 = g.MinY + g.Cell * static_cast<float>(c / g.Cols);
        // The straight's scenery runs from x -20 to 180 along y 0.
        const bool nextToIt =
            x0 + 2 * g.Cell >= -20 && x0 - g.Cell <= 180 && y0 + 2 * g.Cell >= -6 && y0 - g.Cell <= 14;
        const auto count = [&](int n) { return std::count(d->Visible.begin(), d->Visible.end(), n); };
        EXPECT_EQ(count(301), nextToIt ? 1 : 0);
        if (nextToIt) {
            EXPECT_EQ(count(311), 0);
            ++nearCount;
        }
    }
    EXPECT_EQ(nearCount, 12) << "the 3 x 4 cells round the straight's two";
    // The corners more than three cells away do not see it even far.
    for (const int corner : {g.Cols - 1, g.Cols * (g.Rows - 1), g.Cols * g.Rows - 1}) {
        const int number = trackgen::DrivableNumber(corner);
        for (const trackw::VisibleDrivable &d : sample.Visible.Drivables)
            if (d.Section == number) {
                EXPECT_EQ(std::count(d.Visible.begin(), d.Visible.end(), 301), 0) << number;
                EXPECT_EQ(std::count(d.Visible.begin(), d.Visible.end(), 311), 0) << number;
            }
    }
}

TEST(TrackGen, DescriptionsItCannotGenerateAreRefused) {
    struct Case {
        std::vector<std::string> Lines;
        const char *Message;
    } cases[] = {
        {{"marker Start 0 0 0 0"}, "no \"generate\" line"},
        {{"generate 0 0 10 10 10"}, "more drivable sections than can be numbered"},
        {{"generate 0 0 100 3 3 texture 100"}, "power of two"},
        {{"generate 0 0 -5 3 3"}, "positive cell size"},
        {{"generate 0 0 1000000 3 3"}, "too large for one collision island"},
        {{"generate 0 0 100 3 3", "feature wall W 500 500 600 500 3"}, "feature W lies outside the grid"},
        {{"generate 0 0 100 3 3", "feature tower T 0 0"}, "a feature is a"},
        {{"generate 0 0 100 3 3", "feature ramp R 5 5 5 5 4 2"}, "two distinct points"},
        {{"generate 0 0 100 3 3", "feature block B 5 5 0 1 0 1 concrete"}, "positive half extents"},
        {{"generate 0 0 100 3 2", "scenery 107 0 0 10 10"}, "scenery of section 107: no cell"},
        {{"generate 0 0 100 3 2", "scenery 100 0 0 10 10"}, "scenery of section 100: no cell"},
        {{"generate 0 0 100 3 2", "scenery 101 10 10 0 0"}, "lower and upper corners"},
        {{"generate 0 0 100 3 2", "centreline main start 50 50 0", "straight 100", "arc 20 90", "closes"},
         "centre line main: ends at"},
        // Every number of the grid taken: none left for a stacked section of raised road.
        {{"generate 0 0 100 10 9", "centreline main start 100 100 0", "straight 300 3", "arc 100 180",
          "straight 300 0", "arc 100 180", "closes"},
         "leaves no section number for the raised road of cell"},
    };
    for (const Case &c : cases) {
        trackgen::Region r;
        std::string error;
        EXPECT_FALSE(Generate(c.Lines, r, error)) << c.Message;
        EXPECT_NE(error.find(c.Message), std::string::npos) << error;
    }
}

TEST(TrackGen, TheTrackTableGivesTheLapAndPlacesTheMapOverTheGrid) {
    std::vector<std::string> lines = kGrid;
    lines[0] = "marker SkipFEStartPosition 10 10 0 90";
    trackw::TrackDescription track;
    std::string error;
    ASSERT_TRUE(trackw::ReadTrackDescription(lines, 1, track, error)) << error;
    const trackgen::TrackMap map = trackgen::MapOf(track);
    // The lap keeps 60 m inside the 300 x 200 m grid: 2 x (180 + 80).
    EXPECT_EQ(map.Length, 520u);
    EXPECT_EQ(map.Length, trackgen::ScriptedLap(track.Generate).size()) << "a step a metre";
    EXPECT_FLOAT_EQ(map.UpperLeft[0], 0.0f);
    EXPECT_FLOAT_EQ(map.UpperLeft[1], 200.0f);
    EXPECT_FLOAT_EQ(map.WidthMetres, 300.0f);
    EXPECT_EQ(map.StartLineAngle, 0x4000);
    EXPECT_EQ(map.FinishLineAngle, map.StartLineAngle);
    lines.erase(lines.begin());
    trackw::TrackDescription unmarked;
    ASSERT_TRUE(trackw::ReadTrackDescription(lines, 1, unmarked, error)) << error;
    EXPECT_EQ(trackgen::MapOf(unmarked).StartLineAngle, 0);
}

TEST(TrackGen, TheSampleTracksRecordsCarryItsLapAndMapCalibration) {
    trackgen::Region region;
    trackw::TrackDescription track;
    std::string error;
    ASSERT_TRUE(SampleTrackRegion(region, track, error)) << error;
    const trackgen::TrackMap map = trackgen::MapOf(track);
    ChunkWriter w;
    StartupDisc::AddTrackInfoChunk(w, {{6000, "L6R_A"}, {6500, "L6R_FE"}}, {{"L6R_A", map}});
    LoadedTrackChunks loaded(w);
    ASSERT_EQ(TrackInfo::NumTrackInfo, 2);
    const TrackInfo *a = TrackInfo::GetTrackInfo(6000), *fe = TrackInfo::GetTrackInfo(6500);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(fe, nullptr);
    EXPECT_STREQ(a->RegionName, "L6R_A");
    EXPECT_GT(a->TrackLength, 0u);
    // The scripted lap steps a metre: the lap is as many metres, and less
    // than one more.
    const size_t steps = trackgen::ScriptedLap(track).size();
    EXPECT_GE(a->TrackLength, steps);
    EXPECT_LE(a->TrackLength, steps + 1);
    EXPECT_FLOAT_EQ(a->TrackMapCalibrationMapWidthMetres, map.WidthMetres);
    EXPECT_FLOAT_EQ(a->TrackMapZoomFactor, 1.0f);
    // Every drivable section of the grid lies on the map picture, north up.
    const float left = a->TrackMapCalibrationUpperLeft[0], top = a->TrackMapCalibrationUpperLeft[1];
    const float width = a->TrackMapCalibrationMapWidthMetres;
    const int cells = track.Generate.Cols * track.Generate.Rows;
    ASSERT_GT(cells, 0);
    for (int c = 0; c < cells; ++c) {
        const auto s =
            std::find_if(region.Sections.begin(), region.Sections.end(),
                         [&](const trackw::Section &x) { return x.Number == trackgen::DrivableNumber(c); });
        ASSERT_NE(s, region.Sections.end()) << c;
        EXPECT_GT(s->CentreX, left) << s->Name;
        EXPECT_LT(s->CentreX, left + width) << s->Name;
        EXPECT_LT(s->CentreY, top) << s->Name;
        EXPECT_GT(s->CentreY, top - width) << s->Name;
    }
    // A region that is not generated keeps no length or map.
    EXPECT_EQ(fe->TrackLength, 0u);
    EXPECT_FLOAT_EQ(fe->TrackMapCalibrationMapWidthMetres, 0.0f);
}

// Each near drivable section carries one collision pack, of its own number,
// holding its cell's ground with its kerb and its stretch of the map's edge
// walls, and the ramps and walls whose middle lies in it;
// blocks go to section 0's pack, which stays with the region.
TEST(TrackGen, EachDrivableSectionCarriesTheCollisionPackOfItsCell) {
    std::vector<std::string> lines = kGrid;
    lines.push_back("feature ramp R 140 150 160 150 4 2"); // A5
    lines.push_back("feature wall W 10 50 90 50 3");       // A1
    lines.push_back("feature wall V 250 150 250 190 1");   // A6
    lines.push_back("feature block B 20 30 0 1 2 3 concrete");
    trackgen::Region r;
    std::string error;
    ASSERT_TRUE(Generate(lines, r, error)) << error;
    const WorldDescription &c = r.Collision;
    ASSERT_EQ(c.mPacks.size(), 7u);
    EXPECT_EQ(c.mPacks[0].mSection, 0);
    ASSERT_EQ(c.mPacks[0].mObjects.size(), 1u);
    // The track point (x, y, z) is the collision world's (-y, z, x); the
    // half extents likewise.
    EXPECT_EQ(std::vector<float>(c.mPacks[0].mObjects[0].mBase, c.mPacks[0].mObjects[0].mBase + 3),
              (std::vector<float>{-30, 0, 20}));
    EXPECT_EQ(std::vector<float>(c.mPacks[0].mObjects[0].mHalf, c.mPacks[0].mObjects[0].mHalf + 3),
              (std::vector<float>{2, 3, 1}));
    struct Case {
        int Section;
        size_t Instances, Barriers;
    } cases[] = {{101, 2, 3}, {102, 1, 1}, {103, 1, 2}, {104, 1, 2}, {105, 2, 1}, {106, 2, 3}};
    for (size_t i = 0; i < 6; ++i) {
        const WorldPack &p = c.mPacks[i + 1];
        EXPECT_EQ(p.mSection, cases[i].Section);
        EXPECT_EQ(p.mInstances.size(), cases[i].Instances) << p.mSection;
        size_t barriers = 0;
        for (const WorldInstance &inst : p.mInstances)
            barriers += inst.mBarriers.size();
        EXPECT_EQ(barriers, cases[i].Barriers) << p.mSection;
        // The ground first, centred on its cell, with its kerb 5 cm over it.
        const WorldInstance &ground = p.mInstances[0];
        EXPECT_EQ(ground.mPos[2], 50.0f + 100.0f * static_cast<float>(i % 3)) << p.mSection;
        EXPECT_EQ(ground.mPos[0], -50.0f - 100.0f * static_cast<float>(i / 3)) << p.mSection;
        ASSERT_EQ(ground.mStrips.size(), 2u) << p.mSection;
        EXPECT_EQ(ground.mSurfaces[ground.mStrips[1].mSurface], "rumble");
        for (size_t v = 1; v < ground.mStrips[1].mVerts.size(); v += 3)
            EXPECT_EQ(ground.mStrips[1].mVerts[v], 0.05f);
    }
    // The map's edge walls, in the cells along it, 3 m high and facing into
    // the map: A1's south stretch (track y 0, x 100 to 0) and west one
    // (track x 0, y 0 to 100), in the instance's frame.
    const WorldInstance &a1 = c.mPacks[1].mInstances[0];
    ASSERT_EQ(a1.mBarriers.size(), 2u);
    EXPECT_EQ(std::vector<float>(a1.mBarriers[0].mP0, a1.mBarriers[0].mP0 + 3),
              (std::vector<float>{50, 0, 50}));
    EXPECT_EQ(std::vector<float>(a1.mBarriers[0].mP1, a1.mBarriers[0].mP1 + 3),
              (std::vector<float>{50, 3, -50}));
    EXPECT_EQ(std::vector<float>(a1.mBarriers[1].mP0, a1.mBarriers[1].mP0 + 3),
              (std::vector<float>{50, 0, -50}));
    EXPECT_EQ(std::vector<float>(a1.mBarriers[1].mP1, a1.mBarriers[1].mP1 + 3),
              (std::vector<float>{-50, 3, -50}));
    EXPECT_EQ(a1.mSurfaces[a1.mBarriers[0].mSurface], "concrete");
    // The ramp rises along the collision world's z from 0 to 2.
    const WorldInstance &ramp = c.mPacks[5].mInstances[1];
    ASSERT_EQ(ramp.mStrips.size(), 1u);
    EXPECT_EQ(ramp.mStrips[0].mVerts, (std::vector<float>{-2, 0, -10, -2, 2, 10, 2, 0, -10, 2, 2, 10}));
    // One island over the map: 20 cells across y, 30 along x.
    ASSERT_EQ(c.mIslands.size(), 1u);
    EXPECT_EQ(c.mCols, 20u);
    EXPECT_EQ(c.mRows, 30u);
    EXPECT_EQ(c.mMinX, -200.0f);
    EXPECT_EQ(c.mMinZ, 0.0f);

    // In the stream: one pack chunk in each near drivable section, of its number.
    for (const trackw::Section &s : r.Sections) {
        SCOPED_TRACE(s.Name);
        std::vector<int> packs;
        bChunkWalker walker(r.Stream.data() + s.FileOffset, s.Size);
        while (bChunk *chunk = walker.Next())
            if (chunk->GetID() == 0x0003B801u) {
                uint32_t room = 0;
                const bChunkCarpHeader *h = WCollisionPackFormat::Header(chunk, &room);
                ASSERT_NE(h, nullptr);
                packs.push_back(static_cast<int>(h->mSectionNumber));
            }
        EXPECT_FALSE(walker.Failed());
        const bool near = s.Number >= 101 && s.Number <= 106;
        EXPECT_EQ(packs, near ? std::vector<int>{s.Number} : std::vector<int>{});
    }
    // The features are places: the ramp's middle half way up, the wall's top, the block's base.
    const std::string places = trackgen::PlacesText(r);
    for (const char *line :
         {"feature R 150.00 150.00 1.00\n", "feature W 50.00 50.00 3.00\n", "feature B 20.00 30.00 0.00\n"})
        EXPECT_NE(places.find(line), std::string::npos) << line;
}

// A 3 x 2 grid of 100 m cells with an oval of two 150 m straights and two
// half turns of 30 m as its roads.
const std::vector<std::string> kOvalCircuit = {"generate 0 0 100 3 2",
                                               "centreline main start 60 20 0",
                                               "straight 150",
                                               "arc 30 180",
                                               "straight 150",
                                               "arc 30 180",
                                               "closes"};

// Without a road network given, the map carries the one along the
// description's centre lines; one given wins over them.
TEST(TrackGen, TheMapCarriesTheRoadNetworkAlongTheCentreLines) {
    const std::vector<std::string> lines = kOvalCircuit;
    trackgen::Region region;
    std::string error;
    trackw::TrackDescription track;
    ASSERT_TRUE(trackw::ReadTrackDescription(lines, 1, track, error)) << error;
    ASSERT_TRUE(trackgen::GenerateRegion("TEST", track, region, error)) << error;
    trackgen::Circuit circuit;
    RoadNetworkDescription expected;
    ASSERT_TRUE(trackgen::PlaceLines(track.Lines, circuit, error)) << error;
    ASSERT_TRUE(trackgen::CircuitRoads(circuit, expected, error)) << error;
    const RoadNetworkDescription &got = region.Collision.mRoads;
    ASSERT_FALSE(got.Empty());
    ASSERT_EQ(got.mNodes.size(), expected.mNodes.size());
    ASSERT_EQ(got.mSegments.size(), expected.mSegments.size());
    for (size_t i = 0; i < got.mNodes.size(); ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(got.mNodes[i].mPos[j], expected.mNodes[i].mPos[j]) << "node " << i;

    RoadNetworkDescription given;
    given.mProfiles.push_back({1, {{1, 4, 2}}});
    given.mNodes.push_back({{0, 0, 10}, 0});
    given.mNodes.push_back({{0, 0, 20}, 0});
    RoadSegmentDesc s;
    s.mNode[1] = 1;
    given.mSegments.push_back(s);
    ASSERT_TRUE(trackgen::GenerateRegion("TEST", track, region, error, &given)) << error;
    EXPECT_EQ(region.Collision.mRoads.mNodes.size(), 2u);
}

// A description whose roads are its centre lines laps along its closed line
// a step a metre, and its track table's lap is that line's length; one
// naming a world file still laps round the grid.
TEST(TrackGen, TheScriptedLapFollowsTheClosedCentreLineOfARegionsOwnRoads) {
    std::vector<std::string> lines = kOvalCircuit;
    trackw::TrackDescription track;
    std::string error;
    ASSERT_TRUE(trackw::ReadTrackDescription(lines, 1, track, error)) << error;
    trackgen::Circuit circuit;
    ASSERT_TRUE(trackgen::PlaceLines(track.Lines, circuit, error)) << error;
    const trackgen::PlacedLine &main = circuit.Lines[0];
    const std::vector<trackgen::LapStep> lap = trackgen::ScriptedLap(track);
    ASSERT_EQ(lap.size(), static_cast<size_t>(main.Length));
    for (size_t i = 0; i < lap.size(); ++i) {
        const trackgen::LinePoint p = main.At(static_cast<float>(i));
        ASSERT_NEAR(lap[i].At.x, p.x, 1e-3f) << i;
        ASSERT_NEAR(lap[i].At.y, p.y, 1e-3f) << i;
        ASSERT_NEAR(std::hypot(lap[i].Heading.x, lap[i].Heading.y), 1.0f, 1e-4f) << i;
        if (i > 0) {
            ASSERT_NEAR(std::hypot(lap[i].At.x - lap[i - 1].At.x, lap[i].At.y - lap[i - 1].At.y), 1.0f, 1e-2f)
                << i;
        }
    }
    EXPECT_NEAR(static_cast<float>(trackgen::MapOf(track).Length), main.Length, 1.0f);

    lines.push_back("world ELSEWHERE.world");
    trackw::TrackDescription named;
    ASSERT_TRUE(trackw::ReadTrackDescription(lines, 1, named, error)) << error;
    const std::vector<trackgen::LapStep> grid = trackgen::ScriptedLap(named.Generate),
                                         got = trackgen::ScriptedLap(named);
    ASSERT_EQ(got.size(), grid.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(got[i].At.x == grid[i].At.x && got[i].At.y == grid[i].At.y) << i;
}

// A region whose roads are its centre lines is checked along its lap every
// 500 m, in lap order and on the line, and places each branch by its middle;
// with a world file named it keeps the grid's checkpoints.
TEST(TrackGen, ACircuitsPlacesLieAlongItsLinesInLapOrder) {
    std::vector<std::string> lines = {"generate -400 -400 300 3 3",
                                      "marker SkipFEStartPosition 0 0 0 0",
                                      "centreline main start 0 0 0",
                                      "straight 200",
                                      "arc 100 180",
                                      "straight 400",
                                      "arc 100 180",
                                      "straight 200",
                                      "closes",
                                      "centreline cut from main 100",
                                      "arc 100 180",
                                      "joins main 614.16"};
    trackw::TrackDescription track;
    std::string error;
    ASSERT_TRUE(trackw::ReadTrackDescription(lines, 1, track, error)) << error;
    trackgen::Region region;
    ASSERT_TRUE(trackgen::GenerateRegion("TEST", track, region, error)) << error;
    trackgen::Circuit circuit;
    ASSERT_TRUE(trackgen::PlaceLines(track.Lines, circuit, error)) << error;
    const trackgen::PlacedLine &main = *circuit.Find("main");
    std::vector<const trackgen::Place *> checkpoints;
    int starts = 0, finishes = 0, mids = 0;
    for (const trackgen::Place &p : region.Places) {
        starts += p.Kind == "start";
        finishes += p.Kind == "finish";
        if (p.Kind == "checkpoint")
            checkpoints.push_back(&p);
        if (p.Kind == "feature" && p.Name == "cut_mid") {
            ++mids;
            const trackgen::LinePoint m = circuit.Find("cut")->At(circuit.Find("cut")->Length / 2);
            EXPECT_NEAR(p.x, m.x, 0.01f);
            EXPECT_NEAR(p.y, m.y, 0.01f);
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(mids, 1);
    ASSERT_EQ(checkpoints.size(), static_cast<size_t>((main.Length - 1) / 500));
    for (size_t i = 0; i < checkpoints.size(); ++i) {
        const trackgen::LinePoint at = main.At(500.0f * static_cast<float>(i + 1));
        EXPECT_NEAR(checkpoints[i]->x, at.x, 0.01f) << checkpoints[i]->Name;
        EXPECT_NEAR(checkpoints[i]->y, at.y, 0.01f) << checkpoints[i]->Name;
        EXPECT_EQ(checkpoints[i]->Name.rfind("main_", 0), 0u) << checkpoints[i]->Name;
    }

    lines.push_back("world ELSEWHERE.world");
    trackw::TrackDescription named;
    ASSERT_TRUE(trackw::ReadTrackDescription(lines, 1, named, error)) << error;
    trackgen::Region grid;
    RoadNetworkDescription none;
    ASSERT_TRUE(trackgen::GenerateRegion("TEST", named, grid, error, &none)) << error;
    size_t gridCheckpoints = 0;
    for (const trackgen::Place &p : grid.Places)
        gridCheckpoints += p.Kind == "checkpoint";
    EXPECT_EQ(gridCheckpoints, 8u) << "the rim of a 3 x 3 grid";
}

// A figure of eight whose second diagonal rises over the first: the places
// name the upper road over the crossing and the one under it.
TEST(TrackGen, ACircuitsPlacesNameTheRoadsWhereItCrossesItself) {
    const std::vector<std::string> lines = {"generate -300 -300 200 3 3",
                                            "centreline main start -50 0 0",
                                            "straight 100",
                                            "arc 50 270",
                                            "straight 40 6",
                                            "straight 20",
                                            "straight 40 0",
                                            "arc 50 -270",
                                            "closes"};
    trackw::TrackDescription track;
    std::string error;
    ASSERT_TRUE(trackw::ReadTrackDescription(lines, 1, track, error)) << error;
    trackgen::Region region;
    ASSERT_TRUE(trackgen::GenerateRegion("TEST", track, region, error)) << error;
    const trackgen::Place *over = nullptr, *under = nullptr;
    int crossings = 0;
    for (const trackgen::Place &p : region.Places) {
        if (p.Name.rfind("bridge_", 0) == 0)
            ++crossings;
        if (p.Name == "bridge_1")
            over = &p;
        if (p.Name == "under_bridge_1")
            under = &p;
    }
    EXPECT_EQ(crossings, 1);
    ASSERT_NE(over, nullptr);
    ASSERT_NE(under, nullptr);
    // The diagonals cross at the origin, the second 6 m up.
    EXPECT_LT(std::hypot(over->x, over->y), 1.0f);
    EXPECT_LT(std::hypot(under->x, under->y), 1.0f);
    EXPECT_NEAR(over->z, 6.0f, 1e-3f);
    EXPECT_NEAR(under->z, 0.0f, 1e-3f);
}

// The sample races' marks in the gameplay data stand on the circuit's
// roads, facing along them where they face, and those set at a place of the
// region's places table stand at it.
TEST(TrackGen, TheSampleRacesMarksStandOnTheCircuitsRoadsAtItsPlaces) {
    trackgen::Region region;
    trackw::TrackDescription track;
    std::string error;
    trackgen::Circuit circuit;
    ASSERT_TRUE(SampleTrackCircuit(region, track, circuit, error)) << error;

    // Each collection's Position and Rotation in the gameplay data.
    struct Mark {
        float x = 0, y = 0, z = 0, rotation = 0;
        bool faces = false, placed = false;
    };
    std::map<std::string, Mark> marks;
    const char *dir = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/data/GLOBAL/GAMEPLAY.vaults");
    ASSERT_TRUE(in.good());
    std::string current;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "collection") {
            std::string kind;
            words >> kind >> current;
        } else if (word == "Position" && !current.empty()) {
            Mark &m = marks[current];
            m.placed = static_cast<bool>(words >> m.x >> m.y >> m.z);
        } else if (word == "Rotation" && !current.empty()) {
            Mark &m = marks[current];
            m.faces = static_cast<bool>(words >> m.rotation);
        }
    }
    auto place = [&](const std::string &name) -> const trackgen::Place * {
        for (const trackgen::Place &p : region.Places)
            if (p.Name == name)
                return &p;
        return nullptr;
    };
    const struct {
        const char *Mark, *Place; // the place it stands at, if any
    } cases[] = {
        {"l6r_a_grid", "SkipFEStartPosition"}, {"l6r_a_cp1", "main_3500"},     {"l6r_a_cut", "club_mid"},
        {"l6r_sprint_cp1", "club_mid"},        {"l6r_a_cp2", nullptr},         {"l6r_a_finish", nullptr},
        {"l6r_a_drag_start", nullptr},         {"l6r_a_drag_finish", nullptr}, {"l6r_sprint_finish", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Mark);
        ASSERT_TRUE(marks.count(c.Mark));
        const Mark &m = marks[c.Mark];
        ASSERT_TRUE(m.placed);
        // The nearest point of any centre line, half a metre apart.
        float best = 1e9f, heading = 0;
        for (const trackgen::PlacedLine &l : circuit.Lines)
            for (float d = 0; d <= l.Length; d += 0.5f) {
                const trackgen::LinePoint p = l.At(d);
                const float dist = std::hypot(p.x - m.x, p.y - m.y);
                if (dist < best) {
                    best = dist;
                    heading = p.Heading;
                }
            }
        EXPECT_LT(best, 4.0f) << "on the road";
        if (m.faces) {
            const float turn = std::remainder(m.rotation - heading, 360.0f);
            EXPECT_LT(std::fabs(turn), 5.0f) << "facing along it: " << m.rotation << " against " << heading;
        }
        if (c.Place) {
            const trackgen::Place *p = place(c.Place);
            ASSERT_NE(p, nullptr) << c.Place;
            EXPECT_NEAR(m.x, p->x, 0.05f) << c.Place;
            EXPECT_NEAR(m.y, p->y, 0.05f) << c.Place;
        }
    }
}

namespace {

// The solids a section's solid lists hold and the scenery sections it
// carries, by the chunks of its stream bytes.
struct SectionContents {
    std::set<uint32_t> Solids;
    std::vector<const ScenerySectionHeader *> Headers;
    std::vector<std::vector<SceneryInfo>> Infos;
    std::vector<std::vector<SceneryInstance>> Instances;
};

SectionContents Contents(const trackgen::Region &r, const trackw::Section &s) {
    SectionContents out;
    bChunkWalker walker(r.Stream.data() + s.FileOffset, s.Size);
    while (bChunk *chunk = walker.Next()) {
        bChunkWalker inner = walker.Children(chunk);
        if (chunk->GetID() == BCHUNK_SOLID_LIST) {
            while (bChunk *part = inner.Next()) {
                if (part->GetID() != BCHUNK_SOLID_LIST_HEADER)
                    continue;
                bChunkWalker header = inner.Children(part);
                while (bChunk *index = header.Next())
                    if (index->GetID() == BCHUNK_SOLID_LIST_INDEX)
                        for (int i = 0; i + 8 <= index->GetSize(); i += 8) {
                            uint32_t hash;
                            std::memcpy(&hash, index->GetData() + i, 4);
                            out.Solids.insert(hash);
                        }
            }
        } else if (chunk->GetID() == BCHUNK_SCENERY_SECTION) {
            out.Infos.emplace_back();
            out.Instances.emplace_back();
            while (bChunk *part = inner.Next()) {
                if (part->GetID() == BCHUNK_SCENERY_SECTION_HEADER)
                    out.Headers.push_back(
                        reinterpret_cast<const ScenerySectionHeader *>(part->GetAlignedData(16)));
                else if (part->GetID() == BCHUNK_SCENERY_INFOS)
                    for (int i = 0; i + static_cast<int>(sizeof(SceneryInfo)) <= part->GetSize();
                         i += static_cast<int>(sizeof(SceneryInfo))) {
                        SceneryInfo info;
                        std::memcpy(&info, part->GetData() + i, sizeof(info));
                        out.Infos.back().push_back(info);
                    }
                else if (part->GetID() == BCHUNK_SCENERY_INSTANCES)
                    for (int i = 0; i + static_cast<int>(sizeof(SceneryInstance)) <= part->GetAlignedSize(16);
                         i += static_cast<int>(sizeof(SceneryInstance))) {
                        SceneryInstance in;
                        std::memcpy(&in, part->GetAlignedData(16) + i, sizeof(in));
                        out.Instances.back().push_back(in);
                    }
            }
        }
    }
    EXPECT_FALSE(walker.Failed()) << s.Name;
    return out;
}

} // namespace

// Every section the generator streams carries one scenery section of its
// own number that places each solid it brings in world space (so that the
// renderer draws the whole circuit as it streams in), with a low model in
// the near versions and the deck; a texture section's places nothing. C1
// starts with the track description's own scenery, whose ground every cell
// next to it sees near.
TEST(TrackGen, EverySectionCarriesTheSceneryThatPlacesItsSolids) {
    trackgen::Region r;
    trackw::TrackDescription track;
    std::string error;
    ASSERT_TRUE(SampleTrackRegion(r, track, error)) << error;
    int withLow = 0;
    for (const trackw::Section &s : r.Sections) {
        SCOPED_TRACE(s.Name);
        const SectionContents c = Contents(r, s);
        ASSERT_EQ(c.Headers.size(), 1u);
        // Two-player copies carry their one-player section's bytes.
        const int one = Get1PlayerSectionNumber(s.Number, "PSX2");
        EXPECT_EQ(c.Headers[0]->SectionNumber, one);
        const char letter = static_cast<char>(one / 100 + '@');
        if (letter == 'Y') {
            EXPECT_TRUE(c.Instances[0].empty());
            continue;
        }
        // Every solid placed, every placed model one of the section's own
        // (C1's own scenery aside, whose models are global).
        const size_t own = one == 301 ? 12 : 0;
        ASSERT_GT(c.Instances[0].size(), own);
        std::set<uint32_t> placed;
        for (size_t i = own; i < c.Instances[0].size(); ++i) {
            const SceneryInstance &in = c.Instances[0][i];
            EXPECT_EQ(in.InstanceFlags & 0x400u, 0x400u) << "world space";
            EXPECT_EQ(in.SceneryGUID, static_cast<uint32_t>(one * 1000 + static_cast<int>(i)));
            const SceneryInfo &info = c.Infos[0][static_cast<size_t>(in.SceneryInfoNumber)];
            ASSERT_NE(info.NameHash[SCENERY_DETAIL_HIGH], 0u);
            ASSERT_NE(info.NameHash[SCENERY_DETAIL_LOW], 0u);
            EXPECT_EQ(info.NameHash[SCENERY_DETAIL_REFLECTION], info.NameHash[SCENERY_DETAIL_LOW]);
            withLow += info.NameHash[SCENERY_DETAIL_LOW] != info.NameHash[SCENERY_DETAIL_HIGH];
            for (int d : {SCENERY_DETAIL_HIGH, SCENERY_DETAIL_LOW}) {
                EXPECT_EQ(c.Solids.count(info.NameHash[d]), 1u) << d;
                placed.insert(info.NameHash[d]);
            }
            // The box holds the model, with room for the views to test flat ground.
            for (int a = 0; a < 3; ++a)
                EXPECT_GE(in.BBoxMax[a] - in.BBoxMin[a], 1.0f);
        }
        EXPECT_EQ(placed, c.Solids);
    }
    EXPECT_GT(withLow, 64) << "the near versions' ground and roads, the deck";
    // C1: the road, the lamps' boxes, the tower, the intro's banner and the
    // race's four barriers first, as the track description gives them.
    const auto c1 = std::find_if(r.Sections.begin(), r.Sections.end(),
                                 [](const trackw::Section &s) { return s.Number == 301; });
    ASSERT_NE(c1, r.Sections.end());
    const SectionContents c = Contents(r, *c1);
    ASSERT_GE(c.Instances[0].size(), 11u);
    const uint32_t box = bStringHash("SAMPLE_BOX");
    const uint32_t expected[11] = {bStringHash("ROAD_A1"), box, box, box, box, bStringHash("SAMPLE_TOWER"),
                                   box,                    box, box, box, box};
    for (size_t i = 0; i < 11; ++i) {
        const SceneryInstance &in = c.Instances[0][i];
        EXPECT_EQ(c.Infos[0][static_cast<size_t>(in.SceneryInfoNumber)].NameHash[0], expected[i]) << i;
        EXPECT_EQ(in.InstanceFlags & 0x400u, 0u) << i;
    }
    EXPECT_NEAR(c.Instances[0][0].Position[2], 0.02f, 1e-6f) << "the road over the asphalt";

    // A section's own scenery reaches its instances' ground, and is refused
    // when it cannot be written.
    trackgen::Region grid;
    ASSERT_TRUE(Generate({"generate 0 0 100 5 1 texture 16", "scenery 101", "info post POST",
                          "instance post 455 50 0 half 5 10 1", "endscenery"},
                         grid, error))
        << error;
    for (const trackw::VisibleDrivable &d : grid.Visible.Drivables)
        EXPECT_EQ(std::count(d.Visible.begin(), d.Visible.end(), 101), d.Section == 103 ? 0 : 1) << d.Section;
    const struct Bad {
        std::vector<std::string> Lines;
        const char *Message;
    } bad[] = {
        {{"generate 0 0 100 3 1", "scenery 101", "info post POST"}, "not closed with \"endscenery\""},
        {{"generate 0 0 100 3 1", "scenery 101", "info post POST", "endscenery"}, "it places nothing"},
        {{"generate 0 0 100 3 1", "scenery 101", "instance post 0 0 0", "endscenery"}, "no info \"post\""},
        {{"generate 0 0 100 3 1", "scenery 101", "section 102", "info post POST", "instance post 0 0 0",
          "endscenery"},
         "names another section"},
        {{"generate 0 0 100 3 1", "scenery 101", "info post POST", "instance post 0 0 0", "endscenery",
          "scenery 101", "info post POST", "instance post 0 0 0", "endscenery"},
         "is given twice"},
    };
    for (const Bad &b : bad) {
        trackgen::Region out;
        EXPECT_FALSE(Generate(b.Lines, out, error)) << b.Message;
        EXPECT_NE(error.find(b.Message), std::string::npos) << error;
    }
}
