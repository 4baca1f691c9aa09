// The post-race screens, each beside its reference in one run:
// - a frame of the rewards screen, filled and idle (the screen's tick, the
//   engine's update and drawing of the sample disc's rewards package),
//   against the same package bound to a plain menu screen (goal: at most 1.2x);
// - filling the series standings of a full event (SetupPlayerList; an event
//   holds four racers) against the standings command alone (goal: at most 1.5x).
#include "Database/DAL/DALManager.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Database/DAL/DALPostRaceCommands.hpp"
#include "FEng/FEngine.hpp"
#include "FrontEndBench.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewards.hpp"
#include "Frontend/MenuScreens/Ingame/PlayerList.hpp"
#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "tools/lib/FngWriter.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Both benchmarks depend on Start, which sets up one shared front-end host and has to succeed
// before either builds a screen. Each iteration then times a batch of the measured work followed
// by a batch of its baseline, so a shift in machine load touches both, and the quotient of the
// summed times is reported as "ratio". The standings benchmark also fills the global opponent
// manager and event before its loop and clears them after it.
constexpr const char *kRewards = "FePostRaceRewards.fng";
constexpr const char *kList = "FePostRacePlayerList.fng";

// Cuts this file's compile-time path at the last "/bench/": "/src/bench/PostRaceScreens.cpp" gives
// "/src". A path without that part comes back whole, because rfind then returns npos.
std::string SourceDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

// A file that cannot be opened gives an empty vector rather than an error, which is why Start
// tests both results for emptiness.
std::vector<std::string> Lines(const std::string &file) {
    std::ifstream in(SourceDir() + "/data/frontend/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

benchfe::PackageHost *sHost = nullptr;

bool Start(std::string &error) {
    if (sHost)
        return true;
    sHost = new benchfe::PackageHost();
    const std::vector<std::string> rewards = Lines("FePostRaceRewards.fng.txt");
    const std::vector<std::string> list = Lines("FePostRacePlayerList.fng.txt");
    if (rewards.empty() || list.empty()) {
        error = "no post-race packages under " + SourceDir();
        return false;
    }
    fng::Package pkg;
    // The standings package has to be in the host's table under kList before PushPackage asks for
    // it by that name further down.
    if (!fng::ReadPackageDescription(list, 1, pkg, error) ||
        !fng::WritePackage(pkg, sHost->Packages[kList], error))
        return false;
    if (!benchfe::ServeAndPush(sHost, kRewards, rewards, error))
        return false;
    if (!cFEng::mInstance->mpEngine->PushPackage(kList, 0, 0xFF, false)) {
        error = "the standings did not load";
        return false;
    }
    benchfe::LoadMonospacedFont("BENCH_POSTRACE_FONTS", "BENCH_POSTRACE_FONTS.BIN",
                                {"BENCH_POSTRACE_FONT_TEX"}, "FONT_BODY", false);
    EventTest::Start();
    // The manager is a global, so it is initialised only if nothing else in the process has done
    // so.
    if (!gTheDALManager.mInited)
        gTheDALManager.Init();
    return true;
}

using benchfe::SecondsFor;

void BM_IdleRewardsScreenAgainstAPlainMenuScreen(benchmark::State &state) {
    std::string error;
    if (!Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The rewards screen and the plain one take the same data, so both stand on the same package
    // and differ only in their own code.
    ScreenConstructorData data{kRewards, nullptr, 0};
    FEPostRaceRewards rewards(&data);
    rewards.SetMainTitle("RACE OVER");
    rewards.SetPlacementString("1/4");
    rewards.SetPlayerName("Ada");
    rewards.SetYourScoreField("350");
    rewards.SetCashValue("$1,000");
    for (int i = 0; i < 3; ++i) {
        rewards.SetRewardTitle(i, "REWARD");
        rewards.SetRewardValue(i, "100");
    }
    rewards.SetTargetTimeValue("1:02.00");
    rewards.SetFinishTimeValue("1:01.00");
    MenuScreen plain(&data);
    FEngine *engine = cFEng::mInstance->mpEngine;
    // Untimed updates let whatever the filling set in motion run on before the idle frames are
    // measured.
    for (int i = 0; i < 60; ++i)
        engine->Update(20, 0);
    constexpr int kBatch = 64;
    double withRewards = 0, withPlain = 0;
    // Only the screen that gets the tick differs between the two sides. In a batch of 64 the flush
    // comes at i = 31 and i = 63, twice for either side.
    auto frame = [&](MenuScreen &screen, int i) {
        screen.NotificationMessage(FEPackageManager::TICK_MESSAGE, nullptr, 0, 0);
        engine->Update(20, 0);
        engine->Render();
        if (i % 32 == 31)
            benchfe::FlushFrame();
    };
    for (auto _ : state) {
        withRewards += SecondsFor(kBatch, [&](int i) { frame(rewards, i); });
        withPlain += SecondsFor(kBatch, [&](int i) { frame(plain, i); });
    }
    // The totals are seconds over all batches: 10 iterations make 640 frames, so 0.064 s would be
    // reported as 100 us.
    const double frames = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ratio"] = withPlain > 0 ? withRewards / withPlain : 0;
    state.counters["rewards_us"] = withRewards * 1e6 / frames;
    state.counters["plain_us"] = withPlain * 1e6 / frames;
}
BENCHMARK(BM_IdleRewardsScreenAgainstAPlainMenuScreen)->Unit(benchmark::kMicrosecond);

// A post-race flow that only fills the standings.
class Filler : public FEPostRaceStateManager {
public:
    Filler() : FEPostRaceStateManager(nullptr) {}
    // Does nothing, so the benchmark alone decides when SetupPlayerList runs.
    void Start() override {}
};

void BM_SeriesStandingsOfAFullEventAgainstTheCommandAlone(benchmark::State &state) {
    std::string error;
    if (!Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ScreenConstructorData data{kList, nullptr, 0};
    // Not named again, but it has to outlive the loop so that the standings screen exists while it
    // is being filled.
    PlayerList list(&data);
    GOpponentManager::Init();
    // The manager is global and may still hold opponents from earlier work, which would upset the
    // count checked below.
    GOpponentManager::sOpponentManager->RemoveAllOpponents();
    GEvent::Init();
    // An event holds at most GEvent::kMaxOpponents racers.
    const unsigned racers = static_cast<unsigned>(GEvent::kMaxOpponents);
    // Ids start at 1: with four racers, 1 is the local human and 2 to 4 are computer drivers.
    for (unsigned id = 1; id <= racers; ++id) {
        GIOpponent *o = id == 1
                            ? GOpponentManager::sOpponentManager->CreateLocalHuman("Ada", id)
                            : GOpponentManager::sOpponentManager->CreateLocalAI(0, id, static_cast<int>(id));
        GEvent::Get()->AddOpponent(o);
    }
    {
        // An untimed run of the command proves that the event is full; with fewer rows both sides
        // would be timed on less work than the benchmark's name promises.
        DL_PR_GetSeriesStandings check;
        gTheDALManager.HandleCommand(&check, -1);
        if (check.mDataVector.size() != racers) {
            state.SkipWithError("the standings do not hold every racer");
            return;
        }
    }
    Filler flow;
    constexpr int kBatch = 256;
    double withList = 0, command = 0;
    for (auto _ : state) {
        // The purge after this batch sits between the two timed calls, so its cost enters neither
        // total.
        withList += SecondsFor(
            kBatch, [&](int) { flow.SetupPlayerList(FEPostRaceStateManager::PLAYERLIST_INTERIM); });
        // The list's slot-count messages would fill the engine's queue.
        cFEng::mInstance->mpEngine->MsgQ.Purge();
        // A new command object is made for each repeat, so its construction and the filling of its
        // vector are part of the baseline.
        command += SecondsFor(kBatch, [&](int) {
            DL_PR_GetSeriesStandings s;
            gTheDALManager.HandleCommand(&s, -1);
            benchmark::DoNotOptimize(s.mDataVector.data());
        });
    }
    const double n = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ratio"] = command > 0 ? withList / command : 0;
    state.counters["fill_us"] = withList * 1e6 / n;
    state.counters["command_us"] = command * 1e6 / n;
    // The event was handed pointers to the opponents, so it is shut down before they are removed.
    GEvent::Shutdown();
    GOpponentManager::sOpponentManager->RemoveAllOpponents();
}
BENCHMARK(BM_SeriesStandingsOfAFullEventAgainstTheCommandAlone)->Unit(benchmark::kMicrosecond);

} // namespace
