// What the simulation unit sets up before main: the factory records of the
// local player and of the race, career, cinematic, gameplay and front-end
// activities, the last registered first.

#include <gtest/gtest.h>

#include "Animation/NISActivity.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/Activities/FESimActivity.hpp"
#include "Sim/Activities/GameplayActivity.hpp"
#include "Sim/Activities/QuickGame.hpp"
#include "Sim/Entities/LocalPlayer.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimEntity.hpp"
#include "SourceLists/BeforeMain.hpp"

namespace BeforeMain {

void RecordSim(State &s) {
    for (const Sim::ActivityFactory::Prototype *p = Sim::ActivityFactory::mHead; p; p = p->mTail) {
        s.mActivityKeys.push_back(p->mSignature.GetValue());
        if (p->mSignature == UCrc32(stringhash32("GameplayActivity")) && !s.mGameplayActivity)
            s.mGameplayActivity = reinterpret_cast<const void *>(p->mConstructor);
    }
    using EntityFactory = UCOM::Factory<Sim::Param, Sim::IEntity, UCrc32>;
    for (const EntityFactory::Prototype *p = EntityFactory::mHead; p; p = p->mTail)
        if (p->mSignature == UCrc32(stringhash32("LocalPlayer")) && !s.mLocalPlayer)
            s.mLocalPlayer = reinterpret_cast<const void *>(p->mConstructor);
}

namespace {

TEST(SimUnit, ThePlayerAndTheActivitiesAreFoundByNameBeforeMain) {
    const State &s = Get();
    EXPECT_EQ(s.mGameplayActivity, reinterpret_cast<const void *>(&GameplayActivity::Construct));
    EXPECT_EQ(s.mLocalPlayer, reinterpret_cast<const void *>(&LocalPlayer::Construct));
    // Each record went in front of the list: the speech unit's watcher, made
    // after the simulation unit, leads; then the simulation unit's last one.
    const char *order[] = {"SoundAI",     "FESimActivity", "GameplayActivity",
                           "NISActivity", "CareerGame",    "QuickGame"};
    ASSERT_GE(s.mActivityKeys.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(s.mActivityKeys[i], stringhash32(order[i])) << order[i];
}

TEST(SimUnit, TheCareerGameIsTheRaceActivityUnderAnotherName) {
    const State &s = Get();
    ASSERT_GE(s.mActivityKeys.size(), 6u);
    EXPECT_NE(s.mActivityKeys[4], s.mActivityKeys[5]);
    const Sim::ActivityFactory::Prototype *fe = Sim::ActivityFactory::mHead->mTail;
    const Sim::ActivityFactory::Prototype *career = fe->mTail->mTail->mTail;
    EXPECT_EQ(career->mConstructor, &CareerGame::Construct);
    EXPECT_EQ(career->mTail->mConstructor, &QuickGame::Construct);
    EXPECT_EQ(fe->mTail->mTail->mConstructor, &NISActivity::Construct);
    EXPECT_EQ(fe->mConstructor, &FESimActivity::Construct);
}

} // namespace
} // namespace BeforeMain
