// Speech event databases and bank headers of arbitrary bytes: the first
// byte picks the reader. A database that binds is walked through every
// event lookup and the registry calls of its bindings; a bank header that
// is taken has every sample sized, judged and queued.
#include "Nokra/bMemory.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "spch/source/library/cmn/spchi.hpp"
#include "tools/lib/SpeechDataWriter.hpp"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

#define Expect(ok) TwFuzzCheckAt((ok), "speech_data", __LINE__)

void *Alloc(int size) {
    return bMalloc(size, 0);
}
void Free(void *p) {
    bFree(p);
}

// The longer Alloc drops its last two arguments and calls the shorter one, so every block comes
// from bMalloc and suits the single bFree in Free.
struct RuriAlloc : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

// Builds three events, A to C, of which only id 1 carries flags (8 | 16 = 24). Each has two
// sentences of two phrases, and the phrases' bankID 4 is the type SeedBank gives its bank, which
// Database later adds for playing.
std::vector<uint8_t> SeedDatabase() {
    SpeechData::Database d;
    d.projectID = 1;
    d.datID = 2;
    d.numGlobalMatchParms = 2;
    for (uint16_t id = 0; id < 3; ++id) {
        SpeechData::Event e;
        e.id = id;
        e.numParms = 2;
        e.flags = id == 1 ? 8 | 16 : 0;
        e.follow = {2};
        e.rules = {{0, 1, 0}};
        e.rowContexts = {1};
        e.name.assign(1, static_cast<char>('A' + id));
        SpeechData::Sentence s;
        s.contexts = {3};
        s.numMatchParms = 1;
        SpeechData::Phrase p;
        p.bankID = 4;
        p.filters = {{0xFF, 1, 255, 255}, {0xFF, 254, 255, 0x80}};
        s.phrases = {p, p};
        e.sentences = {s, s};
        d.events.push_back(e);
    }
    return SpeechData::Build(d);
}

std::vector<uint8_t> SeedBank() {
    SpeechData::Bank b;
    b.type = 4;
    b.numParms = 2;
    b.cycles = true;
    b.cycleLength = 2;
    b.sampleRepeat = 3;
    b.bankBlocks = 30;
    b.numSubBanks = 2;
    for (uint16_t i = 0; i < 6; ++i)
        b.samples.push_back({static_cast<uint16_t>(i * 4), {static_cast<uint8_t>(i), 1}});
    b.templateBits.assign(12, true);
    return SpeechData::BuildBank(b);
}

// The static initialiser runs this once per process. The allocator is set before Ruri starts, and
// is static because it has to outlive this function.
void Start() {
    static bool started = [] {
        static RuriAlloc alloc;
        Ruri::System::SetAllocator(&alloc);
        Ruri::System::Init();
        SPCH_SetMemCallbacks(Alloc, Free);
        return true;
    }();
    (void)started;
}

// Byte 11 is read before the image is bound, so subscribes tells what the input held and not what
// binding may have written there. An image of 11 bytes or fewer has no such byte and counts as not
// subscribing.
void Database(uint8_t *image, int size) {
    // Handles of an image that came resolved were never set by the library.
    const bool subscribes = size > 11 && image[11] == 0;
    if (!SPCH_AddEventDB(image, size, 0))
        return;
    const auto *d = reinterpret_cast<const VoxData *>(image);
    for (int e = 0; e < d->numEvents; ++e) {
        // Event table entries count 4-byte words: an entry of 5 means byte 20. The 12 bytes from
        // there must lie in the image before ev->ID is read.
        const uint32_t at = 4u * iSPCH_EventTable(d)[e];
        Expect(at + 12 <= static_cast<uint32_t>(size));
        const auto *ev = reinterpret_cast<const VoxEvent *>(image + at);
        // The event found is tested only for lying in the image and is not compared with ev, so
        // two events that share an ID both pass.
        const VoxEvent *found = iSPCH_FindEvent(SPCH_MakeEventSpec(d->projectID, d->datID, ev->ID));
        Expect(found != nullptr);
        Expect(reinterpret_cast<const uint8_t *>(found) >= image &&
               reinterpret_cast<const uint8_t *>(found) + 12 <= image + size);
    }
    int n = 0;
    const uint8_t *gm = iSPCH_GlobalMatchParms(SPCH_MakeEventSpec(d->projectID, d->datID, 0), &n);
    for (int i = 0; i < n; ++i)
        Expect(gm[i] == 0xFF);
    // An offset of 0 means there are no records. Otherwise the offset is in bytes and leads to one
    // record per event, whose handle is called with the same four parameters.
    if (d->ruriOffset && subscribes) {
        auto *recs = reinterpret_cast<RURI_Data *>(image + d->ruriOffset);
        uint32_t params[4] = {1, 2, 3, 4};
        for (int e = 0; e < d->numEvents; ++e)
            Ruri::Function::Call(&recs[e].handle, params);
    }
    // Choose and play what was queued against the seed's bank.
    static std::vector<uint8_t> bank = SeedBank();
    static VoxBankInfo table[2];
    SPCH_InitBankMem(2, table);
    // The library gets a fresh copy of the bank for each input, so anything it writes to the
    // header cannot carry over to the next one.
    auto *header = static_cast<uint8_t *>(bMalloc(static_cast<int>(bank.size()), bMemoryAlignmentFlags(16)));
    std::memcpy(header, bank.data(), bank.size());
    SPCH_AddBank(header, static_cast<int>(bank.size()));
    for (int e = 0; e < d->numEvents; ++e) {
        const auto *ev = reinterpret_cast<const VoxEvent *>(image + 4u * iSPCH_EventTable(d)[e]);
        SPCH_AddEventV(SPCH_MakeEventSpec(d->projectID, d->datID, ev->ID), 3, 0xFFu, 0xFFu, 1u);
    }
    // Playing stops at the first result that is not above 0, and after 20 rounds at the latest, so
    // no database can keep the loop going.
    for (int i = 0; i < 20 && SPCH_Play(0) > 0; ++i) {
    }
    // The library starts over while the header still exists; freeing it first would leave the
    // added bank pointing at freed memory.
    SPCH_Init(nullptr, 0, 4410);
    bFree(header);
}

void Bank(uint8_t *header, int size) {
    static VoxBankInfo table[2];
    SPCH_InitBankMem(2, table);
    if (SPCH_AddBank(header, size) < 0)
        return;
    const auto *h = reinterpret_cast<const VOXBANKHDR *>(header);
    // The loop runs one past the last sample: with 6 samples, index 6 must get no size and null
    // parameters, while the other calls must merely cope with it.
    for (int i = 0; i <= h->numSamples; ++i) {
        int32_t off = 0, bytes = 0;
        const bool ok = iSPCH_SampleSize(0, i, 0xFFFFFFFFu, &off, &bytes);
        Expect(ok == (i < h->numSamples));
        Expect(!ok || bytes >= 0);
        iSPCH_SampleExists(0, i, 0);
        iSPCH_SampleExists(0, i, 0xFFFFFFFFu);
        // The age is checked before iSPCH_RepeatAdd puts this sample in, so later samples are
        // judged against a history that earlier ones have filled.
        Expect(iSPCH_RepeatAge(0, i) <= h->sampleRepeat);
        iSPCH_RepeatAdd(0, i);
        iSPCH_ClearCycleBit(0, i);
        Expect((iSPCH_SampleParms(0, i) != nullptr) == (i < h->numSamples));
    }
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<uint8_t> seed = kind == 0 ? SeedDatabase() : SeedBank();
        // The leading byte is the selector the target reads: 0 sends the rest to Database and 1 to
        // Bank.
        seed.insert(seed.begin(), static_cast<uint8_t>(kind));
        add(seed.data(), seed.size());
    }
    TwAddKeptInputs("speech_data", add);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Start();
    if (size < 1 || size > (1u << 20))
        return 0;
    // Bit 0 of the first byte picks the reader and the upper seven bits, 0 to 127, go to
    // SPCH_Init. A byte of 7 means a bank header with the value 3.
    SPCH_Init(nullptr, data[0] >> 1, 4410);
    const int n = static_cast<int>(size - 1);
    auto *copy = static_cast<uint8_t *>(bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(16)));
    if (n > 0)
        std::memcpy(copy, data + 1, static_cast<size_t>(n));
    if (data[0] & 1)
        Bank(copy, n);
    else
        Database(copy, n);
    // The registry keeps the image's clients: take them away with a fresh start.
    SPCH_Init(nullptr, 0, 4410);
    // The registry is shut down and started again before the copy is freed, since its clients lie
    // in that image.
    Ruri::System::Shutdown();
    // This is a different object from the one in Start, but neither holds state, so both serve the
    // same memory.
    static RuriAlloc alloc;
    Ruri::System::SetAllocator(&alloc);
    Ruri::System::Init();
    bFree(copy);
    return 0;
}
