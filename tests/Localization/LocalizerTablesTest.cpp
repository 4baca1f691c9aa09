// The localiser's string tables: label hashes, the halving search over
// tables of every small size and a large one, slot order, the default
// text, and damaged chunks refused with their category named.

#include "Localization/LocalizationSupport.hpp"

#include "Support/TestRng.hpp"

#include <algorithm>
#include <set>

using namespace LocalizationTest;

namespace {

// The hash starts at 0xFFFFFFFF and for each character multiplies by 33 and adds it, wrapping at
// 32 bits. For "a" that is 0xFFFFFFDF + 0x61, which wraps to 0x40. The empty string keeps the
// start value.
TEST(LocalizerTables, LabelHashesFollowTheGamesRuleAsWritten) {
    EXPECT_EQ(LocalizerManager::StringHash("DEBUG_UNLOCALIZED"), 0x136E857Fu);
    EXPECT_EQ(LocalizerManager::StringHash(""), 0xFFFFFFFFu);
    EXPECT_EQ(LocalizerManager::StringHash("a"), 0xFFFFFFFFu * 33u + 'a');
    // No case folding.
    EXPECT_NE(LocalizerManager::StringHash("HUD_GO"), LocalizerManager::StringHash("hud_go"));
    // Tables are written with one function and searched with the other, so a difference between
    // them would make every label in a table unreachable by name.
    EXPECT_EQ(LocalizerManager::StringHash("HUD_GO"), LanguageWriter::LabelHash("HUD_GO"));
}

TEST(LocalizerTables, EveryHashOfATableIsFoundAndNoOther) {
    // A fixed seed gives the same tables on every run.
    TestRng rng{0x5EED1234u};
    for (int count : {0, 1, 2, 3, 4, 5, 7, 1000}) {
        std::set<uint32_t> hashes;
        // The set drops duplicates, so the loop runs until enough different hashes are in. It also
        // hands them out in ascending order, the order a table's records need.
        while (static_cast<int>(hashes.size()) < count)
            hashes.insert(rng.Next() | 1u); // odd: every even hash is absent
        // The ends of the range too.
        if (count >= 4) {
            // Swapping the smallest for 1 and the largest for 0xFFFFFFFF keeps the count and puts
            // hits on the first and last record at the extreme values.
            hashes.erase(hashes.begin());
            hashes.insert(1u);
            hashes.erase(std::prev(hashes.end()));
            hashes.insert(0xFFFFFFFFu);
        }
        std::vector<LanguageWriter::Label> labels;
        // Each text carries its own hash, so an answer from the wrong record shows up as a wrong
        // number.
        for (uint32_t h : hashes)
            labels.push_back(Text(h, "t" + std::to_string(h)));
        ChunkBlock chunk(TextChunk("TABLE", labels));
        LocalizerManager m(5);
        ASSERT_TRUE(m.LoadLanguage(chunk.Chunk())) << count;
        for (uint32_t h : hashes) {
            const char *text = m.GetPackedString(h, false);
            ASSERT_NE(text, nullptr) << count << " " << h;
            EXPECT_EQ(std::string(text), "t" + std::to_string(h)) << count;
        }
        // Both neighbours of an odd hash are even and therefore absent. For 0xFFFFFFFF the upper
        // neighbour wraps to 0, which is even too.
        for (uint32_t h : hashes) {
            EXPECT_EQ(m.GetPackedString(h + 1, false), nullptr) << count << " " << h + 1;
            EXPECT_FALSE(m.DoesStringExist(h - 1)) << count;
        }
        EXPECT_EQ(m.GetPackedString(0u, false), nullptr) << count;
        EXPECT_EQ(m.GetCategoryCount(), count > 0 ? 1 : 0) << "a table without records takes no slot";
    }
}

// Slots are asked in order and the first hit is the answer, so which text wins depends on the slot
// and not on the time of loading.
TEST(LocalizerTables, TheEarlierSlotWinsAndTheOtherAnswersOnceItGoes) {
    const uint32_t shared = LocalizerManager::StringHash("SHARED");
    ChunkBlock first(TextChunk("FIRST", {Text("SHARED", "first"), Text("ONLY_FIRST", "1")}));
    ChunkBlock second(TextChunk("SECOND", {Text("SHARED", "second"), Text("ONLY_SECOND", "2")}));
    LocalizerManager m(5);
    ASSERT_TRUE(m.LoadLanguage(first.Chunk()));
    ASSERT_TRUE(m.LoadLanguage(second.Chunk()));
    EXPECT_STREQ(m.GetPackedString(shared, false), "first");
    EXPECT_STREQ(m.GetPackedString("ONLY_SECOND", false), "2");
    // The result is the number of tables freed.
    EXPECT_EQ(m.UnloadLanguage(first.Chunk()), 1);
    EXPECT_STREQ(m.GetPackedString(shared, false), "second");
    EXPECT_EQ(m.GetPackedString("ONLY_FIRST", false), nullptr);
    // The freed slot is the first free one again.
    ASSERT_TRUE(m.LoadLanguage(first.Chunk()));
    // FIRST was loaded last this time, yet it wins again because it sits in the slot before
    // SECOND.
    EXPECT_STREQ(m.GetPackedString(shared, false), "first");
    EXPECT_EQ(m.GetCategoryCount(), 2);
}

// Both tables have the same category name, and the one in the later slot is unloaded first. A
// search by name would hit the earlier slot and take away the wrong texts.
TEST(LocalizerTables, AnUnloadFreesTheSlotOfThatChunkEvenWhenNamesAreShared) {
    ChunkBlock a(TextChunk("SAME", {Text("A", "a")}));
    ChunkBlock b(TextChunk("SAME", {Text("B", "b")}));
    LocalizerManager m(5);
    ASSERT_TRUE(m.LoadLanguage(a.Chunk()));
    ASSERT_TRUE(m.LoadLanguage(b.Chunk()));
    EXPECT_EQ(m.UnloadLanguage(b.Chunk()), 1);
    EXPECT_STREQ(m.GetPackedString("A", false), "a");
    EXPECT_EQ(m.GetPackedString("B", false), nullptr);
    EXPECT_EQ(m.UnloadLanguage(b.Chunk()), 0) << "not loaded any more";
    EXPECT_EQ(m.UnloadLanguage(a.Chunk()), 1);
    EXPECT_EQ(m.GetCategoryCount(), 0);
}

// The second argument asks for the default text. That text is itself looked up by hash, so as long
// as no loaded table holds it the answer is null even when it is asked for.
TEST(LocalizerTables, AMissingHashGivesTheDefaultTextAndWithoutItNothing) {
    LocalizerManager m(5);
    // The default hash may be set before any table is loaded, since it is looked up when it is
    // needed.
    m.SetDefaultStringHash(LocalizerManager::StringHash("DEBUG_UNLOCALIZED"));
    ChunkBlock texts(TextChunk("TEXTS", {Text("HELLO", "hello")}));
    ChunkBlock marker(TextChunk("MARKER", {Text("DEBUG_UNLOCALIZED", "[missing]")}));
    ASSERT_TRUE(m.LoadLanguage(texts.Chunk()));
    EXPECT_EQ(m.GetPackedString("NOT_THERE", true), nullptr);
    ASSERT_TRUE(m.LoadLanguage(marker.Chunk()));
    EXPECT_STREQ(m.GetPackedString("NOT_THERE", true), "[missing]");
    EXPECT_EQ(m.GetPackedString("NOT_THERE", false), nullptr);
    EXPECT_STREQ(m.GetPackedString("HELLO", true), "hello");
    EXPECT_FALSE(m.DoesStringExist(LocalizerManager::StringHash("NOT_THERE")))
        << "the default text does not make a hash exist";
}

TEST(LocalizerTables, AReplacementHookMapsTheHashFirst) {
    LocalizerManager m(5);
    ChunkBlock texts(TextChunk("TEXTS", {Text("NEW", "new"), Text("OLD", "old")}));
    ASSERT_TRUE(m.LoadLanguage(texts.Chunk()));
    // Static variables can be used in the lambda below without a capture.
    static const unsigned int kOld = LocalizerManager::StringHash("OLD");
    static const unsigned int kNew = LocalizerManager::StringHash("NEW");
    m.SetReplaceCallback([](unsigned int h) { return h == kOld ? kNew : h; });
    EXPECT_STREQ(m.GetPackedString(kOld, false), "new");
    EXPECT_TRUE(m.DoesStringExist(kOld)) << "existence asks for the hash itself";
}

TEST(LocalizerTables, ASixthTableIsRefusedAndReportedWhileFiveAnswer) {
    LocalizerManager m(5);
    // The blocks are held by pointer, so they keep their addresses while the vector grows, and
    // chunks already handed to a manager stay where they are.
    std::vector<std::unique_ptr<ChunkBlock>> tables;
    for (int i = 0; i < 6; ++i)
        tables.push_back(std::make_unique<ChunkBlock>(
            TextChunk("CAT" + std::to_string(i), {Text("L" + std::to_string(i), std::to_string(i))})));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m.LoadLanguage(tables[static_cast<size_t>(i)]->Chunk()));
    // Opened after the five good loads, so the text captured starts with the refusal.
    Printed printed;
    EXPECT_FALSE(m.LoadLanguage(tables[5]->Chunk(), "LANGUAGES\\X.BIN"));
    EXPECT_TRUE(
        printed.Has("\"LANGUAGES\\X.BIN\": language table \"CAT5\" refused: all 5 table slots are in use"))
        << printed.Get();
    EXPECT_EQ(m.GetPackedString("L5", false), nullptr);
    // A refused chunk holds no slot, so there is nothing to free.
    EXPECT_EQ(m.UnloadLanguage(tables[5]->Chunk()), 0);
    EXPECT_STREQ(m.GetPackedString("L4", false), "4");
    EXPECT_EQ(m.GetCategoryCount(), 5);
}

// Damaged chunks: each is refused with its category and problem named, and
// nothing of it is answered.
TEST(LocalizerTables, DamagedTablesAreRefusedNamingTheCategory) {
    const std::vector<LanguageWriter::Label> labels = {Text("ONE", "1"), Text("TWO", "22"),
                                                       Text("THREE", "333")};
    std::vector<uint8_t> good = TextChunk("DAMAGED", labels);
    // memcpy writes the field in the machine's byte order and works at any offset, where a cast
    // pointer would break the alignment and aliasing rules.
    auto put = [](std::vector<uint8_t> &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto get = [](const std::vector<uint8_t> &b, size_t at) {
        uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    // The payload follows two 4-byte fields, the second of which is the size. It starts with the
    // record count, then the offsets of the records and of the strings, both counted from the
    // payload.
    const size_t payload = 8;
    // Each record is 8 bytes, a hash followed by the offset of its text within the strings.
    const size_t records = payload + get(good, payload + 4);
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *problem;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = good;
        put(b, payload, 1000);
        cases.push_back({"a record past the chunk", b, "its 1000 records at 0x1C do not fit"});
    }
    {
        std::vector<uint8_t> b = good;
        // 0x20000000 records of 8 bytes are exactly 2^32 bytes. In 32 bits that product is 0, so a
        // check made in that width would find that the table fits.
        put(b, payload, 0x20000000u);
        cases.push_back({"a count whose table wraps", b, "do not fit"});
    }
    {
        std::vector<uint8_t> b = good;
        // Adding the 24 bytes of three records to 0xFFFFFFF0 wraps to 8 in 32 bits, so the end of
        // the table would seem to lie inside the chunk.
        put(b, payload + 4, 0xFFFFFFF0u);
        cases.push_back({"a record table past the chunk", b, "do not fit"});
    }
    {
        std::vector<uint8_t> b = good;
        // Three records at offset 30 end at 54, which is still inside the payload, so the boundary
        // is the one thing wrong with them.
        put(b, payload + 4, 30);
        cases.push_back({"a record table off its boundary", b, "not on a 4-byte boundary"});
    }
    {
        std::vector<uint8_t> b = good;
        put(b, payload + 8, 0x7FFFFFFFu);
        cases.push_back({"strings past the chunk", b, "its strings at 0x7FFFFFFF lie past"});
    }
    {
        std::vector<uint8_t> b = good;
        // This is the text offset of the second record, and 5000 is the 0x1388 of the message.
        put(b, records + 8 + 4, 5000);
        cases.push_back({"an offset past the strings", b, "points at 0x1388, past its"});
    }
    {
        std::vector<uint8_t> b = good;
        // Only the two hashes change places; the text offsets stay. Halving needs ascending
        // hashes, and out of order it would miss entries that are there.
        const uint32_t h0 = get(b, records);
        put(b, records, get(b, records + 8));
        put(b, records + 8, h0);
        cases.push_back({"records out of order", b, "its records are not sorted by hash"});
    }
    {
        std::vector<uint8_t> b = good;
        // Texts are read up to their zero, so without the last one a reader would run on past the
        // chunk.
        b.back() = 'x';
        cases.push_back({"strings without their terminator", b, "its strings do not end in a terminator"});
    }
    {
        // 20 bytes of payload are left, while the header fills the 28 before the first record.
        std::vector<uint8_t> b(good.begin(), good.begin() + 8 + 20);
        put(b, 4, 20);
        cases.push_back({"a header cut short", b, "too short for its header"});
    }
    // Every case starts from a chunk that differs from the good one in one respect, so the message
    // can be tied to that damage.
    for (Case &c : cases) {
        // The chunk's size field matches what is left of it.
        put(c.bytes, 4, static_cast<uint32_t>(c.bytes.size() - 8));
        ChunkBlock chunk(c.bytes);
        LocalizerManager m(5);
        Printed printed;
        EXPECT_FALSE(m.LoadLanguage(chunk.Chunk(), "LANGUAGES\\BAD.BIN")) << c.name;
        EXPECT_TRUE(printed.Has("\"LANGUAGES\\BAD.BIN\": language table")) << c.name << ": " << printed.Get();
        EXPECT_TRUE(printed.Has(c.problem)) << c.name << ": " << printed.Get();
        // The category name is part of the header, so it is expected in the message only when the
        // header is whole.
        if (c.bytes.size() >= 8 + sizeof(Qiv::Localizer::LanguageChunkHeader)) {
            EXPECT_TRUE(printed.Has("\"DAMAGED\"")) << c.name << ": " << printed.Get();
        }
        // A refusal must leave the manager as it was: no slot taken, no text answered and nothing
        // to unload.
        EXPECT_EQ(m.GetCategoryCount(), 0) << c.name;
        EXPECT_EQ(m.GetPackedString("ONE", false), nullptr) << c.name;
        EXPECT_EQ(m.UnloadLanguage(chunk.Chunk()), 0) << c.name;
    }
}

// The table has a fixed size whatever its count says: 4 bytes of count and 3072 two-byte entries
// make 6148. A count of 200 with two bytes missing is therefore refused as well, and 3073 is the
// first count too large.
TEST(LocalizerTables, HistogramsOfBadSizeOrCountAreRefused) {
    LanguageWriter::Histogram h;
    std::string error;
    ASSERT_TRUE(LanguageWriter::MakeHistogram({{Text("A", "ж")}}, h, error)) << error;
    struct Case {
        const char *name;
        int32_t entries;
        int cut;
        const char *problem;
    } cases[] = {
        {"3,073 entries", 3073, 0, "3073 entries, at most 3072"},
        {"a negative count", -1, 0, "-1 entries"},
        {"a table cut short", 200, 2, "6146 bytes, it needs 6148"},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = HistogramChunk(h);
        // The count is the first field after the 8 bytes of chunk header.
        std::memcpy(bytes.data() + 8, &c.entries, 4);
        bytes.resize(bytes.size() - static_cast<size_t>(c.cut));
        // The size field follows the cut, so that the chunk agrees with itself and the short table
        // is what gets reported.
        const uint32_t size = static_cast<uint32_t>(bytes.size() - 8);
        std::memcpy(bytes.data() + 4, &size, 4);
        ChunkBlock chunk(bytes);
        LocalizerManager m(5);
        Printed printed;
        EXPECT_FALSE(m.LoadHistogram(chunk.Chunk(), "LANGUAGES\\BAD.BIN")) << c.name;
        EXPECT_TRUE(printed.Has("\"LANGUAGES\\BAD.BIN\": character histogram refused")) << printed.Get();
        EXPECT_TRUE(printed.Has(c.problem)) << c.name << ": " << printed.Get();
        EXPECT_EQ(m.GetHistogram(), nullptr) << c.name;
        EXPECT_EQ(m.UnloadHistogram(chunk.Chunk()), 0) << c.name;
    }
    // The same histogram untouched is accepted, so the refusals above come from the changes made
    // to it.
    ChunkBlock chunk(HistogramChunk(h));
    LocalizerManager m(5);
    ASSERT_TRUE(m.LoadHistogram(chunk.Chunk()));
    EXPECT_NE(m.GetHistogram(), nullptr);
    EXPECT_EQ(m.UnloadHistogram(chunk.Chunk()), 1);
    EXPECT_EQ(m.GetHistogram(), nullptr);
}

} // namespace
