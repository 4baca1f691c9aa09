// The post-race rewards driven from a pad in a run of the whole game on the
// sample disc: a race day's deciding race started directly ends on the
// rewards screen, which waits for the player over the stopped race; its
// continue leaves the race as a race day's does, and the program replays the
// captured log by itself, frame for frame.

#include "InputReplay/PadRun.hpp"
#include "InputReplay/RewardsRunCapture.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "FEng/FEPackage.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewards.hpp"
#include "Generated/Messages/MFlowReadyForOutro.hpp"
#include "Generated/Messages/MNotifyEscaped.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "eventsys/EventSys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kRewards = "FEPostRaceRewards.fng";
constexpr const char *kRace =
    "--SkipFE 1 --SkipFERaceID l6r_drag_dday --SkipFENumAICars 1 --AIControlPlayerCar 1";

// The package's own name is spelt with a lower-case "e".
bool RewardsInControl() {
    const FEPackage *control = cFEng::mInstance->FindPackageWithControl();
    return control && control->GetName() && strcasecmp(control->GetName(), kRewards) == 0;
}

} // namespace

[[noreturn]] void CaptureRewardsRun(const std::string &disc, const std::string &logs,
                                    const std::string &out) {
    alarm(RunSupport::kCaptureAlarm);
    SDL_Joystick *pad = PadRun::Start(out);
    EventSys::PrintEvents = 1;
    char problem[256];
    if (!SetConfigSwitch("SkipFE", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFERaceID", "l6r_drag_dday", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFENumAICars", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("AIControlPlayerCar", "1", problem, sizeof(problem)))
        _exit(13);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    std::string program = RunSupport::BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    Catch<MFlowReadyForOutro> outros(EventSys::Hash32("Gameplay"));
    Catch<MNotifyEscaped> escapes(EventSys::Hash32("Gameplay"));
    auto report = [&](const char *when) {
        bPrintf("test: %s: game flow %s, rewards %s, outros %d, escapes %d\n", when,
                GetGameFlowStateName(TheGameFlowManager.GetState()),
                RewardsInControl() ? "in control" : "away", static_cast<int>(outros.mGot.size()),
                static_cast<int>(escapes.mGot.size()));
    };
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        run.Passes(1);
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        _exit(16);
    // The drag is a few seconds' race: the rewards come within a minute.
    for (int i = 0; i < 60 * 60 && !RewardsInControl(); ++i)
        run.Passes(1);
    if (!RewardsInControl())
        _exit(17);
    run.Passes(30);
    report("rewards");
    run.Passes(5 * 60);
    report("waiting");
    bPrintf("test: continued\n");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    for (int i = 0; i < 60 * 60 && !(TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND &&
                                     cFEng::mInstance->IsPackageInControl("FeMainMenu.fng"));
         ++i)
        run.Passes(1);
    report("left");
    Ridero::Save();
    Ridero::StopCapturing();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

using namespace RunSupport;

TEST(RewardsRun, ARaceDaysDecidingRaceEndsOnTheRewardsWhoseContinueLeavesForTheMainMenuAndReplays) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureRewardsRun, disc, "tw-rewards-run");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    // The rewards over the stopped race, still waiting five seconds on.
    for (const char *when : {"rewards", "waiting"})
        EXPECT_EQ(Lines(captured, std::string("test: ") + when + ": "),
                  std::vector<std::string>{std::string("test: ") + when +
                                           ": game flow GAMEFLOW_STATE_RACING, rewards in control, outros 0, "
                                           "escapes 0"})
            << Tail(captured);
    // Continue leaves as a race day's race does: escaped, unpaused, and the
    // quit to the front end, in that order and after the press.
    const size_t pressed = captured.find("test: continued\n");
    ASSERT_NE(pressed, std::string::npos) << Tail(captured);
    const size_t escaped = captured.find("Event: MNotifyEscaped fReason=2", pressed);
    const size_t unpaused = captured.find("Event: EUnPause", pressed);
    const size_t quit = captured.find("Event: EQuitToFE ", pressed);
    ASSERT_NE(escaped, std::string::npos) << Tail(captured);
    ASSERT_NE(unpaused, std::string::npos) << Tail(captured);
    ASSERT_NE(quit, std::string::npos) << Tail(captured);
    EXPECT_LT(escaped, unpaused);
    EXPECT_LT(unpaused, quit);
    EXPECT_EQ(Lines(captured, "test: left: "),
              std::vector<std::string>{
                  "test: left: game flow GAMEFLOW_STATE_IN_FRONTEND, rewards away, outros 0, escapes 1"})
        << Tail(captured);
    const std::vector<std::string> pushes = Lines(captured, "FEng: push ");
    ASSERT_NE(std::find(pushes.begin(), pushes.end(), std::string("FEng: push ") + kRewards), pushes.end());

    // The program replays the log by itself, frame for frame.
    const ProgramRun replay =
        RunProgram(kReplayKill + BuildDir() + "/torqueway --headless --log-events " + kRace + " --replay '" +
                   capture.Folder.Path + "' --disc '" + disc + "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 5 * 60) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), pushes) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "Event: MNotifyEscaped "), Lines(captured, "Event: MNotifyEscaped "));
    EXPECT_EQ(Lines(replay.Output, "Event: EUnPause"), Lines(captured, "Event: EUnPause"));
    EXPECT_EQ(Lines(replay.Output, "GRaceStatus: result "), Lines(captured, "GRaceStatus: result "));
}

} // namespace
