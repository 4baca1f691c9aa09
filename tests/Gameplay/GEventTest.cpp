// Race-day events: opponents and their records, heats and tallies, rankings,
// points, performance matching, the event grid, the race preparation's field
// and the message adapters that drive the heats.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AttribSys/VaultFixture.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GOpponentPicker.hpp"
#include "Gameplay/GPerformanceMatchManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MNotifyEventReady.hpp"
#include "Generated/Messages/MNotifyExitEvent.hpp"
#include "Generated/Messages/MNotifyLoadHeat.hpp"
#include "Generated/Messages/MNotifyRaceFinished.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MStartHurryUpTimer.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Misc/DriftScoring.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALMemcardCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/VehicleDB.hpp"
#include "Misc/Startup.hpp"
#include "Support/DALSupport.hpp"
#include "Nokra/bMath.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/PhysicsTestSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/RaceDayEventSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/CareerGameDouble.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "eventsys/EventSys.hpp"

namespace {

using HeatStats = GRacerInfo::GRacerHeatStats;
using Points = GRacerInfo::GRacerPoints;

// Short names for the finish reasons the tables below use. Of the three, the tests treat kDone as
// a finish with a result, kDNF as a heat that leaves an earlier total standing, and kTotalled as
// one that sets the total back to zero.
constexpr int kDone = GRacerInfo::kReason_Completed;
constexpr int kDNF = GRacerInfo::kReason_DidNotFinish;
constexpr int kTotalled = GRacerInfo::kReason_Totalled;

// Reads the static pointer on each call and does not test it for null. SetUp already calls this
// right after EventTest::Start and before GOpponentManager::Init, so the manager has to stand by
// then.
GOpponentManager &Manager() {
    return *GOpponentManager::sOpponentManager;
}

using RaceDayEvent::Hub;
using RaceDayEvent::kRaces;
using RaceDayEvent::kResultsTuning;

// A fake car a player drives, with a rigid body whose collisions are kept.
struct PlayerCar {
    // The entity and the car are joined in the body because Drive needs both of them built. The
    // settings number is handed to the player entity, and tests with several players give each its
    // own.
    explicit PlayerCar(Fakes::Log &log, int settings) : mCar(log), mPlayer(log, true, settings) {
        Fakes::Drive(mPlayer, mCar);
    }
    // Declared before the player, so the car is built first and destroyed last, and the player
    // never outlives the car it drives.
    Fakes::Car mCar;
    Fakes::PlayerEntity mPlayer;
};

// What the vehicle factory was asked for.
struct AidVehicle : Fakes::Vehicle {
    using Fakes::Vehicle::Vehicle;
    // Packs aid type and level into one number, type times 100 plus level, so a plain vector
    // comparison checks both and the order of the calls too. Type 2 at level 3, for example, is
    // kept as 203. The third argument is not recorded.
    void SetDriverAidLevel(DriverAidType t, int level, bool) override {
        mAids.push_back(static_cast<int>(t) * 100 + level);
    }
    // Gives each aid type a different maximum, one more than its own number, so a caller that used
    // one aid's maximum for another would be noticed.
    int GetDriverAidMaxLevel(DriverAidType t) const override { return static_cast<int>(t) + 1; }
    std::vector<int> mAids;
};
// The object MakeCar hands out: a simable and a vehicle that both belong to this one UCOM object.
// The simable must stay declared first, since the vehicle's constructor is given its address.
struct MadeCar : UCOM::Object {
    explicit MadeCar(Fakes::Log &log) : mSimable(this, log), mVehicle(this, log, &mSimable) {}
    Fakes::Simable mSimable;
    AidVehicle mVehicle;
};
// The factory function is a plain function and carries no state of its own, so what it was asked
// for goes into these globals. The log stands before the cars that refer to it and is therefore
// destroyed after them. SetUp empties all four, so a test sees only its own requests.
Fakes::Log gLog;
// Owns the made cars. Each is allocated on its own, so the simable pointers already handed out
// stay valid while the vector grows. They last until the next SetUp clears the vector, which it
// does only after removing the opponents that may still refer to them.
std::vector<std::unique_ptr<MadeCar>> gMade;
std::vector<uint32_t> gFlags;
std::vector<DriverClass> gDrivers;
// Stands in for the vehicle factory. It notes the flags and driver class of the request, makes a
// car and returns its simable.
ISimable *MakeCar(Sim::Param p) {
    const VehicleParams *vp = p.Fetch<VehicleParams>();
    // A parameter block that is not VehicleParams is turned down before anything is recorded, so
    // the three vectors always grow together.
    if (!vp)
        return nullptr;
    gFlags.push_back(vp->Flags);
    gDrivers.push_back(vp->carClass);
    gMade.push_back(std::make_unique<MadeCar>(gLog));
    // The caller gets a borrowed pointer; gMade keeps the ownership.
    return &gMade.back()->mSimable;
}

// Gives each test a running event system, an opponent manager without opponents, a new GEvent and
// a known random seed. Much of the state lives in globals and singletons, so what SetUp changes
// has to be put back or emptied in TearDown.
class Events : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // SkipFE is a global that outlives the test, so its value is kept here for TearDown to
        // restore.
        mSkipFE = SkipFE;
        SkipFE = 0;
        // Opponents left by an earlier user of the manager go first, so that ids and records start
        // out free.
        Manager().RemoveAllOpponents();
        GOpponentManager::Init();
        GIMessageAdapter::Init();
        GEvent::Init();
        gLog.clear();
        gMade.clear();
        gFlags.clear();
        gDrivers.clear();
        // With the same seed at the start of every test the random draws repeat from run to run. A
        // test that adds a draw shifts the later ones in that test but not those of its
        // neighbours.
        bSetRandomSeed(1234, &bDefaultSeed);
    }
    void TearDown() override {
        // The event and the adapters are taken down in the reverse of the order in which SetUp
        // started them, and the opponents go only when no event is left to hold them.
        GEvent::Shutdown();
        GIMessageAdapter::Shutdown();
        Manager().RemoveAllOpponents();
        Manager().ClearOpponentPickers();
        SkipFE = mSkipFE;
        // Events still waiting in the queues would otherwise be delivered during the next test.
        EventSys::ClearQueues(-1);
    }
    // Valid only between GEvent::Init and GEvent::Shutdown, as the pointer is used without a test.
    // The object is fetched anew each time, so a test may shut the event down and start another.
    GEvent &Event() { return *GEvent::Get(); }
    // n local humans with ids 100, 101, ...
    std::vector<GIOpponent *> Humans(int n) {
        // Creates the players, puts them in the race and enters them in the event, in id order.
        // The ids start at 100 on each call and the manager answers a known id with the existing
        // opponent, so a loop that wants new players must call RemoveAllOpponents between its
        // passes.
        std::vector<GIOpponent *> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(Manager().CreateLocalHuman(("P" + std::to_string(i)).c_str(), 100u + i));
            out.back()->EnterRace();
            Event().AddOpponent(out.back());
        }
        return out;
    }
    // Forwards to the shared helper so that tests can leave out the ranking and the time when only
    // result and reason matter.
    static void Heat(GIOpponent *o, float result, int reason, int ranking = 1, float time = -1.0f) {
        RaceDayEvent::Heat(o, result, reason, ranking, time);
    }
    int mSkipFE = 0;
    // The career game that stands at the race days the tests make.
    GameplayTest::StandAloneCareer mCareer;
};

// Fills the manager up to its limit, frees two records and uses one again. Ids decide identity
// here: a second request for an id returns the first opponent and ignores the new name.
TEST_F(Events, OpponentsLiveInTwelveRecordsFiledById) {
    GIOpponent *first = Manager().CreateLocalHuman("first", 7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetStatus(), GIOpponent::kStatus_Joining);
    EXPECT_EQ(first->GetGridNumber(), GIOpponent::NOT_IN_GRID);
    EXPECT_EQ(Manager().CreateLocalHuman("again", 7), first) << "an existing id answers the first";
    EXPECT_STREQ(first->GetOpponentName(), "first");
    EXPECT_EQ(Manager().GetOpponentCount(), 1);
    // The repeated id 7 must not have used up a second record, so the record after the first is
    // still empty.
    EXPECT_EQ(Manager().GetRecordState(1), GOpponentManager::kState_None) << "no record taken";
    std::vector<GIOpponent *> all{first};
    // Ids 8 to 18 add eleven opponents to the first one, which makes twelve. Odd ids become
    // computer cars and even ones humans, so the limit is seen to be shared by both kinds.
    for (unsigned int id = 8; id < 19; ++id)
        all.push_back(id % 2 ? Manager().CreateLocalAI(0, id, 1) : Manager().CreateLocalHuman("h", id));
    for (GIOpponent *o : all)
        ASSERT_NE(o, nullptr);
    // All twelve records are taken, so new ids of either kind get null and the count stays where
    // it is.
    EXPECT_EQ(Manager().CreateLocalAI(0, 40, 1), nullptr) << "a thirteenth";
    EXPECT_EQ(Manager().CreateLocalHuman("x", 41), nullptr);
    EXPECT_EQ(Manager().GetOpponentCount(), 12);
    // The indices are read before the opponents are destroyed, because the pointers must not be
    // used afterwards. all[3] has id 10 and all[4] has id 11, the id looked up further down.
    const int freed[] = {all[3]->GetIndex(), all[4]->GetIndex()};
    all[3]->Destroy();
    all[4]->Destroy();
    // The checks that follow come after both Destroy and this call, so code that needs the records
    // free should go through both steps.
    Manager().RemoveFlaggedOpponents();
    EXPECT_EQ(Manager().GetOpponentCount(), 10);
    for (int index : freed)
        EXPECT_EQ(Manager().GetRecordState(index), GOpponentManager::kState_None);
    EXPECT_EQ(Manager().Find(11), nullptr);
    // Ascending ids.
    unsigned int last = 0;
    for (GOpponentIterator it = Manager().GetIterator(); it.IsValid(); it.Advance()) {
        // One is added on both sides, so this asks for an id greater than the one before it, and
        // equal ids would fail as well. Starting from 0 works because the smallest id here is 7.
        EXPECT_GT(it.Get()->Id() + 1, last + 1);
        last = it.Get()->Id();
    }
    EXPECT_NE(Manager().CreateLocalHuman("again", 50), nullptr) << "a freed record is used again";
}

// Checks the two values an opponent derives from its input: the stored name, which keeps at most
// 31 characters, and the severity read from the damage level.
TEST_F(Events, NamesAreCutAndDamageHasItsSeverity) {
    const std::string longName(40, 'n');
    GIOpponent *o = Manager().CreateLocalHuman(longName.c_str(), 1);
    EXPECT_EQ(std::string(o->GetOpponentName()), std::string(31, 'n'));
    // The limits belong to the higher step: 0.009 is still no damage while 0.01 is cosmetic, and
    // 2.99 is severity 2 while 3.0 is totalled. The pairs on either side of a limit are there to
    // catch a comparison that is off by the equal sign.
    const struct {
        float damage;
        GIOpponent::DamageSeverity severity;
    } cases[] = {{0.0f, GIOpponent::kDamageSeverity_None},      {0.009f, GIOpponent::kDamageSeverity_None},
                 {0.01f, GIOpponent::kDamageSeverity_Cosmetic}, {1.0f, GIOpponent::kDamageSeverity_1},
                 {2.99f, GIOpponent::kDamageSeverity_2},        {3.0f, GIOpponent::kDamageSeverity_Totalled}};
    for (const auto &c : cases) {
        o->SetDamageLevel(c.damage);
        EXPECT_EQ(o->GetDamageSeverity(), c.severity) << c.damage;
    }
}

// Computer cars are created through the factory, so the test registers MakeCar in its place and
// reads back the request flags, the driver class and the driver aids set on the new vehicle.
TEST_F(Events, AComputerCarIsAskedForWithItsFlagsAndDriverAids) {
    // Registers MakeCar under the name the opponent asks for; from here on CreateVehicle ends up
    // in the recording function above.
    UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype proto{UCrc32(stringhash32("PVehicle")), &MakeCar};
    // Another global that outlives the test. It is put back after the last car has been made.
    const int saved = SkipFEDoAIPerformanceMatching;
    SkipFEDoAIPerformanceMatching = 0;
    // CreateVehicle is called on the concrete class, so the interface is cast down in two steps.
    // These casts are unchecked and hold only because CreateLocalAI makes an opponent of that
    // class.
    auto *ai = static_cast<GArtificalOpponent *>(static_cast<GOpponent *>(Manager().CreateLocalAI(0, 3, 1)));
    // The expected flags are a base of 0x5B, with 0x80 added for a hidden opponent and 0x20 for
    // low resolution. Both together give 0x5B + 0x80 + 0x20 = 0xFB. The four rows cover each
    // combination, so neither bit can depend on the other.
    const struct {
        bool hidden;
        int flags;
        uint32_t asked;
    } cases[] = {{false, 0, 0x5B},
                 {true, 0, 0xDB},
                 {true, GIOpponent::kFlag_LowResolution, 0xFB},
                 {false, GIOpponent::kFlag_LowResolution, 0x7B}};
    for (const auto &c : cases) {
        ai->SetHidden(c.hidden);
        IVehicle *v = ai->CreateVehicle(0, nullptr, DRIVER_RACER, static_cast<GIOpponent::Flags>(c.flags));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(gFlags.back(), c.asked) << c.hidden << " " << c.flags;
        EXPECT_EQ(gDrivers.back(), DRIVER_RACER);
        // Each aid at its maximum, in order.
        const std::vector<int> aids = {ANTI_BRAKE_LOCK * 100 + ANTI_BRAKE_LOCK + 1,
                                       TRACTION_CONTROL * 100 + TRACTION_CONTROL + 1,
                                       STABILITY_MANAGEMENT * 100 + STABILITY_MANAGEMENT + 1};
        // Every request makes a new car, so the last one holds only the aids set for this case.
        // Comparing whole vectors also fails on an extra aid or a different order.
        EXPECT_EQ(gMade.back()->mVehicle.mAids, aids);
    }
    // The same call with another driver class must leave the aids alone, which shows that the
    // class and not the kind of opponent decides.
    ai->CreateVehicle(0, nullptr, DRIVER_TRAFFIC, GIOpponent::Flags(0));
    EXPECT_TRUE(gMade.back()->mVehicle.mAids.empty()) << "aids only for racers";
    SkipFEDoAIPerformanceMatching = saved;
}

// Prepares a human twice, once shown and once hidden, and checks that a racer appears with the
// opponent's name and car and that object collisions are on only for the shown one.
TEST_F(Events, APreparedHumanRacesWithCollisionsOnlyWhenShown) {
    // Prepare is not handed this status, yet its racer turns up here, so a GRaceStatus has to
    // exist before any opponent is prepared.
    GRaceStatus status;
    for (bool hidden : {false, true}) {
        // Drops the racer of the pass before, so that exactly one is counted after Prepare.
        status.ClearRacers();
        PlayerCar car(gLog, 0);
        GIOpponent *o = Manager().CreateLocalHuman("Ace", hidden ? 2 : 1);
        // The car is reached through the player, so the player must be set before Prepare; the
        // simable checked below is the one this player drives.
        o->QueryInterface<GILocalHumanOpponent>()->SetPlayer(&car.mPlayer.mPlayer);
        // Also has to come before Prepare, which is where the collisions are switched according to
        // it.
        o->SetHidden(hidden);
        o->Prepare(GIOpponent::Flags(0));
        ASSERT_EQ(status.GetNumRacers(), 1);
        GRacerInfo *r = status.GetRacerInfo(0);
        EXPECT_EQ(r->GetOpponent(), o);
        EXPECT_STREQ(r->GetName(), "Ace");
        EXPECT_EQ(o->GetSimable(), &car.mCar.mSimable);
        EXPECT_EQ(car.mCar.mRB.mObjectCollisions, !hidden);
        // Removes the opponent while the player and car it points to are still alive. The racer
        // belongs to the status and stays, so r may still be read and must have let go of the
        // opponent.
        Manager().RemoveAllOpponents();
        EXPECT_EQ(r->GetOpponent(), nullptr) << "a destroyed opponent leaves its racer";
    }
}

// Plays lists of heats through Tally and reads the running total from column 3; columns 0 to 2
// hold the single heats. The total keeps the better result in the event's direction, a zero does
// not count as a time, and being totalled wipes out what was reached before.
TEST_F(Events, TalliesFollowTheHeatsResults) {
    const struct {
        const char *what;
        bool ascending;
        // The total's reason is not simply the last heat's. Done then DNF ends as DNF with the
        // 90.0 kept, whereas DNF, Done, DNF ends as Done with 70.0. With three failures the last
        // one's reason is taken, here 1034.
        std::vector<std::pair<float, int>> heats; // result, reason
        float total;
        int reason;
    } cases[] = {
        {"one heat copies", true, {{81.5f, kDone}}, 81.5f, kDone},
        {"a zero first heat is no time", true, {{0.0f, kDone}, {95.2f, kDone}}, 95.2f, kDone},
        {"the better time stays", true, {{90.0f, kDone}, {95.2f, kDone}}, 90.0f, kDone},
        {"a failed heat keeps the total", true, {{90.0f, kDone}, {80.0f, kDNF}}, 90.0f, kDNF},
        {"larger is better", false, {{1200.0f, kDone}, {1500.0f, kDone}}, 1500.0f, kDone},
        {"failed, finished, failed: the finish",
         true,
         {{0.0f, kDNF}, {70.0f, kDone}, {0.0f, kDNF}},
         70.0f,
         kDone},
        {"three failures: the last", true, {{0.0f, kDNF}, {0.0f, kDNF}, {0.0f, 1034}}, 0.0f, 1034},
        {"totalled zeroes", true, {{90.0f, kDone}, {85.0f, kTotalled}}, 0.0f, kTotalled},
    };
    for (const auto &c : cases) {
        // Each case starts from an emptied event, and the heats are set before any is begun. The
        // number of heats follows the list, so the last entry of each case is also the event's
        // last heat.
        Event().Cleanup();
        Event().SetHeats(static_cast<int>(c.heats.size()), c.ascending);
        GIOpponent *o = Humans(1)[0];
        for (const auto &[result, reason] : c.heats) {
            // Despite its name IsValidHeat moves the event on to the next heat. It must be called
            // exactly once before each heat is stored, or the result would land in the wrong
            // column.
            ASSERT_TRUE(Event().IsValidHeat());
            Heat(o, result, reason, 3);
            Event().Tally();
        }
        // Column 3 is the total over the heats.
        const HeatStats *t = Event().GetStat(o, 3);
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t->mResult, c.total) << c.what;
        EXPECT_EQ(t->mReason, c.reason) << c.what;
        // Only a single heat passes its ranking of 3 on unchanged. With more heats the ranking is
        // worked out from the totals, which the next test covers.
        if (c.heats.size() == 1) {
            EXPECT_EQ(t->mRanking, 3) << "after one heat the race's own ranking";
        }
        Manager().RemoveAllOpponents();
    }
}

// Checks the ranking alone by writing the totals in by hand and then tallying a heat that cannot
// change them.
TEST_F(Events, TotalsRankBetterFirstAndNoResultLast) {
    const struct {
        bool ascending;
        // Rising order ranks 80.0 before 81.5 and puts the 0.0 last, since it stands for no result
        // rather than for the best time. In falling order the two equal 1500.0 totals take ranks 1
        // and 2 in the order they entered the event.
        std::vector<float> totals;
        std::vector<int> rankings;
    } cases[] = {{true, {0.0f, 81.5f, 80.0f}, {3, 2, 1}}, {false, {1200.0f, 1500.0f, 1500.0f}, {3, 1, 2}}};
    for (const auto &c : cases) {
        Event().Cleanup();
        Event().SetHeats(2, c.ascending);
        const std::vector<GIOpponent *> field = Humans(static_cast<int>(c.totals.size()));
        // Two calls move the event from before its first heat to the second of two, so that Tally
        // works with the totals planted below instead of copying a first heat over them.
        Event().IsValidHeat();
        Event().IsValidHeat();
        for (size_t i = 0; i < field.size(); ++i)
            *Event().GetStat(field[i], 3) = HeatStats{0, -1, 0, c.totals[i], 0.0f, c.totals[i], kDone};
        // Every opponent fails this heat. A failed heat keeps an earlier total, so Tally changes
        // the rankings but not the results they are based on.
        for (GIOpponent *o : field)
            Heat(o, 0.0f, kDNF);
        Event().Tally();
        for (size_t i = 0; i < field.size(); ++i)
            EXPECT_EQ(Event().GetStat(field[i], 3)->mRanking, c.rankings[i]) << i;
        Manager().RemoveAllOpponents();
    }
}

// Walks through the limits of the event's tables: at most three heats, four opponents and four
// columns, with whatever goes beyond them refused or cut down.
TEST_F(Events, HeatsAdvanceAndTheTablesHoldFourOpponents) {
    Event().SetHeats(3, true);
    // Before the first IsValidHeat the event stands at -1, so the first call brings it to heat 0.
    EXPECT_EQ(Event().GetCurrentHeat(), -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Event().IsValidHeat());
        EXPECT_EQ(Event().GetCurrentHeat(), i);
    }
    // The fourth call finds no heat left and returns false.
    EXPECT_FALSE(Event().IsValidHeat());
    EXPECT_TRUE(Event().IsLastHeat());
    // Five heats are cut to three, because a fourth heat column would collide with the total.
    Event().SetHeats(5, true);
    EXPECT_EQ(Event().GetNumHeats(), 3) << "column 3 is the total";
    const std::vector<GIOpponent *> four = Humans(4);
    GIOpponent *fifth = Manager().CreateLocalHuman("fifth", 200);
    // The fifth has a record in the manager but gets no row in the event. Its stats and points are
    // therefore null, which callers have to expect.
    Event().AddOpponent(fifth);
    Event().AddOpponent(four[0]);
    EXPECT_EQ(Event().GetOpponentCount(), 4) << "a fifth and a second entry are refused";
    EXPECT_EQ(Event().GetStat(fifth, 0), nullptr);
    EXPECT_EQ(Event().GetPoints(fifth), nullptr);
    // These lie just outside the valid columns 0 to 3 on either side.
    for (int column : {-1, 4})
        EXPECT_EQ(Event().GetStat(four[0], column), nullptr) << column;
    EXPECT_NE(Event().GetStat(four[3], 3), nullptr);
    // Nobody ranked first: the last opponent's total is the one to beat.
    EXPECT_EQ(Event().GetStatToBeat(), Event().GetStat(four[3], 3));
    // Once an opponent is ranked first, its total replaces the fallback above, and GetRaceResult
    // reads the 42.0 from it.
    Event().GetStat(four[1], 3)->mRanking = 1;
    Event().GetStat(four[1], 3)->mResult = 42.0f;
    EXPECT_FLOAT_EQ(Event().GetRaceResult(), 42.0f);
    // D-Day twice: the opponents enter once.
    Event().PrepareForDDay();
    // Preparing again must neither add the four a second time nor count the heat on: it stands at
    // 0 after both calls.
    Event().PrepareForDDay();
    EXPECT_EQ(Event().GetOpponentCount(), 4);
    EXPECT_EQ(Event().GetCurrentHeat(), 0);
}

// Starts several races by key and checks what the event takes over from them. Times rank upward,
// while the drift and speed races rank downward because more is better there.
TEST_F(Events, StartingAnEventSetsHeatsAndDirectionFromTheRace) {
    RaceTest::RaceData races(kRaces);
    const struct {
        const char *race;
        bool practice;
        int heats;
        bool ascending;
    } cases[] = {{"circuit_race", false, 2, true},
                 {"circuit_race", true, 1, true},
                 {"three_heats", false, 3, true},
                 {"drift_race", false, 1, false},
                 {"speed_race", false, 1, false}};
    for (const auto &c : cases) {
        const uint32_t key = Attrib::StringToKey(c.race);
        // A known race answers the event's own key. The second row shows that practice cuts the
        // two heats of circuit_race to one.
        EXPECT_EQ(Event().StartEventFromKey(key, c.practice), Event().GetEventKey()) << c.race;
        EXPECT_EQ(Event().GetNumHeats(), c.heats) << c.race;
        EXPECT_EQ(Event().IsAscending(), c.ascending) << c.race;
        EXPECT_EQ(Event().GetRace(), races.Race(c.race));
    }
    EXPECT_EQ(Event().StartEventFromKey(0x1234u, false), 0x1234u) << "an unknown race answers its key";
}

// Works out the points of a single result for several damages, times and reasons. Gameplay has to
// be running for damage to count, so the test sets up a game of its own around the cases.
TEST_F(Events, PointsFromRankingTimeAndDamage) {
    CountingGC gc;
    LoadedVault v = Load(kResultsTuning, gc);
    ASSERT_TRUE(v.mOk);
    RaceTest::RaceData races(kRaces);
    GIOpponent *o = Humans(1)[0];
    o->SetDynamicTargetTime(100.0f);
    const HeatStats first{1, 0, 0, 90.0f, 0.0f, 90.0f, kDone};
    // Half damage is (0.5 - 0.33333334) / 0.33333334 = 0.49999997 of the way to
    // losing the bonus in single precision: 99 of 200 are taken, 101 kept.
    const struct {
        // Damage is given as a share of a total loss. Up to a third nothing is taken and from two
        // thirds on all 200 are gone, which 0.3 and 0.7 show. The time bonus is 500 times (1 -
        // time / target): 90 against 100 gives 50. A time over the target, or a target of 0, gives
        // none, and an unfinished race gives no points at all.
        float damage, time, target;
        int reason;
        Points points;
    } cases[] = {
        {0.0f, 90.0f, 100.0f, kDone, {100, 200, 50}}, {0.3f, 90.0f, 100.0f, kDone, {100, 200, 50}},
        {0.5f, 90.0f, 100.0f, kDone, {100, 101, 50}}, {0.7f, 90.0f, 100.0f, kDone, {100, 0, 50}},
        {0.0f, 110.0f, 100.0f, kDone, {100, 200, 0}}, {0.0f, 90.0f, 0.0f, kDone, {100, 200, 0}},
        {0.0f, 90.0f, 100.0f, kDNF, {0, 0, 0}},
    };
    // The damage counted is this race's share of a total loss (3.0), as the
    // career's damage tracker reports it while gameplay runs.
    GTorquewayGame game;
    // The static pointer is aimed at a local object, so it has to be cleared again before the test
    // returns.
    GTorquewayGame::mObj = &game;
    // Must come before the first SetDamageLevel below, since damage counts only while gameplay
    // runs.
    game.BeginGameplay();
    for (const auto &c : cases) {
        // Turns the share into the opponent's own scale, where 3.0 is a total loss: 0.5 becomes
        // 1.5.
        o->SetDamageLevel(c.damage * 3.0f);
        o->SetDynamicTargetTime(c.target);
        HeatStats s = first;
        s.mRaceTime = c.time;
        s.mReason = c.reason;
        Points p;
        GEvent::CalculatePoints(o, &p, &s, races.Race("circuit_race"));
        EXPECT_EQ(p.mRankingPoints, c.points.mRankingPoints) << c.damage << " " << c.time;
        EXPECT_EQ(p.mDamagePoints, c.points.mDamagePoints) << c.damage << " " << c.time;
        EXPECT_EQ(p.mEventBonus, c.points.mEventBonus) << c.damage << " " << c.time;
    }
    game.EndGameplay();
    // 2.1 of 3.0 is the same 0.7 that cost the whole damage bonus above. With gameplay ended it
    // costs nothing.
    o->SetDamageLevel(2.1f);
    Points without;
    HeatStats s = first;
    GEvent::CalculatePoints(o, &without, &s, races.Race("circuit_race"));
    EXPECT_EQ(without.mDamagePoints, 200) << "outside gameplay no damage is counted";
    GTorquewayGame::mObj = nullptr;
    Unload(v);
}

// Gives rewards repeatedly for the same event and looks at what reaches the race day. Only the
// part of a score above the event's earlier best is added.
TEST_F(Events, RewardsKeepTheBestScoreOfEachEvent) {
    Hub hub;
    mCareer.StandAt(&hub);
    GIOpponent *o = Humans(1)[0];
    Event().SetHeats(1, true);
    Event().IsValidHeat();
    // Without tuning data the score is the event bonus alone (points for a drift race).
    for (int score : {400, 350, 500}) {
        *Event().GetStat(o, 3) = HeatStats{2, 0, 0, 0.0f, static_cast<float>(score), 60.0f, kDone};
        Event().BestowRewards();
    }
    // The race is unknown here, so points count as for any race: no bonus without a target.
    EXPECT_EQ(hub.mAdded.size(), 0u) << "no score without a race's scoring";
    // From here the race is known and can be started by its key, so the same three scores now
    // count.
    RaceTest::RaceData races(kRaces);
    Event().StartEventFromKey(Attrib::StringToKey("drift_race"), false);
    Event().IsValidHeat();
    for (int score : {400, 350, 500}) {
        *Event().GetStat(o, 3) = HeatStats{2, 0, 0, 0.0f, static_cast<float>(score), 60.0f, kDone};
        Event().BestowRewards();
    }
    // 400 is added in full, 350 is below the best and adds nothing, and 500 adds only the 100 by
    // which it beats 400. The player was ranked second throughout, so no win is counted.
    EXPECT_EQ(hub.mAdded, (std::vector<int>{400, 100}));
    EXPECT_EQ(hub.mWins, 0);
    // In practice even a first place with 900 points, well above the best so far, adds neither
    // score nor win.
    hub.mPractice = true;
    hub.mAdded.clear();
    *Event().GetStat(o, 3) = HeatStats{1, 0, 0, 0.0f, 900.0f, 60.0f, kDone};
    Event().BestowRewards();
    EXPECT_TRUE(hub.mAdded.empty()) << "practice gives nothing";
    EXPECT_EQ(hub.mWins, 0);
}

// Follows a performance shift through its parts: a random draw from the difficulty's or the race's
// window, the shifts for grid place and opponent type, and a tune shift that is used once.
TEST_F(Events, PerformanceShiftsDrawFromTheirWindows) {
    GPerformanceMatchManager &pm = GPerformanceMatchManager::mObj;
    // This is the manager's own state, not a copy. What is written here takes effect in the next
    // GetShift, and the test calls Init again when it wants a new start.
    GPerformanceMatchManager::GPerformanceState &s = GPerformanceMatchManager::GetState();
    GPerformanceMatchManager::Init();
    // The upper end of the window is not drawn: -5 to 5 gives the ten values from -5 to 4. With
    // 400 draws both ends come up, which lo and hi check.
    s.mHubDifficultyPercent[0] = {-5, 5};
    int lo = 100, hi = -100;
    for (int i = 0; i < 400; ++i) {
        const int v = pm.GetShift(GRace::kRaceDifficulty_Easy, GRace::kOpponentType_Default, 0);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 4);
    // A race window replaces the difficulty's, the difficulty's draw still made.
    pm.SetEventMinPercent(10);
    pm.SetEventMaxPercent(20);
    // The generator is seeded again and its state copied, so the test can make the same draws on
    // the copy as GetShift makes on the original.
    bSetRandomSeed(99, &bDefaultSeed);
    uint32_t state = bDefaultSeed;
    const int windowed = pm.GetShift(GRace::kRaceDifficulty_Easy, GRace::kOpponentType_Default, 0);
    // Throws away the value GetShift drew for the difficulty's window of width 10. Without it the
    // copy would be one draw behind, and the comparison below would use the wrong number.
    bRandom(10, &state);
    EXPECT_EQ(windowed, 10 + bRandom(10, &state));
    // Places and types outside the tables add nothing; an unknown difficulty is Easy.
    pm.SetEventMinPercent(0);
    pm.SetEventMaxPercent(0);
    // A window without width always gives 3, which leaves the sums in the table free of chance.
    // The first case is 3 for the difficulty, 7 for place 1 and 2 for type 3, together 12;
    // difficulty 9 with type 7 at place 1 is 3 + 7 = 10.
    s.mHubDifficultyPercent[0] = {3, 3};
    s.mGridPositionShiftPercent[1] = 7;
    s.mOpponentTypeShiftPercent[3] = 2;
    const struct {
        int difficulty, type;
        unsigned int place;
        int shift;
    } cases[] = {
        {0, 3, 1, 12}, {0, 0, 4, 3}, {0, 0, static_cast<unsigned int>(-1), 3}, {9, 7, 1, 10}, {-1, 3, 0, 5}};
    for (const auto &c : cases)
        EXPECT_EQ(pm.GetShift(static_cast<GRace::Difficulty>(c.difficulty),
                              static_cast<GRace::OpponentType>(c.type), c.place),
                  c.shift)
            << c.difficulty << " " << c.type << " " << c.place;
    // The tune shift goes to the first car after Init only.
    GPerformanceMatchManager::Init();
    s.mHubDifficultyPercent[0] = {0, 0};
    // The first GetShift takes the -15 and the second gets 0, so the order in which cars ask
    // decides who receives it.
    pm.SetTuneShiftPercent(-15);
    EXPECT_EQ(pm.GetShift(GRace::kRaceDifficulty_Easy, GRace::kOpponentType_Default, 0), -15);
    EXPECT_EQ(pm.GetShift(GRace::kRaceDifficulty_Easy, GRace::kOpponentType_Default, 0), 0);
    // Clamping, and multi-class groups.
    s.mClampDifficultyPerformance[1] = {0.5f, 0.65f};
    // 0.6 raised by ten percent is 0.66, just above the upper limit of 0.65, and is therefore
    // pulled down to it.
    float target = 0.6f + 0.6f * 10.0f * 0.01f;
    pm.ClampPerformance(GRace::kRaceDifficulty_Medium, target);
    EXPECT_FLOAT_EQ(target, 0.65f);
    s.mMulticlassShift = 5;
    const bool playerInSecond[] = {false, true};
    // With a group size of 2 the places 0 and 1 get -5, the negated multi-class shift, and the
    // places 2 and 3 get 0.
    pm.SetMulticlassGroups(playerInSecond, 2);
    EXPECT_EQ(std::vector<int>(s.mGridPositionShiftPercent, s.mGridPositionShiftPercent + 4),
              (std::vector<int>{-5, -5, 0, 0}));
    pm.SetMulticlassGroups(playerInSecond, 0);
    EXPECT_EQ(s.mGridPositionShiftPercent[0], -5) << "size 0 does nothing";
}

// Covers the grid rules of drag and drift races. The drag case with a leader has one right answer;
// the others involve chance, so they are repeated and only what must hold in every round is
// checked.
TEST_F(Events, TheGridFollowsTheRaceKind) {
    RaceTest::RaceData races(kRaces);
    GRaceStatus status;
    // Player 0 (a human) and three computer opponents, by event order.
    auto field = [&](const char *race) {
        // Builds a new field of four for the given race. The human is o[1], the second to enter,
        // so a rule that gives the player a certain place cannot pass merely because the player
        // came first.
        Manager().RemoveAllOpponents();
        Event().Cleanup();
        // AssignGridNumbers is given no race, so the race has to be set on the status before it is
        // called.
        status.SetRaceParameters(races.Race(race));
        std::vector<GIOpponent *> o;
        for (unsigned int id = 0; id < 4; ++id) {
            GIOpponent *x =
                id == 1 ? Manager().CreateLocalHuman("me", 10 + id) : Manager().CreateLocalAI(0, 10 + id, id);
            o.push_back(x);
            Event().AddOpponent(x);
        }
        return o;
    };
    // Drag, last heat, player second overall, leader at position 3.
    std::vector<GIOpponent *> o = field("drag_race");
    Event().SetHeats(1, true);
    Event().IsValidHeat();
    // Makes o[3] the overall leader. In the last heat the player starts at 0 beside the leader at
    // 1, and the other two fill 2 and 3 in their event order, which gives {2, 0, 3, 1}.
    Event().GetStat(o[3], 3)->mRanking = 1;
    Event().AssignGridNumbers();
    std::vector<int> grid;
    for (GIOpponent *x : o)
        grid.push_back(x->GetGridNumber());
    EXPECT_EQ(grid, (std::vector<int>{2, 0, 3, 1}));
    // Drift: the player always first.
    for (int round = 0; round < 8; ++round) {
        o = field("drift_race");
        Event().SetHeats(1, true);
        Event().IsValidHeat();
        Event().AssignGridNumbers();
        EXPECT_EQ(o[1]->GetGridNumber(), 0) << round;
    }
    // Drag with the player leading: random, but a totalled partner swaps with a sound car.
    for (int round = 0; round < 8; ++round) {
        o = field("drag_race");
        // Three heats keep this first heat from being the last one, where the places are given by
        // the totals.
        Event().SetHeats(3, true);
        Event().IsValidHeat();
        // Every car but the player's and o[2]'s is totalled. Whatever the draw, o[2] is then the
        // only sound partner, so the outcome can be checked without knowing the draw.
        for (GIOpponent *x : o)
            x->SetDamageLevel(x == o[1] ? 0.0f : 3.0f);
        o[2]->SetDamageLevel(0.0f);
        Event().AssignGridNumbers();
        const int me = o[1]->GetGridNumber();
        // Drag cars race in pairs, 0 with 1 and 2 with 3. An even place has its partner above it
        // and an odd one below: 2 goes with 3, and 3 with 2.
        const int partner = me % 2 ? me - 1 : me + 1;
        for (GIOpponent *x : o)
            if (x->GetGridNumber() == partner) {
                EXPECT_EQ(x, o[2]) << "the sound car is the partner";
            }
    }
}

// Checks where the player lands in a circuit field and how the computer cars fill in around that
// place.
TEST_F(Events, ACircuitGridStartsTheSlowestAtTheFrontAndForcesThePlayersPlace) {
    RaceTest::RaceData races(kRaces);
    GRaceStatus status;
    PlayerCar car(gLog, 0);
    // Cars without data rate alike, so the event order is the performance order.
    const struct {
        const char *race;
        int size;
        // The player's place is taken out first and the computer cars get the remaining ones in
        // order. With the player at 2 they receive 0, 1 and 3; when the race forces place 3 they
        // receive 0, 1 and 2. In a field of two the player starts in front.
        std::vector<int> grid; // the player first, then the computer cars
    } cases[] = {
        {"circuit_race", 4, {2, 0, 1, 3}}, {"circuit_race", 2, {0, 1}}, {"forced_race", 4, {3, 0, 1, 2}}};
    for (const auto &c : cases) {
        Manager().RemoveAllOpponents();
        Event().Cleanup();
        status.SetRaceParameters(races.Race(c.race));
        GIOpponent *me = Manager().CreateLocalHuman("me", 0);
        // Uses the one car for all cases, which works because the opponent of the case before is
        // removed at the top of the loop.
        me->QueryInterface<GILocalHumanOpponent>()->SetPlayer(&car.mPlayer.mPlayer);
        std::vector<GIOpponent *> o{me};
        for (int id = 1; id < c.size; ++id)
            o.push_back(Manager().CreateLocalAI(0, static_cast<unsigned int>(id), id));
        for (GIOpponent *x : o)
            Event().AddOpponent(x);
        Event().AssignGridNumbers();
        std::vector<int> grid;
        for (GIOpponent *x : o)
            grid.push_back(x->GetGridNumber());
        EXPECT_EQ(grid, c.grid) << c.race << " " << c.size;
    }
}

// Checks two limits of the race status: which opponents are hidden when a race is run in separate
// heats, and how many racers it takes.
TEST_F(Events, TheFieldIsToppedUpToFourAndHeatsHideTheOtherHeat) {
    RaceTest::RaceData races(kRaces);
    GRaceStatus status;
    status.SetRaceParameters(races.Race("heats_of_two"));
    // Heat size 2: grid 0 and 1 race apart from 2 and 3.
    PlayerCar car(gLog, 0);
    GIOpponent *me = Manager().CreateLocalHuman("me", 0);
    me->QueryInterface<GILocalHumanOpponent>()->SetPlayer(&car.mPlayer.mPlayer);
    std::vector<GIOpponent *> o{me};
    for (unsigned int id = 1; id < 4; ++id)
        o.push_back(Manager().CreateLocalAI(0, id, static_cast<int>(id)));
    // The player stands at grid place 1 and the first computer car at 0, so the pairing has to
    // come from the grid number and not from the order of adding. These two see each other, while
    // places 2 and 3 are hidden.
    const int grids[] = {1, 0, 2, 3};
    for (size_t i = 0; i < o.size(); ++i) {
        o[i]->SetGridNumber(grids[i]);
        status.AddOpponent(o[i]);
    }
    status.UpdateOpponentVisibilityForTournament();
    std::vector<bool> hidden;
    for (GIOpponent *x : o)
        hidden.push_back(x->IsHidden());
    EXPECT_EQ(hidden, (std::vector<bool>{false, false, true, true}));
    // A fifth racer is refused.
    for (int i = 0; i < 5; ++i)
        status.AddRacer(nullptr);
    // Five additions go beyond the limit however many racers were there before, and the count
    // stops at kMaxRacers. A full status also answers null for a player's car.
    EXPECT_EQ(status.GetNumRacers(), GRaceStatus::kMaxRacers);
    EXPECT_EQ(status.AddSimablePlayer(nullptr), nullptr);
}

// In the top speed race each racer's handicap equals its index: 0, 1, 2 and 3. The racers need no
// car for this, so null simables are enough.
TEST_F(Events, TopSpeedHandicapsGoByRacerIndex) {
    RaceTest::RaceData races(kRaces);
    GRaceStatus status;
    status.SetRaceParameters(races.Race("speed_race"));
    for (int i = 0; i < 4; ++i)
        status.AddRacer(nullptr);
    status.SetRacerHandicaps();
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(status.GetRacerInfo(i)->mStats.mLocal.mHandicap, static_cast<float>(i));
}

// First checks which adapter has its handlers registered in each mode, then lets the offline
// adapter run an event of three heats by messages alone.
TEST_F(Events, AdaptersRegisterOnceAndRunTheHeats) {
    GIMessageAdapter::Set(1);
    GIMessageAdapter *offline = GIMessageAdapter::GetAdapter(1);
    EXPECT_EQ(offline->CountRegistered(), GIMessageAdapter::kNumSlots);
    // Counting the handlers of the whole process shows that setting the same mode again adds none,
    // since a second registration would handle every message twice.
    const unsigned handlers = Zodeze::Handler::Count();
    GIMessageAdapter::Set(1);
    EXPECT_EQ(Zodeze::Handler::Count(), handlers) << "registered once";
    EXPECT_FALSE(GIMessageAdapter::IsOnlineIntended());
    // Mode 3 only states that online play is intended: the online adapter still has nothing
    // registered.
    GIMessageAdapter::Set(3);
    EXPECT_TRUE(GIMessageAdapter::IsOnlineIntended());
    EXPECT_EQ(GIMessageAdapter::GetAdapter(2)->CountRegistered(), 0);
    // Going through the modes in turn shows that a switch also removes the handlers of the mode
    // before. Mode 0 registers the offline adapter, just as mode 1 does.
    const struct {
        unsigned int mode;
        int offline, online, disconnect;
    } modes[] = {{2, 0, 17, 0},
                 {4, 0, 0, 7},
                 {1, GIMessageAdapter::kNumSlots, 0, 0},
                 {0, GIMessageAdapter::kNumSlots, 0, 0}};
    for (const auto &m : modes) {
        GIMessageAdapter::Set(m.mode);
        EXPECT_EQ(GIMessageAdapter::GetAdapter(1)->CountRegistered(), m.offline) << m.mode;
        EXPECT_EQ(GIMessageAdapter::GetAdapter(2)->CountRegistered(), m.online) << m.mode;
        EXPECT_EQ(GIMessageAdapter::GetAdapter(4)->CountRegistered(), m.disconnect) << m.mode;
    }
    GIMessageAdapter::Set(1);

    Hub hub;
    mCareer.StandAt(&hub);
    Event().SetHeats(3, true);
    Catch<MNotifyLoadHeat> loads("Gameplay");
    Catch<MNotifyExitEvent> exits("Gameplay");
    // Each ready notice makes the adapter move to the next heat and ask for it to be loaded, so
    // the test never calls IsValidHeat itself. The first three give loads 0, 1 and 2; the fourth
    // finds no heat left and gives the exit.
    for (int i = 0; i < 4; ++i) {
        MNotifyEventReady(false).Post("Gameplay");
        // Each notice is delivered before the next one is posted, so the steps follow one another
        // as they would in an event.
        EventSys::Flush(0);
    }
    ASSERT_EQ(loads.mGot.size(), 3u);
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_EQ(loads.mGot[i].fHeatIndex, i);
    EXPECT_EQ(exits.mGot.size(), 1u);
    // Clear differs from setting mode 0: afterwards not even the offline adapter has a handler.
    GIMessageAdapter::Clear();
    EXPECT_EQ(offline->CountRegistered(), 0);
    EXPECT_EQ(GIMessageAdapter::Get(), 0u);
}

// A race day's cast: named opponents, rivals and ordinary drivers of the pool.
const char *kCast = R"(
collection gameplay 0xED12C9AF
Children plain_a plain_b plain_c hd_only rival_a rival_b hard_only
collection gameplay plain_a parent character
Template 0
TemplateBinding 4
DifficultyFilterTo 3
collection gameplay plain_b parent character
Template 0
TemplateBinding 4
DifficultyFilterTo 3
collection gameplay plain_c parent character
Template 0
TemplateBinding 4
DifficultyFilterTo 3
collection gameplay hd_only parent character
Template 0
TemplateBinding 4
DifficultyFilterTo 3
HDonly 1
collection gameplay rival_a parent character
Template 0
TemplateBinding 4
DifficultyFilterTo 3
OpponentType 2
collection gameplay rival_b parent character
Template 0
TemplateBinding 4
DifficultyFilterTo 3
OpponentType 2
collection gameplay hard_only parent character
Template 0
TemplateBinding 4
DifficultyFilterFrom 2
DifficultyFilterTo 2
collection gameplay named_a parent character
Template 0
TemplateBinding 4
collection gameplay named_b parent character
Template 0
TemplateBinding 4
collection gameplay the_king parent character
Template 0
TemplateBinding 4
OpponentType 3
collection gameplay king_day parent activity
Template 0
TemplateBinding 1
Opponents named_a hd_only named_b the_king plain_a
collection gameplay plain_day parent activity
Template 0
TemplateBinding 1
Opponents named_a
RivalAppearanceChance 100
collection gameplay hard_day parent activity
Template 0
TemplateBinding 1
DifficultyLevel 2
RivalAppearanceChance 0
)";

// Turns a collection name into the key that the pickers put in their lists.
uint32_t K(const char *name) {
    return Attrib::StringToKey(name);
}

// Runs the offline picker on the race days of the cast above. The named opponents come first, then
// perhaps a rival, then drivers from the pool whose difficulty band fits the day.
TEST_F(Events, PickersCastTheRaceDay) {
    GameplayTest::GameplayData data(kCast);
    // Gameplay is begun before the activities are fetched and is ended again in the last line of
    // the test.
    data.Manager().BeginGameplay();
    ASSERT_NE(data.Get<GActivity>("king_day"), nullptr);
    GOfflineOpponentPicker picker;
    // A king named third: the named ones up to the king, no rivals, no drivers.
    picker.SetupHubOpponents(data.Get<GActivity>("king_day"));
    EXPECT_EQ(picker.GetHubOpponents(),
              (std::vector<unsigned int>{K("named_a"), K("named_b"), K("the_king")}));
    EXPECT_TRUE(picker.IsKingPresent());
    // Rivals turn up by chance, always the first listed of two.
    for (int round = 0; round < 10; ++round) {
        picker.SetupHubOpponents(data.Get<GActivity>("plain_day"));
        picker.PopulateRaceList(data.Get<GActivity>("plain_day"));
        const std::vector<unsigned int> &list = picker.GetRaceOpponents();
        ASSERT_GE(list.size(), 2u);
        EXPECT_EQ(list[0], K("named_a"));
        EXPECT_EQ(list[1], K("rival_a"));
        EXPECT_EQ(std::count(list.begin(), list.end(), K("rival_b")), 0);
        EXPECT_EQ(std::count(list.begin(), list.end(), K("hd_only")), 0);
    }
    // Setting up another race day also resets the king, who was present on the first one.
    EXPECT_FALSE(picker.IsKingPresent());
    // Difficulty 2: the band of exactly 2 is in; no rival at chance 0.
    picker.Clear();
    picker.PopulateRaceList(data.Get<GActivity>("hard_day"));
    const std::vector<unsigned int> hard = picker.GetRaceOpponents();
    EXPECT_EQ(std::count(hard.begin(), hard.end(), K("hard_only")), 1);
    EXPECT_EQ(std::count(hard.begin(), hard.end(), K("rival_a")), 0);
    // The four are plain_a, plain_b and plain_c, whose bands reach up to 3, and hard_only, whose
    // band is 2 alone. hd_only stays out here too.
    EXPECT_EQ(hard.size(), 4u) << "three plain drivers and the hard one";
    // A totalled driver's car is out: the driver goes last; rivals and named ones are never out.
    const unsigned int noRide = Attrib::StringHash32("");
    // The exclusion does not take the driver off the list; plain_b moves to its end and would be
    // used last.
    picker.ExcludeOpponentRide(K("plain_b"), noRide);
    picker.ExcludeOpponentRide(K("rival_a"), noRide);
    for (int round = 0; round < 5; ++round) {
        picker.PopulateRaceList(data.Get<GActivity>("hard_day"));
        EXPECT_EQ(picker.GetRaceOpponents().back(), K("plain_b")) << round;
    }
    // The rival's exclusion was asked for above but is not kept, because it applies to ordinary
    // drivers only.
    EXPECT_FALSE(picker.CheckIfExcluded(K("rival_a"), noRide));
    // Nobody has a car for the race: nothing is picked.
    EXPECT_TRUE(picker.PickOpponents().empty());
    EXPECT_EQ(Manager().GetCharacter(5), 0u);
    data.Manager().EndGameplay();
}

// A three-heat event run by its messages: prepared from the opponents that
// race, each heat loaded by the adapter, stored and tallied, left after the
// third, and its points added to the race day's score.
TEST_F(Events, AThreeHeatEventRunsFromPreparationToTheRaceDaysScore) {
    CountingGC gc;
    // The tuning gives the points for rank, damage and time. It has to be loaded until the rewards
    // are given and is unloaded at the end.
    LoadedVault v = Load(kResultsTuning, gc);
    ASSERT_TRUE(v.mOk);
    RaceTest::RaceData races(kRaces);
    Hub hub;
    mCareer.StandAt(&hub);
    GIMessageAdapter::Set(1);
    GIOpponent *me = Manager().CreateLocalHuman("me", 1);
    GIOpponent *rival = Manager().CreateLocalAI(0, 2, 1);
    GIOpponent *idle = Manager().CreateLocalAI(0, 3, 2);
    me->EnterRace();
    rival->EnterRace();
    // The third opponent waits at the hub, so Prepare must pass it over even though the manager
    // knows it.
    idle->EnterHub();
    Event().StartEventFromKey(Attrib::StringToKey("three_heats"), false);
    // Prepare comes after the race is started and after EnterRace, as it takes its field from the
    // opponents that are racing at that moment.
    Event().Prepare();
    EXPECT_EQ(Event().GetOpponentCount(), 2) << "only the racing opponents";
    me->SetDynamicTargetTime(100.0f);
    // The player's and the rival's times of each heat (one heat more than the event has).
    Catch<MNotifyLoadHeat> loads("Gameplay");
    // Four rows of times are offered and three are used. The best of 90, 95 and 92 is the player's
    // 90, and the best of 93, 91 and 94 is the rival's 91, so the player wins although the rival
    // took the second heat.
    const int heats = RaceDayEvent::RunHeats(
        {me, rival}, {{90.0f, 93.0f}, {95.0f, 91.0f}, {92.0f, 94.0f}, {1, 1}}, [&](int heat) {
            // Each heat must have been loaded by exactly one more message before it is run. A
            // failed assertion leaves only this lambda, and the run then goes on to the next heat.
            ASSERT_EQ(loads.mGot.size(), static_cast<size_t>(heat + 1));
            EXPECT_EQ(loads.mGot.back().fHeatIndex, static_cast<unsigned int>(heat));
        });
    EXPECT_EQ(heats, 3) << "left after the third";
    EXPECT_EQ(loads.mGot.size(), 3u);
    EXPECT_FLOAT_EQ(Event().GetStat(me, 3)->mResult, 90.0f);
    EXPECT_FLOAT_EQ(Event().GetStat(rival, 3)->mResult, 91.0f);
    EXPECT_EQ(Event().GetStat(me, 3)->mRanking, 1);
    EXPECT_EQ(Event().GetStat(rival, 3)->mRanking, 2);
    Event().BestowRewards();
    // 100 for first, (1 - 90 / 100) of 500 for the time, 200 without damage.
    EXPECT_EQ(hub.mAdded, (std::vector<int>{350}));
    EXPECT_EQ(hub.mWins, 1);
    EXPECT_EQ(Event().GetPoints(me)->mEventBonus, 50);
    // Cleanup removes even the computer opponent that was never in the event, as its id 3 is no
    // longer found.
    Event().Cleanup();
    EXPECT_EQ(Manager().Find(2), nullptr) << "computer opponents go with the event";
    EXPECT_EQ(Manager().Find(3), nullptr);
    EXPECT_NE(Manager().Find(1), nullptr) << "the player stays";
    Unload(v);
}

// Asks for a score of 40 through the command the frontend uses and checks the text in both
// distance units.
TEST_F(Events, TheShadowScoreIsPrintedInTheEventsUnit) {
    RaceTest::RaceData races(kRaces);
    ASSERT_EQ(races.Race("speed_race")->GetScoreUnitType(), kScore_Speed);
    Event().StartEventFromKey(Attrib::StringToKey("speed_race"), false);
    const struct {
        int units;
        // The speed is held in metres per second. With units 1 it is shown in kilometres per hour,
        // 40 times 3.6 = 144; with 0 in miles per hour, about 89.5, which is rounded to 90.
        const char *text;
    } cases[] = {{1, "144"}, {0, "90"}};
    for (const auto &c : cases) {
        DALTest::SetInt(INT_DISTANCE_UNITS, c.units);
        char text[16] = "";
        DL_GetShadowScore score(text, sizeof(text), 40.0f);
        DALInterface(0).HandleCommand(&score);
        EXPECT_STREQ(text, c.text) << c.units;
        // Takes the setting back after each case, so the next one and later tests do not find it.
        DALTest::ClearInt(INT_DISTANCE_UNITS);
    }
    // No event race: nothing is printed.
    Event().SetHeats(1, true);
    GEvent::Shutdown();
    // The buffer starts with a known word, so an untouched buffer can be told from one set to an
    // empty text.
    char text[16] = "none";
    DL_GetShadowScore score(text, sizeof(text), 40.0f);
    DALInterface(0).HandleCommand(&score);
    EXPECT_STREQ(text, "none");
    // Starts the event again, so that the fixture's TearDown finds one to shut down.
    GEvent::Init();
}

// Runs the same finish with one and with two human players. A first finisher starts the countdown
// only when another human is still racing, and the end of the race is announced once.
TEST_F(Events, AFinishingHumanHurriesTheOthersUpInSplitScreenOnly) {
    GIMessageAdapter::Set(1);
    for (int players : {1, 2}) {
        GRaceStatus status;
        // The cars are allocated one by one, since the status and the handles refer to them by
        // address while the vector grows.
        std::vector<std::unique_ptr<PlayerCar>> cars;
        for (int i = 0; i < players; ++i) {
            cars.push_back(std::make_unique<PlayerCar>(gLog, i));
            GRacerInfo *r = status.AddSimablePlayer(&cars.back()->mCar.mSimable);
            r->SetOpponent(Manager().CreateLocalHuman("p", 10u + static_cast<unsigned int>(i)));
            // The states are set by hand because no race runs here; the handler decides by them
            // whether a human is still under way.
            r->mState = GRacerInfo::kState_Racing;
        }
        Catch<MStartHurryUpTimer> hurry("Gameplay");
        Catch<MNotifyRaceFinished> finished("Gameplay");
        const HSIMABLE first = cars[0]->mCar.Handle();
        MNotifyRacerFinished(first, 0).Post("Adapter");
        EventSys::Flush(0);
        // The first flush delivers the notice and the second delivers what its handler posted in
        // reply. With one flush alone the messages counted below could still be waiting.
        EventSys::Flush(0);
        EXPECT_TRUE(hurry.mGot.empty() && finished.mGot.empty()) << "reason 0 does nothing";
        // The racer's own state is changed before the notice is sent, as the notice alone does not
        // take the racer out of the race.
        status.GetRacerInfo(0)->mState = GRacerInfo::kState_RaceOver;
        MNotifyRacerFinished(first, GRacerInfo::kReason_CrossedFinish).Post("Adapter");
        EventSys::Flush(0);
        EventSys::Flush(0);
        // Two players give one countdown of 30 seconds, and a lone player gives none because
        // nobody is left to hurry.
        ASSERT_EQ(hurry.mGot.size(), players == 2 ? 1u : 0u) << players;
        if (players == 2) {
            EXPECT_FLOAT_EQ(hurry.mGot[0].fCountdownTime, 30.0f);
        }
        // The race is over once no human still races.
        EXPECT_EQ(finished.mGot.size(), players == 1 ? 1u : 0u) << players;
        // Every human done and two more notices in one step (racers crossing
        // together, the race's own finish): the end is announced once a race.
        for (int i = 0; i < players; ++i)
            status.GetRacerInfo(i)->mState = GRacerInfo::kState_RaceOver;
        MNotifyRacerFinished(first, GRacerInfo::kReason_CrossedFinish).Post("Adapter");
        // With one player both notices name the same car, with two they name different ones. The
        // total must be 1 either way: the lone player's end was already announced above and is not
        // repeated.
        MNotifyRacerFinished(cars.back()->mCar.Handle(), GRacerInfo::kReason_CrossedFinish).Post("Adapter");
        EventSys::Flush(0);
        EventSys::Flush(0);
        EXPECT_EQ(finished.mGot.size(), 1u) << players;
        // The opponents go before the cars they belong to, and the ids are free for the next pass.
        Manager().RemoveAllOpponents();
    }
}

// Counts the cars won from kings after a first place in an ordinary race and in the final one.
// Only opponents of type 3 count as kings.
TEST_F(Events, BeatingAKingInTheFinalRaceWinsItsCarOncePerKing) {
    CountingGC gc;
    // Gives the presets their blueprints. king_one owns two with blueprint 0, so a count made per
    // matching ride instead of per king would come out too high.
    LoadedVault rides = Load(R"(vault king_rides
version 1
type int 4 i32
type Attrib::RefSpec 12
class presetride
field CarType Attrib::RefSpec
field BluePrint int
collection presetride king_drift
BluePrint 1
collection presetride king_grip
BluePrint 0
collection presetride king_grip_too
BluePrint 0
)",
                             gc);
    ASSERT_TRUE(rides.mOk);
    RaceTest::RaceData races(std::string(kRaces) + R"(
collection gameplay king_one parent character
Template 0
TemplateBinding 4
OpponentType 3
PresetRide king_drift king_grip king_grip_too
collection gameplay king_two parent character
Template 0
TemplateBinding 4
OpponentType 3
PresetRide king_grip
collection gameplay not_a_king parent character
Template 0
TemplateBinding 4
PresetRide king_grip
)");
    Hub hub;
    mCareer.StandAt(&hub);
    GIOpponent *me = Manager().CreateLocalHuman("me", 1);
    me->EnterRace();
    Event().AddOpponent(me);
    // Starts at 2 because the player has id 1, and an id in use would return the player instead of
    // a new opponent.
    unsigned int id = 2;
    for (const char *who : {"king_one", "king_two", "not_a_king"}) {
        GIOpponent *o = Manager().CreateLocalAI(Attrib::StringToKey(who), id++, 1);
        Event().AddOpponent(o);
    }
    for (const char *race : {"circuit_race", "king_race"}) {
        // Starting the next race keeps the opponents entered above, so the player's stats can be
        // written right after it.
        Event().StartEventFromKey(Attrib::StringToKey(race), false);
        Event().IsValidHeat();
        *Event().GetStat(me, 3) = HeatStats{1, 0, 0, 90.0f, 0.0f, 90.0f, GRacerInfo::kReason_CrossedFinish};
        // The counter is static and keeps its value between races and tests, so only the
        // difference is compared. It is 2 for the king race, one for each of the two kings and
        // none for not_a_king, and 0 for the circuit race.
        const int before = GTorquewayGame::sKingCarsAwarded;
        Event().BestowRewards();
        EXPECT_EQ(GTorquewayGame::sKingCarsAwarded - before, std::string(race) == "king_race" ? 2 : 0)
            << race;
    }
    Unload(rides);
}

// Compares a player's car and a computer car in a drift race and in another kind of race, where
// the factors must be left alone.
TEST_F(Events, DriftFactorsGoToPlayersCarsOnly) {
    RaceTest::RaceData races(kRaces);
    for (const char *race : {"drift_race", "circuit_race"}) {
        GRaceStatus status;
        status.SetRaceParameters(races.Race(race));
        PlayerCar car(gLog, 0);
        GRacerInfo *human = status.AddSimablePlayer(&car.mCar.mSimable);
        human->SetOpponent(Manager().CreateLocalHuman("me", 1));
        GRacerInfo *ai = status.AddRacer(nullptr);
        ai->SetOpponent(Manager().CreateLocalAI(0, 2, 1));
        // Both start at 0.5, a value the drift race gives to neither, so an unchanged factor can
        // be told from one that was set. In the drift race the computer car gets 1.0.
        human->mStats.mLocal.mDriftFactor = ai->mStats.mLocal.mDriftFactor = 0.5f;
        status.SetDriftScoringFactorBasedOnPerformance();
        const bool drift = std::string(race) == "drift_race";
        // A car without its vehicle records scores with a factor of 0.
        EXPECT_FLOAT_EQ(human->mStats.mLocal.mDriftFactor, drift ? 0.0f : 0.5f) << race;
        EXPECT_FLOAT_EQ(ai->mStats.mLocal.mDriftFactor, drift ? 1.0f : 0.5f) << race;
        Manager().RemoveAllOpponents();
    }
}

// Cars with their records: the physics body, the two reference cars, then
// the low and high drift records; nitrous with and without stages.
std::string CarFigures() {
    // Builds the vault's text: the classes first, then the single cars, then the pvehicle
    // collections that refer to them by name.
    std::string classes = PhysicsTest::VehicleClasses();
    // The field is put just before the pvehicle class and so becomes the last field of the class
    // above it. This needs that text to be present, because insert throws if find comes back
    // empty-handed.
    classes.insert(classes.find("class pvehicle"), "field DRIFT_PERFORMANCE_RATING float\n");
    return "vault car_figures\nversion 1\n" + classes + R"(class resultsimulation
field DriftEasyFactor float
field DriftRatingSpreadPercent int
field DriftSpread float
field DragFalseStartChance int
class target_time_overrides
field Drag_GlobalShift float
field Drag_NoNOSShift float
collection nos charged
NOS_NUM_STAGES 2
collection nos empty
NOS_NUM_STAGES 0
)" + PhysicsTest::TestCar("body") +
           PhysicsTest::TestCar("low", "DRIFT_PERFORMANCE_RATING 0.25\n") +
           PhysicsTest::TestCar("high", "DRIFT_PERFORMANCE_RATING 0.75\n") +
           PhysicsTest::TestCar("boosted", "NOS nos charged\n") +
           PhysicsTest::TestCar("plain", "NOS nos empty\n") +
           R"(collection pvehicle drifter
vehicle vehicle body vehicle body vehicle body vehicle low vehicle high
collection pvehicle reversed
vehicle vehicle body vehicle body vehicle body vehicle high vehicle low
collection pvehicle nitrous
vehicle vehicle boosted vehicle body vehicle body
collection pvehicle nonitrous
vehicle vehicle plain vehicle body vehicle body
collection resultsimulation default
DriftEasyFactor 0.5
DriftRatingSpreadPercent 40
DriftSpread 0
collection target_time_overrides 0x0BADE6F6
Drag_GlobalShift 2
Drag_NoNOSShift 3
)";
}

// The player's racer in the car, with its opponent.
GRacerInfo *Drive(GRaceStatus &status, PlayerCar &player, const char *car) {
    // The attributes are replaced before the racer is added, so whatever reads the car from then
    // on finds the named records.
    player.mCar.mVehicle.mAttributes = Attrib::Gen::pvehicle(Attrib::StringToKey(car));
    GRacerInfo *r = status.AddSimablePlayer(&player.mCar.mSimable);
    // The opponent always has id 1. A caller that drives several cars must remove the opponents in
    // between, or it would get the old one back.
    r->SetOpponent(Manager().CreateLocalHuman("me", 1));
    r->GetOpponent()->QueryInterface<GILocalHumanOpponent>()->SetPlayer(&player.mPlayer.mPlayer);
    // The racer belongs to the status and is valid only as long as that is.
    return r;
}

// Derives drift points, the drag time shift and the trap speed from car records loaded for the
// test. The tuning leaves the drift points without a random part, while the trap speed is drawn
// and is checked by its bounds.
TEST_F(Events, CarRecordsGiveDriftRatingsNitrousShiftsAndDragTrapSpeeds) {
    CountingGC gc;
    LoadedVault cars = Load(CarFigures(), gc);
    ASSERT_TRUE(cars.mOk);
    RaceTest::RaceData races(kRaces);
    const float m = DriftScoring::GetMaxScoreScaled();
    ASSERT_GT(m, 0.0f);
    // Both reference cars rate alike: the car sits at its minimum and the
    // fourth record's rating counts.
    for (const auto &[car, rating] : {std::pair{"drifter", 0.25f}, std::pair{"reversed", 0.75f}}) {
        GRaceStatus status;
        status.SetRaceParameters(races.Race("drift_race"));
        PlayerCar player(gLog, 0);
        GRacerInfo *r = Drive(status, player, car);
        EXPECT_EQ(r->ExtrapolateDriftPoints(kDone), kDone);
        // 0.5 is the easy factor and 0.4 the rating spread of 40 percent. A rating of 0.25 gives
        // 0.5m - 0.4m * 0.75 = 0.2m and one of 0.75 gives 0.4m, both rounded up. Swapping the
        // fourth and fifth records thus doubles the points, which shows that the fourth is the one
        // read.
        EXPECT_FLOAT_EQ(r->mStats.mArbitrated.mPointTotal, std::ceil(m * 0.5f - 0.4f * m * (1.0f - rating)))
            << car;
        Manager().RemoveAllOpponents();
    }
    // The global shift of 2 applies to every car. One whose nitrous record has no stages gets a
    // further 3, which makes 5.
    for (const auto &[car, shift] : {std::pair{"nitrous", 2.0f}, std::pair{"nonitrous", 5.0f}}) {
        GRaceStatus status;
        status.SetRaceParameters(races.Race("drag_race"));
        PlayerCar player(gLog, 0);
        GRacerInfo *r = Drive(status, player, car);
        float got = 0.0f;
        status.CheckForModeOverride(r->GetOpponent(), got);
        EXPECT_FLOAT_EQ(got, shift) << car;
        // The trap speed is the car's quarter-mile figure and up to a
        // sixteenth more, in metres per second.
        const Physics::Info::CorrectedPerformance figures(
            player.mCar.mVehicle.mAttributes,
            static_cast<BluePrintType>(status.GetAppropriateBlueprintType()));
        // The expected range is taken from the same figures the game computes for this car, so the
        // test does not depend on fixed speeds in the car data.
        const float mph = figures.absolutePerformanceStats
                              .performanceTypeMap[Physics::PERFORMANCE_SIMPLE_SPEED_QUARTER_MILE_MPH];
        // A figure near zero would let the bounds below pass without saying anything.
        ASSERT_GT(mph, 50.0f) << car;
        float lo = 1e9f, hi = 0.0f;
        for (int i = 0; i < 100; ++i) {
            // The target time is set anew for each draw, so every draw starts from the same state.
            r->GetOpponent()->SetDynamicTargetTime(12.0f);
            EXPECT_EQ(r->ExtrapolateDragTime(kDone), kDone);
            lo = std::min(lo, r->mStats.mArbitrated.mTopSpeed);
            hi = std::max(hi, r->mStats.mArbitrated.mTopSpeed);
        }
        EXPECT_GE(lo, mph * 0.44702727f) << car;
        EXPECT_LT(hi, mph * 1.0625f * 0.44702727f) << car;
        // The whole range is a sixteenth, 0.0625 of the figure. A hundred draws have to cover
        // about half of it, which a constant speed would not.
        EXPECT_GT(hi - lo, mph * 0.03f * 0.44702727f) << car << ": the draw spreads the speed";
        Manager().RemoveAllOpponents();
    }
    // The records are unloaded only after the loops, when the racers and cars that read them are
    // gone.
    Unload(cars);
}

// Overrides naming an event: the first holds the first nine characters of
// the disc's long id, the second the whole id, the third a car only. The
// vault makes the database, so it declares the text type as the disc's
// database does: the race's texts are read only from attributes of it.
constexpr const char *kNamedOverrides = R"(vault named_overrides
version 1
type float 4 f32
type char* 4 text
type TargetTimeOverrides 28 ref text f32 f32 f32
class target_time_overrides
field Overrides TargetTimeOverrides array
collection target_time_overrides 0x0BADE6F6
Overrides pvehicle nobody l6r_circu 1 2 0.5 pvehicle nobody l6r_circuit 4 6 7 pvehicle nobody drag_a 8 9 0
)";

// Checks that an override is matched against the race's whole event id. The short id is the start
// of the long one, so comparing only a part would pick the entry listed first.
TEST_F(Events, ATargetTimeOverrideNamesTheRacesWholeEventId) {
    CountingGC gc;
    LoadedVault overrides = Load(kNamedOverrides, gc);
    ASSERT_TRUE(overrides.mOk);
    RaceTest::RaceData races(R"(
collection gameplay long_id parent race
Template 0
Variant 3
EventID l6r_circuit
collection gameplay cut_id parent race
Template 0
Variant 3
EventID l6r_circu
collection gameplay drag_id parent race
Template 0
Variant 6
EventID drag_a
collection gameplay other_id parent race
Template 0
Variant 3
EventID l6r_circuit2
)");
    GIOpponent *me = Manager().CreateLocalHuman("me", 1);
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(me->GetVehicleKey(), 0u) << "a car-less opponent matches an event's entry by its id alone";
    struct Case {
        const char *race;
        float min, max, shift;
    };
    // -1 marks what no entry replaced; an entry's zero shift keeps the shift.
    for (const Case &c : {Case{"long_id", 4, 6, 7}, Case{"cut_id", 1, 2, 0.5f}, Case{"drag_id", 8, 9, -1},
                          Case{"other_id", -1, -1, -1}}) {
        GRaceParameters *race = races.Race(c.race);
        ASSERT_NE(race, nullptr) << c.race;
        GRaceStatus status;
        status.SetRaceParameters(race);
        float min = -1, max = -1, shift = -1;
        // Works on the three values in place, so whatever they held before the call remains when
        // no entry fits.
        status.CheckForTargetTimeOverride(me, min, max, shift);
        EXPECT_FLOAT_EQ(min, c.min) << c.race;
        EXPECT_FLOAT_EQ(max, c.max) << c.race;
        EXPECT_FLOAT_EQ(shift, c.shift) << c.race;
    }
    // The summary's id is the same nine characters for long_id and for cut_id. It cannot tell the
    // two races apart, so the override has to read the full text.
    EXPECT_STREQ(races.Race("long_id")->GetEventID(), "l6r_circu") << "the summary keeps the cut id";
    Unload(overrides);
}

// Wrecks a player's car once and looks at both kinds of effect: the calls on the fake car, found
// in the log, and the events left in the queue.
TEST_F(Events, AWreckedPlayersCarStopsShowsItsAnimationAndFlashesItsName) {
    RaceTest::RaceData races(kRaces);
    GRaceStatus status;
    status.SetRaceParameters(races.Race("circuit_race"));
    PlayerCar player(gLog, 0);
    GRacerInfo *r = status.AddSimablePlayer(&player.mCar.mSimable);
    r->SetOpponent(Manager().CreateLocalHuman("me", 1));
    // The name contains a format sign on purpose. If it were used as a format instead of being put
    // in as text, the flasher's line would differ from the expected one.
    r->SetName("Ann %d");
    // Queue and log are emptied last, so everything found in them afterwards comes from
    // TotalVehicle.
    EventSys::ClearQueues(-1);
    gLog.clear();
    r->TotalVehicle();
    EXPECT_TRUE(r->IsFlagSet(GRacerInfo::kFlag_Crashing));
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "BlockInput(1)"), gLog.end());
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "ForceStopOn(1)"), gLog.end());
    bool animation = false, flasher = false;
    for (const int q : {0})
        while (!EventTest::PeekNext(q).empty()) {
            const std::string name = EventTest::PeekNext(q);
            if (name == "EFlasherGeneric") {
                // The event is read in place at the head of the queue, so this has to happen
                // before Pop. The cast is right only because the name was compared first.
                const auto *e = reinterpret_cast<const EFlasherGeneric *>(EventTest::Q(q).mDeletionPoint);
                // Only the name is put into the language file's text.
                char expected[64];
                Localize::SubstituteParams(expected, sizeof(expected),
                                           Localize::GetLocalizedString(0x872C05AAu), "Ann %d", 0);
                EXPECT_STREQ(e->fString, expected);
                EXPECT_EQ(e->fMessagePriority, MESSAGE_PRIORITY_TWO);
                flasher = true;
            }
            animation |= name == "EShowTotalledAnim";
            // Leaves the loop when nothing can be popped, as peeking would otherwise return the
            // same event for ever.
            if (!EventSys::Pop(q))
                break;
        }
    EXPECT_TRUE(animation);
    EXPECT_TRUE(flasher);
    // Once wrecked, a second call changes nothing.
    r->SetFinishReason(kTotalled);
    gLog.clear();
    r->TotalVehicle();
    EXPECT_TRUE(gLog.empty());
}

// Prepares the same race as part of the career and as a quick race. Both show the loading screen
// before anything else and reach the audio root, but only the career commits the audio and render
// assets, once each.
TEST_F(Events, PreparationShowsTheLoadingScreenAndCommitsAssetsOnlyForTheCareer) {
    RaceTest::RaceData races(kRaces);
    // Preparing the race is expected to reach the audio root, so one has to exist before Prepare
    // is called.
    QivXSound sound;
    for (const auto context : {GRace::kRaceContext_Career, GRace::kRaceContext_QuickRace}) {
        GRaceStatus status;
        status.SetRaceParameters(races.Race("circuit_race"));
        status.SetRaceContext(context);
        EventSys::ClearQueues(-1);
        // This global is the visible trace of the race start in the audio code. It is cleared in
        // each pass, or the second would succeed on the first one's result.
        bHasStartNewGameOccured = false;
        status.Prepare();
        std::vector<std::string> posted = EventTest::FlushRecorded(0);
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(posted.front(), "ELoadingScreenOn");
        const bool career = context == GRace::kRaceContext_Career;
        EXPECT_EQ(std::count(posted.begin(), posted.end(), "ECommitAudioAssets"), career ? 1 : 0);
        EXPECT_EQ(std::count(posted.begin(), posted.end(), "ECommitRenderAssets"), career ? 1 : 0);
        EXPECT_TRUE(bHasStartNewGameOccured) << "the race start reached the audio root";
        Manager().RemoveAllOpponents();
    }
}

// Beginning gameplay sets the audio flag and ending it does not. The flag is cleared before each
// step so that the two are seen apart.
TEST_F(Events, GameplayTellsTheSoundAGameplaySessionBegins) {
    QivXSound sound;
    GameplayTest::GameplayData data(kCast);
    bHasStartNewGameOccured = false;
    data.Manager().BeginGameplay();
    EXPECT_TRUE(bHasStartNewGameOccured);
    bHasStartNewGameOccured = false;
    data.Manager().EndGameplay();
    EXPECT_FALSE(bHasStartNewGameOccured) << "ending starts nothing";
}

// A local human's car is the career car of its player, looked up in the
// first profile's stable; the car's record gives the vehicle and blueprint.
TEST_F(Events, ALocalHumansCarIsItsPlayersCareerCar) {
    // The handle is kept in the DAL setting and not only in the opponent, so the setting has to be
    // available before SetCarHandle is used and is cleared at the end.
    DALTest::Install(DAL_CAREER_CAR);
    auto profile = std::make_unique<UserProfile>();
    UserProfile *const saved = UserProfile::spUserProfiles[0];
    // The global slot only borrows the profile, which the unique_ptr owns. The old value has to be
    // back in the slot before the local profile is destroyed.
    UserProfile::spUserProfiles[0] = profile.get();
    FECarRecord *car = profile->GetCarStable().CreateNewCarRecord();
    ASSERT_NE(car, nullptr);
    car->VehicleKey = Attrib::StringToKey("some_car");
    Fakes::Log log;
    PlayerCar driven(log, 1);
    auto *me = Manager().CreateLocalHuman("me", 100)->QueryInterface<GILocalHumanOpponent>();
    // The player's settings number, 1, selects the entry the handle is stored under, so the player
    // must be set before the handle. GetInt below reads the same entry.
    me->SetPlayer(&driven.mPlayer.mPlayer);
    auto *human = static_cast<GLocalHumanOpponent *>(me);
    human->SetCarHandle(car->Handle);
    EXPECT_EQ(me->GetCarHandle(), car->Handle);
    int stored = -1;
    gTheDALManager.GetInt(DAL_CAREER_CAR, stored, 1);
    EXPECT_EQ(static_cast<uint32_t>(stored), car->Handle);
    EXPECT_EQ(human->GetCarRecord(), car);
    EXPECT_EQ(human->GetVehicleKey(), car->VehicleKey);
    // A handle the stable does not know has no record; the driven car answers.
    human->SetCarHandle(car->Handle + 1000);
    EXPECT_EQ(human->GetCarRecord(), nullptr);
    EXPECT_EQ(human->GetVehicleKey(), driven.mCar.mVehicle.GetVehicleAttributes().GetCollection());
    // Without a profile there is no record either.
    human->SetCarHandle(car->Handle);
    UserProfile::spUserProfiles[0] = nullptr;
    EXPECT_EQ(human->GetCarRecord(), nullptr);
    UserProfile::spUserProfiles[0] = saved;
    DALTest::ClearInt(DAL_CAREER_CAR);
}

// A race day of a drag race and a wheelie race, its events in that order.
const char *kWheelieDay = R"(
collection gameplay plain_drag parent race
Template 0
Variant 6
collection gameplay wheelie_drag parent race
Template 0
Variant 7
collection gameplay drag_day
Races plain_drag wheelie_drag
)";

// Stands the career at a race day of two events and moves the selection across them.
TEST_F(Events, OnlineTheSelectedEventDecidesWhetherRidesMustDoWheelies) {
    RaceTest::RaceData races(kWheelieDay);
    ASSERT_EQ(races.Race("wheelie_drag")->GetRaceType(), GRace::kRaceType_Drag_Wheelie_HeadsUp);
    EXPECT_FALSE(GOnlineOpponentPicker::SelectedEventNeedsWheelies()) << "no race day";
    GHub day(Attrib::StringToKey("drag_day"));
    mCareer.StandAt(&day);
    // Index 0 is the plain drag race and 1 the wheelie race. Index 2 lies behind the last event
    // and must answer false, just as having no race day does.
    const struct {
        uint32_t selected;
        bool wheelies;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto &c : cases) {
        day.SetSelectedEventIndex(c.selected);
        EXPECT_EQ(GOnlineOpponentPicker::SelectedEventNeedsWheelies(), c.wheelies) << c.selected;
    }
    // The career double is a member of the fixture and outlives the local race day, so it is told
    // to let go of it here.
    mCareer.StandAt(nullptr);
}

} // namespace

namespace {

// An opponent whose three performance levels a test sets.
class LevelledOpponent : public GOpponent {
public:
    // Built directly and not by the manager, so it takes up no record and needs no removal.
    LevelledOpponent(float min, float current, float max) : GOpponent(0, 77, 0), mLevels{min, current, max} {}
    float GetPerformanceLevel(PerformanceLevel level) const override {
        // The levels are stored in the order minimum, current, maximum, and the enumerator is used
        // as the index. The two orders have to agree.
        return mLevels[static_cast<int>(level)];
    }
    float mLevels[3];
};

constexpr const char *kEasyDeltas = R"(vault easy_deltas
version 1
type float 4 f32
class target_time_overrides
field HubDifficulty_Easy_MinDelta float
field HubDifficulty_Easy_MaxDelta float
collection target_time_overrides 0x0BADE6F6
HubDifficulty_Easy_MinDelta 2
HubDifficulty_Easy_MaxDelta 6
)";

// The target delta follows the opponent from its minimum to its maximum
// performance; a car whose minimum and maximum are the same sits at its
// minimum's delta rather than dividing by nothing.
TEST_F(Events, ATargetDeltaRunsFromTheMinimumToTheMaximumPerformanceAndEqualLevelsTakeTheMinimum) {
    // The deltas of the easy difficulty are loaded as 2 and 6, and the expected values below lie
    // between them.
    CountingGC gc;
    LoadedVault deltas = Load(kEasyDeltas, gc);
    ASSERT_TRUE(deltas.mOk);
    RaceTest::RaceData races(kRaces);
    GRaceStatus status;
    status.SetRaceParameters(races.Race("grip_race"));
    struct Case {
        float min, current, max, delta;
    };
    // The delta is 2 plus 4 times the share of the way from minimum to maximum: a current 0.4
    // between 0.2 and 0.6 is half way and gives 4. A current 0.9 is held at the maximum's 6. Where
    // minimum and maximum are equal the answer is 2, even with a current level above them.
    for (const Case &c :
         {Case{0.2f, 0.2f, 0.6f, 2.0f}, Case{0.2f, 0.4f, 0.6f, 4.0f}, Case{0.2f, 0.6f, 0.6f, 6.0f},
          Case{0.2f, 0.9f, 0.6f, 6.0f}, Case{0.4f, 0.4f, 0.4f, 2.0f}, Case{0.4f, 0.7f, 0.4f, 2.0f},
          Case{0.0f, 0.0f, 0.0f, 2.0f}}) {
        const LevelledOpponent o(c.min, c.current, c.max);
        const float delta = status.GetTargetDelta(&o);
        // Checked apart from the value so that a failure tells a division by zero from a merely
        // wrong delta.
        EXPECT_TRUE(std::isfinite(delta)) << c.min << " " << c.current << " " << c.max;
        EXPECT_FLOAT_EQ(delta, c.delta) << c.min << " " << c.current << " " << c.max;
    }
    Unload(deltas);
}

} // namespace
