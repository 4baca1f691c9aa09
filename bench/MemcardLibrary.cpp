// The library's checksum over a career data file (against a plain copy of
// the same bytes) and its entry-name patterns.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ovurmemcard/source/lib/cmn/OvurmcUtils.hpp"

namespace {

// Measures checksum throughput on a buffer of this size, with a memcpy of identical bytes as the
// yardstick, and separately the rate of wildcard matching. Both buffer benchmarks take their data
// from Bytes before timing starts and report bytes per second, so their figures compare directly.
constexpr size_t kCareerFile = 460856;

std::vector<unsigned char> Bytes() {
    std::vector<unsigned char> v(kCareerFile);
    // The product alone repeats every 256 bytes; the shifted term adds one per 512-byte block, so
    // byte 0 is 0 and byte 512 is 1.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    return v;
}

void Crc32OfACareerFile(benchmark::State &state) {
    const auto data = Bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(OvurmcIface::OvurmcUtils::Crc32(data.data(), static_cast<int>(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCareerFile));
}
BENCHMARK(Crc32OfACareerFile);

void MemcpyOfACareerFile(benchmark::State &state) {
    const auto data = Bytes();
    std::vector<unsigned char> out(kCareerFile);
    for (auto _ : state) {
        std::memcpy(out.data(), data.data(), data.size());
        // Makes the compiler treat the copied bytes as read, so the memcpy is not dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCareerFile));
}
BENCHMARK(MemcpyOfACareerFile);

void WildcardOfTwoPatterns(benchmark::State &state) {
    char pattern[] = "BASLUS-21065-A*|BASLUS-21065-C##";
    const char *names[] = {"BASLUS-21065-AMarlo", "BASLUS-21065-C07", "BASLUS-21065-X1", "BESLES-53558-C01"};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(OvurmcIface::OvurmcUtils::Wildcard(names[i++ & 3], pattern));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(WildcardOfTwoPatterns);

} // namespace
