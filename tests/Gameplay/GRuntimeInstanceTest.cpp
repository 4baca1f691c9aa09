// Runtime objects: which collections become objects of which kind, their
// rings, the instance table, connections and the key window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GObjectBlock.hpp"
#include "Gameplay/GTrackLayout.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/GameplaySupport.hpp"

namespace {

using Attrib::StringToKey;
using GameplayTest::GameplayData;

// The tests load small text vaults through GameplayData and look at what the manager makes of
// them. Instances live in two places at once, the manager's hash table by key and a static ring
// for each kind, so a test has to end gameplay or delete what it made before the next one starts.
class GObjects : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

// One object of each kind, a template derived from a kind's template, a
// collection marked as a template below one, and collections of no kind.
const char *kKinds = R"(
collection gameplay an_activity parent activity
Template 0
TemplateBinding 1
collection gameplay a_handler parent messagehandler
Template 0
TemplateBinding 2
collection gameplay a_state parent state
Template 0
TemplateBinding 3
collection gameplay a_character parent character
Template 0
TemplateBinding 4
collection gameplay a_marker parent marker
Template 0
TemplateBinding 5
Position 10 -4 2
Rotation 90
collection gameplay a_trigger parent trigger
Template 0
TemplateBinding 6
collection gameplay a_layout parent track_layout
Template 0
TemplateBinding 7
collection gameplay marker_template parent marker
collection gameplay from_a_template parent marker_template
Template 0
TemplateBinding 5
collection gameplay still_a_template parent marker_template
Template 1
TemplateBinding 5
collection gameplay no_kind
TemplateBinding 5
)";

TEST_F(GObjects, CollectionsBecomeObjectsOfTheirKindOnlyWhileGameplayRuns) {
    GameplayData data(kKinds);
    GManager &m = data.Manager();
    // The data is loaded by now, but a collection alone is no object; BeginGameplay makes them.
    EXPECT_EQ(data.Object("a_marker"), nullptr);
    m.BeginGameplay();
    EXPECT_TRUE(m.GetInGameplay());
    // The kind comes from the ancestry and not from the direct parent alone: from_a_template
    // reaches marker through marker_template.
    const struct {
        const char *name;
        GameplayObjType type;
    } objects[] = {{"an_activity", kGameplayObjType_Activity}, {"a_handler", kGameplayObjType_Handler},
                   {"a_state", kGameplayObjType_State},        {"a_character", kGameplayObjType_Character},
                   {"a_marker", kGameplayObjType_Marker},      {"a_trigger", kGameplayObjType_Trigger},
                   {"a_layout", kGameplayObjType_TrackLayout}, {"from_a_template", kGameplayObjType_Marker}};
    for (const auto &o : objects) {
        GRuntimeInstance *i = data.Object(o.name);
        ASSERT_NE(i, nullptr) << o.name;
        EXPECT_EQ(i->GetType(), o.type) << o.name;
        EXPECT_EQ(i->GetCollectionKey(), StringToKey(o.name)) << o.name;
        // Registered means that the instance is in the manager's table; locked means that its
        // connections have been made and can be looked up.
        EXPECT_TRUE(i->mFlags & GRuntimeInstance::kFlag_Registered) << o.name;
        EXPECT_TRUE(i->mFlags & GRuntimeInstance::kFlag_ConnectionsLocked) << o.name;
    }
    // Templates never become objects, even below a template of a kind.
    for (const char *name : {"marker", "marker_template", "still_a_template", "no_kind", "activity"})
        EXPECT_EQ(data.Object(name), nullptr) << name;
    const Attrib::Class *cls = m.mGameplayClass;
    // Descent from marker is not enough; Template 1 rules this one out.
    EXPECT_FALSE(GObjectBlock::CollectionIsInstanceOfTemplate(
        cls->GetCollection(StringToKey("still_a_template")), sMarkerKey));
    EXPECT_TRUE(GObjectBlock::CollectionIsInstanceOfTemplate(
        cls->GetCollection(StringToKey("from_a_template")), sMarkerKey));
    // A real instance, but of another kind's template.
    EXPECT_FALSE(GObjectBlock::CollectionIsInstanceOfTemplate(cls->GetCollection(StringToKey("a_marker")),
                                                              sTriggerKey));
    // The test walks up through all the parents, so both the near and the far template count, but
    // the collection's own key does not.
    EXPECT_TRUE(data.Object("from_a_template")->IsDerivedFromTemplate(StringToKey("marker_template")));
    EXPECT_TRUE(data.Object("from_a_template")->IsDerivedFromTemplate(sMarkerKey));
    EXPECT_FALSE(data.Object("from_a_template")->IsDerivedFromTemplate(StringToKey("from_a_template")));
    // The rings by kind.
    int markers = 0;
    for (GObjectIterator<GMarker> it; it.IsValid(); it.Advance())
        ++markers;
    // The two are a_marker and from_a_template.
    EXPECT_EQ(markers, 2);
    EXPECT_EQ(FindObject<GMarker>(StringToKey("a_marker")), data.Object("a_marker"));
    // The key exists but belongs to a marker; the lookup checks the kind and gives null, not a
    // marker treated as a trigger.
    EXPECT_EQ(FindObject<GTrigger>(StringToKey("a_marker")), nullptr);
    m.EndGameplay();
    EXPECT_FALSE(m.GetInGameplay());
    // The end of gameplay takes the table statistics back to zero and empties every ring, so the
    // next start has nothing left over from this one.
    EXPECT_EQ(m.mWorstHashCollision, 0u);
    EXPECT_EQ(m.GetNumInstances(), 0u);
    for (int k = 0; k < kGameplayObjType_Count; ++k)
        EXPECT_EQ(GRuntimeInstance::sRingListHead[k], nullptr) << k;
    EXPECT_FALSE(GObjectIterator<GActivity>().IsValid());
}

TEST_F(GObjects, MarkersAndTriggersHaveAPlaceTheOthersNone) {
    GameplayData data(kKinds);
    data.Manager().BeginGameplay();
    // Sevens are values that no call here should produce, so a write to either vector shows.
    UMath::Vector3 p(7, 7, 7), d(7, 7, 7);
    GMarker *marker = data.Get<GMarker>("a_marker");
    ASSERT_NE(marker, nullptr);
    // World (10, -4, 2) is simulation (4, 2, 10); a turn of 90 degrees faces -x.
    ASSERT_TRUE(marker->GetPosition(p));
    ASSERT_TRUE(marker->GetDirection(d));
    // Simulation x is world y negated, y is world z and z is world x: (10, -4, 2) becomes (4, 2,
    // 10).
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 10.0f);
    EXPECT_NEAR(d.x, -1.0f, 1e-3f);
    EXPECT_NEAR(d.z, 0.0f, 1e-3f);
    EXPECT_TRUE(data.Object("a_trigger")->GetPosition(p));
    // The marker and the trigger have written to these, so the sevens are put back before the
    // kinds without a place are asked.
    p = d = UMath::Vector3(7, 7, 7);
    for (const char *name : {"an_activity", "a_state", "a_layout", "a_character"}) {
        EXPECT_FALSE(data.Object(name)->GetPosition(p)) << name;
        EXPECT_FALSE(data.Object(name)->GetDirection(d)) << name;
    }
    // All four kinds were given the same vector, so one check afterwards covers them: a refused
    // call leaves its argument alone.
    EXPECT_EQ(p.x, 7.0f) << "untouched";
    data.Manager().EndGameplay();
}

// References by array and by single key, children under their stripped
// names, a reference into nothing, and children that share a name.
const char *kLinks = R"(
collection gameplay race parent activity
Template 0
TemplateBinding 1
Checkpoint cp_first cp_missing cp_last
racestart start
Children child_a child_b child_c
collection gameplay cp_first parent trigger
Template 0
TemplateBinding 6
collection gameplay cp_last parent trigger
Template 0
TemplateBinding 6
collection gameplay start parent marker
Template 0
TemplateBinding 5
collection gameplay child_a parent marker
Template 0
TemplateBinding 5
CollectionName races/sample/grid
collection gameplay child_b parent marker
Template 0
TemplateBinding 5
CollectionName races\other\grid
collection gameplay child_c parent state
Template 0
TemplateBinding 3
CollectionName exit
collection gameplay lonely parent activity
Template 0
TemplateBinding 1
Children nobody
collection gameplay derived_race parent race
Template 0
TemplateBinding 1
Checkpoint cp_last
)";

TEST_F(GObjects, ReferencesConnectUnderTheirAttributeAndIndexChildrenUnderTheirNames) {
    GameplayData data(kLinks);
    data.Manager().BeginGameplay();
    GRuntimeInstance *race = data.Object("race");
    ASSERT_NE(race, nullptr);
    const uint32_t checkpoint = StringToKey("Checkpoint");
    // The index is the place in the array as written. The missing name keeps its place, so cp_last
    // stays at index 2 and does not move up to 1.
    EXPECT_EQ(race->GetConnectedInstance(checkpoint, 0), data.Object("cp_first"));
    EXPECT_EQ(race->GetConnectedInstance(checkpoint, 1), nullptr) << "names nothing loaded";
    EXPECT_EQ(race->GetConnectedInstance(checkpoint, 2), data.Object("cp_last"));
    EXPECT_EQ(race->GetConnectedInstance(StringToKey("racestart"), 0), data.Object("start"));
    // A single reference connects at index 0 and nowhere else.
    EXPECT_EQ(race->GetConnectedInstance(StringToKey("racestart"), 1), nullptr);
    // Children: after the last '/' or '\'; both "grid" children under one key.
    GRuntimeInstance *grid = race->GetConnectedInstance(StringToKey("grid"), 0);
    // The two children share both key and index, so which of them is found depends on the order
    // after sorting; code that needs one particular child has to give it a name of its own.
    EXPECT_TRUE(grid == data.Object("child_a") || grid == data.Object("child_b"));
    EXPECT_EQ(race->GetConnectedInstance(StringToKey("exit"), 0), data.Object("child_c"));
    // 2 checkpoints, the start, 3 children: exactly the room counted for it.
    EXPECT_EQ(race->GetConnectionCount(), 6u);
    // Room is counted from the references in the data before it is known whether they lead
    // anywhere: three checkpoints, three children and the start make 7, of which cp_missing leaves
    // one unused.
    EXPECT_EQ(race->GetConnectionCapacity(), 3u + 3u + 1u);
    // Lookups rely on this order. Neighbours may be equal, since the two grid children have the
    // same indexed key.
    for (uint32_t i = 1; i < race->GetConnectionCount(); ++i)
        EXPECT_LE(race->mConnected[i - 1].mIndexedKey, race->mConnected[i].mIndexedKey) << "sorted";
    // One past the last connection is out of range and gives null.
    EXPECT_EQ(race->GetConnectionAt(race->GetConnectionCount()), nullptr);
    // No child loaded: none connected; a derived race connects its own and its parent's.
    EXPECT_EQ(data.Object("lonely")->GetConnectionCount(), 0u);
    GRuntimeInstance *derived = data.Object("derived_race");
    // The parent's three checkpoints, the collection's own one, three children and the start: the
    // override of Checkpoint adds to the parent's entries and does not replace them.
    EXPECT_EQ(derived->GetConnectionCapacity(), 3u + 1u + 3u + 1u);
    // The count taken from the data agrees with the room the instance was given, and a key without
    // a collection counts as zero.
    EXPECT_EQ(GObjectBlock::CalcNumConnections(StringToKey("derived_race")), 8u);
    EXPECT_EQ(GObjectBlock::CalcNumConnections(StringToKey("not_there")), 0u);
    data.Manager().EndGameplay();
}

TEST_F(GObjects, AConnectionPastTheBufferIsRefusedThroughTheAssertionHandler) {
    GameplayData data(kLinks);
    data.Manager().BeginGameplay();
    GRuntimeInstance *race = data.Object("race");
    // Six of the seven places are used, so the loop below fills just one, the place left over by
    // cp_missing.
    const uint32_t used = race->GetConnectionCount();
    for (uint32_t i = used; i < race->GetConnectionCapacity(); ++i)
        EXPECT_TRUE(race->ConnectToInstance(StringToKey("Shortcuts"), i, race));
    // Starts capturing only after the filling, so the text found below comes from the refused
    // call.
    PrintCapture print;
    EXPECT_FALSE(race->ConnectToInstance(StringToKey("Shortcuts"), 99, race));
    EXPECT_NE(print.Get().find("table full"), std::string::npos) << print.Get();
    EXPECT_EQ(race->GetConnectionCount(), race->GetConnectionCapacity());
    // Lookups need the list sorted again after connections were added; the refused one must not
    // turn up in it.
    race->LockConnections();
    EXPECT_EQ(race->GetConnectedInstance(StringToKey("Shortcuts"), 99), nullptr);
    // Its own buffer: the same rule.
    race->AllocateConnectionBuffer(1);
    EXPECT_TRUE(race->mFlags & GRuntimeInstance::kFlag_OwnsConnectionBuffer);
    EXPECT_TRUE(race->ConnectToInstance(1, 0, race));
    EXPECT_FALSE(race->ConnectToInstance(1, 1, race));
    // Gives up the owned buffer and its flag along with the connections.
    race->DisconnectInstances();
    EXPECT_FALSE(race->mFlags & GRuntimeInstance::kFlag_OwnsConnectionBuffer);
    EXPECT_EQ(race->GetConnectionCount(), 0u);
    data.Manager().EndGameplay();
}

TEST_F(GObjects, PackedKeysTakeAWindowOfTheKey) {
    GameplayData data(kLinks);
    GManager &m = data.Manager();
    // The packed key is the key shifted right by shift, then left by 8, with the low byte of the
    // index below. For shift 4, 0xABCDEF01 becomes 0x0ABCDEF0, then 0xBCDEF000, and index 2 makes
    // it 0xBCDEF002. The index 0x1FF keeps only 0xFF.
    const struct {
        uint32_t shift, key, index, packed;
    } cases[] = {
        {8, 0x12345678u, 3, 0x12345603u},
        {0, 0x12345678u, 0x1FF, 0x345678FFu},
        {4, 0xABCDEF01u, 2, 0xBCDEF002u},
    };
    // The shift belongs to the loaded data and is shared by every packed key, so it is put back
    // before the data goes away.
    const uint32_t saved = m.mAttributeKeyShiftTo24;
    for (const auto &c : cases) {
        m.mAttributeKeyShiftTo24 = c.shift;
        EXPECT_EQ(GRuntimeInstance::MakePackedKey(c.key, c.index), c.packed) << c.shift;
    }
    m.mAttributeKeyShiftTo24 = saved;
}

TEST(GKeyWindow, TheSmallestShiftKeepingEveryKeyDistinct) {
    // The expected value is the highest shift, from 8 downwards, that keeps the 24-bit windows
    // distinct. 0x100 and 0x180 are both 1 at shift 8 but 2 and 3 at shift 7, so 7 is the answer,
    // although lower shifts would do as well. A result of 0 also covers fewer than two keys and
    // keys that no shift can part.
    const struct {
        const char *what;
        std::vector<uint32_t> keys;
        uint32_t shift;
    } cases[] = {
        {"no keys", {}, 0},
        {"one key", {0x12345678u}, 0},
        {"distinct in the top 24 bits", {0x10000000u, 0x20000000u, 0x30000000u}, 8},
        {"equal above bit 7 only", {0x00000100u, 0x00000180u}, 7},
        {"equal above bit 4", {0x00000010u, 0x00000018u, 0x00000100u}, 3},
        // The top bit is cleared before the lower windows are tried, so these
        // two meet below shift 8 and every window collides.
        {"colliding in every window", {0x80000000u, 0x00000000u, 0x00000010u, 0x00000020u}, 0},
        {"equal keys", {5, 5}, 0},
    };
    for (const auto &c : cases) {
        // The function takes a pointer to writable keys, so it works on a copy and the table stays
        // as written.
        std::vector<uint32_t> keys = c.keys;
        EXPECT_EQ(GManagerBase::FindUniqueKeyShift(keys.data(), static_cast<uint32_t>(keys.size()), 24),
                  c.shift)
            << c.what;
    }
}

TEST_F(GObjects, TheKeyWindowOfTheLoadedDataKeepsEveryNameApart) {
    GameplayData data(kLinks);
    GManager &m = data.Manager();
    std::vector<uint32_t> keys;
    // Attribute names and stripped collection names both serve as connection keys, references
    // under the first and children under the second, so they have to be distinct from each other
    // too.
    for (uint32_t k = m.mGameplayClass->GetFirstDefinition(); k; k = m.mGameplayClass->GetNextDefinition(k))
        keys.push_back(k);
    for (uint32_t k = m.mGameplayClass->GetFirstCollection(); k; k = m.mGameplayClass->GetNextCollection(k))
        keys.push_back(GManagerBase::GetStrippedNameKey(m.mGameplayClass->GetCollection(k)));
    std::sort(keys.begin(), keys.end());
    // A name used twice, like grid, is one key and not a collision; left in, it would fail the
    // comparison of neighbours.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const uint32_t s = m.mAttributeKeyShiftTo24;
    // The shift down by s and up by 8 gives the part of a packed key that lies above the index
    // byte, so two equal values here would mix up the connections of two names.
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_NE(((keys[i] >> s) << 8), ((keys[i - 1] >> s) << 8)) << std::hex << keys[i];
}

// Collections known by their key alone: keys that meet in one slot of the
// 256-slot table, and 300 more to fill it.
std::string Keyed(int first, int count, int step) {
    std::string text;
    // Room for 0x, eight digits and the terminator, 11 bytes in all.
    char name[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof(name), "0x%08X", first + i * step);
        text += std::string("collection gameplay ") + name + "\n";
    }
    return text;
}

TEST_F(GObjects, LookupsProbePastFreedSlots) {
    // The keys are 0x101, 0x201 and 0x301: the same low byte, so they start from the same slot in
    // a table of 256.
    GameplayData data(Keyed(0x101, 3, 0x100));
    GManager &m = data.Manager();
    ASSERT_EQ(m.mInstanceHashTableSize, 256u);
    // Objects made one by one (as run-time activities are) register too.
    GMarker *a = new GMarker(0x101), *b = new GMarker(0x201), *c = new GMarker(0x301);
    // The third object had to step past the first two to find a free slot.
    EXPECT_EQ(m.mWorstHashCollision, 2u);
    EXPECT_EQ(m.FindInstance(0x301), c);
    delete b;
    EXPECT_EQ(m.FindInstance(0x201), nullptr);
    // The search for 0x301 starts at the shared slot and crosses the one that 0x201 gave up. If it
    // stopped at the first empty slot, deleting one object would hide others that are still alive.
    EXPECT_EQ(m.FindInstance(0x301), c) << "past the freed slot";
    EXPECT_EQ(m.FindInstance(0x101), a);
    // This key leads to the same slot as the others but was never registered, so the probe has to
    // end without a match.
    EXPECT_EQ(m.FindInstance(0x401), nullptr);
    EXPECT_EQ(m.FindInstance(0), nullptr);
    delete a;
    delete c;
    EXPECT_EQ(m.GetNumInstances(), 0u);
    EXPECT_EQ(GRuntimeInstance::sRingListHead[kGameplayObjType_Marker], nullptr);
}

TEST_F(GObjects, AFullTableLeavesTheObjectUnregistered) {
    // The keys run from 0x1000 to 0x1100, one more than the table has slots.
    GameplayData data(Keyed(0x1000, 257, 1));
    GManager &m = data.Manager();
    // With a larger table the last object would find a place and the test would show nothing.
    ASSERT_EQ(m.mInstanceHashTableSize, 256u);
    std::vector<GRuntimeInstance *> made;
    for (int i = 0; i < 257; ++i)
        made.push_back(new GTrackLayout(0x1000 + i));
    // The 257th constructor finds no free slot; the object is made all the same, only not counted.
    EXPECT_EQ(m.GetNumInstances(), 256u);
    EXPECT_EQ(m.FindInstance(0x1000 + 256), nullptr) << "not in the table";
    EXPECT_EQ(m.FindInstance(0x1000 + 255), made[255]);
    // It is live all the same: its ring holds it; it goes without touching the table.
    int n = 0;
    for (GObjectIterator<GTrackLayout> it; it.IsValid(); it.Advance())
        ++n;
    EXPECT_EQ(n, 257);
    // The unregistered object goes first. The count has to stay at 256, or its destructor would
    // have taken out an entry that belongs to another object.
    delete made.back();
    made.pop_back();
    EXPECT_EQ(m.GetNumInstances(), 256u);
    for (GRuntimeInstance *i : made)
        delete i;
    EXPECT_EQ(m.GetNumInstances(), 0u);
}

TEST_F(GObjects, IteratorsVisitOnlyObjectsWithTheMaskedFlags) {
    GameplayData data(kKinds);
    data.Manager().BeginGameplay();
    GRuntimeInstance *marker = data.Object("a_marker");
    // A bit that the other marker does not carry, so the masked iterator can tell the two apart.
    marker->mFlags |= 0x100;
    int all = 0, flagged = 0;
    for (GObjectIterator<GMarker> it; it.IsValid(); it.Advance())
        ++all;
    // The mask given to the constructor makes the iterator pass over ring entries without the bit,
    // at the start as well as on each advance.
    for (GObjectIterator<GMarker> it(0x100); it.IsValid(); it.Advance()) {
        EXPECT_EQ(it.GetInstance(), marker);
        ++flagged;
    }
    EXPECT_EQ(all, 2);
    EXPECT_EQ(flagged, 1);
    marker->mFlags &= ~0x100;
    data.Manager().EndGameplay();
}

TEST_F(GObjects, ARunTimeActivityCopiesItsSourceUnderAKeyOfItsOwn) {
    GameplayData data(kKinds);
    data.Manager().BeginGameplay();
    GActivity *source = data.Get<GActivity>("an_activity");
    ASSERT_NE(source, nullptr);
    // The cast picks the constructor that takes an attribute instance; without it, overload
    // resolution would prefer the copy constructor of GActivity.
    auto *copy = new GActivity(static_cast<const Attrib::Instance &>(*source));
    EXPECT_NE(copy->GetCollectionKey(), 0u);
    EXPECT_NE(copy->GetCollectionKey(), source->GetCollectionKey());
    // The copy is registered on its own, under a key made for it, so it can be found beside its
    // source.
    EXPECT_EQ(data.Manager().FindInstance(copy->GetCollectionKey()), copy);
    // It hangs below the same parent as the source and not below the source itself, and so stays
    // an activity by ancestry.
    EXPECT_TRUE(copy->IsDerivedFromTemplate(sActivityKey)) << "the source's parent";
    // The test made this object and deletes it while the manager is still in gameplay.
    delete copy;
    data.Manager().EndGameplay();
}

} // namespace
