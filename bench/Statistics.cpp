// The statistics flows, each beside its reference in one run (run with
// TW_SOURCE_DIR set to the source tree, for the statistics package):
// - a track change in the event records over a race database of 200 races
//   (8 tracks, 5 race types, 5 layouts), against one walk over those races
//   collecting their tracks, modes and layouts into sets (goal: at most 2x);
// - refilling the statistics table with 11 rows, against writing the same
//   22 texts directly through FE::String (goal: at most 2x).
#include "FEng/FEngine.hpp"
#include "FrontEndBench.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEStatsScreen.hpp"
#include "Frontend/StateManagers/Statistics/FECareerStatsStateManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "tools/lib/FngWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using benchfe::SecondsFor;

constexpr const char *kPkg = "FeEventRecords.fng";
constexpr int kRaces = 200;

std::deque<GRaceIndexData> gIndex;

// A race database of summaries: track t, type and layout per race.
void MakeRaces() {
    if (GRaceDatabase::mObj && GRaceDatabase::mObj->GetStaticRaceCount() == kRaces)
        return;
    GRaceDatabase::Shutdown();
    auto *db = new GRaceDatabase();
    db->mRaceCountStatic = kRaces;
    db->mRaceParameters = new GRaceParameters *[kRaces];
    static constexpr int kTypes[] = {6, 9, 12, 16, 23};
    for (int i = 0; i < kRaces; ++i) {
        GRaceIndexData &x = gIndex.emplace_back();
        db->mRaceParameters[i] = new GRaceParameters(0, &x);
        std::memset(static_cast<void *>(&x), 0, sizeof x);
        std::snprintf(x.mEventID, sizeof x.mEventID, "race%u", static_cast<unsigned>(i) % 1000u);
        x.mRaceHash = 0x1000u + static_cast<uint32_t>(i);
        x.mTrack = 0x100u + static_cast<uint32_t>(i % 8);
        x.mRaceType = static_cast<int8_t>(kTypes[(i / 8) % 5]);
        x.mTrackLayout = 0x200u + static_cast<uint32_t>((i / 40) % 5);
        db->mTrackLayoutLocTags[x.mTrackLayout] = -1; // no preview to stream
    }
    GRaceStatistics::Init();
}

bool Start(std::string &error) {
    static benchfe::PackageHost *host = nullptr;
    if (host)
        return true;
    const char *root = std::getenv("TW_SOURCE_DIR");
    if (!root) {
        error = "set TW_SOURCE_DIR to the source tree";
        return false;
    }
    std::ifstream in(std::string(root) + "/data/frontend/FeEventRecords.fng.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    host = new benchfe::PackageHost();
    return benchfe::ServeAndPush(host, kPkg, lines, error);
}

void BM_TrackChangeAgainstOneWalkOverTheRaces(benchmark::State &state) {
    std::string error;
    if (!Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    MakeRaces();
    // Without a statistics screen the change is the selectors' work alone.
    FECareerStatsStateManager flow(nullptr, 0);
    flow.HandleScreenConstructed();
    constexpr int kBatch = 64;
    double change = 0, walk = 0;
    for (auto _ : state) {
        change += SecondsFor(kBatch, [&](int i) {
            if (i % 2)
                flow.HandlePadLeft(0);
            else
                flow.HandlePadRight(0);
        });
        walk += SecondsFor(kBatch, [&](int) {
            std::set<uint32_t> tracks, layouts;
            std::set<int> types;
            GRaceDatabase *db = GRaceDatabase::mObj;
            for (unsigned r = 0; r < db->GetStaticRaceCount(); ++r) {
                const GRaceParameters *race = db->GetRaceParameters(r);
                tracks.insert(race->GetTrack());
                types.insert(race->GetRaceType());
                layouts.insert(race->GetTrackLayout());
            }
            benchmark::DoNotOptimize(tracks.size() + types.size() + layouts.size());
        });
    }
    state.counters["ratio"] = walk > 0 ? change / walk : 0;
    state.counters["change_us"] = change * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
    state.counters["walk_us"] = walk * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_TrackChangeAgainstOneWalkOverTheRaces)->Unit(benchmark::kMicrosecond);

void BM_RefillingElevenRowsAgainstTheirTexts(benchmark::State &state) {
    std::string error;
    if (!Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    FEPackage *pkg = cFEng::mInstance->FindPackage(kPkg);
    ScreenConstructorData data{kPkg, pkg, 0};
    FEStatsScreen screen(&data);
    std::vector<std::string> labels, values;
    FEObject *cells[2][11];
    for (int r = 0; r < 11; ++r) {
        labels.push_back("Statistic " + std::to_string(r + 1));
        values.push_back(std::to_string(100 * r + 7));
        for (int c = 0; c < 2; ++c)
            cells[c][r] =
                FE::Object::FindObject(kPkg, FE::String::HashString("COLUMN_%d_DATA_%d", c + 1, r + 1));
    }
    constexpr int kBatch = 64;
    double refill = 0, direct = 0;
    for (auto _ : state) {
        // No engine pass runs here: the messages the screen queues are dropped
        // so the queue never fills.
        if (cFEng::mInstance->mpEngine)
            cFEng::mInstance->mpEngine->MsgQ.Purge();
        refill += SecondsFor(kBatch, [&](int) {
            screen.ClearData();
            for (int r = 0; r < 11; ++r) {
                auto *d = new CareerStatDatum();
                d->SetLabel(labels[static_cast<size_t>(r)].c_str());
                d->SetSubLabel(values[static_cast<size_t>(r)].c_str());
                d->mPlayerNumber = static_cast<uint32_t>(r);
                screen.AddDatum(d);
            }
            screen.SetInitialPosition(0, -1);
            screen.RefreshHeader();
            screen.SetNumSlotsVisible(11);
        });
        direct += SecondsFor(kBatch, [&](int) {
            for (int r = 0; r < 11; ++r) {
                FE::String::Printf(cells[0][r], "{0:s}", labels[static_cast<size_t>(r)].c_str());
                FE::String::Printf(cells[1][r], "{0:s}", values[static_cast<size_t>(r)].c_str());
            }
        });
    }
    state.counters["ratio"] = direct > 0 ? refill / direct : 0;
    state.counters["refill_us"] = refill * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
    state.counters["direct_us"] = direct * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_RefillingElevenRowsAgainstTheirTexts)->Unit(benchmark::kMicrosecond);

} // namespace
