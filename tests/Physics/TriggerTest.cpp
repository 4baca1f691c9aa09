// World triggers on the sample track: which bodies overlap which shapes,
// when a trigger fires, with what stimulus, and the exit records; and car
// bodies driven through a trigger and a body into a wall.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Generated/Messages/MTriggerExit.hpp"
#include "Generated/Messages/MTriggerInside.hpp"
#include "Support/GameplaySupport.hpp"
#include "generated/Events/EAddSMS.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WGrid.hpp"
#include "World/common/WTrigger.hpp"
#include "World/common/WTriggerManager.hpp"
#include "eventsys/EventData.hpp"
#include "generated/Events/EGTriggerInternal.hpp"

namespace PhysicsTest {
namespace {

// Both classes are loaded into the same slot, kBody, so code that looks for a body finds either
// kind there.
const UCrc32 kSimpleRigidBody("SimpleRigidBody"), kRigidBody("RigidBody");
const UCrc32 kBody = UCrc32(0x8BA55001u); // BEHAVIOR_MECHANIC_RIGIDBODY
constexpr float kDt = 1.0f / 60.0f;
// The base flags of most test triggers. The drive test asks for vehicles instead of bodies.
constexpr unsigned int kOn = kTriggerFlag_Enabled | kTriggerFlag_BodyActivated;
// The trigger spot, clear of the track's edges.
const UMath::Vector3 kAt(20.0f, 10.0f, 30.0f);

using Fired = std::vector<std::pair<HSIMABLE, int>>;

// The gameplay trigger every test trigger names ("gate", which posts its
// exits); what it posts is noted in order: who set it off and how (1 inside,
// 2 gone).
const char *kGate = "collection gameplay gate parent trigger\nTemplate 0\nTemplateBinding 6\nFireOnExit 1\n";

// Notes every report the gameplay trigger posts, in order.
struct Reports {
    // The handlers are lambdas without captures, so they reach the list through a static pointer,
    // which must be set before they are registered.
    explicit Reports(Fired &fired) {
        sFired = &fired;
        mInside = Zodeze::Handler::StaticHandler<MTriggerInside>([](const MTriggerInside &m) {
                      sFired->emplace_back(m.GetElement(), 1);
                  })._AddToPort(EventSys::Hash32("Gameplay"));
        mExit = Zodeze::Handler::StaticHandler<MTriggerExit>([](const MTriggerExit &m) {
                    sFired->emplace_back(m.GetElement(), 2);
                })._AddToPort(EventSys::Hash32("Gameplay"));
    }
    // Handlers go first: one that ran after the pointer was cleared would write through null.
    ~Reports() {
        Zodeze::Handler::Destroy(mInside);
        Zodeze::Handler::Destroy(mExit);
        sFired = nullptr;
    }
    // Shared by all instances, so just one Reports may live at a time. A second would redirect the
    // first, and the end of either would cut off both.
    static inline Fired *sFired = nullptr;
    Zodeze::HHANDLER mInside, mExit;
};

// A gameplay manager whose text messages run a step of the test at once:
// a world trigger whose event is EAddSMS reaches it while the pass runs.
struct Gameplay : GManager {
    Gameplay() : GManager(GameplayKeys::kVaultPackName) {}
    // Runs in the middle of a trigger pass when an EAddSMS event fires. The call is counted before
    // mThen runs, so calls without an action count too.
    void AddSMS(int) override {
        ++mCalls;
        if (mThen)
            mThen();
    }
    int mCalls = 0;
    // May be empty. Tests set it to null to stop acting, and must do so before locals it captures
    // by reference go away.
    std::function<void()> mThen;
};

GameplayTest::GameplayOptions WithManager(GManager *manager) {
    GameplayTest::GameplayOptions o;
    o.mManager = manager;
    return o;
}

// Loads the sample world and gameplay data for each test, and makes and tracks its triggers and
// bodies. Most tests run the trigger pass by hand through Pass or PassAtOnce, which moves no body;
// only the drive test steps the whole simulation with Ticks.
class Triggers : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // Without the variable the track is looked up from the working directory.
        const char *dir = std::getenv("TW_SOURCE_DIR");
        std::string error;
        mWorld = std::make_unique<LoadedWorld>(SampleTrackWorld(dir ? dir : ".", error));
        ASSERT_TRUE(error.empty()) << error;
        // Triggers are found through the grid, so an empty one would make the tests that expect
        // silence pass for nothing.
        ASSERT_TRUE(WGridMaker::GridInitializedAndPopulated());
        ASSERT_NE(WTriggerManager::fgTriggerManager, nullptr);
        mGameplay = new Gameplay;
        mData = std::make_unique<GameplayTest::GameplayData>(kGate, std::vector<std::string>{},
                                                             WithManager(mGameplay));
        mGameplay->BeginGameplay();
        // Starting gameplay may queue events of its own. They are dropped before the reports are
        // attached, so the first pass starts from nothing.
        EventSys::ClearQueues(-1);
        GTrigger *gate = mData->Get<GTrigger>("gate");
        ASSERT_NE(gate, nullptr);
        // An EGTriggerInternal record naming the gameplay trigger.
        mEvent.fEventID = EGTriggerInternal::kEventID.Value;
        // The key ties the world trigger's event to the gate, whose posts are what Reports hears.
        mEvent.fKey = gate->GetCollectionKey();
        mReports = std::make_unique<Reports>(mFired);
    }
    // Triggers point at event records inside this fixture and bodies stand in the loaded world, so
    // both go first, followed by one tick while the world is still there. The handlers are then
    // detached before the queues are emptied and the gameplay data is dropped.
    void TearDown() override {
        for (WTrigger *t : mTriggers)
            WCollisionAssets::Get().RemoveTrigger(t);
        for (Thing *t : mThings)
            t->Kill();
        Ticks(1);
        mWorld.reset();
        mReports.reset();
        EventSys::ClearQueues(-1);
        mData.reset();
        ObjectFixture::TearDown();
    }

    // Makes a trigger at an upright pose and registers it. With atOnce its event calls the manager
    // during the pass; otherwise it names the gate and shows up in mFired.
    WTrigger *Trigger(unsigned int shape, const UMath::Vector3 &centre, const UMath::Vector3 &half,
                      unsigned int flags, float radius = 0.0f, bool atOnce = false) {
        UMath::Matrix4 m = UMath::Matrix4::kIdentity;
        m.v3 = UMath::Vector4(centre.x, centre.y, centre.z, 1.0f);
        void *event = atOnce ? static_cast<void *>(&mAtOnce) : static_cast<void *>(&mEvent);
        auto *t = new WTrigger(m, half, static_cast<EventSys::StaticData *>(event), flags);
        // The constructor makes a box with the half diagonal as its radius, about 3.46 for (2, 2,
        // 2). Shape and radius are therefore overridden, and before the trigger is registered.
        t->fShape = shape;
        if (radius > 0.0f)
            t->fPosRadius.w = radius;
        EXPECT_TRUE(WCollisionAssets::Get().AddTrigger(t));
        mTriggers.push_back(t);
        return t;
    }
    // A full rigid body on a vehicle object. The default half size (3, 0, 4) gives a bounding
    // radius of 5, since 9 + 16 = 25.
    IRigidBody *Full(const UMath::Vector3 &pos, const UMath::Vector3 &vel = UMath::Vector3(0, 0, 0),
                     const UMath::Vector3 &half = UMath::Vector3(3, 0, 4)) {
        mThings.push_back(new Thing("unordered", SIMABLE_VEHICLE));
        // Named locals and not temporaries, because the parameters keep references that must last
        // until LoadBehavior returns.
        const UMath::Vector3 zero(0, 0, 0), moment(1, 1, 1);
        RBComplexParams p(pos, vel, zero, UMath::Matrix4::kIdentity, 1000.0f, moment, half, true, nullptr, 0);
        return static_cast<RigidBody *>(mThings.back()->LoadBehavior(kBody, kRigidBody, p));
    }
    IRigidBody *Light(const UMath::Vector3 &pos, float radius,
                      const UMath::Vector3 &vel = UMath::Vector3(0, 0, 0)) {
        mThings.push_back(new Thing("unordered"));
        const UMath::Vector3 zero(0, 0, 0);
        RBSimpleParams p(pos, vel, zero, UMath::Matrix4::kIdentity, radius, 5.0f);
        auto *b = static_cast<SimpleRigidBody *>(mThings.back()->LoadBehavior(kBody, kSimpleRigidBody, p));
        // A body that failed to load is handed back as null, for the caller's ASSERT to report.
        if (b)
            b->ModifyFlags(0, kSimpleBodyFlag_HitsTriggers);
        return b;
    }
    // The same handle the reports carry. The body needs an owner, so this can't be used on the
    // unowned body below.
    static HSIMABLE Handle(const IRigidBody *b) { return b->GetOwner()->GetInstanceHandle(); }
    // Runs one trigger pass and returns what it reported. The flush delivers queued events before
    // the list is read; without it they would turn up in a later pass.
    Fired Pass() {
        mFired.clear();
        WTriggerManager::fgTriggerManager->Update(kDt);
        EventSys::Flush(0);
        return mFired;
    }
    // The triggers of EAddSMS records told while the pass ran.
    int PassAtOnce() {
        // Counts manager calls of this pass alone. mFired is neither cleared nor returned here.
        mGameplay->mCalls = 0;
        WTriggerManager::fgTriggerManager->Update(kDt);
        EventSys::Flush(0);
        return mGameplay->mCalls;
    }
    // Lets one test run several cases without leftovers. Pointers to earlier triggers and bodies
    // must not be used afterwards.
    void Clear() {
        for (WTrigger *t : mTriggers)
            WCollisionAssets::Get().RemoveTrigger(t);
        mTriggers.clear();
        for (Thing *t : mThings)
            t->Kill();
        mThings.clear();
        Ticks(1);
    }

    // Triggers keep a pointer to this record, so it must outlive them. The event id has to be the
    // first word, as that is what a trigger's event is matched by.
    struct {
        uint32_t fEventID;
        uint32_t fKey;
    } mEvent{};
    std::unique_ptr<LoadedWorld> mWorld;
    Fired mFired;
    std::unique_ptr<Reports> mReports;
    Gameplay *mGameplay = nullptr;
    std::unique_ptr<GameplayTest::GameplayData> mData;
    // An EAddSMS record: its trigger calls the manager while the pass runs.
    struct {
        uint32_t fEventID;
        int32_t fNumber;
    } mAtOnce{EAddSMS::kEventID.Value, 21};
    // A test that removes a trigger itself must also erase it here, or Clear and TearDown would
    // remove it a second time.
    std::vector<WTrigger *> mTriggers;
    // Kept in order of creation; some tests rely on back() being the owner of the newest body.
    std::vector<Thing *> mThings;
};

TEST_F(Triggers, ShapesAgainstBodies) {
    struct Case {
        const char *what;
        unsigned int shape;
        bool light;
        // The height is absolute, while dx is added to the trigger's x.
        float y, dx; // body height and distance from the trigger's axis
        bool overlap;
    };
    // A sphere of radius 2; a cylinder of radius 2 and height 4 (faces at 8
    // and 12); the full body's radius is 5, the light body's 1 (or 5).
    const Case cases[] = {
        {"full body at the bounding distance", kTriggerShape_Sphere, false, 10.0f, 7.0f, true},
        {"full body past it", kTriggerShape_Sphere, false, 10.0f, 7.01f, false},
        {"light body at the bounding distance", kTriggerShape_Sphere, true, 10.0f, 7.0f, false},
        {"light body inside it", kTriggerShape_Sphere, true, 10.0f, 6.99f, true},
        {"lower face touched", kTriggerShape_Cylinder, true, 7.0f, 0.0f, true},
        {"upper face touched", kTriggerShape_Cylinder, true, 13.0f, 0.0f, false},
        {"beside the cylinder", kTriggerShape_Cylinder, true, 10.0f, 3.0f, false},
        {"no shape", 0, false, 10.0f, 0.0f, false},
        {"an unknown shape", 5, true, 10.0f, 0.0f, false},
    };
    // Touching counts differently by case. The sphere reaches a full body at exactly 2 + 5 = 7,
    // but a light body only below that. A light body of radius 1 at height 7 tops out at 8, the
    // lower face, and counts; at height 13 it bottoms out at 12, the upper face, and does not.
    // Beside the cylinder, 2 + 1 = 3 is already outside.
    for (const Case &c : cases) {
        Trigger(c.shape, kAt, UMath::Vector3(2, 2, 2), kOn, 2.0f);
        const UMath::Vector3 pos(kAt.x + c.dx, c.y, kAt.z);
        // For the sphere the light body gets the full body's radius, so both kinds are compared at
        // the same distance of 7.
        const float lightRadius = c.shape == kTriggerShape_Sphere ? 5.0f : 1.0f;
        IRigidBody *body = c.light ? Light(pos, lightRadius) : Full(pos);
        ASSERT_NE(body, nullptr) << c.what;
        const Fired fired = Pass();
        EXPECT_EQ(fired.size(), c.overlap ? 1u : 0u) << c.what;
        if (!fired.empty()) {
            EXPECT_EQ(fired[0], std::make_pair(Handle(body), 1)) << c.what << ": the entry stimulus";
        }
        // Otherwise this row's trigger and body would take part in the next row.
        Clear();
    }
}

TEST_F(Triggers, BoxesAndTheirEntryDirection) {
    // A gate 4 m wide, 4 m high, 2 m deep, entered along +z only.
    Trigger(kTriggerShape_Box, kAt, UMath::Vector3(2, 2, 1), kOn | kTriggerFlag_UseEntry);
    // At 30 m/s a step of 1/60 s covers 0.5 m, which brings the centre from 2.5 to 2 m short of
    // the gate's centre. The half length of 2 then reaches it.
    IRigidBody *forward = Full(UMath::Vector3(kAt.x, kAt.y, kAt.z - 2.5f), UMath::Vector3(0, 0, 30),
                               UMath::Vector3(1, 0.5f, 2));
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(Pass(), (Fired{{Handle(forward), 1}})) << "the step's end is inside";
    // Pass doesn't move the body, so it is still at the gate and its direction is all that has
    // changed. It keeps this direction, and so stays silent during the checks of the light body.
    forward->SetLinearVelocity(UMath::Vector3(0, 0, -30));
    EXPECT_TRUE(Pass().empty()) << "backwards through the gate";
    IRigidBody *light = Light(UMath::Vector3(kAt.x + 1.0f, kAt.y, kAt.z), 0.5f, UMath::Vector3(0, 0, -1));
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(Pass().empty());
    light->SetLinearVelocity(UMath::Vector3(0, 0, 1));
    EXPECT_EQ(Pass(), (Fired{{Handle(light), 1}}));
    // The body's near edge is at 3 - 0.5 = 2.5, outside the half width of 2.
    light->SetPosition(UMath::Vector3(kAt.x + 3.0f, kAt.y, kAt.z));
    EXPECT_TRUE(Pass().empty()) << "beside the box";
}

TEST_F(Triggers, OneShotFiresOnce) {
    WTrigger *t =
        Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2), kOn | kTriggerFlag_OneShot, 2.0f);
    IRigidBody *body = Full(kAt);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(Pass().size(), 1u);
    // Firing clears the enabled flag itself, so the trigger stays off until someone enables it.
    EXPECT_FALSE(t->IsEnabled());
    EXPECT_TRUE(Pass().empty());
    t->Enable();
    EXPECT_EQ(Pass().size(), 1u) << "the owner turns it on again";
    // Without the flag it fires in every pass the body is inside.
    WTrigger *again = Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2), kOn, 2.0f);
    // Both triggers cover the same spot; with the first one off, the counts below belong to the
    // second alone.
    t->Disable();
    EXPECT_EQ(Pass().size(), 1u);
    EXPECT_EQ(Pass().size(), 1u);
    EXPECT_TRUE(again->IsEnabled());
}

TEST_F(Triggers, ExitsFireWhenTheBodyLeaves) {
    WTrigger *t =
        Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2), kOn | kTriggerFlag_FireOnExit, 2.0f);
    // b is made last, so mThings.back() is its owner when the body is released at the end.
    IRigidBody *a = Full(kAt), *b = Light(kAt, 1.0f);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(Pass().empty()) << "inside: recorded, not fired";
    // One record for each pair of trigger and body: two bodies in one trigger make two.
    EXPECT_EQ(WTriggerManager::fgTriggerManager->NumFireOnExit(), 2u);
    EXPECT_TRUE(Pass().empty());
    EXPECT_EQ(WTriggerManager::fgTriggerManager->NumFireOnExit(), 2u) << "each pair once";
    a->SetPosition(UMath::Vector3(kAt.x + 50.0f, kAt.y, kAt.z));
    EXPECT_EQ(Pass(), (Fired{{Handle(a), 2}})) << "the exit stimulus";
    EXPECT_EQ(WTriggerManager::fgTriggerManager->NumFireOnExit(), 1u);
    // A silenced trigger keeps its exits.
    WTriggerManager::fgTriggerManager->fSilencableEnabled = false;
    // The flag takes effect together with the manager's switch turned off above. The trigger is no
    // longer tested, but the record b already has still fires its exit.
    t->fFlags = t->fFlags | kTriggerFlag_Silencable;
    b->SetPosition(UMath::Vector3(kAt.x, kAt.y + 50.0f, kAt.z));
    EXPECT_EQ(Pass(), (Fired{{Handle(b), 2}}));
    b->SetPosition(kAt);
    EXPECT_TRUE(Pass().empty()) << "silenced: not tested";
    EXPECT_EQ(WTriggerManager::fgTriggerManager->NumFireOnExit(), 0u);
    // Restart turns silencable triggers back on, so the next pass records b again, as it is back
    // inside.
    WTriggerManager::Restart();
    EXPECT_TRUE(WTriggerManager::fgTriggerManager->fSilencableEnabled);
    Pass();
    EXPECT_EQ(WTriggerManager::fgTriggerManager->NumFireOnExit(), 1u);
    // The body goes: the record goes without an event.
    mThings.back()->ReleaseBehavior(kBody);
    EXPECT_TRUE(Pass().empty());
    EXPECT_EQ(WTriggerManager::fgTriggerManager->NumFireOnExit(), 0u);
}

TEST_F(Triggers, ExitsOfAnUnownedBodyFireAtOnceAndReversingLeaves) {
    // No simable to look up later: fired at once (seen by its one-shot flag).
    const Sim::Param none;
    const UCrc32 nokey;
    const BehaviorParams unowned{none, nullptr, nokey, nokey};
    const UMath::Vector3 zero(0, 0, 0), moment(1, 1, 1), half(1, 1, 1);
    // Owned by the test, since the body belongs to no Thing that the fixture could kill.
    std::unique_ptr<RigidBody> loose(
        new RigidBody(unowned, RBComplexParams(kAt, zero, zero, UMath::Matrix4::kIdentity, 100.0f, moment,
                                               half, true, nullptr, 0)));
    // Without an owner there is no handle to expect in mFired, so the one-shot flag serves as the
    // witness: the trigger is off only if it fired.
    WTrigger *t = Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2),
                          kOn | kTriggerFlag_FireOnExit | kTriggerFlag_OneShot, 2.0f);
    Pass();
    EXPECT_FALSE(t->IsEnabled());
    EXPECT_EQ(WTriggerManager::fgTriggerManager->NumFireOnExit(), 0u);
    // It must be gone before the next trigger is made at the same spot, or it would set that one
    // off as well.
    loose.reset();

    // Inside an entry-only trigger, turning round is leaving.
    Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2),
            kOn | kTriggerFlag_FireOnExit | kTriggerFlag_UseEntry, 2.0f);
    IRigidBody *body = Light(kAt, 1.0f, UMath::Vector3(0, 0, 1));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(Pass().empty());
    // The body stays where it is; only its direction turns against the entry, and that alone
    // counts as an exit.
    body->SetLinearVelocity(UMath::Vector3(0, 0, -1));
    EXPECT_EQ(Pass(), (Fired{{Handle(body), 2}}));
    // Both flags: on the way in and again on the way out.
    Clear();
    Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2),
            kOn | kTriggerFlag_FireOnExit | kTriggerFlag_FireOnEntry | kTriggerFlag_OneShot, 2.0f);
    body = Full(kAt);
    ASSERT_NE(body, nullptr);
    // Entering fires and, being one-shot, also turns the trigger off. The exit below has to come
    // through regardless.
    EXPECT_EQ(Pass(), (Fired{{Handle(body), 1}}));
    body->SetPosition(UMath::Vector3(kAt.x, kAt.y + 40.0f, kAt.z));
    EXPECT_EQ(Pass(), (Fired{{Handle(body), 2}})) << "the exit does not look at the enabled flag";
}

TEST_F(Triggers, ExitsFireInHandleOrder) {
    Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2), kOn | kTriggerFlag_FireOnExit, 2.0f);
    std::vector<IRigidBody *> bodies;
    for (int i = 0; i < 5; ++i) {
        bodies.push_back(Light(kAt, 1.0f));
        ASSERT_NE(bodies.back(), nullptr);
    }
    Pass();
    Fired expected;
    // Moved out last to first, so an order taken from the moves would differ from the order of
    // creation.
    for (int i = 4; i >= 0; --i)
        bodies[static_cast<size_t>(i)]->SetPosition(UMath::Vector3(kAt.x, kAt.y + 40.0f, kAt.z));
    for (IRigidBody *b : bodies)
        expected.emplace_back(Handle(b), 2);
    // Compared as unsigned numbers: as signed ones, handles with the top bit set would come first.
    std::sort(expected.begin(), expected.end(), [](const auto &x, const auto &y) {
        return static_cast<uint32_t>(x.first) < static_cast<uint32_t>(y.first);
    });
    EXPECT_EQ(Pass(), expected);
}

TEST_F(Triggers, ThePassCounterWrapsWithoutSkipping) {
    WTrigger *t = Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2), kOn, 2.0f);
    IRigidBody *body = Full(kAt);
    ASSERT_NE(body, nullptr);
    // The stamp a wrapped counter would meet first.
    WTriggerManager::fgTriggerManager->fIterCount = 0xFFFF;
    // After 0xFFFF a 16-bit counter goes to 0, which equals this stamp. The trigger would look
    // already visited in this pass and be skipped.
    t->fIterStamp = 0;
    EXPECT_EQ(Pass().size(), 1u);
    int fired = 0;
    // More than 65536 passes, so the counter runs through its whole range and wraps again on the
    // way.
    for (int i = 0; i < 70000; ++i)
        fired += static_cast<int>(Pass().size());
    EXPECT_EQ(fired, 70000);
}

TEST_F(Triggers, OnlyRegisteredTriggersAreFollowed) {
    IRigidBody *body = Full(kAt);
    ASSERT_NE(body, nullptr);
    WGrid *grid = WGridMaker::Grid();
    ASSERT_NE(grid, nullptr);
    WGridNodeIndList nodes;
    grid->FindNodes(kAt, 1.0f, nodes);
    ASSERT_FALSE(nodes.empty());
    WGridNode *node = grid->Node(nodes[0]);
    ASSERT_NE(node, nullptr);
    // The borrowed tags must exist, or the node would show no foreign trigger tags and the test
    // would prove nothing.
    ASSERT_GT(node->NumTags(WGrid_kInstance), 0u);
    // Island data whose trigger tags are the node's instance numbers, and a
    // dynamic tag of no trigger: neither is an address to follow.
    const uint8_t count = node->fElemCounts[WGrid_kTrigger];
    const uint16_t offset = node->fElemOffsets[WGrid_kTrigger];
    // The node's trigger list now reads the instance tags, numbers that name no trigger.
    node->fElemCounts[WGrid_kTrigger] = static_cast<uint8_t>(node->NumTags(WGrid_kInstance));
    node->fElemOffsets[WGrid_kTrigger] = node->fElemOffsets[WGrid_kInstance];
    const UMath::Vector4 at(kAt.x, kAt.y, kAt.z, 1.0f);
    // From null to a place adds the tag; the call with the two swapped takes it out again.
    grid->AddOrMoveDynamicElem(nullptr, &at, WGrid_kTrigger, 0x1234560u);
    Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2), kOn, 2.0f);
    EXPECT_EQ(Pass().size(), 1u) << "the real trigger still fires";
    WTriggerList near;
    WTriggerManager::fgTriggerManager->GetIntersectingTriggers(kAt, 5.0f, near);
    EXPECT_EQ(near.size(), 1u);
    // The grid is put back before the fixture tears the world down. The checks since the change
    // are EXPECTs, so a failing one doesn't skip this.
    grid->AddOrMoveDynamicElem(&at, nullptr, WGrid_kTrigger, 0x1234560u);
    node->fElemCounts[WGrid_kTrigger] = count;
    node->fElemOffsets[WGrid_kTrigger] = offset;
}

TEST_F(Triggers, TriggersNearAPointAndTheirGridPlaces) {
    // Flags of 0 leave the trigger disabled, and the search must find it all the same.
    WTrigger *a = Trigger(kTriggerShape_Box, kAt, UMath::Vector3(1, 1, 1), 0);
    WTrigger *b =
        Trigger(kTriggerShape_Box, UMath::Vector3(kAt.x + 30.0f, kAt.y, kAt.z), UMath::Vector3(1, 1, 1), 0);
    WTriggerList found;
    // A placeholder that shows results are appended: the trigger has to land at index 1.
    found.push_back(nullptr);
    WTriggerManager::fgTriggerManager->GetIntersectingTriggers(kAt, 3.0f, found);
    ASSERT_EQ(found.size(), 2u) << "appended, flags not looked at";
    EXPECT_EQ(found[1], a);
    // Moved, the grid follows: found at the new place only.
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    m.v3 = UMath::Vector4(kAt.x + 60.0f, kAt.y, kAt.z, 1.0f);
    a->UpdateBox(m, UMath::Vector3(1, 1, 1));
    found.clear();
    WTriggerManager::fgTriggerManager->GetIntersectingTriggers(kAt, 3.0f, found);
    EXPECT_TRUE(found.empty());
    // The query is at height 0 and the box at height 10, yet it is found within 3 m: the search
    // goes by x and z.
    WTriggerManager::fgTriggerManager->GetIntersectingTriggers(UMath::Vector3(kAt.x + 60.0f, 0, kAt.z), 3.0f,
                                                               found);
    EXPECT_EQ(found.size(), 1u);
    // A tilted box keeps its own up.
    m.v1 = UMath::Vector4(0, 0.8f, 0.6f, 0);
    // m still holds the place at x + 60, so this moves b there as well as tilting it.
    b->UpdateBox(m, UMath::Vector3(1, 1, 1));
    EXPECT_TRUE(b->fFlags & kTriggerFlag_NonUpYVec);
    // Upright again, the flag must be cleared and not just left set. This also moves b to the
    // origin, so the last search near x + 60 isn't answered by b.
    b->UpdateBox(UMath::Matrix4::kIdentity, UMath::Vector3(1, 1, 1));
    EXPECT_FALSE(b->fFlags & kTriggerFlag_NonUpYVec);
    // Removed, gone from the grid.
    WCollisionAssets::Get().RemoveTrigger(a);
    // a was the first trigger made, so it is the first entry.
    mTriggers.erase(mTriggers.begin());
    found.clear();
    WTriggerManager::fgTriggerManager->GetIntersectingTriggers(UMath::Vector3(kAt.x + 60.0f, 0, kAt.z), 3.0f,
                                                               found);
    EXPECT_TRUE(found.empty());
}

// What a trigger's event does while the pass runs may take triggers away.
TEST_F(Triggers, AHandlerMayRemoveTriggersWhileThePassRuns) {
    Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2), kOn, 2.0f, true);
    Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2), kOn, 2.0f, true);
    IRigidBody *body = Full(kAt);
    ASSERT_NE(body, nullptr);
    // The first trigger to fire takes both away, itself included, while the pass still has the
    // second ahead of it.
    mGameplay->mThen = [this] {
        for (WTrigger *t : mTriggers)
            WCollisionAssets::Get().RemoveTrigger(t);
        mTriggers.clear();
    };
    EXPECT_EQ(PassAtOnce(), 1) << "the second was gone before its turn";
    EXPECT_EQ(PassAtOnce(), 0);
    // Leaving: the first exit's handler removes the trigger of the next record.
    for (int i = 0; i < 3; ++i)
        Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2), kOn | kTriggerFlag_FireOnExit, 2.0f,
                true);
    // With one body, the exit records are expected in order of the triggers' arena offsets, so
    // order[1] is the record that follows the first to fire.
    std::vector<WTrigger *> order = mTriggers;
    std::sort(order.begin(), order.end(),
              [](const WTrigger *x, const WTrigger *y) { return bArenaOffset(x) < bArenaOffset(y); });
    mGameplay->mThen = nullptr;
    // The body is inside, so this pass only records the three pairs and fires nothing.
    PassAtOnce();
    ASSERT_EQ(WTriggerManager::fgTriggerManager->NumFireOnExit(), 3u);
    bool removed = false;
    // Acts on the first exit alone. The third record calls it again, when order[1] has already
    // been removed and erased.
    mGameplay->mThen = [this, &order, &removed] {
        if (removed)
            return;
        removed = true;
        WCollisionAssets::Get().RemoveTrigger(order[1]);
        mTriggers.erase(std::find(mTriggers.begin(), mTriggers.end(), order[1]));
    };
    body->SetPosition(UMath::Vector3(kAt.x, kAt.y + 40.0f, kAt.z));
    // The first and third exits fire. The second record is dropped without an event, as its
    // trigger is gone.
    EXPECT_EQ(PassAtOnce(), 2);
    EXPECT_EQ(WTriggerManager::fgTriggerManager->NumFireOnExit(), 0u);
    // A one-shot trigger that takes itself away as it fires.
    WTrigger *once =
        Trigger(kTriggerShape_Sphere, kAt, UMath::Vector3(2, 2, 2), kOn | kTriggerFlag_OneShot, 2.0f, true);
    body->SetPosition(kAt);
    // The trigger disappears inside its own event, so the pass must have finished with it,
    // one-shot flag included, before the handler runs.
    mGameplay->mThen = [this, once] {
        WCollisionAssets::Get().RemoveTrigger(once);
        mTriggers.erase(std::find(mTriggers.begin(), mTriggers.end(), once));
    };
    EXPECT_EQ(PassAtOnce(), 1);
    mGameplay->mThen = nullptr;
    // The two remaining triggers fire on exit only; the body is inside them, so they stay silent.
    EXPECT_EQ(PassAtOnce(), 0);
}

// Gravity and a little give for the drives below; a body without specs floats.
const char *kDriveSpecs = R"(
vault drivespecs
type float 4 f32
type vec4 16 f32 f32 f32 f32
class rigidbodyspecs
field GRAVITY float
field SLEEP_VELOCITY float
field COLLISION_BOX_PAD vec4
field WORLD_MOMENT_SCALE vec4
field GROUND_MOMENT_SCALE vec4
field WALL_ELASTICITY vec4
field GROUND_ELASTICITY vec4
collection rigidbodyspecs default
GRAVITY -9.81
SLEEP_VELOCITY 0.05
COLLISION_BOX_PAD 0.05 0.05 0.05 0
WORLD_MOMENT_SCALE 1 1 1 0
GROUND_MOMENT_SCALE 1 1 1 0
WALL_ELASTICITY 0.2 0.2 0.2 0
GROUND_ELASTICITY 0.1 0.1 0.1 0
)";

// Keeps a copy of each collision it hears, so the records can be counted after the listener has
// been removed.
struct Heard : Sim::Collision::IListener {
    std::vector<Sim::Collision::Info> records;
    void OnCollision(const Sim::Collision::Info &info) override { records.push_back(info); }
    int Count(Sim::Collision::CollisionType t) const {
        int n = 0;
        for (const Sim::Collision::Info &r : records)
            n += r.Type() == t;
        return n;
    }
};

// A car object with a fake vehicle part, made before its body.
class Car : public Thing {
public:
    // mLog is declared before mVehicle because members are built in that order and the vehicle
    // part is handed the log.
    Car() : Thing("unordered", SIMABLE_VEHICLE), mVehicle(this, mLog, this) {}
    Fakes::Log mLog;
    Fakes::Vehicle mVehicle;
};

// A car's body dropped onto the track east of the start, then sent east:
// through a car trigger, into a resting block and on to the east wall.
TEST_F(Triggers, AGhostDrivesThroughBodiesAndTriggersButNotTheWorld) {
    LoadedVault specs = Load(kDriveSpecs, mGC);
    ASSERT_TRUE(specs.mOk);
    struct Case {
        const char *body;
        bool solid;
    };
    // Both bodies run the same course: a solid one that meets everything, and a ghost that meets
    // just the ground and the wall.
    for (const Case c : {Case{"RBVehicle", true}, Case{"RBGhost", false}}) {
        SCOPED_TRACE(c.body);
        // Along x the car starts at 0, the trigger is at 4, the block at 9 and the wall at 15. The
        // trigger answers to vehicles.
        Trigger(kTriggerShape_Sphere, UMath::Vector3(4, 0.5f, 0), UMath::Vector3(1, 1, 1),
                kTriggerFlag_Enabled | kTriggerFlag_VehicleActivated, 1.0f);
        IRigidBody *block =
            Full(UMath::Vector3(9, 0.55f, 0), UMath::Vector3(0, 0, 0), UMath::Vector3(0.5f, 0.5f, 0.5f));
        ASSERT_NE(block, nullptr);
        Car *car = new Car;
        mThings.push_back(car);
        // The parameters hold references: every vector outlives them.
        const UMath::Vector3 start(0, 1.5f, 0), zero(0, 0, 0), moment(500, 600, 200), half(0.9f, 0.5f, 0.9f);
        RBComplexParams params(start, zero, zero, UMath::Matrix4::kIdentity, 1400.0f, moment, half, true,
                               nullptr, 0);
        ASSERT_NE(car->LoadBehavior(kBody, UCrc32(c.body), params), nullptr);
        // Looked up by interface, as the class behind it differs between the two rows.
        IRigidBody *body = car->Find<IRigidBody>();
        ASSERT_NE(body, nullptr);
        Heard heard;
        // The listener is a local of this round, so it must be removed before the round ends.
        Sim::Collision::AddListener(&heard, car->GetInstanceHandle(), "test");
        mFired.clear();
        // Down onto the ground first.
        float lowest = 10.0f;
        for (int i = 0; i < 60; ++i) {
            Ticks(1);
            // The lowest point is tracked and not just the last, to catch a body that sinks in and
            // is pushed back out.
            lowest = std::min(lowest, body->GetPosition().y);
        }
        EXPECT_GT(heard.Count(Sim::Collision::GROUND), 0);
        EXPECT_GT(lowest, 0.4f) << "never sank through the ground";
        EXPECT_NEAR(body->GetPosition().y, 0.55f, 0.05f) << "at rest on it";
        const UMath::Vector3 blockAt = block->GetPosition();
        body->SetLinearVelocity(UMath::Vector3(12, 0, 0));
        float farthest = 0.0f;
        for (int i = 0; i < 240; ++i) {
            Ticks(1);
            // The farthest point counts, since the body may bounce back from the wall before the
            // loop ends.
            farthest = std::max(farthest, body->GetPosition().x);
        }
        Sim::Collision::RemoveListener(&heard);
        // Ticks may leave reports in the queue; they have to arrive before mFired is read.
        EventSys::Flush(0);
        EXPECT_EQ(heard.Count(Sim::Collision::OBJECT) > 0, c.solid) << "the block";
        // A car trigger fires on every pass that finds the car inside.
        EXPECT_EQ(!mFired.empty(), c.solid) << "the trigger";
        for (const auto &f : mFired)
            EXPECT_EQ(f.first, car->GetInstanceHandle());
        if (c.solid) {
            EXPECT_GT(block->GetPosition().x, blockAt.x + 0.5f) << "the car pushed the block";
        } else {
            // Exact equality is intended: even a small nudge would mean the ghost had touched the
            // block.
            EXPECT_EQ(block->GetPosition().x, blockAt.x) << "the block was never touched";
            EXPECT_GT(heard.Count(Sim::Collision::WORLD), 0) << "the wall";
            EXPECT_GT(farthest, 13.0f) << "it reached the wall";
            // The front of the car is its centre plus 0.9, so with the 0.05 of slack the centre
            // may get no farther than 14.15.
            EXPECT_LE(farthest + half.x, 15.0f + 0.05f) << "and stopped at it";
        }
        Clear();
    }
    // The specs go after Clear has killed the bodies of the last round.
    Unload(specs);
}

TEST(TriggersWithoutAWorld, AskingLeavesTheListAsItWas) {
    // A manager made on its own, without the fixture's world, so the search has no triggers to
    // find.
    WTriggerManager manager;
    WTriggerList found;
    found.push_back(nullptr);
    manager.GetIntersectingTriggers(UMath::Vector3(0, 0, 0), 100.0f, found);
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(manager.fProcessingStimulus, 0);
    EXPECT_TRUE(manager.fSilencableEnabled);
}

TEST(TriggerRecord, LayoutAndBox) {
    static_assert(sizeof(WTrigger) == 64);
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    m.v3 = UMath::Vector4(1, 2, 3, 1);
    // Event data lives in the arena, as loaded data does.
    auto event = std::make_unique<uint32_t>(0x1234u);
    auto *data = reinterpret_cast<EventSys::StaticData *>(event.get());
    // The box is given by half sizes and stored as full ones: 3, 4, 12 become 6, 8, 24. The radius
    // is the half diagonal, the root of 9 + 16 + 144 = 169, which is 13.
    WTrigger t(m, UMath::Vector3(3, 4, 12), data, 0x40001u);
    EXPECT_EQ(t.fMatRow0Width.w, 6.0f);
    EXPECT_EQ(t.fHeight, 8.0f);
    EXPECT_EQ(t.fMatRow2Length.w, 24.0f);
    EXPECT_EQ(t.fPosRadius.w, 13.0f);
    EXPECT_EQ(t.fShape, kTriggerShape_Box);
    EXPECT_EQ(t.fFlags, 0x40001u);
    // The word at offset 16 keeps the flags in its upper 24 bits, 0x40001 shifted by 8 giving
    // 0x04000100, and the type and shape in the low byte, here 0x10.
    const uint32_t word = *reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(&t) + 16);
    EXPECT_EQ(word, 0x04000110u) << "type, shape and flags in one word";
    EventSys::StaticData *found = nullptr;
    EXPECT_TRUE(t.HasEvent(0x1234u, &found));
    EXPECT_EQ(found, data);
    // The output pointer may be null when the caller only wants a yes or no.
    EXPECT_FALSE(t.HasEvent(0x1235u, nullptr));
    // Moving at right angles to the trigger's forward axis still passes; a small part against it
    // is enough to fail.
    EXPECT_TRUE(t.TestDirection(UMath::Vector3(0, 5, 0)));
    EXPECT_FALSE(t.TestDirection(UMath::Vector3(0, 0, -0.1f)));
    t.fFlags = kTriggerFlag_Enabled | kTriggerFlag_Silencable;
    // The argument says whether silencable triggers are on at the moment. The enabled flag alone
    // is not enough for a trigger marked silencable.
    EXPECT_TRUE(t.IsEnabled(true));
    EXPECT_FALSE(t.IsEnabled(false));
    const WTrigger blank;
    EXPECT_EQ(blank.fShape, 0u);
    EXPECT_EQ(blank.fEvent.get(), nullptr);
}

} // namespace
} // namespace PhysicsTest
