/*
 * Runs a simulated car's engine tick by tick and checks the rpm, clutch state, gear, torque,
 * temperature and events that come out. A test builds its own Car, writes the controls, wheel
 * values or vehicle flags straight into it, ticks, and reads the result back through the engine's
 * getters. Queued events pile up until Drain empties them, so tests that count events drain just
 * before the part they measure. A gear change takes several ticks, so tests that need the new gear
 * settled wait for it before they go on. Road speed is either left to the engine's torque or
 * pinned by turning rolling off and setting it by hand.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "EngineSupport.hpp"
#include "Generated/Messages/MNotifyEngineBlown.hpp"
#include "Support/MessageCatch.hpp"

namespace {

using namespace EngineTest;

// The engine's rates are per second, so tick counts below are multiplied by this before they are
// compared with seconds.
constexpr float kDt = Car::kDt;
// Red line and maximum lie 500 rpm apart, which lets a test tell from the top rpm alone which of
// the two limits acted.
constexpr float kIdle = 900.0f, kRedLine = 6500.0f, kMaxRpm = 7000.0f;

class Engines : public EngineFixture {};

// Holds the gear the test puts the car in.
void HoldGears(Car &car) {
    // Only the transmission override changes; controls->automatic stays as the test set it, so the
    // behaviour that hangs on that flag can still be tested with the gears held.
    car.engine->SetTransmissionOverride(OVERRIDE_MANUAL);
}

// Waits out a gear change.
void FinishShift(Car &car) {
    // Goes on while either flag is set. The bound of 120 ticks ends the loop if a shift never
    // finishes; nothing is reported then, so the caller's next expectation has to catch it.
    for (int i = 0; i < 120 && (car.engine->IsGearChanging() || car.engine->IsShiftingGear()); ++i)
        car.Tick();
}

TEST_F(Engines, NeutralPassesNothingAndRevsFreelyToTheLimit) {
    for (bool automatic : {true, false}) {
        Car car;
        car.controls->automatic = automatic;
        // Without the hold the automatic would leave neutral for first on the next tick, as
        // NeutralGoesToFirstAtOnceWithoutAnEvent shows.
        HoldGears(car);
        ASSERT_TRUE(car.engine->Shift(G_NEUTRAL));
        car.controls->gas = 1.0f;
        float top = 0.0f;
        for (int i = 0; i < 240; ++i) {
            car.Tick();
            top = std::max(top, car.Rpm());
            // Compared exactly and on every tick, so no torque may leak through even in the ticks
            // right after the shift or at the limiter.
            ASSERT_EQ(car.engine->GetDriveTorque(), 0.0f) << i;
            ASSERT_EQ(car.engine->GetEngineBrakingTorque(), 0.0f) << i;
        }
        EXPECT_EQ(car.engine->GetClutchState(), CLUTCH_STATE_DISENGAGED);
        EXPECT_EQ(car.speed, 0.0f);
        // Automatic shifting limits at the red line, manual at MAX_RPM.
        const float limit = automatic ? kRedLine : kMaxRpm;
        // The two bounds pin the limiter from both sides: with the automatic the top must lie
        // above 6450 and at most at 6500.01, in manual above 6950 and at most at 7000.01. The
        // wrong limiter fails one of them.
        EXPECT_LE(top, limit + 0.01f) << automatic;
        EXPECT_GT(top, limit - 50.0f) << automatic;
        // Off the gas the neutral engine braking brings it back to idle.
        car.controls->gas = 0.0f;
        car.Tick(300);
        EXPECT_NEAR(car.Rpm(), kIdle, 1.0f);
    }
}

TEST_F(Engines, AtIdleInFirstAfterAnUpshiftTheClutchOpensAndThrottleEngagesIt) {
    Car car;
    HoldGears(car);
    // Going through neutral makes the following shift to first an upshift; the car already starts
    // in first, and a request for the current gear is refused.
    ASSERT_TRUE(car.engine->Shift(G_NEUTRAL));
    car.Tick(5);
    ASSERT_TRUE(car.engine->Shift(G_FIRST));
    // The speed must not follow the torque here, or the car would pull away and no longer stand at
    // idle.
    car.rolling = false;
    car.Tick(60);
    EXPECT_EQ(car.engine->GetClutchState(), CLUTCH_STATE_DISENGAGED) << "standing at idle";
    EXPECT_EQ(car.engine->GetDriveTorque(), 0.0f);
    car.controls->gas = 1.0f;
    car.Tick();
    EXPECT_EQ(car.engine->GetClutchState(), CLUTCH_STATE_UPSHIFT);
    // The transition has just been started by this tick, so its whole 0.05 s is still ahead.
    EXPECT_NEAR(car.engine->GetTimeUntilTransition(), 0.05f, 1e-6f);
    // Starts at 1 because the tick that opened the transition counts towards its duration.
    int ticks = 1;
    while (car.engine->GetClutchState() != CLUTCH_STATE_ENGAGED && ticks < 30) {
        car.Tick();
        ++ticks;
    }
    EXPECT_EQ(car.engine->GetClutchState(), CLUTCH_STATE_ENGAGED);
    // Two ticks of slack cover the tick that starts the transition and the rounding of 0.05 s up
    // to whole ticks.
    EXPECT_LE(ticks * kDt, 0.05f + 2.0f * kDt);
    EXPECT_GT(car.engine->GetDriveTorque(), 0.0f);
}

TEST_F(Engines, ReportedRpmFallsAtMostByTheSmoothingLimit) {
    // perSecond is the steepest fall allowed, a base rate divided by the inertia. The base is
    // 15000 in neutral or while shifting in a gear above first, otherwise 2500; first keeps 2500
    // even during a shift. First with inertia 0.5 gives 5000 rpm per second, second while shifting
    // with 0.25 gives 60000.
    struct Case {
        bool shifting;
        GearID gear;
        float inertia, perSecond;
    } cases[] = {
        {false, G_FIRST, 0.5f, 2500.0f / 0.5f},    {false, G_THIRD, 2.0f, 2500.0f / 2.0f},
        {true, G_FIRST, 0.5f, 2500.0f / 0.5f},     {false, G_NEUTRAL, 0.5f, 15000.0f / 0.5f},
        {true, G_SECOND, 0.25f, 15000.0f / 0.25f}, {true, G_FIFTH, 1.0f, 15000.0f},
    };
    for (const Case &c : cases) {
        const float current = 6000.0f;
        // The target of 0 is far enough away for the limit to act: plain smoothing would give 0.45
        // * 6000 = 2700, a fall of 3300 rpm in a single tick.
        const float r = Engine_SmoothRPM(c.shifting, c.gear, kDt, current, 0.0f, c.inertia);
        const float fall = (current - r) / kDt;
        EXPECT_LE(fall, c.perSecond * 1.0001f) << c.gear;
        // The lower bound shows that the limit itself sets the fall; a function that hardly moved
        // would pass the upper bound alone.
        EXPECT_GE(fall, c.perSecond * 0.5f) << c.gear;
        // A small step is only smoothed.
        EXPECT_FLOAT_EQ(Engine_SmoothRPM(c.shifting, c.gear, kDt, current, current - 1.0f, c.inertia),
                        current - 0.55f);
        // Rises are not limited, whatever the inertia: 0.55 * 7000 + 0.45 * 6000 = 6550, up 550
        // rpm in one tick.
        EXPECT_FLOAT_EQ(Engine_SmoothRPM(c.shifting, c.gear, kDt, current, 7000.0f, c.inertia),
                        0.55f * 7000.0f + 0.45f * current);
    }
    // In the engine: lifting at the limit in neutral.
    Car car;
    // Manual mode lets the engine rev to 7000 instead of the red line, so the fall starts from the
    // highest rpm it can reach.
    car.controls->automatic = false;
    HoldGears(car);
    ASSERT_TRUE(car.engine->Shift(G_NEUTRAL));
    car.controls->gas = 1.0f;
    car.Tick(240);
    car.controls->gas = 0.0f;
    // Taken from the car's own attributes, so the bound below follows the test data when the
    // inertia is changed there.
    const float inertia =
        Physics::Info::EngineInertia(Attrib::Gen::vehicle(Attrib::FindCollection(
                                         Attrib::Gen::vehicle::ClassKey(), Attrib::StringToKey("car"))),
                                     false);
    // The previous rpm is read before the first tick, so the fall of that tick is measured too.
    // Rises give negative values and never replace the starting 0, so a result above 0 proves that
    // the rpm fell.
    float before = car.Rpm(), steepest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        car.Tick();
        steepest = std::max(steepest, (before - car.Rpm()) / kDt);
        before = car.Rpm();
    }
    EXPECT_LE(steepest, 15000.0f / inertia * 1.001f);
    EXPECT_GT(steepest, 0.0f);
}

TEST_F(Engines, TractionControlCapsDriveTorqueByLevel) {
    // Indexed by level. The caps tighten from 2.0 at level 1 to 0.8 at level 4, and level 5 is
    // back at 2.0. Entry 0 is the ratio the wheels are given with the control off.
    const float multiplier[] = {0.0f, 2.0f, 1.5f, 1.0f, 0.8f, 2.0f};
    for (int level = 0; level <= 5; ++level) {
        Car car;
        HoldGears(car);
        car.rolling = false;
        car.SetSpeed(5.0f);
        // The ideal torque is set so low that full throttle in first asks for more than any of the
        // caps allows. The level 0 branch proves it by finding a ratio above 2.0, the loosest cap.
        for (float &t : car.wheels->ideal)
            t = 40.0f;
        car.engine->SetTractionControlLevel(level);
        car.controls->gas = 1.0f;
        car.Tick(30);
        for (int w = 0; w < 4; ++w)
            EXPECT_FLOAT_EQ(car.wheels->torqueRatio[w], multiplier[level]) << level;
        if (level == 0) {
            EXPECT_FALSE(car.engine->IsTractionControlOn());
            EXPECT_GT(car.engine->GetTorqueRatio(), 2.0f) << "uncapped";
        } else {
            EXPECT_TRUE(car.engine->IsTractionControlOn()) << level;
            // Capped at the ideal torque of the multiplier: the ratio to the
            // plain ideal torque is the multiplier.
            EXPECT_NEAR(car.engine->GetTorqueRatio(), multiplier[level], 1e-3f) << level;
        }
    }
}

TEST_F(Engines, ASabotagedEngineStuttersThenBlowsOnce) {
    Car car;
    HoldGears(car);
    ASSERT_TRUE(car.engine->Shift(G_NEUTRAL));
    car.Tick(30);
    // Empties the queue of what the set-up caused, so the later Drain calls deal only with events
    // from the sabotage on.
    Drain();
    car.engine->Sabotage(0.5f);
    EXPECT_TRUE(car.engine->IsSabotaged());
    // A second sabotage must not replace the first one's time: the engine blows within the 60
    // ticks below only if the 0.5 still counts.
    car.engine->Sabotage(5.0f);
    float highest = 0.0f;
    // Has to exist before the loop, since it collects only what is delivered while it is alive.
    Catch<MNotifyEngineBlown> blown(EventSys::Hash32("Gameplay"));
    for (int i = 0; i < 60; ++i) {
        Frame(Sim::kTickDuration);
        car.Tick();
        // Rpm counts only while the sabotage is running, so nothing after the engine has blown can
        // satisfy the stutter check. The gas is never touched, so a rise of more than 100 above
        // idle comes from the sabotage.
        if (car.engine->IsSabotaged())
            highest = std::max(highest, car.Rpm());
        Drain();
    }
    EXPECT_GT(highest, kIdle + 100.0f) << "stutters at idle";
    EXPECT_TRUE(car.engine->IsBlown());
    EXPECT_FALSE(car.engine->IsSabotaged());
    // An assertion, not an expectation, because the next line indexes the first message.
    ASSERT_EQ(blown.mGot.size(), 1u);
    EXPECT_EQ(blown.mGot[0].fRacer, car.thing->GetInstanceHandle());
    // Blowing a blown engine is refused and, as the next line checks, queues no second event.
    EXPECT_FALSE(car.engine->Blow());
    EXPECT_TRUE(Drain().empty());
    car.engine->Sabotage(0.5f);
    EXPECT_FALSE(car.engine->IsSabotaged()) << "a blown engine is not sabotaged again";
    car.controls->gas = 1.0f;
    car.Tick(10);
    // A blown engine reports no throttle although the gas is fully down.
    EXPECT_EQ(car.engine->GetThrottle(), 0.0f);
    car.engine->Repair();
    EXPECT_FALSE(car.engine->IsBlown());
}

TEST_F(Engines, DragLimiterBelowTopGearOverheatsAndBlows) {
    // Second stands for the gears below the top and fifth is this car's top gear, the one case
    // that must not heat.
    for (GearID gear : {G_SECOND, G_FIFTH}) {
        Car car;
        car.vehicle->style = STYLE_DRAG;
        HoldGears(car);
        car.rolling = false;
        // The speed is pinned high enough for the engine to be held against its limiter in either
        // gear.
        car.SetSpeed(90.0f);
        ASSERT_TRUE(car.engine->Shift(gear));
        car.controls->gas = 1.0f;
        FinishShift(car);
        // Clears the events of the shift, so the count of EEngineBlown at the end sees only this
        // run.
        Drain();
        // Let the engine reach the limiter.
        int t = 0;
        // Stops 1 rpm short of the red line, since the reported rpm is smoothed and closes in on
        // the limit gradually. The temperature is read only after this, so the time spent revving
        // up does not count as heating.
        while (car.Rpm() < kRedLine - 1.0f && t < 120) {
            car.Tick();
            ++t;
        }
        ASSERT_GE(car.Rpm(), kRedLine - 1.0f);
        const float start = car.engine->GetEngineTemperature();
        car.Tick(12);
        if (gear == G_FIFTH) {
            // Exact equality: in the top gear the temperature may not move at all in 12 ticks at
            // the limiter, and 120 more must not blow the engine.
            EXPECT_EQ(car.engine->GetEngineTemperature(), start) << "the top gear does not heat";
            car.Tick(120);
            EXPECT_FALSE(car.engine->IsBlown());
            continue;
        }
        EXPECT_NEAR(car.engine->GetEngineTemperature() - start, 175.0f * 12 * kDt, 0.01f);
        // The 12 ticks already run since start was read belong to the same heating time.
        int ticks = 12;
        while (!car.engine->IsBlown() && ticks < 300) {
            // Checked before each tick, so the temperature must stay at or below its ceiling of
            // 250 for as long as the engine lives.
            EXPECT_LE(car.engine->GetEngineTemperature(), 250.0f);
            car.Tick();
            ++ticks;
        }
        ASSERT_TRUE(car.engine->IsBlown());
        // From 200 to 250 at 175 per second, then more than a second there.
        const float toMax = (250.0f - start) / 175.0f;
        // Starting from 200 the ceiling is reached after 50 / 175 = 0.286 s, so the engine must
        // last longer than 1.286 s. The next line allows three ticks on top for whole-tick
        // rounding.
        EXPECT_GT(ticks * kDt, toMax + 1.0f);
        EXPECT_LT(ticks * kDt, toMax + 1.0f + 3.0f * kDt);
        std::vector<std::string> events = Drain();
        EXPECT_EQ(std::count(events.begin(), events.end(), "EEngineBlown"), 1);
    }
}

TEST_F(Engines, AirborneCarLosesItsDriverAidsUntilItLands) {
    Car car;
    car.Tick(5);
    for (bool &g : car.wheels->ground)
        g = false;
    car.Tick(3);
    for (int a = 0; a < NUM_DRIVER_AIDS; ++a)
        EXPECT_EQ(car.vehicle->aids[a], 0) << a;
    // The aids are taken away in the air, but nothing may be restored before a wheel touches down.
    EXPECT_EQ(car.vehicle->restores, 0);
    // One wheel on the ground is enough to count as landed. The three ticks that follow must
    // restore the aids once, not once per tick on the ground.
    car.wheels->ground[3] = true;
    car.Tick(3);
    EXPECT_EQ(car.vehicle->restores, 1);
    EXPECT_EQ(car.vehicle->aids[TRACTION_CONTROL], 2);
}

// Full throttle from rest with the automatic gearbox and a player's car.
TEST_F(Engines, FullThrottleFromRestUpshiftsAtTheShiftPoints) {
    Car car;
    // Shift events are queued only for a car with a player; the second half of this test checks
    // the other case.
    car.MakePlayer();
    // Keeps the torque cap out of the run, so only the shift points decide when the gears change.
    car.engine->SetTractionControlLevel(0);
    car.controls->gas = 1.0f;
    std::vector<ShiftEvent> shifts;
    // Each entry holds the gear that was left and the rpm of the tick before. It is gathered by
    // polling the gear, apart from the queued events, so the two records can check each other.
    std::vector<std::pair<int, float>> seen;
    int gear = car.engine->GetGear();
    float lastRpm = car.Rpm();
    for (int i = 0; i < 60 * 40; ++i) {
        car.Tick();
        Drain(&shifts);
        if (car.engine->GetGear() != gear) {
            seen.emplace_back(gear, lastRpm);
            gear = car.engine->GetGear();
        }
        // Remembered for the next tick, because once a change is noticed the rpm may already
        // belong to the new gear.
        lastRpm = car.Rpm();
        ASSERT_LE(car.Rpm(), kRedLine + 0.01f);
    }
    ASSERT_EQ(gear, car.engine->GetTopGear()) << "reaches the top gear";
    // One change for each step between first and the top, four for a five-speed box.
    ASSERT_EQ(seen.size(), static_cast<size_t>(car.engine->GetTopGear() - G_FIRST));
    ASSERT_EQ(shifts.size(), seen.size());
    const HSIMABLE handle = car.thing->GetInstanceHandle();
    for (size_t k = 0; k < seen.size(); ++k) {
        const GearID from = static_cast<GearID>(seen[k].first), to = static_cast<GearID>(from + 1);
        // Expecting from + 1 as the target proves that no gear is skipped, and the flag that the
        // gearbox, not the driver, made the shift.
        EXPECT_EQ(shifts[k], (ShiftEvent{handle, SHIFT_STATUS_NORMAL, true, from, to})) << k;
        // The rpm at which it went: at or just past the gear's shift point.
        const float point = car.engine->GetShiftPoint(from, to);
        EXPECT_GT(point, kIdle);
        // The rpm was sampled a tick before the change, so it may lie slightly under the shift
        // point, by 30 at most. On the late side 250 is allowed, but never past the red line.
        EXPECT_GE(seen[k].second, point - 30.0f) << from;
        EXPECT_LE(seen[k].second, std::min(point + 250.0f, kRedLine + 0.01f)) << from;
    }
    // A car without a player queues no shift events.
    Car ai;
    ai.controls->gas = 1.0f;
    ai.engine->SetTractionControlLevel(0);
    std::vector<ShiftEvent> none;
    for (int i = 0; i < 600; ++i) {
        ai.Tick();
        Drain(&none);
    }
    // Makes sure the car did shift; otherwise an empty event list would prove nothing.
    EXPECT_GT(ai.engine->GetGear(), G_FIRST);
    EXPECT_TRUE(none.empty());
}

TEST_F(Engines, NeutralGoesToFirstAtOnceWithoutAnEvent) {
    Car car;
    car.MakePlayer();
    // In manual mode the gearbox stays in neutral, and the event of this shift must be marked as
    // the driver's.
    car.controls->automatic = false;
    ASSERT_TRUE(car.engine->Shift(G_NEUTRAL));
    std::vector<ShiftEvent> shifts;
    Drain(&shifts);
    ASSERT_EQ(shifts.size(), 1u) << "the driver's shift is told";
    EXPECT_FALSE(shifts[0].automatic);
    FinishShift(car);
    car.controls->automatic = true;
    // Empties the list, so anything in it afterwards comes from the automatic's move to first.
    shifts.clear();
    car.Tick();
    EXPECT_EQ(car.engine->GetGear(), G_FIRST);
    Drain(&shifts);
    EXPECT_TRUE(shifts.empty());
}

// In first at 6450 rpm from road speed, past the shift point (6400).
void ReadyToUpshift(Car &car) {
    car.rolling = false;
    // The overall ratio from wheel to engine in first gear; it has to match the gearing in the
    // car's test data.
    const float ratio = 3.3f * 3.6f;
    // 0.10471976 is 2 pi / 60 and turns rpm into radians per second.
    const float idleAV = kIdle * 0.10471976f, redAV = kRedLine * 0.10471976f;
    // Inverts the mapping in which engine speed runs from idle at standstill to the red line:
    // engine = idle + wheel * ratio * (red - idle) / red. For 6450 rpm that is 5550 / (11.88 *
    // 0.8615), about 542 rpm or 56.8 rad/s at the wheel.
    const float av = (6450.0f * 0.10471976f - idleAV) / (ratio * (redAV - idleAV) / redAV);
    car.SetSpeed(av * car.radius);
    car.controls->gas = 1.0f;
}

// Runs until the gearbox wants to shift up (before it can act on it).
void UntilUpshiftPotential(Car &car) {
    // Stops on the very tick the potential appears, which leaves a moment in which a test can act
    // before the automatic does. After 120 ticks it gives up silently, so callers assert the
    // potential themselves.
    for (int i = 0; i < 120 && car.engine->GetShiftPotential() != SHIFT_POTENTIAL_UP; ++i)
        car.Tick();
}

TEST_F(Engines, NoUpshiftWhileAWheelSlipsOrTheBrakeIsTouched) {
    struct Case {
        const char *what;
        float traction;
        float brake;
        bool shifts;
    } cases[] = {
        {"grip", 1.0f, 0.0f, true},
        {"a wheel below the first-gear traction", 0.45f, 0.0f, false},
        {"the brake touched", 1.0f, 0.01f, false},
    };
    for (const Case &c : cases) {
        Car car;
        car.engine->SetTractionControlLevel(0);
        ReadyToUpshift(car);
        // Only this one wheel is changed; the other three keep their grip, so a single slipping
        // wheel must be enough to hold the shift.
        car.wheels->traction[2] = c.traction;
        car.controls->brake = c.brake;
        car.Tick(60);
        EXPECT_EQ(car.engine->GetGear() > G_FIRST, c.shifts) << c.what;
        if (c.brake > 0.0f) {
            // The two refusals act at different stages: the brake keeps the potential from
            // arising, while a slipping wheel leaves it up and holds back only the shift itself.
            EXPECT_NE(car.engine->GetShiftPotential(), SHIFT_POTENTIAL_UP) << "braking blocks the potential";
        } else if (!c.shifts) {
            EXPECT_EQ(car.engine->GetShiftPotential(), SHIFT_POTENTIAL_UP)
                << "wanted, but the grip is not there";
        }
    }
}

TEST_F(Engines, BrakingRaisesTheDownshiftPointByUpToAnEighth) {
    Car car;
    // Read before any braking, as the base for both ratios below.
    const float plain = car.engine->GetShiftDownRPM(G_THIRD);
    ASSERT_GT(plain, 0.0f);
    car.controls->brake = 1.0f;
    car.Tick(30);
    // The point is scaled by 1 + brake / 8: full brake gives 1.125, half brake 1.0625.
    EXPECT_NEAR(car.engine->GetShiftDownRPM(G_THIRD), plain * 1.125f, plain * 1e-5f);
    car.controls->brake = 0.5f;
    car.Tick(30);
    EXPECT_NEAR(car.engine->GetShiftDownRPM(G_THIRD), plain * 1.0625f, plain * 1e-5f);
}

TEST_F(Engines, ASportShiftHoldsTheAutomaticOff) {
    for (float gas : {1.0f, 0.0f}) {
        Car car;
        car.engine->SetTractionControlLevel(0);
        // The hold is tested against an automatic that already wants to shift up; without that,
        // staying in second would prove nothing.
        ReadyToUpshift(car);
        UntilUpshiftPotential(car);
        ASSERT_EQ(car.engine->GetShiftPotential(), SHIFT_POTENTIAL_UP);
        ASSERT_EQ(car.engine->GetGear(), G_FIRST);
        EXPECT_FALSE(car.engine->SportShift(G_REVERSE));
        ASSERT_TRUE(car.engine->SportShift(G_SECOND));
        EXPECT_FLOAT_EQ(car.engine->GetSportShifting(), 1.25f);
        car.Tick();
        // Third would be a valid next gear, so this refusal comes from the change still in
        // progress.
        EXPECT_FALSE(car.engine->SportShift(G_THIRD)) << "during the gear change";
        // Far past second's shift point: the automatic wants third at once.
        car.SetSpeed(car.speed * 1.6f);
        FinishShift(car);
        // Set only after the shift is done, so the gas pedal under test governs the countdown that
        // is measured next.
        car.controls->gas = gas;
        int ticks = 0;
        while (car.engine->GetSportShifting() > 0.0f && ticks < 200) {
            EXPECT_EQ(car.engine->GetGear(), G_SECOND) << "held off";
            car.Tick();
            ++ticks;
        }
        // The hold runs down at 2 - gas times real time: 1.25 s with the gas fully down, 0.625 s
        // with it released.
        const float expected = 1.25f / (2.0f - gas);
        EXPECT_NEAR(ticks * kDt, expected, 0.1f) << gas;
        // Back on the gas for both cases, so the automatic has the same reason to leave second.
        car.controls->gas = 1.0f;
        car.Tick(60);
        EXPECT_GT(car.engine->GetGear(), G_SECOND) << "the automatic takes over again";
    }
}

TEST_F(Engines, ASportShiftAgainstThePotentialIsRefused) {
    Car car;
    ReadyToUpshift(car);
    UntilUpshiftPotential(car);
    ASSERT_EQ(car.engine->GetShiftPotential(), SHIFT_POTENTIAL_UP);
    EXPECT_FALSE(car.engine->SportShift(G_NEUTRAL)) << "below first";
    // Lets the test put the car in fourth directly; the automatic would otherwise choose its own
    // gear.
    HoldGears(car);
    ASSERT_TRUE(car.engine->Shift(G_FOURTH));
    FinishShift(car);
    car.SetSpeed(3.0f);
    car.controls->gas = 0.0f;
    car.Tick(90);
    ASSERT_EQ(car.engine->GetShiftPotential(), SHIFT_POTENTIAL_DOWN);
    // Same car, same moment: only the direction decides. Up is refused against a downward
    // potential and down is accepted.
    EXPECT_FALSE(car.engine->SportShift(G_FIFTH));
    EXPECT_TRUE(car.engine->SportShift(G_THIRD));
}

// The drag shift error of an upshift out of first at an rpm from the window.
class DragShifts : public EngineFixture {};

TEST_F(DragShifts, LateAndShortShiftsAreDelayedUpToTheCap) {
    struct Case {
        float fromWindow; // rpm past (>0) the top or short of (<0) the bottom
        float delay;
    } cases[] = {{100.0f, 0.2f}, {300.0f, 0.4f}, {-150.0f, 0.15f}, {-1000.0f, 0.4f}, {0.0f, 0.0f}};
    // A late shift costs 0.002 s per rpm past the window, an early one 0.001 s per rpm short of
    // it, and both stop at 0.4 s. So 100 late gives 0.2, 300 late would be 0.6 and is cut to 0.4,
    // 150 short gives 0.15, and 1000 short is cut from 1.0.
    for (const Case &c : cases) {
        Car car;
        car.vehicle->style = STYLE_DRAG;
        car.controls->automatic = false;
        car.rolling = false;
        car.Tick();
        const float lo = car.engine->GetPerfectShiftMinRPM(G_FIRST),
                    hi = car.engine->GetPerfectShiftMaxRPM(G_FIRST);
        ASSERT_NEAR(hi - lo, 400.0f, 1e-3f);
        const float target = c.fromWindow > 0.0f
                                 ? hi + c.fromWindow
                                 : (c.fromWindow < 0.0f ? lo + c.fromWindow : 0.5f * (lo + hi));
        const float ratio = 3.3f * 3.6f;
        // Same inversion as in ReadyToUpshift, but with the maximum rpm as the upper end, since
        // the manual gearbox revs past the red line.
        const float idleAV = kIdle * 0.10471976f, limitAV = kMaxRpm * 0.10471976f;
        car.SetSpeed((target * 0.10471976f - idleAV) / (ratio * (limitAV - idleAV) / limitAV) * car.radius);
        car.controls->gas = 1.0f;
        // Gives the smoothed rpm time to settle; the speed is pinned, so it ends near the target
        // instead of climbing on.
        car.Tick(240);
        const float rpm = car.Rpm();
        ASSERT_NEAR(rpm, target, 40.0f) << c.fromWindow;
        ASSERT_TRUE(car.engine->Shift(G_SECOND));
        // Worked out from the rpm actually reached, which may be up to 40 off the target. That is
        // worth at most 0.08 s, hence the tolerance of 0.1 against the table but a tight one
        // against the engine.
        float expected = 0.0f;
        if (rpm > hi)
            expected = std::min((rpm - hi) * 0.002f, 0.4f);
        else if (rpm < lo)
            expected = std::min((lo - rpm) * 0.001f, 0.4f);
        EXPECT_NEAR(expected, c.delay, 0.1f) << c.fromWindow;
        EXPECT_NEAR(car.engine->GetShiftErrorDelay(), expected, 1e-5f) << c.fromWindow;
        // 0.5 s is the plain shift time, and the error delay is added on top of it.
        EXPECT_NEAR(car.engine->GetGearShiftTimer(), 0.5f + expected, 1e-5f) << c.fromWindow;
    }
}

TEST_F(Engines, ShiftingWithTheManualClutchBarelyPressedGrinds) {
    struct Case {
        float pedal;
        bool shifts;
        float grind;
    } cases[] = {{0.3f, true, 0.7f}, {0.45f, true, 0.55f}, {0.1f, false, 0.9f}, {0.6f, true, 0.0f}};
    // The grind is 1 - pedal while the pedal is too high up, and 0 once it is down far enough, as
    // at 0.6. A pedal at 0.1 grinds and also refuses the shift, which leaves the car in first.
    for (const Case &c : cases) {
        Car car;
        car.controls->automatic = false;
        car.controls->manualClutch = true;
        car.controls->clutch = c.pedal;
        car.Tick();
        EXPECT_EQ(car.engine->Shift(G_SECOND), c.shifts) << c.pedal;
        EXPECT_EQ(car.engine->GetGear(), c.shifts ? G_SECOND : G_FIRST) << c.pedal;
        EXPECT_FLOAT_EQ(car.engine->GetClutchGrind(), c.grind) << c.pedal;
        if (c.shifts) {
            // Here the timer holds the grind alone: a pedal at 0.3 costs 0.7 s, and a clean shift
            // at 0.6 takes no time.
            EXPECT_NEAR(car.engine->GetGearShiftTimer(), c.grind, 1e-6f) << "the grind adds 1 - pedal";
        }
    }
}

TEST_F(Engines, GearRequestsOutOfRangeAreRefused) {
    Car car;
    EXPECT_EQ(car.engine->GetTopGear(), G_FIFTH);
    // A valid gear in itself, but past the top gear of this car.
    EXPECT_FALSE(car.engine->Shift(G_SIXTH));
    EXPECT_FALSE(car.engine->Shift(static_cast<GearID>(-1)));
    EXPECT_FALSE(car.engine->Shift(G_FIRST)) << "the current gear";
    // Staging refuses even second, which would otherwise be a valid request.
    car.vehicle->dragStaging = true;
    EXPECT_FALSE(car.engine->Shift(G_SECOND));
    EXPECT_EQ(car.engine->GetGear(), G_FIRST);
    // No shift point exists from reverse to any of these, and 0 says so.
    for (GearID g : {G_REVERSE, G_NEUTRAL, G_FIRST})
        EXPECT_EQ(car.engine->GetShiftPoint(G_REVERSE, g), 0.0f);
    EXPECT_GT(car.engine->GetShiftPoint(G_FIRST, G_SECOND), kIdle);
}

TEST_F(Engines, MatchSpeedPlacesTheGearbox) {
    Car car;
    car.engine->MatchSpeed(0.0f);
    EXPECT_EQ(car.engine->GetGear(), G_FIRST);
    EXPECT_FLOAT_EQ(car.Rpm(), kIdle);
    car.engine->MatchSpeed(-3.0f);
    EXPECT_EQ(car.engine->GetGear(), G_REVERSE);
    // A car settled on its springs at the start creeps back a fraction of a
    // millimetre a second, one let go on a career race's grid some 13 cm a
    // second: each stands, in first, not reverse.
    car.engine->MatchSpeed(-3.839e-4f);
    EXPECT_EQ(car.engine->GetGear(), G_FIRST);
    // With the -0.5 below, this brackets the speed at which rolling back turns into reverse.
    car.engine->MatchSpeed(-0.126f);
    EXPECT_EQ(car.engine->GetGear(), G_FIRST);
    car.engine->MatchSpeed(-0.5f);
    EXPECT_EQ(car.engine->GetGear(), G_REVERSE) << "rolling back at walking pace";
    car.engine->MatchSpeed(45.0f);
    EXPECT_GT(car.engine->GetGear(), G_SECOND);
    EXPECT_GT(car.Rpm(), kIdle);
    EXPECT_LE(car.Rpm(), kRedLine);
    // The same standstill gave first above; only the race style differs now.
    car.vehicle->style = STYLE_DRAG;
    car.engine->MatchSpeed(0.0f);
    EXPECT_EQ(car.engine->GetGear(), G_NEUTRAL) << "a drag car waits in neutral";
}

} // namespace
