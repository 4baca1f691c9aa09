// Round after round from the front end to a race and back, in a run of the
// whole game on the sample disc: the race starter leaves the front end for
// the direct drag race, the race loads and runs a couple of seconds, and
// the front-end manager's quit takes the game back to the front end. Each
// race load lends the main pool's overflow to the code overlay's pool,
// which closes as the race's region unloads: every round it closes with
// nothing left in it, and from the second round on the main pool comes
// back to the same level.

#include "InputReplay/RaceCyclesCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"

#include "Host/kernel/Kernel.hpp"
#include "Misc/CodeOverlay.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/RaceStarter.hpp"
#include "Frontend/FECarLoader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Passes until the game flow is in the state, for at most a minute of them.
bool ReachState(const PadRun::Pad &run, GameFlowState state) {
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != state; ++i)
        run.Passes(1);
    return TheGameFlowManager.GetState() == state;
}

} // namespace

[[noreturn]] void RunRaceCycles(const std::string &disc, const std::string &, const std::string &out,
                                int rounds) {
    alarm(600);
    SDL_Joystick *pad = PadRun::Start(out);
    char problem[256];
    if (!SetConfigSwitch("SkipFE", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFERaceID", "l6r_drag", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFENumAICars", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("IsMemcardEnabled", "0", problem, sizeof(problem)))
        _exit(13);
    // The direct race again each time the front end starts one.
    SkipFEForever = 1;
    PadRun::UseDisc(disc);
    std::string program = RunSupport::BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    for (int round = 1; round <= rounds; ++round) {
        const bool raced = ReachState(run, GAMEFLOW_STATE_RACING);
        run.Passes(120);
        TheGameFlowManager.UnloadTrack();
        const bool back = ReachState(run, GAMEFLOW_STATE_IN_FRONTEND);
        run.Passes(30);
        // The garage behind the menu shows a random car: the round is
        // measured once it has come, and names it.
        const GarageCarLoader *garage = GarageCarLoader::mGarageCarLoader;
        for (int i = 0; i < 60 * 60 && garage && (garage->IsLoadingRide || garage->IsPendingRide); ++i)
            run.Passes(1);
        const int car = garage && garage->IsCurrentRide ? static_cast<int>(garage->CurrentRideInfo.Type) : -1;
        bPrintf("test: round %d: raced %s, front end %s, overlay pool %s, %d block(s) left in it, "
                "main pool %d byte(s) free, garage car %d\n",
                round, raced ? "yes" : "no", back ? "yes" : "no",
                CodeOverlayMemoryPoolNumber == 0 ? "closed" : "open", CodeOverlayLeakedBlocks,
                bCountFreeMemory(0), car);
        if (round < rounds)
            RaceStarter::StartSkipFERace();
    }
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

using namespace RunSupport;

struct Round {
    std::string Flow;
    int Left = -1;
    int Free = -1;
    int Car = -2;
};

std::vector<Round> Rounds(const std::string &output) {
    std::vector<Round> rounds;
    for (const std::string &line : Lines(output, "test: round ")) {
        Round r;
        const size_t pool = line.find(", overlay pool");
        r.Flow = line.substr(0, pool);
        if (pool != std::string::npos)
            std::sscanf(
                line.c_str() + pool,
                ", overlay pool closed, %d block(s) left in it, main pool %d byte(s) free, garage car %d",
                &r.Left, &r.Free, &r.Car);
        rounds.push_back(r);
    }
    return rounds;
}

TEST(RaceCycles, EachRoundClosesTheOverlayPoolEmptyAndTheMainPoolComesBackToItsLevel) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun run(kRaceCycles, disc, "tw-race-cycles");
    ASSERT_TRUE(run.Ended());
    const std::vector<Round> rounds = Rounds(run.Output);
    ASSERT_EQ(rounds.size(), 7u) << Tail(run.Output);
    for (size_t i = 0; i < rounds.size(); ++i) {
        EXPECT_EQ(rounds[i].Flow, "test: round " + std::to_string(i + 1) + ": raced yes, front end yes")
            << Tail(run.Output);
        EXPECT_EQ(rounds[i].Left, 0) << Tail(run.Output);
    }
    // What the first round loads for good (the front end's first load), the
    // later rounds take no more of. The garage shows a random car, and the
    // first showing of each car keeps a little of it for good; once every
    // car shown has been shown before, rounds with the same car are alike.
    std::vector<int> seen;
    size_t settled = 1;
    for (size_t i = 0; i < rounds.size(); ++i)
        if (std::find(seen.begin(), seen.end(), rounds[i].Car) == seen.end()) {
            seen.push_back(rounds[i].Car);
            settled = std::max<size_t>(settled, i + 1);
        }
    int compared = 0;
    for (size_t i = settled + 1; i < rounds.size(); ++i)
        for (size_t j = settled; j < i; ++j)
            if (rounds[i].Car == rounds[j].Car) {
                EXPECT_EQ(rounds[i].Free, rounds[j].Free) << "rounds " << j + 1 << " and " << i + 1 << "\n"
                                                          << Tail(run.Output);
                ++compared;
            }
    EXPECT_GT(compared, 0) << Tail(run.Output);
    EXPECT_TRUE(Lines(run.Output, "CodeOverlay: ").empty()) << Tail(run.Output);
}

} // namespace
