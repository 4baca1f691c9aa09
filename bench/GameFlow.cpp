// One main-loop pass with nothing loaded (drawing pixels and not), reading the files that start-up
// and the front-end load read, and the program's start-up to the front end
// on the sample disc against one process reading the same files.

#include "Host/cdvd/HostFileIo.hpp"
#include "Host/gs/Gs.hpp"
#include "Misc/MainLoop.hpp"
#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/StartupDisc.hpp"
#include "support/BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const StartupDisc::Files &Files() {
    static StartupDisc::Files files = StartupDisc::MakeFiles();
    return files;
}

void StartOnce() {
    static bool started = false;
    if (started)
        return;
    started = true;
    char pattern[] = "/tmp/tw-bench-disc-XXXXXX";
    const char *dir = mkdtemp(pattern);
    if (!dir || !StartupDisc::WriteDirectory(dir, StartupDisc::DiscLayout(Files())) ||
        !Host::HostFiles::SetRoot(dir))
        std::abort();
    char name[] = "bench";
    char *argv[] = {name};
    InitializeEverything(1, argv);
}

// Argument 1: the GS draws the pixels (a window, captured frames); 0: it
// draws none, as a headless run that writes no frames (goal: at most 20 us
// of CPU a pass).
void BM_MainLoopPassNothingLoaded(benchmark::State &state) {
    StartOnce();
    Host::Gs::SetDrawPixels(state.range(0) != 0);
    for (auto _ : state)
        MainLoop(static_cast<int>(16.6667f * 65536.0f));
    Host::Gs::SetDrawPixels(true);
}
BENCHMARK(BM_MainLoopPassNothingLoaded)->Arg(1)->Arg(0);

void BM_ReadStartupAndFrontEndFiles(benchmark::State &state) {
    StartOnce();
    for (auto _ : state) {
        for (const auto &[name, bytes] : Files()) {
            std::string n = name;
            for (char &c : n)
                if (c == '/')
                    c = '\\';
            int size = 0;
            void *p = bGetFile(n.c_str(), &size, 0);
            benchmark::DoNotOptimize(p);
            if (p)
                bFree(p);
        }
    }
}
BENCHMARK(BM_ReadStartupAndFrontEndFiles)->Unit(benchmark::kMillisecond);

using BenchSupport::BuildDir;
using BenchSupport::RunSeconds;

// Every file of the sample disc's game folder: what start-up and the front
// end read (the disc archive holds the rest).
std::vector<std::string> DiscFiles(const std::string &disc) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto &e : std::filesystem::recursive_directory_iterator(disc + "/JYX", ec))
        if (e.is_regular_file())
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The game's start-up to the front end against one process that reads the
// same files with read(); and beside them the start of a program that
// does nothing, linked like the game. Alternated in one run, so that
// all three see the same cache and load.
void BM_StartupToFrontEndVsRead(benchmark::State &state) {
    std::string build = BuildDir();
    std::string disc = build + "/disc";
    std::vector<std::string> game = {build + "/torqueway", "--headless", "--frames", "1", "--disc", disc};
    std::vector<std::string> reader = {build + "/bench_reader"};
    std::vector<std::string> empty = {build + "/bench_empty"};
    for (const std::string &f : DiscFiles(disc))
        reader.push_back(f);
    double gameTotal = 0.0, readTotal = 0.0, emptyTotal = 0.0;
    for (auto _ : state) {
        double g = RunSeconds(game);
        double r = RunSeconds(reader);
        double e = RunSeconds(empty);
        if (g < 0.0 || r < 0.0 || e < 0.0 || reader.size() < 2) {
            state.SkipWithError("torqueway, bench_reader, bench_empty or the sample disc is missing");
            return;
        }
        gameTotal += g;
        readTotal += r;
        emptyTotal += e;
        state.SetIterationTime(g);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["startup_ms"] = gameTotal / n * 1000.0;
    state.counters["read_ms"] = readTotal / n * 1000.0;
    state.counters["empty_start_ms"] = emptyTotal / n * 1000.0;
    state.counters["ratio"] = readTotal > 0.0 ? gameTotal / readTotal : 0.0;
}
BENCHMARK(BM_StartupToFrontEndVsRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
