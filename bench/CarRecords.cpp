// A car's customisation record as the garage edits it, on the sample car:
// a part installed in a blueprint and read back (the part database's
// lookups both ways), and a vinyl layer moved up and down a full stack of
// twenty; beside them an option read through the data layer, as bench_DAL
// times it. Run from the build folder (the sample's sources are found from
// there).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "Database/DAL/DALOptions.hpp"
#include "Database/FEStats.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/VehicleDB.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bStringHash.hpp"
#include "SampleCars.hpp"
#include "SampleVaults.hpp"
#include "AttribSys/AttribAlloc.hpp"
#include "Misc/AttribAsset.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <string>
#include <vector>
#include "World/CarPartDatabase.hpp"
#include "World/CarSlotID.hpp"

namespace {

// The sample database registered as the game registers its "db" vault.
struct SampleDb {
    SampleDb() {
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(256 * 1024);
        AttribAlloc::Init();
        std::vector<uint8_t> pack;
        std::string error;
        if (!WriteVaultPack({BenchSample::SampleDatabase()}, pack, error)) {
            std::fprintf(stderr, "bench: the sample database does not build: %s\n", error.c_str());
            return;
        }
        void *copy = bMalloc(static_cast<int>(pack.size()), bMemoryAlignmentFlags(64));
        std::memcpy(copy, pack.data(), pack.size());
        gDatabaseVault = InitializeSingleAttributeVault(copy, static_cast<uint32_t>(pack.size()), "db",
                                                        &mData, 0, true, "sample database");
        bFree(copy);
    }
    void *mData = nullptr;
};

struct Sample {
    Sample() {
        mType = static_cast<int>(CarPartDB.GetCarType(bStringHash("kestrel")));
        const int slot = CarPartDB.GetSlotIndex(mType, CARSLOTID_EXHAUST);
        mHavePart = slot >= 0 && CarPartDB.GetPartByIndex(mPart, mType, static_cast<uint32_t>(slot), 0, 0,
                                                          CARSLOTID_EXHAUST);
        mRecord = std::make_unique<FECustomizationRecord>();
        mRecord->SetCarType(mType);
    }
    SampleDb mVaults;
    SampleCarInfo mCars;
    int mType = 0;
    DBCarPart mPart{};
    bool mHavePart = false;
    std::unique_ptr<FECustomizationRecord> mRecord;
};

Sample &Get() {
    static Sample s;
    return s;
}

void BM_InstallAPartAndReadItBack(benchmark::State &state) {
    Sample &s = Get();
    FECustomizationRecord &r = *s.mRecord;
    if (!s.mHavePart || !r.SetInstalledPart(CARSLOTID_EXHAUST, &s.mPart, BLUEPRINT2)) {
        state.SkipWithError("the sample car has no exhaust part to install");
        return;
    }
    DBCarPart back{};
    for (auto _ : state) {
        r.SetInstalledPart(CARSLOTID_EXHAUST, &s.mPart, BLUEPRINT2);
        r.GetInstalledPart(CARSLOTID_EXHAUST, BLUEPRINT2, back);
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_InstallAPartAndReadItBack);

void BM_MoveAVinylLayerUpAndDown(benchmark::State &state) {
    FECustomizationRecord &r = *Get().mRecord;
    VehicleCustomizations &b = r.mBluePrint[BLUEPRINT1];
    b.NumVinylLayers = 0;
    for (int i = 0; i < VehicleCustomizations::kNumLayers; ++i)
        b.InsertVinylLayer(i, nullptr);
    r.SetVinylMirror(BLUEPRINT1, 9, true, false);
    for (auto _ : state) {
        r.MoveVinylLayer(BLUEPRINT1, true, 9, false);
        r.MoveVinylLayer(BLUEPRINT1, false, 10, false);
        benchmark::DoNotOptimize(b.VinylMirrorBits);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_MoveAVinylLayerUpAndDown);

void BM_GetIntOptionThroughTheManager(benchmark::State &state) {
    static UserProfile *profile = [] {
        gTheDALManager.Init();
        FE::Stats::FEStats::CreateInstance();
        UserProfile::Init();
        return UserProfile::spUserProfiles[0];
    }();
    benchmark::DoNotOptimize(profile);
    int v = 0;
    for (auto _ : state) {
        gTheDALManager.GetInt(DAL_OPTIONS_JUMP_CAM_ON, v, -1, -1, -1);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetIntOptionThroughTheManager);

} // namespace
