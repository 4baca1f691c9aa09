// The racer sound behaviour: the sound connection it opens, the sound
// packet each sound update pulls through it, and the damage level it gives
// the sound side.

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Damage/DamagePublic.hpp"
#include "Generated/Messages/MNotifyCarDamage.hpp"
#include "Generated/Messages/MNotifyCarRepaired.hpp"
#include "Physics/PresentationSupport.hpp"
#include "Physics/behaviors/SoundCar.hpp"
#include "QivXSound/QivXSound.hpp"
#include "World/WorldConn.hpp"

namespace {

using namespace PresentationTest;

// Radians per degree, so the angles below can be written in degrees: 45.0f * kDegree is about
// 0.785.
constexpr float kDegree = 3.14159265f / 180.0f;

// Fixture for the sound tests. Each test builds its own Car, calls Hear to attach the sound
// behaviour, runs Frames to make updates happen, and reads the result back with Served.
class SoundRacers : public Fixture {
protected:
    // The world follows the cars' bodies; the audio root hears them.
    void SetUp() override {
        Fixture::SetUp();
        WorldConn::InitServices();
        // The audio root is an optional so that it can be built after the world services and, in
        // TearDown, destroyed before they are restored; a plain member would outlive both steps.
        mAudio.emplace();
    }
    void TearDown() override {
        mAudio.reset();
        WorldConn::RestoreServices();
        Fixture::TearDown();
    }
    // Loads the car's sound, committed and with its assets in, as the audio
    // root leaves it before the race.
    SoundRacer *Hear(Car &car) {
        // The cast is unchecked and a failed load comes back as null, which is why the callers
        // assert on the result before they go on.
        auto *sound = static_cast<SoundRacer *>(car.Load(BEHAVIOR_MECHANIC_AUDIO, "SoundRacer"));
        // A car without a sound connection skips the marking and still returns its behaviour.
        if (CarSoundConn *c = car.SoundConnection()) {
            c->SetConnected();
            CarSoundConn::SetAssetsLoaded(c);
        }
        return sound;
    }
    std::optional<QivXSound> mAudio;
    // Returns the last packet served. With no connection it records a failure and returns a
    // default packet, so the calling test carries on with its comparisons instead of dereferencing
    // null. That packet is static because it is returned by reference.
    const SoundConn::Pkt_Car_Service &Served(const Car &car) {
        const CarSoundConn *c = car.SoundConnection();
        EXPECT_NE(c, nullptr);
        static const SoundConn::Pkt_Car_Service kNone;
        return c ? c->GetLastService() : kNone;
    }
    // Makes "ProbeA" loadable as a behaviour for as long as the fixture lives; the
    // behaviour-change test puts it in place of other mechanics.
    Behavior::Prototype mProbe{UCrc32("ProbeA"), &PhysicsTest::Probe::Construct};
};

TEST_F(SoundRacers, TheCarIsHeardThroughItsConnectionEveryUpdate) {
    Car car;
    car.vehicle->driver = DRIVER_RACER;
    SoundRacer *sound = Hear(car);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsAudible());
    ASSERT_NE(car.SoundConnection(), nullptr);
    EXPECT_EQ(car.SoundConnection()->GetState()->mHandle, car.thing->GetInstanceHandle());
    Frames(3);
    EXPECT_EQ(car.SoundConnection()->GetServedCount(), 3u);
    EXPECT_EQ(Served(car).mContext, Sound::CONTEXT_AIRACER);
    // The driver class changes after the sound was loaded, and the very next packet shows it, so
    // the context has to be worked out on each update and not kept from the load.
    car.vehicle->driver = DRIVER_HUMAN;
    Frames();
    EXPECT_EQ(Served(car).mContext, Sound::CONTEXT_PLAYER);
    // Paused, the car is not heard.
    sound->Pause(true);
    Frames();
    // Three frames plus the one after the driver change make 4; the paused frame adds none.
    EXPECT_EQ(car.SoundConnection()->GetServedCount(), 4u);
}

// The audible engine speed spans idle to the limit with a manual gearbox,
// idle to the red line with an automatic one.
TEST_F(SoundRacers, ManualShiftingScalesToTheLimitAutomaticToTheRedLine) {
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic" : "manual");
        Car car;
        car.AddEngine();
        Controls controls(car.thing);
        controls.automatic = automatic;
        car.engine->mMinRPM = 1000.0f;
        car.engine->mRedline = 6000.0f;
        car.engine->maxRPM = 8000.0f;
        car.engine->mRPM = 4500.0f;
        SoundRacer *sound = Hear(car);
        ASSERT_NE(sound, nullptr);
        // A fraction of the audible range, not a speed. Manual gives 0.5 * 7000 + 1000 = 4500,
        // automatic 0.5 * 5000 + 1000 = 3500.
        car.SoundConnection()->GetState()->mVisualRPM = 0.5f;
        Frames();
        const float top = automatic ? 6000.0f : 8000.0f;
        EXPECT_FLOAT_EQ(sound->GetRPM(), 0.5f * (top - 1000.0f) + 1000.0f);
        // The packet's percentage comes from the engine's own 4500 rpm, not from mVisualRPM: 3500
        // / 7000 = 0.5 with a manual gearbox and 3500 / 5000 = 0.7 with an automatic one.
        EXPECT_FLOAT_EQ(Served(car).mRPMPercent, (4500.0f - 1000.0f) / (top - 1000.0f));
    }
}

// The packet runs the rear wheels right then left; slip angles past a
// quarter turn fold back.
TEST_F(SoundRacers, RearWheelsSwapAndSlipAnglesFold) {
    Car car;
    car.AddChassis();
    Chassis &c = *car.chassis;
    // 170 degrees is past 90, so it folds to 180 - 170 = 10. The next one keeps its sign: -100
    // becomes -80.
    c.slipAngle[0] = 170.0f * kDegree;
    c.slipAngle[1] = -100.0f * kDegree;
    c.slipAngle[2] = 45.0f * kDegree;
    // Exactly a quarter turn is the edge case: it must go through unfolded.
    c.slipAngle[3] = -90.0f * kDegree;
    c.skid[2] = 0.25f;
    c.slip[2] = 0.75f;
    c.ground[3] = false;
    ASSERT_NE(Hear(car), nullptr);
    Frames();
    const SoundConn::Pkt_Car_Service &p = Served(car);
    EXPECT_NEAR(p.mWheelSlipAngle[Sound::QivX4WD_FL], 10.0f * kDegree, 1e-5f);
    EXPECT_NEAR(p.mWheelSlipAngle[Sound::QivX4WD_FR], -80.0f * kDegree, 1e-5f);
    EXPECT_NEAR(p.mWheelSlipAngle[Sound::QivX4WD_RL], 45.0f * kDegree, 1e-5f);
    EXPECT_NEAR(p.mWheelSlipAngle[Sound::QivX4WD_RR], -90.0f * kDegree, 1e-5f);
    for (unsigned int w = 0; w < 4; ++w) {
        // Maps a chassis wheel to its packet slot. The front wheels keep their index; 5 - w turns
        // 2 into 3 and 3 into 2, so the lifted chassis wheel 3 shows up in slot 2.
        const unsigned int e = w < 2 ? w : 5 - w;
        SCOPED_TRACE("wheel " + std::to_string(w));
        EXPECT_FLOAT_EQ(p.mSpringComp[e], c.compression[w]);
        EXPECT_FLOAT_EQ(p.mWheelLoad[e], c.load[w]);
        EXPECT_EQ(p.mWheelOnGround[e], w != 3);
    }
    // Each wheel has a pair of slip values: the first is the chassis slip as it stands, the second
    // is the skid with its sign turned, so 0.25 goes out as -0.25.
    EXPECT_FLOAT_EQ(p.mWheelSlip[Sound::QivX4WD_RL][0], 0.75f);
    EXPECT_FLOAT_EQ(p.mWheelSlip[Sound::QivX4WD_RL][1], -0.25f);
}

TEST_F(SoundRacers, TheTorqueSplitMarksTheDrivenWheels) {
    struct Case {
        // The share of torque sent to the front. The front wheels count as driven when it is above
        // 0 and the rear ones when it is below 1, so 0.4 marks all four.
        float split;
        bool front, rear;
    } cases[] = {{0.0f, false, true}, {1.0f, true, false}, {0.4f, true, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.split);
        Car car;
        car.AddEngine();
        car.box->split = k.split;
        ASSERT_NE(Hear(car), nullptr);
        Frames();
        const SoundConn::Pkt_Car_Service &p = Served(car);
        EXPECT_EQ(p.mIsTractionWheel[Sound::QivX4WD_FL], k.front);
        EXPECT_EQ(p.mIsTractionWheel[Sound::QivX4WD_FR], k.front);
        EXPECT_EQ(p.mIsTractionWheel[Sound::QivX4WD_RR], k.rear);
        EXPECT_EQ(p.mIsTractionWheel[Sound::QivX4WD_RL], k.rear);
    }
}

TEST_F(SoundRacers, AComputerCarOnTheTougeGoalNeverReportsNitrous) {
    struct Case {
        DriverClass driver;
        const char *goal;
        // The second and third cases each change one thing from the first, the goal or the driver.
        // Either change alone lets the nitrous through, so both conditions must hold for it to be
        // held back.
        bool nos;
    } cases[] = {{DRIVER_RACER, "AIGoalTougeRace", false},
                 {DRIVER_RACER, "AIGoalRacer", true},
                 {DRIVER_HUMAN, "AIGoalTougeRace", true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.goal) + " " + std::to_string(k.driver));
        Car car;
        car.AddEngine();
        Driver ai(car.thing);
        ai.goal = UCrc32(stringhash32(k.goal));
        car.vehicle->driver = k.driver;
        car.engine->mNOSEngaged = true;
        ASSERT_NE(Hear(car), nullptr);
        Frames();
        EXPECT_EQ(Served(car).mNOSFlag, k.nos);
        // No Controls object is attached here, so no source is named even though a Driver is
        // present. The computer case of the controls test has both and reports CONTROL_AI.
        EXPECT_EQ(Served(car).mControlSource, Sound::CONTROL_NONE);
    }
}

// Controls whose brake and handbrake can be set freely, including values out of range. Steering is
// a field of the base class and needs no override.
class Pedals : public Controls {
public:
    explicit Pedals(UCOM::Object *o) : Controls(o) {}
    float GetControlBrake() const override { return brake; }
    float GetControlHandBrake() const override { return handBrake; }
    float brake = 0.0f, handBrake = 0.0f;
};

// A human driver whose car can be handed to the AI by a flag, which turns the reported source from
// CONTROL_HUMAN into CONTROL_AI.
class Human : public IHumanAI {
public:
    explicit Human(UCOM::Object *o) : IHumanAI(o) {}
    bool GetAiControl() const override { return aiControl; }
    bool aiControl = false;
};

// The controls go out clamped; the control source names who drives.
TEST_F(SoundRacers, ControlsAreClampedAndTheSourceNamesTheDriver) {
    // Several rows attach more than one possible driver to fix the order of precedence: a
    // cinematic beats a remote driver, a remote class beats an attached human, and a human beats
    // the computer driver unless aiControl is set.
    struct Case {
        const char *name;
        DriverClass driver;
        bool nis, human, aiControl, computer;
        Sound::ControlSource source;
    } cases[] = {
        {"cinematic", DRIVER_REMOTE, true, true, false, true, Sound::CONTROL_NIS},
        {"remote", DRIVER_REMOTE, false, true, false, true, Sound::CONTROL_ONLINE},
        {"remote racer", DRIVER_REMOTE_RACER, false, false, false, true, Sound::CONTROL_ONLINE},
        {"human", DRIVER_HUMAN, false, true, false, true, Sound::CONTROL_HUMAN},
        {"human under AI", DRIVER_HUMAN, false, true, true, true, Sound::CONTROL_AI},
        {"computer", DRIVER_RACER, false, false, false, true, Sound::CONTROL_AI},
        {"nobody", DRIVER_RACER, false, false, false, false, Sound::CONTROL_NONE},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Car car;
        car.vehicle->driver = k.driver;
        Pedals pedals(car.thing);
        pedals.brake = 1.5f;
        // The handbrake is reported as on or off: 0.25 goes out as 1.0, while the brake is only
        // clamped from 1.5 to 1.0 and the steering from -2 to -1.
        pedals.handBrake = 0.25f;
        pedals.steering = -2.0f;
        std::unique_ptr<Human> human(k.human ? new Human(car.thing) : nullptr);
        if (human)
            human->aiControl = k.aiControl;
        std::unique_ptr<Driver> ai(k.computer ? new Driver(car.thing) : nullptr);
        std::unique_ptr<Cinematic> nis(k.nis ? new Cinematic(car.thing) : nullptr);
        ASSERT_NE(Hear(car), nullptr);
        Frames();
        const SoundConn::Pkt_Car_Service &p = Served(car);
        EXPECT_EQ(p.mControlSource, k.source);
        EXPECT_FLOAT_EQ(p.mBrakePercent, 1.0f);
        EXPECT_FLOAT_EQ(p.mEBrakePercent, 1.0f);
        EXPECT_FLOAT_EQ(p.mSteering, -1.0f);
        // The pedals and the drivers are declared after the car and so are destroyed before it.
        // Releasing the behaviours here ends the sound while everything attached to the car still
        // exists.
        car.thing->ReleaseBehaviors();
    }
}

TEST_F(SoundRacers, ABlownEngineReportsOneAndSabotageTwo) {
    struct Case {
        bool blown, sabotaged;
        // The two states do not add up: sabotage takes precedence, so an engine that is both blown
        // and sabotaged reports 2.
        int reported;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 2}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.blown) + std::to_string(k.sabotaged));
        Car car;
        EngineDamage damage(car.thing);
        damage.blown = k.blown;
        damage.sabotaged = k.sabotaged;
        ASSERT_NE(Hear(car), nullptr);
        Frames();
        EXPECT_EQ(Served(car).mEngineBlown, k.reported);
    }
}

// Replacing the damage behaviour, or any other, leaves the blower, the
// blown engine, the drafting and the bent wheels heard.
TEST_F(SoundRacers, AfterABehaviourChangeTheBlowerDraftingAndWheelsAreStillHeard) {
    for (const Attrib::StringKey *mechanic :
         {&BEHAVIOR_MECHANIC_DAMAGE, &BEHAVIOR_MECHANIC_ENGINE, &BEHAVIOR_MECHANIC_EFFECTS}) {
        SCOPED_TRACE(mechanic->mHash32);
        Car car;
        car.AddChassis();
        EngineDamage blown(car.thing);
        blown.blown = true;
        Charger charger(car.thing);
        Drafter drafter(car.thing, car.thing);
        WheelDamage wheels(car.thing);
        // Chassis wheel 2 is the rear left in the packet, so the bent mark is expected at RL and
        // RR must stay 0.
        wheels.bent[2] = true;
        ASSERT_NE(Hear(car), nullptr);
        // The replacement comes after Hear on purpose: the sound is already running when the car's
        // set of behaviours changes, and must still reach all four sources afterwards.
        ASSERT_NE(car.Load(*mechanic, "ProbeA"), nullptr);
        Frames();
        const SoundConn::Pkt_Car_Service &p = Served(car);
        EXPECT_EQ(p.mEngineBlown, 1);
        EXPECT_EQ(p.mBlower.mType, INDUCTION_ROOTS_BLOWER);
        EXPECT_FLOAT_EQ(p.mBlower.mSpool, 0.75f);
        EXPECT_FLOAT_EQ(p.mBlower.mBoost, 6.0f);
        EXPECT_EQ(p.mBlower.mFlags, uint32_t(Sound::BLOWOFF_PRESENT | Sound::WASTEGATE_OPEN));
        EXPECT_FLOAT_EQ(p.mBlower.mMaxBoost, 0.0f);
        EXPECT_FLOAT_EQ(p.mDraftingValue, 0.625f);
        EXPECT_EQ(p.mBlownTires[Sound::QivX4WD_RL], Sound::SFX_WHEEL_BENT);
        EXPECT_EQ(p.mBlownTires[Sound::QivX4WD_RR], 0);
        car.thing->ReleaseBehaviors();
    }
}

// A damage or repair message sets a third of the named car's attachment
// damage as its sound's damage level; other cars keep theirs.
TEST_F(SoundRacers, DamageAndRepairSetTheNamedCarsDamageLevel) {
    Car car, other;
    IAttachmentSystem *attachments = DamagePublic::CreateAttachmentSystem(car.thing);
    ASSERT_NE(attachments, nullptr);
    ASSERT_NE(Hear(car), nullptr);
    ASSERT_NE(Hear(other), nullptr);
    QivX_CarState *mine = car.SoundConnection()->GetState();
    QivX_CarState *theirs = other.SoundConnection()->GetState();
    // Not a multiple of one third, so no damage level the code could compute would be mistaken for
    // the untouched value.
    theirs->mDamageLevel = 0.25f;
    // The tweak is a global shared with other tests. Only EXPECTs stand between here and the line
    // that puts it back, so a failed check cannot skip the restore.
    const int was = Tweak_ForceDamageLevel;
    Tweak_ForceDamageLevel = 2;
    MNotifyCarDamage(car.thing->GetInstanceHandle(), AttachDamageInfoList(), 0, 1.0f, UMath::Vector3::kZero)
        .Post(EventSys::Hash32("OverallDamage"));
    // The posted message is handled in the flush, so the levels can only be compared after it.
    EventSys::Flush(0);
    EXPECT_FLOAT_EQ(mine->mDamageLevel, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(theirs->mDamageLevel, 0.25f);
    Tweak_ForceDamageLevel = 0;
    MNotifyCarRepaired(car.thing->GetInstanceHandle()).Post(EventSys::Hash32("Gameplay"));
    EventSys::Flush(0);
    EXPECT_FLOAT_EQ(mine->mDamageLevel, 0.0f);
    // A car without an attachment system keeps its level.
    Tweak_ForceDamageLevel = 3;
    MNotifyCarDamage(other.thing->GetInstanceHandle(), AttachDamageInfoList(), 0, 1.0f, UMath::Vector3::kZero)
        .Post(EventSys::Hash32("OverallDamage"));
    EventSys::Flush(0);
    EXPECT_FLOAT_EQ(theirs->mDamageLevel, 0.25f);
    Tweak_ForceDamageLevel = was;
    // The behaviours are released first so that the attachment system is still there while they
    // go; it was made by CreateAttachmentSystem and is returned through the matching delete.
    car.thing->ReleaseBehaviors();
    DamagePublic::DeleteAttachmentSystem(static_cast<AttachmentSystemBase *>(attachments));
}

} // namespace
