// The vehicle values of a local player's car: speeds in the player's units,
// boost and nitrous of cars without them, gears and staging, who controls
// the car, and what answers without a car or a player.

#include <gtest/gtest.h>

#include <initializer_list>

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALVehicle.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IInductable.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameFakes.hpp"

namespace {

class StagingVehicle : public Fakes::Vehicle {
public:
    using Fakes::Vehicle::Vehicle;
    bool IsStaging() const override { return mStaging; }
    bool IsDragStaging() const override { return mDragStaging; }
    char GetForceStop() override { return mForceStop; }
    bool IsAnimating() const override { return mAnimating; }
    unsigned int GetVehicleKey() const override { return 0xCAFE0001u; }
    unsigned int GetStockVehicleKey() const override { return 0xCAFE0002u; }
    bool mStaging = false, mDragStaging = false, mAnimating = false;
    char mForceStop = 0;
};

class Induction : public IInductable {
public:
    explicit Induction(UCOM::Object *o) : IInductable(o) {}
    eInductionType GetInductionType() const override { return mType; }
    float GetSpool() const override { return 0.0f; }
    Psi GetCurrentPSI() const override { return 7.5f; }
    Psi GetMaxPSI() const override { return 14.0f; }
    bool HasBlowoffValve() const override { return false; }
    bool HasBypassValve() const override { return false; }
    float GetRelativeTorqueGain() const override { return 0.0f; }
    float GetBypassPosition() const override { return 0.0f; }
    bool IsBlowoffOpened() const override { return false; }
    bool IsWastegateOpened() const override { return false; }
    eInductionType mType = INDUCTION_TURBO_CHARGER;
};

class LaunchEngine : public IRaceEngine {
public:
    explicit LaunchEngine(UCOM::Object *o) : IRaceEngine(o) {}
    Rpm GetPerfectLaunchRange(float &range) override {
        range = mRange;
        return mLow;
    }
    float mLow = 4000.0f, mRange = 500.0f;
};

class BlockableInput : public IInputPlayer {
public:
    explicit BlockableInput(UCOM::Object *o) : IInputPlayer(o) {}
    void BlockInput(bool b) override { mBlocked = b; }
    bool IsBlocked() const override { return mBlocked; }
    void FetchInput() override {}
    void ClearInput() override {}
    bool mBlocked = false;
};

class Steering : public IInput {
public:
    explicit Steering(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override {}
    float GetControlSteering() const override { return -0.25f; }
    void SetControlGas(float) override {}
};

// A car whose parts a test leaves out by not building them.
struct TestCar : UCOM::Object {
    explicit TestCar(Fakes::Log &log) : mSimable(this, log), mVehicle(this, log, &mSimable) {}
    Fakes::Simable mSimable;
    StagingVehicle mVehicle;
};

struct FullCar : TestCar {
    explicit FullCar(Fakes::Log &log)
        : TestCar(log), mEngine(this, log), mBox(this), mInduction(this), mLaunch(this), mInput(this),
          mSteering(this) {}
    Fakes::Engine mEngine;
    Fakes::Transmission mBox;
    Induction mInduction;
    LaunchEngine mLaunch;
    BlockableInput mInput;
    Steering mSteering;
};

void Drive(Fakes::PlayerEntity &p, TestCar &car) {
    p.mPlayer.mSimable = &car.mSimable;
    car.mSimable.mPlayer = &p.mPlayer;
}

class VehicleValues : public ::testing::Test {
protected:
    void SetUp() override {
        DALTest::EnsureOptions();
        DALTest::SetInt(DAL_OPTIONS_SPEEDO_UNITS, 1);
        DALTest::SetInt(DAL_OPTIONS_TRANSMISSION, 0);
    }
    void TearDown() override {
        DALTest::ClearInt(DAL_OPTIONS_SPEEDO_UNITS);
        DALTest::ClearInt(DAL_OPTIONS_TRANSMISSION);
    }
    static float Float(int id, int player, bool *answered = nullptr) {
        float v = -99.0f;
        const bool ok = gTheDALManager.GetFloat(id, v, player);
        if (answered)
            *answered = ok;
        return v;
    }
    static int Int(int id, int player, bool *answered = nullptr) {
        int v = -99;
        const bool ok = gTheDALManager.GetInt(id, v, player);
        if (answered)
            *answered = ok;
        return v;
    }
    Fakes::Log mLog;
};

TEST_F(VehicleValues, SpeedsReadInThePlayersUnits) {
    Fakes::PlayerEntity player(mLog, true, 0);
    FullCar car(mLog);
    Drive(player, car);
    struct Case {
        float speed;
        int metric;
        int id;
        float expected;
    } cases[] = {
        {27.7778f, 1, DAL_VEHICLE_SPEED_LOCALIZED, 100.0f},
        {27.7778f, 0, DAL_VEHICLE_SPEED_LOCALIZED, 62.14f},
        {27.7778f, 0, DAL_VEHICLE_SPEED_MPS, 27.7778f},
        {50.0f, 1, FLT_SPEED_PERCENT_TO_DRIFT_CAP, 1.0f}, // 111.8 mph is capped at 100
        {20.0f, 1, FLT_SPEED_PERCENT_TO_DRIFT_CAP, 0.447398f},
        {20.0f, 1, FLT_SPEED_DRIFT_CAP, 100.0f},
    };
    for (const Case &c : cases) {
        car.mVehicle.mSpeed = c.speed;
        DALTest::SetInt(DAL_OPTIONS_SPEEDO_UNITS, c.metric);
        bool ok = false;
        EXPECT_NEAR(Float(c.id, 0, &ok), c.expected, 0.01f) << c.id << " at " << c.speed;
        EXPECT_TRUE(ok) << c.id;
    }
}

TEST_F(VehicleValues, BoostAndNitrousOfCarsWithoutThemAreZeroWithTrue) {
    Fakes::PlayerEntity player(mLog, true, 0);
    TestCar bare(mLog);
    Drive(player, bare);
    bool ok = false;
    for (int id : {FLT_CURRENT_BOOST_PSI, FLT_MAX_BOOST_PSI}) {
        EXPECT_EQ(Float(id, 0, &ok), 0.0f) << id;
        EXPECT_TRUE(ok) << id;
    }
    for (int id : {INT_HAS_BOOST, INT_HAS_NOS}) {
        EXPECT_EQ(Int(id, 0, &ok), 0) << id;
        EXPECT_TRUE(ok) << id;
    }
    // Without the parts a value needs, the answer is false and the output untouched.
    for (int id : {DAL_VEHICLE_RPM, DAL_VEHICLE_HEAT, DAL_VEHICLE_SPEED_BREAKER, DAL_VEHICLE_ENGINE_TEMP})
        EXPECT_EQ(Float(id, 0, &ok), -99.0f) << id;
    EXPECT_FALSE(ok);
    for (int id :
         {DAL_VEHICLE_GEAR, DAL_VEHICLE_SHIFTPOTENTIAL, DAL_VEHICLE_IN_PERFECTLAUNCH_RANGE,
          DAL_VEHICLE_IS_PLAYER_CONTROLLING, DAL_VEHICLE_ENGINE_BLOWN, DAL_VEHICLE_IS_FACING_WRONG_WAY}) {
        EXPECT_EQ(Int(id, 0, &ok), -99) << id;
        EXPECT_FALSE(ok) << id;
    }

    FullCar car(mLog);
    Drive(player, car);
    car.mInduction.mType = INDUCTION_NONE;
    EXPECT_EQ(Float(FLT_CURRENT_BOOST_PSI, 0, &ok), 0.0f);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Int(INT_HAS_BOOST, 0), 0);
    car.mInduction.mType = INDUCTION_TURBO_CHARGER;
    EXPECT_EQ(Float(FLT_CURRENT_BOOST_PSI, 0), 7.5f);
    EXPECT_EQ(Float(FLT_MAX_BOOST_PSI, 0), 14.0f);
    EXPECT_EQ(Int(INT_HAS_BOOST, 0), 1);
    car.mEngine.mHasNOS = true;
    EXPECT_EQ(Int(INT_HAS_NOS, 0), 1);
    car.mEngine.mHasNOS = false;
    EXPECT_EQ(Int(INT_HAS_NOS, 0), 0);
}

TEST_F(VehicleValues, BlockedInputMeansNoControlWhateverTheForcedStop) {
    Fakes::PlayerEntity player(mLog, true, 0);
    FullCar car(mLog);
    Drive(player, car);
    struct Case {
        bool blocked;
        char forceStop;
        int expected;
    } cases[] = {
        {true, 0, 0},  {true, 4, 0},   {true, 16, 0}, {false, 0, 1}, {false, 1, 0},
        {false, 2, 0}, {false, 16, 0}, {false, 4, 1}, {false, 3, 1},
    };
    for (const Case &c : cases) {
        car.mInput.mBlocked = c.blocked;
        car.mVehicle.mForceStop = c.forceStop;
        bool ok = false;
        EXPECT_EQ(Int(DAL_VEHICLE_IS_PLAYER_CONTROLLING, 0, &ok), c.expected)
            << "blocked " << c.blocked << " stop " << int(c.forceStop);
        EXPECT_TRUE(ok);
    }
}

TEST_F(VehicleValues, StagingHoldsShiftsAndOpensThePerfectLaunchWindow) {
    Fakes::PlayerEntity player(mLog, true, 0);
    FullCar car(mLog);
    Drive(player, car);
    car.mBox.mPotential = SHIFT_POTENTIAL_UP;
    EXPECT_EQ(Int(DAL_VEHICLE_SHIFTPOTENTIAL, 0), static_cast<int>(SHIFT_POTENTIAL_UP));
    EXPECT_EQ(Int(DAL_VEHICLE_IN_PERFECTLAUNCH_RANGE, 0), 0) << "not staging";
    car.mVehicle.mStaging = true;
    EXPECT_EQ(Int(DAL_VEHICLE_SHIFTPOTENTIAL, 0), 0);
    EXPECT_EQ(Int(DAL_VEHICLE_LASTSHIFTSTATUS, 0), 0);
    EXPECT_EQ(Int(DAL_VEHICLE_STAGING, 0), 1);
    struct Case {
        float rpm, low, range;
        int expected;
    } cases[] = {
        {3999.0f, 4000.0f, 500.0f, 0}, {4000.0f, 4000.0f, 500.0f, 1}, {4500.0f, 4000.0f, 500.0f, 1},
        {4501.0f, 4000.0f, 500.0f, 0}, {4200.0f, 4000.0f, 0.0f, 0},   {0.0f, 0.0f, 500.0f, 0},
    };
    for (const Case &c : cases) {
        car.mEngine.mRPM = c.rpm;
        car.mLaunch.mLow = c.low;
        car.mLaunch.mRange = c.range;
        bool ok = false;
        EXPECT_EQ(Int(DAL_VEHICLE_IN_PERFECTLAUNCH_RANGE, 0, &ok), c.expected) << c.rpm << " " << c.range;
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(Int(DAL_VEHICLE_CAR_ID_HASH, 0), static_cast<int>(0xCAFE0001u));
    EXPECT_EQ(Int(DAL_VEHICLE_STOCK_CAR_ID_HASH, 0), static_cast<int>(0xCAFE0002u));
    EXPECT_EQ(Float(FLT_WHEEL_ANGLE, 0), -0.25f);
    car.mVehicle.mAnimating = true;
    EXPECT_EQ(Float(FLT_WHEEL_ANGLE, 0), -99.0f) << "an animating car has no wheel angle";
}

TEST_F(VehicleValues, AnUnknownPlayerAnswersFalseAndFixedValuesAnswerWithoutOne) {
    Fakes::PlayerEntity player(mLog, true, 1);
    FullCar car(mLog);
    Drive(player, car);
    car.mVehicle.mSpeed = 10.0f;
    bool ok = true;
    EXPECT_EQ(Float(DAL_VEHICLE_SPEED_MPS, 0, &ok), -99.0f) << "settings index 0 is no one";
    EXPECT_FALSE(ok);
    EXPECT_EQ(Float(DAL_VEHICLE_SPEED_MPS, 1), 10.0f);
    EXPECT_EQ(Int(INT_IS_DRAG_STAGING, 0, &ok), 0);
    EXPECT_FALSE(ok);

    // No player at all: these still answer.
    struct Case {
        int id, setting, expected;
    } cases[] = {
        {INT_IS_MANUAL_TRANSMISSION, 0, 0},   {INT_IS_MANUAL_TRANSMISSION, 1, 1},
        {INT_IS_MANUAL_TRANSMISSION, 2, 1},   {INT_IS_MANUAL_TRANSMISSION, 3, 0},
        {INT_IS_SPEED_BREAKER_ENABLED, 0, 0}, {INT_IS_REVOLUTION_WHEEL_IN_RANGE, 0, 1},
        {INT_IS_SHARED_BLUEPRINT, 0, 0},      {INT_IS_NOS_ENABLED, 0, 1},
    };
    GRaceCustom *startup = GRaceDatabase::mObj ? GRaceDatabase::mObj->mStartupRace : nullptr;
    if (GRaceDatabase::mObj)
        GRaceDatabase::mObj->mStartupRace = nullptr;
    for (const Case &c : cases) {
        DALTest::SetInt(DAL_OPTIONS_TRANSMISSION, c.setting);
        EXPECT_EQ(Int(c.id, 7, &ok), c.expected) << c.id << " with " << c.setting;
        EXPECT_TRUE(ok) << c.id;
    }
    if (GRaceDatabase::mObj)
        GRaceDatabase::mObj->mStartupRace = startup;
    EXPECT_EQ(Int(INT_IS_REVOLUTION_WHEEL_VISIBLE, 1, &ok), -99) << "no settings";
    EXPECT_FALSE(ok);
    EXPECT_EQ(Int(DAL_VEHICLE_IS_HUD_VISIBLE, 1, &ok), 0) << "no display";
    EXPECT_TRUE(ok);

    // The interface changes nothing.
    EXPECT_FALSE(gTheDALManager.SetFloat(DAL_VEHICLE_SPEED_MPS, 5.0f, 1));
    EXPECT_FALSE(gTheDALManager.SetInt(DAL_VEHICLE_GEAR, 2, 1));
    EXPECT_FALSE(gTheDALManager.IncrementInt(DAL_VEHICLE_GEAR, 1, 1));
    EXPECT_FALSE(gTheDALManager.SetString(STR_CURRENT_PLAYER_CAR_NAME, "x", 1, 1));
    char name[16] = "keep";
    EXPECT_FALSE(gTheDALManager.GetString(STR_BLUEPRINT_GUID, name, sizeof name, 1));
    EXPECT_STREQ(name, "keep");
    EXPECT_EQ(Float(DAL_VEHICLE_SPEED_MPS, 1), 10.0f);
}

TEST_F(VehicleValues, TheDamageLevelIsTheOpponentRecordsSeverity) {
    Fakes::PlayerEntity player(mLog, true, 0);
    bool ok = true;
    EXPECT_EQ(Int(DAL_VEHICLE_DAMAGE_LEVEL, 0, &ok), -99);
    EXPECT_FALSE(ok) << "no car";
    TestCar car(mLog);
    Drive(player, car);
    GOpponentManager::Init();
    GOpponentManager::sOpponentManager->RemoveAllOpponents();
    EXPECT_EQ(Int(DAL_VEHICLE_DAMAGE_LEVEL, 0, &ok), -99) << "no record: untouched";
    EXPECT_TRUE(ok);
    GIOpponent *me = GOpponentManager::sOpponentManager->CreateLocalHuman("me", 100);
    dynamic_cast<GLocalHumanOpponent *>(me)->SetPlayer(&player.mPlayer);
    for (float level : {0.0f, EventKeys::kLevel1Damage, EventKeys::kTotalledDamage}) {
        me->SetDamageLevel(level);
        EXPECT_EQ(Int(DAL_VEHICLE_DAMAGE_LEVEL, 0), static_cast<int>(GIOpponent::GetDamageSeverity(level)))
            << level;
    }
    EXPECT_EQ(Int(DAL_VEHICLE_DAMAGE_LEVEL, 0), static_cast<int>(GIOpponent::kDamageSeverity_Totalled));
    GOpponentManager::sOpponentManager->RemoveAllOpponents();
}

TEST_F(VehicleValues, TheGeneratedTableServesEachIdentifierThroughItsKind) {
    // Every row answers only through its own kind: the others say false.
    Fakes::PlayerEntity player(mLog, true, 0);
    FullCar car(mLog);
    Drive(player, car);
    for (const DALVehicleRow &row : kDALVehicleRows) {
        float f = 0.0f;
        int i = 0;
        char s[8] = "";
        if (row.mKind != 0) {
            EXPECT_FALSE(gTheDALManager.GetFloat(row.mId, f, 0)) << row.mName;
        }
        if (row.mKind != 1) {
            EXPECT_FALSE(gTheDALManager.GetInt(row.mId, i, 0)) << row.mName;
        }
        if (row.mKind != 2) {
            EXPECT_FALSE(gTheDALManager.GetString(row.mId, s, sizeof s, 0)) << row.mName;
        }
    }
    EXPECT_EQ(sizeof(kDALVehicleRows) / sizeof(kDALVehicleRows[0]), 39u);
    EXPECT_EQ(kDALVehicleRows[0].mId, 2000);
    EXPECT_EQ(kDALVehicleRows[38].mId, 2038);
}

} // namespace
