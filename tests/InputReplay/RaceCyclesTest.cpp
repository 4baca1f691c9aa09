// Round after round from the front end to a race and back, in a run of the
// whole game on the sample disc: the race starter leaves the front end for
// the direct drag race, the race loads and runs a couple of seconds, and
// the front-end manager's quit takes the game back to the front end. Each
// race load lends the main pool's overflow to the code overlay's pool,
// which closes as the race's region unloads: every round it closes with
// nothing left in it, and from the second round on the main pool comes
// back to the same level. Each race runs with the garage's car loader and
// screen gone; back behind the menu, the garage's black polygon covers its
// car until hidden again.

#include "InputReplay/GarageCarPicture.hpp"
#include "InputReplay/RaceCyclesCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/CodeOverlay.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/RaceStarter.hpp"
#include "Frontend/FECarLoader.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Passes until the game flow is in the state, for at most a minute of them.
bool ReachState(const PadRun::Pad &run, GameFlowState state) {
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != state; ++i)
        run.Passes(1);
    return TheGameFlowManager.GetState() == state;
}

// The garage behind the menu shows a random car: once it has come, its
// car type (-1 without one).
int GarageCar(const PadRun::Pad &run) {
    const GarageCarLoader *garage = GarageCarLoader::mGarageCarLoader;
    for (int i = 0; i < 60 * 60 && garage && (garage->IsLoadingRide || garage->IsPendingRide); ++i)
        run.Passes(1);
    return garage && garage->IsCurrentRide ? static_cast<int>(garage->CurrentRideInfo.Type) : -1;
}

using PadRun::ToRow;

// A dialog's confirming button pressed, whichever way it lays its buttons
// out, once it takes control within two seconds; whether one came.
bool Confirm(const PadRun::Pad &run) {
    for (int i = 0; i < 120 && !cFEng::mInstance->IsPackageInControl(FEDialogScreen::kPackageName); ++i)
        run.Passes(1);
    if (!cFEng::mInstance->IsPackageInControl(FEDialogScreen::kPackageName))
        return false;
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    return true;
}

// The player's display up with its countdown over (and any lesson movie
// that held the race at its end).
bool RaceUnderWay() {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    IHud *hud = player ? player->GetHud() : nullptr;
    const ICountdown *countdown = hud ? hud->QueryInterface<ICountdown>() : nullptr;
    return hud && hud->IsHudVisible() && countdown && !countdown->IsActive();
}

} // namespace

[[noreturn]] void RunRaceCycles(const std::string &disc, const std::string &, const std::string &out,
                                int rounds) {
    alarm(RunSupport::kCaptureAlarm);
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
        // Leaving the front end let the garage's car and screen go.
        bPrintf("test: racing %d: garage loader %s, garage screen %s\n", round,
                GarageCarLoader::mGarageCarLoader ? "kept" : "gone",
                FeGarageMain::spInstance ? "kept" : "gone");
        run.Passes(120);
        TheGameFlowManager.UnloadTrack();
        const bool back = ReachState(run, GAMEFLOW_STATE_IN_FRONTEND);
        run.Passes(30);
        // The round is measured once the garage's car has come, and names it.
        const int car = GarageCar(run);
        bPrintf("test: round %d: raced %s, front end %s, overlay pool %s, %d block(s) left in it, "
                "main pool %d byte(s) free, garage car %d\n",
                round, raced ? "yes" : "no", back ? "yes" : "no",
                CodeOverlayMemoryPoolNumber == 0 ? "closed" : "open", CodeOverlayLeakedBlocks,
                bCountFreeMemory(0), car);
        if (round < rounds)
            RaceStarter::StartSkipFERace();
    }
    // Back behind the menu, the garage's black polygon covers its car.
    FeGarageMain *garage = FeGarageMain::spInstance;
    Host::Gs::SetDrawPixels(true);
    run.Passes(10);
    GarageCarPicture::SayCarBody("menu");
    if (garage)
        garage->ShowBlackPoly();
    run.Passes(2);
    GarageCarPicture::SayCarBody("black polygon");
    if (garage)
        garage->HideBlackPoly();
    run.Passes(2);
    GarageCarPicture::SayCarBody("polygon gone");
    Host::Gs::SetDrawPixels(false);
    std::fflush(stdout);
    KernelExitProgram(0);
}

[[noreturn]] void CaptureRaceDayCycles(const std::string &disc, const std::string &logs,
                                       const std::string &out, int rounds) {
    alarm(RunSupport::kCaptureAlarm * 3 / 2);
    SDL_Joystick *pad = PadRun::Start(out);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    // Nothing here looks at the pictures: drawn only to be looked at, as
    // the program's headless run draws them.
    if (!std::getenv("TW_WALK_FRAMES"))
        Host::Gs::SetDrawPixels(false);
    // An empty card of the run's own, as the replay's.
    char problem[256] = {};
    if (!Host::Memcard::SetSaveDirectory((logs + "/cards").c_str(), problem, sizeof problem))
        _exit(16);
    Host::Memcard::Mount();
    // As --SkipCareerIntro 1 and --SkipMovies 1 set them.
    SkipCareerIntro = 1;
    SkipMovies = 1;
    std::string program = RunSupport::BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    for (int round = 1; round <= rounds; ++round) {
        // The main menu's career row and its first (continue or new).
        ToRow(run, FeMainMenu::Get(), FEOPTION_CAREER);
        run.Press(SDL_CONTROLLER_BUTTON_A);
        run.Passes(30);
        run.Press(SDL_CONTROLLER_BUTTON_A);
        run.WaitForMap();
        run.Press(SDL_CONTROLLER_BUTTON_A); // the first race day's cars
        run.Reach("Car_Select.fng");
        run.Passes(30);
        run.AcceptCars();
        const bool hub = run.Reach(FEHubStateManager::kHubPackage);
        run.Passes(30);
        // Race, the drag race (the second event), normal, the car.
        ToRow(run, FEHubScreen::spInstance, FEOPTION_HUB_RACE);
        run.Press(SDL_CONTROLLER_BUTTON_A);
        run.Passes(30);
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        run.Press(SDL_CONTROLLER_BUTTON_A);
        run.Passes(30);
        run.Press(SDL_CONTROLLER_BUTTON_A);
        run.Passes(90);
        run.Press(SDL_CONTROLLER_BUTTON_A);
        for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
            run.Passes(1);
        for (int i = 0; i < 60 * 30 && !RaceUnderWay(); ++i)
            run.Passes(1);
        const bool raced = RaceUnderWay();
        run.Passes(30);
        // Start, quit, yes: the race day's hub comes back.
        run.Press(SDL_CONTROLLER_BUTTON_START);
        run.Passes(60);
        run.Press(SDL_CONTROLLER_BUTTON_A);
        run.Passes(60);
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        run.Press(SDL_CONTROLLER_BUTTON_A);
        const bool back = run.Reach(FEHubStateManager::kHubPackage);
        run.Passes(60);
        // The quit row leaves the race day (the day not dominated asks
        // first) for the career's map, the career saved on the way; back
        // from the map is the main menu.
        ToRow(run, FEHubScreen::spInstance, FEOPTION_HUB_QUIT);
        run.Press(SDL_CONTROLLER_BUTTON_A);
        Confirm(run);
        bool menu = run.ReachThroughCardDialogs("FEHubTree.fng");
        for (int i = 0; i < 60 * 30 && FEMemcardStateManager::IsRunning(); ++i)
            run.Passes(1);
        run.Passes(30);
        run.Press(SDL_CONTROLLER_BUTTON_Y); // back
        menu = run.ReachThroughCardDialogs("FeMainMenu.fng") && menu;
        for (int i = 0; i < 60 * 30 && FEMemcardStateManager::IsRunning(); ++i)
            run.Passes(1);
        run.Passes(30);
        const int car = GarageCar(run);
        bPrintf("test: round %d: hub %s, raced %s, hub again %s, main menu %s, overlay pool %s, %d block(s) "
                "left in it, main pool %d byte(s) free, garage car %d\n",
                round, hub ? "yes" : "no", raced ? "yes" : "no", back ? "yes" : "no", menu ? "yes" : "no",
                CodeOverlayMemoryPoolNumber == 0 ? "closed" : "open", CodeOverlayLeakedBlocks,
                bCountFreeMemory(0), car);
    }
    Ridero::Save();
    Ridero::StopCapturing();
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
    // The car behind the menu, then under the black polygon, then again:
    // its body's box is lit, all black, lit.
    for (const char *where : {"menu", "black polygon", "polygon gone"}) {
        const std::vector<std::string> body =
            Lines(run.Output, std::string("test: ") + where + " car body: ");
        ASSERT_EQ(body.size(), 1u) << where << Tail(run.Output);
        int box[4] = {}, pixels = 0, dark = -1, inHue = -1;
        float hue = -1, sat = -1;
        ASSERT_EQ(
            std::sscanf(body[0].c_str() + std::strlen(where) + 6,
                        " car body: box (%d,%d)-(%d,%d), %d pixel(s), %d dark, %d of hue %f (paint s %f)",
                        &box[0], &box[1], &box[2], &box[3], &pixels, &dark, &inHue, &hue, &sat),
            9)
            << body[0];
        EXPECT_GT(pixels, 400) << body[0];
        if (std::strcmp(where, "black polygon") == 0) {
            EXPECT_EQ(dark, pixels) << body[0];
        } else {
            EXPECT_LT(dark * 4, pixels) << body[0];
            EXPECT_GT(inHue * 3, pixels) << body[0];
        }
    }
    const std::vector<std::string> racing = Lines(run.Output, "test: racing ");
    ASSERT_EQ(racing.size(), 7u) << Tail(run.Output);
    for (size_t i = 0; i < racing.size(); ++i)
        EXPECT_EQ(racing[i],
                  "test: racing " + std::to_string(i + 1) + ": garage loader gone, garage screen gone");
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

namespace {

using namespace RunSupport;

// Ten races from the front end and back, as a player takes them with a
// pad: from the main menu through the career's race day into its drag
// race, quit from its pause menu, out of the race day to the career's map
// and back to the main menu again. Every round's region unload closes the code overlay's pool empty,
// and the main pool comes back to its level; the program replays the
// run's input log by itself, frame for frame, with no leak printed and the
// pool closed at its end.
TEST(RaceCycles, TenRaceDaysFromTheMainMenuAndBackLeaveTheOverlayPoolEmptyAndReplayInTheProgram) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kRaceDayCycles, disc, "tw-race-day-cycles");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    const std::vector<std::string> rounds = Lines(captured, "test: round ");
    ASSERT_EQ(rounds.size(), 10u) << Tail(captured);
    // Per garage car (the menu shows one at random), the main pool's free
    // bytes after each round: what the small-block cache holds moves them
    // by a few granules, never further.
    std::vector<std::pair<int, std::vector<int>>> levels;
    for (size_t i = 0; i < rounds.size(); ++i) {
        const std::string want = "test: round " + std::to_string(i + 1) +
                                 ": hub yes, raced yes, hub again yes, main menu yes, overlay pool closed, 0 "
                                 "block(s) left in it, main pool ";
        EXPECT_EQ(rounds[i].rfind(want, 0), 0u) << rounds[i];
        int free = -1, car = -2;
        ASSERT_EQ(std::sscanf(rounds[i].c_str() + rounds[i].find(", main pool "),
                              ", main pool %d byte(s) free, garage car %d", &free, &car),
                  2)
            << rounds[i];
        auto at = std::find_if(levels.begin(), levels.end(), [&](const auto &l) { return l.first == car; });
        if (at == levels.end())
            at = levels.insert(levels.end(), {car, {}});
        at->second.push_back(free);
    }
    for (const auto &[car, frees] : levels) {
        const auto [low, high] = std::minmax_element(frees.begin(), frees.end());
        EXPECT_LE(*high - *low, 1024) << "garage car " << car << "\n" << Tail(captured);
    }
    EXPECT_TRUE(Lines(captured, "CodeOverlay: ").empty()) << Tail(captured);

    const ProgramRun replay = RunProgram(
        kReplayKill + BuildDir() + "/torqueway --headless --SkipCareerIntro 1 --SkipMovies 1 --replay '" +
        capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" + disc +
        "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 1000) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "GameFlow: GAMEFLOW_STATE_RACING").size(), 10u) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "GameFlow: GAMEFLOW_STATE_UNLOADING_REGION").size(), 10u)
        << Tail(replay.Output);
    EXPECT_TRUE(Lines(replay.Output, "CodeOverlay: ").empty()) << Tail(replay.Output);
    const std::vector<std::string> end = Lines(replay.Output, "torqueway: main pool ");
    ASSERT_EQ(end.size(), 1u) << Tail(replay.Output);
    EXPECT_NE(end[0].find(", the code overlay's pool closed"), std::string::npos) << end[0];
}

} // namespace
