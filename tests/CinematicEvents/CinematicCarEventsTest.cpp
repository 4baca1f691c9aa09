/*
 * Checks what cinematic car events do to a car: a test writes an event's authored data into a
 * StaticBlob, fires it with a DynamicData that names the car, and compares the calls that reach
 * the car's fake parts. The fakes append text such as SetBurnout(12) to one shared Log, so the
 * order of calls is checked along with their arguments. Some events act inside FireEvent and
 * others only once queue 0 is flushed, and the table test checks the two stages apart. Where an
 * effect lands outside the car, the tests read globals, a render connection or a caught message
 * instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Animation/AnimEntity.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/AnimPlayer.hpp"
#include "Animation/NIS.hpp"
#include "Animation/NISActivity.hpp"
#include "Support/GameFakes.hpp"
#include "generated/Events/ENISAeroDynamics.hpp"
#include "generated/Events/ENISBrakelock.hpp"
#include "generated/Events/ENISBurnout.hpp"
#include "generated/Events/ENISCarDamage.hpp"
#include "generated/Events/ENISCarDamageReset.hpp"
#include "generated/Events/ENISCarFullyAnimated.hpp"
#include "generated/Events/ENISCarHidePart.hpp"
#include "generated/Events/ENISCarPitch.hpp"
#include "generated/Events/ENISCarRoll.hpp"
#include "generated/Events/ENISCarShake.hpp"
#include "generated/Events/ENISCarSmokeOverride.hpp"
#include "generated/Events/ENISConstraint.hpp"
#include "generated/Events/ENISCopCarDoors.hpp"
#include "generated/Events/ENISDetach.hpp"
#include "generated/Events/ENISHideCharacter.hpp"
#include "generated/Events/ENISLights.hpp"
#include "generated/Events/ENISNeutralRev.hpp"
#include "generated/Events/ENISNitro.hpp"
#include "generated/Events/ENISReattach.hpp"
#include "generated/Events/ENISReleaseCarControl.hpp"
#include "generated/Events/ENISSteering.hpp"
#include "Generated/Messages/MCommandRacerStart.hpp"
#include "Interfaces/Simables/INISCar.hpp"
#include "Nokra/bMemory.hpp"
#include "Physics/behaviors/ChassisSpline.hpp"
#include "World/CarSlotID.hpp"
#include "World/VehicleRenderConn.hpp"
#include "World/WorldModel.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/ArenaText.hpp"

namespace {

using namespace Fakes;
using EventSys::Hash32;

// Stands in for the car's cinematic controls: setters write their name and arguments to the log,
// while queries return fixed values. Bools go through std::to_string and so read 0 or 1, which is
// the form the expected strings use.
struct Control : INISCarControl {
    Control(UCOM::Object *o, Log &log) : INISCarControl(o), mLog(log) {}
    float GetBurnout() const override { return 0.0f; }
    void SetBurnout(float s) override { mLog.push_back("SetBurnout(" + F(s) + ")"); }
    void SetBrakeLock(bool f, bool r) override {
        mLog.push_back("SetBrakeLock(" + std::to_string(f) + "," + std::to_string(r) + ")");
    }
    void SetConstraintAngle(float d) override { mLog.push_back("SetConstraintAngle(" + F(d) + ")"); }
    void SetSteering(float t, float b) override {
        // Kept as a float beside the log text because the steering test compares it with a
        // tolerance, which a formatted string would not allow.
        mTurn = t;
        mLog.push_back("SetSteering(" + F(t) + "," + F(b) + ")");
    }
    bool SetNISPosition(const UMath::Matrix4 &, bool, float) override { return false; }
    void RestoreState() override { mLog.push_back("RestoreState"); }
    bool IsUnderFullAnimationControl() const override { return false; }
    float GetAnimPitch() const override { return 0.0f; }
    float GetAnimRoll() const override { return 0.0f; }
    float GetAnimShake() const override { return 0.0f; }
    void FullAnimationControl(int c) override {
        mLog.push_back("FullAnimationControl(" + std::to_string(c) + ")");
    }
    void SetAnimPitch(float p, float t) override {
        mLog.push_back("SetAnimPitch(" + F(p) + "," + F(t) + ")");
    }
    void SetAnimRoll(float r, float t) override { mLog.push_back("SetAnimRoll(" + F(r) + "," + F(t) + ")"); }
    void SetAnimShake(float s, float r, float a, float t) override {
        mLog.push_back("SetAnimShake(" + F(s) + "," + F(r) + "," + F(a) + "," + F(t) + ")");
    }
    Log &mLog;
    float mTurn = 0;
};

struct NISEngine : INISCarEngine {
    NISEngine(UCOM::Object *o, Log &log) : INISCarEngine(o), mLog(log) {}
    void SetNeutralRev(bool on, float t, float s) override {
        mLog.push_back("SetNeutralRev(" + std::to_string(on) + "," + F(t) + "," + F(s) + ")");
    }
    // Left silent on purpose of the count: the reset test expects one RestoreState entry per car,
    // and that entry comes from Control.
    void RestoreState() override {}
    void SetNitro(bool on) override { mLog.push_back("SetNitro(" + std::to_string(on) + ")"); }
    Log &mLog;
};

struct DamageReset : IDamageReset {
    DamageReset(UCOM::Object *o, Log &log) : IDamageReset(o), mLog(log) {}
    void ResetDamage() override { mLog.push_back("ResetDamage"); }
    Log &mLog;
};

// A car in a cinematic: every part plus the cinematic controls.
struct NISCar : Car {
    // The Car base is built first, then the parts in the order they are declared, each with this
    // car as its owner. The 61 is also what the hide-part test gives its VehicleRenderConn; the
    // two must stay equal for that test's events to reach the connection.
    explicit NISCar(Log &log) : Car(log, 61), mControl(this, log), mNISEngine(this, log), mReset(this, log) {}
    Control mControl;
    NISEngine mNISEngine;
    DamageReset mReset;
};

class CinematicCarEvents : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
    Log mLog;
};

// One row of the table test. The rows are filled by aggregate initialisation in add, so the order
// of these fields must match the order used there.
struct Case {
    const char *name;
    StaticBlob blob;
    Log atOnce;    // when the sequencer fires it
    Log processed; // when queue 0 runs it
};

TEST_F(CinematicCarEvents, CarOrdersFromSequencerData) {
    std::vector<Case> cases;
    // Takes the blob and logs by value and moves them into the row. Chained builder calls are
    // wrapped in std::move by the callers, while a bare StaticBlob is already a temporary.
    auto add = [&](const char *n, StaticBlob b, Log now, Log later) {
        cases.push_back({n, std::move(b), std::move(now), std::move(later)});
    };
    // Fields are written in the order the event reads them: the 1 arrives as the first argument
    // and the 0 as the second.
    add("brake lock", std::move(StaticBlob(ENISBrakelock::kEventID).U(1).U(0)), {"SetBrakeLock(1,0)"}, {});
    add("burnout", std::move(StaticBlob(ENISBurnout::kEventID).Fl(12)), {"SetBurnout(12)"}, {});
    // None of the parts declared here logs Destroy, so this entry comes from the Car base.
    add("damage", StaticBlob(ENISCarDamage::kEventID), {"Destroy"}, {});
    add("repair", StaticBlob(ENISCarDamageReset::kEventID), {"ResetDamage"}, {});
    add("animated", std::move(StaticBlob(ENISCarFullyAnimated::kEventID).I(2)), {"FullAnimationControl(2)"},
        {});
    add("pitch", std::move(StaticBlob(ENISCarPitch::kEventID).Fl(5).Fl(1)), {"SetAnimPitch(5,1)"}, {});
    add("roll", std::move(StaticBlob(ENISCarRoll::kEventID).Fl(-3).Fl(2)), {"SetAnimRoll(-3,2)"}, {});
    add("shake", std::move(StaticBlob(ENISCarShake::kEventID).Fl(1).Fl(2).Fl(3).Fl(4)),
        {"SetAnimShake(1,2,3,4)"}, {});
    add("constraint", std::move(StaticBlob(ENISConstraint::kEventID).Fl(30)), {"SetConstraintAngle(30)"}, {});
    // Two calls are expected from one event, in this order. The next row changes only the first
    // field, from 0 to 1, and only the 28672 call flips to GlareOn, so the first field steers that
    // call and not the one with 7.
    add("lights off", std::move(StaticBlob(ENISLights::kEventID).U(0).U(0)),
        {"GlareOff(28672)", "GlareOff(7)"}, {});
    add("cop lights", std::move(StaticBlob(ENISLights::kEventID).U(1).U(0)),
        {"GlareOn(28672)", "GlareOff(7)"}, {});
    add("rev", std::move(StaticBlob(ENISNeutralRev::kEventID).U(1).Fl(0.5f).Fl(3)),
        {"SetNeutralRev(1,0.5,3)"}, {});
    // With the flag at 0 the authored 0.5 and 3 are dropped and the engine gets zeros for both.
    add("rev off", std::move(StaticBlob(ENISNeutralRev::kEventID).U(0).Fl(0.5f).Fl(3)),
        {"SetNeutralRev(0,0,0)"}, {});
    // SetNitro takes a bool, so an authored 7 shows up as 1.
    add("nitro", std::move(StaticBlob(ENISNitro::kEventID).U(7)), {"SetNitro(1)"}, {});
    // The first of the rows that do nothing at firing time: the order is carried out only when
    // queue 0 runs. The authored 10 leaves no trace in the log.
    add("detach", std::move(StaticBlob(ENISDetach::kEventID).Fl(10)), {}, {"SetAnimating(0)"});
    add("reattach", std::move(StaticBlob(ENISReattach::kEventID).I(0)), {}, {"SetAnimating(1)"});
    // A 1 in the field adds the repair, and it must follow the return to animation.
    add("reattach repaired", std::move(StaticBlob(ENISReattach::kEventID).I(1)), {},
        {"SetAnimating(1)", "ResetDamage"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new car for each row keeps one row's effects out of the next; clearing the log then
        // drops whatever construction may have written.
        NISCar car(mLog);
        mLog.clear();
        EventSys::DynamicData d = ForSimable(car.Handle());
        // Fired without a flush, so the log now holds only what the event did at once. It is
        // cleared before the flush so that queued work is compared by itself.
        EventSys::FireEvent(c.blob.Data(), &d, false);
        EXPECT_EQ(mLog, c.atOnce);
        mLog.clear();
        EventSys::Flush(0);
        EXPECT_EQ(mLog, c.processed);
        // An unregistered object: nothing at all.
        mLog.clear();
        // Adding 1000 gives a handle that no car in this test holds. The event is both fired and
        // flushed before the check, so neither stage may touch the car that does exist.
        EventSys::DynamicData none = ForSimable(HSIMABLE{static_cast<uint32_t>(car.Handle()) + 1000});
        EventSys::FireEvent(c.blob.Data(), &none, false);
        EventSys::Flush(0);
        EXPECT_TRUE(mLog.empty());
    }
}

// The factor 0.00277778 is slightly more than 1/360, so 90 degrees gives about 0.2500002 and needs
// the tolerance. The bit pattern pins the exact float that this decimal literal produces; memcpy
// reads it without breaking the aliasing rules.
TEST_F(CinematicCarEvents, SteeringTurnsDegreesIntoTurns) {
    NISCar car(mLog);
    FireAndRun(std::move(StaticBlob(ENISSteering::kEventID).Fl(90).Fl(0.5f)), ForSimable(car.Handle()));
    EXPECT_NEAR(car.mControl.mTurn, 0.25f, 1e-6f);
    uint32_t bits;
    float factor = 0.00277778f;
    std::memcpy(&bits, &factor, 4);
    EXPECT_EQ(bits, 0x3B360B6Au);
}

TEST_F(CinematicCarEvents, AeroDynamicsAndCopDoors) {
    FireAndRun(std::move(StaticBlob(ENISAeroDynamics::kEventID).Fl(0.75f)), {});
    EXPECT_EQ(gNIS_AeroDynamics, 0.75f);
    // The door animations are global state, so they are zeroed first; otherwise a length left from
    // elsewhere would fail the check on rejected doors.
    for (int i = 0; i < kNumCopCarDoors; ++i)
        CAnimPlayer::StartCopDoorAnim(i, 0, 0, 0);
    for (int door : {-1, 4})
        FireAndRun(std::move(StaticBlob(ENISCopCarDoors::kEventID).I(door).Fl(1).Fl(2).Fl(3)), {});
    for (int i = 0; i < kNumCopCarDoors; ++i)
        EXPECT_EQ(gCopCarDoorAnim_AnimLength[i], 0.0f);
    // After the door come the start amount 1, the length 2 and the end amount 3. One unit of time
    // is half the length, so the amount becomes 1 + (3 - 1) * 0.5 = 2.
    FireAndRun(std::move(StaticBlob(ENISCopCarDoors::kEventID).I(3).Fl(1).Fl(2).Fl(3)), {});
    EXPECT_EQ(gCopCarDoorAnim_AnimLength[3], 2.0f);
    EXPECT_EQ(NISCopCarDoorOpenAmount[3], 1.0f);
    CAnimPlayer::UpdateCopDoorPositions(1.0f);
    EXPECT_EQ(NISCopCarDoorOpenAmount[3], 2.0f); // halfway from 1 to 3
    // Puts the global door back to zero for whatever runs next.
    CAnimPlayer::StartCopDoorAnim(3, 0, 0, 0);
}

// A text field of authored data holds the arena offset of its text.
TEST_F(CinematicCarEvents, HidePartOnceTheRenderDataIsLoaded) {
    // Names and slot numbers are looked up both ways, and an unknown name gives -1. Slot 79, used
    // in the checks below, is the one that HOOD leads to.
    EXPECT_EQ(GetCarSlotIDFromName("EXHAUST"), 72);
    EXPECT_EQ(GetCarSlotIDFromName("NOT_A_SLOT"), -1);
    EXPECT_STREQ(GetCarSlotNameFromID(164), "WINDOW_TINT_SWATCH");
    NISCar car(mLog);
    VehicleRenderConn conn(61);
    ArenaText hood("HOOD"), bogus("BONNET");
    EventSys::DynamicData d = ForSimable(car.Handle());
    // While the render data is loading, the hide has no effect on the connection, so the event is
    // sent again once the state is loaded.
    conn.mState = VehicleRenderConn::S_Loading;
    FireAndRun(std::move(StaticBlob(ENISCarHidePart::kEventID).U(hood.Offset()).U(1)), d);
    EXPECT_FALSE(conn.IsPartHidden(79));
    conn.mState = VehicleRenderConn::S_Loaded;
    FireAndRun(std::move(StaticBlob(ENISCarHidePart::kEventID).U(hood.Offset()).U(1)), d);
    EXPECT_TRUE(conn.IsPartHidden(79));
    // BONNET names no slot. Its flag is 0, which would show a part, so the hood staying hidden
    // proves that nothing was changed.
    FireAndRun(std::move(StaticBlob(ENISCarHidePart::kEventID).U(bogus.Offset()).U(0)), d);
    EXPECT_TRUE(conn.IsPartHidden(79));
    FireAndRun(std::move(StaticBlob(ENISCarHidePart::kEventID).U(hood.Offset()).U(0)), d);
    EXPECT_FALSE(conn.IsPartHidden(79));

    FireAndRun(std::move(StaticBlob(ENISCarSmokeOverride::kEventID).Fl(0.3f).Fl(0.6f).U(1)), d);
    EXPECT_EQ(conn.mSmokeFront, 0.3f);
    EXPECT_EQ(conn.mSmokeBack, 0.6f);
    // A last field of 0 ends the override: both values go to -1 and the authored 0.3 and 0.6 are
    // ignored.
    FireAndRun(std::move(StaticBlob(ENISCarSmokeOverride::kEventID).Fl(0.3f).Fl(0.6f).U(0)), d);
    EXPECT_EQ(conn.mSmokeFront, -1.0f);
    EXPECT_EQ(conn.mSmokeBack, -1.0f);
}

// A scene with one character, "driver", whose WorldModel is what the hide event switches. The
// entity points at the model held in the same scene, so a Scene must not be moved or copied while
// in use.
struct Scene : CAnimScene {
    Log &mLog;
    WorldModel mModel;
    struct Entity : IAnimEntity {
        WorldModel *mModel;
        bool Init(const CAnimEntityData *, SpaceNode *) override { return true; }
        void Purge() override {}
        unsigned int GetInstanceNameHash() const override { return 0; }
        SpaceNode *GetSpaceNode() const override { return nullptr; }
        void SetTime(float) override {}
        void UpdateTimeStep(float) override {}
        WorldModel *GetWorldModel() const override { return mModel; }
    } mEntity;
    explicit Scene(Log &log) : mLog(log) { mEntity.mModel = &mModel; }
    IAnimEntity *GetAnimEntityWithModelName(const char *n) const override {
        // The lookup is const but hands out a mutable entity, hence the cast. Other names,
        // including the empty one, give null.
        return std::strcmp(n, "driver") == 0 ? const_cast<Entity *>(&mEntity) : nullptr;
    }
    void EnableAICarControl(IVehicle *) override { mLog.push_back("EnableAICarControl"); }
};

// Constructing one is all the test does to make a cinematic running. It borrows the scene, which
// must therefore outlive it.
struct Cinematic : INIS {
    Scene *mScene;
    explicit Cinematic(Scene *s) : mScene(s) {}
    CAnimScene *GetAnimScene() const override { return mScene; }
};

TEST_F(CinematicCarEvents, CharactersAndCarControlNeedARunningCinematic) {
    Scene scene(mLog);
    ArenaText driver("driver"), empty(""), other("nobody");
    NISCar car(mLog);
    Catch<MCommandRacerStart> gameplay("Gameplay");
    EventSys::DynamicData d = ForSimable(car.Handle());
    // No cinematic: nothing.
    FireAndRun(std::move(StaticBlob(ENISHideCharacter::kEventID).U(driver.Offset()).I(0)), {});
    FireAndRun(StaticBlob(ENISReleaseCarControl::kEventID), d);
    EXPECT_TRUE(scene.mModel.IsEnabled());
    EXPECT_TRUE(gameplay.mGot.empty());
    Cinematic nis(&scene);
    // An empty name and a name the scene lacks must both leave the driver's model enabled, even
    // with a cinematic running.
    FireAndRun(std::move(StaticBlob(ENISHideCharacter::kEventID).U(empty.Offset()).I(0)), {});
    FireAndRun(std::move(StaticBlob(ENISHideCharacter::kEventID).U(other.Offset()).I(0)), {});
    EXPECT_TRUE(scene.mModel.IsEnabled());
    FireAndRun(std::move(StaticBlob(ENISHideCharacter::kEventID).U(driver.Offset()).I(0)), {});
    EXPECT_FALSE(scene.mModel.IsEnabled());
    mLog.clear();
    FireAndRun(StaticBlob(ENISReleaseCarControl::kEventID), d);
    // AI control is enabled before animation is switched off, and the comparison holds the event
    // to that order.
    EXPECT_EQ(mLog, (Log{"EnableAICarControl", "SetAnimating(0)"}));
    ASSERT_EQ(gameplay.mGot.size(), 1u);
    EXPECT_EQ(gameplay.mGot[0].fRacer, car.Handle());
    EXPECT_EQ(gameplay.mGot[0].fDelay, 0.0f);
    EXPECT_EQ(gameplay.mGot[0].mSize, 24u);
}

// Only the cars a cinematic can drive are put back to neutral, each once.
TEST_F(CinematicCarEvents, ResettingTheCinematicsCarsRestoresEachCarControlOnce) {
    NISCar first(mLog), second(mLog);
    Car plain(mLog);
    mLog.clear();
    NISActivity::ResetCars();
    // Log entries don't say which car wrote them, so the test relies on the count: two
    // controllable cars give two entries, and the plain car adds none.
    EXPECT_EQ(mLog, (Log{"RestoreState", "RestoreState"}));
}

} // namespace
