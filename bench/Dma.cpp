// The DMA controller and VIF1: 64 KiB sent as REF tags, each unpacked as
// V4-32 into VU1 data memory (goal: at most 3 times a memcpy of the same
// bytes; "vs_memcpy" is the memcpy's time divided by the transfer's).
#include "Host/dma/Bus.hpp"
#include "Host/dma/sceDma.hpp"
#include "Nokra/bMemory.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBytes = 64 * 1024;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void BM_RefUnpack64K(benchmark::State &state) {
    auto *data = static_cast<uint32_t *>(bMalloc(kBytes, bMemoryAlignmentFlags(64)));
    for (size_t i = 0; i < kBytes / 4; ++i)
        data[i] = static_cast<uint32_t>(i * 2654435761u);
    // 16 REF tags of 256 quadwords, each an UNPACK V4-32 of 256 to 0, then END.
    const int tags = static_cast<int>(kBytes / 4096);
    auto *chain = static_cast<uint32_t *>(bMalloc((tags + 1) * 16, bMemoryAlignmentFlags(16)));
    for (int t = 0; t < tags; ++t) {
        uint32_t *tag = chain + t * 4;
        tag[0] = 0x30000000u | 256; // REF, qwc 256 (0 would be 0 quadwords)
        tag[1] = Host::Dma::ToBus(data + t * 1024);
        tag[2] = 0x01000101; // STCYCL 1, 1
        tag[3] = 0x6C000000; // UNPACK V4-32 256 (num 0) to 0
    }
    chain[tags * 4] = 0x70000000u;
    chain[tags * 4 + 1] = chain[tags * 4 + 2] = chain[tags * 4 + 3] = 0;
    sceDmaChan *vif1 = sceDmaGetChan(1);
    vif1->chcr.TTE = 1;
    Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        sceDmaSend(vif1, chain);
        sceDmaSync(vif1, 0, 0);
    }
    double each = Seconds(t0, Clock::now()) / static_cast<double>(state.iterations());
    std::vector<uint8_t> out(kBytes);
    const int rounds = 256;
    std::memcpy(out.data(), data, kBytes);
    Clock::time_point m0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(out.data(), data, kBytes);
        benchmark::ClobberMemory();
    }
    double memcpyEach = Seconds(m0, Clock::now()) / rounds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
    state.counters["vs_memcpy"] = memcpyEach / each;
    state.counters["times_memcpy"] = each / memcpyEach;
    bFree(chain);
    bFree(data);
}
BENCHMARK(BM_RefUnpack64K)->Unit(benchmark::kMicrosecond);

} // namespace
