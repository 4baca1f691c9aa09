// The garage's tuning and dyno in a run of the whole game on the sample
// disc, driven from a pad: a new career buys the hatch and its quick power
// package, whose engine stage frees the torque shear; the customisation
// menu's tune row opens the tuning screen, where steps of that slider move
// the rating bars as drawn; back puts the tuning into the cart; the dyno row
// opens the dyno, which runs the car and fills its measured rows with the
// dynamometer's report on that car, the car the cart makes; the part
// list rebuilds the garage car 0.6 s after its highlight rests. The run's
// input log plays back in the program frame for frame.

#include "InputReplay/GarageTuningRunCapture.hpp"
#include "InputReplay/HatchPurchase.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEngRender.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizationMenu.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePartList.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeTuning.hpp"
#include "Frontend/MenuScreens/Customize/FEDyno.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PackageSelectablePart.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/StateManagers/Customize/FECarLotStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Misc/MainLoop.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/behaviors/Dynometer.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Generated/Messages/MDynoResults.hpp"
#include "Nokra/bTempHeap.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "eventsys/Zodeze.hpp"
#include "Nokra/bPrintf.hpp"
#include "Support/WideText.hpp"
#include "World/RideInfo.hpp"
#include "Sim/Activities/FESimActivity.hpp"
#include "Sim/common/Sim.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace RunSupport;

constexpr const char *kTuning = "FeCustomization_TUNING.fng";
constexpr const char *kDyno = "FEDyno.fng";

using PadRun::ToRow;

// The last frame's drawn object of a package by name: its width and, for a
// string, its text ("-" when it was not drawn).
std::string Drawn(const char *package, unsigned object) {
    int n = 0;
    const FEDrawnObject *drawn =
        cFEngRender::mInstance ? cFEngRender::mInstance->GetDrawnObjects(n) : nullptr;
    for (int i = 0; i < n; ++i) {
        const FEDrawnObject &d = drawn[i];
        if (d.PackageHash != FEHashUpper(package) || d.ObjectHash != object || !ScreenChecks::Visible(d))
            continue;
        if (d.Type == FE_String)
            return TestSupport::Utf8FromWide(d.Text);
        char width[32];
        std::snprintf(width, sizeof width, "%.1f", static_cast<double>(d.Right - d.Left));
        return width;
    }
    return "-";
}

// The three rating bars as the last frame drew them: widths, then change figures.
std::string DrawnBars(const char *package) {
    std::string s;
    for (int n = 1; n <= 3; ++n)
        s += " " + Drawn(package, FE::String::HashString("STATS_BAR_%d", n));
    s += " |";
    for (int n = 1; n <= 3; ++n)
        s += " " + Drawn(package, FE::String::HashString("STATS_DELTA_%d", n));
    return s;
}

// The last dynamometer report on "yo", as the dyno screen got it.
MDynoResults gDynoReport(0, 0, 0, 0, 0, 0, 0, 0, 0);
int gDynoReports = 0;

// The car as the dynamometer ran it, measured again by the performance
// model beside the car that the cart makes, tuned and untuned: how many of
// the figures and levels differ.
int PerformanceDiffers(const Physics::Info::CorrectedPerformance &a,
                       const Physics::Info::CorrectedPerformance &b) {
    int n = 0;
    for (int t = 0; t < Physics::NUMBER_PERFORMANCE; ++t)
        n += a.absolutePerformanceStats.performanceTypeMap[t] !=
                 b.absolutePerformanceStats.performanceTypeMap[t] ||
             a.performanceLevels.performanceTypeMap[t] != b.performanceLevels.performanceTypeMap[t];
    return n;
}

void LogDynoCar(const IVehicle &vehicle) {
    using namespace Physics;
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    const BluePrintType mode = car ? car->GetMode() : BLUEPRINT_GRIP;
    const Info::CorrectedPerformance ran(vehicle.GetVehicleAttributes(), mode);
    Info::CorrectedPerformance cart[2];
    for (int tuned = 0; tuned < 2 && car; ++tuned) {
        Attrib::Gen::pvehicle own(car->VehicleKey);
        bTempHeapObject<RideInfo> ride;
        if (!own.GetConstCollection() || !ride.get())
            continue;
        ride->Init(car->GetType(), CarRenderUsage_Player, 0, 0, 0, nullptr);
        gCarCustomizeManager.CreateShoppingCartRideInfo(ride.get());
        ride->WriteTo(own, tuned != 0);
        cart[tuned].Compute(own, mode);
    }
    bPrintf("test: dynamometer car against the cart's car: %d figure(s) differ, against it untuned %d\n",
            PerformanceDiffers(ran, cart[1]), PerformanceDiffers(ran, cart[0]));
    int units = 0;
    gTheDALManager.GetInt(INT_DISTANCE_UNITS, units);
    float mass = 0.0f, redLine = 0.0f;
    const Attrib::Gen::pvehicle &attributes = vehicle.GetVehicleAttributes();
    if (attributes.Num_vehicle() > 0) {
        const Attrib::Gen::vehicle physics(attributes.vehicle(0));
        physics.MASS(mass);
        physics.RED_LINE(redLine);
    }
    const float *abs = ran.absolutePerformanceStats.performanceTypeMap;
    const float *level = ran.performanceLevels.performanceTypeMap;
    bPrintf("test: dynamometer figures: mode %d, units %s, %.6f hp at %.6f rpm, %.6f lb-ft at %.6f rpm, "
            "%.6f kg, %.6f lb/hp, red line %.6f rpm, cornering level %.6f\n",
            static_cast<int>(mode), units == 1 ? "metric" : "imperial",
            static_cast<double>(abs[PERFORMANCE_SIMPLE_HORSEPOWER]),
            static_cast<double>(abs[PERFORMANCE_SIMPLE_HORSEPOWERRPM]),
            static_cast<double>(abs[PERFORMANCE_SIMPLE_PEAKTORQUE]),
            static_cast<double>(abs[PERFORMANCE_SIMPLE_PEAKTORQUERPM]), static_cast<double>(mass),
            static_cast<double>(abs[PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO]), static_cast<double>(redLine),
            static_cast<double>(level[PERFORMANCE_SIMPLE_MAX_GS_60_MPH]));
    const MDynoResults &r = gDynoReport;
    bPrintf("test: dynamometer report %d: %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", gDynoReports,
            static_cast<double>(r.fTopSpeed), static_cast<double>(r.fTime0To60),
            static_cast<double>(r.fTime0To100), static_cast<double>(r.fDistance60To0),
            static_cast<double>(r.fTime100To0), static_cast<double>(r.fTime70To150),
            static_cast<double>(r.fTime60Ft), static_cast<double>(r.fTimeQuarterMile),
            static_cast<double>(r.fSpeedQuarterMile));
}

// A frame drawn and looked at.
void Look(const PadRun::Pad &run, const char *where, const char *menu) {
    Host::Gs::SetDrawPixels(true);
    run.Passes(10);
    PadRun::Screen(where, menu);
    Host::Gs::SetDrawPixels(false);
}

} // namespace

[[noreturn]] void CaptureGarageTuningRun(const std::string &disc, const std::string &logs,
                                         const std::string &out) {
    SDL_Joystick *pad = PadRun::StartOnCards(disc, logs, out);
    const PadRun::Pad run(pad);
    PadRun::BuyTheHatchAndCustomiseIt(run); // its engine package makes it tunable
    ToRow(run, FECustomizationMenu::mInstance, FEOPTION_CUST_QUICK_UPGRADE);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(60);
    ToRow(run, FECustomizationMenu::mInstance, FEOPTION_CUST_QUICK_POWER);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    // The list's highlighted package is shown on the garage car once the
    // highlight has rested 0.6 s: not at 0.3 s, by 0.7 s.
    const bool listUp = run.Reach("FeCustomizePart_LIST.fng");
    const int rebuildsAtList = gCarCustomizeManager.mPreviewRebuilds;
    run.Passes(18);
    const int rebuildsAt03 = gCarCustomizeManager.mPreviewRebuilds;
    run.Passes(24);
    const int rebuildsAt07 = gCarCustomizeManager.mPreviewRebuilds;
    ISelectablePart *top = gCarCustomizeManager.GetTopPart(PLAYER_1);
    auto *package = dynamic_cast<PackageSelectablePart *>(top);
    const PackageCarPart *part =
        package && package->GetNumCachedParts() > 0 ? package->GetCachedPart(0) : nullptr;
    const RideInfo *shown = FeGarageMain::spInstance ? FeGarageMain::spInstance->GetRideInfo() : nullptr;
    const DBCarPart *onCar = shown && part ? shown->GetPart(part->SlotID) : nullptr;
    bPrintf(
        "test: part list %s, garage car rebuilt %d by 0.3 s and %d by 0.7 s, the car holds the package %s\n",
        listUp ? "up" : "away", rebuildsAt03 - rebuildsAtList, rebuildsAt07 - rebuildsAtList,
        onCar && onCar->GetPartNameHash() == part->Part.GetPartNameHash() ? "yes" : "no");
    Look(run, "part list", nullptr);
    run.Press(SDL_CONTROLLER_BUTTON_A); // into the cart
    run.WaitFor("FECustomizationMenu.fng");
    bPrintf("test: cart after the package %d item(s)\n", ShoppingCart::sCarts[PLAYER_1].GetNumItems());
    run.Press(SDL_CONTROLLER_BUTTON_Y); // from the quick upgrade branch to the menu's root
    run.Passes(30);

    // The tune row: the tuning screen over the garage.
    bPrintf("test: tune row %s\n",
            ToRow(run, FECustomizationMenu::mInstance, FEOPTION_CUST_TUNE) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor(kTuning);
    Look(run, "tuning", kTuning);
    bPrintf("test: bars at the set-up:%s\n", DrawnBars(kTuning).c_str());
    run.Press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER); // the engine group
    run.Passes(10);
    FECustomizeTuning *screen = FECustomizeTuning::sInstance;
    WMTuningSlider *slider = screen ? screen->HighlightedSlider() : nullptr;
    bPrintf("test: group %d, slider %s\n", screen ? static_cast<int>(screen->GetCurrentGroup()) : -1,
            slider ? (slider->IsLocked() ? "locked" : "free") : "none");
    for (int i = 0; i < 5; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    run.Passes(10);
    bPrintf("test: slider at %.2f\n", slider ? static_cast<double>(slider->GetCursorPos()) : -9.0);
    Look(run, "tuned", kTuning);
    bPrintf("test: bars after the steps:%s\n", DrawnBars(kTuning).c_str());
    run.Press(SDL_CONTROLLER_BUTTON_Y); // back: the tuning into the cart
    run.WaitFor("FECustomizationMenu.fng");
    bPrintf("test: cart after the tuning %d item(s)\n", ShoppingCart::sCarts[PLAYER_1].GetNumItems());

    // The dyno row: the car on the test run, its measured rows filled.
    const Zodeze::HHANDLER reports = Zodeze::Handler::StaticHandler<MDynoResults>([](const MDynoResults &m) {
                                         gDynoReport = m;
                                         ++gDynoReports;
                                     })._AddToPort("yo");
    bPrintf("test: dyno row %s\n",
            ToRow(run, FECustomizationMenu::mInstance, FEOPTION_CUST_DYNO_TEST) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    const bool dynoUp = run.Reach(kDyno);
    const int rowsWritten = FEDyno::sInstance ? FEDyno::sInstance->GetRowsWritten() : -1;
    bPrintf("test: dyno %s, %d row(s), test run %d, full speed %d\n", dynoUp ? "up" : "away", rowsWritten,
            Tweak_RunDyno, Tweak_FullSpeedMode);
    // The simulated car on the test run: loaded for the player, moving.
    for (int i = 0; i < 600 && FEDyno::sInstance && !FEDyno::sInstance->HasResults(); ++i)
        run.Passes(1);
    {
        IPlayer *player = IPlayer::First(PLAYER_LOCAL);
        ISimable *simable = player ? player->GetSimable() : nullptr;
        const IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr;
        bPrintf("test: dyno car %s, %s\n", vehicle ? "loaded" : "none",
                vehicle && vehicle->GetSpeed() > 1.0f ? "moving" : "standing");
        if (vehicle)
            LogDynoCar(*vehicle);
    }
    bPrintf("test: dyno results %s\n", FEDyno::sInstance && FEDyno::sInstance->HasResults() ? "in" : "none");
    Look(run, "dyno", nullptr);
    std::string rows;
    for (int n = 1; n <= FEDyno::kNumRows; ++n)
        rows += "|" + Drawn(kDyno, FE::String::HashString("DATA_%d", n));
    bPrintf("test: dyno rows%s\n", rows.c_str());
    run.Press(SDL_CONTROLLER_BUTTON_Y); // back to the menu
    run.WaitFor("FECustomizationMenu.fng");
    Zodeze::Handler::Destroy(reports);
    bPrintf("test: after the dyno: test run %d, full speed %d\n", Tweak_RunDyno, Tweak_FullSpeedMode);

    // Leave, keeping the cart: checkout pays the package.
    run.Press(SDL_CONTROLLER_BUTTON_Y);
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FECarsBlueprints.fng");
    bPrintf("test: checked out, %d item(s) in the cart\n", ShoppingCart::sCarts[PLAYER_1].GetNumItems());
    run.Press(SDL_CONTROLLER_BUTTON_Y); // leaves, saving
    run.ReachThroughCardDialogs("FEHubTree.fng");
    for (int i = 0; i < 60 * 30 && FEMemcardStateManager::IsRunning(); ++i)
        run.Passes(1);
    run.Passes(30);
    Ridero::Save();
    Ridero::StopCapturing();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

std::vector<std::string> Fields(const std::string &line) {
    std::vector<std::string> f;
    size_t at = line.find(':');
    at = line.find(':', at + 1);
    for (size_t i = at + 1; i < line.size();) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t end = line.find(' ', i);
        if (i < line.size())
            f.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end == std::string::npos ? line.size() : end;
    }
    return f;
}

// The numbers a drawn cell shows, each with the decimals it was printed with.
struct Shown {
    double value;
    int decimals;
};
std::vector<Shown> Numbers(const std::string &cell) {
    auto digit = [&](size_t at) {
        return at < cell.size() && std::isdigit(static_cast<unsigned char>(cell[at]));
    };
    std::vector<Shown> numbers;
    for (size_t i = 0; i < cell.size();) {
        if (!digit(i)) {
            ++i;
            continue;
        }
        std::string text = i > 0 && cell[i - 1] == '-' ? "-" : "";
        while (digit(i))
            text += cell[i++];
        // Thousands in groups of three after a comma.
        while (i < cell.size() && cell[i] == ',' && digit(i + 1) && digit(i + 2) && digit(i + 3) &&
               !digit(i + 4)) {
            text += cell.substr(i + 1, 3);
            i += 4;
        }
        int decimals = 0;
        if (i < cell.size() && cell[i] == '.' && digit(i + 1)) {
            text += cell[i++];
            for (; digit(i); ++decimals)
                text += cell[i++];
        }
        numbers.push_back({std::strtod(text.c_str(), nullptr), decimals});
    }
    return numbers;
}

// The figures after the words of a logged line.
std::vector<double> Figures(const std::string &line) {
    std::vector<double> figures;
    for (const Shown &n : Numbers(line.substr(line.find(':', line.find(':') + 1) + 1)))
        figures.push_back(n.value);
    return figures;
}

TEST(GarageTuningRun, TheTuningScreenMovesTheBarsTheDynoRunsTheCarAndTheReplayMatches) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureGarageTuningRun, disc, "tw-garage-tuning");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    EXPECT_EQ(Lines(captured, "test: bought the hatch "),
              std::vector<std::string>{"test: bought the hatch yes"})
        << Tail(captured);
    EXPECT_EQ(
        Lines(captured, "test: part list "),
        std::vector<std::string>{"test: part list up, garage car rebuilt 0 by 0.3 s and 1 by 0.7 s, the car "
                                 "holds the package yes"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: cart after the package "),
              std::vector<std::string>{"test: cart after the package 1 item(s)"});
    EXPECT_EQ(Lines(captured, "test: tune row "), std::vector<std::string>{"test: tune row yes"});
    EXPECT_EQ(Lines(captured, "test: group "), std::vector<std::string>{"test: group 1, slider free"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: slider at "), std::vector<std::string>{"test: slider at 0.50"});
    for (const char *where : {"part list", "tuning", "tuned", "dyno"}) {
        const std::vector<std::string> look =
            Lines(captured, std::string("look: ") + where + ": placeholders");
        ASSERT_EQ(look.size(), 1u) << where << Tail(captured);
        EXPECT_NE(look[0].find("placeholders 0, overlaps 0,"), std::string::npos) << look[0];
        EXPECT_NE(look[0].find(", overflows 0"), std::string::npos) << look[0];
    }
    // The bars as drawn: three bars and three change figures at the set-up,
    // all "+0"; after the steps a bar's length and its figure changed.
    const std::vector<std::string> before = Lines(captured, "test: bars at the set-up:");
    const std::vector<std::string> after = Lines(captured, "test: bars after the steps:");
    ASSERT_EQ(before.size(), 1u) << Tail(captured);
    ASSERT_EQ(after.size(), 1u) << Tail(captured);
    const std::vector<std::string> b = Fields(before[0]), a = Fields(after[0]);
    ASSERT_EQ(b.size(), 7u) << before[0];
    ASSERT_EQ(a.size(), 7u) << after[0];
    bool lengthMoved = false, figureMoved = false;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(b[i], "-") << "bar " << i + 1 << " drawn: " << before[0];
        EXPECT_EQ(b[4 + i], "+0") << before[0];
        lengthMoved = lengthMoved || a[i] != b[i];
        figureMoved = figureMoved || a[4 + i] != "+0";
        if (a[i] == b[i]) {
            EXPECT_EQ(a[4 + i], "+0") << "an unmoved bar shows no change: " << after[0];
        }
    }
    EXPECT_TRUE(lengthMoved) << before[0] << "\n" << after[0];
    EXPECT_TRUE(figureMoved) << after[0];
    EXPECT_EQ(Lines(captured, "test: cart after the tuning "),
              std::vector<std::string>{"test: cart after the tuning 2 item(s)"});
    // The dyno: the grip car's nine rows, the simulated car loaded and run
    // at full speed on the stage's floor, its results in the measured rows
    // (no "--" left), the switches back after.
    EXPECT_EQ(Lines(captured, "test: dyno row "), std::vector<std::string>{"test: dyno row yes"});
    EXPECT_EQ(Lines(captured, "test: dyno up"),
              std::vector<std::string>{"test: dyno up, 9 row(s), test run 1, full speed 1"})
        << Tail(captured);
    const std::vector<std::string> car = Lines(captured, "test: dyno car ");
    ASSERT_EQ(car.size(), 1u) << Tail(captured);
    EXPECT_EQ(car[0].find("test: dyno car loaded, "), 0u) << car[0];
    EXPECT_EQ(Lines(captured, "test: dyno results "), std::vector<std::string>{"test: dyno results in"})
        << Tail(captured);
    const std::vector<std::string> rows = Lines(captured, "test: dyno rows");
    ASSERT_EQ(rows.size(), 1u) << Tail(captured);
    std::vector<std::string> cells;
    for (size_t at = rows[0].find('|'); at != std::string::npos;) {
        const size_t next = rows[0].find('|', at + 1);
        cells.push_back(
            rows[0].substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }
    ASSERT_EQ(cells.size(), static_cast<size_t>(FEDyno::kNumRows)) << rows[0];
    for (int n = 1; n <= FEDyno::kNumRows; ++n) {
        const std::string &cell = cells[static_cast<size_t>(n - 1)];
        EXPECT_EQ(cell == "-" || cell.empty(), n > 9) << "row " << n << " drawn: " << rows[0];
        EXPECT_NE(cell, "--") << "row " << n << " still waits for its measure: " << rows[0];
        if (n <= 9) {
            EXPECT_NE(cell.find_first_of("0123456789"), std::string::npos) << "row " << n << ": " << rows[0];
        }
    }
    // The figures behind the rows: the dynamometer's report for the car it
    // ran, and the performance model over that same car, which is the car
    // the cart makes with its tuning (the untuned car measures apart, so the
    // comparison sees the tuning). Each row shows its figures to the
    // decimals it prints.
    const std::vector<std::string> against = Lines(captured, "test: dynamometer car against ");
    ASSERT_EQ(against.size(), 1u) << Tail(captured);
    int differ = -1, untuned = -1;
    ASSERT_EQ(std::sscanf(
                  against[0].c_str(),
                  "test: dynamometer car against the cart's car: %d figure(s) differ, against it untuned %d",
                  &differ, &untuned),
              2)
        << against[0];
    EXPECT_EQ(differ, 0) << against[0];
    EXPECT_GT(untuned, 0) << against[0];
    const std::vector<std::string> model = Lines(captured, "test: dynamometer figures: ");
    const std::vector<std::string> report = Lines(captured, "test: dynamometer report ");
    ASSERT_EQ(model.size(), 1u) << Tail(captured);
    ASSERT_EQ(report.size(), 1u) << Tail(captured);
    EXPECT_EQ(report[0].find("test: dynamometer report 1: "), 0u) << "one report from the run: " << report[0];
    const bool metric = model[0].find("units metric") != std::string::npos;
    // mode, hp, rpm, torque, rpm, mass, ratio, red line, grip level
    const std::vector<double> m = Figures(model[0]);
    // top speed, 0-60, 0-100, 60-0 m, 100-0, 70-150, 60 ft, quarter mile, its speed
    const std::vector<double> d = Figures(report[0]);
    ASSERT_EQ(m.size(), 9u) << model[0];
    ASSERT_EQ(d.size(), 9u) << report[0];
    ASSERT_EQ(static_cast<int>(m[0]), static_cast<int>(BLUEPRINT_GRIP)) << model[0];
    const struct {
        int row;
        std::vector<double> figures;
    } expected[] = {
        {1, {m[1], m[2]}},
        {2, {m[3] * (metric ? 1.3558 : 1.0), m[4]}},
        {3, {m[5] * (metric ? 1.0 : 2.2046)}},
        {4, {m[6] * (metric ? 0.45359 : 1.0)}},
        {5, {m[7]}},
        {6, {d[1]}},
        {7, {d[2]}},
        {8, {d[3] * (metric ? 1.0 : 3.2808)}},
        {9, {m[8] * 0.305 + 0.75}},
    };
    for (const auto &e : expected) {
        const std::string &cell = cells[static_cast<size_t>(e.row - 1)];
        const std::vector<Shown> shown = Numbers(cell);
        ASSERT_EQ(shown.size(), e.figures.size()) << "row " << e.row << ": " << cell;
        for (size_t i = 0; i < shown.size(); ++i) {
            const double half = 0.5 * std::pow(10.0, -shown[i].decimals);
            EXPECT_NEAR(shown[i].value, e.figures[i], half * 1.0001)
                << "row " << e.row << " \"" << cell << "\" figure " << i << " from " << model[0] << " / "
                << report[0];
        }
    }
    EXPECT_EQ(Lines(captured, "test: after the dyno: "),
              std::vector<std::string>{"test: after the dyno: test run 0, full speed 0"});
    EXPECT_EQ(Lines(captured, "test: checked out, "),
              std::vector<std::string>{"test: checked out, 0 item(s) in the cart"})
        << Tail(captured);

    const ProgramRun replay = RunProgram(
        kReplayKill + BuildDir() + "/torqueway --headless --SkipCareerIntro 1 --SkipMovies 1 --replay '" +
        capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" + disc +
        "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 300) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), Lines(captured, "FEng: push ")) << Tail(replay.Output);
}

} // namespace
