// The gameplay runtime: finding objects by collection key in an instance
// table filled to its sizing, finding a connection among 64, and streaming
// a 1 MiB transient vault from a disc image (read, registration, objects,
// connections) beside reading the same bytes with bRead and registering
// them with AddVault; one message to a scripted activity; scanning the
// summaries of 2,000 races whose vault is not loaded; and a full gameplay
// save block written then read back (goal at most 2.5 times one MD5 of its
// 64 KiB, measured beside it: the block is digested once each way).
#include "AttribSys/AttribAlloc.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Misc/MD5.hpp"
#include "Generated/Messages/MNotifyRacePlacement.hpp"
#include "Generated/Messages/MNotifyTimer.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lua.hpp"
#include "Support/ScriptedHandlers.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchDisc.hpp"
#include "tools/lib/LZWriter.hpp"
#include "tools/lib/MemoryFileWriter.hpp"
#include "tools/lib/StartupDisc.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class EventAllocator : public EventSys::IAllocator {
public:
    void *Alloc(size_t size, const char *) override { return size ? std::malloc(size) : nullptr; }
    void Free(void *p, size_t, const char *) override { std::free(p); }
};

// The database with the gameplay class, the event runtime and the file system on a disc
// image holding `pack` (and its compressed copy), once.
struct World {
    std::string Dir;
    bool Ok = false;
    World() {
        AttribAlloc::Init();
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(64 * 1024);
        static EventAllocator events;
        EventSys::InitParameters p;
        p.allocator = &events;
        p.event_pool_sizes[0] = 65536;
        p.event_pool_sizes[1] = 16384;
        p.sequencer_limit = 416;
        p.allow_messages = true;
        p.disable_dictionary = true;
        EventSys::Init(&p);
        const std::vector<uint8_t> pack = StartupDisc::DatabasePack();
        void *copy = bMalloc(static_cast<int>(pack.size()), bMemoryAlignmentFlags(64));
        std::memcpy(copy, pack.data(), pack.size());
        static void *data = nullptr;
        gDatabaseVault = InitializeSingleAttributeVault(copy, static_cast<uint32_t>(pack.size()), "db", &data,
                                                        0, true, "db");
        bFree(copy);
        GManager::sMeasuringPoolSource = 0;
        GManager::sMeasuringPoolSize = 64u << 20;
        Ok = gDatabaseVault != nullptr;
    }
};

World &TheWorld() {
    static World w;
    return w;
}

// A core of `markers` markers, and a race activity connected to 64 of them.
std::string Markers(int markers) {
    std::string text;
    char line[256];
    for (int i = 0; i < markers; ++i) {
        std::snprintf(
            line, sizeof(line),
            "collection gameplay m%d parent marker\nTemplate 0\nTemplateBinding 5\nPosition %d 2 0.5\n", i,
            i);
        text += line;
    }
    text += "collection gameplay race parent activity\nTemplate 0\nTemplateBinding 1\nCheckpoint";
    for (int i = 0; i < 64; ++i)
        text += " m" + std::to_string(i);
    return text + "\n";
}

// A manager on a pack held in memory files, from start-up to gameplay.
struct Manager {
    void *Files = nullptr;
    // With `races`, the race database is built between the start-up phases.
    explicit Manager(const std::vector<uint8_t> &pack, bool races = false) {
        MemoryFileWriter w;
        w.AddFile("GLOBAL\\GAMEPLAY.BIN", pack);
        w.AddFile("GLOBAL\\GAMEPLAY.LZC", LZWriteRAWW(pack));
        const std::vector<uint8_t> image = w.Build();
        Files = bMalloc(static_cast<int>(image.size()), bMemoryAlignmentFlags(64));
        std::memcpy(Files, image.data(), image.size());
        AddMemoryFile(Files, static_cast<int>(image.size()), "bench files");
        GManager::Init(GameplayKeys::kVaultPackName);
        if (races)
            GRaceDatabase::Init();
        GManagerBase::InitializeVaultStreaming();
        GManager::Get()->BeginGameplay();
    }
    ~Manager() {
        GManager::Get()->EndGameplay();
        GRaceDatabase::Shutdown();
        delete GManagerBase::mObj;
        EventSys::ClearQueues(-1);
        RemoveMemoryFile(Files);
        bFree(Files);
    }
};

void BM_FindInstance(benchmark::State &state) {
    if (!TheWorld().Ok) {
        state.SkipWithError("no database");
        return;
    }
    StartupDisc::Files files;
    StartupDisc::AddGameplayPack(files, Markers(1500));
    Manager manager(files["GLOBAL/GAMEPLAY.BIN"]);
    GManager &m = *GManager::Get();
    std::vector<uint32_t> keys;
    for (int i = 0; i < 1500; ++i)
        keys.push_back(Attrib::StringToKey(("m" + std::to_string(i)).c_str()));
    // Shuffled, so that no two lookups in a row share a slot's line.
    uint32_t x = 1;
    for (size_t i = keys.size() - 1; i > 0; --i) {
        x = x * 1103515245u + 12345u;
        std::swap(keys[i], keys[(x >> 8) % (i + 1)]);
    }
    if (m.GetNumInstances() != m.mMaxObjects || !m.FindInstance(keys[0])) {
        state.SkipWithError("the table is not filled to its sizing");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.FindInstance(keys[i]));
        if (++i == keys.size())
            i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["objects"] = static_cast<double>(m.GetNumInstances());
    state.counters["slots"] = static_cast<double>(m.mInstanceHashTableSize);
    state.counters["worst_probe"] = static_cast<double>(m.mWorstHashCollision);
}
BENCHMARK(BM_FindInstance);

void BM_GetConnectedInstance(benchmark::State &state) {
    if (!TheWorld().Ok) {
        state.SkipWithError("no database");
        return;
    }
    StartupDisc::Files files;
    StartupDisc::AddGameplayPack(files, Markers(64));
    Manager manager(files["GLOBAL/GAMEPLAY.BIN"]);
    GRuntimeInstance *race = GManager::Get()->FindInstance(Attrib::StringToKey("race"));
    if (!race || race->GetConnectionCount() != 64) {
        state.SkipWithError("no race with 64 connections");
        return;
    }
    const uint32_t key = Attrib::StringToKey("Checkpoint");
    uint32_t order[64];
    for (uint32_t i = 0; i < 64; ++i)
        order[i] = (i * 37) % 64;
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(race->GetConnectedInstance(key, order[i]));
        i = (i + 1) & 63;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_GetConnectedInstance);

// A transient vault of about 1 MiB: markers with a reference each to the
// core, triggers and activities connected to them.
std::string BigVault(int groups) {
    std::string text = "vault big\nversion 1\ndatabase no\n";
    char line[640];
    for (int i = 0; i < groups; ++i) {
        std::snprintf(
            line, sizeof(line),
            "collection gameplay bm%d parent marker\nTemplateBinding 5\nName bm%d\n"
            "CollectionName big/markers/bm%d\nPosition %d 4 0.5\nRotation %d\nracestart core_marker\n"
            "collection gameplay bt%d parent trigger\nTemplateBinding 6\nName bt%d\n"
            "CollectionName big/triggers/bt%d\nPosition %d 8 0.5\nTargetActivity ba%d\n"
            "collection gameplay ba%d parent activity\nTemplateBinding 1\nChildren bt%d\n"
            "Checkpoint bm%d bt%d core_marker\n",
            i, i, i, i, i % 360, i, i, i, i, i, i, i, i, i);
        text += line;
    }
    return text;
}

struct StreamDisc {
    std::vector<uint8_t> Pack;
    std::unique_ptr<BenchSupport::DiscImage> Image;
    bool Ok = false;
    StreamDisc() {
        if (!TheWorld().Ok)
            return;
        StartupDisc::Files files;
        StartupDisc::AddGameplayPack(files, "collection gameplay core_marker parent marker\nTemplate 0\n"
                                            "TemplateBinding 5\n" +
                                                BigVault(1850));
        Pack = files["GLOBAL/GAMEPLAY.BIN"];
        Image = std::make_unique<BenchSupport::DiscImage>(
            "gameplay",
            BenchSupport::DiscImage::Files{{"GLOBAL/GAMEPLAY.BIN", Pack},
                                           {"GLOBAL/GAMEPLAY.LZC", files["GLOBAL/GAMEPLAY.LZC"]}});
        Ok = Image->Ok();
    }
};

StreamDisc &TheStreamDisc() {
    static StreamDisc d;
    return d;
}

// The manager on the disc's pack, with the big vault as a race's.
struct DiscManager {
    GVault *Big = nullptr;
    DiscManager() {
        GManager::Init(GameplayKeys::kVaultPackName);
        if (GManager *m = GManager::Get())
            if ((Big = m->FindVault("big")))
                Big->SetRaceFlag();
        GManagerBase::InitializeVaultStreaming();
        if (GManager::Get())
            GManager::Get()->BeginGameplay();
    }
    ~DiscManager() {
        if (GManager::Get())
            GManager::Get()->EndGameplay();
        delete GManagerBase::mObj;
        EventSys::ClearQueues(-1);
    }
};

void BM_StreamVaultFromDisc(benchmark::State &state) {
    StreamDisc &d = TheStreamDisc();
    if (!d.Ok) {
        state.SkipWithError("no disc image");
        return;
    }
    DiscManager manager;
    GManager &m = *GManager::Get();
    if (!manager.Big) {
        state.SkipWithError("no big vault");
        return;
    }
    for (auto _ : state) {
        if (!m.LoadVaultSync(manager.Big, true)) {
            state.SkipWithError("the vault did not load");
            return;
        }
        state.PauseTiming();
        m.UnloadSlot(2);
        state.ResumeTiming();
    }
    const double bytes = manager.Big->GetDataSize() + manager.Big->GetLoadDataSize();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["vault_bytes"] = bytes;
    state.counters["objects"] = static_cast<double>(manager.Big->GetObjectCount());
    state.counters["collections"] = static_cast<double>(manager.Big->GetCollectionCount());
}
BENCHMARK(BM_StreamVaultFromDisc)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same two parts read with bRead from the disc and the
// vault registered from memory with AddVault.
void BM_ReadAndAddVault(benchmark::State &state) {
    StreamDisc &d = TheStreamDisc();
    if (!d.Ok) {
        state.SkipWithError("no disc image");
        return;
    }
    DiscManager manager;
    if (!manager.Big) {
        state.SkipWithError("no big vault");
        return;
    }
    const GVault &big = *manager.Big;
    uint8_t *bin =
        static_cast<uint8_t *>(bMalloc(static_cast<int>(big.GetDataSize()), bMemoryAlignmentFlags(16)));
    uint8_t *vlt =
        static_cast<uint8_t *>(bMalloc(static_cast<int>(big.GetLoadDataSize()), bMemoryAlignmentFlags(16)));
    for (auto _ : state) {
        bFile *f = bOpen(GameplayKeys::kVaultPackName, BOPEN_MODE_READONLY);
        if (!f) {
            state.SkipWithError("open failed");
            break;
        }
        bSeek(f, static_cast<int>(big.GetDataOffset()), 0);
        bRead(f, bin, static_cast<int>(big.GetDataSize()));
        bSeek(f, static_cast<int>(big.GetLoadDataOffset()), 0);
        bRead(f, vlt, static_cast<int>(big.GetLoadDataSize()));
        bClose(f);
        AddDepFile("big.bin", bin, big.mBinBytes);
        Attrib::Vault *vault = AddVault("big.vlt", vlt, big.mVltBytes);
        state.PauseTiming();
        if (!vault) {
            state.SkipWithError("the vault was refused");
            break;
        }
        // Gone again as the manager takes a vault out.
        for (uint32_t k = GManager::Get()->mGameplayClass->GetFirstCollection(); k;) {
            const Attrib::Collection *c = GManager::Get()->mGameplayClass->GetCollection(k);
            k = GManager::Get()->mGameplayClass->GetNextCollection(k);
            if (Attrib::IsSourceVault(c, vault)) {
                Attrib::ReleaseCollection(c);
                Attrib::Database::sThis->CollectGarbage();
            }
        }
        vault->Deinitialize();
        Attrib::Database::sThis->CollectGarbage();
        vault->Release();
        RemoveDepFile("big.bin");
        RemoveVault("big.vlt");
        Attrib::Database::sThis->CollectGarbage();
        state.ResumeTiming();
    }
    bFree(bin);
    bFree(vlt);
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * (big.GetDataSize() + big.GetLoadDataSize())));
}
BENCHMARK(BM_ReadAndAddVault)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs `post` per iteration against one scripted activity "bencher" whose
// handler of `kind` stores message.<field> in vars.last, then flushes queue
// 0; `read` checks the value left there. The pool restores itself as it fills.
void RunScriptedActivity(benchmark::State &state, uint32_t kind, const char *field, const std::string &more,
                         const std::function<void(lua_State *)> &post,
                         const std::function<bool(lua_State *)> &read) {
    if (!TheWorld().Ok) {
        state.SkipWithError("no database");
        return;
    }
    luasm::Function body;
    body.numparams = 3;
    body.maxStack = 4;
    body.ABC(OP_GETTABLE, 3, 1, luasm::Function::RK(body.K(field)));
    body.ABC(OP_SETTABLE, 2, luasm::Function::RK(body.K("last")), 3);
    const luasm::Bytes chunk = ScriptedHandlers::Wrapped(Attrib::StringToKey("on_message"), body);
    const std::string objects =
        "collection gameplay bencher_t parent activity\n"
        "collection gameplay bencher parent bencher_t\nName bencher\nCollectionName activities/bencher\n"
        "Template 0\nTemplateBinding 1\n"
        "collection gameplay bencher_initial parent state\nName initial\nTemplate 0\nTemplateBinding 3\n"
        "templateref bencher_t\n" +
        ScriptedHandlers::HandlerWithChunk("on_message", "bencher_initial", "bencher", kind, chunk, more);
    StartupDisc::Files files;
    StartupDisc::AddGameplayPack(files, objects);
    {
        ScriptedHandlers::ScriptHost scripts;
        Manager manager(files["GLOBAL/GAMEPLAY.BIN"]);
        GActivity *bencher =
            dynamic_cast<GActivity *>(GManager::Get()->FindInstance(Attrib::StringToKey("bencher")));
        if (!bencher || chunk.empty()) {
            state.SkipWithError("no scripted activity");
            return;
        }
        bencher->Run();
        EventSys::Flush(0);
        lua_State *L = ScriptedHandlers::ScriptHost::State();
        const unsigned int resets = LuaRuntimeBase::mObj->GetResetCount();
        for (auto _ : state) {
            post(L);
            EventSys::Flush(0);
        }
        // The handler ran and left the field in the variables.
        bencher->PushActivityVars(L);
        lua_pushstring(L, "last");
        lua_rawget(L, -2);
        if (!read(L))
            state.SkipWithError("the handler did not read the message");
        lua_settop(L, 0);
        state.counters["restores"] = LuaRuntimeBase::mObj->GetResetCount() - resets;
        GManager::Get()->EndGameplay();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// One message to a scripted activity: posted on "Gameplay" by game code, the
// queue flushed, routed by the post office, one filter passed, the message
// table built and the handler called, which reads the message's name.
void BM_MessageToScriptedActivity(benchmark::State &state) {
    // Copies the name pointer's 8 bytes into its argument area; no query function.
    const std::string filter = "000008000000000001ADDE000000000000000000";
    const EventSys::Hash32 port("Gameplay");
    RunScriptedActivity(
        state, MNotifyTimer::_GetKind().Value, "Name", "FilterBlocks " + filter + "\nFilterModePassAll 1\n",
        [&](lua_State *) { MNotifyTimer("tick").Post(port); },
        [](lua_State *L) {
            return lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), "tick") == 0;
        });
}
BENCHMARK(BM_MessageToScriptedActivity);

// A script post of MNotifyRacePlacement by its global name, the queue flushed
// and the message delivered to the activity, whose handler reads Placing.
void BM_ScriptPostToScriptedActivity(benchmark::State &state) {
    RunScriptedActivity(
        state, MNotifyRacePlacement::_GetKind().Value, "Placing", "",
        [](lua_State *L) {
            lua_pushstring(L, "MNotifyRacePlacement");
            lua_gettable(L, LUA_GLOBALSINDEX);
            lua_pushstring(L, "Gameplay");
            lua_pushnil(L);
            lua_pushnil(L);
            lua_pushnumber(L, 2.0f);
            lua_call(L, 4, 0);
        },
        [](lua_State *L) { return lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == 2.0f; });
}
BENCHMARK(BM_ScriptPostToScriptedActivity);

} // namespace

namespace {

// 2,000 races of one bin in a streamed vault, of every variant and lap count.
std::vector<uint8_t> RacePack(int races) {
    std::string core =
        "collection gameplay race parent activity\nTemplate 1\n"
        "collection gameplay race_bin\nTemplate 1\n"
        "collection gameplay bin parent race_bin\nTemplate 0\ngameplayvault races_v\nChildren r0\n"
        "collection gameplay lay parent track_layout\nTemplate 0\nTrackLength 1250\n";
    std::string vault = "\nvault races_v\nversion 1\ndatabase no\n";
    char line[512];
    for (int i = 0; i < races; ++i) {
        std::snprintf(line, sizeof(line),
                      "collection gameplay r%d parent race\nTemplate 0\nEventID r%d\nVariant %d\nNumLaps %d\n"
                      "IsLoopingRace %d\nCashValue %d.5\nCopsInRace %d\nTrackLayout lay\n",
                      i, i, 1 + i % 10, 1 + i % 5, i % 2, 100 + i, i % 3 == 0);
        vault += line;
    }
    StartupDisc::Files files;
    StartupDisc::AddGameplayPack(files, core + vault);
    return files["GLOBAL/GAMEPLAY.BIN"];
}

// Type, laps, length, cash and flags of every race, answered by the
// summaries: no vault is loaded (the run fails if one is).
void BM_ScanRaceSummaries(benchmark::State &state) {
    if (!TheWorld().Ok) {
        state.SkipWithError("no database");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Manager m(RacePack(count), true);
    const GRaceDatabase &db = *GRaceDatabase::mObj;
    GVault *vault = GManager::Get()->FindVault("races_v");
    if (db.GetStaticRaceCount() != static_cast<unsigned int>(count) || !vault || vault->IsLoaded()) {
        state.SkipWithError("the races were not built as written");
        return;
    }
    float sum = 0.0f;
    for (auto _ : state) {
        for (unsigned int i = 0; i < db.GetStaticRaceCount(); ++i) {
            const GRaceParameters &r = *db.GetRaceParameters(i);
            sum += static_cast<float>(r.GetRaceType() + r.GetNumLaps()) + r.GetRaceLengthMeters() +
                   r.GetCashValue() + (r.GetIsLoopingRace() ? 1.0f : 0.0f) +
                   (r.GetCopsEnabled() ? 1.0f : 0.0f);
        }
        benchmark::DoNotOptimize(sum);
    }
    if (vault->IsLoaded())
        state.SkipWithError("a summary getter loaded the races' vault");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ScanRaceSummaries)->Arg(2000);

// A career's worth of state: object-state blocks filling most of their
// buffer, running timers, messages, race-day and tier records.
void BM_SaveBlockWriteThenRead(benchmark::State &state) {
    if (!TheWorld().Ok) {
        state.SkipWithError("no database");
        return;
    }
    StartupDisc::Files files;
    StartupDisc::AddGameplayPack(files, "");
    Manager manager(files["GLOBAL/GAMEPLAY.BIN"]);
    GManager &m = *GManager::Get();
    uint32_t stateBytes = 0;
    for (uint32_t key = 1; stateBytes + 520 <= m.mObjectStateBufferSize * 3 / 4; ++key) {
        auto *block = static_cast<uint8_t *>(m.AllocObjectStateBlock(key, 500, true));
        if (!block)
            break;
        std::memset(block, static_cast<int>(key), 500);
        stateBytes += 512;
    }
    m.SetTimer("heat", 3.0f);
    m.SetTimer("roadblock", 7.5f);
    const int sms[] = {4, 8, 15};
    m.LoadSMSInfo(sms, 3);
    GCareer::sHubData.assign(38, GCareerItemSaveInfo{7, 6, 1000});
    GCareer::sTierData.assign(12, GTierSaveInfo{9, 2, 1, 2, 3});
    std::vector<uint8_t> block(GManager::kSaveBlockSize);
    if (!m.SerializeGameplayData(block.data(), GManager::kSaveBlockSize) ||
        !m.DeserializeGameplayData(block.data(), GManager::kSaveBlockSize)) {
        state.SkipWithError("the block does not round-trip");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.SerializeGameplayData(block.data(), GManager::kSaveBlockSize));
        benchmark::DoNotOptimize(m.DeserializeGameplayData(block.data(), GManager::kSaveBlockSize));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * GManager::kSaveBlockSize);
    state.counters["state_bytes"] = static_cast<double>(stateBytes);
    GCareer::sHubData.clear();
    GCareer::sTierData.clear();
}
BENCHMARK(BM_SaveBlockWriteThenRead);

void BM_OneMD5Of64KiB(benchmark::State &state) {
    std::vector<uint8_t> block(GManager::kSaveBlockSize, 0x5A);
    for (auto _ : state) {
        MD5 md5;
        md5.Update(block.data(), static_cast<int>(block.size()));
        benchmark::DoNotOptimize(md5.GetRaw());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * GManager::kSaveBlockSize);
}
BENCHMARK(BM_OneMD5Of64KiB);

} // namespace
