// The memory-card library's texts and sizes: a text with three arguments
// formatted by id (goal at least 2 M a second), a keyed lookup among 40
// keys (at least 20 M a second) beside an array read, a 31-character name
// to Shift-JIS (at least 10 M a second) and the block count of a directory
// of four files (at least 20 M a second).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "corelocale/Locale.hpp"
#include "ovurmemcard/source/lib/ps2/BlockCalculator.hpp"
#include "ovurmemcard/source/lib/ps2/OvurmcLocale.hpp"
#include "ovurmemcard/source/lib/ps2/Sjis.hpp"
#include "tools/lib/LocaleWriter.hpp"

namespace {

// Times small jobs of the memory-card library, each in a loop that reports items per second. The
// three text benchmarks share one Table, which TheTable builds on first use: its constructor
// writes forty texts under keys 3 to 42 into mFile and opens a Locale on those bytes. Formatting
// reaches the table through the callback FromTable, the indexed lookup calls the Locale directly,
// and the array read skips the lookup to give a baseline. The name and block-count benchmarks use
// inputs of their own.
struct Table {
    Table() {
        std::vector<LocaleWriter::Text> texts;
        for (uint16_t key = 3; key <= 42; ++key)
            texts.push_back({key, u"The memory card in %1 needs %2 KB for %3 saves."});
        mFile = LocaleWriter::Write(texts, true);
        mLocale = new Qiv::Core::Locale(mFile.data(), Qiv::Core::Locale::CT_UNICODE);
    }
    std::vector<uint8_t> mFile;
    Qiv::Core::Locale *mLocale;
};

Table &TheTable() {
    static Table table;
    return table;
}

const char *FromTable(int id) {
    return TheTable().mLocale->GetString(id);
}

void BM_GetStringWithThreeArguments(benchmark::State &state) {
    // Builds the table before the clock starts; otherwise the first callback would build it inside
    // the timed loop.
    TheTable();
    Ovurmc::Locale::SetLocaleGetStrCallback(&FromTable);
    const char16_t port[] = u"MEMORY CARD slot 1";
    int n = 0;
    for (auto _ : state) {
        // Key 21 lies inside the table's range of 3 to 42. The number cycles through 1024 to 1031,
        // so the arguments differ from one pass to the next.
        const char16_t *text = Ovurmc::Locale::GetString(21, "sdd", port, 1024 + (n & 7), 3);
        benchmark::DoNotOptimize(text);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetStringWithThreeArguments);

void BM_IndexedLookupAmongFortyKeys(benchmark::State &state) {
    const Qiv::Core::Locale &locale = *TheTable().mLocale;
    int key = 3;
    for (auto _ : state) {
        const char *text = locale.GetString(key);
        benchmark::DoNotOptimize(text);
        // Steps through the keys and wraps from 42 back to 3, so the lookup never leaves the
        // table.
        key = key == 42 ? 3 : key + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexedLookupAmongFortyKeys);

void BM_ArrayReadOfFortyTexts(benchmark::State &state) {
    std::vector<const char *> texts;
    for (int key = 3; key <= 42; ++key)
        texts.push_back(TheTable().mLocale->GetString(key));
    int i = 0;
    for (auto _ : state) {
        const char *text = texts[static_cast<size_t>(i)];
        benchmark::DoNotOptimize(text);
        // Index 0 holds the text of key 3 and index 39 that of key 42, so this walks the texts in
        // the same order as the keyed lookup.
        i = i == 39 ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArrayReadOfFortyTexts);

void BM_NameOf31CharactersToShiftJis(benchmark::State &state) {
    const Ovurmc::Sjis sjis;
    const unsigned char name[] = "Torqueway Profile Marlo 1234567";
    // The size passed below counts 16-bit units, not bytes: 34 units hold the 31 characters and a
    // terminator.
    unsigned short out[34];
    for (auto _ : state) {
        benchmark::DoNotOptimize(sjis.Ascii2SjisString(name, out, 34));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NameOf31CharactersToShiftJis);

void BM_BlockCountOfAFourFileDirectory(benchmark::State &state) {
    char dirName[] = "BASLUS-21493AMarlo";
    char fileName[] = "BASLUS-21493AMarlo";
    Ovurmc::DirectoryInfo dir{};
    dir.directoryName = dirName;
    dir.iconSysDataSize = 964;
    dir.staticIconDataSize = 33688;
    dir.copyIconDataSize = 33688;
    dir.deleteIconDataSize = 33688;
    Ovurmc::BlockCalculatorImp calc;
    calc.SetBlockSize(Ovurmc::PS2_CLUSTER_SIZE);
    const Ovurmc::CardID card{0, 0};
    int size = 10268;
    for (auto _ : state) {
        const Ovurmc::FileInfo file{fileName, size, &dir};
        benchmark::DoNotOptimize(calc.CalculateBlockSize(card, file));
        // Flips the lowest bit, so the size alternates between 10268 and 10269 and the input
        // changes on each pass.
        size ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlockCountOfAFourFileDirectory);

} // namespace
