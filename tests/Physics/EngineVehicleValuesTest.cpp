// The data layer's vehicle values of a player's car read from its engine:
// engine speed, nitrous and boost, with and without a charger.

#include <gtest/gtest.h>

#include "Database/DAL/DALManager.hpp"
#include "EngineSupport.hpp"

namespace {

using namespace EngineTest;

float Value(int id, bool &ok) {
    // Starts at -1 so that a getter that writes nothing shows up and cannot pass for a real 0. The
    // getter's own success flag goes out through ok.
    float v = -1.0f;
    ok = gTheDALManager.GetFloat(id, v, 0);
    return v;
}

int IntValue(int id, bool &ok) {
    int v = -1;
    ok = gTheDALManager.GetInt(id, v, 0);
    return v;
}

class EngineValues : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The manager is global and outlives the single test, so it is initialised only by the
        // first one that needs it.
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
    }
    // The car at full throttle, driven by the first local player.
    static void Drive(Car &car) {
        car.MakePlayer();
        // Value and IntValue name no car, so the player has to point at this one.
        car.racer->mPlayer.mSimable = car.thing;
        car.rolling = false;
        car.SetSpeed(20.0f);
        car.controls->gas = 1.0f;
        // Long enough for the rpm, and for a charger with its lag, to build up before the values
        // are read.
        car.Tick(60);
    }
};

TEST_F(EngineValues, ACarWithoutAChargerBoostsZeroWithTrueAndReadsItsEngine) {
    Car car;
    Drive(car);
    bool ok = false;
    // A missing charger is an answer, not a failure: 0 together with true, where a failed read
    // would leave -1 and false.
    EXPECT_EQ(Value(FLT_CURRENT_BOOST_PSI, ok), 0.0f);
    EXPECT_TRUE(ok);
    EXPECT_EQ(IntValue(INT_HAS_BOOST, ok), 0);
    EXPECT_TRUE(ok);
    // Exact equality works because no tick runs between the two reads.
    EXPECT_EQ(Value(DAL_VEHICLE_RPM, ok), car.engine->GetRPM());
    EXPECT_TRUE(ok);
    EXPECT_GT(car.engine->GetRPM(), 0.0f);
    EXPECT_EQ(Value(DAL_VEHICLE_REDLINE, ok), car.engine->GetRedline());
    EXPECT_EQ(IntValue(INT_HAS_NOS, ok), car.engine->HasNOS() ? 1 : 0);
    // Pins the comparison above to 1, which would also pass if both sides said there was none.
    EXPECT_TRUE(car.engine->HasNOS());
    EXPECT_EQ(IntValue(DAL_VEHICLE_GEAR, ok), static_cast<int>(car.engine->GetGear()));
    EXPECT_TRUE(ok);
}

class ChargedEngineValues : public EngineValues {
protected:
    // Only the charger text differs; set-up and driving come unchanged from EngineValues.
    std::string Charger() const override {
        return "Type 1\nPeakPSI 10\nLagTime 0.5\nHasBlowoffValve 1\nBoostMinThrottle "
               "0.2\nBoostAlwaysThrottle 0.9\n";
    }
};

TEST_F(ChargedEngineValues, ATurbochargedCarReadsItsBoost) {
    Car car;
    Drive(car);
    bool ok = false;
    EXPECT_EQ(IntValue(INT_HAS_BOOST, ok), 1);
    const float psi = Value(FLT_CURRENT_BOOST_PSI, ok);
    EXPECT_TRUE(ok);
    EXPECT_GT(psi, 0.0f) << "spooled up at full throttle";
    // The current boost may not exceed the maximum, which the next line ties to the PeakPSI of 10
    // in the charger text.
    EXPECT_LE(psi, Value(FLT_MAX_BOOST_PSI, ok));
    EXPECT_EQ(Value(FLT_MAX_BOOST_PSI, ok), 10.0f);
}

} // namespace
