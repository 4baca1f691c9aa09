// The time of day in a run of the whole game on the sample disc: a direct
// race long enough for the fifth minute of racing asks for the other
// lighting; the race goes back to the front end, which applies it as the
// race's data is cleared; from the main menu a pad takes the career to the
// race day and launches its race, whose region load opens the sunset
// variant of the track's bundle and stream.

#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"
#include "InputReplay/TimeOfDayRunCapture.hpp"

#include "Frontend/FEManager.hpp"
#include "Frontend/FEManagerTables.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/TimeOfDay.hpp"
#include "World/TrackStreamer.hpp"
#include "generated/Events/EQuitToFE.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace RunSupport;

// Five minutes of world time in steps of 1/15 s, and the race's loading.
constexpr int kRacePasses = 5 * 60 * 15 + 120;

const char *TimeOfDayName() {
    return GetCurrentTimeOfDay() == eTOD_SUNSET ? "sunset" : "midday";
}

} // namespace

[[noreturn]] void CaptureTimeOfDayRun(const std::string &disc, const std::string &logs,
                                      const std::string &out) {
    SDL_Joystick *pad = PadRun::Start(out);
    PrintChunkLoading = 1;
    PrintStreaming = 1;
    char problem[256];
    if (!SetConfigSwitch("SkipFE", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipCareerIntro", "1", problem, sizeof(problem)))
        _exit(13);
    // The direct race's steps are the automatic race test's (a start-up
    // global with no switch): a quarter of the passes for the same world time.
    SkipFEAutoRaceTest = 1;
    PadRun::UseDisc(disc);
    // Nobody sees the frames: as the program's headless run, no pixels.
    Host::Gs::SetDrawPixels(false);
    if (!Host::Memcard::SetSaveDirectory((logs + "/cards").c_str(), problem, sizeof problem))
        _exit(16);
    Host::Memcard::Mount();
    std::string program = BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    for (int i = 0; i < kRacePasses; ++i)
        run.Passes(1);
    bPrintf("test: after the race's passes: game flow %d, time of day %s, requested %s\n",
            static_cast<int>(TheGameFlowManager.GetState()), TimeOfDayName(),
            desiredTOD == eTOD_SUNSET ? "sunset" : "midday");
    // Back to the front end's main menu, as the pause menu's quit does.
    EQuitToFE::Create(FEENTRY_MAIN_MENU, 0);
    SkipFEAutoRaceTest = 0;
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    bPrintf("test: in the front end: time of day %s\n", TimeOfDayName());
    run.Press(SDL_CONTROLLER_BUTTON_A, 30); // career
    run.Press(SDL_CONTROLLER_BUTTON_A);     // continue
    run.WaitForMap();
    run.Press(SDL_CONTROLLER_BUTTON_A); // the first race day, selected at first
    run.WaitFor("Car_Select.fng");
    run.AcceptCars(); // the circuit's car, the drag race's, the backup
    run.WaitFor(FEHubStateManager::kHubPackage);
    FEHubScreen *screen = FEHubScreen::spInstance;
    while (screen && screen->GetCurrentLevel() &&
           screen->GetCurrentLevel()->GetHighlightedId() != FEOPTION_HUB_RACE &&
           screen->GetCurrentLevel()->GetHighlightedIndex() < 8)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_A);     // race: the events
    run.Press(SDL_CONTROLLER_BUTTON_A);     // the first event: its modes
    run.Press(SDL_CONTROLLER_BUTTON_A, 90); // normal: its cars, the car switch settles
    run.Press(SDL_CONTROLLER_BUTTON_A);     // the car: the race
    for (int i = 0; i < 60 * 40 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        run.Passes(1);
    bPrintf("test: the race day's race: game flow %d, time of day %s\n",
            static_cast<int>(TheGameFlowManager.GetState()), TimeOfDayName());
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

TEST(TimeOfDayRun, FiveMinutesOfRacingThenTheNextRegionLoadOpensTheSunsetBundle) {
    const CaptureRun capture(kCaptureTimeOfDayRun, BuildDir() + "/disc", "tw-time-of-day");
    ASSERT_TRUE(capture.Ended());
    const std::string &log = capture.Output;
    EXPECT_EQ(Lines(log, "TimeOfDay: "),
              std::vector<std::string>{"TimeOfDay: sunset requested for the next region load"})
        << Tail(log);
    EXPECT_EQ(Lines(log, "test: after the race's passes: "),
              std::vector<std::string>{"test: after the race's passes: game flow 6, time of day midday, "
                                       "requested sunset"})
        << "requested while racing, the loaded region keeps its lighting" << Tail(log);
    EXPECT_EQ(Lines(log, "test: in the front end: "),
              std::vector<std::string>{"test: in the front end: time of day sunset"})
        << Tail(log);
    const std::vector<std::string> loads = Lines(log, "ResourceLoader: loading \"TRACKS\\L6R_A");
    ASSERT_EQ(loads.size(), 2u) << Tail(log);
    EXPECT_EQ(loads[0].rfind("ResourceLoader: loading \"TRACKS\\L6R_A.BUN\"", 0), 0u) << loads[0];
    EXPECT_EQ(loads[1].rfind("ResourceLoader: loading \"TRACKS\\L6R_A_Sunset.BUN\"", 0), 0u) << loads[1];
    // Each race's sun and sky dome are those of its lighting.
    const std::vector<std::string> suns = Lines(log, "Sun: \"");
    ASSERT_EQ(suns.size(), 2u) << Tail(log);
    EXPECT_EQ(suns[0].rfind("Sun: \"MIDDAY\"", 0), 0u) << suns[0];
    EXPECT_EQ(suns[1].rfind("Sun: \"SUNSET\"", 0), 0u) << suns[1];
    EXPECT_EQ(Lines(log, "Lumivex: loaded solid list \"TRACKS\\L6R_A_Sunset.BUN\"").size(), 1u) << Tail(log);
    // The stream file follows the bundle's lighting.
    std::vector<std::string> regions;
    for (const std::string &line : Lines(log, "TrackStreamer: region \"TRACKS\\STREAML6R_A"))
        if (line.find("\" closed") == std::string::npos)
            regions.push_back(line.substr(0, line.find('"', line.find('"') + 1) + 1));
    EXPECT_EQ(regions, (std::vector<std::string>{"TrackStreamer: region \"TRACKS\\STREAML6R_A.BUN\"",
                                                 "TrackStreamer: region \"TRACKS\\STREAML6R_A_Sunset.BUN\""}))
        << Tail(log);
    EXPECT_EQ(Lines(log, "test: the race day's race: "),
              std::vector<std::string>{"test: the race day's race: game flow 6, time of day sunset"})
        << Tail(log);
}

} // namespace
