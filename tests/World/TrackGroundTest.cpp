// The ground of a region whose roads are its centre lines: grass over its
// cells, each road's asphalt and kerbs along its line, walls outside the
// arcs, the bridge where the circuit crosses itself (deck, ramps, piers,
// walls) in a stacked section of its own, and visible lists that keep
// within what a drivable section may hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Nokra/bStringHash.hpp"
#include "Support/TrackChunks.hpp"
#include "Support/WorldSupport.hpp"
#include "World/TrackPath.hpp"
#include "World/VisibleSection.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WWorldPos.hpp"
#include "tools/lib/CircuitLine.hpp"
#include "tools/lib/TrackGen.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace {

// The sample track's description as it reads once its roads are its centre
// lines: no world file, and a grid of 8 x 8 cells of 256 m over the 2 km
// square round the circuit.
std::vector<std::string> CircuitDescription() {
    const char *dir = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/data/tracks/L6R_A.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("world ", 0) == 0)
            continue;
        if (l.rfind("generate ", 0) == 0)
            l = "generate -512 -640 256 8 8 texture 128";
        lines.push_back(l);
    }
    return lines;
}

struct Generated {
    trackw::TrackDescription Track;
    trackgen::Region Region;
    trackgen::Circuit Circuit;
    std::string Error;
    bool Ok = false;
};

// Generated once: the circuit takes a moment.
const Generated &Circuit() {
    static const Generated g = [] {
        Generated out;
        out.Ok = trackw::ReadTrackDescription(CircuitDescription(), 1, out.Track, out.Error) &&
                 trackgen::GenerateRegion("L6R_A", out.Track, out.Region, out.Error) &&
                 trackgen::PlaceLines(out.Track.Lines, out.Circuit, out.Error);
        return out;
    }();
    return g;
}

// The point `offset` metres to the left of `line` at `distance` along it.
trackgen::LinePoint Beside(const trackgen::Circuit &c, const char *line, float distance, float offset) {
    trackgen::LinePoint p = c.Find(line)->At(distance);
    const float h = p.Heading * 3.14159265f / 180;
    p.x -= offset * std::sin(h);
    p.y += offset * std::cos(h);
    return p;
}

const char *const kSurfaces[] = {"asphalt", "rumble", "concrete", "grass"};

// What the ground contact finds under a track point probed from `above`
// metres over `z`: the height, and the surface both by the world's own
// search and through a car's collider.
struct Probe {
    bool Found = false;
    float Height = 0;
    std::string Surface, ColliderSurface;
};

Probe ProbeAt(float x, float y, float z) {
    Probe p;
    const UMath::Vector3 at(-y, z, x);
    p.Found = WCollisionMgr(0).GetWorldHeightAtPoint(at, p.Height, nullptr);
    WWorldPos pos(0.025f);
    pos.FindClosestFace(at, false);
    if (pos.OnValidFace() && pos.GetFace().fSurface.fSurface < 4)
        p.Surface = kSurfaces[pos.GetFace().fSurface.fSurface];
    WCollider *col = WCollider::Create(0, WCollider::kColliderShape_Sphere, WCollider::kAll, 0);
    col->Refresh(at, 3.0f, false);
    WWorldPos car(0.025f);
    car.FindClosestFace(col, at, false);
    if (car.OnValidFace() && car.GetFace().fSurface.fSurface < 4)
        p.ColliderSurface = kSurfaces[car.GetFace().fSurface.fSurface];
    WCollider::Destroy(col);
    return p;
}

} // namespace

// On the line the asphalt at the line's height, 4.5 m off it the kerb (4 to 5 m out) a
// little over it, 20 m off the grass a little under it: on straights and on
// bends turning either way, on the main line and on a branch; on the bridge
// the deck 6 m up, under it the start straight's road.
TEST(TrackGround, ProbesFindTheRoadTheKerbsAndTheGrassAlongTheLines) {
    const Generated &g = Circuit();
    ASSERT_TRUE(g.Ok) << g.Error;
    LoadedWorld world(g.Region.Collision);
    struct Case {
        const char *Line;
        float Distance, Offset;
        const char *Surface;
        float Rise; // over the line's height
    } cases[] = {
        {"main", 800, 0, "asphalt", 0},      {"main", 800, 4.5f, "rumble", 0.05f},
        {"main", 800, -4.5f, "rumble", 0.05f}, {"main", 800, -20, "grass", -0.05f},
        {"main", 1050, 0, "asphalt", 0},     {"main", 1050, 4.5f, "rumble", 0.05f},
        {"main", 1050, -4.5f, "rumble", 0.05f}, {"main", 1050, 20, "grass", -0.05f},
        {"main", 1050, -20, "grass", -0.05f}, {"main", 2880, 0, "asphalt", 0},
        {"main", 2880, 4.5f, "rumble", 0.05f}, {"main", 2880, -4.5f, "rumble", 0.05f},
        {"main", 2880, 20, "grass", -0.05f}, {"main", 3000, 0, "asphalt", 0},
        {"main", 3000, -4.5f, "rumble", 0.05f}, {"main", 3000, 20, "grass", -0.05f},
        {"club", 107, 0, "asphalt", 0},      {"club", 107, 4.5f, "rumble", 0.05f},
        {"club", 107, -20, "grass", -0.05f}, {"pit", 200, 0, "asphalt", 0},
        // The bridge's deck over the start straight, its ramp half way up, and
        // the start straight under it.
        {"main", 2706.86f, 0, "asphalt", 0}, {"main", 2706.86f, 4.5f, "rumble", 0.05f},
        {"main", 2636.86f, 0, "asphalt", 0}, {"main", 700, 0, "asphalt", 0},
        {"main", 700, 4.5f, "rumble", 0.05f},
    };
    for (const Case &c : cases) {
        const trackgen::LinePoint p = Beside(g.Circuit, c.Line, c.Distance, c.Offset);
        SCOPED_TRACE(std::string(c.Line) + " " + std::to_string(c.Distance) + " " + std::to_string(c.Offset));
        const Probe got = ProbeAt(p.x, p.y, p.z + 1.0f);
        ASSERT_TRUE(got.Found);
        EXPECT_NEAR(got.Height, p.z + c.Rise, 0.01f);
        EXPECT_EQ(got.Surface, c.Surface);
        EXPECT_EQ(got.ColliderSurface, c.Surface);
    }
    // The start straight under the bridge is at 0, the deck over it at 6.
    const Probe under = ProbeAt(700, 0, 1), over = ProbeAt(700, 0, 7);
    EXPECT_NEAR(under.Height, 0.0f, 0.01f);
    EXPECT_NEAR(over.Height, 6.0f, 0.01f);
    EXPECT_EQ(under.ColliderSurface, "asphalt");
    EXPECT_EQ(over.ColliderSurface, "asphalt");
}

// Walls stand outside every bend (not across another road) and along both
// sides of the bridge; none stands across the start straight under it.
// The piers stand beside the start straight, clear of its road and kerbs.
TEST(TrackGround, WallsLineTheBendsAndTheBridgeAndPiersStandClearOfTheRoadUnder) {
    const Generated &g = Circuit();
    ASSERT_TRUE(g.Ok) << g.Error;
    LoadedWorld world(g.Region.Collision);
    WCollisionMgr mgr(0);
    struct Case {
        const char *What;
        float x0, y0, z0, x1, y1, z1;
        bool Hit;
    } cases[] = {
        {"across the deck", 690, 10, 6.5f, 710, 10, 6.5f, true},
        {"along the deck", 700, 18, 6.5f, 700, -18, 6.5f, false},
        {"along the start straight under the bridge", 680, 0, 0.5f, 720, 0, 0.5f, false},
        {"out of the first bend", 950 + 100 * 0.7071f, 150 - 150 * 0.7071f, 0.5f, 950 + 170 * 0.7071f,
         150 - 170 * 0.7071f, 0.5f, true},
        {"into the first bend's infield", 950 + 100 * 0.7071f, 150 - 100 * 0.7071f, 0.5f, 950 + 140 * 0.7071f,
         150 - 140 * 0.7071f, 0.5f, false},
        {"along the start straight past the pit lane's fork", 100, 0, 0.5f, 600, 0, 0.5f, false},
        {"along the start straight past the club's fork", 20, -2, 0.5f, 120, -2, 0.5f, false},
    };
    for (const Case &c : cases) {
        const UMath::Vector4 seg[2] = {UMath::Vector4(-c.y0, c.z0, c.x0, 1), UMath::Vector4(-c.y1, c.z1, c.x1, 1)};
        WCollisionMgr::WorldCollisionInfo info;
        EXPECT_EQ(mgr.CheckHitWorld(seg, info, 2) != 0, c.Hit) << c.What;
    }
    const std::vector<WorldObject> &objects = g.Region.Collision.mPacks[0].mObjects;
    int piers = 0;
    for (const WorldObject &o : objects) {
        // Track (x, y, z) is the world's (-y, z, x).
        const float x = o.mBase[2], y = -o.mBase[0], halfY = o.mHalf[0], top = o.mBase[1] + 2 * o.mHalf[1];
        if (std::fabs(x - 700) > 5 || std::fabs(y) > 20)
            continue;
        ++piers;
        EXPECT_GE(std::fabs(y) - halfY, 5.0f) << "clear of the start straight's road and kerbs";
        EXPECT_LT(top, 6.0f) << "under the deck";
        EXPECT_GT(top, 5.0f) << "up to the deck";
    }
    EXPECT_EQ(piers, 2);
}
