// The menus, each beside its reference in one run:
// - the option tree: the children of the options branch into a fresh list
//   and freeing them (goal: at least 300,000 times per second);
// - a vector-scroller menu whose animation has settled: the engine's update
//   and drawing of its package with the scroller's frame, against the same
//   package without it (goal: at most 1.1x);
// - opening an animated-menu level of nine rows (nodes cloned, its entry
//   and the nine rows drawn), against running the rows' scripts by hand
//   through FE::Object::SetScript (goal: at most 3x).
#include "FEng/FEngine.hpp"
#include "FrontEndBench.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/MenuScreens/Common/feIconScrollerMenu.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Misc/Timer.hpp"
#include "tools/lib/FngWriter.hpp"
#include "tools/lib/FrontEndPicture.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Times menu work in two ways. The tree benchmark builds and frees a list in each iteration and
// reports a rate. The other two share a package that Start generates as text and pushes once, then
// time a batch of the menu's work and a batch of its reference in turn within the same iteration.
// Their result is the ratio of the two summed times, so slow drift of the machine weighs on both
// sides alike.
void BM_TreeChildrenOfTheOptionsBranch(benchmark::State &state) {
    for (auto _ : state) {
        FETreeDataList list;
        FETreeData::GetChildren(FEOPTION_OPTIONS, &list);
        benchmark::DoNotOptimize(list.GetHead());
    }
    state.counters["per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TreeChildrenOfTheOptionsBranch);

constexpr const char *kPkg = "BenchScroller.fng";

// Builds the package on the first call. The static host stays for the rest of the process, so the
// second benchmark to call this finds the package already there and both work on the same objects.
bool Start(std::string &error) {
    static benchfe::PackageHost *host = nullptr;
    if (host)
        return true;
    std::vector<std::string> l = {std::string("package ") + kPkg};
    // Appends the text of one image. Without scripts that is five lines (object, three data lines,
    // endobject); with scripts four more pairs of lines are added, thirteen in all.
    auto image = [&](const std::string &name, float x, float w, bool scripts) {
        l.push_back("object Image " + name);
        l.push_back("  data Color 255 255 255 255");
        l.push_back("  data Position " + std::to_string(x) + " 0 1");
        l.push_back("  data Size " + std::to_string(w) + " 20 1");
        for (const char *script : {"SHOW", "APPEAR", "HIGHLIGHT", "UNHIGHLIGHT"}) {
            if (!scripts)
                break;
            l.push_back(std::string("  script ") + script + " length 10");
            l.push_back("  endscript");
        }
        l.push_back("endobject");
    };
    image("ICON_SCROLL_REGION", 0, 300, false);
    // These names must match the "OPTION_" prefix and the "ICON_SCROLL_REGION" name given to
    // VectorScroller below.
    for (int i = 1; i <= 8; ++i)
        image("OPTION_" + std::to_string(i), 0, 40, false);
    // Nine rows of three images, 27 objects with scripts. The by-hand loop below looks up the same
    // names, numbered from 1 to 9, and needs their SHOW and APPEAR scripts.
    for (int i = 1; i <= 9; ++i)
        for (const char *row : {"ITEM_GROUP_", "ITEM_BASE_", "ITEM_DATA_"})
            image(row + std::to_string(i), 0, 40, true);
    host = new benchfe::PackageHost();
    return benchfe::ServeAndPush(host, kPkg, l, error);
}

using benchfe::SecondsFor;

void BM_SettledScrollerAgainstItsPackage(benchmark::State &state) {
    std::string error;
    if (!Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    VectorScroller scroller(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_ICON, 0, 0);
    scroller.Initialize();
    // The order matters: the opening book ends, then the eight options, then the closing book
    // ends, and the initial option once the list is complete.
    scroller.AddInitialBookEnds(0);
    for (int i = 0; i < 8; ++i)
        scroller.AddOption(new IconOption(0, 0, static_cast<unsigned>(i), true));
    scroller.AddFinalBookEnds(0);
    scroller.SetInitialOption(0);
    // Let the animation settle: two seconds of frames.
    for (int i = 0; i < 8; ++i) {
        // Time is moved by hand, so settling needs no real waiting: eight steps of 1000 units make
        // 8000 units.
        RealTimer.PackedTime += 1000;
        scroller.Update();
    }
    // A scroller still in motion would make the ratio describe the animation and not the settled
    // state, so the run stops here.
    if (!scroller.IsIdle()) {
        state.SkipWithError("the scroller did not settle");
        return;
    }
    FEngine *engine = cFEng::mInstance->mpEngine;
    // Passes per measurement. One pass is short, so 64 are timed together to keep the cost of
    // reading the clock small.
    constexpr int kBatch = 64;
    double with = 0, without = 0;
    for (auto _ : state) {
        // The first half runs the scroller's update and the package's frame, the second half the
        // same frame alone, so the difference between them is the scroller's cost.
        with += SecondsFor(kBatch, [&](int i) {
            scroller.Update();
            engine->Update(20, 0);
            engine->Render();
            // Flushes after passes 31 and 63, twice per batch. Both halves do it at the same
            // points, so the flush weighs equally on each.
            if (i % 32 == 31)
                benchfe::FlushFrame();
        });
        without += SecondsFor(kBatch, [&](int i) {
            engine->Update(20, 0);
            engine->Render();
            if (i % 32 == 31)
                benchfe::FlushFrame();
        });
    }
    state.counters["ratio"] = without > 0 ? with / without : 0;
    // Microseconds per pass: the summed seconds over iterations times 64. With one iteration and
    // 0.0064 s this gives 100. The benchmark's own time covers both halves together, so these
    // counters are the figures to read.
    state.counters["with_us"] = with * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
    state.counters["without_us"] = without * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_SettledScrollerAgainstItsPackage)->Unit(benchmark::kMicrosecond);

void BM_OpeningANineRowLevelAgainstItsScriptsByHand(benchmark::State &state) {
    std::string error;
    if (!Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ScreenConstructorData data{kPkg, nullptr, 0};
    FEAnimMenu menu(&data);
    FETreeDataList rows;
    // The nodes are made once, outside the timing. AddLevel is given the same list in every pass,
    // so it has to outlive the loop.
    for (int i = 0; i < 9; ++i)
        rows.AddTail(new FETreeDataNode(i, "row", 0, 0xFFFFFFFFu));
    constexpr int kBatch = 64;
    double level = 0, byHand = 0;
    for (auto _ : state) {
        // One pass opens a level, reports rows 0 to 8 as drawn through kRowDrawn + r, and takes
        // the level off again. Without the removal the levels would pile up from pass to pass.
        level += SecondsFor(kBatch, [&](int) {
            menu.AddLevel(&rows);
            for (unsigned r = 0; r < 9; ++r)
                menu.NotificationMessage(FEAnimMenu::kRowDrawn + r, nullptr, 0, 0);
            // RemoveLevelFromLevelList hands back the level, and it is deleted here, so freeing it
            // is part of the measured time.
            delete menu.RemoveLevelFromLevelList();
        });
        // The reference makes 9 x 3 = 27 SetScript calls per pass. Formatting and hashing the
        // names happens inside the timing and counts towards it.
        byHand += SecondsFor(kBatch, [&](int) {
            for (int r = 1; r <= 9; ++r)
                for (const char *row : {"ITEM_GROUP_%d", "ITEM_BASE_%d", "ITEM_DATA_%d"}) {
                    // The longest name, "ITEM_GROUP_9", needs 13 bytes with its terminator.
                    char name[32];
                    std::snprintf(name, sizeof name, row, r);
                    // Character 5 of the pattern tells the kinds apart: G for the group, which
                    // gets SHOW, and B or D for base and data, which get APPEAR.
                    FE::Object::SetScript(kPkg, FEHashUpper(name),
                                          FEHashUpper(row[5] == 'G' ? "SHOW" : "APPEAR"), true);
                }
        });
    }
    // Both sums cover the same number of passes, so they can be divided directly. A zero reference
    // gives 0 instead of a division by zero.
    state.counters["ratio"] = byHand > 0 ? level / byHand : 0;
    state.counters["level_us"] = level * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
    state.counters["by_hand_us"] = byHand * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_OpeningANineRowLevelAgainstItsScriptsByHand)->Unit(benchmark::kMicrosecond);

} // namespace
