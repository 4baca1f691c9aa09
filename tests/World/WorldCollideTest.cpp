// Boxes against walls and faces: which side of a wall counts, what the
// handler is given and how the box is moved after each accepted contact.

#include <gtest/gtest.h>

#include <vector>

#include "Physics/dynamics/DynamicsCollision.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WCollisionMgr.hpp"

using Dynamics::Collision::Geometry;

namespace {

// Flat ground at y 0; a one-sided wall along x = 15 facing -x, a two-sided
// one along x = -15 facing +x, and a wall at z = 30 of face flags 2.
const char *kWalls = R"(grid -200 -200 10 40 40
island 0 0 0 40 40
section 0
instance 0 0 0
surface asphalt
strip 0 0 -200 0 -200  -200 0 200  200 0 -200  200 0 200
barrier 0 0 15 0 50 15 3 -50
barrier 0 16 -15 0 -50 -15 3 50
barrier 0 2 -50 0 30 50 3 30
)";

struct Contact {
    WCollisionMgr::WorldCollisionInfo info;
    UMath::Vector3 point;
    void *userdata;
    UMath::Vector4 userPos; // the box as the handler saw it
};

class Recorder : public WCollisionMgr::ICollisionHandler {
public:
    bool OnWCollide(const WCollisionMgr::WorldCollisionInfo &cInfo, const UMath::Vector3 &cPoint,
                    void *userdata) override {
        mContacts.push_back({cInfo, cPoint, userdata,
                             cInfo.pUserGeom ? cInfo.pUserGeom->mPosition : UMath::Vector4(0, 0, 0, 0)});
        return mAccept;
    }
    std::vector<Contact> mContacts;
    bool mAccept = true;
};

Geometry Box(float x, float y, float z, float half = 0.5f) {
    return Geometry(UMath::Matrix4::kIdentity, UMath::Vector3(x, y, z), UMath::Vector3(half, half, half),
                    Sim::Collision::SHAPE_BOX, UMath::Vector3(0, 0, 0));
}

class WallWorld : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        mWorld = std::make_unique<LoadedWorld>(WorldFromText(kWalls, error));
        ASSERT_EQ(error, "");
        mCollider = WCollider::Create(0, WCollider::kColliderShape_Cylinder, WCollider::kAll, 0);
    }
    void TearDown() override {
        WCollider::Destroy(mCollider);
        mWorld.reset();
    }
    const WCollisionBarrierList *Barriers(float x, float z) {
        mCollider->Refresh(UMath::Vector3(x, 1, z), 3.0f, false);
        return &mCollider->GetBarrierList();
    }
    std::unique_ptr<LoadedWorld> mWorld;
    WCollider *mCollider = nullptr;
};

TEST_F(WallWorld, SidesOfAWall) {
    struct Case {
        const char *what;
        float x, z;
        uint32_t exclusion;
        bool singleSided;
        bool contact;
        float nx, nz; // the contact normal, towards the box
    };
    const std::vector<Case> cases = {
        {"one-sided, in front", 14.6f, 0, 0, false, true, -1, 0},
        {"one-sided, from behind", 15.4f, 0, 0, false, false, 0, 0},
        {"two-sided, from behind", -15.4f, 0, 0, false, true, -1, 0},
        {"two-sided, in front", -14.6f, 0, 0, false, true, 1, 0},
        {"two-sided forced single, from behind", -15.4f, 0, 0, true, false, 0, 0},
        {"excluded face flags", 0, 29.6f, 2, false, false, 0, 0},
        {"face flags outside the mask", 0, 29.6f, 1, false, true, 0, -1},
    };
    for (const Case &c : cases) {
        const WCollisionBarrierList *list = Barriers(c.x, c.z);
        ASSERT_FALSE(list->empty()) << c.what;
        WCollisionMgr mgr(c.exclusion);
        Geometry g = Box(c.x, 1, c.z);
        Recorder r;
        int tag = 0;
        EXPECT_EQ(mgr.Collide(&g, list, &r, &tag, c.singleSided), c.contact) << c.what;
        ASSERT_EQ(r.mContacts.size(), c.contact ? 1u : 0u) << c.what;
        if (!c.contact) {
            EXPECT_EQ(g.mPosition.x, c.x) << c.what;
            continue;
        }
        const Contact &k = r.mContacts[0];
        EXPECT_EQ(k.userdata, &tag) << c.what;
        EXPECT_EQ(k.info.fType, 2) << c.what;
        EXPECT_NEAR(k.info.fNormal.x, c.nx, 1e-6f) << c.what;
        EXPECT_NEAR(k.info.fNormal.z, c.nz, 1e-6f) << c.what;
        EXPECT_NEAR(k.info.fNormal.w, 0.1f, 1e-5f) << c.what;
        EXPECT_EQ(k.info.fCollidePt.w, k.info.fNormal.w) << c.what;
        ASSERT_NE(k.info.pWorldGeom, nullptr) << c.what;
        EXPECT_EQ(k.info.pUserGeom, &g) << c.what;
        // Accepted: the box leaves the wall by the depth along the normal.
        EXPECT_NEAR(g.mPosition.x, c.x + c.nx * 0.1f, 1e-5f) << c.what;
        EXPECT_NEAR(g.mPosition.z, c.z + c.nz * 0.1f, 1e-5f) << c.what;
        EXPECT_EQ(k.userPos.x, c.x) << c.what; // moved only after the handler
    }
}

TEST_F(WallWorld, HandlerDecidesTheMoveAndNoHandlerStopsAtOnce) {
    const WCollisionBarrierList *list = Barriers(14.6f, 0);
    WCollisionMgr mgr(0);
    Geometry g = Box(14.6f, 1, 0);
    Recorder refuse;
    refuse.mAccept = false;
    EXPECT_TRUE(mgr.Collide(&g, list, &refuse, nullptr, false));
    EXPECT_EQ(refuse.mContacts.size(), 1u);
    EXPECT_EQ(g.mPosition.x, 14.6f);
    EXPECT_TRUE(mgr.Collide(&g, list, nullptr, nullptr, false));
    EXPECT_EQ(g.mPosition.x, 14.6f);
    // Clear of the wall: nothing.
    Geometry clear = Box(13.0f, 1, 0);
    EXPECT_FALSE(mgr.Collide(&clear, list, nullptr, nullptr, false));
    // Null and empty lists.
    WCollisionBarrierList empty;
    EXPECT_FALSE(mgr.Collide(&g, &empty, &refuse, nullptr, false));
    EXPECT_FALSE(
        mgr.Collide(&g, static_cast<const WCollisionBarrierList *>(nullptr), &refuse, nullptr, false));
    EXPECT_EQ(refuse.mContacts.size(), 1u);
}

TEST_F(WallWorld, DiagonalsAgainstTheGround) {
    mCollider->Refresh(UMath::Vector3(0, 0.5f, 0), 3.0f, false);
    const WCollisionInstanceCacheList *list = &mCollider->GetInstanceList();
    ASSERT_FALSE(list->empty());
    WCollisionMgr mgr(0);

    // Sunk 0.1: the first diagonal's lower end, pushed up by its depth.
    Geometry g = Box(2, 0.4f, 3);
    Recorder r;
    int tag = 0;
    EXPECT_TRUE(mgr.Collide(&g, list, &r, &tag));
    ASSERT_FALSE(r.mContacts.empty());
    const Contact &k = r.mContacts[0];
    EXPECT_EQ(k.info.fType, 1);
    EXPECT_EQ(k.userdata, &tag);
    EXPECT_NEAR(k.point.x, 1.5f, 1e-6f);
    EXPECT_NEAR(k.point.y, -0.1f, 1e-6f);
    EXPECT_NEAR(k.point.z, 3.5f, 1e-6f);
    EXPECT_EQ(k.info.fNormal.y, 0.9999f);
    EXPECT_NEAR(k.info.fNormal.w, 0.1f * 0.9999f, 1e-6f);
    EXPECT_EQ(k.info.pWorldGeom, nullptr);
    EXPECT_EQ(g.mPosition.y, 0.4f); // the box itself never moves
    // The second diagonal starts from the shifted box: at most a sliver left.
    for (size_t i = 1; i < r.mContacts.size(); ++i)
        EXPECT_LT(r.mContacts[i].info.fNormal.w, 1e-4f);

    // Refused contacts do not shift the later diagonals: all four report the full depth.
    Recorder refuse;
    refuse.mAccept = false;
    EXPECT_TRUE(mgr.Collide(&g, list, &refuse, nullptr));
    ASSERT_EQ(refuse.mContacts.size(), 4u);
    for (const Contact &c : refuse.mContacts)
        EXPECT_NEAR(c.info.fNormal.w, 0.1f * 0.9999f, 1e-6f);

    // Above the ground: nothing; no handler stops at the first hit.
    Geometry above = Box(2, 0.6f, 3);
    Recorder none;
    EXPECT_FALSE(mgr.Collide(&above, list, &none, nullptr));
    EXPECT_TRUE(none.mContacts.empty());
    EXPECT_TRUE(mgr.Collide(&g, list, nullptr, nullptr));
    WCollisionInstanceCacheList empty;
    EXPECT_FALSE(mgr.Collide(&g, &empty, &refuse, nullptr));
}

} // namespace
