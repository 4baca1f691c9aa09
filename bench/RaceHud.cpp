// The heads-up display's readers of a running race: every racer command of
// two players in one update of a four-racer race (goal at most 5 times one
// race-status update of that race), and a racer value read through the
// data layer (goal at least 20 M a second) beside a direct read of the
// racer record. Then the display itself over the sample disc's package
// (run with TW_SOURCE_DIR set to the source tree): one player's update with
// every element of the race shown, its commands included (goal at least
// 20,000 a second), beside that player's commands alone; and the minimap's
// 20 icons and 16 checkpoints placed (goal at least 100,000 a second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Database/DAL/DALRacer.hpp"
#include "Database/DAL/DALRacerCommands.hpp"
#include "Nokra/bPrintf.hpp"
#include "eventsys/EventSys.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Frontend/Hud/Minimap.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/KavoScript.hpp"
#include "Support/FengRig.hpp"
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

void BM_HudCommandsOfOnePlayer(benchmark::State &state) {
    HudRace::Race &race = TheRace();
    PlayerHud one(race.Player(0));
    for (auto _ : state) {
        one.Update();
        benchmark::DoNotOptimize(one.mInfo.mPrimaryScoreString[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudCommandsOfOnePlayer);

constexpr const char *kPackage = "HUD_SingleRace.fng";

// The sample single-race package on a real engine, for the display's
// benchmarks.
FengRig::Bridge *ThePackage(benchmark::State &state) {
    static FengRig::Bridge *rig = nullptr;
    if (rig)
        return rig;
    const char *source = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/data/frontend/HUD_SingleRace.fng.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    rig = new FengRig::Bridge;
    if (lines.size() < 100 || !rig->Add(lines)) {
        state.SkipWithError("set TW_SOURCE_DIR to the source tree (the HUD package's description)");
        return nullptr;
    }
    cFEng::mInstance->PushNoControlPackage(kPackage, 102, 0);
    rig->Service();
    return rig;
}

void BM_HudUpdateOfOnePlayer(benchmark::State &state) {
    HudRace::Race &race = TheRace();
    FengRig::Bridge *rig = ThePackage(state);
    if (!rig)
        return;
    WorldTimer.PackedTime = 4000;
    race.Status().SetActivelyRacing(true);
    FEngHud hud(PHT_STANDARD, kPackage, race.Player(0), 0);
    hud.Init();
    hud.StartNewMode(race.Player(0));
    // Outside the game no driving camera or texture pack lets the display
    // show: the update's own steps are run as it runs them with every
    // element shown (the mask worked out, then each element's update).
    std::vector<HudElement *> elements;
    for (int i = 0; i < HudElement::kMaxHudElements; ++i)
        if (HudElement *e = hud.GetElement(static_cast<HudElement::eHudElementIds>(i)))
            elements.push_back(e);
    const int shown = static_cast<int>(elements.size());
    int step = 0;
    for (auto _ : state) {
        WorldTimer.PackedTime += 67;
        benchmark::DoNotOptimize(hud.DetermineHudFeatures(race.Player(0)));
        for (HudElement *e : elements)
            e->Update(race.Player(0));
        benchmark::ClobberMemory();
        // What the elements post is not part of the update.
        if (++step % 8 == 0) {
            state.PauseTiming();
            EventSys::ClearQueues(-1);
            state.ResumeTiming();
        }
    }
    state.counters["shown"] = shown;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudUpdateOfOnePlayer);

void BM_MinimapTwentyIconsSixteenCheckpoints(benchmark::State &state) {
    TheRace();
    if (!ThePackage(state))
        return;
    Minimap map(kPackage, 0);
    const std::string text = "L6R_A: 10 -20 30 2.5";
    KavoScript offsets;
    offsets.Init("MinimapOffsets.moo", text.c_str(), static_cast<int>(text.size()));
    if (!map.LoadMapOffsets("L6R_A", offsets, nullptr)) {
        state.SkipWithError("the map's offsets are refused");
        return;
    }
    bVector2 pos[Minimap::kNumIcons + Minimap::kNumCheckpoints],
        dir[Minimap::kNumIcons + Minimap::kNumCheckpoints];
    for (int i = 0; i < Minimap::kNumIcons + Minimap::kNumCheckpoints; ++i) {
        pos[i] = bVector2(40.0f * static_cast<float>(i), -25.0f * static_cast<float>(i % 7));
        dir[i] = bVector2(std::cos(0.3f * static_cast<float>(i)), std::sin(0.3f * static_cast<float>(i)));
    }
    for (auto _ : state) {
        for (int i = 0; i < Minimap::kNumIcons; ++i)
            map.UpdateElementArt(pos[i], dir[i], map.mIcons[i]);
        for (int i = 0; i < Minimap::kNumCheckpoints; ++i)
            map.UpdateElementArt(pos[Minimap::kNumIcons + i], dir[Minimap::kNumIcons + i],
                                 map.mCheckpointIcons[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MinimapTwentyIconsSixteenCheckpoints);

} // namespace
