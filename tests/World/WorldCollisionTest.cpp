// The static world: records, grid cells, colliders, ground positions and the
// height and hit queries, on writer-made worlds loaded through the chunk
// loaders; damaged chunks are refused whole.

#include <gtest/gtest.h>

#include <cstring>

#include "Physics/dynamics/DynamicsCollision.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bMemory.hpp"
#include "NokraMemory/PoolTestSupport.hpp"
#include "Support/UGroup.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WGrid.hpp"
#include "World/common/WWorldMath.hpp"
#include "World/common/WWorldPos.hpp"
#include "eventsys/EventSequenceLoader.hpp"

namespace {

// Builds worlds from text or from the sample track, loads them through the chunk loaders and
// checks what grid lookups, colliders, height queries and segment hits give. A WorldDescription
// becomes a LoadedWorld, whose chunks are taken by index: in the small worlds 0 is the map, 1 the
// island and 2 the section's pack. Queries read global state (WWorld::fgWorld, WGridMaker,
// WCollisionAssets), so a test that unloads a chunk has to mind what is loaded when it goes on.
// The damage tests find a record in a probe image, change those bytes in a copy, and expect the
// loader to return 1 while nothing of the chunk is used.
WorldDescription WorldFromText(const std::string &text) {
    std::string error;
    WorldDescription w = ::WorldFromText(text, error);
    EXPECT_EQ(error, "");
    return w;
}

WorldDescription SampleTrackWorld() {
    // getenv gives null when the variable is not set; the working directory is used then.
    const char *dir = std::getenv("TW_SOURCE_DIR");
    std::string error;
    // The :: is needed: inside this namespace the plain name finds the function being defined,
    // which hides the one from the support header.
    WorldDescription w = ::SampleTrackWorld(dir ? dir : ".", error);
    EXPECT_EQ(error, "");
    return w;
}

// A 40 x 40 grid of edge 10 from (0, 0), flat ground at y 0 over all of it.
const char *kFlat = R"(grid 0 0 10 40 40
island 0 0 0 40 40
section 0
instance 200 0 200
surface asphalt
strip 0 0 -200 0 -200  -200 0 200  200 0 -200  200 0 200
)";

TEST(WorldRecords, Examples) {
    // An upright instance with translation (1, 2, 3) stands at y -2.
    WCollisionInstance inst{};
    inst.fInvMatRow0Width = UMath::Vector4(1, 0, 0, 1);
    inst.fInvMatRow2Length = UMath::Vector4(0, 0, 1, 1);
    // The instance stores the inverse transform, world to local, so its place is the translation
    // negated: with unturned rows (1, 2, 3) gives -1 in x and -2 in y.
    inst.fInvPosRadius = UMath::Vector4(1, 2, 3, 1);
    UMath::Vector3 p;
    inst.CalcPosition(p);
    EXPECT_EQ(p.y, -2.0f);
    EXPECT_EQ(p.x, -1.0f);

    // A packed vertex (128, -64, 0) lies at the sphere centre + (1, -0.5, 0).
    alignas(8) WCollisionPackedVert verts[3] = {{0, 0, 0, 3}, {0, 0, 0, 1}, {128, -64, 0, 0}};
    WCollisionStripSphere sp{{5, 6, 7}, 16, 0};
    UMath::Vector4 v;
    // The strip is read straight from the packed vertices, so the array's address serves as the
    // strip. Index 2 takes the third entry, in steps of 1/128: 5 + 128 / 128 = 6 and 6 - 64 / 128
    // = 5.5.
    reinterpret_cast<const WCollisionStrip *>(verts)->Decode(sp, 2, v);
    EXPECT_EQ(v.x, 6.0f);
    EXPECT_EQ(v.y, 5.5f);
    EXPECT_EQ(v.z, 7.0f);

    // An upright box of half dimensions (1, 2, 3) with its base at the origin.
    WCollisionObject box{};
    box.fDimensions = UMath::Vector4(1, 2, 3, 1);
    box.fMat = UMath::Matrix4::kIdentity;
    Dynamics::Collision::Geometry g;
    // Starts at 9 so that the 0 checked below can only have been written by the call.
    UMath::Vector3 vel(9, 9, 9);
    WCollisionMgr::BuildGeomFromWorldObb(box, 0.016f, g, vel);
    EXPECT_EQ(g.mPosition.x, 0.0f);
    // The object's matrix marks the middle of its base, while the geometry wants the centre: 0 +
    // half height 2 = 2.
    EXPECT_EQ(g.mPosition.y, 2.0f);
    EXPECT_EQ(g.mPosition.z, 0.0f);
    EXPECT_EQ(g.mDimension.z, 3.0f);
    EXPECT_EQ(vel.x, 0.0f);
}

TEST(WorldRecords, StripsGiveTheirTrianglesInWorldPlace) {
    // Five vertices make three triangles; the instance is turned a quarter turn.
    LoadedWorld world(WorldFromText(R"(grid 0 0 10 40 40
island 0 0 0 40 40
section 0
instance 100 0 100 yaw 0.25
surface asphalt
strip 0 0 0 0 0  0 0 4  4 0 0  4 0 4  8 0 0
)"));
    WCollisionInstanceCacheList list;
    WCollisionMgr(0).GetInstanceList(list, UMath::Vector3(100, 0, 100), 20.0f, true);
    ASSERT_EQ(list.size(), 1u);
    WCollisionTriList tris;
    WCollisionMgr(0).GetTriList(list, UMath::Vector3(100, 0, 100), 20.0f, tris);
    // Every vertex after the second closes one more triangle, so five vertices give 5 - 2 = 3.
    EXPECT_EQ(tris.NumTris(), 3u);
    // Local (8, 0, 0) turned a quarter turn about y lands at world (100, 0, 92).
    const WCollisionTri &last = (*tris[0])[2];
    // The third triangle ends in the fifth vertex, so fPt2 is the local (8, 0, 0). The sense of
    // the turn shows in z: 100 - 8 = 92, where the opposite turn would give 108.
    EXPECT_NEAR(last.fPt2.x, 100.0f, 0.01f);
    EXPECT_NEAR(last.fPt2.z, 92.0f, 0.01f);
}

TEST(WorldGrid, Cells) {
    WGrid grid(UMath::Vector4(0, 0, 0, 0), 40, 40, 10.0f, nullptr);
    struct Case {
        const char *what;
        UMath::Vector4 a, b;
        std::vector<unsigned> cells;
    };
    std::vector<unsigned> wide;
    for (unsigned c = 3; c <= 23; ++c)
        wide.push_back(c);
    // A cell's number is row * 40 + column, with x giving the column and z the row. The point (25,
    // 37) lies in column 2, row 3: 3 * 40 + 2 = 122. Boxes beyond the grid are pulled to its
    // border: x -5 gives column 0 and x 405 gives column 39.
    const std::vector<Case> cases = {
        {"a point", {25, 0, 37, 0}, {25, 0, 37, 0}, {122}},
        {"columns 3-30, rows 0-2", {35, 0, 5, 0}, {305, 0, 25, 0}, {3, 43, 83}},
        {"columns 3-23", {35, 0, 5, 0}, {235, 0, 5, 0}, wide},
        {"left of the grid", {-5, 0, 5, 0}, {-5, 0, 5, 0}, {0}},
        {"beyond the last column", {405, 0, 5, 0}, {405, 0, 5, 0}, {39}},
    };
    for (const Case &c : cases) {
        WGridNodeIndList out;
        const UMath::Vector4 box[2] = {c.a, c.b};
        grid.FindNodesBox(box, out);
        EXPECT_EQ(std::vector<unsigned>(out.begin(), out.end()), c.cells) << c.what;
    }
    WGridNodeIndList pt;
    grid.FindNodes(UMath::Vector3(25, 0, 37), 0.0f, pt);
    EXPECT_EQ(std::vector<unsigned>(pt.begin(), pt.end()), std::vector<unsigned>{122});
    // A segment over more than 100 cells gives the cells near its start.
    WGrid big(UMath::Vector4(0, 0, 0, 0), 200, 200, 1.0f, nullptr);
    const UMath::Vector4 seg[2] = {UMath::Vector4(5.5f, 0, 5.5f, 1), UMath::Vector4(150.5f, 0, 120.5f, 1)};
    WGridNodeIndList walk;
    big.FindNodes(seg, walk);
    WGridNodeIndList nearStart;
    // The radius of 1 around 5.5 reaches from 4.5 to 6.5, which is cells 4, 5 and 6 both ways: 3 *
    // 3 = 9.
    big.FindNodes(UMath::Vector3(5.5f, 0, 5.5f), 1.0f, nearStart);
    EXPECT_EQ(nearStart.size(), 9u);
    EXPECT_EQ(std::vector<unsigned>(walk.begin(), walk.end()),
              std::vector<unsigned>(nearStart.begin(), nearStart.end()));
    // A short one gives its start and end cells.
    const UMath::Vector4 shortSeg[2] = {UMath::Vector4(9, 0, 9, 1), UMath::Vector4(11, 0, 11, 1)};
    WGridNodeIndList two;
    grid.FindNodes(shortSeg, two);
    // The segment runs from row 0, column 0 to row 1, column 1, which is 1 * 40 + 1 = 41. Cells 1
    // and 40, which share the corner it crosses, are not listed.
    EXPECT_EQ(std::vector<unsigned>(two.begin(), two.end()), (std::vector<unsigned>{0, 41}));
    // A segment wholly outside gives nothing.
    const UMath::Vector4 away[2] = {UMath::Vector4(-50, 0, -50, 1), UMath::Vector4(-20, 0, -60, 1)};
    WGridNodeIndList none;
    grid.FindNodes(away, none);
    // Unlike the box to the left of the grid above, a segment outside is not pulled to the border
    // cells.
    EXPECT_TRUE(none.empty());
}

TEST(WorldCollider, PredictiveSizing) {
    LoadedWorld world(WorldFromText(kFlat));
    struct Case {
        float prev, r;
        float radius, ahead;
    };
    // The expected radius is 1.1 * r plus the distance looked ahead: 2.2 + 3 = 5.2, then 2.2 and
    // 11. Only the first case looks ahead, by three times the step of 1; the jump of 7 and the
    // step of 4.9 with a radius of 10 are taken as they are.
    const std::vector<Case> cases = {
        {1.0f, 2.0f, 5.2f, 3.0f}, {7.0f, 2.0f, 2.2f, 0.0f}, {4.9f, 10.0f, 11.0f, 0.0f}};
    for (const Case &c : cases) {
        WCollider *col = WCollider::Create(0, WCollider::kColliderShape_Cylinder, WCollider::kAll, 0);
        ASSERT_NE(col, nullptr);
        // The first refresh only gives the collider a place to have moved from. The second, c.prev
        // further along x, is the one measured.
        col->Refresh(UMath::Vector3(100, 0, 100), c.r, true);
        const UMath::Vector3 pt(100 + c.prev, 0, 100);
        col->Refresh(pt, c.r, true);
        EXPECT_NEAR(col->fRadius, c.radius, 1e-4f) << c.prev;
        EXPECT_NEAR(col->fPosition.x, pt.x + c.ahead, 1e-4f) << c.prev;
        EXPECT_FALSE(col->GetTriList().empty());
        // A refresh inside the region rebuilds only the objects.
        const WCollisionTriBlock *block = col->GetTriList()[0];
        // A tenth of the radius still fits the region built before: in the first case the point is
        // 3 from the centre and 3 + 0.2 is less than 5.2. The same block pointer afterwards shows
        // that the triangles were kept.
        col->Refresh(pt, c.r * 0.1f, true);
        ASSERT_FALSE(col->GetTriList().empty());
        EXPECT_EQ(col->GetTriList()[0], block);
        WCollider::Destroy(col);
    }
    // Destroying null is allowed and does nothing.
    WCollider::Destroy(nullptr);
    // Shared by world ID.
    WCollider *a = WCollider::Create(7, WCollider::kColliderShape_Sphere, WCollider::kAll, 0);
    EXPECT_EQ(WCollider::Create(7, WCollider::kColliderShape_Cylinder, 0, 0), a);
    // The second Create gave back the first collider and took another reference, although it asked
    // for a different shape. Each Create therefore needs its own Destroy: the first one below
    // leaves the collider in place and the second removes it.
    EXPECT_EQ(a->fRefCount, 2u);
    WCollider::Destroy(a);
    EXPECT_EQ(WCollider::Get(7), a);
    WCollider::Destroy(a);
    EXPECT_EQ(WCollider::Get(7), nullptr);
}

TEST(WorldCollider, AFullTableRefusesTheNext) {
    std::vector<WCollider *> all;
    // Colliders of world ID 0 are not shared, and this loop depends on it: with sharing the count
    // would stay at one and never reach 256.
    while (WCollider::Count() < 256)
        all.push_back(WCollider::Create(0, WCollider::kColliderShape_Sphere, WCollider::kAll, 0));
    EXPECT_EQ(WCollider::Create(0, WCollider::kColliderShape_Sphere, WCollider::kAll, 0), nullptr);
    for (WCollider *c : all)
        WCollider::Destroy(c);
}

// The sample track's grass lies 5 cm under its roads.
constexpr float kGrass = -0.05f;

// Loads the sample track afresh for each test, since gtest makes a new fixture object every time.
// A test may unload or move chunks without the next one seeing it.
class SampleTrack : public ::testing::Test {
protected:
    void SetUp() override {
        mDescription = SampleTrackWorld();
        mWorld = std::make_unique<LoadedWorld>(mDescription);
    }
    void TearDown() override { mWorld.reset(); }
    // The chunk of the start section's pack, which holds the ramp and the walls.
    ArenaImage &StartPack() { return mWorld->Chunk(PackChunkIndex(mDescription, 301)); }
    WorldDescription mDescription;
    std::unique_ptr<LoadedWorld> mWorld;
};

TEST_F(SampleTrack, GroundHeightAndNormal) {
    WCollisionMgr mgr(0);
    // Starts at 5, a height the ground does not have here, so the 0 below has to come from the
    // query.
    float h = 5.0f;
    UMath::Vector3 n(0, 0, 0);
    ASSERT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(3, 1, 7), h, &n));
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(n.x, 0.0f);
    // Flat ground reports a normal of 0.9999 rather than 1, and the plane values in the next test
    // carry the same factor.
    EXPECT_EQ(n.y, 0.9999f);
    // 0.02 below a face finds it; 0.03 below only the rigorous form does (on
    // the grass beside the road, 5 cm under it, with nothing below).
    EXPECT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(30, kGrass - 0.02f, 7), h, nullptr));
    EXPECT_FALSE(mgr.GetWorldHeightAtPoint(UMath::Vector3(30, kGrass - 0.03f, 7), h, nullptr));
    // The query before last left the grass height in h; 5 makes sure that the rigorous query
    // writes it again.
    h = 5.0f;
    EXPECT_TRUE(mgr.GetWorldHeightAtPointRigorous(UMath::Vector3(30, kGrass - 0.03f, 7), h, &n));
    EXPECT_NEAR(h, kGrass, 1e-5f);
    EXPECT_LT(n.y, 0.0f); // struck from below
    // Half way up the ramp (y 0 at z 40 to 2 at z 50, at x 18..22).
    ASSERT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(20, 3, 45), h, &n));
    // The ramp rises 2 over 10 in z, so at z 45 it stands at (45 - 40) * 2 / 10 = 1. As it climbs
    // towards +z, its normal leans back towards -z.
    EXPECT_NEAR(h, 1.0f, 0.01f);
    EXPECT_LT(n.z, 0.0f);
    // Nothing beyond the map.
    EXPECT_FALSE(mgr.GetWorldHeightAtPoint(UMath::Vector3(700, 1, 0), h, nullptr));
}

TEST_F(SampleTrack, UpdateGivesThePlane) {
    WWorldPos pos(0.025f);
    UMath::Vector4 plane(0, 0, 0, 0);
    ASSERT_TRUE(pos.Update(UMath::Vector3(3, 1, 7), plane, true, nullptr, false));
    EXPECT_EQ(plane.y, 0.9999f);
    // The plane's w is measured from the queried point: minus the height above the face times
    // 0.9999. From y 1 it is -0.9999 and from y 2, further down, -1.9998.
    EXPECT_NEAR(plane.w, -0.9999f, 1e-6f);
    // Over the same face the search stops early and the plane stays.
    EXPECT_TRUE(pos.Update(UMath::Vector3(4, 2, 7), plane, true, nullptr, false));
    EXPECT_NEAR(plane.w, -1.9998f, 1e-5f);
    EXPECT_NEAR(pos.HeightAtPoint(UMath::Vector3(0, 0, 50)), 0.0f, 1e-6f);
    // Off the map: kept only when asked.
    EXPECT_TRUE(pos.Update(UMath::Vector3(700, 1, 0), plane, true, nullptr, true));
    EXPECT_FALSE(pos.Update(UMath::Vector3(700, 1, 0), plane, true, nullptr, false));
    // A position that is lost and not kept gives a plane with w exactly -1, not the values of the
    // last face.
    EXPECT_EQ(plane.w, -1.0f);
}

TEST_F(SampleTrack, SegmentsMeetTheNearerOfBarrierAndFace) {
    WCollisionMgr mgr(0);
    struct Case {
        const char *what;
        UMath::Vector4 s, e;
        unsigned mask;
        int type;
        float x, y;
    };
    // Mask bit 1 asks for faces and bit 2 for barriers, and the expected type is 1 for a face, 2
    // for a barrier and 0 for no hit. The first segment drops 0.25 for each unit of x, so it meets
    // the wall at x 15 while still at y 0.75. The second drops 1 for each unit and reaches the
    // grass at x 11.05, well before the wall. The last passes x 15 at y 4.5, above the wall's top.
    const std::vector<Case> cases = {
        {"wall before the ground", {10, 2, 0, 1}, {20, -0.5f, 0, 1}, 3, 2, 15.0f, 0.0f},
        {"ground before the wall", {10, 1, 0, 1}, {20, -9, 0, 1}, 3, 1, 11.0f, kGrass},
        {"faces only", {10, 2, 0, 1}, {20, -0.5f, 0, 1}, 1, 1, 18.0f, kGrass},
        {"barriers only, ground below", {10, 1, 0, 1}, {10, -1, 0, 1}, 2, 0, 0.0f, 0.0f},
        {"over the wall", {10, 5, 0, 1}, {20, 4, 0, 1}, 2, 0, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        const UMath::Vector4 seg[2] = {c.s, c.e};
        WCollisionMgr::WorldCollisionInfo info;
        EXPECT_EQ(mgr.CheckHitWorld(seg, info, c.mask), c.type != 0 ? 1 : 0) << c.what;
        EXPECT_EQ(info.fType, c.type) << c.what;
        // The x column is compared for walls and the y column for faces; the other value of such a
        // row is not checked.
        if (c.type == 2) {
            EXPECT_NEAR(info.fCollidePt.x, c.x, 1e-3f) << c.what;
            EXPECT_NEAR(info.fNormal.x, -1.0f, 1e-5f) << c.what; // towards the start
        }
        if (c.type == 1) {
            EXPECT_NEAR(info.fCollidePt.y, c.y, 1e-4f) << c.what;
            EXPECT_GT(info.fNormal.y, 0.9f) << c.what;
        }
    }
    // A segment of length 0 is refused.
    const UMath::Vector4 zero[2] = {UMath::Vector4(1, 1, 1, 1), UMath::Vector4(1, 1, 1, 1)};
    WCollisionMgr::WorldCollisionInfo info;
    // A type no hit has, so the 0 below shows that a refused segment still resets the result.
    info.fType = 7;
    EXPECT_EQ(mgr.CheckHitWorld(zero, info, 3), 0);
    EXPECT_EQ(info.fType, 0);
}

TEST_F(SampleTrack, ObjectsAndColliders) {
    WCollider *col = WCollider::Create(0, WCollider::kColliderShape_Cylinder, WCollider::kAll, 0);
    col->Refresh(UMath::Vector3(13, 0.5f, 30), 3.0f, false);
    // Listed once for each node that holds it.
    ASSERT_FALSE(col->GetObbList().empty());
    EXPECT_EQ(col->GetObbList()[0]->fPosRadius.x, 12.0f);
    EXPECT_FALSE(col->IsEmpty());
    // Walls at x 15 are near enough for the barrier list, nearest first.
    col->Refresh(UMath::Vector3(14, 1, 0), 2.0f, false);
    ASSERT_FALSE(col->GetBarrierList().empty());
    // The distance is kept squared and measured in plan: from x 14 to the wall at x 15 it is 1 * 1
    // = 1.
    EXPECT_NEAR(col->GetBarrierList()[0].fDistanceToSq, 1.0f, 1e-4f);
    // Unloading a pack clears every collider.
    ASSERT_TRUE(col->Validate());
    LoadedWorld::Unload(StartPack());
    // The lists refer to objects of the world, so they must not outlive a chunk that goes away.
    // Validate tells the owner that the collider has to be refreshed before its next use.
    EXPECT_FALSE(col->Validate());
    EXPECT_TRUE(col->GetBarrierList().empty());
    EXPECT_EQ(LoadedWorld::Load(StartPack()), 1);
    // A dynamic object follows its matrix in the grid and clears colliders it meets.
    col->Refresh(UMath::Vector3(50, 0.5f, 50), 3.0f, false);
    // Nothing may stand here yet, otherwise the object found further down need not be the one
    // created below.
    ASSERT_TRUE(col->GetObbList().empty());
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    m.v3 = UMath::Vector4(80, 1, 80, 1);
    WCollisionObject *o =
        WCollisionAssets::sWCollisionAssets->CreateObject(UMath::Vector3(1, 1, 1), m, true, nullptr);
    // Dynamic objects are numbered from 0x8000 up, apart from those of the packs, and Object finds
    // them by the same number.
    EXPECT_EQ(o->fGridElem, 0x8000u);
    EXPECT_EQ(WCollisionAssets::sWCollisionAssets->Object(0x8000), o);
    o->fMat.v3 = UMath::Vector4(50, 1, 50, 1);
    // Writing the matrix changes only the object. This call brings the grid in line with it and
    // clears the collider, which reaches 3 around the object's new place.
    WGridManagedDynamicElem::UpdateElems();
    EXPECT_FALSE(col->Validate());
    col->Refresh(UMath::Vector3(50, 0.5f, 50), 3.0f, false);
    ASSERT_FALSE(col->GetObbList().empty());
    EXPECT_EQ(col->GetObbList()[0], o);
    WCollisionAssets::sWCollisionAssets->DestroyObject(o);
    // No node keeps an entry naming it.
    size_t entries = 0;
    const WGrid *grid = WGridMaker::Grid();
    // Goes through every cell, as an entry might stay behind in the node at (80, 80) where the
    // object began. A cell may have no node, and a node may have no list of dynamic elements, so
    // both are tested for null.
    for (unsigned i = 0; i < grid->fNumRows * grid->fNumCols; ++i)
        if (const WGridNode *node = grid->Node(i))
            entries += node->DynElems() ? node->DynElems()->size() : 0;
    EXPECT_EQ(entries, 0u);
    col->Refresh(UMath::Vector3(50.5f, 0.5f, 50), 3.0f, false);
    EXPECT_TRUE(col->GetObbList().empty());
    EXPECT_EQ(WGridManagedDynamicElem::Count(), 0u);
    WCollider::Destroy(col);
}

TEST_F(SampleTrack, ChunksReloadInPlaceAndElsewhere) {
    WCollisionMgr mgr(0);
    float before = 0.0f, after = 0.0f;
    ASSERT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(20, 3, 45), before, nullptr));
    // Unloaded and loaded again where it was: no second resolution.
    for (size_t i = 0; i < mWorld->NumChunks(); ++i)
        LoadedWorld::Unload(mWorld->Chunk(mWorld->NumChunks() - 1 - i));
    // The chunks were unloaded from last to first, the reverse of the loading order, so the map
    // went last. The loop below loads them in order again, map first.
    EXPECT_FALSE(mgr.GetWorldHeightAtPoint(UMath::Vector3(20, 3, 45), after, nullptr));
    for (size_t i = 0; i < mWorld->NumChunks(); ++i)
        EXPECT_EQ(LoadedWorld::Load(mWorld->Chunk(i)), 1);
    ASSERT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(20, 3, 45), after, nullptr));
    // The heights must match exactly. Resolving offsets a second time would displace what the
    // first load had already put in place.
    EXPECT_EQ(after, before);
    // The ramp's pack moved: unloaded at the old place, loaded at the new.
    ArenaImage &ramp = StartPack();
    LoadedWorld::Unload(ramp);
    // The copy is taken after the pack has been loaded once, so it carries whatever that load
    // wrote into it for the old address. Loading it elsewhere has to cope with that.
    const std::vector<uint8_t> bytes(ramp.Data(), ramp.Data() + ramp.Size());
    ArenaImage moved(bytes);
    EXPECT_EQ(LoadedWorld::Load(moved), 1);
    ASSERT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(20, 3, 45), after, nullptr));
    EXPECT_EQ(after, before);
    LoadedWorld::Unload(moved);
    // The pack goes back to its own image, so the fixture tears down a world whose chunks are all
    // loaded.
    EXPECT_EQ(LoadedWorld::Load(ramp), 0 + 1);
}

// Damaged chunks: each refused whole, the world goes on.
TEST(WorldChunks, DamagedChunksAreRefused) {
    const WorldDescription good = WorldFromText(kFlat);
    std::string error;
    const std::vector<uint8_t> pack = WorldPackChunk(good.mPacks[0], error);
    // Takes the bytes by value and gives back the changed copy, so the good pack serves every
    // case. The copy with memcpy works at any offset, aligned or not.
    auto patched = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // Locate records of the image to damage them.
    ArenaImage probe(pack);
    bChunk *pc = reinterpret_cast<bChunk *>(probe.Data());
    UGroup *root = reinterpret_cast<UGroup *>(pc->GetAlignedData(16) + 16);
    UGroup *arti = root->GroupLocateTag(WCollisionPackFormat::kArtiTag);
    UData *ci = arti->DataLocateTag(WCollisionPackFormat::kInstancesTag);
    UData *ca = arti->DataLocateTag(WCollisionPackFormat::kArticleTag);
    // Pointers into the probe become offsets from its start, so they hold for any copy of the
    // bytes. ciAt is where the instance data begins, while ciRec, below, is the record header that
    // holds its size.
    const size_t ciAt = static_cast<uint8_t *>(ci->GetData()) - probe.Data();
    const size_t caAt = static_cast<uint8_t *>(ca->GetData()) - probe.Data();
    const size_t arAt = reinterpret_cast<uint8_t *>(arti) - probe.Data();
    const size_t ciRec = reinterpret_cast<uint8_t *>(ci) - probe.Data();
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut(pack.begin(), pack.begin() + 40);
    // The cut chunk has 40 - 8 = 32 (0x20) bytes after its header, and the size field is made to
    // say so. What gets refused is then the missing content, not a size that disagrees with the
    // buffer.
    std::memcpy(cut.data() + 4, "\x20\x00\x00\x00", 4);
    // Each case but the last changes a single 32-bit word of the good pack, so the refusal can be
    // traced to that field.
    const std::vector<Case> cases = {
        {"section 2700", patched(pack, 20, 2700)},
        {"no 'Arti' group", patched(pack, arAt, 0x41414141)},
        {"instances of 63 bytes", patched(pack, ciRec + 4, (63u << 8) | 2u)},
        {"strip block past the article", patched(pack, caAt, 0xFFF00001u)},
        {"surface index past the table", patched(pack, caAt + 8, 0)},
        {"scenery group 4096", patched(pack, ciAt + 24, 4096)},
        {"tree longer than the chunk", patched(pack, 16, 0x100000)},
        {"cut short", cut},
    };
    LoadedWorld world(good);
    WCollisionMgr mgr(0);
    float h = 0;
    for (const Case &c : cases) {
        // The flat ground's own pack makes way for the damaged one.
        LoadedWorld::Unload(world.Chunk(2));
        ArenaImage bad(c.bytes);
        EXPECT_EQ(LoaderWCollisionPack(reinterpret_cast<bChunk *>(bad.Data())), 1) << c.what;
        // The loader's 1 only says that the chunk was its kind. The refusal shows in the section
        // having no pack and in the ground being gone.
        EXPECT_EQ(WCollisionAssets::Pack(0), nullptr) << c.what;
        EXPECT_FALSE(mgr.GetWorldHeightAtPoint(UMath::Vector3(100, 1, 100), h, nullptr)) << c.what;
        UnloaderWCollisionPack(reinterpret_cast<bChunk *>(bad.Data()));
        // Loading the good pack after each case shows that the refused one left nothing behind
        // that would block its section.
        EXPECT_EQ(LoadedWorld::Load(world.Chunk(2)), 1);
        EXPECT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(100, 1, 100), h, nullptr)) << c.what;
    }
}

TEST(WorldChunks, DamagedIslandsAreRefused) {
    const WorldDescription good = WorldFromText(kFlat);
    LoadedWorld world(good);
    std::vector<uint8_t> island = WorldIslandChunk(good, 0);
    // The node records follow the tree's records; the first one's counts are damaged.
    ArenaImage probe(island);
    // The group tree starts 16 bytes into the chunk's aligned data; the other damage tests reach
    // their records in the same way.
    UGroup *root =
        reinterpret_cast<UGroup *>(reinterpret_cast<bChunk *>(probe.Data())->GetAlignedData(16) + 16);
    UData *nodes = root->GroupLocateTag(WGridFormat::kArtiTag)->DataLocateTag(WGridFormat::kCGcnTag);
    const size_t at = static_cast<uint8_t *>(nodes->GetData()) - probe.Data();
    struct Case {
        const char *what;
        size_t offset;
        uint8_t value;
    };
    const Case cases[] = {{"255 instance tags", at + 8, 255}, {"tags outside the record", at + 12, 200}};
    WCollisionMgr mgr(0);
    float h = 0;
    for (const Case &c : cases) {
        LoadedWorld::Unload(world.Chunk(1));
        std::vector<uint8_t> bytes = island;
        bytes[c.offset] = c.value;
        ArenaImage bad(bytes);
        EXPECT_EQ(LoaderCarpWGrid(reinterpret_cast<bChunk *>(bad.Data())), 1) << c.what;
        // The map is still loaded, so the grid is missing its contents only because the island was
        // refused.
        EXPECT_FALSE(WGridMaker::GridInitializedAndPopulated()) << c.what;
        EXPECT_FALSE(mgr.GetWorldHeightAtPoint(UMath::Vector3(100, 1, 100), h, nullptr)) << c.what;
        UnloaderCarpWGrid(reinterpret_cast<bChunk *>(bad.Data()));
        LoadedWorld::Load(world.Chunk(1));
        EXPECT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(100, 1, 100), h, nullptr)) << c.what;
    }
}

// Barriers are read in place as 16-byte records: an article whose barrier
// block is off that boundary refuses its pack.
TEST(WorldChunks, ABarrierBlockOffItsBoundaryIsRefused) {
    const WorldDescription good = WorldFromText(R"(grid 0 0 10 40 40
island 0 0 0 40 40
section 0
instance 200 0 200
surface asphalt
strip 0 0 -200 0 -200  -200 0 200  200 0 -200  200 0 200
barrier 0 0 -5 0 -30 -5 3 30
barrier 0 0 5 0 -30 5 3 30
)");
    std::string error;
    std::vector<uint8_t> pack = WorldPackChunk(good.mPacks[0], error);
    ASSERT_TRUE(error.empty()) << error;
    // Kept outside the block so that the offset outlives the probe, which is needed only to find
    // the article.
    size_t at = 0;
    {
        ArenaImage probe(pack);
        UGroup *root =
            reinterpret_cast<UGroup *>(reinterpret_cast<bChunk *>(probe.Data())->GetAlignedData(16) + 16);
        UData *article = root->GroupLocateTag(WCollisionPackFormat::kArtiTag)
                             ->DataLocateTag(WCollisionPackFormat::kArticleTag);
        at = static_cast<uint8_t *>(article->GetData()) - probe.Data();
    }
    WCollisionArticle a;
    std::memcpy(&a, pack.data() + at, sizeof(a));
    // The edit below relies on two barriers: after it gives up 4 bytes, the block still holds one
    // whole record but not two.
    ASSERT_EQ(a.fNumEdges, 2);
    // The strip block takes 4 bytes of the barrier block, which keeps room for one.
    a.fStripsSize = static_cast<uint16_t>(a.fStripsSize + 4);
    // What the strip block gains the barrier block loses, so the sum is unchanged and whatever
    // follows keeps its place. Only the start of the barriers moves, 4 bytes off the 16-byte
    // boundary.
    a.fEdgesSize = static_cast<uint16_t>(a.fEdgesSize - 4);
    // A count of 2 would no longer fit the shortened block, and the pack could be refused for that
    // instead of for its alignment.
    a.fNumEdges = 1;
    std::memcpy(pack.data() + at, &a, sizeof(a));
    LoadedWorld world(good);
    LoadedWorld::Unload(world.Chunk(2));
    ArenaImage bad(pack);
    std::string text;
    {
        ReleasePrintCapture capture;
        EXPECT_EQ(LoadedWorld::Load(bad), 1);
        text = capture.Text();
    }
    // The text is checked because a pack refused for some other reason would pass the checks below
    // as well.
    EXPECT_NE(text.find("its barrier block is not on a 16-byte boundary"), std::string::npos) << text;
    EXPECT_EQ(WCollisionAssets::Pack(0), nullptr);
    EXPECT_EQ(LoadedWorld::Unload(bad), 1);
    EXPECT_EQ(LoadedWorld::Load(world.Chunk(2)), 1);
    EXPECT_NE(WCollisionAssets::Pack(0), nullptr);
}

// A refused chunk unloaded while the good ones are in place takes nothing
// of theirs: not the map, the island of its section or the section's pack.
TEST(WorldChunks, ARefusedChunkUnloadedLeavesTheLoadedWorldAsItWas) {
    const WorldDescription good = WorldFromText(kFlat);
    LoadedWorld world(good);
    std::string error;
    std::vector<uint8_t> island = WorldIslandChunk(good, 0);
    {
        ArenaImage probe(island);
        UGroup *root =
            reinterpret_cast<UGroup *>(reinterpret_cast<bChunk *>(probe.Data())->GetAlignedData(16) + 16);
        UData *nodes = root->GroupLocateTag(WGridFormat::kArtiTag)->DataLocateTag(WGridFormat::kCGcnTag);
        // The same damage as in the test of damaged islands: the first node record claims 255
        // instance tags.
        island[static_cast<uint8_t *>(nodes->GetData()) - probe.Data() + 8] = 255;
    }
    std::vector<uint8_t> map = WorldMapChunk(good);
    map.resize(24);
    // 24 bytes less the 8 of the header leave 16 (0x10), so the stated size agrees with the cut
    // map. The pack below is cut to 40 bytes and states 32.
    std::memcpy(map.data() + 4, "\x10\x00\x00\x00", 4);
    std::vector<uint8_t> pack = WorldPackChunk(good.mPacks[0], error);
    pack.resize(40);
    std::memcpy(pack.data() + 4, "\x20\x00\x00\x00", 4);
    WCollisionMgr mgr(0);
    float h = 0;
    ASSERT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(100, 1, 100), h, nullptr));
    const UGroup *mapGroup = WWorld::fgWorld->GetMapGroup();
    const WGrid *grid = WGridMaker::Grid();
    const WCollisionPack *section = WCollisionAssets::Pack(0);
    // With null here the comparisons in the loop would hold for a world that had lost everything.
    ASSERT_NE(mapGroup, nullptr);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(section, nullptr);
    const std::pair<const char *, const std::vector<uint8_t> *> cases[] = {
        {"island", &island}, {"map", &map}, {"collision pack", &pack}};
    for (const auto &[what, bytes] : cases) {
        ArenaImage bad(*bytes);
        EXPECT_EQ(LoadedWorld::Load(bad), 1) << what;
        // The cut pack still names section 0 within its 40 bytes, the section of the good pack. An
        // unload that went by the number alone would take the good pack out.
        EXPECT_EQ(LoadedWorld::Unload(bad), 1) << what;
        EXPECT_EQ(WWorld::fgWorld->GetMapGroup(), mapGroup) << what;
        EXPECT_EQ(WGridMaker::Grid(), grid) << what;
        EXPECT_TRUE(WGridMaker::GridInitializedAndPopulated()) << what;
        EXPECT_EQ(WCollisionAssets::Pack(0), section) << what;
        EXPECT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(100, 1, 100), h, nullptr)) << what;
    }
}

TEST(WorldChunks, DamagedMapsAreRefused) {
    struct Case {
        const char *what;
        const char *text;
    };
    const std::vector<Case> cases = {
        {"edge 0", "grid 0 0 0 4 4\nisland 0 0 0 4 4\n"},
        {"no rows", "grid 0 0 10 0 4\nisland 0 0 0 4 4\n"},
        {"island outside", "grid 0 0 10 4 4\nisland 0 2 2 4 4\n"},
    };
    for (const Case &c : cases) {
        WorldDescription w;
        std::vector<std::string> lines;
        std::string text = c.text, error;
        size_t at = 0;
        // Takes a line up to each newline, so a text has to end in one or its last line would be
        // dropped.
        for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        // The outcome of reading is not used: whether or not the reader takes such a text, the bad
        // value is put into the description by hand below, so that it reaches the map chunk.
        ReadWorldDescription(lines, 1, w, error);
        // The first letter of the case's name picks the damage: 'e' sets the edge to 0 and, on the
        // next line, 'n' sets the rows to 0. The third case starts with 'i' and keeps a sound grid
        // of 4 by 4.
        w.mEdge = c.what[0] == 'e' ? 0.0f : w.mEdge;
        w.mRows = c.what[0] == 'n' ? 0 : 4;
        w.mCols = 4;
        // Used when reading gave no island. This one starts at 2 and is 4 wide, so it ends at 6,
        // beyond the grid's 4.
        if (w.mIslands.empty())
            w.mIslands.push_back(WorldIslandDesc{0, 2, 2, 4, 4});
        // No LoadedWorld is used here, so the world object is set up and closed by hand around
        // each case.
        WWorld::Init();
        ArenaImage map(WorldMapChunk(w));
        EXPECT_EQ(LoaderCarpWGrid(reinterpret_cast<bChunk *>(map.Data())), 1) << c.what;
        EXPECT_EQ(WGridMaker::Grid(), nullptr) << c.what;
        EXPECT_FALSE(WWorld::fgWorld->IsValid()) << c.what;
        UnloaderCarpWGrid(reinterpret_cast<bChunk *>(map.Data()));
        WWorld::Close();
    }
    // Any other chunk is not the world's.
    bChunk other{0x3B803, 0};
    // 0 means that the chunk belongs to another loader, unlike the 1 given for a map that is
    // recognised but refused.
    EXPECT_EQ(LoaderCarpWGrid(&other), 0);
}

TEST(WorldRecords, TheWorldClassKey) {
    EXPECT_EQ(Attrib::Gen::world::ClassKey(), 0x6D90DA55u);
}

TEST(WorldMath, Pieces) {
    const UMath::Vector4 a[2] = {UMath::Vector4(0, 0, 0, 1), UMath::Vector4(2, 2, 0, 1)};
    const UMath::Vector4 b[2] = {UMath::Vector4(1, 0, -1, 1), UMath::Vector4(1, 0, 1, 1)};
    const UMath::Vector4 c[2] = {UMath::Vector4(0, 0, 1, 1), UMath::Vector4(2, 0, 1, 1)};
    UMath::Vector4 x;
    // The segments cross in plan, at x 1 and z 0. The y of the result is taken along the first
    // segment, which is at 1 there, although the second runs at y 0.
    EXPECT_TRUE(WWorldMath::SegmentIntersect(a, b, &x));
    EXPECT_EQ(x.x, 1.0f);
    EXPECT_EQ(x.y, 1.0f);
    // In plan these two are parallel, both along x at z 0 and z 1, so they do not meet. The point
    // may be null when only the answer is wanted.
    EXPECT_FALSE(WWorldMath::SegmentIntersect(a, c, nullptr));
    UMath::Vector3 n;
    WWorldMath::NearestPointLine2D3(UMath::Vector3(5, 5, 5), UMath::Vector3(1, 3, 2),
                                    UMath::Vector3(1.0001f, 0, 2), n);
    // Seen from above the line is only 0.0001 long, too short to give a direction, so its first
    // end is the answer. The y is 0, not the 3 of that end.
    EXPECT_EQ(n.x, 1.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(
        WWorldMath::GetPlaneY(UMath::Vector3(1, 0, 0), UMath::Vector3(0, 4, 0), UMath::Vector3(9, 9, 9)),
        4.0f);
    float t = 0;
    UMath::Vector3 at;
    EXPECT_FALSE(WWorldMath::IntersectSegPlane(UMath::Vector3(0, 2, 0), UMath::Vector3(0, 1, 0),
                                               UMath::Vector3(0, 0, 0), UMath::Vector3(0, 1, 0), at, t));
    // The segment goes down from y 2 to y 1 and would need twice its length to reach the plane at
    // y 0. The call fails, but t still gets that 2.
    EXPECT_EQ(t, 2.0f);
    UMath::Matrix4 m;
    ASSERT_TRUE(WWorldMath::MakeSegSpaceMatrix(UMath::Vector3(0, 5, 0), UMath::Vector3(0, 0, 0), m));
    // The segment is vertical, so no fixed up axis can serve for its frame. Its direction still
    // comes out as a unit axis, and the origin, in v3, is the start of the segment at y 5.
    EXPECT_EQ(m.v1.y, 1.0f);
    EXPECT_EQ(m.v3.y, 5.0f);
    EXPECT_FALSE(WWorldMath::MakeSegSpaceMatrix(UMath::Vector3(0, 5, 0), UMath::Vector3(0, 5.00001f, 0), m));
}

} // namespace

namespace {

TEST(WorldRecords, ScenerySetsAndIds) {
    LoadedWorld world(WorldFromText(R"(grid 0 0 10 40 40
island 0 0 0 40 40
section 0
instance 100 0 100 group 3
surface asphalt
barrier 0 0 0 0 0 5 2 0
instance 120 0 100 group 3
surface asphalt
strip 0 0 0 0 0  0 0 4  4 0 0
barrier 0 0 0 0 0 5 2 0
instance 140 0 100
surface asphalt
strip 0 0 0 0 0  0 0 4  4 0 0
barrier 0 0 0 0 0 5 2 0
object 10 0 10 1 1 1 concrete
)"));
    const WCollisionPack *pack = WCollisionAssets::Pack(0);
    ASSERT_NE(pack, nullptr);
    struct Case {
        uint16_t flags;
        uint8_t barrierFlags;
    };
    // In order: a grouped instance with only a barrier has both itself and the barrier flagged; a
    // grouped one that also has a strip has only the barrier flagged, so its ground stays usable
    // by itself; an instance without a group is left alone.
    const Case cases[3] = {{192, 192}, {0, 192}, {0, 0}};
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pack->Instance(i)->fFlags, cases[i].flags) << i;
        EXPECT_EQ(pack->Instance(i)->Article()->Barriers()[0].SurfaceFlags(), cases[i].barrierFlags) << i;
    }
    // Loading the section again only applies the flags again: bits are only added.
    LoadedWorld::Load(world.Chunk(2));
    EXPECT_EQ(pack->Instance(0)->fFlags, 192);
    const WCollisionAssets &assets = *WCollisionAssets::sWCollisionAssets;
    // An ID holds the section in its upper 16 bits and the index in the lower ones. Index 3 is
    // past the three instances, 1 << 16 names a section that is not loaded, and 2700 << 16 one
    // beyond the range of sections. Each gives null.
    EXPECT_EQ(assets.Instance(2), pack->Instance(2));
    EXPECT_EQ(assets.Instance(3), nullptr);
    EXPECT_EQ(assets.Instance((1u << 16) | 0), nullptr);
    EXPECT_EQ(assets.Instance(2700u << 16), nullptr);
    EXPECT_EQ(assets.Object(0), pack->Object(0));
    EXPECT_EQ(assets.Object(1), nullptr);
    EXPECT_EQ(assets.Object(0x7FFF), nullptr);
    EXPECT_EQ(assets.Object(0x8000), nullptr);
    EXPECT_EQ(assets.Object(2700u << 16), nullptr);
}

TEST(WorldRecords, TheQueryStampWrapsWithoutHidingInstances) {
    LoadedWorld world(WorldFromText(kFlat));
    WCollisionMgr mgr(0);
    float h = 0;
    // Stamps left from an earlier round (0 as loaded, 1 from long ago) do not hide an instance.
    WCollisionInstance *inst = WCollisionAssets::Pack(0)->mInstanceList;
    for (uint16_t left : {uint16_t(0), uint16_t(1)}) {
        inst->fIterStamp = left;
        // The counter stands at its last 16-bit value, so the next query wraps it. A query takes
        // an instance with the current stamp as already visited, and a leftover 0 or 1 could match
        // the first stamps after the wrap. Two queries are made to go past both.
        WCollisionMgr::fIterCount = 0xFFFF;
        EXPECT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(100, 1, 100), h, nullptr)) << left;
        EXPECT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(100, 1, 100), h, nullptr)) << left;
    }
}

TEST(WorldGrid, AnIslandOfItsOwnSection) {
    std::string error;
    const char *dir = std::getenv("TW_SOURCE_DIR");
    WorldDescription sample = ::SampleTrackWorld(dir ? dir : ".", error);
    ASSERT_EQ(error, "");
    // The 200 m square at the grid's first corner (the map's north-west
    // corner: the track's (-640, 1208) to (-440, 1408)) as an island of its own.
    sample.mIslands.push_back({1, 0, 0, 20, 20});
    // World x is the track's y negated and world z is the track's x, so the island covers x -1408
    // to -1208 and z -640 to -440. This point is well inside, and the z of -420 used further down
    // is 20 past its edge.
    const UMath::Vector3 inside(-1300, 1, -540);
    LoadedWorld world(sample, 1);
    const WGrid *grid = WGridMaker::Grid();
    ASSERT_NE(grid, nullptr);
    // The grid takes the size of the island, not of the map: 200 m in cells of 10 m make 20
    // columns.
    EXPECT_EQ(grid->fNumCols, 20u);
    WCollisionMgr mgr(0);
    float h = 0;
    EXPECT_TRUE(mgr.GetWorldHeightAtPoint(inside, h, nullptr));
    // Outside the island a point falls into a border cell: it finds the
    // ground that cell holds (the corner cell's grass, which reaches 20 m
    // past the island's edge), and nothing of the map beyond (the ramp by
    // the start).
    ASSERT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(-1300, 1, -420), h, nullptr));
    EXPECT_NEAR(h, kGrass, 1e-5f);
    EXPECT_FALSE(mgr.GetWorldHeightAtPoint(UMath::Vector3(20, 3, 45), h, nullptr));
    // Switching the island away and back rebuilds the grid.
    LoadedWorld::Unload(world.Chunk(1));
    // Having no grid and having one without its nodes both count as switched away.
    EXPECT_EQ(WGridMaker::Grid() && WGridMaker::Grid()->fNodesPopulated, false);
    EXPECT_FALSE(mgr.GetWorldHeightAtPoint(inside, h, nullptr));
    LoadedWorld::Load(world.Chunk(1));
    EXPECT_TRUE(mgr.GetWorldHeightAtPoint(inside, h, nullptr));
}

TEST(WorldChunks, AMovedMapIsRelocated) {
    const WorldDescription w = WorldFromText(kFlat);
    LoadedWorld world(w);
    ArenaImage &map = world.Chunk(0);
    LoadedWorld::Unload(map);
    const std::vector<uint8_t> bytes(map.Data(), map.Data() + map.Size());
    ArenaImage moved(bytes);
    // Tells the loader how far the chunk has moved since its data was resolved. It has to be set
    // before the load and put back to 0 right after, because the chunks loaded next have not
    // moved.
    ChunkMovementOffset = moved.Data() - map.Data();
    EXPECT_EQ(LoaderCarpWGrid(reinterpret_cast<bChunk *>(moved.Data())), 1);
    ChunkMovementOffset = 0;
    // The island was kept; the grid is built again over it.
    LoadedWorld::Unload(world.Chunk(1));
    LoadedWorld::Load(world.Chunk(1));
    WCollisionMgr mgr(0);
    float h = 5;
    EXPECT_TRUE(WWorld::fgWorld->IsValid());
    EXPECT_TRUE(mgr.GetWorldHeightAtPoint(UMath::Vector3(100, 1, 100), h, nullptr));
    EXPECT_EQ(h, 0.0f);
    UnloaderCarpWGrid(reinterpret_cast<bChunk *>(moved.Data()));
    EXPECT_FALSE(WWorld::fgWorld->IsValid());
    // The original image is loaded again so that the world is torn down with its own map in place
    // of the moved copy, which is destroyed first.
    EXPECT_EQ(LoaderCarpWGrid(reinterpret_cast<bChunk *>(map.Data())), 1);
}

} // namespace

namespace {

TEST(WorldChunks, LoadingAndUnloadingGivesEveryPieceBack) {
    std::string error;
    const char *dir = std::getenv("TW_SOURCE_DIR");
    const WorldDescription w = ::SampleTrackWorld(dir ? dir : ".", error);
    ASSERT_EQ(error, "");
    // One full round of use. The collider is given back by hand before the lambda ends, and the
    // world is unloaded when its scope closes, so nothing made here should remain.
    auto cycle = [&] {
        LoadedWorld world(w);
        WCollider *c = WCollider::Create(0, WCollider::kColliderShape_Cylinder, WCollider::kAll, 0);
        c->Refresh(UMath::Vector3(14, 1, 30), 5.0f, true);
        float h = 0;
        EXPECT_TRUE(WCollisionMgr(0).GetWorldHeightAtPoint(UMath::Vector3(20, 3, 45), h, nullptr));
        WCollider::Destroy(c);
    };
    // The first round sets up what stays (the world object, small-block lists).
    cycle();
    // Measured after the first round, so that what stays for good is already counted and a
    // difference after the second round is something not given back.
    const int freeBytes = bCountFreeMemory(0);
    const uint32_t fastUsed = gFastMem.GetUsed();
    cycle();
    EXPECT_EQ(bCountFreeMemory(0), freeBytes);
    EXPECT_EQ(gFastMem.GetUsed(), fastUsed);
    EXPECT_EQ(WCollider::Count(), 0u);
    // The shared objects go with the last world, and a later one has to start by making them anew.
    EXPECT_EQ(WGridMaker::fgGridMaker, nullptr);
    EXPECT_EQ(WCollisionAssets::sWCollisionAssets, nullptr);
    for (int s = 0; s < WCollisionPackFormat::kMaxSections; ++s)
        ASSERT_EQ(WCollisionAssets::Pack(s), nullptr);
}

} // namespace
