// The announcer's memory in the career file: the "SPEECH DATA" chunk's 29
// values, zeros as padding, a wrong version resetting, and a load that
// changes only the four saved lists.

#include "Nokra/bStringHash.hpp"
#include "Speech/PersistantSpeechData.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Speech::PersistantSpeechData;

template <class L> std::vector<int> Items(const L &list) {
    return std::vector<int>(list.begin(), list.end());
}

// Clears before it appends, so a list that already held values ends up with exactly the ones
// given.
template <class L> void Fill(L &list, std::initializer_list<int> values) {
    list.clear();
    for (int v : values)
        list.push_back(v);
}

// The record's value chunks: each 16 bytes after the record's own header.
std::vector<int> Values(const char *chunk, const char *end) {
    std::vector<int> out;
    // The first 16 bytes are the record's own header. A tail shorter than 16 bytes is not read as
    // a value.
    for (const char *c = chunk + 16; c + 16 <= end; c += 16) {
        uint32_t nested;
        int32_t size, value;
        std::memcpy(&size, c + 4, 4);
        std::memcpy(&nested, c + 8, 4);
        std::memcpy(&value, c + 12, 4);
        EXPECT_EQ(size, 4);
        EXPECT_EQ(nested, 0u);
        out.push_back(value);
    }
    return out;
}

TEST(PersistantSpeechData, TheChunkHoldsTheVersionAndFourListsInterleaved) {
    PersistantSpeechData data;
    Fill(data.hubNoOrgBodies, {5, 0, 7});
    Fill(data.hubCrrKingsDefeated, {1, 2, 3, 4, 5, 6, 7});
    Fill(data.hubEliteInvtRepPointValue, {9});
    alignas(16) char buffer[1024] = {};
    // One version plus four lists of seven slots makes 29 values, and each takes a 16-byte chunk
    // after the 16-byte record header: 480 bytes in all.
    char *end = data.SaveToBuffer(buffer, buffer + sizeof(buffer), 0);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end - buffer, 16 + 29 * 16);
    uint32_t id;
    std::memcpy(&id, buffer, 4);
    EXPECT_EQ(id, bStringHash("SPEECH DATA"));
    // After the version 7, slot i of list n sits at index 1 + 4 * i + n. The 9 of the fourth list
    // is at 1 + 0 + 3 = 4, and the 7 in slot 2 of the first list is at 1 + 8 + 0 = 9. The third
    // list is empty, so its column is zeros.
    const std::vector<int> expected = {7, 5, 1, 0, 9, 0, 2, 0, 0, 7, 3, 0, 0, 0, 4,
                                       0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0};
    EXPECT_EQ(Values(buffer, end), expected);

    // Loaded into a record whose other fields differ: only the lists change,
    // and the zero inside the first list is gone.
    PersistantSpeechData other;
    // These fields get values a new record does not have, so a load that reset or overwrote them
    // would show.
    other.numConsecutiveWins = 4;
    other.playerJustTotalled = true;
    other.preRaceEvents.push_back(kSPCH1_EventID_Pre_Aa);
    Fill(other.hubSDInviteRepPointValue, {8, 8});
    other.LoadFromBuffer(buffer, end, 0);
    EXPECT_EQ(Items(other.hubNoOrgBodies), (std::vector<int>{5, 7}));
    EXPECT_EQ(Items(other.hubCrrKingsDefeated), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // The saved list was empty, so its seven zeros replace the two 8s with nothing instead of
    // leaving them.
    EXPECT_TRUE(other.hubSDInviteRepPointValue.empty());
    EXPECT_EQ(Items(other.hubEliteInvtRepPointValue), (std::vector<int>{9}));
    EXPECT_EQ(other.numConsecutiveWins, 4);
    EXPECT_TRUE(other.playerJustTotalled);
    EXPECT_EQ(other.preRaceEvents.size(), 1u);
}

TEST(PersistantSpeechData, AnotherVersionResetsTheRecord) {
    PersistantSpeechData data;
    alignas(16) char buffer[1024] = {};
    char *end = data.SaveToBuffer(buffer, buffer + sizeof(buffer), 0);
    ASSERT_NE(end, nullptr);
    const int six = 6;
    // The version is the first value chunk: 16 bytes of record header, then 12 to reach the value.
    // This turns the saved 7 into a 6 and leaves the rest of the buffer valid.
    std::memcpy(buffer + 16 + 12, &six, 4);
    PersistantSpeechData other;
    other.numConsecutiveWins = 4;
    other.mCurrentHubKey = 0x1234;
    Fill(other.hubNoOrgBodies, {3});
    other.preRaceEventsPlayed.push_back(kSPCH1_EventID_Pre_Ba);
    other.LoadFromBuffer(buffer, end, 0);
    EXPECT_EQ(other.numConsecutiveWins, 0);
    EXPECT_EQ(other.mCurrentHubKey, 0u);
    EXPECT_TRUE(other.hubNoOrgBodies.empty());
    EXPECT_EQ(other.preRaceEventsPlayed.size(), 1u) << "the event lists are not the card's";
    // The same reset is reached without a buffer, through DefaultData directly.
    other.numConsecutiveLosses = 2;
    other.DefaultData(0);
    EXPECT_EQ(other.numConsecutiveLosses, 0);
}

} // namespace
