// The start grid: two abreast behind a base point, staggered back along the
// road from a marker, a racer's forced place, and the fallbacks between them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GStartGrid.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/RoadSupport.hpp"

namespace {

// The height is fixed at 1.5, which the default grid test expects back. The direction is stored as
// given, so pass a unit vector.
std::unique_ptr<GMarker> MarkerAt(float x, float z, float dx, float dz) {
    auto m = std::make_unique<GMarker>(0u);
    m->mPosition = UMath::Vector3(x, 1.5f, z);
    m->mDirection = UMath::Vector3(dx, 0.0f, dz);
    return m;
}

TEST(StartGrid, TheDefaultGridPairsRacersTwelveMetresApartInRowsEightBack) {
    // Heading +x: up x heading is -z, so the negative side is +z.
    const auto marker = MarkerAt(10.0f, 20.0f, 1.0f, 0.0f);
    // index / 2 gives the row, even indexes take the negative side and odd ones the positive.
    // Index 4 is in row 2: x = 10 - 2 * 8 = -6 and z = 20 + 6 = 26.
    const struct {
        int index;
        float x, z;
    } cases[] = {{0, 10, 26}, {1, 10, 14}, {2, 2, 26}, {3, 2, 14}, {4, -6, 26}};
    for (const auto &c : cases) {
        UMath::Vector3 p, d;
        ASSERT_TRUE(GStartGrid::GetDefault(c.index, p, d, marker.get())) << c.index;
        EXPECT_FLOAT_EQ(p.x, c.x) << c.index;
        EXPECT_FLOAT_EQ(p.y, 1.5f) << "the base's height";
        EXPECT_FLOAT_EQ(p.z, c.z) << c.index;
        EXPECT_FLOAT_EQ(d.x, 1.0f);
        EXPECT_FLOAT_EQ(d.z, 0.0f);
    }
}

TEST(StartGrid, WithoutAMarkerARaceOrAStartUpRaceThereIsNoGrid) {
    // Either object, if left over from another test, could supply a base point and make the
    // refusals below fail.
    ASSERT_EQ(GRaceStatus::fObj, nullptr);
    ASSERT_EQ(GRaceDatabase::mObj, nullptr);
    UMath::Vector3 p, d;
    EXPECT_FALSE(GStartGrid::GetDefault(0, p, d, nullptr));
    EXPECT_FALSE(GStartGrid::GetNav(0, p, d, nullptr));
    EXPECT_FALSE(GStartGrid::GetForced(0, p, d, nullptr));
    EXPECT_FALSE(GStartGrid::GetGrid(0, p, d, nullptr));
}

TEST(StartGrid, TheStartUpRacesStartIsTheBaseWithoutAMarker) {
    EventTest::Start();
    RaceTest::RaceData races(
        "collection gameplay r parent race\nTemplate 0\nTemplateBinding 1\nTrackLayout lay\n"
        "collection gameplay lay parent track_layout\nTemplate 0\nracestart go\n"
        "collection gameplay go parent marker\nTemplate 0\nPosition 40 -2 0\n");
    GRaceDatabase &db = races.Database();
    GRaceCustom *r = db.AllocCustomRace(races.Race("r"));
    db.SetStartupRace(r, GRace::kRaceContext_QuickRace);
    // The custom race is freed before the grid is requested, so the startup race must stay usable
    // without it.
    db.FreeCustomRace(r);
    UMath::Vector3 p, d;
    ASSERT_TRUE(GStartGrid::GetGrid(1, p, d, nullptr));
    // World (40, -2, 0) is (2, 0, 40) facing +z; index 1 is 6 m to the positive side (+x).
    EXPECT_FLOAT_EQ(p.x, 2.0f + 6.0f);
    EXPECT_FLOAT_EQ(p.z, 40.0f);
    EXPECT_NEAR(d.z, 1.0f, 1e-5f);
    // Done while races, which provides the database, is still in scope.
    db.ClearStartupRace();
    EventSys::ClearQueues(-1);
}

TEST(StartGrid, OnARoadRacersStaggerFourMetresBackOnAlternateSides) {
    RoadWorld w(ForkRoads());
    ASSERT_TRUE(w.Start());
    const auto marker = MarkerAt(0.0f, 60.0f, 0.0f, 1.0f);
    // Kept in arrays because each racer is compared with the one ahead.
    UMath::Vector3 p[4], d[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(GStartGrid::GetNav(i, p[i], d[i], marker.get())) << i;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(d[i].z, 1.0f, 1e-3f) << "the marker's heading along the road";
        if (i > 0) {
            EXPECT_NEAR(p[i - 1].z - p[i].z, 4.0f, 1e-2f) << i;
        }
    }
    // Racers 0 and 1 are on opposite sides and racer 2 is back on racer 0's side. Unlike the
    // default grid, no two share a row, since each index moves 4 m further back.
    EXPECT_NEAR(std::fabs(p[0].x - p[1].x), 6.0f, 1e-2f) << "3 m either side";
    EXPECT_NEAR(p[0].x, p[2].x, 1e-2f);
    // Off the road the grid falls back to the default one around the marker.
    const auto off = MarkerAt(5000.0f, 5000.0f, 0.0f, 1.0f);
    UMath::Vector3 q, e, want, wantDir;
    EXPECT_FALSE(GStartGrid::GetNav(0, q, e, off.get()));
    // Index 2 is off the base point on both axes, so a fallback that returned just the marker's
    // position would be noticed. Heading +z, it stands at x = 5000 - 6 = 4994 and z = 5000 - 8 =
    // 4992.
    ASSERT_TRUE(GStartGrid::GetGrid(2, q, e, off.get()));
    ASSERT_TRUE(GStartGrid::GetDefault(2, want, wantDir, off.get()));
    EXPECT_FLOAT_EQ(q.x, want.x);
    EXPECT_FLOAT_EQ(q.z, want.z);
}

} // namespace
