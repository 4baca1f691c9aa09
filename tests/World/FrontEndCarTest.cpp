// Front-end cars: their wheel places for the front-end pose, the pass
// switches only for shown cars, and the list the frame display walks.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "AttribSys/VaultFixture.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarRender.hpp"
#include "World/RideInfo.hpp"

namespace {

// A wheel's TireOffsets entry is x, y, z and its radius, the two front wheels first. "pitched"
// leaves out ride heights and compressions and "wheelless" has no offsets, so the checks can look
// at one effect at a time.
const char *kShowroom = R"(
vault showroom
type float 4 f32
type UMath::Vector4 16 f32 f32 f32 f32
class ecar
field TireOffsets UMath::Vector4 array
field FECompressions float array
field ExtraFEPitch float
field MinFERideHeight float
field MaxFERideHeight float
collection ecar default
collection ecar shown
TireOffsets 1.3 0.8 0.3 0.31 1.3 -0.8 0.3 0.31 -1.2 -0.8 0.3 0.33 -1.2 0.8 0.3 0.33
FECompressions 0.02 0.05
MinFERideHeight 1
MaxFERideHeight 3
collection ecar pitched
TireOffsets 1.3 0.8 0.3 0.31 1.3 -0.8 0.3 0.31 -1.2 -0.8 0.3 0.33 -1.2 0.8 0.3 0.33
ExtraFEPitch 2
collection ecar wheelless
)";

class FrontEndCars : public ::testing::Test {
protected:
    void SetUp() override {
        mVault = Load(kShowroom, mGC);
        ASSERT_TRUE(mVault.mOk);
    }
    void TearDown() override { Unload(mVault); }
    // The names registered through mTypes match the vault's collection names; mTypes is built with
    // the fixture, so the types exist before this lookup by name hash.
    RideInfo Ride(const char *type) {
        RideInfo r;
        r.Init(static_cast<int>(CarPartDB.GetCarType(bStringHash(type))), CarRenderUsage_Player, 0, 0, 0,
               nullptr);
        return r;
    }
    // Load is given this object together with the vault, so it is declared first and destroyed
    // after mVault.
    CountingGC mGC;
    LoadedVault mVault;
    LoadedCarInfo mTypes{
        std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("shown", CAR_USAGE_TYPE_RACING, ""),
                                 CarInfoWriter::MakeCarType("pitched", CAR_USAGE_TYPE_RACING, ""),
                                 CarInfoWriter::MakeCarType("wheelless", CAR_USAGE_TYPE_RACING, "")}};
};

TEST_F(FrontEndCars, WheelsSitAtTheFrontEndRideHeightAndCompression) {
    RideInfo ride = Ride("shown");
    FrontEndRenderingCar car(&ride, 1);
    ASSERT_NE(car.RenderInfo, nullptr);
    // The limits are 1 and 3, so the ride height scales a range of 2. At 0.5 this gives (1 + 0.5 *
    // 2) * 0.0254 = 0.0508, and wheel 0 sits at 0.3 + 0.02 - 0.0508 = 0.2692. Wheel 3 takes the
    // second compression, 0.05.
    const float h = (1.0f + car.mRideInfo.GetRideHeight() * 2.0f) * 0.0254f;
    bVector4 p;
    ASSERT_TRUE(car.LookupWheelPosition(0, &p));
    EXPECT_FLOAT_EQ(p.z, 0.3f + 0.02f - h);
    EXPECT_EQ(p.w, 1.0f);
    ASSERT_TRUE(car.LookupWheelPosition(3, &p));
    EXPECT_FLOAT_EQ(p.z, 0.3f + 0.05f - h);
    float r = 0.0f;
    ASSERT_TRUE(car.LookupWheelRadius(2, r));
    EXPECT_FLOAT_EQ(r, 0.33f);
    // No pitch: the body only moves along its z axis.
    car.UpdateRenderMatrix();
    EXPECT_NEAR(car.BodyMatrix.v3.z, 1.0f, 1e-5f);
    EXPECT_NEAR(car.BodyMatrix.v0.x, 1.0f, 1e-5f);

    RideInfo pitchedRide = Ride("pitched");
    FrontEndRenderingCar pitched(&pitchedRide, 1);
    bVector4 front, rear;
    ASSERT_TRUE(pitched.LookupWheelPosition(1, &front));
    ASSERT_TRUE(pitched.LookupWheelPosition(2, &rear));
    // The wheelbase is 1.3 + 1.2 = 2.5, and 2 degrees over it lift the front by about 0.087. The
    // rear wheel keeps its plain offset.
    EXPECT_NEAR(front.z - 0.3f, std::tan(2.0f * 3.14159265f / 180.0f) * 2.5f, 2e-4f)
        << "front raised over the wheelbase";
    EXPECT_FLOAT_EQ(rear.z, 0.3f);

    RideInfo bare = Ride("wheelless");
    FrontEndRenderingCar none(&bare, 1);
    EXPECT_FALSE(none.LookupWheelPosition(0, &p));
    EXPECT_FALSE(none.LookupWheelRadius(0, r));
}

TEST_F(FrontEndCars, OnlyShownCarsTakeThePassSwitchesAndTheListFollowsThem) {
    EXPECT_FALSE(IsAnyFrontEndCars());
    RideInfo ride = Ride("shown");
    {
        // The inner block destroys the cars before the last check, which expects the list to be
        // empty again.
        FrontEndRenderingCar shown(&ride, 1), hidden(&ride, 1), empty(nullptr, 1);
        EXPECT_TRUE(IsAnyFrontEndCars());
        EXPECT_EQ(empty.RenderInfo, nullptr);
        hidden.Visible = 0;
        SetFeCarRenderFlagsGlob(0, 1, 0);
        EXPECT_EQ(shown.RenderInfo->AAdraw_solid, 0);
        EXPECT_EQ(shown.RenderInfo->AAdraw_shadows, 0);
        // This car has the same ride but was not visible when the switches were set, so it keeps
        // its 1.
        EXPECT_EQ(hidden.RenderInfo->AAdraw_solid, 1);
        EXPECT_EQ(FrontEndRenderingCarList.GetHead(), &shown);
        shown.ReInit(nullptr);
        EXPECT_EQ(shown.RenderInfo, nullptr);
        // With the render info gone the lookup has to fail before it writes to the position, which
        // is null here.
        EXPECT_FALSE(shown.LookupWheelPosition(0, nullptr));
    }
    EXPECT_FALSE(IsAnyFrontEndCars());
}

} // namespace
