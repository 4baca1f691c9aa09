/*
 * Runs the generated vehicle events against fake cars, players and displays and compares the calls
 * they lead to. An event comes either from an authored blob through FireAndRun or from its Create
 * function, after which Flush runs the queue; a few act as soon as they are built or destroyed.
 * The fakes write the calls they receive to the shared mLog, whose order is part of the check, so
 * it is usually cleared between setting up and firing. Messages and effect packets are gathered by
 * catcher objects that are built before the event is posted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Camera/CameraAI.hpp"
#include "Render/View.hpp"
#include "Support/GameFakes.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "AttribSys/AttribHash.hpp"
#include "Nokra/bStringHash.hpp"
#include "generated/Events/EAccelerate.hpp"
#include "generated/Events/EBecomePursuitCar.hpp"
#include "generated/Events/EDamageLights.hpp"
#include "generated/Events/EDestroyVehicle.hpp"
#include "generated/Events/EDisablePursuitVehicle.hpp"
#include "generated/Events/EEnableAIPhysics.hpp"
#include "generated/Events/EEnableModeling.hpp"
#include "generated/Events/EEndCarStop.hpp"
#include "generated/Events/EEngineBlown.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/EForceCarStop.hpp"
#include "generated/Events/EMissShift.hpp"
#include "generated/Events/EMomentStrm.hpp"
#include "generated/Events/EPerfectLaunch.hpp"
#include "generated/Events/EPerfectShift.hpp"
#include "generated/Events/EPlayerAirborne.hpp"
#include "generated/Events/EPlayerShift.hpp"
#include "generated/Events/EPlayerTriggeredNOS.hpp"
#include "generated/Events/EPursuitBreaker.hpp"
#include "generated/Events/EResetPlayerCar.hpp"
#include "generated/Events/ESetAIAvoidable.hpp"
#include "generated/Events/ESetPlayerCarReset.hpp"
#include "generated/Events/ETireBlown.hpp"
#include "generated/Events/ETirePunctured.hpp"
#include "generated/Events/ETuneVehicle.hpp"
#include "generated/Events/ETurnIndicatorOff.hpp"
#include "generated/Events/ETurnIndicatorOn.hpp"
#include "generated/Events/EVehicleDestroyed.hpp"
#include "generated/Events/EVehicleReset.hpp"
#include "Generated/Messages/MGamePlayMoment.hpp"
#include "Generated/Messages/MNotifyEngineBlown.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifyVehicleDestroyed.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "QivXSound/QivXSound.hpp"
#include "World/VehicleFX.hpp"
#include "World/VehicleRenderConn.hpp"
#include "Sim/common/SimEffect.hpp"
#include "Support/OneShotCatch.hpp"
#include "World/WorldConn.hpp"
#include "World/common/WTrigger.hpp"
#include "Support/MessageCatch.hpp"

namespace {

using namespace Fakes;
using EventSys::Hash32;

// Each test gets a new fixture and so an empty mLog, but the cases inside one test share it.
// TearDown empties the queues, so an event that a test leaves unprocessed cannot run in the next
// one.
class VehicleEvents : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
    Log mLog;
};

struct DataCase {
    const char *name;
    // Called inside the test's loop, so each case builds its blob only when its turn comes.
    std::function<StaticBlob()> blob;
    // The complete log in order; an empty one means that the event must make no call at all.
    Log expected;
};

// Authored events that order one part of the car, fired from data with the
// car as the dynamic data's object.
TEST_F(VehicleEvents, AuthoredOrdersReachTheCarsParts) {
    // Lights are given as masks: 56 is 0x38 and 28672 is 0x7000, the values VehicleFX::LookupID
    // returns for the same names, while a name it does not know causes no call. Pushes come out
    // 1000 times the authored value. The last two words of EAccelerate ask for the object's frame
    // and the trigger's frame; in the object's frame the authored x ends up along -z and the
    // authored z along x, so 1,2,3 becomes 3000,2000,-1000.
    const std::vector<DataCase> cases = {
        {"stop", [] { return std::move(StaticBlob(EForceCarStop::kEventID).I(0)); }, {"ForceStopOn(1)"}},
        {"stop instantly",
         [] { return std::move(StaticBlob(EForceCarStop::kEventID).I(5)); },
         {"ForceStopOn(3)"}},
        {"end stop", [] { return std::move(StaticBlob(EEndCarStop::kEventID).I(1)); }, {"ForceStopOff(3)"}},
        {"modeling on",
         [] { return std::move(StaticBlob(EEnableModeling::kEventID).I(1)); },
         {"EnableModeling"}},
        {"modeling off",
         [] { return std::move(StaticBlob(EEnableModeling::kEventID).I(0)); },
         {"DisableModeling"}},
        {"destroy", [] { return StaticBlob(EDestroyVehicle::kEventID); }, {"Destroy"}},
        {"road block", [] { return StaticBlob(EDisablePursuitVehicle::kEventID); }, {"StartRoadBlock"}},
        {"brake lights",
         [] { return std::move(StaticBlob(EDamageLights::kEventID).U(Hash32("LIGHT_BRAKELIGHTS").Value)); },
         {"DamageLight(56,1)"}},
        {"cop lights",
         [] { return std::move(StaticBlob(EDamageLights::kEventID).U(Hash32("LIGHT_COPS").Value)); },
         {"DamageLight(28672,1)"}},
        {"unknown light",
         [] { return std::move(StaticBlob(EDamageLights::kEventID).U(Hash32("NO_LIGHT").Value)); },
         {}},
        {"push world",
         [] { return std::move(StaticBlob(EAccelerate::kEventID).Fl(1).Fl(2).Fl(3).I(0).I(0)); },
         {"ResolveForce(1000,2000,3000)"}},
        // The object's frame wins over the trigger's.
        {"push local",
         [] { return std::move(StaticBlob(EAccelerate::kEventID).Fl(1).Fl(2).Fl(3).I(1).I(1)); },
         {"ResolveForce(3000,2000,-1000)"}},
    };
    for (const DataCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new car for each case keeps the effect of one order, such as a stop, from reaching the
        // next. The log is cleared after the car is built, so it holds the event's calls alone.
        Car car(mLog);
        mLog.clear();
        FireAndRun(c.blob(), ForSimable(car.Handle()));
        EXPECT_EQ(mLog, c.expected);
    }
}

// Pushed along the axes of the trigger that fired it: x along its first row,
// z along its third, y up or along the third row crossed with the first.
TEST_F(VehicleEvents, AccelerationAlongTheTriggersAxes) {
    WTrigger trigger;
    // Only the first three components give the direction. The fourth ones, 4 and 6, must not scale
    // the push: x = 1 along (0,0,1) and z = 3 along (1,0,0) give 3 on world x and 1 on world z.
    trigger.fMatRow0Width = UMath::Vector4(0, 0, 1, 4);
    trigger.fMatRow2Length = UMath::Vector4(1, 0, 0, 6);
    // Without a trigger, or with localToTrigger at 0, the push stays in world axes whatever the
    // flags say, and 1,2,3 comes out as 1000,2000,3000.
    struct Case {
        const char *name;
        int localToTrigger;
        uint32_t flags;
        bool withTrigger;
        Log expected;
    } cases[] = {
        {"up is up", 1, 0, true, {"ResolveForce(3000,2000,1000)"}},
        {"up from the rows", 1, kTriggerFlag_NonUpYVec, true, {"ResolveForce(3000,-2000,1000)"}},
        {"no trigger", 1, 0, false, {"ResolveForce(1000,2000,3000)"}},
        {"not asked", 0, kTriggerFlag_NonUpYVec, true, {"ResolveForce(1000,2000,3000)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        trigger.fFlags = c.flags;
        Car car(mLog);
        mLog.clear();
        EventSys::DynamicData d = ForSimable(car.Handle());
        // A null trigger must be accepted even when the blob asks for the trigger's axes.
        d.fTrigger = c.withTrigger ? &trigger : nullptr;
        FireAndRun(std::move(StaticBlob(EAccelerate::kEventID).Fl(1).Fl(2).Fl(3).I(0).I(c.localToTrigger)),
                   d);
        EXPECT_EQ(mLog, c.expected);
    }
}

TEST_F(VehicleEvents, DeletedOrMissingCarMakesNoCall) {
    // Kept after its car is destroyed at the end of the block, which gives a handle that was once
    // valid and no longer finds anything.
    HSIMABLE stale;
    {
        Car gone(mLog);
        stale = gone.Handle();
    }
    const std::vector<StaticBlob> blobs = {
        std::move(StaticBlob(EForceCarStop::kEventID).I(1)),
        std::move(StaticBlob(EEndCarStop::kEventID).I(1)),
        std::move(StaticBlob(EEnableModeling::kEventID).I(1)),
        StaticBlob(EDestroyVehicle::kEventID),
        StaticBlob(EDisablePursuitVehicle::kEventID),
        StaticBlob(EBecomePursuitCar::kEventID),
        std::move(StaticBlob(EDamageLights::kEventID).U(Hash32("LIGHT_LHEAD").Value)),
        std::move(StaticBlob(EAccelerate::kEventID).Fl(1).Fl(0).Fl(0).I(0).I(0)),
    };
    // A living car that no event names. If an event fell back on some other car when its handle
    // fails, the call would appear in the log.
    Car other(mLog);
    mLog.clear();
    // Tries a handle whose car is gone and the zero handle, each with every blob.
    for (HSIMABLE h : {stale, HSIMABLE(0)})
        for (const StaticBlob &b : blobs)
            FireAndRun(b, ForSimable(h));
    EXPECT_TRUE(mLog.empty());
    // Code-posted events with a stale handle do nothing either.
    EEngineBlown::Create(stale);
    EVehicleDestroyed::Create(stale);
    EEnableAIPhysics::Create(stale, 10.0f, 1);
    ETirePunctured::Create(stale, 0);
    EventSys::Flush(0);
    EXPECT_TRUE(mLog.empty());
}

TEST_F(VehicleEvents, AccelerateTurnsByTheTriggersAxes) {
    Car car(mLog);
    WTrigger trigger;
    trigger.fMatRow0Width = UMath::Vector4(0, 0, 1, 4);  // X axis along world z
    trigger.fMatRow2Length = UMath::Vector4(1, 0, 0, 8); // Z axis along world x
    EventSys::DynamicData d = ForSimable(car.Handle());
    d.fTrigger = &trigger;
    // Fired twice with nothing but the trigger's flag changed in between, so the sign of y is the
    // only difference between the two results.
    StaticBlob b = std::move(StaticBlob(EAccelerate::kEventID).Fl(1).Fl(2).Fl(3).I(0).I(1));
    mLog.clear();
    FireAndRun(b, d);
    // Upright trigger: y stays world up.
    EXPECT_EQ(mLog, Log{"ResolveForce(3000,2000,1000)"});
    // A tilted trigger derives its Y axis as Z x X = (1,0,0) x (0,0,1) = (0,-1,0).
    trigger.fFlags = kTriggerFlag_NonUpYVec;
    mLog.clear();
    FireAndRun(b, d);
    EXPECT_EQ(mLog, Log{"ResolveForce(3000,-2000,1000)"});
}

// The event names only the cop. The target is the car of the local player, so Drive has to link
// player and car before firing. The old pursuit is ended before the new one starts.
TEST_F(VehicleEvents, BecomePursuitCarChasesTheFirstLocalPlayer) {
    Car cop(mLog), mine(mLog, 5);
    PlayerEntity me(mLog, true, 0);
    Drive(me, mine);
    mLog.clear();
    FireAndRun(StaticBlob(EBecomePursuitCar::kEventID), ForSimable(cop.Handle()));
    EXPECT_EQ(mLog, (Log{"EndPursuit", "StartPursuit(null," + Id(mine.Handle()) + ")"}));
}

// A last argument of 1 puts ChassisHuman in place of the suspension behaviour, and 0 takes that
// override away again. In both directions the change is committed before chassis and engine are
// told the speed to match, and the comparison fails if that order changes.
TEST_F(VehicleEvents, AIPhysicsHandOver) {
    Car car(mLog);
    mLog.clear();
    EEnableAIPhysics::Create(car.Handle(), 12.5f, 1);
    EventSys::Flush(0);
    const std::string suspension = std::to_string(stringhash32("BEHAVIOR_MECHANIC_SUSPENSION"));
    EXPECT_EQ(
        mLog,
        (Log{"SetBehaviorOverride(" + suspension + "," + std::to_string(stringhash32("ChassisHuman")) + ")",
             "CommitBehaviorOverrides", "Chassis::MatchSpeed(12.5)", "Engine::MatchSpeed(12.5)"}));
    mLog.clear();
    EEnableAIPhysics::Create(car.Handle(), 3.0f, 0);
    EventSys::Flush(0);
    EXPECT_EQ(mLog, (Log{"RemoveBehaviorOverride(" + suspension + ")", "CommitBehaviorOverrides",
                         "Chassis::MatchSpeed(3)", "Engine::MatchSpeed(3)"}));
}

class RecordingConn : public VehicleRenderConn {
public:
    // Goes straight to S_Loaded without any loading step. The log is held by reference and must
    // outlive the connection.
    RecordingConn(uint32_t id, Log &log) : VehicleRenderConn(id), mLog(log) { mState = S_Loaded; }
    void OnEvent(EventID id) override { mLog.push_back("HandleEvent(" + std::to_string(id) + ")"); }
    Log &mLog;
};

// Render-connection feedback of shifts and launches.
TEST_F(VehicleEvents, ShiftFeedbackReachesTheRenderConnection) {
    // The car and its connection are built with the same number, 42, which pairs them; the AI car
    // below uses 43 in the same way.
    Car car(mLog, 42);
    PlayerEntity me(mLog, true, 1);
    Drive(me, car);
    RecordingConn conn(42, mLog);
    struct ShiftCase {
        GearID from, to;
        Log expected;
    };
    // Going into neutral gives no feedback. Otherwise a higher gear gives 3 and a lower one 4, and
    // neutral to reverse counts as a shift down.
    const std::vector<ShiftCase> shifts = {
        {G_FIRST, G_NEUTRAL, {}},
        {G_THIRD, G_SECOND, {"HandleEvent(4)"}},
        {G_SECOND, G_THIRD, {"HandleEvent(3)"}},
        {G_NEUTRAL, G_REVERSE, {"HandleEvent(4)"}},
    };
    for (const ShiftCase &s : shifts) {
        mLog.clear();
        EPlayerShift::Create(car.Handle(), 0, false, s.from, s.to);
        EventSys::Flush(0);
        EXPECT_EQ(mLog, s.expected) << s.from << "->" << s.to;
    }
    mLog.clear();
    EMissShift::Create(car.Handle(), 0.0f);
    EPerfectShift::Create(car.Handle(), 0.0f);
    EPerfectLaunch::Create(car.Handle(), 0.0f);
    // EFlasherGeneric is not posted here: the perfect launch posts it while the queue runs, so it
    // comes after the three events that were already waiting.
    EXPECT_EQ(EventTest::FlushRecorded(0),
              (std::vector<std::string>{"EMissShift", "EPerfectShift", "EPerfectLaunch", "EFlasherGeneric"}));
    EXPECT_EQ(mLog, (Log{"HandleEvent(0)", "HandleEvent(1)", "HandleEvent(2)"}));
    // A car that is no player's gets none.
    Car ai(mLog, 43);
    RecordingConn aiConn(43, mLog);
    mLog.clear();
    EPlayerShift::Create(ai.Handle(), 0, false, G_SECOND, G_THIRD);
    EMissShift::Create(ai.Handle(), 0.0f);
    EventSys::Flush(0);
    EXPECT_TRUE(mLog.empty());
}

TEST_F(VehicleEvents, PerfectLaunchFlasherAndPerfectShiftStatistics) {
    GRaceStatus race;
    Car car(mLog);
    PlayerEntity me(mLog, true, 1);
    Drive(me, car);
    // The racer is what the shifts are counted on, so it has to be registered for the car before
    // they are posted. Two perfect shifts give a count of 2.
    GRacerInfo &racer = *race.AddSimablePlayer(&car.mSimable);
    EPerfectShift::Create(car.Handle(), 0.0f);
    EPerfectShift::Create(car.Handle(), 0.0f);
    EventSys::Flush(0);
    EXPECT_EQ(racer.mStats.mLocal.mNumPerfectShifts, 2);

    EPerfectLaunch::Create(car.Handle(), 0.0f);
    // Pop runs the launch event alone, where Flush would also run the flasher it posts. The
    // flasher is then still in the queue and its fields can be read there.
    ASSERT_TRUE(EventSys::Pop(0));
    auto *flasher = reinterpret_cast<EFlasherGeneric *>(EventTest::Q(0).mDeletionPoint);
    // The cast above is right only if the next record really is a flasher, so the name is checked
    // before the other fields are read.
    ASSERT_STREQ(flasher->GetEventName(), "EFlasherGeneric");
    // The index given to the PlayerEntity above, not the position among the players that exist.
    EXPECT_EQ(flasher->fPlayerIndex, 1);
    ASSERT_NE(flasher->fString, nullptr);
    EXPECT_EQ(flasher->fIconHash, 0);
    EXPECT_EQ(static_cast<uint32_t>(flasher->fScript), 0x8AB83EDBu);
    EXPECT_EQ(flasher->fMessageMode, 1);
    EXPECT_EQ(flasher->fMessagePlacement, 1);
    EXPECT_EQ(flasher->fMessagePriority, 3);
}

// Records the reason for a difficulty update in the same log as the fakes' calls, so its place
// among them is checked too. In these tests a blown engine gives 0 and a destroyed car 1.
struct RaceLog : GRaceStatus {
    Log &mLog;
    explicit RaceLog(Log &log) : mLog(log) {}
    void UpdateAdaptiveDifficulty(eAdaptiveGainReason r, const ISimable *) override {
        mLog.push_back("UpdateAdaptiveDifficulty(" + std::to_string(r) + ")");
    }
};

TEST_F(VehicleEvents, EngineBlownTellsGameplayAndStopsThePlayer) {
    RaceLog race(mLog);
    Car car(mLog);
    PlayerEntity me(mLog, true, 1);
    Drive(me, car);
    GRacerInfo &racer = *race.AddSimablePlayer(&car.mSimable);
    // Switched on beforehand, so that the event has something to end; this is where
    // ToggleGameBreaker in the log comes from.
    me.mPlayer.mGameBreaker = true;
    Catch<MNotifyEngineBlown> gameplay("Gameplay");
    Catch<MNotifyRacerFinished> finished("Gameplay");
    mLog.clear();
    EEngineBlown::Create(car.Handle());
    // Only EEngineBlown is posted by the test. The two messages and the flasher come from it, and
    // the racer's finish is announced before the blown engine.
    EXPECT_EQ(EventTest::FlushRecorded(0),
              (std::vector<std::string>{"EEngineBlown", "MNotifyRacerFinished", "MNotifyEngineBlown",
                                        "EFlasherGeneric"}));
    EXPECT_EQ(mLog, (Log{"ToggleGameBreaker", "BlockInput(1)", "UpdateAdaptiveDifficulty(0)"}));
    // The race's scripts hear that the local racer's engine blew, and finish it.
    EXPECT_FALSE(racer.HasFinishReason());
    ASSERT_EQ(finished.mGot.size(), 1u);
    EXPECT_EQ(finished.mGot[0].fRacer, car.Handle());
    EXPECT_EQ(finished.mGot[0].fReason, static_cast<int>(GRacerInfo::kReason_EngineBlown));
    ASSERT_EQ(gameplay.mGot.size(), 1u);
    EXPECT_EQ(gameplay.mGot[0].fRacer, car.Handle());
    EXPECT_EQ(gameplay.mGot[0].mSize, 20u);
}

// With no race and no player, the game breaker, the difficulty update and the finish message drop
// out as well as the flasher. Blocking the input and announcing the blown engine need only the
// car.
TEST_F(VehicleEvents, EngineBlownOfAnAICarPostsNoFlasher) {
    Car car(mLog);
    mLog.clear();
    EEngineBlown::Create(car.Handle());
    EXPECT_EQ(EventTest::FlushRecorded(0), (std::vector<std::string>{"EEngineBlown", "MNotifyEngineBlown"}));
    EXPECT_EQ(mLog, Log{"BlockInput(1)"});
}

TEST_F(VehicleEvents, VehicleDestroyedForLocalAndRemotePlayers) {
    RaceLog race(mLog);
    Catch<MNotifyVehicleDestroyed> gameplay("Gameplay");
    Car mine(mLog), theirs(mLog);
    PlayerEntity me(mLog, true, 0), them(mLog, false, 1);
    Drive(me, mine);
    Drive(them, theirs);
    GRacerInfo &myRacer = *race.AddSimablePlayer(&mine.mSimable);
    GRacerInfo &theirRacer = *race.AddSimablePlayer(&theirs.mSimable);
    me.mPlayer.mGameBreaker = true;
    mLog.clear();
    // The remote player's car goes first, so that an empty log and no message can be checked
    // before the local one adds its own.
    EVehicleDestroyed::Create(theirs.Handle());
    EventSys::Flush(0);
    EXPECT_TRUE(mLog.empty());
    EXPECT_TRUE(gameplay.mGot.empty());
    EVehicleDestroyed::Create(mine.Handle());
    EventSys::Flush(0);
    // The racer's car is totalled too: its input blocked again and the car stopped.
    EXPECT_EQ(mLog, (Log{"ToggleGameBreaker", "BlockInput(1)", "ForceStopOn(1)", "BlockInput(1)",
                         "UpdateAdaptiveDifficulty(1)"}));
    // Only the local player's racer starts its crash.
    EXPECT_TRUE(myRacer.IsFlagSet(GRacerInfo::kFlag_Crashing));
    EXPECT_TRUE(myRacer.mCrashTimer.IsRunning());
    EXPECT_FALSE(theirRacer.IsFlagSet(GRacerInfo::kFlag_Crashing));
    ASSERT_EQ(gameplay.mGot.size(), 1u);
    EXPECT_EQ(gameplay.mGot[0].fRacer, mine.Handle());
}

// A moment from data goes out at once with the firing's place and motion,
// keyed by its key or else by the key of its name.
TEST_F(VehicleEvents, MomentFromDataSendsItsKeyOrTheKeyOfItsName) {
    Catch<MGamePlayMoment> moments("MomentStrm");
    const UMath::Vector4 at(1, 2, 3, 1), along(0, 1, 0, 0), speed(4, 5, 6, 0);
    // The three records differ in their world number, 42 to 44, which tells them apart below. The
    // first has only a name and gets its hash, the second has both and keeps 0x1234, and the third
    // has neither and gets 0.
    EMomentStrm::Create(at, along, speed, 42, "jump", Hash32());
    EMomentStrm::Create(at, along, speed, 43, "jump", Hash32(0x1234u));
    EMomentStrm::Create(at, along, speed, 44, nullptr, Hash32());
    EXPECT_TRUE(moments.mGot.empty()) << "sent when the queue processes the record";
    EventSys::Flush(0);
    ASSERT_EQ(moments.mGot.size(), 3u);
    const MGamePlayMoment &m = moments.mGot[0];
    EXPECT_EQ(m.mSize, 72u);
    EXPECT_EQ(m.fPosition.y, 2.0f);
    EXPECT_EQ(m.fVector.y, 1.0f);
    EXPECT_EQ(m.fVelocity.z, 6.0f);
    EXPECT_EQ(m.fWorldID, 42u);
    EXPECT_EQ(m.fAttribKey, Attrib::StringToKey("jump"));
    EXPECT_EQ(moments.mGot[1].fAttribKey, 0x1234u);
    EXPECT_EQ(moments.mGot[1].fWorldID, 43u);
    EXPECT_EQ(moments.mGot[2].fAttribKey, 0u);
}

TEST_F(VehicleEvents, PuncturedTyreSendsTheMomentAtOnce) {
    Catch<MGamePlayMoment> moments("TireBlo");
    Car car(mLog), ai(mLog);
    PlayerEntity me(mLog, true, 0);
    Drive(me, car);
    // Of the three punctures only the last leads to a message: the first car has no player and the
    // second wheel does not exist. All three events are still processed, as the recorded names
    // show.
    ETirePunctured::Create(ai.Handle(), 1);
    ETirePunctured::Create(car.Handle(), 9); // no such wheel
    ETirePunctured::Create(car.Handle(), 2);
    EXPECT_EQ(EventTest::FlushRecorded(0),
              (std::vector<std::string>{"ETirePunctured", "ETirePunctured", "ETirePunctured"}));
    ASSERT_EQ(moments.mGot.size(), 1u);
    const MGamePlayMoment &m = moments.mGot[0];
    EXPECT_EQ(m.mSize, 72u);
    // The message carries the place of wheel 2, with w = 1 as for a point, while the velocity has
    // w = 0 as for a direction.
    EXPECT_EQ(m.fPosition.x, 2.0f);
    EXPECT_EQ(m.fPosition.y, 0.5f);
    EXPECT_EQ(m.fPosition.z, -2.0f);
    EXPECT_EQ(m.fPosition.w, 1.0f);
    EXPECT_EQ(m.fVector.x, 0.0f);
    EXPECT_EQ(m.fVelocity.w, 0.0f);
    EXPECT_EQ(m.fWorldID, static_cast<uint32_t>(car.Handle()));
    EXPECT_EQ(m.fAttribKey, 0u);
}

TEST_F(VehicleEvents, BlownTyreFiresNoEffectWithoutAnEffectCollection) {
    // Has to live until after Flush, since the events run there and not in Create.
    OneShotCatch<WorldConn::Pkt_Effect_Send> effects;
    Car car(mLog);
    ETireBlown::Create(car.Handle(), 0);
    ETireBlown::Create(car.Handle(), 4);
    EventSys::Flush(0);
    EXPECT_TRUE(effects.mGot.empty());
}

TEST_F(VehicleEvents, PursuitBreakerRemembersTheSoundModeOnce) {
    QivXSound sound;
    // An ordinary mode to come back to; the checks below follow this 3 out of the current mode and
    // back into it.
    sound.m_eSndGameMode = 3;
    Car car(mLog);
    PlayerEntity me(mLog, true, 0);
    Drive(me, car);
    Display display(mLog);
    me.mPlayer.mHud = &display.mHud;
    mLog.clear();
    // The constructor acts: nothing needs to run the queue.
    EPursuitBreaker::Create(1);
    EXPECT_EQ(sound.m_eSndGameMode, SND_PURSUITBREAKER);
    EXPECT_EQ(sound.m_prevSndGameMode, 3);
    EXPECT_EQ(mLog, (Log{"FadeAllForSpeedBreaker(0)", "SetCollisionMass(2000)"}));
    mLog.clear();
    // A second start must change nothing. Storing the current mode again would overwrite the
    // remembered 3 with SND_PURSUITBREAKER, and the end could no longer restore it.
    EPursuitBreaker::Create(1);
    EXPECT_TRUE(mLog.empty());
    // Ending swaps the two modes back. The fade argument is the reverse of the event's: starting
    // passes 0 and ending passes 1.
    EPursuitBreaker::Create(0);
    EXPECT_EQ(sound.m_eSndGameMode, 3);
    EXPECT_EQ(sound.m_prevSndGameMode, SND_PURSUITBREAKER);
    EXPECT_EQ(mLog, (Log{"FadeAllForSpeedBreaker(1)", "SetCollisionMass(0)"}));
    EventSys::Flush(0);
}

TEST_F(VehicleEvents, TurnIndicatorsOfTheMatchingLocalPlayer) {
    // Both players' displays write to the same log, so a single entry shows that only one of them
    // reacted.
    PlayerEntity p0(mLog, true, 0), p1(mLog, true, 1);
    Display d0(mLog), d1(mLog);
    p0.mPlayer.mHud = &d0.mHud;
    p1.mPlayer.mHud = &d1.mHud;
    mLog.clear();
    {
        // Built on the caller's stack it acts as it goes out of scope.
        ETurnIndicatorOn on(1, kTurnIndicator90, 1);
    }
    EXPECT_EQ(mLog, Log{"ShowIndicator(2,1)"});
    mLog.clear();
    ETurnIndicatorOn::Create(0, kTurnIndicatorS, 0);
    EventSys::Flush(0);
    EXPECT_EQ(mLog, Log{"ShowIndicator(5,0)"});
    mLog.clear();
    // The dynamic data is empty, because the player is found by the index in the blob and not by
    // the object that fired the event.
    FireAndRun(std::move(StaticBlob(ETurnIndicatorOff::kEventID).I(1)), EventSys::DynamicData{});
    EXPECT_EQ(mLog, Log{"HideIndicator"});
    mLog.clear();
    // No local player has index 3, so nothing is hidden.
    FireAndRun(std::move(StaticBlob(ETurnIndicatorOff::kEventID).I(3)), EventSys::DynamicData{});
    EXPECT_TRUE(mLog.empty());
}

// Four events leave three entries. ESetPlayerCarReset with 0 takes the car's own place, row v3,
// and its direction, row v2. With 1 it takes the trigger's place (5,6,7), raised by one to y = 7,
// and the trigger's third row as direction. With 1 and no trigger it does nothing.
TEST_F(VehicleEvents, ResetsOfThePlayersCar) {
    Car car(mLog);
    PlayerEntity me(mLog, true, 0);
    Drive(me, car);
    car.mSimable.mTransform.v2 = UMath::Vector4(0, 0, 1, 0);
    car.mSimable.mTransform.v3 = UMath::Vector4(10, 2, 30, 1);
    WTrigger trigger;
    trigger.fPosRadius = UMath::Vector4(5, 6, 7, 3);
    trigger.fMatRow2Length = UMath::Vector4(1, 0, 0, 4);
    mLog.clear();
    FireAndRun(StaticBlob(EResetPlayerCar::kEventID), EventSys::DynamicData{});
    ESetPlayerCarReset::Create(0, nullptr);
    ESetPlayerCarReset::Create(1, &trigger);
    ESetPlayerCarReset::Create(1, nullptr);
    EventSys::Flush(0);
    EXPECT_EQ(mLog,
              (Log{"ResetVehicle(0)", "SetResetPosition(10,2,30)(0,0,1)", "SetResetPosition(5,7,7)(1,0,0)"}));
}

// Two resets lead to one toggle: the second finds the game breaker already off, and toggling again
// would switch it back on.
TEST_F(VehicleEvents, VehicleResetLeavesTheGameBreaker) {
    Car car(mLog);
    PlayerEntity me(mLog, true, 0);
    Drive(me, car);
    me.mPlayer.mGameBreaker = true;
    mLog.clear();
    EVehicleReset::Create(car.Handle(), UMath::Vector3(0, 0, 0), UMath::Vector3(1, 1, 1));
    EVehicleReset::Create(car.Handle(), UMath::Vector3(0, 0, 0), UMath::Vector3(1, 1, 1));
    EventSys::Flush(0);
    EXPECT_EQ(mLog, Log{"ToggleGameBreaker"});
}

TEST_F(VehicleEvents, TuningGoesToTheFirstOrLastLocalPlayer) {
    Car first(mLog), last(mLog);
    PlayerEntity p0(mLog, true, 0), p1(mLog, true, 1);
    Drive(p0, first);
    Drive(p1, last);
    first.mSimable.mWorldID = 1;
    mLog.clear();
    // The two events differ in the player they choose and in the pointer they carry, and together
    // they must lead to exactly one SetTunings call.
    ETuneVehicle::Create(0, reinterpret_cast<Physics::Tunings *>(&mLog));
    ETuneVehicle::Create(1, nullptr);
    EventSys::Flush(0);
    EXPECT_EQ(mLog, Log{"SetTunings"});
}

TEST_F(VehicleEvents, EmptyNitrousMarksTheCarsSoundState) {
    Car car(mLog, 900);
    PlayerEntity me(mLog, true, 0);
    Drive(me, car);
    // The car is matched with its sound state by the number 900. The second state, 901, is there
    // to show that no other car's flag is touched.
    QivX_CarState state(nullptr, Sound::CONTEXT_PLAYER, 900, false, HSIMABLE{}),
        other(nullptr, Sound::CONTEXT_AIRACER, 901, false, HSIMABLE{});
    // A press while a shot burns, or with a stage the engine opens on its
    // next tick, finds nitrous; only a press with neither finds it empty.
    const struct {
        float shot;
        int stages;
        int empty;
    } presses[] = {{0.5f, 0, 0}, {0.0f, 2, 0}, {0.0f, 1, 0}, {0.0f, 0, 1}};
    for (const auto &p : presses) {
        SCOPED_TRACE(testing::Message() << "shot " << p.shot << " stages " << p.stages);
        // Reset before each press, so that a flag set by one case cannot pass for the result of
        // the next.
        state.mNosEmptyFlag = 0;
        car.mEngine.mNOS = p.shot;
        car.mEngine.mNOSStages = p.stages;
        EPlayerTriggeredNOS::Create(car.Handle());
        EventSys::Flush(0);
        EXPECT_EQ(state.mNosEmptyFlag, p.empty);
        EXPECT_EQ(other.mNosEmptyFlag, 0);
    }
}

TEST_F(VehicleEvents, AirbornePlayerAsksForTheJumpCamera) {
    Car car(mLog), ai(mLog);
    PlayerEntity me(mLog, true, 0);
    Drive(me, car);
    // Player and director must share a view. With different ones the director would stay idle for
    // that reason, and the checks below would say nothing about the moment cameras.
    me.mPlayer.SetRenderPort(EVIEW_PLAYER1);
    CameraAI::Director director(EVIEW_PLAYER1);
    // A car without a player is tried before the player's own, and neither may start a shot.
    EPlayerAirborne::Create(ai.Handle());
    EventSys::Flush(0);
    EPlayerAirborne::Create(car.Handle());
    EventSys::Flush(0);
    // The moment cameras are off: no jump shot starts.
    EXPECT_FALSE(CameraAI::AreMomentCamerasEnabled());
    EXPECT_EQ(director.GetTrackCarTime(), 0.0f);
    EXPECT_EQ(director.GetAction(), nullptr);
}

TEST_F(VehicleEvents, AvoidableOnTheModelOrItsObject) {
    ModelObject prop(mLog);
    // Attached to the model itself, so the event finds it without going through a car.
    Avoidable onModel(&prop, mLog, "model");
    FireAndRun(std::move(StaticBlob(ESetAIAvoidable::kEventID).U(1)), ForModel(prop.Handle()));
    EXPECT_EQ(mLog, Log{"model.MakeAIAvoidable(1)"});

    Car car(mLog);
    Avoidable onCar(&car, mLog, "car");
    ModelObject body(mLog);
    // The body has no avoidable of its own, and this link is what leads the event on to the car's.
    // The empty model handle fired afterwards reaches neither, so its value of 1 does not show up
    // in the log.
    body.mModel.mSimable = &car.mSimable;
    mLog.clear();
    FireAndRun(std::move(StaticBlob(ESetAIAvoidable::kEventID).U(0)), ForModel(body.Handle()));
    FireAndRun(std::move(StaticBlob(ESetAIAvoidable::kEventID).U(1)), ForModel(HMODEL{}));
    EXPECT_EQ(mLog, Log{"car.MakeAIAvoidable(0)"});
}

// One name is hashed with Hash32 and another with stringhash32, so the lookups succeed only while
// both agree with the hashes in the table. A name that is not in the table, or a hash of 0, gives
// an empty mask.
TEST(VehicleFXTable, LookupByName) {
    EXPECT_EQ(VehicleFX::LookupID(UCrc32(Hash32("LIGHT_BRAKELIGHTS"))), 0x38u);
    EXPECT_EQ(VehicleFX::LookupID(UCrc32(stringhash32("LIGHT_COPS"))), 0x7000u);
    EXPECT_EQ(VehicleFX::LookupID(UCrc32(Hash32("LIGHT_NOPE"))), 0u);
    EXPECT_EQ(VehicleFX::LookupID(UCrc32(0u)), 0u);
}

} // namespace
