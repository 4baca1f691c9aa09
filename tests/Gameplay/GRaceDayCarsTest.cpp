// The users' race-day cars: made at a marker from the garage record, kept
// while the same car is asked for, replaced when another is, forgotten when
// destroyed, and wanted by the car cache while they live.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Database/FEUserProfile.hpp"
#include "Database/VehicleDB.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Physics/PVehicle.hpp"
#include "Support/GameFakes.hpp"
#include "Support/GameplaySupport.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "eventsys/EventSys.hpp"

namespace {

// Drives GTorquewayGame's per-user car slots through a fake vehicle factory. A test registers
// MakeCar under the hash of PVehicle; CreateVehicle and SetPlayerVehicle reach it there, and it
// records the requested position and driver class and keeps the made car in gMade. The tests read
// the outcome from those lists, from gLog and from the slot getters. The lists are globals, so
// SetUp empties them, and TearDown lets the game go before the cars its slots may still refer to.
const char *kMarkers = R"(
collection gameplay spot
Position 30 20 0.5
Rotation 90
collection gameplay plain_spot
Position 1 2 3
)";

Fakes::Log gLog;
// mSimable has to stay the first member: mVehicle is built with its address, and members are built
// in the order of their declaration.
struct MadeCar : UCOM::Object {
    explicit MadeCar(Fakes::Log &log) : mSimable(this, log), mVehicle(this, log, &mSimable) {}
    Fakes::Simable mSimable;
    Fakes::Vehicle mVehicle;
};
// Held by pointer so that growth of the vector moves no car; the ISimable addresses MakeCar hands
// out stay good until the vector is cleared.
std::vector<std::unique_ptr<MadeCar>> gMade;
std::vector<UMath::Vector3> gAskedAt;
std::vector<DriverClass> gAskedCar;

// A param without VehicleParams gives null and records nothing. Otherwise each of the three lists
// gains one entry, so index i means the same request in all of them.
ISimable *MakeCar(Sim::Param p) {
    const VehicleParams *vp = p.Fetch<VehicleParams>();
    if (!vp)
        return nullptr;
    // The position is copied, since the params hold only a pointer to it.
    gAskedAt.push_back(*vp->initialPos);
    // A request without a ride is noted as DRIVER_NONE, so one comparison with DRIVER_HUMAN checks
    // both the ride and the driver class.
    gAskedCar.push_back(vp->rideInfo ? vp->carClass : DRIVER_NONE);
    gMade.push_back(std::make_unique<MadeCar>(gLog));
    return &gMade.back()->mSimable;
}

class RaceDayCars : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mData = std::make_unique<GameplayTest::GameplayData>(kMarkers);
        // A profile that is already there is used and left alone; mOwnProfile makes TearDown
        // delete only one made here.
        if (!UserProfile::spUserProfiles[0]) {
            UserProfile::spUserProfiles[0] = new UserProfile();
            mOwnProfile = true;
        }
        FEPlayerCarDB &stable = UserProfile::spUserProfiles[0]->GetCarStable();
        for (int i = 0; i < 2; ++i) {
            FECarRecord *car = stable.CreateNewCarRecord();
            ASSERT_NE(car, nullptr);
            car->VehicleKey = 0x100u + static_cast<uint32_t>(i);
            mCars.push_back(car);
        }
        gMade.clear();
        gAskedAt.clear();
        gAskedCar.clear();
        gLog.clear();
    }
    void TearDown() override {
        mGame.reset();
        // The records belong to the stable, so they are blanked in place, and that has to happen
        // before the profile can be deleted.
        for (FECarRecord *car : mCars)
            *car = FECarRecord();
        if (mOwnProfile) {
            delete UserProfile::spUserProfiles[0];
            UserProfile::spUserProfiles[0] = nullptr;
        }
        gMade.clear();
        mData.reset();
        EventSys::ClearQueues(-1);
    }
    int Handle(int i) const { return static_cast<int>(mCars[static_cast<size_t>(i)]->Handle); }

    std::unique_ptr<GameplayTest::GameplayData> mData;
    std::unique_ptr<GTorquewayGame> mGame = std::make_unique<GTorquewayGame>();
    std::vector<FECarRecord *> mCars;
    bool mOwnProfile = false;
};

TEST_F(RaceDayCars, AMarkerGivesThePlaceAndTheFacing) {
    UMath::Vector3 at, facing;
    GTorquewayGame::GetMarkerPosition(Attrib::StringToKey("spot"), at, facing);
    EXPECT_FLOAT_EQ(at.x, 30.0f);
    EXPECT_FLOAT_EQ(at.y, 20.0f);
    EXPECT_FLOAT_EQ(at.z, 0.5f);
    EXPECT_NEAR(facing.x, -1.0f, 1e-6f) << "+z turned by minus a quarter turn";
    EXPECT_NEAR(facing.z, 0.0f, 1e-6f);
    GTorquewayGame::GetMarkerPosition(Attrib::StringToKey("plain_spot"), at, facing);
    EXPECT_FLOAT_EQ(facing.z, 1.0f);
    // Both outputs are written even for an unknown key: the x of 1 left by plain_spot becomes 0,
    // and the facing falls back to +z.
    GTorquewayGame::GetMarkerPosition(Attrib::StringToKey("no_marker"), at, facing);
    EXPECT_FLOAT_EQ(at.x, 0.0f);
    EXPECT_FLOAT_EQ(facing.z, 1.0f);
}

TEST_F(RaceDayCars, TheSameCarIsKeptAndAnotherReplacesIt) {
    UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype proto{UCrc32(stringhash32("PVehicle")), &MakeCar};
    GTorquewayGame &g = *mGame;
    const uint32_t spot = Attrib::StringToKey("spot");
    EXPECT_TRUE(g.NeedToRecreatePlayerCar(0, Handle(0)));
    g.CreateVehicle(0, Handle(0), spot);
    ASSERT_EQ(gMade.size(), 1u);
    EXPECT_EQ(gAskedCar[0], DRIVER_HUMAN) << "a human's car with its ride";
    EXPECT_FLOAT_EQ(gAskedAt[0].x, 30.0f);
    EXPECT_EQ(g.GetHubVehicle(0), gMade[0]->mSimable.GetInstanceHandle());
    EXPECT_EQ(g.GetHubVehicleFEHandle(0), Handle(0));
    EXPECT_FALSE(g.NeedToRecreatePlayerCar(0, Handle(0)));
    g.CreateVehicle(0, Handle(0), spot);
    EXPECT_EQ(gMade.size(), 1u) << "kept";
    // The cache wants the live race-day car, nothing else.
    EXPECT_EQ(g.OnQueryVehicleCache(&gMade[0]->mVehicle, nullptr), VCR_WANT);
    MadeCar stranger(gLog);
    EXPECT_EQ(g.OnQueryVehicleCache(&stranger.mVehicle, nullptr), VCR_DONTCARE);
    EXPECT_EQ(g.OnQueryVehicleCache(&gMade[0]->mVehicle, &g), VCR_DONTCARE) << "not when it asks itself";
    // Emptied so that a Kill found below can only come from the replacement.
    gLog.clear();
    g.SetPlayerVehicle(0, Handle(1), spot);
    ASSERT_EQ(gMade.size(), 2u);
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "Kill"), gLog.end()) << "the old car goes";
    EXPECT_EQ(gAskedCar[1], DRIVER_HUMAN);
    EXPECT_EQ(g.GetHubVehicleFEHandle(0), Handle(1));
    // A removed car is forgotten; destroying answers -1 and clears the slot.
    g.OnRemovedVehicleCache(&gMade[1]->mVehicle);
    EXPECT_EQ(g.GetHubVehicle(0), HSIMABLE{});
    EXPECT_EQ(g.GetHubVehicleFEHandle(0), -1);
    g.CreateVehicle(1, Handle(0), spot);
    EXPECT_EQ(g.DestroyVehicle(1, false), -1);
    EXPECT_EQ(g.GetHubVehicleFEHandle(1), -1);
}

// The factory is registered here too, so an empty gMade shows that the game turned the request
// down, not that nothing could make a car.
TEST_F(RaceDayCars, OnlyUsersZeroAndOneHaveCars) {
    UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype proto{UCrc32(stringhash32("PVehicle")), &MakeCar};
    GTorquewayGame &g = *mGame;
    // -1 and 2 lie just outside the valid users 0 and 1.
    for (int user : {-1, 2, 7}) {
        g.CreateVehicle(user, Handle(0), 0);
        g.SetPlayerVehicle(user, Handle(0), 0);
        EXPECT_EQ(g.DestroyVehicle(user, true), -1);
        // False even though there is no car, unlike the empty slot of user 0, which answers true.
        EXPECT_FALSE(g.NeedToRecreatePlayerCar(user, Handle(0)));
    }
    EXPECT_TRUE(gMade.empty());
    // A car the garage does not have is not made.
    g.CreateVehicle(0, 9999, 0);
    EXPECT_TRUE(gMade.empty());
    EXPECT_EQ(g.GetHubVehicleFEHandle(0), -1);
}

} // namespace
