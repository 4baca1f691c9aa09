// The front end around the engine, each beside its reference in one run:
// - the front-end manager's update and drawing with the sample main menu up
//   and no input, against the engine's own update and drawing of the same
//   packages (goal: at most 1.3x);
// - the pad input's pass with both queues empty, against one engine update
//   of that menu (goal: at most 0.05x).
// Run with TW_SOURCE_DIR set to the source tree (the menu's description).
#include "FEng/FEngine.hpp"
#include "FrontEndBench.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Render/View.hpp"
#include "tools/lib/FngWriter.hpp"
#include "tools/lib/FrontEndPicture.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

bool Describe(const std::string &file, std::vector<uint8_t> &out, std::string &error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    fng::Package pkg;
    return fng::ReadPackageDescription(lines, 1, pkg, error) && fng::WritePackage(pkg, out, error);
}

benchfe::PackageHost *gHost = nullptr;

// The front end as start-up makes it, with the sample main menu pushed.
bool Start(std::string &error) {
    if (gHost)
        return true;
    const char *root = std::getenv("TW_SOURCE_DIR");
    if (!root) {
        error = "set TW_SOURCE_DIR to the source tree";
        return false;
    }
    benchfe::StartDrawing();
    gHost = new benchfe::PackageHost();
    for (const char *name : {"FeSharedLib.fng", "FeMainMenu.fng"})
        if (!Describe(std::string(root) + "/data/frontend/" + name + ".txt", gHost->Packages[name], error))
            return false;
    FEManager::Init();
    new cFEngJoyInput();
    FEngine *engine = cFEng::mInstance->mpEngine;
    if (!engine->PushPackage("FeMainMenu.fng", 0, 0xFF, false)) {
        error = "the main menu did not load";
        return false;
    }
    return true;
}

using benchfe::SecondsFor;

constexpr int kBatch = 64;

void BM_FEManagerUpdateAndRenderAgainstTheEngine(benchmark::State &state) {
    std::string error;
    if (!Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    FEngine *engine = cFEng::mInstance->mpEngine;
    double manager = 0, alone = 0;
    for (auto _ : state) {
        manager += SecondsFor(kBatch, [&](int i) {
            FEManager::mInstance->Update();
            FEManager::mInstance->Render();
            if (i % 32 == 31)
                benchfe::FlushFrame();
        });
        alone += SecondsFor(kBatch, [&](int i) {
            engine->Update(20, 0);
            engine->Render();
            if (i % 32 == 31)
                benchfe::FlushFrame();
        });
    }
    state.counters["ratio"] = alone > 0 ? manager / alone : 0;
    state.counters["manager_us"] = manager * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
    state.counters["engine_us"] = alone * 1e6 / (static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_FEManagerUpdateAndRenderAgainstTheEngine)->Unit(benchmark::kMicrosecond);

void BM_HandleJoyAgainstOneEngineUpdate(benchmark::State &state) {
    std::string error;
    if (!Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    FEngine *engine = cFEng::mInstance->mpEngine;
    double joy = 0, update = 0;
    for (auto _ : state) {
        joy += SecondsFor(kBatch * 16, [&](int) { cFEngJoyInput::mInstance->HandleJoy(); });
        update += SecondsFor(kBatch, [&](int) { engine->Update(20, 0); });
    }
    const double perJoy = joy / (kBatch * 16.0), perUpdate = update / kBatch;
    state.counters["ratio"] = perUpdate > 0 ? perJoy / perUpdate : 0;
    state.counters["handlejoy_ns"] = perJoy * 1e9 / static_cast<double>(state.iterations());
    state.counters["update_ns"] = perUpdate * 1e9 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HandleJoyAgainstOneEngineUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
