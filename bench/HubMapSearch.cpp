// One stick push's hub search on the career map: 60 race days in 14 tiers
// (goal at least 200,000 searches a second), a push that finds the next
// tier's hub (its panel refreshed) and one that finds none.
#include <benchmark/benchmark.h>

#include "FrontEndBench.hpp"
#include "HubMapBench.hpp"

#include "EventSys/EventTestSupport.hpp"

#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using benchmap::kHubs;
using benchmap::kTiers;
using benchmap::MapPackage;

int Quiet(int, const char *) {
    return 1;
}

// Built once for both benchmarks. The event system and the map package come up before the screen
// is created, and the tiers are filled before HubsLoaded hands them over, so the screen never sees
// a half-built list.
struct Map {
    Map() {
        bSetUserPutStringFunction(Quiet);
        EventTest::Start();
        std::string error;
        if (!benchfe::ServeAndPush(&mHost, "FEHubMap.fng", MapPackage(), error))
            std::fprintf(stderr, "map package: %s\n", error.c_str());
        // Static, so the data outlives this constructor along with the screen that was given its
        // address.
        static ScreenConstructorData data{"FEHubMap.fng", nullptr, 0};
        mScreen = new FEMapScreen(&data);
        for (int t = 0; t < kTiers; ++t) {
            auto *tier = new FEMapTier;
            tier->mTierId = static_cast<uint8_t>(t + 1);
            mTiers.push_back(tier);
        }
        // Hubs are dealt round the tiers by the same rule MapPackage uses for its columns: hubs 1,
        // 15, 29, 43 and 57 go to the first tier. Sixty hubs over 14 tiers leave five in each of
        // the first four and four in each of the others.
        for (int h = 1; h <= kHubs; ++h) {
            FEMapHubData d;
            d.mHubId = static_cast<uint32_t>(h);
            d.mHubKey = 0x5000u + static_cast<uint32_t>(h);
            d.SetHubName("DAY");
            FEMapTier *tier = mTiers[static_cast<size_t>((h - 1) % kTiers)];
            // The first hub dealt to a tier is also its first hub key, so this must be tested
            // before the push_back below.
            if (tier->mHubList.empty())
                tier->mFirstHub = d.mHubKey;
            tier->mHubList.push_back(new FEMapHub("FEHubMap.fng", kHub_Unlocked, d));
        }
        if (mScreen)
            mScreen->HubsLoaded(&mTiers, false);
    }
    benchfe::PackageHost mHost;
    FEMapScreen *mScreen = nullptr;
    FEMapTierList mTiers;
};

Map &TheMap() {
    static Map map;
    return map;
}

// From a hub in the second row (not a tier's first), pushing `push`.
void Search(benchmark::State &state, const bVector2 &push) {
    Map &map = TheMap();
    if (!map.mScreen) {
        state.SkipWithError("no map screen");
        return;
    }
    // Tier index 3 holds hubs 4, 18, 32, 46 and 60, so this is hub 18 with key 0x5012, drawn at
    // -280, -80.
    FEMapHub *from = map.mTiers[3]->mHubList[1];
    int found = 0;
    for (auto _ : state) {
        // Each iteration starts again from the same hub, whatever the last push selected. This
        // reset is part of the measured time.
        map.mScreen->SelectHub(from);
        map.mScreen->mSelectionWait = -10.0f;
        found += map.mScreen->SelectHubGivenDirection(push) != nullptr;
    }
    // kAvgIterations divides by the iteration count, so the counter reads 1 when every push found
    // a hub and 0 when none did.
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
    state.counters["searches"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_HubSearchFindsTheNextTiersHub(benchmark::State &state) {
    Search(state, bVector2(1.0f, 0.0f));
}
BENCHMARK(BM_HubSearchFindsTheNextTiersHub)->Unit(benchmark::kMicrosecond);

void BM_HubSearchFindsNone(benchmark::State &state) {
    Search(state, bVector2(0.0f, -1.0f));
}
BENCHMARK(BM_HubSearchFindsNone)->Unit(benchmark::kMicrosecond);

} // namespace
