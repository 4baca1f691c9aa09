// One main-loop pass with nothing loaded, reading the files that start-up
// and the front-end load read, and the program's start-up to the front end
// on the sample disc against reading the same disc with cat.

#include "Host/cdvd/HostFileIo.hpp"
#include "Misc/MainLoop.hpp"
#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/StartupDisc.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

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

void BM_MainLoopPassNothingLoaded(benchmark::State &state) {
    StartOnce();
    for (auto _ : state)
        MainLoop(static_cast<int>(16.6667f * 65536.0f));
}
BENCHMARK(BM_MainLoopPassNothingLoaded);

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

// The build directory: where this program lies.
std::string BuildDir() {
    if (const char *d = std::getenv("TW_BUILD_DIR"))
        return d;
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    std::string p(path, static_cast<size_t>(n));
    return p.substr(0, p.rfind('/'));
}

double RunSeconds(const std::string &cmd) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0)
        return -1.0;
    return std::chrono::duration<double>(t1 - t0).count();
}

// Both in the same run, alternately, so that the ratio sees the same cache
// and load.
void BM_StartupToFrontEndVsCat(benchmark::State &state) {
    std::string build = BuildDir();
    std::string disc = build + "/disc";
    std::string game =
        "'" + build + "/torqueway' --headless --frames 1 --disc '" + disc + "' >/dev/null 2>&1";
    std::string cat = "find '" + disc + "' -type f -exec cat {} + >/dev/null";
    double gameTotal = 0.0, catTotal = 0.0;
    for (auto _ : state) {
        double g = RunSeconds(game);
        double c = RunSeconds(cat);
        if (g < 0.0 || c < 0.0) {
            state.SkipWithError("torqueway or the sample disc is missing (build torqueway and sample_disc)");
            return;
        }
        gameTotal += g;
        catTotal += c;
        state.SetIterationTime(g);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["startup_ms"] = gameTotal / n * 1000.0;
    state.counters["cat_ms"] = catTotal / n * 1000.0;
    state.counters["ratio"] = catTotal > 0.0 ? gameTotal / catTotal : 0.0;
}
BENCHMARK(BM_StartupToFrontEndVsCat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
