// Building the career map of 60 race days in 14 tiers, three races each
// (goal under 1 ms), with the tiers and map hubs freed after each build;
// and the hub map flow's reload of the same map on its screen (the build
// with each hub's icons looked up in the map package, then handed to the
// screen), goal at most twice the build alone; and a frame of the map
// screen holding that map (its tick, the engine's update and drawing)
// against the same package under a plain menu screen, goal at most 1.2
// times. The sample vault's class has no map locations: every lookup walks
// the whole package and fails.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FECareer.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "FrontEndBench.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "HubMapBench.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Nokra/bPrintf.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/RaceSupport.hpp"

namespace {

int Quiet(int, const char *) {
    return 1;
}

struct Map {
    static constexpr uint32_t kTiers[14] = {0x446F3129, 0xC48E4F03, 0xDE21C019, 0xE74EA27B, 0xF4BBD847,
                                            0x710DC39F, 0x053833F3, 0x269AD4A7, 0x7CE41326, 0xB770D315,
                                            0xF76227D9, 0x7ACAB1AF, 0x11111111, 0x22222222};
    Map() {
        bSetUserPutStringFunction(Quiet);
        gTheDALManager.Init();
        FEMarkerManager::Init();
        FE::Career::FECareer::CreateInstance();
        EventTest::Start();
        std::string text;
        for (const char *race : {"map_r1", "map_r2", "map_r3"})
            text += std::string("collection gameplay ") + race + " parent race\nTemplate 0\nEventID " + race +
                    "\n";
        std::string hubs[14];
        for (int i = 0; i < 60; ++i) {
            const std::string name = "day" + std::to_string(i);
            text +=
                "collection gameplay " + name + "\nHubType 6\nRaces map_r1 map_r2 map_r3\n0x964EAFBE 100\n";
            hubs[i % 14] += " " + name;
        }
        for (int t = 0; t < 14; ++t) {
            char key[16];
            std::snprintf(key, sizeof key, "0x%08X", kTiers[t]);
            text += std::string("collection gameplay ") + key + "\nHubs" + hubs[t] + "\n";
        }
        mRaces = std::make_unique<RaceTest::RaceData>(text);
        for (uint32_t key : kTiers)
            mGame.AddTier(key);
        for (int i = 0; i < 60; ++i) {
            const uint32_t key = Attrib::StringToKey(("day" + std::to_string(i)).c_str());
            mGame.AddHub(key);
            mGame.GetHub(key)->SetTier(mGame.GetTier(kTiers[i % 14]));
        }
        GTorquewayGame::mObj = &mGame;
        GCareer::Init();
        for (int i = 0; i < 60; i += 3)
            GCareer::GetHubSaveFromKey(Attrib::StringToKey(("day" + std::to_string(i)).c_str()))->mFlags |=
                GCareerItemSaveInfo::kFlag_Won;
    }
    std::unique_ptr<RaceTest::RaceData> mRaces;
    GameplayTest::CareerGame mGame;
};

void BM_MapOf60HubsIn14Tiers(benchmark::State &state) {
    static Map map;
    size_t hubs = 0;
    for (auto _ : state) {
        FEMapTierList tiers;
        DALHubCommands::GetMapHubs build;
        build.mTierList = &tiers;
        gTheDALManager.HandleCommand(&build, -1);
        hubs = 0;
        for (FEMapTier *t : tiers) {
            hubs += t->mHubList.size();
            KillFEMapScreenTier(t);
        }
    }
    state.counters["map_hubs"] = static_cast<double>(hubs);
}
BENCHMARK(BM_MapOf60HubsIn14Tiers)->Unit(benchmark::kMicrosecond);

// The map package pushed once, and the screen over it.
FEMapScreen *TheMapScreen() {
    static Map map;
    static benchfe::PackageHost host;
    static FEMapScreen *screen = [] {
        std::string error;
        if (!benchfe::ServeAndPush(&host, "FEHubMap.fng", benchmap::MapPackage(), error))
            std::fprintf(stderr, "map package: %s\n", error.c_str());
        static ScreenConstructorData data{"FEHubMap.fng", nullptr, 0};
        return new FEMapScreen(&data);
    }();
    return screen;
}

void BM_MapOf60HubsReloadedOnTheMapScreen(benchmark::State &state) {
    FEMapScreen *screen = TheMapScreen();
    FEMapTierList tiers;
    size_t onMap = 0;
    for (auto _ : state) {
        // As the flow reloads: the screen lets go, the tiers go, the map is built again.
        screen->ReleaseHubs();
        for (FEMapTier *t : tiers)
            KillFEMapScreenTier(t);
        tiers.clear();
        DALHubCommands::GetMapHubs build;
        build.mPkgName = screen->GetPackageName();
        build.mTierList = &tiers;
        gTheDALManager.HandleCommand(&build, -1);
        screen->HubsLoaded(&tiers, true);
    }
    for (FEMapTier *t : tiers)
        for (FEMapHub *h : t->mHubList)
            onMap += h->IsOnMap();
    state.counters["on_map"] = static_cast<double>(onMap);
}
BENCHMARK(BM_MapOf60HubsReloadedOnTheMapScreen)->Unit(benchmark::kMicrosecond);

void BM_MapScreenFrameAgainstAPlainMenuScreen(benchmark::State &state) {
    FEMapScreen *screen = TheMapScreen();
    static FEMapTierList tiers;
    if (tiers.empty()) {
        DALHubCommands::GetMapHubs build;
        build.mPkgName = screen->GetPackageName();
        build.mTierList = &tiers;
        gTheDALManager.HandleCommand(&build, -1);
        screen->HubsLoaded(&tiers, true);
    }
    ScreenConstructorData data{"FEHubMap.fng", nullptr, 0};
    MenuScreen plain(&data);
    FEngine *engine = cFEng::mInstance->mpEngine;
    for (int i = 0; i < 60; ++i)
        engine->Update(20, 0);
    constexpr int kBatch = 64;
    double withMap = 0, withPlain = 0;
    auto frame = [&](MenuScreen &s, int i) {
        s.NotificationMessage(FEPackageManager::TICK_MESSAGE, nullptr, 0, 0);
        engine->Update(20, 0);
        engine->Render();
        if (i % 32 == 31)
            benchfe::FlushFrame();
    };
    for (auto _ : state) {
        withMap += benchfe::SecondsFor(kBatch, [&](int i) { frame(*screen, i); });
        withPlain += benchfe::SecondsFor(kBatch, [&](int i) { frame(plain, i); });
    }
    const double frames = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ratio"] = withPlain > 0 ? withMap / withPlain : 0;
    state.counters["map_us"] = withMap * 1e6 / frames;
    state.counters["plain_us"] = withPlain * 1e6 / frames;
}
BENCHMARK(BM_MapScreenFrameAgainstAPlainMenuScreen)->Unit(benchmark::kMicrosecond);

} // namespace
