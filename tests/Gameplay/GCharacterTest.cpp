// Characters: spawning a car through the simulation's "PVehicle" factory or
// from the manager's stock cars, the states of a spawn, speeds, releasing
// the car, and when a character is no longer useful.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GCharacterKeys.hpp"
#include "Gameplay/GMarker.hpp"
#include "Generated/Messages/MSetTrafficSpeed.hpp"
#include "Misc/Startup.hpp"
#include "Physics/PVehicle.hpp"
#include "Support/GameFakes.hpp"
#include "Gameplay/GActivity.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/MessageCatch.hpp"
#include "UCOM/UCOMFactory.hpp"

namespace {

using GameplayTest::GameplayData;

// Answers queries from plain fields, so a test decides whether the model is loading and how long
// the car has been off screen. Calls made on the car are recorded the same way: driver class, last
// speed and number of deactivations.
class TestVehicle : public Fakes::Vehicle {
public:
    using Fakes::Vehicle::Vehicle;
    bool IsLoading() const override { return mLoading; }
    float GetOffscreenTime() const override { return mOffscreen; }
    void SetDriverClass(DriverClass d) override { mDriver = d; }
    DriverClass GetDriverClass() const override { return mDriver; }
    void Deactivate() override { ++mDeactivations; }
    void SetSpeed(float s) override { mSpeed = s; }
    bool mLoading = false;
    float mOffscreen = 0.0f;
    DriverClass mDriver = DRIVER_NONE;
    int mDeactivations = 0;
    float mSpeed = 0.0f;
};

struct TestCar : UCOM::Object {
    explicit TestCar(Fakes::Log &log) : mSimable(this, log), mVehicle(this, log, &mSimable) {}
    Fakes::Simable mSimable;
    TestVehicle mVehicle;
};

Fakes::Log gLog;
// Owns the cars the factory makes. A killed car stays here until the vector is cleared, so size()
// counts cars built, not cars alive. The unique_ptr keeps a car's address fixed while the vector
// grows.
std::vector<std::unique_ptr<TestCar>> gCars;
bool gRefuse = false;
// Copied into a car as it is built. Later changes leave existing cars alone, so a test that ends a
// load sets mLoading on the car itself.
bool gLoading = false;

// Builds a car for the factory. The result is null when gRefuse is set or the parameter holds no
// VehicleParams; otherwise the pointer is borrowed from gCars, which frees the car.
ISimable *MakeCar(Sim::Param p) {
    if (gRefuse || !p.Fetch<VehicleParams>())
        return nullptr;
    gCars.push_back(std::make_unique<TestCar>(gLog));
    gCars.back()->mVehicle.mLoading = gLoading;
    return &gCars.back()->mSimable;
}

// Counts the exact entries "Kill" in gLog since SetUp cleared it. A car given another log, like
// the player's in the usefulness test, is not counted.
int Kills() {
    int n = 0;
    for (const std::string &l : gLog)
        n += l == "Kill";
    return n;
}

class GCharacters : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        gLog.clear();
        gRefuse = gLoading = false;
        mSkipFE = SkipFE;
    }
    // Runs after the test body has returned, so its local GameplayData is already destroyed when
    // the cars go. SkipFE gets its saved value back, while the two disable switches are set to 0.
    void TearDown() override {
        SkipFE = mSkipFE;
        SkipFEDisableCops = SkipFEDisableTraffic = 0;
        EventSys::ClearQueues(-1);
        gCars.clear();
    }
    UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype mProto{UCrc32(stringhash32("PVehicle")), &MakeCar};
    int mSkipFE = 0;
};

// driver and quick share the car type vantor, so one pooled car suits either. quick has no
// RacerName, which lets the first test check that the name is then 0.
const char *kPeople = R"(
collection gameplay driver parent character
Template 0
TemplateBinding 4
CarType vantor
RacerName Rival
collection gameplay cop parent character
Template 0
TemplateBinding 4
CarType copmidsize
collection gameplay quick parent character
Template 0
TemplateBinding 4
CarType vantor
collection gameplay goal parent marker
Template 0
TemplateBinding 5
Position 10 0 0
Rotation 90
)";

TEST_F(GCharacters, ASpawnWaitsForTheModelThenForTheTrack) {
    GameplayData data(kPeople);
    GManager &m = data.Manager();
    m.BeginGameplay();
    GCharacter *c = data.Get<GCharacter>("driver");
    const GMarker *goal = data.Get<GMarker>("goal");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mState, GCharacter::kCharState_Unspawned);
    EXPECT_EQ(c->GetName(), bStringHash("Rival"));
    EXPECT_EQ(data.Get<GCharacter>("quick")->GetName(), 0u);
    // Has to come before Spawn: the car copies this value when it is built and would otherwise
    // start out loaded.
    gLoading = true;
    c->Spawn(UMath::Vector3(1, 2, 3), UMath::Vector3(0, 0, 1), goal, 60.0f);
    ASSERT_EQ(gCars.size(), 1u) << "built through the factory";
    EXPECT_EQ(c->mState, GCharacter::kCharState_Spawning_WaitingForModel);
    EXPECT_TRUE(c->SpawnPending());
    EXPECT_EQ(c->GetSpawnedVehicle(), &gCars[0]->mVehicle);
    EXPECT_EQ(gCars[0]->mVehicle.mDriver, DRIVER_TRAFFIC);
    // The speed of 60 is kept multiplied by kMphToMps. Multiplying back must give 60 to within
    // 0.001, so the two constants have to stay inverses of each other.
    EXPECT_FLOAT_EQ(c->mSpawnSpeed, 60.0f * CharacterKeys::kMphToMps);
    EXPECT_NEAR(c->mSpawnSpeed * CharacterKeys::kMpsToMph, 60.0f, 0.001f);
    EXPECT_FLOAT_EQ(c->mTargetPos.x, goal->mPosition.x);
    EXPECT_TRUE(c->IsFlagSet(GCharacter::kCharFlag_AttachedToManager));
    EXPECT_FALSE(c->IsFlagSet(GCharacter::kCharFlag_UsingStockCar));
    ASSERT_EQ(m.GetActiveCharacters().size(), 1u);
    // Ending the load on the car does not move the character by itself; ServicePendingCharacters
    // is the call that takes it to the next state.
    gCars[0]->mVehicle.mLoading = false;
    m.ServicePendingCharacters();
    EXPECT_EQ(c->mState, GCharacter::kCharState_Spawning_WaitingForTrack) << "no ground here";
    EXPECT_FALSE(c->AttemptSpawn());
    // Unspawning kills a built car.
    EXPECT_TRUE(c->Unspawn());
    EXPECT_EQ(c->mState, GCharacter::kCharState_Unspawned);
    EXPECT_EQ(c->GetSpawnedVehicle(), nullptr);
    EXPECT_EQ(Kills(), 1);
    EXPECT_TRUE(m.GetActiveCharacters().empty());
    m.EndGameplay();
}

// The cop answers to the cop switch and the driver to the traffic switch. Each row sets one switch
// and leaves the other at 0, so the table also shows that the wrong switch has no effect.
TEST_F(GCharacters, CopsAndTrafficStayAwayWhenTheDirectStartSaysSo) {
    GameplayData data(kPeople);
    data.Manager().BeginGameplay();
    const struct {
        const char *who;
        int disableCops, disableTraffic;
        bool spawns;
        // Compared only in rows that spawn. The cop's car keeps the DRIVER_NONE it was built with,
        // while the driver's car is given DRIVER_TRAFFIC.
        DriverClass driver;
    } cases[] = {{"cop", 1, 0, false, DRIVER_NONE},
                 {"cop", 0, 1, true, DRIVER_NONE},
                 {"driver", 0, 1, false, DRIVER_TRAFFIC},
                 {"driver", 1, 0, true, DRIVER_TRAFFIC}};
    SkipFE = 1;
    for (const auto &c : cases) {
        SkipFEDisableCops = c.disableCops;
        SkipFEDisableTraffic = c.disableTraffic;
        GCharacter *who = data.Get<GCharacter>(c.who);
        gCars.clear();
        who->AttemptSpawn();
        EXPECT_EQ(who->mState != GCharacter::kCharState_Unspawned, c.spawns) << c.who;
        if (c.spawns) {
            ASSERT_EQ(gCars.size(), 1u);
            EXPECT_EQ(gCars[0]->mVehicle.mDriver, c.driver) << c.who;
        }
        who->Unspawn();
    }
    // No car to be had: the character stays unspawned.
    SkipFE = 0;
    // SkipFE is back at 0 and the last row left the traffic switch at 0, so the refusing factory
    // is what makes this spawn fail.
    gRefuse = true;
    GCharacter *d = data.Get<GCharacter>("driver");
    EXPECT_FALSE(d->AttemptSpawn());
    EXPECT_EQ(d->mState, GCharacter::kCharState_Unspawned);
    data.Manager().EndGameplay();
}

// A stock car moves between the pool and a character without being built or killed, so the test
// follows three numbers together: the pool's size, gCars.size() and Kills().
TEST_F(GCharacters, StockCarsGoBackToTheManagerAndBuiltCarsAreKilled) {
    GameplayData data(kPeople);
    GManager &m = data.Manager();
    m.BeginGameplay();
    m.ReserveStockCar("vantor");
    m.ReserveStockCar("vantor");
    m.ReserveStockCar("");
    ASSERT_EQ(m.GetNumStockCars(), 1u) << "one per name";
    ASSERT_EQ(gCars.size(), 1u);
    EXPECT_EQ(gCars[0]->mVehicle.mDeactivations, 1);
    EXPECT_TRUE(m.StockCarsLoaded());
    GCharacter *c = data.Get<GCharacter>("driver");
    // driver's type is vantor, so the pooled car is taken: the pool goes from 1 to 0 while gCars
    // stays at 1.
    c->Spawn(UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 1), nullptr, 0.0f);
    EXPECT_TRUE(c->IsFlagSet(GCharacter::kCharFlag_UsingStockCar));
    EXPECT_EQ(m.GetNumStockCars(), 0u);
    EXPECT_EQ(gCars.size(), 1u) << "nothing built";
    c->Unspawn();
    EXPECT_EQ(Kills(), 0) << "a stock car lives on";
    EXPECT_EQ(m.GetNumStockCars(), 1u);
    EXPECT_FALSE(c->IsFlagSet(GCharacter::kCharFlag_UsingStockCar));
    EXPECT_EQ(gCars[0]->mVehicle.mDeactivations, 2);
    // With the factory refusing, a random stock car stands in outside races.
    gRefuse = true;
    GCharacter *q = data.Get<GCharacter>("quick");
    // Releasing null adds nothing to the pool. It still holds its one car, which the spawn below
    // takes, bringing the count to 0.
    m.ReleaseStockCar(nullptr);
    q->AttemptSpawn();
    EXPECT_TRUE(q->IsFlagSet(GCharacter::kCharFlag_UsingStockCar));
    EXPECT_EQ(m.GetNumStockCars(), 0u);
    q->Unspawn();
    m.ClearStockCars();
    EXPECT_EQ(m.GetNumStockCars(), 0u);
    EXPECT_EQ(Kills(), 1) << "cleared stock cars are killed";
    m.EndGameplay();
}

TEST_F(GCharacters, OffScreenRequestsAndUsefulness) {
    GameplayData data(kPeople);
    GManager &m = data.Manager();
    m.BeginGameplay();
    GCharacter *c = data.Get<GCharacter>("driver");
    c->AttemptSpawn();
    ASSERT_FALSE(gCars.empty());
    TestVehicle &mine = gCars[0]->mVehicle;
    // Placed as a spawn would place it.
    c->mState = GCharacter::kCharState_Spawned;
    Fakes::Log log;
    TestCar player(log);
    player.mVehicle.mDriver = DRIVER_HUMAN;
    Fakes::Body body(&player, log);
    player.mSimable.mBody = nullptr;
    // The list now refers to a car on this function's stack, so the car is taken off again before
    // the function ends.
    player.mVehicle.AddToList(VEHICLE_RACERS);
    // The character's car stands at the origin and the player at z = -distance, so a negative z
    // velocity leads away from it: with 150 and -5 the gap grows to 155 in a second. The rows fix
    // no exact limits; 99 counts as close and 150 as far, 0.4 off screen is too short and 1.0 is
    // enough.
    const struct {
        float distance, offscreen;
        UMath::Vector3 velocity;
        bool hasBody, useless;
    } cases[] = {
        {150, 1.0f, {0, 0, -5}, true, true},  // far, driving away, off screen a second
        {99, 1.0f, {0, 0, -5}, true, false},  // close
        {150, 1.0f, {0, 0, 0}, true, false},  // standing still
        {150, 1.0f, {0, 0, 5}, true, false},  // coming closer
        {150, 0.4f, {0, 0, -5}, true, false}, // not off screen long enough
        {150, 1.0f, {0, 0, -5}, false, true}, // no body: not counted
    };
    for (const auto &k : cases) {
        gCars[0]->mSimable.mPosition = UMath::Vector3(0, 0, 0);
        player.mSimable.mPosition = UMath::Vector3(0, 0, -k.distance);
        player.mSimable.mVelocity = k.velocity;
        player.mSimable.mBody = k.hasBody ? &body : nullptr;
        mine.mOffscreen = k.offscreen;
        EXPECT_EQ(c->IsNoLongerUseful(), k.useless)
            << k.distance << " " << k.velocity.z << " " << k.offscreen;
    }
    player.mVehicle.RemoveFromList(VEHICLE_RACERS);
    // A request while visible waits; once off screen it unspawns.
    mine.mOffscreen = 0.0f;
    c->UnspawnWhenOffscreen();
    EXPECT_EQ(c->mState, GCharacter::kCharState_Unspawning_WaitingUntilOffscreen);
    EXPECT_TRUE(c->IsSpawned());
    // 0.1 is enough here, though 0.4 was too short for IsNoLongerUseful. The request has to be
    // made again to finish the unspawn.
    mine.mOffscreen = 0.1f;
    c->UnspawnWhenOffscreen();
    EXPECT_EQ(c->mState, GCharacter::kCharState_Unspawned);
    m.EndGameplay();
}

const char *kCrew = R"(
collection gameplay crew parent activity
Template 0
TemplateBinding 1
Children driver quick
collection gameplay driver parent character
Template 0
TemplateBinding 4
CarType vantor
ForcePreload 1
collection gameplay quick parent character
Template 0
TemplateBinding 4
CarType kestrel
)";

TEST_F(GCharacters, AnActivitysCharactersHaveTheirCarsMadeBeforeTheRace) {
    GameplayData data(kCrew);
    GManager &m = data.Manager();
    m.BeginGameplay();
    const GActivity *crew = data.Get<GActivity>("crew");
    ASSERT_NE(crew, nullptr);
    // Not a drag race: only the character that must have its car at once.
    m.PreloadStockCarsForActivity(crew);
    EXPECT_EQ(m.GetNumStockCars(), 1u);
    ASSERT_EQ(gCars.size(), 1u);
    // Passing true takes in both children. vantor is already pooled from the call above, so just
    // kestrel is built and both counts go from 1 to 2.
    m.RecursivePreloadCharacterCars(crew, true);
    EXPECT_EQ(m.GetNumStockCars(), 2u) << "every character's car";
    EXPECT_EQ(gCars.size(), 2u) << "the pooled one is not made again";
    // The pool is about to be emptied, so this affects the kestrel reserved further down, which
    // then keeps StockCarsLoaded false.
    gLoading = true;
    m.PreloadStockCarsForActivity(nullptr);
    EXPECT_EQ(m.GetNumStockCars(), 0u) << "none without an activity";
    EXPECT_EQ(Kills(), 2) << "the old pool went";
    m.ReserveStockCar("kestrel");
    EXPECT_FALSE(m.StockCarsLoaded()) << "a car still loading";
    m.EndGameplay();
    EXPECT_EQ(m.GetNumStockCars(), 0u) << "gameplay's end clears the pool";
}

// Another cache to pass as the one asking. UCOM::Object comes first among the bases so that it is
// already constructed when IVehicleCache receives this.
struct OtherCache : UCOM::Object, IVehicleCache {
    OtherCache() : IVehicleCache(this) {}
    const char *GetCacheName() const override { return "Other"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *, const IVehicleCache *) const override {
        return VCR_DONTCARE;
    }
    void OnRemovedVehicleCache(IVehicle *) override {}
};

TEST_F(GCharacters, TheManagerKeepsPooledCarsAndTheCarsOfItsCharacters) {
    GameplayData data(kPeople);
    GManager &m = data.Manager();
    m.BeginGameplay();
    OtherCache other;
    m.ReserveStockCar("vantor");
    ASSERT_EQ(gCars.size(), 1u);
    const IVehicle *pooled = &gCars[0]->mVehicle;
    EXPECT_EQ(m.OnQueryVehicleCache(pooled, &other), VCR_WANT) << "only the cinematic may take it";
    EXPECT_EQ(m.GetNumStockCars(), 1u);
    // This query has a side effect: with no cache named, answering VCR_DONTCARE also takes the car
    // out of the pool, from 1 to 0. The query by other just before left it at 1.
    EXPECT_EQ(m.OnQueryVehicleCache(pooled, nullptr), VCR_DONTCARE) << "no one asks and no cinematic";
    EXPECT_EQ(m.GetNumStockCars(), 0u) << "handed over";
    m.ReleaseStockCar(&gCars[0]->mSimable);
    m.OnRemovedVehicleCache(&gCars[0]->mVehicle);
    EXPECT_EQ(m.GetNumStockCars(), 0u);
    // Cars that characters drive: built ones go only when off screen and oldest.
    GCharacter *first = data.Get<GCharacter>("driver");
    GCharacter *second = data.Get<GCharacter>("quick");
    first->Spawn(UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 1), nullptr, 0.0f);
    second->Spawn(UMath::Vector3(0, 0, 9), UMath::Vector3(0, 0, 1), nullptr, 0.0f);
    // The pool is empty, so both spawns build: gCars[0] is the formerly pooled car, gCars[1] is
    // driver's and gCars[2] is quick's.
    ASSERT_EQ(gCars.size(), 3u);
    ASSERT_EQ(m.GetActiveCharacters().size(), 2u);
    TestVehicle &a = gCars[1]->mVehicle, &b = gCars[2]->mVehicle;
    // The rows build on each other, because an off screen time stays set until changed. In the
    // third row both cars are at 2.0, yet quick's is still wanted, since driver spawned earlier.
    const struct {
        const TestVehicle *car;
        float offscreen;
        eVehicleCacheResult answer;
    } cases[] = {{&a, 0.0f, VCR_WANT}, {&a, 2.0f, VCR_DONTCARE}, {&b, 2.0f, VCR_WANT}, {&b, 0.0f, VCR_WANT}};
    for (const auto &c : cases) {
        const_cast<TestVehicle *>(c.car)->mOffscreen = c.offscreen;
        EXPECT_EQ(m.OnQueryVehicleCache(c.car, &other), c.answer) << (c.car == &a) << " " << c.offscreen;
    }
    EXPECT_EQ(m.OnQueryVehicleCache(&gCars[0]->mVehicle, &other), VCR_DONTCARE) << "nobody's car";
    m.EndGameplay();
}

} // namespace
