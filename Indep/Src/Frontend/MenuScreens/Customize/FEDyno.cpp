/*
 * Fills the dyno's rows from two sources: figures computed at once from the performance model, and
 * figures measured by a simulated run in the garage. Setup fills the ratings widget, subscribes to
 * the results message and calls LoadSimCar, which builds the tuned physics, starts the run through
 * the global Tweak_ switches and writes the first set of rows through SetupDynoStats. When the
 * results arrive, HandleDynoResults overwrites the measured rows and ends full-speed mode. Both
 * passes choose rows by race mode and must agree on row numbers. The destructor undoes the
 * subscription, the loaded car and the switches.
 */
#include "Frontend/MenuScreens/Customize/FEDyno.hpp"

#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Generated/Messages/MDynoResults.hpp"
#include "Misc/MainLoop.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bTempHeap.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/behaviors/Dynometer.hpp"
#include "World/RideInfo.hpp"

#include <cstdio>

namespace {

using DALVehicleCommands::MODE_DRAG;
using DALVehicleCommands::MODE_DRIFT;
using DALVehicleCommands::MODE_GRIP;
using DALVehicleCommands::MODE_MAX;
using DALVehicleCommands::MODE_SPEED;

// One line of the row tables included below, so it has to be declared before them. Row counts from
// 0; rows 0 to 4 are the same in every mode, while later ones are picked by Mode. Each row carries
// a label and a format per unit system, and the value passed in has to be converted to match.
struct DynoRow {
    int Mode;
    int Row;
    unsigned LabelMetric, LabelImperial;
    unsigned FormatMetric, FormatImperial;
};

#include "Frontend/MenuScreens/Customize/FEDynoRows.inc"

constexpr float kMphToKph = 1.60931f;
constexpr float kMetresToFeet = 3.2808f;
constexpr float kKilogramsToPounds = 2.2046f;
constexpr float kPoundsToKilograms = 0.45359f;
constexpr float kPoundFeetToNewtonMetres = 1.3558f;

// Does nothing without an interface or a package name, so callers need not check either.
void Message(const char *package, const char *name) {
    if (cFEng::mInstance && package)
        cFEng::mInstance->QueuePackageMessage(bStringHash(name), package, nullptr);
}

// Turns a missing string into an empty one, so the print functions are never handed a null
// pointer.
const char *Localised(unsigned hash) {
    const char *text = Localize::GetLocalizedString(hash);
    return text ? text : "";
}

} // namespace

FEDyno::FEDyno(ScreenConstructorData *data) : MenuScreen(data), mWidget(PackageFilename, 3, 0.0f, 0.25f) {
    sInstance = this;
}

FEDyno::~FEDyno() {
    // The handler holds a raw pointer to this screen, so it goes first: no result may be delivered
    // to a screen that is being destroyed.
    if (mHasHandler)
        Zodeze::Handler::Destroy(mDynoResultsHandler);
    mHasHandler = false;
    if (sInstance == this)
        sInstance = nullptr;
    // The package goes with the screen: no message is queued to it.
    if (FeGarageMain::spInstance && mSimCarLoaded)
        FeGarageMain::spInstance->UnloadSimCar();
    mSimCarLoaded = false;
    // These switches are globals that outlive the screen; left set, they would keep the dyno run
    // going after it has closed.
    Tweak_RunDyno = 0;
    Tweak_FullSpeedMode = 0;
    Tweak_DisplayFrameInFullSpeedMode = 0;
    Tweak_DynoOptimization = kIdleOptimization;
}

// With no car being tuned the screen falls back to grip.
int FEDyno::Mode() const {
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    return car ? static_cast<int>(car->GetMode()) : MODE_GRIP;
}

bool FEDyno::IsMetric() const {
    // Starts at 0 so that a read which stores nothing leaves the display in imperial units.
    int units = 0;
    gTheDALManager.GetInt(INT_DISTANCE_UNITS, units);
    return units == 1;
}

void FEDyno::Setup(DALVehicleCommands::CarInfo car) {
    mWidget.Setup(car);
    if (bTempHeapObject<RideInfo> ride; ride.get()) {
        gCarCustomizeManager.CreateShoppingCartRideInfo(ride.get());
        const unsigned key = gCarCustomizeManager.ThePVehicle.GetCollection();
        DALVehicleCommands::GetSliderStats stats(ride.get(), key, car.mode);
        // The command fills in its own object, so Hashes, Levels and Values are only read after it
        // has been handled.
        gTheDALManager.HandleCommand(&stats, -1);
        for (unsigned i = 0; i < 3; ++i)
            mWidget.SetValue(i, stats.Hashes[i], static_cast<unsigned>(stats.Levels[i]), stats.Values[i],
                             0.0f);
        DALVehicleCommands::GetTierForCustomizableCar tier(ride.get(), key, car.mode);
        gTheDALManager.HandleCommand(&tier, -1);
        mWidget.SetTier(tier.mTier);
    }
    // Setup may run again on the same screen; the flag keeps it from subscribing twice, which
    // would leave the first handle lost and undestroyed.
    if (!mHasHandler) {
        mDynoResultsHandler =
            Zodeze::Handler::MemberHandler<MDynoResults, FEDyno>(this, &FEDyno::HandleDynoResults)
                ._AddToPort("yo");
        mHasHandler = true;
    }
    // Comes after the subscription, so the handler is in place before the run is switched on.
    LoadSimCar();
}

void FEDyno::LoadSimCar() {
    Message(PackageFilename, "LOADING");
    mPVehicle = Attrib::Gen::pvehicle(gCarCustomizeManager.ThePVehicle.GetCollection());
    bTempHeapObject<RideInfo> ride;
    FECarRecord *car = gCarCustomizeManager.TuningCar;
    // The temporary ride can fail to allocate. The figures are then computed from the car's
    // unmodified attributes, and no simulated car is loaded.
    if (ride.get()) {
        if (car)
            ride->Init(car->GetType(), CarRenderUsage_Player, 0, 0, 0, nullptr);
        gCarCustomizeManager.CreateShoppingCartRideInfo(ride.get());
        if (mPVehicle.GetConstCollection()) {
            // Modify gives this screen its own changeable version of the attributes, and the
            // cart's parts are then written into it. Both must precede Compute and the garage's
            // LoadSimCar below, or the figures and the run would describe the car without the
            // cart's parts.
            mPVehicle.Modify(
                Attrib::Instance::GUKeyInternal(Attrib::Gen::pvehicle::ClassKey(), "DynamicPhysicsForDyno"),
                0);
            ride->WriteTo(mPVehicle, true);
        }
    }
    const BluePrintType type = static_cast<BluePrintType>(Mode());
    if (mPVehicle.GetConstCollection())
        mPerformance.Compute(mPVehicle, type);
    if (FeGarageMain::spInstance && mPVehicle.GetConstCollection() && ride.get()) {
        FeGarageMain::spInstance->LoadSimCar(mPVehicle, ride.get(), nullptr);
        mSimCarLoaded = true;
    }
    // The run is tuned for the car's race mode; the destructor puts back kIdleOptimization.
    Tweak_DynoOptimization = type;
    Tweak_DisplayFrameInFullSpeedMode = 1;
    Tweak_RunDyno = 1;
    Tweak_FullSpeedMode = 1;
    SetupDynoStats();
}

void FEDyno::UnloadSimCar() {
    Message(PackageFilename, "LOADING_DONE");
    // The flag pairs each unload with an earlier load, so calling this twice, or before any load,
    // unloads nothing.
    if (FeGarageMain::spInstance && mSimCarLoaded)
        FeGarageMain::spInstance->UnloadSimCar();
    mSimCarLoaded = false;
}

void FEDyno::SetRowText(int row, unsigned labelHash, const char *text) {
    if (row < 0 || row >= kNumRows || !PackageFilename)
        return;
    // Rows count from 0 but the package's objects from 1: row 0 writes HEADER_DATA_1 and DATA_1.
    FE::String::SetLanguageHash(PackageFilename, FE::String::HashString("HEADER_DATA_%d", row + 1),
                                labelHash);
    if (FEObject *data = FE::Object::FindObject(PackageFilename, FE::String::HashString("DATA_%d", row + 1)))
        FE::String::PrintfText(data, text);
}

template <class... Args>
void FEDyno::SetStat(int row, unsigned labelHash, unsigned formatHash, Args... values) {
    char text[128];
    FE::String::LocSNPrintf(text, sizeof text, Localised(formatHash), values...);
    SetRowText(row, labelHash, text);
}

void FEDyno::SetupDynoStats() {
    using namespace Physics;
    const bool metric = IsMetric();
    const float *abs = mPerformance.absolutePerformanceStats.performanceTypeMap;
    const float *level = mPerformance.performanceLevels.performanceTypeMap;
    // Mass and red line stay 0 when the car has no physics record, and the rows still print.
    float mass = 0.0f, redLine = 0.0f;
    if (mPVehicle.GetConstCollection() && mPVehicle.Num_vehicle() > 0) {
        const Attrib::Gen::vehicle physics(mPVehicle.vehicle(0));
        physics.MASS(mass);
        physics.RED_LINE(redLine);
    }
    auto label = [metric](const DynoRow &r) { return metric ? r.LabelMetric : r.LabelImperial; };
    auto format = [metric](const DynoRow &r) { return metric ? r.FormatMetric : r.FormatImperial; };
    for (const DynoRow &r : kDynoFixedRows) {
        switch (r.Row) {
        case 0:
            SetStat(r.Row, label(r), format(r), abs[PERFORMANCE_SIMPLE_HORSEPOWER],
                    abs[PERFORMANCE_SIMPLE_HORSEPOWERRPM]);
            break;
        case 1:
            // The model's torque is in pound-feet, so only metric converts: 300 becomes about
            // 406.7 newton metres. Mass below goes the other way, being held in kilograms: 1000
            // becomes 2204.6 pounds.
            SetStat(r.Row, label(r), format(r),
                    abs[PERFORMANCE_SIMPLE_PEAKTORQUE] * (metric ? kPoundFeetToNewtonMetres : 1.0f),
                    abs[PERFORMANCE_SIMPLE_PEAKTORQUERPM]);
            break;
        case 2:
            SetStat(r.Row, label(r), format(r), mass * (metric ? 1.0f : kKilogramsToPounds));
            break;
        case 3:
            SetStat(r.Row, label(r), format(r),
                    abs[PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO] * (metric ? kPoundsToKilograms : 1.0f));
            break;
        default:
            SetStat(r.Row, label(r), format(r), redLine);
            break;
        }
    }
    const int mode = Mode();
    // Any mode other than drift, drag or speed shows the grip rows, so the table lookup always has
    // a mode to match. HandleDynoResults makes the same choice.
    const int shown = mode == MODE_DRIFT || mode == MODE_DRAG || mode == MODE_SPEED ? mode : MODE_GRIP;
    int rows = static_cast<int>(std::size(kDynoFixedRows));
    for (const DynoRow &r : kDynoModeRows) {
        if (r.Mode != shown)
            continue;
        // Rows awaiting a measurement take a format without values. The test comes first so that
        // they never reach the cornering formulas below.
        if (r.FormatMetric == kPlaceholderFormat)
            SetStat(r.Row, label(r), format(r));
        else if (shown == MODE_GRIP)
            SetStat(r.Row, label(r), format(r), level[PERFORMANCE_SIMPLE_MAX_GS_60_MPH] * 0.305f + 0.75f);
        else if (r.Row == 5)
            SetStat(r.Row, label(r), format(r), level[PERFORMANCE_SIMPLE_MAX_GS_60_MPH] * 0.305f + 0.75f,
                    metric ? 100 : 60);
        else
            SetStat(r.Row, label(r), format(r), level[PERFORMANCE_SIMPLE_MAX_GS_100_MPH] * 0.3f + 0.85f,
                    metric ? 160 : 100);
        // Keeps the last match, not the highest, so a mode's rows must be listed in ascending
        // order.
        rows = r.Row + 1;
    }
    mRowsWritten = rows;
    if (cFEng::mInstance && PackageFilename)
        cFEng::mInstance->QueuePackageMessage(FE::String::HashString("SET_%d", rows - 2), PackageFilename,
                                              nullptr);
    // Hides what the mode leaves unused. If its last row is 7, rows is 8, the message sent is
    // SET_6, and objects 9 and 10 are hidden.
    for (int n = rows + 1; n <= kNumRows; ++n) {
        FE::Object::SetInvisible(PackageFilename, FE::String::HashString("HEADER_DATA_%d", n));
        FE::Object::SetInvisible(PackageFilename, FE::String::HashString("DATA_%d", n));
    }
    for (unsigned hidden :
         {0x82F7F8A7u, FEHashUpper("TORQUE_DATA"), 0x2E9FFD15u, FEHashUpper("HORSEPOWER_DATA")})
        FE::Object::SetInvisible(PackageFilename, hidden);
}

void FEDyno::HandleDynoResults(const MDynoResults &results) {
    const bool metric = IsMetric();
    const int mode = Mode();
    const int shown = mode == MODE_DRIFT || mode == MODE_DRAG || mode == MODE_SPEED ? mode : MODE_GRIP;
    mHasResults = true;
    for (const DynoRow &r : kDynoResultRows) {
        if (r.Mode != shown)
            continue;
        const unsigned label = metric ? r.LabelMetric : r.LabelImperial;
        const unsigned format = metric ? r.FormatMetric : r.FormatImperial;
        const float speedFactor = metric ? kMphToKph : 1.0f;
        // Mode and row are folded into one case label, which stays unique while row numbers are
        // below 100. A pair without a case, such as any drift row, keeps the text it had.
        switch (shown * 100 + r.Row) {
        case MODE_GRIP * 100 + 5:
            SetStat(r.Row, label, format, results.fTime0To60);
            break;
        case MODE_GRIP * 100 + 6:
        case MODE_SPEED * 100 + 6:
            SetStat(r.Row, label, format, results.fTime0To100);
            break;
        case MODE_GRIP * 100 + 7:
            // The distance is measured in metres: 40 prints as about 131.2 feet in imperial.
            SetStat(r.Row, label, format, results.fDistance60To0 * (metric ? 1.0f : kMetresToFeet));
            break;
        case MODE_DRAG * 100 + 5:
            SetStat(r.Row, label, format, results.fTimeQuarterMile);
            break;
        case MODE_DRAG * 100 + 6:
            SetStat(r.Row, label, format, results.fTime60Ft);
            break;
        case MODE_DRAG * 100 + 7:
            SetStat(r.Row, label, format, results.fSpeedQuarterMile * speedFactor);
            break;
        case MODE_SPEED * 100 + 5:
            SetStat(r.Row, label, format, results.fTopSpeed * speedFactor);
            break;
        case MODE_SPEED * 100 + 7:
            // Compared before any unit conversion, so the limit is 150 mph in both unit systems. A
            // car that never got there has no 70 to 150 time and shows a fixed text instead.
            if (results.fTopSpeed < 150.0f)
                SetRowText(r.Row, label, Localised(kNoTopSpeedText));
            else
                SetStat(r.Row, label, format, results.fTime70To150);
            break;
        case MODE_SPEED * 100 + 8:
            // Acceleration and braking are timed separately and added: 9.5 and 4.5 seconds print
            // as 14.
            SetStat(r.Row, label, format, results.fTime0To100 + results.fTime100To0);
            break;
        default:
            break;
        }
    }
    // Ends the full-speed run but leaves Tweak_RunDyno set and the car loaded; the destructor
    // clears those.
    Tweak_FullSpeedMode = 0;
    Tweak_DisplayFrameInFullSpeedMode = 0;
    Message(PackageFilename, "LOADING_DONE");
}
