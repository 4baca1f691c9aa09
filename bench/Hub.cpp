// The race day's hub menu: highlighting an event in the event list (the
// race-mode preview rebuilt, one track icon requested and its load
// completed), against the animated menu's own highlight move over the same
// rows (goal: at most 3x).
#include "EventSys/EventTestSupport.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FrontEndBench.hpp"

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Misc/ResourceFile.hpp"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Nine events, each with its own track icon.
class EventValues : public DALInterface {
public:
    explicit EventValues(int slot) : DALInterface(slot) {}
    // Looks a value up by its id and first index; the last two arguments are ignored. An unknown
    // pair returns false and leaves out untouched.
    bool GetInt(int id, int &out, int i1, int, int) override {
        auto it = mInts.find({id, i1});
        if (it == mInts.end())
            return false;
        out = it->second;
        return true;
    }
    std::map<std::pair<int, int>, int> mInts;
};

constexpr const char *kPkg = "FEHubOnline.fng";

// Makes the state change callable from outside, so the benchmark can enter race selection without
// playing through the menus before it.
class Hub : public FEHubStateManager {
public:
    using FEHubStateManager::FEHubStateManager;
    void Go(int state) { ChangeState(state); }
};

bool Start(std::string &error) {
    // Google Benchmark may call the benchmark function several times while it settles on an
    // iteration count. The static pointer keeps the package from being served and pushed again on
    // each call.
    static benchfe::PackageHost *host = nullptr;
    if (host)
        return true;
    std::vector<std::string> l = {std::string("package ") + kPkg};
    for (int i = 1; i <= 9; ++i)
        for (const char *row : {"ITEM_GROUP_", "ITEM_BASE_", "ITEM_DATA_"}) {
            // Nine rows of three images each make 27 objects, ITEM_GROUP_1 to ITEM_DATA_9, and
            // each has the same four scripts of length 10.
            l.push_back(std::string("object Image ") + row + std::to_string(i));
            l.push_back("  data Color 255 255 255 255");
            l.push_back("  data Size 40 20 1");
            for (const char *script : {"SHOW", "APPEAR", "HIGHLIGHT", "UNHIGHLIGHT"}) {
                l.push_back(std::string("  script ") + script + " length 10");
                l.push_back("  endscript");
            }
            l.push_back("endobject");
        }
    host = new benchfe::PackageHost();
    if (!benchfe::ServeAndPush(host, kPkg, l, error))
        return false;
    EventTest::Start();
    if (!gTheDALManager.Exists())
        gTheDALManager.Init();
    FE::Career::FECareer::CreateInstance();
    return true;
}

using benchfe::SecondsFor;

void BM_HighlightingAnEventAgainstTheMenusOwnHighlight(benchmark::State &state) {
    std::string error;
    if (!Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    EventValues hubValues(DAL_INTERFACE_HUB), eventValues(DAL_INTERFACE_EVENT);
    struct Restore {
        DALInterface *hub = gTheDALManager.mInterfaces[DAL_INTERFACE_HUB];
        DALInterface *event = gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT];
        ~Restore() {
            gTheDALManager.mInterfaces[DAL_INTERFACE_HUB] = hub;
            gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT] = event;
        }
    } restore;
    gTheDALManager.mInterfaces[DAL_INTERFACE_HUB] = &hubValues;
    gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT] = &eventValues;
    // The event count has no index and is stored under -1. The hash links the two tables: event 3
    // has hash 0x103, under which its icon 0x7003 and its mode are found.
    hubValues.mInts[{DALHub::INT_NUM_EVENTS, -1}] = 9;
    for (int i = 0; i < 9; ++i) {
        hubValues.mInts[{DALHub::INT_EVENT_HASH, i}] = 0x100 + i;
        eventValues.mInts[{INT_TRACKINFO_ICON, 0x100 + i}] = 0x7000 + i;
        eventValues.mInts[{INT_EVENT_MODE, 0x100 + i}] = 1;
    }
    {
        ScreenConstructorData data{kPkg, nullptr, 0};
        FEHubScreen screen(&data);
        Hub hub(nullptr, ENTRY_NONE);
        FETreeDataList rows;
        hub.GenerateEventNamesPreview(rows);
        screen.AddLevel(&rows);
        for (unsigned r = 0; r < 9; ++r)
            screen.NotificationMessage(FEAnimMenu::kRowDrawn + r, nullptr, 0, 0);
        FEAnimMenuLevel *level = screen.GetCurrentLevel();
        // A trial press proves that the menu reacts. If the highlight stood still, the menu's side
        // of the ratio would time presses that do nothing.
        const int before = level ? level->GetHighlightedIndex() : -1;
        screen.NotificationMessage(PAD_DOWN, nullptr, 0, 0);
        if (!level || level->GetHighlightedIndex() == before) {
            state.SkipWithError("the menu's highlight did not move");
            return;
        }
        hub.Go(FEHubStateManager::STATE_SELECTING_RACE);
        constexpr int kBatch = 64;
        double own = 0, hubs = 0;
        unsigned row = 0;
        for (auto _ : state) {
            // Eight presses down and eight up make a round, so a batch of 64 is four rounds.
            own += SecondsFor(kBatch, [&](int i) {
                screen.NotificationMessage(i % 16 < 8 ? PAD_DOWN : PAD_UP, nullptr, 0, 0);
            });
            hubs += SecondsFor(kBatch, [&](int) {
                // Rows go 1, 2 ... 8, 0 and carry on across batches, so no call highlights the row
                // of the call before and each one asks for a different icon.
                row = (row + 1) % 9;
                hub.HandleOptionHighlighted(row);
                // The icon's load completes before the next highlight.
                ServiceResourceLoading();
            });
        }
        state.counters["ratio"] = own > 0 ? hubs / own : 0;
        // Seconds times 1e6, divided by iterations times 64, gives microseconds per highlight. The
        // benchmark's own time covers both batches together, so these counters are the ones to
        // compare.
        state.counters["hub_us"] = hubs * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
        state.counters["menu_us"] = own * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
        // Gives back the last icon and services loading once more while the hub and screen still
        // exist.
        hub.ReleaseTrackPreviewIcon();
        ServiceResourceLoading();
    }
}
BENCHMARK(BM_HighlightingAnEventAgainstTheMenusOwnHighlight)->Unit(benchmark::kMicrosecond);

} // namespace
