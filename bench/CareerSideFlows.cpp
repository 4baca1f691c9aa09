// The career side flows' hot spots: the music banner's song report from a
// second thread while the main thread's tick takes the songs (goal: at
// least 200,000 a second), and cutting a 2,000-line credits file into
// display lines (goal: at least 20 MB of UTF-16 a second).
#include "Frontend/Localization/UnicodeFile.hpp"
#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"
#include "Frontend/MenuScreens/Options/FeCreditsScreen.hpp"
#include "tools/lib/LanguageWriter.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

void BM_QueueChyronMessageWithTheTickRunning(benchmark::State &state) {
    FeMusicChyron::Initialize();
    FeMusicChyron::PublishInFrontEnd(true);
    std::atomic<bool> stop{false};
    std::thread tick([&] {
        char t[FeMusicChyron::kTextBytes], a[FeMusicChyron::kTextBytes], b[FeMusicChyron::kTextBytes];
        while (!stop)
            FeMusicChyron::TakePendingSong(t, a, b);
    });
    for (auto _ : state)
        FeMusicChyron::QueueChyronMessage("Night Drive", "The Gears", "Redline");
    stop = true;
    tick.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueueChyronMessageWithTheTickRunning);

void BM_CutACreditsFile(benchmark::State &state) {
    std::u16string text;
    for (int i = 0; i < 2000; ++i)
        text += i % 10 == 0
                    ? u"#A HEADER LINE\n"
                    : u"Somebody who made a part of the game^and somebody else who helped them with it\n";
    const std::vector<uint8_t> bytes = LanguageWriter::Utf16File(text, false, true);
    for (auto _ : state) {
        UnicodeFile file;
        file.LoadFromMemory(bytes.data(), static_cast<int>(bytes.size()), "CREDITS\\BENCH.TXT");
        std::vector<char *> lines;
        FeCreditsScreen::ReadLines(file, lines);
        benchmark::DoNotOptimize(lines.data());
        FeCreditsScreen::DestroyBuffer(lines);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_CutACreditsFile);

} // namespace
