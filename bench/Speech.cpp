// The speech library's choice of a sentence and its samples for an event
// of 8 sentences of 4 phrases over banks of 200 samples, and a registry
// call that queues an event; the announcer's "SPEECH DATA" record saved and
// loaded, and a sample-cache lookup.
#include "Nokra/bMemory.hpp"
#include "QivXSound/Stream/SpeechManager.hpp"
#include "Misc/Startup.hpp"
#include "Speech/PersistantSpeechData.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "spch/source/library/cmn/spchi.hpp"
#include "tools/lib/RuriImageWriter.hpp"
#include "tools/lib/SpeechDataWriter.hpp"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

void *Alloc(int size) {
    return bMalloc(size, 0);
}
void Free(void *p) {
    bFree(p);
}

struct RuriAlloc : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

uint8_t *Arena(const std::vector<uint8_t> &bytes) {
    auto *b = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(16)));
    std::memcpy(b, bytes.data(), bytes.size());
    return b;
}

VoxBankInfo gTable[8];

void Setup() {
    static RuriAlloc ruriAlloc;
    Ruri::System::Shutdown();
    Ruri::System::SetAllocator(&ruriAlloc);
    Ruri::System::Init();
    const std::vector<uint8_t> iface = RuriImage::Build({"Speech", {"Busy"}, {}, {}, {}});
    Ruri::System::Subscribe(Arena(iface), static_cast<int>(iface.size()));
    SPCH_SetMemCallbacks(Alloc, Free);
    SPCH_Init(nullptr, 7, 4410);
    SpeechData::Database d;
    d.projectID = 1;
    d.datID = 1;
    SpeechData::Event e;
    e.id = 1;
    e.numParms = 3;
    e.name = "Busy";
    for (int s = 0; s < 8; ++s) {
        SpeechData::Sentence sen;
        sen.expWeight = static_cast<uint8_t>(1 + s);
        for (int p = 0; p < 4; ++p) {
            SpeechData::Phrase ph;
            ph.bankID = static_cast<uint16_t>(1 + p);
            ph.filters = {{0xFFFFFFFFu, 2, 255, 255}, {0xFFFFFFFFu, 3, 255, 255}};
            sen.phrases.push_back(ph);
        }
        e.sentences.push_back(sen);
    }
    d.events = {e};
    const std::vector<uint8_t> db = SpeechData::Build(d);
    SPCH_AddEventDB(Arena(db), static_cast<int>(db.size()), 0);
    SPCH_InitBankMem(8, gTable);
    for (uint16_t t = 1; t <= 4; ++t) {
        SpeechData::Bank b;
        b.type = t;
        b.numParms = 2;
        b.sampleRepeat = 8;
        b.bankBlocks = 200;
        for (int i = 0; i < 200; ++i)
            b.samples.push_back(
                {static_cast<uint16_t>(i), {static_cast<uint8_t>(i % 8), static_cast<uint8_t>(i % 5)}});
        const std::vector<uint8_t> bytes = SpeechData::BuildBank(b);
        SPCH_AddBank(Arena(bytes), static_cast<int>(bytes.size()));
    }
}

void Choose(benchmark::State &state) {
    Setup();
    const EventSpec spec = SPCH_MakeEventSpec(1, 1, 1);
    for (auto _ : state) {
        SPCH_AddEventV(spec, 3, 1u, 0xFFu, 0x1Fu);
        benchmark::DoNotOptimize(SPCH_Choose(0));
    }
}
BENCHMARK(Choose);

void RegistryCallQueues(benchmark::State &state) {
    Setup();
    auto *text = static_cast<char *>(bMalloc(8, 0));
    std::strcpy(text, "Busy");
    auto *id = static_cast<Ruri::InterfaceId *>(bMalloc(sizeof(Ruri::InterfaceId), 0));
    id->pString.set(text);
    id->systemCrc = Ruri::NameCrc("Speech");
    id->interfaceCrc = Ruri::NameCrc("Busy");
    auto *h = new (bMalloc(sizeof(Ruri::FunctionHandle), 0)) Ruri::FunctionHandle();
    h->Set(id);
    auto *params = static_cast<int32_t *>(bMalloc(16, 0));
    params[0] = 1;
    params[1] = 0xFF;
    params[2] = 0x1F;
    for (auto _ : state)
        benchmark::DoNotOptimize(Ruri::Function::Call(h, params));
    state.counters["pending"] = gSpch.pending.numPending[0];
}
BENCHMARK(RegistryCallQueues);

// The record with full lists, saved into a body and loaded back.
void SpeechDataSaveAndLoad(benchmark::State &state) {
    Speech::PersistantSpeechData data;
    for (int i = 0; i < 7; ++i) {
        data.hubNoOrgBodies.push_back(i + 1);
        data.hubCrrKingsDefeated.push_back(i + 2);
        data.hubSDInviteRepPointValue.push_back(i + 3);
        data.hubEliteInvtRepPointValue.push_back(i + 4);
    }
    alignas(16) static char buffer[1024];
    for (auto _ : state) {
        char *end = data.SaveToBuffer(buffer, buffer + sizeof(buffer), 0);
        data.LoadFromBuffer(buffer, end, 0);
        benchmark::DoNotOptimize(data.hubNoOrgBodies.size());
    }
}
BENCHMARK(SpeechDataSaveAndLoad);

// A request for a sample the cache holds (100 records in its 150 slots).
void SampleCacheLookup(benchmark::State &state) {
    Speech::Manager::mSampleIndex = Speech::SpchSampleMap{};
    Speech::Manager::MakePools();
    SPCHType_SampleRequestData req{};
    for (int i = 0; i < 100; ++i) {
        req.bankNum = i % 4;
        req.sampleOffset = 2048 * i;
        Speech::Manager::GetUncachedSample(nullptr, &req);
    }
    int i = 0;
    for (auto _ : state) {
        req.bankNum = i % 4;
        req.sampleOffset = 2048 * i;
        benchmark::DoNotOptimize(Speech::Manager::GetUncachedSample(nullptr, &req));
        i = (i + 1) % 100;
    }
    state.counters["records"] = Speech::Manager::mSampleIndex.count;
}
BENCHMARK(SampleCacheLookup);

// The manager's per-frame decision with 20 events in each of its four
// queues. Split-screen mode answers every start with -2 at once, so what is
// timed is the validation and the queues' moves, without the speech
// library's choice; the events come back to the requests (an interrupt
// that cannot start is tried first next frame) and are dealt out again to
// 20 in each queue before each frame.
void DeduceTwentyInEachQueue(benchmark::State &state) {
    IsSoundEnabled = IsSpeechEnabled = 1;
    Speech::Manager::Init(Speech::SPEECH_SPLITSCREEN_MODE);
    using Speech::Manager;
    for (int q = 0; q < Speech::MAX_SPCHEVT_TYPES; ++q)
        for (int i = 0; i < 20; ++i) {
            auto *ev = new Speech::ScheduledSpeechEvent(&Ruri::In_IdleId, &Ruri::gIn_IdleHandle);
            ev->priority = static_cast<uint8_t>(i);
            Manager::mEvents[q].items[Manager::mEvents[q].count++] = ev;
        }
    for (auto _ : state) {
        Manager::Deduce();
        state.PauseTiming();
        Speech::SchedSpchEvents &requests = Manager::mEvents[Speech::kRequests];
        for (int q : {Speech::kFiltered, Speech::kInterrupts})
            while (Manager::mEvents[q].count < 20 && requests.count > 20)
                Manager::mEvents[q].items[Manager::mEvents[q].count++] = requests.items[--requests.count];
        state.ResumeTiming();
    }
    state.counters["playback"] = Manager::GetNumQueued(Speech::kPlayback);
    state.counters["requests"] = Manager::GetNumQueued(Speech::kRequests);
    Manager::ClearPlayback();
    Manager::Destroy();
}
BENCHMARK(DeduceTwentyInEachQueue);

} // namespace
