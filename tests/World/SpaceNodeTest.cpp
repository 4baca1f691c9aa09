// Space nodes: world matrices and velocities down a three-level tree,
// references that keep parents alive, and the trash list freed once per
// world service.

#include <cmath>

#include <gtest/gtest.h>

#include "World/SpaceNode.hpp"

namespace {

bMatrix4 Translate(float x, float y, float z) {
    return {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(x, y, z, 1)};
}

// A quarter turn about z: x goes to y.
bMatrix4 QuarterTurn(float x, float y, float z) {
    return {bVector4(0, 1, 0, 0), bVector4(-1, 0, 0, 0), bVector4(0, 0, 1, 0), bVector4(x, y, z, 1)};
}

class SpaceNodes : public ::testing::Test {
protected:
    void SetUp() override {
        InitSpaceNodes();
        ServiceSpaceNodes();
    }
    void TearDown() override { ServiceSpaceNodes(); }
};

TEST_F(SpaceNodes, WorldMatricesAndVelocitiesFollowAThreeLevelTree) {
    SpaceNode *root = CreateSpaceNode(nullptr);
    SpaceNode *arm = CreateSpaceNode(root);
    SpaceNode *hand = CreateSpaceNode(arm);
    root->SetLocalMatrix(QuarterTurn(10, 0, 0));
    arm->SetLocalMatrix(Translate(2, 0, 0));
    hand->SetLocalMatrix(Translate(0, 3, 1));
    root->SetLocalVelocity(bVector3(1, 0, 0));
    arm->SetLocalVelocity(bVector3(0, 2, 0));
    EXPECT_TRUE(hand->IsDirty());
    // The arm's x runs along the root's y; the hand's y along the root's -x.
    const bMatrix4 &w = hand->GetWorldMatrix();
    EXPECT_NEAR(w.v3.x, 10.0f - 3.0f, 1e-5f);
    EXPECT_NEAR(w.v3.y, 2.0f, 1e-5f);
    EXPECT_NEAR(w.v3.z, 1.0f, 1e-5f);
    EXPECT_NEAR(w.v0.y, 1.0f, 1e-6f);
    const bVector3 &v = arm->GetWorldVelocity();
    EXPECT_NEAR(v.x, 1.0f - 2.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(hand->GetWorldVelocity().x, -1.0f, 1e-6f);
    const bVector3 &rv = root->GetWorldVelocity();
    EXPECT_EQ(rv.x, 1.0f);
    EXPECT_FALSE(hand->IsDirty());

    // A world matrix set under a moved parent stays that world matrix.
    root->SetLocalMatrix(QuarterTurn(-4, 6, 2));
    hand->SetWorldMatrix(Translate(1, 1, 1));
    const bMatrix4 &again = hand->GetWorldMatrix();
    EXPECT_NEAR(again.v3.x, 1.0f, 1e-5f);
    EXPECT_NEAR(again.v3.y, 1.0f, 1e-5f);
    EXPECT_NEAR(again.v3.z, 1.0f, 1e-5f);
    EXPECT_NEAR(again.v0.x, 1.0f, 1e-5f);
    DeleteSpaceNode(hand);
    DeleteSpaceNode(arm);
    DeleteSpaceNode(root);
    EXPECT_EQ(CountTrashedSpaceNodes(), 3);
}

TEST_F(SpaceNodes, AReleasedParentWaitsForItsLastChildAndGoesAtTheNextService) {
    SpaceNode *parent = CreateSpaceNode(nullptr);
    SpaceNode *a = CreateSpaceNode(parent);
    SpaceNode *b = CreateSpaceNode(parent);
    EXPECT_EQ(parent->GetReferenceCount(), 3);
    DeleteSpaceNode(parent);
    EXPECT_EQ(CountTrashedSpaceNodes(), 0);
    DeleteSpaceNode(a);
    EXPECT_EQ(CountTrashedSpaceNodes(), 1);
    EXPECT_EQ(a->GetParent(), nullptr);
    // Still valid until the world service frees it.
    EXPECT_EQ(parent->GetReferenceCount(), 1);
    b->RemoveFromParent();
    EXPECT_EQ(CountTrashedSpaceNodes(), 2);
    ServiceSpaceNodes();
    EXPECT_EQ(CountTrashedSpaceNodes(), 0);
    EXPECT_EQ(b->GetReferenceCount(), 1);
    DeleteSpaceNode(b);
    EXPECT_EQ(CountTrashedSpaceNodes(), 1);
}

TEST_F(SpaceNodes, MarkingADirtyNodeDoesNotDescendAgain) {
    SpaceNode *root = CreateSpaceNode(nullptr);
    SpaceNode *child = CreateSpaceNode(root);
    root->GetWorldMatrix();
    child->GetWorldMatrix();
    ASSERT_FALSE(child->IsDirty());
    // The root is dirty already: its child is left as it is.
    root->Dirty = 1;
    root->SetDirty();
    EXPECT_FALSE(child->IsDirty());
    root->Update();
    root->SetDirty();
    EXPECT_TRUE(child->IsDirty());
    DeleteSpaceNode(child);
    DeleteSpaceNode(root);
}

} // namespace
