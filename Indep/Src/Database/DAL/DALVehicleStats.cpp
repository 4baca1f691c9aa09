// The figures the car screens show: data sheets, the wind tunnel, the part
// list's differences, the three performance bars, a car's rating in a mode
// and the race display's nitrous gauge.

#include "Database/DAL/DALVehicleCommands.hpp"

#include <iterator>

#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bTempHeap.hpp"
#include "Physics/PerformanceMatching.hpp"
#include "World/RideInfo.hpp"

namespace DALVehicleCommands {
namespace {
#include "Database/DAL/DALVehicleStatsTables.inc"

using Physics::ePerformanceType;
namespace Up = Refactor::Physics::Upgrades;

// The wind tunnel's slider: the body sculpting's share of the ride.
constexpr Attrib::Key kTuningSliderClass = 0xC36CD979;
constexpr Attrib::Key kBodySculptSlider = 0xBBADA6D1;
constexpr float kMphToMps = 0.44703f;

// Gives null for a missing stable, an unknown handle and a record marked free alike, so callers
// need only one test.
FECarRecord *FindUsedCar(uint32_t handle) {
    FEPlayerCarDB *stable = GetCarStable();
    FECarRecord *car = stable ? stable->GetCarRecordByHandle(handle) : nullptr;
    return car && !car->IsFree() ? car : nullptr;
}

// Callers run this after the inner block that holds their pvehicle has closed. The instance is
// destroyed by then and no longer holds on to its collection; moving the call inside the block
// would collect while it is still in use.
void CollectGarbage() {
    if (Attrib::Database::sThis)
        Attrib::Database::Get().CollectGarbage();
}

// The car's physics in a run-time copy for the front end, the ride written in.
bool PhysicsForFE(uint32_t vehicleKey, const RideInfo &ride, Attrib::Gen::pvehicle &out) {
    // A key without a collection leaves the instance empty, and the caller gets false before
    // anything is written.
    out = Attrib::Gen::pvehicle(vehicleKey);
    if (!out.GetConstCollection())
        return false;
    // This has to come before WriteTo, so that the ride's parts land in the copy.
    out.Modify(Attrib::Instance::GUKeyInternal(Attrib::Gen::pvehicle::ClassKey(), "DynamicPhysicsForFE"), 0);
    return ride.WriteTo(out, true);
}

// BLUEPRINT_NUM is a count and not a type the physics can be measured in, so a mode that maps to
// it is measured as grip.
BluePrintType BlueprintOrGrip(RaceMode mode) {
    const BluePrintType type = GetBlueprintType(mode);
    return type == BLUEPRINT_NUM ? BLUEPRINT_GRIP : type;
}

// The result refers to a row of the table itself, so callers may keep its address.
const BarRow &MiddleBar(RaceMode mode) {
    for (const BarRow &row : kMiddleBars)
        if (row.mMode == mode)
            return row;
    // A mode without a row of its own, such as MODE_MAX may be, takes the last row. The table
    // therefore needs at least one row, and the order of its last entry matters.
    return kMiddleBars[std::size(kMiddleBars) - 1];
}

Attrib::Gen::vehicle ActivePhysics(const Attrib::Gen::pvehicle &pvehicle) {
    // Indexing ACTIVE is only valid when the list has entries; an empty list gives an instance
    // without a collection.
    if (pvehicle.Num_vehicle() == 0)
        return Attrib::Gen::vehicle(static_cast<const Attrib::Collection *>(nullptr));
    return Attrib::Gen::vehicle(pvehicle.vehicle(ACTIVE));
}
} // namespace

void SliderBar(float v, int &level, float &value) {
    // The cap of 0.99 keeps the level within 0-3: 0.99 * 4 is 3.96 and truncates to 3, while 1.0
    // would give a fifth level.
    v = v < 0.0f ? 0.0f : v > 0.99f ? 0.99f : v;
    level = static_cast<int>(v * 4.0f);
    // The remainder is in the bar's own units and stays below 0.25; it is not rescaled to 0..1.
    // For example 0.6 gives level 2 and value 0.1, while exactly 0.5 gives level 2 and a remainder
    // of 0, which is raised to 0.005.
    value = v - static_cast<float>(level) * 0.25f;
    if (value < 0.005f)
        value = 0.005f;
}

void GetCarStats::Execute() {
    const FECarRecord *car = FindUsedCar(fecarHandle);
    if (!car)
        return;
    {
        const bTempHeapObject<RideInfo> ride;
        if (!ride.get())
            return;
        // Only the car's type goes into the ride, and its customization record is not read, which
        // is what keeps the player's parts out of the figures.
        ride->Init(car->GetType(), CarRenderUsage_Player, 0, 0, 0, nullptr);
        Attrib::Gen::pvehicle pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        if (!PhysicsForFE(car->VehicleKey, *ride.get(), pvehicle))
            return;
        // Measured as grip whatever the car's mode is, so cars on the lot can be compared.
        const Physics::Info::CorrectedPerformance performance(pvehicle, BLUEPRINT_GRIP);
        // This points into the local performance object, so the figures have to be copied out
        // before the block ends.
        const float *stats = performance.absolutePerformanceStats.performanceTypeMap;
        horsepowerValue = stats[Physics::PERFORMANCE_SIMPLE_HORSEPOWER];
        horsepowerRPM = stats[Physics::PERFORMANCE_SIMPLE_HORSEPOWERRPM];
        torqueValue = stats[Physics::PERFORMANCE_SIMPLE_PEAKTORQUE];
        torqueRPM = stats[Physics::PERFORMANCE_SIMPLE_PEAKTORQUERPM];
        topSpeedMPH = stats[Physics::PERFORMANCE_SIMPLE_TOPSPEED];
        // Miles per hour to metres per second, then to kilometres per hour: 100 mph becomes 44.703
        // m/s and about 160.93 km/h.
        topSpeedKPH = topSpeedMPH * kMphToMps * 3.6f;
        time0to60 = stats[Physics::PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH];
        time0to100 = stats[Physics::PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH];
    }
    CollectGarbage();
}

void GetWindTunnelCarStats::Execute() {
    if (!rideInfo)
        return;
    {
        Attrib::Gen::pvehicle pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        if (!PhysicsForFE(vehicleKey, *rideInfo, pvehicle))
            return;
        const Physics::Info::CorrectedPerformance performance(pvehicle, BLUEPRINT_GRIP);
        float t = rideInfo->GetTuning(Attrib::RefSpec(kTuningSliderClass, kBodySculptSlider)).position;
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        const float *stats = performance.absolutePerformanceStats.performanceTypeMap;
        // Downforce and drag come from the slider alone, not from the physics. Downforce runs from
        // 0.2 to 0.9 and drag from 0.8 down to 0.3 as t goes from 0 to 1; at 0.5 both are 0.55.
        downforce = 0.7f * t + 0.2f;
        drag = 0.8f * (1.0f - t) + 0.3f * t;
        // Uses the relative level and not the absolute figure: level 0 reads 0.75 and level 1
        // reads 1.055.
        lateralGrip =
            performance.performanceLevels.performanceTypeMap[Physics::PERFORMANCE_SIMPLE_MAX_GS_60_MPH] *
                0.305f +
            0.75f;
        topSpeedKPH = stats[Physics::PERFORMANCE_SIMPLE_TOPSPEED] * 1609.34f * 0.001f;
        topSpeedMPH = stats[Physics::PERFORMANCE_SIMPLE_TOPSPEED];
        peakHP = stats[Physics::PERFORMANCE_SIMPLE_HORSEPOWER];
        braking60to0 = stats[Physics::PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH];
    }
    CollectGarbage();
}

void GetIngameNos::Execute() {
    ISimable *simable = mPlayer ? mPlayer->GetSimable() : nullptr;
    const IEngine *engine = simable ? simable->QueryInterface<IEngine>() : nullptr;
    if (!engine || !engine->HasNOS())
        return;
    mNumCharges = engine->GetNOSNumStages();
    // While the nitrous is engaged the gauge shows the capacity, otherwise the pressure.
    mPressure = engine->IsNOSEngaged() ? engine->GetNOSCapacity() : engine->GetNOSPressure();
    // The last charge counts as spent only once it is no longer engaged. With charges left the
    // flag is not written and keeps its initial false.
    if (mNumCharges == 0)
        mAllChargesDepleted = !engine->IsNOSEngaged();
}

void GetPartStats::Execute() {
    if (!mRideBefore || !mRideAfter)
        return;
    // Seeded with the wanted type at 0, so the lookup below reads 0 if the comparison leaves the
    // entry alone.
    Up::ComparisonMap gains{{mType, 0.0f}};
    Up::CompareRideInfos(*mRideBefore, *mRideAfter, gains);
    const double difference = gains[mType];
    int units = 0;
    // Units start at 0, so the non-metric label and format apply unless the option reads 1.
    gTheDALManager.GetInt(DAL_OPTIONS_SPEEDO_UNITS, units, -1, -1, -1);
    uint32_t format = 0;
    for (const PartStatsRow &row : kPartStats) {
        if (row.mType != mType)
            continue;
        HALHash = units == 1 ? row.mLabelMetric : row.mLabel;
        format = units == 1 ? row.mFormatMetric : row.mFormat;
        break;
    }
    // A localised format takes its one number through the typed formatter.
    if (format)
        FE::String::LocSNPrintf(ResultString, sizeof(ResultString), Localize::GetLocalizedString(format),
                                difference);
    else
        bSNPrintf(ResultString, sizeof(ResultString), "%$0.2f", difference);
}

// Without a car, a record or a valid blueprint number no ride is made, Prepare returns at once and
// Execute leaves the bars at 0.
GetSliderStats::GetSliderStats(FECarRecord *car, BLUEPRINT_NUMBER bp) {
    const FECustomizationRecord *record = car ? car->GetCustomizationRec() : nullptr;
    if (record && bp <= BLUEPRINT3) {
        mVehicleKey = car->VehicleKey;
        mRideInfo = new RideInfo();
        mCreatedRideInfo = true;
        mRideInfo->Init(record->mType, CarRenderUsage_Player, 0, 0, 0, nullptr);
        record->WriteRecordIntoRide(bp, mRideInfo);
        const BluePrintType type = car->GetMode();
        // The cast relies on the blueprint types from grip to speed challenge having the same
        // numbers as RaceMode; a type outside that range becomes MODE_MAX.
        mMode = type >= BLUEPRINT_GRIP && type <= BLUEPRINT_SPEED_CHALLENGE ? static_cast<RaceMode>(type)
                                                                            : MODE_MAX;
    }
    Prepare();
}

GetSliderStats::GetSliderStats(uint32_t handle, RaceMode mode) {
    if (const FECarRecord *car = FindUsedCar(handle)) {
        mRideInfo = new RideInfo();
        mCreatedRideInfo = true;
        mVehicleKey = car->VehicleKey;
        mMode = mode;
        // The ride is built from the first blueprint, while the bars are judged in the caller's
        // mode, which need not be the car's own.
        GetCarStable()->BuildRideForPlayer(handle, 0, mRideInfo, BLUEPRINT1);
    }
    Prepare();
}

// The ride stays the caller's and must outlive the command. Its parts at this moment set the
// reference, so parts changed afterwards show up in the next Execute.
GetSliderStats::GetSliderStats(RideInfo *ride, uint32_t vehicleKey, RaceMode mode)
    : mRideInfo(ride), mVehicleKey(vehicleKey), mMode(mode) {
    Prepare();
}

GetSliderStats::~GetSliderStats() {
    if (mCreatedRideInfo)
        delete mRideInfo;
}

void GetSliderStats::Prepare() {
    if (!mRideInfo)
        return;
    mBluePrintType = BlueprintOrGrip(mMode);
    {
        Attrib::Gen::pvehicle pvehicle(mVehicleKey);
        if (!pvehicle.GetConstCollection())
            return;
        // The reference is the car without its tuning, so tuning shows on the bars.
        mRideInfo->WriteTo(pvehicle, false);
        // Two references are kept: the corrected one supplies the stock and high-end limits of
        // each bar, the estimated one the baseline that Execute subtracts.
        mCorrectedPerformanceUntuned.Compute(pvehicle, mBluePrintType);
        mEstimatedPerformanceUntuned.SetBluePrintType(mBluePrintType);
        mEstimatedPerformanceUntuned.Fetch(ActivePhysics(pvehicle));
    }
    CollectGarbage();
}

void GetSliderStats::Execute() {
    if (!mRideInfo)
        return;
    // Must use the same blueprint type as the reference, or the difference below would compare
    // unlike figures.
    Physics::Info::Performance current(mBluePrintType);
    {
        Attrib::Gen::pvehicle pvehicle(mVehicleKey);
        if (!pvehicle.GetConstCollection())
            return;
        mRideInfo->WriteTo(pvehicle, true);
        current.Fetch(ActivePhysics(pvehicle));
    }
    CollectGarbage();
    Up::ComparisonMap modifiers;
    Up::GetPerformanceBarsModifiers(*mRideInfo, modifiers);
    // This order fixes what index 0, 1 and 2 mean in Levels, Values and Hashes; only the middle
    // bar depends on the mode.
    const BarRow *bars[3] = {&kPowerBar, &MiddleBar(mMode), &kAeroBar};
    for (int i = 0; i < 3; ++i) {
        const ePerformanceType t = bars[i]->mType;
        const float difference = current.performanceLevels.performanceTypeMap[t] -
                                 mEstimatedPerformanceUntuned.performanceLevels.performanceTypeMap[t];
        const float stock =
            mCorrectedPerformanceUntuned.stockMeasuredPerformance.performanceLevels.performanceTypeMap[t];
        const float high =
            mCorrectedPerformanceUntuned.highendMeasuredPerformance.performanceLevels.performanceTypeMap[t];
        const auto modifier = modifiers.find(t);
        const float m = modifier == modifiers.end() ? 0.0f : modifier->second;
        // The modifier places the bar between stock and high end, and the difference shifts it.
        // With stock 0.4, high 0.8, modifier 0.5 and difference 0.05 the sum is 0.65, so level 2
        // and value 0.15. A type without a modifier starts from stock.
        SliderBar(stock + (high - stock) * m + difference, Levels[i], Values[i]);
        Hashes[i] = bars[i]->mHash;
    }
}

GetVehiclePerformance::~GetVehiclePerformance() {
    if (mCreatedRide)
        delete mRide;
}

void GetVehiclePerformance::Execute() {
    if (!mPVehicle.GetConstCollection())
        return;
    {
        // The vehicle is measured as the caller passed it, so parts that should count have to be
        // written into it beforehand.
        const Physics::Info::CorrectedPerformance performance(mPVehicle, BlueprintOrGrip(mMode));
        const float *levels = performance.performanceLevels.performanceTypeMap;
        switch (mMode) {
        case MODE_DRIFT:
            Performance = levels[Physics::PERFORMANCE_COMPLEX_DRIFT];
            break;
        case MODE_DRAG:
            Performance = levels[Physics::PERFORMANCE_COMPLEX_DRAG];
            break;
        case MODE_SPEED:
            Performance = levels[Physics::PERFORMANCE_COMPLEX_SPEED_CHALLENGE];
            break;
        // MODE_GRIP and MODE_MAX both end here, in line with the grip fallback of BlueprintOrGrip.
        default:
            Performance = levels[Physics::PERFORMANCE_COMPLEX_GRIP];
            break;
        }
    }
    CollectGarbage();
}

} // namespace DALVehicleCommands
