// Name hashes and case rules of the interface engine, and the generated
// message table checked against them.
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEngStandard.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The rule written plainly: h = h * 33 + byte from 0xFFFFFFFF.
uint32_t Reference(const std::string &s, bool fold) {
    uint32_t h = 0xFFFFFFFFu;
    for (unsigned char c : s) {
        if (fold && c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 32);
        h = h * 33u + c;
    }
    return h;
}

TEST(FEHash, KnownValues) {
    struct Case {
        const char *Text;
        uint32_t Hash;
    };
    const Case cases[] = {
        {nullptr, 0xFFFFFFFFu},      {"", 0xFFFFFFFFu},
        {"a", 0x00000020u},          {"A", 0x00000020u},
        {"abc", 0x000090E5u},        {"ABC", 0x000090E5u},
        {"PAD_ACCEPT", 0x406415E3u}, {"BUTTON_PRESSED", 0x0C407210u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FEHashUpper(c.Text), c.Hash) << (c.Text ? c.Text : "(null)");
    EXPECT_EQ(FEHash(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(FEHash(""), 0xFFFFFFFFu);
}

TEST(FEHash, FoldsOnlyAsciiLettersAndHashesHighBytesUnsigned) {
    // Lengths 1-9 walk every tail of the four-byte steps.
    const std::string texts[] = {"x",
                                 "Ab",
                                 "aBc",
                                 "abcd",
                                 "Mixed",
                                 "lower_1",
                                 "\xE9t\xE9",
                                 "\x80\x81z",
                                 "UPPER9876",
                                 "a\xFF"
                                 "b\xC0"
                                 "cde"};
    for (const std::string &t : texts) {
        EXPECT_EQ(FEHash(t.c_str()), Reference(t, false)) << t;
        EXPECT_EQ(FEHashUpper(t.c_str()), Reference(t, true)) << t;
        bool hasLower = false;
        for (unsigned char c : t)
            hasLower = hasLower || (c >= 'a' && c <= 'z');
        EXPECT_EQ(FEHash(t.c_str()) != FEHashUpper(t.c_str()), hasLower) << t;
    }
    // The base library's upper-case hash takes bytes as signed; this one does not.
    EXPECT_NE(FEHashUpper("\xE9"), bStringHashUpper("\xE9"));
    EXPECT_EQ(FEHashUpper("\xE9"), 0xFFFFFFFFu * 33u + 0xE9u);
    EXPECT_EQ(FEUpperCase(0xE9), 0xE9);
    EXPECT_EQ(FEUpperCase('q'), 'Q');
    EXPECT_EQ(FEUpperCase('['), '[');
}

TEST(FEHash, StricmpComparesUpperCasedSignedBytes) {
    EXPECT_EQ(FEStricmp("abc", "ABC"), 0);
    EXPECT_EQ(FEStricmp("Init", "INIT"), 0);
    EXPECT_LT(FEStricmp("abc", "abd"), 0);
    EXPECT_GT(FEStricmp("b", "A"), 0);
    EXPECT_LT(FEStricmp("ab", "abc"), 0);
    // 0x80 is -128 as a signed byte: below every ASCII letter.
    EXPECT_LT(FEStricmp("\x80", "a"), 0);
}

TEST(FEHash, GeneratedMessageNamesHashToTheirValues) {
    for (const FEMessageIdName &m : FEMessageIdNames)
        EXPECT_EQ(FEHashUpper(m.Text), m.Value) << m.Text;
    EXPECT_EQ(FEHashUpper("INIT"), FEScriptID_Init);
    EXPECT_EQ(FEHashUpper("Init"), FEScriptID_Init);
    EXPECT_EQ(FEDirection_Message[0], FEHashUpper("PAD_UP"));
    EXPECT_EQ(FEDirection_Message[7], FEHashUpper("PAD_UPLEFT"));
    // The ten extra buttons are consecutive values.
    EXPECT_EQ(PAD_BUTTON9 - PAD_BUTTON0, 9u);
}

TEST(FEHash, ArcCosineInRadians) {
    EXPECT_EQ(FEngACos(1.0f), 0.0f);
    EXPECT_NEAR(FEngACos(0.0f), 1.5707964f, 1e-4f);
    EXPECT_NEAR(FEngACos(-1.0f), 3.1415927f, 1e-4f);
    EXPECT_NEAR(FEngACos(0.5f), 1.0471976f, 2e-3f);
}

} // namespace
