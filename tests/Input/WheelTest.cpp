/*
 * Tests steering wheels from SDL's virtual joysticks through to the force commands the host side
 * records. Input goes from a virtual axis, button or hat through Poll into ReadInput's array of
 * scalars; output goes from a SteeringWheelCarState, or from direct LGWheels calls, into effects
 * looked up through HostWheel_GetRecord and HostWheel_GetEffect. A test attaches its joystick
 * first, then starts wheel support, and polls or runs frames before it reads input. Effects and
 * remembered parameters carry over from step to step within a test, so the order of the steps is
 * part of the check.
 */
#include "DeviceFixture.hpp"

#include "Generated/AttribSys/simsurface.hpp"
#include "LGWheels.hpp"

namespace {

class Wheel : public DeviceFixture {
protected:
    // A class-A wheel: steering, two pedals, 32 buttons and a D-pad.
    SDL_Joystick *AttachWheelA() { return Attach(SDL_JOYSTICK_TYPE_WHEEL, 3, 32, 1); }
    // A class-B wheel with a gated shifter and no clutch.
    SDL_Joystick *AttachWheelB() { return Attach(SDL_JOYSTICK_TYPE_WHEEL, 3, 40, 1); }
    void Start() {
        SteeringWheelDevice::InitWheelSupport();
        ASSERT_NE(SteeringWheelDevice::GetWheels(), nullptr);
    }
    void Poll() {
        // SDL has to take in the virtual values before the wheels are polled.
        SDL_JoystickUpdate();
        SteeringWheelDevice::PollWheels();
    }
    // The effect a command of the record was about; -1 when none.
    int LastEffect(uint8_t type) {
        const std::vector<HostWheelCommand> &r = HostWheel_GetRecord();
        for (auto it = r.rbegin(); it != r.rend(); ++it) {
            if ((it->op == HostWheelCommand::kDownload || it->op == HostWheelCommand::kUpdate) &&
                it->effect.Type == type) {
                return it->effectId;
            }
        }
        return -1;
    }
    bool Playing(int id) {
        bool playing = false;
        // The left side of && fills playing before the right side reads it.
        return HostWheel_GetEffect(id, nullptr, &playing) && playing;
    }
    lgDevForceEffect Effect(int id) {
        lgDevForceEffect e{};
        HostWheel_GetEffect(id, &e, nullptr);
        return e;
    }
};

} // namespace

TEST_F(Wheel, NoWheelIsNormal) {
    Start();
    SteeringWheelDevice w(0);
    EXPECT_FALSE(w.IsConnected());
    EXPECT_EQ(w.GetWheelType(), 0);
    EXPECT_EQ(w.GetSteeringType(), 0);
    float out[kNumWheelScalars];
    for (float &f : out) {
        // A value no absent wheel should report, so the zeros below prove that ReadInput
        // overwrites every slot.
        f = 7.0f;
    }
    w.ReadInput(out);
    for (float f : out) {
        EXPECT_EQ(f, 0.0f);
    }
    SteeringWheelCarState car;
    w.UpdateForcesFromState(&car);
    EXPECT_TRUE(HostWheel_GetRecord().empty());
}

TEST_F(Wheel, ReadsRotationPedalsAndButtons) {
    SDL_Joystick *j = AttachWheelA();
    Start();
    SteeringWheelDevice w(0);
    ASSERT_TRUE(w.IsConnected());
    EXPECT_EQ(w.GetWheelType(), 2) << "class A";
    EXPECT_FALSE(SteeringWheelDevice(1).IsConnected());
    SDL_JoystickSetVirtualAxis(j, 0, 16000);
    // Pedals use the full axis: 32767 reads 1 and -32768 reads 0, so a released pedal is not at 0.
    SDL_JoystickSetVirtualAxis(j, 1, 32767);  // accelerator down
    SDL_JoystickSetVirtualAxis(j, 2, -32768); // brake up
    // Button n is bit 1 << n of the masks given beside these calls: 1 is 0x2, 5 is 0x20 and 16 is
    // 0x10000.
    SDL_JoystickSetVirtualButton(j, 1, 1);    // shift up (0x2)
    SDL_JoystickSetVirtualButton(j, 5, 1);    // nitrous on a class-A wheel (0x20)
    SDL_JoystickSetVirtualButton(j, 16, 1);   // cross (0x10000)
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHTUP);
    Poll();
    float out[kNumWheelScalars];
    w.ReadInput(out);
    EXPECT_NEAR(out[0], 0.425f, 1e-5f) << "W_RIGHT at half a turn right";
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 1.0f) << "W_GAS";
    EXPECT_FLOAT_EQ(out[2], 0.0f) << "W_BRAKE";
    EXPECT_FLOAT_EQ(out[5], 1.0f) << "W_BUTTON1 shift up";
    EXPECT_FLOAT_EQ(out[4], 0.0f);
    EXPECT_FLOAT_EQ(out[6], 1.0f) << "W_BUTTON5 nitrous";
    EXPECT_FLOAT_EQ(out[13], 1.0f) << "W_CROSS";
    // A diagonal sets both directions and scalar 22 as well, while 19 and 25 stay at 0.
    EXPECT_FLOAT_EQ(out[26], 1.0f) << "up-right reports up";
    EXPECT_FLOAT_EQ(out[20], 1.0f) << "and right";
    EXPECT_FLOAT_EQ(out[22], 1.0f);
    EXPECT_FLOAT_EQ(out[19], 0.0f);
    EXPECT_FLOAT_EQ(out[25], 0.0f);
    EXPECT_FLOAT_EQ(out[28], 0.0f) << "no clutch";
    // Left and right are separate scalars from 0 to 1, so full left is read from out[1].
    SDL_JoystickSetVirtualAxis(j, 0, -32768);
    Poll();
    w.ReadInput(out);
    EXPECT_FLOAT_EQ(out[1], 1.0f) << "W_LEFT, clamped";
}

TEST_F(Wheel, ClassBWithShifterAndNoClutch) {
    SDL_Joystick *j = AttachWheelB();
    Start();
    SteeringWheelDevice w(0);
    ASSERT_TRUE(w.IsConnected());
    EXPECT_EQ(w.GetWheelType(), 0) << "several turns, no clutch";
    EXPECT_FALSE(w.HasClutch());
    EXPECT_TRUE(w.HasGatedShifter());
    // Button 34 may light scalar 32 alone, which is why the loop checks all of 29 to 36.
    SDL_JoystickSetVirtualButton(j, 34, 1); // third gear
    SDL_JoystickSetVirtualButton(j, 5, 1);  // no nitrous button on class B
    Poll();
    float out[kNumWheelScalars];
    w.ReadInput(out);
    EXPECT_FLOAT_EQ(out[28], 0.0f) << "W_CLUTCH";
    EXPECT_FLOAT_EQ(out[6], 0.0f);
    for (int i = 29; i <= 36; ++i) {
        EXPECT_FLOAT_EQ(out[i], i == 32 ? 1.0f : 0.0f) << i;
    }
}

TEST_F(Wheel, WheelScalarsReachThePadDevice) {
    AttachPad();
    SDL_Joystick *j = AttachWheelA();
    mGame.mRequireJoy = true;
    StartInput();
    // Right comes from the wheel and left from the pad's stick, so the two sources can be told
    // apart later on.
    Attrib::Key cfg = InputAttribClasses::Get().MakeController(
        "wheel_cfg", {{"GAMEACTION_STEERRIGHT", "W_RIGHT", kUpdate, 0, 0},
                      {"GAMEACTION_STEERLEFT", "ALX_L", kUpdate, 0, 0}});
    ActionQueue q(0, cfg, "driver", false);
    Frames(2);
    Drain(q);
    GameDevice *pad = Pad(0);
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->IsWheel());
    EXPECT_TRUE(IsJoystickTypeWheel(JOYSTICK_PORT1));
    EXPECT_FALSE(IsJoystickTypeWheel(JOYSTICK_PORT2));
    EXPECT_FALSE(IsJoystickTypeWheel(static_cast<JoystickPort>(99)));
    SDL_JoystickSetVirtualAxis(j, 0, 16000);
    Frames(2); // the wheel's reading lags one frame
    float v = 0.0f;
    EXPECT_TRUE(Has(Drain(q), GAMEACTION_STEERRIGHT, &v));
    EXPECT_NEAR(v, 0.425f, 1e-5f);
    // In a race the active wheel silences the port's pad.
    mGame.mRacing = true;
    SDL_Joystick *pad0 = mOpened[0];
    // Full left on the pad's stick would queue GAMEACTION_STEERLEFT if the pad were still heard.
    SDL_JoystickSetVirtualAxis(pad0, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    Frames(2);
    EXPECT_FALSE(Has(Drain(q), GAMEACTION_STEERLEFT));
}

TEST_F(Wheel, CentringSpringAndUnchangedForcesSendNothing) {
    AttachWheelA();
    Start();
    // Start alone has already played this spring.
    int spring = LastEffect(LG_TYPE_SPRING);
    ASSERT_GE(spring, 0) << "a centring spring on start";
    EXPECT_EQ(Effect(spring).condition[0].SaturationPos, 180);
    EXPECT_TRUE(Playing(spring));
    LGWheels *g = SteeringWheelDevice::GetWheels();
    size_t before = HostWheel_GetRecord().size();
    // Equal to the parameters from the start, so neither call may add a command. Only the changed
    // offset below does, and as an update of the same effect.
    g->PlaySpringForce(0, 0, 180, 180);
    g->PlaySpringForce(0, 0, 180, 180);
    EXPECT_EQ(HostWheel_GetRecord().size(), before);
    g->PlaySpringForce(0, 10, 180, 180);
    ASSERT_EQ(HostWheel_GetRecord().size(), before + 1);
    EXPECT_EQ(HostWheel_GetRecord().back().op, HostWheelCommand::kUpdate);
    EXPECT_EQ(Effect(spring).condition[0].Offset, 10);
}

TEST_F(Wheel, SlipperyRoadHoldsSpringAndDamper) {
    AttachWheelA();
    Start();
    LGWheels *g = SteeringWheelDevice::GetWheels();
    // Damper and spring both play beforehand, so that the slippery effect has two forces to hold
    // and bring back.
    g->PlayDamperForce(0, 100);
    ASSERT_TRUE(g->IsPlaying(0, LGFORCE_DAMPER));
    g->PlaySlipperyRoadEffect(0, 50);
    EXPECT_TRUE(g->IsPlaying(0, LGFORCE_SLIPPERY_ROAD));
    EXPECT_FALSE(g->IsPlaying(0, LGFORCE_DAMPER));
    EXPECT_FALSE(g->IsPlaying(0, LGFORCE_SPRING));
    // The refused 10, 10 must not be remembered either; the end of the test finds 180, 180
    // restored.
    g->PlaySpringForce(0, 0, 10, 10);
    EXPECT_FALSE(g->IsPlaying(0, LGFORCE_SPRING)) << "ignored while slippery";
    g->StopSlipperyRoadEffect(0);
    EXPECT_TRUE(g->IsPlaying(0, LGFORCE_DAMPER));
    EXPECT_TRUE(g->IsPlaying(0, LGFORCE_SPRING));
    EXPECT_TRUE(g->SameSpringForceParams(0, 0, 180, 180)) << "restored with the remembered parameters";
}

TEST_F(Wheel, FailedDownloadIsRetried) {
    AttachWheelA();
    Start();
    LGWheels *g = SteeringWheelDevice::GetWheels();
    HostWheel_FailDownloads(true);
    // A failed download must leave no remembered parameters, or the equal call after it would be
    // skipped as unchanged.
    g->PlayDamperForce(0, 100);
    EXPECT_FALSE(g->IsPlaying(0, LGFORCE_DAMPER));
    EXPECT_FALSE(g->SameDamperForceParams(0, 100));
    HostWheel_FailDownloads(false);
    g->PlayDamperForce(0, 100);
    EXPECT_TRUE(g->IsPlaying(0, LGFORCE_DAMPER));
    EXPECT_FALSE(g->IsPlaying(5, LGFORCE_DAMPER)) << "ports out of range have nothing";
    g->StopForce(-1, LGFORCE_DAMPER);
}

TEST_F(Wheel, ForcesFollowTheCar) {
    AttachWheelA();
    Start();
    mGame.mRacing = true;
    SteeringWheelDevice w(0);
    LGWheels *g = SteeringWheelDevice::GetWheels();
    InputAttribClasses &db = InputAttribClasses::Get();
    Attrib::Collection *c = db.MakeSurface("wheel_gravel");
    InputAttribClasses::SetValue<float>(c, 0xE289A6B0u, 0.2f);
    InputAttribClasses::SetValue<float>(c, 0x2D1022A0u, 1.0f);
    InputAttribClasses::SetValue<int32_t>(c, 0x46226745u, 1);
    InputAttribClasses::SetValue<uint8_t>(c, Attrib::StringToKey("WheelEffectIntensity"), 55);
    InputAttribClasses::SetValue<uint16_t>(c, Attrib::StringToKey("WheelEffectFrequency"), 80);
    Attrib::Gen::simsurface gravel(c);

    // Parked: only the damper, full strength, and the spring's state.
    SteeringWheelCarState car;
    w.UpdateForcesFromState(&car);
    int damper = LastEffect(LG_TYPE_DAMPER);
    ASSERT_GE(damper, 0);
    EXPECT_TRUE(Playing(damper));
    EXPECT_EQ(Effect(damper).condition[0].CoefficientPos, 170);
    EXPECT_FALSE(g->IsPlaying(0, LGFORCE_CONSTANT));
    EXPECT_FALSE(g->IsPlaying(0, LGFORCE_SPRING));

    // Counter-steering at speed 3: spring towards the ideal range.
    car.speed = 3.0f;
    car.isCounterSteering = true;
    car.currenSteering = 0.2f;
    car.idealSteeringRange = 0.25f;
    car.absoluteMaxSteering = 0.5f;
    w.UpdateForcesFromState(&car);
    int spring = LastEffect(LG_TYPE_SPRING);
    EXPECT_EQ(Effect(spring).condition[0].Offset, 127);
    EXPECT_EQ(Effect(spring).condition[0].SaturationPos, 187);
    EXPECT_EQ(Effect(spring).condition[0].CoefficientPos, 93);
    // The damper falls in a straight line with speed: 170 when parked, 170 * (1 - 3 / 6) = 85 here
    // and 0 from 6 on.
    EXPECT_EQ(Effect(damper).condition[0].CoefficientPos, 85);

    // Within the range: constant force from the front tyres.
    car.isCounterSteering = false;
    car.currenSteering = 0.1f;
    car.idealSteeringRange = 0.5f;
    // The forces are negative, yet the magnitude is positive: the sign shows in the direction,
    // 270.
    car.wheelLateralForce[0] = -1500.0f;
    car.wheelLateralForce[1] = -1500.0f;
    car.speed = 10.0f;
    car.wheelSurface[0] = &gravel;
    car.suspensionDigression[0] = 0.6f;
    w.UpdateForcesFromState(&car);
    int constant = LastEffect(LG_TYPE_CONSTANT);
    ASSERT_GE(constant, 0);
    EXPECT_EQ(Effect(constant).constant.Magnitude, 43);
    EXPECT_EQ(Effect(constant).constant.Direction, 270);
    int surface = LastEffect(LG_TYPE_SINE);
    ASSERT_GE(surface, 0) << "gravel kind 1 plays wave 3";
    EXPECT_EQ(Effect(surface).periodic.Period, 80);
    // The digression 0.6 lies halfway between the surface's 0.2 and 1.0: (0.6 - 0.2) / 0.8 = 0.5.
    // That gives 155 * 0.85 = 131.75, cut to 131.
    EXPECT_EQ(Effect(surface).periodic.Magnitude, 131); // (55 + 200 * 0.5) * 0.85, s = 0.6
    EXPECT_EQ(Effect(damper).condition[0].CoefficientPos, 0) << "the damper fades out by speed 6";

    // Nitrous plays its own surface wave.
    car.suspensionDigression[0] = 0.0f;
    car.hasNitrous = car.nitrousEngaged = true;
    mGame.mWorldTime = 0.1f;
    w.UpdateForcesFromState(&car);
    surface = LastEffect(LG_TYPE_SQUARE);
    ASSERT_GE(surface, 0);
    EXPECT_EQ(Effect(surface).periodic.Magnitude, 127);
    EXPECT_EQ(Effect(surface).periodic.Period, 100);

    // Surface forces stop 0.3 s after the last one.
    car.hasNitrous = car.nitrousEngaged = false;
    // The last surface force was at 0.1: by 0.3 only 0.2 s have passed and the wave goes on, by
    // 0.45 it is 0.35 s and the wave stops.
    mGame.mWorldTime = 0.3f;
    w.UpdateForcesFromState(&car);
    EXPECT_TRUE(g->IsPlaying(0, LGFORCE_SURFACE));
    mGame.mWorldTime = 0.45f;
    w.UpdateForcesFromState(&car);
    EXPECT_FALSE(g->IsPlaying(0, LGFORCE_SURFACE));

    // Both front wheels in the air stop everything.
    car.wheelOnGround[0] = car.wheelOnGround[1] = false;
    w.UpdateForcesFromState(&car);
    EXPECT_FALSE(g->IsPlaying(0, LGFORCE_CONSTANT));
    EXPECT_FALSE(g->IsPlaying(0, LGFORCE_DAMPER));
    EXPECT_FALSE(g->IsPlaying(0, LGFORCE_SPRING));

    // Without a vehicle only the centring spring is left.
    w.UpdateForcesFromState(nullptr);
    EXPECT_TRUE(g->IsPlaying(0, LGFORCE_SPRING));
    EXPECT_TRUE(g->SameSpringForceParams(0, 0, 187, 187));
}

TEST_F(Wheel, DragRaceEngineAndSlip) {
    AttachWheelA();
    Start();
    SteeringWheelDevice w(0);
    SteeringWheelCarState car;
    car.dragStyle = true;
    // Staging plays the engine wave although this test has not set mRacing yet.
    car.dragStaging = true;
    car.rpm = 4000.0f;
    car.maxRpm = 8000.0f;
    w.UpdateForcesFromState(&car);
    int surface = LastEffect(LG_TYPE_SQUARE);
    ASSERT_GE(surface, 0);
    // 100 * 4000 / 8000 = 50, and 50 * 0.85 = 42.5 is cut to 42.
    EXPECT_EQ(Effect(surface).periodic.Magnitude, 42) << "100 x half the revs, scaled";
    EXPECT_EQ(Effect(surface).periodic.Period, 60);
    car.dragStaging = false;
    mGame.mRacing = true;
    // Wheels 0 and 1 are the front pair, so the slip is set on the rear one.
    car.wheelSlipRatio[2] = car.wheelSlipRatio[3] = 0.75f;
    w.UpdateForcesFromState(&car);
    EXPECT_EQ(Effect(LastEffect(LG_TYPE_SQUARE)).periodic.Magnitude, 131);
    car.wheelSlipRatio[2] = car.wheelSlipRatio[3] = 5.0f;
    w.UpdateForcesFromState(&car);
    // More slip gives less force here: 5.0 yields 45 * 0.85 = 38.25, cut to 38, against 131 at
    // 0.75.
    EXPECT_EQ(Effect(LastEffect(LG_TYPE_SQUARE)).periodic.Magnitude, 38) << "past full slip the base is 45";
}
