// Carried damage: warnings, bent wheels and totalling as a car's damage
// grows, the damage the results count, and what crosses between a race day
// and its races.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Damage/AttachSystemInPhysicsSD.hpp"
#include "Damage/DamagePublic.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GCareerStatsKeys.hpp"
#include "Gameplay/Torqueway/GDamageometer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MNotifyCarDamage.hpp"
#include "Generated/Messages/MNotifyCarRepaired.hpp"
#include "Generated/Messages/MNotifyVehicleDestroyed.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IWheelDamage.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/GameFakes.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/CareerGameDouble.hpp"
#include "eventsys/EventSys.hpp"
#include "generated/Events/EFlasherGeneric.hpp"

namespace {

// Text data the tests load through RaceTest::RaceData and then look up by collection name. The two
// races differ only in their name and Variant, so a test that swaps one for the other sees just
// the effect of the race type. Of the two hubs only challenge_hub sets ChallengeHub, and only that
// one answers true to IsChallenge.
const char *kRaces = R"(
collection gameplay grip_race parent race
Template 0
Variant 3
collection gameplay drift_race parent race
Template 0
Variant 8
collection gameplay plain_hub
HubType 6
collection gameplay challenge_hub
ChallengeHub 1
)";

// Stands in for a car's wheel damage. It is built on the car's own UCOM object, which is how a hit
// announced for that car finds a wheel to bend without the test handing this object to anyone.
class Wheels : public IWheelDamage {
public:
    explicit Wheels(UCOM::Object *o) : IWheelDamage(o) {}
    eWheelDamage GetWheelDamage(unsigned int w) const override {
        // The mask keeps the index inside the four entries: 5 reads wheel 1 instead of running
        // past the array.
        return bent[w & 3] ? WHEEL_DAMAGE_BENT : WHEEL_DAMAGE_NONE;
    }
    int GetNumDamagedWheels() const override {
        int n = 0;
        for (bool b : bent)
            n += b;
        return n;
    }
    // A wheel is only ever set here, so bending the same one twice still counts once.
    // GetNumDamagedWheels gives the number of bent wheels, not of calls.
    void DamageWheel(unsigned int w) override { bent[w & 3] = true; }
    bool bent[4] = {};
};

// A racer's car with an attachment system whose damage the test forces.
struct DamagedCar {
    // Members are built in the order they are declared, so mCar exists before mWheels takes its
    // address, and the wheels are in place before the body creates the attachment system. Without
    // the player flag the entity exists but drives nothing, which makes this a car no player sits
    // in.
    DamagedCar(Fakes::Log &log, bool player) : mCar(log), mPlayer(log, true, 0), mWheels(&mCar) {
        if (player)
            Fakes::Drive(mPlayer, mCar);
        mAttachments = DamagePublic::CreateAttachmentSystem(&mCar);
    }
    // The destructor body runs before the members are destroyed, so the attachment system goes
    // while the car it was created for is still alive.
    ~DamagedCar() { DamagePublic::DeleteAttachmentSystem(static_cast<AttachmentSystemBase *>(mAttachments)); }
    // Announces a hit that leaves the car at `damage`.
    void Hit(float damage, uint32_t direction = 0) {
        // The cast drops the fraction, so a hit of 2.9 would force level 2; callers pass whole
        // numbers. The tweak is global and keeps its value until the next Hit or until TearDown
        // puts the old one back.
        Tweak_ForceDamageLevel = static_cast<int>(damage);
        mForced = damage;
        // The message names only the car's handle, not the new level, so the forced level has to
        // be set before this is sent. The tests read the outcome right after Hit returns, without
        // flushing a queue.
        MNotifyCarDamage(mCar.Handle(), AttachDamageInfoList(), direction, 1.0f, UMath::Vector3::kZero)
            .Send(EventSys::Hash32(CareerStatsKeys::kDamagePort));
    }
    Fakes::Car mCar;
    Fakes::PlayerEntity mPlayer;
    Wheels mWheels;
    IAttachmentSystem *mAttachments = nullptr;
    float mForced = 0.0f;
};

// An attachment system still loading: load requests wait until Finish.
struct LoadingAttachments : AttachSystemInPhysicsSD {
    using AttachSystemInPhysicsSD::AttachSystemInPhysicsSD;
    // Keeps the callback instead of running it, so a test can look at the state between the
    // request and the end of the load.
    int PostLoadRequest(int (*callback)(void *), void *param) override {
        mWaiting.emplace_back(callback, param);
        return 0;
    }
    // Runs the waiting callbacks in the order they were posted and then forgets them, so a second
    // call repeats nothing. A callback must not post a new request from inside the loop, because
    // growing the vector would invalidate the iteration.
    void Finish() {
        for (auto &[callback, param] : mWaiting)
            callback(param);
        mWaiting.clear();
    }
    std::vector<std::pair<int (*)(void *), void *>> mWaiting;
};

// A car's engine that can be blown and repaired.
struct EngineState : IEngineDamage {
    explicit EngineState(UCOM::Object *o) : IEngineDamage(o) {}
    bool IsBlown() const override { return mBlown; }
    // Assigns and returns true in one step, so blowing succeeds even on an engine that is already
    // blown.
    bool Blow() override { return mBlown = true; }
    void Sabotage(float) override {}
    bool IsSabotaged() const override { return false; }
    // Counts each call, even on an engine that is whole, so a test can tell that a repair was made
    // and not merely that the engine is intact.
    void Repair() override {
        mBlown = false;
        ++mRepairs;
    }
    bool mBlown = false;
    int mRepairs = 0;
};

// A race of the data with its status.
struct Race {
    // The data is declared before the status, so it is loaded before the parameters are set and is
    // destroyed only after the status has gone.
    explicit Race(const char *name) : races(kRaces) { status.SetRaceParameters(races.Race(name)); }
    RaceTest::RaceData races;
    GRaceStatus status;
};

// Runs each test inside gameplay with an empty opponent list. The opponent manager, the current
// game pointer, the damage tweak and the event queues are global, so whatever a test changes in
// them has to be undone in TearDown.
class CarriedDamage : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // Saved before any test can call Hit, which overwrites it.
        mForce = Tweak_ForceDamageLevel;
        GOpponentManager::Init();
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
        // The global pointer is set before gameplay begins, so code that asks for the running game
        // finds this one from the start.
        GTorquewayGame::mObj = &mGame;
        mGame.BeginGameplay();
    }
    void TearDown() override {
        // Gameplay ends while the global pointer still leads to the game. Some tests have already
        // ended it themselves, so here it may be ended a second time.
        mGame.EndGameplay();
        // The game is a member of the fixture and dies with it, so the global pointer must not
        // outlast it.
        GTorquewayGame::mObj = nullptr;
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
        Tweak_ForceDamageLevel = mForce;
        EventSys::ClearQueues(-1);
    }
    // Seats the car in the race with the opponent as its racer.
    static GRacerInfo *Seat(GRaceStatus &status, DamagedCar &car, GIOpponent *opponent) {
        // Ties car, racer and opponent together. A hit names only the car, and through this link
        // its damage arrives at the opponent whose level the tests read.
        GRacerInfo *r = status.AddSimablePlayer(&car.mCar.mSimable);
        r->SetOpponent(opponent);
        return r;
    }
    static GIOpponent *Human(const char *name, unsigned int id) {
        return GOpponentManager::sOpponentManager->CreateLocalHuman(name, id);
    }
    static GIOpponent *Computer(unsigned int id) {
        return GOpponentManager::sOpponentManager->CreateLocalAI(0, id, 1);
    }
    // The damage warnings flashed since the last call, by icon.
    std::vector<unsigned int> Flashed() {
        // Empties queue 0 altogether, including events that are not warnings, so a call whose
        // result is ignored serves to clear the queue before a hit.
        std::vector<unsigned int> icons;
        while (!EventTest::PeekNext(0).empty()) {
            if (EventTest::PeekNext(0) == "EFlasherGeneric") {
                // The event is read where it lies in the queue, so this has to come before the Pop
                // below.
                const auto *e = reinterpret_cast<const EFlasherGeneric *>(EventTest::Q(0).mDeletionPoint);
                icons.push_back(static_cast<unsigned int>(e->fScript));
            }
            // If nothing could be popped, the same event would be peeked again and the loop would
            // never end.
            if (!EventSys::Pop(0))
                break;
        }
        return icons;
    }
    GameplayTest::CareerGame mGame;
    Fakes::Log mLog;
    int mForce = 0;
};

// Damage levels are whole numbers here because the attachment system is
// forced by integer; the levels in between are set on the opponent.
TEST_F(CarriedDamage, WarningsShowWhenALevelIsCrossedAndTheHeavyOneWins) {
    Race race("grip_race");
    GRaceStatus &status = race.status;
    DamagedCar car(mLog, true);
    GIOpponent *me = Human("me", 1);
    Seat(status, car, me);
    const unsigned heavy = bStringHash(CareerStatsKeys::kHeavyDamageIcon);
    const unsigned light = bStringHash(CareerStatsKeys::kLightDamageIcon);
    // The rows below compare against hashes of the icon names. Stopping here keeps a mismatch
    // between a name and its stored hash from looking like a wrong warning.
    ASSERT_EQ(heavy, CareerStatsKeys::kHeavyDamageIconHash);
    ASSERT_EQ(light, CareerStatsKeys::kLightDamageIconHash);
    // The light level is 1 and the heavy level 2, and a warning needs a rise across one of them.
    // From 0.5 to 1.0 crosses the light level and 1.5 to 2.0 the heavy one, while 1.5 to 1.0 and
    // 2.5 to 2.0 land on a level from above and show nothing.
    const struct {
        float before, after;
        std::vector<unsigned> shown;
    } cases[] = {
        {0.5f, 2.0f, {heavy}}, // both levels in one hit: one heavy warning
        {0.5f, 1.0f, {light}}, {1.5f, 1.0f, {}}, {1.5f, 2.0f, {heavy}}, {2.5f, 2.0f, {}},
    };
    for (const auto &c : cases) {
        me->SetDamageLevel(c.before);
        Flashed();
        car.Hit(c.after);
        EXPECT_EQ(Flashed(), c.shown) << c.before << " -> " << c.after;
        // This holds in the falling rows too: 2.5 goes down to 2.0, so the level is copied from
        // the car and not kept at its highest.
        EXPECT_FLOAT_EQ(me->GetDamageLevel(), c.after) << "the opponent follows its car";
    }
    // A computer car's damage is followed but never warned about.
    DamagedCar ai(mLog, false);
    GIOpponent *them = Computer(2);
    Seat(status, ai, them);
    Flashed();
    ai.Hit(2.0f);
    EXPECT_TRUE(Flashed().empty());
    EXPECT_FLOAT_EQ(them->GetDamageLevel(), 2.0f);
}

TEST_F(CarriedDamage, ReachingTheTotalledLevelBendsOneWheelAndTotalsOnce) {
    Race race("grip_race");
    GRaceStatus &status = race.status;
    DamagedCar car(mLog, true);
    GIOpponent *me = Human("me", 1);
    GRacerInfo *r = Seat(status, car, me);
    // Just under the totalled level of 3, so the hit to 3.0 is the one that crosses it.
    me->SetDamageLevel(2.9f);
    car.Hit(3.0f, 2u | 8u);
    EXPECT_TRUE(car.mWheels.bent[3]) << "bits 2 and 8 pick the rear right wheel";
    EXPECT_EQ(car.mWheels.GetNumDamagedWheels(), 1);
    EXPECT_TRUE(r->IsFlagSet(GRacerInfo::kFlag_Crashing)) << "totalled";
    // Already past the level: no second wheel.
    car.Hit(4.0f, 0);
    // The level went from 3.0 to 4.0, which crosses nothing, yet the opponent's level still
    // follows the car.
    EXPECT_EQ(car.mWheels.GetNumDamagedWheels(), 1);
    EXPECT_FLOAT_EQ(me->GetDamageLevel(), 4.0f);

    // A finished racer keeps its level and is not totalled.
    DamagedCar done(mLog, false);
    GIOpponent *o = Human("done", 3);
    GRacerInfo *d = Seat(status, done, o);
    // Set before the hit, since the finish is what makes the racer ignore it: the level stays at 0
    // and does not become 3.
    d->SetFinishReason(GRacerInfo::kReason_Completed);
    done.Hit(3.0f);
    EXPECT_FALSE(d->IsFlagSet(GRacerInfo::kFlag_Crashing));
    EXPECT_FLOAT_EQ(o->GetDamageLevel(), 0.0f);

    // Totalling switched off: nothing at all is kept.
    g_DisableTotalledState = true;
    DamagedCar off(mLog, false);
    GRacerInfo *f = Seat(status, off, Human("off", 4));
    off.Hit(3.0f);
    // The switch is global, so it goes back as soon as the hit is over, or later tests would run
    // without totalling.
    g_DisableTotalledState = false;
    EXPECT_FALSE(f->IsFlagSet(GRacerInfo::kFlag_Crashing));
}

TEST_F(CarriedDamage, InADriftRaceOnlyThePlayerIsTotalled) {
    Race race("drift_race");
    GRaceStatus &status = race.status;
    DamagedCar player(mLog, true), ai(mLog, false);
    GRacerInfo *p = Seat(status, player, Human("me", 1));
    GRacerInfo *a = Seat(status, ai, Computer(2));
    // The same level of 3 hits both cars, so only who drives decides the outcome. The computer
    // car's level still rises to 3 although it is not totalled.
    ai.Hit(3.0f);
    player.Hit(3.0f);
    EXPECT_FALSE(a->IsFlagSet(GRacerInfo::kFlag_Crashing)) << "the computer car races on";
    EXPECT_FLOAT_EQ(a->GetOpponent()->GetDamageLevel(), 3.0f);
    EXPECT_TRUE(p->IsFlagSet(GRacerInfo::kFlag_Crashing));
    // In a grip race the same computer car is totalled.
    status.SetRaceParameters(race.races.Race("grip_race"));
    // The first hit left the level at 3, and totalling needs a rise across 3. Starting again from
    // 2 lets the next hit cross it.
    a->GetOpponent()->SetDamageLevel(2.0f);
    ai.Hit(3.0f);
    EXPECT_TRUE(a->IsFlagSet(GRacerInfo::kFlag_Crashing));
}

TEST_F(CarriedDamage, ResultsCountOnlyThisRacesShareOfATotalLoss) {
    GIOpponent *o = GOpponentManager::sOpponentManager->CreateLocalHuman("me", 1);
    // The answer is the damage gained in this race divided by the totalled level of 3, with an
    // upper limit of 1. From 1.0 to 2.5 gives 1.5 / 3 = 0.5, and 1.0 to 5.0 would give 1.33 but is
    // held at 1. There is no lower limit: 2.0 down to 1.4 gives -0.2.
    const struct {
        float initial, current, answer;
    } cases[] = {{1.0f, 2.5f, 0.5f}, {1.0f, 5.0f, 1.0f}, {0.0f, 3.0f, 1.0f}, {2.0f, 1.4f, -0.2f}};
    for (const auto &c : cases) {
        o->SetInitialDamageLevel(c.initial);
        o->SetDamageLevel(c.current);
        EXPECT_FLOAT_EQ(mGame.GetDamageForResults(o), c.answer) << c.initial << " " << c.current;
    }
    EXPECT_FLOAT_EQ(mGame.GetDamageForResults(nullptr), 0.0f);
    // Ending gameplay drops the tracker. The calls below then answer 0 even for a valid opponent
    // with damage, so callers need no check of their own.
    mGame.EndGameplay();
    EXPECT_EQ(mGame.GetDamageometer(), nullptr);
    EXPECT_FLOAT_EQ(mGame.GetDamageForResults(o), 0.0f) << "no tracker outside gameplay";
    EXPECT_FLOAT_EQ(mGame.TransitionToRaceFromHub(o, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(mGame.TransitionToHubFromRace(o), 0.0f);
}

TEST_F(CarriedDamage, DamageCrossesBetweenTheRaceDayAndItsRaces) {
    RaceTest::RaceData races(kRaces);
    // The hubs are found by key in the loaded data, so the RaceData above has to be created first.
    GHub plain(Attrib::StringToKey("plain_hub")), challenge(Attrib::StringToKey("challenge_hub"));
    ASSERT_FALSE(plain.IsChallenge());
    ASSERT_TRUE(challenge.IsChallenge());
    GIOpponent *o = GOpponentManager::sOpponentManager->CreateLocalHuman("me", 1);
    mGame.StandAt(&plain);
    // Stored damage comes into the race as both levels; none repairs the car.
    o->SetDamageLevel(2.0f);
    EXPECT_FLOAT_EQ(mGame.TransitionToRaceFromHub(o, 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(o->GetInitialDamageLevel(), 1.5f);
    o->SetDamageLevel(2.0f);
    EXPECT_FLOAT_EQ(mGame.TransitionToRaceFromHub(o, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(o->GetInitialDamageLevel(), 0.0f);
    // Back at the race day the race's damage stays; practice gives it back.
    o->SetInitialDamageLevel(0.5f);
    o->SetDamageLevel(2.5f);
    EXPECT_FLOAT_EQ(mGame.TransitionToHubFromRace(o), 2.5f);
    plain.SetPracticeMode(true);
    // Practice answers with the initial level of 0.5 and not the 2.5 driven up in the race. The
    // check relies on the call before it having left the initial level untouched.
    EXPECT_FLOAT_EQ(mGame.TransitionToHubFromRace(o), 0.5f);
    plain.SetPracticeMode(false);
    // A challenge race day always starts and ends with a repaired car.
    mGame.StandAt(&challenge);
    o->SetInitialDamageLevel(0.5f);
    o->SetDamageLevel(2.5f);
    EXPECT_FLOAT_EQ(mGame.TransitionToRaceFromHub(o, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(o->GetInitialDamageLevel(), 0.5f) << "the initial level is left alone";
    // Damage is put back so that the 0 below comes from the return to the hub and not from the
    // repair on the way in.
    o->SetDamageLevel(2.5f);
    EXPECT_FLOAT_EQ(mGame.TransitionToHubFromRace(o), 0.0f);
    EXPECT_FLOAT_EQ(mGame.TransitionToRaceFromHub(nullptr, 1.0f), 0.0f);
    // Both hubs are locals and end with this test, while the game lives on into TearDown, so it
    // must not keep standing at one of them.
    mGame.StandAt(nullptr);
}

TEST_F(CarriedDamage, BetweenRacesComputerCarsAreRepairedUnlessTotalledWithoutAKing) {
    GIOpponent *human = GOpponentManager::sOpponentManager->CreateLocalHuman("me", 1);
    GIOpponent *ai = GOpponentManager::sOpponentManager->CreateLocalAI(0, 2, 1);
    // Both start at 2.0, damaged but below the totalled level, so only the kind of opponent
    // differs.
    human->SetDamageLevel(2.0f);
    ai->SetDamageLevel(2.0f);
    mGame.TransitionToRaceFromRace(human);
    mGame.TransitionToRaceFromRace(ai);
    EXPECT_FLOAT_EQ(human->GetDamageLevel(), 2.0f) << "the player's damage carries on";
    EXPECT_FLOAT_EQ(ai->GetDamageLevel(), 0.0f);
    // What happens to a wreck depends on whether a king is among the opponents, so the test stops
    // here if one is.
    ASSERT_FALSE(GOpponentManager::IsKingPresent());
    ai->SetDamageLevel(3.5f);
    mGame.TransitionToRaceFromRace(ai);
    EXPECT_FLOAT_EQ(ai->GetDamageLevel(), 3.5f) << "a wreck stays a wreck";
}

TEST_F(CarriedDamage, RepairsClearTheLevelsAndTellTheGame) {
    Race race("grip_race");
    GRaceStatus &status = race.status;
    DamagedCar car(mLog, true);
    GIOpponent *me = Human("me", 1);
    // Links the opponent to the player who drives the car; a human opponent reaches its car
    // through that player.
    me->QueryInterface<GILocalHumanOpponent>()->SetPlayer(&car.mPlayer.mPlayer);
    Seat(status, car, me);
    Catch<MNotifyCarRepaired> repaired(EventSys::Hash32("Gameplay"));
    me->SetDamageLevel(2.0f);
    me->SetInitialDamageLevel(1.0f);
    me->RepairDamage();
    EventSys::Flush(0);
    EXPECT_FLOAT_EQ(me->GetDamageLevel(), 0.0f);
    // An ordinary repair clears only the current level. The initial level stays for the results,
    // which measure the race's damage from it; RepairCareerDamage below clears both.
    EXPECT_FLOAT_EQ(me->GetInitialDamageLevel(), 1.0f);
    EXPECT_EQ(repaired.mGot.size(), 1u);
    me->SetDamageLevel(2.0f);
    me->RepairCareerDamage();
    EventSys::Flush(0);
    EXPECT_FLOAT_EQ(me->GetDamageLevel(), 0.0f);
    EXPECT_FLOAT_EQ(me->GetInitialDamageLevel(), 0.0f);
    // The catcher is not emptied between the repairs, so two means one message for each.
    EXPECT_EQ(repaired.mGot.size(), 2u);
    // The local computer racers of the race are repaired together.
    DamagedCar aiCar(mLog, false);
    GIOpponent *ai = Computer(2);
    Seat(status, aiCar, ai);
    ai->SetDamageLevel(1.0f);
    me->SetDamageLevel(1.0f);
    mGame.RepairAllLocalAIs();
    EXPECT_FLOAT_EQ(ai->GetDamageLevel(), 0.0f);
    EXPECT_FLOAT_EQ(me->GetDamageLevel(), 1.0f);
}

TEST_F(CarriedDamage, RepairRequestsWaitForTheCarsAttachmentSystemToLoad) {
    Fakes::Car loading(mLog), bare(mLog);
    // Only the first car gets an attachment system, and it holds back its load. The second car has
    // none, and the third opponent has no player and so no car.
    LoadingAttachments attachments(&loading);
    Fakes::PlayerEntity driver(mLog, true, 0), other(mLog, true, 1);
    Fakes::Drive(driver, loading);
    Fakes::Drive(other, bare);
    GIOpponent *me = Human("me", 1);
    GIOpponent *you = Human("you", 2);
    GIOpponent *nobody = Human("nobody", 3);
    me->QueryInterface<GILocalHumanOpponent>()->SetPlayer(&driver.mPlayer);
    you->QueryInterface<GILocalHumanOpponent>()->SetPlayer(&other.mPlayer);
    auto *mine = static_cast<GOpponent *>(me);
    // Both kinds of request must wait in the same way. The levels are set again on each pass
    // because the first one leaves the first opponent repaired.
    for (const bool store : {false, true}) {
        for (GIOpponent *o : {me, you, nobody})
            o->SetDamageLevel(2.0f);
        for (GIOpponent *o : {me, you, nobody})
            store ? o->RequestDamageStoreAndRepair() : o->RequestDamageRepair();
        // One request is counted as pending until the load ends. The callback then both repairs
        // the car and takes the count back to 0.
        EXPECT_EQ(mine->GetDamageRequestPending(), 1) << store;
        EXPECT_FLOAT_EQ(me->GetDamageLevel(), 2.0f) << "repaired only once the load is done";
        attachments.Finish();
        EXPECT_EQ(mine->GetDamageRequestPending(), 0) << store;
        EXPECT_FLOAT_EQ(me->GetDamageLevel(), 0.0f) << store;
        EXPECT_FLOAT_EQ(you->GetDamageLevel(), 2.0f) << "a car without an attachment system";
        EXPECT_FLOAT_EQ(nobody->GetDamageLevel(), 2.0f) << "no car at all";
    }
}

TEST_F(CarriedDamage, AnEngineRepairMendsTheCarsEngineWhenItHasOne) {
    DamagedCar car(mLog, true), plain(mLog, false);
    EngineState engine(&car.mCar);
    GIOpponent *me = Human("me", 1);
    me->QueryInterface<GILocalHumanOpponent>()->SetPlayer(&car.mPlayer.mPlayer);
    engine.Blow();
    me->RepairEngineDamage();
    EXPECT_FALSE(engine.IsBlown());
    EXPECT_EQ(engine.mRepairs, 1);
    // Between races the engine is mended with the rest of the car.
    engine.Blow();
    // The engine is mended even for a human opponent, whose damage level this same step carries
    // over unchanged.
    mGame.TransitionToRaceFromRace(me);
    EXPECT_EQ(engine.mRepairs, 2);
    EXPECT_FALSE(engine.IsBlown());
    // Without a car or an engine nothing happens.
    Human("walker", 2)->RepairEngineDamage();
    GIOpponent *ai = Computer(3);
    // A computer opponent has no player to lead to its car, so the car is set on it directly. This
    // one has no engine interface, which is the case being tried.
    static_cast<GOpponent *>(ai)->SetSimable(&plain.mCar.mSimable);
    ai->RepairEngineDamage();
    EXPECT_EQ(engine.mRepairs, 2);
}

TEST_F(CarriedDamage, TheFirstPlayersWreckIsTheCareersTotalledCar) {
    DamagedCar car(mLog, true), other(mLog, false);
    const bool was = GCareer::sHasTotalledCar;
    GCareer::sHasTotalledCar = false;
    // No player drives this car, so its wreck must leave the flag alone.
    MNotifyVehicleDestroyed(other.mCar.Handle()).Send(EventSys::Hash32("Gameplay"));
    EXPECT_FALSE(GCareer::sHasTotalledCar);
    MNotifyVehicleDestroyed(car.mCar.Handle()).Send(EventSys::Hash32("Gameplay"));
    EXPECT_TRUE(GCareer::sHasTotalledCar);
    // Cleared before the last message, so a true at the end could only come from a handler that
    // outlived gameplay.
    GCareer::sHasTotalledCar = false;
    mGame.EndGameplay();
    MNotifyVehicleDestroyed(car.mCar.Handle()).Send(EventSys::Hash32("Gameplay"));
    EXPECT_FALSE(GCareer::sHasTotalledCar) << "no handler outside gameplay";
    // The flag is static and outlasts the test. The checks above use EXPECT, which does not return
    // early, so this line is reached even when one of them fails.
    GCareer::sHasTotalledCar = was;
}

} // namespace
