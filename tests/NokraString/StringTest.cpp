/*
 * Checks the string and memory helpers of bString.hpp by calling them on small literals and local
 * buffers. The tests share no state, so they can run in any order. Several expected values pin
 * behaviour that differs from the C library, such as null arguments being accepted and a bounded
 * copy that does not pad. The parsing and wildcard tests are tables walked by a loop that prints
 * the failing input.
 */
#include "Nokra/bString.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

TEST(String, LengthAndCopies) {
    EXPECT_EQ(bStrLen(static_cast<const char *>(nullptr)), 0);
    EXPECT_EQ(bStrLen("hello"), 5);
    unsigned short wide[8];
    // The byte 0xE9 is -23 as a signed char, and widening -23 to 16 bits gives 0xFFE9, not 0x00E9.
    bStrCpy(wide, "a\xE9");
    EXPECT_EQ(wide[0], 'a');
    EXPECT_EQ(wide[1], 0xFFE9); // sign-extended
    EXPECT_EQ(wide[2], 0);
    EXPECT_EQ(bStrLen(wide), 2);
    unsigned short wide2[8];
    bStrCpy(wide2, wide);
    EXPECT_EQ(bStrLen(wide2), 2);

    char d[8];
    std::memset(d, 'x', sizeof(d));
    bStrNCpy(d, "abcdef", 3);
    EXPECT_EQ(std::string(d, 4), "abcx"); // no terminator when longer
    // The copy stops at the terminator and does not fill the rest with zeros as strncpy would, so
    // d[3] keeps its 'x'.
    bStrNCpy(d, "ab", 8);
    EXPECT_STREQ(d, "ab");
    EXPECT_EQ(d[3], 'x');
    bStrNCpy(d, "zz", 0);
    EXPECT_EQ(d[0], 'a');
}

TEST(String, SafeCopyAlwaysTerminates) {
    char d[8];
    // The size counts the terminator: 3 leaves room for two characters, and 1 for the terminator
    // alone.
    EXPECT_STREQ(bSafeStrCpy(d, "hello", 3), "he");
    EXPECT_STREQ(bSafeStrCpy(d, "hello", 1), "");
    EXPECT_STREQ(bSafeStrCpy(d, nullptr, 8), "");
    EXPECT_STREQ(bSafeStrCpy(d, "a much longer text"), "a much ");
    char cat[16];
    EXPECT_STREQ(bStrCat(cat, "ab", "cd"), "abcd");
    // Destination and first source are the same buffer, so the text already in cat must survive
    // until the "!" is appended.
    EXPECT_STREQ(bStrCat(cat, cat, "!"), "abcd!");
}

struct CompareCase {
    const char *A;
    const char *B;
    int Sign;
};

// Reduces a comparison result to -1, 0 or 1, because only its sign is checked: -5 gives 0 - 1 =
// -1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(String, Compare) {
    // Null sorts before text and equals null. "\x80" sorts before "a" because characters compare
    // as signed, -128 against 97.
    const CompareCase cases[] = {
        {"abc", "abc", 0},  {"abc", "abd", -1}, {"b", "a", 1},         {"ab", "abc", -1},
        {nullptr, "a", -1}, {"a", nullptr, 1},  {nullptr, nullptr, 0}, {"\x80", "a", -1},
    };
    for (const CompareCase &c : cases)
        EXPECT_EQ(Sign(bStrCmp(c.A, c.B)), c.Sign) << (c.A ? c.A : "null") << " " << (c.B ? c.B : "null");
    EXPECT_EQ(bStrICmp("Hello", "hELLO"), 0);
    EXPECT_LT(bStrICmp("a", "B"), 0);
    EXPECT_EQ(bStrNCmp("abcx", "abcy", 3), 0);
    EXPECT_NE(bStrNCmp("abcx", "abcy", 4), 0);
    EXPECT_EQ(bStrNCmp("ab", "ab", 10), 0);
    EXPECT_EQ(bStrNICmp("ABCx", "abcY", 3), 0);
    EXPECT_NE(bStrNICmp("ab", "abc", 3), 0);
}

TEST(String, Search) {
    const char *s = "car_body.bin";
    EXPECT_EQ(bStrChr(s, '.'), s + 8);
    // Searching for 0 finds the terminator, at index 12, rather than failing.
    EXPECT_EQ(bStrChr(s, 0), s + 12);
    EXPECT_EQ(bStrChr(s, 'z'), nullptr);
    EXPECT_EQ(bStrChr(static_cast<const char *>(nullptr), 'a'), nullptr);
    EXPECT_EQ(bStrStr(s, "body"), s + 4);
    EXPECT_EQ(bStrStr(s, "BODY"), nullptr);
    EXPECT_EQ(bStrIStr(s, "BODY"), s + 4);
    EXPECT_EQ(bStrStr("", "a"), nullptr);
    char text[] = "MiXeD 9";
    EXPECT_STREQ(bToUpper(text), "MIXED 9");
    EXPECT_STREQ(bToLower(text), "mixed 9");
}

TEST(String, StrToLong) {
    // Parsing stops at the first character that does not fit. 4294967297 is 2^32 + 1 and wraps to
    // 1, and a sign after "0x" is not accepted.
    const struct {
        const char *Text;
        int Value;
    } cases[] = {
        {"123", 123}, {"-45x", -45}, {"+7", 7},         {"0x1F", 31}, {"0xffZ", 255},
        {"-", 0},     {"abc", 0},    {"4294967297", 1}, {"0x-1", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bStrToLong(c.Text), c.Value) << c.Text;
}

TEST(String, StrToFloat) {
    const char *end = nullptr;
    const char *text = "1.5e2";
    EXPECT_EQ(bStrToFloat(text, &end), 150.0f);
    EXPECT_EQ(end, text + 5);
    EXPECT_EQ(bStrToFloat("-2.25"), -2.25f);
    EXPECT_EQ(bStrToFloat("3"), 3.0f);
    EXPECT_FLOAT_EQ(bStrToFloat("25e-1"), 2.5f);
    // A non-zero fraction is raised by one unit in the last place.
    EXPECT_EQ(bStrToFloat("0.1"), std::nextafter(0.1f, 1.0f));
    EXPECT_EQ(bStrToFloat("-0.5"), -std::nextafter(0.5f, 1.0f));
    EXPECT_EQ(bStrToFloat("4.0"), 4.0f);
    const char *rest = "7.5 m";
    bStrToFloat(rest, &end);
    EXPECT_EQ(end, rest + 3);
    // An enormous exponent ends quickly at infinity or zero.
    EXPECT_EQ(bStrToFloat("1e2000000000"), __builtin_inff());
    EXPECT_EQ(bStrToFloat("1e-2000000000"), 0.0f);
}

TEST(String, Wildcards) {
    // A star may match nothing, a question mark needs exactly one character, case is ignored, and
    // the whole name must be used up.
    const struct {
        const char *Pattern;
        const char *Name;
        bool Match;
    } cases[] = {
        {"car*.bin", "CAR_01.BIN", true},
        {"c?r", "cr", false},
        {"c?r", "car", true},
        {"*", "", true},
        {"a**", "a", true},
        {"*b*c", "abxbc", true},
        {"*.bin", "x.binx", false},
        {"abc", "abcd", false},
        {"", "", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bMatchNameWithWildcard(c.Pattern, c.Name), c.Match) << c.Pattern << " " << c.Name;
}

TEST(String, MemoryRoutines) {
    unsigned char buffer[64];
    bMemSet(buffer, 0xAB, 64);
    EXPECT_EQ(buffer[63], 0xAB);
    bMemZero(buffer + 1, 10);
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(buffer[10], 0);
    EXPECT_EQ(buffer[11], 0xAB);
    for (int i = 0; i < 64; ++i)
        buffer[i] = static_cast<unsigned char>(i);
    // The target starts 3 bytes into the source. A plain forward byte copy would overwrite bytes 3
    // to 19 before reading them and repeat 0, 1, 2.
    bOverlappedMemCpy(buffer + 3, buffer, 20);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(buffer[3 + i], i);
    // Bytes compare as unsigned here: 200 read as a signed char would be -56 and sort before 3.
    unsigned char a[3] = {1, 2, 3}, b[3] = {1, 2, 200};
    EXPECT_LT(bMemCmp(a, b, 3), 0);
    EXPECT_EQ(bMemCmp(a, b, 2), 0);
    EXPECT_EQ(bMemCmp(a, b, 0), 0);
    unsigned char c[3];
    bMemCpy(c, b, 3);
    EXPECT_EQ(c[2], 200);
}

} // namespace
