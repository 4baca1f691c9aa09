// The cached ground position: a fresh one, a search that finds the face and
// its surface, and one that finds nothing, with and without keeping the last face.

#include <gtest/gtest.h>

#include "Sim/common/SimSurface.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WWorldPos.hpp"

namespace {

// Ground at height 2, slightly tilted about z; none beyond |x|, |z| = 100.
class WorldPos : public ::testing::Test {
protected:
    void SetUp() override {
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(100.0f, "asphalt", 0.1f, 0.0f, 2.0f));
    }
    void TearDown() override { mWorld.reset(); }
    // The surface the ground's strips name, as the pack resolved it.
    static const Attrib::Collection *GroundSurface() {
        const WCollisionArticle *a = WCollisionAssets::Pack(0)->Instance(0)->Article();
        return bPtr32<const Attrib::Collection>{a->SurfaceRef(0)}.get();
    }
    std::unique_ptr<LoadedWorld> mWorld;
};

TEST_F(WorldPos, AFreshOneHasNoFace) {
    WWorldPos pos;
    EXPECT_FALSE(pos.OnValidFace());
    EXPECT_EQ(pos.fYOffset, 0.025f);
    EXPECT_EQ(pos.fMissCount, 0);
    EXPECT_EQ(pos.fUsageCount, 0);
    EXPECT_EQ(pos.fSurface, nullptr);
    EXPECT_EQ(WWorldPos(0.5f).fYOffset, 0.5f);
}

TEST_F(WorldPos, UpdateGivesThePlaneUnderThePointAndKeepsTheLastFaceWhenAsked) {
    WWorldPos pos;
    UMath::Vector4 plane(0, 0, 0, 0);
    ASSERT_TRUE(pos.Update(UMath::Vector3(0, 5, 0), plane, true, nullptr, false));
    EXPECT_EQ(pos.fSurface, GroundSurface());
    EXPECT_GT(plane.y, 0.99f);
    EXPECT_LE(plane.y, 0.9999f);
    EXPECT_LT(plane.x, 0.0f); // tilted: rising toward +x
    // The plane lies 3 below the point, 3 x cos(atan(0.1)) along its normal.
    EXPECT_NEAR(plane.w, -2.98511f, 0.0001f);
    EXPECT_EQ(pos.fUsageCount, 1);

    // Off the ground, keeping the last face: that face, with the null surface.
    UMath::Vector4 kept = plane;
    ASSERT_TRUE(pos.Update(UMath::Vector3(200, 5, 0), kept, true, nullptr, true));
    EXPECT_TRUE(pos.OnValidFace());
    EXPECT_EQ(pos.fSurface, SimSurface::kNull.GetConstCollection());
    EXPECT_EQ(kept.y, plane.y);
    // Without keeping it: nothing, and the plane term says so.
    UMath::Vector4 lost(7, 7, 7, 7);
    EXPECT_FALSE(pos.Update(UMath::Vector3(200, 5, 0), lost, true, nullptr, false));
    EXPECT_FALSE(pos.OnValidFace());
    EXPECT_EQ(lost.w, -1.0f);
    EXPECT_EQ(lost.x, 7.0f);
    // Nothing to keep from a position that never had a face.
    WWorldPos fresh;
    EXPECT_FALSE(fresh.Update(UMath::Vector3(200, 5, 0), lost, true, nullptr, true));
    EXPECT_EQ(pos.fUsageCount, 3);
}

TEST_F(WorldPos, ADegenerateFaceStandsUp) {
    WWorldPos pos;
    UMath::Vector3 n(0, 0, 0);
    pos.UNormal(&n);
    EXPECT_EQ(n.y, 1.0f);
}

} // namespace
