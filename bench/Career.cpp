// The career progression over 60 race days in 14 tiers (goal at most 3
// times one walk reading the race days' attributes it asks).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FECareer.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Nokra/bPrintf.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/GameplaySupport.hpp"

namespace {

int Quiet(int, const char *) {
    return 1;
}

// The records the progression reads.
void Records() {
    // The initialiser of a function static runs once, so both benchmarks can ask for the records
    // without creating the managers twice.
    static const bool made = [] {
        bSetUserPutStringFunction(Quiet);
        gTheDALManager.Init();
        FEMarkerManager::Init();
        FE::Career::FECareer::CreateInstance();
        return true;
    }();
    (void)made;
}

// 60 career race days in 14 tiers: the four regular, three further and
// five king tiers, and two more.
struct Career {
    static constexpr uint32_t kTiers[14] = {0x7ACAB1AF, 0x446F3129, 0xDE21C019, 0xF4BBD847, 0xC48E4F03,
                                            0xE74EA27B, 0x710DC39F, 0xF76227D9, 0xB770D315, 0x7CE41326,
                                            0x269AD4A7, 0x053833F3, 0x11111111, 0x22222222};
    // Writes the days and tiers as vault text, loads it, then registers the same keys with the
    // game. GCareer::Init comes after mObj is set and before the save records are looked up, since
    // each lookup is dereferenced without a check.
    Career() {
        EventTest::Start();
        std::string text;
        std::string hubs[14];
        for (int i = 0; i < 60; ++i) {
            const std::string name = "day" + std::to_string(i);
            text += "collection gameplay " + name + "\nHubType 6\n" + (i % 7 == 0 ? "ShowDownHub 1\n" : "");
            // Deals the days out in turn: tier 0 gets day0, day14, day28, day42 and day56. As 60
            // is 4 * 14 + 4, the first four tiers hold five days and the others four. The
            // ShowDownHub days, multiples of 7, all land in tiers 0 and 7.
            hubs[i % 14] += " " + name;
        }
        for (int t = 0; t < 14; ++t) {
            char key[16];
            std::snprintf(key, sizeof key, "0x%08X", kTiers[t]);
            text += std::string("collection gameplay ") + key + "\nHubs" + hubs[t] + "\n";
        }
        mData = std::make_unique<GameplayTest::GameplayData>(text);
        for (int i = 0; i < 60; ++i)
            mGame.AddHub(Attrib::StringToKey(("day" + std::to_string(i)).c_str()));
        for (uint32_t key : kTiers)
            mGame.AddTier(key);
        // The global keeps a pointer into this object, so a Career must stay at one address for as
        // long as the game is used; TheCareer holds it in a static.
        GTorquewayGame::mObj = &mGame;
        GCareer::Init();
        // Marks the 30 even days. Because 14 is even, a day's parity matches its tier's index, so
        // tiers at even indices are wholly dominated and those at odd indices not at all.
        for (int i = 0; i < 60; i += 2)
            GCareer::GetHubSaveFromKey(Attrib::StringToKey(("day" + std::to_string(i)).c_str()))->mFlags |=
                GCareerItemSaveInfo::kFlag_Dominated;
    }
    std::unique_ptr<GameplayTest::GameplayData> mData;
    GameplayTest::CareerGame mGame;
};

Career &TheCareer() {
    Records();
    static Career career;
    return career;
}

void BM_CareerProgressionOn60HubsIn14Tiers(benchmark::State &state) {
    TheCareer();
    for (auto _ : state) {
        DALCareerCommands::CalcCareerProgression p;
        gTheDALManager.HandleCommand(&p, -1);
        benchmark::DoNotOptimize(p.mCareerProgression);
    }
}
BENCHMARK(BM_CareerProgressionOn60HubsIn14Tiers);

// The floor: every race day's attributes that the progression asks, once.
void BM_WalkOfTheHubsAttributes(benchmark::State &state) {
    Career &career = TheCareer();
    // The names are hashed here, outside the timed loop, so an iteration costs only the 60 * 6 =
    // 360 attribute reads and the hub lookups.
    const Attrib::Key keys[] = {Attrib::StringToKey("HubType"),     0x73A5392A,
                                Attrib::StringToKey("CEOnly"),      Attrib::StringToKey("IsDLC"),
                                Attrib::StringToKey("ShowDownHub"), Attrib::StringToKey("OrgBody")};
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < career.mGame.GetHubCount(); ++i) {
            const Attrib::Gen::gameplay &hub = career.mGame.GetHubFromIndex(i)->GetGameplayObj();
            for (Attrib::Key k : keys)
                sum += hub.Get(k).Get<int>(0);
        }
        // The sum has no meaning of its own; using it keeps the compiler from dropping the reads.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WalkOfTheHubsAttributes);

} // namespace
