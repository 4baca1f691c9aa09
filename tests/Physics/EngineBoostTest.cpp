// Nitrous, forced induction and engines on broken data.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "EngineSupport.hpp"

namespace {

using namespace EngineTest;

// Drives the simulated engine one 1/60 s tick at a time and checks nitrous shots, turbo and blower
// pressure, and that malformed car data yields no NaN or infinity. The fixtures supply vault text
// through virtual hooks that SetUp calls, so a car or charger collection can be looked up once the
// vault is loaded. Most tests build a Car, set its scripted controls, call Tick and read the
// engine back. The charger tests mostly skip the car and call ForcedInduction::Update with an
// engine speed and throttle. Expected numbers follow from the vault text, so changing a value
// there means recomputing them here.
constexpr float kDt = Car::kDt;

class Nitrous : public EngineFixture {};

// Presses the button for one tick and counts the ticks the shot burns.
int FireShot(Car &car) {
    // One tick with the button down is enough to start a shot. That tick is not counted, so a
    // refused press, which leaves the capacity at zero, returns 0. The limit of 1000 ticks ends
    // the loop if the capacity does not run out.
    car.controls->nos = true;
    car.Tick();
    car.controls->nos = false;
    int ticks = 0;
    while (car.engine->GetNOSCapacity() > 0.0f && ticks < 1000) {
        car.Tick();
        ++ticks;
    }
    return ticks;
}

// A car at a steady 20 m/s at full throttle.
void Cruise(Car &car) {
    // With rolling off, Tick puts back the same speed after each engine step, so drive torque
    // cannot accelerate the car and disturb the timings.
    car.rolling = false;
    car.SetSpeed(20.0f);
    car.controls->gas = 1.0f;
    car.Tick(10);
}

TEST_F(Nitrous, TwoStagesGiveTwoShotsAndAThirdNeedsACharge) {
    Car car;
    Cruise(car);
    ASSERT_TRUE(car.engine->HasNOS());
    EXPECT_EQ(car.engine->GetNOSNumStages(), 2);
    EXPECT_FLOAT_EQ(car.engine->GetNOSBoost(), 1.0f);

    car.controls->nos = true;
    car.Tick(2);
    EXPECT_EQ(car.engine->GetNOSNumStages(), 1) << "one press, one shot";
    EXPECT_TRUE(car.engine->IsNOSEngaged());
    // 1 plus the vault's TORQUE_BOOST of 0.5.
    EXPECT_FLOAT_EQ(car.engine->GetNOSBoost(), 1.5f);
    EXPECT_FLOAT_EQ(car.engine->GetNOSPressure(), 0.0f);
    car.controls->nos = false;
    car.Tick();
    EXPECT_TRUE(car.engine->IsNOSEngaged()) << "a shot burns to its end";
    int ticks = 0;
    while (car.engine->GetNOSCapacity() > 0.0f && ticks < 1000) {
        car.Tick();
        ++ticks;
    }
    // 2 s is 120 ticks. Some of the shot burned before the loop began, which the added tick and
    // the tolerance of two ticks absorb.
    EXPECT_NEAR((ticks + 1) * kDt, 2.0f, 2.0f * kDt) << "NOS_CAPACITY seconds";
    // The pressure comes back over NOS_DISENGAGE; a press before then does nothing.
    car.Tick();
    EXPECT_FALSE(car.engine->IsNOSEngaged());
    EXPECT_FLOAT_EQ(car.engine->GetNOSBoost(), 1.0f);
    // Together with the tick above this makes 30 ticks, half of the 1 s NOS_DISENGAGE, hence a
    // pressure near 0.5.
    car.Tick(29);
    EXPECT_NEAR(car.engine->GetNOSPressure(), 0.5f, 0.05f);
    // One stage is still left here, so the unchanged count shows that missing pressure alone
    // refuses the press.
    car.controls->nos = true;
    car.Tick();
    EXPECT_EQ(car.engine->GetNOSNumStages(), 1);
    car.controls->nos = false;
    // 30 + 1 + 40 ticks is 71, past the 60 needed, so the pressure is full for the second shot.
    car.Tick(40);
    EXPECT_FLOAT_EQ(car.engine->GetNOSPressure(), 1.0f);

    EXPECT_GT(FireShot(car), 100) << "the second shot";
    EXPECT_EQ(car.engine->GetNOSNumStages(), 0);
    // 90 ticks is 1.5 s, longer than the pressure needs to return. The refusal that follows
    // therefore comes from having no stages left, not from low pressure.
    car.Tick(90);
    EXPECT_EQ(FireShot(car), 0) << "no third shot";
    car.engine->ChargeNOS();
    EXPECT_EQ(car.engine->GetNOSNumStages(), 2);
    EXPECT_GT(FireShot(car), 100);
}

TEST_F(Nitrous, APlayersModifierAndTheCatchUpCheatStretchTheShot) {
    struct Case {
        float modifier;
        float seconds;
    } cases[] = {{1.0f, 2.0f}, {1.5f, 4.0f}, {0.5f, 4.0f / 3.0f}};
    for (const Case &c : cases) {
        // A new car for each case starts with unspent stages, so one shot cannot shorten the next.
        Car car;
        car.MakePlayer();
        // The racer pointer is null until MakePlayer has run, so the modifier has to be set after
        // it.
        car.racer->mPlayer.modifier = c.modifier;
        Cruise(car);
        EXPECT_NEAR(FireShot(car) * kDt, c.seconds, 2.0f * kDt) << c.modifier;
    }
}

TEST_F(Nitrous, NoShotInNeutralOffTheGasOrWithABlownEngine) {
    Car car;
    Cruise(car);
    car.controls->gas = 0.0f;
    car.Tick(2);
    EXPECT_EQ(FireShot(car), 0) << "off the gas";
    car.controls->gas = 1.0f;
    car.engine->Blow();
    car.Tick();
    EXPECT_EQ(FireShot(car), 0) << "blown";
    // Refused presses cost nothing: both stages remain after the two attempts.
    EXPECT_EQ(car.engine->GetNOSNumStages(), 2);
}

// Forced induction, driven directly with an engine speed and throttle.
class Induction : public EngineFixture {
protected:
    // The two boosts bound the relative torque gain: it moves from LOW_BOOST towards HIGH_BOOST as
    // the engine speed nears the red line.
    std::string CarChanges() const override { return "LOW_BOOST 0.1\nHIGH_BOOST 0.4\n"; }
    // These lines fill the charger that the fixture's own car refers to. The collections in Extra
    // are for chargers the tests build themselves.
    std::string Charger() const override {
        return "Type 1\nPeakPSI 10\nLagTime 0.5\nHasBlowoffValve 1\nBoostMinThrottle "
               "0.2\nBoostAlwaysThrottle 0.9\n";
    }
    std::string Extra() const override {
        return "collection forced_induction turbo\nType 1\nPeakPSI 10\nLagTime 1\nHasBypassValve 0\n"
               "HasBlowoffValve 1\nBoostStartRPM 0.3\nBoostMinThrottle 0.2\nBoostAlwaysThrottle 0.9\n"
               "collection forced_induction nolag\nType 1\nPeakPSI 10\nLagTime 0\nBoostMinThrottle 0.2\n"
               "collection forced_induction roots\nType 2\nPeakPSI 20\nBoostMinThrottle 0.1\n"
               "BoostAlwaysThrottle 0.8\n"
               "collection forced_induction twinscrew\nType 4\nPeakPSI 20\nBoostMinThrottle 0.1\n"
               "BoostAlwaysThrottle 0.8\n";
    }
    static const Attrib::Collection *Params(const char *name) {
        return Attrib::FindCollection(Attrib::Gen::forced_induction::ClassKey(), Attrib::StringToKey(name));
    }
    // This method hides the struct of the same name inside the fixture's tests, which is why the
    // test with a whole car spells out EngineTest::Car.
    Attrib::Gen::vehicle Car() const {
        return Attrib::Gen::vehicle(
            Attrib::FindCollection(Attrib::Gen::vehicle::ClassKey(), Attrib::StringToKey("car")));
    }
};

TEST_F(Induction, ATurboSpoolsOverItsLagToTheWastegateThenSlowly) {
    ForcedInduction turbo(Params("turbo"));
    const Attrib::Gen::vehicle car = Car();
    std::vector<float> spool;
    for (int i = 0; i < 200; ++i) {
        turbo.Update(car, 6500.0f, 1.0f, kDt);
        spool.push_back(turbo.GetSpool());
        ASSERT_LE(turbo.GetBoostPSI(), 10.0f + 1e-4f);
    }
    EXPECT_EQ(turbo.GetInductionType(), INDUCTION_TURBO_CHARGER);
    // With a LagTime of 1 the spool gains 1/60 per update, so index 29, the 30th update, holds
    // 0.5. Index 53 holds 0.9, the last sample before the slow stretch.
    EXPECT_NEAR(spool[29], 30.0f * kDt, 1e-4f) << "1 / LagTime per second";
    EXPECT_NEAR(spool[53], 54.0f * kDt, 1e-4f);
    // Past 0.91 the wastegate is open and the spool rises at 0.15 of the rate.
    int at = 0;
    while (spool[at] < 0.91f)
        ++at;
    EXPECT_NEAR(at * kDt, 0.91f, 2.0f * kDt);
    // 20 updates at 0.15 of the rate add 20 * 0.15 / 60 = 0.05, where the full rate would add
    // 0.33.
    EXPECT_NEAR(spool[at + 20] - spool[at], 20.0f * 0.15f * kDt, 1e-4f);
    EXPECT_TRUE(turbo.IsWastegateOpened());
    EXPECT_FLOAT_EQ(spool.back(), 1.0f);
    EXPECT_NEAR(turbo.GetRelativeTorqueGain(), 0.4f, 1e-5f) << "HIGH_BOOST at the red line";

    // Lifting opens the blow-off for at least 0.6 s, whatever the throttle then.
    turbo.Update(car, 6500.0f, 0.1f, kDt);
    ASSERT_TRUE(turbo.IsBlowoffOpened());
    EXPECT_EQ(turbo.GetRelativeTorqueGain(), 0.0f);
    const float psi = turbo.GetBoostPSI();
    int open = 1;
    while (turbo.IsBlowoffOpened() && open < 200) {
        // Full throttle is back at once, so what keeps the valve open is its minimum time, about
        // 36 updates, and not the pedal.
        turbo.Update(car, 6500.0f, 1.0f, kDt);
        if (turbo.IsBlowoffOpened()) {
            EXPECT_EQ(turbo.GetRelativeTorqueGain(), 0.0f);
        }
        ++open;
    }
    EXPECT_NEAR(open * kDt, 0.6f, 2.0f * kDt);
    EXPECT_LT(turbo.GetBoostPSI(), psi);
    EXPECT_LT(turbo.GetSpool(), spool.back()) << "spools down while open";
}

TEST_F(Induction, NoLagSpoolsAtOnce) {
    ForcedInduction turbo(Params("nolag"));
    // A LagTime of 0 has no finite rate 1 / LagTime, so the spool must jump straight to its target
    // in one update, up here and down below.
    turbo.Update(Car(), 5000.0f, 1.0f, kDt);
    EXPECT_FLOAT_EQ(turbo.GetSpool(), 1.0f);
    turbo.Update(Car(), 5000.0f, 0.1f, kDt);
    EXPECT_FLOAT_EQ(turbo.GetSpool(), 0.0f);
    EXPECT_TRUE(std::isfinite(turbo.GetBoostPSI()));
}

TEST_F(Induction, ARootsBlowerLosesAQuarterAtTheRedLineATwinScrewDoesNot) {
    struct Case {
        const char *name;
        float rpm;
        // Fraction of PeakPSI that the blower holds. The roots loss starts at 93% of the red line
        // (6045 of 6500) and grows linearly to a quarter, so 6272.5, halfway, keeps 0.875.
        float share;
    } cases[] = {{"roots", 6500.0f, 0.75f},
                 {"roots", 6045.0f, 1.0f},
                 {"roots", 6272.5f, 0.875f},
                 {"twinscrew", 6500.0f, 1.0f},
                 {"twinscrew", 2000.0f, 1.0f}};
    for (const Case &c : cases) {
        ForcedInduction blower(Params(c.name));
        const Attrib::Gen::vehicle car = Car();
        blower.Update(car, c.rpm, 1.0f, kDt);
        EXPECT_FLOAT_EQ(blower.GetSpool(), 1.0f) << "no lag";
        // The spool is immediate but the pressure is not: 30 psi per second over one tick is 0.5.
        EXPECT_NEAR(blower.GetBoostPSI(), 0.5f, 1e-5f) << "30 psi per second";
        // 61 updates could add 30.5 psi, more than the peak of 20, so the pressure has settled at
        // its limit.
        for (int i = 0; i < 60; ++i)
            blower.Update(car, c.rpm, 1.0f, kDt);
        // Distance below the red line as a fraction of it. At 6272.5 rpm f is 0.035, the gain
        // 0.0035 + 0.386 = 0.3895, and with the share of 0.875 about 0.341.
        const float f = std::fmin(std::fmax((6500.0f - c.rpm) / 6500.0f, 0.0f), 1.0f);
        const float gain = 0.1f * f + 0.4f * (1.0f - f);
        EXPECT_NEAR(blower.GetBoostPSI(), 20.0f * c.share, 1e-3f) << c.name << " " << c.rpm;
        EXPECT_NEAR(blower.GetRelativeTorqueGain(), gain * c.share, 1e-5f) << c.name << " " << c.rpm;
        // Off the gas the bypass opens and the pressure falls at the same rate.
        blower.Update(car, c.rpm, 0.0f, kDt);
        EXPECT_NEAR(blower.GetBoostPSI(), 20.0f * c.share - 0.5f, 1e-3f);
        EXPECT_EQ(blower.GetRelativeTorqueGain(), 0.0f);
    }
}

TEST_F(Induction, TheEngineRunsItsChargerAndGainsTorque) {
    EngineTest::Car car;
    Cruise(car);
    car.Tick(90);
    EXPECT_EQ(car.engine->GetInductionType(), INDUCTION_TURBO_CHARGER);
    EXPECT_GT(car.engine->GetSpool(), 0.9f);
    EXPECT_EQ(car.engine->GetMaxPSI(), 10.0f);
    EXPECT_TRUE(car.engine->HasBlowoffValve());
    const float gain = car.engine->GetRelativeTorqueGain();
    EXPECT_GT(gain, 0.1f);
    // The test car's flat 300 lb-ft, converted to newton metres, is about 406.7 before the
    // charger's gain multiplies it.
    EXPECT_NEAR(car.engine->GetEngineTorque(4000.0f), 300.0f * 1.3558f * (1.0f + gain), 0.01f);
    // Lifting opens the blow-off once it has been shut for 0.6 s (the last
    // upshift's lift may have opened it).
    car.controls->gas = 0.0f;
    int ticks = 0;
    while (!car.engine->IsBlowoffOpened() && ticks < 60) {
        car.Tick();
        ++ticks;
    }
    EXPECT_TRUE(car.engine->IsBlowoffOpened());
    EXPECT_LE(ticks * kDt, 0.6f + kDt);
}

// Broken engine data: every value stays finite over 600 ticks of driving.
struct Broken {
    const char *name;
    // Vault lines added after the standard engine lines of the car; what they leave out keeps the
    // test car's value.
    const char *changes;
    // Whether an INIS object exists while the car of this row runs.
    bool cinematic;
};
const Broken kBroken[] = {
    {"redline_at_idle", "RED_LINE 900\n", false},
    {"redline_below_idle", "RED_LINE 600\n", false},
    {"redline_0", "RED_LINE 0\nMAX_RPM 0\n", false},
    {"maxrpm_below_redline", "MAX_RPM 5000\n", false},
    {"maxrpm_at_idle", "MAX_RPM 900\n", false},
    {"twelve_ratios",
     "GEAR_RATIO -3 0 3 2.5 2 1.7 1.5 1.3 1.1 1 0.9 0.8\n"
     "GEAR_EFFICIENCY 0.9 0 0.9 0.9 0.9 0.9 0.9 0.9 0.9 0.9 0.9 0.9\n",
     false},
    {"no_torque", "TORQUE\n", false},
    {"no_torque_in_a_cinematic", "TORQUE\n", true},
    {"no_lag", "LOW_BOOST 0.2\nHIGH_BOOST 0.5\nFORCED_INDUCTION forced_induction nolag\n", false},
    {"boost_from_the_redline", "LOW_BOOST 0.2\nHIGH_BOOST 0.5\nFORCED_INDUCTION forced_induction late\n",
     false},
    {"roots_without_redline",
     "RED_LINE 0\nLOW_BOOST 0.2\nHIGH_BOOST 0.5\nFORCED_INDUCTION forced_induction roots\n", false},
    {"wheels_of_no_size", "RIM_SIZE 0 0\nSECTION_WIDTH 0 0\n", false},
    {"no_flywheel_no_mass", "FLYWHEEL_MASS -10\nMASS 0\n", false},
    {"no_gears", "GEAR_RATIO\nGEAR_EFFICIENCY\n", false},
    {"no_engine_braking", "ENGINE_BRAKING\n", false},
    {"no_shift_curves", "UPSHIFT_THROTTLE\nUPSHIFT_CLUTCH\nDOWNSHIFT_THROTTLE\nDOWNSHIFT_CLUTCH\n", false},
    {"braking_past_maxrpm", "RED_LINE 9000\nMAX_RPM 5000\n", false},
};

class BrokenEngines : public EngineFixture {
protected:
    std::string Extra() const override {
        std::string out = "collection forced_induction nolag\nType 1\nPeakPSI 10\nLagTime 0\n"
                          "collection forced_induction late\nType 3\nPeakPSI 10\nLagTime 1\nBoostStartRPM 1\n"
                          "collection forced_induction roots\nType 2\nPeakPSI 10\n";
        // Each row becomes a car of its own in one shared vault, named after the row. The chargers
        // above must carry the names that the rows refer to.
        for (const Broken &b : kBroken)
            out += ExtraCar(b.name, b.changes);
        return out;
    }
};

TEST_F(BrokenEngines, RunWithFiniteSpeedsAndTorques) {
    for (const Broken &c : kBroken) {
        struct Cinematic : INIS {
            CAnimScene *GetAnimScene() const override { return nullptr; }
        };
        // Nothing hands this object to the engine; its existence is the condition under test. It
        // lasts for both gearbox modes and is gone before the next row.
        std::unique_ptr<Cinematic> nis(c.cinematic ? new Cinematic : nullptr);
        for (bool automatic : {true, false}) {
            Car car(c.name);
            car.controls->automatic = automatic;
            for (int i = 0; i < 600; ++i) {
                // Ten seconds that cover the main states: full throttle to tick 399, a shot at
                // 100, a forced neutral at 200, coasting from 400 and braking from 501.
                car.controls->gas = i < 400 ? 1.0f : 0.0f;
                car.controls->brake = i > 500 ? 1.0f : 0.0f;
                car.controls->nos = i == 100;
                if (i == 200)
                    car.engine->Shift(G_NEUTRAL);
                car.Tick();
                const float values[] = {car.Rpm(),
                                        car.engine->GetDriveTorque(),
                                        car.engine->GetDriveTorqueAtEngine(),
                                        car.engine->GetEngineBrakingTorque(),
                                        car.engine->GetTorqueRatio(),
                                        car.engine->GetAngularVelocity(),
                                        car.engine->GetTransmissionVelocity(),
                                        car.engine->GetCurrentPSI(),
                                        car.engine->GetSpool(),
                                        car.engine->GetRelativeTorqueGain(),
                                        car.engine->GetHorsePower(),
                                        car.speed};
                // Checked after every tick because Tick feeds the drive torque back into the
                // speed, so a bad value would spread. The message names the first tick that shows
                // one.
                for (float v : values)
                    ASSERT_TRUE(std::isfinite(v)) << c.name << " tick " << i << " automatic " << automatic;
                // An infinite wheel speed limit is accepted here, unlike in the readings above;
                // NaN is not.
                for (float w : car.wheels->maxAV)
                    ASSERT_FALSE(std::isnan(w)) << c.name << " tick " << i;
            }
            EXPECT_LE(car.engine->GetTopGear(), G_EIGHTH) << c.name;
            EXPECT_TRUE(std::isfinite(car.engine->GetMaxSpeedometer())) << c.name;
        }
    }
}

// The road speed of wheels of no size is no engine speed at all.
TEST_F(BrokenEngines, WheelsOfNoSizeDoNotBogADragCar) {
    Car car("wheels_of_no_size");
    car.vehicle->style = STYLE_DRAG;
    car.engine->SetTransmissionOverride(OVERRIDE_MANUAL);
    ASSERT_TRUE(car.engine->Shift(G_SECOND));
    car.rolling = false;
    // Rolling backwards in a forward gear. Car keeps its own wheel radius at 0.05 m or more, so
    // the wheel speeds it reports stay finite whatever the data say.
    car.SetSpeed(-2.0f);
    for (int i = 0; i < 120; ++i) {
        car.Tick();
        ASSERT_TRUE(std::isfinite(car.engine->GetEngineBogRPM())) << i;
        ASSERT_TRUE(std::isfinite(car.engine->GetDriveTorque())) << i;
    }
}

TEST_F(BrokenEngines, ShiftTablesEndAtTheEighthGear) {
    Car car("twelve_ratios");
    EXPECT_EQ(car.engine->GetTopGear(), G_EIGHTH);
    // The count includes reverse and neutral, so twelve entries hold ten forward ratios, two more
    // than the gearbox may use.
    EXPECT_EQ(car.engine->GetNumGearRatios(), 12u);
    EXPECT_GT(car.engine->GetShiftPoint(G_SEVENTH, G_EIGHTH), 0.0f);
    EXPECT_GT(car.engine->GetPerfectShiftMaxRPM(G_EIGHTH), 0.0f);
    // Past the tables and below first gear: no shift point and no window.
    for (int g = G_MAX; g < G_MAX + 10; ++g) {
        // Asks for an upshift and a downshift from each gear past the end, since both directions
        // must stay inside the tables.
        EXPECT_EQ(car.engine->GetShiftPoint(static_cast<GearID>(g), static_cast<GearID>(g + 1)), 0.0f) << g;
        EXPECT_EQ(car.engine->GetShiftPoint(static_cast<GearID>(g), static_cast<GearID>(g - 1)), 0.0f) << g;
        EXPECT_EQ(car.engine->GetPerfectShiftMaxRPM(static_cast<GearID>(g)), 0.0f) << g;
        EXPECT_EQ(car.engine->GetPerfectShiftMinRPM(static_cast<GearID>(g)), 0.0f) << g;
    }
    for (GearID g : {G_REVERSE, G_NEUTRAL}) {
        EXPECT_EQ(car.engine->GetPerfectShiftMaxRPM(g), 0.0f) << g;
        EXPECT_EQ(car.engine->GetPerfectShiftMinRPM(g), 0.0f) << g;
    }
    // The automatic gearbox stops at the eighth.
    car.controls->gas = 1.0f;
    car.engine->SetTractionControlLevel(0);
    car.engine->MatchSpeed(80.0f);
    car.Tick(60 * 20);
    EXPECT_LE(car.engine->GetGear(), G_EIGHTH);
}

TEST_F(BrokenEngines, EngineBrakingStaysInsideItsTable) {
    struct Case {
        const char *car;
        float rpm;
        float fraction;
    } cases[] = {
        {"braking_past_maxrpm", 9000.0f, 0.2f}, // past the last entry: the last
        {"braking_past_maxrpm", 900.0f, 0.4f},
        {"maxrpm_at_idle", 4000.0f, 0.4f}, // no rev range: the first entry
        {"car", 900.0f + 6100.0f * 0.5f, 0.3f},
        {"car", 900.0f + 6100.0f * 0.25f, 0.35f},
    };
    for (const Case &c : cases) {
        Car car(c.car);
        // The result is negative because it opposes the engine: 100 of torque at fraction 0.3
        // gives -30.
        EXPECT_NEAR(car.engine->GetBrakingTorque(100.0f, c.rpm), -100.0f * c.fraction, 1e-3f)
            << c.car << c.rpm;
    }
}

} // namespace
