/*
 * Pins down the output of the printf family, whose defaults differ from the C library's, and the
 * routes printed text takes to the console, a user hook and a host tool. Conversion tests go
 * through one helper that formats into a local buffer and returns a string; the bounded calls are
 * tested on raw arrays to see which bytes stay untouched. Release printing, hooks and digit
 * grouping are global settings, so a test that changes them sets them back before it ends.
 */
#include "Nokra/bFunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The text is copied into the returned string before the buffer goes. The longest result in these
// tests is 668 characters, well within 2,048.
std::string Format(const char *format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    bVSPrintf(buffer, format, args);
    va_end(args);
    return buffer;
}

struct FloatCase {
    const char *Format;
    double Value;
    const char *Expected;
};

TEST(Printf, FloatConversions) {
    // Without a precision three decimals are printed, exponents have three digits, and %g prints
    // like %e. Halves round away from zero, as in 2.5 to 3, and a carry may add a digit: 99.999
    // becomes 100.00.
    const FloatCase cases[] = {
        {"%5.1f", 9.96, " 10.0"},       {"%f", 2.0, "2.000"},
        {"%e", 150.0, "1.500e+002"},    {"%E", 150.0, "1.500E+002"},
        {"%g", 150.0, "1.500e+002"},    {"%.2e", 0.00125, "1.25e-003"},
        {"%f", 0.25, "0.250"},          {"%.0f", 2.5, "3"},
        {"%#.0f", 2.0, "2."},           {"%.2f", 99.999, "100.00"},
        {"%f", -1.5, "-1.500"},         {"%+f", 1.5, "+1.500"},
        {"% f", 1.5, " 1.500"},         {"%08.2f", -3.25, "-0003.25"},
        {"%-8.1f|", 3.25, "3.3     |"}, {"%$.1f", 1234567.25, "1,234,567.3"},
        {"%f", 0.0, "0.000"},           {"%e", 0.0, "0.000e+000"},
    };
    for (const FloatCase &c : cases)
        EXPECT_EQ(Format(c.Format, c.Value), c.Expected) << c.Format << " " << c.Value;
}

TEST(Printf, InfinityAndNan) {
    double inf = __builtin_inf();
    // The trailing space makes this text seven characters long, like the other two, so %9f pads
    // each by two.
    EXPECT_EQ(Format("%f", inf), "1.#INF ");
    EXPECT_EQ(Format("%f", -inf), "-1.#INF");
    EXPECT_EQ(Format("%f", __builtin_nan("")), "1.#QNAN");
    EXPECT_EQ(Format("%9f|", -inf), "  -1.#INF|");
}

struct IntCase {
    const char *Format;
    int Value;
    const char *Expected;
};

TEST(Printf, IntegerConversions) {
    // A hex width of 2 or 4 also cuts negative values to that many digits: %4X prints -65536 as 0,
    // its low 16 bits, while the positive 0x1234 keeps four digits under %2X. %z reads 16.16 fixed
    // point, so 0x18000 / 65536 = 1.50. A precision turns off zero padding for integers, which is
    // why %05.3d pads with spaces.
    const IntCase cases[] = {
        {"%d", 12345, "12345"},
        {"%d", -42, "-42"},
        {"%i", 7, "7"},
        {"%+d", 5, "+5"},
        {"% d", 5, " 5"},
        {"%5d|", 42, "   42|"},
        {"%-5d|", 42, "42   |"},
        {"%05d", -42, "-0042"},
        {"%.3d", 7, "007"},
        {"%05.3d", 7, "  007"},
        {"%.0d", 0, ""},
        {"%d", 0, "0"},
        {"%u", -1, "4294967295"},
        {"%x", 255, "ff"},
        {"%X", 255, "FF"},
        {"%#x", 255, "0xff"},
        {"%#X", 255, "0XFF"},
        {"%#x", 0, "0"},
        {"%o", 8, "10"},
        {"%#o", 8, "010"},
        {"%#o", 0, "0"},
        {"%b", 5, "101"},
        {"%b", 0, "0"},
        {"%4X", -1, "FFFF"},
        {"%2x", -2, "fe"},
        {"%4X", -2, "FFFE"},
        {"%4X", -65536, "   0"},
        {"%2X", 0x1234, "1234"},
        {"%$d", 1234567, "1,234,567"},
        {"%$d", -1234, "-1,234"},
        {"%$d", 123, "123"},
        {"%hd", 65535, "-1"},
        {"%hu", -1, "65535"},
        {"%d", INT_MIN, "-2147483648"},
        {"%08.2z", 0x00018000, "00001.50"},
        {"%z", 0x00018000, "1.50"},
        {"%z", -0x00018000, "-1.50"},
        {"%.1z", 0x0001F000, "1.9"},
        {"%.0z", 0x0001C000, "2."},
        {"%c", 'A', "A"},
        {"%3c|", 'A' + 256, "  A|"},
    };
    for (const IntCase &c : cases)
        EXPECT_EQ(Format(c.Format, c.Value), c.Expected) << c.Format << " " << c.Value;
}

TEST(Printf, SizesAndPointers) {
    EXPECT_EQ(Format("%I64d", -5000000000LL), "-5000000000");
    EXPECT_EQ(Format("%I64x", 0x123456789ALL), "123456789a");
    EXPECT_EQ(Format("%ld", -5000000000L), "-5000000000");
    EXPECT_EQ(Format("%Ld", 7), "7");
    EXPECT_EQ(Format("%Id", 7), "7");
    // Pointers print as at least eight upper-case digits, without a 0x prefix.
    EXPECT_EQ(Format("%p", reinterpret_cast<void *>(0xABCD)), "0000ABCD");
}

TEST(Printf, StringsAndText) {
    EXPECT_EQ(Format("%s", static_cast<const char *>(nullptr)), "(null)");
    EXPECT_EQ(Format("%s-%s", "ab", "cd"), "ab-cd");
    EXPECT_EQ(Format("%.2s", "abcdef"), "ab");
    EXPECT_EQ(Format("%5s|%-5s|", "ab", "cd"), "   ab|cd   |");
    EXPECT_EQ(Format("%*d|", 4, 1), "   1|");
    // A negative width passed through the star means left alignment, and a negative precision
    // counts as none given.
    EXPECT_EQ(Format("%*d|", -4, 1), "1   |");
    EXPECT_EQ(Format("%.*s|", -1, "abc"), "abc|");
    EXPECT_EQ(Format("%.*s|", 1, "abc"), "a|");
    EXPECT_EQ(Format("100%%"), "100%");
    EXPECT_EQ(Format("%q"), "q");
    // These letters print nothing and take no argument, so the 3 still reaches %d; an unknown
    // letter such as q is printed itself.
    EXPECT_EQ(Format("%B%C%S%t%w%y|%d", 3), "|3");
    EXPECT_EQ(Format("abc%"), "abc");
    int count = -1;
    EXPECT_EQ(Format("abcd%n!", &count), "abcd!");
    // %n stores the characters produced before it, so the exclamation mark isn't counted.
    EXPECT_EQ(count, 4);
}

TEST(Printf, Vectors) {
    float v[4] = {1.0f, -2.5f, 3.25f, 4.0f};
    // The digit after v is the number of floats read through the pointer. Width 8 and precision 2
    // apply only when neither is given: with .1 alone there is no padding.
    EXPECT_EQ(Format("%v2", v), "[    1.00,   -2.50]");
    EXPECT_EQ(Format("%.1v3", v), "[1.0,-2.5,3.3]");
    EXPECT_EQ(Format("%4.0v4", v), "[   1,  -3,   3,   4]");
    EXPECT_EQ(Format("%v3", static_cast<float *>(nullptr)), "(badptr)");
    // A count of 5 prints nothing but still uses up the pointer, otherwise %d would not find the
    // 9.
    EXPECT_EQ(Format("%v5|%d", v, 9), "|9");
    EXPECT_EQ(Format("%v", v), "");
}

TEST(Printf, BoundedBuffers) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof(buffer));
    // The size includes the terminator, and the result is the number of characters stored, not the
    // number the whole text would need.
    EXPECT_EQ(bSNPrintf(buffer, 4, "%d", 12345), 3);
    EXPECT_STREQ(buffer, "123");
    EXPECT_EQ(buffer[4], 'x');

    // With size 0 not even a terminator is written, so the old '1' stays; size 1 leaves room for
    // the terminator alone.
    EXPECT_EQ(bSNPrintf(buffer, 0, "%d", 1), 0);
    EXPECT_EQ(buffer[0], '1');
    EXPECT_EQ(bSNPrintf(buffer, 1, "%d", 1), 0);
    EXPECT_EQ(buffer[0], '\0');

    char small[8];
    // No size is passed, yet the output stops at the array's 8 bytes: 7 characters and the
    // terminator.
    EXPECT_EQ(bSPrintf(small, "%s", "a long text that does not fit"), 7);
    EXPECT_STREQ(small, "a long ");
}

TEST(Printf, HugeWidthAndPrecisionStayInsideTheBuffer) {
    char buffer[32];
    std::memset(buffer, 'x', sizeof(buffer));
    // The width doesn't fit in an int; it must neither wrap to a small or negative value nor push
    // output past the 10 bytes.
    EXPECT_EQ(bSNPrintf(buffer, 10, "%99999999999d", 1), 9);
    EXPECT_EQ(std::string(buffer), "         ");
    EXPECT_EQ(buffer[10], 'x');
    EXPECT_EQ(bSNPrintf(buffer, 10, "%.99999999999d", 1), 9);
    EXPECT_EQ(std::string(buffer), "000000000");
    EXPECT_EQ(bSNPrintf(buffer, 10, "%.99999999f", 1.0), 9);
    EXPECT_EQ(std::string(buffer), "1.0000000");
    // INT_MIN has no positive counterpart in an int, so turning it into a left-aligned width is
    // the edge case here.
    EXPECT_EQ(bSNPrintf(buffer, 10, "%*d", INT_MIN, 1), 9);
    EXPECT_EQ(std::string(buffer), "1        ");
    std::string big = Format("%$.300f", 1e308);
    // 1e308 has 309 digits before the point, which make 103 groups of three and so 102 commas. The
    // 300 decimals asked for are cut to 256.
    EXPECT_EQ(big.size(), 309u + 102u + 1u + 256u); // fraction digits clamped
    EXPECT_EQ(big.substr(0, 4), "100,");
}

TEST(Printf, LocaleGrouping) {
    // The arguments are the decimal mark, the group separator and the digits per group. They apply
    // only under the $ flag, so plain %.1f keeps its point.
    bPrintfSetLocaleInfo(',', '.', 2);
    EXPECT_EQ(Format("%$d", 123456), "12.34.56");
    EXPECT_EQ(Format("%$.1f", 1234.5), "12.34,5");
    EXPECT_EQ(Format("%.1f", 1234.5), "1234.5");
    bPrintfSetLocaleInfo('.', ',', 3);
}

int gHookCalls;
std::string gHookText;
int gHookChannel;
// Runs once for each piece of text, so it appends to the globals; a plain function pointer has no
// other place to keep them.
int Hook(int channel, const char *text) {
    ++gHookCalls;
    gHookText += text;
    gHookChannel = channel;
    // Printing from inside the hook must not recurse into it.
    bPrintf("nested");
    return 1;
}

TEST(Printf, TerminalGoesThroughTheUserHook) {
    EnableReleasePrintf = 1;
    bSetUserPutStringFunction(Hook);
    gHookCalls = 0;
    gHookText.clear();
    testing::internal::CaptureStdout();
    std::string longText(300, 'a');
    EXPECT_EQ(bPrintfChannel(3, "%s!", longText.c_str()), 301);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gHookText, longText + "!");
    EXPECT_EQ(gHookCalls, 3); // 127 + 127 + 47 characters
    EXPECT_EQ(gHookChannel, 3);
    // Only the nested prints reach stdout, one per piece: the text given to the hook, which
    // returned 1, isn't printed as well.
    EXPECT_EQ(out, "nestednestednested");
    bSetUserPutStringFunction(nullptr);

    EnableReleasePrintf = 0;
    testing::internal::CaptureStdout();
    // Switched off, the call reports 0 characters, not the length the text would have had.
    EXPECT_EQ(bReleasePrintf("hidden %d", 1), 0);
    bPrintf("also hidden");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EnableReleasePrintf = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(bReleasePrintf("shown %d", 1), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown 1");
    EnableReleasePrintf = 0;
}

// The console gets text: bytes that are no UTF-8 character (a packed
// localised text, a file's bytes) are written escaped, characters as they
// are even when a long line cuts one in two.
TEST(Printf, TheConsoleEscapesBytesThatAreNotText) {
    EnableReleasePrintf = 1;
    struct Case {
        std::string In, Out;
    };
    // Tab, carriage return and newline pass unchanged, but other control bytes are escaped, as is
    // a lead byte with no continuation byte after it.
    const std::vector<Case> cases = {
        {"A[\x8B\x8D\x91]\n", "A[\\x8B\\x8D\\x91]\n"},
        {"\xD0\x9A\xD0\xB0\xD1\x80 \t\r\n", "\xD0\x9A\xD0\xB0\xD1\x80 \t\r\n"},
        {"bell\x07 \x1B[31m", "bell\\x07 \\x1B[31m"},
        {"\xD0 cut", "\\xD0 cut"},
        {"\xFF\xFE", "\\xFF\\xFE"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        bReleasePrintf("%s", c.In.c_str());
        bReleasePrintf("\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.Out + "\n") << c.In;
    }
    // A Cyrillic line longer than a piece: no character is cut.
    std::string cyrillic;
    for (int i = 0; i < 200; ++i)
        cyrillic += "\xD0\x96";
    testing::internal::CaptureStdout();
    // The leading a puts the two-byte characters at odd offsets. In pieces of 127 bytes the first
    // would end cleanly after 63 of them, but a second full one would end at byte 254, inside a
    // character.
    bReleasePrintf("a%s\n", cyrillic.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a" + cyrillic + "\n");
    EnableReleasePrintf = 0;
}

TEST(Printf, StatisticsCountCalls) {
    // The counter runs for the whole program, so only the difference is checked.
    int before = bVSPrintfCount.load();
    char buffer[8];
    bSPrintf(buffer, "x");
    EXPECT_EQ(bVSPrintfCount.load(), before + 1);
}

} // namespace

namespace {

std::vector<std::string> gPackets;
bool CapturePacket(bFunkPacketHeader *header, const void *data, int size) {
    // Memory tracing also talks to the host while a tool is connected.
    if (header->FunctionNum != 6)
        return true;
    EXPECT_EQ(header->DestServer, bStringHash("VANTREL"));
    // The explicit size keeps the closing zero byte in the string, where the test looks for it.
    gPackets.emplace_back(static_cast<const char *>(data), static_cast<size_t>(size));
    return true;
}

TEST(Printf, TerminalTextGoesToTheHostToolInPieces) {
    float savedVersion = bVantrelVersion;
    // The hook goes in before the version is set and comes out after it is restored, so it is in
    // place for as long as the version is 1.0.
    bSetupMonitorFunctionHooks(CapturePacket, nullptr);
    bVantrelVersion = 1.0f;
    EnableReleasePrintf = 1;
    gPackets.clear();
    std::string text(300, 'q');
    bPrintfChannel(2, "%s", text.c_str());
    EnableReleasePrintf = 0;
    bVantrelVersion = savedVersion;
    bSetupMonitorFunctionHooks(nullptr, nullptr);

    std::string joined;
    for (const std::string &p : gPackets) {
        ASSERT_GE(p.size(), 3u);
        // 128 bytes hold the channel, up to 126 characters and the terminator, so 300 characters
        // need at least three packets. Removing the first and last byte of each must give back the
        // text in order.
        EXPECT_LE(p.size(), 128u);
        EXPECT_EQ(p[0], 2);        // channel
        EXPECT_EQ(p.back(), '\0'); // terminator
        joined += p.substr(1, p.size() - 2);
    }
    EXPECT_EQ(joined, text);
}

} // namespace
