// Icons, milestones and speed traps: headings in sixty-fourths of a turn,
// spawn counts, the order of goals and the speeds of traps.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GIcon.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GMilestone.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bStringHash.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Generated/Messages/MNotifyMilestoneProgress.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/GameplaySupport.hpp"
#include "World/TrackInfo.hpp"
#include "World/TrackPath.hpp"
#include "World/TrackStreamer.hpp"

namespace {

TEST(GIcons, HeadingsAreKeptIn65536thsOfATurn) {
    // The stored value is degrees * 65536 / 360, cut to a whole number and kept in sixteen bits:
    // 359.9 gives 65517.8, stored as 65517, and -90 gives -16384, which wraps to 49152.
    const struct {
        float degrees;
        uint16_t stored;
    } cases[] = {{0.0f, 0}, {90.0f, 16384}, {180.0f, 32768}, {359.9f, 65517}, {-90.0f, 49152}};
    for (const auto &c : cases) {
        GIcon icon(IconKeys::kType_RaceSprint, bVector3(1, 2, 3), c.degrees);
        EXPECT_EQ(icon.mRotation, c.stored) << c.degrees;
        EXPECT_EQ(icon.mSectionID, -1);
        EXPECT_EQ(icon.mCombSectionID, -1);
    }
    // Far outside a turn the heading stays defined: it is held at the converter's end.
    GIcon far(IconKeys::kType_RaceSprint, bVector3(0, 0, 0), 1.0e12f);
    GIcon nan(IconKeys::kType_RaceSprint, bVector3(0, 0, 0), std::numeric_limits<float>::quiet_NaN());
    // The product is capped at INT32_MAX before the division by 360, because converting a float
    // beyond the integer's range is undefined in C++. The result, 5965232, keeps its low sixteen
    // bits, 1456. Not-a-number becomes 0.
    EXPECT_EQ(far.mRotation, static_cast<uint16_t>(INT32_MAX / 360));
    EXPECT_EQ(nan.mRotation, 0);
}

TEST(GIcons, SpawningCountsOnceAndBringsBackAnIconHiddenUntilRespawn) {
    // The counter is static and shared by all icons, so the test compares with its value at the
    // start instead of with 0.
    const int before = GIcon::sNumSpawned;
    auto *icon = new GIcon(IconKeys::kType_SpeedTrapInRace, bVector3(0, 0, 5), 0.0f);
    icon->Show();
    icon->ShowOnMap();
    // This clears the show flag but leaves the map flag; Spawn below restores the first and drops
    // the hide mark.
    icon->HideUntilRespawn();
    EXPECT_FALSE(icon->IsFlagSet(GIcon::kFlag_Show));
    EXPECT_TRUE(icon->IsFlagSet(GIcon::kFlag_ShowOnMap));
    icon->Enable();
    EXPECT_FALSE(icon->IsFlagSet(GIcon::kFlag_Enabled)) << "only a spawned icon is enabled";
    icon->Spawn();
    // The second Spawn must not count again, or a single Unspawn could not bring the counter back.
    icon->Spawn();
    EXPECT_EQ(GIcon::sNumSpawned, before + 1);
    EXPECT_TRUE(icon->IsFlagSet(GIcon::kFlag_Show));
    EXPECT_FALSE(icon->IsFlagSet(GIcon::kFlag_HideUntilRespawn));
    icon->Enable();
    EXPECT_TRUE(icon->IsFlagSet(GIcon::kFlag_Enabled));
    icon->RefreshEffects();
    EXPECT_TRUE(icon->IsFlagSet(GIcon::kFlag_Enabled));
    // A hiding spot above the ground is never moved down.
    GIcon spot(IconKeys::kType_HidingSpot, bVector3(1, 1, 4), 0.0f);
    spot.Spawn();
    EXPECT_FLOAT_EQ(spot.mPosition.z, 4.0f);
    EXPECT_FALSE(spot.IsFlagSet(GIcon::kFlag_OnGround));
    // The spot lives until the end of the test, so it has to be unspawned by hand before the
    // counter is compared. The other icon is deleted while still spawned, which shows that its
    // destructor also takes it off the count.
    spot.Unspawn();
    delete icon;
    EXPECT_EQ(GIcon::sNumSpawned, before);
    EXPECT_EQ(GIcon::kEffectInfo[IconKeys::kType_SpeedTrap].mParticleHash,
              GIcon::kEffectInfo[IconKeys::kType_RaceSpeedtrap].mParticleHash);
    EXPECT_EQ(GIcon::kEffectInfo[IconKeys::kType_Invalid].mParticleHash, 0u);
    // The table is indexed by type, so row i must carry type i. A type added to the enumeration
    // needs its row at the same place.
    for (int i = 0; i < IconKeys::kType_Count; ++i) {
        EXPECT_EQ(GIcon::kEffectInfo[i].mType, i);
        EXPECT_EQ(GIcon::kEffectInfo[i].mModelHash, 0u);
    }
}

TEST(GMilestones, GoalsSortByTypeThenBiggerFirstAndCloseGoalsTie) {
    GMilestone a, b;
    // Type comes first, whatever the goals: type 4 with 99 sorts before type 5 with 1. Within a
    // type the bigger goal is first, and 10.5 against 10.2, less than 1 apart, is a tie.
    const struct {
        uint32_t typeA, typeB;
        float goalA, goalB;
        int sign; // of SortCompare(a, b)
    } cases[] = {{5, 5, 10.5f, 10.2f, 0},
                 {5, 5, 12.0f, 10.0f, -1},
                 {5, 5, 10.0f, 12.0f, 1},
                 {4, 5, 99.0f, 1.0f, -1},
                 {6, 5, 1.0f, 99.0f, 1}};
    for (const auto &c : cases) {
        a.mTypeKey = c.typeA;
        b.mTypeKey = c.typeB;
        a.mRequiredValue = c.goalA;
        b.mRequiredValue = c.goalB;
        const int r = GMilestone::SortCompare(a, b);
        // Only the sign is compared, as a sort comparison may return a number of any size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.goalA << " " << c.goalB;
    }
    // Unlock acts only on a locked milestone. An awarded one must not fall back to available, or
    // its award would be lost.
    a.mState = GMilestone::kState_Awarded;
    a.Unlock();
    EXPECT_EQ(a.mState, GMilestone::kState_Awarded);
    a.mState = GMilestone::kState_Locked;
    a.Unlock();
    EXPECT_EQ(a.mState, GMilestone::kState_Available);
}

TEST(GMilestones, RecordsResetFromTheirCollections) {
    EventTest::Start();
    GameplayTest::GameplayData data("collection gameplay trap\nBinIndex 3\n"
                                    "collection gameplay goal\nBinIndex 2\n");
    // Keys known only by value: written as raw attributes would need the
    // class to know them, so only the fields named in the class are read here.
    GSpeedTrap trap;
    // The flag is set beforehand to show that Init clears what an earlier use left in the record.
    trap.mFlags = GSpeedTrap::kFlag_Completed;
    trap.Init(Attrib::StringToKey("trap"));
    EXPECT_EQ(trap.mFlags, 0);
    EXPECT_EQ(trap.mBinNumber, 3);
    EXPECT_EQ(trap.mSpeedTrapKey, Attrib::StringToKey("trap"));
    // The collection gives no speed, so the required value is 0.
    EXPECT_FLOAT_EQ(trap.mRequiredValue, 0.0f);
    // 200 km/h divided by 3.6 is 55.556 m/s, the unit in which traps keep their speed.
    EXPECT_NEAR(200.0f * IconKeys::kKmhToMps, 55.556f, 1e-3f);
    GMilestone goal;
    goal.Init(Attrib::StringToKey("goal"));
    EXPECT_EQ(goal.mState, GMilestone::kState_Locked);
    EXPECT_EQ(goal.mBinNumber, 2);
    EXPECT_EQ(goal.GetLocalizationTag(), 0);
    // The event queues are shared between tests, so messages still waiting are dropped here.
    EventSys::ClearQueues(-1);
}

} // namespace

namespace {

class GIconTable : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The switch is a global that tests in this fixture change. Its value is kept here and put
        // back in TearDown, also when a test stops early on a failed assertion.
        mSwitch = TWEAK_ShowAllGameplayIcons;
    }
    void TearDown() override {
        TWEAK_ShowAllGameplayIcons = mSwitch;
        EventSys::ClearQueues(-1);
    }
    int mSwitch = 0;
};

TEST_F(GIconTable, FreeingKeepsTheVisibleIconsInFront) {
    GameplayTest::GameplayData data("");
    GManager &m = data.Manager();
    GRaceStatus status;
    status.mPlayMode = GRaceStatus::kPlayMode_Roaming; // event icons shown
    std::vector<GIcon *> icons;
    for (int i = 0; i < 6; ++i) {
        // Icons 0, 2 and 4 are shown, so shown and hidden ones start out mixed. Only icon 5 is
        // made disposable.
        GIcon *icon = m.AllocIcon(IconKeys::kType_RaceSprint, bVector3(float(i), 0, 0), 0.0f, i == 5);
        ASSERT_NE(icon, nullptr);
        if (i % 2 == 0)
            icon->Show();
        icons.push_back(icon);
    }
    m.UpdateTriggerAvailability();
    m.UpdateIconVisibility();
    ASSERT_EQ(m.GetNumVisibleIcons(), 3u);
    // Slot 0 holds a visible icon. Simply moving the last icon into the gap could put a hidden one
    // ahead of the shown ones, so the loop below checks that the first two are shown and the other
    // three are not.
    m.FreeIcon(m.GetIcon(0));
    ASSERT_EQ(m.GetNumIcons(), 5u);
    ASSERT_EQ(m.GetNumVisibleIcons(), 2u);
    for (unsigned int i = 0; i < m.GetNumIcons(); ++i)
        EXPECT_EQ(m.GetIcon(i)->IsFlagSet(GIcon::kFlag_Show), i < m.GetNumVisibleIcons()) << i;
    m.FreeDisposableIcons(IconKeys::kType_RaceSprint);
    EXPECT_EQ(m.GetNumIcons(), 4u) << "the disposable one";
    // A full table refuses more.
    while (m.GetNumIcons() < GManager::kMaxIcons)
        ASSERT_NE(m.AllocIcon(IconKeys::kType_Checkpoint, bVector3(0, 0, 0), 0.0f, false), nullptr);
    // AllocIcon answers null when the table is full, so a caller has to check before using the
    // icon.
    EXPECT_EQ(m.AllocIcon(IconKeys::kType_Checkpoint, bVector3(0, 0, 0), 0.0f, false), nullptr);
    m.FreeAllIcons();
    EXPECT_EQ(m.GetNumIcons(), 0u);
}

TEST_F(GIconTable, KindsFollowTheirSwitchesAndTheDevelopmentSwitchShowsAll) {
    GameplayTest::GameplayData data("");
    GManager &m = data.Manager();
    GRaceStatus status;
    status.mPlayMode = GRaceStatus::kPlayMode_Roaming;
    // One icon of each of five kinds, all with their show flag set, so what hides four of them is
    // the kind and the play mode, not the flag.
    const IconKeys::Type kinds[] = {IconKeys::kType_RaceShootout, IconKeys::kType_Checkpoint,
                                    IconKeys::kType_HighSpeed, IconKeys::kType_GateCarLot,
                                    IconKeys::kType_PursuitBreaker};
    for (IconKeys::Type k : kinds)
        m.AllocIcon(k, bVector3(0, 0, 0), 0.0f, false)->Show();
    m.UpdateTriggerAvailability();
    TWEAK_ShowAllGameplayIcons = 0;
    m.UpdateIconVisibility();
    ASSERT_EQ(m.GetNumVisibleIcons(), 1u) << "only the gate, roaming";
    EXPECT_EQ(m.GetIcon(0)->GetType(), IconKeys::kType_GateCarLot);
    // The change of the switch is followed by another UpdateIconVisibility, which works out the
    // visible icons anew; the icons' own flags are not touched in between.
    TWEAK_ShowAllGameplayIcons = 1;
    m.UpdateIconVisibility();
    EXPECT_EQ(m.GetNumVisibleIcons(), 5u);
    TWEAK_ShowAllGameplayIcons = 0;
    // All icons are hidden first, so a show flag found afterwards can only come from
    // RestorePursuitBreakerIcons.
    for (unsigned int i = 0; i < m.GetNumIcons(); ++i)
        m.GetIcon(i)->Hide();
    m.RestorePursuitBreakerIcons(-1);
    for (unsigned int i = 0; i < m.GetNumIcons(); ++i)
        EXPECT_EQ(m.GetIcon(i)->IsFlagSet(GIcon::kFlag_Show),
                  m.GetIcon(i)->GetType() == IconKeys::kType_PursuitBreaker);
    // The map's car icons grow to full size once and stay.
    for (int i = 0; i < 30; ++i)
        m.UpdateCarIcons(0.1f);
    // Thirty steps of 0.1 add up to 3, and the scale is still held at 1.
    EXPECT_FLOAT_EQ(m.mCarIconScale, 1.0f);
}

TEST_F(GIconTable, GateTriggersOwnTheirIcons) {
    // The parent carries Template 1 and its child Template 0. Only the child becomes a trigger
    // with an icon, which is why one icon is expected in all.
    GameplayTest::GameplayData data(
        "collection gameplay time_bonus_checkpoint parent trigger\nTemplate 1\n"
        "collection gameplay bonus parent time_bonus_checkpoint\nTemplate 0\nTemplateBinding 6\n"
        "Position 5 6 0\n");
    GManager &m = data.Manager();
    // BeginGameplay builds the trigger and its icon; before it there is no trigger to fetch.
    m.BeginGameplay();
    const GTrigger *bonus = data.Get<GTrigger>("bonus");
    ASSERT_NE(bonus, nullptr);
    ASSERT_NE(bonus->mIcon, nullptr);
    EXPECT_EQ(bonus->mIcon->GetType(), IconKeys::kType_TimeBonusCheckPoint);
    EXPECT_EQ(bonus->mIcon->mTexHash, bStringHash("MINIMAP_ICON_CHECKPOINT"));
    EXPECT_FLOAT_EQ(bonus->mIcon->mPosition.x, 5.0f) << "world axes";
    EXPECT_FALSE(bonus->IsEnabled()) << "a time bonus waits to be enabled";
    EXPECT_EQ(bonus->mFlags & (GTrigger::kFlag_TimeBonus | GTrigger::kFlag_OnGround),
              GTrigger::kFlag_TimeBonus | GTrigger::kFlag_OnGround);
    EXPECT_EQ(m.GetNumIcons(), 1u);
    // The trigger goes here and takes its icon with it, so the bonus pointer must not be used from
    // this point on.
    m.EndGameplay();
    EXPECT_EQ(m.GetNumIcons(), 0u) << "freed with its trigger";
}

TEST_F(GIconTable, SectionsSpawnTheirIconsThroughTheStreamerAndCinematicsHideThem) {
    GameplayTest::GameplayData data("");
    GManager &m = data.Manager();
    GRaceStatus status;
    status.mPlayMode = GRaceStatus::kPlayMode_Roaming;
    // The streamer is global and may already have callbacks, so the test counts from what it
    // finds.
    const unsigned int callbacks = TheTrackStreamer.GetNumSectionActivateCallbacks();
    m.BeginGameplay();
    EXPECT_EQ(TheTrackStreamer.GetNumSectionActivateCallbacks(), callbacks + 1)
        << "registered with activities";
    GIcon *three = m.AllocIcon(IconKeys::kType_RaceSprint, bVector3(0, 0, 1), 0.0f, false);
    GIcon *five = m.AllocIcon(IconKeys::kType_RaceSprint, bVector3(0, 0, 1), 0.0f, false);
    GIcon *lod = m.AllocIcon(IconKeys::kType_RaceSprint, bVector3(0, 0, 1), 0.0f, false);
    // Sections are set by hand. The third icon's own section is 6, but its combined section is 3,
    // so activating 3 must reach it too.
    three->mSectionID = 3;
    five->mSectionID = 5;
    lod->mSectionID = 6;
    lod->mCombSectionID = 3;
    // The manager is not called directly: the callback registered by BeginGameplay carries the
    // activation to it.
    TheTrackStreamer.NotifySectionActivation(3, true);
    EXPECT_TRUE(three->IsFlagSet(GIcon::kFlag_Spawned));
    EXPECT_TRUE(lod->IsFlagSet(GIcon::kFlag_Spawned)) << "by its combined section";
    EXPECT_FALSE(five->IsFlagSet(GIcon::kFlag_Spawned));
    TheTrackStreamer.NotifySectionActivation(3, false);
    EXPECT_FALSE(three->IsFlagSet(GIcon::kFlag_Spawned));
    // Spawning every loaded section asks the streamer's records.
    TrackStreamingSection sections[2] = {};
    sections[0].SectionNumber = 3;
    // A section counts here only when it is activated. The record for 5 says merely loaded, so its
    // icon stays unspawned.
    sections[0].Status = TrackStreamingSection::ACTIVATED;
    sections[1].SectionNumber = 5;
    sections[1].Status = TrackStreamingSection::LOADED;
    TheTrackStreamer.pTrackStreamingSections = sections;
    TheTrackStreamer.NumTrackStreamingSections = 2;
    m.SpawnAllLoadedSectionIcons();
    EXPECT_TRUE(three->IsFlagSet(GIcon::kFlag_Spawned));
    EXPECT_TRUE(lod->IsFlagSet(GIcon::kFlag_Spawned)) << "its own section has no record";
    EXPECT_FALSE(five->IsFlagSet(GIcon::kFlag_Spawned)) << "loaded but not activated";
    // Everything is unspawned so that a spawned flag seen later must come from a later call.
    // Showing is separate from spawning: the icon shown next counts as visible although it is not
    // spawned.
    m.UnspawnAllIcons();
    three->Show();
    m.UpdateTriggerAvailability();
    m.UpdateIconVisibility();
    EXPECT_EQ(m.GetNumVisibleIcons(), 1u);
    {
        // While a cinematic plays no icon shows and none spawns.
        struct Cinematic : INIS {
            // The cinematic needs no scene for these checks.
            CAnimScene *GetAnimScene() const override { return nullptr; }
        } cinematic;
        // Nothing registers the cinematic here: while the object exists it counts as playing. The
        // inner block limits its life to these checks.
        m.UpdateIconVisibility();
        EXPECT_EQ(m.GetNumVisibleIcons(), 0u);
        // Both ways of spawning are tried, the section callback and the sweep over the records,
        // where section 3 is still marked as activated.
        TheTrackStreamer.NotifySectionActivation(3, true);
        m.SpawnAllLoadedSectionIcons();
        EXPECT_FALSE(three->IsFlagSet(GIcon::kFlag_Spawned));
    }
    // The records are a local array and the streamer is global, so its pointer has to be cleared
    // before the test ends.
    TheTrackStreamer.pTrackStreamingSections = nullptr;
    TheTrackStreamer.NumTrackStreamingSections = 0;
    m.EndGameplay();
    EXPECT_EQ(TheTrackStreamer.GetNumSectionActivateCallbacks(), callbacks) << "removed with the session";
    // The icon belongs to no trigger, so EndGameplay leaves it in place and it can still be read.
    // With the callback gone, an activation no longer reaches it.
    TheTrackStreamer.NotifySectionActivation(3, true);
    EXPECT_FALSE(three->IsFlagSet(GIcon::kFlag_Spawned));
}

TEST_F(GIconTable, HidingSpotsAndPursuitBreakersComeFromTheTracksZonesAndMarkers) {
    GameplayTest::GameplayData data("");
    GManager &m = data.Manager();
    // Three zones, two of them hiding places; no corners needed here.
    TrackPathZone zones[3] = {};
    const int types[3] = {TRACK_PATH_ZONE_HIDDEN, TRACK_PATH_ZONE_HIGHWAY, TRACK_PATH_ZONE_HIDDEN};
    for (int i = 0; i < 3; ++i) {
        zones[i].Type = types[i];
        // The hidden zones are 0 and 2, so their icons are expected at x = 0 and x = 20. The
        // highway zone between them must give none.
        zones[i].Position = bVector2(10.0f * float(i), -5.0f);
        zones[i].Elevation = 3.0f;
        // SetZones is given the total size in bytes and each zone states its own; without corners
        // that is the bare structure.
        zones[i].MemoryImageSize = sizeof(TrackPathZone);
    }
    ASSERT_TRUE(TheTrackPathManager.SetZones(zones, sizeof(zones)));
    auto *markers = new TrackPositionMarker[2]();
    // Only the marker with this name becomes an icon. The second marker is there to show that
    // other names are passed over.
    markers[0].NameHash = bStringHash("IconMarker");
    markers[0].Position = bVector3(7, 8, 9);
    markers[0].Angle = 16384;
    markers[1].NameHash = bStringHash("SomethingElse");
    TrackPositionMarkerList.AddTail(&markers[0]);
    TrackPositionMarkerList.AddTail(&markers[1]);
    // Two zones and one marker make 3 icons. The second round would end with 6 if the
    // notifications added to the old icons instead of replacing them.
    for (int round = 0; round < 2; ++round) {
        NotifyGameZonesChanged();
        NotifyTrackMarkersChanged();
        ASSERT_EQ(m.GetNumIcons(), 3u) << "made again, not added to, round " << round;
    }
    std::vector<const GIcon *> spots, breakers;
    for (unsigned int i = 0; i < m.GetNumIcons(); ++i) {
        const GIcon *icon = m.GetIcon(i);
        EXPECT_TRUE(icon->IsFlagSet(GIcon::kFlag_Disposable));
        EXPECT_TRUE(icon->IsFlagSet(GIcon::kFlag_Show));
        EXPECT_TRUE(icon->IsFlagSet(GIcon::kFlag_ShowOnMap));
        (icon->GetType() == IconKeys::kType_HidingSpot ? spots : breakers).push_back(icon);
    }
    ASSERT_EQ(spots.size(), 2u);
    ASSERT_EQ(breakers.size(), 1u);
    // Sorted by x, so the checks do not depend on the order in which the table holds the icons.
    std::sort(spots.begin(), spots.end(),
              [](const GIcon *a, const GIcon *b) { return a->mPosition.x < b->mPosition.x; });
    EXPECT_FLOAT_EQ(spots[1]->mPosition.x, 20.0f);
    EXPECT_FLOAT_EQ(spots[1]->mPosition.y, -5.0f);
    EXPECT_FLOAT_EQ(spots[1]->mPosition.z, 3.0f) << "the zone's elevation";
    EXPECT_EQ(spots[0]->mColour, IconKeys::kHidingSpotColour);
    EXPECT_EQ(spots[0]->mTexHash, bStringHash("MINIMAP_ICON_HIDING_SPOT"));
    EXPECT_FLOAT_EQ(breakers[0]->mPosition.z, 9.0f);
    // The marker's angle of 16384 is 90 degrees; the icon takes degrees and converts them back to
    // the same 16384.
    EXPECT_EQ(breakers[0]->mRotation, 16384) << "a quarter turn, through degrees";
    EXPECT_EQ(breakers[0]->mTexHash, bStringHash("MINIMAP_ICON_PURSUIT_BREAKER"));
    // A gate's own icon stays when the track's are made again.
    m.AllocIcon(IconKeys::kType_GateCarLot, bVector3(0, 0, 0), 0.0f, false);
    TheTrackPathManager.Clear();
    // The list links the markers themselves, so both are taken out before the array is freed. Only
    // then are the changes announced, so that the rebuild finds no zones and no markers.
    TrackPositionMarkerList.Remove(&markers[0]);
    TrackPositionMarkerList.Remove(&markers[1]);
    delete[] markers;
    NotifyGameZonesChanged();
    NotifyTrackMarkersChanged();
    // The gate was allocated as not disposable, so the rebuild, which drops the earlier three,
    // leaves it alone.
    ASSERT_EQ(m.GetNumIcons(), 1u);
    EXPECT_EQ(m.GetIcon(0)->GetType(), IconKeys::kType_GateCarLot);
}

TEST(TrackStreamerSections, AtMostFourCallbacksAndCombinedNumbers) {
    TrackStreamer streamer;
    // Static, because the callbacks are plain functions and cannot capture a local. It is cleared
    // since it keeps its content if the test is run again in the same process.
    static std::vector<int> heard;
    heard.clear();
    struct Fn {
        static void A(int s, bool) { heard.push_back(100 + s); }
        static void B(int s, bool) { heard.push_back(200 + s); }
        static void C(int s, bool) { heard.push_back(300 + s); }
    };
    // The same function may be registered twice: A, B, C and the second A fill the four slots, and
    // the second B is dropped.
    for (auto f : {&Fn::A, &Fn::B, &Fn::C, &Fn::A, &Fn::B})
        streamer.AddSectionActivateCallback(f);
    EXPECT_EQ(streamer.GetNumSectionActivateCallbacks(), 4u) << "a fifth is ignored";
    streamer.RemoveSectionActivateCallback(&Fn::A);
    // One removal takes out both entries of A.
    EXPECT_EQ(streamer.GetNumSectionActivateCallbacks(), 2u);
    streamer.NotifySectionActivation(1, true);
    // The slots A B C A become C B, because the last entry moves into the freed slot. Callbacks
    // therefore do not keep their order of registration.
    EXPECT_EQ(heard, (std::vector<int>{301, 201})) << "each A took the last one's slot";
    // Drivable base sections (letters A to J) may be stored with their
    // distant partner; other letters never are.
    TrackStreamingSection sections[4] = {};
    const int numbers[4] = {313, 304, 315, 1213};
    for (int i = 0; i < 3; ++i)
        sections[i].SectionNumber = static_cast<int16_t>(numbers[i]);
    streamer.pTrackStreamingSections = sections;
    streamer.NumTrackStreamingSections = 4;
    // The partner lies ten higher: 303 and 305 have no record, but 313 and 315 do. 304 has its own
    // record and 306 has neither, so both come back unchanged, as do 1203, 2503 and the negative
    // number.
    const struct {
        int number, combined;
    } cases[] = {{303, 313}, {304, 304},   {305, 315},   {306, 306}, {315, 315},
                 {300, 300}, {1203, 1203}, {2503, 2503}, {-3, -3}};
    for (const auto &c : cases)
        EXPECT_EQ(streamer.GetCombinedSectionNumber(c.number), c.combined) << c.number;
    EXPECT_EQ(streamer.FindSection(304), &sections[1]);
    // FindSection looks for the exact number only; 303 has no record of its own, although its
    // combined number 313 has one.
    EXPECT_EQ(streamer.FindSection(303), nullptr);
}

// Goals of two kinds and two speed traps, below their roots; one goal and
// one trap outside them are no records.
const char *kProgress = R"(
collection gameplay milestone
Template 1
collection gameplay milestones
Children goal_a goal_b goal_c goal_d
collection gameplay goal_a parent milestone
Template 0
0x704F72E8 Bounty
0x8445AF47 10
BinIndex 2
collection gameplay goal_b parent milestone
Template 0
0x704F72E8 Bounty
0x8445AF47 12
collection gameplay goal_c parent milestone
Template 0
0x704F72E8 Bounty
0x8445AF47 12.5
collection gameplay goal_d parent milestone
Template 0
0x704F72E8 CopsDisabled
0x8445AF47 3
collection gameplay goal_stray parent milestone
Template 0
0x704F72E8 Bounty
collection gameplay speedtrap parent trigger
Template 1
collection gameplay speedtraps
Children trap_b trap_a
collection gameplay trap_a parent speedtrap
Template 0
TemplateBinding 6
BinIndex 3
0x52DC742C cam_marker
0xC3710777 200
collection gameplay trap_b parent speedtrap
Template 0
TemplateBinding 6
0xC3710777 90
)";

TEST(GProgress, MilestonesAndSpeedTrapsAreBuiltSortedSavedAndLoadedByKey) {
    EventTest::Start();
    GameplayTest::GameplayData data(kProgress);
    GManager &m = data.Manager();
    // goal_stray has the same parent as the others but is not among the children of milestones, so
    // four goals are gathered and not five.
    ASSERT_EQ(m.GetNumMilestones(), 4u);
    ASSERT_EQ(m.GetNumSpeedTraps(), 2u);
    // By kind, then the bigger goal first; 12 and 12.5 are less than 1 apart and keep their order.
    const uint32_t bounty = Attrib::StringToKey("Bounty"), cops = Attrib::StringToKey("CopsDisabled");
    std::vector<uint32_t> order;
    for (unsigned int i = 0; i < 4; ++i) {
        const GMilestone *g = m.GetMilestone(i);
        order.push_back(g->mChallengeKey);
        EXPECT_EQ(g->mState, GMilestone::kState_Locked);
        EXPECT_NE(g->mFlags & GMilestone::kFlag_BiggerIsBetter, 0) << "a goal is a value to reach";
    }
    const uint32_t a = Attrib::StringToKey("goal_a"), b = Attrib::StringToKey("goal_b"),
                   c = Attrib::StringToKey("goal_c"), d = Attrib::StringToKey("goal_d");
    // Kinds are ordered by the signed difference of their hashed keys, not by name, so either kind
    // may come first and both lists are spelled out. Within Bounty, 12 stays before 12.5 as a tie,
    // and 10 comes last.
    const std::vector<uint32_t> byKind = static_cast<int32_t>(bounty - cops) < 0
                                             ? std::vector<uint32_t>{b, c, a, d}
                                             : std::vector<uint32_t>{d, b, c, a};
    EXPECT_EQ(order, byKind);
    // The index is looked up in the order just checked, so it holds whichever kind comes first.
    const GMilestone *goalA =
        m.GetMilestone(static_cast<unsigned int>(std::find(order.begin(), order.end(), a) - order.begin()));
    EXPECT_EQ(goalA->mTypeKey, bounty);
    EXPECT_FLOAT_EQ(goalA->mRequiredValue, 10.0f);
    EXPECT_EQ(goalA->mBinNumber, 2);
    // Speed traps keep the order of their root's children.
    const GSpeedTrap *first = m.GetSpeedTrap(0), *second = m.GetSpeedTrap(1);
    // The root lists trap_b before trap_a, while the collections are written the other way round,
    // so this tells the two orders apart.
    EXPECT_EQ(first->mSpeedTrapKey, Attrib::StringToKey("trap_b"));
    EXPECT_EQ(second->mBinNumber, 3);
    EXPECT_EQ(second->mCameraMarkerKey, Attrib::StringToKey("cam_marker"));
    EXPECT_NEAR(second->mRequiredValue, 55.556f, 1e-3f) << "200 km/h";
    EXPECT_NEAR(first->mRequiredValue, 25.0f, 1e-3f) << "90 km/h";
    // Saved whole and loaded by key; a record of an unknown goal changes nothing.
    std::vector<GMilestone> saved(m.GetNumMilestones() + 1);
    ASSERT_EQ(m.SaveMilestones(saved.data()), 4);
    for (GMilestone &g : saved)
        g.mState = GMilestone::kState_Awarded;
    // The key names a real collection, but one that was not gathered as a goal, so loading has to
    // skip it.
    saved[4].mChallengeKey = Attrib::StringToKey("goal_stray");
    saved[0].mRecordedValue = 77.0f;
    m.ResetAllGameplayData();
    // The records were saved in sorted order, and the reset has put the goals back as a, b, c, d.
    // Loading by position would therefore give a goal another goal's record.
    EXPECT_EQ(m.GetMilestone(0)->mChallengeKey, a) << "a reset goes back to the order of gathering";
    m.LoadMilestones(saved.data(), 5);
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(m.GetMilestone(i)->mState, GMilestone::kState_Awarded) << i;
    std::vector<GSpeedTrap> traps(2);
    ASSERT_EQ(m.SaveSpeedTraps(traps.data()), 2);
    traps[1].mFlags = GSpeedTrap::kFlag_Completed;
    // The first record loses its key while the second stays good: trap_b must keep its own key,
    // and trap_a must still receive its completed flag.
    traps[0].mSpeedTrapKey = 12345;
    m.ResetSpeedTraps();
    m.LoadSpeedTraps(traps.data(), 2);
    EXPECT_EQ(m.GetSpeedTrap(1)->mFlags, GSpeedTrap::kFlag_Completed);
    EXPECT_EQ(m.GetSpeedTrap(0)->mSpeedTrapKey, Attrib::StringToKey("trap_b")) << "unknown key skipped";
    // The speed traps are triggers too.
    m.BeginGameplay();
    EXPECT_NE(data.Get<GTrigger>("trap_a"), nullptr);
    m.EndGameplay();
    EventSys::ClearQueues(-1);
}

TEST(GProgress, TrackedValuesKeepTheBestOfKnownKindsAndTextMessagesWait) {
    EventTest::Start();
    GameplayTest::GameplayData data(kProgress);
    GManager &m = data.Manager();
    // Tracked values are announced by messages that wait in a queue, so the loop flushes it before
    // counting what was caught.
    Catch<MNotifyMilestoneProgress> progress(EventSys::Hash32("Gameplay"));
    // The last known value follows the latest call, while the best only rises: 3 after 5 leaves
    // the best at 5 and posts nothing. No goal uses the kind Nothing, so it has no info, and the
    // test writes -1 for that.
    const struct {
        const char *kind;
        float value;
        float last, best;
        bool posted;
    } steps[] = {{"Bounty", 5, 5, 5, true},
                 {"Bounty", 3, 3, 5, false},
                 {"Bounty", 8, 8, 8, true},
                 {"CopsDisabled", 1, 1, 1, true},
                 {"Nothing", 9, -1, -1, false}};
    for (const auto &s : steps) {
        const size_t before = progress.mGot.size();
        m.TrackValue(s.kind, s.value);
        EventSys::Flush(0);
        EXPECT_EQ(progress.mGot.size() > before, s.posted) << s.kind << " " << s.value;
        const MilestoneTypeInfo *info = m.GetMilestoneTypeInfo(Attrib::StringToKey(s.kind));
        EXPECT_FLOAT_EQ(info ? info->mLastKnownValue : -1.0f, s.last) << s.kind;
        EXPECT_FLOAT_EQ(info ? info->mBestValue : -1.0f, s.best) << s.kind;
    }
    ASSERT_FALSE(progress.mGot.empty());
    // The last message is from CopsDisabled with 1, as the step after it posted none.
    EXPECT_FLOAT_EQ(progress.mGot.back().GetValueReached(), 1.0f);
    EXPECT_TRUE(m.GetIsBiggerValueBetter(Attrib::StringToKey("Bounty")));
    EXPECT_FALSE(m.GetIsBiggerValueBetter(Attrib::StringToKey("Nothing")));
    // One is added to the last known value, 1, giving 2. An unknown kind is ignored and no info is
    // made for it.
    m.IncValue("CopsDisabled");
    m.IncValue("Nothing");
    EXPECT_FLOAT_EQ(m.GetMilestoneTypeInfo(Attrib::StringToKey("CopsDisabled"))->mLastKnownValue, 2.0f);
    // Saved values come back only into kinds that exist.
    std::vector<MilestoneTypeInfo> saved(3);
    ASSERT_EQ(m.SaveMilestoneInfo(saved.data()), 2);
    saved[2].mTypeKey = Attrib::StringToKey("Nothing");
    saved[2].mBestValue = 4.0f;
    m.ResetMilestoneTrackingInfo();
    // A reset removes the info itself and not just its values, so code that asks for a kind
    // afterwards must expect null.
    EXPECT_EQ(m.GetMilestoneTypeInfo(Attrib::StringToKey("Bounty")), nullptr);
    // Loading makes the info for Bounty again, with its best of 8, and drops the entry for
    // Nothing.
    m.LoadMilestoneInfo(saved.data(), 3);
    ASSERT_NE(m.GetMilestoneTypeInfo(Attrib::StringToKey("Bounty")), nullptr);
    EXPECT_FLOAT_EQ(m.GetMilestoneTypeInfo(Attrib::StringToKey("Bounty"))->mBestValue, 8.0f);
    EXPECT_EQ(m.GetMilestoneTypeInfo(Attrib::StringToKey("Nothing")), nullptr);
    // Text messages: dispatched ones are not kept; a restored list waits and is handed over once.
    for (int id : {20, 21, 22, 23, 24})
        m.AddSMS(id);
    EXPECT_TRUE(m.GetPendingSMS().empty());
    const int ids[] = {7, 9};
    m.LoadSMSInfo(ids, 2);
    // The update leaves the restored ids waiting: saving still finds 7.
    m.UpdatePendingSMS();
    int out[4] = {};
    EXPECT_EQ(m.SaveSMSInfo(out, 1), 1) << "no more than the room";
    EXPECT_EQ(out[0], 7);
    // One push answers the first id, 7, and empties the whole list, 9 included, so the next push
    // answers -1.
    EXPECT_EQ(m.PushSMSToInbox(), 7);
    EXPECT_EQ(m.PushSMSToInbox(), -1);
    // The list and a hiding spot's bit are filled again, so that the reset below has something to
    // clear.
    m.LoadSMSInfo(ids, 2);
    m.mHidingSpotFound[3] = 0x10;
    m.ResetAllGameplayData();
    EXPECT_TRUE(m.GetPendingSMS().empty());
    EXPECT_EQ(m.mHidingSpotFound[3], 0u);
    EventSys::ClearQueues(-1);
}

} // namespace
