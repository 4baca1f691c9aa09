// The end of a direct race driven from a pad in a run of the whole game on
// the sample disc: the three-heat drag event started directly runs as one
// heat to its results, whose table then waits for the player, race and all,
// however long; accept on it takes the table's own exit to the race-day
// screen over the race, whose quit row, confirmed, leaves the race, and the
// front end comes back at its main menu.

#include "InputReplay/PadRun.hpp"
#include "InputReplay/PostRaceCapture.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kResults = "FeEventMatchup.fng";
constexpr const char *kRaceDay = "FEHubOnline.fng";

} // namespace

[[noreturn]] void CapturePostRace(const std::string &disc, const std::string &, const std::string &out) {
    // A run that stalls ends by itself, and the test reports the signal (the
    // sanitizers' build on a loaded machine takes minutes).
    alarm(RunSupport::kCaptureAlarm);
    SDL_Joystick *pad = PadRun::Start(out);
    char problem[256];
    if (!SetConfigSwitch("SkipFE", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFERaceID", "l6r_drag_heats", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFENumAICars", "1", problem, sizeof(problem)))
        _exit(13);
    PadRun::UseDisc(disc);
    std::string program = RunSupport::BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    auto report = [&](const char *when) {
        bPrintf("test: %s: game flow %s, results %s\n", when,
                GetGameFlowStateName(TheGameFlowManager.GetState()),
                cFEng::mInstance->IsPackageInControl(kResults) ? "in control" : "away");
    };
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        run.Passes(1);
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        _exit(16);
    // The heat is a few seconds' drag: its results come within a minute.
    run.Reach(kResults);
    run.Passes(30);
    report("results");
    // Ten seconds on, nothing has moved it.
    run.Passes(10 * 60);
    report("waiting");
    bPrintf("test: accepted\n");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    // The table's exit: the race-day screen over the race.
    run.Reach(kRaceDay);
    run.Passes(30);
    bPrintf("test: race day: game flow %s, race-day screen %s\n",
            GetGameFlowStateName(TheGameFlowManager.GetState()),
            cFEng::mInstance->IsPackageInControl(kRaceDay) ? "in control" : "away");
    FEHubScreen *screen = FEHubScreen::spInstance;
    for (int i = 0; i < 12 && screen && screen->GetCurrentLevel() &&
                    screen->GetCurrentLevel()->GetHighlightedId() != FEOPTION_HUB_QUIT;
         ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    bPrintf("test: quit row %s\n", screen && screen->GetCurrentLevel() &&
                                           screen->GetCurrentLevel()->GetHighlightedId() == FEOPTION_HUB_QUIT
                                       ? "highlighted"
                                       : "missing");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor(FEDialogScreen::kPackageName);
    // To the confirming button, whichever way the dialog lays its buttons out.
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const FEObject *button = FE::Button::GetCurrentButton(FEDialogScreen::kPackageName);
    bPrintf("test: confirm highlighted %s\n",
            button && button->NameHash == FEDialogScreen::GetButtonHash(1) ? "yes" : "no");
    bPrintf("test: quit\n");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    int left = 0;
    for (; left < 60 * 60 && !(TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND &&
                               cFEng::mInstance->IsPackageInControl("FeMainMenu.fng"));
         ++left)
        run.Passes(1);
    bPrintf("test: left: game flow %s, main menu %s, results %s\n",
            GetGameFlowStateName(TheGameFlowManager.GetState()),
            cFEng::mInstance->IsPackageInControl("FeMainMenu.fng") ? "in control" : "away",
            cFEng::mInstance->IsPackagePushed(kResults) ? "pushed" : "gone");
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

using namespace RunSupport;

TEST(PostRace, ADirectRacesResultsWaitForThePlayerAndItsRaceDayScreensQuitLeavesForTheMainMenu) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCapturePostRace, disc, "tw-post-race");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    // One heat, one set of results, and the result table in control.
    EXPECT_EQ(Lines(captured, "GRaceStatus: result ").size(), 2u) << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: results: "),
              std::vector<std::string>{"test: results: game flow GAMEFLOW_STATE_RACING, results in control"})
        << Tail(captured);
    // It waits: the race stays loaded under it.
    EXPECT_EQ(Lines(captured, "test: waiting: "),
              std::vector<std::string>{"test: waiting: game flow GAMEFLOW_STATE_RACING, results in control"})
        << Tail(captured);
    // Accept takes the table's exit to the race-day screen; the race stays.
    EXPECT_EQ(Lines(captured, "test: race day: "),
              std::vector<std::string>{
                  "test: race day: game flow GAMEFLOW_STATE_RACING, race-day screen in control"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: quit row "), std::vector<std::string>{"test: quit row highlighted"});
    EXPECT_EQ(Lines(captured, "test: confirm highlighted "),
              std::vector<std::string>{"test: confirm highlighted yes"});
    const size_t quit = captured.find("test: quit\n");
    ASSERT_NE(quit, std::string::npos) << Tail(captured);
    EXPECT_EQ(captured.rfind("GameFlow: GAMEFLOW_STATE_UNLOADING_TRACK", quit), std::string::npos)
        << "the race unloaded before the player left it\n"
        << Tail(captured);
    // After the confirmed quit the race unloads and the front end takes
    // control at its main menu, with the table gone.
    const size_t unloading = captured.find("GameFlow: GAMEFLOW_STATE_UNLOADING_TRACK", quit);
    const size_t inFrontEnd = captured.find("GameFlow: GAMEFLOW_STATE_IN_FRONTEND", quit);
    const size_t menu = captured.find("FEng: push FeMainMenu.fng", quit);
    EXPECT_NE(unloading, std::string::npos) << Tail(captured);
    EXPECT_LT(unloading, inFrontEnd) << Tail(captured);
    EXPECT_LT(inFrontEnd, menu) << Tail(captured);
    EXPECT_NE(menu, std::string::npos) << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: left: "),
              std::vector<std::string>{
                  "test: left: game flow GAMEFLOW_STATE_IN_FRONTEND, main menu in control, results gone"})
        << Tail(captured);
}

} // namespace
