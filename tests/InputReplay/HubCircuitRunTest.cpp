// The race day's circuit in a run of the whole game on the sample disc: a
// pad takes the career to the race day, chooses its first event (the
// circuit), its normal mode and the career car; the race loads with that
// car on the grid, the demo driver drives it (the start-up switch the quick
// race has) round both laps to a second place, which wins the race day: the
// race's result brings the hub back through the celebration, the marker
// pick and the won-leave question, with the race day's score. Driven by
// the pad off the road instead, the car's crash is announced and heard.

#include "InputReplay/HubCircuitRunCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/ReportingHost.hpp"
#include "InputReplay/RunSupport.hpp"
#include "InputReplay/SpeechAlone.hpp"
#include "InputReplay/WonRaceDayRun.hpp"

#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Frontend/StateManagers/PostRace/FERaceResultStateManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Host/audio/Audio.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Ridero.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/Stream/SpeechManager.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"

#include "Support/SpeechHeard.hpp"
#include "tools/lib/SpeechVoice.hpp"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace RunSupport;

int Value(int id, int i1 = -1) {
    int v = 0;
    gTheDALManager.GetInt(id, v, i1);
    return v;
}

unsigned RaceDayPoints() {
    unsigned points = 0;
    for (const GCareerItemSaveInfo &day : GCareer::sHubData)
        points += day.mPoints;
    return points;
}

// The made speech files of the sample disc, beside it in the build.
std::string SpeechFiles() {
    return BuildDir() + "/SOUND/SPEECH";
}

unsigned long long CapturedFrames() {
    return static_cast<unsigned long long>(Host::Audio::CapturedFrames());
}

// Once the race clock runs, full throttle, and from some speed full left
// lock until the announcer has played its crash line (or a minute of
// racing went by); a moment into
// the line the game is paused for a second and resumed, then the line's
// time to play out.
void CrashIntoTheSide(const PadRun::Pad &run) {
    auto crashLine = [] {
        auto *m =
            static_cast<Speech::GameSpeech *>(Speech::Manager::GetSpeechModule(Speech::PA_SPEECH_MODULE));
        return m && m->m_currEvent && m->m_currEvent->ID == kSPCH1_EventID_In_CrA;
    };
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        run.Passes(1);
    bPrintf("test: racing %s\n", TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING ? "yes" : "no");
    // The intro scene and the countdown first: the player's race clock runs.
    auto raceClock = [] {
        if (GRaceStatus::Exists())
            for (int r = 0; r < GRaceStatus::Get().GetNumRacers(); ++r)
                if (const GRacerInfo *racer = GRaceStatus::Get().GetRacerInfo(r);
                    racer && racer->GetIsHuman())
                    return racer->GetRaceTime();
        return 0.0f;
    };
    for (int i = 0; i < 60 * 30 && raceClock() <= 0.0f; ++i)
        run.Passes(1);
    SDL_JoystickSetVirtualAxis(run.Joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    run.Passes(150);
    SDL_JoystickSetVirtualAxis(run.Joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    int i = 0;
    for (; i < 60 * 60 && !crashLine(); ++i)
        run.Passes(1);
    bPrintf("test: crash line %s after %d passes\n", crashLine() ? "playing" : "never played", i);
    // Off the throttle and the lock: no wheel spins against the wall.
    SDL_JoystickSetVirtualAxis(run.Joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    SDL_JoystickSetVirtualAxis(run.Joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    run.Passes(12);
    bPrintf("test: pause pressed at %llu\n", CapturedFrames());
    run.Press(SDL_CONTROLLER_BUTTON_START, 60);
    bPrintf("test: paused: %s\n", cFEng::mInstance->IsPackageInControl("FePauseMain.fng") ? "yes" : "no");
    bPrintf("test: resume pressed at %llu\n", CapturedFrames());
    run.Press(SDL_CONTROLLER_BUTTON_Y); // back at the pause menu's root resumes
    run.Passes(150);
}

} // namespace

[[noreturn]] void CaptureHubCircuitRun(const std::string &disc, const std::string &logs,
                                       const std::string &out, CircuitRun kind) {
    const bool crash = kind == CircuitRun::Crash;
    const bool heard = kind != CircuitRun::Won;
    SDL_Joystick *pad = PadRun::Start(out);
    if (heard)
        alarm(RunSupport::kCaptureAlarm);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    char captureProblem[256];
    if (heard &&
        !Host::Audio::StartCapture((logs + "/speech.wav").c_str(), captureProblem, sizeof captureProblem))
        _exit(17);
    // Nobody sees the frames: as the program's headless run, no pixels.
    Host::Gs::SetDrawPixels(false);
    char problem[256] = {};
    if (!Host::Memcard::SetSaveDirectory((logs + "/cards").c_str(), problem, sizeof problem))
        _exit(16);
    Host::Memcard::Mount();
    // The career's preset cars, and the demo driver in the player's car.
    if (!SetConfigSwitch("SkipCareerIntro", "1", problem, sizeof problem) ||
        !SetConfigSwitch("AIControlPlayerCar", crash ? "0" : "1", problem, sizeof problem))
        _exit(13);
    new ReportingHost();
    // Game audio's music events printed ("Sound: music event").
    gLogSound = 1;
    std::string program = BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    if (heard)
        PadRun::OnlySpeechHeard(run);
    run.Press(SDL_CONTROLLER_BUTTON_A, 30); // career
    run.Press(SDL_CONTROLLER_BUTTON_A);     // continue
    run.WaitForMap();
    run.Press(SDL_CONTROLLER_BUTTON_A); // the first race day, selected at first
    run.WaitFor("Car_Select.fng");
    run.AcceptCars(); // the circuit's car, the drag race's, the backup
    run.WaitFor(FEHubStateManager::kHubPackage);
    FEHubScreen *screen = FEHubScreen::spInstance;
    FEHubStateManager *hub = FEHubStateManager::mInstance;
    for (int i = 0; i < 12 && screen && screen->GetCurrentLevel() &&
                    screen->GetCurrentLevel()->GetHighlightedId() != FEOPTION_HUB_RACE;
         ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_A); // race: the events, the circuit first
    bPrintf("test: highlighted event %d\n",
            screen && screen->GetCurrentLevel() ? screen->GetCurrentLevel()->GetHighlightedId() : -1);
    run.Press(SDL_CONTROLLER_BUTTON_A); // the circuit: its modes
    run.Press(SDL_CONTROLLER_BUTTON_A); // normal: its cars
    run.Passes(90);                     // the car switch settles
    bPrintf("test: hub state %d, event %u, car %d\n", hub ? hub->GetCurState() : -1,
            hub ? hub->GetEventIndex() : 0u, Value(DAL_CAREER_CAR, 0));
    const unsigned pointsBefore = RaceDayPoints();
    run.Press(SDL_CONTROLLER_BUTTON_A); // the car: the race
    run.Passes(60);
    bPrintf("test: loading state %d, event index %u\n", FEManager::mInstance->mCurrentLoadingState,
            FEManager::mInstance->mEventIndex);
    // The race runs to its result. Once racing, the steps are the
    // automatic race test's (a start-up global with no switch): a quarter
    // of the passes for the same race time; a replay reads the steps from
    // its log.
    if (crash) {
        CrashIntoTheSide(run);
        Host::Audio::StopCapture();
        Ridero::Save();
        Ridero::StopCapturing();
        std::fflush(stdout);
        KernelExitProgram(0);
    }
    const unsigned flowsBefore = FEManager::mInstance->mPauseFlowsRequested;
    bool raced = false, drivesIt = false;
    int raceCar = -2, racingPasses = 0;
    std::string playersRacer;
    // The quicker steps wait for the announcer's start line (or ten seconds
    // of racing): the intro scene, its pair and the countdown go at the
    // sound's pace, as the lines' expiry times them.
    auto startLine = [] {
        auto *m =
            static_cast<Speech::GameSpeech *>(Speech::Manager::GetSpeechModule(Speech::PA_SPEECH_MODULE));
        return m && m->m_currEvent && m->m_currEvent->ID == kSPCH1_EventID_In_Start;
    };
    for (int i = 0; i < 15 * 60 * 10 && FEManager::mInstance->mPauseFlowsRequested == flowsBefore; ++i) {
        run.Passes(1);
        if (TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING && !raced &&
            (startLine() || ++racingPasses > 60 * 10)) {
            raced = true;
            SkipFEAutoRaceTest = 1;
        }
        if (playersRacer.empty() && GRaceStatus::Exists())
            for (int r = 0; r < GRaceStatus::Get().GetNumRacers(); ++r)
                if (const GRacerInfo *racer = GRaceStatus::Get().GetRacerInfo(r))
                    if (racer->GetIsHuman())
                        playersRacer = racer->GetName();
        const IVehicle *car = IVehicle::First(VEHICLE_PLAYERS);
        if (car && raceCar == -2 && GTorquewayGame::mObj) {
            raceCar = GTorquewayGame::mObj->GetHubVehicleFEHandle(0);
            drivesIt = car->GetSimable() &&
                       car->GetSimable()->GetInstanceHandle() == GTorquewayGame::mObj->GetHubVehicle(0);
        }
    }
    SkipFEAutoRaceTest = 0;
    bPrintf("test: the player's racer \"%s\"\n", playersRacer.c_str());
    bPrintf("test: race car %d (career car %d), the player's %s\n", raceCar, Value(DAL_CAREER_CAR, 0),
            drivesIt ? "yes" : "no");
    bPrintf("test: raced %s, post-race flows asked %u, reason %d\n", raced ? "yes" : "no",
            FEManager::mInstance->mPauseFlowsRequested - flowsBefore,
            FEManager::mInstance->mPendingPauseReason);
    run.WaitFor(FERaceResultStateManager::kMatchupScreenName);
    bPrintf("test: results flow %s\n",
            FEManager::mInstance->IsGameMode(FE_GAME_MODE_POSTRACE) ? "running" : "missing");
    // A clean finish wins the first race day: its rewards, then the hub.
    TakeTheWonRaceDaysRewards(run);
    bPrintf("test: race day points %u more\n", RaceDayPoints() - pointsBefore);
    bPrintf("test: score bar %d of %d, win %d\n",
            FEHubScreen::spInstance && FEHubScreen::spInstance->GetScoreBar()
                ? FEHubScreen::spInstance->GetScoreBar()->GetScoreToReach()
                : -1,
            FEHubScreen::spInstance && FEHubScreen::spInstance->GetScoreBar()
                ? FEHubScreen::spInstance->GetScoreBar()->GetDominateThreshold()
                : -1,
            FEHubScreen::spInstance && FEHubScreen::spInstance->GetScoreBar()
                ? FEHubScreen::spInstance->GetScoreBar()->GetWinThreshold()
                : -1);
    // The hub's greeting is heard out: its lines stream one after another.
    auto speaking = [] {
        auto *m =
            static_cast<Speech::GameSpeech *>(Speech::Manager::GetSpeechModule(Speech::PA_SPEECH_MODULE));
        return (m && m->m_currEvent) || Speech::Manager::GetNumQueued(Speech::kRequests) > 0 ||
               Speech::Manager::GetNumQueued(Speech::kPlayback) > 0;
    };
    for (int i = 0; i < 60 * 10 && speaking(); ++i)
        run.Passes(1);
    if (heard) {
        run.Passes(30); // the last line's end in the capture
        Host::Audio::StopCapture();
    }
    Ridero::Save();
    Ridero::StopCapturing();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

TEST(HubRun, TheRaceDaysCircuitLoadsWithTheCareerCarAndItsResultComesBackToTheHub) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureHubCircuitRun, disc, "tw-hub-circuit");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    for (const std::string &c : Lines(captured, "test: in control "))
        EXPECT_EQ(c.substr(c.size() - 3), "yes") << c << Tail(captured);
    // The circuit is the race day's first event; the pad chose it and the car.
    EXPECT_EQ(Lines(captured, "test: highlighted event "),
              std::vector<std::string>{"test: highlighted event 0"});
    const std::vector<std::string> chosen =
        Lines(captured, "test: hub state " + std::to_string(FEHubStateManager::STATE_SELECTING_RACE_CAR) +
                            ", event 0, car ");
    ASSERT_EQ(chosen.size(), 1u) << Tail(captured);
    EXPECT_EQ(chosen[0].find("car -1"), std::string::npos) << chosen[0];
    EXPECT_EQ(Lines(captured, "test: loading state "),
              std::vector<std::string>{"test: loading state " +
                                       std::to_string(FEManager::LS_LOADING_EVENT_FROM_HUB) +
                                       ", event index 0"})
        << Tail(captured);
    // The race day made the career car for the race; the player's racer
    // drives it (the demo driver at its wheel) over the line.
    const std::vector<std::string> raceCar = Lines(captured, "test: race car ");
    ASSERT_EQ(raceCar.size(), 1u) << Tail(captured);
    int made = -2, career = -3;
    ASSERT_EQ(std::sscanf(raceCar[0].c_str(), "test: race car %d (career car %d)", &made, &career), 2)
        << raceCar[0];
    EXPECT_GE(made, 0) << raceCar[0];
    EXPECT_EQ(made, career) << raceCar[0];
    EXPECT_NE(raceCar[0].find("the player's yes"), std::string::npos) << raceCar[0];
    EXPECT_EQ(Lines(captured, "test: raced "),
              std::vector<std::string>{"test: raced yes, post-race flows asked 1, reason 3"})
        << Tail(captured);
    // The player's racer is wherever the grid put it.
    const std::vector<std::string> players = Lines(captured, "test: the player's racer ");
    ASSERT_EQ(players.size(), 1u) << Tail(captured);
    const std::string name = players[0].substr(std::strlen("test: the player's racer "));
    ASSERT_NE(name, "\"\"") << Tail(captured);
    const std::vector<std::string> results = Lines(captured, "GRaceStatus: result ");
    EXPECT_GE(results.size(), 2u) << Tail(captured);
    int place = 0;
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].find(": " + name + ", crossed the finish, ") != std::string::npos)
            place = static_cast<int>(i) + 1;
    EXPECT_GT(place, 0) << "the player (" << name << ") finished the two laps" << Tail(captured);
    // At the line the music plays the grip race's stinger: won when no
    // computer driver came in ahead, else lost.
    const std::string stinger = place == 1 ? "22904235" : "24515652";
    const std::vector<std::string> music = Lines(captured, "Sound: music event ");
    EXPECT_EQ(std::count_if(music.begin(), music.end(),
                            [&](const std::string &l) {
                                return l.rfind("Sound: music event " + stinger + ": 0 (", 0) == 0;
                            }),
              1)
        << "place " << place << "\n"
        << ::testing::PrintToString(music);
    // A career race day: the announcer's start line is asked for twice, at
    // the countdown's end and as the player's racer starts; the second ask
    // updates the first while that still waits behind the countdown's line.
    // Each line scheduled is chosen, played and ended.
    const std::vector<std::string> speech = Lines(captured, "Sound: speech event In_Start ");
    auto steps = [&](const std::string &step) {
        return std::count_if(speech.begin(), speech.end(), [&](const std::string &l) {
            return l.rfind("Sound: speech event In_Start " + step, 0) == 0;
        });
    };
    const long scheduled = steps("scheduled: 0 (speaker ");
    EXPECT_EQ(steps("scheduled: "), 2) << ::testing::PrintToString(Lines(captured, "Sound: speech"));
    EXPECT_EQ(scheduled + steps("scheduled: -4 (speaker "), 2)
        << ::testing::PrintToString(Lines(captured, "Sound: speech"));
    EXPECT_GE(scheduled, 1);
    for (const char *step : {"chosen: 0, 1 sample(s)", "playback start: 1 sample(s)", "ended"})
        EXPECT_EQ(steps(step), scheduled) << step << "\n"
                                          << ::testing::PrintToString(Lines(captured, "Sound: speech"));
    // After the race the announcer's lines, then back in the hub its
    // greeting from the race: the chain's lines and the closing three, each
    // scheduled, and played in the order asked for.
    const std::vector<std::string> greeting = Lines(captured, "Sound: announcer: hub greeting from the race");
    EXPECT_EQ(greeting.size(), 1u) << ::testing::PrintToString(Lines(captured, "Sound: announcer: "));
    std::vector<std::string> asked, played;
    bool inHub = false;
    for (const std::string &l : Lines(captured, "Sound: ")) {
        inHub = inHub || l == "Sound: announcer: hub greeting from the race";
        const size_t name = std::strlen("Sound: speech event ");
        if (!inHub || l.rfind("Sound: speech event Hub_", 0) != 0)
            continue;
        const std::string event = l.substr(name, l.find(' ', name) - name);
        if (l.find(" scheduled: 0 ") != std::string::npos)
            asked.push_back(event);
        else if (l.find(" playback start: ") != std::string::npos)
            played.push_back(event);
    }
    ASSERT_GE(asked.size(), 4u) << ::testing::PrintToString(Lines(captured, "Sound: speech event Hub_"));
    EXPECT_EQ(std::vector<std::string>(asked.end() - 3, asked.end()),
              (std::vector<std::string>{"Hub_Int_", "Hub_E_", "Hub_Exit_"}));
    EXPECT_EQ(played, asked) << "every line asked for is chosen and played, in order";
    const std::vector<std::string> after = Lines(captured, "Sound: speech event Pst_");
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const std::string &l) {
        return l.find(" playback start: ") != std::string::npos;
    })) << ::testing::PrintToString(after);
    // A close finish (within the sample tuning's 6 s of the racer next in
    // the result: the winner, or the second when the player won) hears the
    // winner line and the margin's band, then the exit line, after the race.
    ASSERT_GE(place, 1);
    const auto timeOf = [](const std::string &result) {
        return std::atof(result.c_str() + result.rfind(", ") + 2);
    };
    const double margin =
        std::fabs(timeOf(results[static_cast<size_t>(place) - 1]) - timeOf(results[place == 1 ? 1 : 0]));
    const int band = margin < 2.0   ? Ruri::Type_WinMargin_Very_close__less_then_1_Car
                     : margin < 6.0 ? Ruri::Type_WinMargin_kinda_close__lass_then_5_car
                                    : Ruri::Type_WinMargin_Country_Mile;
    std::vector<std::string> postRace;
    bool finished = false;
    for (const std::string &l : Lines(captured, "Sound: ")) {
        finished = finished || l == "Sound: speech observer: post-race flow";
        if (finished && l.rfind("Sound: speech event Pst_", 0) == 0 &&
            (l.find(" scheduled: 0 ") != std::string::npos ||
             l.find(" playback start: ") != std::string::npos))
            postRace.push_back(l.substr(std::strlen("Sound: speech event "),
                                        l.find(':', std::strlen("Sound: speech event ")) -
                                            std::strlen("Sound: speech event ")));
    }
    const std::vector<std::string> wg = Lines(captured, "Sound: speech event Pst_WG scheduled: 0 ");
    if (margin <= 6.0) {
        EXPECT_EQ(postRace, (std::vector<std::string>{"Pst_Winner scheduled", "Pst_WG scheduled",
                                                      "Pst_Ext scheduled", "Pst_Winner playback start",
                                                      "Pst_WG playback start", "Pst_Ext playback start"}))
            << "margin " << margin;
        ASSERT_EQ(wg.size(), 1u) << ::testing::PrintToString(after);
        EXPECT_EQ(wg[0].substr(wg[0].rfind(' ') + 1), std::to_string(band)) << wg[0] << ", margin " << margin;
    } else {
        EXPECT_TRUE(wg.empty()) << "margin " << margin << ": " << wg[0];
    }
    // The result's table, continue, and the won race day's rewards on the
    // way back to the hub, which shows the race's score.
    EXPECT_EQ(Lines(captured, "test: results flow "), std::vector<std::string>{"test: results flow running"});
    WonRaceDayReturn seen;
    ASSERT_NO_FATAL_FAILURE(ExpectTheWonRaceDaysRewards(captured, seen));
    const std::vector<std::string> more = Lines(captured, "test: race day points ");
    ASSERT_EQ(more.size(), 1u) << Tail(captured);
    unsigned points = 0;
    ASSERT_EQ(std::sscanf(more[0].c_str(), "test: race day points %u more", &points), 1) << more[0];
    EXPECT_EQ(static_cast<int>(points), seen.Points) << "the career's score is the race's: " << more[0];
    const std::vector<std::string> bar = Lines(captured, "test: score bar ");
    ASSERT_EQ(bar.size(), 1u) << Tail(captured);
    int toReach = -1;
    ASSERT_EQ(std::sscanf(bar[0].c_str(), "test: score bar %d of", &toReach), 1) << bar[0];
    EXPECT_EQ(toReach, seen.Points) << "the score bar shows the race's score: " << bar[0];
    const std::vector<std::string> pushes = Lines(captured, "FEng: push ");

    // The program replays the log by itself, with the same driver at the wheel.
    const std::string wav = capture.Folder.Path + "/replay.wav";
    const ProgramRun replay =
        RunProgram(kReplayKill + BuildDir() +
                   "/torqueway --headless --SkipCareerIntro 1 --AIControlPlayerCar 1 --log-sound --replay '" +
                   capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" +
                   disc + "' --capture-sound '" + wav + "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 1000) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), pushes) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "GRaceStatus: result "), results) << Tail(replay.Output);
    // The announcer's lines are heard in the replay's sound where their
    // playback starts: a sample of the line's bank, read from the made
    // speech file, lies in the captured sound within 100 ms of the start
    // the log gives.
    const SpeechHeard::Capture sound = SpeechHeard::ReadCapture(wav);
    std::map<std::string, std::vector<SpeechHeard::Record>> records;
    auto recordsOf = [&](const std::string &event) -> const std::vector<SpeechHeard::Record> & {
        if (!records.count(event)) {
            std::string error;
            records[event] = SpeechHeard::EventRecords(SpeechFiles(), event, error);
        }
        return records[event];
    };
    int heard = 0, valued = 0;
    std::set<std::string> heardLines;
    std::map<std::string, std::vector<long>> sentValues;
    // Each line's start and the record it said, by event.
    std::map<std::string, std::vector<std::pair<double, size_t>>> said;
    for (const std::string &line : Lines(replay.Output, "Sound: speech event ")) {
        const size_t start = line.find(" playback start: ");
        const size_t values = line.find(" scheduled: 0 (speaker ");
        if (values != std::string::npos && line.find("), values") != std::string::npos) {
            const std::string event = line.substr(std::strlen("Sound: speech event "),
                                                  values - std::strlen("Sound: speech event "));
            std::istringstream words(line.substr(line.find("), values") + std::strlen("), values")));
            sentValues[event].clear();
            for (long v; words >> v;)
                sentValues[event].push_back(v);
        }
        if (start == std::string::npos)
            continue;
        const double seconds = SpeechHeard::CapturedAt(line);
        ASSERT_GE(seconds, 0.0) << line;
        const std::string name =
            line.substr(std::strlen("Sound: speech event "), start - std::strlen("Sound: speech event "));
        const std::vector<SpeechHeard::Record> &own = recordsOf(name);
        ASSERT_FALSE(own.empty()) << line << ": no records in the speech file";
        // A line whose sample follows a field says that value's record; the
        // others say one of their bank's.
        const int field = SpeechHeard::ValueField(SpeechFiles(), name);
        const std::vector<const SpeechHeard::Record *> candidates =
            SpeechHeard::LineRecords(own, field, sentValues[name]);
        ASSERT_FALSE(candidates.empty()) << line << ": no record for the values it was scheduled with";
        // Under the race's and the hub's music and engines a line stands out
        // where its playback starts and not elsewhere (the same records two
        // seconds before, where they do not play).
        const SpeechHeard::Heard h = SpeechHeard::HeardAt(sound, seconds, candidates);
        EXPECT_GE(h.At.Correlation, 1.5 * h.Before.Correlation + 0.05)
            << line << ": best " << h.At.Correlation << " at " << h.At.Offset << " s, two seconds before "
            << h.Before.Correlation;
        EXPECT_LE(std::fabs(h.At.Offset), 0.02) << line;
        if (h.At.Correlation >= 1.5 * h.Before.Correlation + 0.05 && std::fabs(h.At.Offset) <= 0.02)
            heardLines.insert(line);
        ++heard;
        if (field < 0)
            continue;
        // At its start the value's record rises in the sound more than the
        // bank's other records do, each against itself two seconds before;
        // a record the same event said in the three seconds before may
        // still sound.
        const size_t mine = static_cast<size_t>(candidates[0] - own.data());
        std::vector<std::pair<double, size_t>> &earlier = said[name];
        auto stillSounding = [&](size_t t) {
            return std::any_of(earlier.begin(), earlier.end(), [&](const std::pair<double, size_t> &e) {
                return e.second == t && seconds - e.first < 3.0;
            });
        };
        auto rise = [&](size_t t) {
            return SpeechHeard::Best(sound, seconds, own[t], 0.02).Correlation -
                   SpeechHeard::Best(sound, seconds - 2.0, own[t], 0.02).Correlation;
        };
        const double ownRise = rise(mine);
        for (size_t t = 0; t < own.size(); ++t) {
            if (t == mine || stillSounding(t))
                continue;
            const double other = rise(t);
            EXPECT_GE(ownRise, std::max(other, 0.0) + 0.05)
                << line << ": the record of " << own[mine].Value << " rose " << ownRise << ", of "
                << own[t].Value << " " << other;
        }
        earlier.emplace_back(seconds, mine);
        ++valued;
    }
    EXPECT_GE(heard, 5) << ::testing::PrintToString(Lines(replay.Output, "Sound: speech event "));
    // Every line asked for that has samples on the disc is heard, in the
    // race (its start, progress and laps), after it and in the hub.
    std::map<std::string, int> askedFor, started;
    for (const std::string &line : Lines(replay.Output, "Sound: speech event ")) {
        const size_t from = std::strlen("Sound: speech event ");
        const std::string event = line.substr(from, line.find(' ', from) - from);
        if (recordsOf(event).empty())
            continue;
        askedFor[event] += line.find(" scheduled: 0 ") != std::string::npos;
        started[event] += line.find(" playback start: ") != std::string::npos;
    }
    EXPECT_EQ(started, askedFor);
    for (const char *inRace : {"In_Start", "Gp_Prog", "Gp_LpC"})
        EXPECT_GE(started[inRace], 1) << inRace;
    // The race start, the exit line after the race and the hub's invitation
    // and closing lines each carry a value.
    EXPECT_GE(valued, 5) << ::testing::PrintToString(Lines(replay.Output, "Sound: speech event "));

    // The countdown is called once the race has started and its racers are
    // ready at the line, before the race's start line; the winner line
    // follows the finish; the hub's greeting plays after the result. Each
    // is heard as its own record where its playback starts (above).
    std::vector<std::string> order;
    for (const std::string &l : Lines(replay.Output, "Sound: ")) {
        if (l == "Sound: speech observer: race started" || l == "Sound: speech observer: racer ready" ||
            l == "Sound: speech observer: post-race flow" ||
            l == "Sound: announcer: hub greeting from the race" ||
            l.rfind("Sound: speech event CountDown_ scheduled: 0 ", 0) == 0 ||
            l.rfind("Sound: speech event In_Start scheduled: 0 ", 0) == 0)
            order.push_back(l.substr(0, l.find(" scheduled")));
        if (l.find(" playback start: ") == std::string::npos || !heardLines.count(l))
            continue;
        const size_t from = std::strlen("Sound: speech event ");
        const std::string event = l.substr(from, l.find(' ', from) - from);
        if (event == "CountDown_" || event == "Pst_Winner" || event.rfind("Hub_", 0) == 0)
            order.push_back(event + " heard");
    }
    auto first = [&](const std::string &what) {
        return std::find(order.begin(), order.end(), what) - order.begin();
    };
    const long raceStarted = first("Sound: speech observer: race started"),
               countdown = first("Sound: speech event CountDown_"),
               heardCountdown = first("CountDown_ heard"),
               ready = first("Sound: speech observer: racer ready"),
               start = first("Sound: speech event In_Start"),
               finish = first("Sound: speech observer: post-race flow"), winner = first("Pst_Winner heard"),
               hub = first("Sound: announcer: hub greeting from the race");
    const long none = static_cast<long>(order.size());
    EXPECT_LT(raceStarted, countdown) << ::testing::PrintToString(order);
    EXPECT_LT(ready, start) << ::testing::PrintToString(order);
    EXPECT_LT(countdown, start) << ::testing::PrintToString(order);
    EXPECT_LT(heardCountdown, none) << ::testing::PrintToString(order);
    EXPECT_EQ(std::count(order.begin(), order.end(), "Sound: speech event CountDown_"), 1)
        << "asked for by the race's start and the player's ready message, queued once";
    EXPECT_LT(finish, winner) << ::testing::PrintToString(order);
    EXPECT_LT(winner, hub) << ::testing::PrintToString(order);
    EXPECT_TRUE(std::any_of(order.begin() + std::min(hub, none), order.end(), [](const std::string &o) {
        return o.rfind("Hub_", 0) == 0;
    })) << ::testing::PrintToString(order);
}

// The clock a sound log line ends with (" at S.SSS s"), or -1.
double LoggedAt(const std::string &line) {
    const size_t at = line.rfind(" at ");
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + 4);
}

// The same race driven by the pad off the road, with the audio options'
// effects, car and music at 0: the watcher sees the car's crash, the
// announcer's crash line is scheduled and plays at once, the captured sound
// is the line's record in the made speech file from where its playback
// starts; paused, the line waits, and goes on once the race resumes. The
// replay's captured sound holds the line where its playback starts.
TEST(HubRun, ACrashBesideTheCircuitIsAnnouncedAndHeardWhereItsLineStarts) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureHubCrashRun, disc, "tw-hub-crash");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    EXPECT_EQ(Lines(captured, "test: options "),
              std::vector<std::string>{
                  "test: options effects 0.00, car 0.00, menu music 0.00, race music 0.00, speech 1.00"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: back on the career row: "),
              std::vector<std::string>{"test: back on the career row: yes"});
    ASSERT_EQ(Lines(captured, "test: racing yes").size(), 1u) << Tail(captured);
    ASSERT_EQ(Lines(captured, "test: crash line playing after ").size(), 1u) << Tail(captured);
    // The crash, then its line scheduled, chosen and started within a second.
    const std::vector<std::string> sound = Lines(captured, "Sound: ");
    const auto crash = std::find_if(sound.begin(), sound.end(), [](const std::string &l) {
        return l.rfind("Sound: speech watcher: crash ", 0) == 0;
    });
    ASSERT_NE(crash, sound.end()) << ::testing::PrintToString(Lines(captured, "Sound: speech"));
    const auto after = [&](std::vector<std::string>::const_iterator from, const std::string &prefix) {
        return std::find_if(from, sound.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
    };
    const auto scheduled = after(crash, "Sound: speech event In_CrA scheduled: 0 ");
    ASSERT_NE(scheduled, sound.end()) << *crash;
    const auto started = after(scheduled, "Sound: speech event In_CrA playback start: ");
    ASSERT_NE(started, sound.end()) << *crash;
    EXPECT_NE(after(scheduled, "Sound: speech event In_CrB scheduled: 0 "), sound.end()) << "its second line";
    const double crashedAt = LoggedAt(*crash), startedAt = LoggedAt(*started);
    ASSERT_GT(crashedAt, 0.0) << *crash;
    EXPECT_GE(startedAt, crashedAt) << *started;
    EXPECT_LE(startedAt - crashedAt, 1.0) << *crash << "\n" << *started;

    // The line in the run's own sound, from its logged start to the pause.
    const std::vector<std::string> playing = Lines(captured, "Sound: speech event In_CrA playback start: ");
    ASSERT_EQ(playing.size(), 1u) << ::testing::PrintToString(Lines(captured, "Sound: speech"));
    const double start = SpeechHeard::CapturedAt(playing[0]);
    ASSERT_GE(start, 0.0) << playing[0];
    unsigned long long pauseFrames = 0, resumeFrames = 0;
    const std::vector<std::string> pause = Lines(captured, "test: pause pressed at ");
    const std::vector<std::string> resume = Lines(captured, "test: resume pressed at ");
    ASSERT_EQ(pause.size(), 1u) << Tail(captured);
    ASSERT_EQ(resume.size(), 1u) << Tail(captured);
    ASSERT_EQ(std::sscanf(pause[0].c_str(), "test: pause pressed at %llu", &pauseFrames), 1) << pause[0];
    ASSERT_EQ(std::sscanf(resume[0].c_str(), "test: resume pressed at %llu", &resumeFrames), 1) << resume[0];
    EXPECT_EQ(Lines(captured, "test: paused: "), std::vector<std::string>{"test: paused: yes"});
    const double paused = static_cast<double>(pauseFrames) / 48000.0,
                 resumed = static_cast<double>(resumeFrames) / 48000.0;
    ASSERT_GT(paused, start + 0.1) << "the pause comes into the line";
    ASSERT_GT(resumed, paused + 0.5);
    std::string error;
    const std::vector<SpeechHeard::Record> own = SpeechHeard::EventRecords(SpeechFiles(), "In_CrA", error);
    ASSERT_FALSE(own.empty()) << error;
    const SpeechHeard::Capture heard = SpeechHeard::ReadCapture(capture.Folder.Path + "/speech.wav");
    ASSERT_GT(heard.size(), static_cast<size_t>((resumed + 2.0) * SpeechHeard::kRate))
        << "the capture is too short";
    // The part of a record from `from` seconds into it, `length` long (to its end when 0).
    auto part = [](const SpeechHeard::Record &r, double from, double length) {
        SpeechHeard::Record p = r;
        const size_t a = std::min(r.Samples.size(), static_cast<size_t>(from * 22050));
        const size_t b = length > 0.0 ? std::min(r.Samples.size(), a + static_cast<size_t>(length * 22050))
                                      : r.Samples.size();
        p.Samples.assign(r.Samples.begin() + static_cast<long>(a), r.Samples.begin() + static_cast<long>(b));
        return p;
    };
    const double before = paused - start;
    SpeechHeard::Match best;
    size_t said = 0;
    for (size_t i = 0; i < own.size(); ++i)
        if (const SpeechHeard::Match m = SpeechHeard::Best(heard, start, part(own[i], 0.0, before));
            m.Correlation > best.Correlation) {
            best = m;
            said = i;
        }
    EXPECT_GE(best.Correlation, 0.9) << playing[0] << ": at " << best.Offset << " s";
    EXPECT_LE(std::fabs(best.Offset), 0.1) << playing[0];
    // Paused, nothing is heard (the line waits); resumed, the rest of the
    // line is heard from soon after the resume.
    const SpeechHeard::Record &line = own[said];
    ASSERT_GT(line.Samples.size(), static_cast<size_t>((before + 0.4) * 22050))
        << "the line ends before the pause";
    // The swing (highest less lowest) of the sound over [from, to) seconds:
    // a held voice keeps its last level, which is no sound.
    auto swing = [&](double from, double to) {
        const size_t first = std::min(heard.size() - 1, static_cast<size_t>(from * SpeechHeard::kRate));
        float lo = heard[first], hi = heard[first];
        for (size_t i = first; i < static_cast<size_t>(to * SpeechHeard::kRate) && i < heard.size(); ++i) {
            lo = std::min(lo, heard[i]);
            hi = std::max(hi, heard[i]);
        }
        return static_cast<double>(hi - lo);
    };
    EXPECT_LT(swing(paused + 0.3, resumed), 0.02 * swing(start, paused))
        << "heard while paused, " << paused << " to " << resumed << " s";
    const SpeechHeard::Match rest =
        SpeechHeard::Best(heard, resumed + 0.3, part(line, before + 0.25, 0.0), 0.3);
    EXPECT_GE(rest.Correlation, 0.9) << "the line after the resume at " << resumed << " s: at " << rest.Offset
                                     << " s";

    // The program replays the log with the pad's driving, capturing its sound.
    const std::string wav = capture.Folder.Path + "/replay.wav";
    const ProgramRun replay = RunProgram(
        kReplayKill + BuildDir() + "/torqueway --headless --SkipCareerIntro 1 --log-sound --replay '" +
        capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" + disc +
        "' --capture-sound '" + wav + "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 1000) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "Sound: speech watcher: crash "),
              Lines(captured, "Sound: speech watcher: crash "));
    const std::vector<std::string> lines =
        Lines(replay.Output, "Sound: speech event In_CrA playback start: ");
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(Lines(replay.Output, "Sound: speech"));
    // The program's log says the line's text (data/sound/speech/lines.txt)
    // as it starts and ends.
    std::vector<std::string> text;
    const char *source = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/data/sound/speech/lines.txt");
    for (std::string l; std::getline(in, l);)
        text.push_back(l);
    SpeechVoice::Lines spoken;
    ASSERT_TRUE(SpeechVoice::ReadLines(text, spoken, error)) << error;
    ASSERT_LT(said, spoken["In_CrA"].size());
    const std::string saying = ", said \"" + spoken["In_CrA"][said] + "\"";
    EXPECT_NE(lines[0].find(saying), std::string::npos) << lines[0];
    const std::vector<std::string> ended = Lines(replay.Output, "Sound: speech event In_CrA ended after ");
    ASSERT_EQ(ended.size(), 1u) << ::testing::PrintToString(Lines(replay.Output, "Sound: speech"));
    EXPECT_NE(ended[0].find(saying), std::string::npos) << ended[0];
    const double seconds = SpeechHeard::CapturedAt(lines[0]);
    ASSERT_GE(seconds, 0.0) << lines[0];
    const SpeechHeard::Capture replayed = SpeechHeard::ReadCapture(wav);
    const SpeechHeard::Record heardPart = part(line, 0.0, before);
    const SpeechHeard::Match again = SpeechHeard::Best(replayed, seconds, heardPart);
    EXPECT_GE(again.Correlation, 0.9) << lines[0] << ": at " << again.Offset << " s";
    EXPECT_LE(std::fabs(again.Offset), 0.1) << lines[0];
    // The line's own record, up to where the pad pauses the race, stands
    // out where its playback starts against itself two seconds before, and
    // against the bank's other records there.
    const SpeechHeard::Heard h = SpeechHeard::HeardAt(replayed, seconds, {&heardPart});
    EXPECT_GE(h.At.Correlation, 1.5 * h.Before.Correlation + 0.05)
        << lines[0] << ": its record " << h.At.Correlation << " at " << h.At.Offset
        << " s, two seconds before " << h.Before.Correlation;
    EXPECT_LE(std::fabs(h.At.Offset), 0.02) << lines[0];
    for (size_t i = 0; i < own.size(); ++i)
        if (i != said) {
            const SpeechHeard::Record otherPart = part(own[i], 0.0, before);
            const SpeechHeard::Heard other = SpeechHeard::HeardAt(replayed, seconds, {&otherPart});
            EXPECT_GE(h.At.Correlation, other.At.Correlation + 0.5)
                << lines[0] << ": its record " << h.At.Correlation << ", record " << i << " "
                << other.At.Correlation;
        }
}

} // namespace
