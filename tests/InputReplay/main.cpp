// The suite's tests, or, asked by one of them, the debug race's, the front
// end's, the career menus', the garage's, the wind tunnel's, the options',
// the paused race's or the post-race capture, or the race rounds, in a
// process of its own.

#include "InputReplay/CarEffectsRunCapture.hpp"
#include "InputReplay/CareerMenusCapture.hpp"
#include "InputReplay/DebugRaceCapture.hpp"
#include "InputReplay/FrontEndCapture.hpp"
#include "InputReplay/GarageRunCapture.hpp"
#include "InputReplay/GarageTuningRunCapture.hpp"
#include "InputReplay/HubCircuitRunCapture.hpp"
#include "InputReplay/HubRepairCapture.hpp"
#include "InputReplay/HubRunCapture.hpp"
#include "InputReplay/MatchupRunCapture.hpp"
#include "InputReplay/MusicOptionCapture.hpp"
#include "InputReplay/PauseRaceCapture.hpp"
#include "InputReplay/PauseTuningCapture.hpp"
#include "InputReplay/PostRaceCapture.hpp"
#include "InputReplay/RaceCyclesCapture.hpp"
#include "InputReplay/RewardsRunCapture.hpp"
#include "InputReplay/SavedCareerRunCapture.hpp"
#include "InputReplay/SideFlowsRunCapture.hpp"
#include "InputReplay/TimeOfDayRunCapture.hpp"
#include "InputReplay/TotalledRunCapture.hpp"
#include "InputReplay/TwoPadRunCapture.hpp"
#include "InputReplay/WindTunnelRunCapture.hpp"
#include "InputReplay/WorldSoundRunCapture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Picks by the first argument what this process does: one capture, one series of race rounds or,
// when nothing matches, the GoogleTest suite. A capture takes exactly three more strings, which
// are handed on unread and in the order given. The names are compared one after another and the
// branches have neither else nor return, so a call that came back would go on to the remaining
// comparisons and then to the tests. The names must therefore stay distinct, and a new mode
// belongs above the GoogleTest start.
int main(int argc, char **argv) {
    // argc is 5 for the program, the mode and its three strings. The count is tested first, so
    // strcmp never sees a missing argv[1]. With one string too few or too many, a capture's name
    // matches nothing here and the process runs the tests instead.
    if (argc == 5 && std::strcmp(argv[1], kCaptureCarEffectsRun) == 0)
        CaptureCarEffectsRun(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureDebugRace) == 0)
        CaptureDebugRace(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureFrontEnd) == 0)
        CaptureFrontEnd(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureCareerMenus) == 0)
        CaptureCareerMenus(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureGarageRun) == 0)
        CaptureGarageRun(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureGarageTuningRun) == 0)
        CaptureGarageTuningRun(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureWindTunnelRun) == 0)
        CaptureWindTunnelRun(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureHubRun) == 0)
        CaptureHubRun(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureHubCircuitRun) == 0)
        CaptureHubCircuitRun(argv[2], argv[3], argv[4]);
    // Shares its function with the plain circuit run above, which leaves the last parameter to its
    // default; only the CircuitRun value tells the runs apart.
    if (argc == 5 && std::strcmp(argv[1], kCaptureHubCrashRun) == 0)
        CaptureHubCircuitRun(argv[2], argv[3], argv[4], CircuitRun::Crash);
    if (argc == 5 && std::strcmp(argv[1], kCaptureHubHeardRun) == 0)
        CaptureHubCircuitRun(argv[2], argv[3], argv[4], CircuitRun::WonHeard);
    // The same function as the plain hub run, with its last parameter set to true, so a change to
    // CaptureHubRun touches both modes.
    if (argc == 5 && std::strcmp(argv[1], kCaptureHubQuit) == 0)
        CaptureHubRun(argv[2], argv[3], argv[4], true);
    if (argc == 5 && std::strcmp(argv[1], kCaptureHubRepair) == 0)
        CaptureHubRepair(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureTimeOfDayRun) == 0)
        CaptureTimeOfDayRun(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureTotalledRun) == 0)
        CaptureTotalledRun(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureOptions) == 0)
        CaptureOptions(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureMusicOption) == 0)
        CaptureMusicOption(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCapturePauseRace) == 0)
        CapturePauseRace(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCapturePauseTuning) == 0)
        CapturePauseTuning(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureMatchupRun) == 0)
        CaptureMatchupRun(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureRewardsRun) == 0)
        CaptureRewardsRun(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureSideFlows) == 0)
        CaptureSideFlows(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureTwoPadRun) == 0)
        CaptureTwoPadRun(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCapturePostRace) == 0)
        CapturePostRace(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureNewCareer) == 0)
        CaptureNewCareer(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureSavedCareer) == 0)
        CaptureSavedCareer(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureBootToMenu) == 0)
        CaptureBootToMenu(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], kCaptureWorldSoundRun) == 0)
        CaptureWorldSoundRun(argv[2], argv[3], argv[4]);
    // The soft run is the world sound run with its last parameter set; both names must stay in
    // step with that one function.
    if (argc == 5 && std::strcmp(argv[1], kCaptureWorldSoundSoftRun) == 0)
        CaptureWorldSoundRun(argv[2], argv[3], argv[4], true);
    // The rounds may take a sixth argument, their count: "3" gives 3, and without it 7 are asked
    // for. atoi reports no error, so a text that is not a number is passed on as 0.
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], kRaceCycles) == 0)
        RunRaceCycles(argv[2], argv[3], argv[4], argc == 6 ? std::atoi(argv[5]) : 7);
    // Read like the count above, but with 10 when it is left out.
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], kRaceDayCycles) == 0)
        CaptureRaceDayCycles(argv[2], argv[3], argv[4], argc == 6 ? std::atoi(argv[5]) : 10);
    ::testing::InitGoogleTest(&argc, argv);
    // Gives 0 when the tests pass and 1 when one fails, which is how a calling process learns the
    // result.
    return RUN_ALL_TESTS();
}
