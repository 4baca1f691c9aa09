// The body-sculpt zone outline drawn from writer-made highlight meshes,
// recorded quad by quad instead of drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Lumivex/RenderDataSupport.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/AutoSculpt.hpp"
#include "World/AutoSculptRender.hpp"
#include "World/CarRender.hpp"

namespace {

using Edge = SelectionSetSource::Edge;

unsigned int H(const std::string &s) {
    return bStringHash(s.c_str());
}

std::vector<ePoly> gQuads;
// Takes the place of the real drawing call. The quad is copied, so the record stays valid if the
// caller reuses its ePoly; the view is ignored, which lets Draw() pass null for it.
void Record(eView *, ePoly *quad, TextureInfo *) {
    gQuads.push_back(*quad);
}

// Points are row vectors here, so the offset sits in the fourth row.
bMatrix4 Translation(float x, float y) {
    return bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(x, y, 0, 1)};
}

// A morphable solid whose vertices, in strip order, are the given points
// (strips of at most 200 vertices).
SolidSource Points(const std::string &name, const std::vector<bVector2> &points) {
    SolidSource s = RenderData::Solid(name, {kDefaultTextureNameHash});
    s.Morphable = true;
    const StripSource shape = s.Strips[0];
    s.Strips.clear();
    for (size_t i = 0; i < points.size(); ++i) {
        // Splitting the points gives a solid of several strips: 301 points make strips of 200 and
        // 101. Edges still name a vertex by its place in the whole list, so index 250 means the
        // second strip's vertex 50.
        if (i % 200 == 0) {
            s.Strips.push_back(shape);
            s.Strips.back().Vertices.clear();
        }
        StripVertex v;
        v.x = points[i].x;
        v.y = points[i].y;
        s.Strips.back().Vertices.push_back(v);
    }
    return s;
}

// A highlight mesh: one selection set of the given edge lists.
SolidSource Highlight(const std::string &name, std::vector<std::vector<Edge>> lists,
                      std::vector<uint16_t> flags = {}) {
    SolidSource s = RenderData::Solid(name, {kDefaultTextureNameHash});
    SelectionSetSource set;
    // The set carries the hash of the mesh's own name, the same value Load() puts in the hash
    // table.
    set.Hash = H(name);
    set.EdgeLists = std::move(lists);
    // One flag per edge list, left empty for open outlines; the closed loop below passes 1.
    set.ListFlags = std::move(flags);
    s.SelectionSets.push_back(set);
    return s;
}

// Edge i joins vertex i to i + 1, so an open chain of 300 edges needs 301 points. A closed one
// returns to vertex 0 on its last edge: 260 edges use only 260 points.
std::vector<Edge> Chain(int edges, bool closed = false) {
    std::vector<Edge> out;
    for (int i = 0; i < edges; ++i) {
        Edge e;
        e.V0 = static_cast<uint16_t>(i);
        e.V1 = static_cast<uint16_t>(closed && i == edges - 1 ? 0 : i + 1);
        out.push_back(e);
    }
    return out;
}

SculptZoneID Z(int z) {
    return static_cast<SculptZoneID>(z);
}
// The cast also lets a test name a region number that has no enumerator.
AutoSculptRegionID R(int r) {
    return static_cast<AutoSculptRegionID>(r);
}

float Length(bVector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Holds one region's meshes and a renderer that reports to gQuads. The hash table, the highlight
// settings, the complex-target flags and the quad sink are all static, so whatever a test sets
// there has to be undone in TearDown() or it reaches the next test.
class AutoSculptRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        RenderData::StartRenderer();
        gQuads.clear();
        AutoSculptRender::sQuadSink = &Record;
        // Every attachment point starts at the origin, so recorded positions equal mesh positions
        // unless a test moves one.
        for (bMatrix4 &m : mInfo.mTireLocalWorldCopy)
            m = Translation(0, 0);
        for (bMatrix4 &m : mInfo.mExhaustLocalWorldCopy)
            m = Translation(0, 0);
        mInfo.mSpoilerLocalWorldCopy = mInfo.mRoofScoopLocalWorldCopy = Translation(0, 0);
    }
    void TearDown() override {
        // The renderer's models resolve to solids loaded by the bundle, so it goes before the
        // bundle.
        mRender.reset();
        mBundle.reset();
        AutoSculptRender::sQuadSink = mSavedSink;
        for (auto &row : AutoSculpt::mSolidHash)
            for (unsigned &h : row)
                h = 0;
        for (bool &c : AutoSculptMorphState::mComplexTarget)
            c = false;
        AutoSculpt::mHighlightEnabled = AutoSculpt::mHighlightRenderAllEnabled = false;
        AutoSculpt::SetHighlightSelection(RegionHoods, AutoSculptRegion::SculptZone0);
    }
    // Region r with a posed mesh, the position mesh (points) and highlight
    // meshes at model indices.
    void Load(int r, const std::vector<bVector2> &points,
              std::vector<std::pair<int, SolidSource>> highlights) {
        // Model 0 is the posed mesh, 1 the mesh whose vertices the edges refer to, and highlight
        // meshes start at 2, with zone z at model z + 2. An ASSERT in here leaves only this
        // function, not the test that called it.
        SolidListSource list;
        list.Solids.push_back(RenderData::Solid("POSED", {kDefaultTextureNameHash}));
        list.Solids.push_back(Points("POSITIONS", points));
        AutoSculpt::mSolidHash[r][0] = H("POSED");
        AutoSculpt::mSolidHash[r][1] = H("POSITIONS");
        for (auto &[k, solid] : highlights) {
            // The name is hashed before the solid is moved into the list, because a moved-from
            // string can't be relied on.
            AutoSculpt::mSolidHash[r][k] = H(solid.Name);
            list.Solids.push_back(std::move(solid));
        }
        mBundle = std::make_unique<RenderData::Bundle>(RenderData::SolidBytes(list));
        ASSERT_TRUE(mBundle->Load());
        mRender.reset(new AutoSculptRender);
        // Init() runs after the hash table is filled and the bundle is loaded; the last assertion
        // confirms that the position mesh was found.
        mRender->Init(&mInfo);
        ASSERT_TRUE(mRender->IsInitialized());
        ASSERT_NE(mRender->mModelList[r][1].GetSolid(), nullptr);
    }
    void Draw() { mRender->RenderHighlight(nullptr, &mMatrix, &mInfo); }
    // The screen x of a quad's first vertex, relative to the first quad's.
    float ScreenX(const ePoly &q) const { return q.Vertices[0].x; }

    std::unique_ptr<RenderData::Bundle> mBundle;
    std::unique_ptr<AutoSculptRender> mRender;
    CarRenderInfo mInfo;
    bMatrix4 mMatrix = Translation(0, 0);
    // Read when the fixture is constructed, before SetUp() installs the recorder, so this is the
    // sink that was there before the test.
    AutoSculptRender::QuadSink mSavedSink = AutoSculptRender::sQuadSink;
};

TEST_F(AutoSculptRenderTest, NothingIsDrawnWithTheHighlightOffButTheSettingsFollow) {
    // The edge runs from (0, 0) to (10, 0), so the outline's width shows in y and its length in x.
    Load(RegionSpoilers, {{0, 0}, {10, 0}}, {{2, Highlight("H_SPOILER", {Chain(1)})}});
    AutoSculpt::SetHighlightSelection(RegionSpoilers, AutoSculptRegion::SculptZone0);
    Draw();
    EXPECT_TRUE(gQuads.empty());
    // Drawing with the highlight off still copies the selection into the renderer; only the quads
    // are held back.
    EXPECT_EQ(mRender->mHighlightRegion, RegionSpoilers);
    EXPECT_FALSE(mRender->mHighlightEnabled);
    AutoSculpt::mHighlightEnabled = true;
    Draw();
    ASSERT_EQ(gQuads.size(), 1u) << "one edge: one quad";
    // The quad: a strip 5 wide along the edge, with the depth bias.
    const ePoly &q = gQuads[0];
    // Vertices 0 and 1 lie on either side of the edge at its start, and vertex 2 is at its far
    // end.
    EXPECT_NEAR(std::fabs(q.Vertices[0].y - q.Vertices[1].y), 5.0f, 0.01f);
    EXPECT_NEAR(std::fabs(q.Vertices[0].x - q.Vertices[2].x), 10.0f, 0.01f);
    EXPECT_FLOAT_EQ(q.Vertices[0].z, AutoSculptRender::kDepthBias);
    EXPECT_EQ(q.Colours[0][0], 255);
    EXPECT_EQ(q.UVs[2][0], 1.0f);
    // No model for the zone: nothing.
    AutoSculpt::SetHighlightSelection(RegionSpoilers, AutoSculptRegion::SculptZone1);
    gQuads.clear();
    Draw();
    EXPECT_TRUE(gQuads.empty());
    AutoSculpt::SetHighlightSelection(R(41), AutoSculptRegion::SculptZone0);
}

TEST_F(AutoSculptRenderTest, AFrontRimIsOutlinedAtEachWheel) {
    // Zone 3 uses model 5. The single edge is drawn once with each of the four tire matrices, set
    // 100 apart.
    Load(RegionRimsFront, {{0, 0}, {1, 0}}, {{5, Highlight("H_RIM", {Chain(1)})}});
    for (int i = 0; i < 4; ++i)
        mInfo.mTireLocalWorldCopy[i] = Translation(100.0f * static_cast<float>(i), 0);
    AutoSculpt::mHighlightEnabled = true;
    AutoSculpt::SetHighlightSelection(RegionRimsFront, AutoSculptRegion::SculptZone3);
    Draw();
    ASSERT_EQ(gQuads.size(), 4u);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(ScreenX(gQuads[i]) - ScreenX(gQuads[0]), 100.0f * static_cast<float>(i), 0.01f);
}

// The outline is 5 wide, so the offset at a joint is 2.5 / sin(half the angle between the edges).
// Straight on gives 2.5 and a right angle 3.54. The very sharp case spans about 0.01 radians and
// would give some 500, so the cap of 10 applies.
TEST_F(AutoSculptRenderTest, MitresKeepTheWidthUpToTheirCap) {
    const struct {
        const char *name;
        bVector2 u, w;
        float length;
    } cases[] = {
        {"straight on", {1, 0}, {-1, 0}, 2.5f},
        {"right angle", {1, 0}, {0, 1}, 2.5f / std::sin(3.14159265f / 4)},
        {"very sharp", {1, 0}, {0.99995f, 0.0099999f}, 10.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bVector2 u = c.u, w = c.w, out;
        AutoSculptRender::CalcBisector(out, u, w);
        EXPECT_NEAR(Length(out), c.length, 0.01f);
        // Half way between the edges (perpendicular for a straight joint).
        const float along = (out.x * u.x + out.y * u.y) - (out.x * w.x + out.y * w.y);
        EXPECT_NEAR(along, 0.0f, 0.02f * c.length);
    }
}

// Normally only the selected zone's mesh is drawn, one edge and so one quad. With render-all on,
// the selected zone no longer matters and all ten meshes are drawn.
TEST_F(AutoSculptRenderTest, HoodsWithRenderAllDrawEveryZonesMesh) {
    std::vector<std::pair<int, SolidSource>> meshes;
    for (int k = 2; k < 12; ++k)
        meshes.push_back({k, Highlight("H_HOOD" + std::to_string(k), {Chain(1)})});
    Load(RegionHoods, {{0, 0}, {4, 0}}, std::move(meshes));
    AutoSculpt::mHighlightEnabled = true;
    AutoSculpt::SetHighlightSelection(RegionHoods, AutoSculptRegion::SculptZone4);
    Draw();
    EXPECT_EQ(gQuads.size(), 1u);
    AutoSculpt::mHighlightRenderAllEnabled = true;
    gQuads.clear();
    Draw();
    EXPECT_EQ(gQuads.size(), 10u) << "models 2 to 11";
}

TEST_F(AutoSculptRenderTest, LongOutlinesAreDrawnWholeAndBadEdgesSkipped) {
    std::vector<bVector2> points;
    // The points zigzag between y = 0 and y = 10, so the joints really bend and each needs its own
    // mitre.
    for (int i = 0; i <= 300; ++i)
        points.push_back(bVector2(10.0f * static_cast<float>(i), i % 2 ? 10.0f : 0.0f));
    std::vector<Edge> bad = Chain(1);
    // Vertex 9999 lies past the 301 points. An edge that names it must be left out without reading
    // the vertex.
    bad[0].V1 = 9999;
    std::vector<Edge> chainWithBad = Chain(3);
    chainWithBad[1].V0 = 9999;
    Load(RegionRoofScoops, points,
         {{2, Highlight("H_OPEN", {Chain(300)})},
          {3, Highlight("H_LOOP", {Chain(260, true)}, {1})},
          {4, Highlight("H_BAD", {bad})},
          {5, Highlight("H_GAP", {chainWithBad})}});
    AutoSculpt::mHighlightEnabled = true;
    const struct {
        int zone;
        size_t quads;
    } cases[] = {
        {0, (2 * 300 + 6 - 2) / 2}, // 4 + 2 x 299 + 4 points in one strip
        {1, 2 * 261 / 2 - 1},       // a pair at each of 261 joints
        {2, 0},                     // its only edge is skipped
        {3, (4 + 0 + 4 - 2) / 2},   // both joints touch the bad edge
    };
    // A strip of n points gives n / 2 - 1 quads. The open outline has 4 + 598 + 4 = 606 points and
    // so 302 quads; the loop has 261 pairs and so 260, its first joint being repeated to close it.
    // The gap case keeps only its two ends, 8 points and 3 quads.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        gQuads.clear();
        AutoSculpt::SetHighlightSelection(RegionRoofScoops, Z(c.zone));
        Draw();
        ASSERT_EQ(gQuads.size(), c.quads);
        // Each quad starts where the one before ended: the strip is whole
        // across the pieces it is drawn in.
        for (size_t i = 1; i < gQuads.size(); ++i) {
            // A quad's vertices run round its border, so its start pair 0, 1 meets the previous
            // quad's end pair as 3, 2. Exact equality is right because both quads take the same
            // strip point.
            EXPECT_EQ(gQuads[i].Vertices[0].x, gQuads[i - 1].Vertices[3].x) << i;
            EXPECT_EQ(gQuads[i].Vertices[1].y, gQuads[i - 1].Vertices[2].y) << i;
        }
        if (!gQuads.empty()) {
            // Roof scoops use a smaller depth bias than the spoiler outline, which has the full
            // kDepthBias.
            EXPECT_FLOAT_EQ(gQuads[0].Vertices[0].z, AutoSculptRender::kDepthBias * 0.32f);
        }
    }
}

} // namespace
