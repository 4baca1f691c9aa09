// Attribute reads through a chain of parents, and the cost of loading a
// vault against a plain copy of the same bytes.
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/VaultWriter.hpp"

#include <benchmark/benchmark.h>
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

void BM_VaultLoad(benchmark::State &state) {
    VaultImages im = Images(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Loaded l = LoadBench(im);
        Unload(l);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (im.mVault.size() + im.mBin.size()));
}
BENCHMARK(BM_VaultLoad)->Arg(100)->Arg(1000);

void BM_PlainCopy(benchmark::State &state) {
    VaultImages im = Images(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_PlainCopy)->Arg(100)->Arg(1000);

} // namespace
