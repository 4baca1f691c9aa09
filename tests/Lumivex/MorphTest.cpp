// Solids shaped by morph targets, their position markers, and normals
// smoothed across the seams of separate solids.
#include "tests/Lumivex/RenderDataSupport.hpp"

#include "Lumivex/eStripDataE.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace RenderData;

namespace {

unsigned int H(const char *name) {
    return bStringHash(name);
}

// A quad of morph vertices, moved by dx and with its texture coordinates
// moved by du; its normals lean by dn.
SolidSource Shape(const char *name, float dx, float du, float dn) {
    SolidSource s = Solid(name, {kDefaultTextureNameHash});
    s.Morphable = true;
    for (StripVertex &v : s.Strips[0].Vertices) {
        v.x += dx;
        v.s += du;
        v.nx = dn;
        v.nz = 1.0f;
    }
    return s;
}

// The rotation part is the identity and the position sits in the fourth row, which is why the
// tests read a marker's place back from Matrix.v3.
PositionMarkerSource Marker(unsigned int hash, float x, float y, float z) {
    PositionMarkerSource m;
    m.NameHash = hash;
    m.Matrix =
        bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(x, y, z, 1)};
    return m;
}

class MorphTest : public ::testing::Test {
protected:
    void SetUp() override { StartRenderer(); }

    // Reads from the solid's strip data, so it shows what PoseMorph wrote there rather than what
    // the morph vertices hold. It looks at strip entry 0 only.
    static float X(eSolid *solid, int v) {
        eSolidPlatInfo *info = solid->GetPlatInfo();
        float *x, *y, *z;
        eStripDataE(info->GetStripData(info->GetStrip(0))).GetElementXYZ(v, &x, &y, &z);
        return *x;
    }
};

// Each expected value follows source + blend * (target - source), with the first morph target as
// the source.
TEST_F(MorphTest, BlendsOfTheTargetsShapeTheSolidAndItsMarkers) {
    SolidListSource list;
    list.Solids.push_back(Shape("SRC", 0, 0, 0));
    list.Solids.push_back(Shape("TALL", 2.0f, 0, 0));
    list.Solids.push_back(Shape("WIDE", 0, 0.5f, 0.5f));
    SolidSource body = Shape("BODY", 0, 0, 0);
    // The order matters: entry 0 is the reference shape, and entry i answers to GetMorphTarget(i)
    // and to markers whose name ends in _T and that number. The last name belongs to no solid in
    // the bundle, so its entry keeps a null target.
    body.MorphTargets = {H("SRC"), H("TALL"), H("WIDE"), H("NOT_LOADED")};
    body.Markers.push_back(Marker(H("ATTACH"), 0, 0, 0));
    list.Solids.push_back(body);
    // The markers that follow: the source's and the targets' suffixed ones.
    list.Solids[0].Markers.push_back(Marker(H("ATTACH_T0"), 1, 2, 3));
    list.Solids[1].Markers.push_back(Marker(H("ATTACH_T1"), 5, 2, 3));
    list.Solids[2].Markers.push_back(Marker(H("ATTACH_T2"), 1, 2, 3));
    list.Solids[2].Markers.push_back(Marker(H("ATTACH_T1"), 9, 9, 9)); // another entry's suffix
    Bundle b(SolidBytes(list));
    ASSERT_TRUE(b.Load());
    eSolid *solid = eFindSolid(H("BODY"));
    eSolid *src = eFindSolid(H("SRC"));
    ASSERT_NE(solid, nullptr);
    // The target names are resolved to solids here, so the bundle has to be loaded first.
    solid->InitMorph();
    EXPECT_TRUE(solid->Flags & ESOLID_MORPH_INITIALIZED);
    EXPECT_EQ(solid->GetMorphTarget(0)->mTarget.get(), src);
    EXPECT_EQ(solid->GetMorphTarget(3)->mTarget.get(), nullptr);
    EXPECT_EQ(eMorphMarkerHash(H("ATTACH"), 2), H("ATTACH_T2"));

    {
        SCOPED_TRACE("all blends 0: the source as it is");
        solid->GetMorphTarget(3)->mBlendAmnt = 1.0f; // not loaded: no effect
        solid->PoseMorph();
        for (int v = 0; v < 4; ++v) {
            eMorphVertex a{}, m{};
            ASSERT_TRUE(src->ReadMorphVertex(a, 0, v));
            ASSERT_TRUE(src->ReadMorphedVertex(m, 0, v));
            // Comparing bytes asks for exact equality in position, texture coordinates, normal and
            // tangent alike, so zero blends may not introduce even a rounding difference.
            EXPECT_EQ(std::memcmp(&a, &m, sizeof(a)), 0);
            EXPECT_FLOAT_EQ(X(solid, v), a.position[0]);
        }
        solid->PosePositionMarkers();
        const ePositionMarker *p = solid->GetPostionMarker(H("ATTACH"));
        // The body's own marker stands at the origin; the pose replaces that with the source's
        // ATTACH_T0 at (1, 2, 3).
        EXPECT_FLOAT_EQ(p->Matrix.v3.x, 1.0f);
        EXPECT_FLOAT_EQ(p->Matrix.v3.y, 2.0f);
    }
    {
        SCOPED_TRACE("half of the tall target");
        // TALL lies 2.0 further along x than SRC, so a blend of 0.5 moves each vertex by 1.0.
        // Entry 3 still has its blend of 1.0 from the block above and must still add nothing.
        solid->GetMorphTarget(1)->mBlendAmnt = 0.5f;
        solid->PoseMorph();
        eMorphVertex a{}, m{};
        src->ReadMorphVertex(a, 0, 0);
        src->ReadMorphedVertex(m, 0, 0);
        EXPECT_FLOAT_EQ(m.position[0], a.position[0] + 1.0f);
        EXPECT_FLOAT_EQ(X(solid, 0), a.position[0] + 1.0f);
        solid->PosePositionMarkers();
        // ATTACH_T0 has x = 1 and ATTACH_T1 has x = 5, so half way is 1 + 0.5 * (5 - 1) = 3.
        EXPECT_FLOAT_EQ(solid->GetPostionMarker(H("ATTACH"))->Matrix.v3.x, 3.0f);
    }
    solid->DeInitMorph();
    EXPECT_FALSE(solid->Flags & ESOLID_MORPH_INITIALIZED);
    EXPECT_FALSE(solid->mMorphTargetList);
}

// A strip of 40 vertices is written as two entries sharing two vertices;
// morphs and smoothing still address the solid's own 40 vertices.
TEST_F(MorphTest, TheEntriesOfASplitStripFollowTheSolidsVertices) {
    auto long_shape = [](const char *name, float dx) {
        SolidSource s = Solid(name, {kDefaultTextureNameHash});
        s.Morphable = true;
        s.Strips[0].Vertices.clear();
        for (int k = 0; k < 40; ++k) {
            StripVertex v;
            // x alternates between 0 and 1 while y equals the vertex number, so a y read back
            // later tells which solid vertex an entry's element came from.
            v.x = float(k % 2) + dx;
            v.y = float(k);
            v.s = float(k) / 64.0f;
            v.nz = 1.0f;
            s.Strips[0].Vertices.push_back(v);
        }
        return s;
    };
    const unsigned int seam = 0x1000, inner = 0x2000;
    SolidListSource list;
    list.Solids.push_back(long_shape("LSRC", 0));
    list.Solids.push_back(long_shape("LTALL", 2.0f));
    SolidSource body = long_shape("LBODY", 0);
    body.MorphTargets = {H("LSRC"), H("LTALL")};
    // Vertex 31 is in both entries (the first's 31st, the second's 1st);
    // vertex 35 only in the second (its 5th).
    body.SmoothVertices = {{seam, 1, 127, 0, 0}, {inner, 1, 0, 127, 0}};
    // The second field is a mask of smoothing groups, here bit 1 for group 1, and the third
    // carries the vertex number in its upper 16 bits. The number counts the solid's own vertices,
    // not those of an entry.
    body.SmoothVertexPlats = {{seam, 1u << 1, 31u << 16}, {inner, 1u << 1, 35u << 16}};
    list.Solids.push_back(body);
    Bundle b(SolidBytes(list));
    ASSERT_TRUE(b.Load());
    eSolid *solid = eFindSolid(H("LBODY"));
    eSolid *src = eFindSolid(H("LSRC"));
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(src, nullptr);
    eSolidPlatInfo *info = solid->GetPlatInfo();
    ASSERT_EQ(info->NumStrips, 2);
    ASSERT_EQ(info->GetStrip(0)->NumVerts, 32);
    // 32 + 10 is 42, two more than the solid has, because vertices 30 and 31 are stored in both
    // entries.
    ASSERT_EQ(info->GetStrip(1)->NumVerts, 10);
    EXPECT_EQ(src->GetMorphVertexNum(0), 40);
    eMorphVertex last{};
    EXPECT_TRUE(src->ReadMorphVertex(last, 0, 39));
    EXPECT_FLOAT_EQ(last.position[1], 39.0f);
    // 39 is the last valid index; reading one past it has to fail instead of running into other
    // data.
    EXPECT_FALSE(src->ReadMorphVertex(last, 0, 40));

    solid->InitMorph();
    ASSERT_TRUE(solid->Flags & ESOLID_MORPH_INITIALIZED);
    solid->GetMorphTarget(1)->mBlendAmnt = 0.5f;
    solid->PoseMorph();
    // Every vertex of both entries is its solid vertex moved half way.
    auto xyz = [info](int entry, int v) {
        float *x, *y, *z;
        eStripDataE(info->GetStripData(info->GetStrip(entry))).GetElementXYZ(v, &x, &y, &z);
        return std::array<float, 3>{*x, *y, *z};
    };
    for (int entry = 0; entry < 2; ++entry)
        for (int v = 0; v < info->GetStrip(entry)->NumVerts; ++v) {
            // Each entry starts 32 - 2 = 30 vertices after the one before it. Element 5 of entry 1
            // is therefore vertex 35, expected at x = 1 + 1 = 2 and y = 35.
            const int k = entry * 30 + v;
            SCOPED_TRACE(k);
            const std::array<float, 3> p = xyz(entry, v);
            EXPECT_FLOAT_EQ(p[0], float(k % 2) + 1.0f);
            EXPECT_FLOAT_EQ(p[1], float(k));
        }
    solid->DeInitMorph();

    // Normals are stored as signed bytes, with 127 standing for 1.0; they are widened to int so
    // that a failed comparison prints numbers, not characters.
    auto normal = [info](int entry, int v) {
        signed char *x, *y, *z;
        eStripDataE(info->GetStripData(info->GetStrip(entry))).GetElementNORM(v, &x, &y, &z);
        return std::array<int, 3>{*x, *y, *z};
    };
    unsigned int hashes[] = {H("LBODY")};
    EXPECT_EQ(eSmoothNormals(hashes, 1u), 1);
    // With one solid in the call, each hash has a single normal to gather, so it comes out
    // unchanged. Both stored copies of vertex 31 must receive it, or the strip would be lit
    // differently where its entries meet.
    EXPECT_EQ(normal(0, 31), (std::array<int, 3>{127, 0, 0}));
    EXPECT_EQ(normal(1, 1), (std::array<int, 3>{127, 0, 0}));
    EXPECT_EQ(normal(1, 5), (std::array<int, 3>{0, 127, 0}));
    EXPECT_EQ(normal(0, 30), (std::array<int, 3>{0, 0, 127})); // named by neither
}

TEST_F(MorphTest, AVertexBlendTakesOnlyWhatItsMeshHolds) {
    const eMorphVertex a{{0, 0, 0}, {0, 0}, {0, 0, 1}, {1, 0, 0, 1}};
    const eMorphVertex c{{2, 4, 6}, {1, 1}, {1, 0, 0}, {0, 1, 0, 0}};
    struct Case {
        int Desc;
        float Position, Uv, Normal, Tangent; // x of each after a half blend
    };
    // The normal and tangent flags count only together with the position flag: the second row sets
    // both without it and still expects the reference's values. The last row blends all four
    // fields.
    const Case cases[] = {
        {MORPHVERTEXDESC_HASUV, 0, 0.5f, 0, 1},
        {MORPHVERTEXDESC_HASUV | MORPHVERTEXDESC_HASNORMAL | MORPHVERTEXDESC_HASTANGENT, 0, 0.5f, 0, 1},
        {MORPHVERTEXDESC_HASPOSITION | MORPHVERTEXDESC_HASNORMAL, 1, 0, 0.5f, 1},
        {15, 1, 0.5f, 0.5f, 0.5f},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Desc);
        // Starting from the reference means a field the blend leaves alone still reads as a's.
        eMorphVertex out = a;
        bool moved = false;
        eMorphBlendVertex(k.Desc, a, c, 0.5f, out, moved);
        EXPECT_EQ(moved, (k.Desc & MORPHVERTEXDESC_HASPOSITION) != 0);
        EXPECT_FLOAT_EQ(out.position[0], k.Position);
        EXPECT_FLOAT_EQ(out.uv[0], k.Uv);
        EXPECT_FLOAT_EQ(out.normal[0], k.Normal);
        EXPECT_FLOAT_EQ(out.tangent[0], k.Tangent);
        EXPECT_FLOAT_EQ(out.tangent[3], 1.0f); // w keeps the reference's
    }
}

TEST_F(MorphTest, SeamVerticesOfTwoSolidsGetOneNormal) {
    const unsigned int seam = 0x1000;
    SolidSource left = Solid("LEFT", {kDefaultTextureNameHash});
    left.SmoothVertices = {{seam, 1, 127, 0, 0}, {seam, 2, 0, 0, 127}, {0x2000, 1, 0, 127, 0}};
    // Vertex 0 takes part through the seam hash and group 1. The 0x3000 entry names vertex 1 but
    // has no normal under that hash, and the 0x2000 normal above has no vertex.
    left.SmoothVertexPlats = {{seam, 1u << 1, 0}, {0x3000, 1u << 1, 1u << 16}};
    SolidSource right = Solid("RIGHT", {kDefaultTextureNameHash});
    right.SmoothVertices = {{seam, 1, 0, 127, 0}};
    // One vertex may belong to several groups; bit 3 finds no normal in either solid and adds
    // nothing.
    right.SmoothVertexPlats = {{seam, (1u << 1) | (1u << 3), 2u << 16}};
    SolidListSource list;
    list.Solids = {left, right};
    Bundle b(SolidBytes(list));
    ASSERT_TRUE(b.Load());
    eSolid *solids[] = {eFindSolid(H("LEFT")), eFindSolid(H("RIGHT")), nullptr};
    auto normal = [](eSolid *s, int v, int axis) {
        eSolidPlatInfo *info = s->GetPlatInfo();
        signed char *x, *y, *z;
        eStripDataE(info->GetStripData(info->GetStrip(0))).GetElementNORM(v, &x, &y, &z);
        return axis == 0 ? *x : axis == 1 ? *y : *z;
    };
    // Taken before any smoothing, to compare with afterwards.
    const signed char untouched = normal(solids[0], 1, 2);
    // The typed null selects the overload that takes solids. A null array or a negative count
    // returns 0, while a count of zero is a valid call with nothing to do.
    EXPECT_EQ(eSmoothNormals(static_cast<eSolid **>(nullptr), 2), 0);
    EXPECT_EQ(eSmoothNormals(solids, -1), 0);
    EXPECT_EQ(eSmoothNormals(solids, 0), 1);
    // The count includes the null third element, which has to be skipped without failing the call.
    EXPECT_EQ(eSmoothNormals(solids, 3), 1);
    // Group 2 of the left solid is not in either mask: (1,0,0) and (0,1,0) only.
    for (int axis = 0; axis < 2; ++axis) {
        // (1,0,0) + (0,1,0) normalised gives 0.707 on each axis, about 89.8 of 127; the tolerance
        // allows for rounding to a byte. The two solids must then agree exactly.
        EXPECT_NEAR(normal(solids[0], 0, axis), 127 * std::sqrt(0.5f), 1.5f);
        EXPECT_EQ(normal(solids[0], 0, axis), normal(solids[1], 2, axis));
    }
    // Had group 2's (0,0,1) been gathered too, z would be about 73.
    EXPECT_EQ(normal(solids[0], 0, 2), 0);
    EXPECT_EQ(normal(solids[0], 1, 2), untouched); // its hash is in no table
    unsigned int hashes[] = {H("RIGHT"), H("NOT_LOADED")};
    // A hash with no loaded solid is passed over and the call still succeeds.
    EXPECT_EQ(eSmoothNormals(hashes, 2u), 1);
    EXPECT_EQ(normal(solids[1], 2, 0), 0);
    // Alone, the right solid returns to its own (0,127,0), although the last call left about 90 on
    // two axes. Smoothing starts from the SmoothVertices normals, not from the strip's current
    // ones, so repeated calls do not build up.
    EXPECT_EQ(normal(solids[1], 2, 1), 127);
    EXPECT_EQ(eSmoothNormals(static_cast<unsigned int *>(nullptr), 1u), 0);
}

} // namespace
