// The collision effects of a car and a prop: which effect a hit or scrape
// plays on which surface, how hard, for how long, and the underside's own.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ChassisSupport.hpp"
#include "Physics/behaviors/EffectsSmackable.hpp"
#include "Physics/behaviors/EffectsVehicle.hpp"
#include "Sim/common/SimEffect.hpp"
#include "Support/OneShotCatch.hpp"
#include "World/WorldConn.hpp"

namespace ChassisTest {
namespace {

// The fixture's car with effect tables, a few surfaces and effects.
std::string EffectsVault() {
    std::string v = ChassisVault();
    // The record type and the effects class go in ahead of the vehicle class, so they already
    // stand in the text before the fields and collections that use them. The anchor strings
    // searched for here and below must match the ChassisVault() text exactly.
    v.insert(v.find("class vehicle layout"), "type EffectLinkageRecord 32 ref ref f32 f32\nclass effects\n");
    const std::string tables = "field OnHitWorld EffectLinkageRecord array\n"
                               "field OnScrapeWorld EffectLinkageRecord array\n"
                               "field OnHitObject EffectLinkageRecord array\n"
                               "field OnScrapeObject EffectLinkageRecord array\n"
                               "field OnHitGround EffectLinkageRecord array\n"
                               "field OnScrapeGround EffectLinkageRecord array\n"
                               "field OnBottomOut EffectLinkageRecord array\n"
                               "field OnBottomScrape EffectLinkageRecord array\n"
                               "field OnDetached EffectLinkageRecord array\n";
    const std::string pv = "class pvehicle layout 8\n";
    v.insert(v.find(pv) + pv.size(), tables);
    const std::string car = "collection pvehicle car\nvehicle vehicle car\n";
    // Each entry reads surface, effect, least value, full value. A hit of 5 on "sparks 0 10" gives
    // 0.5, and a scrape at 4 m/s on "scuff 2 6" gives (4 - 2) / (6 - 2) = 0.5. Changing a range
    // here changes the intensities the tests expect. OnHitWorld and OnHitObject list road and
    // default in opposite orders, and the tests expect the right entry from both.
    v.insert(v.find(car) + car.size(),
             "OnHitWorld simsurface default effects sparks 0 10 simsurface road effects dust 2 12\n"
             "OnScrapeWorld simsurface default effects scuff 2 6\n"
             "OnHitObject simsurface road effects dust 3 3 simsurface default effects sparks 0 10\n"
             "OnScrapeObject simsurface road effects dust 3 3\n"
             "OnHitGround simsurface road effects dust 0 10\n"
             "OnScrapeGround simsurface road effects dust 0 10\n"
             "OnBottomOut simsurface default effects scuff 0 10\n"
             "OnBottomScrape simsurface default effects scuff 0 10\n"
             "OnDetached simsurface default effects sparks 0 10\n");
    // Two chains come out of this: asphalt to road to default, and grass to default. Grass
    // therefore never passes road, which lets the tests tell an inherited entry from the default
    // one.
    return v + "collection simsurface road parent default\ncollection simsurface asphalt parent road\n"
               "collection simsurface grass parent default\n"
               "collection effects sparks\ncollection effects dust\ncollection effects scuff\n";
}

// Returns the loaded collection itself, so tests compare surfaces by pointer and not by name.
const Attrib::Collection *Surface(const char *name) {
    return Attrib::FindCollection(Attrib::StringToKey("simsurface"), Attrib::StringToKey(name));
}
const Attrib::Collection *Effect(const char *name) {
    return Attrib::FindCollection(Attrib::StringToKey("effects"), Attrib::StringToKey(name));
}

// A contact closing at 5 m/s straight against the normal, with no sliding, so it can fire a hit
// but no scrape until a test sets slidingVel. The object handles stay empty; a test that wants the
// car as object B has to say so.
Sim::Collision::Info Contact(Sim::Collision::CollisionType type, const char *surface) {
    Sim::Collision::Info info{};
    info.type = type;
    info.position = UMath::Vector3(1.0f, 2.0f, 3.0f);
    info.normal = UMath::Vector3(0.0f, 0.0f, 1.0f);
    info.closingVel = UMath::Vector3(0.0f, 0.0f, -5.0f);
    info.objBsurface = Surface(surface);
    info.impulseA = 5.0f;
    return info;
}

// Loads the vault, a flat world and one car, then feeds hand-made contacts straight to the car's
// effects behaviour. One-shot hits are read from mFired and the lasting scrape from GetScrape().
class EffectsFixture : public SimTest::SimFixture {
protected:
    void SetUp() override {
        SimTest::SimFixture::SetUp();
        mVault = Load(EffectsVault(), mGC);
        ASSERT_TRUE(mVault.mOk);
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(1500.0f, "default"));
        mCar = std::make_unique<Car>();
        // The cast is unchecked, so the name given here must be one that builds an Effects. The
        // car's thing keeps the behaviour; mEffects only points to it and is of no use once mCar
        // is reset.
        mEffects = static_cast<Effects *>(
            mCar->thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_EFFECTS), UCrc32("EffectsCar"), Sim::Param()));
        ASSERT_NE(mEffects, nullptr);
    }
    void TearDown() override {
        // The reverse of SetUp: the car goes while its world and the simulation still stand, and
        // the vault is unloaded last because the car's attributes come from it.
        mCar.reset();
        mWorld.reset();
        Sim::Shutdown();
        SimTest::SimFixture::TearDown();
        Unload(mVault);
    }
    HSIMABLE Self() const { return mCar->thing->GetInstanceHandle(); }

    CountingGC mGC;
    LoadedVault mVault;
    std::unique_ptr<LoadedWorld> mWorld;
    // As a member it is built before SetUp runs, so the FlatBody prototype exists by the time the
    // Car is made.
    Behavior::Prototype mBody{UCrc32("FlatBody"), &FlatBody::Construct};
    std::unique_ptr<Car> mCar;
    Effects *mEffects = nullptr;
    // Gathers packets for the whole life of the fixture, so a test that counts them clears mGot
    // before each contact it measures.
    OneShotCatch<WorldConn::Pkt_Effect_Send> mFired;
};

TEST_F(EffectsFixture, AHitNeedsMoreThanOneMetreASecond) {
    // The closing speed only decides whether a hit counts, and 1 m/s exactly does not. The impulse
    // sets the strength: 5 in the range 0 to 10 gives 0.5, 25 is held at 1, and 0 fires nothing
    // however fast the contact closes.
    struct Case {
        float closing, impulse;
        bool fires;
        float intensity;
    } cases[] = {{1.0f, 5.0f, false, 0.0f},
                 {1.01f, 5.0f, true, 0.5f},
                 {5.0f, 0.0f, false, 0.0f},
                 {5.0f, 25.0f, true, 1.0f}};
    for (const Case &c : cases) {
        mFired.mGot.clear();
        Sim::Collision::Info info = Contact(Sim::Collision::WORLD, "grass");
        info.closingVel = UMath::Vector3(c.closing, 0.0f, 0.0f);
        info.impulseA = c.impulse;
        mEffects->OnCollision(info);
        ASSERT_EQ(mFired.mGot.size(), c.fires ? 1u : 0u) << c.closing << " " << c.impulse;
        if (c.fires) {
            const WorldConn::Pkt_Effect_Send &p = mFired.mGot[0];
            EXPECT_EQ(p.mEffectGroup, Effect("sparks"));
            EXPECT_EQ(p.mMagnitude.z, c.intensity);
            EXPECT_EQ(p.mContext, Surface("grass"));
            EXPECT_EQ(p.mOwner, mCar->thing->GetWorldID());
            EXPECT_EQ(p.mActee, 0u);
        }
    }
}

TEST_F(EffectsFixture, TheMostSpecificSurfaceOnTheChainWins) {
    // Asphalt has no entry of its own and takes road's dust before the default is tried. The
    // impulse of 7 lies inside both ranges, so only the choice of entry can alter the result.
    struct Case {
        const char *surface, *effect;
    } cases[] = {{"road", "dust"}, {"asphalt", "dust"}, {"grass", "sparks"}, {"default", "sparks"}};
    for (const Case &c : cases) {
        mFired.mGot.clear();
        Sim::Collision::Info info = Contact(Sim::Collision::WORLD, c.surface);
        info.impulseA = 7.0f;
        mEffects->OnCollision(info);
        ASSERT_EQ(mFired.mGot.size(), 1u) << c.surface;
        EXPECT_EQ(mFired.mGot[0].mEffectGroup, Effect(c.effect)) << c.surface;
    }
}

TEST_F(EffectsFixture, EqualSpeedsFireNothingAndPauseTheScrape) {
    // Start a scrape on the world, then one on an object whose entry has no range.
    Sim::Collision::Info info = Contact(Sim::Collision::WORLD, "grass");
    info.slidingVel = UMath::Vector3(4.0f, 0.0f, 0.0f);
    mEffects->OnCollision(info);
    ASSERT_FALSE(mEffects->GetScrape()->IsPaused());
    EXPECT_EQ(mEffects->GetScrape()->mEffect, Effect("scuff"));
    EXPECT_EQ(mEffects->GetScrape()->mMagnitude.z, 0.5f);

    mFired.mGot.clear();
    // The road entries for objects run from 3 to 3. Impulse 5 and sliding speed 4 are both above
    // that, yet an empty range plays nothing, and it also pauses the scrape already running.
    info = Contact(Sim::Collision::OBJECT, "road");
    info.slidingVel = UMath::Vector3(4.0f, 0.0f, 0.0f);
    mEffects->OnCollision(info);
    EXPECT_TRUE(mFired.mGot.empty());
    EXPECT_TRUE(mEffects->GetScrape()->IsPaused());
}

TEST_F(EffectsFixture, ScrapeSpeedEdges) {
    // The cases run in order on one scrape, and the second relies on the first. 2.01 m/s works out
    // at 0.0025 but is raised to the floor of 0.1; 9 m/s works out at 1.75 and is held at 1.
    struct Case {
        float speed;
        bool paused;
        float intensity;
    } cases[] = {{2.01f, false, 0.1f}, {1.0f, false, 0.1f}, {1.5f, true, 0.1f}, {9.0f, false, 1.0f}};
    // 1 m/s leaves the effect as it was; below the least speed pauses it.
    for (const Case &c : cases) {
        Sim::Collision::Info info = Contact(Sim::Collision::WORLD, "grass");
        info.closingVel = UMath::Vector3(0.0f, 0.0f, 0.0f);
        info.slidingVel = UMath::Vector3(0.0f, c.speed, 0.0f);
        mEffects->OnCollision(info);
        EXPECT_EQ(mEffects->GetScrape()->IsPaused(), c.paused) << c.speed;
        if (!c.paused) {
            EXPECT_NEAR(mEffects->GetScrape()->mMagnitude.z, c.intensity, 1e-6f) << c.speed;
        }
    }
}

TEST_F(EffectsFixture, NoEntryOnTheChainAndNoDefaultPlaysNothing) {
    Sim::Collision::Info info = Contact(Sim::Collision::WORLD, "grass");
    info.slidingVel = UMath::Vector3(4.0f, 0.0f, 0.0f);
    mEffects->OnCollision(info);
    ASSERT_FALSE(mEffects->GetScrape()->IsPaused());
    // The car's wheels are in the air: the plain ground tables, which know only "road".
    mFired.mGot.clear();
    // Grass leads only to default, and neither ground table has a default entry. The scrape left
    // over from the world contact must pause and not play on.
    info.type = Sim::Collision::GROUND;
    mEffects->OnCollision(info);
    EXPECT_TRUE(mFired.mGot.empty());
    EXPECT_TRUE(mEffects->GetScrape()->IsPaused());
}

TEST_F(EffectsFixture, TheOwnerAsObjectBTakesTheOtherSide) {
    Thing *other = new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")), 77);
    Sim::Collision::Info info = Contact(Sim::Collision::OBJECT, "road");
    info.objA = other->GetInstanceHandle();
    info.objB = Self();
    info.objAsurface = Surface("grass");
    // The two impulses differ so that a mix-up shows: 8 of 10 gives 0.8, while impulseA would give
    // 0.1.
    info.impulseA = 1.0f;
    info.impulseB = 8.0f;
    mEffects->OnCollision(info);
    ASSERT_EQ(mFired.mGot.size(), 1u);
    const WorldConn::Pkt_Effect_Send &p = mFired.mGot[0];
    EXPECT_EQ(p.mEffectGroup, Effect("sparks")) << "grass has no entry of its own";
    EXPECT_EQ(p.mContext, Surface("grass"));
    EXPECT_NEAR(p.mMagnitude.z, -0.8f, 1e-6f) << "impulseB along the negated normal";
    EXPECT_EQ(p.mActee, 77u);
    other->Kill();
}

TEST_F(EffectsFixture, TheUndersideOnlyWhileTheCarStandsOnItsWheels) {
    mCar->Settle();
    ASSERT_GE(mCar->chassis->GetNumWheelsOnGround(), 3);
    // The normal picks the table. Straight up means the underside, sideways does not, and an
    // upward part of only 0.2 is too little, so the last two fall back to the plain ground entry
    // for road.
    struct Case {
        UMath::Vector3 normal;
        const char *effect;
    } cases[] = {{{0.0f, 1.0f, 0.0f}, "scuff"}, {{1.0f, 0.0f, 0.0f}, "dust"}, {{0.0f, 0.2f, 0.98f}, "dust"}};
    for (const Case &c : cases) {
        mFired.mGot.clear();
        Sim::Collision::Info info = Contact(Sim::Collision::GROUND, "road");
        info.normal = c.normal;
        info.closingVel = UMath::Vector3(0.0f, -4.0f, -4.0f);
        info.impulseA = 4.0f;
        mEffects->OnCollision(info);
        ASSERT_EQ(mFired.mGot.size(), 1u);
        EXPECT_EQ(mFired.mGot[0].mEffectGroup, Effect(c.effect)) << c.normal.x;
    }
    // The underside's effect sits at the rear of the body's bottom.
    mFired.mGot.clear();
    Sim::Collision::Info info = Contact(Sim::Collision::GROUND, "road");
    info.normal = UMath::Vector3(0.0f, 1.0f, 0.0f);
    info.closingVel = UMath::Vector3(0.0f, -3.0f, 0.0f);
    mEffects->OnCollision(info);
    ASSERT_EQ(mFired.mGot.size(), 1u);
    // The 2 and 3 below are the y and z that Contact() puts in the position. The strength is 3 m/s
    // out of 10, where the impulse of 5 would have given 0.5.
    const UMath::Vector3 &d = mCar->body->mDimension;
    EXPECT_NEAR(mFired.mGot[0].mPosition.y, 2.0f - d.y, 1e-2f);
    EXPECT_NEAR(mFired.mGot[0].mPosition.z, 3.0f - 0.75f * d.z, 1e-2f);
    EXPECT_NEAR(mFired.mGot[0].mMagnitude.y, 0.3f, 1e-6f) << "the speed into the ground, not the impulse";
}

TEST_F(EffectsFixture, AScrapePausesAFifthOfASecondAfterItsLastReport) {
    Sim::Collision::Info info = Contact(Sim::Collision::WORLD, "grass");
    info.slidingVel = UMath::Vector3(4.0f, 0.0f, 0.0f);
    for (int tick = 0; tick < 30; ++tick) {
        mEffects->OnCollision(info);
        mEffects->OnTaskSimulate(1.0f / 60.0f);
    }
    EXPECT_FALSE(mEffects->GetScrape()->IsPaused()) << "reported every tick";
    // The loop above already ran one step after its last report, so these 11 bring the total to 12
    // steps, or 0.2 s, and the scrape still plays. Two more make about 0.233 s, which is past the
    // limit.
    for (int tick = 0; tick < 11; ++tick)
        mEffects->OnTaskSimulate(1.0f / 60.0f);
    EXPECT_FALSE(mEffects->GetScrape()->IsPaused());
    mEffects->OnTaskSimulate(1.0f / 60.0f);
    mEffects->OnTaskSimulate(1.0f / 60.0f);
    EXPECT_TRUE(mEffects->GetScrape()->IsPaused());
    mEffects->Reset();
    EXPECT_EQ(mEffects->GetScrape()->mEffect, nullptr) << "reset stops it";
}

TEST_F(EffectsFixture, ACyclicSurfaceChainEnds) {
    // road's parent made asphalt, whose parent is road; the world's scrape
    // table knows neither, so the walk comes back round.
    auto *road = const_cast<Attrib::Collection *>(Surface("road"));
    // This edits the loaded collection in place, so the old parent is kept and put back before the
    // checks, ahead of any other lookup or the unloading of the vault.
    const Attrib::Collection *parent = road->mParent;
    road->mParent = Surface("asphalt");
    const bool played = mEffects->DoScrape(SimSurface(Surface("asphalt")), UMath::Vector3(0.0f, 0.0f, 0.0f),
                                           UMath::Vector3(4.0f, 0.0f, 0.0f), UMath::Vector3(0.0f, 1.0f, 0.0f),
                                           Effects::kOnScrapeWorld, HSIMABLE{});
    road->mParent = parent;
    EXPECT_TRUE(played);
    EXPECT_EQ(mEffects->GetScrape()->mEffect, Effect("scuff")) << "the default entry";
}

TEST_F(EffectsFixture, ADetachedPieceOfAPropPlaysItsOwnEffect) {
    // Loaded under the same mechanic as the car's own effects, so from here the test uses prop and
    // leaves mEffects alone.
    Effects *prop = static_cast<Effects *>(mCar->thing->LoadBehavior(
        UCrc32(BEHAVIOR_MECHANIC_EFFECTS), UCrc32("EffectsSmackable"), Sim::Param()));
    ASSERT_NE(prop, nullptr);
    Sim::Collision::Info info = Contact(Sim::Collision::OBJECT, "road");
    info.objB = Self();
    info.objBDetached = 1;
    info.objAsurface = Surface("grass");
    // With no impulse an ordinary hit would stay silent. A detached piece takes its strength from
    // the closing speed instead: (0, 3, 4) has length 5, and 5 of 10 gives 0.5. The sign stays
    // positive although the owner is object B.
    info.impulseB = 0.0f;
    info.closingVel = UMath::Vector3(0.0f, 3.0f, 4.0f);
    prop->OnCollision(info);
    ASSERT_EQ(mFired.mGot.size(), 1u);
    EXPECT_EQ(mFired.mGot[0].mEffectGroup, Effect("sparks"));
    EXPECT_NEAR(mFired.mGot[0].mMagnitude.z, 0.5f, 1e-6f) << "the closing speed, on the normal as it is";
}

} // namespace
} // namespace ChassisTest
