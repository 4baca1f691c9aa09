// The car screens' figures on the sample disc's cars: the data sheet, the
// wind tunnel, the performance bars and a car's rating per mode against
// what carperf prints for the same cars, a part's difference in the part
// list, the bars' quarters, and the race display's nitrous gauge.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/PerformanceMatching.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Support/LanguageSupport.hpp"
#include "World/CarPart.hpp"
#include "World/RideInfo.hpp"
#include "tests/Frontend/SampleDatabase.hpp"

namespace {

using namespace DALVehicleCommands;
using Attrib::StringToKey;
namespace Up = Refactor::Physics::Upgrades;

// One carperf row per car: column name -> value (of two columns of one
// name, the later: the complex type).
using CarperfRows = std::map<std::string, std::map<std::string, double>>;

CarperfRows RunCarperf(const std::vector<std::string> &cars) {
    CarperfRows rows;
    const char *build = std::getenv("TW_BUILD_DIR");
    const char *source = std::getenv("TW_SOURCE_DIR");
    if (!build || !source) {
        ADD_FAILURE() << "TW_BUILD_DIR and TW_SOURCE_DIR must be set";
        return rows;
    }
    std::string command =
        std::string("'") + build + "/carperf' '" + source + "/data/GLOBAL/ATTRIBUTES.vaults'";
    for (const std::string &car : cars)
        command += " " + car;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return rows;
    }
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    std::istringstream lines(out);
    std::string header, line, cell;
    std::getline(lines, header);
    std::vector<std::string> names;
    for (std::istringstream h(header); std::getline(h, cell, ',');)
        names.push_back(cell);
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string label;
        std::getline(cells, label, ',');
        for (size_t i = 1; i < names.size() && std::getline(cells, cell, ','); ++i)
            rows[label][names[i]] = std::strtod(cell.c_str(), nullptr);
    }
    return rows;
}

// carperf prints six significant digits.
void ExpectClose(double actual, double printed, const std::string &what) {
    EXPECT_NEAR(actual, printed, std::fabs(printed) * 1e-5 + 1e-6) << what;
}

const char *const kModeNames[4] = {"grip", "drift", "drag", "speed_challenge"};

class VehicleStats : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDb.Load());
        Physics::Info::Init();
        UserProfile &profile = DALTest::EnsureProfile();
        mStable = &profile.GetCarStable();
        mStable->Default();
    }
    void TearDown() override {
        if (mStable)
            mStable->DeleteAllCars();
    }
    uint32_t Stock(const char *name) const {
        const FECarRecord *car = mStable->GetStockCarRecord(StringToKey(name));
        return car ? car->Handle : 0xFFFFFFFF;
    }
    template <class C> static void Run(C &command) { gTheDALManager.HandleCommand(&command, -1); }
    // The sample part pack's engine, tyres or turbo kit at a kit number.
    static void Install(RideInfo &ride, int slot, const char *part, uint16_t kit) {
        DBCarPart p{};
        p.isValid = 1;
        p.kitNum = kit;
        p.partAttributes.set(const_cast<Attrib::Collection *>(
            Attrib::FindCollection(StringToKey("car_part"), StringToKey(part))));
        ride.SetCarPart(slot, &p);
    }

    // The car's performance with a ride written in, with or without its tuning.
    static Physics::Info::Performance Written(const RideInfo &ride, const char *car, BluePrintType blueprint,
                                              bool tuned) {
        Physics::Info::Performance performance(blueprint);
        Attrib::Gen::pvehicle pvehicle(StringToKey(car));
        EXPECT_TRUE(ride.WriteTo(pvehicle, tuned)) << car;
        EXPECT_TRUE(performance.Fetch(Attrib::Gen::vehicle(pvehicle.vehicle(ACTIVE)))) << car;
        return performance;
    }
    static constexpr Physics::ePerformanceType kMiddleTypes[4] = {
        Physics::PERFORMANCE_COMPLEX_HANDLING, Physics::PERFORMANCE_COMPLEX_CONTROL,
        Physics::PERFORMANCE_COMPLEX_TRACTION, Physics::PERFORMANCE_COMPLEX_STABILITY};

    SampleDatabase mDb;
    FEPlayerCarDB *mStable = nullptr;
};

// The data sheet, the wind tunnel, the bars and the per-mode rating of each
// sample car as it comes are the figures and levels carperf prints.
TEST_F(VehicleStats, TheSampleCarsFiguresAreCarperfs) {
    CarperfRows printed = RunCarperf({"vantor", "kestrel"});
    ASSERT_EQ(printed.size(), 2u);
    for (const char *name : {"vantor", "kestrel"}) {
        SCOPED_TRACE(name);
        auto &row = printed[name];
        const uint32_t handle = Stock(name);
        ASSERT_NE(handle, 0xFFFFFFFFu);
        // The sheet is the car's corrected grip figures (the reference
        // cars' measured values put in) with a ride of no parts written in,
        // which carperf does not print; its levels carperf does.
        RideInfo plain;
        plain.Init(mStable->GetCarRecordByHandle(handle)->GetType(), CarRenderUsage_Player, 0, 0, 0, nullptr);
        Attrib::Gen::pvehicle asItComes(StringToKey(name));
        ASSERT_TRUE(plain.WriteTo(asItComes, true));
        const Physics::Info::CorrectedPerformance stored(asItComes, BLUEPRINT_GRIP);
        const float *figure = stored.absolutePerformanceStats.performanceTypeMap;
        GetCarStats sheet(handle);
        Run(sheet);
        EXPECT_EQ(sheet.horsepowerValue, figure[Physics::PERFORMANCE_SIMPLE_HORSEPOWER]);
        EXPECT_EQ(sheet.horsepowerRPM, figure[Physics::PERFORMANCE_SIMPLE_HORSEPOWERRPM]);
        EXPECT_EQ(sheet.torqueValue, figure[Physics::PERFORMANCE_SIMPLE_PEAKTORQUE]);
        EXPECT_EQ(sheet.torqueRPM, figure[Physics::PERFORMANCE_SIMPLE_PEAKTORQUERPM]);
        EXPECT_EQ(sheet.topSpeedMPH, figure[Physics::PERFORMANCE_SIMPLE_TOPSPEED]);
        EXPECT_FLOAT_EQ(sheet.topSpeedKPH, sheet.topSpeedMPH * 0.44703f * 3.6f);
        EXPECT_EQ(sheet.time0to60, figure[Physics::PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH]);
        EXPECT_EQ(sheet.time0to100, figure[Physics::PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH]);
        EXPECT_GT(sheet.horsepowerValue, 0.0f);
        EXPECT_GT(sheet.time0to60, 0.0f);

        // The wind tunnel of the car without body sculpting.
        RideInfo ride;
        ride.Init(mStable->GetCarRecordByHandle(handle)->GetType(), CarRenderUsage_Player, 0, 0, 0, nullptr);
        GetWindTunnelCarStats tunnel(&ride, StringToKey(name));
        Run(tunnel);
        EXPECT_FLOAT_EQ(tunnel.downforce, 0.2f);
        EXPECT_FLOAT_EQ(tunnel.drag, 0.8f);
        EXPECT_EQ(tunnel.engine, 0.0f);
        EXPECT_EQ(tunnel.brakes, 0.0f);
        EXPECT_EQ(tunnel.topSpeedMPH, sheet.topSpeedMPH);
        EXPECT_FLOAT_EQ(tunnel.topSpeedKPH, sheet.topSpeedMPH * 1.60934f);
        EXPECT_EQ(tunnel.peakHP, sheet.horsepowerValue);
        EXPECT_EQ(tunnel.braking60to0, figure[Physics::PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH]);
        ExpectClose(tunnel.lateralGrip, row["grip:MAX_GS_60_MPH"] * 0.305 + 0.75, "lateral grip");

        for (int m = MODE_GRIP; m <= MODE_SPEED; ++m) {
            const RaceMode mode = static_cast<RaceMode>(m);
            const std::string bp = std::string(kModeNames[m]) + ":";
            SCOPED_TRACE(bp);
            GetVehiclePerformance rating(nullptr, Attrib::Gen::pvehicle(StringToKey(name)), mode);
            Run(rating);
            const char *overall[4] = {"GRIP", "DRIFT", "DRAG", "SPEED_CHALLENGE"};
            ExpectClose(rating.Performance, row[bp + overall[m]], "rating");

            GetSliderStats bars(handle, mode);
            Run(bars);
            const char *middle[4] = {"HANDLING", "CONTROL", "TRACTION", "STABILITY"};
            const std::string types[3] = {"POWER", middle[m], "AERO"};
            const Physics::ePerformanceType typeIds[3] = {Physics::PERFORMANCE_COMPLEX_POWER, kMiddleTypes[m],
                                                          Physics::PERFORMANCE_COMPLEX_AERO};
            const uint32_t middleHash[4] = {0xBDD79F54, 0xD4D2A8B9, 0xE6EFE83C, 0x25D97F0D};
            const uint32_t hashes[3] = {0x4F6559A5, middleHash[m], 0x75DD0DE2};
            // A bar is the car's level plus what the ride's tuning adds to
            // the car without it (a torque curve takes the shear slider's
            // ramp even at its centre).
            RideInfo itsRide;
            mStable->BuildRideForPlayer(handle, 0, &itsRide, BLUEPRINT1);
            const BluePrintType blueprint = static_cast<BluePrintType>(m);
            const Physics::Info::Performance tuned = Written(itsRide, name, blueprint, true);
            const Physics::Info::Performance untuned = Written(itsRide, name, blueprint, false);
            for (int i = 0; i < 3; ++i) {
                const float byTuning = tuned.performanceLevels.performanceTypeMap[typeIds[i]] -
                                       untuned.performanceLevels.performanceTypeMap[typeIds[i]];
                int level = -1;
                float value = -1.0f;
                SliderBar(static_cast<float>(row[bp + types[i]]) + byTuning, level, value);
                EXPECT_EQ(bars.Levels[i], level) << types[i];
                EXPECT_NEAR(bars.Values[i], value, 1e-5) << types[i];
                EXPECT_EQ(bars.Hashes[i], hashes[i]) << types[i];
            }
        }
    }
}

TEST_F(VehicleStats, ABarIsAQuarterAndHowFarIntoIt) {
    const struct {
        float v;
        int level;
        float value;
    } cases[] = {{0.6f, 2, 0.1f},    {0.99f, 3, 0.24f},  {1.7f, 3, 0.24f}, {0.0f, 0, 0.005f},
                 {-0.4f, 0, 0.005f}, {0.25f, 1, 0.005f}, {0.3f, 1, 0.05f}};
    for (const auto &c : cases) {
        int level = -1;
        float value = -1.0f;
        SliderBar(c.v, level, value);
        EXPECT_EQ(level, c.level) << c.v;
        EXPECT_NEAR(value, c.value, 1e-6) << c.v;
    }
}

// The customisation screen keeps the command while parts are previewed:
// each Execute follows the ride as it stands, against the untuned reference
// made once.
TEST_F(VehicleStats, TheBarsFollowAPreviewedPartAndComeBack) {
    const uint32_t handle = Stock("vantor");
    RideInfo ride;
    mStable->BuildRideForPlayer(handle, 0, &ride, BLUEPRINT1);
    GetSliderStats bars(&ride, StringToKey("vantor"), MODE_DRAG);
    EXPECT_FALSE(bars.mCreatedRideInfo);
    Run(bars);
    auto total = [&](int i) { return bars.Levels[i] * 0.25f + bars.Values[i]; };
    const float power = total(0), traction = total(1), aero = total(2);
    EXPECT_EQ(bars.Hashes[1], 0xE6EFE83Cu) << "drag shows traction";
    Install(ride, CARSLOTID_ENGINE_PACKAGE, "engine", 2);
    Run(bars);
    EXPECT_GT(total(0), power) << "the engine kit raises the power bar";
    EXPECT_EQ(total(2), aero) << "and leaves the aero bar";
    Up::ComparisonMap modifiers;
    Refactor::Physics::Upgrades::GetPerformanceBarsModifiers(ride, modifiers);
    EXPECT_GT(modifiers[Physics::PERFORMANCE_COMPLEX_POWER], 0.0f);
    ride.SetCarPart(CARSLOTID_ENGINE_PACKAGE, nullptr);
    Run(bars);
    EXPECT_EQ(total(0), power);
    EXPECT_EQ(total(1), traction);
}

// Tuning moves the bars: the reference is the car without its tuning, so
// a slider's position shows whether the command was made before or after
// the slider moved, and the centre gives back the bars it started with.
TEST_F(VehicleStats, ATuningSliderMovesTheBarsFromTheUntunedCar) {
    const uint32_t handle = Stock("vantor");
    RideInfo ride;
    mStable->BuildRideForPlayer(handle, 0, &ride, BLUEPRINT1);
    // The top engine stage unlocks the torque shear.
    Install(ride, CARSLOTID_ENGINE_PACKAGE, "engine", 2);
    const Attrib::RefSpec shear(StringToKey("physics_special_slider"), StringToKey("torque_shear"));
    const struct {
        RaceMode mode;
        Attrib::RefSpec slider;
        float position;
    } cases[] = {{MODE_GRIP, shear, 1.0f},
                 {MODE_GRIP, shear, 0.3f},
                 {MODE_DRIFT, shear, 0.5f},
                 {MODE_DRAG, shear, 1.0f},
                 {MODE_SPEED, shear, 0.5f}};
    auto totals = [](const GetSliderStats &bars) {
        std::vector<float> t;
        for (int i = 0; i < 3; ++i)
            t.push_back(bars.Levels[i] * 0.25f + bars.Values[i]);
        return t;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " slider " << std::hex
                                        << c.slider.GetCollectionKey() << std::dec << " at " << c.position);
        ride.SetTuning(c.slider, 0.0f);
        GetSliderStats centred(&ride, StringToKey("vantor"), c.mode);
        Run(centred);
        const std::vector<float> before = totals(centred);
        ride.SetTuning(c.slider, c.position);
        GetSliderStats moved(&ride, StringToKey("vantor"), c.mode);
        Run(moved);
        EXPECT_NE(totals(moved), before) << "the slider moved no bar";
        // Made before the move and run after it: the same figures.
        Run(centred);
        EXPECT_EQ(totals(centred), totals(moved));
        ride.SetTuning(c.slider, 0.0f);
        GetSliderStats back(&ride, StringToKey("vantor"), c.mode);
        Run(back);
        EXPECT_EQ(totals(back), before);
    }
}

TEST_F(VehicleStats, WithoutACarOrRecordNothingIsWritten) {
    GetCarStats sheet(0xDEADBEEF);
    Run(sheet);
    EXPECT_EQ(sheet.horsepowerValue, 0.0f);
    EXPECT_EQ(sheet.topSpeedMPH, 0.0f);

    // A stock car has no customisation record; blueprint 3 does not exist.
    FECarRecord *stock = mStable->GetCarRecordByHandle(Stock("vantor"));
    CreateCustomizableCar buy(stock->Handle, MODE_DRIFT);
    Run(buy);
    FECarRecord *owned = mStable->GetCarRecordByHandle(buy.newCar);
    ASSERT_NE(owned, nullptr);
    struct {
        FECarRecord *car;
        BLUEPRINT_NUMBER bp;
    } refused[] = {{nullptr, BLUEPRINT1}, {stock, BLUEPRINT1}, {owned, BLUEPRINT_MAX}};
    for (const auto &r : refused) {
        GetSliderStats bars(r.car, r.bp);
        Run(bars);
        EXPECT_EQ(bars.mRideInfo, nullptr);
        EXPECT_EQ(bars.mVehicleKey, 0u);
        EXPECT_EQ(bars.mMode, MODE_MAX);
        EXPECT_EQ(bars.Hashes[0], 0u);
        EXPECT_EQ(bars.Levels[0], 0);
    }
    GetSliderStats none(0xDEADBEEF, MODE_GRIP);
    Run(none);
    EXPECT_EQ(none.mRideInfo, nullptr);
    EXPECT_EQ(none.Hashes[0], 0u);

    // The owned car's blueprint in its own mode.
    GetSliderStats mine(owned, BLUEPRINT1);
    EXPECT_TRUE(mine.mCreatedRideInfo);
    EXPECT_EQ(mine.mMode, MODE_DRIFT);
    EXPECT_EQ(mine.mBluePrintType, BLUEPRINT_DRIFT);
    Run(mine);
    EXPECT_EQ(mine.Hashes[1], 0xD4D2A8B9u) << "drift shows control";

    // A mode outside the four is rated as grip, never as a fifth blueprint.
    GetVehiclePerformance grip(nullptr, Attrib::Gen::pvehicle(StringToKey("vantor")), MODE_GRIP),
        other(nullptr, Attrib::Gen::pvehicle(StringToKey("vantor")), MODE_MAX);
    Run(grip);
    Run(other);
    EXPECT_GT(grip.Performance, 0.0f);
    EXPECT_EQ(other.Performance, grip.Performance);

    GetWindTunnelCarStats tunnel(nullptr, StringToKey("vantor"));
    Run(tunnel);
    EXPECT_EQ(tunnel.downforce, 0.0f);
    RideInfo ride;
    GetWindTunnelCarStats unknown(&ride, StringToKey("no_such_car"));
    Run(unknown);
    EXPECT_EQ(unknown.drag, 0.0f);
}

// The part list's difference: the label by unit, a localised format given
// its number through the typed formatter, else the grouping formatter.
TEST_F(VehicleStats, APartsDifferenceIsLabelledAndPrintedByType) {
    DALTest::EnsureOptions();
    TestSupport::LanguageTable texts({{0x449D8226, "{0:f.1} ft"}, {0xEE93A843, "{0:f.1} m"}});
    RideInfo plain, engine;
    plain.Init(mStable->GetCarRecordByHandle(Stock("vantor"))->GetType(), CarRenderUsage_Player, 0, 0, 0,
               nullptr);
    engine = plain;
    Install(engine, CARSLOTID_ENGINE_PACKAGE, "engine", 2);
    auto gain = [&](Physics::ePerformanceType type) {
        Up::ComparisonMap map{{type, 0.0f}};
        Refactor::Physics::Upgrades::CompareRideInfos(engine, plain, map);
        return map[type];
    };
    int saved = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_SPEEDO_UNITS, saved, -1, -1, -1);

    // Type 5 has no row: the label stays, the number is grouped.
    GetPartStats braking(&engine, &plain, Physics::PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH);
    braking.HALHash = 0x12345678;
    Run(braking);
    EXPECT_EQ(braking.HALHash, 0x12345678u);
    char expected[60];
    bSNPrintf(expected, sizeof(expected), "%$0.2f",
              static_cast<double>(gain(Physics::PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH)));
    EXPECT_STREQ(braking.ResultString, expected);

    GetPartStats power(&engine, &plain, Physics::PERFORMANCE_SIMPLE_HORSEPOWER);
    Run(power);
    EXPECT_EQ(power.HALHash, 0xDB1BC1F5u);
    const float hp = gain(Physics::PERFORMANCE_SIMPLE_HORSEPOWER);
    ASSERT_GT(hp, 50.0f);
    bSNPrintf(expected, sizeof(expected), "%.2f", static_cast<double>(hp));
    EXPECT_STREQ(power.ResultString, expected);

    // Type 6 by unit: its label and format both follow the option.
    const float d = gain(static_cast<Physics::ePerformanceType>(6));
    for (int units : {0, 1}) {
        gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, units, -1, -1, -1);
        GetPartStats part(&engine, &plain, static_cast<Physics::ePerformanceType>(6));
        Run(part);
        EXPECT_EQ(part.HALHash, units == 1 ? 0x9206F7EEu : 0x58887E72u) << units;
        bSNPrintf(expected, sizeof(expected), units == 1 ? "%.1f m" : "%.1f ft", static_cast<double>(d));
        EXPECT_STREQ(part.ResultString, expected) << units;
    }
    gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, saved, -1, -1, -1);

    GetPartStats refused(nullptr, &plain, Physics::PERFORMANCE_SIMPLE_HORSEPOWER);
    Run(refused);
    EXPECT_EQ(refused.HALHash, 0u);
    EXPECT_STREQ(refused.ResultString, "");
}

TEST_F(VehicleStats, TheNitrousGaugeReadsThePlayersEngine) {
    Fakes::Log log;
    Fakes::Car car(log);
    Fakes::Player player(&car, log, true, 0);
    const struct {
        bool hasNOS, engaged;
        int stages;
        float capacity;
        int charges;
        float pressure;
        bool depleted;
    } cases[] = {
        {true, true, 2, 0.7f, 2, 0.7f, false},  // engaged: the capacity
        {true, false, 2, 0.7f, 2, 0.0f, false}, // else the pressure
        {true, false, 0, 0.7f, 0, 0.0f, true},  // no charge left, not engaged
        {true, true, 0, 0.4f, 0, 0.4f, false},  // the last charge still burning
    };
    player.mSimable = &car.mSimable;
    for (const auto &c : cases) {
        car.mEngine.mHasNOS = c.hasNOS;
        car.mEngine.mNOSEngaged = c.engaged;
        car.mEngine.mNOSStages = c.stages;
        car.mEngine.mNOS = c.capacity;
        GetIngameNos gauge(&player);
        Run(gauge);
        EXPECT_EQ(gauge.mNumCharges, c.charges);
        EXPECT_FLOAT_EQ(gauge.mPressure, c.pressure);
        EXPECT_EQ(gauge.mAllChargesDepleted, c.depleted);
    }
    // No nitrous, no car or no player: nothing written.
    car.mEngine.mHasNOS = false;
    car.mEngine.mNOSStages = 3;
    GetIngameNos without(&player);
    without.mNumCharges = -1;
    Run(without);
    EXPECT_EQ(without.mNumCharges, -1);
    player.mSimable = nullptr;
    car.mEngine.mHasNOS = true;
    GetIngameNos noCar(&player);
    noCar.mNumCharges = -1;
    Run(noCar);
    EXPECT_EQ(noCar.mNumCharges, -1);
    GetIngameNos noPlayer(nullptr);
    Run(noPlayer);
    EXPECT_EQ(noPlayer.mNumCharges, 0);
}

} // namespace
