// Custom race days: the record's rules and checks, the slots of the career
// game, and a slot's races made from a record.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Database/FEUserProfile.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GHubRecord.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GHubWriter.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Gameplay/Torqueway/GTorquewayGameKeys.hpp"
#include "Support/CustomHubSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "eventsys/EventSys.hpp"

namespace {

using Attrib::StringToKey;
using Gameplay::GHubRecord;

const char *kData = CustomHubTest::kRaceDays;

class CustomHubs : public ::testing::Test {
protected:
    // The races are loaded before the career game is made. A profile is created only if slot 0 is
    // empty, and mOwnProfile records that, so TearDown does not delete one that was there before.
    void SetUp() override {
        EventTest::Start();
        mRaces = std::make_unique<RaceTest::RaceData>(kData);
        mGame = CustomHubTest::MakeCareerGame();
        if (!UserProfile::spUserProfiles[0]) {
            UserProfile::spUserProfiles[0] = new UserProfile();
            mOwnProfile = true;
        }
    }
    // Undoes SetUp backwards: the profile, then the game, then the races. The static mObj is
    // nulled by hand so that it does not dangle once mGame is freed.
    void TearDown() override {
        if (mOwnProfile) {
            delete UserProfile::spUserProfiles[0];
            UserProfile::spUserProfiles[0] = nullptr;
        }
        GTorquewayGame::mObj = nullptr;
        mGame.reset();
        mRaces.reset();
        EventSys::ClearQueues(-1);
    }
    static uint32_t K(const char *name) { return StringToKey(name); }
    // A record that passes every check: grip_a with 3 laps, drag_a.
    static GHubRecord Good() {
        GHubRecord r;
        r.SetTrack(K("track_a"));
        r.SetDifficulty(2);
        r.SetRepairMarkerCount(6);
        r.AddEvent(K("grip_a"), 3, 0);
        // The 9 is not kept: drag_a has three heats, so AddEvent stores the race's own 1 lap
        // instead.
        r.AddEvent(K("drag_a"), 9, 0);
        r.SetBackupCarMode(CARMODE_SPEED);
        return r;
    }
    std::unique_ptr<RaceTest::RaceData> mRaces;
    std::unique_ptr<GTorquewayGame> mGame;
    bool mOwnProfile = false;
};

// The header check covers the event count, difficulty, repair markers, shared flag and track; the
// complete check adds play mode, backup mode, events and preset cars. In this table a record that
// fails the first also fails the second.
TEST_F(CustomHubs, TheChecksRefuseWhatNoRaceDayCanRun) {
    ASSERT_TRUE(Good().IsValid(GHubRecord::kValidType_Complete));
    struct Case {
        const char *what;
        // A plain function pointer, so the edits cannot capture; K can be called from them because
        // it is static.
        void (*edit)(GHubRecord &);
        bool header, complete;
    };
    // Some edits write fields directly to get past the setters: SetBackupCarMode does not store
    // CARMODE_BACKUP, so the refusal of mode 4 would go untested. Grip events are checked for
    // their laps and drag events for their heats, which is why 99 laps in the drag event still
    // pass.
    const Case cases[] = {
        {"nine events", [](GHubRecord &r) { r.SetEventCount(9); }, false, false},
        {"difficulty 0", [](GHubRecord &r) { r.SetDifficulty(0); }, false, false},
        {"difficulty 5", [](GHubRecord &r) { r.SetDifficulty(5); }, false, false},
        {"seven repair markers", [](GHubRecord &r) { r.SetRepairMarkerCount(7); }, false, false},
        {"shared 2", [](GHubRecord &r) { r.SetIsShared(2); }, false, false},
        {"a track of no race", [](GHubRecord &r) { r.SetTrack(K("lay_a")); }, false, false},
        {"play mode 3", [](GHubRecord &r) { r.mPlayMode = static_cast<ePlayMode>(3); }, true, false},
        {"backup mode 4", [](GHubRecord &r) { r.mBackupCarMode = CARMODE_BACKUP; }, true, false},
        {"a grip event of 6 laps", [](GHubRecord &r) { r.mEvents[0].Laps = 6; }, true, false},
        {"a grip event of 0 laps", [](GHubRecord &r) { r.mEvents[0].Laps = 0; }, true, false},
        {"a drag event of 0 heats", [](GHubRecord &r) { r.mEvents[1].Heats = 0; }, true, false},
        {"a drag event's laps", [](GHubRecord &r) { r.mEvents[1].Laps = 99; }, true, true},
        {"a race on another track", [](GHubRecord &r) { r.mEvents[1].Key = K("grip_b"); }, true, false},
        {"an unknown preset car", [](GHubRecord &r) { r.SetCarForMode(CARMODE_GRIP, 0x1234u); }, true, false},
        {"backup mode invalid", [](GHubRecord &r) { r.mBackupCarMode = CARMODE_INVALID; }, true, true},
    };
    for (const Case &c : cases) {
        GHubRecord r = Good();
        c.edit(r);
        EXPECT_EQ(r.IsValid(GHubRecord::kValidType_Header), c.header) << c.what;
        EXPECT_EQ(r.IsValid(GHubRecord::kValidType_Complete), c.complete) << c.what;
    }
}

TEST_F(CustomHubs, RecordsDeriveLapsAndHeatsAndKeepTheirBounds) {
    GHubRecord r;
    r.AddEvent(K("grip_a"), 4, 7);  // looping, one heat: the laps given
    r.AddEvent(K("drag_a"), 4, 7);  // three heats: the race's own lap
    r.AddEvent(K("no_race"), 2, 7); // unknown: as given, one heat
    r.AddEvent(K("grip_a2"), 5, 0); // not looping: the race's laps
    // The 7 passed as third argument shows up in no result: heats come from the race itself, or
    // are 1 when the key is unknown.
    const struct { uint32_t laps, heats; } want[] = {{4, 1}, {1, 3}, {2, 1}, {2, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.mEvents[i].Laps, want[i].laps) << i;
        EXPECT_EQ(r.mEvents[i].Heats, want[i].heats) << i;
    }
    // Removing event 1: the next events move down with laps and heats derived again.
    r.mEvents[2].Laps = 3;
    // Event 2, no_race, was added with 2 laps and has just been changed to 3. Finding 3 after the
    // move shows that removal derives from the stored event, not from the values first given.
    r.RemoveEventByIndex(1);
    EXPECT_EQ(r.GetEventCount(), 3u);
    EXPECT_EQ(r.mEvents[1].Key, K("no_race"));
    EXPECT_EQ(r.mEvents[1].Laps, 3u);
    EXPECT_EQ(r.mEvents[2].Key, K("grip_a2"));
    EXPECT_EQ(r.mEvents[3].Key, 0u);
    // Three events plus six would make nine, so the last call finds the record full and is
    // dropped.
    for (int i = 0; i < 6; ++i)
        r.AddEvent(K("grip_a"), 1, 1);
    EXPECT_EQ(r.GetEventCount(), 8u) << "eight slots only";
    // An index outside 0 to 7 gives event 0 and no error. A caller cannot tell that from a real
    // request for the first event and has to check the range beforehand.
    EXPECT_EQ(&r.GetCustomRaceDayEvent(9), &r.mEvents[0]);
    EXPECT_EQ(&r.GetCustomRaceDayEvent(-1), &r.mEvents[0]);
    EXPECT_EQ(&r.GetCustomRaceDayEvent(7), &r.mEvents[7]);
    GHubRecord empty;
    empty.RemoveEventByIndex(0);
    EXPECT_EQ(empty.GetEventCount(), 0u);

    r.SetSaveName("0123456789012345678901234567890123456789");
    EXPECT_EQ(std::string(r.GetSaveName()), "012345678901234567890123456789");
    // Percent signs have to survive as ordinary text, so the name must be copied and not used as a
    // format string.
    r.SetSaveName("%s%n");
    EXPECT_EQ(std::string(r.GetSaveName()), "%s%n");
    r.SetGUID("0123456789abcdefghijKLMN");
    EXPECT_EQ(std::string(r.GetGUID()), "0123456789abcdefghij");
    r.SetCarForMode(CARMODE_INVALID, 5);
    EXPECT_EQ(r.GetCarForMode(CARMODE_INVALID), 0u);
    r.SetBackupCarMode(CARMODE_BACKUP);
    EXPECT_EQ(r.GetBackupCarMode(), CARMODE_INVALID);
    r.SetBackupCarMode(CARMODE_DRAG);
    EXPECT_EQ(r.GetBackupCarMode(), CARMODE_DRAG);
    r.SetCreatorQuorlID(77);
    r.Clear();
    EXPECT_EQ(r.GetCreatorQuorlID(), 77u) << "the creator stays";
    EXPECT_EQ(r.GetBackupCarMode(), CARMODE_INVALID);
    EXPECT_EQ(r.GetEventCount(), 0u);
}

TEST_F(CustomHubs, TheCareerGameHasFiveSlotsAndAPlaySlot) {
    GTorquewayGame &g = *mGame;
    EXPECT_EQ(g.GetHubCount(), 3 + 6) << "the days of the data and the six slots";
    std::set<uint32_t> keys;
    for (int i = -1; i < GTorquewayGame::kNumCustomHubs; ++i) {
        const uint32_t key = g.GetCustomHubKeyFromIndex(i);
        ASSERT_NE(key, 0u) << i;
        // The set drops duplicates, so a size of 6 after the loop proves that no two slots share a
        // key.
        keys.insert(key);
        EXPECT_EQ(g.GetCustomHubIndexFromKey(key), i);
        GHub *hub = g.GetCustomHubFromIndex(i);
        ASSERT_NE(hub, nullptr) << i;
        EXPECT_TRUE(hub->IsCustomHub());
        ASSERT_NE(hub->GetTier(), nullptr);
        EXPECT_EQ(hub->GetTier()->GetCollectionKey(), CareerGameKeys::kCustomHubTier);
    }
    EXPECT_EQ(keys.size(), 6u);
    EXPECT_STREQ(g.GetCustomHubFromIndex(2)->GetHubID(), "ctm2");
    EXPECT_STREQ(g.GetCustomHubFromIndex(-1)->GetHubID(), "crnr");
    // An index out of range falls back to the play slot's key and not to 0, so testing for a zero
    // key does not catch a wrong index.
    EXPECT_EQ(g.GetCustomHubKeyFromIndex(7), g.GetCustomHubKeyFromIndex(-1));
    // Index -1 is a real slot, so an unknown key has to be recognised by comparing with
    // kNoCustomHub, not by a negative result.
    EXPECT_EQ(g.GetCustomHubIndexFromKey(0), GTorquewayGame::kNoCustomHub);
    EXPECT_EQ(g.GetCustomHubIndexFromKey(K("career_day")), GTorquewayGame::kNoCustomHub);
}

// Standing at a custom slot prepares it: its record's races are built
// without anyone else calling Prepare.
TEST_F(CustomHubs, StandingAtASlotBuildsItsRaces) {
    GHub *slot = mGame->GetCustomHubFromIndex(2);
    ASSERT_NE(slot, nullptr);
    GHubRecord r = Good();
    r.AddEvent(K("grip_a2"), 2, 0);
    r.AddEvent(K("grip_a"), 5, 0);
    slot->LoadCustomizationData(r);
    // Loading just stores the record; the slot has no races until it is prepared.
    ASSERT_EQ(slot->GetNumEvents(false), 0u);
    mGame->SetCurrentHub(slot);
    EXPECT_EQ(mGame->GetCurrentHub(), slot);
    ASSERT_EQ(slot->GetNumEvents(false), 4u);
    EXPECT_NE(GRaceDatabase::mObj->GetRaceFromKey(slot->GetEventKey(3, false)), nullptr);
    mGame->SetCurrentHub(nullptr);
}

TEST_F(CustomHubs, ASlotRunsItsRecordAsCustomRaces) {
    GHub *slot = mGame->GetCustomHubFromIndex(2);
    ASSERT_NE(slot, nullptr);
    GHubRecord r = Good();
    r.AddEvent(K("grip_a2"), 2, 0);
    // grip_a is now in the record twice, with 3 and 5 laps. The two events cannot share one race,
    // so each gets its own under its own key and id.
    r.AddEvent(K("grip_a"), 5, 0);
    slot->LoadCustomizationData(r);
    EXPECT_EQ(slot->GetCustomizationData().GetEventCount(), 4u);
    EXPECT_EQ(slot->GetCustomizationData().GetTrack(), K("track_a"));
    slot->Prepare();
    ASSERT_EQ(slot->GetNumEvents(false), 4u);
    const GRaceDatabase &db = *GRaceDatabase::mObj;
    const char *ids[] = {"ctm2idx0", "ctm2idx1", "ctm2idx2", "ctm2idx3"};
    // The drag event was added with 9 laps but runs the race's own 1; the three grip events run
    // the laps they were added with.
    const int laps[] = {3, 1, 2, 5};
    for (int i = 0; i < 4; ++i) {
        const GRaceParameters *race = db.GetRaceFromKey(slot->GetEventKey(i, false));
        ASSERT_NE(race, nullptr) << i;
        EXPECT_STREQ(race->GetEventID(), ids[i]);
        EXPECT_EQ(race->GetNumLaps(), laps[i]) << i;
    }
    EXPECT_STREQ(slot->GetTrackName(), "alpha");
    // Medium (difficulty 2 - 1) with four events.
    EXPECT_EQ(slot->GetRecordThreshold(), 19000u);
    // Preparing again rebuilds the same races; clearing empties the slot.
    slot->Prepare();
    // Still four and not eight: a second Prepare replaces the slot's races, it does not add to
    // them.
    EXPECT_EQ(slot->GetNumEvents(false), 4u);
    slot->ClearCustomizations();
    EXPECT_EQ(slot->GetNumEvents(false), 0u);
    EXPECT_EQ(slot->GetCustomizationData().GetEventCount(), 0u);
    EXPECT_EQ(slot->GetRecordThreshold(), 0u);
    // Other slots are untouched.
    EXPECT_EQ(mGame->GetCustomHubFromIndex(1)->GetNumEvents(false), 0u);
}

TEST_F(CustomHubs, APresetDaysRecordListsItsRaces) {
    GHub *preset = mGame->GetHub(K("preset_day"));
    ASSERT_NE(preset, nullptr);
    // No record was loaded into this day; the one returned is filled from the day's own list of
    // races.
    const GHubRecord r = preset->GetCustomizationData();
    EXPECT_EQ(r.GetTrack(), K("track_a"));
    ASSERT_EQ(r.GetEventCount(), 2u);
    EXPECT_EQ(r.mEvents[0].Key, K("grip_a"));
    EXPECT_EQ(r.mEvents[0].Laps, 3u);
    EXPECT_EQ(r.mEvents[1].Heats, 3u);
    // A career day (bit 1 set too) lists its races; a record given to it is ignored.
    GHub *career = mGame->GetHub(K("career_day"));
    EXPECT_EQ(career->GetCustomizationData().GetEventCount(), 5u);
    // Good() has two events, so a count still at 5 after loading shows that the career day kept
    // its own list.
    GHubRecord other = Good();
    career->LoadCustomizationData(other);
    EXPECT_EQ(career->GetNumEvents(false), 5u);
}

} // namespace

namespace {

// The custom race running with its activity, or null.
const GRaceCustom *RunningCopy(uint32_t eventHash) {
    // The lookup goes by event hash. A copy can exist without an activity, or with one that is not
    // running, so each step is checked before the next.
    const GRaceCustom *copy = GRaceDatabase::mObj->GetCustomRaceFromHash(eventHash);
    return copy && copy->GetRaceActivity() && copy->GetRaceActivity()->GetIsRunning() ? copy : nullptr;
}

} // namespace

TEST_F(CustomHubs, ARaceOfTheEventStartsFromFreeRoamAsACustomRace) {
    GEvent::Init();
    GRaceDatabase &db = *GRaceDatabase::mObj;
    // A race day of the disc: a fresh copy of the heat's race, in practice when the day is.
    GHub *day = mGame->GetHub(K("career_day"));
    ASSERT_NE(day, nullptr);
    // Set before the race starts, because the copy takes its practice state from the day.
    day->SetPracticeMode(true);
    GEvent::Get()->StartEventFromKey(K("drag_a"), false);
    // The day has five races, at positions 0 to 4, so 5 is past the end and no copy is made.
    day->StartRace(5);
    EXPECT_EQ(db.GetCustomRaceCount(), 0u) << "no heat 5";
    day->StartRace(2);
    ASSERT_EQ(db.GetCustomRaceCount(), 1u);
    const GRaceCustom *copy = RunningCopy(mRaces->Race("drag_a")->GetEventHash());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetIsPracticeMode());
    day->StartRace(2);
    EXPECT_EQ(db.GetCustomRaceCount(), 1u) << "the earlier copy is freed";

    // A custom race day runs its own copy; no other is made.
    GHub *slot = mGame->GetCustomHubFromIndex(1);
    GHubRecord r = Good();
    slot->LoadCustomizationData(r);
    slot->Prepare();
    const uint32_t raceKey = slot->GetEventKey(0, false);
    const GRaceParameters *own = db.GetRaceFromKey(raceKey);
    ASSERT_NE(own, nullptr);
    // Counted after Prepare, which makes the slot's own races, so that a difference further down
    // could come only from starting the race.
    const unsigned int copies = db.GetCustomRaceCount();
    GEvent::Get()->StartEventFromKey(raceKey, false);
    slot->StartRace(0);
    EXPECT_EQ(db.GetCustomRaceCount(), copies);
    const GRaceCustom *running = RunningCopy(own->GetEventHash());
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->GetCollectionKey(), raceKey);
    // This slot was not put into practice mode, and the career day's setting does not carry over
    // to it.
    EXPECT_FALSE(running->GetIsPracticeMode());
    GEvent::Shutdown();
}

namespace {

// A career day whose race has an event id longer than the race summary keeps.
const char *kLongIdDay = R"(
collection gameplay long_race parent race
Template 0
EventID circuit_of_the_docks
Variant 3
NumHeats 1
collection gameplay hub
Template 1
collection gameplay long_day parent hub
HubType 6
Races long_race
)";

} // namespace

// The summary keeps the first nine characters of the id, but the day tells
// and starts its race by the race's own hash.
TEST(RaceDayEventIds, ARaceWithALongEventIdStartsFromItsDay) {
    // Uses no fixture, so it repeats the set-up itself in the same order: events, races, then the
    // game.
    EventTest::Start();
    RaceTest::RaceData races(kLongIdDay);
    auto game = CustomHubTest::MakeCareerGame();
    GEvent::Init();
    const GRaceParameters *race = races.Race("long_race");
    ASSERT_NE(race, nullptr);
    EXPECT_STREQ(race->GetEventID(), "circuit_o");
    EXPECT_EQ(race->GetEventHash(), Attrib::StringHash32("circuit_of_the_docks"));
    GHub *day = game->GetHub(StringToKey("long_day"));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->GetEventHash(0), race->GetEventHash());
    GEvent::Get()->StartEventFromKey(StringToKey("long_race"), false);
    day->StartRace(0);
    EXPECT_NE(RunningCopy(race->GetEventHash()), nullptr) << "the day's race runs";
    GEvent::Shutdown();
    // game is a local and is freed on return, so the static pointer is cleared first. Being
    // declared after races, it is also destroyed before them.
    GTorquewayGame::mObj = nullptr;
}
