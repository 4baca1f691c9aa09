// The heads-up display's readers of a running race: every racer command of
// two players in one update of a four-racer race (goal at most 5 times one
// race-status update of that race), and a racer value read through the
// data layer (goal at least 20 M a second) beside a direct read of the
// racer record.
#include <benchmark/benchmark.h>

#include <memory>

#include "Database/DAL/DALRacer.hpp"
#include "Database/DAL/DALRacerCommands.hpp"
#include "Nokra/bPrintf.hpp"
#include "eventsys/EventSys.hpp"
#include "Support/HudRaceSupport.hpp"

namespace {

using namespace DALRacerCommands;

int Quiet(int, const char *) {
    return 1;
}

// A four-racer circuit race of two local players, the field spread out.
HudRace::Race &TheRace() {
    static HudRace::Race *race = [] {
        bSetUserPutStringFunction(Quiet);
        auto *r = new HudRace::Race(GRace::kRaceType_Circuit_HeadsUp, 4, 2, 3);
        for (int i = 0; i < 4; ++i) {
            GRacerInfo &racer = r->Racer(i);
            racer.mStats.mArbitrated.mTopSpeed = 40.0f + static_cast<float>(i);
            racer.mStats.mLocal.mPctRaceComplete = 20.0f + 7.0f * static_cast<float>(i);
            racer.mStats.mLocal.mPctLapComplete = 60.0f + 7.0f * static_cast<float>(i);
            for (int p = 0; p < 100; ++p)
                racer.mStats.mLocal.mPercentTimes[p] =
                    (1.0f + 0.05f * static_cast<float>(i)) * static_cast<float>(p);
            r->Car(i).mVehicle.mSpeed = 30.0f;
        }
        return r;
    }();
    return *race;
}

// Each widget's command of one player.
struct PlayerHud {
    explicit PlayerHud(IPlayer *player) : mMatchup(FEEventMatchup::eMode_SingleLine) {
        mSplit.Setup(player, 0);
        mLap.Setup(player, 0);
        mInfo.Setup(player, 0);
        mBoard.SetupNewRaceMode(player, 0);
        mPosition.SetupNewRaceMode(player, 0);
        mSectors.SetupNewRaceMode(player, 0);
        mTach.SetupNewRaceMode(player, 0);
        mStaging.SetupNewRaceMode(player, 0);
        mDrag.SetupNewRaceMode(player, 0);
        mDrift.SetupNewRaceMode(player, 0);
    }
    void Update() {
        for (DLCommandObject *c :
             {static_cast<DLCommandObject *>(&mSplit), static_cast<DLCommandObject *>(&mLap),
              static_cast<DLCommandObject *>(&mInfo), static_cast<DLCommandObject *>(&mBoard),
              static_cast<DLCommandObject *>(&mPosition), static_cast<DLCommandObject *>(&mSectors),
              static_cast<DLCommandObject *>(&mTach), static_cast<DLCommandObject *>(&mStaging),
              static_cast<DLCommandObject *>(&mDrag), static_cast<DLCommandObject *>(&mDrift)})
            gTheDALManager.HandleCommand(c, -1);
    }
    SplitTimeCmd mSplit;
    LapTimeCmd mLap;
    RaceInformationCmd mInfo;
    LeaderboardCmd mBoard;
    PositionCmd mPosition;
    SectorDisplayCmd mSectors;
    TachCmd mTach;
    StagingTachCmd mStaging;
    DragRaceExtraStats mDrag;
    DriftRaceScores mDrift;
    PreRaceMatchupInfo mMatchup;
};

void BM_HudCommandsOfTwoPlayers(benchmark::State &state) {
    HudRace::Race &race = TheRace();
    PlayerHud one(race.Player(0)), two(race.Player(1));
    for (auto _ : state) {
        one.Update();
        two.Update();
        benchmark::DoNotOptimize(one.mInfo.mPrimaryScoreString[0]);
        benchmark::DoNotOptimize(two.mBoard.GetTargetTime());
    }
}
BENCHMARK(BM_HudCommandsOfTwoPlayers);

void BM_RaceStatusUpdate(benchmark::State &state) {
    HudRace::Race &race = TheRace();
    int step = 0;
    for (auto _ : state) {
        race.Status().Update(1.0f / 60.0f);
        benchmark::ClobberMemory();
        // What the update posts is not part of it.
        if (++step % 64 == 0) {
            state.PauseTiming();
            EventSys::ClearQueues(-1);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RaceStatusUpdate);

void BM_RacerValueThroughTheLayer(benchmark::State &state) {
    TheRace();
    float speed = 0.0f;
    for (auto _ : state) {
        gTheDALManager.GetFloat(DAL_RACER_TOP_SPEED_RAW, speed, DAL_RACER_NUM_POSITION_ONE + 2, -1, -1);
        benchmark::DoNotOptimize(speed);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RacerValueThroughTheLayer);

void BM_RacerValueFromTheRecord(benchmark::State &state) {
    GRaceStatus &status = TheRace().Status();
    for (auto _ : state) {
        const GRacerInfo *r = status.GetRacerInfo(2);
        float speed = r->mStats.mArbitrated.mTopSpeed;
        benchmark::DoNotOptimize(speed);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RacerValueFromTheRecord);

} // namespace
