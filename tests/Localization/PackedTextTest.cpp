// Packed text: what the disc's writer packs, the game unpacks to the same
// characters (ASCII, one-byte codes, two-byte pages); bytes widen alone
// without a histogram; bad codes unpack as "_" and report.

#include "Localization/LocalizationSupport.hpp"

using namespace LocalizationTest;

namespace {

// A manager with the histogram of the texts loaded.
struct WithHistogram {
    // Kept next to the loaded chunk because packing goes through the writer's own copy, while
    // unpacking goes through the manager.
    LanguageWriter::Histogram histogram;
    std::unique_ptr<ChunkBlock> chunk;
    LocalizerManager m{5};
    // All texts share one histogram. Which code a character gets depends on the whole set, so a
    // text must be packed with the histogram that is loaded.
    explicit WithHistogram(const std::vector<std::string> &texts) {
        std::vector<LanguageWriter::Label> labels;
        for (size_t i = 0; i < texts.size(); ++i)
            labels.push_back(Text("T" + std::to_string(i), texts[i]));
        std::string error;
        EXPECT_TRUE(LanguageWriter::MakeHistogram({labels}, histogram, error)) << error;
        chunk = std::make_unique<ChunkBlock>(HistogramChunk(histogram));
        EXPECT_TRUE(m.LoadHistogram(chunk->Chunk()));
    }
    std::string Pack(const std::string &utf8) const {
        std::string packed;
        EXPECT_TRUE(histogram.Pack(LanguageWriter::FromUtf8(utf8), packed)) << utf8;
        return packed;
    }
};

// Gives consecutive characters as UTF-8, three bytes each: 0x4E00 becomes E4 B8 80. That form is
// right only from 0x0800 up and outside the surrogates, so the range asked for must stay within
// those bounds.
std::string ManyCharacters(char16_t first, int count) {
    std::u16string t;
    for (int i = 0; i < count; ++i)
        t += static_cast<char16_t>(first + i);
    std::string utf8;
    for (char16_t c : t) {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    return utf8;
}

TEST(PackedText, WrittenTextsUnpackToTheirCharacters) {
    // 400 characters are more than the 128 byte values above ASCII can hold, so two-byte codes are
    // needed. Cutting this string at 30 bytes leaves ten whole characters, as each takes three.
    const std::string pages = ManyCharacters(0x4E00, 400);
    struct Case {
        const char *name;
        std::vector<std::string> texts;
        int longestCode; // bytes per character at most
    } cases[] = {
        {"ASCII", {"Hello, world! {0:d} 100%"}, 1},
        {"Latin-1 as its own bytes", {"Café à la crème\xC2\xA0ß"}, 1},
        {"Cyrillic on one-byte codes", {"ВПЕРЁД! Денежная награда", "Игрок 1", "ёжик съел щи"}, 1},
        {"two-byte pages", {pages, "mixed " + pages.substr(0, 30) + " and Ж"}, 2},
    };
    for (const Case &c : cases) {
        WithHistogram h(c.texts);
        for (const std::string &text : c.texts) {
            const std::string packed = h.Pack(text);
            const std::u16string wide = LanguageWriter::FromUtf8(text);
            EXPECT_LE(packed.size(), wide.size() * static_cast<size_t>(c.longestCode)) << c.name;
            // There is room for exactly the characters and the terminator, so success also shows
            // that the size is not undercounted.
            std::vector<unsigned short> out(wide.size() + 1, 0xAAAA);
            EXPECT_TRUE(h.m.PackedToUCS2(out.data(), static_cast<int>(out.size()), packed.c_str())) << c.name;
            EXPECT_EQ(WideText(out.data()), wide) << c.name;
            // The game's packer gives the writer's bytes.
            std::vector<unsigned short> in = Wide(text);
            std::vector<char> back(packed.size() + 1, 'x');
            EXPECT_TRUE(h.m.UCS2ToPacked(back.data(), static_cast<int>(back.size()), in.data())) << c.name;
            EXPECT_EQ(std::string(back.data()), packed) << c.name;
        }
    }
}

// Bytes are widened as signed values: 0xE9 is -23 and becomes 0xFFE9, not 0x00E9. ASCII is
// unchanged by this.
TEST(PackedText, WithoutAHistogramBytesWidenWithTheirSign) {
    LocalizerManager m(5);
    const char packed[] = {'A', static_cast<char>(0xE9), static_cast<char>(0x80), 'z', 0};
    unsigned short out[8];
    EXPECT_TRUE(m.PackedToUCS2(out, 8, packed));
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(out[1], 0xFFE9);
    EXPECT_EQ(out[2], 0xFF80);
    EXPECT_EQ(out[3], 'z');
    EXPECT_EQ(out[4], 0);
    // And back: the folded top of the range packs to the same bytes; a
    // character no byte widens to is dropped and reported.
    char back[8];
    EXPECT_TRUE(m.UCS2ToPacked(back, 8, out));
    EXPECT_STREQ(back, packed);
    // 0x0416 lies outside both ranges a byte can widen to, 0 to 0x7F and 0xFF80 to 0xFFFF. It is
    // left out, and packing goes on with the 'b' after it.
    const unsigned short wide[] = {'a', 0x0416, 'b', 0};
    Printed printed;
    EXPECT_FALSE(m.UCS2ToPacked(back, 8, wide));
    EXPECT_STREQ(back, "ab");
    EXPECT_TRUE(printed.Has("Localizer:  USC2ToPacked() unable to pack ab")) << printed.Get();
}

TEST(PackedText, BadCodesUnpackAsAnUnderscoreAndReport) {
    // 300 characters do not fit on one-byte codes, which makes sure there is a page byte to find.
    WithHistogram h({ManyCharacters(0x4E00, 300)});
    // A page byte: a byte whose entry is below 0x80 (and not 0).
    int page = -1;
    // The writer decides which bytes become pages, so the test looks one up instead of naming it.
    for (int b = 128; b < 256 && page < 0; ++b)
        if (h.histogram.Entries[b] != 0 && h.histogram.Entries[b] < 0x80)
            page = b;
    ASSERT_GE(page, 0);
    struct Case {
        const char *name;
        std::string packed;
        std::u16string expected;
    } cases[] = {
        {"a second byte below 0x80", std::string{'a', static_cast<char>(page), 'b'}, u"a_b"},
        {"a page byte at the end", std::string{'a', static_cast<char>(page)}, u"a_"},
        {"a place past the entries", std::string{static_cast<char>(page), static_cast<char>(0xFF)}, u"_"},
    };
    for (const Case &c : cases) {
        // Past the entries: the page's last place is beyond the table's count.
        LanguageWriter::Histogram cut = h.histogram;
        // A two-byte code stands for the entry at page * 128 plus the low seven bits of the second
        // byte. With 0xFF those are 0x7F, so this count equals the index asked for, one more than
        // the last valid index. For page 2 that is index 383 in a table of 383 entries.
        if (std::string(c.name) == "a place past the entries")
            cut.NumEntries = h.histogram.Entries[page] * 128 + 0x7F;
        ChunkBlock chunk(HistogramChunk(cut));
        LocalizerManager m(5);
        ASSERT_TRUE(m.LoadHistogram(chunk.Chunk()));
        unsigned short out[16];
        Printed printed;
        EXPECT_FALSE(m.PackedToUCS2(out, 16, c.packed.c_str())) << c.name;
        // A bad code costs one underscore and unpacking goes on: the 'b' that cannot be a second
        // byte still appears as itself.
        EXPECT_EQ(WideText(out), c.expected) << c.name;
        EXPECT_TRUE(printed.Has("Localizer:  PackedToUSC2() unable to unpack")) << c.name;
    }
}

// The text has 9 characters, so 10 is the first size that holds it unpacked with its terminator.
// At size 1 only the terminator fits.
TEST(PackedText, OutputsStayInsideTheirSizeAndAreTerminated) {
    WithHistogram h({"Игрок", ManyCharacters(0x4E00, 200)});
    const std::string packed = h.Pack("Игрок " + ManyCharacters(0x4E00 + 150, 3));
    for (int size : {1, 2, 3, 6, 8, 9, 10}) {
        std::vector<unsigned short> out(static_cast<size_t>(size) + 4, 0xAAAA);
        h.m.PackedToUCS2(out.data(), size, packed.c_str());
        // The element right after the stated size must keep its fill value.
        EXPECT_EQ(out[static_cast<size_t>(size)], 0xAAAA) << size;
        size_t n = 0;
        while (n < static_cast<size_t>(size) && out[n])
            ++n;
        EXPECT_LT(n, static_cast<size_t>(size)) << "terminated within " << size;
    }
    std::vector<unsigned short> wide = Wide("Игрок " + ManyCharacters(0x4E00 + 150, 3));
    for (int size : {1, 2, 6, 7, 8, 9, 12}) {
        std::vector<char> out(static_cast<size_t>(size) + 4, 'x');
        h.m.UCS2ToPacked(out.data(), size, wide.data());
        EXPECT_EQ(out[static_cast<size_t>(size)], 'x') << size;
        const std::string got(out.data());
        EXPECT_LT(got.size(), static_cast<size_t>(size)) << size;
        // The packed output may stop early, but what is there must match the start of the full
        // packing byte for byte.
        EXPECT_EQ(packed.compare(0, got.size(), got), 0) << "a prefix of whole characters, size " << size;
    }
}

// Characters up to 0xFF are kept as one byte and higher ones are skipped without using space. That
// is why size 4 is enough for 'R', 0xE9, 'x' and the terminator.
TEST(PackedText, WideToAsciiKeepsTheFirstPage) {
    const unsigned short wide[] = {'R', 0x00E9, 0x0416, 'x', 0};
    struct Case {
        unsigned int size;
        const char *expected;
    } cases[] = {{1, ""}, {2, "R"}, {4, "R\xE9x"}, {16, "R\xE9x"}};
    for (const Case &c : cases) {
        char out[16];
        std::memset(out, 'q', sizeof(out));
        LocalizerManager::UCS2ToAscii(out, c.size, wide);
        EXPECT_STREQ(out, c.expected) << c.size;
    }
    // A null source leaves the output alone, while an empty one still writes the terminator.
    char untouched[4] = "abc";
    LocalizerManager::UCS2ToAscii(untouched, 4, nullptr);
    EXPECT_STREQ(untouched, "abc");
    const unsigned short empty[] = {0};
    LocalizerManager::UCS2ToAscii(untouched, 4, empty);
    EXPECT_STREQ(untouched, "");
}

// Like strncpy, it fills the rest of the count with zeros, here three after "abc", and it returns
// the count rather than the text's length.
TEST(PackedText, CopyStringPadsToItsCount) {
    char out[8];
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(LocalizerManager::CopyString(out, "abc", 6), 6);
    // Both strings are built with an explicit length, so the zeros are compared too.
    EXPECT_EQ(std::string(out, 6), std::string("abc\0\0\0", 6));
    EXPECT_EQ(out[6], 'x');
}

// The loader takes at most 3072 entries, and the first 256 are looked up by single bytes. That
// leaves 2816 for pages, and the bytes above ASCII could add no more than 128 characters. So 2800
// fit, while 3000 cannot.
TEST(PackedText, TheWritersHistogramRefusesMoreCharactersThanItHolds) {
    LanguageWriter::Histogram h;
    std::string error;
    EXPECT_TRUE(LanguageWriter::MakeHistogram({{Text("A", ManyCharacters(0x4E00, 2800))}}, h, error))
        << error;
    EXPECT_LE(h.NumEntries, LanguageWriter::kHistogramEntries);
    EXPECT_FALSE(LanguageWriter::MakeHistogram({{Text("A", ManyCharacters(0x4E00, 3000))}}, h, error));
    EXPECT_NE(error.find("more than a histogram holds"), std::string::npos) << error;
}

} // namespace
