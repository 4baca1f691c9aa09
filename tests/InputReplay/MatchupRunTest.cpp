// The matchup before a race, driven from a pad in a run of the whole game on
// the sample disc: the circuit opened by its intro shows who races whom and
// waits for the player, the race's countdown with it; accept ends it, the
// game hears so once and the race starts. The program replays the captured
// log by itself, frame for frame, matchup and all.

#include "InputReplay/MatchupRunCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Ingame/FEEventMatchup.hpp"
#include "Frontend/StateManagers/PreRace/FEPreRaceMatchupStateManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MNotifyExitMatchup.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kMatchup = FEPreRaceMatchupStateManager::kPackageName;
constexpr const char *kRace = "--SkipFE 1 --SkipFERaceID l6r_circuit_intro --SkipFENumAICars 1 "
                              "--SkipPreRaceMatchup 0";

int TitleLength(FEObject *obj) {
    if (!obj || obj->Type != FE_String)
        return -1;
    int n = 0;
    for (const short *c = static_cast<FEString *>(obj)->GetString(); c && *c; ++c)
        ++n;
    return n;
}

} // namespace

[[noreturn]] void CaptureMatchupRun(const std::string &disc, const std::string &logs,
                                    const std::string &out) {
    alarm(RunSupport::kCaptureAlarm);
    SDL_Joystick *pad = PadRun::Start(out);
    char problem[256];
    if (!SetConfigSwitch("SkipFE", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFERaceID", "l6r_circuit_intro", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFENumAICars", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipPreRaceMatchup", "0", problem, sizeof(problem)))
        _exit(13);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    std::string program = RunSupport::BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    Catch<MNotifyExitMatchup> exits(EventSys::Hash32("Gameplay"));
    auto report = [&](const char *when) {
        const GRacerInfo *player = GRaceStatus::fObj && GRaceStatus::fObj->GetNumRacers() > 0
                                       ? GRaceStatus::fObj->GetRacerInfo(0)
                                       : nullptr;
        bPrintf("test: %s: matchup %s, flow %s, exits %d, player state %d\n", when,
                cFEng::mInstance->IsPackageInControl(kMatchup) ? "in control" : "away",
                FEPreRaceMatchupStateManager::sInstance ? "alive" : "gone",
                static_cast<int>(exits.mGot.size()), player ? static_cast<int>(player->GetState()) : -1);
    };
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        run.Passes(1);
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        _exit(16);
    if (!run.Reach(kMatchup))
        _exit(17);
    run.Passes(30);
    report("shown");
    if (const FEEventMatchup *screen = FEEventMatchup::mpInstance)
        bPrintf("test: rows %d, title of %d character(s)\n", screen->GetNumData(),
                TitleLength(FE::Object::FindObject(kMatchup, FEEventMatchup::kSingleTitle)));
    // Ten seconds on, nobody has accepted: it still waits.
    run.Passes(10 * 60);
    report("waiting");
    bPrintf("test: accepted\n");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(60);
    report("after accept");
    // The countdown and the first seconds of the race.
    run.Passes(8 * 60);
    report("racing");
    Ridero::Save();
    Ridero::StopCapturing();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

using namespace RunSupport;

std::string Field(const std::string &line, const char *key) {
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    const size_t start = at + std::string(key).size();
    return line.substr(start, line.find(',', start) - start);
}

TEST(MatchupRun, TheMatchupWaitsForThePlayersAcceptBeforeTheRaceStartsAndReplaysInTheProgram) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureMatchupRun, disc, "tw-matchup-run");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    const std::vector<std::string> shown = Lines(captured, "test: shown: ");
    const std::vector<std::string> waiting = Lines(captured, "test: waiting: ");
    const std::vector<std::string> accepted = Lines(captured, "test: after accept: ");
    const std::vector<std::string> racing = Lines(captured, "test: racing: ");
    ASSERT_EQ(shown.size(), 1u) << Tail(captured);
    ASSERT_EQ(waiting.size(), 1u) << Tail(captured);
    ASSERT_EQ(accepted.size(), 1u) << Tail(captured);
    ASSERT_EQ(racing.size(), 1u) << Tail(captured);
    // Shown and still there ten seconds on: the game has heard nothing and
    // the player's car waits on the grid in the state it had when shown.
    for (const std::string &line : {shown[0], waiting[0]}) {
        EXPECT_EQ(Field(line, "matchup "), "in control") << line;
        EXPECT_EQ(Field(line, "flow "), "alive") << line;
        EXPECT_EQ(Field(line, "exits "), "0") << line;
    }
    EXPECT_EQ(Field(shown[0], "player state "), Field(waiting[0], "player state ")) << Tail(captured);
    // One row a racer (the player and one computer car) under its title.
    const std::vector<std::string> rows = Lines(captured, "test: rows ");
    ASSERT_EQ(rows.size(), 1u) << Tail(captured);
    int rowCount = -1, title = -1;
    ASSERT_EQ(std::sscanf(rows[0].c_str(), "test: rows %d, title of %d", &rowCount, &title), 2) << rows[0];
    EXPECT_EQ(rowCount, 2) << rows[0];
    EXPECT_GT(title, 0) << rows[0];
    // Accept ends it, the game hears it once and the race goes on.
    EXPECT_EQ(Field(accepted[0], "matchup "), "away") << accepted[0];
    EXPECT_EQ(Field(accepted[0], "flow "), "gone") << accepted[0];
    EXPECT_EQ(Field(accepted[0], "exits "), "1") << accepted[0];
    EXPECT_EQ(Field(racing[0], "exits "), "1") << racing[0];
    EXPECT_NE(Field(racing[0], "player state "), Field(waiting[0], "player state ")) << racing[0];
    const size_t accept = captured.find("test: accepted\n");
    const size_t start = captured.find("GRacerInfo: racer 0 ", captured.find("test: waiting: "));
    EXPECT_GT(start, accept) << "the race moved on before the accept\n" << Tail(captured);
    EXPECT_NE(start, std::string::npos) << Tail(captured);
    const std::vector<std::string> pushes = Lines(captured, "FEng: push ");

    // The program replays the log by itself, frame for frame.
    const ProgramRun replay =
        RunProgram(kReplayKill + BuildDir() + "/torqueway --headless " + kRace + " --replay '" +
                   capture.Folder.Path + "' --disc '" + disc + "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 10 * 60 + 8 * 60) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), pushes) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "GRacerInfo: "), Lines(captured, "GRacerInfo: ")) << Tail(replay.Output);
}

} // namespace
