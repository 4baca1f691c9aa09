// The memory-card library's texts: formatting by id, the string tables the
// game reads them from, Shift-JIS names and ASCII escapes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corelocale/Locale.hpp"
#include "ovurmemcard/source/lib/ps2/OvurmcLocale.hpp"
#include "ovurmemcard/source/lib/ps2/Sjis.hpp"
#include "ovurmemcard/source/lib/ps2/SjisTables.hpp"
#include "tools/lib/LocaleWriter.hpp"

namespace {

using Qiv::Core::Locale;

// A null result becomes the visible text <null>, so a failed lookup shows up as a mismatch.
// Building a std::u16string from a null pointer would be undefined.
std::u16string Text(const char16_t *s) {
    return s ? std::u16string(s) : std::u16string(u"<null>");
}

// The callback's table: one template per id.
std::vector<std::u16string> &Templates() {
    // Shared through a function-local static because the callback receives only an id and has no
    // context argument to carry a table.
    static std::vector<std::u16string> t;
    return t;
}

// Stands in for the game's text lookup. Ids outside the table give nullptr, which GetString is
// expected to hand on to its caller.
const char *FromTemplates(int id) {
    if (id < 0 || id >= static_cast<int>(Templates().size()))
        return nullptr;
    // The interface passes text as const char pointers although the units are UTF-16. The pointer
    // refers into the string held by the vector, so it is good only until Templates() is changed.
    return reinterpret_cast<const char *>(Templates()[static_cast<size_t>(id)].c_str());
}

// Installs FromTemplates in the library's global callback for the length of one test and puts the
// earlier callback back afterwards, so other tests do not read these templates.
class FormattedText : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = Ovurmc::Locale::GetLocaleGetStrCallback();
        Ovurmc::Locale::SetLocaleGetStrCallback(&FromTemplates);
        // The position in this list is the id. Assigning the whole list before each test also
        // drops the long template that a test appends as id 5.
        Templates() = {u"%1 (%2)", u"say \"hi\"", u"50%", u"%9 and %3 and %x", u"plain"};
    }
    void TearDown() override { Ovurmc::Locale::SetLocaleGetStrCallback(mSaved); }
    Ovurmc::LocaleCallback mSaved = nullptr;
};

// The types string says how the arguments are read: 's' is UTF-16 text and 'd' a decimal number,
// and %1 and %2 pick them by position. Quotes and a lone percent sign vanish from the output. A
// placeholder with no argument becomes empty, so "%9 and %3 and %x" leaves only " and  and ".
TEST_F(FormattedText, ArgumentsByTypeAndPlaceholder) {
    const char16_t label[] = u"1";
    struct Case {
        int id;
        const char *types;
        int number;
        std::u16string expected;
    };
    const Case cases[] = {
        {0, "sd", 15, u"1 (15)"},    {0, "sd", -3, u"1 (-3)"},   {0, "sd", 0, u"1 (0)"},
        {0, "s", 7, u"1 ()"},        {1, nullptr, 0, u"say hi"}, {2, nullptr, 0, u"50"},
        {3, "sd", 4, u" and  and "}, {0, "sc", 65, u"1 ()"},
    };
    for (const Case &c : cases) {
        // Both arguments are passed in every case, and types decides which count. With "s" the 7
        // goes unused and %2 is empty, giving "1 ()"; 'c' yields no text for 65 either.
        const char16_t *out = Ovurmc::Locale::GetString(c.id, c.types, label, c.number);
        EXPECT_EQ(Text(out), c.expected) << c.id << " " << (c.types ? c.types : "-") << " " << c.number;
    }
    // Id 99 lies past the five templates, so the callback answers nullptr and no text is
    // formatted.
    EXPECT_EQ(Ovurmc::Locale::GetString(99, nullptr), nullptr);
}

// Results live in five buffers used in turn. A returned pointer therefore keeps its text for four
// more calls, and the fifth call after it writes over the same memory.
TEST_F(FormattedText, TheSixthTextReusesTheFirstBufferAndLongTextsAreCut) {
    const char16_t *first = Ovurmc::Locale::GetString(4, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(Ovurmc::Locale::GetString(4, nullptr), first);
    // Calls two to five each gave another address; this sixth one comes round to the first buffer.
    EXPECT_EQ(Ovurmc::Locale::GetString(4, nullptr), first);

    // Appended after the five fixture templates, so its id is 5.
    Templates().push_back(std::u16string(3000, u'x'));
    const char16_t *longText = Ovurmc::Locale::GetString(5, nullptr);
    // One unit of the buffer is kept for the terminating zero, hence kBufferChars - 1 characters
    // of text.
    EXPECT_EQ(Ovurmc::Locale::GetWstrLength(longText), Ovurmc::Locale::kBufferChars - 1);
    // A long argument is cut the same way.
    const std::u16string big(2000, u'y');
    // Template 0 itself is short; the expanded result would be 2000 letters plus " (1)", 2004
    // characters. The limit thus applies to the output and not just to the template.
    EXPECT_EQ(Ovurmc::Locale::GetWstrLength(Ovurmc::Locale::GetString(0, "sd", big.c_str(), 1)),
              Ovurmc::Locale::kBufferChars - 1);
}

// Only a backslash, an x and four hex digits with lower-case letters form an escape, which becomes
// one 16-bit unit. Anything else is copied character by character, including an escape cut short
// by the end of the string.
TEST(AsciiToUnicode, EscapesOfFourLowerCaseDigits) {
    struct Case {
        const char *in;
        std::vector<unsigned short> out;
    };
    // Backslashes are doubled for the C++ literal: the first input is the eight characters
    // A\x00e9B and gives three units.
    const Case cases[] = {
        {"A\\x00e9B", {'A', 0x00E9, 'B'}},
        {"A\\x00E9B", {'A', '\\', 'x', '0', '0', 'E', '9', 'B'}},
        {"\\x00", {'\\', 'x', '0', '0'}},
        {"\\y", {'\\', 'y'}},
        {"", {}},
    };
    for (const Case &c : cases) {
        unsigned short out[32];
        // Filling with 0xFF makes every unit nonzero, so the reading loop below can stop only at a
        // terminator the conversion wrote. That matters most for the empty input.
        std::memset(out, 0xFF, sizeof(out));
        Ovurmc::Locale::ConvertAsciiToUnicode(c.in, out);
        std::vector<unsigned short> got;
        for (int i = 0; out[i]; ++i)
            got.push_back(out[i]);
        EXPECT_EQ(got, c.out) << c.in;
    }
}

// Ascii2Sjis gives the double-byte code of a printable ASCII character, and 0 for control
// characters, 0x7F and anything above it.
TEST(ShiftJis, CodesOfEveryAsciiCharacter) {
    const Ovurmc::Sjis sjis;
    EXPECT_EQ(sjis.Ascii2Sjis('a'), 0x8281);
    EXPECT_EQ(sjis.Ascii2Sjis('~'), 0x8150);
    EXPECT_EQ(sjis.Ascii2Sjis('\t'), 0);
    EXPECT_EQ(sjis.Ascii2Sjis(0x7F), 0);
    EXPECT_EQ(sjis.Ascii2Sjis(0xE9), 0);
    // Every run and single character of the tables, and nothing else.
    int coded = 0;
    for (int c = 0; c < 256; ++c)
        coded += sjis.Ascii2Sjis(static_cast<unsigned char>(c)) != 0;
    // Ten digits, two alphabets of 26 and 33 special characters make 95, the number of printable
    // ASCII characters from space to '~'.
    EXPECT_EQ(coded, 10 + 26 + 26 + 33);
    for (const Ovurmc::SjisPair &p : Ovurmc::ascii_special)
        EXPECT_EQ(sjis.Ascii2Sjis(static_cast<unsigned char>(p.ascii)), p.sjis) << p.ascii;
    // The start of the digit run and the end of the capitals; a run that is shifted by one would
    // show here.
    EXPECT_EQ(sjis.Ascii2Sjis('0'), 0x824F);
    EXPECT_EQ(sjis.Ascii2Sjis('Z'), 0x8279);
}

TEST(ShiftJis, StringsLeadByteFirstAndCutToTheirRoom) {
    const Ovurmc::Sjis sjis;
    unsigned short out[8];
    // The result counts characters, not bytes, and leaves out the terminating zero.
    EXPECT_EQ(sjis.Ascii2SjisString(reinterpret_cast<const unsigned char *>("a~"), out, 8), 2u);
    // Read as bytes because the order in memory is what counts: 0x8281 must lie as 82 81, which a
    // little-endian host would read back as the unit 0x8182.
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(out);
    EXPECT_EQ(bytes[0], 0x82);
    EXPECT_EQ(bytes[1], 0x81);
    EXPECT_EQ(bytes[2], 0x81);
    EXPECT_EQ(bytes[3], 0x50);
    EXPECT_EQ(out[2], 0);
    // The pattern makes a unit that was never written read as 0xABAB.
    std::memset(out, 0xAB, sizeof(out));
    // The room is counted in units and includes the terminator: 4 units take "abc" and a zero, and
    // out[4] must stay untouched.
    EXPECT_EQ(sjis.Ascii2SjisString(reinterpret_cast<const unsigned char *>("abcdefghijk"), out, 4), 3u);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 0xABAB);
}

// ---- String tables

std::vector<LocaleWriter::Text> SampleTexts() {
    // The keys are deliberately out of order and differ from the positions: key 10 sits at
    // position 1 and key 7 at position 3.
    return {{3, u"Yes"}, {10, u"%1 (%2)"}, {40, u"Taken out of %1."}, {7, u"caf\u00e9"}};
}

// Strings in a byte table may start at an odd address, so each unit is copied out with memcpy
// instead of being read through a char16_t pointer. p must not be null and the text must end in a
// zero unit.
std::u16string Unaligned(const char *p) {
    std::u16string s;
    for (;; p += 2) {
        char16_t c;
        std::memcpy(&c, p, 2);
        if (!c)
            return s;
        s.push_back(c);
    }
}

// The same texts are written twice. Without an index GetString takes a position from 0 to 3; with
// an index it takes a key, and a key that is not in the table gives nullptr.
TEST(StringTable, WithoutIndexByPositionWithIndexByKey) {
    const std::vector<uint8_t> plain = LocaleWriter::Write(SampleTexts(), false);
    ASSERT_EQ(Locale::Validate(plain.data(), plain.size()), nullptr);
    Locale byPosition(plain.data(), Locale::CT_UNICODE);
    EXPECT_EQ(byPosition.GetState(Locale::HASINDEX), 0);
    EXPECT_EQ(byPosition.GetState(Locale::STRINGCOUNT), 4);
    EXPECT_EQ(byPosition.GetState(Locale::LANGUAGECOUNT), 1);
    EXPECT_EQ(Unaligned(byPosition.GetString(1)), u"%1 (%2)");
    EXPECT_EQ(byPosition.GetString(4), nullptr);
    EXPECT_EQ(byPosition.GetString(-1), nullptr);

    const std::vector<uint8_t> keyed = LocaleWriter::Write(SampleTexts(), true);
    ASSERT_EQ(Locale::Validate(keyed.data(), keyed.size()), nullptr);
    Locale byKey(keyed.data(), Locale::CT_UNICODE);
    EXPECT_EQ(byKey.GetState(Locale::HASINDEX), 1);
    EXPECT_EQ(Unaligned(byKey.GetString(10)), u"%1 (%2)");
    EXPECT_EQ(Unaligned(byKey.GetString(7)), u"caf\u00e9");
    EXPECT_EQ(Unaligned(byKey.GetString(40)), u"Taken out of %1.");
    EXPECT_EQ(byKey.GetString(4), nullptr);
    // Translates a key to its position: key 3 is at 0, and a missing key gives -1.
    EXPECT_EQ(byKey.GetStringIDByIndex(3), 0);
    EXPECT_EQ(byKey.GetStringIDByIndex(41), -1);
    // The language number is stored even when the table holds no such language; lookups then
    // return nullptr.
    byKey.SetLanguage(1);
    EXPECT_EQ(byKey.GetState(Locale::LANGUAGEID), 1);
    EXPECT_EQ(byKey.GetString(10), nullptr);
}

// Stores the low byte first, whatever the host's byte order. Four bytes from at must lie inside
// the vector.
void Put32(std::vector<uint8_t> &f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// memcpy allows any alignment but takes the host's byte order, so it matches Put32 on a
// little-endian host.
uint32_t Get32(const std::vector<uint8_t> &f, size_t at) {
    uint32_t v;
    std::memcpy(&v, &f[at], 4);
    return v;
}

// Each case breaks one field of a good table, and Validate must name that very problem, not merely
// refuse the table.
TEST(StringTable, DamagedTablesAreRefusedWithTheirProblem) {
    const std::vector<uint8_t> good = LocaleWriter::Write(SampleTexts(), true);
    // The word at 4 serves both as the header size and as the place where the index chunk starts;
    // the word at 16 is the offset of the first language chunk.
    const uint32_t index = Get32(good, 4);
    const uint32_t language = Get32(good, 16);
    struct Case {
        // A fragment that must occur in the message Validate returns, so rewording a message there
        // means changing it here.
        const char *what;
        void (*damage)(std::vector<uint8_t> &, uint32_t index, uint32_t language);
    };
    const Case cases[] = {
        {"not a string table", [](std::vector<uint8_t> &f, uint32_t, uint32_t) { f[0] = 'X'; }},
        {"header size", [](std::vector<uint8_t> &f, uint32_t, uint32_t) { Put32(f, 4, 0x7FFFFFF0); }},
        {"no language", [](std::vector<uint8_t> &f, uint32_t, uint32_t) { f[12] = f[13] = 0; }},
        {"language offset", [](std::vector<uint8_t> &f, uint32_t, uint32_t) { Put32(f, 16, 0xFFFFFFF0); }},
        {"language chunk size",
         [](std::vector<uint8_t> &f, uint32_t, uint32_t l) { Put32(f, l + 4, 1u << 30); }},
        {"string count", [](std::vector<uint8_t> &f, uint32_t, uint32_t l) { Put32(f, l + 12, 1u << 28); }},
        {"string offset",
         [](std::vector<uint8_t> &f, uint32_t, uint32_t l) { Put32(f, l + 16, 0x00FFFFFF); }},
        {"does not end",
         [](std::vector<uint8_t> &f, uint32_t, uint32_t) {
             // Overwrites the last UTF-16 unit of the table, so the text at the end has no
             // terminating zero left.
             f[f.size() - 1] = 'x';
             f[f.size() - 2] = 'x';
         }},
        {"index chunk size",
         [](std::vector<uint8_t> &f, uint32_t i, uint32_t) { Put32(f, i + 4, 1u << 30); }},
        {"index count", [](std::vector<uint8_t> &f, uint32_t i, uint32_t) { Put32(f, i + 8, 1u << 20); }},
        {"ascending", [](std::vector<uint8_t> &f, uint32_t i, uint32_t) { Put32(f, i + 16, 0xFFFF); }},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so that damage does not add up.
        std::vector<uint8_t> bad = good;
        c.damage(bad, index, language);
        const char *problem = Locale::Validate(bad.data(), bad.size());
        // Must stop the test on null, because the next line builds a std::string from the pointer.
        ASSERT_NE(problem, nullptr) << c.what;
        EXPECT_NE(std::string(problem).find(c.what), std::string::npos) << problem;
    }
    // Tables cut short: empty, inside the header, one byte before the end of the language offset
    // at 16 to 19, and one byte short of the whole.
    for (size_t cut : {size_t(0), size_t(10), size_t(19), good.size() - 1})
        EXPECT_NE(Locale::Validate(good.data(), cut), nullptr) << cut;
}

// A source line is "key = text" in UTF-8. Lines starting with # are skipped, and a backslash
// followed by n in the text becomes a line break.
TEST(StringTable, SourcesAreKeyedLines) {
    std::vector<LocaleWriter::Text> texts;
    std::string error;
    ASSERT_TRUE(LocaleWriter::Compile("# note\n6 = In %1.\n10 = caf\xC3\xA9\\n\n", texts, error)) << error;
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Key, 6);
    EXPECT_EQ(texts[1].Value, u"caf\u00e9\n");
    // In order: a key that is no number, a key used twice, a key too big for 16 bits, a UTF-8 lead
    // byte with nothing after it, and a line without an equals sign.
    for (const char *bad : {"x = y\n", "6 = a\n6 = b\n", "70000 = big\n", "5 = \xC3\n", "7 missing\n"})
        EXPECT_FALSE(LocaleWriter::Compile(bad, texts, error)) << bad;
}

} // namespace
