/*
 * Checks the event table and the way records are built from it. One group of tests walks the table
 * and compares its ids, sizes and flags with each other; the rest build records from authored data
 * or through the classes' own Create and Fire calls, then look at what landed in the queue.
 * Authored data is a block of 32-bit id followed by the packed fields, while a separate context
 * supplies values known only at run time. The fixture empties the queues around each test, so
 * counts and positions start from nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "EventSys/EventTestSupport.hpp"
#include "generated/Events/EBecomePursuitCar.hpp"
#include "generated/Events/ECameraUpdate.hpp"
#include "generated/Events/EDebugPrint.hpp"
#include "generated/Events/EDynamicRegion.hpp"
#include "generated/Events/EPlayRaceNIS.hpp"
#include "generated/Events/EShowRaceCountdown.hpp"
#include "generated/Events/ESimTick.hpp"
#include "generated/Events/ESpawnFragment.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPtr32.hpp"
#include "eventsys/EventData.hpp"
#include "eventsys/EventRegistry.hpp"

namespace {

using namespace EventSys;

class EventRegistry : public ::testing::Test {
protected:
    // The runtime is initialised only on the first call in the program; later calls just empty the
    // queues. Tests therefore share one runtime and must not depend on records left by another
    // test.
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { ClearQueues(-1); }
};

TEST_F(EventRegistry, TreeAndCounts) {
    // The table is a binary tree stored as an array: slot 0 is the root, slots 1 and 2 are its
    // smaller and larger child. Sorting the table by id would break this layout.
    EXPECT_EQ(Registry::gEventKeyOrderTable[0], Hash32("EFlasherGenericDebug").Value);
    EXPECT_EQ(Registry::gEventKeyOrderTable[1], Hash32("ENISVisualLook").Value);
    EXPECT_EQ(Registry::gEventKeyOrderTable[2], Hash32("EPipFuzz").Value);
    std::map<uint32_t, int> byProps;
    for (unsigned i = 0; i < Registry::kNumEvents; ++i) {
        // The definitions and the key table run in parallel, so slot i of one must describe the
        // same event as slot i of the other.
        const EventDef *def = Registry::gEventDefs[i];
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->ID, Registry::gEventKeyOrderTable[i]);
        EXPECT_EQ(def->ID, Hash32(def->Name).Value) << def->Name;
        EXPECT_EQ(Registry::LookupEvent(Hash32(def->Name)), def) << def->Name;
        // Search-tree order: children hold smaller and larger ids.
        if (2 * i + 1 < Registry::kNumEvents) {
            EXPECT_LT(Registry::gEventKeyOrderTable[2 * i + 1], def->ID);
        }
        if (2 * i + 2 < Registry::kNumEvents) {
            EXPECT_GT(Registry::gEventKeyOrderTable[2 * i + 2], def->ID);
        }
        // Bit 0 of the properties and the presence of a constructor must agree, since either one
        // tells that an event can be built from data.
        EXPECT_EQ(def->Construct != nullptr, (def->Properties & 1) != 0) << def->Name;
        // The 4 bytes are the id word in front of the fields. EShowRaceCountdown has one 4-byte
        // field, so its size is 4 + 4 = 8; an event without a constructor starts from 0.
        uint32_t size = def->Construct ? 4 : 0;
        bool tagref = false;
        for (uint32_t f = 0; f < def->StaticFieldsCount; ++f) {
            size += def->StaticFields[f].Size;
            tagref = tagref || (def->StaticFields[f].Properties & kFieldDef_IsTagReference);
        }
        EXPECT_EQ(def->StaticDataSize, size) << def->Name;
        // One tag reference among the fields is enough to require the tagged flag, and the flag
        // without such a field fails too.
        EXPECT_EQ(tagref, (def->Properties & kEventDef_IsTagged) != 0) << def->Name;
        byProps[def->Properties]++;
    }
    // These totals pin the whole table: 94 events without a constructor and 2 + 113 + 17 = 132
    // with one. Adding, removing or reflagging an event means updating them.
    EXPECT_EQ(byProps, (std::map<uint32_t, int>{{0, 94}, {1, 2}, {3, 113}, {7, 17}}));
}

TEST_F(EventRegistry, LookupMisses) {
    // A miss must give null and not the nearest key, whether the id is a raw zero or the hash of a
    // name that is no event.
    EXPECT_EQ(Registry::LookupEvent(Hash32(0u)), nullptr);
    EXPECT_EQ(Registry::LookupEvent(Hash32("ENotAnEvent")), nullptr);
    EXPECT_EQ(Registry::LookupEvent(Hash32("MRestartRace")), nullptr);
}

TEST_F(EventRegistry, CodeOnlyEventCannotBeFired) {
    const EventDef *def = Registry::LookupEvent(Hash32("ECameraUpdate"));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->Properties, 0u);
    EXPECT_EQ(def->Construct, nullptr);
    EXPECT_EQ(def->StaticDataSize, 0u);
    StaticData s{Hash32("ECameraUpdate")};
    // The id is found in the table, but with no constructor nothing can be built: the call returns
    // null and takes no bytes from queue 0.
    EXPECT_EQ(FireEvent(&s, nullptr, true), nullptr);
    EXPECT_EQ(EventTest::Used(0), 0u);
}

TEST_F(EventRegistry, ShowRaceCountdownPattern) {
    const EventDef &def = EShowRaceCountdown::EventDefinition;
    EXPECT_STREQ(def.Name, "EShowRaceCountdown");
    EXPECT_EQ(def.Properties, 3u);
    EXPECT_EQ(def.StaticDataSize, 8u);
    ASSERT_EQ(def.StaticFieldsCount, 1u);
    EXPECT_EQ(def.StaticFields[0].Type, 0x570A3A9Du);
    EXPECT_EQ(def.StaticFields[0].Name, 0xD72F2F0Bu);
    EXPECT_EQ(def.StaticFields[0].Properties, 0u);
    EXPECT_EQ(def.StaticFields[0].Size, 4u);
    EXPECT_EQ(EShowRaceCountdown::kQueue, 0);

    // The first word selects the definition and the second is its only field, which makes the 8
    // bytes checked above.
    uint32_t data[2] = {EShowRaceCountdown::kEventID.Value, 1};
    Event *e = FireEvent(reinterpret_cast<const StaticData *>(data), nullptr, true);
    ASSERT_NE(e, nullptr);
    auto *c = static_cast<EShowRaceCountdown *>(e);
    EXPECT_EQ(c->fisHidden, 1u);
    EXPECT_EQ(e->fEventSize, RoundEventSize(sizeof(EShowRaceCountdown)));
    // Print returns the address just past the record, which lets a caller step from one record to
    // the next.
    EXPECT_EQ(e->Print(), reinterpret_cast<uint8_t *>(e) + e->fEventSize);
    EXPECT_STREQ(e->GetEventName(), "EShowRaceCountdown");
    EXPECT_EQ(EventTest::Q(0).mEventCount, 1);
}

TEST_F(EventRegistry, EveryConstructibleEventBuildsFromZeroedData) {
    alignas(16) uint8_t data[256];
    for (unsigned i = 0; i < Registry::kNumEvents; ++i) {
        const EventDef *def = Registry::gEventDefs[i];
        if (!def->Construct)
            continue;
        // Emptying the queue each time leaves one record in it, so the end that Print reports can
        // be compared with the creation point. It also keeps the records from piling up in the
        // fixed-size pool.
        ClearQueues(-1);
        std::memset(data, 0, sizeof(data));
        ASSERT_LE(def->StaticDataSize, sizeof(data));
        // Only the id is set; the fields stay zero, so text references are empty as well.
        std::memcpy(data, &def->ID, 4);
        DynamicData d{};
        Event *e = FireEvent(reinterpret_cast<const StaticData *>(data), &d, false);
        ASSERT_NE(e, nullptr) << def->Name;
        EXPECT_STREQ(e->GetEventName(), def->Name);
        EXPECT_EQ(e->fEventSize % 16, 0u);
        EXPECT_EQ(e->Print(), EventTest::Q(0).mCreationPoint) << def->Name;
    }
    // Records are not processed here: their actions belong to other systems.
    ClearQueues(-1);
}

TEST_F(EventRegistry, DynamicFieldsComeFromTheContext) {
    uint32_t data[1] = {EBecomePursuitCar::kEventID.Value};
    DynamicData d{};
    d.fhSimable = HSIMABLE{42};
    auto *e =
        static_cast<EBecomePursuitCar *>(FireEvent(reinterpret_cast<const StaticData *>(data), &d, false));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fhSimable, HSIMABLE{42});
    // Without a context the handle is none.
    auto *none = static_cast<EBecomePursuitCar *>(
        EBecomePursuitCar::Fire(reinterpret_cast<const StaticData *>(data), nullptr));
    EXPECT_EQ(none->fhSimable, HSIMABLE{});

    // The single authored field is the on flag. Position, velocity and handle come from the
    // context, which still carries handle 42 from above.
    uint32_t region[2] = {EDynamicRegion::kEventID.Value, 1};
    d.fPosition = UMath::Vector4(1, 2, 3, 4);
    d.fVelocity = UMath::Vector4(5, 6, 7, 8);
    auto *r =
        static_cast<EDynamicRegion *>(FireEvent(reinterpret_cast<const StaticData *>(region), &d, false));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->fOn, 1);
    EXPECT_EQ(r->fPosition.z, 3.0f);
    EXPECT_EQ(r->fVelocity.w, 8.0f);
    EXPECT_EQ(r->fhSimable, HSIMABLE{42});
}

TEST_F(EventRegistry, PackedAuthoredFieldsAreReadInOrder) {
    // ESpawnFragment: four hashes, a word, a float, then six single bytes.
    alignas(4) uint8_t data[4 + 16 + 4 + 4 + 6] = {};
    uint32_t id = ESpawnFragment::kEventID.Value, names[4] = {11, 22, 33, 44}, dupes = 1;
    float inherit = 0.5f;
    std::memcpy(data, &id, 4);
    std::memcpy(data + 4, names, 16);
    std::memcpy(data + 20, &dupes, 4);
    std::memcpy(data + 24, &inherit, 4);
    for (int i = 0; i < 6; ++i)
        data[28 + i] = static_cast<uint8_t>(i + 1);
    // The size is 4 + 16 + 4 + 4 + 6 = 34 bytes, with no padding at the end. A sizeof taken from a
    // matching struct would be rounded up to 36.
    EXPECT_EQ(ESpawnFragment::EventDefinition.StaticDataSize, sizeof(data));
    auto *e =
        static_cast<ESpawnFragment *>(FireEvent(reinterpret_cast<const StaticData *>(data), nullptr, false));
    ASSERT_NE(e, nullptr);
    // The fourth hash, and below it the first and last of the six bytes, show that no field was
    // skipped or swapped on the way.
    EXPECT_EQ(e->fJointName.Value, 44u);
    EXPECT_EQ(e->fAllowDupes, 1u);
    EXPECT_EQ(e->fInheritVelocity, 0.5f);
    EXPECT_EQ(e->fHideParent, 1);
    EXPECT_EQ(e->fDisableParentCollisionNode, 6);
}

TEST_F(EventRegistry, EmbeddedTextFollowsTheRecord) {
    EDebugPrint *e = EDebugPrint::Create("hello"); // 6 bytes with the zero
    ASSERT_NE(e->fDebugMsg, nullptr);
    EXPECT_STREQ(e->fDebugMsg, "hello");
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(e->fDebugMsg),
              reinterpret_cast<uint8_t *>(e) + RoundEventSize(sizeof(EDebugPrint)));
    // Six bytes of text round up to 16, so the following record stays aligned.
    EXPECT_EQ(e->fEventSize, RoundEventSize(sizeof(EDebugPrint)) + 16);
    ECameraUpdate *next = ECameraUpdate::Create(0.25f);
    // The step has to cover the text too, or the walk would land inside it. Create works for this
    // event although it cannot be fired from data.
    EXPECT_EQ(e->Print(), next);
    EDebugPrint *none = EDebugPrint::Create(nullptr);
    EXPECT_EQ(none->fDebugMsg, nullptr);
    EXPECT_EQ(none->fEventSize, RoundEventSize(sizeof(EDebugPrint)));
}

TEST_F(EventRegistry, TagReferenceTextIsAnArenaOffset) {
    char *scene = static_cast<char *>(bMalloc(16, 0));
    // The reference holds a 32-bit offset into the arena, so text outside it cannot be named and
    // the test is skipped.
    if (!scene || !bArenaContains(scene))
        GTEST_SKIP() << "no arena memory in this build";
    std::strcpy(scene, "scene01");
    bPtr32<char> ref;
    ref.set(scene);
    // After the id come the marker 7, the scene name, an empty scene type, player 3 and camera
    // track 4. The zero offset must read back as a null pointer.
    uint32_t data[8] = {EPlayRaceNIS::kEventID.Value, 7, ref.Offset, 0, 3, 4, 0, 0};
    auto *e =
        static_cast<EPlayRaceNIS *>(FireEvent(reinterpret_cast<const StaticData *>(data), nullptr, false));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fStartMarker.Value, 7u);
    ASSERT_NE(e->fSceneName, nullptr);
    EXPECT_STREQ(e->fSceneName, "scene01");
    EXPECT_NE(e->fSceneName, scene); // embedded copy
    EXPECT_EQ(e->fSceneType, nullptr);
    EXPECT_EQ(e->fPlayerIdx, 3);
    EXPECT_EQ(e->fCameraTrack, 4);
    bFree(scene);
}

TEST_F(EventRegistry, ShortListEntryIsRefused) {
    struct {
        Data::EventList list;
        Data::EventData entries[2];
        uint32_t data[2][2];
    } image{};
    image.list.fNumEvents = 2;
    for (int i = 0; i < 2; ++i) {
        image.entries[i].fEventID = EShowRaceCountdown::kEventID.Value;
        // The offset counts from the entry itself, not from the start of the list, so the two
        // entries each need their own subtraction.
        image.entries[i].fDataOffset = static_cast<uint32_t>(reinterpret_cast<uint8_t *>(image.data[i]) -
                                                             reinterpret_cast<uint8_t *>(&image.entries[i]));
        image.data[i][0] = EShowRaceCountdown::kEventID.Value;
        image.data[i][1] = 5u + static_cast<uint32_t>(i);
    }
    image.entries[0].fEventSize = 4; // too short for its field
    image.entries[1].fEventSize = 8;
    // Entry 0 declares 4 bytes where its event needs 8 and is dropped, but the walk goes on. The
    // one queued record holds 5 + 1 = 6, which proves it came from entry 1.
    EXPECT_EQ(Internal::FireEventList(&image.list, nullptr, false), 0);
    ASSERT_EQ(EventTest::Q(0).mEventCount, 1);
    auto *e = reinterpret_cast<EShowRaceCountdown *>(EventTest::Q(0).mDeletionPoint);
    EXPECT_EQ(e->fisHidden, 6u);
}

TEST_F(EventRegistry, FrameEventsUseQueueOne) {
    EXPECT_EQ(ESimTick::kQueue, 1);
    ESimTick *t = ESimTick::Create(Sim::Internal::Frame{0, 1, 0, 0, 0});
    // Queue 1 was empty, so its first record must lie at the deletion point.
    EXPECT_EQ(reinterpret_cast<uint8_t *>(t), EventTest::Q(1).mDeletionPoint);
    EXPECT_STREQ(t->GetEventName(), "ESimTick");
}

} // namespace
