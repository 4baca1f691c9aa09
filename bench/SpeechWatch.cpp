// The race watched for speech in a four-racer circuit race: one tick of the
// watcher's two tasks with the observer's update (goal at most 5 us), and
// the announcer's parameter getters (goal at least 10 M calls a second each)
// beside a direct read of the race-status fields they look at.
#include <benchmark/benchmark.h>

#include "Nokra/bPrintf.hpp"
#include "QivXSound/Stream/SpeechManager.hpp"
#include "Speech/PAAnnouncer.hpp"
#include "Speech/SoundAI.hpp"
#include "Speech/SpeechObserver.hpp"
#include "Support/HudRaceSupport.hpp"

namespace {

int Quiet(int, const char *) {
    return 1;
}

struct Watch {
    Watch() : mRace(GRace::kRaceType_Circuit_HeadsUp, 4, 1, 3) {
        bSetUserPutStringFunction(Quiet);
        for (int i = 0; i < 4; ++i) {
            GRacerInfo &r = mRace.Racer(i);
            r.mStats.mLocal.mDistanceDriven = 300.0f + 10.0f * static_cast<float>(i);
            r.mStats.mLocal.mPctLapComplete = 50.0f;
            r.mStats.mArbitrated.mLapsCompleted = 1;
            mRace.Car(i).mVehicle.mSpeed = 30.0f;
            if (i > 0)
                mRace.Car(i).mVehicle.AddToList(VEHICLE_AIRACERS);
        }
        mRace.Status().fRaceLength = 3000.0f;
        mRace.Racer(0).SetRaceTime(20.0f);
        mAI = new SoundAI();
    }
    HudRace::Race mRace;
    SoundAI *mAI = nullptr;
};

Watch &TheWatch() {
    static Watch *w = new Watch;
    return *w;
}

void WatcherTick(benchmark::State &state) {
    SoundAI &ai = *TheWatch().mAI;
    for (auto _ : state) {
        // The main task, then the observation task.
        ai.SyncCarsToActors();
        ai.SyncPlayers();
        ai.UpdateStateMachines();
        ai.mObserver->Update();
        Speech::Manager::Deduce();
        benchmark::DoNotOptimize(ai.mAvgDistRivals);
    }
}
BENCHMARK(WatcherTick);

template <int (*Get)(const PAAnnouncer &)> void Getter(benchmark::State &state) {
    const PAAnnouncer &a = *TheWatch().mAI->mPAAnnouncer;
    for (auto _ : state)
        benchmark::DoNotOptimize(Get(a));
    state.SetItemsProcessed(state.iterations());
}

int LeaderLap(const PAAnnouncer &a) {
    return a.GetRuriLeaderCurrentLap();
}
int NumRacers(const PAAnnouncer &a) {
    return a.GetRuriNumRacers();
}
int RaceMode(const PAAnnouncer &a) {
    return a.GetRuriRaceMode();
}
int PlayerSpeed(const PAAnnouncer &a) {
    return a.GetRuriPlayerSpeed();
}
int ScoreCompare(const PAAnnouncer &a) {
    return a.GetRuriScoreCompare();
}
int Burnout(const PAAnnouncer &a) {
    return a.GetRuriBurnout();
}
BENCHMARK_TEMPLATE(Getter, LeaderLap);
BENCHMARK_TEMPLATE(Getter, NumRacers);
BENCHMARK_TEMPLATE(Getter, RaceMode);
BENCHMARK_TEMPLATE(Getter, PlayerSpeed);
BENCHMARK_TEMPLATE(Getter, ScoreCompare);
BENCHMARK_TEMPLATE(Getter, Burnout);

// The fields the lap getter reads, read straight from the race status.
void DirectLeaderLap(benchmark::State &state) {
    GRaceStatus &race = TheWatch().mRace.Status();
    for (auto _ : state) {
        const GRacerInfo *leader = race.GetRaceLeader();
        const int laps = race.GetRaceParameters()->GetNumLaps();
        benchmark::DoNotOptimize(leader->mStats.mArbitrated.mLapsCompleted == laps - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DirectLeaderLap);

} // namespace
