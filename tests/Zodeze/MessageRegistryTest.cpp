/*
 * Checks the generated message tables against each other, against the message classes and against
 * fixed totals. The definitions and the key table share one index, and the keys are laid out as a
 * binary search tree stored level by level, which is what a lookup by kind walks. The tests cover
 * field and size bookkeeping, lookups that hit and miss, and the shape of the tree. A final pass
 * runs a generated check for every class with the event system started.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Generated/Messages/MDriverNISComplete.hpp"
#include "Generated/Messages/MGamePlayMoment.hpp"
#include "Generated/Messages/MNotifyRacePlacement.hpp"
#include "Generated/Messages/MPlayJukeboxSong.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Generated/Messages/MessageRegistry.hpp"
#include "Zodeze/MessageRoundTrip.hpp"
#include "eventsys/BTree.hpp"
#include "eventsys/EventRegistry.hpp"

namespace {

using EventSys::Hash32;
using Zodeze::MessageDef;
using Zodeze::Registry::gMessageDefs;
using Zodeze::Registry::gMessageKeyOrderTable;
using Zodeze::Registry::kNumMessages;
using Zodeze::Registry::LookupMessage;

std::vector<const MessageDef *> AllDefinitions() {
    return std::vector<const MessageDef *>(gMessageDefs, gMessageDefs + kNumMessages);
}

// These totals pin the whole list, so adding or removing a message or a field means updating them:
// 150 exported and 9 internal make 159.
TEST(MessageRegistry, TheListHoldsTheVocabulary) {
    ASSERT_EQ(kNumMessages, 159u);
    std::set<std::string> internal;
    unsigned exported = 0, exportedWithoutFields = 0, fields = 0;
    std::map<uint32_t, unsigned> byType;
    for (const MessageDef *def : AllDefinitions()) {
        SCOPED_TRACE(def->Name);
        // Internal messages have no Construct, fields or record size, so they cannot be built from
        // static data. They are collected by name and skipped in the totals below.
        if (def->Properties == 0) {
            internal.insert(def->Name);
            EXPECT_FALSE(def->IsExported());
            EXPECT_EQ(def->Construct, nullptr);
            EXPECT_EQ(def->PublicFieldCount, 0u);
            EXPECT_EQ(def->PublicFields, nullptr);
            EXPECT_EQ(def->StaticDataSize, 0u);
            continue;
        }
        ASSERT_EQ(def->Properties, 3u);
        EXPECT_TRUE(def->IsExported() && def->IsPersistent());
        EXPECT_NE(def->Construct, nullptr);
        ++exported;
        exportedWithoutFields += def->PublicFieldCount == 0;
        // The field pointer is null exactly when the count is zero, so a loop bounded by the count
        // never touches a null table.
        EXPECT_EQ(def->PublicFields == nullptr, def->PublicFieldCount == 0);
        uint32_t widths = 0;
        for (uint32_t i = 0; i < def->PublicFieldCount; ++i) {
            const EventSys::FieldDef &f = def->PublicFields[i];
            EXPECT_EQ(f.Properties, 0u);
            EXPECT_FALSE(f.IsEmbedded() || f.IsTagReference());
            widths += f.Size;
            ++byType[f.Type];
            ++fields;
        }
        // Fields are packed behind the 8-byte header with no padding counted: one 8-byte field
        // gives 16, three 4-byte fields give 20.
        EXPECT_EQ(def->StaticDataSize, 8 + widths);
    }
    EXPECT_EQ(exported, 150u);
    EXPECT_EQ(exportedWithoutFields, 63u);
    EXPECT_EQ(internal,
              (std::set<std::string>{"MCanyonNotify", "MCopJoinedPursuit", "MEnterCooldown",
                                     "MGamePlayMoment", "MICECarAttach", "MNotifyCarDamage",
                                     "MNotifyCarRepaired", "MNotifyCollision", "MNotifyGlassDamage"}));
    EXPECT_EQ(fields, 156u);
    // Field type ids, and how many exported fields have each.
    const std::map<uint32_t, unsigned> kTypes = {
        {0xCC99EF72, 33}, // HSIMABLE
        {0x8D53823C, 30}, // float
        {0x1FEBE3FE, 28}, // int
        {0x199F65EF, 22}, // bool
        {0xAFEE4972, 15}, // unsigned int
        {0x2431B5E7, 11}, // const char *
        {0x74391CC5, 7},  // GCollectionKey
        {0x272CD66D, 5},  // UMath::Vector3
        {0xD9FC45DA, 1},  // Speech::ScheduledSpeechEvent *
        {0x89F99E11, 1},  // QivX_CarState *
        {0x6CE5937C, 1},  // Key
        {0xE467365E, 1},  // uint32
        {0x26A14BEB, 1},  // unsigned long
    };
    // Comparing whole maps catches a new type id as well as a changed count; the counts add up to
    // the 156 fields above.
    EXPECT_EQ(byType, kTypes);
}

TEST(MessageRegistry, EveryKindFindsItsDefinition) {
    std::set<std::string> names;
    for (unsigned i = 0; i < kNumMessages; ++i) {
        const MessageDef *def = gMessageDefs[i];
        SCOPED_TRACE(def->Name);
        // Both tables must keep the same order, since a position found among the keys is used to
        // pick the definition.
        EXPECT_EQ(gMessageKeyOrderTable[i], def->Kind);
        // The kind is the hash of the full class name, so renaming a class changes its kind and
        // moves it in the tree.
        EXPECT_EQ(def->Kind, Hash32(def->Name).Value);
        EXPECT_EQ(LookupMessage(Hash32(def->Kind)), def);
        names.insert(def->Name);
    }
    // The generated classes are the registered ones.
    ASSERT_EQ(MessageRoundTrip::kNumEntries, kNumMessages);
    // The other direction: with equal counts, each class in the generated check list must also be
    // found in the registry under its own name.
    for (unsigned i = 0; i < MessageRoundTrip::kNumEntries; ++i) {
        const MessageRoundTrip::Entry &e = MessageRoundTrip::kEntries[i];
        const MessageDef *def = LookupMessage(Hash32(e.mName));
        ASSERT_NE(def, nullptr) << e.mName;
        EXPECT_STREQ(def->Name, e.mName);
        EXPECT_EQ(def->IsExported(), e.mExported);
        EXPECT_EQ(names.count(e.mName), 1u);
    }
}

TEST(MessageRegistry, KnownKeysAndAbsentOnes) {
    // Entry 0 is the root of the tree, not the smallest key. The 159 entries fill seven levels
    // (127) and put 32 in the eighth, all on the left, so 63 + 32 = 95 keys sort before the root.
    EXPECT_EQ(gMessageKeyOrderTable[0], 0x95178BDFu);
    EXPECT_STREQ(gMessageDefs[0]->Name, "MRaceDone");
    const uint32_t *lo = std::min_element(gMessageKeyOrderTable, gMessageKeyOrderTable + kNumMessages);
    const uint32_t *hi = std::max_element(gMessageKeyOrderTable, gMessageKeyOrderTable + kNumMessages);
    EXPECT_EQ(*lo, 0x029084E4u);
    EXPECT_STREQ(LookupMessage(Hash32(*lo))->Name, "MNotifyTimer");
    EXPECT_EQ(*hi, 0xFE0718B6u);
    EXPECT_STREQ(LookupMessage(Hash32(*hi))->Name, "MHubLeaderChanged");
    EXPECT_EQ(LookupMessage(Hash32(0u)), nullptr);
    EXPECT_EQ(LookupMessage(Hash32(0xFFFFFFFFu)), nullptr);
    EXPECT_EQ(LookupMessage(Hash32("MNotifyTimerX")), nullptr);
    EXPECT_EQ(LookupMessage(Hash32("NotifyTimer")), nullptr); // the kind hashes the leading M
    std::set<uint32_t> keys(gMessageKeyOrderTable, gMessageKeyOrderTable + kNumMessages);
    // A set drops duplicates, so an equal size proves that no two message names hash to the same
    // kind.
    EXPECT_EQ(keys.size(), kNumMessages);
    for (uint32_t k : keys) {
        // Neighbours of real keys are the likeliest false hits. Neither step wraps, as the
        // smallest key is above 0 and the largest below 0xFFFFFFFF.
        for (uint32_t near : {k - 1, k + 1}) {
            if (!keys.count(near)) {
                EXPECT_EQ(LookupMessage(Hash32(near)), nullptr) << near;
            }
        }
    }
}

// The children of entry k sit at 2k + 1 and 2k + 2, so visiting left, self, right lists a valid
// search tree in ascending order. Entry 78 has children 157 and 158; entry 79 would start at 159,
// past the end, and is a leaf.
void InOrder(unsigned k, std::vector<uint32_t> &out) {
    if (k >= kNumMessages)
        return;
    InOrder(2 * k + 1, out);
    out.push_back(gMessageKeyOrderTable[k]);
    InOrder(2 * k + 2, out);
}

TEST(MessageRegistry, SearchWalksABreadthFirstTreeOfEightLevels) {
    // Filled level by level, so an in-order walk of the 159 entries is sorted.
    std::vector<uint32_t> walk;
    InOrder(0, walk);
    ASSERT_EQ(walk.size(), kNumMessages);
    EXPECT_TRUE(std::is_sorted(walk.begin(), walk.end()));
    using EventSys::BTree::Search;
    // Search returns the position of the key, which is what indexes the definitions.
    for (unsigned i = 0; i < kNumMessages; ++i)
        EXPECT_EQ(Search(kNumMessages, gMessageKeyOrderTable, gMessageKeyOrderTable[i]), i);
    EXPECT_EQ(Search(kNumMessages, gMessageKeyOrderTable, gMessageKeyOrderTable[kNumMessages - 1]), 158u);
    // A miss leaves the tree below one of the 159 entries, so a search never
    // passes more than the eight levels that hold them.
    for (uint32_t k : walk) {
        for (uint32_t probe : {k - 1, k + 1, 0u, 0xFFFFFFFFu}) {
            // A neighbour may itself be a key, and then it is no miss. The binary search relies on
            // the walk being sorted, as checked above.
            if (std::binary_search(walk.begin(), walk.end(), probe))
                continue;
            unsigned r = Search(kNumMessages, gMessageKeyOrderTable, probe);
            // A miss returns the empty slot where the walk fell off, from 159 to 318. Its parent,
            // (r - 1) / 2, is then 79 to 158, a real entry. Callers must therefore treat any
            // result at or above the count as absent, not compare with one fixed value.
            EXPECT_GE(r, kNumMessages);
            EXPECT_LT((r - 1) / 2, kNumMessages);
            EXPECT_LT((r - 1) / 2, 255u); // depth 8 at most
        }
    }
    // With nothing to search, the answer is absent.
    EXPECT_EQ(Search(0u, gMessageKeyOrderTable, gMessageKeyOrderTable[0]), 0u);
}

TEST(MessageRegistry, RecordAndStaticDataSizes) {
    const MessageDef *jukebox = LookupMessage(MPlayJukeboxSong::_GetKind());
    ASSERT_NE(jukebox, nullptr);
    ASSERT_EQ(jukebox->PublicFieldCount, 1u);
    EXPECT_EQ(jukebox->PublicFields[0].Size, 8u);
    EXPECT_EQ(jukebox->PublicFields[0].Name, Hash32("fAttribKey").Value);
    EXPECT_EQ(jukebox->StaticDataSize, 16u);
    EXPECT_EQ(sizeof(MPlayJukeboxSong::StaticData), 16u);

    // A message without fields is a 16-byte header, twice the 8-byte header of its static record.
    EXPECT_EQ(MRestartRace().mSize, 16u);
    EXPECT_EQ(sizeof(MRestartRace), 16u);
    EXPECT_EQ(LookupMessage(MRestartRace::_GetKind())->StaticDataSize, 8u);
    EXPECT_EQ(sizeof(MRestartRace::StaticData), 8u);

    EXPECT_EQ(sizeof(MNotifyRacePlacement), 28u);
    EXPECT_EQ(MNotifyRacePlacement(GCollectionKey(1), static_cast<HSIMABLE>(2), 3).mSize, 28u);
    EXPECT_EQ(sizeof(MDriverNISComplete), 24u);
    EXPECT_EQ(MDriverNISComplete(nullptr).mSize, 24u);
    // The 16-byte aligned record ends after its last field.
    UMath::Vector4 v(0, 0, 0, 0);
    // 16 for the header, three vectors of 16 and two 4-byte values make 72. The alignment rounds
    // sizeof up to 80, so the record size cannot be taken from sizeof here.
    EXPECT_EQ(MGamePlayMoment(v, v, v, 1, 2).mSize, 72u);
    EXPECT_EQ(MGamePlayMoment::_GetSize(), 72u);
}

class MessageRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

// One table of generated checks: for every class, the constructor and the
// setters put each value where the getters (and the list's layout) find it,
// and Deliver builds the same record from static data.
TEST_F(MessageRoundTripTest, EveryClassKeepsItsFields) {
    // Taken before the checks so the comparison at the end shows that none of them left a handler
    // registered.
    unsigned handlers = Zodeze::Handler::Count();
    for (unsigned i = 0; i < MessageRoundTrip::kNumEntries; ++i) {
        const MessageRoundTrip::Entry &e = MessageRoundTrip::kEntries[i];
        // A fresh result for each class keeps its faults from being reported under the next one's
        // name.
        MessageRoundTrip::Result r;
        e.mCheck(r);
        EXPECT_TRUE(r.mFaults.empty()) << e.mName << ": " << ::testing::PrintToString(r.mFaults);
    }
    EXPECT_EQ(Zodeze::Handler::Count(), handlers);
}

} // namespace
