// Decode speed of each codec beside a memcpy of the same output size, the
// encoders, and MD5.
#include "Misc/LZCompress.hpp"
#include "Misc/MD5.hpp"
#include "tools/lib/LZWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Game-like data: text, tables of small numbers and runs.
LZBytes SampleData() {
    LZBytes v;
    uint32_t s = 12345;
    while (v.size() < (1u << 20)) {
        s = s * 1103515245u + 12345u;
        switch ((s >> 16) % 3) {
        case 0: {
            std::string t =
                "car_" + std::to_string((s >> 8) % 500) + " gear ratio " + std::to_string(s % 97) + "\n";
            v.insert(v.end(), t.begin(), t.end());
            break;
        }
        case 1:
            for (int i = 0; i < 64; i++)
                v.push_back(static_cast<uint8_t>((s >> (i % 24)) & 0x0F));
            break;
        default:
            v.insert(v.end(), 1 + (s >> 20) % 200, static_cast<uint8_t>(s >> 24));
            break;
        }
    }
    v.resize(1u << 20);
    return v;
}

const LZBytes &Data() {
    static const LZBytes data = SampleData();
    return data;
}

void Decode(benchmark::State &state, const LZBytes &block) {
    LZBytes out(Data().size());
    for (auto _ : state) {
        int n = LZDecompressBounded(block.data(), static_cast<int>(block.size()), out.data(),
                                    static_cast<int>(out.size()));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
    state.counters["ratio"] = static_cast<double>(block.size()) / static_cast<double>(out.size());
}

void BM_Memcpy(benchmark::State &state) {
    LZBytes out(Data().size());
    for (auto _ : state) {
        std::memcpy(out.data(), Data().data(), out.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_Memcpy);

void BM_DecodeJDLZ(benchmark::State &state) {
    Decode(state, LZWriteJDLZ(Data()));
}
void BM_DecodeHUFF(benchmark::State &state) {
    Decode(state, LZWriteHUFF(Data()));
}
void BM_DecodeCOMP(benchmark::State &state) {
    Decode(state, LZWriteCOMP(Data()));
}
void BM_DecodeRAWW(benchmark::State &state) {
    Decode(state, LZWriteRAWW(Data()));
}
BENCHMARK(BM_DecodeJDLZ);
BENCHMARK(BM_DecodeHUFF);
BENCHMARK(BM_DecodeCOMP);
BENCHMARK(BM_DecodeRAWW);

void BM_EncodeJDLZ(benchmark::State &state) {
    LZBytes out(static_cast<size_t>(LZGetMaxCompressedSize(static_cast<int>(Data().size()))));
    for (auto _ : state)
        benchmark::DoNotOptimize(JLZCompress(Data().data(), static_cast<int>(Data().size()), out.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_EncodeJDLZ)->Unit(benchmark::kMillisecond);

void BM_EncodeHUFF(benchmark::State &state) {
    LZBytes out(static_cast<size_t>(LZGetMaxCompressedSize(static_cast<int>(Data().size()))));
    for (auto _ : state)
        benchmark::DoNotOptimize(HUFFCompress(Data().data(), static_cast<int>(Data().size()), out.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_EncodeHUFF)->Unit(benchmark::kMillisecond);

void BM_LZCompress(benchmark::State &state) {
    LZBytes out(static_cast<size_t>(LZGetMaxCompressedSize(static_cast<int>(Data().size()))));
    for (auto _ : state)
        benchmark::DoNotOptimize(LZCompress(Data().data(), static_cast<int>(Data().size()), out.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_LZCompress)->Unit(benchmark::kMillisecond);

void BM_MD5(benchmark::State &state) {
    for (auto _ : state) {
        MD5 md5;
        md5.Update(Data().data(), static_cast<int>(Data().size()));
        benchmark::DoNotOptimize(md5.GetRaw());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().size()));
}
BENCHMARK(BM_MD5);

} // namespace
