// The speech events of the game, the sample speech data bound through them,
// the speech manager's refusals, sample keys and clump index, and the small
// speech classes.

#include "Nokra/bMemory.hpp"
#include "QivXSound/Stream/SpeechManager.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "Speech/PAAnnouncer.hpp"
#include "Speech/SpeechFlow.hpp"
#include "spch/source/library/cmn/spchi.hpp"
#include "tools/lib/SpeechDataWriter.hpp"
#include "tools/spchgen/SpeechEventTable.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The root that test data paths are built on: TW_SOURCE_DIR when it is set, otherwise the current
// directory, so a run without the variable has to start at the top of the source tree.
std::string Source() {
    const char *s = std::getenv("TW_SOURCE_DIR");
    return s ? s : ".";
}

// Linear search by exact name. The result points into the generated table, so it needs no freeing,
// and it is null for an unknown name, which callers check before they use it.
const Speech::SpeechEventRecord *Find(const char *name) {
    for (const Speech::SpeechEventRecord &r : Speech::kSpeechEvents)
        if (std::strcmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

TEST(SpeechEvents, GeneratedInterfaceHoldsTheTablesRows) {
    struct Row {
        const char *name;
        int id, bytes, crc;
        bool raised;
    };
    // A sample of rows written out by hand, so that a mistake shared by the generator and its
    // input would still show here. The byte counts are whole 4-byte words, the first of them the
    // speaker: CountDown_ has 12 bytes, a speaker and two fields.
    const Row rows[] = {{"Hub_Aa_", 454, 16, 0x46D3, true},    {"Hub_Int_", 465, 4, 0x295F, true},
                        {"Pre_KingA", 471, 12, 0x5E75, false}, {"CountDown_", 477, 12, 0x25DF, true},
                        {"Pst_DisqC", 532, 4, 0x67A1, true},   {"In_CrR", 558, 12, 0x66CC, false},
                        {"Hub_Cc3", 568, 8, 0x2F9D, true}};
    for (const Row &r : rows) {
        const Speech::SpeechEventRecord *e = Find(r.name);
        ASSERT_NE(e, nullptr) << r.name;
        EXPECT_EQ(e->id, r.id) << r.name;
        EXPECT_EQ(e->bytes, r.bytes) << r.name;
        // The cast keeps the low 16 bits as an unsigned number, so a CRC with its top bit set
        // would still compare equal to the positive int in the row.
        EXPECT_EQ(static_cast<uint16_t>(e->iid->interfaceCrc), r.crc) << r.name;
        EXPECT_EQ(e->raisedBy != nullptr, r.raised) << r.name;
    }
    // Starting last at 0 makes the loop demand positive ids as well as strictly rising ones, which
    // also rules out two events with one id.
    int notRaised = 0, last = 0;
    for (const Speech::SpeechEventRecord &e : Speech::kSpeechEvents) {
        EXPECT_EQ(static_cast<uint16_t>(e.iid->systemCrc), 0x54E8) << e.name;
        EXPECT_GT(e.id, last) << e.name;
        last = e.id;
        // The comparison adds 1 for an event that nothing raises. With 91 events and 11 of these,
        // 80 have a raiser.
        notRaised += e.raisedBy == nullptr;
    }
    EXPECT_EQ(Speech::kNumSpeechEvents, 91);
    EXPECT_EQ(notRaised, 11);
    EXPECT_EQ(Speech::kNumSpeechParameterTypes, 55);
    // The end id is one above Hub_Cc3's 568. The id map test further down relies on it as the
    // answer for an unknown hash.
    EXPECT_EQ(kSPCH1_EventID_MaxEventID, 569);
    EXPECT_EQ(kSPCH1_EventID_In_CrA, 556);
    // These structures are passed to Call as raw words, so their sizes have to agree with the byte
    // counts in the table: one word for Pst_DisqC, four for Hub_Pnk.
    static_assert(sizeof(Ruri::Pst_DisqCStruct) == 4 && sizeof(Ruri::Hub_PnkStruct) == 16);
    // Field values are single bits, with 0 left for the invalid value. Type_Burnout_too_much is
    // 16, which is 1 << 4, and the showdown name sits at bit 22.
    EXPECT_EQ(Ruri::Invalid_Type_ConsecPink, 0);
    EXPECT_EQ(Ruri::Type_Burnout_none, 1);
    EXPECT_EQ(Ruri::Type_Burnout_too_much, 16);
    EXPECT_EQ(Ruri::Type_Name_Showdown_Ent__4, 1 << 22);
    EXPECT_EQ(Ruri::Type_CarTypeA_generic, 1);

    // The table the generator read, against the records it made.
    SpeechEventTable::Table t;
    std::string error;
    ASSERT_TRUE(
        SpeechEventTable::Read(Source() + "/Indep/SrcSD/QivXSound/SND_GEN/SpeechEvents.tbl", t, error))
        << error;
    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // tables and a longer list would read past the generated records.
    ASSERT_EQ(t.events.size(), 91u);
    for (size_t i = 0; i < t.events.size(); ++i) {
        EXPECT_EQ(t.events[i].name, Speech::kSpeechEvents[i].name);
        EXPECT_EQ(t.events[i].id, Speech::kSpeechEvents[i].id);
    }
}

TEST(SpeechEvents, TableReaderRefusesBadLines) {
    const std::string path = "speech-events-test.tbl";
    // Each text is a small table with one fault in its event lines or end id. In the first, the
    // speaker and field A make two words, so 8 bytes would be right and 12 is refused.
    const char *bad[] = {
        "S 0x54E8\nM 569\nT A x y\nE Ev 1 12 0x1 - A\n",                // 12 bytes for 2 fields
        "S 0x54E8\nM 569\nT A x y\nE Ev 1 8 0x1 - B\n",                 // field without a type
        "S 0x54E8\nM 569\nT A x\nE Ev 2 8 0x1 - A\nE Fv 1 8 0x1 - A\n", // out of id order
        "S 0x54E8\nM 2\nT A x\nE Ev 2 8 0x1 - A\n",                     // end id not past the last
    };
    for (const char *text : bad) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Read opens the file. Opening it again also drops the text of the previous round.
        std::ofstream(path) << text;
        SpeechEventTable::Table t;
        std::string error;
        EXPECT_FALSE(SpeechEventTable::Read(path, t, error)) << text;
        EXPECT_FALSE(error.empty());
    }
    std::remove(path.c_str());
}

// Alloc and Free are the pair handed to SPCH_SetMemCallbacks in Start. They have to stay matched,
// since a block from bMalloc goes back through bFree.
void *Alloc(int size) {
    return bMalloc(size, 0);
}
void Free(void *p) {
    bFree(p);
}
// A global, because the request callback is a plain function with no context argument. Tests clear
// it before they raise an event, so what it holds afterwards belongs to that event.
std::vector<SPCHType_SampleRequestData> gRequests;
void Request(SPCHType_SampleRequestData *r) {
    // The record is copied, so the tests can read it after the callback has returned without
    // depending on how long the library keeps its own.
    gRequests.push_back(*r);
}

// Lets Ruri take its memory from the same allocator as the rest of the test. The name and the
// flags are ignored, and the longer overload drops its two extra arguments and forwards to the
// shorter one.
struct RuriAlloc : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

// The sample disc's speech, bound as the game binds it: the interface image
// subscribed, the generated handles bound, the database and banks added.
class SampleSpeech : public ::testing::Test {
protected:
    // The order matters: the files are compiled first, then Ruri gets its allocator before Init,
    // the interface image is subscribed, and the handles are bound last. The speech library itself
    // is started later, by Start.
    void SetUp() override {
        SpeechEventTable::Table table;
        std::string error;
        ASSERT_TRUE(SpeechEventTable::Read(Source() + "/Indep/SrcSD/QivXSound/SND_GEN/SpeechEvents.tbl",
                                           table, error))
            << error;
        std::ifstream in(Source() + "/data/speech/GAMESPCH.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            lines.push_back(l);
            // Counts the description's bank lines. The number sizes mTable and is the bank count
            // that Start expects in the clump index.
            if (l.rfind("bank ", 0) == 0)
                ++mBanks;
        }
        ASSERT_TRUE(SpeechData::CompileSpeech(lines, table, mFiles, error)) << error;
        mTable.resize(static_cast<size_t>(mBanks));
        // Clears whatever an earlier test in the same process left in Ruri, so that the allocator
        // is set on a system that is shut down.
        Ruri::System::Shutdown();
        ASSERT_EQ(Ruri::System::SetAllocator(&mRuriAlloc), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        ASSERT_EQ(Ruri::System::Subscribe(Arena(mFiles.ruri), static_cast<int>(mFiles.ruri.size())), 0);
        // Adds up the names with their terminators, so that one block holds them all. "Hub_Aa_"
        // takes 8 bytes of it.
        int bytes = 0;
        for (const Speech::SpeechEventRecord &r : Speech::kSpeechEvents)
            bytes += static_cast<int>(std::strlen(r.name)) + 1;
        char *names = static_cast<char *>(bMalloc(bytes, 0));
        // The block is recorded before the loop moves the pointer along. Recorded afterwards, it
        // would be the address past the last name, and TearDown would free the wrong pointer.
        mBlocks.push_back(names);
        for (const Speech::SpeechEventRecord &r : Speech::kSpeechEvents) {
            std::strcpy(names, r.name);
            // The interface refers to the name inside the block and does not own it, which is why
            // TearDown clears this pointer before it frees the block.
            r.iid->pString.set(names);
            names += std::strlen(r.name) + 1;
            EXPECT_EQ(r.handle->Set(r.iid), 0) << r.name;
        }
    }
    // Undoes SetUp and Start from the top down. The handles and interfaces live in the generated
    // tables and outlast this test, so they are reset before the memory they refer to goes. The
    // blocks are freed last, once both libraries have let go of them.
    void TearDown() override {
        SPCH_Init(nullptr, 0, 0);
        for (const Speech::SpeechEventRecord &r : Speech::kSpeechEvents) {
            *r.handle = Ruri::FunctionHandle{};
            r.iid->pString.set(nullptr);
        }
        Ruri::System::Shutdown();
        for (void *b : mBlocks)
            bFree(b);
    }
    // Copies the bytes into a 16-byte aligned block that lives until TearDown. The libraries are
    // given the address and go on using it, so a buffer local to the caller would not do. Calling
    // Start again adds further copies and leaves the earlier ones in place.
    uint8_t *Arena(const std::vector<uint8_t> &bytes) {
        auto *b = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(16)));
        std::memcpy(b, bytes.data(), bytes.size());
        mBlocks.push_back(b);
        return b;
    }
    // Starts the library for a game number with the database and banks.
    void Start(uint32_t gameNumber) {
        gRequests.clear();
        // The callbacks are set before SPCH_Init, so that the library has its allocator from the
        // start.
        SPCH_SetMemCallbacks(Alloc, Free);
        ASSERT_EQ(SPCH_Init(Request, gameNumber, 4410), 1);
        ASSERT_EQ(SPCH_AddEventDB(Arena(mFiles.events), static_cast<int>(mFiles.events.size()), 0), 1);
        auto *idx = reinterpret_cast<Speech::CLUMP_IDX_FILEtag *>(Arena(mFiles.index));
        const int size = static_cast<int>(mFiles.index.size());
        char problem[128];
        // The index is checked before LoadSpeechBank follows the offsets in it.
        ASSERT_TRUE(Speech::CheckClumpIndex(idx, size, problem, sizeof(problem))) << problem;
        // One index entry for each bank line is what makes mBanks a valid limit for the loop
        // below.
        ASSERT_EQ(idx->numbanks[0], static_cast<uint32_t>(mBanks)) << "a bank an entry of the description";
        SPCH_InitBankMem(mBanks, mTable.data());
        for (int i = 0; i < mBanks; ++i) {
            Speech::SPEECH_BANK b;
            ASSERT_EQ(Speech::Manager::LoadSpeechBank(idx, size, 1, i, &b), 0);
            // The banks are added in index order and the library numbers them as they come. This
            // is why a test can compare a request's bankNum with the bank's place in the
            // description.
            EXPECT_EQ(SPCH_AddBank(b.mem, b.bank), i);
        }
        // The index one past the last bank has to be refused, and the output must say so too, with
        // a null mem.
        Speech::SPEECH_BANK missing;
        EXPECT_EQ(Speech::Manager::LoadSpeechBank(idx, size, 1, mBanks, &missing), -1);
        EXPECT_EQ(missing.mem, nullptr);
    }
    // The requests of one countdown line.
    std::vector<std::vector<int>> CountDown(uint32_t gameNumber, int times) {
        // Restarting the library puts its choices back to the beginning, so two calls with the
        // same game number start from the same state and can be compared.
        Start(gameNumber);
        std::vector<std::vector<int>> lines;
        for (int i = 0; i < times; ++i) {
            // Without this, the requests of earlier rounds would be copied into the result again.
            gRequests.clear();
            Ruri::CountDown_Struct s{2, Ruri::Type_GirlOrLight_Light_tree, Ruri::Type_NumberOfCars_Two};
            EXPECT_EQ(Ruri::Function::Call(&Ruri::gCountDown_Handle, &s), 0);
            // Call raises the event, Choose settles on what to say, and Play hands the sample to
            // Request, which fills gRequests. A step that is left out leaves the list empty.
            EXPECT_EQ(SPCH_Choose(0), 1);
            EXPECT_EQ(SPCH_Play(0), 1);
            for (const SPCHType_SampleRequestData &r : gRequests)
                lines.push_back({r.bankNum, r.sampleOffset, r.numBytes});
        }
        return lines;
    }
    SpeechData::SpeechFiles mFiles;
    // Ruri holds the address of this member from SetUp until the Shutdown in TearDown, which runs
    // before the fixture is destroyed.
    RuriAlloc mRuriAlloc;
    int mBanks = 0;
    // One entry a bank, lent to the library by SPCH_InitBankMem. It is sized once in SetUp,
    // because a later resize could move it while the library holds the pointer.
    std::vector<VoxBankInfo> mTable;
    std::vector<void *> mBlocks;
};

TEST_F(SampleSpeech, CountdownRequestsFollowTheGameNumber) {
    const std::vector<std::vector<int>> seven = CountDown(7, 4);
    // Four countdowns give four entries, one request each, which the comparisons below rely on.
    ASSERT_EQ(seven.size(), 4u);
    for (const std::vector<int> &r : seven) {
        EXPECT_EQ(r[0], 0) << "the countdown's bank";
        EXPECT_EQ(r[1] % 2048, 0);
        EXPECT_GT(r[2], 0);
        EXPECT_LE(r[1] + r[2], static_cast<int>(mFiles.speech.size()));
        // Each request starts a whole stream of the speech file.
        EXPECT_EQ(std::memcmp(mFiles.speech.data() + r[1], "SCHl", 4), 0);
    }
    EXPECT_EQ(CountDown(7, 4), seven) << "the same game number picks the same samples";
    bool differs = false;
    // A single other game number could happen to pick the same four samples, so 8 to 15 are tried
    // and the loop stops at the first that differs.
    for (uint32_t g = 8; g < 16 && !differs; ++g)
        differs = CountDown(g, 4) != seven;
    EXPECT_TRUE(differs) << "other game numbers pick otherwise";
}

TEST_F(SampleSpeech, AnEventWithoutDataIsNotChosen) {
    Start(7);
    Ruri::Pre_KingAStruct s{2, Ruri::Type_FirstSub_first, Ruri::Type_Name_Player};
    // Bound, but the sample database has no such event: nobody listens.
    EXPECT_EQ(Ruri::gPre_KingAHandle.Valid(), 0);
    // SetUp bound this handle without an error, so the missing data shows only when it is called.
    // The refused call must leave nothing pending: Choose finds 0 and no request is made.
    EXPECT_LT(Ruri::Function::Call(&Ruri::gPre_KingAHandle, &s), 0);
    EXPECT_EQ(SPCH_Choose(0), 0);
    EXPECT_TRUE(gRequests.empty());
}

// The description's lines whose sample follows a field: each value's tone,
// in bank order, and the field's place in the event's structure.
struct ValuedLine {
    std::string event;
    int bank = 0;     // 1, 2, ... as the description numbers them
    size_t field = 0; // after SpkrID
    std::vector<uint32_t> values;
};

// Reads the description on its own, apart from the compiler under test. From "bank 1 300@1 400@2"
// and "event Hub_E_ 1 by=OrgBody" it gives bank 1, the values 1 and 2, and OrgBody's place among
// the event's fields.
std::vector<ValuedLine> ValuedLines(const SpeechEventTable::Table &table) {
    std::ifstream in(Source() + "/data/speech/GAMESPCH.txt");
    std::map<int, std::vector<uint32_t>> banks;
    std::vector<ValuedLine> out;
    for (std::string line; std::getline(in, line);) {
        // Cuts a trailing comment. On a line without '#', find returns npos and substr keeps the
        // whole line.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string kind;
        words >> kind;
        if (kind == "bank") {
            int n = 0;
            words >> n;
            for (std::string tone; words >> tone;)
                if (tone.find('@') != std::string::npos)
                    banks[n].push_back(static_cast<uint32_t>(std::stoul(tone.substr(tone.find('@') + 1))));
        } else if (kind == "event") {
            ValuedLine v;
            words >> v.event >> v.bank;
            for (std::string opt; words >> opt;)
                if (opt.rfind("by=", 0) == 0)
                    for (const SpeechEventTable::Event &e : table.events)
                        for (size_t k = 0; e.name == v.event && k < e.fields.size(); ++k)
                            if (e.fields[k] == opt.substr(3)) {
                                v.field = k;
                                // Copies the values gathered so far, so a bank line has to stand
                                // above the events that use it.
                                v.values = banks[v.bank];
                                out.push_back(v);
                            }
        }
    }
    return out;
}

TEST_F(SampleSpeech, ALineWhoseSampleFollowsAFieldSaysTheSampleOfItsValue) {
    SpeechEventTable::Table table;
    std::string error;
    ASSERT_TRUE(
        SpeechEventTable::Read(Source() + "/Indep/SrcSD/QivXSound/SND_GEN/SpeechEvents.tbl", table, error))
        << error;
    const std::vector<ValuedLine> lines = ValuedLines(table);
    // Keeps the loops below from passing with nothing to check.
    ASSERT_GE(lines.size(), 3u) << "the sample disc has lines that carry a value";
    // The same value says the same sample whatever the game number.
    for (uint32_t game : {3u, 11u}) {
        Start(game);
        for (const ValuedLine &line : lines) {
            const Speech::SpeechEventRecord *e = Find(line.event.c_str());
            ASSERT_NE(e, nullptr) << line.event;
            // With one value the expected offset would be 0 and prove nothing about the choice, so
            // two are needed.
            ASSERT_GE(line.values.size(), 2u) << line.event;
            // Unknown until the first value has been said, whose size then serves as the step
            // between tones.
            int length = -1;
            for (size_t i = 0; i < line.values.size(); ++i) {
                // Every other field a value the description has no tone for.
                uint32_t words[4] = {2, 0, 0, 0};
                for (uint32_t &w : words)
                    if (&w != words)
                        w = 1u << 30;
                // The added 1 skips the speaker in word 0. Value 4 in field 1 gives the words 2, 1
                // << 30, 4, 1 << 30.
                words[1 + line.field] = line.values[i];
                gRequests.clear();
                ASSERT_EQ(Ruri::Function::Call(e->handle, words), 0) << line.event;
                ASSERT_EQ(SPCH_Choose(0), 1) << line.event << " " << line.values[i];
                ASSERT_EQ(SPCH_Play(0), 1) << line.event << " " << line.values[i];
                ASSERT_EQ(gRequests.size(), 1u) << line.event;
                const SPCHType_SampleRequestData &r = gRequests[0];
                EXPECT_EQ(r.bankNum, line.bank - 1) << line.event;
                if (length < 0)
                    length = r.numBytes;
                // The tones are streams of one length, in the bank's order.
                EXPECT_EQ(r.sampleOffset, static_cast<int>(i) * length)
                    << line.event << " with " << line.values[i] << " says tone " << i;
            }
            // A value without a tone says nothing.
            uint32_t none[4] = {2, 0, 0, 0};
            none[1 + line.field] = 1u << 30;
            gRequests.clear();
            // The result of Call is not checked, because what matters is that Choose then finds
            // nothing to say.
            Ruri::Function::Call(e->handle, none);
            EXPECT_EQ(SPCH_Choose(0), 0) << line.event;
            EXPECT_TRUE(gRequests.empty()) << line.event;
        }
    }
}

TEST(SpeechDescription, ValuedTonesAndTheirFieldAreCheckedAsTheyAreRead) {
    SpeechEventTable::Table table;
    std::string error;
    ASSERT_TRUE(
        SpeechEventTable::Read(Source() + "/Indep/SrcSD/QivXSound/SND_GEN/SpeechEvents.tbl", table, error))
        << error;
    // A tone's value has to be one bit: 1 and 2 pass, while 3 has two bits set and is refused.
    // Valued and plain tones cannot share a bank either.
    struct Case {
        const char *what;
        std::vector<std::string> lines;
        const char *problem; // empty: read
    } const cases[] = {
        {"valued tones and their field", {"bank 1 300@1 400@2", "event Hub_E_ 1 by=OrgBody"}, ""},
        {"a value of two bits", {"bank 1 300@3 400@2", "event Hub_E_ 1 by=OrgBody"}, "not a single bit"},
        {"a tone without a value beside valued ones", {"bank 1 300@1 400", "event Hub_E_ 1"}, "every tone"},
        {"a tone that is no number", {"bank 1 3x0", "event Hub_E_ 1"}, "cannot read the tone"},
        {"a field the event lacks", {"bank 1 300@1", "event Hub_E_ 1 by=RecentRM"}, "has no field RecentRM"},
        {"a field over a bank without values", {"bank 1 300", "event Hub_E_ 1 by=OrgBody"}, "no values"},
    };
    for (const Case &c : cases) {
        SpeechData::SpeechFiles files;
        error.clear();
        const bool read = SpeechData::CompileSpeech(c.lines, table, files, error);
        EXPECT_EQ(read, *c.problem == '\0') << c.what << ": " << error;
        // Looks for the problem as a part of the message, so the text around it can change without
        // breaking the test.
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SpeechManager, SchedulingOutsideACareerRaceDayIsRefused) {
    // No race status and no hub: refused before anything else is looked at,
    // whatever the structure holds.
    Ruri::Hub_PnkStruct pink{2, Ruri::Type_PinkSlipWinLose_won_a_car, Ruri::Type_Name_Player,
                             Ruri::Invalid_Type_ConsecPink};
    EXPECT_EQ(Speech::Manager::ScheduleSpeech(pink, Ruri::Hub_PnkId, Ruri::gHub_PnkHandle, nullptr),
              Speech::eNO_RACE_STATUS);
    PAAnnouncer announcer(2);
    EXPECT_EQ(announcer.Play_PstDisqC(), Speech::eNO_RACE_STATUS);
    // A refused line must not be left in the queue.
    EXPECT_EQ(Speech::Manager::GetNumQueued(Speech::kRequests), 0);
}

TEST(SpeechManager, SampleKeysInterleaveBankAndOffset) {
    // These keys follow from putting the bank's bits at the even places and the offset's at the
    // odd ones, then adding 1. For bank 3 and offset 5 that is 5 + 34 + 1 = 40. The 1 keeps the
    // key of bank 0, offset 0 from being 0.
    EXPECT_EQ(Speech::Manager::GenUniqueKey(0, 0), 1u);
    EXPECT_EQ(Speech::Manager::GenUniqueKey(1, 0), 2u);
    EXPECT_EQ(Speech::Manager::GenUniqueKey(0, 1), 3u);
    EXPECT_EQ(Speech::Manager::GenUniqueKey(3, 5), 40u);
    EXPECT_EQ(Speech::Manager::GetSpeechModule(3), nullptr);
    // The callbacks are given null here, so they have to answer without looking at what they are
    // passed.
    EXPECT_EQ(Speech::Manager::EventRuleCallback(nullptr), kSPCH_EventRule_OK);
    EXPECT_EQ(Speech::Manager::TestSentenceRuleCallback(nullptr, 1, 2, 3), 0);
}

TEST(SpeechManager, DamagedClumpIndexesAreRefused) {
    // Builds an index as words: the number of types, the count of the first type in word 1, the
    // total in word 21, then four words an item from word 22. The extra words stand for the data
    // that the items point to.
    auto index = [](uint32_t numtypes, std::vector<std::array<uint32_t, 4>> items, int extra = 0) {
        std::vector<uint32_t> w(22 + 4 * items.size() + static_cast<size_t>(extra), 0);
        w[0] = numtypes;
        w[1] = static_cast<uint32_t>(items.size());
        w[21] = static_cast<uint32_t>(items.size());
        for (size_t i = 0; i < items.size(); ++i)
            for (int k = 0; k < 4; ++k)
                w[22 + 4 * i + static_cast<size_t>(k)] = items[i][static_cast<size_t>(k)];
        return w;
    };
    struct Case {
        const char *what;
        std::vector<uint32_t> words;
        int cut;
        bool good;
    };
    // Where the data begins when there are two items: 22 words of header are 88 bytes and two
    // items of 16 bytes make 32, so 120. In the sound case the items cover 120 to 124 and 124 to
    // 128, and the file ends at 128.
    const uint32_t end = 88 + 32;
    const Case cases[] = {
        {"sound", index(1, {{0x1000000, 4, end, 0}, {0x1000001, 4, end + 4, 0}}, 2), 0, true},
        {"21 bank types", index(21, {{0x1000000, 4, end, 0}}, 2), 0, false},
        {"items past the file", index(1, {{0x1000000, 4, end, 0}, {0x1000001, 4, end, 0}}), 20, false},
        {"keys out of order", index(1, {{0x1000001, 4, end, 0}, {0x1000000, 4, end + 4, 0}}, 2), 0, false},
        {"a header past the file", index(1, {{0x1000000, 4, end, 0}, {0x1000001, 16, end + 4, 0}}, 2), 0,
         false},
        {"shorter than its header", index(1, {}), 60, false},
    };
    for (const Case &c : cases) {
        const int size = static_cast<int>(4 * c.words.size()) - c.cut;
        // The block is exactly as long as the size passed on, so the bytes that were cut are
        // really absent and not just left uncounted.
        auto *copy = static_cast<uint8_t *>(bMalloc(size, 0));
        std::memcpy(copy, c.words.data(), static_cast<size_t>(size));
        char problem[128] = {};
        EXPECT_EQ(Speech::CheckClumpIndex(reinterpret_cast<Speech::CLUMP_IDX_FILEtag *>(copy), size, problem,
                                          sizeof(problem)),
                  c.good)
            << c.what;
        // The message and the result have to agree: a sound index leaves the text empty and a
        // refused one fills it.
        EXPECT_EQ(problem[0] == 0, c.good) << c.what << ": " << problem;
        bFree(copy);
    }
}

struct Flow : Speech::SpeechFlow {
    void Update() override {}
    bool IsTransitionable() override { return false; }
    int ChangeStateTo(int state) override {
        asked = state;
        // The qualified name calls the base class directly. An unqualified call would come back to
        // this override without end.
        return SpeechFlow::ChangeStateTo(state);
    }
    int asked = 0;
};

TEST(SpeechClasses, FlowsActorsAndTheAnnouncer) {
    Flow f;
    EXPECT_EQ(f.mLastState, -1);
    // ChangeStateTo returns the state it leaves: 0 on the first call, then 4 on the second, when
    // state 4 is asked for again.
    EXPECT_EQ(f.ChangeStateTo(4), 0);
    EXPECT_EQ(f.mLastState, 0);
    EXPECT_EQ(f.ChangeStateTo(4), 4);
    EXPECT_EQ(f.mLastState, 0) << "the same state keeps the last one";
    f.mBusy = 2;
    EXPECT_TRUE(f.IsBusy());
    f.Reset();
    EXPECT_FALSE(f.IsBusy());
    EXPECT_EQ(f.asked, -1) << "Reset asks through the virtual table";
    EXPECT_EQ(f.GetState(), -1);

    PAAnnouncer a(3);
    EXPECT_EQ(a.GetSpeakerID(), 3);
    EXPECT_EQ(a.GetHandle(), HSIMABLE{});
    EXPECT_EQ(a.GetHealth(), 1.0f);
    EXPECT_EQ(a.GetSpeed(), 0.0f);
    EXPECT_FALSE(a.IsDead() || a.IsActive() || a.HasLOS());
    EXPECT_EQ(a.mPlayerRaceDisqualifyReason, -1);
    EXPECT_EQ(a.mPlayerDriftProgress, 0);
}

} // namespace

namespace {

TEST(SpeechTypes, IdMapAndHistoryKeepIdOrderAndFindTheFirst) {
    static Speech::SpeechHashIDMap map{};
    // The map is static, so its count would survive a repeated run of the test in the same
    // process.
    map.count = 0;
    map.Add(0xA, kSPCH1_EventID_Pst_Winner);
    map.Add(0xB, kSPCH1_EventID_CountDown_);
    map.Add(0xC, kSPCH1_EventID_Pst_Winner); // the same id: after the first
    map.Add(0xD, kSPCH1_EventID_Hub_Aa_);
    // In id order the pairs are Hub_Aa_ (0xD), CountDown_ (0xB), then Pst_Winner twice, 0xA before
    // 0xC. A lookup by Pst_Winner's id therefore gives 0xA.
    ASSERT_EQ(map.count, 4);
    EXPECT_EQ(map.pairs[0].id, kSPCH1_EventID_Hub_Aa_);
    EXPECT_EQ(map.pairs[2].hash, 0xAu);
    EXPECT_EQ(map.pairs[3].hash, 0xCu);
    EXPECT_EQ(map.GetID(0xB), kSPCH1_EventID_CountDown_);
    // An unknown hash gives the end id, and an unknown id gives hash 0.
    EXPECT_EQ(map.GetID(0xE), kSPCH1_EventID_MaxEventID);
    EXPECT_EQ(map.GetHash(kSPCH1_EventID_Pst_Winner), 0xAu);
    EXPECT_EQ(map.GetHash(kSPCH1_EventID_In_Start), 0u);

    static Speech::EventHistory history{};
    history.count = 0;
    ASSERT_TRUE(history.Insert(kSPCH1_EventID_Pst_Winner));
    ASSERT_TRUE(history.Insert(kSPCH1_EventID_CountDown_));
    ASSERT_TRUE(history.Insert(kSPCH1_EventID_Pst_Winner));
    EXPECT_EQ(history.GetCount(kSPCH1_EventID_In_Start), -1) << "no entry";
    EXPECT_EQ(history.GetTime(kSPCH1_EventID_In_Start).PackedTime, 0);
    EXPECT_EQ(history.Touch(kSPCH1_EventID_In_Start, 1), nullptr);
    EXPECT_EQ(history.Find(kSPCH1_EventID_Pst_Winner), &history.pairs[1].history) << "the first of two";
    // Both touches reach the first of the two entries and raise its count to 2, but speaker 5 does
    // not appear in the speakers, so the bits cannot be used to work out the count.
    history.Touch(kSPCH1_EventID_Pst_Winner, 2);
    history.Touch(kSPCH1_EventID_Pst_Winner, 5);
    const Speech::History *h = history.Find(kSPCH1_EventID_Pst_Winner);
    EXPECT_EQ(h->count, 2);
    EXPECT_EQ(h->speakers, 1u << 2) << "speaker 5 leaves the speakers";
    EXPECT_EQ(history.pairs[2].history.count, 0);
    history.Reset();
    // Reset clears the entries and keeps them in place: the count is now 0, where an id without an
    // entry gives -1.
    EXPECT_EQ(history.GetCount(kSPCH1_EventID_Pst_Winner), 0);
    EXPECT_EQ(history.Find(kSPCH1_EventID_Pst_Winner)->speakers, 0);
}

} // namespace
