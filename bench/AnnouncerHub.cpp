// The announcer on the sample career's first race day: the hub greeting
// after a won race (goal at most 50 us, beside the same number of plain
// ScheduleSpeech calls), and the pre-race topic choice of a two-car drag race
// (goal at most 10 us). Speech is on, with the sample database's speech
// collections, so every line is queued; the queues are emptied after each.
#include <benchmark/benchmark.h>

#include "SampleVaults.hpp"

#include "Gameplay/GEvent.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/Stream/SpeechManager.hpp"
#include "Speech/PAAnnouncer.hpp"
#include "Speech/PersistantSpeechData.hpp"
#include "Speech/SoundAI.hpp"
#include "Support/HudRaceSupport.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

int Quiet(int, const char *) {
    return 1;
}

constexpr uint32_t kFirstDay = 0x055DB9CAu, kFirstTier = 0x446F3129u;

// The sample career's collection `key` from the gameplay vault's text,
// without its parent and with only the fields the database declares.
std::string SampleCollection(const std::string &database, uint32_t key) {
    const std::filesystem::path file =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "GLOBAL" / "GAMEPLAY.vaults";
    std::ifstream in(file);
    char name[16];
    std::snprintf(name, sizeof name, "0x%08X", key);
    std::string out, line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("collection ", 0) == 0) {
            inside = line.rfind(std::string("collection gameplay ") + name, 0) == 0;
            if (inside)
                out += std::string("collection gameplay ") + name + "\n";
            continue;
        }
        const std::string field = line.substr(0, line.find(' '));
        if (inside && !field.empty() && field[0] != '#' &&
            database.find("\nfield " + field + " ") != std::string::npos)
            out += line + "\n";
    }
    return out;
}

struct Day {
    Day() {
        bSetUserPutStringFunction(Quiet);
        const std::string database = BenchSample::SampleDatabase();
        mDb = std::make_unique<BenchSample::Loaded>(database + SampleCollection(database, kFirstDay) +
                                                    SampleCollection(database, kFirstTier));
        IsSoundEnabled = IsSpeechEnabled = 1;
        mRace = std::make_unique<HudRace::Race>(GRace::kRaceType_Drag_HeadsUp, 2, 1, 1);
        GTorquewayGame::mObj = &mGame;
        mHub = std::make_unique<GHub>(kFirstDay);
        mTier = std::make_unique<GTier>(kFirstTier);
        mGame.SetCurrentHub(mHub.get());
        mGame.SetCurrentTier(mTier.get());
        GEvent::Init();
        GEvent::Get()->SetHeats(1, true);
        mAI = new SoundAI();
        Speech::Manager::Init(Speech::SPEECH_GAME_MODE);
        mAI->mPAAnnouncer->SetSpeakerID(2);
        // A won race: the player first in the event.
        mRace->Rank({1, 2});
    }
    // The hub greeting as after a won race: first entry, lists as new.
    void Greet() {
        Speech::PersistantSpeechData &data = Speech::PersistantSpeechData::sInstance;
        data.Default();
        data.playerRankInLastRaceEvent = 1;
        mAI->mPAAnnouncer->EnterHub();
    }
    QivXSound mRoot;
    std::unique_ptr<BenchSample::Loaded> mDb;
    std::unique_ptr<HudRace::Race> mRace;
    GTorquewayGame mGame;
    std::unique_ptr<GHub> mHub;
    std::unique_ptr<GTier> mTier;
    SoundAI *mAI = nullptr;
};

Day &TheDay() {
    static Day *d = new Day;
    return *d;
}

void EnterHub(benchmark::State &state) {
    Day &day = TheDay();
    day.Greet();
    const int lines = Speech::Manager::GetNumQueued(Speech::kRequests);
    Speech::Manager::ClearPlayback();
    if (lines == 0)
        state.SkipWithError("the greeting queued nothing");
    for (auto _ : state) {
        day.Greet();
        Speech::Manager::ClearPlayback();
    }
    state.counters["lines"] = lines;
}
BENCHMARK(EnterHub);

// The same number of lines scheduled straight away: the greeting's floor.
void ScheduleSpeechAlone(benchmark::State &state) {
    Day &day = TheDay();
    day.Greet();
    const int lines = Speech::Manager::GetNumQueued(Speech::kRequests);
    Speech::Manager::ClearPlayback();
    PAAnnouncer &a = *day.mAI->mPAAnnouncer;
    for (auto _ : state) {
        for (int i = 0; i < lines; ++i)
            switch (i % 4) {
            case 0:
                benchmark::DoNotOptimize(a.PlayHub_Int());
                break;
            case 1:
                benchmark::DoNotOptimize(a.PlayHub_E());
                break;
            case 2:
                benchmark::DoNotOptimize(a.PlayHub_Exit());
                break;
            default: {
                Ruri::Hub_SDInviteStruct s{a.GetSpeakerID(), Ruri::Type_RepPointValue_ShowDown_1_Hub};
                benchmark::DoNotOptimize(
                    Speech::Manager::ScheduleSpeech(s, Ruri::Hub_SDInviteId, Ruri::gHub_SDInviteHandle, &a));
                break;
            }
            }
        Speech::Manager::ClearPlayback();
    }
    state.counters["lines"] = lines;
}
BENCHMARK(ScheduleSpeechAlone);

// The cut scene's topic: the race's opponents stored, the topics the race
// offers listed (again without the used ones when all are used).
void PreRaceTopicChoice(benchmark::State &state) {
    PAAnnouncer &a = *TheDay().mAI->mPAAnnouncer;
    Speech::PersistantSpeechData &data = Speech::PersistantSpeechData::sInstance;
    for (auto _ : state) {
        a.StoreRaceOpponents();
        a.StorePreRaceEvents(true);
        if (data.preRaceEvents.empty())
            a.StorePreRaceEvents(false);
        benchmark::DoNotOptimize(data.preRaceEvents.size());
    }
}
BENCHMARK(PreRaceTopicChoice);

} // namespace
