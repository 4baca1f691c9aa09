/*
 * Pins the 32-bit and 64-bit name hashes to fixed numbers, at compile time and at run time, so a
 * change in the algorithm shows at once. The remaining tests cover null and empty names,
 * sensitivity to case and to the last byte, and the size needed to embed a text. Names go through
 * the Hash32 and Hash64 types, while makehash32 and makehash64 are called directly where the
 * length matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "eventsys/EventHash.hpp"

namespace {

// The hashes are usable where constants are needed.
static_assert(EventSys::Hash32("ECameraUpdate").Value == 0x5BEB7570u);
static_assert(EventSys::Hash64("abc").Value == 0x253C221AA936E943ull);

TEST(EventHash, KnownAnswers32) {
    struct {
        const char *name;
        uint32_t value;
    } cases[] = {
        {"ECameraUpdate", 0x5BEB7570u},
        {"MRestartRace", 0x6CE66AA0u},
        {"create", 0x7012E4BDu},
        {"abc", 0xA0D5CF33u},
        {"EFlasherGenericDebug", 0x83CAFE03u},
        {"fisHidden", 0xD72F2F0Bu},
        {"MCommandRacerStart", 0x81ECD462u},
        {"MDriverNISComplete", 0x3CB7BC78u},
        {"MICECarAttach", 0xEE94AA42u},
        {"MNotifySurfaceFX", 0x8E92375Au},
        {"MSetTrafficSpeed", 0x7A27C94Bu},
        {"WORLD", 0x998C21C0u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EventSys::Hash32(c.name).Value, c.value) << c.name;
}

TEST(EventHash, KnownAnswers64) {
    EXPECT_EQ(EventSys::Hash64("ECameraUpdate").Value, 0xDFA8F95408CFB557ull);
    EXPECT_EQ(EventSys::Hash64("abc").Value, 0x253C221AA936E943ull);
}

TEST(EventHash, NoNameIsZero) {
    EXPECT_EQ(EventSys::Hash32("").Value, 0u);
    EXPECT_EQ(EventSys::Hash32(static_cast<const char *>(nullptr)).Value, 0u);
    EXPECT_EQ(EventSys::Hash64("").Value, 0u);
    EXPECT_EQ(EventSys::Hash64(static_cast<const char *>(nullptr)).Value, 0u);
    // The zero comes from the constructor, not from the hash itself.
    EXPECT_NE(makehash32("", 0, 0xABCDEF00u), 0u);
    EXPECT_NE(makehash64("", 0, 0xABCDEF0011223344ull), 0u);
}

TEST(EventHash, CaseAndEveryByteMatter) {
    EXPECT_NE(EventSys::Hash32("ECameraUpdate"), EventSys::Hash32("ecameraupdate"));
    // Every tail length of both block sizes reaches the result.
    char text[64];
    std::memset(text, 'a', sizeof(text));
    // Starts at 1 because length 0 has no last byte to change.
    for (size_t len = 1; len < 50; ++len) {
        uint32_t h32 = makehash32(text, len, 0xABCDEF00u);
        uint64_t h64 = makehash64(text, len, 0xABCDEF0011223344ull);
        // Changes only the last byte that is hashed; it is set back below so that each round
        // starts from all 'a'.
        text[len - 1] = 'b';
        EXPECT_NE(makehash32(text, len, 0xABCDEF00u), h32) << len;
        EXPECT_NE(makehash64(text, len, 0xABCDEF0011223344ull), h64) << len;
        text[len - 1] = 'a';
    }
}

TEST(EventHash, EmbeddedObjectSize) {
    // The size counts the terminator, so an empty text needs 1 and "abc" needs 4, while null needs
    // 0 and leaves nothing to embed.
    EXPECT_EQ(GetEmbeddedObjectSize(""), 1u);
    EXPECT_EQ(GetEmbeddedObjectSize("abc"), 4u);
    EXPECT_EQ(GetEmbeddedObjectSize(nullptr), 0u);
}

} // namespace
