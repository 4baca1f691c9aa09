// The local player: the game breaker's rules and charge, the heads-up
// display by race and players, encounter texts, and the feedback guards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Input/IFeedback.hpp"
#include "Nokra/bStringHash.hpp"
#include "Interfaces/SimActivities/IGameState.hpp"
#include "Sim/Entities/LocalPlayer.hpp"
#include "Sim/SimTestSupport.hpp"
#include "Support/GameFakes.hpp"
#include "generated/Events/EFlasherGeneric.hpp"

namespace {

using namespace SimTest;

constexpr float kMph = LocalPlayer::kMpsToMph;

// A race status whose race has the variant the test gives.
struct Variant : GRaceParameters {
    GRace::Variant mVariant = GRace::kRaceVariant_Circuit;
    GRace::Variant GetRaceVariant(GRace::Type) const override { return mVariant; }
};
struct Race : GRaceStatus {
    Variant mRace;
    const GRaceParameters *GetRaceParameters() const override { return &mRace; }
};

class LocalPlayerTest : public SimFixture {
protected:
    void TearDown() override {
        for (LocalPlayer *p : mPlayers)
            delete p;
        mPlayers.clear();
        Localize::SetStringTable(nullptr, 0);
        SimFixture::TearDown();
    }
    LocalPlayer *Make(int settings = 0) {
        LocalPlayer *p =
            static_cast<LocalPlayer *>(LocalPlayer::Construct(Sim::Param())->QueryInterface<IPlayer>());
        p->SetSettings(settings);
        mPlayers.push_back(p);
        return p;
    }
    // The car at a speed in miles per hour.
    void Drive(LocalPlayer *p, Fakes::Car &car, float mph) {
        car.mVehicle.mSpeedometer = mph / kMph;
        p->Sim::Entity::Attach(&car.mSimable);
    }
    // The texts of the flashers queued since the queues were cleared.
    static std::vector<std::string> Flashers() {
        std::vector<std::string> texts;
        auto &q = EventTest::Q(0);
        for (uint8_t *at = q.mDeletionPoint; at < q.mCreationPoint;) {
            auto *e = reinterpret_cast<EventSys::Event *>(at);
            if (std::string(e->GetEventName()) == "EFlasherGeneric")
                texts.push_back(static_cast<EFlasherGeneric *>(e)->fString);
            at += e->fEventSize;
        }
        return texts;
    }

    Fakes::Log mLog;
    // Outlives the players, which let go of it when they are deleted.
    Fakes::Car mCar{mLog};
    std::vector<LocalPlayer *> mPlayers;
};

TEST_F(LocalPlayerTest, TheGameBreakerNeedsOnePlayerAboveThirtyMilesAnHourAndACharge) {
    struct Case {
        int players;
        float mph;
        float charge;
        bool starts;
    } cases[] = {
        {1, 31.0f, 1.0f, true},
        {1, 29.0f, 1.0f, false},
        {2, 60.0f, 1.0f, false},
        {1, 60.0f, 0.0f, false},
    };
    for (const Case &c : cases) {
        Fakes::Car car(mLog);
        LocalPlayer *p = Make();
        if (c.players == 2)
            Make(1);
        Drive(p, car, c.mph);
        p->ResetGameBreaker(c.charge > 0.0f);
        EXPECT_EQ(p->ToggleGameBreaker(), c.starts) << c.players << " players at " << c.mph;
        EXPECT_EQ(p->InGameBreaker(), c.starts);
        TearDown();
        SetUp();
    }
}

TEST_F(LocalPlayerTest, WithTwoPlayersTogglingOnlySwitchesAnActiveBreakerOff) {
    Fakes::Car &car = mCar;
    LocalPlayer *p = Make();
    Drive(p, car, 60.0f);
    ASSERT_TRUE(p->ToggleGameBreaker());
    Make(1);
    EXPECT_TRUE(p->ToggleGameBreaker());
    EXPECT_FALSE(p->InGameBreaker());
    EXPECT_FALSE(p->ToggleGameBreaker());
    EXPECT_FALSE(p->InGameBreaker());
}

TEST_F(LocalPlayerTest, AFullChargeLastsTenSecondsOfUnscaledTimeEvenInSlowMotion) {
    Fakes::Car &car = mCar;
    LocalPlayer *p = Make();
    Drive(p, car, 100.0f);
    ASSERT_TRUE(p->ToggleGameBreaker());
    const float tick = Sim::kTickDuration;
    int ticks = 0;
    while (p->InGameBreaker() && ticks < 2000) {
        // The simulation runs at a quarter speed: scaled time is a quarter of the wall's.
        p->DoGameBreaker(tick * 0.25f, tick);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 600, 1) << "10 s of 1/60 s steps";
    EXPECT_EQ(p->GetGameBreakerCharge(), 0.0f);
}

TEST_F(LocalPlayerTest, TheChargeRefillsOnlyAboveEightyMilesAnHourInTwentyFiveSeconds) {
    Fakes::Car &car = mCar;
    LocalPlayer *p = Make();
    Drive(p, car, 79.0f);
    p->ResetGameBreaker(false);
    const float tick = Sim::kTickDuration;
    for (int i = 0; i < 3000; ++i)
        p->DoGameBreaker(tick, tick);
    EXPECT_EQ(p->GetGameBreakerCharge(), 0.0f) << "below 80 mph";
    car.mVehicle.mSpeedometer = 81.0f / kMph;
    int ticks = 0;
    while (p->GetGameBreakerCharge() < 1.0f && ticks < 3000) {
        p->DoGameBreaker(tick, tick);
        ++ticks;
    }
    EXPECT_NEAR(ticks, 1500, 1) << "25 s of 1/60 s steps";
    // The charge stays put while the breaker is on and the tweak makes it endless.
    Tweak_InfiniteRaceBreaker = true;
    ASSERT_TRUE(p->ToggleGameBreaker());
    for (int i = 0; i < 1200; ++i)
        p->DoGameBreaker(tick, tick);
    Tweak_InfiniteRaceBreaker = false;
    EXPECT_EQ(p->GetGameBreakerCharge(), 1.0f);
    EXPECT_TRUE(p->InGameBreaker());
}

TEST_F(LocalPlayerTest, TheDisplayFollowsTheRaceVariantAndThePlayers) {
    struct Case {
        GRace::Variant variant;
        int players;
        ePlayerHudType first, second;
        const char *firstPackage;
    } cases[] = {
        {GRace::kRaceVariant_Circuit, 1, PHT_STANDARD, PHT_NONE, "HUD_SingleRace.fng"},
        {GRace::kRaceVariant_Drift_Tandem, 1, PHT_STANDARD, PHT_NONE, "HUD_SingleRace.fng"},
        {GRace::kRaceVariant_Drag, 1, PHT_DRAG, PHT_NONE, "HUD_SingleRaceDrag.fng"},
        {GRace::kRaceVariant_Circuit, 2, PHT_SPLIT1, PHT_SPLIT2, "HUD_Player1.fng"},
        {GRace::kRaceVariant_Drag_Wheelie, 2, PHT_DRAG_SPLIT1, PHT_DRAG_SPLIT2, "HUD_Player1.fng"},
        {GRace::kRaceVariant_None, 1, PHT_NONE, PHT_NONE, nullptr},
    };
    for (const Case &c : cases) {
        Race race;
        race.mRace.mVariant = c.variant;
        LocalPlayer *a = Make(0);
        LocalPlayer *b = c.players == 2 ? Make(1) : nullptr;
        // The first HUD task makes the display.
        a->UpdateHud(0.0f);
        if (b)
            b->UpdateHud(0.0f);
        const IHud *hud = a->GetHud();
        EXPECT_EQ(hud ? hud->GetHudType() : PHT_NONE, c.first) << c.variant << " " << c.players;
        if (hud) {
            EXPECT_STREQ(static_cast<const FEngHud *>(hud)->GetPackageName(), c.firstPackage);
        }
        if (b) {
            EXPECT_EQ(b->GetHud() ? b->GetHud()->GetHudType() : PHT_NONE, c.second);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(LocalPlayerTest, EncounterTextsAreBoundedAndClearedOnceThereIsADisplay) {
    const std::string longLabel(200, 'c');
    const Localize::LabelText texts[] = {
        {bStringHash("HUD_PURSUIT_TAG_WIN"), "Tagged!"},
        {bStringHash("MENU_POSTRACE_CASH_REWARD"), "Cash"},
        {bStringHash("HUD_GO"), longLabel.c_str()},
    };
    Localize::SetStringTable(texts, 3);
    LocalPlayer *p = Make(0);
    p->SetEncounterMessage(1);
    p->UpdateEncounterMessage();
    EXPECT_TRUE(Flashers().empty()) << "without a display the message waits";
    Race race;
    p->UpdateHud(0.0f);
    ASSERT_NE(p->GetHud(), nullptr);
    p->UpdateEncounterMessage();
    EXPECT_EQ(Flashers(), std::vector<std::string>{"Tagged!\nCash 1,000"});
    EventSys::ClearQueues(-1);
    // Message 0 is a 200-character label: cut to the buffer, never past it.
    p->SetEncounterMessage(0);
    p->UpdateEncounterMessage();
    EXPECT_EQ(Flashers(), std::vector<std::string>{std::string(LocalPlayer::kEncounterTextSize - 1, 'c')});
    EventSys::ClearQueues(-1);
    // Message 5 has no text: nothing is shown, and it is not pending any more.
    p->SetEncounterMessage(5);
    p->UpdateEncounterMessage();
    p->UpdateEncounterMessage();
    EXPECT_TRUE(Flashers().empty());
}

TEST_F(LocalPlayerTest, SettingsOutsideTheFourEntriesAreNone) {
    LocalPlayer *p = Make(0);
    for (int index : {-1, 4, 7}) {
        p->SetSettings(index);
        EXPECT_EQ(p->GetSettings(), nullptr) << index;
    }
    for (int index : {0, 3}) {
        p->SetSettings(index);
        EXPECT_EQ(p->GetSettings(),
                  &UserProfile::spUserProfiles[0]->mOptionsSettings.ThePlayerSettings[index]);
    }
}

TEST_F(LocalPlayerTest, WithoutAGameStateThereIsNoFeedback) {
    // The front end's simulation has no game state.
    ASSERT_EQ(IGameState::mInstance, nullptr);
    bForceRumbleOn = true;
    Fakes::Car &car = mCar;
    LocalPlayer *p = Make(0);
    Drive(p, car, 50.0f);
    EXPECT_FALSE(p->CanDoFFB());
    p->DoFFB();
    bForceRumbleOn = false;
}

} // namespace
