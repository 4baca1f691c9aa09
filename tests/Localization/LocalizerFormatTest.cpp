// The language's formats, built from its format texts: numbers, money,
// dates, times and the placeholder formatter.

#include "Localization/LocalizationSupport.hpp"

#include <climits>

using namespace LocalizationTest;
using Qiv::Localizer::FormatArgument;

namespace {

// Each of these names is used twice, as a label in a test table and as the hash given to the
// manager, so a format text is found only while both sides use the same constant.
const char *kNumber = "ID_COMMON_NUMBER";
const char *kCurrency = "ID_COMMON_CURRENCY";
const char *kDate = "ID_COMMON_DATE_FORMAT_EUROPE";
const char *kTime = "ID_COMMON_TIME_FORMAT";

// A manager whose tables hold the given format texts (and more texts).
struct Formats {
    // Both blocks are declared before the manager. Members are destroyed in reverse order, so the
    // chunks it was given outlive it.
    std::unique_ptr<ChunkBlock> histogram;
    std::unique_ptr<ChunkBlock> table;
    LocalizerManager m{5};
    LanguageWriter::Histogram h;
    // The format hashes and the language are set before the tables are loaded. The checks are
    // EXPECT, not ASSERT, because a fatal assertion returns from its function and gtest does not
    // allow that in a constructor.
    explicit Formats(const std::vector<LanguageWriter::Label> &labels) {
        m.SetDefaultStringHash(LocalizerManager::StringHash("DEBUG_UNLOCALIZED"));
        m.SetFormatStringHashes(LocalizerManager::StringHash(kNumber),
                                LocalizerManager::StringHash(kCurrency), LocalizerManager::StringHash(kDate),
                                LocalizerManager::StringHash(kTime));
        m.SetCurrentLanguage(0, Qiv::Localizer::eLANGUAGE_TYPE_LANGUAGE);
        std::string error;
        // One histogram is made from the labels, used to pack the table and loaded into the
        // manager, so writer and reader agree on the byte codes.
        EXPECT_TRUE(LanguageWriter::MakeHistogram({labels}, h, error)) << error;
        histogram = std::make_unique<ChunkBlock>(HistogramChunk(h));
        table = std::make_unique<ChunkBlock>(TextChunk("FORMATS", labels, h));
        EXPECT_TRUE(m.LoadHistogram(histogram->Chunk()));
        EXPECT_TRUE(m.LoadLanguage(table->Chunk()));
    }
    // Formatted output is packed text. Characters outside ASCII may sit on codes of this
    // histogram, so it has to be unpacked by the same manager before it is compared.
    std::string Utf8(const char *packed) const { return LocalizationTest::Utf8(m, packed); }
};

// HELLO and DEBUG_UNLOCALIZED are here for the placeholder tests, which look up a text by hash, by
// label and by a hash that is in no table.
Formats English() {
    return Formats({Text(kNumber, "XXX,XXX.XX"), Text(kCurrency, "$XXX,XXX.XX"), Text(kDate, "dd/MM/yyyy"),
                    Text(kTime, "hh:mm:ss.ff"), Text("HELLO", "hello"), Text("DEBUG_UNLOCALIZED", "[none]")});
}

// In these cases the first separator is the group character, the second is the decimal character,
// and the group length is the run of X between them or up to the end: "XX XX" gives ' ' and 2. A
// '-' marks a character the text does not have, and a length of -1 means no grouping.
TEST(LocalizerFormat, NumberFormatsTakeTheirSeparatorsFromTheLanguage) {
    struct Case {
        const char *format;
        char group;
        int length;
        char decimal;
    } cases[] = {
        {"XXX,XXX.XX", ',', 3, '.'}, // English
        {"XXX XXX,XX", ' ', 3, ','}, // French
        {"XXX.XXX,XX", '.', 3, ','}, // German
        {"XX XX", ' ', 2, '-'},      // no decimal character
        {"XXXXXX", '-', -1, '-'},    // no separators: no grouping
    };
    for (const Case &c : cases) {
        Formats f({Text(kNumber, c.format)});
        const Qiv::Localizer::NumberFormatInfo &n = f.m.GetLanguageDetails().mNumberFormatting;
        EXPECT_EQ(n.mGroupChar, c.group) << c.format;
        EXPECT_EQ(n.mGroupLength, c.length) << c.format;
        EXPECT_EQ(n.mDecimalChar, c.decimal) << c.format;
    }
    // Missing, or in the labels language: the built-in format, reported once.
    Printed printed;
    // The capture above is opened first, because the message may already be printed while the
    // manager is being filled.
    Formats missing({Text("OTHER", "x")});
    EXPECT_EQ(missing.m.GetLanguageDetails().mNumberFormatting.mGroupChar, ',');
    EXPECT_EQ(missing.m.GetLanguageDetails().mNumberFormatting.mDecimalChar, '.');
    EXPECT_TRUE(printed.Has("Localizer: Invalide number format string")) << printed.Get();
    // The table does hold a French format here, so the ',' below shows that switching to the
    // labels language sets the language's own format aside, even after loading.
    Formats labels({Text(kNumber, "XXX XXX,XX")});
    labels.m.SetCurrentLanguage(22, Qiv::Localizer::eLANGUAGE_TYPE_LABELS);
    EXPECT_EQ(labels.m.GetLanguageDetails().mNumberFormatting.mGroupChar, ',');
}

// A half goes away from zero: 12.25 with one decimal gives 12.3, and 0.5 with none gives 1. These
// values are exact in binary, so the result depends on the formatter and not on the float. In
// 9.999 the carry runs through both decimals into the whole part and gives 10.00.
TEST(LocalizerFormat, FloatsRoundOnTheirLastDigitAndCarry) {
    Formats f = English();
    struct Case {
        float value;
        unsigned int decimals;
        const char *expected;
    } cases[] = {
        {1234.5f, 2, "1,234.50"}, {9.999f, 2, "10.00"}, {999.999f, 2, "1000.00"},     {0.0f, 2, "0.00"},
        {-2.5f, 2, "-2.50"},      {0.5f, 0, "1"},       {1234567.0f, 0, "1,234,567"}, {12.25f, 1, "12.3"},
        {0.125f, 3, "0.125"},     {1.0f, 0, "1"},
    };
    for (const Case &c : cases) {
        char out[64];
        const int n = f.m.FormatNumber(out, sizeof(out), c.value, false, c.decimals);
        EXPECT_STREQ(out, c.expected) << c.value;
        // The return value is the length without the terminator.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    }
    // Other languages' characters.
    Formats german({Text(kNumber, "XXX.XXX,XX")});
    char out[64];
    german.m.FormatNumber(out, sizeof(out), 1234.5f, false, 2);
    EXPECT_STREQ(out, "1.234,50");
    // 1234567.25 needs 21 bits before the point and 2 after it, which a float's 24 bits hold
    // exactly, so the digits can be compared as text.
    Formats french({Text(kNumber, "XXX XXX,XX")});
    french.m.FormatNumber(out, sizeof(out), 1234567.25f, false, 2);
    EXPECT_STREQ(out, "1 234 567,25");
}

// 999 and 1000 lie on either side of the first separator, and the sign of -1234 does not count as
// a digit of its group. INT_MIN has no positive counterpart in int, so its digits cannot be had by
// simply negating the value.
TEST(LocalizerFormat, IntegersAreGroupedWithTheirSign) {
    Formats f = English();
    struct Case {
        int value;
        const char *expected;
    } cases[] = {{1234567, "1,234,567"}, {0, "0"},          {999, "999"},
                 {1000, "1,000"},        {-1234, "-1,234"}, {INT_MIN, "-2,147,483,648"}};
    for (const Case &c : cases) {
        char out[32];
        f.m.FormatNumber(out, sizeof(out), c.value, false);
        EXPECT_STREQ(out, c.expected) << c.value;
    }
    // Four bytes hold three characters and the terminator. The result is the 3 characters written,
    // not the 9 of the full "1,234,567".
    char small[4];
    EXPECT_EQ(f.m.FormatNumber(small, sizeof(small), 1234567, false), 3);
    EXPECT_STREQ(small, "1,2");
}

// What stands before or after the X pattern is the symbol, with its spaces, and a minus goes in
// front of a leading symbol. Without decimals in the text the amount is rounded to a whole one,
// 1234.5 to 1,235. The overlong symbol is cut to its first nine characters.
TEST(LocalizerFormat, MoneyCarriesTheLanguagesSymbol) {
    struct Case {
        const char *format;
        float value;
        const char *expected;
    } cases[] = {
        {"$XXX,XXX.XX", 1234.5f, "$1,234.50"},
        {"$XXX,XXX.XX", -2.5f, "-$2.50"},
        {"XXX,XXX.XX руб.", 1234.5f, "1,234.50 руб."},
        {"XXX XXX,XX\xC2\xA0€", 98765.25f, "98 765,25\xC2\xA0€"},
        {"XXX,XXX", 1234.5f, "1,235"},
        {"£XXX,XXX.XX", 5.0f, "£5.00"},
        {"SYMBOLTOOLONGXXX,XXX.XX", 1.0f, "SYMBOLTOO1.00"},
    };
    for (const Case &c : cases) {
        // No number format is given, so the separators in the result must come from the currency
        // text itself.
        Formats f({Text(kCurrency, c.format)});
        char out[64];
        f.m.FormatCurrency(out, sizeof(out), c.value, false);
        EXPECT_EQ(f.Utf8(out), c.expected) << c.format;
    }
}

// Arguments come as day, month, year whatever the template's order. Day and month are padded to
// two digits, yy keeps the last two digits of the year, and other characters are copied. With day
// 5 and month 7 a swap of the two would show.
TEST(LocalizerFormat, DatesFillTheLanguagesTemplate) {
    struct Case {
        const char *format;
        int day, month, year;
        const char *expected;
    } cases[] = {
        {"dd/MM/yyyy", 5, 7, 2007, "05/07/2007"}, {"dd.MM.yyyy", 31, 12, 1999, "31.12.1999"},
        {"MM/dd/yyyy", 5, 7, 2007, "07/05/2007"}, {"yyyy-MM-dd", 5, 7, 2007, "2007-07-05"},
        {"dd/MM/yy", 5, 7, 2007, "05/07/07"},
    };
    for (const Case &c : cases) {
        Formats f({Text(kDate, c.format)});
        char out[32];
        f.m.FormatDate(out, sizeof(out), c.day, c.month, c.year, false);
        EXPECT_STREQ(out, c.expected) << c.format;
    }
}

// Leading units that are zero are dropped, but the seconds stay: 0:00:00.50 gives "0.50". Units
// after the first are padded to two digits. A three-digit fraction is rounded to two, so 126 gives
// 13.
TEST(LocalizerFormat, TimesStartAtTheirLargestUnit) {
    struct Case {
        int h, m, s, f;
        // Pads the first unit shown, 3:07 to 03:07, but does not bring back dropped hours.
        bool keep;
        // Bits that may be combined. In these cases 1 puts a minus in front and leaves one
        // fraction digit, 8 added to it restores the second, 2 puts a plus in front, 16 leaves out
        // the fraction and 32 shows the hours even when zero.
        int mode;
        const char *expected;
    } cases[] = {
        {0, 3, 7, 50, false, 0, "3:07.50"},      {0, 3, 7, 50, true, 0, "03:07.50"},
        {0, 0, 0, 50, false, 0, "0.50"},         {0, 0, 0, 50, true, 0, "00.50"},
        {0, 0, 7, 5, false, 0, "7.05"},          {1, 2, 3, 4, false, 0, "1:02:03.04"},
        {12, 0, 0, 0, false, 0, "12:00:00.00"},  {0, 12, 34, 56, false, 0, "12:34.56"},
        {0, 3, 7, 50, false, 32, "00:03:07.50"}, {0, 3, 7, 50, false, 16, "3:07"},
        {0, 12, 34, 56, false, 1, "-12:34.5"},   {0, 12, 34, 56, false, 1 | 8, "-12:34.56"},
        {0, 3, 7, 50, false, 2, "+3:07.50"},     {0, 3, 7, 50, true, 2 | 8, "+03:07.50"},
        {0, 0, 7, 123, false, 0, "7.12"},        {0, 0, 7, 126, false, 0, "7.13"},
    };
    for (const Case &c : cases) {
        Formats f({Text(kTime, "hh:mm:ss.ff")});
        f.m.SetKeepLeadingZeros(c.keep);
        char out[32];
        f.m.FormatTime(out, sizeof(out), c.h, c.m, c.s, c.f, false, c.mode);
        EXPECT_STREQ(out, c.expected)
            << c.h << ":" << c.m << ":" << c.s << "." << c.f << " keep " << c.keep << " mode " << c.mode;
    }
}

// Values below 100 count as hundredths, so 5 is "05" in two digits, 7 is "070" in three, and 5 in
// one digit rounds up to "1". Longer values are rounded: 196 carries to "20", while 996 stays at
// "99" instead of growing to a third digit.
TEST(LocalizerFormat, FractionDigitsRoundAndCarry) {
    struct Case {
        int value, digits;
        const char *expected;
    } cases[] = {{50, 2, "50"},  {5, 2, "05"},   {0, 2, "00"},   {7, 3, "070"}, {123, 2, "12"},
                 {456, 2, "46"}, {196, 2, "20"}, {996, 2, "99"}, {5, 1, "1"},   {994, 2, "99"}};
    for (const Case &c : cases) {
        // The zeroed array ends the string after the digits, whether or not the call writes a
        // terminator.
        char out[8] = {};
        LocalizerManager::DecimalToString(out, c.value, c.digits);
        EXPECT_EQ(std::string(out), c.expected) << c.value << " in " << c.digits;
    }
}

// Arguments go to the numbers in use, in ascending order: with {0:d} and {2:d} the second
// argument, 8, belongs to number 2. A placeholder without an argument gives nothing, and malformed
// ones are copied as they stand. Ten placeholders are filled, so the eleventh stays text.
TEST(LocalizerFormat, PlaceholdersTakeTheirArgumentsByNumber) {
    Formats f = English();
    const unsigned int hello = LocalizerManager::StringHash("HELLO");
    struct Case {
        const char *format;
        std::vector<FormatArgument> args;
        const char *expected;
    } cases[] = {
        {"Numbers: {0:d} {1:d}", {1234, 5}, "Numbers: 1,234 5"},
        {"{1:d} before {0:d}", {1, 2}, "2 before 1"},
        {"{0:d} and {2:d}", {7, 8}, "7 and 8"},
        {"{0:d}={0:d}", {42}, "42=42"},
        {"{0:s}, {1:s}!", {"hi", "you"}, "hi, you!"},
        {"{0:f}", {2.5}, "2.500"},
        {"{0:f.1}", {2.25}, "2.3"},
        {"{0:$}", {1234.5}, "$1,234.50"},
        {"{0:h}/{1:~}", {hello, "HELLO"}, "hello/hello"},
        {"{0:h}", {0x12345u}, "[none]"},
        {"{{0:d}", {3}, "{3"},
        {"no {braces", {}, "no {braces"},
        {"{x} {:d} {0d}", {1}, "{x} {:d} {0d}"},
        {"missing {0:d}|{1:s}|", {9}, "missing 9||"},
        {"{0:d}{1:d}{2:d}{3:d}{4:d}{5:d}{6:d}{7:d}{8:d}{9:d}{0:d}",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         "0123456789{0:d}"},
        {"{0:d} {0:s}", {"text"}, "0 text"},
    };
    for (const Case &c : cases) {
        char out[128];
        const int n = f.m.FormatStringExplicit(out, sizeof(out), c.format, c.args.data(),
                                               static_cast<int>(c.args.size()));
        EXPECT_STREQ(out, c.expected) << c.format;
        EXPECT_EQ(n, static_cast<int>(std::strlen(out))) << c.format;
    }
}

TEST(LocalizerFormat, PlaceholderOutputIsCutToItsSize) {
    Formats f = English();
    const FormatArgument args[] = {1234567, "a long piece of text"};
    // The whole text starts with the 11 characters "<1,234,567>". Size 1 leaves room for the
    // terminator alone, 5 and 9 cut inside the number, and 12 ends right after the '>'.
    for (int size : {1, 2, 5, 9, 12}) {
        // The four extra bytes are a guard: the first one must still be 'x' after the call.
        std::vector<char> out(static_cast<size_t>(size) + 4, 'x');
        const int n = f.m.FormatStringExplicit(out.data(), size, "<{0:d}> {1:s}", args, 2);
        EXPECT_EQ(n, size - 1) << size;
        EXPECT_EQ(out[static_cast<size_t>(size - 1)], 0) << size;
        EXPECT_EQ(out[static_cast<size_t>(size)], 'x') << size;
        EXPECT_EQ(
            std::string("<1,234,567> a long piece of text").compare(0, static_cast<size_t>(n), out.data()),
            0);
    }
}

// The hash overload looks up the format text first. An unknown hash formats the default text
// instead, which has no placeholders and so leaves the arguments unused.
TEST(LocalizerFormat, AFormatByHashIsTheLanguagesText) {
    Formats f({Text("ID_LAP", "Круг {0:d} из {1:d}"), Text("DEBUG_UNLOCALIZED", "нет")});
    const FormatArgument args[] = {2, 3};
    char out[64];
    f.m.FormatStringExplicit(out, sizeof(out), LocalizerManager::StringHash("ID_LAP"), args, 2);
    EXPECT_EQ(f.Utf8(out), "Круг 2 из 3");
    f.m.FormatStringExplicit(out, sizeof(out), LocalizerManager::StringHash("ID_NONE"), args, 2);
    EXPECT_EQ(f.Utf8(out), "нет");
}

} // namespace
