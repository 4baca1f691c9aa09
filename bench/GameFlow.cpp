// One main-loop pass with nothing loaded, and reading the files that
// start-up and the front-end load read (compare with the time the program
// takes from start to the front end: torqueway --headless --frames 1).

#include "Host/cdvd/HostFileIo.hpp"
#include "Misc/MainLoop.hpp"
#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/StartupDisc.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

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
    if (!dir || !StartupDisc::WriteDirectory(dir, Files()) || !Host::HostFiles::SetRoot(dir))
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

} // namespace
