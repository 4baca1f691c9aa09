/*
 * Sends HUD and race-flow events through the event system and compares the calls they cause, in
 * order, with an expected text log. The fixture owns one log that two player entities and two
 * displays write to, so call order across objects can be checked. Some events act inside Create,
 * others only when the queue is flushed; several tests check which by reading the log before or
 * without a Flush. Events authored in data are built as blobs and fired rather than created. Some
 * tests also set static front-end state, which the fixture does not reset, so they restore it
 * themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Camera/CameraAI.hpp"
#include "Render/View.hpp"
#include "Support/GameFakes.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Support/RaceSupport.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "generated/Events/EEnterPreRaceMatchup.hpp"
#include "generated/Events/EEnterStagingWait.hpp"
#include "generated/Events/EExitStagingWait.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/EFlasherGenericExtended.hpp"
#include "generated/Events/EFlasherGenericInteger.hpp"
#include "generated/Events/EGPSLost.hpp"
#include "generated/Events/EHideLoopingFlasherGeneric.hpp"
#include "generated/Events/EHudFadeOff.hpp"
#include "generated/Events/EHudFadeOn.hpp"
#include "generated/Events/EHudFadeToBlackOff.hpp"
#include "generated/Events/EHudFadeToBlackOn.hpp"
#include "generated/Events/EPulseWingmanMeter.hpp"
#include "generated/Events/ERefreshHud.hpp"
#include "generated/Events/EReloadHud.hpp"
#include "generated/Events/ESetShouldDeleteHuds.hpp"
#include "generated/Events/EShowRaceCountdown.hpp"
#include "generated/Events/EShowRaceOverMessage.hpp"
#include "generated/Events/EShowResults.hpp"
#include "generated/Events/EShowSpectatorView.hpp"
#include "generated/Events/EShowTimeExtension.hpp"
#include "generated/Events/EShowTotalledAnim.hpp"
#include "generated/Events/ETeardownResults.hpp"
#include "generated/Events/ETogglePushButtonOverlay.hpp"
#include "generated/Events/EWorldMapOnInTrigger.hpp"
#include "Generated/Messages/MHideHUD.hpp"
#include "Generated/Messages/MNotifyExitMatchup.hpp"
#include "Generated/Messages/MNotifyHudLoaded.hpp"
#include "Generated/Messages/MShowHUD.hpp"
#include "generated/Events/ENISFlasherOn.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/LanguageSupport.hpp"
#include "Support/FengRig.hpp"

namespace {

using namespace Fakes;
using EventSys::Hash32;

// The who prefix tells the two displays apart in the shared log: "1:Flash(...)" came from the
// display of player 1.
struct Flasher : IGenericMessage {
    Flasher(UCOM::Object *o, Log &log, int who) : IGenericMessage(o), mLog(log), mWho(who) {}
    // The text is appended to a std::string, so it must not be null here; a flasher sent with a
    // null label has to arrive as an empty string.
    bool RequestGenericMessage(const char *text, unsigned int icon, unsigned int script, int mode,
                               int placement, int priority) override {
        mLog.push_back(std::to_string(mWho) + ":Flash(" + text + "," + std::to_string(icon) + "," +
                       std::to_string(script) + "," + std::to_string(mode) + "," + std::to_string(placement) +
                       "," + std::to_string(priority) + ")");
        return true;
    }
    void HideLoopingGenericMessage(int placement, int priority) override {
        mLog.push_back(std::to_string(mWho) + ":HideLooping(" + std::to_string(placement) + "," +
                       std::to_string(priority) + ")");
    }
    Log &mLog;
    int mWho;
};
struct Countdown : ICountdown {
    Countdown(UCOM::Object *o, Log &log) : ICountdown(o), mLog(log) {}
    // std::to_string takes the bool as an int, so true is logged as 1 and false as 0.
    void BeginCountdown(bool h) override { mLog.push_back("BeginCountdown(" + std::to_string(h) + ")"); }
    Log &mLog;
};
struct RaceOver : IRaceOverMessage {
    RaceOver(UCOM::Object *o, Log &log) : IRaceOverMessage(o), mLog(log) {}
    // The player argument is left out of the log, so an entry shows that a message was requested
    // but not for whom.
    bool RequestRaceOverMessage(IPlayer *, bool f) override {
        mLog.push_back("RequestRaceOverMessage(" + std::to_string(f) + ")");
        return true;
    }
    Log &mLog;
};
struct TimeExtension : ITimeExtension {
    TimeExtension(UCOM::Object *o, Log &log) : ITimeExtension(o), mLog(log) {}
    // F keeps the text short: 5.5 must read "5.5" to match the expected entry, where
    // std::to_string would give "5.500000".
    void RequestTimeExtensionMessage(IPlayer *, float s) override {
        mLog.push_back("RequestTimeExtensionMessage(" + F(s) + ")");
    }
    Log &mLog;
};
struct FadeToBlack : IFadeToBlack {
    FadeToBlack(UCOM::Object *o, Log &log) : IFadeToBlack(o), mLog(log) {}
    bool BeginFadeToBlack() override {
        mLog.push_back("BeginFadeToBlack");
        return true;
    }
    void EndFadeToBlack() override { mLog.push_back("EndFadeToBlack"); }
    Log &mLog;
};

// One object carrying the whole set of HUD interfaces, each built with this object as its owner.
// Only the flasher is tagged with a player number. For the other interfaces, two equal entries in
// the log are the sign that both displays reacted.
struct FullDisplay : UCOM::Object {
    FullDisplay(Log &log, int who)
        : mHud(this, log), mFlasher(this, log, who), mCountdown(this, log), mRaceOver(this, log),
          mExtension(this, log), mFade(this, log) {}
    Hud mHud;
    Flasher mFlasher;
    Countdown mCountdown;
    RaceOver mRaceOver;
    TimeExtension mExtension;
    FadeToBlack mFade;
};

class HudEvents : public ::testing::Test {
protected:
    // The event system starts first, then the texts and HUD links are put in place. Clearing the
    // log comes last, so anything written while the fakes were built or wired does not count in a
    // test.
    void SetUp() override {
        EventTest::Start();
        // HUD_TRAP is full of printf-style specifiers on purpose: text that went through a real
        // formatter would read arguments that were never passed.
        mTexts = std::make_unique<TestSupport::LanguageTable>(std::vector<TestSupport::LanguageText>{
            {bStringHash("HUD_LAP"), "LAP %d"},
            {bStringHash("HUD_HELLO"), "HI %s!"},
            {bStringHash("HUD_TRAP"), "%n%x%s%p %08d"},
            {bStringHash("HUD_GREETING"), "WELCOME"},
        });
        p0.mPlayer.mHud = &d0.mHud;
        p1.mPlayer.mHud = &d1.mHud;
        mLog.clear();
    }
    // The queues outlive the fixture, so events a test left waiting must be dropped or they could
    // run in the next test, against players and displays that no longer exist.
    void TearDown() override {
        mTexts.reset();
        EventSys::ClearQueues(-1);
    }
    std::unique_ptr<TestSupport::LanguageTable> mTexts;
    // Declared before the players and displays because they keep references to it: it is built
    // first and destroyed last.
    Log mLog;
    PlayerEntity p0{mLog, true, 0}, p1{mLog, true, 1};
    FullDisplay d0{mLog, 0}, d1{mLog, 1};
};

TEST_F(HudEvents, FlasherReachesOnlyTheMatchingPlayerAtOnce) {
    // There is no Flush before the check, so the message has to be delivered inside Create. The
    // label is found in the text table and arrives as WELCOME.
    EFlasherGeneric::Create(1, "HUD_GREETING", 5, 6, 1, 2, 3);
    EXPECT_EQ(mLog, Log{"1:Flash(WELCOME,5,6,1,2,3)"});
    mLog.clear();
    // A label with no entry in the table is shown as it stands.
    EFlasherGeneric::Create(0, "not a label", 0, 0, 1, 1, 1);
    EXPECT_EQ(mLog, Log{"0:Flash(not a label,0,0,1,1,1)"});
    mLog.clear();
    // No player has index 3, so this event adds nothing to the log. The null label after it still
    // flashes, with empty text.
    EFlasherGeneric::Create(3, "HUD_GREETING", 0, 0, 1, 1, 1);
    EFlasherGeneric::Create(0, nullptr, 0, 0, 1, 1, 1);
    EXPECT_EQ(mLog, Log{"0:Flash(,0,0,1,1,1)"});
    // The log keeps its single entry through a flush, which shows that the events did not act a
    // second time when processed.
    EventSys::Flush(0);
    EXPECT_EQ(mLog.size(), 1u);
}

// The localised texts are data: only the given parameter is put in.
TEST_F(HudEvents, ParameterFlashersNeverFormatData) {
    // The integer flag picks the event type for a row, and with it which of param and number is
    // used.
    struct Case {
        const char *label;
        const char *param;
        int number;
        bool integer;
        Log expected;
    };
    // A string parameter is put in as upper case with a line break after it, so "bob" gives "HI
    // BOB\n!", while a null one adds nothing. In HUD_TRAP the integer event drops %s, having no
    // string to put there, and leaves %08d alone, because only a plain %d is replaced. An unknown
    // label sends no message here, unlike with the plain flasher, which shows the label itself.
    const std::vector<Case> cases = {
        {"HUD_LAP", nullptr, 3, true, {"1:Flash(LAP 3,0,9,1,1,3)"}},
        {"HUD_HELLO", "bob", 0, false, {"1:Flash(HI BOB\n!,0,9,1,1,3)"}},
        {"HUD_HELLO", nullptr, 0, false, {"1:Flash(HI !,0,9,1,1,3)"}},
        {"HUD_TRAP", "%s%n", 7, true, {"1:Flash(%n%x%p %08d,0,9,1,1,3)"}},
        {"HUD_TRAP", "%n", 7, false, {"1:Flash(%n%x%N\n%p %08d,0,9,1,1,3)"}},
        {"NO_SUCH_LABEL", "x", 1, true, {}},
        {"NO_SUCH_LABEL", "x", 1, false, {}},
    };
    for (const Case &c : cases) {
        mLog.clear();
        if (c.integer)
            EFlasherGenericInteger::Create(1, c.label, c.number, 0, 9, 1, 1, 3);
        else
            EFlasherGenericExtended::Create(1, c.label, c.param, 0, 9, 1, 1, 3);
        EXPECT_TRUE(mLog.empty()); // acts when processed
        EventSys::Flush(0);
        EXPECT_EQ(mLog, c.expected) << c.label;
    }
    // A long parameter is cut to the 64-byte message.
    std::string longName(200, 'a');
    mLog.clear();
    EFlasherGenericExtended::Create(0, "HUD_HELLO", longName.c_str(), 0, 0, 1, 1, 1);
    EventSys::Flush(0);
    ASSERT_EQ(mLog.size(), 1u);
    // The 64 bytes include the terminator, leaving 63 characters: 3 for "HI " and 60 for the name.
    // The line break and the "!" that would follow are cut off.
    EXPECT_EQ(mLog[0], "0:Flash(HI " + std::string(60, 'A') + ",0,0,1,1,1)");
}

TEST_F(HudEvents, SubstituteParamsIsBounded) {
    char out[8];
    // "-123456" is 7 characters and fills the 8 bytes together with its terminator, so the second
    // and third %d find no room.
    Localize::SubstituteParams(out, sizeof(out), "%d%d%d", nullptr, -123456);
    EXPECT_STREQ(out, "-123456");
    // "%%" becomes one percent sign and the unknown "%q" is copied unchanged. The result is again
    // 7 characters, an exact fit.
    Localize::SubstituteParams(out, sizeof(out), "100%% %q", "x", 0);
    EXPECT_STREQ(out, "100% %q");
    // A buffer of one byte has room for the terminator only, so the result is an empty string
    // rather than an unterminated one.
    Localize::SubstituteParams(out, 1, "abc", nullptr, 0);
    EXPECT_STREQ(out, "");
}

TEST_F(HudEvents, HideLoopingAndDeleteHuds) {
    EHideLoopingFlasherGeneric::Create(0, 1, 3);
    EXPECT_EQ(mLog, Log{"0:HideLooping(1,3)"});
    mLog.clear();
    // Only player 1 is switched on here, and the log must show a single toggle that comes after
    // both HUDs were released.
    p1.mPlayer.mGameBreaker = true;
    ESetShouldDeleteHuds::Create(true);
    EXPECT_EQ(mLog, (Log{"ReleaseHud(0)", "ReleaseHud(1)", "ToggleGameBreaker"}));
}

TEST_F(HudEvents, ToggleButtonOverlayFlashesOrHidesAtOnce) {
    // The event runs with zeroed dynamic data, so all it needs must come from the blob.
    EventSys::DynamicData d{};
    const char name[] = "HUD_GREETING";
    // The text field of authored data holds the arena offset of the text.
    char *text = static_cast<char *>(bMalloc(sizeof(name), 0));
    // sizeof counts the terminator, so 13 bytes are copied for the 12 letters and the text can be
    // read back as a C string.
    std::memcpy(text, name, sizeof(name));
    bPtr32<const char> ref;
    ref.set(text);
    // The fields are appended in the order the event reads them: first the text offset, then the
    // switch, 1 to show and 0 to hide.
    StaticBlob onData = std::move(StaticBlob(ETogglePushButtonOverlay::kEventID).U(ref.Offset).I(1));
    FireAndRun(onData, d);
    EXPECT_EQ(mLog, Log{"0:Flash(WELCOME,0," + std::to_string(bStringHash("PULSETUTORIAL")) + ",2,1,3)"});
    mLog.clear();
    StaticBlob offData = std::move(StaticBlob(ETogglePushButtonOverlay::kEventID).U(ref.Offset).I(0));
    EventSys::FireEvent(offData.Data(), &d, false);
    // Exactly one event may run in this flush; hiding the overlay must not post a follow-up event.
    EXPECT_EQ(EventTest::FlushRecorded(0), std::vector<std::string>{"ETogglePushButtonOverlay"});
    // Placement 1 and priority 3 match the flash above. The pair has to stay the same in both
    // directions, since it is all that the hide call passes to say which message to end.
    EXPECT_EQ(mLog, Log{"0:HideLooping(1,3)"});
    // The blobs hold only an offset to this text, so it can be freed only after both events have
    // run.
    bFree(text);
}

TEST_F(HudEvents, DisplayOrdersFromCodeAndData) {
    struct Case {
        const char *name;
        std::function<void()> post;
        Log expected;
    };
    IPlayer *second = &p1.mPlayer;
    // The fade cases address a view by number, so player 1 needs a port of its own; each of those
    // rows must log one FadeAll, not two.
    p1.mPlayer.mRenderPort = 1;
    // Each row gives a way to post an event and the calls it must cause. Refresh, reload and
    // countdown reach both displays and so log twice, while the time extension names one player
    // and logs once. The displays have no wingman meter, so that row expects silence. The GPS
    // label has no entry in the text table and therefore appears as the label itself.
    const std::vector<Case> cases = {
        {"fade off view 1", [] { EHudFadeOff::Create(1); }, {"FadeAll(1)"}},
        {"fade on view 0", [] { EHudFadeOn::Create(0); }, {"FadeAll(0)"}},
        {"to black",
         [] { FireAndRun(std::move(StaticBlob(EHudFadeToBlackOn::kEventID).I(1)), {}); },
         {"BeginFadeToBlack"}},
        {"from black",
         [] { FireAndRun(std::move(StaticBlob(EHudFadeToBlackOff::kEventID).I(1)), {}); },
         {"EndFadeToBlack"}},
        {"refresh",
         [] { FireAndRun(StaticBlob(ERefreshHud::kEventID), {}); },
         {"StartNewMode", "StartNewMode"}},
        {"reload",
         [] { FireAndRun(StaticBlob(EReloadHud::kEventID), {}); },
         {"ResetHudType(0)", "ResetHudType(1)"}},
        {"countdown",
         [] { FireAndRun(std::move(StaticBlob(EShowRaceCountdown::kEventID).U(1)), {}); },
         {"BeginCountdown(1)", "BeginCountdown(1)"}},
        {"time extension",
         [second] { EShowTimeExtension::Create(second, 5.5f); },
         {"RequestTimeExtensionMessage(5.5)"}},
        {"no wingman meter",
         [] { FireAndRun(std::move(StaticBlob(EPulseWingmanMeter::kEventID).I(1)), {}); },
         {}},
        {"gps lost",
         [] { EGPSLost::Create(1); },
         {"0:Flash(HUD_GPS_CONNECTION_LOST_RECONNECTING,0," + std::to_string(0x5230FAF6) + ",1,1,2)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mLog.clear();
        c.post();
        // Flushing after every row covers events that act at once as well as those that wait, so
        // this table checks effects and not timing.
        EventSys::Flush(0);
        EXPECT_EQ(mLog, c.expected);
    }
}

TEST_F(HudEvents, CountdownEndsTheLoadingScreen) {
    FireAndRun(std::move(StaticBlob(EShowRaceCountdown::kEventID).U(0)), {});
    // Fired without dynamic data this time and left in the queue, so that the flush below can
    // record it.
    EventSys::FireEvent(StaticBlob(EShowRaceCountdown::kEventID).U(0).Data(), nullptr, false);
    // Running the countdown posts ELoadingScreenOff, and the same flush picks that up too, which
    // is why both names appear, in this order.
    EXPECT_EQ(EventTest::FlushRecorded(0),
              (std::vector<std::string>{"EShowRaceCountdown", "ELoadingScreenOff"}));
}

// Stands in for the front end. A test only has to construct one, with no further registration, for
// the events to reach it, so it must stay in scope while they run.
struct FrontEnd : FEManager {
    Log &mLog;
    explicit FrontEnd(Log &log) : mLog(log) {}
    void OnPauseRequest(int r, bool f, int p) override {
        mLog.push_back("OnPauseRequest(" + std::to_string(r) + "," + std::to_string(f) + "," +
                       std::to_string(p) + ")");
    }
    void OnSpectatorModeRequest(int r, bool f, int m) override {
        mLog.push_back("OnSpectatorModeRequest(" + std::to_string(r) + "," + std::to_string(f) + "," +
                       std::to_string(m) + ")");
    }
    void OnPreRaceMatchupRequest() override { mLog.push_back("OnPreRaceMatchupRequest"); }
    void TeardownPostRace() override { mLog.push_back("TeardownPostRace"); }
};

TEST_F(HudEvents, ResultsAndSpectatorRequestsFollowSplitScreen) {
    FrontEnd fe(mLog);
    DALTest::EventScope events;
    FireAndRun(std::move(StaticBlob(EShowResults::kEventID).I(7)), {});
    // The same results event is sent before and after this switch; the last argument of the
    // request changes from 0 to 4 and the rest stays equal.
    events.TwoPlayerHub(true);
    FireAndRun(std::move(StaticBlob(EShowResults::kEventID).I(7)), {});
    // With a pause requested and the two-player hub on, the spectator request is (0,1,4); with
    // both off again it is (1,1,0). The pause request is static and has to go back to 0 before the
    // second half.
    DALPauseStates::mPauseRequest = 1;
    EShowSpectatorView::Create();
    EventSys::Flush(0);
    DALPauseStates::mPauseRequest = 0;
    events.TwoPlayerHub(false);
    EShowSpectatorView::Create();
    EventSys::Flush(0);
    // Not followed by a flush: the teardown must reach the front end from within Create.
    ETeardownResults::Create();
    EXPECT_EQ(mLog, (Log{"OnPauseRequest(7,1,0)", "OnPauseRequest(7,1,4)", "OnSpectatorModeRequest(0,1,4)",
                         "OnSpectatorModeRequest(1,1,0)", "TeardownPostRace"}));
}

TEST_F(HudEvents, TotalledAnimShowsTheReplayFlasher) {
    // Starts from a kind other than the expected 4, so the check below cannot pass on a value left
    // by another test.
    FENISFlasher::mCurrentState = 0;
    FENISFlasher::mPackageIsLoading = 1; // the package is on its way: only the kind changes
    EShowTotalledAnim::Create();
    EXPECT_EQ(FENISFlasher::mCurrentState, 4);
    EXPECT_EQ(EventTest::FlushRecorded(0), std::vector<std::string>{"EShowTotalledAnim"});
    // The flag is static; left at 1 it would make later tests believe a package is still loading.
    FENISFlasher::mPackageIsLoading = 0;
}

// A race of the given cars; the records' set-up unblocks their input, so the log starts after it.
struct Race : GRaceStatus {};

// Input bound to a car, writing to the same log, so that clearing the gas can be ordered against
// the calls logged by the car and player.
struct Controls : IInput {
    Controls(UCOM::Object *o, Log &log) : IInput(o), mLog(log) {}
    void ClearInput() override { mLog.push_back("ClearInput"); }
    void SetControlGas(float g) override { mLog.push_back("SetControlGas(" + F(g) + ")"); }
    Log &mLog;
};

TEST_F(HudEvents, StagingWaitBlocksAndHidesThenRestores) {
    Race race;
    Car mine(mLog), ai(mLog);
    Drive(p1, mine);
    Controls gas(&mine, mLog);
    // The car without a player goes in first. The single BlockInput expected below shows that it
    // is passed over and that the search goes on to the driven car.
    race.AddSimablePlayer(&ai.mSimable);
    race.AddSimablePlayer(&mine.mSimable);
    FengRig::Bridge rig;
    Catch<MHideHUD> hide{EventSys::Hash32(0x4B505784u)};
    Catch<MShowHUD> show{EventSys::Hash32(0x4B505784u)};
    // Cleared so that entering the wait really queues the flasher package; while the flag is set
    // no second push is made.
    FENISFlasher::mPackageIsLoading = 0;
    mLog.clear();
    // The value 0 turns the staging camera on and leaves the flasher in state 0. The value 1, sent
    // further down, leaves the camera alone and gives state 1.
    FireAndRun(std::move(StaticBlob(EEnterStagingWait::kEventID).U(0)), {});
    EXPECT_EQ(mLog, (Log{"SetControlGas(0)", "BlockInput(1)", "SetUseDragStagingCamera(1)"}));
    ASSERT_EQ(hide.mGot.size(), 1u);
    EXPECT_FALSE(hide.mGot[0].fShowFlashers);
    EXPECT_EQ(hide.mGot[0].fSettingsIndex, 1);
    EXPECT_EQ(rig.QueuedPushes(), std::vector<std::string>{"HUD_NISFlashers.fng"});
    EXPECT_EQ(FENISFlasher::mCurrentState, 0);
    mLog.clear();
    FireAndRun(std::move(StaticBlob(EEnterStagingWait::kEventID).U(1)), {});
    EXPECT_EQ(mLog, (Log{"SetControlGas(0)", "BlockInput(1)"}));
    EXPECT_EQ(FENISFlasher::mCurrentState, 1);
    EXPECT_EQ(rig.QueuedPushes().size(), 1u); // still loading: not pushed twice
    // The push was only queued so far. A blank package is supplied under that name, and Service
    // then carries the load through until the package is in control.
    rig.Blank({"HUD_NISFlashers.fng"});
    rig.Service();
    ASSERT_EQ(rig.Controlling(), std::vector<std::string>{"HUD_NISFlashers.fng"});
    mLog.clear();
    FEngHud::mIsPreStaging = FEngHud::mIsPostStaging = true;
    FireAndRun(std::move(StaticBlob(EExitStagingWait::kEventID).U(1)), {});
    EXPECT_EQ(mLog, (Log{"BlockInput(0)", "SetUseDragStagingCamera(0)"}));
    EXPECT_EQ(show.mGot.size(), 1u);
    EXPECT_FALSE(FEngHud::mIsPreStaging);
    // Leaving the wait only asks for the package to go; it takes another Service before it is
    // really off the stack.
    rig.Service();
    EXPECT_TRUE(rig.Controlling().empty());
    EXPECT_FALSE(rig.mEng.IsPackagePushed("HUD_NISFlashers.fng"));
    FENISFlasher::mPackageIsLoading = 0;
}

TEST_F(HudEvents, PreRaceMatchupSkipsInPractice) {
    Race race;
    RaceTest::SummaryRace practice(GRaceIndexData::kFlag_PracticeMode);
    Car mine(mLog);
    Drive(p0, mine);
    race.AddSimablePlayer(&mine.mSimable);
    FrontEnd fe(mLog);
    Catch<MNotifyExitMatchup> exit{EventSys::Hash32("Gameplay")};
    Catch<MNotifyHudLoaded> loaded{EventSys::Hash32("Gameplay")};
    // In practice mode the matchup screen is skipped: the front end, the HUDs and the input see no
    // call, and the two messages go out straight away so that whoever waits for them can carry on.
    race.mRaceParms = &practice.mRace;
    mLog.clear();
    FireAndRun(StaticBlob(EEnterPreRaceMatchup::kEventID), {});
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(exit.mGot.size(), 1u);
    EXPECT_EQ(loaded.mGot.size(), 1u);
    // Without race parameters the race does not count as practice, so the full matchup runs. It
    // also leaves the race with no pointer to the practice data, which is destroyed before it.
    race.mRaceParms = nullptr;
    FEngHud::sShouldCreateHUD = true;
    FireAndRun(StaticBlob(EEnterPreRaceMatchup::kEventID), {});
    // Input is blocked and both HUDs are released before the front end is asked for the matchup
    // screen.
    EXPECT_EQ(mLog, (Log{"BlockInput(1)", "ReleaseHud(0)", "ReleaseHud(1)", "OnPreRaceMatchupRequest"}));
    EXPECT_FALSE(FEngHud::sShouldCreateHUD);
    // Still one from the practice run: the full matchup does not announce its own exit on entry.
    EXPECT_EQ(exit.mGot.size(), 1u);
    // Static, and turned off by the event, so it is put back for later tests.
    FEngHud::sShouldCreateHUD = true;
}

TEST_F(HudEvents, RaceOverMessageAndTotalledCamera) {
    Race race;
    Car mine(mLog);
    Drive(p0, mine);
    // AddSimablePlayer returns the racer's record, which is marked as totalled here so that the
    // camera's part of the event has its reason in place.
    race.AddSimablePlayer(&mine.mSimable)->mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_Totalled;
    mLog.clear();
    p0.mPlayer.SetRenderPort(EVIEW_PLAYER1);
    CameraAI::Director director(EVIEW_PLAYER1);
    // Without a simulation nothing happens.
    EShowRaceOverMessage::Create(&p0.mPlayer, true);
    EventSys::Flush(0);
    EXPECT_TRUE(mLog.empty());
    // The director's tracking time would show if the event had reached the camera.
    EXPECT_EQ(director.GetTrackCarTime(), 0.0f);
}

TEST_F(HudEvents, WorldMapOnInTriggerFindsNoMenuZone) {
    // A plain Display replaces the full one for player 0. With no menu zone to be found, the event
    // must end quietly even though the player has a HUD.
    Display zoneDisplay(mLog);
    p0.mPlayer.mHud = &zoneDisplay.mHud;
    EWorldMapOnInTrigger::Create();
    EventSys::Flush(0);
    EXPECT_TRUE(mLog.empty());
}

} // namespace
