/*
 * Checks that service events reach the manager they are meant for and do nothing while that
 * manager is absent. Small doubles derived from the managers write their calls to the fixture's
 * log, which is then compared as a whole, order included. Some doubles are found once they are
 * constructed, while others must be hooked up through a pointer. Those pointers lead to objects on
 * a test's stack, so they are cleared before the test ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "AttribSys/VaultFixture.hpp"
#include "Support/GameFakes.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "generated/Events/EAwardMarker.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/Hud/HudResourceManager.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GMilestone.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/GRaceStatus/GPresentationController.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayAchievments.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MNotifyAchievmentsUpdated.hpp"
#include "Support/MessageCatch.hpp"
#include "generated/Events/EDDayFlowDone.hpp"
#include "generated/Events/EEnterHubSelect.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/EJumpToStrategyFlow.hpp"
#include "generated/Events/ELoadMinimapResources.hpp"
#include "generated/Events/ENISSoundEvent.hpp"
#include "generated/Events/ENISStopEffects.hpp"
#include "generated/Events/EReportMilestoneAtStake.hpp"
#include "generated/Events/EUpdateAchievments.hpp"
#include "generated/Events/EUpdateSelectionSets.hpp"
#include "generated/Events/EUserSignedIn.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/EmitterSystem.hpp"
#include "Speech/SoundAI.hpp"
#include "Support/LanguageSupport.hpp"
#include "Support/CareerGameDouble.hpp"

namespace {

using namespace Fakes;

// Starts the event system for each test and drops leftover records afterwards, so that none runs
// against a double that is gone.
class ServiceEvents : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
    Log mLog;
    // The career game that stands at the race days the tests make.
    GameplayTest::StandAloneCareer mCareer;
};

// Like the four types after it, this overrides one call and logs it without calling the base, so
// the real work of the manager is not started.
struct Presentation : GPresentationController {
    Log &mLog;
    explicit Presentation(Log &l) : mLog(l) {}
    void UpdateSelectionSets(bool r) override {
        mLog.push_back("UpdateSelectionSets(" + std::to_string(r) + ")");
    }
};
struct Hub : GHub {
    Log &mLog;
    explicit Hub(Log &l) : mLog(l) {}
    void OnEnterHubSelect() override { mLog.push_back("OnEnterHubSelect"); }
};
// Created on the heap in the test, because the speech object takes it over.
struct Announcer : PAAnnouncer {
    Log &mLog;
    explicit Announcer(Log &l) : mLog(l) {}
    void TriggerNISSpeech(int id) override { mLog.push_back("TriggerNISSpeech(" + std::to_string(id) + ")"); }
};
struct Speech : SoundAI {
    Log &mLog;
    explicit Speech(Log &l) : mLog(l) {}
    void NISStartTrigger() override { mLog.push_back("NISStartTrigger"); }
};
struct FrontEnd : FEManager {
    Log &mLog;
    explicit FrontEnd(Log &l) : mLog(l) {}
    void OnSignInComplete() override { mLog.push_back("OnSignInComplete"); }
};

// The same events are sent twice, first with no receivers and then with all of them in place. The
// first pass must leave the log empty.
TEST_F(ServiceEvents, EachReachesItsSingletonOnlyWhenItExists) {
    // Without the singletons nothing happens (and nothing breaks).
    FireAndRun(std::move(StaticBlob(EUpdateSelectionSets::kEventID).U(1)), {});
    FireAndRun(StaticBlob(EEnterHubSelect::kEventID), {});
    FireAndRun(StaticBlob(EJumpToStrategyFlow::kEventID), {});
    FireAndRun(std::move(StaticBlob(ENISSoundEvent::kEventID).I(4)), {});
    FireAndRun(StaticBlob(ENISStopEffects::kEventID), {});
    EUserSignedIn::Create();
    EventSys::Flush(0);
    EXPECT_TRUE(mLog.empty());

    Presentation presentation(mLog);
    Hub hub(mLog);
    // The hub is not found by being constructed; the career game has to be told that it stands
    // there.
    mCareer.StandAt(&hub);
    Speech speech(mLog);
    auto *announcer = new Announcer(mLog);
    FrontEnd fe(mLog);
    EmitterSystem emitters;
    // A global pointer to a local object. It has to be reset before this test returns.
    gEmitterSystem = &emitters;
    FireAndRun(std::move(StaticBlob(EUpdateSelectionSets::kEventID).U(1)), {});
    FireAndRun(StaticBlob(EEnterHubSelect::kEventID), {});
    // Sent before the logging announcer is installed, so it adds "NISStartTrigger" alone. The
    // repeat further down adds that line again and "TriggerNISSpeech(4)" after it.
    FireAndRun(std::move(StaticBlob(ENISSoundEvent::kEventID).I(4)), {});
    // The watcher owns its announcer.
    delete speech.mPAAnnouncer;
    // From here on the speech object owns the announcer, so the test does not delete it.
    speech.mPAAnnouncer = announcer;
    FireAndRun(std::move(StaticBlob(ENISSoundEvent::kEventID).I(4)), {});
    FireAndRun(StaticBlob(EJumpToStrategyFlow::kEventID), {});
    EUserSignedIn::Create();
    EventSys::Flush(0);
    // Six lines for the events sent since the doubles were made. The jump to the strategy flow
    // adds no line of its own.
    EXPECT_EQ(mLog, (Log{"UpdateSelectionSets(1)", "OnEnterHubSelect", "NISStartTrigger", "NISStartTrigger",
                         "TriggerNISSpeech(4)", "OnSignInComplete"}));
    EXPECT_EQ(speech.mFocus, 2);
    // Fired without a flush, so the counts below show that the emitters are killed and refreshed
    // during the call itself.
    EventSys::FireEvent(StaticBlob(ENISStopEffects::kEventID).Data(), nullptr, false);
    EXPECT_EQ(emitters.mKills, 1); // at once
    EXPECT_EQ(emitters.mRefreshes, 1);
    gEmitterSystem = nullptr;
    // The hub is about to go out of scope, so the career game must let go of it.
    mCareer.StandAt(nullptr);
}

// Three independent checks: one event posts a message, one must change nothing, and one sets a
// flag and queues two movies.
TEST_F(ServiceEvents, AchievementsMinimapAndDDay) {
    {
        // The block limits the catcher's life to the first check, so it is gone before the later
        // events fire.
        Catch<MNotifyAchievmentsUpdated> updated(EventSys::Hash32("Gameplay"));
        FireAndRun(std::move(StaticBlob(EUpdateAchievments::kEventID).I(1)), {});
        EventSys::Flush(0);
        EXPECT_EQ(updated.mGot.size(), 1u);
    }
    // The minimap's resources come with the display's pack: the event loads nothing.
    const HudResourceLoadStates state = TheHudResourceManager.mHudResourcesState;
    ResourceFile *const textures = TheHudResourceManager.mHudTextures;
    FireAndRun(StaticBlob(ELoadMinimapResources::kEventID), {});
    EXPECT_EQ(TheHudResourceManager.mHudResourcesState, state);
    EXPECT_EQ(TheHudResourceManager.mHudTextures, textures);
    // The movie player may already exist from elsewhere. This is remembered so that the test shuts
    // it down only if it was the one to start it.
    const bool had = GMoviePlayer::Exists();
    GMoviePlayer::Initialize();
    // Empties the slots first, so the names found later can only come from the event.
    GMoviePlayer::Get()->Reset();
    GTorquewayGame game;
    // Puts a local game in the singleton's place while the event runs. It is cleared right after,
    // before the object's life ends.
    GTorquewayGame::mObj = &game;
    GTorquewayGame::sDDayFlowDone = false;
    FireAndRun(StaticBlob(EDDayFlowDone::kEventID), {});
    EXPECT_TRUE(GTorquewayGame::sDDayFlowDone);
    GTorquewayGame::mObj = nullptr;
    // The movies fill the slots in playing order from 0, and the empty third slot shows that no
    // more than two were added.
    EXPECT_STREQ(GMoviePlayer::Get()->GetSlot(0), "FMV02_Career_extro");
    EXPECT_STREQ(GMoviePlayer::Get()->GetSlot(1), "FMV03_BattleMachine");
    EXPECT_STREQ(GMoviePlayer::Get()->GetSlot(2), "");
    if (!had)
        GMoviePlayer::Shutdown();
}

// Here only the text matters, so the icon, the script and the other numbers are not logged.
struct Flasher : IGenericMessage {
    Flasher(UCOM::Object *o, Log &log) : IGenericMessage(o), mLog(log) {}
    bool RequestGenericMessage(const char *text, unsigned int, unsigned int, int, int, int) override {
        mLog.push_back(text);
        return true;
    }
    void HideLoopingGenericMessage(int, int) override {}
    Log &mLog;
};

// The two texts are joined by a line break and not formatted into each other. The %s of the first
// and the %n of the second therefore appear unchanged in the result.
TEST_F(ServiceEvents, MilestoneAtStakeJoinsTwoTexts) {
    TestSupport::LanguageTable texts({
        {0x071879A2, "AT STAKE %s"},
        {bStringHash("PURSUIT_MILESTONE_00_HUD"), "TAG %n 0"},
    });
    PlayerEntity me(mLog, true, 0);
    Display display(mLog);
    Flasher flasher(&display, mLog);
    me.mPlayer.mHud = &display.mHud;
    // A milestone's tag is 0.
    GMilestone milestone;
    // Tag 0 leads to the text named PURSUIT_MILESTONE_00_HUD. The null milestone sent next must
    // add nothing, which is why one log line is expected for two events.
    EReportMilestoneAtStake::Create(&milestone);
    EReportMilestoneAtStake::Create(nullptr);
    EventSys::Flush(0);
    EXPECT_EQ(mLog, Log{"AT STAKE %s\nTAG %n 0"});
}

// Logs both steps of an award: the lookup by name, then the award itself with the contents of the
// reward it was given.
struct Markers : FEMarkerManager {
    Log &mLog;
    explicit Markers(Log &l) : mLog(l) {}
    ePossibleMarker GetMarkerFromBigBangAward(const char *name) const override {
        // A null name is spelled out, because a std::string cannot be built from a null pointer.
        mLog.push_back(std::string("Lookup(") + (name ? name : "null") + ")");
        return MARKER_PERFORMANCEPART;
    }
    // The reward is a collection of its own with the two parameters.
    void AwardMarker(BasketType basket, const Attrib::Gen::gameplay &r, bool now) override {
        // The flags after the basket tell whether the reward is dynamic and whether its collection
        // is a different one from "reward1". The parameters and the "now" flag follow, so
        // "AwardMarker(2,1,1,5,6,0)" reads: basket 2, dynamic, a separate collection, values 5 and
        // 6, not now.
        mLog.push_back("AwardMarker(" + std::to_string(basket) + "," + std::to_string(r.IsDynamic()) + "," +
                       std::to_string(r.GetCollection() != Attrib::StringToKey("reward1")) + "," +
                       std::to_string(r.Get(0xBA470BF3).Get<int>(0)) + "," +
                       std::to_string(r.Get(0x40890958).Get<int>(0)) + "," + std::to_string(now) + ")");
    }
};

// The whole award happens while the event is being created. The flush at the end must not repeat
// it, so the log stays at two lines.
TEST_F(ServiceEvents, AwardMarkerFilesTheRewardAtOnce) {
    EAwardMarker::Create(2, 0x1234, 5, 6); // no marker manager: nothing
    // Handed to the vault when it is loaded, so it is declared first and outlives it.
    CountingGC gc;
    // The class takes the reward's two parameters.
    LoadedVault vault = Load("vault awards\ntype int 4 i32\nclass gameplay\nfield 0xBA470BF3 int\n"
                             "field 0x40890958 int\ncollection gameplay reward1\n",
                             gc);
    ASSERT_TRUE(vault.mOk);
    {
        // The inner block ends the marker manager before the vault is unloaded.
        Markers markers(mLog);
        EAwardMarker::Create(2, Attrib::StringToKey("reward1"), 5, 6);
        // "reward1" has no fields of its own in the vault text, and the lookup receives a null
        // name.
        EXPECT_EQ(mLog, (Log{"Lookup(null)", "AwardMarker(2,1,1,5,6,0)"}));
        EventSys::Flush(0);
        EXPECT_EQ(mLog.size(), 2u);
    }
    Unload(vault);
}

} // namespace
