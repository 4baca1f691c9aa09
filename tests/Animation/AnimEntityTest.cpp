// Scene entities: characters made from their records, props and the
// captured-performance record.

#include <gtest/gtest.h>

#include <cstring>

#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimCtrlManager.hpp"
#include "Animation/AnimSceneData.hpp"
#include "Animation/BasicCharacterAnimEntity.hpp"
#include "Animation/PropAnimEntity.hpp"
#include "Animation/UCapAnimEntity.hpp"
#include "AnimTestSupport.hpp"
#include "Lumivex/ePolyE.hpp"
#include "World/SpaceNode.hpp"

namespace {

// Builds scene entities from records filled in by hand and checks the node, controller, ground
// flag and shadow that Init gives them. Skeletons loads the three skeletons the records name, and
// the Entities fixture adds the controllers and a parent scene node. Record and Data turn a few
// values into the input for Init. An entity finds its skeleton by name hash, so the skeletons have
// to be loaded before any Init. No world is loaded, so ground queries fail throughout.
struct Skeletons {
    // Returning a value lets the start-up run inside the constructor's initialiser list, ahead of
    // the chunk loads.
    static bool Started() {
        AnimTest::Start();
        return true;
    }
    Skeletons()
        : started(Started()), girl(BCHUNK_QIVGL_SKELETONS, AnimTest::ChainSkeleton(0x4401, 10, "FGirl3Askl"),
                                   LoaderQivGLSkeletons, UnloaderQivGLSkeletons),
          flag(BCHUNK_QIVGL_SKELETONS, AnimTest::ChainSkeleton(0x4402, 10, "FlagMSkel01"),
               LoaderQivGLSkeletons, UnloaderQivGLSkeletons),
          hub(BCHUNK_QIVGL_SKELETONS, AnimTest::ChainSkeleton(0x4403, 10, "HUBSkel01"), LoaderQivGLSkeletons,
              UnloaderQivGLSkeletons) {}
    // This has to stay declared before the chunks: members are initialised in the order of
    // declaration, and the animation system must be started when the first chunk loads.
    bool started;
    AnimTest::LoadedChunk girl, flag, hub;
};

// Passing a null skeleton name leaves a hash of 0 in the record.
CBasicCharacterRecord Record(const char *skeleton, int group, float scale = 1.0f, uint32_t alt = 0) {
    CBasicCharacterRecord r{};
    r.mType = 1;
    r.mInstanceNameHash = bStringHash("girl1");
    r.mLocalMatrix[0][0] = r.mLocalMatrix[1][1] = r.mLocalMatrix[2][2] = r.mLocalMatrix[3][3] = 1.0f;
    // The record stands 5 along x, an offset that the shadow, rider and full-pool tests look for
    // again.
    r.mLocalMatrix[3][0] = 5.0f;
    r.mSkeletonNameHash = skeleton ? bStringHash(skeleton) : 0;
    r.mTimeScale = scale;
    r.mAltTranslationAnimHash = alt;
    r.mGroundGroup = group;
    return r;
}

// The type is read from the first int of the record, so a record must begin with it. Only the
// pointer is kept, so the record has to outlive the data that points to it.
CAnimEntityData Data(const void *record, int size) {
    CAnimEntityData d;
    d.mType = *static_cast<const int *>(record);
    d.mData = record;
    d.mSize = size;
    return d;
}

struct Entities : ::testing::Test {
    void SetUp() override {
        AnimTest::Start();
        InitAnimCtrls();
        // The space nodes are set up before the scene node is created from them.
        InitSpaceNodes();
        scene = CreateSpaceNode(nullptr);
    }
    // The tests' entities are gone by now, since gtest runs TearDown after the test body, so the
    // parent node is deleted after the nodes under it.
    void TearDown() override { DeleteSpaceNode(scene); }
    Skeletons skeletons;
    SpaceNode *scene = nullptr;
};

TEST_F(Entities, CharactersFromTheirRecords) {
    struct Case {
        const char *name;
        const char *skeleton;
        int group;
        float scale;
        uint32_t alt;
        bool made;
        // A non-zero time scale is halved, 1.0 to 0.5 and 2.0 to 1.0, while 0 gives 1.0 instead of
        // a character that stands still.
        float expectScale;
        bool onGround;
        // Rows without an alternate translation animation have map type -1 and no shadow. Having
        // one is not enough, though: the flag man has type 12 and still casts none.
        int mapType;
        bool shadow;
    } cases[] = {
        {"starter girl, group 0", "FGirl3Askl", 0, 1.0f, 7, true, 0.5f, true, 0, true},
        {"group 99 stays up", "FGirl3Askl", 99, 0.0f, 0, true, 1.0f, false, -1, false},
        {"time scale 0 plays at 1.0", "HUBSkel01", 3, 0.0f, 0, true, 1.0f, true, -1, false},
        {"hub character with shadow", "HUBSkel01", 3, 2.0f, 9, true, 1.0f, true, 2, true},
        {"flag man, no shadow", "FlagMSkel01", 0, 1.0f, 9, true, 0.5f, true, 12, false},
        {"skeleton not loaded", "Nobody", 0, 1.0f, 0, false, 0, false, -1, false},
    };
    for (const Case &c : cases) {
        CBasicCharacterRecord r = Record(c.skeleton, c.group, c.scale, c.alt);
        CAnimEntityData d = Data(&r, sizeof(r));
        CBasicCharacterAnimEntity e;
        // A skeleton that is not loaded makes Init fail, and the rest of the row is skipped
        // because there is no controller to look at.
        ASSERT_EQ(e.Init(&d, scene), c.made) << c.name;
        if (!c.made)
            continue;
        ASSERT_NE(e.GetAnimCtrl(), nullptr) << c.name;
        EXPECT_EQ(e.GetInstanceNameHash(), bStringHash("girl1"));
        EXPECT_EQ(e.GetSpaceNode()->GetParent(), scene) << c.name;
        EXPECT_EQ(e.GetAnimCtrl()->m_timeScale, c.expectScale) << c.name;
        // Only these three bits are compared, so other flags may be set without failing the test.
        EXPECT_EQ(e.GetAnimCtrl()->m_flags & (1 | 8 | 32), 1u | 8 | 32) << c.name;
        EXPECT_EQ(e.mKeepOnGround, c.onGround) << c.name;
        EXPECT_EQ(e.mSkelMapType, c.mapType) << c.name;
        ePoly poly;
        EXPECT_EQ(e.BuildShadow(poly), c.shadow) << c.name;
        if (c.shadow) {
            // Bones 4 and 8 of the chain stand 2 and 4 along y from the
            // root: the quad spans them, 0.25 beyond each and 0.35 aside.
            EXPECT_NEAR(poly.Vertices[0].x, 4.65f, 1e-4f) << c.name;
            // The root is at x 5 from the record's matrix, so the sides lie at 5 - 0.35 and 5 +
            // 0.35.
            EXPECT_NEAR(poly.Vertices[1].x, 5.35f, 1e-4f) << c.name;
            EXPECT_NEAR(poly.Vertices[0].y, 1.75f, 1e-4f) << c.name;
            // Bone 8 at 4 plus the margin of 0.25; the near edge is bone 4 at 2 less the same
            // margin.
            EXPECT_NEAR(poly.Vertices[3].y, 4.25f, 1e-4f) << c.name;
            EXPECT_NEAR(poly.Vertices[2].x, 5.35f, 1e-4f) << c.name;
            EXPECT_EQ(poly.Colours[2][3], 0x80);
        }
    }
}

TEST_F(Entities, GroupsOutsideTheCacheMeasureTheirOwnGround) {
    for (int group : {0, 50, 98, 3}) {
        CBasicCharacterRecord r = Record("FGirl3Askl", group);
        CAnimEntityData d = Data(&r, sizeof(r));
        CBasicCharacterAnimEntity a, b;
        ASSERT_TRUE(a.Init(&d, scene));
        ASSERT_TRUE(b.Init(&d, scene));
        CBasicCharacterAnimEntity::StartGroundPlacement();
        // The query count is a static that keeps running across entities and groups, so only the
        // difference counts.
        const int before = CBasicCharacterAnimEntity::sGroundQueries;
        a.UpdateGroundPlacement();
        b.UpdateGroundPlacement();
        // No world here: every query fails, so even a shared group asks again.
        EXPECT_EQ(CBasicCharacterAnimEntity::sGroundQueries - before, 2) << group;
        // A failed query must not leave an elevation behind that a later update would take for a
        // measured one.
        EXPECT_FALSE(a.mHavePreviousElevation);
    }
}

TEST_F(Entities, RidersHangUnderTheirCarsNode) {
    // Group -2 marks a character that rides in a car: it gets a car node of its own and is not
    // kept on the ground.
    CBasicCharacterRecord r = Record("FGirl3Askl", -2);
    CAnimEntityData d = Data(&r, sizeof(r));
    CBasicCharacterAnimEntity e;
    ASSERT_TRUE(e.Init(&d, scene));
    EXPECT_FALSE(e.mKeepOnGround);
    ASSERT_NE(e.mCharacterVehicle.mCarSpaceNode, nullptr);
    EXPECT_EQ(e.GetSpaceNode()->GetParent(), e.mCharacterVehicle.mCarSpaceNode);
    // The last row is the translation, so the car stands 10 along y with no rotation.
    bMatrix4 car{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 10, 0, 1}};
    e.SetCarMatrix(&car);
    // The rider's own offset and the car's are combined into its local matrix: x 5 comes from the
    // record and y 10 from the car.
    EXPECT_EQ(e.GetSpaceNode()->GetLocalMatrix().v3.x, 5.0f);
    EXPECT_EQ(e.GetSpaceNode()->GetLocalMatrix().v3.y, 10.0f);
}

TEST_F(Entities, ShortRecordsAndOtherTypes) {
    CBasicCharacterRecord r = Record("FGirl3Askl", 0);
    // Four bytes less than the record is enough for Init to refuse it.
    CAnimEntityData d = Data(&r, sizeof(r) - 4);
    CBasicCharacterAnimEntity e;
    EXPECT_FALSE(e.Init(&d, scene));
    CPropRecord p{};
    p.mType = 2;
    p.mInstanceNameHash = 5;
    p.mLocalMatrix[3][3] = 1.0f;
    CAnimEntityData pd = Data(&p, sizeof(p));
    // The factory returns a heap object that the caller deletes, and null for a type it does not
    // make, such as 3 or 0 below.
    IAnimEntity *prop = CAnimEntityFactory::CreateAnimEntity(2);
    ASSERT_NE(prop, nullptr);
    EXPECT_TRUE(prop->Init(&pd, scene));
    EXPECT_EQ(prop->GetTypeID(), 2);
    EXPECT_EQ(prop->GetSpaceNode()->NameHash, 5u);
    delete prop;
    // Only the stated size changes while the record behind it stays whole, so the refusal rests on
    // mSize alone.
    pd.mSize = 95;
    CPropAnimEntity shortProp;
    EXPECT_FALSE(shortProp.Init(&pd, scene));
    EXPECT_EQ(CAnimEntityFactory::CreateAnimEntity(3), nullptr);
    EXPECT_EQ(CAnimEntityFactory::CreateAnimEntity(0), nullptr);
    IAnimEntity *ucap = CAnimEntityFactory::CreateAnimEntity(4);
    ASSERT_NE(ucap, nullptr);
    EXPECT_FALSE(ucap->Init(&pd, scene));
    EXPECT_EQ(ucap->GetSpaceNode(), nullptr);
    // The entity made for type 4 reports type 0, so GetTypeID does not always give back the number
    // passed to the factory.
    EXPECT_EQ(ucap->GetTypeID(), 0);
    delete ucap;
}

TEST_F(Entities, AFullControllerPoolLeavesTheStillPose) {
    std::vector<CAnimCtrl *> taken;
    // Takes every remaining controller; the loop ends when new returns null.
    while (CAnimCtrl *c = new CAnimCtrl)
        taken.push_back(c);
    CBasicCharacterRecord r = Record("FGirl3Askl", 0);
    CAnimEntityData d = Data(&r, sizeof(r));
    CBasicCharacterAnimEntity e;
    // Init succeeds even without a controller, so callers must check GetAnimCtrl before using it.
    EXPECT_TRUE(e.Init(&d, scene));
    EXPECT_EQ(e.GetAnimCtrl(), nullptr);
    // Without a controller these calls do nothing harmful, and the node keeps the placement from
    // its record.
    e.UpdateTimeStep(0.5f);
    e.SetTime(1.0f);
    e.SetLoop(1);
    EXPECT_FALSE(e.IsFinishedClips());
    EXPECT_EQ(e.GetSpaceNode()->GetLocalMatrix().v3.x, 5.0f);
    // The pool is shared by the whole program, so the controllers are handed back for the tests
    // that follow.
    for (CAnimCtrl *c : taken)
        delete c;
}

} // namespace
