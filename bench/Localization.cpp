// Localised text: lookups by label hash over three loaded tables of 5,000
// records (beside std::lower_bound over the same records in the same run),
// unpacking 64 KiB of packed Cyrillic and ASCII text, and the placeholder
// formatter.
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/LanguageWriter.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Qiv::Localizer::LanguageStringRecord;

constexpr int kCategories = 3;
constexpr int kRecords = 5000;

// Scrambles an index into a hash. Shifting right and xoring, and multiplying by an odd number, can
// both be undone, so different inputs give different results and the labels hold no duplicate
// hashes. Zero maps to zero, which is why the labels count from 1.
uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return x ^ (x >> 16);
}

// Three tables loaded through the chunk loaders, and the hashes to look up
// (every one held by some table), in a shuffled order.
struct Tables {
    std::vector<bChunk *> Chunks;
    std::vector<int> Sizes;
    std::vector<uint32_t> Lookups;
    // Builds, packs and loads one table per category, collecting the hashes as it goes, and
    // shuffles them at the end. The loader table has to be set up before the first LoadChunks.
    Tables() {
        InitResourceLoaderTable();
        for (int c = 0; c < kCategories; ++c) {
            std::vector<LanguageWriter::Label> labels;
            for (int i = 0; i < kRecords; ++i) {
                // The inputs run from 1 to 15000 without a gap or repeat over the three tables:
                // record 2 of table 1 uses 5000 + 2 + 1 = 5003. A hash is thus held by one table
                // only.
                const uint32_t h = Mix(static_cast<uint32_t>(c * kRecords + i) + 1u);
                labels.push_back(LanguageWriter::MakeLabel(h, u"text " + std::u16string(1, u'a' + i % 26)));
                Lookups.push_back(h);
            }
            LanguageWriter::Histogram histogram;
            std::string error;
            // The histogram is made from the labels of this table first, because AddLanguageChunk
            // takes it along with them.
            LanguageWriter::MakeHistogram({labels}, histogram, error);
            ChunkWriter w;
            LanguageWriter::AddLanguageChunk(w, "BENCH" + std::to_string(c), labels, histogram, error);
            const int size = static_cast<int>(w.Bytes().size());
            // The block is kept for the rest of the program, since BM_LowerBound reads the loaded
            // records in place through Chunks.
            bChunk *chunks = static_cast<bChunk *>(bMalloc(size, bMemoryAlignmentFlags(128)));
            std::memcpy(chunks, w.Bytes().data(), w.Bytes().size());
            LoadChunks(chunks, size, "BENCH.BIN");
            Chunks.push_back(chunks);
            Sizes.push_back(size);
        }
        // A Fisher-Yates shuffle: i runs from 15000 down to 2, and each step swaps entry i - 1
        // with one at an index below i. Mix stands in for a random source, so the order is the
        // same in each run, while lookups do not walk the tables in the order they were built.
        for (size_t i = Lookups.size(); i > 1; --i)
            std::swap(Lookups[i - 1], Lookups[Mix(static_cast<uint32_t>(i)) % i]);
    }
    static const Tables &Get() {
        // Built on the first call and then shared by the benchmarks, so the tables are loaded only
        // once however often the library calls a benchmark function.
        static Tables tables;
        return tables;
    }
};

// Looks up all 15,000 hashes per iteration. Adding up the returned addresses keeps the calls from
// being optimised away without reading the strings themselves.
void BM_GetLocalizedString(benchmark::State &state) {
    const Tables &t = Tables::Get();
    size_t sum = 0;
    for (auto _ : state) {
        for (uint32_t h : t.Lookups)
            sum += reinterpret_cast<uintptr_t>(Localize::GetLocalizedString(h));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(t.Lookups.size()));
}
BENCHMARK(BM_GetLocalizedString);

// The same search with std::lower_bound, category by category, over the
// loaded records in place.
void BM_LowerBound(benchmark::State &state) {
    const Tables &t = Tables::Get();
    struct Table {
        const LanguageStringRecord *First;
        const LanguageStringRecord *Last;
        const char *Strings;
    };
    std::vector<Table> tables;
    for (const bChunk *chunk : t.Chunks) {
        Qiv::Localizer::LanguageChunkHeader header;
        // The positions in the header are byte offsets from the start of the chunk's data, and the
        // records are used where they lie.
        std::memcpy(&header, chunk->GetData(), sizeof(header));
        const auto *first =
            reinterpret_cast<const LanguageStringRecord *>(chunk->GetData() + header.mStringRecordTablePos);
        tables.push_back(
            {first, first + header.mNumStringRecords, chunk->GetData() + header.mStringTablePos});
    }
    size_t sum = 0;
    for (auto _ : state) {
        for (uint32_t h : t.Lookups) {
            for (const Table &table : tables) {
                // This works only while the records are sorted by ascending mHash. A hash from the
                // third table costs three searches of about 13 steps each, as 5,000 lies between
                // 2^12 and 2^13.
                const LanguageStringRecord *r =
                    std::lower_bound(table.First, table.Last, h,
                                     [](const LanguageStringRecord &a, uint32_t b) { return a.mHash < b; });
                // lower_bound gives the first record not below h, which may be the end or a larger
                // hash, so the end is tested before the record is read.
                if (r != table.Last && r->mHash == h) {
                    sum += reinterpret_cast<uintptr_t>(table.Strings + r->mStringOffset);
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(t.Lookups.size()));
}
BENCHMARK(BM_LowerBound);

// 64 KiB of packed text: Russian sentences with ASCII numbers and markup.
struct PackedText {
    std::vector<unsigned short> Out;
    std::string Packed;
    bChunk *Histogram = nullptr;
    PackedText() {
        const std::u16string words[] = {u"Гонка ",    u"начинается ", u"через ",   u"3 ",
                                        u"секунды. ", u"Lap 2/3 ",    u"ВПЕРЁД! ", u"Денежная ",
                                        u"награда: ", u"1,250 ",      u"Игрок ",   u"№1 "};
        std::u16string text;
        // Adds words until there are at least 40,000 UTF-16 units. Mix picks them by index, so the
        // text is the same in each run.
        for (int i = 0; text.size() < 40000; ++i)
            text += words[Mix(static_cast<uint32_t>(i)) % 12];
        LanguageWriter::Histogram histogram;
        std::string error;
        LanguageWriter::MakeHistogram({{LanguageWriter::MakeLabel("T", text)}}, histogram, error);
        std::string packed;
        histogram.Pack(text, packed);
        // Takes at most 65,535 bytes, then keeps everything up to and including the last space:
        // with that space at index 65,530 the length becomes 65,531.
        Packed = packed.substr(0, 65535);
        // Do not end on a page byte: cut at a space.
        Packed.resize(Packed.rfind(' ') + 1);
        ChunkWriter w;
        LanguageWriter::AddHistogramChunk(w, histogram);
        Histogram =
            static_cast<bChunk *>(bMalloc(static_cast<int>(w.Bytes().size()), bMemoryAlignmentFlags(16)));
        std::memcpy(Histogram, w.Bytes().data(), w.Bytes().size());
        // Room for one wide character per packed byte and a terminator.
        Out.resize(Packed.size() + 1);
    }
};

void BM_PackedToUCS2(benchmark::State &state) {
    static PackedText text;
    // The text was packed with this histogram, so it has to be loaded before the loop. It is
    // unloaded afterwards, but its block stays allocated, because the library may call this
    // function again with the same static text.
    Localize::LoaderLanguageHistogram(text.Histogram);
    for (auto _ : state) {
        Localize::PackedStringToWideString(text.Out.data(), static_cast<int>(text.Out.size()),
                                           text.Packed.c_str());
        benchmark::DoNotOptimize(text.Out.data());
    }
    Localize::UnloaderLanguageHistogram(text.Histogram);
    // The rate counts packed bytes going in, not wide characters coming out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.Packed.size()));
}
BENCHMARK(BM_PackedToUCS2);

void BM_FormatStringExplicit(benchmark::State &state) {
    Tables::Get();
    char out[128];
    int i = 0;
    for (auto _ : state) {
        // The first number changes with each iteration, from 1234 up to 1234 + 1023 = 2257, and
        // then starts over. The 3 passed below is the length of this array and has to follow it.
        const Localize::FormatArgument args[] = {1234 + (i & 1023), 56789, "laps"};
        benchmark::DoNotOptimize(
            Localize::FormatStringExplicit(out, sizeof(out), "{0:d} / {1:d} {2:s}", args, 3));
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FormatStringExplicit);

} // namespace
