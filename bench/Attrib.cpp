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
#include <vector>

namespace {

// Measures attribute lookups and the loading and unloading of vaults written from generated text.
// WriteVault turns a description into two images, which LoadBench copies into allocated buffers,
// builds a vault over and initialises; Unload undoes this in a fixed order. The collector given to
// the vaults frees nothing, since the buffers belong to the benchmark and are freed by it. Small
// descriptions serve the read and scaling figures, and a larger one with several classes serves
// BM_RealisticVault, where loading and unloading are timed separately.
class NullGC : public Attrib::IGarbageCollector {
public:
    // Reports success and leaves the block alone. Freeing it here would clash with the bFree calls
    // that follow an unload.
    bool ReleaseData(uint32_t, uint32_t, void *, uint32_t) override { return true; }
};

NullGC gGC;

// Writes one class and a chain of parents from level3 through level2 and level1 to default. Values
// are placed so a lookup's depth is known: grip is set in default alone, extra3 on level3 itself.
// The extra collections c0, c1 and so on hang on level1, and passing 0 leaves just the chain.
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
    // Both buffers are owned by this struct and must outlive the vault built over them.
    void *vlt, *bin;
    Attrib::Vault *vault;
};

// Builds a working vault from the images without changing them, so one VaultImages can be loaded
// many times. The caller passes the result to Unload.
Loaded LoadBench(const VaultImages &im) {
    Loaded l;
    l.vlt = bMalloc(static_cast<int>(im.mVault.size()), bMemoryAlignmentFlags(16));
    l.bin = bMalloc(static_cast<int>(im.mBin.size()), bMemoryAlignmentFlags(16));
    // The vault works in place on the memory it is given, so it gets a copy and not the images
    // themselves.
    std::memcpy(l.vlt, im.mVault.data(), im.mVault.size());
    std::memcpy(l.bin, im.mBin.data(), im.mBin.size());
    l.vault = new Attrib::Vault(Attrib::Database::GetExportPolicies(), 1, l.vlt,
                                static_cast<uint32_t>(im.mVault.size()), 1, &gGC);
    // The vault comes in two parts. The second is handed over as dependency 0 before Initialize,
    // which needs both.
    l.vault->ResolveDependency(0, l.bin, static_cast<uint32_t>(im.mBin.size()), 1);
    l.vault->Initialize();
    return l;
}

// Takes the vault down in the reverse sense of LoadBench: contents first, then the reference, then
// the memory. The pointers in l are stale afterwards, so l must be filled again before reuse.
void Unload(Loaded &l) {
    l.vault->Clean();
    l.vault->Deinitialize();
    // The database pointer may be null, so it is tested before both collections. This one runs
    // while the vault is still held, the second after it has been released.
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    l.vault->Release();
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    // The buffers go last, because the steps above still work on a vault that lies in them.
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
        // The inner block ends the instance's life before Unload. Otherwise it would still refer
        // to a collection whose vault is gone.
        Attrib::Instance inst(
            Attrib::FindCollection(Attrib::StringToKey("car"), Attrib::StringToKey("level3")), 0);
        // The key is hashed once outside the loop, so the loop times the lookup alone.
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
        // extra3 is set on level3 itself, so the lookup need not climb to a parent. This is the
        // counterpart to the grip figure.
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
    // Writes a trial vault of 1000 collections and divides its size by 1000. The fixed part is
    // spread over them and both divisions round down, so the result is approximate: at 200 bytes
    // each, 1 MiB would give 5242.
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
        // Unloading has to happen on each pass so that the next load starts afresh, but it is kept
        // off the clock.
        state.PauseTiming();
        Unload(l);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["collections"] = collections;

    // The comparison is timed by hand after the main loop. A copy here includes allocating and
    // freeing both buffers, and the result is the mean of 200.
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
        // Moves the starting point forward by the time the unload took, which removes it from the
        // total. If a load takes 5 and an unload 3, start moves from 0 to 3 and the clock ends at
        // 8, leaving 5.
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

// A vault shaped like the game's: classes of very different sizes, layout
// fields and arrays, text, references between classes and inheritance up to
// four deep.
struct ClassShape {
    const char *Name;
    int Collections;
    // Floats at fixed offsets in the class layout, as opposed to OwnFloats, which are declared
    // without an offset.
    int LayoutFloats;
    int OwnFloats;
    int Arrays;
    // The upper limit of an array's length; the actual length is drawn per collection.
    int ArrayLength;
    // Counts default as the first level, so 4 means default and tier1 to tier3.
    int Depth;
    // Names the class that the ref field points into, or null for no such field. That class needs
    // at least 200 collections, because references are drawn from c0 to c199.
    const char *RefersTo;
};

const ClassShape kShapes[] = {
    {"pvehicle", 60, 24, 40, 6, 16, 4, "engine"}, {"engine", 220, 8, 20, 2, 16, 2, nullptr},
    {"tires", 220, 6, 12, 1, 8, 2, nullptr},      {"chassis", 220, 10, 16, 1, 6, 3, "tires"},
    {"track", 60, 12, 30, 3, 30, 2, nullptr},     {"effect", 1400, 4, 8, 1, 4, 2, nullptr},
    {"sound", 1200, 2, 6, 0, 0, 2, "effect"},
};

std::string RealisticDescription() {
    std::string d = "vault realistic\ntype float 4\ntype int 4\ntype char* 4\ntype Attrib::RefSpec 12\n";
    // A fixed seed gives the same text, and so the same vault, on each run. Adding or removing a
    // draw below changes the values that follow it.
    uint32_t x = 77;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        // Drops the low eight bits, which repeat with short periods in a generator of this kind
        // and would show up in the small remainders taken below.
        return x >> 8;
    };
    for (const ClassShape &c : kShapes) {
        // The layout is four bytes for the name at offset 0, then the floats from offset 4. With
        // 24 floats that makes 4 + 96 = 100 bytes.
        d += std::string("class ") + c.Name + " layout " + std::to_string(4 + 4 * c.LayoutFloats) +
             " reserve " + std::to_string(c.Collections / 2) + "\n";
        d += "field CollectionName char* layout 0\n";
        for (int i = 0; i < c.LayoutFloats; ++i)
            d += "field l" + std::to_string(i) + " float layout " + std::to_string(4 + 4 * i) + "\n";
        for (int i = 0; i < c.OwnFloats; ++i)
            d += "field f" + std::to_string(i) + (i % 3 ? " float\n" : " int\n");
        for (int i = 0; i < c.Arrays; ++i)
            d += "field a" + std::to_string(i) + " float array\n";
        if (c.RefersTo)
            d += "field ref Attrib::RefSpec\n";
    }
    // A second pass, so that all the classes are declared before the first collection. pvehicle
    // refers to engine, which comes after it in the table.
    for (const ClassShape &c : kShapes) {
        // Tiers: default, then one chain of levels everything else hangs on.
        d += std::string("collection ") + c.Name + " default\nCollectionName default\n";
        for (int i = 0; i < c.OwnFloats; ++i)
            d += "f" + std::to_string(i) + " " + std::to_string(i) + "\n";
        // tier1 hangs on default, and each later tier on the one before it.
        for (int t = 1; t < c.Depth; ++t)
            d += std::string("collection ") + c.Name + " tier" + std::to_string(t) + " parent " +
                 (t == 1 ? std::string("default") : "tier" + std::to_string(t - 1)) + "\nl0 " +
                 std::to_string(t) + "\n";
        for (int k = 0; k < c.Collections; ++k) {
            // Depth 4 gives tiers 1 to 3, and depth 2 gives tier 1. The test keeps a depth of 1
            // from taking a remainder by zero.
            int tier = c.Depth > 1 ? 1 + static_cast<int>(next() % static_cast<uint32_t>(c.Depth - 1)) : 0;
            d += std::string("collection ") + c.Name + " c" + std::to_string(k) + " parent " +
                 (tier ? "tier" + std::to_string(tier) : std::string("default")) + "\n";
            d += "CollectionName c" + std::to_string(k) + "\n";
            // Sets the even-numbered layout floats and leaves the odd ones unset in this
            // collection.
            for (int i = 0; i < c.LayoutFloats; i += 2)
                d += "l" + std::to_string(i) + " " + std::to_string(next() % 1000) + "\n";
            // About two thirds of the fields get their own value; the rest are left to the
            // parents. The value is drawn only for a field that is set.
            for (int i = 0; i < c.OwnFloats; ++i)
                if (next() % 3)
                    d += "f" + std::to_string(i) + " " + std::to_string(next() % 100) + "\n";
            for (int i = 0; i < c.Arrays; ++i) {
                d += "a" + std::to_string(i);
                // Lengths run from 1 to ArrayLength. The sound class has ArrayLength 0 but also no
                // arrays, so the remainder by zero is not reached.
                int n = 1 + static_cast<int>(next() % static_cast<uint32_t>(c.ArrayLength));
                for (int e = 0; e < n; ++e)
                    d += " " + std::to_string(e);
                d += "\n";
            }
            if (c.RefersTo)
                d += std::string("ref ") + c.RefersTo + " c" + std::to_string(next() % 200) + "\n";
        }
    }
    return d;
}

// Evicts the caches: reads and writes more than the last level holds.
void ColdCache() {
    // The 64 MiB buffer is static, so it is allocated once. One write per 64 bytes is enough to
    // bring in each cache line of that size.
    static std::vector<uint8_t> sweep(64u << 20);
    for (size_t i = 0; i < sweep.size(); i += 64)
        sweep[i]++;
    benchmark::ClobberMemory();
}

double Ns(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}

// Load (vault construction, dependency, fix-ups, checks and exports of an
// image already in memory) and unload (clean, deinitialise, collect,
// release) timed apart, against copying the same bytes; with the caches
// warm and, between the runs, swept cold.
void BM_RealisticVault(benchmark::State &state) {
    // The argument picks the mode: 0 leaves the caches as they are, 1 sweeps them before the copy,
    // the load and the unload. The sweeps lie outside the three timed spans.
    const bool cold = state.range(0) != 0;
    VaultImages im;
    std::string error;
    if (!WriteVault(RealisticDescription(), im, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const size_t bytes = im.mVault.size() + im.mBin.size();
    double copyNs = 0, loadNs = 0, unloadNs = 0;
    for (auto _ : state) {
        Loaded l;
        if (cold)
            ColdCache();
        auto t0 = std::chrono::steady_clock::now();
        l.vlt = bMalloc(static_cast<int>(im.mVault.size()), bMemoryAlignmentFlags(16));
        l.bin = bMalloc(static_cast<int>(im.mBin.size()), bMemoryAlignmentFlags(16));
        std::memcpy(l.vlt, im.mVault.data(), im.mVault.size());
        std::memcpy(l.bin, im.mBin.data(), im.mBin.size());
        // Makes the copied bytes count as used, so the compiler cannot put off the stores past the
        // time taken next.
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        if (cold)
            ColdCache();
        auto t2 = std::chrono::steady_clock::now();
        l.vault = new Attrib::Vault(Attrib::Database::GetExportPolicies(), 1, l.vlt,
                                    static_cast<uint32_t>(im.mVault.size()), 1, &gGC);
        l.vault->ResolveDependency(0, l.bin, static_cast<uint32_t>(im.mBin.size()), 1);
        if (!l.vault->Initialize()) {
            state.SkipWithError("the vault was refused");
            return;
        }
        auto t3 = std::chrono::steady_clock::now();
        if (cold)
            ColdCache();
        auto t4 = std::chrono::steady_clock::now();
        // Takes the buffers out of l so that Unload does not free them. They are freed after t5,
        // which keeps their release out of the unload figure.
        void *vlt = l.vlt, *bin = l.bin;
        l.vlt = l.bin = nullptr;
        Unload(l);
        auto t5 = std::chrono::steady_clock::now();
        bFree(vlt);
        bFree(bin);
        copyNs += Ns(t0, t1);
        loadNs += Ns(t2, t3);
        unloadNs += Ns(t4, t5);
        // Reports load plus unload in seconds, as UseManualTime expects, hence the factor 1e-9.
        // The copy is left out and appears just in the counters.
        state.SetIterationTime((Ns(t2, t3) + Ns(t4, t5)) * 1e-9);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
    // Totals in nanoseconds are divided by the passes and by 1000 to give mean microseconds. The
    // ratios below need no such division, as the passes cancel out.
    state.counters["copy_us"] = copyNs / n / 1000;
    state.counters["load_us"] = loadNs / n / 1000;
    state.counters["unload_us"] = unloadNs / n / 1000;
    state.counters["load_per_copy"] = loadNs / copyNs;
    state.counters["unload_per_load"] = unloadNs / loadNs;
}
BENCHMARK(BM_RealisticVault)->ArgName("cold")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PlainCopy(benchmark::State &state) {
    // Sizes are chosen as in BM_VaultLoad, so equal arguments give equal bytes and the two can be
    // compared line by line.
    const int collections = state.range(0) > 0 ? static_cast<int>(state.range(0)) : CollectionsFor(1u << 20);
    VaultImages im = Images(collections);
    for (auto _ : state) {
        void *a = bMalloc(static_cast<int>(im.mVault.size()), bMemoryAlignmentFlags(16));
        void *b = bMalloc(static_cast<int>(im.mBin.size()), bMemoryAlignmentFlags(16));
        std::memcpy(a, im.mVault.data(), im.mVault.size());
        std::memcpy(b, im.mBin.data(), im.mBin.size());
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        // Allocation and freeing are both inside the timed loop, as in the hand-timed copies of
        // BM_VaultLoad.
        bFree(a);
        bFree(b);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (im.mVault.size() + im.mBin.size()));
}
BENCHMARK(BM_PlainCopy)->Arg(100)->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
