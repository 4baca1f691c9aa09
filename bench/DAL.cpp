// The data access layer and the player records: an option read through the
// manager (goal at least 50 M a second) beside a direct read of its field;
// a profile body written and read back (goal at most 2.5 times one signature
// of its 10,240 bytes) and a full career body (at most 2.3 times one of
// 460,800);
// the car stable rebuilt over 370 cars (at most 3 times a walk reading one
// attribute of each collection).
#include <benchmark/benchmark.h>

#include <cstring>
#include <new>
#include <string>

#include "Database/DAL/DALOptions.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/DataLogic/UnlockSystem.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEStats.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Misc/DigitalSig.hpp"
#include "Nokra/bPrintf.hpp"
#include "Database/CarDatabaseSupport.hpp"

using namespace Qiv::Memcard;

namespace {

// Swallows the text it is handed, so that once Profile() has installed it as the print hook, setup
// messages do not mix with the benchmark's own report.
int Quiet(int, const char *) {
    return 1;
}

// The setup sits in the initialiser of a function-local static, so it runs on the first call and
// later calls return the same profile. Each benchmark that needs the singletons calls this before
// its timed loop, which lets any one of them run alone or in any order.
UserProfile &Profile() {
    static UserProfile *profile = [] {
        bSetUserPutStringFunction(Quiet);
        gTheDALManager.Init();
        FE::Stats::FEStats::CreateInstance();
        FEMarkerManager::Init();
        MemcardManager::Init();
        // Goes through spInstance, so it has to come after MemcardManager::Init().
        MemcardManager::spInstance->LoadOvurmcMessages(Localize::eLANGUAGE_ENGLISH);
        UserProfile::Init();
        FE::Career::FECareer::CreateInstance();
        UnlockSystem::Init();
        JyxMemcardInterface::RegisterSavables();
        return UserProfile::spUserProfiles[0];
    }();
    return *profile;
}

void BM_GetIntOptionThroughTheManager(benchmark::State &state) {
    Profile();
    int v = 0;
    for (auto _ : state) {
        gTheDALManager.GetInt(DAL_OPTIONS_JUMP_CAM_ON, v, -1, -1, -1);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetIntOptionThroughTheManager);

void BM_ReadTheFieldDirectly(benchmark::State &state) {
    UserProfile &p = Profile();
    for (auto _ : state) {
        // The pointer itself is volatile, so it is loaded again on each pass. With a plain pointer
        // the compiler could read the field once before the loop and time nothing.
        UserProfile *volatile profile = &p;
        int v = profile->mOptionsSettings.TheGameplaySettings.JumpCam ? 1 : 0;
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadTheFieldDirectly);

// An uninitialised buffer on a 16-byte boundary, owned for the length of one benchmark.
struct AlignedBody {
    explicit AlignedBody(unsigned int size)
        : mSize(size), mBytes(static_cast<char *>(::operator new(size, std::align_val_t(16)))) {}
    // Memory from the aligned operator new must go back through the aligned operator delete with
    // the same alignment; the plain form would be undefined behaviour.
    ~AlignedBody() { ::operator delete(mBytes, std::align_val_t(16)); }
    unsigned int mSize;
    char *mBytes;
};

// Each pass generates the body, checks it and loads it back into the same object, so the next pass
// starts from what this one restored. The buffer is allocated once, outside the timing.
void WriteAndRead(benchmark::State &state, MemcardSavableImpl &file) {
    AlignedBody body(file.GetSaveSize());
    for (auto _ : state) {
        file.GenerateSavableData(body.mBytes);
        if (file.CheckSavableLoadedData(body.mBytes) != DATA_OK)
            state.SkipWithError("the body does not check");
        file.LoadSavableData(body.mBytes, static_cast<int>(body.mSize));
    }
    // A pass counts its body once although it is both written and read, the same way Signature()
    // counts, so the two rates can be divided directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.mSize);
}

void Signature(benchmark::State &state, unsigned int size) {
    AlignedBody body(size);
    // The buffer arrives uninitialised, so it is filled before Calculate reads it; this also
    // touches its pages before timing starts.
    std::memset(body.mBytes, 0x5A, size);
    DigitalSig sig;
    for (auto _ : state) {
        sig.Calculate(reinterpret_cast<const unsigned char *>(body.mBytes), static_cast<int>(size));
        benchmark::DoNotOptimize(sig.mBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_ProfileBodyWrittenAndRead(benchmark::State &state) {
    Profile();
    // sInstance is read only after Profile() has run the setup that registers the savables.
    WriteAndRead(state, JyxMemcardInterface::sInstance->mProfile);
}
BENCHMARK(BM_ProfileBodyWrittenAndRead);

void BM_SignatureOfAProfileBody(benchmark::State &state) {
    Signature(state, MemcardProfile::kSaveSize);
}
BENCHMARK(BM_SignatureOfAProfileBody);

// A long career's body: 150 messages, 1,000 unlocks, 60 held markers.
void BM_CareerBodyWrittenAndRead(benchmark::State &state) {
    Profile();
    // The multiplier is odd, so in 32-bit arithmetic different ids give different products: 1
    // gives 2654435761 and 2 wraps to 1013904226.
    for (UPID id = 1; id <= UnlockSystem::kMaxUnlockables; ++id)
        UnlockSystem::sInstance->Unlock(id * 2654435761u);
    // Cycles through eight consecutive marker values; 60 is 7 * 8 + 4, so the first four are added
    // eight times and the others seven.
    for (int i = 0; i < 60; ++i)
        FEMarkerManager::sInstance->AddPlayerMarker(
            static_cast<FEMarkerManager::ePossibleMarker>(FEMarkerManager::MARKER_GET_OUT_OF_JAIL + i % 8), 0,
            0, FEMarkerManager::BASKET_GENERAL);
    WriteAndRead(state, JyxMemcardInterface::sInstance->mCareer);
    // Checked after the last load: had loading lost unlocks, the later passes would have timed a
    // smaller career.
    if (UnlockSystem::sInstance->GetUnlockableCount() != UnlockSystem::kMaxUnlockables)
        state.SkipWithError("the unlocks did not come back");
}
BENCHMARK(BM_CareerBodyWrittenAndRead);

void BM_SignatureOfACareerBody(benchmark::State &state) {
    Signature(state, MemcardCareer::kSaveSize);
}
BENCHMARK(BM_SignatureOfACareerBody);

// 119 stock cars and 250 presets over them: with the debug car, 370 records.
const std::string &ManyCars() {
    // Built once and shared, so the rebuild and its floor run over identical data.
    static const std::string text = [] {
        std::string t;
        std::string list = "collection car_list 0xCDCA884C\nStockCars";
        for (int i = 0; i < 119; ++i) {
            const std::string name = "car" + std::to_string(i);
            t += CarDatabase::Car(name, i % 3);
            list += " pvehicle " + name;
        }
        t += CarDatabase::Preset("COBALTFPBLUE", "car0", 2);
        // Preset 119 wraps round to car0. The text ends with 119 cars and 251 presets, counting
        // the one above, which makes the 370.
        for (int i = 0; i < 250; ++i)
            t += CarDatabase::Preset("preset" + std::to_string(i), "car" + std::to_string(i % 119), i % 2);
        return t + list + "\n";
    }();
    return text;
}

void BM_StableDefaultOn370Cars(benchmark::State &state) {
    Profile();
    CarDatabase::Loaded db(ManyCars());
    auto *stable = new FEPlayerCarDB();
    // Default() has not been called yet, so this counts what the constructor took from the loaded
    // database.
    if (stable->GetNumCars(0xFFFFFFFF) != 370)
        state.SkipWithError("the stable does not hold 370 cars");
    for (auto _ : state) {
        stable->Default();
        benchmark::DoNotOptimize(stable->CarTable[0].Handle);
    }
    // Freed by hand while db, which is destroyed at the end of the scope, is still loaded.
    delete stable;
}
BENCHMARK(BM_StableDefaultOn370Cars);

// The floor: every collection of the classes the rebuild reads, one
// attribute each.
void BM_WalkReadingOneAttributePerCollection(benchmark::State &state) {
    Profile();
    CarDatabase::Loaded db(ManyCars());
    const Attrib::Key classes[] = {Attrib::Gen::presetride::ClassKey(), Attrib::Gen::pvehicle::ClassKey(),
                                   Attrib::StringToKey("frontend"), Attrib::StringToKey("car")};
    for (auto _ : state) {
        int sum = 0;
        for (Attrib::Key ck : classes) {
            const Attrib::Class *cls = Attrib::Database::Get().GetClass(ck);
            // A key of 0 ends the walk.
            for (Attrib::Key k = cls->GetFirstCollection(); k; k = cls->GetNextCollection(k)) {
                // An instance is built and destroyed for each collection, so that cost is part of
                // the floor.
                Attrib::Instance instance(cls->GetCollection(k), 0);
                sum += instance.Get(cls->GetFirstDefinition()).GetLength();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WalkReadingOneAttributePerCollection);

} // namespace
