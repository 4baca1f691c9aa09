// A split-screen race day in a run of the whole game on the sample disc,
// driven from two pads: the race-day map's first custom slot made into a
// two-player race day of one event and saved, then played: player 1's
// cars, the press-start screen, where start from player 1's pad is dropped
// and start from the second pad makes that pad player 2's, player 2's cars
// and the race day's hub. The program replays the run's log with the same
// screens.

#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"
#include "InputReplay/TwoPadRunCapture.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDayManageStateManager.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace RunSupport;

using PadRun::ToRow;

bool Await(const PadRun::Pad &run, const char *package, int passes) {
    for (int i = 0; i < passes && !cFEng::mInstance->IsPackageInControl(package); ++i)
        run.Passes(1);
    return cFEng::mInstance->IsPackageInControl(package);
}

// Which port each of the two players has, and the car selection's player.
void SayPlayers(const char *where) {
    const FEManager *fe = FEManager::mInstance;
    const FEHubMapCarSelectStateManager *cars = FEHubMapCarSelectStateManager::sInstance;
    bPrintf("test: %s: ports %d %d, car selection player %d\n", where,
            fe ? fe->GetPlayersJoystickPort(0) : -9, fe ? fe->GetPlayersJoystickPort(1) : -9,
            cars ? cars->mPlayerId : -1);
}

// Up to a dialog, then its second button: beside the first in the small
// set of buttons, under it in the large one.
void SecondButton(const PadRun::Pad &run) {
    Await(run, "FeDialog.fng", 120);
    run.Passes(30);
    auto onSecond = [] {
        const FEObject *current = FE::Button::GetCurrentButton(FEDialogScreen::kPackageName);
        return current && current->NameHash == FEDialogScreen::GetButtonHash(1);
    };
    for (SDL_GameControllerButton b : {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN})
        if (!onSecond())
            run.Press(b, 4);
    bPrintf("test: dialog's second button %s\n", onSecond() ? "current" : "not found");
    run.Press(SDL_CONTROLLER_BUTTON_A);
}

} // namespace

[[noreturn]] void CaptureTwoPadRun(const std::string &disc, const std::string &logs, const std::string &out) {
    SDL_Joystick *second = nullptr;
    SDL_Joystick *pad = PadRun::StartOnCards(disc, logs, out, true, [&] {
        second = TestSupport::AttachVirtualPad();
        if (!second)
            _exit(13);
    });
    const PadRun::Pad run(pad);
    const PadRun::Pad two(second);
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    bPrintf("test: race-day row %s\n", ToRow(run, FeMainMenu::Get(), FEOPTION_RACE_DAY) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitThroughCardDialogs("FERaceDayHubMap.fng");

    // The first custom slot, two players, one event, saved.
    run.Press(SDL_CONTROLLER_BUTTON_A);
    SecondButton(run);
    run.WaitFor("FE_RaceDayCreation.fng");
    bPrintf("test: editor play mode %d, slot play mode %d\n",
            FERaceDayManageStateManager::sInstance ? FERaceDayManageStateManager::sInstance->mPlayMode : -1,
            FERaceDayManageStateManager::sInstance
                ? FERaceDayManageStateManager::sInstance->CurrentSlot().mPlayMode
                : -1);
    for (int i = 0; i < 4; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FE_RaceDayDefineEvents_New.fng");
    run.Press(SDL_CONTROLLER_BUTTON_A, 30);
    run.Press(SDL_CONTROLLER_BUTTON_A, 30);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 30);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    SecondButton(run); // save: yes
    run.WaitThroughCardDialogs("FERaceDayHubMap.fng");
    const FEMapScreen *map = FEMapScreen::sInstance;
    bPrintf("test: saved race day selected %s\n",
            map && map->IsCustomHubSelected() && !map->IsPreviewOnlyHubSelected() ? "yes" : "no");

    // Played: the load-or-delete question's first button.
    run.Press(SDL_CONTROLLER_BUTTON_A);
    bPrintf("test: play question %s\n", Await(run, "FeDialog.fng", 120) ? "yes" : "no");
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("Car_Select.fng");
    SayPlayers("player 1's cars");
    PadRun::Screen("player 1's cars", "Car_Select.fng");
    run.AcceptCars();
    run.WaitFor("FePressStart.fng");
    SayPlayers("press start");
    PadRun::Screen("press start", "FePressStart.fng");
    run.Press(SDL_CONTROLLER_BUTTON_START, 30); // player 1's start: dropped
    bPrintf("test: after player 1's start: %s\n",
            cFEng::mInstance->IsPackageInControl("FePressStart.fng") ? "still press start" : "left");
    two.Press(SDL_CONTROLLER_BUTTON_START, 30); // the second pad joins
    run.WaitFor("Car_Select.fng");
    SayPlayers("player 2's cars");
    PadRun::Screen("player 2's cars", "Car_Select.fng");
    two.AcceptCars();
    for (int i = 0; i < 60 * 30 && !cFEng::mInstance->IsPackagePushed(FEHubStateManager::kHubPackage); ++i)
        run.Passes(1);
    run.Passes(30);
    bPrintf("test: hub pushed %s\n",
            cFEng::mInstance->IsPackagePushed(FEHubStateManager::kHubPackage) ? "yes" : "no");
    SayPlayers("hub");
    Ridero::Save();
    Ridero::StopCapturing();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

std::string One(const std::string &output, const std::string &prefix) {
    const std::vector<std::string> lines = Lines(output, prefix);
    return lines.size() == 1 ? lines[0] : std::string();
}

TEST(TwoPadRun, TheSecondPadsStartMakesItPlayerTwoWhoChoosesTheirCars) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureTwoPadRun, disc, "tw-two-pad");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    for (const std::string &c : Lines(captured, "test: in control "))
        EXPECT_EQ(c.substr(c.size() - 3), "yes") << c << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: dialog's second button current").size(), 2u) << Tail(captured);
    EXPECT_EQ(One(captured, "test: editor play mode "), "test: editor play mode 1, slot play mode 1")
        << Tail(captured);
    EXPECT_EQ(One(captured, "test: saved race day selected "), "test: saved race day selected yes");
    EXPECT_EQ(One(captured, "test: play question "), "test: play question yes");
    // Player 1 holds a port and chooses first; the second pad's start gives
    // player 2 another port, and the car selection goes on for player 2.
    int p1 = -9, p2 = -9, chooser = -9;
    ASSERT_EQ(std::sscanf(One(captured, "test: player 1's cars: ").c_str(),
                          "test: player 1's cars: ports %d %d, car selection player %d", &p1, &p2, &chooser),
              3)
        << Tail(captured);
    EXPECT_GE(p1, 0);
    EXPECT_LT(p1, 4);
    EXPECT_EQ(p2, -1) << "no second player yet";
    EXPECT_EQ(chooser, 0);
    EXPECT_EQ(One(captured, "test: after player 1's start: "),
              "test: after player 1's start: still press start")
        << Tail(captured);
    int q1 = -9, q2 = -9;
    ASSERT_EQ(std::sscanf(One(captured, "test: player 2's cars: ").c_str(),
                          "test: player 2's cars: ports %d %d, car selection player %d", &q1, &q2, &chooser),
              3)
        << Tail(captured);
    EXPECT_EQ(q1, p1);
    EXPECT_GE(q2, 0);
    EXPECT_LT(q2, 4);
    EXPECT_NE(q2, q1) << "the second pad's own port";
    EXPECT_EQ(chooser, 1);
    EXPECT_EQ(One(captured, "test: hub pushed "), "test: hub pushed yes") << Tail(captured);
    for (const char *where : {"player 1's cars", "press start", "player 2's cars"}) {
        const std::string look = One(captured, std::string("look: ") + where + ": placeholders");
        EXPECT_NE(look.find(": placeholders 0, overlaps 0, "), std::string::npos) << look << Tail(captured);
        EXPECT_NE(look.find(", overflows 0"), std::string::npos) << look;
    }

    // The program plays the log back, both pads in it: the same screens.
    const ProgramRun replay = RunProgram(
        kReplayKill + BuildDir() + "/torqueway --headless --SkipCareerIntro 1 --SkipMovies 1 --replay '" +
        capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" + disc +
        "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 300) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), Lines(captured, "FEng: push ")) << Tail(replay.Output);
}

} // namespace
