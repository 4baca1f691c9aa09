// Race days of the player's own: the values of the race day being set up,
// the commands over the career game's five custom slots, and the slots
// saved into the career file and read back.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Database/DAL/DALRaceDay.hpp"
#include "Database/DAL/DALRaceDayCommands.hpp"
#include "Database/DAL/DALRaceDayKeys.hpp"
#include "Database/FECareer.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayEventManageScreen.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayManageScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GHubRecord.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Support/DALSupport.hpp"
#include "Support/CustomHubSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "eventsys/EventSys.hpp"

namespace {

using Attrib::StringToKey;
using Gameplay::GHubRecord;
using namespace DALRaceDayCommands;

// The race data a RaceDays test runs on unless its fixture overrides Data(), as RaceDayEditor
// does.
const char *kData = CustomHubTest::kRaceDays;

// Turns a name from the test data into the key under which tracks, races and hubs are looked up.
// The keys do not follow the order of the names, so tests that depend on order compare keys.
uint32_t K(const char *name) {
    return StringToKey(name);
}

// Reads one integer through the data manager, with i1 as the index where the value has one. A
// refused read is recorded as a failure but does not stop the test, since EXPECT is used in a
// function that returns a value; -12345 then stands out in the comparison that follows.
int Int(int id, int i1 = 0) {
    int v = -12345;
    EXPECT_TRUE(gTheDALManager.GetInt(id, v, i1)) << id;
    return v;
}

// Gives each test a fresh career game over its own race data, with an empty race day being set up
// and a save total of 0. The profile is shared between tests, so its fields are reset on both
// sides of a test, while the game and the race data are owned here.
class RaceDays : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        DALTest::EnsureMemcard();
        mProfile = &DALTest::EnsureProfile();
        // The adapter in place before the game is made is remembered so that TearDown can put it
        // back; 0 stands for none.
        mAdapter = GIMessageAdapter::Get();
        // Data() is called from SetUp and not from a constructor, so the override of a derived
        // fixture takes effect. The race data comes before the career game, and TearDown releases
        // the two in the opposite order.
        mRaces = std::make_unique<RaceTest::RaceData>(Data());
        mGame = CustomHubTest::MakeCareerGame();
        mProfile->currentRaceDayConfig.Clear();
        mProfile->SetNumRaceDaySavesTotal(0);
    }
    void TearDown() override {
        mProfile->currentRaceDayConfig.Clear();
        mProfile->SetNumRaceDaySavesTotal(0);
        // The game lets go of its current hub while it still exists.
        mGame->SetCurrentHub(nullptr);
        if (mAdapter)
            GIMessageAdapter::Set(mAdapter);
        else
            GIMessageAdapter::Clear();
        // The static pointer is cleared before the game is destroyed, so it does not outlast the
        // object.
        GTorquewayGame::mObj = nullptr;
        mGame.reset();
        mRaces.reset();
        // The flag is static, so a load that set it would otherwise carry over into later tests.
        IMemcardSavableReset();
        // Events still queued by this test are dropped here, before the next one starts.
        EventSys::ClearQueues(-1);
    }
    virtual const char *Data() const { return kData; }
    static void IMemcardSavableReset() { Qiv::Memcard::IMemcardSavable::sAbortLoad = false; }

    // A record every check passes: three events on track_a.
    static GHubRecord Good(const char *name, const char *guid = "") {
        GHubRecord r;
        r.SetTrack(K("track_a"));
        r.SetDifficulty(3);
        r.SetRepairMarkerCount(4);
        // The laps 4, 9 and 5 all differ, so events that change places are noticed when records
        // are compared. Three calls bring the event count to 3.
        r.AddEvent(K("grip_a"), 4, 0);
        r.AddEvent(K("drag_a"), 9, 0);
        r.AddEvent(K("grip_a2"), 5, 0);
        r.SetBackupCarMode(CARMODE_DRAG);
        r.SetPlayMode(PLAY_MODE_SPLIT);
        r.SetIsChallengeCustomHub(true);
        r.SetIsShared(1);
        r.SetSaveName(name);
        r.SetGUID(guid);
        return r;
    }
    // Writes a record straight into a slot's hub without going through a command. The record is
    // taken by value, so setting its saved flag leaves the caller's copy alone. With saved false
    // the slot holds data but still counts as empty.
    void Put(int slot, GHubRecord r, bool saved = true) {
        r.SetSaved(saved);
        SlotHub(slot)->LoadCustomizationData(r);
    }
    // Returns a copy, so a test has to call it again after a command to see the change. Slots run
    // from 0 to 4, and index -1 is the race day being played.
    GHubRecord Slot(int index) const { return mGame->GetCustomHubFromIndex(index)->GetCustomizationData(); }
    // Builds the name that saving gives a race day: the localized word, a space and the number.
    // The word comes from the string table, so tests do not spell it out.
    static std::string Word(int n) {
        return std::string(Localize::GetLocalizedString(RaceDayKeys::kSaveNameWord)) + " " +
               std::to_string(n);
    }

    UserProfile *mProfile = nullptr;
    unsigned int mAdapter = 0;
    std::unique_ptr<RaceTest::RaceData> mRaces;
    std::unique_ptr<GTorquewayGame> mGame;
};

TEST_F(RaceDays, TheRaceDayBeingSetUpAsValues) {
    const GHubRecord &r = mProfile->currentRaceDayConfig;
    // Each row sets a value and reads it back. The rows share one record and their order matters:
    // the backup car mode row that sets 4 expects the 5 left by the row before it.
    struct Case {
        int id, i1, set, want;
    } cases[] = {
        {INT_RACEDAY_LOCATION, 0, static_cast<int>(K("track_a")), static_cast<int>(K("track_a"))},
        {INT_RACEDAY_DIFFICULTY, 0, 4, 4},
        {INT_RACEDAY_REPAIR_MARKERS, 0, 5, 5},
        {INT_RACEDAY_CAR_FOR_MODE, 2, 0x5151, 0x5151},
        {INT_RACEDAY_CAR_FOR_MODE, 5, 0x5252, 0}, // no such mode
        {INT_RACEDAY_BACKUP_CAR_MODE, 0, 5, 5},
        {INT_RACEDAY_BACKUP_CAR_MODE, 0, 4, 5}, // the backup mode itself is ignored
        {INT_RACEDAY_BACKUP_CAR_MODE, 0, 2, 2},
        {INT_RACEDAY_IS_CHALLENGE, 0, 2, 1},
        {INT_RACEDAY_PLAY_MODE, 0, 2, 2},
        {INT_RACEDAY_NUM_EVENTS, 0, 9, 8},
        {INT_RACEDAY_NUM_EVENTS, 0, -3, 0},
        {INT_RACEDAY_NUM_EVENTS, 0, 6, 6},
    };
    for (const Case &c : cases) {
        // The write is reported as served even where the value is dropped or clamped, as with car
        // mode 5 or an event count of 9. Only the value read back tells the difference.
        EXPECT_TRUE(gTheDALManager.SetInt(c.id, c.set, c.i1)) << c.id << " " << c.set;
        EXPECT_EQ(Int(c.id, c.i1), c.want) << c.id << " " << c.set;
    }
    // r refers to the profile's own record, so it shows what the interface wrote. Index 2 of the
    // car values is the drag mode, and the row for mode 5 has not disturbed it.
    EXPECT_EQ(r.GetCarForMode(CARMODE_DRAG), 0x5151u);
    EXPECT_TRUE(r.GetIsChallengeCustomHub());
    // The count stays within the eight events however it grows or shrinks.
    EXPECT_TRUE(gTheDALManager.IncrementInt(INT_RACEDAY_NUM_EVENTS, 5));
    // The last row left 6 events, and 6 + 5 = 11 is held at 8.
    EXPECT_EQ(r.GetEventCount(), 8u);
    EXPECT_TRUE(gTheDALManager.IncrementInt(INT_RACEDAY_NUM_EVENTS, -20));
    // 8 - 20 = -12 is held at 0, so the unsigned count does not wrap round.
    EXPECT_EQ(r.GetEventCount(), 0u);

    // An event's race: the given laps for a looping race of one heat, the
    // race's own otherwise, and as given with one heat for no race.
    const GRaceParameters *grip = mRaces->Race("grip_a"), *flat = mRaces->Race("grip_a2"),
                          *drag = mRaces->Race("drag_a");
    // The expected laps and heats below are read from these races, so a missing one has to stop
    // the test first.
    ASSERT_TRUE(grip && flat && drag);
    // For event data the arguments shift: the value is the event's number, the first index is the
    // race key and the second the laps. Each row gives those three and then the laps and heats
    // expected in the record.
    struct Event {
        int number;
        const char *race;
        int laps, wantLaps, wantHeats;
    } events[] = {
        {2, "grip_a", 5, 5, 1},
        {3, "grip_a2", 5, flat->GetNumLaps(), 1},
        {4, "drag_a", 5, drag->GetNumLaps(), drag->GetNumHeats()},
        {5, "no_race", 5, 5, 1},
        {9, "grip_a2", 4, flat->GetNumLaps(), 1}, // event 9 is event 0
    };
    for (const Event &e : events) {
        EXPECT_TRUE(
            gTheDALManager.SetInt(INT_RACEDAY_EVENT_DATA, e.number, static_cast<int>(K(e.race)), e.laps));
        // A number past 7 falls back to event 0, so the last row, for event 9, is looked up at 0.
        const int at = e.number < 8 ? e.number : 0;
        EXPECT_EQ(Int(INT_RACEDAY_EVENT_KEY, at), static_cast<int>(K(e.race))) << e.race;
        EXPECT_EQ(Int(INT_RACEDAY_EVENT_LAPS, at), e.wantLaps) << e.race;
        EXPECT_EQ(Int(INT_RACEDAY_EVENT_HEATS, at), e.wantHeats) << e.race;
    }
    EXPECT_EQ(Int(INT_RACEDAY_EVENT_KEY, 9), static_cast<int>(K("grip_a2"))) << "reads event 0";
    // The type is not among the values written above; it follows from the race that the event's
    // key names.
    EXPECT_EQ(Int(INT_RACEDAY_EVENT_TYPE, 2), static_cast<int>(grip->GetRaceType()));
    EXPECT_EQ(Int(INT_RACEDAY_EVENT_TYPE, 4), static_cast<int>(drag->GetRaceType()));
    EXPECT_EQ(Int(INT_RACEDAY_EVENT_TYPE, 5), -1) << "no race";
    // The increment by -20 left the count at 0. Events can thus be filled in beyond the count,
    // which has to be set separately.
    EXPECT_EQ(r.GetEventCount(), 0u) << "setting events leaves the count";

    // The save name: plain text, 30 characters at most.
    EXPECT_TRUE(
        gTheDALManager.SetString(STRING_RACEDAY_SAVE_NAME, "abcdefghijklmnopqrstuvwxyz0123456789", 64));
    // The 36 characters are cut after the thirtieth, which is the 3 of the digits.
    EXPECT_EQ(std::string(r.GetSaveName()), "abcdefghijklmnopqrstuvwxyz0123");
    // Percent signs have to come back unchanged, which would fail if the name were used as a
    // format string.
    EXPECT_TRUE(gTheDALManager.SetString(STRING_RACEDAY_SAVE_NAME, "100% %s day", 64));
    EXPECT_EQ(std::string(r.GetSaveName()), "100% %s day");

    // What the interface does not serve.
    int out = 0;
    float f = 0.0f;
    char text[40];
    // Event data can be written but not read as one value, while the event type can be read but
    // not written.
    EXPECT_FALSE(gTheDALManager.GetInt(INT_RACEDAY_EVENT_DATA, out));
    EXPECT_FALSE(gTheDALManager.SetInt(INT_RACEDAY_EVENT_TYPE, 1));
    EXPECT_FALSE(gTheDALManager.GetFloat(INT_RACEDAY_LOCATION, f));
    // Decrementing is refused even for the event count; a negative increment, as used above, is
    // the way to lower it.
    EXPECT_FALSE(gTheDALManager.DecrementInt(INT_RACEDAY_NUM_EVENTS, 1));
    EXPECT_FALSE(gTheDALManager.GetString(STRING_RACEDAY_SAVE_NAME, text, sizeof text));
    EXPECT_FALSE(gTheDALManager.SetString(INT_RACEDAY_PRIVATE_RACE, "x", 2));
    // Of the two values tried, only the event count can be incremented; the difficulty has to be
    // set.
    EXPECT_FALSE(gTheDALManager.IncrementInt(INT_RACEDAY_DIFFICULTY, 1));
}

TEST_F(RaceDays, ANewRaceDayStartsOnTheFirstTrackWithGripRaces) {
    // Sets up the race day in the profile's current configuration; the second argument is the play
    // mode it should carry.
    DefaultRaceDay fresh(0, PLAY_MODE_MULTIPLAYER);
    gTheDALManager.HandleCommand(&fresh, -1);
    const GHubRecord &r = mProfile->currentRaceDayConfig;
    // The lowest track key, and on it the lowest race key of its first grip type.
    const uint32_t track = std::min(K("track_a"), K("track_b"));
    EXPECT_EQ(r.GetTrack(), track);
    EXPECT_EQ(r.GetDifficulty(), 1u);
    EXPECT_EQ(r.GetRepairMarkerCount(), 3u);
    EXPECT_EQ(r.GetPlayMode(), PLAY_MODE_MULTIPLAYER);
    // Which track has the lower key depends on the hashes, so the races to choose from are picked
    // at run time.
    const std::vector<const char *> onTrack = track == K("track_a")
                                                  ? std::vector<const char *>{"grip_a", "drag_a", "grip_a2"}
                                                  : std::vector<const char *>{"grip_b"};
    // Works out the expected race independently of the command: the lowest race type wins, and
    // among races of that type the lowest key. wantType starts at 1000 so that the first race in
    // range is taken whatever its key, and types outside circuit to drag heads-up are passed over.
    uint32_t want = 0;
    int wantType = 1000;
    for (const char *name : onTrack) {
        const int type = mRaces->Race(name)->GetRaceType();
        if (type < GRace::kRaceType_Circuit_HeadsUp || type > GRace::kRaceType_Drag_HeadsUp)
            continue;
        if (type < wantType || (type == wantType && K(name) < want))
            want = K(name), wantType = type;
    }
    // 0 means that no race on the track qualified, and the checks below would then compare against
    // nothing.
    ASSERT_NE(want, 0u);
    // The same race fills all eight events, not just those within the event count.
    for (int i = 0; i < GHubRecord::kMaxEvents; ++i)
        EXPECT_EQ(r.mEvents[i].Key, want) << i;
    const GRaceParameters *race = GRaceDatabase::mObj->GetRaceFromKey(want);
    // A looping race starts at 2 laps; one that does not loop keeps its own number.
    EXPECT_EQ(r.mEvents[0].Laps, race->GetIsLoopingRace() ? 2u : static_cast<uint32_t>(race->GetNumLaps()));

    // Removing an event shifts the later ones down.
    mProfile->currentRaceDayConfig = Good("x");
    // Good() holds grip_a, drag_a and grip_a2. Taking out event 0 leaves two events with drag_a in
    // front. r refers to the same record, so it sees the assignment as well as the removal.
    RemoveEventFromList remove(0, 0);
    gTheDALManager.HandleCommand(&remove, -1);
    EXPECT_EQ(r.GetEventCount(), 2u);
    EXPECT_EQ(r.mEvents[0].Key, K("drag_a"));
    // Valid events are 0 to 7, so 8 is one past the end and the command must change nothing.
    RemoveEventFromList outside(0, 8);
    gTheDALManager.HandleCommand(&outside, -1);
    EXPECT_EQ(r.GetEventCount(), 2u) << "no event 8";
}

TEST_F(RaceDays, SlotsAreFoundNamedLoadedAndCleared) {
    // With a total of 4 the next save would be number 5, and slot 0 already bears that name. Slots
    // 2 and 3 share a GUID, and slot 1 holds a record that is not saved. The checks further down
    // rely on each of these.
    mProfile->SetNumRaceDaySavesTotal(4);
    Put(0, Good(Word(5).c_str(), "guid-zero"));
    Put(2, Good("Second", "guid-two"));
    Put(3, Good("Third", "guid-two"));
    Put(1, Good("not saved"), false);

    // Room for two results although three slots are saved: the search has to stop at the given
    // size and report 2. The array starts with 9s, which are no slot numbers, so an entry left
    // unwritten is noticed.
    uint32_t two[2] = {9, 9};
    FindAllSavedSlots some(two, 2);
    gTheDALManager.HandleCommand(&some, -1);
    EXPECT_EQ(some.mNumSavedSlots, 2u);
    EXPECT_EQ(two[0], 0u);
    EXPECT_EQ(two[1], 2u);
    uint32_t five[5] = {};
    FindAllSavedSlots all(five, 5);
    gTheDALManager.HandleCommand(&all, -1);
    EXPECT_EQ(all.mNumSavedSlots, 3u);
    FindEmptyRaceDay empty;
    gTheDALManager.HandleCommand(&empty, -1);
    // Slot 1 holds a record, but without the saved flag it counts as empty.
    EXPECT_EQ(empty.mEmptySlotIndex, 1);
    FindFirstSavedRaceDay first;
    gTheDALManager.HandleCommand(&first, -1);
    EXPECT_EQ(first.mFirstSavedSlotIndex, 0);
    // The comparison ignores case, so "SECOND" finds "Second". A name in a slot that is not saved
    // does not count as taken.
    EXPECT_TRUE(ExistsRaceDayWithName("SECOND"));
    EXPECT_FALSE(ExistsRaceDayWithName("not saved"));

    // The share screen lists the saved slots by number and name.
    FETreeDataList rows;
    GetRaceDaySavesOptionsForShareScreen share(&rows);
    gTheDALManager.HandleCommand(&share, -1);
    std::vector<std::pair<int, std::string>> listed;
    // Walked as list nodes: the list's end is no row.
    for (const bNode *b = rows.bList::GetHead(); b != rows.EndOfList(); b = b->GetNext()) {
        const auto *n = static_cast<const FETreeDataNode *>(b);
        // The labels are copied into strings, since the nodes that carry them are deleted below. A
        // null label becomes an empty string.
        listed.emplace_back(n->mId, n->mpLabel ? n->mpLabel : "");
    }
    EXPECT_EQ(listed, (std::vector<std::pair<int, std::string>>{{0, Word(5)}, {2, "Second"}, {3, "Third"}}));
    // The list's nodes are released before the list goes out of scope.
    rows.DeleteAllElements();

    // Saving slot 1 skips the number a saved slot already has.
    SaveActiveRaceDay save(1);
    gTheDALManager.HandleCommand(&save, -1);
    EXPECT_TRUE(Slot(1).GetSaved());
    EXPECT_EQ(std::string(Slot(1).GetSaveName()), Word(6));
    EXPECT_EQ(mProfile->GetNumRaceDaySavesTotal(), 6);
    EXPECT_EQ(Slot(1).GetEventCount(), 3u) << "the rest of the record stays";
    GetSharedRaceDaySaveName name(2);
    gTheDALManager.HandleCommand(&name, -1);
    EXPECT_EQ(std::string(name.mSaveName), "Second");
    // Slots 0 to 3 are now saved, which leaves 4 as the first empty one.
    FindEmptyRaceDay none;
    gTheDALManager.HandleCommand(&none, -1);
    EXPECT_EQ(none.mEmptySlotIndex, 4);

    // Loading slot 2 makes it the race day being played.
    LoadRaceDay load(2);
    gTheDALManager.HandleCommand(&load, -1);
    EXPECT_EQ(std::string(Slot(-1).GetSaveName()), "Second");
    EXPECT_EQ(Slot(-1).GetTrack(), K("track_a"));
    // Slots end at 4. Asking for 5 must leave the race day being played as it was.
    LoadRaceDay nowhere(5);
    gTheDALManager.HandleCommand(&nowhere, -1);
    EXPECT_EQ(std::string(Slot(-1).GetSaveName()), "Second") << "slot 5 is no slot";

    // The first saved slot with the GUID, by GUID or by a slot's hub key.
    struct Ask {
        uint32_t key;
        const char *guid;
        bool exists;
        int slot;
    } asks[] = {
        {0, "guid-two", true, 2},
        {0, "guid-none", false, 0},
        {0, "", false, 0},
        {mGame->GetCustomHubKeyFromIndex(3), nullptr, true, 2},
        {mGame->GetCustomHubKeyFromIndex(-1), nullptr, true, 2},
        {K("career_day"), "guid-two", false, 0}, // not a slot: no GUID search either
    };
    for (const Ask &a : asks) {
        DoesUserHaveCustomHub has(a.key, a.guid);
        gTheDALManager.HandleCommand(&has, -1);
        EXPECT_EQ(has.ExistsLocal, a.exists) << a.key << " " << (a.guid ? a.guid : "");
        // A search without a result has to give key 0, not the key of some slot.
        EXPECT_EQ(has.LocalKey, a.exists ? mGame->GetCustomHubKeyFromIndex(a.slot) : 0u);
    }

    // Cancelling empties the slot; deleting also takes its races.
    CancelSaveForActiveRaceDay cancel(3);
    // Slot 3 was saved with three events, so both the flag and the events have to go.
    gTheDALManager.HandleCommand(&cancel, -1);
    EXPECT_FALSE(Slot(3).GetSaved());
    EXPECT_EQ(Slot(3).GetEventCount(), 0u);
    DeleteRaceDay del(2);
    gTheDALManager.HandleCommand(&del, -1);
    EXPECT_FALSE(Slot(2).GetSaved());
    // The hub is asked as well as the record, because the races it built from the record have to
    // be gone too.
    EXPECT_EQ(SlotHub(2)->GetNumEvents(true), 0u);
    // Slots 2 and 3 are gone, which leaves slot 0 and slot 1, saved earlier in this test.
    FindAllSavedSlots after(five, 5);
    gTheDALManager.HandleCommand(&after, -1);
    EXPECT_EQ(after.mNumSavedSlots, 2u);
    EXPECT_EQ(five[0], 0u);
    EXPECT_EQ(five[1], 1u);
}

TEST_F(RaceDays, DeletingACustomMapHubDeletesItsRaceDay) {
    // Two slots are marked saved, with the rest of their records unchanged, so that deleting one
    // can be told apart from deleting both.
    for (int slot : {0, 1}) {
        GHubRecord record = Slot(slot);
        record.SetSaved(true);
        mGame->GetCustomHubFromIndex(slot)->LoadCustomizationData(record);
    }
    FEMapHubData data;
    // The hub key is the link between the map hub and its slot.
    data.mHubKey = mGame->GetCustomHubKeyFromIndex(1);
    FEMapHub mapHub(nullptr, kHub_Custom | kHub_PlayModeSolo, data);
    DALHubCommands::DeleteCustomMapHub del;
    // The command holds a pointer to the map hub and changes its state, so the hub has to live
    // until the command has run.
    del.mCustomHub = &mapHub;
    gTheDALManager.HandleCommand(&del, -1);
    EXPECT_FALSE(Slot(1).GetSaved());
    EXPECT_TRUE(Slot(0).GetSaved()) << "only the map hub's slot";
    // The hub stays a custom one, but its solo play mode flag gives way to preview only.
    EXPECT_EQ(mapHub.mHubState, kHub_Custom | kHub_PreviewOnly);
}

TEST_F(RaceDays, AChallengeRaceDayTakesPlayerZerosCars) {
    using namespace FE::Career;
    FECareer &career = *FECareer::sInstance;
    FEPlayerCarDB &stable = mProfile->GetCarStable();
    // A car of the test's own in the stable's last record.
    FECarRecord *car = stable.GetCarByIndex(FEPlayerCarDB::kNumCars - 1);
    // Nothing shared has been changed yet, so stopping here leaves nothing to restore. The checks
    // after this point are EXPECTs, which let the test reach the restoring lines at the end.
    ASSERT_NE(car, nullptr);
    const FECarRecord before = *car;
    // The handle and the preset key differ on purpose: the hub cars name the car by its handle,
    // while the race day must end up with its preset key.
    car->Handle = 0x7E57;
    car->PresetKey = 0xCAFE;
    const HubCarInfoStruct kept = career.mHubCarInfoStruct[HUBTYPE_NONCAREER];
    // Each entry holds one handle per player, and index 0 is player 0. Clearing them leaves no
    // other car for the race day to pick up.
    for (auto &slot : career.mHubCarInfoStruct[HUBTYPE_NONCAREER].mCarHandle)
        slot[0] = FECareer::kNoCar;
    career.mHubCarInfoStruct[HUBTYPE_NONCAREER].mCarHandle[INT_DRIFT_CAR][0] = car->Handle;
    career.mHubCarInfoStruct[HUBTYPE_NONCAREER].mCarHandle[INT_BACKUP_CAR][0] = car->Handle;
    // Pairs the stored backup car type with the car mode the race day should get: 3 gives speed
    // and 4 gives grip. Type 0 gives grip as well.
    struct Case {
        uint8_t type;
        eCarMode mode;
    } cases[] = {{3, CARMODE_SPEED}, {4, CARMODE_GRIP}, {0, CARMODE_GRIP}};
    for (const Case &c : cases) {
        career.mHubCarInfoStruct[HUBTYPE_NONCAREER].mBackupCarType[0] = c.type;
        // The slot is filled again for each case, so cars and modes from the case before cannot
        // satisfy the checks.
        Put(4, Good("cars"));
        AddCarsToCustomChallengeRaceDay add(4);
        gTheDALManager.HandleCommand(&add, -1);
        const GHubRecord r = Slot(4);
        // The drift and backup entries hold the handle 0x7E57, and the race day shows that car's
        // preset key, 0xCAFE.
        EXPECT_EQ(r.GetCarForMode(CARMODE_DRIFT), 0xCAFEu);
        EXPECT_EQ(r.GetCarForMode(CARMODE_BACKUP), 0xCAFEu);
        EXPECT_EQ(r.GetCarForMode(CARMODE_GRIP), 0u) << "no grip car";
        EXPECT_EQ(r.GetBackupCarMode(), c.mode) << int(c.type);
        EXPECT_TRUE(r.GetSaved());
    }
    // The career and the stable are shared with other tests. Of the car, only the handle and the
    // preset key were changed, so only these two are put back.
    career.mHubCarInfoStruct[HUBTYPE_NONCAREER] = kept;
    car->Handle = before.Handle;
    car->PresetKey = before.PresetKey;
}

// Writes the career file, empties the slots and loads the file again. It then repeats this with
// one record that fails the checks, to show that a bad slot does not take the others with it.
TEST_F(RaceDays, SavedSlotsComeBackFromTheCareerFile) {
    using namespace Qiv::Memcard;
    // The total is saved with the slots; 7 is neither the default nor the number of slots in use.
    mProfile->SetNumRaceDaySavesTotal(7);
    Put(1, Good("One", "g1"));
    Put(3, Good("Three", "g3"));
    Put(2, Good("unsaved"), false);
    MemcardCareer file;
    // The 16 extra bytes leave room to move the body up to a 16-byte boundary.
    std::unique_ptr<char[]> body(new char[MemcardCareer::kSaveSize + 16]);
    // An address ending in 5 modulo 16 moves up by (16 - 5) % 16 = 11. One that is already aligned
    // gives 16 % 16 = 0 and stays; the outer modulo is there for that case.
    char *bytes = body.get() + (16 - reinterpret_cast<uintptr_t>(body.get()) % 16) % 16;
    ASSERT_GT(file.GenerateSavableData(bytes), 0);

    CustomRaceDayMemcard &record = FE::Career::FECareer::sInstance->mCustomRaceDayMemcard;
    // Empties the slots and the save total, so whatever the checks find after the load has come
    // from the file.
    record.Default();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Slot(i).GetSaved()) << "defaulted " << i;
    EXPECT_EQ(mProfile->GetNumRaceDaySavesTotal(), 0);

    file.LoadSavableData(bytes, 0);
    EXPECT_EQ(mProfile->GetNumRaceDaySavesTotal(), 7);
    for (int i : {1, 3}) {
        // The expected record is built afresh by Good() with the same name and GUID, and each
        // field is then compared by itself.
        const GHubRecord want = Good(i == 1 ? "One" : "Three", i == 1 ? "g1" : "g3"), got = Slot(i);
        EXPECT_TRUE(got.GetSaved()) << i;
        EXPECT_EQ(std::string(got.GetSaveName()), want.GetSaveName());
        EXPECT_EQ(std::string(got.GetGUID()), want.GetGUID());
        EXPECT_EQ(got.GetTrack(), want.GetTrack());
        EXPECT_EQ(got.GetDifficulty(), want.GetDifficulty());
        EXPECT_EQ(got.GetRepairMarkerCount(), want.GetRepairMarkerCount());
        EXPECT_EQ(got.GetPlayMode(), want.GetPlayMode());
        EXPECT_EQ(got.GetBackupCarMode(), want.GetBackupCarMode());
        EXPECT_EQ(got.GetIsShared(), want.GetIsShared());
        EXPECT_EQ(got.GetIsChallengeCustomHub(), want.GetIsChallengeCustomHub());
        // The loop reads three events, so a wrong count stops the test before it compares unused
        // ones.
        ASSERT_EQ(got.GetEventCount(), 3u);
        for (int e = 0; e < 3; ++e) {
            EXPECT_EQ(got.mEvents[e].Key, want.mEvents[e].Key) << e;
            EXPECT_EQ(got.mEvents[e].Laps, want.mEvents[e].Laps) << e;
            EXPECT_EQ(got.mEvents[e].Heats, want.mEvents[e].Heats) << e;
        }
    }
    // Slot 2 held a record when the file was written, but without the saved flag.
    EXPECT_FALSE(Slot(2).GetSaved()) << "an unsaved slot is not written";
    EXPECT_FALSE(Slot(0).GetSaved());

    // A stored record that fails the checks (here: its track has no race) comes back empty.
    GHubRecord bad = Good("Bad");
    bad.SetTrack(K("lay_a"));
    // Put marks the record as saved, so it is written like any other; the check that turns it away
    // happens on loading.
    Put(0, bad);
    ASSERT_GT(file.GenerateSavableData(bytes), 0);
    file.LoadSavableData(bytes, 0);
    EXPECT_FALSE(Slot(0).GetSaved());
    // Track 0 shows that the whole record was emptied and that it did not just lose its saved
    // flag.
    EXPECT_EQ(Slot(0).GetTrack(), 0u);
    EXPECT_TRUE(Slot(1).GetSaved()) << "the others still load";
    // The record belongs to the shared career, so the slots are emptied once more for the tests
    // that follow.
    record.Default();
}

// The editor's view of a slot, its catalogue of races and the race day it makes.
class RaceDayEditor : public RaceDays {
protected:
    const char *Data() const override { return CustomHubTest::kEditorDays; }

    // What a row shows of a race: its key, icon, preview and names.
    static void ExpectDescribes(const FERaceDayEventData &row, const char *name) {
        // The expected values are worked out from the race itself, so the same check serves rows
        // of the catalogue and rows of a saved slot.
        const GRaceParameters *race = GRaceDatabase::mObj->GetRaceFromKey(K(name));
        // In a helper, ASSERT leaves only the helper. The calling test goes on with the failure
        // recorded.
        ASSERT_NE(race, nullptr) << name;
        // The icon and the name are asked for by the event's hash, while the row itself carries
        // the race's key.
        const int hash = static_cast<int>(race->GetEventHash());
        EXPECT_EQ(row.mData, static_cast<int>(K(name)));
        EXPECT_NE(row.mEventMode, 0u) << name;
        EXPECT_EQ(row.mEventMode, static_cast<uint32_t>(Int(INT_EVENT_MODE_ICON, hash))) << name;
        EXPECT_EQ(row.mPreviewHash, FE::String::HashString("PREVIEW_%u", race->GetTrackLayout())) << name;
        // The layout's tag is padded to three digits: tag 7 gives the hash of "TRACK_CONFIG_007".
        EXPECT_EQ(row.mDisplayStringHash,
                  FE::String::HashString("TRACK_CONFIG_%03d", GRaceDatabase::mObj->GetLocTagForTrackLayout(
                                                                  race->GetTrackLayout())))
            << name;
        EXPECT_EQ(row.mAltDisplayStringHash, static_cast<uint32_t>(Int(INT_EVENT_NAME_HASH, hash))) << name;
    }
    // What the catalogue should offer for a race. Mode 0 is a fixed count, 1 a choice of laps and
    // 2 heats; choices is how many counts can be picked and current the one picked at first.
    struct Count {
        const char *race;
        uint8_t mode, choices, current;
    };
    // Reduces an option list to pairs of value and label, so that one comparison covers the
    // contents, the order and the length.
    static std::vector<std::pair<int, int>> Options(const FERaceDayManageListOptionInfo &list) {
        std::vector<std::pair<int, int>> out;
        for (const FERaceDayManageListOptionData &o : list.mOptionData)
            out.emplace_back(o.mData, static_cast<int>(o.mDisplayData));
        return out;
    }
    // The expected label hash of a numbered option: 3 with "RACE_DAY_DIFFICULTY_%d" hashes
    // "RACE_DAY_DIFFICULTY_3". It is cast to int because Options() returns its labels that way.
    static int Hashed(const char *format, int n) {
        return static_cast<int>(FE::String::HashString(format, n));
    }
    // The empty view of slot 0 with the caller's play mode.
    FERaceDayManageScreenOptions EmptyView(uint8_t playMode) {
        FERaceDayManageScreenOptions slot;
        // The play mode is set before the command runs, since the choice of repair markers depends
        // on it.
        slot.mPlayMode = playMode;
        GetRaceDaySlotOptionsForIndex view(0, &slot);
        gTheDALManager.HandleCommand(&view, -1);
        return slot;
    }
    // Runs the catalogue command for the location, difficulty and play mode currently chosen in
    // the slot view, and returns the four pages of races.
    FERaceDayEventManageModeScreenOptions Catalogue(const FERaceDayManageScreenOptions &slot) {
        FERaceDayEventManageModeScreenOptions races;
        GetRaceDayAvailableRaces get(&slot, &races);
        gTheDALManager.HandleCommand(&get, -1);
        return races;
    }
    static const FERaceDayEventData *Find(const FERaceDayEventManageModeScreenOptions &races,
                                          const char *name) {
        // Searches the pages, their types and the rows for the race's key. The pointer leads into
        // the caller's catalogue, so it is good only until that is refilled or destroyed; null
        // means the race is not offered.
        for (const FERaceDayEventManageModeData &page : races.mModeData)
            for (const FERaceDayEventManageEventTypes &type : page.mTypesData)
                for (const FERaceDayEventData &row : type.mEvents)
                    if (row.mData == static_cast<int>(K(name)))
                        return &row;
        return nullptr;
    }
};

TEST_F(RaceDayEditor, AnEmptySlotOffersTheChoicesOfANewRaceDay) {
    // track_e has a location name and track_f has none, which shows as label 0 in the expected
    // list.
    const int location = Int(INT_LOC_TRACK_LOCATION_MC, static_cast<int>(K("track_e")));
    ASSERT_NE(location, 0) << "the track's location has a name";
    FERaceDayManageScreenOptions slot = EmptyView(PLAY_MODE_SOLO);
    EXPECT_FALSE(slot.mIsFilled);
    EXPECT_FALSE(slot.mIsShared);
    // The tracks of the offered races, ascending.
    std::vector<std::pair<int, int>> tracks{{static_cast<int>(K("track_e")), location},
                                            {static_cast<int>(K("track_f")), 0}};
    // The keys are stored as ints but ordered as unsigned numbers. 0x80000001 is negative as an
    // int and would otherwise sort ahead of 0x10 instead of after it.
    std::sort(tracks.begin(), tracks.end(),
              [](auto a, auto b) { return static_cast<uint32_t>(a.first) < static_cast<uint32_t>(b.first); });
    EXPECT_EQ(Options(slot.mScreenOptions[SETTINGS_OPTION_LOCATION]), tracks);
    EXPECT_EQ(Options(slot.mScreenOptions[SETTINGS_OPTION_CHALLENGE_HUB]),
              (std::vector<std::pair<int, int>>{{0, static_cast<int>(RaceDayKeys::kLabelNo)},
                                                {1, static_cast<int>(RaceDayKeys::kLabelYes)}}));
    std::vector<std::pair<int, int>> difficulties, markers;
    // Difficulties start at 1 and repair markers at 0, so option 2 means difficulty 3 but two
    // markers. Tests that pick options by index depend on this.
    for (int d = 1; d <= 4; ++d)
        difficulties.emplace_back(d, Hashed("RACE_DAY_DIFFICULTY_%d", d));
    for (int n = 0; n <= 5; ++n)
        markers.emplace_back(n, Hashed("RACE_DAY_REPAIR_MARKERS_%d", n));
    EXPECT_EQ(Options(slot.mScreenOptions[SETTINGS_OPTION_DIFFICULTY]), difficulties);
    EXPECT_EQ(Options(slot.mScreenOptions[SETTINGS_OPTION_REPAIR_MARKERS]), markers);
    for (const FERaceDayManageListOptionInfo &list : slot.mScreenOptions) {
        // The stored count has to agree with the vector, because the two are separate fields.
        EXPECT_EQ(list.mNumOptions, list.mOptionData.size());
        EXPECT_EQ(list.mCurrOption, 0u);
    }

    // A multiplayer race day has one repair-marker choice: none.
    slot = EmptyView(PLAY_MODE_MULTIPLAYER);
    EXPECT_EQ(
        Options(slot.mScreenOptions[SETTINGS_OPTION_REPAIR_MARKERS]),
        (std::vector<std::pair<int, int>>{{0, static_cast<int>(RaceDayKeys::kMultiplayerRepairMarkers)}}));
    EXPECT_EQ(slot.mScreenOptions[SETTINGS_OPTION_REPAIR_MARKERS].mNumOptions, 1u);

    // A view filled before is emptied first; no slot past 4 is saved.
    slot.mCurrSetting = 3;
    slot.mScreenOptions[SETTINGS_OPTION_DIFFICULTY].mCurrOption = 2;
    slot.mPlayMode = PLAY_MODE_SOLO;
    GetRaceDaySlotOptionsForIndex outside(7, &slot);
    gTheDALManager.HandleCommand(&outside, -1);
    EXPECT_EQ(slot.mCurrSetting, 0);
    EXPECT_EQ(slot.mScreenOptions[SETTINGS_OPTION_DIFFICULTY].mCurrOption, 0u);
    EXPECT_EQ(Options(slot.mScreenOptions[SETTINGS_OPTION_DIFFICULTY]), difficulties);
    // Six choices, 0 to 5, have replaced the single one left by the multiplayer view.
    EXPECT_EQ(slot.mScreenOptions[SETTINGS_OPTION_REPAIR_MARKERS].mNumOptions, 6u);
}

TEST_F(RaceDayEditor, TheCatalogueFollowsTheLocationDifficultyAndPlayMode) {
    // The checks further down rest on these two types, so test data that changed would stop the
    // test here.
    ASSERT_EQ(mRaces->Race("class_e")->GetRaceType(), GRace::kRaceType_Circuit_Class);
    ASSERT_EQ(mRaces->Race("wheelie_e")->GetRaceType(), GRace::kRaceType_Drag_Wheelie_HeadsUp);
    FERaceDayManageScreenOptions slot = EmptyView(PLAY_MODE_SOLO);
    FERaceDayManageListOptionInfo &location = slot.mScreenOptions[SETTINGS_OPTION_LOCATION];
    // The position of track_e depends on the key order, so it is searched for. location refers
    // into the slot, which makes this the location the catalogue uses.
    for (uint32_t i = 0; i < location.mOptionData.size(); ++i)
        if (location.mOptionData[i].mData == static_cast<int>(K("track_e")))
            location.mCurrOption = i;
    slot.mScreenOptions[SETTINGS_OPTION_DIFFICULTY].mCurrOption = 2; // difficulty 3

    // The pages' race types, ascending, each named; and how each race counts.
    auto types = [](const FERaceDayEventManageModeData &page) {
        std::vector<uint32_t> names;
        for (const FERaceDayEventManageEventTypes &t : page.mTypesData) {
            names.push_back(t.mEventTypeName);
            EXPECT_EQ(t.mNumEvents, t.mEvents.size());
        }
        return names;
    };
    auto name = [](GRace::Type t) { return static_cast<uint32_t>(Int(INT_EVENT_TYPE_NAME_LANG_HASH, t)); };
    FERaceDayEventManageModeScreenOptions races = Catalogue(slot);
    // The pages are split by kind of race: 0 holds circuits, 1 speed challenges, 2 drag races and
    // 3 drift. Page 0 and page 2 have two types here, which also shows the order within a page.
    EXPECT_EQ(types(races.mModeData[0]), (std::vector<uint32_t>{name(GRace::kRaceType_Circuit_HeadsUp),
                                                                name(GRace::kRaceType_Circuit_Class)}));
    EXPECT_EQ(types(races.mModeData[1]),
              (std::vector<uint32_t>{name(GRace::kRaceType_SpeedChallenge_HeadsUp)}));
    EXPECT_EQ(types(races.mModeData[2]),
              (std::vector<uint32_t>{name(GRace::kRaceType_Drag_HeadsUp),
                                     name(GRace::kRaceType_Drag_Wheelie_HeadsUp)}));
    EXPECT_EQ(types(races.mModeData[3]), (std::vector<uint32_t>{name(GRace::kRaceType_Drift_Solo_HeadsUp)}));
    for (const FERaceDayEventManageModeData &page : races.mModeData) {
        EXPECT_EQ(page.mNumTypes, page.mTypesData.size());
        for (const FERaceDayEventManageEventTypes &t : page.mTypesData)
            EXPECT_NE(t.mEventTypeName, 0u);
    }
    ASSERT_EQ(races.mModeData[0].mTypesData[0].mNumEvents, 2u) << "a circuit of each layout";
    // circ_f would fit the page's type, but it belongs to track_f and the chosen location is
    // track_e.
    EXPECT_EQ(Find(races, "circ_f"), nullptr) << "another track's race";
    const Count counts[] = {
        {"circ_e", 1, 5, 3},  // looping: laps, five choices, the race's own
        {"circ_e2", 0, 1, 1}, // not looping: fixed
        {"class_e", 0, 1, 1}, //
        {"speed_e", 0, 1, 1}, // looping, but a speed challenge: fixed
        {"drag_e", 2, 1, 3},  // three heats
        {"wheelie_e", 0, 1, 1}, {"drift_e", 1, 5, 4},
    };
    for (const Count &c : counts) {
        const FERaceDayEventData *row = Find(races, c.race);
        ASSERT_NE(row, nullptr) << c.race;
        ExpectDescribes(*row, c.race);
        EXPECT_EQ(row->mLapsHeatMode, c.mode) << c.race;
        EXPECT_EQ(row->mNumLapsOrHeats, c.choices) << c.race;
        EXPECT_EQ(row->mCurrNumLapsOrHeats, c.current) << c.race;
    }

    // Difficulty 1 and 2 offer no wheelie races; a split-screen or
    // multiplayer day no class circuit. Each run fills the pages afresh.
    struct Case {
        uint32_t difficultyOption;
        uint8_t playMode;
        bool wheelie, classCircuit;
    } cases[] = {{0, PLAY_MODE_SOLO, false, true},
                 {1, PLAY_MODE_SOLO, false, true},
                 {3, PLAY_MODE_SOLO, true, true},
                 {2, PLAY_MODE_SPLIT, true, false},
                 {0, PLAY_MODE_MULTIPLAYER, false, false}};
    for (const Case &c : cases) {
        slot.mScreenOptions[SETTINGS_OPTION_DIFFICULTY].mCurrOption = c.difficultyOption;
        slot.mPlayMode = c.playMode;
        // The command writes into the catalogue of the run before, which shows whether old
        // contents are replaced.
        GetRaceDayAvailableRaces again(&slot, &races);
        gTheDALManager.HandleCommand(&again, -1);
        EXPECT_EQ(Find(races, "wheelie_e") != nullptr, c.wheelie)
            << c.difficultyOption << " " << int(c.playMode);
        EXPECT_EQ(Find(races, "class_e") != nullptr, c.classCircuit)
            << c.difficultyOption << " " << int(c.playMode);
        EXPECT_EQ(races.mModeData[2].mNumTypes, c.wheelie ? 2u : 1u);
        // Rows appended to the old page would make the vector longer than the count. Drag heads-up
        // is offered in each case, so wheelie races raise the number of types from 1 to 2.
        EXPECT_EQ(races.mModeData[2].mTypesData.size(), races.mModeData[2].mNumTypes);
    }

    // Without a current location nothing is touched.
    location.mCurrOption = static_cast<uint32_t>(location.mOptionData.size());
    FERaceDayEventManageModeScreenOptions untouched;
    // 77 is a marker. It survives only if the command returns before it clears or fills the pages.
    untouched.mModeData[1].mNumTypes = 77;
    GetRaceDayAvailableRaces none(&slot, &untouched);
    gTheDALManager.HandleCommand(&none, -1);
    EXPECT_EQ(untouched.mModeData[1].mNumTypes, 77u);
    EXPECT_TRUE(untouched.mModeData[0].mTypesData.empty());
}

// Follows one race day through the editor: choices and rows become a record in slot 3, the slot is
// saved, and the view of the saved slot is compared with what went in.
TEST_F(RaceDayEditor, TheEditorsChoicesBecomeTheSlotsRaceDayAndShowAsSaved) {
    FERaceDayManageScreenOptions slot = EmptyView(PLAY_MODE_SPLIT);
    FERaceDayManageListOptionInfo &location = slot.mScreenOptions[SETTINGS_OPTION_LOCATION];
    for (uint32_t i = 0; i < location.mOptionData.size(); ++i)
        if (location.mOptionData[i].mData == static_cast<int>(K("track_e")))
            location.mCurrOption = i;
    // These are option indices, as in the tests above: 1 is yes for the challenge.
    slot.mScreenOptions[SETTINGS_OPTION_CHALLENGE_HUB].mCurrOption = 1;
    slot.mScreenOptions[SETTINGS_OPTION_DIFFICULTY].mCurrOption = 3;     // 4
    slot.mScreenOptions[SETTINGS_OPTION_REPAIR_MARKERS].mCurrOption = 2; // 2
    const FERaceDayEventManageModeScreenOptions races = Catalogue(slot);
    // Rows as the editor commits them: circ_e at 4 laps, drag_e, circ_e2, and
    // a race that is gone.
    struct Row {
        const char *race;
        uint8_t count;
        uint32_t laps, heats;
        uint8_t mode, shown;
    } rows[] = {{"circ_e", 4, 4, 1, 1, 4},
                {"drag_e", 3, 1, 3, 2, 3},
                {"circ_e2", 1, 1, 1, 0, 1},
                {"no_race", 2, 2, 1, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        // A race that exists is copied from its catalogue row with mode and labels. The missing
        // one has no row, so only its key is filled in.
        if (const FERaceDayEventData *row = Find(races, rows[i].race))
            slot.mEvents[i] = *row;
        else
            slot.mEvents[i].mData = static_cast<int>(K(rows[i].race));
        // Set after the copy, which would otherwise put the catalogue's own count back: 3 for
        // circ_e instead of 4.
        slot.mEvents[i].mCurrNumLapsOrHeats = rows[i].count;
    }
    // Despite its name this is the number of rows in use, so 4 covers rows 0 to 3.
    slot.mLastEvent = 4;
    // A GUID left in the race day being set up must not reach the new one, whose GUID is checked
    // to be empty below.
    mProfile->currentRaceDayConfig.SetGUID("kept");
    CreateActiveRaceDay create(&slot, 3, &races);
    gTheDALManager.HandleCommand(&create, -1);
    EXPECT_EQ(create.mRaceDayHubKey, mGame->GetCustomHubKeyFromIndex(3));
    EXPECT_EQ(static_cast<uint32_t>(Int(DALHub::INT_CURRENT_HUB_FROM_ATTRIB)), create.mRaceDayHubKey)
        << "the new race day is the current hub";
    GHubRecord r = Slot(3);
    EXPECT_EQ(r.GetTrack(), K("track_e"));
    EXPECT_EQ(r.GetDifficulty(), 4u);
    EXPECT_EQ(r.GetRepairMarkerCount(), 2u);
    EXPECT_TRUE(r.GetIsChallengeCustomHub());
    EXPECT_EQ(r.GetPlayMode(), PLAY_MODE_SPLIT);
    EXPECT_EQ(std::string(r.GetGUID()), "");
    // Creating fills the slot without marking it as saved; that takes SaveActiveRaceDay.
    EXPECT_FALSE(r.GetSaved());
    ASSERT_EQ(r.GetEventCount(), 4u) << "the rows are the race day's events";
    for (int i = 0; i < 4; ++i) {
        // The missing race is stored too, with its key and its count of 2 as laps. Only the view
        // of the saved slot passes over it.
        EXPECT_EQ(r.mEvents[i].Key, K(rows[i].race)) << i;
        EXPECT_EQ(r.mEvents[i].Laps, rows[i].laps) << i;
        EXPECT_EQ(r.mEvents[i].Heats, rows[i].heats) << i;
    }

    // Saved, the slot shows its own settings and events.
    SaveActiveRaceDay save(3);
    gTheDALManager.HandleCommand(&save, -1);
    FERaceDayManageScreenOptions view;
    // A marker to show whether the view writes to the row whose race does not exist.
    view.mEvents[3].mData = 0x5EED;
    GetRaceDaySlotOptionsForIndex show(3, &view);
    gTheDALManager.HandleCommand(&show, -1);
    EXPECT_TRUE(view.mIsFilled);
    EXPECT_FALSE(view.mIsShared);
    // Unlike an empty slot, a saved one offers a single option in each list: the value it was
    // saved with.
    EXPECT_EQ(
        Options(view.mScreenOptions[SETTINGS_OPTION_LOCATION]),
        (std::vector<std::pair<int, int>>{{static_cast<int>(K("track_e")),
                                           Int(INT_LOC_TRACK_LOCATION_MC, static_cast<int>(K("track_e")))}}));
    EXPECT_EQ(Options(view.mScreenOptions[SETTINGS_OPTION_CHALLENGE_HUB]),
              (std::vector<std::pair<int, int>>{{1, static_cast<int>(RaceDayKeys::kLabelYes)}}));
    EXPECT_EQ(Options(view.mScreenOptions[SETTINGS_OPTION_DIFFICULTY]),
              (std::vector<std::pair<int, int>>{{4, Hashed("RACE_DAY_DIFFICULTY_%d", 4)}}));
    EXPECT_EQ(Options(view.mScreenOptions[SETTINGS_OPTION_REPAIR_MARKERS]),
              (std::vector<std::pair<int, int>>{{2, Hashed("RACE_DAY_REPAIR_MARKERS_%d", 2)}}));
    for (const FERaceDayManageListOptionInfo &list : view.mScreenOptions)
        EXPECT_EQ(list.mNumOptions, 1u);
    EXPECT_EQ(view.mPlayMode, PLAY_MODE_SPLIT);
    // Four rows are still reported, although the last one has no race to describe.
    EXPECT_EQ(view.mLastEvent, 4);
    EXPECT_EQ(view.mCurrEvent, 0);
    for (int i = 0; i < 3; ++i) {
        ExpectDescribes(view.mEvents[i], rows[i].race);
        EXPECT_EQ(view.mEvents[i].mLapsHeatMode, rows[i].mode) << rows[i].race;
        EXPECT_EQ(view.mEvents[i].mCurrNumLapsOrHeats, rows[i].shown) << rows[i].race;
        // The catalogue offered five lap choices for circ_e. In the saved view the count is fixed,
        // so there is one.
        EXPECT_EQ(view.mEvents[i].mNumLapsOrHeats, 1) << rows[i].race;
    }
    EXPECT_EQ(view.mEvents[3].mData, 0x5EED) << "a race that is gone leaves its row";

    // More rows than a race day holds make eight events; no slot 5.
    slot.mLastEvent = 12;
    CreateActiveRaceDay full(&slot, 2, &races);
    gTheDALManager.HandleCommand(&full, -1);
    // The twelve rows claimed by mLastEvent are cut to the eight events a record can hold.
    EXPECT_EQ(Slot(2).GetEventCount(), 8u);
    CreateActiveRaceDay nowhere(&slot, 5, &races);
    gTheDALManager.HandleCommand(&nowhere, -1);
    // Key 0 reports that no race day was created, because the slots end at 4.
    EXPECT_EQ(nowhere.mRaceDayHubKey, 0u);
}

TEST_F(RaceDayEditor, TheCareerCarIsTheHubCarOfTheCurrentHubsFirstEventsMode) {
    using namespace FE::Career;
    FECareer &career = *FECareer::sInstance;
    // The career's cars are shared with other tests, so they are copied before being overwritten
    // and put back at the end.
    const HubCarInfoStruct kept[NUM_HUBTYPES] = {career.mHubCarInfoStruct[0], career.mHubCarInfoStruct[1]};
    const uint32_t keptCars[2] = {career.CurrentCar[0], career.CurrentCar[1]};
    // Distinct cars in every slot: 0x1000 * hub type + 0x100 * player + slot.
    for (int hub = 0; hub < NUM_HUBTYPES; ++hub)
        for (int p = 0; p < 2; ++p)
            for (int slot = 0; slot < HubCarInfoStruct::kNumSlots; ++slot)
                career.mHubCarInfoStruct[hub].mCarHandle[slot][p] = 0x1000u * hub + 0x100u * p + slot;
    // Each row names the current hub and expects the car of its first event's mode. For speed_day
    // with hub type 1 and player 1 that is 0x1000 + 0x100 + INT_SPEED_CAR, so a wrong type, player
    // or slot gives a different number.
    struct Case {
        const char *hub;
        int hubType, player;
        uint32_t car;
    } cases[] = {
        {"grip_day", 0, 0, 0x0000u + INT_GRIP_CAR},  {"drift_day", 0, 0, 0x0000u + INT_DRIFT_CAR},
        {"drag_day", 1, 0, 0x1000u + INT_DRAG_CAR},  {"speed_day", 1, 1, 0x1100u + INT_SPEED_CAR},
        {"empty_day", 0, 1, 0x0100u + INT_GRIP_CAR}, // no event: the grip car
        {nullptr, 1, 0, 0x1000u + INT_GRIP_CAR},     // no current hub
    };
    for (const Case &c : cases) {
        // Both players start at 0xBAD, a value none of the rows expects, so a car that was not
        // selected is noticed.
        career.CurrentCar[0] = career.CurrentCar[1] = 0xBAD;
        mGame->SetCurrentHub(c.hub ? mGame->GetHub(K(c.hub)) : nullptr);
        FEHubMapCarSelectStateManager::SelectCareerCar(c.hubType, c.player);
        EXPECT_EQ(career.CurrentCar[c.player], c.car) << (c.hub ? c.hub : "none");
        // 1 - player is the other of the two players.
        EXPECT_EQ(career.CurrentCar[1 - c.player], 0xBADu) << "the other player's stays";
    }
    // Hub types and players outside the career's change nothing.
    career.CurrentCar[0] = career.CurrentCar[1] = 0xBAD;
    // Each pair has one index just outside the range 0 to 1, first the hub type and then the
    // player. Used unchecked, these would reach beyond the arrays.
    for (std::pair<int, int> outside : {std::pair{2, 0}, {-1, 0}, {0, 2}, {0, -1}}) {
        FEHubMapCarSelectStateManager::SelectCareerCar(outside.first, outside.second);
        EXPECT_EQ(career.CurrentCar[0], 0xBADu);
        EXPECT_EQ(career.CurrentCar[1], 0xBADu);
    }

    // Resuming a career makes player 0's career hub car of the current hub the career car.
    mGame->SetCurrentHub(mGame->GetHub(K("drag_day")));
    DALCareerCommands::ResumeCareer resume;
    gTheDALManager.HandleCommand(&resume, -1);
    // Hub type 0 and player 0 add nothing to the slot number, which leaves INT_DRAG_CAR itself as
    // the expected car.
    EXPECT_EQ(career.CurrentCar[0], 0x0000u + INT_DRAG_CAR);
    // Resuming concerns player 0 alone, so player 1 keeps the marker from above.
    EXPECT_EQ(career.CurrentCar[1], 0xBADu);

    career.mHubCarInfoStruct[0] = kept[0];
    career.mHubCarInfoStruct[1] = kept[1];
    career.CurrentCar[0] = keptCars[0];
    career.CurrentCar[1] = keptCars[1];
}

} // namespace
