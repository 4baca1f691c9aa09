// AI targets: acquiring objects and points, following owners and targets,
// and the list of objects that may be aimed at.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AI/common/AITarget.hpp"
#include "Support/GameFakes.hpp"

using namespace Fakes;

namespace {

// A registered car at a place, unregistered when it goes.
struct TargetCar {
    // The registration result is kept because the list can be full, in which case the car exists
    // but cannot be aimed at.
    explicit TargetCar(Log &log, UMath::Vector3 at = UMath::Vector3(0, 0, 0)) : mCar(log) {
        mCar.mSimable.mPosition = at;
        mCar.mBody.mPosition = at;
        mRegistered = AITarget::Register(&mCar.mSimable);
    }
    // Runs before mCar is destroyed, so the pointer is still good. The tests declare their cars
    // before their targets, so the targets go first.
    ~TargetCar() { AITarget::UnRegister(&mCar.mSimable); }
    ISimable *S() { return &mCar.mSimable; }
    // Moves the simable only; the body keeps its starting place. A target shows the new distance
    // after Track or TrackAll, not at once.
    void MoveTo(const UMath::Vector3 &at) { mCar.mSimable.mPosition = at; }

    Car mCar;
    bool mRegistered;
};

} // namespace

TEST(AITarget, AquiringTheSameObjectTwiceNeitherClearsNorRefreshes) {
    Log log;
    TargetCar owner(log), prey(log, UMath::Vector3(30, 0, 40));
    AITarget t(owner.S());
    t.Aquire(prey.S());
    ASSERT_TRUE(t.IsValid());
    ASSERT_TRUE(t.IsSimable());
    // The offset (30, 0, 40) has length sqrt(900 + 1600) = 50, and the x part of the unit vector
    // is 30 / 50 = 0.6.
    EXPECT_EQ(t.GetDistTo(), 50.0f);
    EXPECT_FLOAT_EQ(t.GetDirTo().x, 0.6f);
    EXPECT_EQ(t.GetDirection().z, 1.0f) << "the body's forward vector";
    // Serves as a marker: had the second Aquire cleared the target, the flag would be gone.
    t.SetBreaker(true);
    prey.MoveTo(UMath::Vector3(0, 0, 10));
    t.Aquire(prey.S());
    EXPECT_EQ(t.GetDistTo(), 50.0f) << "not refreshed";
    EXPECT_TRUE(t.IsBreaker()) << "not cleared";
    AITarget::TrackAll();
    EXPECT_EQ(t.GetDistTo(), 10.0f);
    EXPECT_EQ(t.GetPosition().z, 10.0f);
}

TEST(AITarget, UnregisteringAnObjectClearsEveryTargetOnItAndItCanNoLongerBeAquired) {
    Log log;
    TargetCar a(log), b(log), prey(log, UMath::Vector3(5, 0, 0));
    AITarget ta(a.S()), tb(b.S()), other(a.S());
    ta.Aquire(prey.S());
    tb.Aquire(prey.S());
    // This target shares its owner with ta but aims at b, so its survival shows that clearing goes
    // by the object aimed at, not by the owner.
    other.Aquire(b.S());
    ASSERT_TRUE(ta.IsValid() && tb.IsValid() && other.IsValid());
    AITarget::UnRegister(prey.S());
    EXPECT_FALSE(ta.IsValid());
    EXPECT_FALSE(tb.IsValid());
    EXPECT_EQ(ta.GetSimable(), nullptr);
    EXPECT_EQ(ta.GetDistTo(), 0.0f);
    EXPECT_TRUE(other.IsValid()) << "a target on another object stays";
    EXPECT_FALSE(AITarget::CanAquire(prey.S()));
    ta.Aquire(prey.S());
    EXPECT_FALSE(ta.IsValid()) << "an object that is not registered leaves the target cleared";
    // Taken after the first removal. TargetCar's destructor depends on the repeat being harmless,
    // as it unregisters prey a third time.
    const std::size_t n = AITarget::GetNumValidTargets();
    AITarget::UnRegister(prey.S());
    EXPECT_EQ(AITarget::GetNumValidTargets(), n) << "unregistering twice changes nothing";
}

TEST(AITarget, APointTargetKeepsItsPlaceWhileItsDistanceFollowsTheOwner) {
    Log log;
    TargetCar owner(log);
    AITarget t(owner.S());
    t.Aquire(UMath::Vector3(0, 0, 100), UMath::Vector3(1, 0, 0), true);
    EXPECT_TRUE(t.IsValid());
    EXPECT_FALSE(t.IsSimable());
    EXPECT_TRUE(t.IsBreaker());
    EXPECT_EQ(t.GetDistTo(), 100.0f);
    for (float z : {10.0f, 40.0f, 90.0f}) {
        owner.MoveTo(UMath::Vector3(0, 0, z));
        AITarget::TrackAll();
        EXPECT_EQ(t.GetPosition().z, 100.0f);
        EXPECT_EQ(t.GetDirection().x, 1.0f);
        // With the owner at z = 10 the distance is 100 - 10 = 90, while point and direction stay
        // as given.
        EXPECT_EQ(t.GetDistTo(), 100.0f - z);
        EXPECT_EQ(t.GetDirTo().z, 1.0f);
    }
    // The owner is now past the point: the distance stays positive, |100 - 200| = 100, and the
    // change of side shows in the sign of GetDirTo.
    owner.MoveTo(UMath::Vector3(0, 0, 200));
    AITarget::Track(owner.S());
    EXPECT_EQ(t.GetDistTo(), 100.0f) << "placing the owner elsewhere refreshes its targets";
    EXPECT_EQ(t.GetDirTo().z, -1.0f);
}

TEST(AITarget, CopyingATargetTakesItsObjectOrItsPointOnly) {
    Log log;
    TargetCar owner(log), prey(log, UMath::Vector3(3, 0, 4));
    AITarget from(owner.S()), to(owner.S()), cleared(owner.S());
    to.Aquire(&cleared);
    EXPECT_FALSE(to.IsValid()) << "a cleared target changes nothing";
    // The cast selects the overload taking a target; a bare nullptr would fit the ISimable pointer
    // as well and be ambiguous.
    to.Aquire(static_cast<const AITarget *>(nullptr));
    EXPECT_FALSE(to.IsValid());
    // The direction and the breaker flag are given values other than the defaults, so that copying
    // them by mistake would show.
    from.Aquire(UMath::Vector3(0, 0, 7), UMath::Vector3(0, 0, 1), true);
    to.Aquire(&from);
    EXPECT_TRUE(to.IsValid());
    EXPECT_EQ(to.GetPosition().z, 7.0f);
    EXPECT_FALSE(to.IsBreaker()) << "neither the direction nor the breaker flag is copied";
    EXPECT_EQ(to.GetDirection().z, 0.0f);
    from.Aquire(prey.S());
    // The copy goes from a point to an object without a Clear between. Its distance is sqrt(9 +
    // 16) = 5.
    to.Aquire(&from);
    EXPECT_EQ(to.GetSimable(), prey.S());
    EXPECT_EQ(to.GetDistTo(), 5.0f);
    to.Clear();
    EXPECT_FALSE(to.IsValid());
    EXPECT_EQ(to.GetPosition().z, 0.0f);
}

TEST(AITarget, FortyRegisteredVehiclesCanAllBeAquiredAndTheListRefusesPastItsRoom) {
    Log log;
    TargetCar owner(log);
    std::vector<std::unique_ptr<TargetCar>> cars;
    for (int i = 0; i < 40; ++i)
        cars.push_back(std::make_unique<TargetCar>(log, UMath::Vector3(static_cast<float>(i), 0, 0)));
    AITarget t(owner.S());
    for (auto &c : cars) {
        ASSERT_TRUE(c->mRegistered);
        t.Aquire(c->S());
        EXPECT_TRUE(t.IsValid());
        EXPECT_EQ(t.GetSimable(), c->S());
    }
    // Fill what is left of the room (one more car, registered again and
    // again): the next one is refused, nothing overrun.
    Car filler(log);
    int added = 0;
    // Registering the same object again takes another entry, so one car can fill the list. The
    // assertion ends the test if a registration is refused early, which would otherwise loop
    // without end.
    while (AITarget::GetNumValidTargets() < AITarget::kMaxValidTargets) {
        ASSERT_TRUE(AITarget::Register(&filler.mSimable));
        ++added;
    }
    // Refused, so it is not in the list and needs no unregistering.
    Car last(log);
    EXPECT_FALSE(AITarget::Register(&last.mSimable));
    EXPECT_FALSE(AITarget::CanAquire(&last.mSimable));
    EXPECT_EQ(AITarget::GetNumValidTargets(), AITarget::kMaxValidTargets);
    EXPECT_TRUE(AITarget::CanAquire(cars.back()->S()));
    // Matches each registration with a removal, so that no pointer to the local filler is left in
    // the shared list after the test.
    for (int i = 0; i < added; ++i)
        AITarget::UnRegister(&filler.mSimable);
    EXPECT_FALSE(AITarget::CanAquire(&filler.mSimable));
}
