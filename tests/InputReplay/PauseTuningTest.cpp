// The pause menu's car tuning in a practice race of the whole game on the
// sample disc, driven from a pad: with a customisable career car the pause
// menu has the tuning row, which opens the tuning screen over the paused
// race, drawn without missing texts; the triggers change the group; the
// hatch's engine package frees the engine group's torque shear, whose steps
// move the rating bars and change the car being driven; back writes the
// values into the saved car and returns to the pause menu.

#include "InputReplay/PadRun.hpp"
#include "InputReplay/PauseTuningCapture.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeTuning.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PackageSelectablePart.hpp"
#include "Frontend/MenuScreens/Ingame/FePauseMain.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeTuningStateManager.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Generated/AttribSys/car_part.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

// Runs in the second process and never returns. Its results are the "test: " lines and the screen
// reports, which the test below compares word for word, so a changed format string here needs the
// same change there. A failed setup step leaves through _exit with its own code: 13 for a switch,
// 16 for a race that never started, 17 for the car copy, 19 for the engine package, 18 for the
// running engine.
[[noreturn]] void CapturePauseTuning(const std::string &disc, const std::string &, const std::string &out) {
    alarm(RunSupport::kCaptureAlarm);
    SDL_Joystick *pad = PadRun::Start(out);
    char problem[256];
    // The chain stops at the first switch refused. All four are set before StartGame, so that the
    // game starts with the race, its practice mode and the car already chosen.
    if (!SetConfigSwitch("SkipFE", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFERaceID", "l6r_circuit", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFEPracticeMode", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFEPlayerCar", "kestrel", problem, sizeof(problem)))
        _exit(13);
    PadRun::UseDisc(disc);
    // The argument array points into this string's own buffer. It stays valid for the whole run
    // because this function never returns.
    std::string program = RunSupport::BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    auto passes = [&](int n) { run.Passes(n); };
    auto press = [&](SDL_GameControllerButton button) { run.Press(button); };
    // At most 3600 passes. The loop ends on the state or on the bound, so the state is asked again
    // below to tell the two apart.
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        passes(1);
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        _exit(16);
    // Looked up afresh on each call, since the player or its display may not exist yet; either one
    // absent counts as not shown.
    auto shown = [] {
        IPlayer *player = IPlayer::First(PLAYER_LOCAL);
        IHud *hud = player ? player->GetHud() : nullptr;
        return hud && hud->IsHudVisible();
    };
    for (int i = 0; i < 60 * 20 && !shown(); ++i)
        passes(1);
    passes(240);
    // The direct race's career car is a stock one: the saved data gets a
    // customisable copy of the sample car with its quick power package's
    // engine stage, as the car lot and the garage would leave it.
    UserProfile *profile = UserProfile::Get(0);
    // A null from any step is carried down this chain, so the single check on the copy covers the
    // profile, the stable, the stock record and the copy itself.
    FEPlayerCarDB *stable = profile ? &profile->GetCarStable() : nullptr;
    const FECarRecord *stock = stable ? stable->GetStockCarRecord(Attrib::StringToKey("kestrel")) : nullptr;
    FECarRecord *custom = stock ? stable->CreateNewCustomCar(stock->Handle) : nullptr;
    if (!custom)
        _exit(17);
    // BuildCarPart gets both of these to fill in. The conditions below run in order, so the slot,
    // -1 until then, is used only after that call has succeeded.
    DBCarPart engine{};
    int engineSlot = -1;
    FECustomizationRecord *record = custom->GetCustomizationRec();
    if (!record ||
        !PackageSelectablePart::BuildCarPart(
            Attrib::Gen::car_part(Attrib::StringToKey("kestrel_ENGINE_PACKAGE")), 0, engine, engineSlot,
            custom) ||
        !record->SetInstalledPart(engineSlot, &engine, BLUEPRINT1))
        _exit(19);
    record->AddPartToInventory(engineSlot, &engine);
    // Names the torque shear setting by its two keys, to read it at the end from the saved car
    // itself and not from the screen.
    const Attrib::RefSpec shear(Attrib::StringToKey("physics_special_slider"),
                                Attrib::StringToKey("torque_shear"));
    // Has to come before the pause menu is opened, as the tuning row depends on the career car.
    // The handle is then read back into a variable holding -1, so a read that fills in nothing is
    // reported as "another".
    gTheDALManager.SetInt(DAL_CAREER_CAR, static_cast<int>(custom->Handle));
    int car = -1;
    gTheDALManager.GetInt(DAL_CAREER_CAR, car);
    int practice = -1;
    gTheDALManager.GetInt(INT_EVENT_IS_PRACTICE_RACE, practice);
    DALVehicleCommands::IsCustomizableCar customizable(static_cast<uint32_t>(car));
    gTheDALManager.HandleCommand(&customizable, -1);
    bPrintf("test: career car %s, practice %d, customisable %d\n",
            car == static_cast<int>(custom->Handle) ? "the copy" : "another", practice,
            customizable.mbFound ? 1 : 0);
    // Fetched before pausing and kept, because the power is read through this same pointer before
    // and after the slider steps without further null checks.
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ISimable *simable = player ? player->GetSimable() : nullptr;
    IEngine *running = simable ? simable->QueryInterface<IEngine>() : nullptr;
    if (!running)
        _exit(18);
    press(SDL_CONTROLLER_BUTTON_START);
    passes(60);
    // Read only after the 60 passes, which give the menu time to come up. Without a menu the rows
    // line is still printed, just with no numbers, and the test fails on that.
    FePauseMain *menu = FePauseMain::spInstance;
    FEAnimMenuLevel *level = menu ? menu->GetCurrentLevel() : nullptr;
    bPrintf("test: pause rows");
    if (level)
        for (FETreeDataNode *n : level->GetNodes())
            bPrintf(" %d", n->mId);
    bPrintf("\n");
    // Tests before pressing, so a row already highlighted takes no press; eight presses without
    // finding it end the search, and the next line says "no".
    for (int i = 0; i < 8 && level && level->GetHighlightedId() != FEOPTION_PAUSE_CAR_TUNING; ++i)
        press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    bPrintf("test: on tuning: %s\n",
            level && level->GetHighlightedId() == FEOPTION_PAUSE_CAR_TUNING ? "yes" : "no");
    press(SDL_CONTROLLER_BUTTON_A);
    passes(60);
    FECustomizeTuning *screen = FECustomizeTuning::sInstance;
    bPrintf("test: tuning screen %s, %s\n", screen ? "up" : "none",
            cFEng::mInstance->IsPackageInControl("FeCustomization_TUNING.fng") ? "in control" : "away");
    PadRun::Screen("tuning", "FeCustomization_TUNING.fng");
    // The screen's set-up put the saved car's tuning on the running car;
    // the power at idle reads its torque curve as it stands (the peak is
    // worked out when the car is placed).
    const float hpBefore = running->GetMinHorsePower();
    // Joins the three change figures, each with a space before it, so three of "+0" give " +0 +0
    // +0"; that is why the formats using it have no space after the colon. The strings hold 16-bit
    // characters up to a zero, and the cast keeps plain ASCII intact. A string not found adds only
    // its space, which the test's comparison then shows.
    auto changeFigures = [] {
        std::string figures;
        for (int n = 1; n <= 3; ++n) {
            const FEString *delta = FE::String::FindString("FeCustomization_TUNING.fng",
                                                           FE::String::HashString("STATS_DELTA_%d", n));
            figures += " ";
            for (const short *c = delta ? delta->GetString() : nullptr; c && *c; ++c)
                figures += static_cast<char>(*c);
        }
        return figures;
    };
    bPrintf("test: change figures before the steps:%s\n", changeFigures().c_str());
    // The engine group's torque shear, stepped right five times.
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    passes(10);
    // Taken after the shoulder press, so that it is the new group's slider and not the one
    // highlighted when the screen opened.
    WMTuningSlider *slider = screen ? screen->HighlightedSlider() : nullptr;
    bPrintf("test: group %d, slider %s\n", screen ? static_cast<int>(screen->GetCurrentGroup()) : -1,
            slider ? (slider->IsLocked() ? "locked" : "free") : "none");
    for (int i = 0; i < 5; ++i)
        press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    passes(10);
    // Slider and power are read while the screen is still up; after back the slider pointer must
    // not be used, as the screen is gone by then.
    const float value = slider ? slider->GetCursorPos() : 0.0f;
    const float hpAfter = running->GetMinHorsePower();
    bPrintf("test: slider at %.2f, running car's power at idle %s\n", value,
            hpAfter != hpBefore ? "changed" : "the same");
    bPrintf("test: change figures after the steps:%s\n", changeFigures().c_str());
    PadRun::Screen("tuned", "FeCustomization_TUNING.fng");
    press(SDL_CONTROLLER_BUTTON_Y); // back
    passes(120);
    // Reads the car record under BLUEPRINT1, the same blueprint the engine package was installed
    // in.
    bPrintf("test: saved %.2f, tuning screen %s, pause menu %s\n", custom->GetTuning(BLUEPRINT1, shear),
            FECustomizeTuning::sInstance ? "up" : "gone",
            cFEng::mInstance->IsPackageInControl("FePauseMain.fng") ? "in control" : "away");
    PadRun::Screen("back", "FePauseMain.fng");
    // Empties stdio's buffer before the process ends, so that the last lines are there for the
    // test to read.
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

using namespace RunSupport;

// Lines gives back whole lines with their prefix, so comparing with a one-element list checks the
// text and also that it was printed exactly once.
TEST(PauseTuning, APracticeRacesPauseMenuOpensTheTuningScreenAndBackWritesTheSavedCar) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCapturePauseTuning, disc, "tw-pause-tuning");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    EXPECT_EQ(Lines(captured, "test: career car "),
              std::vector<std::string>{"test: career car the copy, practice 1, customisable 1"})
        << Tail(captured);
    const std::vector<std::string> rows = Lines(captured, "test: pause rows");
    // Stops the test unless there is exactly one such line, since the next check indexes it.
    ASSERT_EQ(rows.size(), 1u) << Tail(captured);
    // The row's number is written out here, while the capture uses FEOPTION_PAUSE_CAR_TUNING; the
    // two must stay equal.
    EXPECT_NE(rows[0].find(" 51"), std::string::npos) << "the tuning row: " << rows[0];
    EXPECT_EQ(Lines(captured, "test: on tuning: "), std::vector<std::string>{"test: on tuning: yes"});
    EXPECT_EQ(Lines(captured, "test: tuning screen "),
              std::vector<std::string>{"test: tuning screen up, in control"})
        << Tail(captured);
    // These names are the labels the capture passed to PadRun::Screen. Only the first report for
    // each is checked, and for these counts alone.
    for (const char *where : {"tuning", "tuned"}) {
        const std::vector<std::string> look = Lines(captured, std::string("look: ") + where + ": ");
        ASSERT_FALSE(look.empty()) << where;
        EXPECT_NE(look[0].find(": placeholders 0, overlaps 0, "), std::string::npos) << look[0];
        EXPECT_NE(look[0].find(", overflows 0"), std::string::npos) << look[0];
    }
    ExpectCleanScreens(captured, {"back"});
    EXPECT_EQ(Lines(captured, "test: group "), std::vector<std::string>{"test: group 1, slider free"});
    EXPECT_EQ(Lines(captured, "test: slider at "),
              std::vector<std::string>{"test: slider at 0.50, running car's power at idle changed"})
        << Tail(captured);
    // The bars: no change at the set-up, a change figure once the slider moved.
    EXPECT_EQ(Lines(captured, "test: change figures before the steps:"),
              std::vector<std::string>{"test: change figures before the steps: +0 +0 +0"});
    const std::vector<std::string> after = Lines(captured, "test: change figures after the steps:");
    ASSERT_EQ(after.size(), 1u) << Tail(captured);
    // The exact figures are left open: one bar that moved is enough, so " +3 +0 +0" would pass.
    EXPECT_NE(after[0], "test: change figures after the steps: +0 +0 +0");
    EXPECT_EQ(after[0].find('?'), std::string::npos) << after[0];
    // The same 0.50 the slider showed, now from the car record, proves that the value outlived the
    // screen.
    EXPECT_EQ(Lines(captured, "test: saved "),
              std::vector<std::string>{"test: saved 0.50, tuning screen gone, pause menu in control"})
        << Tail(captured);
}

} // namespace
