// The race day's hub screen, beside its reference in one run: a frame of
// the hub screen with its menu idle (the screen's tick, the engine's update
// and drawing of the sample disc's hub package), against the same package
// bound to a plain animated menu (goal: at most 1.2x).
#include "FEng/FEngine.hpp"
#include "FrontEndBench.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "tools/lib/FngWriter.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char *kPkg = "FEHubOnline.fng";

// Cuts the compiled path at its last "/bench/", so "/src/bench/HubScreens.cpp" gives "/src". The
// path must contain that part: without it rfind returns npos and substr keeps the whole string.
std::string SourceDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

// A file that can't be opened gives an empty list rather than an error, because the first getline
// fails at once. Callers have to test for that themselves.
std::vector<std::string> Lines(const std::string &file) {
    std::ifstream in(SourceDir() + "/data/frontend/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Start(std::string &error) {
    static benchfe::PackageHost *host = nullptr;
    if (host)
        return true;
    host = new benchfe::PackageHost();
    // The hub package borrows from the shared library.
    fng::Package lib;
    // The library is written into the host's package table before the hub is pushed, so it is
    // already there to serve when the hub package needs it.
    if (!fng::ReadPackageDescription(Lines("FeSharedLib.fng.txt"), 1, lib, error) ||
        !fng::WritePackage(lib, host->Packages["FeSharedLib.fng"], error))
        return false;
    const std::vector<std::string> hub = Lines("FEHubOnline.fng.txt");
    if (hub.empty()) {
        error = "no hub package under " + SourceDir();
        return false;
    }
    if (!benchfe::ServeAndPush(host, kPkg, hub, error))
        return false;
    benchfe::LoadMonospacedFont("BENCH_HUB_FONTS", "BENCH_HUB_FONTS.BIN", {"BENCH_HUB_FONT_TEX"}, "FONT_BODY",
                                false);
    return true;
}

using benchfe::SecondsFor;

// A root level of four rows, settled: its rows drawn and a second of frames.
void Settle(FEAnimMenu &menu, FETreeDataList &rows) {
    menu.SetRootLevel(&rows);
    // One message per row, kRowDrawn + 0 to + 3, which matches the four nodes the caller puts in
    // the list.
    for (unsigned r = 0; r < 4; ++r)
        menu.NotificationMessage(FEAnimMenu::kRowDrawn + r, nullptr, 0, 0);
    // The same tick and update order as the timed frame, but without drawing, so opening
    // animations run out before anything is measured.
    for (int i = 0; i < 60; ++i) {
        menu.NotificationMessage(FEPackageManager::TICK_MESSAGE, nullptr, 0, 0);
        cFEng::mInstance->mpEngine->Update(20, 0);
    }
}

// Both menus use the same package, the same rows and the same settling, so the ratio shows what
// the hub screen adds over the plain menu.
void BM_IdleHubScreenAgainstAPlainAnimatedMenu(benchmark::State &state) {
    std::string error;
    if (!Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ScreenConstructorData data{kPkg, nullptr, 0};
    FETreeDataList rows;
    for (int i = 0; i < 4; ++i)
        rows.AddTail(new FETreeDataNode(i, "EVENT", 0, 0xFFFFFFFFu));
    FEHubScreen hub(&data);
    // Two of the four tracks count as raced, and the scores run 0, 120, 240 and 360, so the screen
    // has mixed content to show.
    for (int i = 0; i < 4; ++i) {
        FEHubScreen::TrackInfo t;
        t.HasRaced = i < 2;
        t.PlayerScore = 120u * static_cast<unsigned>(i);
        hub.GetTrackInfoVector().push_back(t);
    }
    // The score and cash are set before Settle, so that the animation they start has its frames to
    // finish in.
    hub.UpdateScoreWinDominateInfo(260, 200, 400, FEHubBarWidget::CROWNSTATUS_NONE);
    hub.UpdateCashInfo(12500);
    hub.ShowEventsFlyInfos();
    Settle(hub, rows);
    // A score bar still moving would add animation work to what is reported as an idle frame, so
    // the run is skipped instead.
    if (!hub.GetScoreBar()->IsAnimationDone()) {
        state.SkipWithError("the score bar did not settle");
        return;
    }
    FEAnimMenu plain(&data);
    Settle(plain, rows);
    FEngine *engine = cFEng::mInstance->mpEngine;
    constexpr int kBatch = 64;
    double withHub = 0, withMenu = 0;
    // Flushes after every 32nd frame. With a batch of 64 that is at i = 31 and i = 63, so a batch
    // ends on a flush and leaves none of its drawing for the other menu's batch to pay for.
    auto frame = [&](MenuScreen &screen, int i) {
        screen.NotificationMessage(FEPackageManager::TICK_MESSAGE, nullptr, 0, 0);
        engine->Update(20, 0);
        engine->Render();
        if (i % 32 == 31)
            benchfe::FlushFrame();
    };
    // The two menus take turns within each iteration, so a slow change in machine speed falls on
    // both and largely cancels out of the ratio.
    for (auto _ : state) {
        withHub += SecondsFor(kBatch, [&](int i) { frame(hub, i); });
        withMenu += SecondsFor(kBatch, [&](int i) { frame(plain, i); });
    }
    // Frames per menu, not in total: 10 iterations make 640 frames of each.
    const double frames = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ratio"] = withMenu > 0 ? withHub / withMenu : 0;
    state.counters["hub_us"] = withHub * 1e6 / frames;
    state.counters["menu_us"] = withMenu * 1e6 / frames;
}
BENCHMARK(BM_IdleHubScreenAgainstAPlainAnimatedMenu)->Unit(benchmark::kMicrosecond);

} // namespace
