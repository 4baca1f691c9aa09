// The speech library: lifecycle, random numbers, database binding and the
// bank table.

#include "Nokra/bMemory.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "spch/source/library/cmn/spchi.hpp"
#include "tools/lib/RuriImageWriter.hpp"
#include "tools/lib/SpeechDataWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Shared with the allocator callbacks, which are plain functions and cannot reach the fixture.
// SetUp sets them back, so a test sees its own allocations.
int gAllocs = 0, gFrees = 0, gLastAllocSize = 0;
bool gFailAlloc = false;
// While gFailAlloc is set it returns null before touching the counters, so gLastAllocSize still
// holds the size of the last allocation that was attempted for real.
void *Alloc(int size) {
    if (gFailAlloc)
        return nullptr;
    ++gAllocs;
    gLastAllocSize = size;
    return bMalloc(size, 0);
}
void Free(void *p) {
    ++gFrees;
    bFree(p);
}
int Reparm(int, uint32_t *) {
    return 0;
}
uint32_t gTick = 0;
uint32_t Tick() {
    return gTick;
}

// Lends Ruri the game's heap. The longer overload drops its last two arguments and goes through
// the first, so both kinds of block can be released by the one Free.
struct RuriAlloc : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

// Starts the speech library and the Ruri system afresh for each test and owns the memory the tests
// hand them. The images, handles and parameter blocks go into mBlocks and live until TearDown,
// because the libraries work on them in place.
class Spch : public ::testing::Test {
protected:
    void SetUp() override {
        gAllocs = gFrees = gLastAllocSize = 0;
        gFailAlloc = false;
        // The callbacks must be set before SPCH_Init, which refuses to start without an allocator.
        SPCH_SetMemCallbacks(Alloc, Free);
        ASSERT_EQ(SPCH_Init(nullptr, 0, 4410), 1);
        // Shutting down first means the allocator is set and Init is run on a system that carries
        // nothing over from earlier.
        Ruri::System::Shutdown();
        ASSERT_EQ(Ruri::System::SetAllocator(&mRuriAlloc), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
    }
    void TearDown() override {
        // A test may have replaced the callbacks, so they are put back before the library is
        // started again. That start makes it forget its databases and banks, and the Ruri shutdown
        // follows. The blocks are freed last, when neither library has a use for them.
        SPCH_SetMemCallbacks(Alloc, Free);
        SPCH_Init(nullptr, 0, 0);
        Ruri::System::Shutdown();
        for (void *b : mBlocks)
            bFree(b);
    }
    // Copies an image into a 16-byte aligned block that the fixture owns. The library writes into
    // a bound image, so a test gets its own copy and the source vector stays as it was built.
    uint8_t *Arena(const std::vector<uint8_t> &bytes) {
        auto *b = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(16)));
        std::memcpy(b, bytes.data(), bytes.size());
        mBlocks.push_back(b);
        return b;
    }
    // Registers a "Speech" system with the given function names. Tests call it before Bind, so
    // that the names in a database have functions to attach to. A failed ASSERT here leaves this
    // helper but not the test that called it.
    void Interface(const std::vector<std::string> &functions) {
        const std::vector<uint8_t> image = RuriImage::Build({"Speech", functions, {}, {}, {}});
        ASSERT_EQ(Ruri::System::Subscribe(Arena(image), static_cast<int>(image.size())), 0);
    }
    // Returns what SPCH_AddEventDB does: 1 when bound, 0 when refused. The optional image receives
    // the address of the copy, through which a test can read the marks the library leaves in it.
    int Bind(const std::vector<uint8_t> &db, int channel, uint8_t **image = nullptr) {
        uint8_t *b = Arena(db);
        if (image)
            *image = b;
        return SPCH_AddEventDB(b, static_cast<int>(db.size()), channel);
    }
    // Calls a function of the "Speech" system as the game would: a handle is set from an id
    // holding the name and the two name checksums, then called with a block of words. The handle,
    // text, id and block are kept in mBlocks, so they outlive the call.
    int Call(const char *name, std::vector<int32_t> params) {
        auto *h = static_cast<Ruri::FunctionHandle *>(bMalloc(sizeof(Ruri::FunctionHandle), 0));
        new (h) Ruri::FunctionHandle();
        mBlocks.push_back(h);
        auto *text = static_cast<char *>(bMalloc(static_cast<int>(std::strlen(name)) + 1, 0));
        std::strcpy(text, name);
        mBlocks.push_back(text);
        auto *id = static_cast<Ruri::InterfaceId *>(bMalloc(sizeof(Ruri::InterfaceId), 0));
        mBlocks.push_back(id);
        id->pString.set(text);
        id->systemCrc = Ruri::NameCrc("Speech");
        id->interfaceCrc = Ruri::NameCrc(name);
        // A handle that cannot be set gives -100, which keeps that failure apart from the result
        // of the call itself.
        if (h->Set(id) != 0)
            return -100;
        // One spare word keeps the size above zero for an empty parameter list.
        auto *p = static_cast<int32_t *>(bMalloc(static_cast<int>(4 * params.size() + 4), 0));
        mBlocks.push_back(p);
        std::memcpy(p, params.data(), 4 * params.size());
        return Ruri::Function::Call(h, p);
    }
    RuriAlloc mRuriAlloc;
    std::vector<void *> mBlocks;
};

// The smallest database that still has every level: one event with id 7, one sentence, one phrase
// drawing on bank type 5, one filter left at its defaults. The three global match values give the
// binding test something to see reset. An empty name is used where the binding does not matter.
SpeechData::Database OneEventDb(uint8_t project, uint8_t dat, const char *name = "Hello",
                                int8_t numParms = 2) {
    SpeechData::Database d;
    d.projectID = project;
    d.datID = dat;
    d.numGlobalMatchParms = 3;
    SpeechData::Event e;
    e.id = 7;
    e.numParms = numParms;
    e.name = name;
    SpeechData::Sentence s;
    SpeechData::Phrase p;
    p.bankID = 5;
    p.filters.push_back({});
    s.phrases.push_back(p);
    e.sentences.push_back(s);
    d.events.push_back(e);
    return d;
}

TEST_F(Spch, LifecycleGuardsRatesAndTicks) {
    // A free callback alone is not enough. The game number 3 passed to the refused start must not
    // be stored.
    SPCH_SetMemCallbacks(nullptr, Free);
    EXPECT_EQ(SPCH_Init(nullptr, 3, 100), 0);
    EXPECT_EQ(SPCH_GetGameNumber(), 0u) << "a refused start-up leaves the state as it was";
    SPCH_SetMemCallbacks(Alloc, Free);

    // 22050 samples of 16 bits are 44100 bytes a second. XA takes 2/7 of that, 12600, and Quellar
    // a tenth, 4410. A type the library does not know, 9 here, counts as uncompressed.
    struct Rate {
        int rate, bits, type, expect;
    } rates[] = {{22050, 16, kSPCH_Compression_None, 44100},
                 {22050, 16, kSPCH_Compression_XA, 12600},
                 {22050, 16, kSPCH_Compression_Quellar, 4410},
                 {22050, 16, 9, 44100}};
    for (const Rate &r : rates)
        EXPECT_EQ(SPCH_GetSampleDataRate(r.rate, r.bits, r.type), r.expect) << r.type;

    // With no tick function the library answers 0 instead of calling through the null pointer.
    SPCH_GetExtVecs()->spchGetTick = nullptr;
    EXPECT_EQ(SPCHEXT_gettick(), 0u);
    gTick = 1234;
    SPCH_GetExtVecs()->spchGetTick = Tick;
    EXPECT_EQ(SPCHEXT_gettick(), 1234u);
    SPCH_GetExtVecs()->spchGetTick = nullptr;

    SPCH_InitReparmCallback(Reparm);
    EXPECT_EQ(SPCH_GetCallbacks()->reparm, Reparm);
    EXPECT_EQ(SPCH_Init(nullptr, 5, 4410), 1);
    EXPECT_EQ(SPCH_GetCallbacks()->reparm, nullptr) << "start-up clears the callbacks";

    // A second start-up forgets databases and banks.
    ASSERT_EQ(Bind(SpeechData::Build(OneEventDb(1, 2, "A")), 0), 1);
    std::vector<VoxBankInfo> table(4);
    SPCH_InitBankMem(4, table.data());
    // The bank and the database are added so that both lookups below have something to lose. The
    // first lookup is checked before the restart, or the null after it would prove nothing.
    SpeechData::Bank b;
    b.type = 5;
    b.samples = {{0, {}}};
    b.bankBlocks = 1;
    ASSERT_EQ(
        SPCH_AddBank(Arena(SpeechData::BuildBank(b)), static_cast<int>(SpeechData::BuildBank(b).size())), 0);
    EXPECT_NE(iSPCH_FindEvent(SPCH_MakeEventSpec(1, 2, 7)), nullptr);
    ASSERT_EQ(SPCH_Init(nullptr, 6, 4410), 1);
    EXPECT_EQ(iSPCH_FindEvent(SPCH_MakeEventSpec(1, 2, 7)), nullptr);
    EXPECT_EQ(iSPCH_FindBankByType(5, nullptr), -1);
    // Eight bytes for each table entry: 4 * 8 = 32.
    EXPECT_EQ(SPCH_GetBankPtrMemSize(4), 32);
}

// The generator and the draw, written again from their definition.
struct Reference {
    // The six words form one 192-bit number with x[5] lowest and x[0] highest. Step returns x[0].
    uint32_t x[6];
    // A ring of the last 32 values drawn with a handle. The constructor fills both halves with
    // 0xFFFF, which none of the small handles used here can match.
    struct {
        uint16_t v, h;
    } hist[32];
    // Index of the newest entry in hist. Older ones are found by walking backwards, wrapping at
    // 32.
    int recent = 0;
    explicit Reference(uint32_t g) {
        for (auto &e : hist)
            e = {0xFFFF, 0xFFFF};
        // The product adds the game number to itself shifted up 16 bits, cut to 32 bits. Game 0
        // gives 0, so the state starts as the six constants; game 1 gives 0x00010001; game
        // 0xFFFFFFFF gives 0xFFFEFFFF.
        const uint32_t s = g * 0x10001u;
        const uint32_t k[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
        for (int i = 0; i < 6; ++i)
            x[i] = s + k[i];
        // The remainder is taken signed, so the number of draws thrown away runs from 1 to 63.
        // Game 0 gives 32, game 1 gives 31, and game 0xFFFFFFFF, where s is -65537 and the
        // remainder -1, gives 33. An unsigned remainder would be 31 there and leave the sequences
        // out of step. Handle -1 keeps these draws out of the history.
        const int n = 32 - static_cast<int32_t>(s) % 32;
        for (int i = 0; i < n; ++i)
            Draw(10, -1);
    }
    // Each word becomes itself plus the new value of the word below it plus the carry, from x[4]
    // up to x[0]. Then the whole 192-bit number is raised by one.
    uint32_t Step() {
        uint64_t sum = static_cast<uint64_t>(x[5]) + x[4];
        x[4] = static_cast<uint32_t>(sum);
        for (int i = 3; i >= 1; --i) {
            // The right side still reads the previous sum, so its upper half is the carry out of
            // the word below. x[i + 1] has already been replaced by its new value.
            sum = static_cast<uint64_t>(x[i + 1]) + x[i] + (sum >> 32);
            x[i] = static_cast<uint32_t>(sum);
        }
        // The carry out of the top word is dropped.
        x[0] = static_cast<uint32_t>(x[1] + x[0] + (sum >> 32));
        // The increment begins at the lowest word and moves up only when a word wraps to zero, so
        // x[5] is usually the only one touched.
        for (int i = 5; i >= 0; --i)
            if (++x[i] != 0)
                break;
        return x[0];
    }
    // Draws a value below range. Without a handle the first candidate is returned and the history
    // is neither read nor written. With one, values this handle drew recently are avoided where
    // possible.
    uint32_t Draw(uint32_t range, int handle) {
        // Scales the upper 16 bits of a step to the range: 0x8000 with range 100 gives 50. The
        // 64-bit product matters for a range above 65536, where the largest result for 100000 is
        // 99998.
        auto cand = [&] { return static_cast<uint32_t>((uint64_t{Step() >> 16} * range) >> 16); };
        uint32_t c = cand();
        if (handle < 0)
            return c;
        // How many of the handle's latest draws count as recent: half the range, at most 10. Range
        // 100 looks back 10, range 3 looks back 1, and range 1 looks back 0, so its single value
        // is accepted at once.
        const uint32_t n = std::min<uint32_t>(range / 2, 10);
        // Returns how many draws of this handle came after the one that gave v, 0 for the newest,
        // or -1 when v is not among the last n. Entries of other handles are passed over without
        // counting.
        auto find = [&](uint32_t v) {
            uint32_t seen = 0;
            for (int k = 0; k < 32 && seen < n; ++k) {
                auto &e = hist[(recent - k + 32) % 32];
                if (e.h != handle)
                    continue;
                if (e.v == v)
                    return static_cast<int>(seen);
                ++seen;
            }
            return -1;
        };
        uint32_t best = c;
        int furthest = -1;
        // Up to 32 candidates are tried and the first that is not recent wins. If all are recent,
        // the one drawn longest ago is kept. Each try costs a generator step, so the number of
        // tries decides every later draw as well.
        for (int t = 0; t < 32; ++t) {
            if (t)
                c = cand();
            const int pos = find(c);
            if (pos < 0) {
                best = c;
                break;
            }
            if (pos > furthest)
                furthest = pos, best = c;
        }
        // The ring moves on only for draws with a handle, and the newest entry overwrites the
        // oldest.
        recent = (recent + 1) % 32;
        hist[recent] = {static_cast<uint16_t>(best), static_cast<uint16_t>(handle)};
        return best;
    }
};

TEST_F(Spch, RandomSequencesFollowTheGameNumber) {
    iSPCH_Zorvseedrandom(0);
    EXPECT_EQ(gSpch.random.x[0], 0xF22D0E56u);
    EXPECT_EQ(gSpch.random.x[5], 0x6FDF3B64u);
    // The carry of the first step, worked by hand: x5 + x4 wraps.
    const uint32_t x4 = 0x6FDF3B64u + 0x9E353F7Du;
    // 0x6FDF3B64 + 0x9E353F7D is 0x10E147AE1, so x4 keeps 0x0E147AE1 and a carry of 1 goes into
    // x[3]. The closing increment reaches x[5] alone, as that word does not wrap.
    iSPCH_Zorvrandom();
    EXPECT_EQ(gSpch.random.x[4], x4);
    EXPECT_EQ(gSpch.random.x[3], x4 + 0x0702C49Cu + 1u);
    EXPECT_EQ(gSpch.random.x[5], 0x6FDF3B65u);

    // These games throw away 32, 31, 25 and 33 draws at the start, the last through the negative
    // remainder.
    for (uint32_t g : {0u, 1u, 7u, 0xFFFFFFFFu}) {
        ASSERT_EQ(SPCH_Init(nullptr, g, 4410), 1);
        Reference ref(g);
        // The ranges hit the history lengths 10, 1 and 0 as well as ranges at and past 16 bits.
        // Handles are shared between ranges, so a value drawn for one range can count as recent in
        // another.
        const uint32_t ranges[] = {100, 3, 1, 2, 255, 65536, 100000};
        for (int i = 0; i < 300; ++i) {
            const uint32_t range = ranges[i % 7];
            const int handle = i % 3 == 0 ? -1 : i % 5;
            // Both sides run in lockstep. A single extra or missing step would upset the draws
            // that follow, so this stops at the first difference.
            ASSERT_EQ(iSPCH_Random(range, handle), ref.Draw(range, handle)) << "game " << g << " draw " << i;
        }
    }
}

TEST_F(Spch, DrawsWithHistoryAndLargeRanges) {
    ASSERT_EQ(SPCH_Init(nullptr, 3, 4410), 1);
    // A range of 1 has no history to avoid. Forty draws go past the 32 entries of the ring, and
    // the answer must still be 0.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(iSPCH_Random(1, 4), 0u);
    // Range 2 with a handle: the value just drawn is avoided.
    uint32_t last = iSPCH_Random(2, 9);
    int repeats = 0;
    // Half of range 2 is 1, so just the previous value is recent, and a new candidate is tried
    // until the other value comes up or the 32 tries are spent.
    for (int i = 0; i < 200; ++i) {
        const uint32_t v = iSPCH_Random(2, 9);
        repeats += v == last;
        last = v;
    }
    EXPECT_EQ(repeats, 0);
    // Ranges past 65536 reach their whole span.
    uint32_t top = 0;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t v = iSPCH_Random(100000, -1);
        EXPECT_LT(v, 100000u);
        top = std::max(top, v);
    }
    EXPECT_GT(top, 65535u);
    // The same game number gives the same draws.
    ASSERT_EQ(SPCH_Init(nullptr, 11, 4410), 1);
    std::vector<uint32_t> a, b;
    // Draws with and without a handle alternate, so the restart has to bring back the history as
    // well as the generator.
    for (int i = 0; i < 20; ++i)
        a.push_back(iSPCH_Random(1000, i % 2 ? 1 : -1));
    ASSERT_EQ(SPCH_Init(nullptr, 11, 4410), 1);
    for (int i = 0; i < 20; ++i)
        b.push_back(iSPCH_Random(1000, i % 2 ? 1 : -1));
    EXPECT_EQ(a, b);
}

TEST_F(Spch, DatabasesBindByRevisionIdsAndSlots) {
    Interface({"Hello", "Old"});
    // The wrong revision is refused and its functions get no client.
    SpeechData::Database old = OneEventDb(1, 1, "Old");
    old.revision = 0x1403;
    uint8_t *oldImage = nullptr;
    EXPECT_EQ(Bind(SpeechData::Build(old), 0, &oldImage), 0);
    // The refused image is not marked as resolved, and the call below finds nobody listening.
    EXPECT_EQ(reinterpret_cast<VoxData *>(oldImage)->ruriResolved, 0);
    EXPECT_EQ(Call("Old", {3, 4}), Ruri::ERROR_NOCLIENTS);

    uint8_t *image = nullptr;
    ASSERT_EQ(Bind(SpeechData::Build(OneEventDb(1, 2)), 3, &image), 1);
    auto *d = reinterpret_cast<VoxData *>(image);
    EXPECT_EQ(d->ruriResolved, 1);
    EXPECT_EQ(iSPCH_ChannelOfSpec(SPCH_MakeEventSpec(1, 2, 7)), 3);
    int n = 0;
    // The database holds no event 0, so the project and database ids alone lead to the match
    // values. 0xFF is what binding leaves in them.
    uint8_t *gm = iSPCH_GlobalMatchParms(SPCH_MakeEventSpec(1, 2, 0), &n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(gm[0], 0xFF);
    // A call reaches the library's client, which queues a block of
    // numParms + 1 words on the database's channel.
    EXPECT_EQ(Call("Hello", {3, 4}), 0);
    // Two parameters and the leading event word make 3 words of 4 bytes.
    EXPECT_EQ(gLastAllocSize, 12);
    ASSERT_EQ(gSpch.pending.numPending[3], 1);
    const VoxEventItem &item = gSpch.pending.items[gSpch.pending.lastAddedEvent[3]];
    ASSERT_NE(item.memParms, nullptr);
    // Word 0 is the event the function was bound to. The caller's parameters follow from word 1 in
    // their own order.
    EXPECT_EQ(item.memParms[0], SPCH_MakeEventSpec(1, 2, 7));
    EXPECT_EQ(item.memParms[1], 3u);
    EXPECT_EQ(item.memParms[2], 4u);

    // The same ids again: refused, nothing reset.
    gm[0] = 4;
    // The 4 written above is a marker. Had the refused database reset channel 3, it would have
    // gone back to 0xFF.
    EXPECT_EQ(Bind(SpeechData::Build(OneEventDb(1, 2, "Hello")), 3), 0);
    EXPECT_EQ(gm[0], 4);
    // Fill the slots; the ninth is refused but resets its channel.
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(Bind(SpeechData::Build(OneEventDb(2, static_cast<uint8_t>(i), "")), 5), 1) << i;
    EXPECT_EQ(Bind(SpeechData::Build(OneEventDb(3, 0, "")), 3), 0);
    EXPECT_EQ(gm[0], 0xFF);
    EXPECT_EQ(Bind(SpeechData::Build(OneEventDb(3, 1, "")), 9), 0);
    uint8_t p = 0, dat = 0;
    // The ids are read from the image's address, so the first database must still be the one bound
    // there.
    SPCH_GetEventDatInfo(image, &p, &dat);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(dat, 2);
}

TEST_F(Spch, DuplicateEventIdsAndImagesWithoutBindings) {
    SpeechData::Database d = OneEventDb(4, 4);
    d.bindings = false;
    SpeechData::Event second = d.events[0];
    // The priority is the one difference between the two events, and it tells which of them the
    // lookup returned.
    second.priority = 9;
    d.events.push_back(second);
    uint8_t *image = nullptr;
    ASSERT_EQ(Bind(SpeechData::Build(d), 0, &image), 1);
    EXPECT_EQ(reinterpret_cast<VoxData *>(image)->ruriOffset, 0);
    EXPECT_EQ(reinterpret_cast<VoxData *>(image)->ruriResolved, 0);
    const VoxEvent *e = iSPCH_FindEvent(SPCH_MakeEventSpec(4, 4, 7));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->priority, 0) << "only the first of two equal ids is found";
}

TEST_F(Spch, DamagedDatabasesAreRefused) {
    Interface({"Hello"});
    SpeechData::Database base = OneEventDb(1, 2);
    // The follow list is there so the damage to its count has something to break.
    base.events[0].flags = 8 | 16;
    base.events[0].follow = {1, 2};
    const std::vector<uint8_t> good = SpeechData::Build(base);
    // The undamaged image must pass first, or the refusals below could have a cause common to them
    // all.
    ASSERT_EQ(SPCH_CheckEventDB(Arena(good), static_cast<int>(good.size()), nullptr, 0), 1);
    // The event's position is stored as a low and a high byte counted in 4-byte units from the
    // start of the image, so bytes 10 and 0 would mean byte 40. The sentence's position is counted
    // the same way, but from the event. The binding position is already in bytes.
    const uint32_t ev = 4u * (good[24] | good[25] << 8);
    const uint32_t sen = ev + 4u * (good[ev + 12] | good[ev + 13] << 8);
    const uint32_t ruri = good[4] | good[5] << 8;
    // A name for the failure message and an edit of the image's bytes. The edits capture the
    // positions worked out above, which hold because every edit starts from the same good image.
    struct Damage {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> apply;
    } damages[] = {
        {"short", [](std::vector<uint8_t> &b) { b.resize(20); }},
        {"truncated", [](std::vector<uint8_t> &b) { b.resize(b.size() - 40); }},
        {"event count", [](std::vector<uint8_t> &b) { b[16] = 200; }},
        {"event offset", [](std::vector<uint8_t> &b) { b[24] = 0xF0, b[25] = 0xFF; }},
        {"negative parms", [ev](std::vector<uint8_t> &b) { b[ev + 11] = 0xFF; }},
        {"rule count", [ev](std::vector<uint8_t> &b) { b[ev + 7] = 250; }},
        {"sentence offset", [ev](std::vector<uint8_t> &b) { b[ev + 12] = 0xFF, b[ev + 13] = 0x7F; }},
        {"phrase count", [sen](std::vector<uint8_t> &b) { b[sen + 2] = 0xFC; }},
        {"phrase offset", [sen](std::vector<uint8_t> &b) { b[sen + 8] = 0xFF; }},
        {"filters", [sen](std::vector<uint8_t> &b) { b[sen + 4u * b[sen + 8] + 4] = 120; }},
        {"follow count",
         [ev](std::vector<uint8_t> &b) {
             b[ev + 6] = 0;
             b[ev + 8] = 0xF0;
         }},
        {"binding offset", [](std::vector<uint8_t> &b) { b[6] = 0x10; }},
        {"bindings over a record",
         [ev](std::vector<uint8_t> &b) {
             // Writes the event's own byte position as the binding position, so the two records
             // would share memory.
             b[4] = static_cast<uint8_t>(ev), b[5] = static_cast<uint8_t>(ev >> 8);
         }},
        {"event over the header", [](std::vector<uint8_t> &b) { b[24] = 2, b[25] = 0; }},
        {"name offset", [ruri](std::vector<uint8_t> &b) { b[ruri + 1] = 0x40; }},
        {"unterminated name",
         [](std::vector<uint8_t> &b) {
             // Fills the last six bytes, so no zero is left there to end the last name inside the
             // image.
             b.back() = 'x', b[b.size() - 2] = 'x', b[b.size() - 3] = 'x', b[b.size() - 4] = 'x',
             b[b.size() - 5] = 'x', b[b.size() - 6] = 'x';
         }},
    };
    for (const Damage &d : damages) {
        // A fresh copy each time keeps one damage from hiding another.
        std::vector<uint8_t> bad = good;
        d.apply(bad);
        uint8_t *image = Arena(bad);
        // Taken from the arena before the library sees it. A refused image must not be half bound,
        // so it is compared byte for byte after both calls.
        const std::vector<uint8_t> before(image, image + bad.size());
        char problem[128];
        EXPECT_EQ(SPCH_CheckEventDB(image, static_cast<int>(bad.size()), problem, sizeof(problem)), 0)
            << d.what;
        EXPECT_NE(problem[0], 0) << d.what;
        EXPECT_EQ(SPCH_AddEventDB(image, static_cast<int>(bad.size()), 0), 0) << d.what;
        EXPECT_EQ(std::vector<uint8_t>(image, image + bad.size()), before) << d.what << ": left as it was";
    }
    // None of the refused databases left a client behind for the function they name.
    EXPECT_EQ(Call("Hello", {1, 2}), Ruri::ERROR_NOCLIENTS);
}

TEST_F(Spch, RegistryClientCopiesNoMoreThanTheStructure) {
    Interface({"Wide"});
    // The event declares nine parameters while the call passes four, so the two sizes differ.
    ASSERT_EQ(Bind(SpeechData::Build(OneEventDb(6, 6, "Wide", 9)), 0), 1);
    EXPECT_EQ(Call("Wide", {1, 2, 3, 4}), 0);
    // The block is sized by the event, (9 + 1) * 4 = 40 bytes. The words the caller did not supply
    // read as zero.
    EXPECT_EQ(gLastAllocSize, 40);
    const VoxEventItem &item = gSpch.pending.items[gSpch.pending.lastAddedEvent[0]];
    ASSERT_NE(item.memParms, nullptr);
    // Skips word 0, which holds the event, and takes the nine parameter words.
    const std::vector<uint32_t> words(item.memParms + 1, item.memParms + 10);
    EXPECT_EQ(words, (std::vector<uint32_t>{1, 2, 3, 4, 0, 0, 0, 0, 0}));
    // The caller is still told 0, so the loss of an event is not an error for the game.
    gFailAlloc = true;
    EXPECT_EQ(Call("Wide", {1, 2, 3, 4}), 0) << "a failed allocation drops the call";
    gFailAlloc = false;
}

// Ten samples, one block apart in a bank of ten blocks, so each is one block long. The cycle
// length sets how many groups the library splits them into.
std::vector<uint8_t> TenSamples(uint8_t cycleLength) {
    SpeechData::Bank b;
    b.type = 1;
    b.cycles = true;
    b.cycleLength = cycleLength;
    b.bankBlocks = 10;
    for (uint16_t i = 0; i < 10; ++i)
        b.samples.push_back({i, {}});
    return SpeechData::BuildBank(b);
}

TEST_F(Spch, CyclingBanksOfferOneGroupPerGame) {
    // Ten samples in three groups are 4, 3 and 3, the first taking the one left over. The group is
    // the game number modulo 3, so game 3 offers the first group again.
    const std::vector<std::vector<int>> groups = {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 1, 2, 3}};
    for (uint32_t g = 0; g < 4; ++g) {
        ASSERT_EQ(SPCH_Init(nullptr, g, 4410), 1);
        VoxBankInfo table[2];
        // Start-up forgets the table, and this one lives for a single turn of the loop, so it is
        // given again for each game.
        SPCH_InitBankMem(2, table);
        const std::vector<uint8_t> bytes = TenSamples(3);
        ASSERT_EQ(SPCH_AddBank(Arena(bytes), static_cast<int>(bytes.size())), 0);
        std::vector<int> on;
        // 0xFFFFFFFF is passed where there is no sub-bank to name.
        for (int i = 0; i < 10; ++i)
            if (iSPCH_SampleExists(0, i, 0xFFFFFFFFu))
                on.push_back(i);
        EXPECT_EQ(on, groups[g]) << "game " << g;
        // Clearing one sample's bit takes it out of the group on offer.
        iSPCH_ClearCycleBit(0, on[0]);
        EXPECT_FALSE(iSPCH_SampleExists(0, on[0], 0xFFFFFFFFu));
    }
}

TEST_F(Spch, BankTableSortsAndRefuses) {
    VoxBankInfo table[3];
    EXPECT_EQ(SPCH_AddBank(Arena(TenSamples(0)), 64), -1) << "no table memory";
    SPCH_InitBankMem(3, table);
    // Adds a one-sample bank and returns its handle, or -1 when refused. The type and sub id are
    // what the table sorts by and what makes a duplicate.
    auto bank = [&](uint16_t type, uint32_t sub) {
        SpeechData::Bank b;
        b.type = type;
        b.subID = sub;
        b.bankBlocks = 1;
        b.samples = {{0, {}}};
        const std::vector<uint8_t> bytes = SpeechData::BuildBank(b);
        return SPCH_AddBank(Arena(bytes), static_cast<int>(bytes.size()));
    };
    EXPECT_EQ(bank(5, 1), 0);
    EXPECT_EQ(bank(2, 0), 1);
    EXPECT_EQ(bank(5, 0), 2);
    EXPECT_EQ(bank(5, 1), -1) << "duplicate";
    EXPECT_EQ(bank(9, 9), -1) << "full";
    // The table is ordered by type and then by sub id: (2, 0), (5, 0), (5, 1). Handles follow the
    // order of adding, so they read 1, 2, 0 here. An index into the table can change with the next
    // bank added, but a handle stays.
    EXPECT_EQ(table[0].bankHandle, 1);
    EXPECT_EQ(table[1].bankHandle, 2);
    EXPECT_EQ(table[2].bankHandle, 0);
    int handle = -1;
    // The result is the index in the table and the handle comes back through the pointer. Here
    // they differ, 2 and 0.
    EXPECT_EQ(iSPCH_FindBankByTypeAndSub(5, 1, &handle), 2);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(iSPCH_FindBankByType(2, &handle), 0);
    EXPECT_EQ(iSPCH_FindBankByType(3, &handle), -1);
    EXPECT_EQ(iSPCH_BankIndexOfHandle(2), 1);
    EXPECT_EQ(iSPCH_BankIndexOfHandle(7), -1);
    // A smaller table given later starts empty, so no count outgrows it.
    VoxBankInfo small[1];
    SPCH_InitBankMem(1, small);
    EXPECT_EQ(iSPCH_FindBankByType(5, nullptr), -1);
    // The handle is 3: the two refused banks used none up, and a new table does not start the
    // numbering again.
    EXPECT_EQ(bank(4, 0), 3);
    EXPECT_EQ(bank(4, 1), -1);
}

TEST_F(Spch, RepeatQueueAgesAndArrayOffsets) {
    VoxBankInfo table[2];
    SPCH_InitBankMem(2, table);
    SpeechData::Bank r;
    r.type = 1;
    r.sampleRepeat = 4;
    r.bankBlocks = 10;
    for (uint16_t i = 0; i < 10; ++i)
        r.samples.push_back({i, {}});
    std::vector<uint8_t> bytes = SpeechData::BuildBank(r);
    ASSERT_EQ(SPCH_AddBank(Arena(bytes), static_cast<int>(bytes.size())), 0);
    for (int s : {7, 3, 7})
        iSPCH_RepeatAdd(0, s);
    // Age 1 is the sample played last and 0 means it is not in the queue. After 7, 3, 7 the later
    // 7 decides, so 7 has age 1 and 3 has age 2.
    EXPECT_EQ(iSPCH_RepeatAge(0, 7), 1);
    EXPECT_EQ(iSPCH_RepeatAge(0, 3), 2);
    EXPECT_EQ(iSPCH_RepeatAge(0, 5), 0);

    SpeechData::Bank a;
    a.type = 2;
    a.bankBlocks = 40;
    // The unit is 256 * (blockSize + 1) bytes, so 7 gives the 2048 used below.
    a.blockSize = 7;
    a.numSubBanks = 3;
    a.numParms = 1;
    for (uint16_t i = 0; i < 5; ++i)
        a.samples.push_back({static_cast<uint16_t>(i * 8), {static_cast<uint8_t>(i)}});
    // One bit for each sample of each sub-bank, 3 * 5 = 15, laid out sub-bank by sub-bank.
    // Clearing bit 14 removes sample 4 from sub-bank 2 and nowhere else.
    a.templateBits.assign(15, true);
    a.templateBits[2 * 5 + 4] = false;
    bytes = SpeechData::BuildBank(a);
    ASSERT_EQ(SPCH_AddBank(Arena(bytes), static_cast<int>(bytes.size())), 1);
    int32_t off = 0, size = 0;
    ASSERT_TRUE(iSPCH_SampleSize(1, 3, 2, &off, &size));
    // Sample 3 starts 24 blocks into its sub-bank, and two whole sub-banks of 40 blocks come
    // before: 49152 + 163840 = 212992.
    EXPECT_EQ(off, 3 * 8 * 2048 + 2 * 40 * 2048);
    // A sample ends where the next one starts, 32 - 24 = 8 blocks.
    EXPECT_EQ(size, 8 * 2048);
    ASSERT_TRUE(iSPCH_SampleSize(1, 4, 0xFFFFFFFFu, &off, &size));
    // The last sample has no successor, so the end of the bank, block 40, closes it.
    EXPECT_EQ(size, (40 - 32) * 2048);
    EXPECT_FALSE(iSPCH_SampleSize(1, 5, 0xFFFFFFFFu, &off, &size));
    EXPECT_TRUE(iSPCH_SubBankValid(1, 2));
    EXPECT_FALSE(iSPCH_SubBankValid(1, 3));
    // Bank 0 was built without sub-banks, so even number 0 is not valid there.
    EXPECT_FALSE(iSPCH_SubBankValid(0, 0));
    EXPECT_TRUE(iSPCH_SampleExists(1, 4, 1));
    EXPECT_FALSE(iSPCH_SampleExists(1, 4, 2));
    EXPECT_FALSE(iSPCH_SampleExists(1, 0, 3));
    ASSERT_NE(iSPCH_SampleParms(1, 3), nullptr);
    EXPECT_EQ(*iSPCH_SampleParms(1, 3), 3);
    // The value-mask test judges filters with a parameter index.
    VoxPhrase ph[2]{};
    ph[0].numFilters = 1;
    // A phrase's filters lie directly after it in memory, so the second array element serves as
    // room for one.
    auto *f = reinterpret_cast<PhraseParmInfo *>(&ph[1]);
    f->eventParmIndex = 1;
    // The parameter word is a mask of accepted values. Bank 1 has parameter bytes 0 to 4, so bit 2
    // finds a sample and bit 9 finds none.
    const uint32_t hit[2] = {0, 1u << 2}, miss[2] = {0, 1u << 9};
    EXPECT_TRUE(iSPCH_BankHasUsableSamples(ph, 1, hit, 2));
    EXPECT_FALSE(iSPCH_BankHasUsableSamples(ph, 1, miss, 2));
    // With one word in the block, the filter's index 1 lies outside it and must not be read.
    EXPECT_FALSE(iSPCH_BankHasUsableSamples(ph, 1, hit, 1)) << "index past the block";
}

TEST_F(Spch, DamagedBankHeadersAreRefused) {
    VoxBankInfo table[2];
    SPCH_InitBankMem(2, table);
    // Parameters, cycling, a repeat queue and sub-banks are all switched on, so each field damaged
    // below is in use in the good header.
    SpeechData::Bank b;
    b.type = 3;
    b.numParms = 2;
    b.cycles = true;
    b.cycleLength = 2;
    b.sampleRepeat = 3;
    b.bankBlocks = 20;
    b.numSubBanks = 2;
    // The offsets 0, 3, 6 up to 15 rise and stay inside the 20 blocks. The last two kinds of
    // damage to the samples break one of these rules each.
    for (uint16_t i = 0; i < 6; ++i)
        b.samples.push_back({static_cast<uint16_t>(i * 3), {1, 2}});
    const std::vector<uint8_t> good = SpeechData::BuildBank(b);
    ASSERT_EQ(SPCH_CheckBank(Arena(good), static_cast<int>(good.size()), nullptr, 0), 1);
    struct Damage {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> apply;
    } damages[] = {
        {"short", [](std::vector<uint8_t> &b) { b.resize(12); }},
        {"truncated", [](std::vector<uint8_t> &b) { b.resize(b.size() - 4); }},
        {"sample count", [](std::vector<uint8_t> &b) { b[3] = 200; }},
        {"parameter count", [](std::vector<uint8_t> &b) { b[2] = 0x80 | 60; }},
        {"repeat length", [](std::vector<uint8_t> &b) { b[8] = 250; }},
        {"sub-banks", [](std::vector<uint8_t> &b) { b[12] = 0xF0, b[13] = 0x0F; }},
        {"sample past data", [](std::vector<uint8_t> &b) { b[16 + 4 * 5 + 1] = 30; }},
        {"data past 2 GiB", [](std::vector<uint8_t> &b) { b[9] = 0xFF, b[10] = 0xFF, b[11] = 0xFF; }},
        {"data past 2 GiB with no sub-banks",
         [](std::vector<uint8_t> &b) { b[9] = 0xFF, b[10] = 0xFF, b[11] = 0xFF, b[12] = 0, b[13] = 0; }},
        {"samples out of order", [](std::vector<uint8_t> &b) { b[16 + 4 * 2 + 1] = 1; }},
    };
    for (const Damage &d : damages) {
        std::vector<uint8_t> bad = good;
        d.apply(bad);
        EXPECT_EQ(SPCH_AddBank(Arena(bad), static_cast<int>(bad.size())), -1) << d.what;
    }
    // Handle 0 shows that the refusals took neither a handle nor a place in the table.
    EXPECT_EQ(SPCH_AddBank(Arena(good), static_cast<int>(good.size())), 0);
}

} // namespace
