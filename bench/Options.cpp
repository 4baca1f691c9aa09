// The options, each beside its reference in one run:
// - opening an options level of seven rows (the audio rows built with their
//   data-layer values, ranges and choices, filtered, and the highlighted
//   row's node for the defaults button), against building the same seven
//   plain nodes without data-layer reads (goal: at most 3x);
// - refreshing the controller screen's 17 rows for a change of preset,
//   against setting the same 17 texts and textures directly through
//   FE::String and FE::Image (goal: at most 2x).
#include "FrontEndBench.hpp"
#include "support/BenchVault.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FEStats.hpp"
#include "Database/FEUserProfile.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEngFrontend.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Options/FeControllerConfigPsx2.hpp"
#include "Frontend/StateManagers/Options/FEOptionsStateManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "tools/lib/FngWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using benchfe::SecondsFor;

// Takes the engine's printed text and drops it, so that console output does not disturb the
// timings.
int Quiet(int, const char *) {
    return 1;
}

// Cuts the compiled path at the last "/bench/": "/src/bench/Options.cpp" becomes "/src". A path
// without that part comes back whole, because rfind then gives npos.
std::string SourceDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

// Both benchmarks call this, in whichever order they are run, and the static makes the work happen
// once. The vault is loaded before the managers are started.
void StartData() {
    static const bool started = [] {
        bSetUserPutStringFunction(Quiet);
        BenchSupport::LoadSampleVault(SourceDir());
        gTheDALManager.Init();
        FE::Stats::FEStats::CreateInstance();
        UserProfile::Init();
        return true;
    }();
    (void)started;
}

// Each pass times a batch of both sides one after the other, so that a slow spell of the machine
// weighs on both and the ratio stays steady.
void BM_OpeningASevenRowOptionsLevelAgainstPlainNodes(benchmark::State &state) {
    StartData();
    FEOptionsStateManager flow(nullptr, 0);
    // The rows are looked up ahead of the timing, so the plain side pays for making nodes and not
    // for searching the table.
    std::vector<const FETreeDatum *> rows;
    for (const FETreeDatum &d : FETreeDataTable)
        if (d.mParentId == FEOPTION_OPTIONS_AUDIO)
            rows.push_back(&d);
    // The goal is stated for seven rows; a table with another count would give a ratio that means
    // something else.
    if (rows.size() != 7) {
        state.SkipWithError("the audio level has not seven rows");
        return;
    }
    constexpr int kBatch = 64;
    double level = 0, plain = 0;
    for (auto _ : state) {
        level += SecondsFor(kBatch, [&](int) {
            // The list is local to the timed function on both sides, so taking it down is part of
            // both times.
            FETreeDataList list;
            FETreeData::GetChildren(FEOPTION_OPTIONS_AUDIO, &list);
            flow.FilterOptions(&list);
            benchmark::DoNotOptimize(
                FETreeData::GetNodeType(static_cast<eFEStaticTreeOptionId>(list.GetHead()->mId)));
        });
        plain += SecondsFor(kBatch, [&](int) {
            FETreeDataList list;
            for (const FETreeDatum *d : rows)
                list.AddTail(FETreeDataNodeFactory::CreateStandardDataNode(d));
            benchmark::DoNotOptimize(list.GetHead());
        });
    }
    state.counters["ratio"] = plain > 0 ? level / plain : 0;
    // Seconds to microseconds per opening: 0.0064 s over 10 passes of 64 is 6400 / 640 = 10 us.
    state.counters["level_us"] = level * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
    state.counters["plain_us"] = plain * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_OpeningASevenRowOptionsLevelAgainstPlainNodes)->Unit(benchmark::kMicrosecond);

constexpr const char *kPkg = "FEControllerConfig.fng";

// Turns the text description into a package held by the host and has the engine load it from
// there. The host is not deleted, because the engine keeps pointing at it after this returns.
bool StartScreen(std::string &error) {
    static benchfe::PackageHost *host = nullptr;
    if (host)
        return true;
    StartData();
    std::vector<std::string> lines;
    FILE *f = std::fopen((SourceDir() + "/data/frontend/FEControllerConfig.fng.txt").c_str(), "r");
    if (!f) {
        error = "no sample package";
        return false;
    }
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) {
        std::string l = buf;
        // Takes off both characters of a CR LF ending, so the description reads the same whichever
        // way it was checked out.
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.pop_back();
        lines.push_back(l);
    }
    std::fclose(f);
    fng::Package pkg;
    host = new benchfe::PackageHost();
    // The package is stored under kPkg, the same name PushPackage asks for below.
    if (!fng::ReadPackageDescription(lines, 1, pkg, error) ||
        !fng::WritePackage(pkg, host->Packages[kPkg], error))
        return false;
    benchfe::StartDrawing();
    FEManager::Init();
    // The interface must be in place before PushPackage, which gets the package's bytes through
    // it.
    cFEng::mInstance->mpEngine->pInterface = host;
    if (!cFEng::mInstance->mpEngine->PushPackage(kPkg, 0, 0xFF, false)) {
        error = "the package did not load";
        return false;
    }
    return true;
}

void BM_RefreshingTheControllerRowsAgainstSettingThemDirectly(benchmark::State &state) {
    std::string error;
    if (!StartScreen(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ScreenConstructorData data{kPkg, nullptr, 0};
    FeControllerConfigPsx2 screen(&data);
    FEString *actions[FeControllerConfigConsoleBase::kNumButtons];
    FEImage *glyphs[FeControllerConfigConsoleBase::kNumButtons];
    for (int i = 0; i < FeControllerConfigConsoleBase::kNumButtons; ++i) {
        char name[32];
        // The names in the package count from 1, so row 0 is CButton_1 with BUTTON_1. Finding the
        // objects here keeps the search out of the direct side's time.
        std::snprintf(name, sizeof name, "CButton_%d", i + 1);
        actions[i] = FE::String::FindString(kPkg, FEHashUpper(name));
        std::snprintf(name, sizeof name, "BUTTON_%d", i + 1);
        glyphs[i] = FE::Image::FindImage(kPkg, FEHashUpper(name));
        if (!actions[i] || !glyphs[i]) {
            state.SkipWithError("a row is missing");
            return;
        }
    }
    // One untimed refresh, so that the first timed one does not carry any first-time work.
    screen.Setup(0);
    constexpr int kBatch = 32;
    double refresh = 0, direct = 0;
    for (auto _ : state) {
        refresh += SecondsFor(kBatch, [&](int i) {
            // Presets 0 and 1 take turns. A batch of 32 ends on 1 and the next begins on 0, so
            // each refresh follows a real change of preset, also from batch to batch.
            gTheDALManager.SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, i & 1, 0, -1, -1);
            screen.Setup(0);
        });
        direct += SecondsFor(kBatch, [&](int i) {
            for (int b = 0; b < FeControllerConfigConsoleBase::kNumButtons; ++b) {
                // The hashes shift by one on every other turn, so row 3 gets 0x1003 and then
                // 0x1004, and no call sets the value its object already has.
                FE::String::SetLanguageHash(actions[b], 0x1000u + static_cast<unsigned>(b + (i & 1)));
                FE::Image::SetTextureHash(glyphs[b], 0x2000u + static_cast<unsigned>(b + (i & 1)));
            }
        });
    }
    state.counters["ratio"] = direct > 0 ? refresh / direct : 0;
    state.counters["refresh_us"] = refresh * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
    state.counters["direct_us"] = direct * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_RefreshingTheControllerRowsAgainstSettingThemDirectly)->Unit(benchmark::kMicrosecond);

} // namespace
