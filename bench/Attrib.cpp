// Attribute reads through a chain of parents, and the cost of loading a
// vault against a plain copy of the same bytes.
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/VaultWriter.hpp"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <string>

namespace {

class NullGC : public Attrib::IGarbageCollector {
public:
    bool ReleaseData(uint32_t, uint32_t, void *, uint32_t) override { return true; }
};

NullGC gGC;

std::string Description(int collections) {
    std::string d = "vault bench\ntype float 4\ntype int 4\nclass car layout 8\nfield mass float layout 0\n"
                    "field power float\nfield grip int\nfield speeds float array\n";
    for (int i = 0; i < 8; ++i)
        d += "field extra" + std::to_string(i) + " float\n";
    d += "collection car default\ngrip 7\npower 1\nspeeds 1 2 3 4\n";
    d += "collection car level1 parent default\npower 2\nextra1 1\n";
    d += "collection car level2 parent level1\nextra2 2\n";
    d += "collection car level3 parent level2\nextra3 3\nextra4 4\n";
    for (int i = 0; i < collections; ++i)
        d += "collection car c" + std::to_string(i) + " parent level1\npower " + std::to_string(i) +
             "\nextra5 5\nextra6 6\nspeeds 1 2\n";
    return d;
}

struct Loaded {
    void *vlt, *bin;
    Attrib::Vault *vault;
};

Loaded LoadBench(const VaultImages &im) {
    Loaded l;
    l.vlt = bMalloc(static_cast<int>(im.mVault.size()), bMemoryAlignmentFlags(16));
    l.bin = bMalloc(static_cast<int>(im.mBin.size()), bMemoryAlignmentFlags(16));
    std::memcpy(l.vlt, im.mVault.data(), im.mVault.size());
    std::memcpy(l.bin, im.mBin.data(), im.mBin.size());
    l.vault = new Attrib::Vault(Attrib::Database::GetExportPolicies(), 1, l.vlt,
                                static_cast<uint32_t>(im.mVault.size()), 1, &gGC);
    l.vault->ResolveDependency(0, l.bin, static_cast<uint32_t>(im.mBin.size()), 1);
    l.vault->Initialize();
    return l;
}

void Unload(Loaded &l) {
    l.vault->Clean();
    l.vault->Deinitialize();
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    l.vault->Release();
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    bFree(l.vlt);
    bFree(l.bin);
}

VaultImages Images(int collections) {
    VaultImages im;
    std::string error;
    WriteVault(Description(collections), im, error);
    return im;
}

void BM_ReadThroughThreeParents(benchmark::State &state) {
    VaultImages im = Images(0);
    Loaded l = LoadBench(im);
    {
        Attrib::Instance inst(
            Attrib::FindCollection(Attrib::StringToKey("car"), Attrib::StringToKey("level3")), 0);
        const Attrib::Key grip = Attrib::StringToKey("grip");
        int sum = 0;
        for (auto _ : state) {
            sum += inst.Get(grip).Get<int>(0);
            benchmark::DoNotOptimize(sum);
        }
    }
    Unload(l);
}
BENCHMARK(BM_ReadThroughThreeParents);

void BM_ReadOwnValue(benchmark::State &state) {
    VaultImages im = Images(0);
    Loaded l = LoadBench(im);
    {
        Attrib::Instance inst(
            Attrib::FindCollection(Attrib::StringToKey("car"), Attrib::StringToKey("level3")), 0);
        const Attrib::Key key = Attrib::StringToKey("extra3");
        float sum = 0;
        for (auto _ : state) {
            sum += inst.Get(key).Get<float>(0);
            benchmark::DoNotOptimize(sum);
        }
    }
    Unload(l);
}
BENCHMARK(BM_ReadOwnValue);

// Collections needed for a vault of about the given size (vault + data).
int CollectionsFor(size_t bytes) {
    VaultImages small = Images(1000);
    size_t per = (small.mVault.size() + small.mBin.size()) / 1000;
    return static_cast<int>(bytes / per);
}

// Load time (the copy into the arena, fix-ups, checks and exports; the
// unload is not timed) against a plain copy of the same bytes, timed in the
// same run so the ratio is not spoilt by the machine's state.
void BM_VaultLoad(benchmark::State &state) {
    const int collections = state.range(0) > 0 ? static_cast<int>(state.range(0)) : CollectionsFor(1u << 20);
    VaultImages im = Images(collections);
    const size_t bytes = im.mVault.size() + im.mBin.size();
    for (auto _ : state) {
        Loaded l = LoadBench(im);
        state.PauseTiming();
        Unload(l);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["collections"] = collections;

    const int copies = 200;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < copies; ++i) {
        void *a = bMalloc(static_cast<int>(im.mVault.size()), bMemoryAlignmentFlags(16));
        void *b = bMalloc(static_cast<int>(im.mBin.size()), bMemoryAlignmentFlags(16));
        std::memcpy(a, im.mVault.data(), im.mVault.size());
        std::memcpy(b, im.mBin.data(), im.mBin.size());
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        bFree(a);
        bFree(b);
    }
    double copyNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / copies;
    auto loads = 20;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < loads; ++i) {
        Loaded l = LoadBench(im);
        auto paused = std::chrono::steady_clock::now();
        Unload(l);
        start += std::chrono::steady_clock::now() - paused;
    }
    double loadNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / loads;
    state.counters["copy_ns"] = copyNs;
    state.counters["load_ns"] = loadNs;
    state.counters["load_per_copy"] = loadNs / copyNs;
}
// 0: a vault of about 1 MiB.
BENCHMARK(BM_VaultLoad)->Arg(100)->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_PlainCopy(benchmark::State &state) {
    const int collections = state.range(0) > 0 ? static_cast<int>(state.range(0)) : CollectionsFor(1u << 20);
    VaultImages im = Images(collections);
    for (auto _ : state) {
        void *a = bMalloc(static_cast<int>(im.mVault.size()), bMemoryAlignmentFlags(16));
        void *b = bMalloc(static_cast<int>(im.mBin.size()), bMemoryAlignmentFlags(16));
        std::memcpy(a, im.mVault.data(), im.mVault.size());
        std::memcpy(b, im.mBin.data(), im.mBin.size());
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        bFree(a);
        bFree(b);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (im.mVault.size() + im.mBin.size()));
}
BENCHMARK(BM_PlainCopy)->Arg(100)->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
