// The heads-up display's elements over the sample disc's HUD package: the
// race-mode masks, the rev bar's ticks, the boards' rows, the countdown's
// steps, the flasher queue and the minimap's calibration and projection.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Animation/NIS.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEScript.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Frontend/Hud/HudResourceManager.hpp"
#include "Frontend/Hud/Minimap.hpp"
#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bSharedString.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "tools/lib/MemoryFileWriter.hpp"
#include "Misc/GameFlow.hpp"
#include "Camera/Camera.hpp"
#include "Render/View.hpp"
#include "Support/GameplaySupport.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALVehicleIds.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Generated/Messages/MCountdownDone.hpp"
#include "Generated/Messages/MDragLaunch.hpp"
#include "Generated/Messages/MShiftedUp.hpp"
#include "Generated/Messages/MHideHUD.hpp"
#include "Generated/Messages/MNotifyHudLoaded.hpp"
#include "QivXSound/QivXCommon.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Generated/Messages/MShowHUD.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/KavoScript.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/FengRig.hpp"
#include "Support/HudRaceSupport.hpp"
#include "Support/LanguageSupport.hpp"
#include "Support/MessageCatch.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "eventsys/EventSys.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/EShowResults.hpp"
#include "GameAudio/AudioTestSupport.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/CARSFX/SFXObj_NISStream.hpp"

namespace {

// The fixture pushes the package under this name, and the elements and lookups use the same name
// to find their objects in it.
constexpr const char *kPackage = "HUD_SingleRace.fng";

using Bits = HudFeaturesType;
// The short form keeps the mask tables readable: a case adds a feature with | B(id) and takes one
// away with & ~B(id).
constexpr Bits B(HudElement::eHudElementIds id) {
    return HudBit(id);
}

TEST(HudMasks, TheRaceModeTable) {
    using In = FEngHud::RaceModeInputs;
    // Sets up an event and leaves the other inputs at their defaults, so a case differs from the
    // plain mode just by what it changes afterwards. Left out, the arguments mean four racers of
    // the same class and event type 1.
    auto mode = [](int m, int sameClass = 4, int type = 1) {
        In in;
        in.hasMode = true;
        in.mode = m;
        in.sameClass = sameClass;
        in.eventType = type;
        return in;
    };
    // What the modes other than drag start from. The drag mask further down is this value with bit
    // 20 added and bit 11 taken away: AF5F63 becomes BF5763.
    const Bits base = 0xFFFFFFFFFFAF5F63ULL;
    struct Case {
        const char *what;
        In in;
        Bits mask;
    };
    // The number of racers of the same class picks the board: four get the 4-up board, five the
    // long one. Event type 21 swaps the split time for the sector display, while drift takes
    // neither a board nor a split time.
    std::vector<Case> cases = {
        {"grip, 4 racers", mode(1, 4), base | B(HudElement::kLeaderboard4Up) | B(HudElement::kSplitTime)},
        {"grip, 5 racers", mode(1, 5), base | B(HudElement::kLeaderboard) | B(HudElement::kSplitTime)},
        {"sector shootout", mode(1, 4, 21),
         base | B(HudElement::kLeaderboard4Up) | B(HudElement::kSectorDisplay)},
        {"drift", mode(2), base | B(HudElement::kDriftScores)},
        {"drag", mode(3), 0xFFFFFFFFFFBF5763ULL},
        {"speed, 5 racers", mode(4, 5), base | B(HudElement::kLeaderboard) | B(HudElement::kSplitTime)},
    };
    // Without an event the mask is empty, unless the game was started for debugging: then the
    // plain base is shown with no board added.
    In none;
    cases.push_back({"no event", none, 0});
    none.debugStart = true;
    cases.push_back({"no event, debug start", none, base});
    // Staging and hide-till-go are both set here, and staging wins: the mask is bits 12, 14 and
    // 22, not the 0x100701 that a drag race gets before GO without staging.
    In staging = mode(3);
    staging.staging = true;
    staging.hideTillGo = true;
    cases.push_back({"drag staging", staging, 0x405000});
    In before = mode(1);
    before.hideTillGo = true;
    cases.push_back({"before GO", before, 0x701});
    // The drag race adds its own bit 20 to the 0x701 of the other modes, the same bit that sets
    // its full mask apart from the base.
    In beforeDrag = mode(3);
    beforeDrag.hideTillGo = true;
    cases.push_back({"before GO, drag", beforeDrag, 0x100701});
    // Practice loses the leaderboard as well as the position indicator, although the inputs still
    // say four racers.
    In practice = mode(1);
    practice.practice = true;
    cases.push_back(
        {"practice", practice, (base | B(HudElement::kSplitTime)) & ~B(HudElement::kPositionIndicator)});
    In noNos = mode(1);
    noNos.nosEnabled = false;
    cases.push_back(
        {"no NOS", noNos,
         (base | B(HudElement::kLeaderboard4Up) | B(HudElement::kSplitTime)) & ~B(HudElement::kNitrous)});
    In split = mode(1);
    split.splitScreen = true;
    cases.push_back(
        {"split screen", split,
         (base | B(HudElement::kLeaderboard4Up) | B(HudElement::kSplitTime)) & ~B(HudElement::kMinimap)});
    // Both flags are needed for this case. It ends in the same mask as split screen: the normal
    // race display without the minimap.
    In debugNoRace = mode(1);
    debugNoRace.debugStart = true;
    debugNoRace.emptyRaceId = true;
    cases.push_back(
        {"debug start without a race id", debugNoRace,
         (base | B(HudElement::kLeaderboard4Up) | B(HudElement::kSplitTime)) & ~B(HudElement::kMinimap)});
    // Hide-all beats the race mode, and the flashers are the one exception it can be asked for.
    // The same inputs are used twice, with the second flag added for the second case.
    In hidden = mode(1);
    hidden.hideAll = true;
    cases.push_back({"hidden", hidden, 0});
    hidden.showFlashers = true;
    cases.push_back({"hidden, flashers kept", hidden, B(HudElement::kGenericMessage)});
    for (const Case &c : cases)
        EXPECT_EQ(FEngHud::RaceModeHudFeatures(c.in), c.mask) << c.what;
}

TEST(HudTicks, TemplatesAndTicksStayOnTheBar) {
    struct Case {
        int ticks;
        float maxRpm, redline;
        int rpmTemplate, redlineTick, cutoffTick;
    };
    for (const Case &c :
         {Case{41, 7500.0f, 7000.0f, 8000, 36, 39}, Case{41, 8001.0f, 7500.0f, 10000, 31, 33},
          Case{41, 13000.0f, 12500.0f, 12000, 41, 41}, Case{55, 13000.0f, 14000.0f, 12000, 55, 55},
          Case{41, 8000.0f, 9000.0f, 8000, 41, 41}, Case{41, 6000.0f, NAN, 8000, 0, 31}}) {
        // A tick is ticks * rpm / template, rounded up and held to the bar. For 41 ticks and a
        // template of 8000, a redline of 7000 gives 35.9, so 36, and 7500 gives 38.4, so 39. On a
        // template of 12000, 12500 would give 42.7 and is held at 41. A redline that is not a
        // number gives tick 0.
        const DigitalTachometer::TickLayout l = DigitalTachometer::LayOutTicks(c.ticks, c.maxRpm, c.redline);
        EXPECT_EQ(l.rpmTemplate, c.rpmTemplate) << c.maxRpm;
        EXPECT_EQ(l.redlineTick, c.redlineTick) << c.maxRpm;
        EXPECT_EQ(l.cutoffTick, c.cutoffTick) << c.maxRpm;
    }
    // The shift zone of a drag bar: low by floor, high by ceiling.
    EXPECT_EQ(HudTickFloor(55, 6900.0f, 10000.0f), 37);
    // 55 * 7100 / 10000 is 39.05, which goes up to 40; the lower edge above is 37.95 and goes down
    // to 37. The zone is thus widened to whole ticks on both sides.
    EXPECT_EQ(HudTickCeil(55, 7100.0f, 10000.0f), 40);
    // A value far beyond the range of int must end at a fixed cap, since converting such a float
    // to int directly is undefined.
    EXPECT_EQ(HudTickTruncate(41, 1e30f, 8000.0f), 1000000);
}

TEST(HudBoards, TheEmptyRowAfterTheRacersOnlyWhileTheBoardHasOne) {
    // The second argument takes the extra row away: eight racers fill nine rows without it and
    // eight with it. Twelve rows are the limit, so eleven racers still get the empty row and
    // twelve do not.
    EXPECT_EQ(LeaderBoard::RowsShown(8, false), 9);
    EXPECT_EQ(LeaderBoard::RowsShown(8, true), 8);
    EXPECT_EQ(LeaderBoard::RowsShown(11, false), 12);
    EXPECT_EQ(LeaderBoard::RowsShown(12, false), 12);
    EXPECT_EQ(LeaderBoard::RowsShown(12, true), 12);
}

// The sample disc's single-race package, pushed on a real engine.
class HudPackage : public ::testing::Test {
protected:
    // The order matters: the events are started first, then the package text is given to the rig,
    // pushed and serviced, and the lookup at the end shows that it is really up. A failed ASSERT
    // here makes the test framework skip the test's body.
    void SetUp() override {
        EventTest::Start();
        const char *source = std::getenv("TW_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::ifstream in(std::string(source) + "/data/frontend/HUD_SingleRace.fng.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // A file that could not be opened gives no lines and no error from the stream, so the
        // count is what notices it.
        ASSERT_GT(lines.size(), 100u);
        ASSERT_TRUE(mRig.Add(lines));
        // Pushed without control: the game-flow test further down relies on no package having
        // control until it pushes a menu of its own.
        cFEng::mInstance->PushNoControlPackage(kPackage, 102, 0);
        mRig.Service();
        ASSERT_NE(FE::Object::FindObject(kPackage, FEHashUpper("MAIN_GROUP")), nullptr);
        // The world clock is shared by the whole program. It is saved here and put back in
        // TearDown, and each test begins at 4000 units, which is one second.
        mSavedTimer = WorldTimer;
        WorldTimer.PackedTime = 4000;
    }
    // Events a test left in the queues would otherwise be delivered to, or counted by, the next
    // test.
    void TearDown() override {
        WorldTimer = mSavedTimer;
        mRig.Clear();
        EventSys::ClearQueues(-1);
    }
    // The clock runs at 4000 units a second, so 0.5 adds 2000. Nothing moves by itself: an element
    // sees the new time at its next Update.
    void Advance(float seconds) { WorldTimer.PackedTime += static_cast<int32_t>(seconds * 4000.0f); }
    // Narrows each 16-bit character to a char, which is enough for the plain letters the tests
    // write. A null object, one that is not a string and a string without text all give an empty
    // result, so a comparison with "" does not tell them apart.
    static std::string Text(FEObject *o) {
        std::string s;
        if (o && o->Type == FE_String)
            if (const short *w = static_cast<FEString *>(o)->GetString())
                for (; *w; ++w)
                    s += static_cast<char>(*w);
        return s;
    }
    static FEObject *Find(const char *name) { return FE::Object::FindObject(kPackage, bStringHash(name)); }
    // The running script of an object ends.
    static void EndScript(FEObject *o) {
        ASSERT_NE(o->pCurrentScript, nullptr);
        // One past the length counts as finished, so the next Update of the element that waits for
        // the script sees its end without the rig having to play it through.
        o->pCurrentScript->CurTime = o->pCurrentScript->Length + 1;
    }

    FengRig::Bridge mRig;
    Timer mSavedTimer;
};

TEST_F(HudPackage, EveryElementFindsItsObjects) {
    // Declared before the elements that are given its address, so it is destroyed after them.
    UCOM::Object owner(8);
    Countdown countdown(kPackage, 0);
    EXPECT_NE(countdown.pMessageGroup, nullptr);
    EXPECT_NE(countdown.pMessage, nullptr);
    DigitalTachometer tach(kPackage, 0);
    // The elements look their objects up while they are built, so the checks follow straight after
    // each constructor, with no Update or new mode in between.
    for (int i = 0; i < 41; ++i)
        EXPECT_NE(tach.mRpmTicks[i], nullptr) << i;
    for (FEObject *o : {tach.mTachGroup, tach.mGearString, tach.mSpeedString, tach.mSpeedUnits,
                        tach.mAssistABS, tach.mAssistESC, tach.mAssistTCS})
        EXPECT_NE(o, nullptr);
    NitrousGauge nos(kPackage, 0);
    EXPECT_NE(nos.mNosGroup, nullptr);
    EXPECT_NE(nos.mNosNumCharges, nullptr);
    EXPECT_NE(nos.mNosChargeBar, nullptr);
    BoostGauge boost(kPackage, 0);
    for (FEObject *o : boost.mTicks)
        EXPECT_NE(o, nullptr);
    LeaderBoard board(kPackage, 0);
    for (int i = 0; i < LeaderBoard::kMaxRows; ++i) {
        EXPECT_NE(board.mRacerGroup[i], nullptr) << i;
        EXPECT_NE(board.mDataRacerName[i], nullptr) << i;
        EXPECT_NE(board.mDataRacerNum[i], nullptr) << i;
        EXPECT_NE(board.mVoipIcon[i], nullptr) << i;
    }
    LeaderBoard4Up four(kPackage, 0);
    for (int i = 0; i < LeaderBoard4Up::kRows; ++i)
        EXPECT_NE(four.mDataRacerScore[i], nullptr) << i;
    PositionIndicator position(kPackage, 0);
    EXPECT_NE(position.mPositionIndicatorGroup, nullptr);
    EXPECT_NE(position.mDataPlayerPostion, nullptr);
    EXPECT_NE(position.mDataTotalPostions, nullptr);
    RaceInformation info(kPackage, 0);
    for (FEObject *o : {info.mPrimaryProgressLeftString, info.mPrimaryProgressRightString,
                        info.mSecondaryProgressLeftString, info.mSecondaryProgressRightString,
                        info.mPrimaryScoreString, info.mSecondaryScoreString, info.mTertiaryScoreString})
        EXPECT_NE(o, nullptr);
    SectorDisplay sectors(kPackage, 0);
    for (int i = 0; i < SectorDisplay::kSectors; ++i)
        EXPECT_NE(sectors.mSectorText[i], nullptr) << i;
    EXPECT_GT(sectors.mArrowScrollingExtents, 0.0f);
    WrongWIndi wrong(kPackage, 0);
    EXPECT_NE(wrong.mWrongWayData, nullptr);
    TurnIndicator turn(kPackage, &owner);
    EXPECT_NE(turn.mArrow, nullptr);
    EXPECT_NE(turn.mArrowInner, nullptr);
    FeFadeToBlack fade(kPackage, &owner);
    EXPECT_NE(fade.mFadeToBlackPoly, nullptr);
    GameplayDebug debug(kPackage, 0);
    for (FEObject *o : debug.mLines)
        EXPECT_NE(o, nullptr);
    DragStagingMeter staging(kPackage, 0);
    for (FEObject *o : staging.mRpmTicks)
        EXPECT_NE(o, nullptr);
    EXPECT_NE(staging.mGripWindowGrowth, nullptr);
    DragStats stats(kPackage, 0);
    for (FEObject *o : stats.mValue)
        EXPECT_NE(o, nullptr);
    DriftScores drift(kPackage, &owner);
    for (FEObject *o :
         {drift.mCurrDriftMultiplierGroup, drift.mCurrDriftMultiplierHeaderGroup, drift.mCurrDriftMultiplier,
          drift.mCurrDriftBonusZoneString, drift.mCurrDriftAngle, drift.mCurrDistToFriend})
        EXPECT_NE(o, nullptr);
    EXPECT_NE(drift.mSpeedMultiImage, nullptr);
    Minimap map(kPackage, 0);
    EXPECT_NE(map.mTrackBase, nullptr);
    EXPECT_NE(map.mPlayerIcon, nullptr);
    EXPECT_NE(map.mMasterIconGrp, nullptr);
    EXPECT_NE(map.mRaceRouteFinishLine, nullptr);
    for (FEObject *o : map.mIcons)
        EXPECT_NE(o, nullptr);
    for (FEObject *o : map.mCheckpointIcons)
        EXPECT_NE(o, nullptr);
    // The flasher scripts the game raises are in the flasher groups.
    FEObject *primary = Find("GENERICMESSAGEPRIMARY1");
    ASSERT_NE(primary, nullptr);
    // Four scripts go by name and four by their bare hash. Two of the hashes come up again below:
    // 0xA6797F23 is the loop in the queue test and 0x8AB83EDB the script of the race-over message.
    for (unsigned int script :
         {bStringHash("ZOOMINWHITE"), bStringHash("REDGREEN"), bStringHash("GREENRED"),
          bStringHash("OVERHEATING"), 0xA6797F23u, 0x75A0BDB0u, 0x8AB83EDBu, 0xA2B7D07Cu})
        EXPECT_NE(FE::Object::GetScript(primary, script), nullptr) << std::hex << script;
}

TEST_F(HudPackage, TheCountdownStepsEachSecondAndEndsSixSecondsAfterGo) {
    Countdown countdown(kPackage, 0);
    Catch<MCountdownDone> done(EventSys::Hash32("Gameplay"));
    // The count begins at 4, but the time to the start already reads 3 seconds: the wait at 4 is
    // not part of it.
    countdown.BeginCountdown(0);
    EXPECT_EQ(countdown.GetSecondsBeforeRaceStart(), 3.0f);
    struct Step {
        int number;
        unsigned int script;
        const char *text;
    };
    countdown.Update(nullptr); // without a cut-scene stream the wait at 4 ends at once
    // Each round begins with the number just set, looks again after half a second and moves on
    // after the whole one. For 3 that is 3.0, then 2.5 seconds left, then the number 2; the round
    // for 1 ends at GO.
    for (const Step &s : {Step{3, 0x03C3C2F7u, "3"}, Step{2, 0x0000E479u, "2"}, Step{1, 0x0000CE01u, "1"}}) {
        EXPECT_EQ(countdown.GetCountdown(), s.number);
        EXPECT_TRUE(FE::Object::IsScriptSet(countdown.pMessageGroup, s.script)) << s.number;
        EXPECT_EQ(Text(countdown.pMessage), s.text);
        Advance(0.5f);
        countdown.Update(nullptr);
        EXPECT_EQ(countdown.GetCountdown(), s.number) << "half a second on";
        EXPECT_NEAR(countdown.GetSecondsBeforeRaceStart(), s.number - 0.5f, 1e-3f);
        Advance(0.5f);
        countdown.Update(nullptr);
    }
    EXPECT_EQ(countdown.GetCountdown(), RACE_COUNTDOWN_NUMBER_GO);
    // Messages are queued when posted and reach the catcher in the flush, so counting before this
    // line would find none.
    EventSys::Flush(0);
    EXPECT_EQ(done.mGot.size(), 1u);
    // 5.9 seconds after GO it still stands; 0.2 more make 6.1 and the count goes to none.
    Advance(5.9f);
    countdown.Update(nullptr);
    EXPECT_EQ(countdown.GetCountdown(), RACE_COUNTDOWN_NUMBER_GO);
    Advance(0.2f);
    countdown.Update(nullptr);
    EXPECT_EQ(countdown.GetCountdown(), RACE_COUNTDOWN_NUMBER_NONE);
    EXPECT_TRUE(FE::Object::IsScriptSet(countdown.pMessageGroup, FEHashUpper("HIDE")));
    // Long after the end, further updates must not post the message again: the total stays at 1.
    Advance(10.0f);
    countdown.Update(nullptr);
    EventSys::Flush(0);
    EXPECT_EQ(done.mGot.size(), 1u) << "done once";
    // A restart mid-count puts it back to none; the next count starts at 4.
    countdown.BeginCountdown(0);
    countdown.Update(nullptr);
    // Reset must also clear the second timer. The count begun after it then starts from 4 again
    // and not from where the old one stood.
    countdown.Reset();
    EXPECT_EQ(countdown.GetCountdown(), RACE_COUNTDOWN_NUMBER_NONE);
    EXPECT_FALSE(countdown.mSecondTimer.IsSet());
    countdown.BeginCountdown(0);
    EXPECT_EQ(countdown.GetCountdown(), RACE_COUNTDOWN_NUMBER_4);
}

// At 4 the count waits for the cut scene's audio: while its stream is
// still to be asked for, and until the asked-for stream has buffered.
TEST_F(HudPackage, TheCountdownWaitsAtFourUntilTheCutScenesStreamIsQueued) {
    // Both switches are global, so their values are kept here and put back at the end for the
    // tests that follow.
    const int sound = IsSoundEnabled, nis = IsNISAudioEnabled;
    IsSoundEnabled = IsNISAudioEnabled = 1;
    {
        // The rig and the objects hooked into it live in this inner block, so they are gone before
        // the sound switches are put back.
        AudioTest::Rig rig;
        AudioTest::Manager main(eMM_MAIN);
        AudioTest::State state;
        main.AddState(0, &state);
        SFXObj_NISStream stream;
        state.AddObject(SFXOBJ_NISPROJ_STRMS, &stream);
        // The countdown finds the stream through this table: the main manager, its state 0, then
        // the stream object in that state. The table keeps a plain pointer to a local, which is
        // why it is cleared before the block ends.
        QivXSound::m_pStateMgr[eMM_MAIN] = &main;
        struct Case {
            int Pending;
            bool Buffered, Advances;
        };
        // The count moves on in just one of the four cases: no index pending (-1) and the stream
        // buffered. A buffered stream does not help while an index is still pending, as the first
        // case shows.
        for (const Case &c :
             {Case{0, true, false}, Case{-1, false, false}, Case{-1, true, true}, Case{3, false, false}}) {
            SCOPED_TRACE(testing::Message() << c.Pending << " " << c.Buffered);
            Countdown countdown(kPackage, 0);
            countdown.BeginCountdown(0);
            stream.mPendingIndex = c.Pending;
            stream.mIsBuffered = c.Buffered;
            // Two seconds pass, more than a step of the count takes. A waiting count must not use
            // them up, and one that is free to go moves by a single step, to 3, not by two.
            Advance(2.0f);
            countdown.Update(nullptr);
            EXPECT_EQ(countdown.GetCountdown(), c.Advances ? 3 : RACE_COUNTDOWN_NUMBER_4);
            if (!c.Advances) {
                EXPECT_EQ(countdown.GetSecondsBeforeRaceStart(), 3.0f) << "the start waits with the count";
            }
        }
        // With cut-scene audio off nothing is waited for.
        IsNISAudioEnabled = 0;
        // The stream still has the values of the last case, pending 3 and not buffered, which held
        // the count at 4 a moment ago. With the switch off the same state lets it go.
        Countdown countdown(kPackage, 0);
        countdown.BeginCountdown(0);
        countdown.Update(nullptr);
        EXPECT_EQ(countdown.GetCountdown(), 3);
        // The stream is declared after the state and so destroyed before it; the state's list is
        // emptied first so that it does not point at an object that is gone.
        state.m_pHeadSFXObj = nullptr;
        QivXSound::m_pStateMgr[eMM_MAIN] = nullptr;
    }
    IsSoundEnabled = sound;
    IsNISAudioEnabled = nis;
}

TEST_F(HudPackage, TheFlasherQueue) {
    UCOM::Object owner(4);
    GenericMessage flasher(kPackage, &owner);
    // The interface asked for must lead back to this same object, since callers may reach the
    // flasher through the query.
    EXPECT_EQ(flasher.IGenericMessage::QueryInterface<IGenericMessage>(), &flasher);
    FEObject *group = Find("GENERICMESSAGEPRIMARY1");
    FEObject *header = Find("HEADER1");
    const unsigned int zoom = bStringHash("ZOOMINWHITE");
    constexpr int P = MESSAGE_PLACEMENT_PRIMARY, ONE = MESSAGE_MODE_ONE_OFF, LOOP = MESSAGE_MODE_LOOP;
    // The primary placement has two slots: slot 0 holds the message on show and slot 1 one that
    // waits. The steps below follow their states. MESSAGE_PRIORITY_ONE is the most urgent, and
    // THREE the least urgent used here.
    GenericMessageData *slots = flasher.GetSlots(P);

    // A request at least as urgent replaces the running message at once.
    ASSERT_TRUE(flasher.RequestGenericMessage("first", 0, zoom, ONE, P, MESSAGE_PRIORITY_TWO));
    // A request just fills a slot and marks it pending; the text and script come on at the next
    // Update. That is why updates stand between the requests and the checks of the header.
    flasher.Update(nullptr);
    EXPECT_EQ(slots[0].mState, MESSAGE_STATE_RUNNING);
    EXPECT_EQ(Text(header), "first");
    ASSERT_TRUE(flasher.RequestGenericMessage("second", 0, zoom, ONE, P, MESSAGE_PRIORITY_TWO));
    // Equal urgency is enough to replace: slot 0 is overwritten at once and slot 1 stays free, so
    // the first message does not come back later.
    EXPECT_EQ(slots[0].mState, MESSAGE_STATE_PENDING);
    EXPECT_EQ(slots[1].mState, MESSAGE_STATE_NONE);
    flasher.Update(nullptr);
    EXPECT_EQ(Text(header), "second");
    EXPECT_TRUE(flasher.IsGenericMessageVisible(P, "second"));

    // A less urgent one waits in the free slot until the running one ends.
    ASSERT_TRUE(flasher.RequestGenericMessage("later", 0, zoom, ONE, P, MESSAGE_PRIORITY_THREE));
    flasher.Update(nullptr);
    EXPECT_EQ(slots[1].mState, MESSAGE_STATE_PENDING);
    EXPECT_EQ(Text(header), "second");
    EndScript(group);
    // This one update does two things: it retires the finished message from slot 0 and starts the
    // waiting one, which stays in slot 1 and is not moved down.
    flasher.Update(nullptr);
    EXPECT_EQ(slots[0].mState, MESSAGE_STATE_NONE);
    EXPECT_EQ(slots[1].mState, MESSAGE_STATE_RUNNING);
    EXPECT_EQ(Text(header), "later");

    // Both slots more urgent: refused.
    flasher.FlushGenericMessages(P);
    EXPECT_FALSE(flasher.AreAnyGenericMessagesVisible(P));
    // Fills both slots, "a" running at ONE and "b" waiting at TWO, so a request at THREE finds no
    // slot it may take and is turned away.
    ASSERT_TRUE(flasher.RequestGenericMessage("a", 0, zoom, ONE, P, MESSAGE_PRIORITY_ONE));
    flasher.Update(nullptr);
    ASSERT_TRUE(flasher.RequestGenericMessage("b", 0, zoom, ONE, P, MESSAGE_PRIORITY_TWO));
    EXPECT_EQ(slots[1].mState, MESSAGE_STATE_PENDING);
    EXPECT_FALSE(flasher.RequestGenericMessage("d", 0, zoom, ONE, P, MESSAGE_PRIORITY_THREE));

    // A loop's text is replaced in place; an urgent one-off takes its slot.
    flasher.FlushGenericMessages(P);
    ASSERT_TRUE(flasher.RequestGenericMessage("10", 0, 0xA6797F23u, LOOP, P, MESSAGE_PRIORITY_TWO));
    flasher.Update(nullptr);
    EXPECT_EQ(slots[0].mState, MESSAGE_STATE_LOOPING);
    // The same loop with a new text, as a running count would send it: the state stays looping,
    // the second slot stays free and the header changes from 10 to 9.
    ASSERT_TRUE(flasher.RequestGenericMessage("9", 0, 0xA6797F23u, LOOP, P, MESSAGE_PRIORITY_TWO));
    flasher.Update(nullptr);
    EXPECT_EQ(slots[0].mState, MESSAGE_STATE_LOOPING);
    EXPECT_EQ(slots[1].mState, MESSAGE_STATE_NONE);
    EXPECT_EQ(Text(header), "9");
    // A one-off that is running lets a less urgent request wait, as "later" did above. A loop does
    // not: the request is refused, although slot 1 is free.
    EXPECT_FALSE(flasher.RequestGenericMessage("lower", 0, zoom, ONE, P, MESSAGE_PRIORITY_THREE));
    ASSERT_TRUE(flasher.RequestGenericMessage("urgent", 0, zoom, ONE, P, MESSAGE_PRIORITY_ONE));
    flasher.Update(nullptr);
    EXPECT_EQ(Text(header), "urgent");
    // The urgent message took the loop's slot, so the loop is gone and not merely covered.
    EXPECT_FALSE(flasher.IsGenericMessageVisible(P, "9"));
    flasher.HideLoopingGenericMessage(P, MESSAGE_PRIORITY_TWO);

    // Newline and caret cut the text into header and bodies.
    struct Split {
        const char *text, *head, *body1, *body2;
    };
    // Newline and caret cut in the same way, up to three parts: header, first body, second body.
    // Parts that are missing come out empty, and a leading newline gives an empty header:
    // "\nlap\n1:02.00" becomes "", "lap" and "1:02.00".
    for (const Split &s : {Split{"one\ntwo^three", "one", "two", "three"}, Split{"one^two", "one", "two", ""},
                           Split{"whole", "whole", "", ""}, Split{"\nlap\n1:02.00", "", "lap", "1:02.00"}}) {
        // The flush empties the slots, so no case can be judged by the text the one before it
        // left.
        flasher.FlushGenericMessages(P);
        ASSERT_TRUE(flasher.RequestGenericMessage(s.text, 0, zoom, ONE, P, MESSAGE_PRIORITY_ONE));
        flasher.Update(nullptr);
        EXPECT_EQ(Text(header), s.head) << s.text;
        EXPECT_EQ(Text(Find("SUBHEADER_1")), s.body1) << s.text;
        EXPECT_EQ(Text(Find("SUBHEADER_2")), s.body2) << s.text;
    }
    // The text is cut to 95 characters.
    flasher.FlushGenericMessages(P);
    const std::string longText(200, 'x');
    ASSERT_TRUE(flasher.RequestGenericMessage(longText.c_str(), 0, zoom, ONE, P, MESSAGE_PRIORITY_ONE));
    // Looked at without an Update: the text is cut when it is requested, not when it is shown.
    EXPECT_EQ(std::string(slots[0].mText).size(), 95u);
}

// Offsets given as text to the minimap's reader.
struct Scripts {
    explicit Scripts(const std::string &offsets, const std::string &flip = "") {
        mOffsets.Init("MinimapOffsets.moo", offsets.c_str(), static_cast<int>(offsets.size()));
        mFlip.Init("MinimapFlip.hoo", flip.c_str(), static_cast<int>(flip.size()));
    }
    KavoScript mOffsets, mFlip;
};

TEST(MinimapOffsets, DamagedLinesAreRefused) {
    // The package does not exist here, so the map finds no objects. Reading offsets and projecting
    // points must work without them.
    Minimap map("NO_PACKAGE.fng", 0);
    struct Case {
        const char *offsets;
        bool ok;
    };
    // A good line has the map's name and four numbers, the last of which, the scale, must be above
    // zero because the projection divides by it. Missing numbers, words, nan and inf are refused,
    // and so is a file without a line for the map.
    for (const Case &c :
         {Case{"MAP_A: 1 2 30 4", true}, Case{"MAP_A: 1 2 30", false}, Case{"MAP_A: 1 two 30 4", false},
          Case{"MAP_A: 1 2 30 0", false}, Case{"MAP_A: 1 2 30 -1", false}, Case{"MAP_A: 1 2 30 nan", false},
          Case{"MAP_A: 1 2 inf 4", false}, Case{"MAP_B: 1 2 30 4", false}, Case{"", false}}) {
        Scripts s(c.offsets);
        EXPECT_EQ(map.LoadMapOffsets("MAP_A", s.mOffsets, &s.mFlip), c.ok) << c.offsets;
    }
    // The line itself is well formed, so it is the length of the name, 64 characters, that makes
    // the reader refuse it. A null name is refused as well.
    const std::string longName(64, 'M');
    Scripts s(longName + ": 1 2 30 4");
    EXPECT_FALSE(map.LoadMapOffsets(longName.c_str(), s.mOffsets, &s.mFlip));
    EXPECT_FALSE(map.LoadMapOffsets(nullptr, s.mOffsets, &s.mFlip));
    Scripts good("MAP_A: 10 -20 90 2.5", "MAP_A:");
    ASSERT_TRUE(map.LoadMapOffsets("MAP_A", good.mOffsets, &good.mFlip));
    // The four numbers are, in order, the world position's x and y, the rotation in degrees and
    // the scale.
    EXPECT_EQ(map.mMinimapWorldPos.x, 10.0f);
    EXPECT_EQ(map.mMinimapWorldPos.y, -20.0f);
    EXPECT_EQ(map.mMinimapWorldRotation, 90.0f);
    EXPECT_EQ(map.mMinimapWorldScale, 2.5f);
    EXPECT_TRUE(map.mMinimapFlip);
}

TEST(MinimapProjection, HandComputedPoints) {
    Minimap map("NO_PACKAGE.fng", 0);
    map.mMinimapPos = bVector2(100.0f, 50.0f);
    map.mMinimapWorldPos = bVector2(10.0f, 20.0f);
    map.mMinimapWorldScale = 2.0f;
    // For (30, -14), p is (14 - 10, 30 - 20) = (4, 10). Unturned, it is halved to (2, 5), flipped
    // to (2, -5) and moved to (102, 45). Turned by 90 degrees it is (-10, 4), which ends at (95,
    // 48). The point (20, -10) is the map's own origin and lands on the corner at any rotation.
    struct Case {
        float rotation;
        bVector2 in, out;
    };
    // v = (z, -x): p = (-v.y - 10, v.x - 20), turned, divided by 2, y flipped, moved by the corner.
    for (const Case &c :
         {Case{0.0f, {30.0f, -14.0f}, {102.0f, 45.0f}}, Case{90.0f, {30.0f, -14.0f}, {95.0f, 48.0f}},
          Case{30.0f, {20.0f, -10.0f}, {100.0f, 50.0f}},
          Case{30.0f, {20.0f, -14.0f}, {101.7320508f, 49.0f}}}) {
        map.mMinimapWorldRotation = c.rotation;
        bVector2 v = c.in;
        map.WorldSpaceToMapSpace(v);
        EXPECT_NEAR(v.x, c.out.x, 1e-4f) << c.rotation;
        EXPECT_NEAR(v.y, c.out.y, 1e-4f) << c.rotation;
    }
    // At most 16 checkpoints are kept.
    Minimap::mCheckpointsCount = 0;
    // The list is static, shared by the minimaps, so the count was set to zero first. Of the 17
    // points the last is dropped: entry 15 still has x = 15, which shows that the newest one did
    // not overwrite it.
    for (int i = 0; i < 17; ++i)
        map.AddCheckpoint(bVector2(static_cast<float>(i), 0.0f), bVector2(1.0f, 0.0f));
    EXPECT_EQ(Minimap::mCheckpointsCount, Minimap::kNumCheckpoints);
    EXPECT_EQ(Minimap::mCheckpointsPos[15].x, 15.0f);
}

// The hide message of the player's own settings index hides its display
// (its flashers kept when the message asks); one for another settings
// index leaves it; the show message brings it back.
TEST_F(HudPackage, HideMessagesActOnTheirPlayersDisplayOnly) {
    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 4, 2, 1);
    IPlayer *player = race.Player(0);
    FEngHud hud(PHT_STANDARD, kPackage, player, 0);
    hud.Init();
    const Bits shown = hud.GetRaceHudFeatures();
    // The steps below expect this mask, 0 or the flasher bit alone. Were the normal mask equal to
    // one of those two, a step could pass without anything having changed.
    ASSERT_NE(shown, 0u);
    ASSERT_NE(shown, B(HudElement::kGenericMessage));
    const int mine = player->GetSettingsIndex(), other = race.Player(1)->GetSettingsIndex();
    // Different settings indices are what lets the display tell its own messages from the other
    // player's.
    ASSERT_NE(mine, other);
    const EventSys::Hash32 port(kHudFrontendPort);
    struct Step {
        const char *what;
        bool hide, flashers;
        int index;
        Bits mask;
    };
    // The steps build on one another: the fifth expects the flasher bit because the fourth left it
    // there and a message for the other player changes nothing. The show message carries no index,
    // so the index given in those rows goes unused.
    for (const Step &s :
         {Step{"another player's hide", true, false, other, shown},
          Step{"its own hide", true, false, mine, 0}, Step{"show", false, false, mine, shown},
          Step{"its own hide, flashers kept", true, true, mine, B(HudElement::kGenericMessage)},
          Step{"another player's hide, flashers kept", true, true, other, B(HudElement::kGenericMessage)},
          Step{"show again", false, false, other, shown}}) {
        if (s.hide)
            MHideHUD(s.flashers, s.index).Post(port);
        else
            MShowHUD().Post(port);
        // Post puts the message in the queue; the display hears of it in this flush.
        EventSys::Flush(0);
        EXPECT_EQ(hud.GetRaceHudFeatures(), s.mask) << s.what;
    }
}

TEST(HudDisplay, WithoutARaceTheDisplayStaysUnbuiltAndShowsNothing) {
    ASSERT_EQ(GRaceStatus::fObj, nullptr);
    // Neither a race nor a player is given. The calls that follow must do nothing instead of
    // reaching through the null pointers, and the queries must answer false or null.
    FEngHud hud(PHT_STANDARD, kPackage, nullptr, 0);
    EXPECT_FALSE(hud.WasInitialized());
    EXPECT_FALSE(hud.IsLoading());
    hud.Update(nullptr, 0.016f);
    hud.StartNewMode(nullptr);
    EXPECT_FALSE(hud.IsHudVisible());
    EXPECT_EQ(hud.GetElement(HudElement::k321Go), nullptr);
    EXPECT_FALSE(hud.IsActive());
    EXPECT_FALSE(FEngHud::ShouldRearViewMirrorBeVisible(0));
}

TEST(HudResources, TheSecondSplitDisplayCountsTheFirstOnesPack) {
    // A manager of the test's own with its fields set by hand, so the answers are checked without
    // loading a file.
    HudResourceManager m;
    m.mHudResourcesState = HRM_LOADED;
    // The pack is recorded under the first split display's type. Asked for the second type, the
    // manager must accept it, while the standard display, with its different pack, still counts as
    // not loaded.
    m.mLoadingResourcesForHudType = PHT_SPLIT1;
    EXPECT_TRUE(m.AreResourcesLoaded(PHT_SPLIT1));
    EXPECT_TRUE(m.AreResourcesLoaded(PHT_SPLIT2));
    EXPECT_FALSE(m.AreResourcesLoaded(PHT_STANDARD));
    m.mLoadingResourcesForHudType = PHT_DRAG_SPLIT1;
    EXPECT_TRUE(m.AreResourcesLoaded(PHT_DRAG_SPLIT2));
    // The type matches here, but a pack still on its way is not a loaded one.
    m.mHudResourcesState = HRM_LOADING_IN_PROGRESS;
    EXPECT_FALSE(m.AreResourcesLoaded(PHT_DRAG_SPLIT1));
    // The drag split displays have type numbers of their own but share the second player's
    // package. In the same way the texture packs go by split or full screen, and no display type
    // gives no pack name.
    EXPECT_STREQ(HudResourceManager::GetHudFengName(PHT_DRAG_SPLIT2), "HUD_Player2.fng");
    EXPECT_STREQ(HudResourceManager::GetHudTexPackFilename(PHT_SPLIT2), "GLOBAL\\HUDTEXSPLIT.BIN");
    EXPECT_STREQ(HudResourceManager::GetHudTexPackFilename(PHT_DRAG), "GLOBAL\\HUDTEXRACE.BIN");
    EXPECT_EQ(HudResourceManager::GetHudTexPackFilename(PHT_NONE), nullptr);
}

} // namespace

namespace {

// Values a gauge reads, set for one test and taken away after it.
class DalValues {
public:
    // The values are global. Clearing the ids that were set also works when a test ends early on a
    // failed ASSERT, since the destructor still runs.
    ~DalValues() {
        for (int id : mInts)
            DALTest::ClearInt(id);
        for (int id : mFloats)
            DALTest::ClearFloat(id);
    }
    // The id is noted at each call, so one set many times in a loop is listed and cleared as
    // often, which does no harm to the result.
    void Int(int id, int value) {
        DALTest::SetInt(id, value);
        mInts.push_back(id);
    }
    void Float(int id, float value) {
        DALTest::SetFloat(id, value);
        mFloats.push_back(id);
    }

private:
    std::vector<int> mInts, mFloats;
};

// Each text a message may show, its own hash as its words.
std::vector<TestSupport::LanguageText> OwnTexts(std::initializer_list<unsigned int> hashes) {
    std::vector<TestSupport::LanguageText> texts;
    for (unsigned int h : hashes) {
        char words[16];
        // A letter, eight hex digits and the end mark need 10 of the 16 bytes: 0xD3495652 becomes
        // TD3495652. Distinct hashes so give distinct texts, and a test can tell from the words
        // which text was chosen.
        std::snprintf(words, sizeof(words), "T%08X", h);
        texts.push_back({h, words});
    }
    return texts;
}

// Counts the objects on which the given script is set. Calling it for ACTIVE and for INACTIVE
// checks that no piece was left in neither state.
int Lit(FEObject *const *objects, int count, const char *script) {
    int lit = 0;
    for (int i = 0; i < count; ++i)
        lit += FE::Object::IsScriptSet(objects[i], FEHashUpper(script)) ? 1 : 0;
    return lit;
}

} // namespace

// The boost bar lights a piece for each sixteenth of the maximum, all of
// them at and above the maximum and none for a vacuum; without a maximum it
// is left as it is.
TEST_F(HudPackage, TheBoostBarLightsASixteenthOfTheMaximumPerPiece) {
    DalValues dal;
    dal.Float(FLT_MAX_BOOST_PSI, 20.0f);
    BoostGauge boost(kPackage, 0);
    boost.StartNewMode(nullptr, 0);
    struct Case {
        float psi;
        int lit;
    };
    // The number lit is 16 * psi / maximum, rounded down and held between 0 and 16. With a maximum
    // of 20, 1.3 gives 1.04 and lights one, 1.2 gives 0.96 and lights none, 19.9 gives 15.92 and
    // lights 15. That last case must stay last: the check after the loop counts on its 15 pieces.
    for (const Case &c : {Case{20.0f, 16}, Case{25.0f, 16}, Case{10.0f, 8}, Case{1.3f, 1}, Case{1.2f, 0},
                          Case{-3.0f, 0}, Case{19.9f, 15}}) {
        dal.Float(FLT_CURRENT_BOOST_PSI, c.psi);
        boost.Update(nullptr);
        EXPECT_EQ(Lit(boost.mTicks, BoostGauge::kNumTicks, "ACTIVE"), c.lit) << c.psi;
        EXPECT_EQ(Lit(boost.mTicks, BoostGauge::kNumTicks, "INACTIVE"), BoostGauge::kNumTicks - c.lit)
            << c.psi;
    }
    dal.Float(FLT_MAX_BOOST_PSI, 0.0f);
    // The new mode makes the gauge take up the changed maximum. With 0 there is nothing to divide
    // by, so the update leaves the pieces alone, although the pressure given would have lit the
    // full bar before.
    boost.StartNewMode(nullptr, 0);
    dal.Float(FLT_CURRENT_BOOST_PSI, 20.0f);
    boost.Update(nullptr);
    EXPECT_EQ(Lit(boost.mTicks, BoostGauge::kNumTicks, "ACTIVE"), 15) << "no maximum: the last bar stays";
}

// The wrong-way warning shows two seconds after the car turns the wrong
// way, dims three seconds later and goes a second after it turns back; a
// turn back within the two seconds shows nothing.
TEST_F(HudPackage, TheWrongWayWarningWaitsTwoSecondsAndGoesOneSecondAfterTheTurnBack) {
    DalValues dal;
    WrongWIndi wrong(kPackage, 0);
    ASSERT_NE(wrong.mWrongWayData, nullptr);
    wrong.StartNewMode(nullptr, 0);
    struct Step {
        float after;
        int wrongWay;
        const char *script;
    };
    // Times add up from row to row. The car turns wrong at 0, so 1.9 s still hides and 2.1 s
    // shows; 2.9 s later it still shows and at 3.1 s it is dimmed. After the turn back it stays
    // for 0.9 s and is gone at 1.1 s. The last four rows turn back after 1.6 s, and nothing comes
    // up even 5 s later.
    for (const Step &s :
         {Step{0.0f, 1, "HIDE"}, Step{1.9f, 1, "HIDE"}, Step{0.2f, 1, "SHOW"}, Step{2.9f, 1, "SHOW"},
          Step{0.2f, 1, "DIM"}, Step{0.0f, 0, "DIM"}, Step{0.9f, 0, "DIM"}, Step{0.2f, 0, "HIDE"},
          Step{0.0f, 1, "HIDE"}, Step{1.5f, 1, "HIDE"}, Step{0.1f, 0, "HIDE"}, Step{5.0f, 0, "HIDE"}}) {
        // The clock moves before the value changes, so the wait for a change begins at the update
        // that first sees it.
        Advance(s.after);
        dal.Int(DAL_VEHICLE_IS_FACING_WRONG_WAY, s.wrongWay);
        wrong.Update(nullptr);
        EXPECT_TRUE(FE::Object::IsScriptSet(wrong.mWrongWayData, FEHashUpper(s.script)))
            << s.after << " s on, wrong way " << s.wrongWay << ": " << s.script;
    }
}

// The race-over text waits for the driving view, says how the race ended,
// and the results follow five seconds after it when they are asked for.
TEST_F(HudPackage, TheRaceOverMessageWaitsForTheDrivingViewAndTheResultsFollowFiveSecondsOn) {
    UCOM::Object owner(4);
    // Gives each text its own hash as words, so the test can see which one was picked without
    // knowing the real wording.
    const TestSupport::LanguageTable texts(OwnTexts({0xD3495652u, 0x82E4DAFDu, 0x195F04B8u, 0x83802176u,
                                                     0x140DA5F5u, 0x381B2A32u, 0x43430727u, 0x01AC073Cu}));
    struct Case {
        const char *what;
        int destroyed, blown, knockedOut, timeLimited, position;
        float raceTime, limit;
        unsigned int text;
    };
    // Several reasons may hold at once, and the order decides: destroyed beats a blown engine,
    // which beats being knocked out. These rows keep position 1, so they also show that a lost car
    // beats a win. A time-limited event compares the race time with the limit: 83.5 is over 80 and
    // within 90.
    for (const Case &c : {Case{"won", 0, 0, 0, 0, 1, 83.5f, 0.0f, 0xD3495652u},
                          Case{"placed", 0, 0, 0, 0, 2, 83.5f, 0.0f, 0x82E4DAFDu},
                          Case{"destroyed", 1, 1, 1, 0, 1, 83.5f, 0.0f, 0x195F04B8u},
                          Case{"engine blown", 0, 1, 1, 0, 1, 83.5f, 0.0f, 0x83802176u},
                          Case{"knocked out", 0, 0, 1, 0, 1, 83.5f, 0.0f, 0x140DA5F5u},
                          Case{"over the limit", 0, 0, 0, 1, 1, 83.5f, 80.0f, 0x381B2A32u},
                          Case{"within the limit", 0, 0, 0, 1, 1, 83.5f, 90.0f, 0x43430727u}}) {
        SCOPED_TRACE(c.what);
        EventSys::ClearQueues(-1);
        DalValues dal;
        dal.Int(DAL_VEHICLE_IS_DRIVING_CAMERA, 0);
        dal.Int(DAL_VEHICLE_DESTROYED, c.destroyed);
        dal.Int(DAL_VEHICLE_ENGINE_BLOWN, c.blown);
        dal.Int(DAL_RACER_IS_KOED, c.knockedOut);
        dal.Int(INT_EVENT_IS_TIME_LIMITED, c.timeLimited);
        dal.Int(DAL_RACER_POSITION, c.position);
        dal.Float(DAL_RACER_RACE_TIME, c.raceTime);
        dal.Float(FLT_EVENT_TIME_LIMIT, c.limit);
        RaceOverMessage over(kPackage, &owner);
        EXPECT_TRUE(over.RequestRaceOverMessage(nullptr, true));
        over.Update(nullptr);
        // Three seconds pass over another view. The message must still be waiting after them and
        // not have been dropped or posted.
        Advance(3.0f);
        over.Update(nullptr);
        EXPECT_TRUE(EventTest::QueuedOf<EFlasherGeneric>().empty()) << "not over another view";
        dal.Int(DAL_VEHICLE_IS_DRIVING_CAMERA, 1);
        over.Update(nullptr);
        const auto flashers = EventTest::QueuedOf<EFlasherGeneric>();
        ASSERT_EQ(flashers.size(), 1u);
        const std::string text = flashers[0]->fString;
        const std::string expected = Localize::GetLocalizedString(c.text);
        ASSERT_FALSE(expected.empty());
        // Just the beginning is compared, because more may follow the text on a second line.
        EXPECT_EQ(text.compare(0, expected.size(), expected), 0) << text;
        // A second line is expected when the car finished a race without a time limit, as in the
        // won and placed rows. With a limit, or when the car was out, the text stands alone.
        EXPECT_EQ(text.find('\n') != std::string::npos,
                  c.timeLimited == 0 && c.destroyed + c.blown + c.knockedOut == 0)
            << text;
        EXPECT_EQ(static_cast<unsigned>(flashers[0]->fScript), 0x8AB83EDBu);
        EXPECT_EQ(flashers[0]->fMessageMode, MESSAGE_MODE_ONE_OFF);
        EXPECT_EQ(flashers[0]->fMessagePriority, MESSAGE_PRIORITY_ONE);
        // Takes the flasher away, so what is found in the queue from here on was posted after it.
        EventSys::ClearQueues(-1);
        // The steps add up to 4.9 seconds since the text, just short of the five; the 0.2 after
        // them bring it to 5.1 and the results are due.
        for (float step : {1.0f, 1.0f, 1.0f, 1.0f, 0.9f}) {
            Advance(step);
            over.Update(nullptr);
        }
        EXPECT_TRUE(EventTest::QueuedOf<EShowResults>().empty()) << "4.9 s on";
        Advance(0.2f);
        over.Update(nullptr);
        const auto results = EventTest::QueuedOf<EShowResults>();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]->fPostMenu, 3);
        EXPECT_TRUE(EventTest::QueuedOf<EFlasherGeneric>().empty()) << "the text once";
        EventSys::ClearQueues(-1);
        // Both posts are done by now, so the whole queue must stay empty, not just the results.
        Advance(10.0f);
        over.Update(nullptr);
        EXPECT_TRUE(EventTest::Queued().empty()) << "the results once";
    }
    // Without results to follow nothing comes after the text.
    DalValues dal;
    dal.Int(DAL_VEHICLE_IS_DRIVING_CAMERA, 1);
    RaceOverMessage over(kPackage, &owner);
    // The second argument false asks for the text without the results. Six seconds, past the five
    // of the loop above, show that they were not merely late.
    over.RequestRaceOverMessage(nullptr, false);
    over.Update(nullptr);
    EventSys::ClearQueues(-1);
    Advance(6.0f);
    over.Update(nullptr);
    EXPECT_TRUE(EventTest::QueuedOf<EShowResults>().empty());
}

// The drag tachometer rates the launch and each shift by the rev bar's
// tick against the shift zone [L, H]: a launch inside it is perfect, within
// two ticks of it good, further away unrated; a shift in [L, H) perfect, at
// L - 1 or H to H + 1 good, otherwise poor.
TEST_F(HudPackage, DragLaunchesAndShiftsAreRatedByTheirTickAgainstTheShiftZone) {
    // The launch ratings and the shift ratings have separate texts, so the words tell both the
    // grade and the event it was given for.
    const TestSupport::LanguageTable texts(
        OwnTexts({0x3A9DFE6Bu, 0x9DAD790Bu, 0x52F0FDCEu, 0x90B2FB4Eu, 0x96F3E20Au}));
    HudRace::Race race(GRace::kRaceType_Drag_HeadsUp, 2);
    IPlayer *player = race.Player(0);
    DigitalTachometer tach(kPackage, 0);
    race.Racer(0).SetRaceTime(0.3f);
    tach.StartNewMode(player, 0);
    ASSERT_TRUE(tach.mTachCmd.IsDragRace());
    ASSERT_NE(tach.mRacerInfo, nullptr);
    EventSys::ClearQueues(-1);
    const float n = static_cast<float>(tach.mNumRpmTicks), t = static_cast<float>(tach.mRpmTemplate);
    tach.mTachCmd.mMinPerfectShiftRPM = 4000.0f;
    tach.mTachCmd.mMaxPerfectShiftRPM = 4500.0f;
    // The same rounding as the bar's own zone: down for the low edge and up for the high one,
    // after tick = n * rpm / t.
    const int low = static_cast<int>(std::floor(n * 4000.0f / t)),
              high = static_cast<int>(std::ceil(n * 4500.0f / t));
    // With a narrower zone the inner cases low and high - 1 would meet or change places, and the
    // table would no longer test two edges.
    ASSERT_LT(low + 2, high) << "a zone some ticks wide";
    // First gear and a moving car are needed for a rating; the checks after the loop take one of
    // them away at a time.
    tach.mTachCmd.mGear = G_FIRST;
    tach.mTachCmd.mSpeed = 20.0f;
    const HSIMABLE own = race.Car(0).mSimable.GetInstanceHandle();
    // Empties the queue, runs the call and gives back the text of the first flasher it queued, or
    // "none". Clearing first keeps the result of one rating out of the next.
    auto posted = [](auto &&rate) {
        EventSys::ClearQueues(-1);
        rate();
        const auto got = EventTest::QueuedOf<EFlasherGeneric>();
        return got.empty() ? std::string("none") : std::string(got[0]->fString);
    };
    auto text = [](unsigned int hash) { return std::string(Localize::GetLocalizedString(hash)); };
    struct Case {
        int tick;
        unsigned int launch, shift; // 0: nothing shown
    };
    // The two ratings differ at the edges. At high a launch is still perfect but a shift is only
    // good. At low - 2 a launch is good and a shift poor. At low - 3 a launch shows nothing, while
    // a shift still gets its poor.
    for (const Case &c : {Case{low, 0x3A9DFE6Bu, 0x52F0FDCEu}, Case{high - 1, 0x3A9DFE6Bu, 0x52F0FDCEu},
                          Case{high, 0x3A9DFE6Bu, 0x90B2FB4Eu}, Case{low - 1, 0x9DAD790Bu, 0x90B2FB4Eu},
                          Case{low - 2, 0x9DAD790Bu, 0x96F3E20Au}, Case{low - 3, 0u, 0x96F3E20Au},
                          Case{high + 1, 0x9DAD790Bu, 0x90B2FB4Eu}, Case{high + 2, 0x9DAD790Bu, 0x96F3E20Au},
                          Case{high + 3, 0u, 0x96F3E20Au}}) {
        // Half a tick is added so that the engine speed lies in the middle of the tick; at its
        // very edge, float rounding could drop it into the one below.
        tach.mTachCmd.mRPM = (static_cast<float>(c.tick) + 0.5f) * t / n;
        EXPECT_EQ(posted([&] { tach.OnDragLaunch(MDragLaunch()); }), c.launch ? text(c.launch) : "none")
            << "launch at tick " << c.tick << " of zone " << low << "-" << high;
        EXPECT_EQ(posted([&] { tach.OnShiftedUp(MShiftedUp(own)); }), text(c.shift))
            << "shift at tick " << c.tick << " of zone " << low << "-" << high;
    }
    // Another racer's shift, neutral, and a standing car are not rated.
    tach.mTachCmd.mRPM = (static_cast<float>(low) + 0.5f) * t / n;
    // The engine speed is on a perfect tick, so "none" can only come from the handle of the other
    // car.
    EXPECT_EQ(posted([&] { tach.OnShiftedUp(MShiftedUp(race.Car(1).mSimable.GetInstanceHandle())); }),
              "none");
    tach.mTachCmd.mSpeed = 0.0f;
    EXPECT_EQ(posted([&] { tach.OnShiftedUp(MShiftedUp(own)); }), "none");
    // The speed is put back to 20 in the next line, so that the neutral gear alone stands in the
    // way of the rating.
    tach.mTachCmd.mGear = G_NEUTRAL;
    tach.mTachCmd.mSpeed = 20.0f;
    EXPECT_EQ(posted([&] { tach.OnDragLaunch(MDragLaunch()); }), "none");
    EventSys::ClearQueues(-1);
}

namespace {

// Bit 0 of the flags marks an object as hidden. A null object counts as not shown, so a missing
// icon cannot pass as a visible one.
bool Shown(const FEObject *o) {
    return o && !(o->Flags & 1u);
}

unsigned int TextureOf(const FEObject *o) {
    return o ? o->Handle : 0u;
}

} // namespace

// The other racers still racing take car icons first, then the active
// ghost cars (white, with the ghost's picture); an icon a ghost had goes
// back to the car picture when a racer takes it. Twenty icons: the
// twenty-first car gets none.
TEST_F(HudPackage, TheMinimapsCarIconsGoToTheRacersThenTheActiveGhostsAndTheTwentyFirstGetsNone) {
    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 4, 1, 1);
    std::vector<std::unique_ptr<GOpponent>> opponents;
    for (int i = 0; i < 4; ++i) {
        // The racers are handed plain pointers below, and this vector keeps the opponents alive
        // for the whole test.
        opponents.push_back(std::make_unique<GOpponent>(i, 100u + static_cast<unsigned int>(i), 0u));
        opponents.back()->EnterRace();
        race.Racer(i).SetOpponent(opponents.back().get());
    }
    // Puts racer 2 in a group other than racer 0's, whose player the map is drawn for. Its icon
    // must then take the other class's colour, which is checked after the steps.
    race.Racer(2).mStats.mLocal.mRacerGroup = race.Racer(0).mStats.mLocal.mRacerGroup + 1;
    Fakes::Log log;
    Fakes::TraceCar ghost(log, 90), parked(log, 91);
    ASSERT_TRUE(ghost.mVehicle.AddToList(VEHICLE_GHOST));
    ASSERT_TRUE(parked.mVehicle.AddToList(VEHICLE_GHOST));
    // On the ghost list but not active, so it must not take an icon: the counts below allow for
    // one ghost.
    parked.mVehicle.mActive = false;

    Minimap map(kPackage, 0);
    ASSERT_NE(map.mCarIcon, nullptr);
    ASSERT_NE(map.mCarIconTexture, Minimap::kGhostIconTexture);
    // The map has to be visible before the icon checks mean anything, and the next line makes sure
    // that the toggle turned it on.
    map.Toggle();
    ASSERT_TRUE(map.IsElementVisible());
    auto shown = [&] {
        int n = 0;
        for (FEObject *o : map.mIcons)
            n += Shown(o);
        return n;
    };
    struct Step {
        const char *what;
        bool hideSecond;
        int icons;
        std::vector<unsigned int> textures; // of the icons shown, in order
    };
    const unsigned int car = map.mCarIconTexture, ghostPicture = Minimap::kGhostIconTexture;
    // The player's own car has an icon of its own, so the other three racers take icons 0 to 2 and
    // the ghost icon 3. With one racer hidden the ghost moves down to icon 2. When the racer is
    // back, that icon must lose the ghost's picture and show the car again.
    for (const Step &s : {Step{"three racers and a ghost", false, 4, {car, car, car, ghostPicture}},
                          Step{"a racer hidden", true, 3, {car, car, ghostPicture}},
                          Step{"the racer back", false, 4, {car, car, car, ghostPicture}}}) {
        opponents[1]->SetHidden(s.hideSecond);
        map.Update(race.Player(0));
        EXPECT_EQ(shown(), s.icons) << s.what;
        for (size_t i = 0; i < s.textures.size(); ++i) {
            EXPECT_TRUE(Shown(map.mIcons[i])) << s.what << ", icon " << i;
            EXPECT_EQ(TextureOf(map.mIcons[i]), s.textures[i]) << s.what << ", icon " << i;
        }
    }
    // Racer 2 runs in another class; the ghost is white.
    const FEColor other = FE::Object::GetObjectColor(map.mIcons[1]);
    // Packs the four channels with alpha on top, then red, green and blue, the layout in which the
    // map keeps its colour.
    EXPECT_EQ((static_cast<unsigned int>(other.a) << 24) | (static_cast<unsigned int>(other.r) << 16) |
                  (static_cast<unsigned int>(other.g) << 8) | other.b,
              map.mOtherClassColour);
    const FEColor white = FE::Object::GetObjectColor(map.mIcons[3]);
    // With channels that go up to 255, the sum reaches 1020 just when all four are full: opaque
    // white.
    EXPECT_EQ(white.r + white.g + white.b + white.a, 4 * 255);
    EXPECT_TRUE(Shown(map.mPlayerIcon));

    // The last update used four icons, yet taking starts at icon 0 again, because an update leaves
    // none of them marked as taken.
    for (int i = 0; i < Minimap::kNumIcons; ++i)
        EXPECT_EQ(map.TakeCarIcon(), map.mIcons[i]) << i;
    EXPECT_EQ(map.TakeCarIcon(), nullptr) << "the twenty-first car";
    map.Update(race.Player(0));
    EXPECT_EQ(map.TakeCarIcon(), map.mIcons[0]) << "each update starts the icons again";
}

// The sector triggers of the world (children of the sector collection, in
// the world) become the minimap's checkpoints, at most sixteen: the
// seventeenth is not kept, and other triggers are passed over.
TEST_F(HudPackage, TheMinimapTakesTheActiveSectorTriggersUpToSixteen) {
    // Writes one trigger as the text form of gameplay data, with its parent as a parameter: the
    // parent is what makes it a sector trigger or not.
    auto trigger = [](const std::string &name, float x, const std::string &parent) {
        return "collection gameplay " + name + " parent " + parent +
               "\nTemplate 0\nTemplateBinding 6\nWidth 4\n" + "Position " + std::to_string(x) + " 5 0\n";
    };
    std::string text = "collection gameplay 0x6DC1D4C4 parent trigger\nTemplate 1\nTemplateBinding 6\n";
    // Seventeen, one more than the map keeps, at x = 10, 20 and so on to 170, so that a kept point
    // tells which trigger it came from.
    for (int i = 1; i <= 17; ++i)
        text += trigger("sector" + std::to_string(i), 10.0f * static_cast<float>(i), "0x6DC1D4C4");
    // Two that must be passed over, each for a single reason: the first is enabled below but has
    // another parent, the second has the right parent but is not enabled.
    text += trigger("finish", 500.0f, "trigger") + trigger("closed", 600.0f, "0x6DC1D4C4");
    GameplayTest::GameplayData data(text);
    data.Manager().BeginGameplay();
    // Gameplay has to begin first; then each sector trigger is looked up and enabled by hand. A
    // null here would mean that the text was not read as meant.
    for (int i = 1; i <= 17; ++i) {
        GTrigger *t = data.Get<GTrigger>(("sector" + std::to_string(i)).c_str());
        ASSERT_NE(t, nullptr) << i;
        t->Enable(true);
    }
    ASSERT_NE(data.Get<GTrigger>("finish"), nullptr);
    ASSERT_NE(data.Get<GTrigger>("closed"), nullptr);
    data.Get<GTrigger>("finish")->Enable(true);

    Minimap map(kPackage, 0);
    ASSERT_EQ(Minimap::mCheckpointsCount, 0);
    map.InitSectorTriggers(true);
    EXPECT_EQ(Minimap::mCheckpointsCount, Minimap::kNumCheckpoints);
    // A set drops repeats, so sixteen entries in it prove sixteen different triggers. The range
    // check in the loop shuts out the points at 500 and 600.
    std::set<int> kept;
    for (int i = 0; i < Minimap::mCheckpointsCount; ++i) {
        // A world point (x, 5, 0) is the map vector (x, 5).
        const bVector2 &p = Minimap::mCheckpointsPos[i];
        EXPECT_NEAR(p.y, 5.0f, 1e-4f) << i;
        const int x = static_cast<int>(std::lround(p.x));
        EXPECT_TRUE(x % 10 == 0 && x >= 10 && x <= 170) << "not a sector trigger: " << x;
        kept.insert(x);
    }
    EXPECT_EQ(kept.size(), 16u) << "each trigger once";
    // The map is full when this second call comes, and the count must not grow past the limit.
    map.InitSectorTriggers(true);
    EXPECT_EQ(Minimap::mCheckpointsCount, Minimap::kNumCheckpoints) << "the seventeenth is not kept";
    data.Manager().EndGameplay();
}

// The drag card pairs grid 0 with 1, an odd grid with the one below and an
// even one with the one above; the opponent takes the left lane for an
// even grid unless the race day orders the lanes the other way (2).
TEST(DragMatchup, GridPairsAndTheirLanes) {
    struct Case {
        int grid, partner, lanes;
        bool opponentLeft;
    };
    // Grid 5 is paired with 4 and 4 with 5. With lane order 2 the opponent is not on the left for
    // grid 0, where order 0 puts him there, and also not for grid 3, so 2 is no plain swap of the
    // sides. Grid -1 has no partner, and its lane is not asked for.
    for (const Case &c :
         {Case{0, 1, 0, true}, Case{1, 0, 0, false}, Case{5, 4, 0, false}, Case{4, 5, 1, true},
          Case{0, 1, 2, false}, Case{3, 2, 2, false}, Case{-1, -1, 0, false}}) {
        EXPECT_EQ(FENISFlasher::PartnerGrid(c.grid), c.partner) << c.grid;
        if (c.grid >= 0) {
            EXPECT_EQ(FENISFlasher::OpponentOnLeft(c.grid, c.lanes), c.opponentLeft)
                << c.grid << " " << c.lanes;
        }
    }
}

// Split screen: the first display asks for the split pack, the second asks
// for nothing and counts as loaded once the first one's pack is in; only the
// first has a minimap.
TEST_F(HudPackage, TheSecondSplitDisplayLoadsNoTexturesHasNoMinimapAndIsReadyWithTheFirstOnesPack) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // SetUp added the single-race package alone; the two split packages must be known to the rig
    // before displays are built over them.
    for (const char *name : {"HUD_Player1.fng", "HUD_Player2.fng"}) {
        std::ifstream in(std::string(source) + "/data/frontend/" + name + ".txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_TRUE(mRig.Add(lines)) << name;
    }
    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 4, 2, 1);
    {
        FEngHud first(PHT_SPLIT1, "HUD_Player1.fng", race.Player(0), 0);
        EXPECT_EQ(TheHudResourceManager.mHudResourcesState, HRM_LOADING_IN_PROGRESS);
        EXPECT_EQ(TheHudResourceManager.mLoadingResourcesForHudType, PHT_SPLIT1);
        // Kept so that the next check can see whether building the second display put another pack
        // in its place.
        ResourceFile *pack = TheHudResourceManager.mHudTextures;
        FEngHud second(PHT_SPLIT2, "HUD_Player2.fng", race.Player(1), 1);
        EXPECT_EQ(TheHudResourceManager.mHudTextures, pack) << "the second display loaded a pack";
        EXPECT_EQ(TheHudResourceManager.mLoadingResourcesForHudType, PHT_SPLIT1);
        // The second display depends on the first one's pack, and that is still loading.
        EXPECT_FALSE(second.AreResourcesLoaded());
        // Calls the loader's completion by hand, as no real file arrives in the test. From here
        // both displays count as loaded, and Init may follow.
        HudResourceManager::LoadingCompleteCallback(&TheHudResourceManager);
        EXPECT_TRUE(first.AreResourcesLoaded());
        EXPECT_TRUE(second.AreResourcesLoaded());
        first.Init();
        second.Init();
        mRig.Service();
        EXPECT_TRUE(second.WasInitialized());
        EXPECT_NE(first.GetElement(HudElement::kMinimap), nullptr);
        EXPECT_EQ(second.GetElement(HudElement::kMinimap), nullptr);
        // Shows that the missing minimap is the exception: the second display has its own
        // tachometer, countdown and flashers.
        for (HudElement::eHudElementIds id :
             {HudElement::kTachometer, HudElement::k321Go, HudElement::kGenericMessage})
            EXPECT_NE(second.GetElement(id), nullptr) << id;
    }
    // Leaving the block destroyed the second display and then the first, the reverse of the order
    // in which they were built.
    EXPECT_EQ(TheHudResourceManager.mHudResourcesState, HRM_NOT_LOADED)
        << "the first display unloads its pack";
}

// Each sample display package holds every object and script its display's
// elements look up: the display of each type is built over its package, its
// elements set up for the race and run for a few seconds, and no lookup
// misses.
TEST_F(HudPackage, EveryObjectAndScriptTheElementsLookUpIsInTheirSamplePackage) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const char *name : {"HUD_SingleRaceDrag.fng", "HUD_Player1.fng", "HUD_Player2.fng"}) {
        std::ifstream in(std::string(source) + "/data/frontend/" + name + ".txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_TRUE(mRig.Add(lines)) << name;
    }
    struct Case {
        ePlayerHudType type;
        int race;
    };
    for (const Case &c :
         {Case{PHT_STANDARD, GRace::kRaceType_Circuit_HeadsUp}, Case{PHT_DRAG, GRace::kRaceType_Drag_HeadsUp},
          Case{PHT_SPLIT1, GRace::kRaceType_Circuit_HeadsUp},
          Case{PHT_SPLIT2, GRace::kRaceType_Circuit_HeadsUp}}) {
        // Taken from the manager and not written out, so the name the game itself would use is the
        // one that is tested.
        const char *package = HudResourceManager::GetHudFengName(c.type);
        HudRace::Race race(c.race, 4, 2, 1);
        IPlayer *player = race.Player(c.type == PHT_SPLIT2 ? 1 : 0);
        // Opened before the display is built and read after it is gone, so lookups made while
        // building, running and tearing down are all recorded.
        FengRig::MissedLookups missed;
        {
            FEngHud hud(c.type, package, player, c.type == PHT_SPLIT2 ? 1 : 0);
            HudResourceManager::LoadingCompleteCallback(&TheHudResourceManager);
            hud.Init();
            mRig.Service();
            ASSERT_TRUE(hud.WasInitialized()) << package;
            // These calls bring on the countdown, both directions of the fade, a one-off message
            // and a loop, whose scripts a quiet display might not look up.
            hud.BeginCountdown(0);
            hud.FadeAll(true);
            hud.FadeAll(false);
            FEngHud::ShowFlasher("ONE\nTWO", bStringHash("ZOOMINWHITE"), MESSAGE_PRIORITY_ONE, player, false);
            FEngHud::ShowFlasher("LOOP", bStringHash("REDGREEN"), MESSAGE_PRIORITY_TWO, player, true);
            EventSys::Flush(0);
            // Eight frames of 0.75 s make six seconds, enough for the slower changes to come due.
            // GO is shown at the fifth frame, so some updates run before it and some after.
            for (int frame = 0; frame < 8; ++frame) {
                // A display has just some of the elements, and the others come back null and are
                // passed over.
                for (int id = 0; id < HudElement::kMaxHudElements; ++id)
                    if (HudElement *e = hud.GetElement(static_cast<HudElement::eHudElementIds>(id)))
                        e->Update(player);
                mRig.Service();
                Advance(0.75f);
                if (frame == 4)
                    hud.ShowGO();
            }
        }
        mRig.Service();
        // Reports each miss by itself and goes on, so one run lists them for the four display
        // types.
        for (const std::string &line : missed.Take())
            ADD_FAILURE() << package << ": " << line;
    }
    // The cinematic flashers' cards, each kind over a drag race.
    const char *cards = "HUD_NISflashers.fng";
    std::ifstream in(std::string(source) + "/data/frontend/" + cards + ".txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_TRUE(mRig.Add(lines));
    cFEng::mInstance->PushNoControlPackage(cards, 103, 0);
    mRig.Service();
    HudRace::Race race(GRace::kRaceType_Drag_HeadsUp, 2, 1, 1);
    FengRig::MissedLookups missed;
    // A kind that sets nothing up: what the screen base probes for is optional.
    FENISFlasher::mCurrentState = 99;
    ScreenConstructorData data{cards, nullptr, 0};
    FENISFlasher screen(&data);
    // Take empties the record as well, and its result is dropped here on purpose: what counts is
    // what the kinds below fail to find.
    missed.Take();
    // The one screen is set up again for each kind from 0 to 4, chosen through the static state
    // that Init reads.
    for (int kind = 0; kind <= 4; ++kind) {
        FENISFlasher::mCurrentState = kind;
        screen.Init();
        mRig.Service();
    }
    // The state is static and would otherwise stay at 4 for later tests.
    FENISFlasher::mCurrentState = 0;
    for (const std::string &line : missed.Take())
        ADD_FAILURE() << cards << ": " << line;
}

namespace {

// A driving view's mover whose point of view a test turns round.
class DriveMover : public CameraMover {
public:
    // The type given to the base class is what the display takes for a driving view. The mover
    // brings its own camera, so no real one has to run.
    DriveMover() : CameraMover(EVIEW_NONE, CM_DRIVE_CUBIC) { pCamera = &mCamera; }
    bool IsLookBackPOV() override { return mLookBack; }
    Camera mCamera;
    bool mLookBack = false;
};

} // namespace

// The display shows only over the player's driving view: nothing without a
// view or with another mover, the fade alone while the driver looks back,
// nothing while the camera is detached, a package has control or a region
// or track loads; and nothing for the one frame in which the widescreen
// option changes.
TEST_F(HudPackage, TheGameFlowMaskWantsTheDrivingViewWithNothingInTheWay) {
    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 4, 1, 1);
    IPlayer *player = race.Player(0);
    // This view is shared by the whole program, so its camera is saved below and put back at the
    // end, as is the game flow's state.
    View &view = View::sViews[EVIEW_PLAYER1];
    DriveMover drive;
    CameraMover other(EVIEW_NONE, CM_NONE_TYPE);
    // It uses the same camera as the driving mover, so the two differ by their type and not by
    // what they look through.
    other.pCamera = &drive.mCamera;
    Camera *savedCamera = view.pCamera;
    view.pCamera = &drive.mCamera;
    const GameFlowState savedState = TheGameFlowManager.GetState();
    DalValues dal;
    // With nothing in the way the mask is all ones: the game flow takes features away, and which
    // of them are shown is left to the race mode.
    const Bits all = ~Bits{0};
    auto mask = [&] { return FEngHud::GetGameflowHudSettings(player, 0); };

    player->SetRenderPort(-1);
    EXPECT_EQ(mask(), 0u) << "no view";
    player->SetRenderPort(EVIEW_PLAYER1);
    EXPECT_EQ(mask(), 0u) << "a view without a mover";
    ASSERT_TRUE(view.AttachGameCameraMover(&other));
    EXPECT_EQ(mask(), 0u) << "another mover";
    // The first mover is taken off before the driving one goes on, so the view has just one at a
    // time.
    view.UnattachGameCameraMover(&other);
    ASSERT_TRUE(view.AttachGameCameraMover(&drive));
    EXPECT_EQ(mask(), all) << "the driving view";
    drive.mLookBack = true;
    EXPECT_EQ(mask(), B(HudElement::kFadeToBlack)) << "looking back";
    drive.mLookBack = false;
    dal.Int(INT_IS_CAMERA_ATTACHED, 0);
    EXPECT_EQ(mask(), 0u) << "the camera detached";
    dal.Int(INT_IS_CAMERA_ATTACHED, 1);
    EXPECT_EQ(mask(), all) << "the camera attached";
    {
        // Nothing hands this object over to the display: that it exists is enough for the mask to
        // notice it, and the end of the block takes it away. Until it asks for the display, the
        // countdown alone is let through, though the driving view is attached.
        struct Cinematic : INIS {
            bool mDraw = false;
            bool GetDrawHud() const override { return mDraw; }
            CAnimScene *GetAnimScene() const override { return nullptr; }
        } nis;
        EXPECT_EQ(mask(), B(HudElement::k321Go)) << "a cinematic without the display";
        nis.mDraw = true;
        EXPECT_EQ(mask(), all) << "a cinematic that draws the display, over the driving view";
        drive.mLookBack = true;
        EXPECT_EQ(mask(), B(HudElement::kFadeToBlack)) << "a cinematic that draws the display, looking back";
        drive.mLookBack = false;
    }
    // Written straight into the field, so the mask sees the state without the game flow doing the
    // work of a real change.
    for (GameFlowState loading : {GAMEFLOW_STATE_LOADING_REGION, GAMEFLOW_STATE_LOADING_TRACK}) {
        TheGameFlowManager.CurrentGameFlowState = loading;
        EXPECT_EQ(mask(), 0u) << "loading " << loading;
    }
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    EXPECT_EQ(mask(), all) << "racing";
    ASSERT_TRUE(mRig.Add({"package HUD_TEST_MENU.fng"}));
    // Unlike the fixture's push, this one gives the package control, and that alone is what
    // empties the mask. The rig's answer is checked on both sides of it, so a push that had not
    // worked would be noticed.
    cFEng::mInstance->QueuePackagePush("HUD_TEST_MENU.fng", 0);
    mRig.Service();
    ASSERT_EQ(mRig.InControl(), "HUD_TEST_MENU.fng");
    EXPECT_EQ(mask(), 0u) << "a package with control";
    cFEng::mInstance->QueuePackagePop(1);
    mRig.Service();
    ASSERT_EQ(mRig.InControl(), "");
    EXPECT_EQ(mask(), all) << "the package gone";

    // The widescreen option changed: one frame of nothing, then the display again.
    FEngHud hud(PHT_STANDARD, kPackage, player, 0);
    HudResourceManager::LoadingCompleteCallback(&TheHudResourceManager);
    hud.Init();
    // The display must show something before the option changes, or the 0 that follows would prove
    // nothing.
    ASSERT_NE(hud.DetermineHudFeatures(player), 0u);
    dal.Int(DAL_OPTIONS_WIDESCREEN, 1);
    EXPECT_EQ(hud.DetermineHudFeatures(player), 0u) << "the frame the option changes";
    // Takes up the new setting. Without this call the option and the display's own idea of it
    // would still differ at the next check.
    hud.SetWideScreenMode();
    EXPECT_NE(hud.DetermineHudFeatures(player), 0u) << "the frame after";

    // The mover and its camera are locals of this test, so the shared view must let go of both
    // before they are destroyed.
    view.UnattachGameCameraMover(&drive);
    view.pCamera = savedCamera;
    TheGameFlowManager.CurrentGameFlowState = savedState;
}

namespace {

// The common sounds asked for, in order.
struct HeardSounds : QivXCommon {
    // Takes the place of the common sounds: it keeps each trigger in the order it came and plays
    // nothing.
    int Play(eMenuSoundTriggers t) override {
        mPlayed.push_back(t);
        return 0;
    }
    std::vector<int> mPlayed;
};

} // namespace

// Each of 3, 2 and 1 ticks with the race's count sound, a drag race's own.
TEST_F(HudPackage, TheCountdownTicksWithTheRacesOrTheDragsSound) {
    const int sound = IsSoundEnabled, nis = IsNISAudioEnabled;
    IsSoundEnabled = 1;
    IsNISAudioEnabled = 0; // no cut-scene stream to wait for
    {
        AudioTest::Rig rig;
        HeardSounds heard;
        // Puts the recorder where the game looks for its common sounds. It is a local that is
        // destroyed before the rig, so the pointer is cleared at the end of the block.
        rig.mRoot.m_pCmnSnd = &heard;
        ASSERT_EQ(g_pQivXSound, &rig.mRoot);
        struct Case {
            int race, tick;
        };
        for (const Case &c : {Case{GRace::kRaceType_Circuit_HeadsUp, UISND_HUD_COUNTDOWN},
                              Case{GRace::kRaceType_Drag_HeadsUp, UISND_HUD_DRAG_COUNTDOWN}}) {
            HudRace::Race race(c.race, 2, 1, 1);
            Countdown countdown(kPackage, 0);
            // One recorder serves both races, so it starts empty for each.
            heard.mPlayed.clear();
            countdown.BeginCountdown(0);
            countdown.Update(nullptr);
            // The update before the loop has already gone from 4 to 3. The four seconds then bring
            // 2, 1, GO and a second within GO, which makes three ticks and shows that GO adds
            // none.
            for (int second = 0; second < 4; ++second) {
                Advance(1.0f);
                countdown.Update(nullptr);
            }
            EXPECT_EQ(countdown.GetCountdown(), RACE_COUNTDOWN_NUMBER_GO) << c.race;
            EXPECT_EQ(heard.mPlayed, (std::vector<int>{c.tick, c.tick, c.tick})) << c.race;
        }
        rig.mRoot.m_pCmnSnd = nullptr;
    }
    IsSoundEnabled = sound;
    IsNISAudioEnabled = nis;
}

// The display tells gameplay it is loaded when built and again at each new
// race mode.
TEST_F(HudPackage, TheDisplayTellsItIsLoadedAfterItsBuildAndEachNewMode) {
    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 4, 1, 1);
    // The catcher keeps what it has heard, so the numbers below are totals: 2 after the build, and
    // 3 once a new mode has added its one.
    Catch<MNotifyHudLoaded> loaded(EventSys::Hash32("Gameplay"));
    FEngHud hud(PHT_STANDARD, kPackage, race.Player(0), 0);
    EventSys::Flush(0);
    EXPECT_EQ(loaded.mGot.size(), 0u) << "before the build";
    // The build starts the first mode, which tells once, then tells itself.
    hud.Init();
    EventSys::Flush(0);
    EXPECT_EQ(loaded.mGot.size(), 2u) << "after the build";
    hud.StartNewMode(race.Player(0));
    EventSys::Flush(0);
    EXPECT_EQ(loaded.mGot.size(), 3u) << "after a new mode";
}

// A map in the flip list has its icon group turned half round; where a
// point lands on the map does not change.
TEST_F(HudPackage, AFlippedMapTurnsItsIconsAndProjectsAsBefore) {
    Minimap map(kPackage, 0);
    ASSERT_NE(map.mMasterIconGrp, nullptr);
    ASSERT_NE(map.mMasterIconGrp->GetObjData(), nullptr);
    struct Case {
        const char *flip;
    };
    std::vector<bVector2> landed;
    for (const Case &c : {Case{""}, Case{"MAP_A:"}, Case{"MAP_B:"}}) {
        // The cases share the one icon group of the package, so it is turned back first; otherwise
        // the case after the flipped one would start half round.
        FE::Object::SetRotationZ(map.mMasterIconGrp, 0.0f);
        Scripts s("MAP_A: 10 -20 30 2.5", c.flip);
        ASSERT_TRUE(map.LoadMapOffsets("MAP_A", s.mOffsets, &s.mFlip)) << c.flip;
        // The second list names this map and the third a different one, which must have no effect.
        const bool flipped = std::string(c.flip) == "MAP_A:";
        EXPECT_EQ(map.mMinimapFlip, flipped) << c.flip;
        const FEQuaternion q = map.mMasterIconGrp->GetObjData()->Rot;
        // A half turn about z has the quaternion z = 1, w = 0 up to sign, and no turn has z = 0, w
        // = 1. The sizes are compared because a quaternion and its negative are the same rotation.
        EXPECT_NEAR(std::fabs(q.z), flipped ? 1.0f : 0.0f, 1e-4f) << c.flip;
        EXPECT_NEAR(std::fabs(q.w), flipped ? 0.0f : 1.0f, 1e-4f) << c.flip;
        // The same point goes through each case, and the landings are then compared with the
        // first, where the map was not flipped.
        bVector2 v(40.0f, -25.0f);
        map.WorldSpaceToMapSpace(v);
        landed.push_back(v);
    }
    for (const bVector2 &v : landed) {
        EXPECT_NEAR(v.x, landed[0].x, 1e-5f);
        EXPECT_NEAR(v.y, landed[0].y, 1e-5f);
    }
}

// The disc's offsets file with a damaged line for the event's map: the
// minimap hides itself with one message naming the file and the race's
// display goes on without it; a good line shows it.
TEST_F(HudPackage, ADamagedOffsetsLineHidesTheMinimapWithOneMessage) {
    // Set up just when it is missing, so the test works both by itself and after one that has
    // already made the pool.
    if (!gSharedStringPool.StringTable)
        bInitSharedStringPool(64 * 1024); // file names
    DalValues dal;
    dal.Int(INT_EVENT_HASH, 0x1234);
    const std::string longName(64, 'M'), longLine = longName + ": 1 2 30 4";
    struct Case {
        const char *name, *line;
        bool shown;
    };
    // Unlike the reader's own test, these cases go through the files and the constructor. A file
    // with a good line for another map counts as damaged too, and so does a name of 64 characters
    // whose line is otherwise right.
    for (const Case &c :
         {Case{"MAP_A", "MAP_A: 1 2 30 4", true}, Case{"MAP_A", "MAP_A: 1 2 30", false},
          Case{"MAP_A", "MAP_A: 1 two 30 4", false}, Case{"MAP_A", "MAP_A: 1 2 30 0", false},
          Case{"MAP_A", "MAP_A: 1 2 30 -1", false}, Case{"MAP_A", "MAP_A: 1 2 30 nan", false},
          Case{"MAP_A", "MAP_B: 1 2 30 4", false}, Case{longName.c_str(), longLine.c_str(), false}}) {
        SCOPED_TRACE(c.line);
        // The comment line ahead of the offsets makes the reader find the map's line further down
        // in the file.
        const std::string text = std::string("// offsets\n") + c.line + "\n";
        MemoryFileWriter files;
        files.AddFile(Minimap::kOffsetsFile, std::vector<uint8_t>(text.begin(), text.end()));
        files.AddFile(Minimap::kFlipFile, std::vector<uint8_t>{'/', '/', '\n'});
        std::vector<uint8_t> image = files.Build();
        ASSERT_TRUE(AddMemoryFile(image.data(), static_cast<int>(image.size()), "minimap test files"));
        DALTest::SetString(STR_TRACK_MINIMAP, c.name);
        PrintCapture printed;
        // The flag is static and a damaged case turns it off, so it is set again before each map
        // is built.
        Minimap::mMinimapVisibleToggle = true; // as a race starts
        {
            Minimap map(kPackage, 0);
            EXPECT_EQ(Shown(map.mMasterIconGrp), c.shown);
            EXPECT_EQ(Minimap::mMinimapVisibleToggle, c.shown);
        }
        const std::string out = printed.Get();
        size_t messages = 0;
        // Counts how often the prefix comes up in what was printed: one bad line must give one
        // message and a good line none.
        for (size_t at = out.find("Minimap:"); at != std::string::npos; at = out.find("Minimap:", at + 1))
            ++messages;
        EXPECT_EQ(messages, c.shown ? 0u : 1u) << out;
        // The image is removed by the address it was added under, while the buffer is still alive,
        // and the next case adds its own.
        RemoveMemoryFile(image.data());
    }
    DALTest::ClearString(STR_TRACK_MINIMAP);
    // The last case was a damaged one and left the flag off; later tests expect it as a race
    // starts.
    Minimap::mMinimapVisibleToggle = true;
}
