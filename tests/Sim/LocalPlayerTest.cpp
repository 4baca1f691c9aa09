// The local player: the game breaker's rules and charge, the heads-up
// display by race and players, encounter and neighbourhood texts, and the
// force and collision feedback of its controller.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AttribSys/VaultFixture.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Support/RaceSupport.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Input/IFeedback.hpp"
#include "Input/IOModule.hpp"
#include "Input/ISteeringWheel.hpp"
#include "Input/InputDevice.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/ISpikeable.hpp"
#include "Nokra/bStringHash.hpp"
#include "Interfaces/SimActivities/IGameState.hpp"
#include "Sim/Entities/LocalPlayer.hpp"
#include "Sim/SimTestSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Support/SurfaceSupport.hpp"
#include "Support/TrackPathSupport.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "Support/LanguageSupport.hpp"

namespace {

using namespace SimTest;

// Speeds in these tests are written in miles per hour and divided by this factor before they reach
// the fake speedometer.
constexpr float kMph = LocalPlayer::kMpsToMph;

// A race status whose race is of the variant the test gives: its heads-up type.
struct Race : GRaceStatus {
    // Starts as a circuit race. mRaceParms points into this object's own mRace, so a copy would
    // still point at the original. No test passes a Race to the player: having one alive is enough
    // for UpdateHud to find a race.
    Race() {
        SetVariant(GRace::kRaceVariant_Circuit);
        mRaceParms = &mRace.mRace;
    }
    void SetVariant(GRace::Variant v) {
        // The table is indexed by variant: 1 gives 0, 2 gives 3 and 10 gives 29. The range check
        // runs before the lookup, so variant 0 and anything above 10 give -1 without reading past
        // the eleven entries.
        static constexpr int kHeadsUp[] = {-1, 0, 3, 6, 9, 12, 16, 19, 23, 26, 29};
        mRace.mIndex.mRaceType = static_cast<int8_t>(v > 0 && v <= 10 ? kHeadsUp[v] : -1);
    }
    RaceTest::SummaryRace mRace;
};

class LocalPlayerTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        DALTest::EnsureProfile();
    }
    // Players go first, while the car, the texts and the simulation they may refer to still exist.
    // Several tests call TearDown and SetUp in the middle of a loop, and the framework calls
    // TearDown once more at the end, so the list must be emptied or the same players would be
    // deleted twice.
    void TearDown() override {
        for (LocalPlayer *p : mPlayers)
            delete p;
        mPlayers.clear();
        mTexts.reset();
        SimFixture::TearDown();
    }
    // Builds the player through its factory, then casts the IPlayer it answers with down to the
    // concrete class. The fixture owns the result, so tests must not delete it. The index chooses
    // the profile's settings entry, and the flashers of a player made with 1 carry player index 1.
    LocalPlayer *Make(int settings = 0) {
        LocalPlayer *p =
            static_cast<LocalPlayer *>(LocalPlayer::Construct(Sim::Param())->QueryInterface<IPlayer>());
        p->SetSettings(settings);
        mPlayers.push_back(p);
        return p;
    }
    void UseTexts(const std::vector<TestSupport::LanguageText> &texts) {
        mTexts = std::make_unique<TestSupport::LanguageTable>(texts);
    }
    std::unique_ptr<TestSupport::LanguageTable> mTexts;
    // The car at a speed in miles per hour.
    void Drive(LocalPlayer *p, Fakes::Car &car, float mph) {
        // The speed is set before attaching, so the player never sees this car at an older speed.
        // Tests that change speed later write mSpeedometer directly and do not attach again.
        car.mVehicle.mSpeedometer = mph / kMph;
        // The qualified name selects the entity's own Attach and calls it without virtual
        // dispatch.
        p->Sim::Entity::Attach(&car.mSimable);
    }
    // The flashers queued since the queues were cleared.
    static std::vector<const EFlasherGeneric *> FlasherEvents() {
        // Walks the raw bytes of queue 0. The returned pointers lead into the queue's memory, so
        // they must not be used after ClearQueues.
        std::vector<const EFlasherGeneric *> flashers;
        auto &q = EventTest::Q(0);
        // Pending events lie between the deletion point and the creation point, the latter
        // excluded. If the two are equal the loop does not run and the list is empty.
        for (uint8_t *at = q.mDeletionPoint; at < q.mCreationPoint;) {
            auto *e = reinterpret_cast<EventSys::Event *>(at);
            // The queue may hold events of other types, so the name is checked before the cast;
            // the cast itself verifies nothing.
            if (std::string(e->GetEventName()) == "EFlasherGeneric")
                flashers.push_back(static_cast<EFlasherGeneric *>(e));
            // Events differ in length, so the step to the next one is the size stored in the event
            // itself.
            at += e->fEventSize;
        }
        return flashers;
    }
    // Their texts.
    static std::vector<std::string> Flashers() {
        // The texts are copied into strings, so unlike the event pointers they stay valid after
        // the queue is cleared.
        std::vector<std::string> texts;
        for (const EFlasherGeneric *f : FlasherEvents())
            texts.push_back(f->fString);
        return texts;
    }
    // Player, icon, script, mode, placement and priority of the only flasher.
    static std::vector<int> FlasherFields() {
        const std::vector<const EFlasherGeneric *> f = FlasherEvents();
        // Zero flashers or several give an empty list, which cannot equal the six values a test
        // expects. A duplicate announcement therefore fails the comparison too.
        if (f.size() != 1)
            return {};
        return {f[0]->fPlayerIndex, f[0]->fIconHash,         f[0]->fScript,
                f[0]->fMessageMode, f[0]->fMessagePlacement, f[0]->fMessagePriority};
    }

    // Declared before mCar because members are initialised in declaration order and the car takes
    // a reference to the log.
    Fakes::Log mLog;
    // Outlives the players, which let go of it when they are deleted.
    Fakes::Car mCar{mLog};
    // Owned by the fixture: Make adds to it and TearDown deletes the entries.
    std::vector<LocalPlayer *> mPlayers;
};

TEST_F(LocalPlayerTest, TheGameBreakerNeedsOnePlayerAboveThirtyMilesAnHourAndACharge) {
    // The first row meets every condition. Each other row breaks exactly one of them: 29 mph, a
    // second player, or an empty charge.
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
        // This car lives for one pass of the loop, so the player attached to it has to be deleted
        // by the TearDown at the end of the pass, before the car goes out of scope.
        Fakes::Car car(mLog);
        LocalPlayer *p = Make();
        if (c.players == 2)
            Make(1);
        Drive(p, car, c.mph);
        // True gives a charge to start with and false empties it, so the charge column acts as a
        // yes or no.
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
    // There is no ResetGameBreaker call here: a new player is expected to hold enough charge to
    // start.
    ASSERT_TRUE(p->ToggleGameBreaker());
    Make(1);
    // The return value tells whether the toggle did something, not whether the breaker is on. Here
    // it is true for switching off. The next call returns false because nothing is active and two
    // players cannot start one.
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
    // The cap keeps a breaker that never ends from hanging the test. It also catches use of the
    // wrong clock: counted in scaled time, ten seconds would take 2400 ticks, beyond the cap of
    // 2000.
    while (p->InGameBreaker() && ticks < 2000) {
        // The simulation runs at a quarter speed: scaled time is a quarter of the wall's.
        p->DoGameBreaker(tick * 0.25f, tick);
        ++ticks;
    }
    // 10 s times 60 ticks is 600, with one tick of slack for float rounding. The car does 100 mph,
    // above the refill speed, so a refill running alongside the drain would lengthen the count and
    // fail here.
    EXPECT_NEAR(ticks, 600, 1) << "10 s of 1/60 s steps";
    // The comparison is exact, so the last step must end at zero and not slightly below it.
    EXPECT_EQ(p->GetGameBreakerCharge(), 0.0f);
}

TEST_F(LocalPlayerTest, TheChargeRefillsOnlyAboveEightyMilesAnHourInTwentyFiveSeconds) {
    Fakes::Car &car = mCar;
    LocalPlayer *p = Make();
    Drive(p, car, 79.0f);
    p->ResetGameBreaker(false);
    const float tick = Sim::kTickDuration;
    // 3000 ticks are 50 s, twice the time a full refill takes, so a charge still at zero shows
    // that nothing was added at 79 mph.
    for (int i = 0; i < 3000; ++i)
        p->DoGameBreaker(tick, tick);
    EXPECT_EQ(p->GetGameBreakerCharge(), 0.0f) << "below 80 mph";
    // Moves the attached car just over the threshold, so that the speed is the one thing that
    // differs from the loop above.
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
    // 1200 ticks are 20 s, twice as long as a full charge lasts without the tweak.
    for (int i = 0; i < 1200; ++i)
        p->DoGameBreaker(tick, tick);
    // The tweak is a global that outlives the fixture, so it is switched back for the tests that
    // follow.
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
        // Made anew in each pass, before the players ask for their displays. It also stays alive
        // through the TearDown below, so the displays are destroyed while their race still exists.
        Race race;
        race.SetVariant(c.variant);
        LocalPlayer *a = Make(0);
        LocalPlayer *b = c.players == 2 ? Make(1) : nullptr;
        // The first HUD task makes the display.
        a->UpdateHud(0.0f);
        if (b)
            b->UpdateHud(0.0f);
        // Null is a valid answer: the row without a variant expects no display at all, which the
        // next line maps to PHT_NONE.
        const IHud *hud = a->GetHud();
        EXPECT_EQ(hud ? hud->GetHudType() : PHT_NONE, c.first) << c.variant << " " << c.players;
        if (hud) {
            // Reading the package name needs the concrete class. The two-player rows share one
            // package name although their display types differ, so the type check above is what
            // tells them apart.
            EXPECT_STREQ(static_cast<const FEngHud *>(hud)->GetPackageName(), c.firstPackage);
        }
        if (b) {
            EXPECT_EQ(b->GetHud() ? b->GetHud()->GetHudType() : PHT_NONE, c.second);
        }
        TearDown();
        // A display still loading its bundle goes with its player.
        EXPECT_EQ(IHud::Count(), 0u) << c.variant << " " << c.players;
        SetUp();
    }
}

TEST_F(LocalPlayerTest, EncounterTextsAreBoundedAndClearedOnceThereIsADisplay) {
    // Longer than the encounter text buffer, so that it has to be cut.
    const std::string longLabel(200, 'c');
    UseTexts({
        {bStringHash("HUD_PURSUIT_TAG_WIN"), "Tagged!"},
        {bStringHash("MENU_POSTRACE_CASH_REWARD"), "Cash"},
        {bStringHash("HUD_GO"), longLabel},
    });
    LocalPlayer *p = Make(0);
    // Set while there is no race and so no display. The message must survive the first
    // UpdateEncounterMessage, because it is not set again before the flasher is expected.
    p->SetEncounterMessage(1);
    p->UpdateEncounterMessage();
    EXPECT_TRUE(Flashers().empty()) << "without a display the message waits";
    Race race;
    p->UpdateHud(0.0f);
    ASSERT_NE(p->GetHud(), nullptr);
    p->UpdateEncounterMessage();
    // The text joins the label, a line break, the cash word and the amount with a thousands
    // separator. Only the two words come from the table above.
    EXPECT_EQ(Flashers(), std::vector<std::string>{"Tagged!\nCash 1,000"});
    // The hash is larger than the largest int, so the cast is needed to compare the same bits with
    // the signed script field.
    EXPECT_EQ(FlasherFields(), (std::vector<int>{0, 0, static_cast<int>(0x8AB83EDBu), 1, 1, 3}))
        << "player 0's one-off primary message of priority one";
    // Flashers reads everything still queued, so the earlier message would otherwise be found
    // again in the next check.
    EventSys::ClearQueues(-1);
    // Message 0 is a 200-character label: cut to the buffer, never past it.
    p->SetEncounterMessage(0);
    p->UpdateEncounterMessage();
    // One character less than the buffer size, which leaves room for the terminating null.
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
    // -1 and 4 lie just outside the valid range of 0 to 3, and the loop below tests its two ends.
    // Make(0) left a valid entry selected, so a bad index must clear the pointer rather than keep
    // the old one.
    for (int index : {-1, 4, 7}) {
        p->SetSettings(index);
        EXPECT_EQ(p->GetSettings(), nullptr) << index;
    }
    for (int index : {0, 3}) {
        p->SetSettings(index);
        // Addresses are compared: the player points into the profile and holds no copy, so a
        // change to the profile's settings reaches the player at once.
        EXPECT_EQ(p->GetSettings(),
                  &UserProfile::spUserProfiles[0]->mOptionsSettings.ThePlayerSettings[index]);
    }
}

TEST_F(LocalPlayerTest, WithoutAGameStateThereIsNoFeedback) {
    // The front end's simulation has no game state.
    ASSERT_EQ(IGameState::mInstance, nullptr);
    // Rumble is forced on so that a profile setting cannot be the reason for the refusal.
    bForceRumbleOn = true;
    Fakes::Car &car = mCar;
    LocalPlayer *p = Make(0);
    Drive(p, car, 50.0f);
    EXPECT_FALSE(p->CanDoFFB());
    // Nothing can be observed here beyond the call returning without a game state.
    p->DoFFB();
    bForceRumbleOn = false;
}

TEST_F(LocalPlayerTest, ANeighbourhoodIsAnnouncedOnceWhenEnteredWhileRoaming) {
    UseTexts({
        {bStringHash("NEIGHBOURHOOD_DOCKS"), "The Docks"},
        {bStringHash("NEIGHBOURHOOD_HILLS"), "The Hills"},
    });
    // Track plane (x, y) is simulation (-y, ., x).
    ZoneRun run;
    // The bounds run from (0, -10) to (10, 0) on the track plane, followed by the hash of the
    // name. The four zones leave gaps of ten units between them along x.
    run.Add(TRACK_PATH_ZONE_NEIGHBOURHOOD, 0, -10, 10, 0,
            static_cast<int32_t>(bStringHash("NEIGHBOURHOOD_DOCKS")));
    run.Add(TRACK_PATH_ZONE_NEIGHBOURHOOD, 20, -10, 30, 0,
            static_cast<int32_t>(bStringHash("NEIGHBOURHOOD_HILLS")));
    run.Add(TRACK_PATH_ZONE_HIGHWAY, 40, -10, 50, 0,
            static_cast<int32_t>(bStringHash("NEIGHBOURHOOD_HILLS")));
    run.Add(TRACK_PATH_ZONE_NEIGHBOURHOOD, 60, -10, 70, 0, 0);
    ASSERT_TRUE(TheTrackPathManager.SetZones(run.Zone(0), static_cast<int>(run.mBytes.size())));
    Race race;
    // The only player made here has index 1, so the fields checked below cannot match by way of a
    // default of zero.
    LocalPlayer *p = Make(1);
    Drive(p, mCar, 10.0f);
    struct Step {
        float z;           // the car's simulation z; x is -5
        bool racing;       // the race status plays a race rather than roaming
        const char *shown; // the flasher's text, or none
    } steps[] = {
        {5, false, "The Docks"}, {6, false, nullptr},      // the same neighbourhood again
        {25, true, nullptr},     {25, false, "The Hills"}, // not while racing
        {45, false, nullptr},    {65, false, nullptr},     // another kind of zone; a zone of no name
        {80, false, nullptr},    {5, false, "The Docks"},  // outside every zone; back again
    };
    for (const Step &step : steps) {
        // Each step must see only its own flashers, including none at all.
        EventSys::ClearQueues(-1);
        // On the track plane the car is at x = z and y = -5, inside the y range of every zone. So
        // z 5 and 6 fall in the first zone, 25 in the second, and 80 in none.
        mCar.mSimable.mPosition = UMath::Vector3(5.0f, 0.0f, step.z);
        // The car is at z 25 twice, first racing and then roaming. Entering during a race must not
        // count as announced, or the second step would stay silent.
        race.mPlayMode = step.racing ? GRaceStatus::kPlayMode_Racing : GRaceStatus::kPlayMode_Roaming;
        // One call does both jobs: in the first step it has to create the display and announce the
        // neighbourhood.
        p->UpdateHud(0.0f);
        ASSERT_NE(p->GetHud(), nullptr);
        EXPECT_EQ(Flashers(), step.shown ? std::vector<std::string>{step.shown} : std::vector<std::string>{})
            << "at z " << step.z;
        if (step.shown) {
            EXPECT_EQ(FlasherFields(), (std::vector<int>{1, 0, static_cast<int>(0x9847B3E3u), 1, 1, 2}))
                << "player 1's one-off primary message of priority two";
        }
    }
    // The manager is global, so the zones are removed for later tests, and this happens while the
    // run that supplied their bytes is still in scope.
    TheTrackPathManager.Clear();
}

// What the force feedback reads of a car beyond the fake car's parts.
class Wheels : public IChassis {
public:
    explicit Wheels(UCOM::Object *o) : IChassis(o) {}
    void MatchSpeed(float) override {}
    const UMath::Vector3 &GetWheelPos(unsigned int) const override { return UMath::Vector3::kZero; }
    int GetNumWheels() const override { return 4; }
    float GetWheelLoad(unsigned int i) const override { return mLoad[i]; }
    bool IsWheelOnGround(unsigned int i) const override { return mOnGround[i]; }
    const SimSurface &GetWheelRoadSurface(unsigned int) const override { return *mRoad; }
    // In this getter and those below each value names its source. For the slips and angles the
    // fraction tells the quantity and the whole part the wheel: 2.4 is wheel 2's slip angle. The
    // digression is 0.1 times the wheel number plus one. Swapped arguments or wheels thus show up
    // in the log.
    float GetSuspensionDigression(unsigned int i) const override { return 0.1f * float(i + 1); }
    float GetWheelSlipRatio(unsigned int i) const override { return 0.2f + float(i); }
    float GetWheelToleratedSlipRatio(int i) const override { return 0.3f + float(i); }
    float GetWheelDynamicSlipAngle(unsigned int i) const override { return 0.4f + float(i); }
    float GetWheelEdgeOfControlSlipAngleLow(int i) const override { return 0.5f + float(i); }
    float GetWheelEdgeOfControlSlipAngleHigh(int i) const override { return 0.6f + float(i); }
    // The loads add up to 10000, which keeps the expected skid values easy to work out: wheel 1
    // gives (3000 - 500) / 4500 = 0.555556.
    float mLoad[4] = {1000, 3000, 2000, 4000};
    // Wheel 2 is in the air, so its reports are expected to carry the null surface instead of the
    // road.
    bool mOnGround[4] = {true, true, false, true};
    // Must be set before any feedback runs, since GetWheelRoadSurface dereferences it.
    // PlayerFeedback::SetUp points it at the asphalt.
    const SimSurface *mRoad = nullptr;
};
class Human : public IHumanAI {
public:
    explicit Human(UCOM::Object *o) : IHumanAI(o) {}
    bool GetAiControl() const override { return mAiControl; }
    bool mAiControl = false;
};
class Controls : public IInput {
public:
    explicit Controls(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override {}
    void SetControlGas(float) override {}
    // The fixed gas and steering reappear in the log as the last value of RPM and as
    // Steering(-0.25).
    float GetControlGas() const override { return 0.75f; }
    float GetControlSteering() const override { return -0.25f; }
};
class Tyres : public ISpikeable {
public:
    explicit Tyres(UCOM::Object *o) : ISpikeable(o) {}
    eTireDamage GetTireDamage(unsigned int wheel) const override {
        // Must agree with the single blowout reported below. The log then shows the blown surface
        // for wheel 1 instead of the road.
        return wheel == 1 ? TIRE_DAMAGE_BLOWN : TIRE_DAMAGE_NONE;
    }
    int GetNumBlowouts() const override { return 1; }
    void Puncture(unsigned int) override {}
};
// Sabotaged but not blown, so an EngineBlown(1) in the log can only stem from the sabotage.
class Sabotaged : public IEngineDamage {
public:
    explicit Sabotaged(UCOM::Object *o) : IEngineDamage(o) {}
    bool IsBlown() const override { return false; }
    bool Blow() override { return false; }
    void Sabotage(float) override {}
    bool IsSabotaged() const override { return true; }
    void Repair() override {}
};
// The car of a human: the fake car's body and engine with wheels, driver,
// controls, gearbox and a blown rear-left tyre.
struct HumanCar : UCOM::Object {
    explicit HumanCar(Fakes::Log &log)
        : mSimable(this, log), mVehicle(this, log, &mSimable), mWheels(this), mEngine(this, log),
          mHuman(this), mControls(this), mGearbox(this), mTyres(this) {
        // With a range of 1000 to 9000 the engine reports (5000 - 1000) / 8000 = 0.5, the first
        // value of RPM in the log.
        mEngine.mRPM = 5000.0f;
        mEngine.mMinRPM = 1000.0f;
        mEngine.mRedline = 9000.0f;
        mEngine.mNOSEngaged = true;
        mEngine.mNOS = 0.5f;
        mGearbox.mGearChanging = true;
        mGearbox.mPotential = SHIFT_POTENTIAL_GOOD;
        mVehicle.mSpeed = 20.0f;
        // Squared speed 25, fast enough for a collision after it to be felt.
        mSimable.mVelocity = UMath::Vector3(3.0f, 0.0f, 4.0f);
    }
    Fakes::Simable mSimable;
    Fakes::Vehicle mVehicle;
    Wheels mWheels;
    Fakes::Engine mEngine;
    Human mHuman;
    Controls mControls;
    Fakes::Transmission mGearbox;
    Tyres mTyres;
    // Empty by default, so the car has no engine damage interface and EngineBlown is not logged
    // until a test emplaces it.
    std::optional<Sabotaged> mSabotage;
};
class Wheel : public UCOM::Object, public ISteeringWheel {
public:
    explicit Wheel(Fakes::Log &log) : ISteeringWheel(this), mLog(log) {}
    // Leaves a single entry in the log, which shows that the wheel was given control in place of
    // the pad's effects.
    void UpdateForces(IPlayer *) override { mLog.push_back("UpdateForces"); }
    void ReadInput(float *) override {}
    bool IsConnected() override { return mConnected; }
    int GetWheelType() override { return 0; }
    int GetSteeringType() override { return 0; }
    bool HasGatedShifter() override { return false; }
    bool IsGatedShifterActive() override { return false; }
    bool HasClutch() override { return false; }
    Fakes::Log &mLog;
    bool mConnected = true;
};
// A pad at a controller port whose feedback notes what it is told.
class Pad : public InputDevice {
public:
    Pad(Fakes::Log &log, UCOM::IUnknown *wheel) : mFeedback(this, log), mWheel(wheel) {}
    void Initialize() override {}
    void PollDevice() override {}
    int GetNumDeviceScalar() override { return 0; }
    void StartVibration() override {}
    void StopVibration() override {}
    UCOM::IUnknown *GetInterfaces() override { return &mFeedback; }
    UCOM::IUnknown *GetSecondaryDevice() override { return mWheel; }
    Fakes::Feedback mFeedback;
    // Not owned. It is null for a pad without a wheel, and otherwise points at the fixture's
    // mWheel, which outlives the pad.
    UCOM::IUnknown *mWheel;
};
// The race's game state, pausing input or not.
struct GameState : UCOM::Object, IGameState, Sim::IStateManager {
    GameState() : IGameState(this), Sim::IStateManager(this) {}
    bool InGameBreaker() const override { return false; }
    void RaceReset() override {}
    Sim::State OnManageState(Sim::State s) override { return s; }
    bool ShouldPauseInput() override { return mPause; }
    bool mPause = false;
};

class PlayerFeedback : public LocalPlayerTest {
protected:
    void SetUp() override {
        LocalPlayerTest::SetUp();
        UserProfile::spUserProfiles[0]->mOptionsSettings.ThePlayerSettings[0].Rumble = true;
        // The collections are the surfaces the expected logs name: the road, the null surface of a
        // wheel in the air, and the one a blown tyre reports. The vault has to be loaded before
        // the surface system starts and the asphalt is looked up.
        mSurfaces = Load(R"(
vault surfaces
class simsurface
collection simsurface null
collection simsurface unknown
collection simsurface asphalt
collection simsurface 0xD929E923
)",
                         mGC);
        ASSERT_TRUE(mSurfaces.mOk);
        SimSurface::InitSystem();
        mAsphalt.emplace(Attrib::StringToKey("asphalt"));
        // Points into the optional, so it dangles once TearDown resets mAsphalt and has to be set
        // again on every SetUp.
        mDriven.mWheels.mRoad = &*mAsphalt;
        mGame.emplace();
    }
    void TearDown() override {
        // The order matters: players go before the devices and game state they use, and the
        // surface handle goes before the vault that holds its data. The globals are then put back,
        // which relies on the user profile outliving the base TearDown.
        LocalPlayerTest::TearDown();
        // Frees port 0, so that the next Seat can attach a new pad there.
        IOModule::GetIOModule().ReleaseDevices();
        mGame.reset();
        mAsphalt.reset();
        ForgetSurfaces();
        Unload(mSurfaces);
        bForceRumbleOn = false;
        bRumbleEnabled = true;
        DALPauseStates::mbOnlinePause = false;
        UserProfile::spUserProfiles[0]->mOptionsSettings.ThePlayerSettings[0].Rumble = true;
    }
    // The player in the car with the pad at port 0 (and the wheel behind it when given).
    LocalPlayer *Seat(bool withWheel = false) {
        EXPECT_TRUE(IOModule::GetIOModule().AttachDevice(0, new Pad(mLog, withWheel ? &mWheel : nullptr)));
        LocalPlayer *p = Make(0);
        p->SetControllerPort(0);
        p->Sim::Entity::Attach(&mDriven.mSimable);
        // Drops whatever attaching noted, so the tests compare only what they trigger themselves.
        mLog.clear();
        return p;
    }
    // The fake feedback logs a surface as its key in decimal, so the expected strings are built
    // the same way.
    static std::string Key(const char *name) { return std::to_string(Attrib::StringToKey(name)); }

public:
    // Public because the case table's lambdas reach these members through a PlayerFeedback
    // reference, which a derived test class may not do with protected ones.
    CountingGC mGC;
    LoadedVault mSurfaces;
    std::optional<SimSurface> mAsphalt;
    HumanCar mDriven{mLog};
    Wheel mWheel{mLog};
    // Optional so that a case can destroy it and leave the simulation without a game state, as in
    // the front end.
    std::optional<GameState> mGame;
};

TEST_F(PlayerFeedback, EachWheelTheEngineAndTheGearboxReportInOrder) {
    LocalPlayer *p = Seat();
    p->DoFFB();
    // Wheels 0 and 3 report the road, wheel 1 its blown tyre and wheel 2 the air, whatever road
    // surface the chassis returns.
    const std::string asphalt = Key("asphalt"), blown = std::to_string(0xD929E923u), air = Key("null");
    // Loads 1000, 3000, 2000, 4000 of 10000: (load - 500) / 4500.
    EXPECT_EQ(mLog, (Fakes::Log{
                        "ResumeEffects",
                        "BeginUpdate",
                        "Steering(-0.25)",
                        "Shock(0,0.1," + asphalt + ")",
                        "TireSlip(" + asphalt + ",0.2,0.3)",
                        "TireSkid(" + asphalt + ",0.4,0.5,0.6,0.111111)",
                        "Shock(1,0.2," + blown + ")",
                        "TireSlip(" + blown + ",1.2,1.3)",
                        "TireSkid(" + blown + ",1.4,1.5,1.6,0.555556)",
                        "Shock(2,0.3," + air + ")",
                        "TireSlip(" + air + ",2.2,2.3)",
                        "TireSkid(" + air + ",2.4,2.5,2.6,0.333333)",
                        "Shock(3,0.4," + asphalt + ")",
                        "TireSlip(" + asphalt + ",3.2,3.3)",
                        "TireSkid(" + asphalt + ",3.4,3.5,3.6,0.777778)",
                        "RPM(0.5,0,0.75)",
                        "ShiftPotential(3)",
                        "NOS(1,0.5)",
                        "Shifting(1)",
                        "EndUpdate",
                    }));
}

TEST_F(PlayerFeedback, ADriftCarSkidsOnItsRearWheelsAndADamagedEngineReportsBlown) {
    // In this style the front wheels report just their shocks, and wheels 2 and 3 report DriftSkid
    // in place of TireSlip and TireSkid.
    mDriven.mVehicle.mStyle = STYLE_DRIFT;
    mDriven.mEngine.mHasNOS = false;
    // Equal to mMinRPM, so the divisor of the rev fraction is zero. The expected report is 0, not
    // the result of that division.
    mDriven.mEngine.mRedline = 1000.0f; // no rev range
    mDriven.mSabotage.emplace(&mDriven);
    // The total is zero as well, so no wheel has a meaningful share of it. DriftSkid carries no
    // load value.
    for (float &load : mDriven.mWheels.mLoad)
        load = 0.0f;
    LocalPlayer *p = Seat();
    p->DoFFB();
    const std::string asphalt = Key("asphalt"), blown = std::to_string(0xD929E923u), air = Key("null");
    EXPECT_EQ(mLog, (Fakes::Log{
                        "ResumeEffects",
                        "BeginUpdate",
                        "Steering(-0.25)",
                        "Shock(0,0.1," + asphalt + ")",
                        "Shock(1,0.2," + blown + ")",
                        "Shock(2,0.3," + air + ")",
                        "DriftSkid(" + air + ",2.4,2.5,2.6)",
                        "Shock(3,0.4," + asphalt + ")",
                        "DriftSkid(" + asphalt + ",3.4,3.5,3.6)",
                        "RPM(0,0,0.75)",
                        "ShiftPotential(3)",
                        "EngineBlown(1)",
                        "EndUpdate",
                    }));
}

TEST_F(PlayerFeedback, FeedbackPausesAtTheFirstReasonAgainstItAndAWheelDrivesItself) {
    PlayerSettings &settings = UserProfile::spUserProfiles[0]->mOptionsSettings.ThePlayerSettings[0];
    struct Case {
        const char *what;
        // A plain function pointer suffices because the lambdas capture nothing: the fixture and
        // settings arrive as arguments.
        void (*set)(PlayerFeedback &, PlayerSettings &);
        bool wheel;
        Fakes::Log expected;
    } cases[] = {
        {"rumble off in the settings",
         [](PlayerFeedback &, PlayerSettings &s) { s.Rumble = false; },
         false,
         {"PauseEffects"}},
        {"rumble off, but forced on",
         [](PlayerFeedback &, PlayerSettings &s) {
             // Both are set to show that the forcing flag outranks the player's own setting.
             s.Rumble = false;
             bForceRumbleOn = true;
         },
         false,
         {"ResumeEffects"}},
        {"rumble disabled",
         [](PlayerFeedback &, PlayerSettings &) { bRumbleEnabled = false; },
         false,
         {"PauseEffects"}},
        {"input paused",
         [](PlayerFeedback &t, PlayerSettings &) { t.mGame->mPause = true; },
         false,
         {"PauseEffects"}},
        {"no game state, as in the front end",
         [](PlayerFeedback &t, PlayerSettings &) { t.mGame.reset(); },
         false,
         {"PauseEffects"}},
        {"the computer drives",
         [](PlayerFeedback &t, PlayerSettings &) { t.mDriven.mHuman.mAiControl = true; },
         false,
         {"PauseEffects"}},
        {"online pause",
         [](PlayerFeedback &, PlayerSettings &) { DALPauseStates::mbOnlinePause = true; },
         false,
         {"PauseEffects"}},
        {"a connected wheel", [](PlayerFeedback &, PlayerSettings &) {}, true, {"UpdateForces"}},
        {"a connected wheel, rumble off",
         [](PlayerFeedback &, PlayerSettings &s) { s.Rumble = false; },
         true,
         {"UpdateForces"}},
        {"a wheel unplugged, rumble off",
         [](PlayerFeedback &t, PlayerSettings &s) {
             // With the wheel unplugged the pad's rules apply again, so the setting pauses the
             // effects. The row before has the same setting and a connected wheel, which is driven
             // regardless.
             s.Rumble = false;
             t.mWheel.mConnected = false;
         },
         true,
         {"PauseEffects"}},
    };
    for (const Case &c : cases) {
        // The car and wheel are fixture members that TearDown and SetUp do not rebuild, so their
        // flags are restored by hand. The other changes the cases make are undone by those two
        // calls.
        mDriven.mHuman.mAiControl = false;
        mWheel.mConnected = true;
        LocalPlayer *p = Seat(c.wheel);
        // Applied after Seat, so that the player is already in the car when the condition changes.
        c.set(*this, settings);
        p->DoFFB();
        // Only the first report matters here.
        mLog.resize(std::min<size_t>(mLog.size(), 1));
        // An empty log stays empty after the resize and fails here, so doing nothing does not pass
        // for pausing.
        EXPECT_EQ(mLog, c.expected) << c.what;
        TearDown();
        SetUp();
    }
}

TEST_F(PlayerFeedback, OnlyWorldAndGroundHitsAfterSpeedGiveCollisionFeedback) {
    Fakes::Car other(mLog);
    LocalPlayer *p = Seat();
    p->DoFFB(); // the car's velocity (3, 0, 4) is the previous one now
    // The hit is measured against the velocity DoFFB stored: (1, 0, 4) - (3, 0, 4) = (-2, 0, 0).
    // Without that earlier call there would be no such previous velocity.
    mDriven.mSimable.mVelocity = UMath::Vector3(1.0f, 0.0f, 4.0f);
    struct Case {
        Sim::Collision::CollisionType type;
        // The second value in the report is 1 when this handle is the player's car and 0 when it
        // is another object. A stale handle suppresses the report even for a world hit.
        HSIMABLE a;
        const char *reported;
    } cases[] = {
        {Sim::Collision::WORLD, mDriven.mSimable.GetInstanceHandle(), "Collision(2,1,(-2,0,0))"},
        {Sim::Collision::GROUND, other.Handle(), "Collision(3,0,(-2,0,0))"},
        {Sim::Collision::OBJECT, mDriven.mSimable.GetInstanceHandle(), nullptr},
        {Sim::Collision::WORLD, Fakes::Stale(other.Handle()), nullptr},
    };
    for (const Case &c : cases) {
        mLog.clear();
        Sim::Collision::Info info{};
        info.type = c.type;
        info.objA = c.a;
        // Both reported rows expect the same (-2, 0, 0), so a collision must not itself update the
        // stored velocity.
        p->OnCollision(info);
        EXPECT_EQ(mLog, c.reported ? Fakes::Log{c.reported} : Fakes::Log{}) << c.type;
    }
    // Rumble off in the settings: nothing.
    UserProfile::spUserProfiles[0]->mOptionsSettings.ThePlayerSettings[0].Rumble = false;
    mLog.clear();
    Sim::Collision::Info wall{};
    // The same hit as the first row above, which was reported, so here the setting alone silences
    // it.
    wall.type = Sim::Collision::WORLD;
    wall.objA = mDriven.mSimable.GetInstanceHandle();
    p->OnCollision(wall);
    EXPECT_TRUE(mLog.empty());
    // Barely moving before the hit (squared speed 2): nothing.
    UserProfile::spUserProfiles[0]->mOptionsSettings.ThePlayerSettings[0].Rumble = true;
    mDriven.mSimable.mVelocity = UMath::Vector3(1.0f, 0.0f, 1.0f);
    // Stores the slow velocity as the previous one. It also writes its own reports, so the log is
    // cleared again before the hit.
    p->DoFFB();
    mLog.clear();
    p->OnCollision(wall);
    EXPECT_TRUE(mLog.empty());
}

} // namespace
