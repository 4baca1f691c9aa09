/*
 * Plays virtual pad and keyboard input through the module into action queues, and reports driving
 * events to the pad's feedback interface to see what rumble they cause. The input tests run frames
 * and drain a queue. The rumble tests call the feedback methods directly and then read the effect
 * state of port 0 or the recorded motor levels. Effects must be resumed before such reports count,
 * and time then passes only by the milliseconds handed to UpdatePads or Run.
 */
#include "DeviceFixture.hpp"

#include "Generated/AttribSys/simsurface.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <algorithm>

namespace {

class PadDevice : public DeviceFixture {
protected:
    // An update entry carries the control's level, while a press entry fires once as the control
    // goes down. The two steering actions take opposite halves of the same stick axis.
    Attrib::Key PlayerConfig() {
        return InputAttribClasses::Get().MakeController(
            "pad_player_cfg", {{"GAMEACTION_GAS", "R2", kUpdate, 0, 0},
                               {"GAMEACTION_NOS", "Cross", kPress, 0, 0},
                               {"GAMEACTION_STEERLEFT", "ALX_L", kUpdate, 0, 0},
                               {"GAMEACTION_STEERRIGHT", "ALX_R", kUpdate, 0, 0},
                               {"FRONTENDACTION_UP", "SC_UP", kPress, 0, 0},
                               {"FRONTENDACTION_ACCEPT", "SC_ENTER", kPress, 0, 0}});
    }
    // Only queues the event; the module sees the key when the next frame runs. The scancode
    // identifies the key, and the keycode stays zero.
    void Key(SDL_Scancode code, bool down) {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
};

} // namespace

TEST_F(PadDevice, ButtonsAndSticksGiveTheMappedActions) {
    SDL_Joystick *pad = AttachPad();
    StartInput();
    ASSERT_TRUE(input_connected[0]) << "the pad went through mode detection";
    EXPECT_FALSE(input_connected[1]);
    ActionQueue player(0, PlayerConfig(), "player", false);
    // Same configuration on the other port, to show that input from pad 0 doesn't reach it.
    ActionQueue other(1, PlayerConfig(), "other", false);
    Frames(2);
    // Clears what start-up left in the queues, so that what follows comes from the moved controls.
    Drain(player);
    Drain(other);

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    // The trigger axis rests at -32768, so -16384 is 16384 of 65535 steps, about 0.25. As R2
    // counts as full at half pressure, the action reads 0.5.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -16384); // a quarter
    Frames(1);
    std::vector<ActionData> a = Drain(player);
    float v = 0.0f;
    EXPECT_TRUE(Has(a, GAMEACTION_NOS, &v));
    EXPECT_FLOAT_EQ(v, 1.0f);
    ASSERT_TRUE(Has(a, GAMEACTION_STEERLEFT, &v));
    EXPECT_FLOAT_EQ(v, 1.0f);
    // Both outcomes are accepted: no action for the right half, or one with the value 0.
    if (Has(a, GAMEACTION_STEERRIGHT, &v)) {
        EXPECT_FLOAT_EQ(v, 0.0f) << "the resting stick sits just off the centre";
    }
    ASSERT_TRUE(Has(a, GAMEACTION_GAS, &v));
    EXPECT_NEAR(v, 0.5f, 0.01f) << "R2 is fully pressed at half pressure";
    for (const ActionData &d : a) {
        EXPECT_EQ(d.slot, 0);
    }
    std::vector<ActionData> b = Drain(other);
    EXPECT_FALSE(Has(b, GAMEACTION_NOS)) << "the other port has no pad";

    // Nothing moved since the last frame, and Cross is still down.
    Frames(1);
    EXPECT_FALSE(Has(Drain(player), GAMEACTION_NOS)) << "held: one press";
    // From full left to full right in one frame. The left action must report 0 as well, or a
    // listener would go on steering left.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Frames(1);
    a = Drain(player);
    ASSERT_TRUE(Has(a, GAMEACTION_STEERRIGHT, &v));
    EXPECT_NEAR(v, 1.0f, 0.01f);
    ASSERT_TRUE(Has(a, GAMEACTION_STEERLEFT, &v));
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST_F(PadDevice, UnpluggingSendsUnpluggedAndFreezesOtherQueues) {
    SDL_Joystick *pad = AttachPad();
    StartInput();
    // The last argument marks a queue as required. Port and configuration are the same for both,
    // so a difference between them below comes from that flag.
    ActionQueue menu(0, PlayerConfig(), "menu", true);
    ActionQueue game(0, PlayerConfig(), "game", false);
    Frames(2);
    EXPECT_TRUE(menu.IsConnected());
    Drain(menu);
    Drain(game);
    Detach(pad);
    Frames(2);
    EXPECT_FALSE(input_connected[0]);
    std::vector<ActionData> m = Drain(menu);
    EXPECT_TRUE(Has(m, ACTION_UNPLUGGED));
    EXPECT_FALSE(menu.IsConnected());
    EXPECT_TRUE(IOModule::GetIOModule().IsUnplugged(0));
    // While the required pad is missing only required queues hear the keyboard.
    Key(SDL_SCANCODE_UP, true);
    Frames(1);
    EXPECT_TRUE(Has(Drain(menu), FRONTENDACTION_UP));
    EXPECT_FALSE(Has(Drain(game), FRONTENDACTION_UP));
    Key(SDL_SCANCODE_UP, false);

    // The flush that the plug action's own flush then clears from the
    // queue is seen where every received action is recorded.
    FakeRecorder recorder;
    ActionSetRecorder(&recorder);
    SDL_Joystick *again = AttachPad();
    (void)again;
    // The new pad has to go through mode detection again, which takes several frames, as in
    // StartInput.
    Frames(10);
    // The recorder is a local, so it is unhooked before the checks, where a failed ASSERT would
    // leave the function early.
    ActionSetRecorder(nullptr);
    EXPECT_TRUE(input_connected[0]);
    m = Drain(menu);
    EXPECT_TRUE(Has(m, ACTION_PLUGGED));
    EXPECT_TRUE(menu.IsConnected());
    std::vector<uint32_t> received; // action ids the menu queue received, in order
    // The log is a flat run of values: three for an action, beginning with the queue's id and the
    // action's id, or a single 0xFF at the end of a frame. The step must match the kind of entry,
    // or an action id would be read as a queue id.
    for (size_t i = 0; i < recorder.mLog.size();) {
        if (recorder.mLog[i].value == 0xFFu) { // end of a frame
            i += 1;
            continue;
        }
        ASSERT_LE(i + 3, recorder.mLog.size());
        if (recorder.mLog[i].value == static_cast<uint32_t>(menu.GetUniqueID()))
            received.push_back(recorder.mLog[i + 1].value);
        i += 3;
    }
    // One flush, and the plug action right after it.
    EXPECT_EQ(std::count(received.begin(), received.end(), static_cast<uint32_t>(ACTION_FLUSH)), 1);
    auto flush = std::find(received.begin(), received.end(), static_cast<uint32_t>(ACTION_FLUSH));
    ASSERT_NE(flush, received.end());
    // Guards the read of flush[1], in case the flush was the last action received.
    ASSERT_NE(flush + 1, received.end());
    EXPECT_EQ(flush[1], static_cast<uint32_t>(ACTION_PLUGGED));
}

TEST_F(PadDevice, KeyboardDrivesTheSameActions) {
    StartInput();
    ActionQueue player(0, PlayerConfig(), "player", false);
    Frames(2);
    Drain(player);
    Key(SDL_SCANCODE_RETURN, true);
    Frames(1);
    EXPECT_TRUE(Has(Drain(player), FRONTENDACTION_ACCEPT)) << "no pad needed";
    // The key table holds a level, not an event: the entry stays 1 until a frame has handled the
    // release.
    EXPECT_FLOAT_EQ(PS2Keys[32 - 8], 1.0f);
    Key(SDL_SCANCODE_RETURN, false);
    Frames(1);
    EXPECT_FLOAT_EQ(PS2Keys[32 - 8], 0.0f);
    Drain(player);
    Key(SDL_SCANCODE_UP, true);
    Frames(1);
    EXPECT_TRUE(Has(Drain(player), FRONTENDACTION_UP));
}

// Pins rows of both tables by their index, so a row inserted ahead of them moves the rest and
// fails here.
TEST_F(PadDevice, ScalarTable) {
    StartInput();
    GameDevice *pad = Pad(0);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->GetNumDeviceScalar(), 75);
    EXPECT_EQ(pad->fDeviceScalar[19].fName, UCrc32("Cross"));
    EXPECT_EQ(pad->fDeviceScalar[38].fName, UCrc32("W_RIGHT"));
    EXPECT_EQ(pad->fDeviceScalar[74].fName, UCrc32("W_SHIFTREVERSE"));
    // The entry after the last of the 75 scalars has no name and so marks the end.
    EXPECT_EQ(device_infos[75].name, nullptr);
    EXPECT_EQ(device_infos[19].system_index, 10);
    EXPECT_FLOAT_EQ(device_infos[19].ramp_max, 0.3f);
    EXPECT_EQ(device_infos[37].system_index, 21);
    EXPECT_EQ(device_infos[37].devicetype, kDTKeyboard);
    EXPECT_TRUE(device_infos[40].wheel);
    EXPECT_FALSE(device_infos[37].wheel);
}

TEST_F(PadDevice, RumbleMixReachesTheMotor) {
    AttachPad();
    StartInput();
    GameDevice *pad = Pad(0);
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(input_effects[0], nullptr);
    IFeedback *fb = pad->Find<IFeedback>();
    ASSERT_EQ(fb, static_cast<IFeedback *>(pad));
    fb->ResumeEffects();
    fb->BeginUpdate();
    // The object needs an entry in the game state, even at rest, since a missing one makes the
    // velocity lookup fail.
    mGame.mVelocities[HSIMABLE{7}] = UMath::Vector3(0, 0, 0);
    Sim::Collision::Info info{};
    info.type = Sim::Collision::WORLD;
    info.objA = HSIMABLE{7};
    info.objAVel = UMath::Vector3(15, 0, 0);
    fb->ReportCollision(info, true, UVector3());
    EXPECT_FLOAT_EQ(effect_states[0].CollisionNoise[0].Amplitude, 0.5f);
    UpdatePads(16.0f);
    UpdatePads(16.0f);
    HostPadMotorRecord m = HostPad_GetMotorRecord(0);
    // The effect starts at 0.5 and lasts 0.5 seconds, so 16 ms take off 0.016. After two updates
    // the motor shows one such step: 0.484 * 255 = 123.4, sent as 123.
    EXPECT_EQ(m.LargeMotor, bFloatToInt((0.5f - 0.016f) * 255.0f)) << "the large motor follows the left mix";
    EXPECT_EQ(m.SmallMotor, 0);
    // Pausing stops the motor at once, without another update.
    fb->PauseEffects();
    m = HostPad_GetMotorRecord(0);
    EXPECT_EQ(m.LargeMotor, 0);
}

TEST_F(PadDevice, StartVibrationBuzzesThenStops) {
    AttachPad();
    StartInput();
    GameDevice *pad = Pad(0);
    ASSERT_NE(pad, nullptr);
    pad->ResumeEffects();
    pad->StartVibration();
    // The buzz reaches the motors without an update. The large motor takes a level up to 255, the
    // small one is only on or off.
    HostPadMotorRecord m = HostPad_GetMotorRecord(0);
    EXPECT_EQ(m.LargeMotor, 255);
    EXPECT_EQ(m.SmallMotor, 1);
    UpdatePads(400.0f);
    EXPECT_EQ(HostPad_GetMotorRecord(0).LargeMotor, 255) << "the buzz suspends the mix";
    // This brings the total to 600 ms. The buzz was still running at 400, so it ends somewhere
    // between the two.
    UpdatePads(200.0f);
    m = HostPad_GetMotorRecord(0);
    EXPECT_EQ(m.LargeMotor, 0);
    EXPECT_EQ(m.SmallMotor, 0);
}

TEST_F(PadDevice, CollisionStrengths) {
    // No pad is attached. Port 0 has its device and effect state regardless, and this test reads
    // that state and not the motors.
    StartInput();
    GameDevice *pad = Pad(0);
    ASSERT_NE(pad, nullptr);
    pad->ResumeEffects();
    mGame.mVelocities[HSIMABLE{1}] = UMath::Vector3(0, 0, 0);
    mGame.mVelocities[HSIMABLE{2}] = UMath::Vector3(0, 0, 0);
    mGame.mVehicles[HSIMABLE{2}] = true;
    // The velocities of both objects in the report, and the strength k they must give. Each type
    // has its own scale: 15 against the world gives 0.5, but against the ground 2.5 is enough. The
    // strength stops at 1, as 60 shows, and in the last OBJECT case the fast second object decides
    // although the first is slow.
    struct Case {
        Sim::Collision::CollisionType type;
        UMath::Vector3 recA, recB;
        float k;
    } const cases[] = {
        {Sim::Collision::WORLD, {15, 0, 0}, {0, 0, 0}, 0.5f},
        {Sim::Collision::WORLD, {60, 0, 0}, {0, 0, 0}, 1.0f},
        {Sim::Collision::GROUND, {2.5f, 0, 0}, {0, 0, 0}, 0.5f},
        {Sim::Collision::GROUND, {0.5f, 0, 0}, {0, 0, 0}, 0.0f},
        {Sim::Collision::OBJECT, {7, 0, 0}, {0, 0, 0}, 0.1f},
        {Sim::Collision::OBJECT, {3, 0, 0}, {30, 0, 0}, 0.5f},
        {Sim::Collision::NONE, {60, 0, 0}, {0, 0, 0}, 0.0f},
    };
    for (const Case &c : cases) {
        // Reports add to what is already there by keeping the larger values, so without this a
        // weak case would still show the strength of the one before.
        effect_states[0].CollisionNoise[0].Clear();
        Sim::Collision::Info info{};
        info.type = c.type;
        info.objA = HSIMABLE{1};
        info.objB = HSIMABLE{2};
        info.objAVel = c.recA;
        info.objBVel = c.recB;
        pad->ReportCollision(info, true, UVector3());
        const EffectRamp &r = effect_states[0].CollisionNoise[0];
        EXPECT_NEAR(r.Amplitude, c.k, 1e-5f) << c.type << " " << c.recA.x;
        // The strength also sets how long the effect lasts.
        EXPECT_NEAR(r.Time, c.k, 1e-5f);
    }
    // Two in a frame keep the stronger and the longer.
    effect_states[0].CollisionNoise[0].Set(0.8f, 0.8f, 0.2f, 0.0f);
    Sim::Collision::Info info{};
    info.type = Sim::Collision::WORLD;
    info.objA = HSIMABLE{1};
    info.objAVel = UMath::Vector3(15, 0, 0);
    pad->ReportCollision(info, true, UVector3());
    const EffectRamp &r = effect_states[0].CollisionNoise[0];
    // The effect in place was longer but weaker, 0.8 against the 0.5 of this report. Time and
    // amplitude are compared separately, so the result takes its time from the old one and its
    // amplitude from the new.
    EXPECT_FLOAT_EQ(r.Time, 0.8f);
    EXPECT_FLOAT_EQ(r.Amplitude, 0.5f);
}

TEST_F(PadDevice, SurfaceEngineAndNitrousRumble) {
    StartInput();
    GameDevice *pad = Pad(0);
    ASSERT_NE(pad, nullptr);
    InputAttribClasses &db = InputAttribClasses::Get();
    Attrib::Collection *c = db.MakeSurface("rumble_asphalt");
    // Two waves of four values each. All numbers of the second differ from the first, so the
    // checks below show which one the skid picked.
    InputAttribClasses::SetWaves(c, 0x0C149044u, FFBWaveRecord{10, 0.2f, 0, 0.5f, 20, 0.6f, 0.1f, 1});
    InputAttribClasses::SetValue<float>(c, 0xE289A6B0u, 0.2f);
    InputAttribClasses::SetValue<float>(c, 0x2D1022A0u, 2.0f);
    Attrib::Gen::simsurface surface(c);
    InputEffectState &s = effect_states[0];

    pad->ResumeEffects();
    pad->BeginUpdate();
    pad->UpdateTireSkid(surface, 0.5f, 0.0f, 1.0f, 1.0f); // key 1: the B values
    EXPECT_FLOAT_EQ(s.SkidNoise[0].Amplitude, 0.6f);
    EXPECT_FLOAT_EQ(s.SkidNoise[0].Frequency, 20.0f);
    EXPECT_FLOAT_EQ(s.SkidNoise[0].Offset, 0.1f);
    // At 20 turns a second one turn takes 50 ms, and 12.5 ms is a quarter of it.
    s.Run(12.5f); // a quarter turn: the wave's top
    EXPECT_FLOAT_EQ(s.Volume_Left, 1.0f);
    pad->BeginUpdate();
    pad->UpdateTireSkid(surface, 0.1f, 0.0f, 1.0f, 0.5f); // key below every threshold
    EXPECT_FLOAT_EQ(s.SkidNoise[0].Amplitude, 0.0f) << "skid rumble stops the frame it ends";

    pad->UpdateRPM(8000.0f, 9000.0f, 1.0f);
    EXPECT_FLOAT_EQ(s.EngineNoise[0].Amplitude, 0.0f) << "the engine takes no part";

    pad->BeginUpdate();
    pad->UpdateNOS(true, 1.0f);
    EXPECT_TRUE(pad->mNOSEngaged);
    // Runs a full second so that the nitrous level has settled; it is the same on both sides.
    s.Run(1000.0f);
    EXPECT_FLOAT_EQ(s.Volume_Left, 0.75f);
    EXPECT_FLOAT_EQ(s.Volume_Right, 0.75f);
    // Letting go clears the noise directly, with no time having to pass.
    pad->UpdateNOS(false, 0.0f);
    EXPECT_FLOAT_EQ(s.NOSNoise[0].Amplitude, 0.0f);

    // 0.3 is above the surface's threshold of 0.2 and is scaled by its 2.0 to 0.6. The 0.1 further
    // down stays below it and gives nothing. Each index has its own effect, so entry 0 is
    // untouched here.
    pad->UpdateShockDigression(1, 0.3f, surface);
    EXPECT_FLOAT_EQ(s.SuspensionDigression[1].Amplitude, 0.6f);
    EXPECT_FLOAT_EQ(s.SuspensionDigression[0].Amplitude, 0.0f);
    pad->UpdateShockDigression(0, 0.1f, surface);
    EXPECT_FLOAT_EQ(s.SuspensionDigression[0].Amplitude, 0.0f) << "under the threshold";

    pad->UpdateShiftPotential(SHIFT_POTENTIAL_PERFECT);
    EXPECT_FLOAT_EQ(s.ShiftPotentialNoise[0].Amplitude, 0.75f);
    EXPECT_FLOAT_EQ(s.ShiftPotentialNoise[0].Time, 3.0f);
    // The perfect shift's rumble would have run for 3 seconds; the lower potential ends it early
    // and starts none of its own.
    pad->UpdateShiftPotential(SHIFT_POTENTIAL_GOOD);
    EXPECT_FLOAT_EQ(s.ShiftPotentialNoise[0].Amplitude, 0.0f) << "a lower potential only clears";

    pad->PauseEffects();
    // The flag was already cleared by the earlier release, so it staying false shows that a paused
    // pad ignores the call.
    pad->UpdateNOS(true, 1.0f);
    EXPECT_FALSE(pad->mNOSEngaged) << "flags change only while enabled";
}
