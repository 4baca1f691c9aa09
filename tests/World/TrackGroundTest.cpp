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

#include "Misc/ResourceFile.hpp"
#include "eventsys/EventSequenceLoader.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sequencer/PrintCapture.hpp"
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
        out.Ok = SampleTrackRegion(out.Region, out.Track, out.Error) &&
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
// the deck 6 m up (concrete from the kerbs out to its walls), under it the
// start straight's road.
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
        {"main", 800, 0, "asphalt", 0},
        {"main", 800, 4.5f, "rumble", 0.05f},
        {"main", 800, -4.5f, "rumble", 0.05f},
        {"main", 800, -20, "grass", -0.05f},
        {"main", 1050, 0, "asphalt", 0},
        {"main", 1050, 4.5f, "rumble", 0.05f},
        {"main", 1050, -4.5f, "rumble", 0.05f},
        {"main", 1050, 20, "grass", -0.05f},
        {"main", 1050, -20, "grass", -0.05f},
        {"main", 2880, 0, "asphalt", 0},
        {"main", 2880, 4.5f, "rumble", 0.05f},
        {"main", 2880, -4.5f, "rumble", 0.05f},
        {"main", 2880, 20, "grass", -0.05f},
        {"main", 3000, 0, "asphalt", 0},
        {"main", 3000, -4.5f, "rumble", 0.05f},
        {"main", 3000, 20, "grass", -0.05f},
        {"club", 107, 0, "asphalt", 0},
        {"club", 107, 4.5f, "rumble", 0.05f},
        {"club", 107, -20, "grass", -0.05f},
        {"pit", 200, 0, "asphalt", 0},
        // Where the club's road leaves the start straight, no kerb stands on it.
        {"main", 90, -4.5f, "asphalt", 0},
        // The bridge's deck over the start straight, its ramp half way up, and
        // the start straight under it.
        {"main", 2706.86f, 0, "asphalt", 0},
        {"main", 2706.86f, 4.5f, "rumble", 0.05f},
        {"main", 2706.86f, 5.5f, "concrete", 0.05f},
        {"main", 2706.86f, -5.5f, "concrete", 0.05f},
        {"main", 2636.86f, 0, "asphalt", 0},
        {"main", 700, 0, "asphalt", 0},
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
        const UMath::Vector4 seg[2] = {UMath::Vector4(-c.y0, c.z0, c.x0, 1),
                                       UMath::Vector4(-c.y1, c.z1, c.x1, 1)};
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

namespace {

// The boundary of the cell holding the bridge: the one with a depth section.
const trackw::VisibleBoundary *StackedBoundary(const trackgen::Region &r) {
    for (const trackw::VisibleBoundary &b : r.Visible.Boundaries)
        if (b.DepthSections[0] != 0)
            return &b;
    return nullptr;
}

const trackw::Section *SectionOf(const trackgen::Region &r, int number) {
    for (const trackw::Section &s : r.Sections)
        if (s.Number == number)
            return &s;
    return nullptr;
}

} // namespace

// The circuit's region is the same, byte for byte, on every run.
TEST(TrackGround, TheCircuitGivesTheSameBytesEveryRun) {
    const Generated &g = Circuit();
    ASSERT_TRUE(g.Ok) << g.Error;
    trackgen::Region again;
    std::string error;
    ASSERT_TRUE(trackgen::GenerateRegion("L6R_A", g.Track, again, error)) << error;
    EXPECT_TRUE(again.Stream == g.Region.Stream);
    ChunkWriter a, b;
    trackgen::WriteRegionChunks(a, g.Region);
    trackgen::WriteRegionChunks(b, again);
    EXPECT_EQ(a.Bytes(), b.Bytes());
    ChunkWriter wa, wb;
    std::string ea, eb;
    ASSERT_TRUE(trackgen::WriteRegionWorld(wa, g.Region, ea)) << ea;
    ASSERT_TRUE(trackgen::WriteRegionWorld(wb, again, eb)) << eb;
    EXPECT_EQ(wa.Bytes(), wb.Bytes());
}

// The cell holding the bridge is stacked: the deck and its ramps are a
// section of their own, found for a car on them by their elevation
// triangles and for a car on the road under them as the cell; an overpass
// zone lies under the deck over the start straight. Loaded through the
// game's loaders.
TEST(TrackGround, TheBridgesCellStacksItsDeckOverTheRoadBelow) {
    const Generated &g = Circuit();
    ASSERT_TRUE(g.Ok) << g.Error;
    const trackgen::Region &r = g.Region;
    const trackw::VisibleBoundary *stacked = StackedBoundary(r);
    ASSERT_NE(stacked, nullptr);
    const int base = stacked->Section, deck = stacked->DepthSections[0];
    const uint32_t deckName = bStringHash("L6R_A_DECK");
    EXPECT_EQ(stacked->DepthNames[0], deckName);
    EXPECT_EQ(stacked->DepthSections[1], 0);
    // The bridge's cell (x 640 to 896, y -128 to 128), and a deck number of
    // the drivable numbering that split screen leaves as it is.
    EXPECT_EQ(base, trackgen::DrivableNumber(2 * 8 + 5));
    EXPECT_TRUE(IsDrivableBaseSection(deck));
    EXPECT_EQ(Get2PlayerSectionNumber(deck), deck);
    int boundaries = 0;
    for (const trackw::VisibleBoundary &b : r.Visible.Boundaries)
        boundaries += b.Section == deck || b.DepthSections[0] != 0;
    EXPECT_EQ(boundaries, 1) << "one stacked boundary, none of the deck's own";

    ChunkWriter w;
    trackgen::WriteRegionChunks(w, r);
    w.AlignChunk(16);
    trackw::WriteZones(w, r.Zones);
    LoadedTrackChunks loaded(w);
    struct Case {
        const char *What;
        float x, y, z;
        int Section;
    } cases[] = {
        {"on the deck", 700, 0, 6.2f, deck},
        {"on the deck's edge", 705.5f, 10, 6.2f, deck},
        {"under the deck on the start straight", 700, 0, 0.2f, base},
        {"half way up the north ramp", 700, 70, 3.2f, deck},
        {"on the grass under the north ramp", 700, 70, 0.2f, base},
        {"at the foot of the south ramp", 700, -119, 0.2f, deck},
        {"beside the ramp", 720, 70, 0.2f, base},
        {"on the start straight before the bridge", 650, 0, 0.2f, base},
    };
    for (const Case &c : cases) {
        const bVector3 at(c.x, c.y, c.z);
        const DrivableScenerySection *d = TheVisibleSectionManager.FindDrivableSection(&at);
        ASSERT_NE(d, nullptr) << c.What;
        EXPECT_EQ(d->SectionNumber, c.Section) << c.What;
        EXPECT_EQ(TheVisibleSectionManager.GetDepthName(&at), c.Section == deck ? deckName : 0u) << c.What;
    }
    // The overpass zone: over the start straight under the deck, for what
    // is 4 m up at most.
    const bVector2 under(700, 0), beside(700, 40), along(680, 0);
    const TrackPathZone *z = TheTrackPathManager.FindZone(&under, TRACK_PATH_ZONE_OVERPASS, nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_FLOAT_EQ(z->Elevation, -4.0f);
    EXPECT_NEAR(z->BBoxMin.x, 690.0f, 0.5f);
    EXPECT_NEAR(z->BBoxMax.x, 710.0f, 0.5f);
    EXPECT_NEAR(z->BBoxMin.y, -15.0f, 0.5f);
    EXPECT_NEAR(z->BBoxMax.y, 15.0f, 0.5f);
    EXPECT_EQ(TheTrackPathManager.FindZone(&beside, TRACK_PATH_ZONE_OVERPASS, nullptr), nullptr);
    EXPECT_EQ(TheTrackPathManager.FindZone(&along, TRACK_PATH_ZONE_OVERPASS, nullptr), nullptr);

    // The deck's section carries the raised road's pack, of its own number,
    // all of it off the ground; the cell's pack keeps only the ground's level.
    const trackw::Section *s = SectionOf(r, deck);
    ASSERT_NE(s, nullptr);
    std::vector<int> packs;
    bChunkWalker walker(r.Stream.data() + s->FileOffset, s->Size);
    while (bChunk *chunk = walker.Next())
        if (chunk->GetID() == 0x0003B801u) {
            uint32_t room = 0;
            const bChunkCarpHeader *h = WCollisionPackFormat::Header(chunk, &room);
            ASSERT_NE(h, nullptr);
            packs.push_back(static_cast<int>(h->mSectionNumber));
        }
    EXPECT_EQ(packs, std::vector<int>{deck});
    float deckTop = -1, baseTop = -1;
    size_t deckStrips = 0;
    for (const WorldPack &p : r.Collision.mPacks)
        for (const WorldInstance &inst : p.mInstances)
            for (const WorldStrip &strip : inst.mStrips)
                for (size_t v = 1; v < strip.mVerts.size(); v += 3) {
                    if (p.mSection == deck) {
                        deckTop = std::max(deckTop, strip.mVerts[v]);
                        deckStrips += v == 1;
                    }
                    if (p.mSection == base)
                        baseTop = std::max(baseTop, strip.mVerts[v]);
                }
    EXPECT_GT(deckStrips, 0u);
    EXPECT_NEAR(deckTop, 6.05f, 0.01f) << "the deck's kerbs";
    EXPECT_NEAR(baseTop, 0.05f, 0.01f) << "the start straight's kerbs";
}

// With 64 cells every list keeps within the 80 entries a drivable section
// may hold: each cell sees its neighbours near with their textures,
// others' distant versions only within three cells, and the deck wherever
// its cell is seen; the loader takes every list.
TEST(TrackGround, EveryVisibleListKeepsWithinWhatTheLoaderTakes) {
    const Generated &g = Circuit();
    ASSERT_TRUE(g.Ok) << g.Error;
    const trackgen::Region &r = g.Region;
    const trackw::VisibleBoundary *stacked = StackedBoundary(r);
    ASSERT_NE(stacked, nullptr);
    const int deck = stacked->DepthSections[0];
    const int cols = 8, cells = 64;
    ASSERT_EQ(r.Visible.Drivables.size(), static_cast<size_t>(cells + 1));
    for (const trackw::VisibleDrivable &d : r.Visible.Drivables) {
        SCOPED_TRACE(d.Section);
        EXPECT_LE(d.Visible.size(), 80u);
        const auto has = [&](int n) { return std::count(d.Visible.begin(), d.Visible.end(), n) == 1; };
        int cell = -1;
        for (int c = 0; c < cells; ++c)
            if (trackgen::DrivableNumber(c) == (d.Section == deck ? stacked->Section : d.Section))
                cell = c;
        ASSERT_GE(cell, 0);
        for (int o = 0; o < cells; ++o) {
            const int dc = std::abs(o % cols - cell % cols), dr = std::abs(o / cols - cell / cols);
            const int n = trackgen::DrivableNumber(o);
            if (dc <= 1 && dr <= 1) {
                EXPECT_TRUE(has(n)) << n;
                EXPECT_TRUE(has(trackgen::kFirstTextureSection + o)) << n;
                EXPECT_FALSE(has(n + 10)) << n;
                if (n == stacked->Section) {
                    EXPECT_TRUE(has(deck));
                }
            } else if (!has(n)) {
                EXPECT_EQ(has(n + 10), dc <= 3 && dr <= 3) << n;
                if (n == stacked->Section) {
                    EXPECT_EQ(has(deck), dc <= 3 && dr <= 3) << "the deck wherever its cell is seen";
                }
            }
        }
    }
    ChunkWriter w;
    trackgen::WriteRegionChunks(w, r);
    PrintCapture print;
    LoadedTrackChunks loaded(w);
    EXPECT_EQ(print.Get().find("refused"), std::string::npos) << print.Get();
    for (const trackw::VisibleDrivable &d : r.Visible.Drivables) {
        const DrivableScenerySection *s = TheVisibleSectionManager.FindDrivableSection(d.Section);
        ASSERT_NE(s, nullptr) << d.Section;
        EXPECT_EQ(s->NumVisibleSections, static_cast<int>(d.Visible.size())) << d.Section;
    }
}

// In split screen a player asks for the two-player number of every section
// it sees: the region carries each, the same bytes as the one-player
// section it stands for.
TEST(TrackGround, EverySectionASplitScreenPlayerAsksForIsInTheTable) {
    const Generated &g = Circuit();
    ASSERT_TRUE(g.Ok) << g.Error;
    const trackgen::Region &r = g.Region;
    std::set<int> asked;
    for (const trackw::VisibleDrivable &d : r.Visible.Drivables) {
        asked.insert(d.Section);
        asked.insert(d.Visible.begin(), d.Visible.end());
    }
    for (const trackw::Section &s : r.Sections)
        if (s.Number < 1000)
            asked.insert(s.Number);
    asked.insert({trackgen::kSharedTextures, trackgen::kEdgeGeometry, trackgen::kTerrain});
    int renumbered = 0;
    for (const int n : asked) {
        const int twoPlayer = Get2PlayerSectionNumber(n);
        SCOPED_TRACE(std::to_string(n) + " -> " + std::to_string(twoPlayer));
        const trackw::Section *one = SectionOf(r, n), *two = SectionOf(r, twoPlayer);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        if (twoPlayer == n)
            continue;
        ++renumbered;
        EXPECT_EQ(Get1PlayerSectionNumber(twoPlayer, "PSX2"), n);
        EXPECT_EQ(two->Checksum, one->Checksum);
        ASSERT_EQ(two->Size, one->Size);
        EXPECT_TRUE(std::equal(r.Stream.begin() + one->FileOffset,
                               r.Stream.begin() + one->FileOffset + one->Size,
                               r.Stream.begin() + two->FileOffset));
    }
    // Y0 to Y64, X0, and the remapped cells near and far (C3 to C5, D7, D8,
    // E2, E4 to E8: eleven).
    EXPECT_EQ(renumbered, 65 + 1 + 2 * 11);
    std::set<int> numbers;
    for (const trackw::Section &s : r.Sections)
        EXPECT_TRUE(numbers.insert(s.Number).second) << s.Number;
}
