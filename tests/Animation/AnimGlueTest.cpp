// Scene placement, the race-start listener, the bridge's buffers and parts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Animation/AnimBridge.hpp"
#include "Animation/AnimLocator.hpp"
#include "Animation/AnimPart.hpp"
#include "Animation/NISListenerActivity.hpp"
#include "AnimTestSupport.hpp"
#include "Camera/Camera.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Generated/Messages/MFreezeCamera.hpp"
#include "Generated/Messages/MNISFlagGirlStart.hpp"
#include "Generated/Messages/MNotifyRacerReady.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivGL4Anim/Skeleton.hpp"
#include "Support/GameFakes.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/WorldSupport.hpp"

namespace {

struct Origin {
    // The origin is static state shared by the tests. Resetting it in a destructor also covers an
    // ASSERT that leaves the test early.
    ~Origin() { CAnimLocator::SetAnimOriginPosition(bVector3(0, 0, 0), 0); }
};

TEST(AnimLocator, OriginOnlyAtTheStartLineAndIntoTheGivenOutputs) {
    Origin restore;
    CAnimLocator::SetAnimOriginPosition(bVector3(1, 2, 3), 0x1234);
    unsigned short angle = 0;
    // Either output may be null. The last argument picks the stored origin when true and zeros
    // when false.
    EXPECT_TRUE(CAnimLocator::GetAnimOriginPosition(nullptr, &angle, true));
    EXPECT_EQ(angle, 0x1234);
    // The nines show that zeros are really written and the output is not just left alone.
    bVector3 origin(9, 9, 9);
    EXPECT_TRUE(CAnimLocator::GetAnimOriginPosition(&origin, &angle, false));
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.z, 0.0f);
    // The stored origin survives the call that answered with zeros, so y is 2 again.
    EXPECT_TRUE(CAnimLocator::GetAnimOriginPosition(&origin, nullptr, true));
    EXPECT_EQ(origin.y, 2.0f);
}

TEST(AnimLocator, InitialMatricesTurnAQuarterLessThanTheHeading) {
    Origin restore;
    struct Case {
        unsigned short angle;
        float degrees; // of the rotation about render z
    } cases[] = {{0x4000, 0.0f}, {0x8000, 90.0f}, {0x0000, -90.0f}, {0x6000, 45.0f}};
    for (const Case &c : cases) {
        CAnimLocator::SetAnimOriginPosition(bVector3(10, 20, 5), c.angle);
        bMatrix4 r, t;
        // No world here: snapping finds no ground and keeps the height.
        ASSERT_TRUE(CAnimLocator::GetInitialAnimMatricies(&r, &t, true));
        const float a = c.degrees * 3.14159265f / 180.0f;
        // The rows hold the turned axes: the first is (cos, sin) and the second (-sin, cos).
        // Swapping the two sine signs would turn the scene the other way.
        EXPECT_NEAR(r.v0.x, std::cos(a), 1e-4f) << c.angle;
        EXPECT_NEAR(r.v0.y, std::sin(a), 1e-4f) << c.angle;
        EXPECT_NEAR(r.v1.x, -std::sin(a), 1e-4f) << c.angle;
        EXPECT_NEAR(r.v1.y, std::cos(a), 1e-4f) << c.angle;
        EXPECT_EQ(r.v2.z, 1.0f);
        // The rotation carries no offset; the position is found in the last row of t alone.
        EXPECT_EQ(r.v3.x, 0.0f);
        EXPECT_EQ(t.v0.x, 1.0f);
        EXPECT_EQ(t.v3.x, 10.0f);
        EXPECT_EQ(t.v3.y, 20.0f);
        EXPECT_EQ(t.v3.z, 5.0f);
        EXPECT_EQ(t.v3.w, 1.0f);
    }
}

// Ground under a point from writer-made worlds: a flat face reports the
// clamped up normal, a slope its own normal facing up, and nothing under the
// point (off the map) is no answer.
TEST(AnimLocator, WorldHeightGivesThePlanesHeightAndUpNormal) {
    struct Case {
        float a, b, c; // ground y = a x + b z + c
        float x, z;
    } cases[] = {
        {0.0f, 0.0f, 2.0f, 3.0f, 7.0f}, {0.5f, 0.0f, 1.0f, 4.0f, -6.0f}, {0.0f, -0.25f, 0.0f, -8.0f, 12.0f}};
    for (const Case &c : cases) {
        // The sums 2, 1.5 and -0.25 differ, so the trace tells which plane failed.
        SCOPED_TRACE(c.a + c.b + c.c);
        LoadedWorld world(PlaneWorld(100.0f, "asphalt", c.a, c.b, c.c));
        // The second plane gives 0.5 * 4 + 1 = 3 and the third -0.25 * 12 = -3, so ground below
        // zero is covered too.
        const float ground = c.a * c.x + c.b * c.z + c.c;
        float height = -99.0f;
        UMath::Vector3 normal(0, 0, 0);
        // The query starts one unit above the expected ground, so the face lies under the point.
        ASSERT_TRUE(ANIM_GetWorldHeight(UMath::Vector3(c.x, ground + 1.0f, c.z), height, normal));
        EXPECT_NEAR(height, ground, 1e-4f);
        if (c.a == 0.0f && c.b == 0.0f) {
            EXPECT_EQ(normal.x, 0.0f);
            EXPECT_EQ(normal.y, 0.9999f);
            EXPECT_EQ(normal.z, 0.0f);
        } else {
            // The plane's unit normal, pointing up.
            const float l = std::sqrt(c.a * c.a + 1.0f + c.b * c.b);
            // The plane y = ax + bz + c has the normal (-a, 1, -b) / l. For a = 0.5 and b = 0, l
            // is about 1.118 and the normal about (-0.447, 0.894, 0).
            EXPECT_NEAR(normal.x, -c.a / l, 1e-4f);
            EXPECT_NEAR(normal.y, 1.0f / l, 1e-4f);
            EXPECT_NEAR(normal.z, -c.b / l, 1e-4f);
        }
        height = -99.0f;
        EXPECT_FALSE(ANIM_GetWorldHeight(UMath::Vector3(700.0f, 1.0f, 0.0f), height, normal));
        // A failed query must leave the height alone, so the marker value -99 is still there.
        EXPECT_EQ(height, -99.0f);
    }
}

TEST(AnimBridge, TransformBuffersCarryTheirCount) {
    AnimTest::Start();
    // A writable array is used because a string literal does not convert to the char * the call
    // takes.
    char name[] = "test";
    for (int count : {0, 1, 7}) {
        QivGL4::Transform *t = AnimBridgeNewTransform(name, count);
        ASSERT_NE(t, nullptr);
        int32_t stored = -1;
        // The count sits 16 bytes before the returned pointer, which leaves the transforms
        // themselves on a 16-byte boundary. A count of 0 still gives a buffer with its count.
        std::memcpy(&stored, reinterpret_cast<uint8_t *>(t) - 16, 4);
        EXPECT_EQ(stored, count);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 16, 0u);
        // Writing into each transform makes the test touch the buffer up to its last element.
        for (int i = 0; i < count; ++i)
            t[i].m[3][3] = 1.0f;
        AnimBridgeDeleteTransform(t);
    }
    AnimBridgeDeleteTransform(nullptr);
    AnimBridgeDeleteDynamicLoader(nullptr);
}

TEST(AnimPart, BuffersHoldTheStillPose) {
    AnimTest::Start();
    AnimTest::LoadedSkeleton skeleton(0x5151, 3);
    CAnimSkeleton *record = GetSkeletonFromList(bStringHash("test"));
    ASSERT_NE(record, nullptr);
    CAnimPart *part = new CAnimPart;
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(part->Init(record));
    // The size counts floats: 3 bones * 12 floats = 36. Within a bone the rotation ends at 7 and
    // the translation starts at 8, so bone 1's y is at 12 + 9.
    EXPECT_EQ(part->m_SQTsize, 36);
    EXPECT_EQ(part->m_numGlobalMatrices, 3);
    EXPECT_EQ(part->m_pSQTs[12 + 9], 0.5f); // bone 1's translation y
    EXPECT_EQ(part->m_pSQTs[7], 1.0f);      // bone 0's rotation w
    // The part already owns buffers here. A failed Init must drop them and leave both pointers
    // null, so that the destructor does not free them again.
    EXPECT_FALSE(part->Init(nullptr));
    EXPECT_EQ(part->m_pSQTs, nullptr);
    EXPECT_EQ(part->m_pGlobalMatrices, nullptr);
    delete part;
}

struct Listener : ::testing::Test {
    void SetUp() override {
        // The event system has to be up before the listener is created, as the tests reach the
        // listener through messages.
        EventTest::Start();
        activity = Sim::IActivity::CreateInstance(UCrc32(stringhash32("NISListenerActivity")), Sim::Param());
        ASSERT_NE(activity, nullptr);
    }
    void TearDown() override {
        // Queued messages are cleared before the listener goes, so nothing a test left behind is
        // delivered later.
        EventSys::ClearQueues(-1);
        // The casts lead from the interface pointer to the concrete class, so delete works on the
        // whole object.
        delete static_cast<NISListenerActivity *>(static_cast<INISLISTENER *>(INISLISTENER::mInstance));
        // The destructor must clear the instance pointer. Otherwise the next test's CreateInstance
        // would be refused and its SetUp would fail.
        EXPECT_EQ(INISLISTENER::mInstance, nullptr);
    }
    Sim::IActivity *activity = nullptr;
};

TEST_F(Listener, OneAtATime) {
    EXPECT_NE(INISLISTENER::mInstance, nullptr);
    EXPECT_EQ(Sim::IActivity::CreateInstance(UCrc32(stringhash32("NISListenerActivity")), Sim::Param()),
              nullptr);
}

TEST_F(Listener, ReleasesTheStarterGirlForTheLocalPlayerOnly) {
    Fakes::Log log;
    // Drive puts the local player in the first car only, so the second belongs to someone else.
    Fakes::Car mine(log, 1), theirs(log, 2);
    Fakes::PlayerEntity player(log, true, 0);
    Fakes::Drive(player, mine);
    Catch<MNISFlagGirlStart> started("Gameplay");
    // The other car reports first, so the empty list proves that its message was ignored. Flush is
    // needed because messages to this port wait in a queue.
    MNotifyRacerReady(theirs.Handle()).Send(EventSys::Hash32("Gameplay"));
    EventSys::Flush(0);
    EXPECT_TRUE(started.mGot.empty());
    MNotifyRacerReady(mine.Handle()).Send(EventSys::Hash32("Gameplay"));
    EventSys::Flush(0);
    EXPECT_EQ(started.mGot.size(), 1u);
}

TEST_F(Listener, FreezesTheCamera) {
    // There is no Flush here: the camera flag must change during Send itself. The second message
    // also leaves the global flag at 0 for later tests.
    MFreezeCamera(true).Send(EventSys::Hash32("CameraMessagePort"));
    EXPECT_EQ(Camera::StopUpdating, 1);
    MFreezeCamera(false).Send(EventSys::Hash32("CameraMessagePort"));
    EXPECT_EQ(Camera::StopUpdating, 0);
}

} // namespace
