// A written-off opponent in a career race of the sample disc, heard: with
// the audio options' effects, car and music at 0 and every hit car's damage
// read as written off (the game's --Tweak_ForceDamageLevel 3), the pad takes
// the career to the duel race day (on the map right of the first race day,
// open where all content is unlocked), whose circuit the player races
// against one computer driver in the featherweight hatch, a tenth of the
// career car's mass. The career car waits on its grid place, which the
// featherweight's line crosses on a later lap, and the featherweight runs
// into it. A hit on a car is weighed by the lighter side's share of the
// mass, so the one hit writes off the featherweight and leaves the career
// car whole: the race reports its racer totalled and the watcher, at the
// wreck's next collision in view, asks the announcer for the totalled car's
// crash line, which is heard once; the wreck's later collisions say nothing.

#include "InputReplay/PadRun.hpp"
#include "InputReplay/ReportingHost.hpp"
#include "InputReplay/RunSupport.hpp"
#include "InputReplay/SpeechAlone.hpp"
#include "InputReplay/TotalledRunCapture.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapHub.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Host/audio/Audio.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Ridero.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SND_GEN/SpeechEvents.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/Stream/SpeechManager.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Support/SpeechHeard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace RunSupport;

// The pad's triggers read their joystick axis from its lowest value up.
void Trigger(const PadRun::Pad &run, SDL_GameControllerAxis axis, bool held) {
    SDL_JoystickSetVirtualAxis(run.Joystick, axis, held ? 32767 : -32768);
}

Speech::GameSpeech *Announcer() {
    return static_cast<Speech::GameSpeech *>(Speech::Manager::GetSpeechModule(Speech::PA_SPEECH_MODULE));
}

bool CrashLinePlaying() {
    const Speech::GameSpeech *m = Announcer();
    return m && m->m_currEvent && m->m_currEvent->ID == kSPCH1_EventID_In_CrA;
}

// The car's sound state's damage level (1 once written off).
float HeardDamage(const ISimable *s) {
    const QivX_CarState *state = s && s->GetWorldID() ? QivX_CarState::Find(s->GetWorldID()) : nullptr;
    return state ? state->mDamageLevel : 0.0f;
}

float Mass(const ISimable *s) {
    const IRigidBody *body = s ? s->GetRigidBody() : nullptr;
    return body ? body->GetMass() : 0.0f;
}

float Speed(const ISimable *s) {
    UMath::Vector3 v{};
    if (s)
        s->GetLinearVelocity(v);
    return std::sqrt(v.x * v.x + v.z * v.z);
}

bool InView(const ISimable *s) {
    const IRenderable *r = s ? s->QueryInterface<IRenderable>() : nullptr;
    return r && r->InView();
}

// Prints each collision of the two cars with each other (closing speed,
// each side's mass) and counts the featherweight's collisions once told the
// line began, and those while it was in view (which the watcher weighs).
class Contacts : public Sim::Collision::IListener {
public:
    void OnCollision(const Sim::Collision::Info &info) override {
        const float closing =
            std::sqrt(info.closingVel.x * info.closingVel.x + info.closingVel.y * info.closingVel.y +
                      info.closingVel.z * info.closingVel.z);
        if (info.Type() == Sim::Collision::OBJECT && closing >= 0.5f && Printed < 12) {
            ++Printed;
            bPrintf("test: contact of the two cars at %.2f m/s\n", static_cast<double>(closing));
        }
        if (!Counting)
            return;
        ++Count;
        if (InView(Wreck))
            ++Seen;
    }
    ISimable *Wreck = nullptr;
    bool Counting = false;
    int Count = 0, Seen = 0, Printed = 0;
};

// The player's race clock (0 until the countdown ends).
float RaceClock() {
    if (GRaceStatus::Exists())
        for (int r = 0; r < GRaceStatus::Get().GetNumRacers(); ++r)
            if (const GRacerInfo *racer = GRaceStatus::Get().GetRacerInfo(r); racer && racer->GetIsHuman())
                return racer->GetRaceTime();
    return 0.0f;
}

// Once racing, the car held on its grid place, where the featherweight's
// line runs on its later laps, until the featherweight is written off and
// ten seconds more have passed (or a minute and a half of racing went by);
// then the announcer's lines are given time to play out.
void WaitOnTheGrid(const PadRun::Pad &run) {
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        run.Passes(1);
    bPrintf("test: racing %s\n", TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING ? "yes" : "no");
    for (int i = 0; i < 60 * 30 && RaceClock() <= 0.0f; ++i)
        run.Passes(1);
    ISimable *mine = nullptr, *theirs = nullptr;
    if (IVehicle *me = IVehicle::First(VEHICLE_PLAYERS))
        mine = me->GetSimable();
    int racers = 0;
    for (IVehicle *v : IVehicle::GetList(VEHICLE_AIRACERS)) {
        if (!theirs)
            theirs = v->GetSimable();
        ++racers;
    }
    bPrintf("test: the race clock runs: %d computer racers, masses %.0f (player) and %.0f\n", racers,
            static_cast<double>(Mass(mine)), static_cast<double>(Mass(theirs)));
    if (!mine || !theirs)
        return;
    Contacts contacts;
    contacts.Wreck = theirs;
    Sim::Collision::AddListener(&contacts, theirs->GetInstanceHandle(), "TotalledRun");
    int after = -1, pass = 0;
    bool written = false;
    for (; pass < 60 * 90 && (after < 0 || after < 60 * 10); ++pass) {
        // Off the throttle, the brake on while the car creeps.
        Trigger(run, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, false);
        Trigger(run, SDL_CONTROLLER_AXIS_TRIGGERLEFT, Speed(mine) > 0.5f);
        SDL_JoystickSetVirtualAxis(run.Joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
        run.Passes(1);
        if (!written && HeardDamage(theirs) >= 1.0f) {
            written = true;
            after = 0;
            bPrintf("test: the opponent written off after %d passes of racing, the player's damage %.2f\n",
                    pass, static_cast<double>(HeardDamage(mine)));
        }
        if (after >= 0)
            ++after;
        if (written && !contacts.Counting && CrashLinePlaying()) {
            contacts.Counting = true;
            bPrintf("test: the crash line began %d passes after the write-off\n", after);
        }
    }
    Sim::Collision::RemoveListener(&contacts);
    bPrintf("test: waited %d passes, %s; the player's damage %.2f\n", pass,
            written ? "the opponent written off" : "nobody written off",
            static_cast<double>(HeardDamage(mine)));
    bPrintf("test: the wreck's collisions after its line began: %d, %d in view\n", contacts.Count,
            contacts.Seen);
    Trigger(run, SDL_CONTROLLER_AXIS_TRIGGERLEFT, false);
    auto speaking = [] {
        Speech::GameSpeech *m = Announcer();
        return (m && m->m_currEvent) || Speech::Manager::GetNumQueued(Speech::kRequests) > 0 ||
               Speech::Manager::GetNumQueued(Speech::kPlayback) > 0;
    };
    for (int i = 0; i < 60 * 10 && speaking(); ++i)
        run.Passes(1);
    run.Passes(60);
}

// On the career map, the duel race day selected (it lies right of the first).
void SelectTheDuelDay(const PadRun::Pad &run) {
    const uint32_t duel = Attrib::StringToKey("duel_day");
    auto selected = [] {
        const FEMapScreen *map = FEMapScreen::sInstance;
        return map && map->GetSelectedHub() ? map->GetSelectedHub()->mMapHubData.mHubKey : 0u;
    };
    for (int i = 0; i < 4 && selected() != duel; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 30);
    bPrintf("test: duel race day selected %s\n", selected() == duel ? "yes" : "no");
}

} // namespace

[[noreturn]] void CaptureTotalledRun(const std::string &disc, const std::string &logs,
                                     const std::string &out) {
    // One pad alone: the map's own queue must hear it.
    SDL_Joystick *pad = PadRun::Start(out);
    alarm(RunSupport::kCaptureAlarm);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    char problem[256] = {};
    if (!Host::Audio::StartCapture((logs + "/speech.wav").c_str(), problem, sizeof problem))
        _exit(17);
    Host::Gs::SetDrawPixels(std::getenv("TW_WALK_FRAMES") != nullptr);
    if (!Host::Memcard::SetSaveDirectory((logs + "/cards").c_str(), problem, sizeof problem))
        _exit(16);
    Host::Memcard::Mount();
    // The career's preset cars, and every hit car's damage read as written
    // off, as --SkipCareerIntro 1 --Tweak_ForceDamageLevel 3 set them.
    if (!SetConfigSwitch("SkipCareerIntro", "1", problem, sizeof problem) ||
        !SetConfigSwitch("AllContentUnlocked", "1", problem, sizeof problem) ||
        !SetConfigSwitch("Tweak_ForceDamageLevel", "3", problem, sizeof problem))
        _exit(13);
    new ReportingHost();
    gLogSound = 1;
    std::string program = BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    PadRun::OnlySpeechHeard(run);
    run.Press(SDL_CONTROLLER_BUTTON_A, 30); // career
    run.Press(SDL_CONTROLLER_BUTTON_A);     // continue
    run.WaitForMap();
    SelectTheDuelDay(run);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("Car_Select.fng");
    run.AcceptCars(); // the circuit's car, the backup
    run.WaitFor(FEHubStateManager::kHubPackage);
    FEHubScreen *screen = FEHubScreen::spInstance;
    for (int i = 0; i < 12 && screen && screen->GetCurrentLevel() &&
                    screen->GetCurrentLevel()->GetHighlightedId() != FEOPTION_HUB_RACE;
         ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_A); // race: the events, the circuit alone
    run.Press(SDL_CONTROLLER_BUTTON_A); // the circuit: its modes
    run.Press(SDL_CONTROLLER_BUTTON_A); // normal: its cars
    run.Passes(90);                     // the car switch settles
    run.Press(SDL_CONTROLLER_BUTTON_A); // the car: the race
    WaitOnTheGrid(run);
    Host::Audio::StopCapture();
    Ridero::Save();
    Ridero::StopCapturing();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

std::string SpeechFiles() {
    return BuildDir() + "/SOUND/SPEECH";
}

// A sound log line's values after "values" (the speaker excluded).
std::vector<long> Values(const std::string &line) {
    std::vector<long> v;
    const size_t at = line.find("), values");
    if (at == std::string::npos)
        return v;
    std::istringstream words(line.substr(at + std::strlen("), values")));
    for (long x; words >> x;)
        v.push_back(x);
    return v;
}

// The sound log from the watcher's first word of a written-off car: its
// crash line scheduled with the totalled car's values, chosen and started
// once, and nothing more of crashes asked for after it started. Gives the
// started line, or "" with the failure reported.
std::string ExpectTheTotalledLineOnce(const std::string &output) {
    const std::vector<std::string> sound = Lines(output, "Sound: ");
    EXPECT_EQ(Lines(output, "Sound: speech watcher: a car is totalled").size(), 1u)
        << ::testing::PrintToString(Lines(output, "Sound: speech watcher"));
    const auto totalled = std::find(sound.begin(), sound.end(), "Sound: speech watcher: a car is totalled");
    if (totalled == sound.end())
        return "";
    const auto starts = [](const std::string &l, const char *prefix) { return l.rfind(prefix, 0) == 0; };
    std::vector<std::string> scheduled, chosen, started, askedAfterStart;
    for (auto l = totalled; l != sound.end(); ++l) {
        if (starts(*l, "Sound: speech event In_CrA scheduled: 0 "))
            scheduled.push_back(*l);
        if (starts(*l, "Sound: speech event In_CrA chosen: "))
            chosen.push_back(*l);
        if (starts(*l, "Sound: speech event In_CrA playback start: "))
            started.push_back(*l);
        if (!started.empty() && starts(*l, "Sound: speech event In_Cr") &&
            l->find(" scheduled: ") != std::string::npos)
            askedAfterStart.push_back(*l);
    }
    EXPECT_FALSE(scheduled.empty()) << *totalled;
    for (const std::string &l : scheduled) {
        const std::vector<long> v = Values(l);
        EXPECT_GE(v.size(), 2u) << l;
        if (v.size() < 2)
            continue;
        EXPECT_EQ(v[0], Ruri::Type_CrashSeverity_The_car_is_Totaled) << l;
        EXPECT_EQ(v[1], Ruri::Type_CornerID_other_generic) << "another car's crash: " << l;
    }
    EXPECT_EQ(chosen.size(), 1u) << ::testing::PrintToString(chosen);
    EXPECT_EQ(started.size(), 1u) << ::testing::PrintToString(started);
    EXPECT_TRUE(askedAfterStart.empty()) << ::testing::PrintToString(askedAfterStart);
    // Nothing of the player's car is spoken of.
    EXPECT_TRUE(Lines(output, "Sound: speech watcher: the player's car").empty())
        << ::testing::PrintToString(Lines(output, "Sound: speech watcher"));
    return started.size() == 1 ? started[0] : "";
}

// The line's record (for the values it was scheduled with) in the captured
// sound where its playback starts, standing out against itself two seconds
// before.
void ExpectHeardWhereItStarts(const std::string &output, const std::string &startLine,
                              const std::string &wav) {
    std::string error;
    const std::vector<SpeechHeard::Record> own = SpeechHeard::EventRecords(SpeechFiles(), "In_CrA", error);
    ASSERT_FALSE(own.empty()) << error;
    const std::vector<std::string> asked = Lines(output, "Sound: speech event In_CrA scheduled: 0 ");
    ASSERT_FALSE(asked.empty());
    const std::vector<const SpeechHeard::Record *> records =
        SpeechHeard::LineRecords(own, SpeechHeard::ValueField(SpeechFiles(), "In_CrA"), Values(asked.back()));
    ASSERT_FALSE(records.empty()) << asked.back() << ": no record for its values";
    const double start = SpeechHeard::CapturedAt(startLine);
    ASSERT_GE(start, 0.0) << startLine;
    const SpeechHeard::Capture heard = SpeechHeard::ReadCapture(wav);
    ASSERT_GT(heard.size(), static_cast<size_t>((start + 2.0) * SpeechHeard::kRate))
        << "the capture is too short";
    const SpeechHeard::Heard h = SpeechHeard::HeardAt(heard, start, records);
    std::printf("heard: In_CrA at %.3f s: correlation %.3f (offset %.3f s), two seconds before %.3f\n", start,
                h.At.Correlation, h.At.Offset, h.Before.Correlation);
    EXPECT_GE(h.At.Correlation, 0.9) << startLine << ": at " << h.At.Offset << " s";
    EXPECT_LE(std::fabs(h.At.Offset), 0.1) << startLine;
    EXPECT_GE(h.At.Correlation, 1.5 * h.Before.Correlation + 0.05)
        << startLine << ": " << h.At.Correlation << ", two seconds before " << h.Before.Correlation;
}

TEST(TotalledRun, AFeatherweightRunIntoIsWrittenOffAndAnnouncedOnceAndNotAgainOnItsLaterCollisions) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureTotalledRun, disc, "tw-totalled");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    EXPECT_EQ(Lines(captured, "test: options "),
              std::vector<std::string>{
                  "test: options effects 0.00, car 0.00, menu music 0.00, race music 0.00, speech 1.00"})
        << Tail(captured);
    ASSERT_EQ(Lines(captured, "test: duel race day selected yes").size(), 1u) << Tail(captured);
    ASSERT_EQ(Lines(captured, "test: racing yes").size(), 1u) << Tail(captured);
    // One computer racer, in a car lighter than the player's by far.
    const std::vector<std::string> field = Lines(captured, "test: the race clock runs: ");
    ASSERT_EQ(field.size(), 1u) << Tail(captured);
    int racers = 0;
    float mine = 0.0f, theirs = 0.0f;
    ASSERT_EQ(std::sscanf(field[0].c_str(),
                          "test: the race clock runs: %d computer racers, masses %f (player) and %f", &racers,
                          &mine, &theirs),
              3)
        << field[0];
    EXPECT_EQ(racers, 1) << field[0];
    EXPECT_LT(4.0f * theirs, mine) << field[0];
    // The featherweight written off by a contact of the two cars hard enough
    // for it and, weighed by its share of the mass, too soft for the
    // player's car, which stays untouched; the race's own report of the one
    // racer.
    float hardest = 0.0f;
    for (const std::string &l : Lines(captured, "test: contact of the two cars at "))
        hardest = std::max(hardest, static_cast<float>(std::atof(
                                        l.c_str() + std::strlen("test: contact of the two cars at "))));
    EXPECT_GT(hardest, 2.0f) << Tail(captured);
    EXPECT_LT(hardest * theirs / mine, 2.0f) << hardest << " m/s";
    const std::vector<std::string> off = Lines(captured, "test: the opponent written off after ");
    ASSERT_EQ(off.size(), 1u) << Tail(captured);
    EXPECT_NE(off[0].find("the player's damage 0.00"), std::string::npos) << off[0];
    const std::vector<std::string> waited = Lines(captured, "test: waited ");
    ASSERT_EQ(waited.size(), 1u) << Tail(captured);
    EXPECT_NE(waited[0].find("the player's damage 0.00"), std::string::npos) << waited[0];
    EXPECT_EQ(Lines(captured, "Sound: announcer: racer ").size(), 1u)
        << ::testing::PrintToString(Lines(captured, "Sound: announcer: racer "));
    const std::vector<std::string> began = Lines(captured, "test: the crash line began ");
    ASSERT_EQ(began.size(), 1u) << Tail(captured);
    int passes = -1;
    ASSERT_EQ(std::sscanf(began[0].c_str(), "test: the crash line began %d passes", &passes), 1) << began[0];
    EXPECT_LE(passes, 60) << "within a second of the write-off";
    // The wreck went on colliding in view while the line played and after.
    const std::vector<std::string> later =
        Lines(captured, "test: the wreck's collisions after its line began: ");
    ASSERT_EQ(later.size(), 1u) << Tail(captured);
    int collisions = -1, seen = -1;
    ASSERT_EQ(std::sscanf(later[0].c_str(),
                          "test: the wreck's collisions after its line began: %d, %d in view", &collisions,
                          &seen),
              2)
        << later[0];
    EXPECT_GE(seen, 1) << later[0];
    const std::string line = ExpectTheTotalledLineOnce(captured);
    ASSERT_FALSE(line.empty());
    ExpectHeardWhereItStarts(captured, line, capture.Folder.Path + "/speech.wav");

    // The program replays the log with the same switches, capturing its sound.
    const std::string wav = capture.Folder.Path + "/replay.wav";
    const ProgramRun replay =
        RunProgram(kReplayKill + BuildDir() +
                   "/torqueway --headless --SkipCareerIntro 1 --AllContentUnlocked 1 "
                   "--Tweak_ForceDamageLevel 3 --log-sound --replay '" +
                   capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" +
                   disc + "' --capture-sound '" + wav + "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 1000) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "Sound: speech watcher: "), Lines(captured, "Sound: speech watcher: "));
    const std::string replayed = ExpectTheTotalledLineOnce(replay.Output);
    ASSERT_FALSE(replayed.empty());
    ExpectHeardWhereItStarts(replay.Output, replayed, wav);
}

} // namespace
