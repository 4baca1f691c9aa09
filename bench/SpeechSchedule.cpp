// A line scheduled into the speech manager's empty event pool in a career
// race day (goal at least 1 M a second): the second scheduling stage's
// checks, the event made from its pool, its tuning read and the event queued
// in the requests; the queues are emptied again after each.
#include "GameAudio/AudioTestSupport.hpp"

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/Stream/SpeechManager.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/GameFakes.hpp"
#include "Support/RaceSupport.hpp"
#include "ruri/source/library/cmn/ruri.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

int Quiet(int, const char *) {
    return 1;
}

const char *kRaceDays = R"(
collection gameplay d_career
HubType 6
)";

// A career race day with one circuit racer and game speech started.
struct RaceDay {
    RaceDay() {
        bSetUserPutStringFunction(Quiet);
        Ruri::System::Shutdown();
        Ruri::System::SetAllocator(&g_RURICoreAllocator);
        Ruri::System::Init();
        mData = std::make_unique<RaceTest::RaceData>(kRaceDays);
        mDay = std::make_unique<GHub>(Attrib::StringToKey("d_career"));
        mCareer = std::make_unique<GameplayTest::StandAloneCareer>(mDay.get());
        GRaceStatus::Init();
        mSummary.mIndex.mRaceType = GRace::kRaceType_Circuit_HeadsUp;
        mSummary.mIndex.mNumLaps = 2;
        GRaceStatus::Get().SetRaceParameters(&mSummary.mRace);
        GRaceStatus::Get().AddSimablePlayer(&mCar.mSimable);
        IsSoundEnabled = IsSpeechEnabled = 1;
        Speech::Manager::Init(Speech::SPEECH_GAME_MODE);
    }
    AudioTest::Rig mRig;
    Fakes::Log mLog;
    Fakes::Car mCar{mLog};
    RaceTest::SummaryRace mSummary;
    std::unique_ptr<RaceTest::RaceData> mData;
    std::unique_ptr<GHub> mDay;
    std::unique_ptr<GameplayTest::StandAloneCareer> mCareer;
};

void ScheduleIntoAnEmptyPool(benchmark::State &state) {
    static RaceDay *day = new RaceDay;
    benchmark::DoNotOptimize(day);
    Ruri::Pst_DisqCStruct disq{2};
    int scheduled = 0;
    for (auto _ : state) {
        scheduled += Speech::Manager::ScheduleSpeech(disq, Ruri::Pst_DisqCId, Ruri::gPst_DisqCHandle,
                                                     nullptr) == Speech::eSUCCESSFULLY_SCHEDULED_EVENT;
        Speech::Manager::ClearPlayback();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["scheduled"] =
        benchmark::Counter(static_cast<double>(scheduled) / static_cast<double>(state.iterations()));
}
BENCHMARK(ScheduleIntoAnEmptyPool);

// The queues emptied alone, to set against the above.
void EmptyTheQueues(benchmark::State &state) {
    for (auto _ : state)
        Speech::Manager::ClearPlayback();
}
BENCHMARK(EmptyTheQueues);

} // namespace
