// The pause flow driven from a pad in a run of the whole game on the
// sample disc: start in the direct race holds the game under the pause
// menu, back resumes it, and quit, confirmed in its dialog, ends the pause
// with the loading screen up and leaves the race for the main menu, from
// which another race starts with its heads-up display. Paused, the mix
// map lowers the game's own effects and leaves the menus' clicks whole.

#include "InputReplay/MusicHeard.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/PauseRaceCapture.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/MenuScreens/Ingame/FePauseMain.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Host/audio/Audio.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Host/display/Display.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/SndLog.hpp"
#include "World/RaceStarter.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

[[noreturn]] void CapturePauseRace(const std::string &disc, const std::string &logs, const std::string &out) {
    // A run that stalls ends by itself, and the test reports the signal.
    alarm(RunSupport::kCaptureAlarm);
    SDL_Joystick *pad = PadRun::Start(out);
    char problem[256];
    if (!SetConfigSwitch("SkipFE", "1", problem, sizeof(problem)) ||
        !SetConfigSwitch("SkipFERaceID", "l6r_circuit", problem, sizeof(problem)))
        _exit(13);
    PadRun::UseDisc(disc);
    // The race's sound, for its music through the pause.
    if (!Host::Audio::StartCapture((logs + "/pause.wav").c_str(), problem, sizeof(problem)))
        _exit(14);
    auto sound = [](const char *when) {
        bPrintf("test: sound %s %llu\n", when,
                static_cast<unsigned long long>(Host::Audio::CapturedFrames()));
    };
    std::string program = RunSupport::BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    gLogSound = 1; // the levels the sounds are given
    StartGame(1, args);
    const PadRun::Pad run(pad);
    auto passes = [&](int n) { run.Passes(n); };
    auto press = [&](SDL_GameControllerButton button) { run.Press(button); };
    auto report = [&](const char *when) {
        FePauseMain *menu = FePauseMain::spInstance;
        FEAnimMenuLevel *level = menu ? menu->GetCurrentLevel() : nullptr;
        IPlayer *player = IPlayer::First(PLAYER_LOCAL);
        bPrintf("test: %s: display %s, paused %d, pause mode %d, menu %s, rows", when,
                player && player->GetHud() ? "up" : "none", DALPauseStates::IsPaused() ? 1 : 0,
                FEManager::mInstance && FEManager::mInstance->IsGameMode(FE_GAME_MODE_PAUSE) ? 1 : 0,
                cFEng::mInstance->IsPackageInControl("FePauseMain.fng") ? "in control" : "away");
        if (level)
            for (FETreeDataNode *n : level->GetNodes())
                bPrintf(" %d", n->mId);
        bPrintf("\n");
    };
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        passes(1);
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        _exit(16);
    // Start pauses once the display shows (not under the start's flyby)
    // and its 3-2-1 is over.
    auto shown = [] {
        IPlayer *player = IPlayer::First(PLAYER_LOCAL);
        IHud *hud = player ? player->GetHud() : nullptr;
        const ICountdown *countdown = hud ? hud->QueryInterface<ICountdown>() : nullptr;
        return hud && hud->IsHudVisible() && countdown && !countdown->IsActive();
    };
    for (int i = 0; i < 60 * 20 && !shown(); ++i)
        passes(1);
    // The race's first song under way (it starts with the racer).
    passes(150);
    report("racing");
    sound("pause pressed");
    press(SDL_CONTROLLER_BUTTON_START);
    passes(60);
    report("start");
    PadRun::Screen("pause", "FePauseMain.fng");
    const float before = WorldTimeSeconds;
    sound("paused");
    passes(60);
    bPrintf("test: the world clock moved %s while paused\n", WorldTimeSeconds != before ? "on" : "not");
    sound("back pressed");
    press(SDL_CONTROLLER_BUTTON_Y); // back at the root resumes
    passes(60);
    report("back");
    const float resumed = WorldTimeSeconds;
    passes(60);
    bPrintf("test: the world clock moved %s after resuming\n", WorldTimeSeconds != resumed ? "on" : "not");
    sound("resumed");
    press(SDL_CONTROLLER_BUTTON_START);
    passes(60);
    report("start again");
    press(SDL_CONTROLLER_BUTTON_A); // the first row: quit
    passes(60);
    bPrintf("test: quit asks: %s\n",
            cFEng::mInstance->IsPackageInControl("FeDialog.fng") ? "dialog" : "none");
    // To yes, whichever way the dialog lays its buttons out.
    press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    FEObject *current = FE::Button::GetCurrentButton("FeDialog.fng");
    bPrintf("test: on yes: %s\n",
            current && current->NameHash == FEDialogScreen::GetButtonHash(1) ? "yes" : "no");
    passes(2);
    const ScreenChecks::Buttons buttons = ScreenChecks::LitButtons("FeDialog.fng");
    bPrintf("test: dialog buttons lit %d of %d%s\n", static_cast<int>(buttons.Lit.size()), buttons.Drawn,
            buttons.Lit.size() == 1 && buttons.Lit[0].find("\"Да\"") != std::string::npos ? ", yes" : "");
    press(SDL_CONTROLLER_BUTTON_A);
    passes(60);
    report("quit");
    bPrintf("test: after quit: dialog %s\n",
            cFEng::mInstance->IsPackagePushed("FeDialog.fng") ? "pushed" : "gone");
    // A direct race has no race day: the front end comes back at the main
    // menu, within a minute of passes.
    int left = 0;
    for (; left < 60 * 60 && !(TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND &&
                               cFEng::mInstance->IsPackageInControl("FeMainMenu.fng"));
         ++left)
        passes(1);
    bPrintf("test: left: game flow %s, main menu %s, loading screen %s, pause menu %s\n",
            GetGameFlowStateName(TheGameFlowManager.GetState()),
            cFEng::mInstance->IsPackageInControl("FeMainMenu.fng") ? "in control" : "away",
            cFEng::mInstance->IsPackagePushed(GetLoadingScreenPackageName()) ? "up" : "down",
            cFEng::mInstance->IsPackagePushed("FePauseMain.fng") ? "pushed" : "gone");
    // The direct race again from the front end: its player has a heads-up
    // display.
    SkipFE = 1;
    RaceStarter::StartSkipFERace();
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        passes(1);
    passes(120);
    report("second race");
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

using namespace RunSupport;

TEST(PauseRace, StartHoldsTheRaceUnderThePauseMenuBackResumesAndAConfirmedQuitEndsThePause) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCapturePauseRace, disc, "tw-pause-race");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    EXPECT_EQ(Lines(captured, "test: racing: "),
              std::vector<std::string>{"test: racing: display up, paused 0, pause mode 0, menu away, rows"});
    EXPECT_EQ(Lines(captured, "test: start: "),
              std::vector<std::string>{
                  "test: start: display none, paused 1, pause mode 1, menu in control, rows 47 48 50"})
        << Tail(captured);
    // The pause menu as drawn: readable rows on their plates, one of them lit.
    ExpectCleanScreens(captured, {"pause"});
    EXPECT_EQ(Lines(captured, "test: the world clock moved "),
              (std::vector<std::string>{"test: the world clock moved not while paused",
                                        "test: the world clock moved on after resuming"}));
    EXPECT_EQ(Lines(captured, "test: back: "),
              std::vector<std::string>{"test: back: display up, paused 0, pause mode 0, menu away, rows"});
    EXPECT_EQ(Lines(captured, "test: start again: "),
              std::vector<std::string>{
                  "test: start again: display none, paused 1, pause mode 1, menu in control, rows 47 48 50"});
    EXPECT_EQ(Lines(captured, "test: quit asks: "), std::vector<std::string>{"test: quit asks: dialog"});
    EXPECT_EQ(Lines(captured, "test: on yes: "), std::vector<std::string>{"test: on yes: yes"});
    // The current button is the one drawn in its highlight colour.
    EXPECT_EQ(Lines(captured, "test: dialog buttons lit "),
              std::vector<std::string>{"test: dialog buttons lit 1 of 2, yes"})
        << Tail(captured);
    const std::vector<std::string> quit = Lines(captured, "test: quit: ");
    ASSERT_EQ(quit.size(), 1u) << Tail(captured);
    EXPECT_NE(quit[0].find(", paused 0, pause mode 0, menu away, rows"), std::string::npos) << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: after quit: "),
              std::vector<std::string>{"test: after quit: dialog gone"});
    // The race after the quit makes its display again.
    EXPECT_EQ(
        Lines(captured, "test: second race: "),
        std::vector<std::string>{"test: second race: display up, paused 0, pause mode 0, menu away, rows"})
        << Tail(captured);
    // The race is left for the front end, which takes control at the main
    // menu with the race, the pause menu and the loading screen gone.
    EXPECT_EQ(
        Lines(captured, "test: left: "),
        std::vector<std::string>{"test: left: game flow GAMEFLOW_STATE_IN_FRONTEND, main menu in control, "
                                 "loading screen down, pause menu gone"})
        << Tail(captured);
    // In order after the yes: the loading screen goes up, the race unloads
    // under it, the front end comes back and takes it down, and the main
    // menu is pushed (once in the run: a direct race starts past it).
    const size_t yes = captured.find("test: on yes: ");
    const size_t up = captured.find("FEng: push Loading.fng", yes);
    const size_t unloading = captured.find("GameFlow: GAMEFLOW_STATE_UNLOADING_TRACK", yes);
    const size_t inFrontEnd = captured.find("GameFlow: GAMEFLOW_STATE_IN_FRONTEND", yes);
    const size_t down = captured.find("FEng: pop Loading.fng", yes);
    const size_t menu = captured.find("FEng: push FeMainMenu.fng", yes);
    ASSERT_NE(yes, std::string::npos);
    EXPECT_LT(up, unloading) << Tail(captured);
    EXPECT_LT(unloading, inFrontEnd) << Tail(captured);
    EXPECT_LT(inFrontEnd, menu) << Tail(captured);
    EXPECT_LT(up, down) << Tail(captured);
    EXPECT_NE(down, std::string::npos) << Tail(captured);
    EXPECT_NE(menu, std::string::npos) << Tail(captured);
    EXPECT_EQ(Lines(captured, "FEng: push FeMainMenu.fng").size(), 1u) << Tail(captured);
    // Each pause pushed the menu once; resuming and the quit popped it.
    EXPECT_EQ(Lines(captured, "FEng: push FePauseMain.fng").size(), 2u) << Tail(captured);

    // The pause's shaping in the sample mix map: the player's engine (the
    // game's own effects) is given its level less the pause control's
    // (its falling line's -12 dB swing at full input) from the first
    // paused frame to the resume, and the menus' clicks in the pause menu
    // keep the level of the race's unpaused count-down.
    {
        const int q = JyxMixShape::GetCurveOutput(SHAPE_DWN_LINEAR, 32767, false);
        const int ratio = 32767 - JyxMixShape::GetQ15FromHundredthsdB(-1200);
        const double pausedDb = JyxMixShape::GetdBFromQ15(32767 - (((32767 - q) * ratio) >> 15)) / 100.0;
        ASSERT_LT(pausedDb, -11.0);
        int phase = 0; // 0 racing, 1 pausing, 2 paused, 3 past the pause
        std::vector<int> racing, paused, clicks;
        size_t countdown = 0;
        for (const std::string &l : Lines(captured, "")) {
            if (l.rfind("test: sound ", 0) == 0)
                phase = l.rfind("test: sound pause pressed", 0) == 0 ? 1
                        : l.rfind("test: sound paused", 0) == 0      ? 2
                                                                     : 3;
            const size_t module = l.find(" module ");
            if (l.rfind("Sound: engine CARSFX_DualSlivraEng ", 0) == 0 && module != std::string::npos &&
                (phase == 0 || phase == 2))
                (phase == 0 ? racing : paused).push_back(std::atoi(l.c_str() + module + 8));
            const size_t volume = l.find(", volume ");
            if (l.rfind("Sound: one-shot ", 0) == 0 && volume != std::string::npos) {
                clicks.push_back(std::atoi(l.c_str() + volume + 9));
                countdown += phase == 0;
            }
        }
        ASSERT_FALSE(racing.empty()) << Tail(captured);
        ASSERT_GT(paused.size(), 10u) << Tail(captured);
        ASSERT_GT(countdown, 0u) << Tail(captured);
        for (int v : paused)
            EXPECT_NEAR(20 * std::log10(static_cast<double>(v) / racing.back()), pausedDb, 0.2)
                << v << " paused against " << racing.back();
        // The clicks of the back and of the quit, both pressed in the pause menu.
        ASSERT_GE(clicks.size(), countdown + 2) << Tail(captured);
        for (size_t i = countdown; i < countdown + 2; ++i)
            EXPECT_EQ(clicks[i], clicks[countdown - 1]) << "the pause menu's click " << i - countdown;
    }

    // The race's song through the first pause: no song heard while paused,
    // and after resuming the node that was cut off plays out the rest of its
    // 2 s (not from its start, nor skipped on), then the song goes on.
    unsigned long long marks[4] = {};
    const char *when[4] = {"pause pressed", "paused", "back pressed", "resumed"};
    for (int i = 0; i < 4; ++i) {
        const std::string prefix = std::string("test: sound ") + when[i] + " ";
        const std::vector<std::string> line = Lines(captured, prefix);
        ASSERT_EQ(line.size(), 1u) << prefix << "\n" << Tail(captured);
        marks[i] = std::stoull(line[0].substr(prefix.size()));
    }
    const std::vector<int16_t> left = MusicHeard::Left(capture.Folder.Path + "/pause.wav");
    ASSERT_GE(left.size(), marks[3]);
    constexpr size_t n = MusicHeard::kRate / 10;
    auto node = [&](size_t at) { return MusicHeard::InWindow(left, at, n).Node; };
    // Before: the node of the last whole window, and for how long it played.
    const size_t last = marks[0] - n;
    const std::string cut = node(last);
    ASSERT_NE(cut, "-") << "a song plays when the race is paused";
    int before = 0;
    for (size_t at = last; at >= n && node(at) == cut; at -= n)
        ++before;
    for (size_t at = marks[1]; at + n <= marks[2]; at += n)
        EXPECT_EQ(node(at), "-") << "paused, at frame " << at;
    // After: from the first window that holds a song.
    size_t at = marks[2];
    while (at + n <= marks[3] && node(at) == "-")
        at += n;
    ASSERT_EQ(node(at), cut) << "the song goes on with the node it was paused in";
    int after = 0;
    for (; at + n <= marks[3] && node(at) == cut; at += n)
        ++after;
    EXPECT_GE(before, 3) << "paused a while into the node";
    EXPECT_NEAR(before + after, 20, 3) << before << " windows before, " << after << " after";
    EXPECT_NE(node(at), cut) << "the node ended";
    EXPECT_NE(node(at), "-") << "and the song went on";
}

} // namespace
