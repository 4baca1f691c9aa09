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
#include "InputReplay/WonRaceDayRun.hpp"

#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Frontend/StateManagers/PostRace/FERaceResultStateManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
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

#include "tools/lib/SpeechDataWriter.hpp"
#include "tools/spchgen/SpeechEventTable.hpp"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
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

// The announcer's sample lines (data/speech/GAMESPCH.txt): each event's
// bank, each bank's tones in Hz; for a line whose sample follows a field,
// that field's place after the speaker and each tone's value.
struct SpeechBanks {
    std::map<std::string, int> Events;
    std::map<int, std::vector<double>> Tones;
    std::map<int, std::vector<long>> Values;
    std::map<std::string, size_t> ByField;
};

SpeechBanks ReadSpeechBanks() {
    SpeechBanks b;
    const char *root = std::getenv("TW_SOURCE_DIR");
    const std::string source = root ? root : ".";
    SpeechEventTable::Table table;
    std::string error;
    SpeechEventTable::Read(source + "/Indep/SrcSD/QivXSound/SND_GEN/SpeechEvents.tbl", table, error);
    std::ifstream in(source + "/data/speech/GAMESPCH.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string kind;
        words >> kind;
        if (kind == "bank") {
            int id = -1;
            words >> id;
            for (std::string tone; words >> tone;) {
                b.Tones[id].push_back(std::atof(tone.c_str()));
                if (tone.find('@') != std::string::npos)
                    b.Values[id].push_back(std::atol(tone.c_str() + tone.find('@') + 1));
            }
        } else if (kind == "event") {
            std::string name;
            int bank = -1;
            words >> name >> bank;
            b.Events[name] = bank;
            for (std::string opt; words >> opt;)
                for (const SpeechEventTable::Event &e : table.events)
                    for (size_t k = 0; opt.rfind("by=", 0) == 0 && e.name == name && k < e.fields.size(); ++k)
                        if (e.fields[k] == opt.substr(3))
                            b.ByField[name] = k;
        }
    }
    return b;
}

// A captured WAV's left channel (48,000 Hz stereo after a 44-byte header),
// four frames averaged into one: 12,000 a second.
std::vector<float> CapturedAt12k(const std::string &path) {
    const std::string bytes = TestSupport::ReadText(path);
    std::vector<float> out;
    for (size_t at = 44; at + 16 <= bytes.size(); at += 16) {
        float sum = 0.0f;
        for (size_t k = 0; k < 4; ++k) {
            int16_t v;
            std::memcpy(&v, bytes.data() + at + 4 * k, 2);
            sum += v;
        }
        out.push_back(sum / 4.0f);
    }
    return out;
}

// The best normalised correlation of a sample with the sound, over starts
// within `window` seconds of `seconds`; and where it lies from `seconds`.
struct Match {
    double Correlation = 0.0, Offset = 0.0;
};

Match BestMatch(const std::vector<float> &sound, const std::vector<int16_t> &sample, double seconds,
                double window) {
    constexpr int kRate = 12000;
    double ss = 0.0;
    for (int16_t v : sample)
        ss += static_cast<double>(v) * v;
    Match best;
    const long centre = std::lround(seconds * kRate), reach = std::lround(window * kRate);
    for (long at = centre - reach; at <= centre + reach; ++at) {
        if (at < 0 || at + static_cast<long>(sample.size()) > static_cast<long>(sound.size()))
            continue;
        double xs = 0.0, xx = 0.0;
        for (size_t i = 0; i < sample.size(); ++i) {
            const double x = sound[static_cast<size_t>(at) + i];
            xs += x * sample[i];
            xx += x * x;
        }
        const double c = xx > 0.0 && ss > 0.0 ? xs / std::sqrt(xx * ss) : 0.0;
        if (c > best.Correlation)
            best = {c, static_cast<double>(at - centre) / kRate};
    }
    return best;
}

// The announcer's own records as the disc's speech file holds them (made
// from the description as mkdisc makes it): each bank's samples, in the
// order the description gives them, read at 12,000 a second.
struct SpeechRecords {
    std::map<int, std::vector<std::vector<int16_t>>> Banks;
};

// A stream's 16-bit samples from its data blocks, or none past the bytes.
std::vector<int16_t> StreamSamples(const std::vector<uint8_t> &file, size_t at) {
    auto u32 = [&](size_t i) {
        uint32_t v = 0;
        std::memcpy(&v, file.data() + i, 4);
        return v;
    };
    std::vector<int16_t> out;
    while (at + 8 <= file.size()) {
        const uint32_t size = u32(at + 4);
        if (size < 8 || size > file.size() - at || std::memcmp(file.data() + at, "SCEl", 4) == 0)
            break;
        if (std::memcmp(file.data() + at, "SCDl", 4) == 0 && size >= 16) {
            const uint32_t frames = u32(at + 8), offset = u32(at + 12);
            const size_t from = at + 16 + offset;
            if (from + 2 * static_cast<size_t>(frames) <= at + size) {
                const size_t n = out.size();
                out.resize(n + frames);
                std::memcpy(out.data() + n, file.data() + from, 2 * static_cast<size_t>(frames));
            }
        }
        at += size;
    }
    return out;
}

SpeechRecords ReadSpeechRecords(const SpeechBanks &banks) {
    SpeechRecords r;
    const char *root = std::getenv("TW_SOURCE_DIR");
    const std::string source = root ? root : ".";
    SpeechEventTable::Table table;
    std::string error;
    if (!SpeechEventTable::Read(source + "/Indep/SrcSD/QivXSound/SND_GEN/SpeechEvents.tbl", table, error))
        return r;
    std::ifstream in(source + "/data/speech/GAMESPCH.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    SpeechData::SpeechFiles files;
    if (!SpeechData::CompileSpeech(lines, table, files, error))
        return r;
    // Every sample is a stream that begins a 2048-byte unit.
    std::vector<size_t> starts;
    for (size_t at = 0; at + 4 <= files.speech.size(); at += 2048)
        if (std::memcmp(files.speech.data() + at, "SCHl", 4) == 0)
            starts.push_back(at);
    size_t next = 0;
    for (const auto &[bank, tones] : banks.Tones)
        for (size_t t = 0; t < tones.size() && next < starts.size(); ++t, ++next) {
            const std::vector<int16_t> x = StreamSamples(files.speech, starts[next]);
            std::vector<int16_t> at12k;
            for (size_t i = 0;; ++i) {
                const double f = static_cast<double>(i) * 22050.0 / 12000.0;
                const size_t k = static_cast<size_t>(f);
                if (k + 1 >= x.size())
                    break;
                at12k.push_back(
                    static_cast<int16_t>(x[k] + (f - static_cast<double>(k)) * (x[k + 1] - x[k])));
            }
            r.Banks[bank].push_back(at12k);
        }
    return r;
}

// How a line's own record (the best of its bank's) lies in the sound where
// its playback starts, and two seconds before.
struct Heard {
    Match At, Before;
};

Heard HeardRecord(const std::vector<float> &sound, const std::vector<std::vector<int16_t>> &records,
                  double seconds) {
    Heard h;
    for (const std::vector<int16_t> &record : records) {
        const Match m = BestMatch(sound, record, seconds, 0.1);
        if (m.Correlation > h.At.Correlation)
            h.At = m;
        const Match before = BestMatch(sound, record, seconds - 2.0, 0.1);
        if (before.Correlation > h.Before.Correlation)
            h.Before = before;
    }
    return h;
}

// Once racing, full throttle and full left lock until the announcer has
// played its crash line (or a minute of racing went by), then the line's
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
    SDL_JoystickSetVirtualAxis(run.Joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    run.Passes(60);
    SDL_JoystickSetVirtualAxis(run.Joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    int i = 0;
    for (; i < 60 * 60 && !crashLine(); ++i)
        run.Passes(1);
    bPrintf("test: crash line %s after %d passes\n", crashLine() ? "playing" : "never played", i);
    run.Passes(90);
}

} // namespace

[[noreturn]] void CaptureHubCircuitRun(const std::string &disc, const std::string &logs,
                                       const std::string &out, bool crash) {
    SDL_Joystick *pad = PadRun::Start(out);
    if (crash)
        alarm(RunSupport::kCaptureAlarm);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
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
        Ridero::Save();
        Ridero::StopCapturing();
        std::fflush(stdout);
        KernelExitProgram(0);
    }
    const unsigned flowsBefore = FEManager::mInstance->mPauseFlowsRequested;
    bool raced = false, drivesIt = false;
    int raceCar = -2;
    std::string playersRacer;
    for (int i = 0; i < 15 * 60 * 10 && FEManager::mInstance->mPauseFlowsRequested == flowsBefore; ++i) {
        run.Passes(1);
        if (TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING && !raced) {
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
    // A career race day: the announcer's start line is scheduled, chosen,
    // played and ended, for each of its two asks: the countdown's end and
    // the player's racer starting.
    const std::vector<std::string> speech = Lines(captured, "Sound: speech event In_Start ");
    for (const char *step :
         {"scheduled: 0 (speaker ", "chosen: 0, 1 sample(s)", "playback start: 1 sample(s)", "ended"})
        EXPECT_EQ(std::count_if(speech.begin(), speech.end(),
                                [&](const std::string &l) {
                                    return l.rfind(std::string("Sound: speech event In_Start ") + step, 0) ==
                                           0;
                                }),
                  2)
            << step << "\n"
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
    // playback starts: a tone of the line's bank, made as the disc's, lies
    // in the captured sound within 100 ms of the start the log gives.
    const SpeechBanks banks = ReadSpeechBanks();
    const std::vector<float> sound = CapturedAt12k(wav);
    int heard = 0, valued = 0;
    std::map<std::string, std::vector<long>> sentValues;
    // Each line's start and the tone it said, by event.
    std::map<std::string, std::vector<std::pair<double, size_t>>> said;
    for (const std::string &line : Lines(replay.Output, "Sound: speech event ")) {
        const size_t start = line.find(" playback start: "), at = line.find("captured sound at ");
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
        ASSERT_NE(at, std::string::npos) << line;
        const std::string name =
            line.substr(std::strlen("Sound: speech event "), start - std::strlen("Sound: speech event "));
        const double seconds = std::atof(line.c_str() + at + std::strlen("captured sound at "));
        ASSERT_EQ(banks.Events.count(name), 1u) << line;
        // A line whose sample follows a field says that value's tone; the
        // others say one of their bank's.
        const int bank = banks.Events.at(name);
        const std::vector<double> &tones = banks.Tones.at(bank);
        std::vector<size_t> candidates;
        for (size_t t = 0; t < tones.size(); ++t)
            candidates.push_back(t);
        const bool byValue = banks.ByField.count(name) && banks.Values.count(bank);
        if (byValue) {
            const std::vector<long> &sent = sentValues[name];
            ASSERT_GT(sent.size(), banks.ByField.at(name)) << line << " was never scheduled with its values";
            const std::vector<long> &toneValues = banks.Values.at(bank);
            const auto it = std::find(toneValues.begin(), toneValues.end(), sent[banks.ByField.at(name)]);
            ASSERT_NE(it, toneValues.end()) << line << ": no tone for " << sent[banks.ByField.at(name)];
            candidates = {static_cast<size_t>(it - toneValues.begin())};
        }
        Match best, away;
        for (size_t t : candidates) {
            const auto tone = SpeechData::VoiceTone(tones[t], 12000, 9000);
            const Match m = BestMatch(sound, tone, seconds, 0.1);
            if (m.Correlation > best.Correlation)
                best = m;
            // The same tone two seconds before the line, where it does not play.
            const Match before = BestMatch(sound, tone, seconds - 2.0, 0.1);
            if (before.Correlation > away.Correlation)
                away = before;
        }
        // Under the race's and the hub's music and engines a line's tone
        // stands out where its playback starts and not elsewhere.
        EXPECT_GE(best.Correlation, 1.5 * away.Correlation + 0.05)
            << line << ": best " << best.Correlation << " at " << best.Offset << " s, two seconds before "
            << away.Correlation;
        EXPECT_LE(std::fabs(best.Offset), 0.02) << line;
        ++heard;
        if (!byValue)
            continue;
        // At its start the value's tone rises in the sound more than the
        // bank's other tones do, each against itself two seconds before (an
        // engine's or a gearbox's steady note near another tone of the bank
        // matches that tone as much before the line as during it, and the
        // engines revving up at a race's start raise every tone a little);
        // a tone the same event said in the three seconds before may still
        // sound.
        const size_t own = candidates[0];
        std::vector<std::pair<double, size_t>> &earlier = said[name];
        auto stillSounding = [&](size_t t) {
            return std::any_of(earlier.begin(), earlier.end(), [&](const std::pair<double, size_t> &e) {
                return e.second == t && seconds - e.first < 3.0;
            });
        };
        auto rise = [&](size_t t) {
            const auto tone = SpeechData::VoiceTone(tones[t], 12000, 9000);
            return BestMatch(sound, tone, seconds, 0.02).Correlation -
                   BestMatch(sound, tone, seconds - 2.0, 0.02).Correlation;
        };
        const double ownRise = rise(own);
        for (size_t t = 0; t < tones.size(); ++t) {
            if (t == own || stillSounding(t))
                continue;
            const double other = rise(t);
            EXPECT_GE(ownRise, std::max(other, 0.0) + 0.05)
                << line << ": the tone of " << banks.Values.at(bank)[own] << " (" << tones[own] << " Hz) rose "
                << ownRise << ", of " << banks.Values.at(bank)[t] << " (" << tones[t] << " Hz) " << other;
        }
        earlier.emplace_back(seconds, own);
        ++valued;
    }
    EXPECT_GE(heard, 5) << ::testing::PrintToString(Lines(replay.Output, "Sound: speech event "));
    // Every line asked for that has samples on the disc is heard, in the
    // race (its start, progress and laps), after it and in the hub.
    std::map<std::string, int> askedFor, started;
    for (const std::string &line : Lines(replay.Output, "Sound: speech event ")) {
        const size_t from = std::strlen("Sound: speech event ");
        const std::string event = line.substr(from, line.find(' ', from) - from);
        if (!banks.Events.count(event))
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
    // follows the finish; the hub's greeting plays after the result. Each is its own record of the
    // disc's speech file in the captured sound, where its playback starts:
    // under the music and the engines it stands out against the same record
    // two seconds before (alone it correlates above 0.9; here about 0.2).
    const SpeechRecords records = ReadSpeechRecords(banks);
    ASSERT_EQ(records.Banks.size(), banks.Tones.size());
    std::vector<std::string> order;
    for (const std::string &l : Lines(replay.Output, "Sound: ")) {
        if (l == "Sound: speech observer: race started" || l == "Sound: speech observer: racer ready" ||
            l == "Sound: speech observer: post-race flow" ||
            l == "Sound: announcer: hub greeting from the race" ||
            l.rfind("Sound: speech event CountDown_ scheduled: 0 ", 0) == 0 ||
            l.rfind("Sound: speech event In_Start scheduled: 0 ", 0) == 0)
            order.push_back(l.substr(0, l.find(" scheduled")));
        if (l.find(" playback start: ") == std::string::npos)
            continue;
        const size_t from = std::strlen("Sound: speech event ");
        const std::string event = l.substr(from, l.find(' ', from) - from);
        if (event != "CountDown_" && event != "Pst_Winner" && event.rfind("Hub_", 0) != 0)
            continue;
        order.push_back(event + " heard");
        const double seconds =
            std::atof(l.c_str() + l.find("captured sound at ") + std::strlen("captured sound at "));
        const Heard h = HeardRecord(sound, records.Banks.at(banks.Events.at(event)), seconds);
        EXPECT_GE(h.At.Correlation, 1.5 * h.Before.Correlation + 0.05)
            << l << ": its record " << h.At.Correlation << " at " << h.At.Offset << " s, two seconds before "
            << h.Before.Correlation;
        EXPECT_LE(std::fabs(h.At.Offset), 0.02) << l;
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

// The same race driven by the pad off the road: the watcher sees the car's
// crash, the announcer's crash line is scheduled and plays at once, and the
// replay's captured sound holds the line where its playback starts.
TEST(HubRun, ACrashBesideTheCircuitIsAnnouncedAndHeardWhereItsLineStarts) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureHubCrashRun, disc, "tw-hub-crash");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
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
    const size_t at = lines[0].find("captured sound at ");
    ASSERT_NE(at, std::string::npos) << lines[0];
    const double seconds = std::atof(lines[0].c_str() + at + std::strlen("captured sound at "));
    // One of the crash line's tones, made as the disc's, stands out where
    // the line starts against the same tone two seconds before.
    const SpeechBanks banks = ReadSpeechBanks();
    ASSERT_EQ(banks.Events.count("In_CrA"), 1u);
    const std::vector<float> heard = CapturedAt12k(wav);
    Match best, away;
    for (double hz : banks.Tones.at(banks.Events.at("In_CrA"))) {
        const auto tone = SpeechData::VoiceTone(hz, 12000, 9000);
        const Match m = BestMatch(heard, tone, seconds, 0.1);
        if (m.Correlation > best.Correlation)
            best = m;
        const Match before = BestMatch(heard, tone, seconds - 2.0, 0.1);
        if (before.Correlation > away.Correlation)
            away = before;
    }
    EXPECT_GE(best.Correlation, 1.5 * away.Correlation + 0.05)
        << lines[0] << ": best " << best.Correlation << " at " << best.Offset << " s, two seconds before "
        << away.Correlation;
    EXPECT_LE(std::fabs(best.Offset), 0.02) << lines[0];
    // And so does the line's own record of the disc's speech file.
    const SpeechRecords records = ReadSpeechRecords(banks);
    ASSERT_EQ(records.Banks.count(banks.Events.at("In_CrA")), 1u);
    const Heard own = HeardRecord(heard, records.Banks.at(banks.Events.at("In_CrA")), seconds);
    EXPECT_GE(own.At.Correlation, 1.5 * own.Before.Correlation + 0.05)
        << lines[0] << ": its record " << own.At.Correlation << " at " << own.At.Offset
        << " s, two seconds before " << own.Before.Correlation;
    EXPECT_LE(std::fabs(own.At.Offset), 0.02) << lines[0];
}

} // namespace
