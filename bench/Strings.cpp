// Name hashes and CRC-32, beside the C library's strlen over the same names
// in the same run. (The base library's memory routines are the C library's
// own memset and memcpy, so there is nothing to compare them with.)
#include "Nokra/bCrc32.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// 64 KiB of zero-terminated names like the game's ("CARS\\CAR_12\\GEOMETRY.BIN").
struct Names {
    std::vector<char> Text;
    // Pointers into Text, valid only while its buffer stays put: they are taken after the last
    // insert, and a copy of this struct would still point into the original.
    std::vector<const char *> Starts;
    Names() {
        const char *parts[] = {"CARS\\", "GLOBAL\\", "TRACKS\\", "SOUND\\", "FRONTEND\\"};
        const char *leaves[] = {"GEOMETRY.BIN", "TEXTURES.BIN", "STREAM", "ATTRIBUTES.BIN", "Speed_Hub"};
        Text.reserve(65536 + 64);
        // No name starts at or past 65,472 bytes and the longest takes 33 with its zero, so Text
        // ends below 64 KiB and never outgrows the reserve.
        for (unsigned i = 0; Text.size() < 65536 - 64; ++i) {
            // For i = 7 this gives TRACKS\ITEM_433\TEXTURES.BIN: part 7 % 5 = 2, number 55433 %
            // 1000 = 433, leaf 7 / 5 = 1.
            std::string name = std::string(parts[i % 5]) + "ITEM_" + std::to_string(i * 7919 % 1000) + "\\" +
                               leaves[(i / 5) % 5];
            Text.insert(Text.end(), name.begin(), name.end());
            Text.push_back('\0');
        }
        for (size_t pos = 0; pos < Text.size(); pos += std::strlen(Text.data() + pos) + 1)
            Starts.push_back(Text.data() + pos);
    }
    static const Names &Get() {
        static Names names;
        return names;
    }
};

template <class F> void RunNames(benchmark::State &state, F f) {
    const Names &names = Names::Get();
    unsigned int sum = 0;
    for (auto _ : state) {
        for (const char *s : names.Starts)
            sum += f(s);
        // The sum takes in each result, so no call can be dropped as unused; it may wrap, which is
        // well defined for unsigned.
        benchmark::DoNotOptimize(sum);
    }
    // The count includes the closing zeros and is the same for all four functions, so their rates
    // compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(names.Text.size()));
}

void BM_strlen(benchmark::State &state) {
    RunNames(state, [](const char *s) { return static_cast<unsigned int>(std::strlen(s)); });
}
void BM_bStringHash(benchmark::State &state) {
    RunNames(state, [](const char *s) { return bStringHash(s); });
}
void BM_bStringHashUpper(benchmark::State &state) {
    RunNames(state, [](const char *s) { return bStringHashUpper(s); });
}
void BM_stringhash32(benchmark::State &state) {
    RunNames(state, [](const char *s) { return stringhash32(s); });
}
BENCHMARK(BM_strlen);
BENCHMARK(BM_bStringHash);
BENCHMARK(BM_bStringHashUpper);
BENCHMARK(BM_stringhash32);

void BM_bCalculateCrc32(benchmark::State &state) {
    std::vector<unsigned char> data(1 << 20);
    // 131 is odd, so 256 bytes in a row hold every value once: 7, 138, 13 and so on.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(bCalculateCrc32(data.data(), static_cast<int>(data.size()), 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_bCalculateCrc32);

} // namespace
