// The speech library's queue, choice, sentence and sample picking and
// playback.

#include "Nokra/bMemory.hpp"
#include "spch/source/library/cmn/spchi.hpp"
#include "tools/lib/SpeechDataWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

void *Alloc(int size) {
    return bMalloc(size, 0);
}
void Free(void *p) {
    bFree(p);
}
uint32_t gTick = 100;
uint32_t Tick() {
    return gTick;
}
// What the library asked to have played, in order. SetUp empties it because it outlives a test.
std::vector<SPCHType_SampleRequestData> gRequests;
void Request(SPCHType_SampleRequestData *r) {
    // Stores a copy, so a test can look at the request after the callback has returned.
    gRequests.push_back(*r);
}
int RuleFalse(EventSpec *, int, uint32_t, int) {
    return 0;
}

using namespace SpeechData;

// A bank of `n` one-unit samples whose parameter byte 0 is i % values.
Bank Numbered(uint16_t type, int n, int values = 32) {
    Bank b;
    b.type = type;
    b.numParms = 1;
    b.blockSize = 0;
    b.bankBlocks = static_cast<uint16_t>(n);
    for (int i = 0; i < n; ++i)
        b.samples.push_back({static_cast<uint16_t>(i), {static_cast<uint8_t>(i % values)}});
    return b;
}

Sentence OnePhrase(uint16_t bank, uint8_t weight = 1) {
    Sentence s;
    s.expWeight = weight;
    Phrase p;
    p.bankID = bank;
    s.phrases.push_back(p);
    return s;
}

// Declares two parameters, which matches the two words Add passes.
Event Simple(uint16_t id, uint16_t priority = 1, uint16_t bank = 1) {
    Event e;
    e.id = id;
    e.priority = priority;
    e.numParms = 2;
    e.sentences.push_back(OnePhrase(bank));
    return e;
}

// Drives the library without Ruri: events are added directly by spec, requests are caught in
// gRequests and time stands still unless a test moves gTick. The images stay in mBlocks until the
// library has been restarted.
class SpchPick : public ::testing::Test {
protected:
    void SetUp() override {
        gRequests.clear();
        gTick = 100;
        SPCH_SetMemCallbacks(Alloc, Free);
        ASSERT_EQ(SPCH_Init(Request, 0, 4410), 1);
        SPCH_GetExtVecs()->spchGetTick = Tick;
        // Comes after SPCH_Init, which would forget the table.
        SPCH_InitBankMem(8, mTable);
    }
    void TearDown() override {
        // Starting again drops the library's hold on the images before they are freed.
        SPCH_Init(nullptr, 0, 0);
        SPCH_GetExtVecs()->spchGetTick = nullptr;
        for (void *b : mBlocks)
            bFree(b);
    }
    uint8_t *Arena(const std::vector<uint8_t> &bytes) {
        auto *b = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(16)));
        std::memcpy(b, bytes.data(), bytes.size());
        mBlocks.push_back(b);
        return b;
    }
    // Binds the events as project 1, database 1 on channel 0, which is what Spec and the tests'
    // channel numbers rely on. No bindings are written, so no interface has to be registered.
    void Db(std::vector<Event> events, uint8_t globals = 0) {
        Database d;
        d.projectID = 1;
        d.datID = 1;
        d.bindings = false;
        d.numGlobalMatchParms = globals;
        d.events = std::move(events);
        const std::vector<uint8_t> bytes = Build(d);
        ASSERT_EQ(SPCH_AddEventDB(Arena(bytes), static_cast<int>(bytes.size()), 0), 1);
    }
    int AddBank(const Bank &b) {
        const std::vector<uint8_t> bytes = BuildBank(b);
        return SPCH_AddBank(Arena(bytes), static_cast<int>(bytes.size()));
    }
    static EventSpec Spec(uint16_t id) { return SPCH_MakeEventSpec(1, 1, id); }
    static int Add(uint16_t id, uint32_t a = 0, uint32_t b = 0) { return SPCH_AddEventV(Spec(id), 2, a, b); }
    VoxBankInfo mTable[8];
    std::vector<void *> mBlocks;
};

TEST_F(SpchPick, FullQueueDisplacesNoHigherPriority) {
    Db({Simple(1, 5), Simple(2, 3), Simple(3, 5)});
    ASSERT_EQ(AddBank(Numbered(1, 4)), 0);
    // Sixteen events fill the queue.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(Add(1, static_cast<uint32_t>(i)), 1);
    EXPECT_EQ(Add(2), 0) << "lower priority, nothing expired";
    EXPECT_EQ(Add(3), 1);
    // Event 3 has the same priority as those queued, which is enough to take the place of the
    // oldest in slot 0. The count stays at 16 and slot 0 becomes the last added.
    EXPECT_EQ(gSpch.pending.items[0].event->ID, 3);
    EXPECT_EQ(gSpch.pending.numPending[0], 16);
    EXPECT_EQ(gSpch.pending.lastAddedEvent[0], 0);
}

TEST_F(SpchPick, ChoiceOrderFollowGroupsAndOlderEvents) {
    Event a = Simple(1, 1);
    // Flag 16 puts the follow list to use: once event 1 has played, a pending event 2 goes first.
    a.flags = 16;
    a.follow = {2};
    Event kept = Simple(4, 0);
    kept.flags = 4;
    Db({a, Simple(2, 1), Simple(3, 9), kept, Simple(5, 1)});
    ASSERT_EQ(AddBank(Numbered(1, 4)), 0);
    // Equal priorities in one tick: the later one first.
    ASSERT_EQ(Add(2), 1);
    ASSERT_EQ(Add(5), 1);
    ASSERT_EQ(SPCH_Choose(0), 1);
    EXPECT_EQ(gSpch.choice[0].event->ID, 5);
    EXPECT_EQ(gSpch.pending.numPending[0], 0) << "the older event of the channel is dropped";
    ASSERT_EQ(SPCH_Play(0), 1);

    // After A played, a pending B beats a C of higher priority.
    ASSERT_EQ(Add(1), 1);
    EXPECT_EQ(SPCH_Play(0), 1);
    gTick += 10;
    ASSERT_EQ(Add(3), 1);
    // Event 2 must be added after event 3. Choosing it then also drops 3 as the older one, which
    // the count below checks.
    ASSERT_EQ(Add(2), 1);
    ASSERT_EQ(SPCH_Choose(0), 1);
    EXPECT_EQ(gSpch.choice[0].event->ID, 2);
    EXPECT_EQ(gSpch.pending.numPending[0], 0) << "C entered earlier: dropped";
    ASSERT_EQ(SPCH_Play(0), 1);
    // With no B pending, C wins.
    gTick += 10;
    ASSERT_EQ(Add(1), 1);
    ASSERT_EQ(SPCH_Play(0), 1);
    // Event 3 is added first this time and still wins over the later event 5, on priority 9
    // against 1.
    ASSERT_EQ(Add(3), 1);
    ASSERT_EQ(Add(5), 1);
    ASSERT_EQ(SPCH_Choose(0), 1);
    EXPECT_EQ(gSpch.choice[0].event->ID, 3);
}

TEST_F(SpchPick, KeptEventsSurviveAndPlayCountsInARow) {
    Event kept = Simple(4, 0);
    kept.flags = 4;
    Db({Simple(1, 1), Simple(2, 9), kept});
    ASSERT_EQ(AddBank(Numbered(1, 4)), 0);
    // The kept event is the oldest and has the lowest priority, so without flag 4 it would be
    // dropped when event 2 is chosen. The event 1 added right after it has no such flag and goes.
    ASSERT_EQ(Add(4), 1);
    ASSERT_EQ(Add(1), 1);
    gTick += 1;
    ASSERT_EQ(Add(2), 1);
    gTick += 1;
    ASSERT_EQ(Add(1), 1);
    ASSERT_EQ(SPCH_Play(0), 1);
    EXPECT_EQ(SPCH_SpecEventID(gRequests.back().eventSpec), 2);
    // The kept event and the later one are left.
    EXPECT_EQ(gSpch.pending.numPending[0], 2);
    // Event 1 outranks the kept event 4, so 4 plays last. That is why the three plays below count
    // from one and reach 3.
    EXPECT_EQ(SPCH_Play(0), 1);
    EXPECT_EQ(SPCH_Play(0), 1);
    EXPECT_EQ(SPCH_Play(0), 0) << "nothing left";
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Add(1), 1);
        ASSERT_EQ(SPCH_Play(0), 1);
    }
    EXPECT_EQ(gSpch.inGame[0].numEventTimes, 3);
    ASSERT_EQ(Add(2), 1);
    ASSERT_EQ(SPCH_Play(0), 1);
    EXPECT_EQ(gSpch.inGame[0].numEventTimes, 1);
}

TEST_F(SpchPick, RequestsCarryBankOffsetAndSizeAndInterruptsPlayAtOnce) {
    Event two = Simple(1);
    two.sentences[0].phrases.push_back(two.sentences[0].phrases[0]);
    two.sentences[0].phrases[1].bankID = 2;
    Event now = Simple(2);
    now.flags = 32;
    Db({two, now});
    Bank b = Numbered(1, 1);
    // Units of 512 bytes, and three blocks for one sample, so the request is for 1536 bytes.
    b.blockSize = 1;
    b.bankBlocks = 3;
    ASSERT_EQ(AddBank(b), 0);
    ASSERT_EQ(AddBank(Numbered(2, 1)), 1);
    ASSERT_EQ(Add(1), 1);
    // Play returns the number of samples requested, one for each of the two phrases.
    ASSERT_EQ(SPCH_Play(0), 2);
    ASSERT_EQ(gRequests.size(), 2u);
    EXPECT_EQ(gRequests[0].bankNum, 0);
    EXPECT_EQ(gRequests[0].sampleOffset, 0);
    EXPECT_EQ(gRequests[0].numBytes, 3 * 512);
    EXPECT_EQ(gRequests[1].bankNum, 1);
    EXPECT_EQ(gRequests[1].numBytes, 256);
    EXPECT_EQ(gRequests[0].interruptFlag, 0);
    gRequests.clear();
    // Flag 32 makes Add play the event itself, with no call to SPCH_Play.
    ASSERT_EQ(Add(2), 1);
    ASSERT_EQ(gRequests.size(), 1u) << "played while queued";
    EXPECT_EQ(gRequests[0].interruptFlag, 1);
}

TEST_F(SpchPick, WeightsFrequenciesAndRepeatLimits) {
    Event w = Simple(1);
    // Weights 0, 1 and 3: of 4000 choices about 1000 fall on sentence 1 and 3000 on sentence 2,
    // and sentence 0 gets none.
    w.sentences = {OnePhrase(1, 0), OnePhrase(2, 1), OnePhrase(3, 3)};
    Event never = Simple(2);
    never.sentences[0].frequency = 0;
    Event limited = Simple(3);
    limited.repeatLimit = 2;
    Event thirteen = Simple(4);
    thirteen.sentences[0].phrases.assign(13, thirteen.sentences[0].phrases[0]);
    Event rule = Simple(5);
    rule.rules = {{7, 0, 1}};
    rule.sentences = {OnePhrase(1), OnePhrase(2)};
    // 0x80 in the flags ties the sentence to the event's first rule, and the same bit in the
    // settings says which answer it wants.
    rule.sentences[0].ruleFlags[0] = 0x80;
    rule.sentences[0].ruleSettings[0] = 0x80; // needs rule 7 to hold
    rule.sentences[1].ruleFlags[0] = 0x80;    // needs it not to hold
    Db({w, never, limited, thirteen, rule});
    for (uint16_t t = 1; t <= 3; ++t)
        ASSERT_GE(AddBank(Numbered(t, 2)), 0);
    std::map<int, int> first;
    // The block is laid out as a queued one: the event first, then its two parameters, three words
    // in all.
    uint32_t words[3] = {Spec(1), 0, 0};
    for (int i = 0; i < 4000; ++i) {
        ASSERT_EQ(iSPCH_ChooseSentence(words, 3), 1);
        first[gSpch.choice[0].sentenceNum] += 1;
    }
    EXPECT_EQ(first[0], 0);
    EXPECT_NEAR(static_cast<double>(first[2]) / first[1], 3.0, 0.4);
    uint32_t n[3] = {Spec(2), 0, 0};
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(iSPCH_ChooseSentence(n, 3), 0);
    uint32_t t[3] = {Spec(4), 0, 0};
    EXPECT_EQ(iSPCH_ChooseSentence(t, 3), 0) << "13 phrases";
    // Discards what the direct calls above left in choice 0 before events go through the queue.
    iSPCH_ClearChoice(0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Add(3), 1);
        ASSERT_EQ(SPCH_Play(0), 1);
    }
    uint32_t l[3] = {Spec(3), 0, 0};
    EXPECT_EQ(iSPCH_ChooseSentence(l, 3), 0) << "played twice in a row";
    // A rule test answering 0: only the sentence needing the rule not to hold.
    SPCH_InitRuleCallbacks(RuleFalse, nullptr);
    uint32_t r[3] = {Spec(5), 0, 0};
    // Both sentences have equal weight, so twenty choices in a row on sentence 1 come from the
    // rule and not from luck.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(iSPCH_ChooseSentence(r, 3), 1);
        EXPECT_EQ(gSpch.choice[0].sentenceNum, 1);
    }
}

TEST_F(SpchPick, SamplesFollowParametersHistoryAndMatchValues) {
    // Filter on parameter word 1; the bank's byte 0 is i % 4.
    Event byParm = Simple(1);
    byParm.sentences[0].phrases[0].filters = {{0xFFFFFFFFu, 1, 255, 255}};
    // Phrase 0 reads the value phrase 1 posts.
    Event names = Simple(2);
    Sentence s;
    s.numMatchParms = 1;
    Phrase reads;
    reads.bankID = 2;
    reads.filters = {{0xFFFFFFFFu, 255, 255, 0x80}};
    Phrase posts;
    posts.bankID = 3;
    posts.filters = {{0xFFFFFFFFu, 254, 255, 0x80}};
    s.phrases = {reads, posts};
    names.sentences = {s};
    Db({byParm, names});
    Bank repeat = Numbered(1, 8, 4);
    repeat.sampleRepeat = 4;
    ASSERT_EQ(AddBank(repeat), 0);
    ASSERT_EQ(AddBank(Numbered(2, 12, 6)), 1);
    ASSERT_EQ(AddBank(Numbered(3, 5, 5)), 2);
    // Bit 2 accepts parameter value 2, which samples 2 and 6 of the eight carry.
    uint32_t w[3] = {Spec(1), 1u << 2, 0};
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(iSPCH_ChooseSentence(w, 3), 1);
        EXPECT_EQ(gSpch.choice[0].phrases[0].sampleIndex % 4, 2);
    }
    // Samples 2 and 6 match; both in the queue: the one played longest ago.
    const int index = iSPCH_FindBankByType(1, nullptr);
    // Added in this order, 2 has age 1 and 6 has age 2. Choosing a sentence without playing it
    // adds nothing to the queue, so 6 stays the older and is picked all five times.
    iSPCH_RepeatAdd(index, 6);
    iSPCH_RepeatAdd(index, 2);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(iSPCH_ChooseSentence(w, 3), 1);
        EXPECT_EQ(gSpch.choice[0].phrases[0].sampleIndex, 6);
    }
    // The bank's values stop at 3, so bit 9 matches no sample and the sentence cannot be chosen.
    uint32_t none[3] = {Spec(1), 1u << 9, 0};
    EXPECT_EQ(iSPCH_ChooseSentence(none, 3), 0);
    uint32_t nm[3] = {Spec(2), 0, 0};
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(iSPCH_ChooseSentence(nm, 3), 1);
        const EventChoice &c = gSpch.choice[0];
        // The two banks repeat their values at different lengths, 6 and 5, so equal values come
        // from the match and not from equal sample numbers. Sample 7 of bank 2 and sample 1 of
        // bank 3 both carry 1.
        EXPECT_EQ(c.phrases[0].sampleIndex % 6, c.phrases[1].sampleIndex % 5) << i;
    }
}

} // namespace
