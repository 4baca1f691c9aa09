/*
 * Checks the string hashes, the lookup hashes and the CRC against fixed answers and against plain
 * byte-by-byte versions written out in the tests. The fixed answers pin the values themselves,
 * while the loops over lengths catch errors in code that takes several bytes per step. Generated
 * text avoids zero bytes, because the string functions stop at the first one.
 */
#include "Nokra/bCrc32.hpp"
#include "Nokra/bLookupHash.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct HashCase {
    const char *Text;
    unsigned int StringHash;
    unsigned int StringHashUpper;
};

TEST(Hash, StringHashKnownAnswers) {
    // The start value 0xFFFFFFFF acts as -1, so "abc" runs -33 + 97 = 64, then 64 * 33 + 98 =
    // 2,210, then 2,210 * 33 + 99 = 73,029 = 0x11D45.
    const HashCase cases[] = {
        {"", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"abc", 0x00011D45u, 0x000090E5u},
        {"ABC", 0x000090E5u, 0x000090E5u},
        {"a", 0xFFFFFFFFu * 33u + 'a', 0xFFFFFFFFu * 33u + 'A'},
    };
    for (const HashCase &c : cases) {
        EXPECT_EQ(bStringHash(c.Text), c.StringHash) << c.Text;
        EXPECT_EQ(bStringHashUpper(c.Text), c.StringHashUpper) << c.Text;
    }
}

TEST(Hash, StringHashMatchesTheRuleForEveryLength) {
    // The hash takes several bytes per step; every tail length must agree
    // with the one-byte rule.
    std::string text;
    for (int len = 0; len < 40; ++len) {
        unsigned int h = 0xFFFFFFFFu;
        for (unsigned char c : text)
            h = h * 33u + c;
        EXPECT_EQ(bStringHash(text.c_str()), h) << len;
        // Values run from 0x61 to at most 0xF6, never zero, and pass 0x7F from the sixth byte on,
        // so bytes must be taken as unsigned.
        text.push_back(static_cast<char>(0x61 + (len * 7) % 150));
    }
}

TEST(Hash, SeedContinuesAHash) {
    // This holds because the hash has no closing step and doesn't mix in the length.
    EXPECT_EQ(bStringHash("def", bStringHash("abc")), bStringHash("abcdef"));
}

TEST(Hash, HighBytesDifferBetweenTheTwoFamilies) {
    const char name[] = "car\xE9";
    EXPECT_NE(bStringHash(name), bStringHashUpper(name));
    // The upper-case hash takes characters as signed: 0xE9 adds -23 here, but 233 in bStringHash.
    EXPECT_EQ(bStringHashUpper(name), (bStringHashUpper("car") * 33u) + static_cast<unsigned int>(-23));
}

TEST(Hash, StringHash32KnownAnswers) {
    EXPECT_EQ(stringhash32("abc"), 0xA0D5CF33u);
    EXPECT_EQ(stringhash32(""), 0u);
    // Null and the empty string both give 0, not a hash of the seed.
    EXPECT_EQ(stringhash32(nullptr), 0u);
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(hash32(abc, 3, 0xABCDEF00u), 0xA0D5CF33u);
}

TEST(Hash, StringHash32UsesEveryByte) {
    // Blocks of 12 and every tail length: changing any byte changes the hash.
    std::string base(37, 'k');
    // 37 bytes make three blocks of 12 and a tail of one.
    unsigned int reference = stringhash32(base.c_str());
    for (size_t i = 0; i < base.size(); ++i) {
        std::string changed = base;
        changed[i] = 'm';
        EXPECT_NE(stringhash32(changed.c_str()), reference) << i;
    }
}

TEST(Hash, Hash64IsStable) {
    const unsigned char data[30] = {1, 2, 3};
    EXPECT_EQ(hash64(data, 30, 0), hash64(data, 30, 0));
    EXPECT_NE(hash64(data, 30, 0), hash64(data, 30, 1));
    // The 30th byte is zero, so the two inputs differ in length alone and the length itself must
    // enter the hash.
    EXPECT_NE(hash64(data, 29, 0), hash64(data, 30, 0));
}

TEST(Hash, WordAtATimeLookup2MatchesTheByteForm) {
    // The run-time word reads and the compile-time byte form give one hash
    // for every block count and tail length.
    unsigned char data[64];
    for (int i = 0; i < 64; ++i)
        data[i] = static_cast<unsigned char>(i * 37 + 11);
    // Lengths 0 to 40 cover up to three whole blocks, with each tail from 0 to 11 bytes.
    for (uint32_t len = 0; len <= 40; ++len) {
        uint32_t bytewise = bLookupHash::Lookup2([&](uint32_t i) { return data[i]; }, len, 0xABCDEF00u);
        EXPECT_EQ(hash32(data, len, 0xABCDEF00u), bytewise) << len;
    }
    static constexpr unsigned char kAbc[] = {'a', 'b', 'c'};
    // Evaluated by the compiler, and the same value the run-time hash32 must give for these bytes
    // and seed.
    static_assert(bLookupHash::Lookup2Bytes(kAbc, 3, 0xABCDEF00u) == 0xA0D5CF33u);
}

struct CrcCase {
    std::string Data;
    unsigned int Seed;
    unsigned int Expected;
};

TEST(Crc32, KnownAnswers) {
    const CrcCase cases[] = {
        {"abc", 0, 1219131554u},
        {"", 0, 0xFFFFFFFFu},
        {"", 0x12345678u, ~0x12345678u},
        {std::string(1000, 'x'), 0, 3999126958u},
        {"The quick brown fox jumps over the lazy dog", 0, 2074844392u},
    };
    for (const CrcCase &c : cases)
        EXPECT_EQ(bCalculateCrc32(c.Data.data(), static_cast<int>(c.Data.size()), c.Seed), c.Expected)
            << c.Data.size();
    // A negative length counts as empty, so the result is the inverted seed.
    EXPECT_EQ(bCalculateCrc32("abc", -1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(bCrcTable[1], 0x04C11DB7u);
}

TEST(Crc32, EveryLengthAndSeedMatchTheByteRule) {
    std::vector<unsigned char> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 37 + 11);
    for (int len = 1; len <= 100; ++len) {
        unsigned int crc = 0xDEADBEEFu;
        for (int i = 0; i < len; ++i)
            crc = (crc << 8) ^ bCrcTable[(crc >> 24) ^ data[i]];
        // The length is mixed in after the data, low byte first, stopping when nothing is left:
        // 300 would add 0x2C, then 0x01. The mask is needed because n can exceed a byte.
        for (int n = len; n > 0; n >>= 8)
            crc = (crc << 8) ^ bCrcTable[((crc >> 24) ^ static_cast<unsigned int>(n)) & 0xFF];
        EXPECT_EQ(bCalculateCrc32(data.data(), len, 0xDEADBEEFu), ~crc) << len;
    }
}

} // namespace

namespace {
TEST(Hash, StringHashUpperMatchesTheRuleForEveryLength) {
    std::string text;
    for (int len = 0; len < 40; ++len) {
        unsigned int h = 0xFFFFFFFFu;
        for (char ch : text) {
            signed char c = static_cast<signed char>(ch);
            // Only ASCII letters are raised. Bytes from 0x80 up are negative here, fail the test
            // and are added sign-extended.
            if (c >= 'a' && c <= 'z')
                c = static_cast<signed char>(c - 32);
            h = h * 33u + static_cast<unsigned int>(static_cast<int>(c));
        }
        EXPECT_EQ(bStringHashUpper(text.c_str()), h) << len;
        text.push_back(static_cast<char>(0x41 + (len * 11) % 190));
    }
}
} // namespace
