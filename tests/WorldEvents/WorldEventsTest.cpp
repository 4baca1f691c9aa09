/*
 * Checks the world events that act on models, joints, triggers, collisions, cameras, track zones,
 * menus and sound. An event is either built from data with FireAndRun or queued through its own
 * Create call and run by Flush, and its effect is read from a call log, from caught messages or
 * from the changed object. Several tests write to global managers, which they clear or restore at
 * the end because later tests share them. Most handlers are also given a missing or unsuitable
 * target, where nothing may happen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Misc/CameraShake.hpp"
#include "Support/GameFakes.hpp"
#include "Support/TrackPathSupport.hpp"
#include "Frontend/FEManager.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Generated/Messages/MTriggerEnter.hpp"
#include "Generated/Messages/MTriggerExit.hpp"
#include "Generated/Messages/MTriggerInside.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/MessageCatch.hpp"
#include "generated/Events/EAudioWorldTest.hpp"
#include "generated/Events/ECameraShake.hpp"
#include "generated/Events/ECollision.hpp"
#include "generated/Events/EForceCarStop.hpp"
#include "generated/Events/EDisableTrigger.hpp"
#include "generated/Events/EEnableModeling.hpp"
#include "generated/Events/EEndCarStop.hpp"
#include "generated/Events/EDynamicRegion.hpp"
#include "generated/Events/EEnableTrigger.hpp"
#include "generated/Events/EEnterEngagableTrigger.hpp"
#include "generated/Events/EExitEngagableTrigger.hpp"
#include "generated/Events/EFireRandomTrigger.hpp"
#include "generated/Events/EFireTriggerSpeedCondition.hpp"
#include "generated/Events/EGTriggerInternal.hpp"
#include "generated/Events/EHideObject.hpp"
#include "generated/Events/EHidePart.hpp"
#include "generated/Events/EJointDetached.hpp"
#include "generated/Events/EKillJoint.hpp"
#include "generated/Events/EKillObject.hpp"
#include "generated/Events/EResetProps.hpp"
#include "generated/Events/ESelectEngagableTrigger.hpp"
#include "generated/Events/EWakeObject.hpp"
#include "Generated/Messages/MAudioReflection.hpp"
#include "Generated/Messages/MSetTrafficSpeed.hpp"
#include "Interfaces/Simables/ICause.hpp"
#include "Interfaces/Simables/IDynamicsEntity.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Physics/dynamics/Articulation.hpp"
#include "QivXSound/SndCamera.hpp"
#include "Sim/common/SimCollision.hpp"
#include "World/TrackPath.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WTrigger.hpp"
#include "World/WorldProps.hpp"
#include "Support/MessageCatch.hpp"

// Declared outside the unnamed namespace on purpose: inside it, this would name a different
// function with internal linkage, and the call would not link.
float EFireRandomTrigger_Draw();

namespace {

using namespace Fakes;
using EventSys::Hash32;

// Starts the event system for each test and drops whatever is still queued afterwards, so no event
// can run later against objects that lived on a test's stack.
class WorldEvents : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
    Log mLog;
};

// Model events fired from data with the model as the dynamic data's model.
TEST_F(WorldEvents, ModelOrdersFromData) {
    // Each order is fired twice, first at a live model and then through a stale handle, which must
    // be ignored. The part name 0x1234 is logged in decimal as 4660.
    struct Case {
        const char *name;
        StaticBlob blob;
        Log expected;
    };
    std::vector<Case> cases;
    cases.push_back({"hide", StaticBlob(EHideObject::kEventID), {"HideModel"}});
    cases.push_back({"hide part", std::move(StaticBlob(EHidePart::kEventID).U(0x1234)), {"HidePart(4660)"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelObject m(mLog);
        // Cleared after the model is built, so nothing logged during its construction can mix with
        // the expected calls.
        mLog.clear();
        FireAndRun(c.blob, ForModel(m.Handle()));
        EXPECT_EQ(mLog, c.expected);
        mLog.clear();
        HMODEL stale = Stale(m.Handle());
        FireAndRun(c.blob, ForModel(stale));
        EXPECT_TRUE(mLog.empty());
    }
}

// Scenery that logs being woken and answers everything else with a neutral value. Attaching it to
// a model's object is what makes that model count as scenery.
struct Scenery : ISceneryModel {
    Scenery(UCOM::Object *o, Log &log) : ISceneryModel(o), mLog(log) {}
    void WakeUp() override { mLog.push_back("WakeUp"); }
    int GetWakeCount() const override { return 0; }
    void RestoreScene() override {}
    bool GetSceneryTransform(UMath::Matrix4 &) const override { return false; }
    uint32_t GetSpawnerID() const override { return 0; }
    Log &mLog;
};

// The three models differ in what they carry: one is scenery, one has a vehicle behind it and one
// has neither. Three events therefore give two log entries, and the bare model is passed over.
TEST_F(WorldEvents, WakeObjectWakesSceneryOrActivatesTheVehicle) {
    ModelObject prop(mLog);
    Scenery scenery(&prop, mLog);
    Car car(mLog);
    ModelObject body(mLog);
    body.mModel.mSimable = &car.mSimable;
    ModelObject bare(mLog);
    mLog.clear();
    FireAndRun(StaticBlob(EWakeObject::kEventID), ForModel(prop.Handle()));
    FireAndRun(StaticBlob(EWakeObject::kEventID), ForModel(body.Handle()));
    FireAndRun(StaticBlob(EWakeObject::kEventID), ForModel(bare.Handle()));
    EXPECT_EQ(mLog, (Log{"WakeUp", "Activate"}));
}

// Killing a joint must free both ends of the car's own joint and leave the second pair joined. The
// log is cleared once the joints exist, and at the end it holds just the Kill from the second
// event.
TEST_F(WorldEvents, KillObjectAndKillJoint) {
    Car car(mLog), other(mLog), trailer(mLog), prop(mLog);
    Fakes::DynamicsEntity entity(&car), otherEntity(&other), trailerEntity(&trailer), propEntity(&prop);
    using namespace Dynamics::Articulation;
    const UMath::Vector3 arm(0, 0, 0);
    Create(&entity, arm, &trailerEntity, arm, JF_NONE);
    Create(&otherEntity, arm, &propEntity, arm, JF_NONE);
    ASSERT_TRUE(IsJoined(&entity, &trailerEntity));
    mLog.clear();
    EventSys::DynamicData d = ForSimable(car.Handle());
    FireAndRun(StaticBlob(EKillJoint::kEventID), d);
    EXPECT_FALSE(IsJoined(&entity));
    EXPECT_FALSE(IsJoined(&trailerEntity));
    EXPECT_TRUE(IsJoined(&otherEntity, &propEntity));
    FireAndRun(StaticBlob(EKillObject::kEventID), d);
    EXPECT_EQ(mLog, Log{"Kill"});
    // The joint list is global and refers to entities on this test's stack, so the remaining joint
    // is released before they go.
    Release(&otherEntity);
}

// Both simables get the stimulus, but only the vehicle is also told to drive at speed 0. Two log
// entries and a single message addressed to id 555 show the difference; the smackable, 556, gets
// none.
TEST_F(WorldEvents, JointDetachedStopsADetachedVehicle) {
    Catch<MSetTrafficSpeed> ai("AIAction");
    // The message is addressed to the vehicle's world id: hear every id.
    Zodeze::Handler::SetIDFilter(ai.mHandle, false);
    Car trailer(mLog, 555);
    Car prop(mLog, 556);
    prop.mSimable.mType = SIMABLE_SMACKABLE;
    mLog.clear();
    EJointDetached::Create(trailer.Handle());
    EJointDetached::Create(prop.Handle());
    EventSys::Flush(0);
    EXPECT_EQ(mLog, (Log{"ProcessStimulus(" + std::to_string(0xE16B3A09u) + ")",
                         "ProcessStimulus(" + std::to_string(0xE16B3A09u) + ")"}));
    ASSERT_EQ(ai.mGot.size(), 1u);
    EXPECT_EQ(ai.mGot[0].mID, 555u);
    EXPECT_EQ(ai.mGot[0].mSize, 28u);
    EXPECT_EQ(ai.mGot[0].fSpeedDefault, 0.0f);
    EXPECT_EQ(ai.mGot[0].fSpeedHighway, 0.0f);
    EXPECT_EQ(ai.mGot[0].fFixSpeed, 1u);
}

// Bit 0 is the enabled bit. Starting from 0x40002, enabling gives 0x40003 and disabling gives
// 0x40002 again, so the other flag bits, the type and the shape must all survive. A null trigger
// is accepted and ignored.
TEST_F(WorldEvents, TriggersSwitchOnlyTheirEnabledBit) {
    WTrigger t;
    t.fType = 1;
    t.fShape = 2;
    t.fFlags = 0x40002;
    EEnableTrigger::Create(&t);
    EventSys::Flush(0);
    EXPECT_EQ(t.fFlags, 0x40003u);
    EDisableTrigger::Create(&t);
    EDisableTrigger::Create(nullptr);
    EventSys::Flush(0);
    EXPECT_EQ(t.fFlags, 0x40002u);
    EXPECT_EQ(t.fType, 1u);
    EXPECT_EQ(t.fShape, 2u);
}

// Listens for one simable's collisions for as long as the object lives. It registers itself on
// construction, so the collision dispatcher has to exist before one is made.
struct ListenerLog : Sim::Collision::IListener {
    ListenerLog(HSIMABLE h, Log &log, const char *who) : mLog(log), mWho(who) {
        Sim::Collision::AddListener(this, h, who);
    }
    ~ListenerLog() { Sim::Collision::RemoveListener(this); }
    void OnCollision(const Sim::Collision::Info &) override { mLog.push_back(mWho + ".OnCollision"); }
    Log &mLog;
    std::string mWho;
};

// Logs which pair a cause is told about. The order of the two handles matters: the simable whose
// cause this is comes first, the one it hit second.
struct CauseLog : ICause {
    CauseLog(UCOM::Object *o, Log &log) : ICause(o), mLog(log) {}
    void OnCausedCollision(const Sim::Collision::Info &, ISimable *s, ISimable *v) override {
        mLog.push_back("OnCausedCollision(" + Id(s->GetInstanceHandle()) + "," + Id(v->GetInstanceHandle()) +
                       ")");
    }
    void OnCausedExplosion(IExplosion *, ISimable *) override {}
    Log &mLog;
};

TEST_F(WorldEvents, CollisionGoesToListenersAndTheOneCause) {
    // The table of listeners exists while a simulation runs.
    Sim::Collision::CreateDispatcher();
    Car a(mLog), b(mLog);
    UCOM::Object causeOwner;
    CauseLog cause(&causeOwner, mLog);
    ListenerLog la(a.Handle(), mLog, "A"), lb(b.Handle(), mLog, "B");
    Sim::Collision::Info info{};
    info.type = Sim::Collision::OBJECT;
    info.objA = a.Handle();
    info.objB = b.Handle();

    struct Case {
        const char *name;
        HSIMABLE objA;
        HCAUSE causeA, causeB;
        unsigned type;
        Log expected;
    };
    HCAUSE c = cause.GetInstanceHandle();
    std::string ab = "OnCausedCollision(" + Id(a.Handle()) + "," + Id(b.Handle()) + ")";
    std::string ba = "OnCausedCollision(" + Id(b.Handle()) + "," + Id(a.Handle()) + ")";
    // A cause is told only when exactly one side has one; if both do, neither hears of it. The
    // side that owns the cause is named first, so a cause on B swaps the handles. If A's handle is
    // stale, B's listener stays silent too, and a collision of type 2, with the world, reaches A
    // alone.
    const std::vector<Case> cases = {
        {"A unregistered", Stale(a.Handle()), c, HCAUSE{}, 1, {}},
        {"no cause", a.Handle(), HCAUSE{}, HCAUSE{}, 1, {"A.OnCollision", "B.OnCollision"}},
        {"cause of A", a.Handle(), c, HCAUSE{}, 1, {"A.OnCollision", "B.OnCollision", ab}},
        {"cause of B", a.Handle(), HCAUSE{}, c, 1, {"A.OnCollision", "B.OnCollision", ba}},
        {"both causes", a.Handle(), c, c, 1, {"A.OnCollision", "B.OnCollision"}},
        {"world", a.Handle(), c, HCAUSE{}, 2, {"A.OnCollision"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // B's handle is the same in every case and is not set again. The causes go on the simables
        // themselves, since the event looks them up there when it runs.
        info.objA = k.objA;
        info.type = k.type;
        a.mSimable.mCause = k.causeA;
        b.mSimable.mCause = k.causeB;
        mLog.clear();
        ECollision::Create(info);
        EventSys::Flush(0);
        EXPECT_EQ(mLog, k.expected);
    }
    Sim::Collision::DestroyDispatcher();
}

// Goes from no local player to two and then to one. Just the last stage may shake the camera, so
// the first two look for an amplitude that is still null.
TEST_F(WorldEvents, CameraShakeOnlyOutsideSplitScreen) {
    // The shakers are global, so a shake left by another test would spoil the null checks.
    ResetCameraShakers();
    FireAndRun(StaticBlob(ECameraShake::kEventID), EventSys::DynamicData{});
    EXPECT_EQ(CameraShakers[0].pAmplitude, nullptr); // no local player
    PlayerEntity p0(mLog, true, 0);
    {
        // The inner scope ends the split screen: when the second player is destroyed, one local
        // player remains.
        PlayerEntity p1(mLog, true, 1);
        FireAndRun(StaticBlob(ECameraShake::kEventID), EventSys::DynamicData{});
        EXPECT_EQ(CameraShakers[0].pAmplitude, nullptr);
    }
    FireAndRun(StaticBlob(ECameraShake::kEventID), EventSys::DynamicData{});
    const tShaker &s = CameraShakers[0];
    EXPECT_NE(s.pAmplitude, nullptr);
    // The shake runs against the given direction.
    EXPECT_EQ(s.vShake.x, -0.2f);
    EXPECT_EQ(s.vShake.y, -0.0f);
    EXPECT_EQ(s.vShake.z, -0.3f);
    EXPECT_EQ(s.fDuration, 0.6f);
}

// The event's value switches the zones: -1 sets VisitInfo to 1 and 0 sets it back to 0. Both
// dynamic zones around the point must change, so a search that stopped at the first match would
// fail on the small one.
TEST_F(WorldEvents, DynamicRegionSwitchesEveryZoneAtThePoint) {
    ZoneRun run;
    run.Add(TRACK_PATH_ZONE_DYNAMIC, 0, -10, 10, 0);  // contains (5, -5)
    run.Add(TRACK_PATH_ZONE_HIGHWAY, 0, -10, 10, 0);  // other type
    run.Add(TRACK_PATH_ZONE_DYNAMIC, 4, -6, 6, -4);   // contains it too
    run.Add(TRACK_PATH_ZONE_DYNAMIC, 20, 20, 30, 30); // elsewhere
    // The manager gets a pointer into the bytes owned by run, together with their length. That is
    // why Clear is called at the end, before run is destroyed.
    ASSERT_TRUE(TheTrackPathManager.SetZones(run.Zone(0), static_cast<int>(run.mBytes.size())));
    // Simulation (5, 0, 5) is (5, -5) on the track plane.
    EventSys::DynamicData d{};
    d.fPosition = UMath::Vector4(5, 0, 5, 1);
    FireAndRun(std::move(StaticBlob(EDynamicRegion::kEventID).I(-1)), d);
    EXPECT_EQ(run.Zone(0)->VisitInfo, 1);
    EXPECT_EQ(run.Zone(1)->VisitInfo, 0);
    EXPECT_EQ(run.Zone(2)->VisitInfo, 1);
    EXPECT_EQ(run.Zone(3)->VisitInfo, 0);
    FireAndRun(std::move(StaticBlob(EDynamicRegion::kEventID).I(0)), d);
    EXPECT_EQ(run.Zone(0)->VisitInfo, 0);
    EXPECT_EQ(run.Zone(2)->VisitInfo, 0);
    TheTrackPathManager.Clear();
}

// The zone records are checked against the length of the run before any are accepted. A refused
// run leaves the manager with no zones at all, not with the good records before the bad one.
TEST(TrackPathZones, RunWithABadRecordIsRefused) {
    ZoneRun run;
    run.Add(TRACK_PATH_ZONE_DYNAMIC, 0, 0, 1, 1);
    run.Add(TRACK_PATH_ZONE_DYNAMIC, 0, 0, 1, 1);
    // Four bytes short, so the second record no longer fits in the run.
    EXPECT_FALSE(TheTrackPathManager.SetZones(run.Zone(0), static_cast<int>(run.mBytes.size()) - 4));
    EXPECT_EQ(TheTrackPathManager.NumZones, 0);
    // With 200 points the record would claim to reach far past the end of the bytes. Putting the 4
    // corner points back makes the same run acceptable.
    run.Zone(1)->NumPoints = 200;
    EXPECT_FALSE(TheTrackPathManager.SetZones(run.Zone(0), static_cast<int>(run.mBytes.size())));
    run.Zone(1)->NumPoints = 4;
    EXPECT_TRUE(TheTrackPathManager.SetZones(run.Zone(0), static_cast<int>(run.mBytes.size())));
    EXPECT_EQ(TheTrackPathManager.NumZones, 2);
    TheTrackPathManager.Clear();
}

// Logs pause requests. The bool is printed as a number, so "OnPauseRequest(1,0,0)" means reason 1,
// not forced, player 0.
struct PauseLog : FEManager {
    Log &mLog;
    explicit PauseLog(Log &log) : mLog(log) {}
    void OnPauseRequest(int reason, bool force, int player) override {
        mLog.push_back("OnPauseRequest(" + std::to_string(reason) + "," + std::to_string(force) + "," +
                       std::to_string(player) + ")");
    }
};

TEST_F(WorldEvents, EngagableTriggersGoThroughTheMenuZoneOfTheDisplay) {
    PauseLog fe(mLog);
    PlayerEntity me(mLog, true, 0);
    Display display(mLog);
    // Without a display nothing happens.
    EEnterEngagableTrigger::Create(7);
    ESelectEngagableTrigger::Create();
    EventSys::Flush(0);
    EXPECT_TRUE(mLog.empty());
    // From here the player has a display, and the same kind of event that was dropped above now
    // reaches its menu zone.
    me.mPlayer.mHud = &display.mHud;
    EEnterEngagableTrigger::Create(7);
    EExitEngagableTrigger::Create(nullptr);
    EventSys::Flush(0);
    EXPECT_EQ(mLog, (Log{"EnterTrigger(7)", "ExitTrigger"}));

    struct Case {
        int inside;
        Log expected;
        std::vector<std::string> records;
    };
    // The value of mInside decides what selecting does. A 1 queues the world map event, which runs
    // in the same flush and so appears in the records after the first. A 2 asks for a pause with
    // reason 1, a 3 for one with reason 2, and a 0 does nothing more.
    const std::vector<Case> cases = {
        {1, {}, {"ESelectEngagableTrigger", "EWorldMapOnInTrigger"}},
        {2, {"OnPauseRequest(1,0,0)"}, {"ESelectEngagableTrigger"}},
        {3, {"OnPauseRequest(2,0,0)"}, {"ESelectEngagableTrigger"}},
        {0, {}, {"ESelectEngagableTrigger"}},
    };
    for (const Case &c : cases) {
        display.mZone.mInside = c.inside;
        mLog.clear();
        ESelectEngagableTrigger::Create();
        EXPECT_EQ(EventTest::FlushRecorded(0), c.records) << c.inside;
        EXPECT_EQ(mLog, c.expected) << c.inside;
    }
}

// Event data a trigger fires: a stop order for the object that set it off.
struct TriggerFixture {
    WTrigger mTrigger;
    EventSys::StaticData *mEvent;
    // The event data is two 32-bit words, the event id and one argument, which makes the 8 bytes
    // allocated and copied. For a forced stop the argument shows in the log: word 0 gives
    // "ForceStopOn(1)" and word 1 gives "ForceStopOn(3)".
    explicit TriggerFixture(uint32_t eventID = EForceCarStop::kEventID.Value, uint32_t word = 1) {
        // Trigger event data lives in the arena, as loaded track data does.
        mEvent = static_cast<EventSys::StaticData *>(bMalloc(8, 0));
        uint32_t words[2] = {eventID, word};
        std::memcpy(mEvent, words, 8);
        mTrigger.fEvent.set(mEvent);
        // Starts out enabled, so that whether the trigger goes off depends on the condition or
        // chance under test.
        mTrigger.fFlags = kTriggerFlag_Enabled;
    }
    // The block belongs to the fixture and is given back to the allocator it came from.
    ~TriggerFixture() { bFree(mEvent); }
};

// The limit is 20. With below set to 0 the trigger fires at 25 but not at 15, and with below set
// to 1 it is the other way round. At exactly 20 it fires in neither direction.
TEST_F(WorldEvents, SpeedConditionFiresOnlyStrictlyAcross) {
    Car car(mLog);
    TriggerFixture t;
    struct Case {
        float speed;
        int below;
        bool fires;
    };
    const std::vector<Case> cases = {
        {20, 0, false}, {20, 1, false}, {25, 0, true}, {15, 0, false}, {15, 1, true}, {25, 1, false},
    };
    for (const Case &c : cases) {
        car.mBody.mVelocity = UMath::Vector3(0, 0, c.speed);
        mLog.clear();
        EFireTriggerSpeedCondition::Create(&t.mTrigger, 20.0f, c.below, car.Handle());
        EventSys::Flush(0);
        EXPECT_EQ(mLog, c.fires ? Log{"ForceStopOn(3)"} : Log{}) << c.speed << " below " << c.below;
    }
    // Without a body there is no speed to compare. The case uses below = 1 because a missing speed
    // taken as 0 would count as under 20 and would wrongly fire.
    car.mSimable.mBody = nullptr;
    mLog.clear();
    EFireTriggerSpeedCondition::Create(&t.mTrigger, 20.0f, 1, car.Handle());
    EventSys::Flush(0);
    EXPECT_TRUE(mLog.empty());
}

// 64 draws give 63 neighbouring pairs, and more than 50 of them must differ. The range includes 0
// but not 100, which is what lets chances adding up to 100 cover every possible draw.
TEST_F(WorldEvents, RandomTriggerDrawsVaryAndStayInRange) {
    std::vector<float> draws;
    for (int i = 0; i < 64; ++i)
        draws.push_back(EFireRandomTrigger_Draw());
    int distinct = 0;
    for (size_t i = 1; i < draws.size(); ++i)
        distinct += draws[i] != draws[i - 1] ? 1 : 0;
    // The generator must not settle on one value.
    EXPECT_GT(distinct, 50);
    for (float r : draws) {
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 100.0f);
    }
}

TEST_F(WorldEvents, RandomTriggerPicksByCumulativeChance) {
    Car car(mLog);
    TriggerFixture t;
    // Chances covering 100: some trigger always fires.
    for (int i = 0; i < 8; ++i) {
        mLog.clear();
        // The 30 belongs to a null trigger, so a draw in that band fires nothing. The second event
        // gives its trigger the full 100 and always fires. Each round therefore logs one or two
        // entries, and the check asks for at least one.
        EFireRandomTrigger::Create(nullptr, 30, &t.mTrigger, 70, nullptr, 0, nullptr, 0, car.Handle());
        EFireRandomTrigger::Create(&t.mTrigger, 100, nullptr, 0, nullptr, 0, nullptr, 0, car.Handle());
        EventSys::Flush(0);
        EXPECT_GE(mLog.size(), 1u);
    }
    // No chance at all: nothing fires.
    mLog.clear();
    // The -1 keeps the running sum at -1 through all four chances, below the lowest possible draw
    // of 0, so no band can hold a draw even though every trigger is valid.
    for (int i = 0; i < 8; ++i)
        EFireRandomTrigger::Create(&t.mTrigger, -1, &t.mTrigger, 0, &t.mTrigger, 0, &t.mTrigger, 0,
                                   car.Handle());
    EventSys::Flush(0);
    EXPECT_TRUE(mLog.empty());
}

// Chances are taken one after the other: a draw picks the trigger whose
// band of the running sum holds it, so over many draws each trigger fires
// about as often as its chance says.
TEST_F(WorldEvents, RandomTriggerFiresEachTriggerByItsShare) {
    Car car(mLog);
    // The four triggers carry different events or arguments so that each leaves its own log line,
    // which is what the counting below relies on.
    TriggerFixture stop(EForceCarStop::kEventID.Value, 0), hardStop(EForceCarStop::kEventID.Value, 1),
        endStop(EEndCarStop::kEventID.Value, 1), modeling(EEnableModeling::kEventID.Value, 1);
    // Names and chances go together by index. The running sums are 10, 30, 60 and 100, so a draw
    // of 45 passes the first two and lands in the third band, giving "ForceStopOff(3)".
    const char *names[] = {"ForceStopOn(1)", "ForceStopOn(3)", "ForceStopOff(3)", "EnableModeling"};
    const float chances[] = {10, 20, 30, 40};
    constexpr int kDraws = 1000;
    for (int i = 0; i < kDraws; ++i) {
        EFireRandomTrigger::Create(&stop.mTrigger, chances[0], &hardStop.mTrigger, chances[1],
                                   &endStop.mTrigger, chances[2], &modeling.mTrigger, chances[3],
                                   car.Handle());
        // The queue holds a few hundred records at most.
        if (i % 50 == 49)
            EventSys::Flush(0);
    }
    EventSys::Flush(0);
    // The chances add up to 100 and a draw stays below that, so every event must fire exactly one
    // trigger.
    ASSERT_EQ(mLog.size(), static_cast<size_t>(kDraws));
    for (int k = 0; k < 4; ++k) {
        int n = static_cast<int>(std::count(mLog.begin(), mLog.end(), names[k]));
        // The expected counts are 100, 200, 300 and 400. The tolerance is 1000 / 16 = 62, about
        // four standard deviations for the widest spread, so chance alone will very rarely fail
        // the test.
        EXPECT_NEAR(n, chances[k] * kDraws / 100, kDraws / 16) << names[k];
    }
}

// Two things happen at different times: the trigger's own record of who is inside changes as soon
// as the event is fired, while the messages about it arrive when the queue runs. The test looks at
// the record before each flush and at the messages after it.
TEST_F(WorldEvents, GameplayTriggerIsToldAtOnceButNotForTraffic) {
    GameplayTest::GameplayData gameplay(
        "collection gameplay gate parent trigger\nTemplate 0\nTemplateBinding 6\nFireOnExit 1\n"
        "collection gameplay roam parent activity\nTemplate 0\nTemplateBinding 1\n");
    gameplay.Manager().BeginGameplay();
    // Beginning the gameplay may queue events of its own; they are dropped so that they cannot add
    // to the messages counted below.
    EventSys::ClearQueues(-1);
    GTrigger *trigger = gameplay.Get<GTrigger>("gate");
    ASSERT_NE(trigger, nullptr);
    const uint32_t gate = trigger->GetCollectionKey();
    Catch<MTriggerEnter> enter(Hash32("Gameplay"));
    Catch<MTriggerInside> inside(Hash32("Gameplay"));
    Catch<MTriggerExit> exit(Hash32("Gameplay"));
    Car car(mLog), traffic(mLog);
    // Attaching this AI to the second car's object is what marks it as traffic.
    TrafficAI ai(&traffic);
    EventSys::DynamicData d = ForSimable(car.Handle());
    // The stimulus tells entering from leaving: 1 puts the car inside and sends both an enter and
    // an inside message, and 2 takes it out and sends an exit message.
    d.fTriggerStimulus = 1;
    EventSys::FireEvent(StaticBlob(EGTriggerInternal::kEventID).U(gate).Data(), &d, false);
    EXPECT_TRUE(trigger->IsInside(&car.mSimable)); // before the queue runs
    EventSys::Flush(0);
    ASSERT_EQ(enter.mGot.size(), 1u);
    EXPECT_EQ(enter.mGot[0].GetElement(), car.Handle());
    EXPECT_EQ(enter.mGot[0].GetSender().GetCollectionKey(), gate);
    EXPECT_EQ(inside.mGot.size(), 1u);
    d.fTriggerStimulus = 2;
    EventSys::FireEvent(StaticBlob(EGTriggerInternal::kEventID).U(gate).Data(), &d, false);
    EXPECT_FALSE(trigger->IsAnythingInside());
    EventSys::Flush(0);
    ASSERT_EQ(exit.mGot.size(), 1u);
    EXPECT_EQ(exit.mGot[0].GetElement(), car.Handle());
    // Traffic, a key that is no trigger and a key of nothing are not told.
    d.fTriggerStimulus = 1;
    d.fhSimable = traffic.Handle();
    EventSys::FireEvent(StaticBlob(EGTriggerInternal::kEventID).U(gate).Data(), &d, false);
    // Back to the ordinary car, so that in the next two events the key alone is the reason for
    // being ignored. "roam" exists but is an activity, and 0x9999 is no collection in this data.
    d.fhSimable = car.Handle();
    EventSys::FireEvent(StaticBlob(EGTriggerInternal::kEventID).U(Attrib::StringToKey("roam")).Data(), &d,
                        false);
    EventSys::FireEvent(StaticBlob(EGTriggerInternal::kEventID).U(0x9999).Data(), &d, false);
    EventSys::Flush(0);
    EXPECT_FALSE(trigger->IsAnythingInside());
    // The counts are still 1 from the first entry, so none of the last three events sent anything.
    EXPECT_EQ(enter.mGot.size(), 1u);
    EXPECT_EQ(inside.mGot.size(), 1u);
}

TEST_F(WorldEvents, ResetPropsRestoresTheWorld) {
    // The counter is global and may already have moved in another test, so the check is for a rise
    // of exactly one.
    int before = World_GetRestoreCount();
    FireAndRun(StaticBlob(EResetProps::kEventID), EventSys::DynamicData{});
    EXPECT_EQ(World_GetRestoreCount(), before + 1);
}

// A barrier wall at simulation z = 10 facing the cars, 4 m high.
const char *kWall = R"(grid -100 -100 10 20 20
island 0 0 0 20 20
section 0
instance 0 0 0
surface concrete
barrier 0 0 -100 -1 10 100 3 10
)";

// Two players stand at the origin facing the wall 10 m ahead, and their speeds decide whose probe
// reaches it. The players that report are compared in order, so player 0 must come before player
// 1.
TEST_F(WorldEvents, AudioProbeReportsBarriersAhead) {
    Catch<MAudioReflection> front("FRONT_BARRIER");
    std::string error;
    LoadedWorld wall(WorldFromText(kWall, error));
    ASSERT_EQ(error, "");
    // The game state and the sound switch are global and are put back at the end.
    GameFlowState saved = TheGameFlowManager.CurrentGameFlowState;
    int savedSound = IsSoundEnabled;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    IsSoundEnabled = 1;
    SndCamera::NumPlayers = 2;
    // Renderer (x, y, z) = simulation (z, -x, y): simulation z is renderer x.
    SndCamera::m_v3WorldCarPos[0] = bVector3(0, 0, 0);
    SndCamera::m_v3WorldCarDir[0] = bVector3(1, 0, 0);
    SndCamera::m_v3WorldCarPos[1] = bVector3(0, 0, 0);
    SndCamera::m_v3WorldCarDir[1] = bVector3(1, 0, 0);
    struct Case {
        float speed0, speed1;
        std::vector<int> players;
    };
    // The probe is 0.4 times the speed, at most 20. A speed of 60 gives 24, cut to 20, and 20
    // gives 8, so only the first player reaches the wall at 10. A speed of 30 gives 12, which is
    // enough.
    const std::vector<Case> cases = {
        {9, 9, {}},        // probe 3.6: too short
        {60, 20, {0}},     // 20 reaches the wall, 8 does not
        {100, 30, {0, 1}}, // 20 (capped) and 12
    };
    for (const Case &c : cases) {
        front.mGot.clear();
        SndCamera::m_WorldCarVel[0] = c.speed0;
        SndCamera::m_WorldCarVel[1] = c.speed1;
        EAudioWorldTest::Create();
        EventSys::Flush(0);
        std::vector<int> got;
        for (const MAudioReflection &m : front.mGot) {
            got.push_back(m.fPlayerNum);
            // The hit record's distance, which the world queries leave at 0.
            EXPECT_EQ(m.fDist, 0.0f);
            EXPECT_FALSE(m.fCovered);
            EXPECT_EQ(m.mSize, 28u);
        }
        EXPECT_EQ(got, c.players) << c.speed0;
    }
    // A wall along the car's path reflects nothing: player 0 drives along -x.
    SndCamera::m_v3WorldCarDir[0] = bVector3(0, 1, 0);
    // Renderer y is minus simulation x, so player 0 now moves parallel to the wall. The speeds of
    // 100 and 30 remain from the last case, and player 1 still faces the wall and is the one
    // expected to report.
    front.mGot.clear();
    EAudioWorldTest::Create();
    EventSys::Flush(0);
    ASSERT_EQ(front.mGot.size(), 1u);
    EXPECT_EQ(front.mGot[0].fPlayerNum, 1);
    // Outside a race nothing is probed.
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    // Player 1 would still hit the wall with these values, so an empty result shows that the game
    // state alone stops the probing.
    front.mGot.clear();
    EAudioWorldTest::Create();
    EventSys::Flush(0);
    EXPECT_TRUE(front.mGot.empty());
    TheGameFlowManager.CurrentGameFlowState = saved;
    IsSoundEnabled = savedSound;
    SndCamera::NumPlayers = 0;
}

} // namespace
