// The sun and sky from the sunandsky collections: which collection a frame
// uses, the sun's direction, position and colours, the override of the
// cinematics, and the fog the renderer's fog pass is given.
#include <gtest/gtest.h>

#include <cmath>

#include "AttribSys/VaultFixture.hpp"
#include "Misc/GameFlow.hpp"
#include "World/FogQuery.hpp"
#include "World/SunAndSky.hpp"

namespace {

// The tests load a small attribute vault, choose a sky by name with Set, run Update, and read the
// results back from the one shared SunAndSky object and the Event globals. Set, the override and
// its release show their effect only after the next Update, so an Update stands between a change
// and the check on it. The numbers expected are worked out from the figures in this text. The fog
// test goes a step further and asks FogQuery what it makes of the updated sky.
const char *kSkies = R"(
vault skies
type float 4
type int 4
type unsigned_int 4
type UMath::Vector4 16 f32 f32 f32 f32
class sunandsky layout 8
field SunLatitude float layout 0
field SkyDomeRotation float layout 4
field SkyDomeStyle int
field SunLongitude float
field VisibleLongitude float
field SunColour UMath::Vector4
field SunIntensity float
field AmbientColour UMath::Vector4
field CarSunSaturation float
field CarAmbientSaturation float
field FogColour UMath::Vector4
field FogMixAmount float
field FogStart float
field FogEnd float
field FogExponent float
field FogFalloffPs2 float
field FogFalloffXPs2 float
field FogFalloffYPs2 float
field LensFlareIndex unsigned_int
field BloomIntensity float
collection sunandsky default
SunLatitude 0
SunLongitude 90
VisibleLongitude 90
SkyDomeStyle 3
SunColour 0.5 0.5 0.5 1
SunIntensity 2
AmbientColour 0.2 0.4 0.6 0.5
CarSunSaturation 1
CarAmbientSaturation 0
FogColour 1 0.5 0 1
FogMixAmount 0.25
FogStart 100
FogEnd 800
FogExponent 2
FogFalloffPs2 0.5
FogFalloffXPs2 0.25
FogFalloffYPs2 0.125
collection sunandsky fe
SunLatitude 45
SunLongitude 0
VisibleLongitude 0
SkyDomeStyle 7
collection sunandsky dusk
SunLatitude 90
SkyDomeRotation 20
SunLongitude 60
VisibleLongitude 80
SkyDomeStyle 5
LensFlareIndex 2
BloomIntensity 0.75
)";

class SunSky : public ::testing::Test {
protected:
    // The vault is loaded first because the sky reads its collections from it. Assigning a fresh
    // SunAndSky drops a name or an override left by an earlier test. Racing is forced because the
    // front end state would make Update read fe whatever name is set.
    void SetUp() override {
        mVault = Load(kSkies, mGC);
        ASSERT_TRUE(mVault.mOk);
        mState = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        *mSky = SunAndSky();
        mSky->Init();
    }
    // The sky object and the game flow manager outlive the test, so both are put back here, the
    // sky before its vault is unloaded.
    void TearDown() override {
        TheGameFlowManager.CurrentGameFlowState = mState;
        *mSky = SunAndSky();
        Unload(mVault);
    }
    // The object is overwritten in place by the fixture, so this pointer stays good throughout a
    // test.
    SunAndSky *mSky = SunAndSky::Get();
    GameFlowState mState{};
    CountingGC mGC;
    LoadedVault mVault;
};

float Rad(float degrees) {
    return degrees * 3.14159265f / 180.0f;
}

TEST_F(SunSky, TheCurrentCollectionElseDefaultAndFeOutsideARace) {
    mSky->Set("dusk");
    mSky->Update();
    EXPECT_EQ(mSky->mSkyStyle, SKY_STYLE_05);
    EXPECT_EQ(mSky->GetLensFlareIndex(), 2u);
    EXPECT_FLOAT_EQ(mSky->GetBloomIntensity(), 0.75f);
    EXPECT_EQ(EventSkyStyle, 5);
    EXPECT_EQ(EventEnvMapSkyStyle, 5);
    EXPECT_FLOAT_EQ(EventSkyRotation, 20.0f);

    mSky->Set("no such sky");
    mSky->Update();
    EXPECT_EQ(mSky->mSkyStyle, SKY_STYLE_03) << "a missing collection falls back to default";
    // The default collection has no BloomIntensity. Were the last value kept for an absent
    // attribute, the 0.75 of dusk would still be here.
    EXPECT_FLOAT_EQ(mSky->GetBloomIntensity(), 0.0f) << "an absent attribute reads as zero";

    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    // The name is set to an existing collection on purpose: the game flow state outranks it,
    // giving style 7 and not 5.
    mSky->Set("dusk");
    mSky->Update();
    EXPECT_EQ(mSky->mSkyStyle, SKY_STYLE_07) << "outside a race the front end's sky";
}

TEST_F(SunSky, SunDirectionPositionAndLongitudeZeroIsStraightUp) {
    mSky->Set("dusk");
    mSky->Update();
    const bVector4 *d = mSky->GetSunDirection();
    // Latitude turns about z and longitude is measured down from z, so dusk's 90 and 60 give about
    // (0, 0.866, 0.5).
    EXPECT_NEAR(d->x, std::cos(Rad(90)) * std::sin(Rad(60)), 1e-4f);
    EXPECT_NEAR(d->y, std::sin(Rad(90)) * std::sin(Rad(60)), 1e-4f);
    EXPECT_NEAR(d->z, std::cos(Rad(60)), 1e-4f);
    EXPECT_FLOAT_EQ(d->w, 0.0f);
    const bVector4 *v = mSky->GetVisibleSunPosition();
    // At 80 degrees z is about 17365. The light's own longitude of 60 would give 50000, far
    // outside the tolerance.
    EXPECT_NEAR(v->z, 100000.0f * std::cos(Rad(80)), 10.0f) << "the visible sun uses its own longitude";
    EXPECT_FLOAT_EQ(v->w, 0.0f);
    // The position is the direction times 100000, here about 86603, with a w of 1 where the
    // direction has 0.
    EXPECT_NEAR(mSky->mSunPosition.y, 100000.0f * d->y, 1.0f);
    EXPECT_FLOAT_EQ(mSky->mSunPosition.w, 1.0f);

    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    // The name is still dusk; the state alone switches to fe. Its longitude of 0 makes the sine
    // zero, so its latitude of 45 has no effect.
    mSky->Update();
    // Sines of the base library's series: within 1e-5 of the exact values.
    EXPECT_NEAR(mSky->GetSunDirection()->x, 0.0f, 1e-5f);
    EXPECT_NEAR(mSky->GetSunDirection()->y, 0.0f, 1e-5f);
    EXPECT_NEAR(mSky->GetSunDirection()->z, 1.0f, 1e-5f);
}

TEST_F(SunSky, ColoursScaledAndDesaturatedForCars) {
    // No name has been set, so the default collection is read: sun colour 0.5 times intensity 2
    // gives 1.
    mSky->Update();
    const bVector4 *sun = mSky->GetSunColour();
    EXPECT_FLOAT_EQ(sun->x, 1.0f);
    EXPECT_FLOAT_EQ(sun->w, 1.0f) << "the intensity scales x, y and z only";
    EXPECT_FLOAT_EQ(mSky->GetCarSunColour()->x, 1.0f) << "saturation 1 keeps the colour";
    // The weights add up to 1, so a grey keeps its brightness. For the ambient colour this is
    // 0.0425 + 0.28616 + 0.04327, about 0.372.
    const float lum = 0.2125f * 0.2f + 0.7154f * 0.4f + 0.0721f * 0.6f;
    const bVector4 *car = mSky->GetCarAmbientColour();
    EXPECT_NEAR(car->x, lum, 1e-6f) << "saturation 0 is grey at the luminance";
    EXPECT_NEAR(car->y, lum, 1e-6f);
    EXPECT_NEAR(car->z, lum, 1e-6f);
    // Desaturating sets w to 1, while the ambient colour it started from keeps its own 0.5.
    EXPECT_FLOAT_EQ(car->w, 1.0f);
    EXPECT_FLOAT_EQ(mSky->GetAmbientColour()->w, 0.5f);

    const bVector4 c(0.3f, 0.6f, 0.9f, 0.2f);
    const bVector4 same = SunAndSky::DesaturateColour(c, 1.0f);
    EXPECT_FLOAT_EQ(same.x, 0.3f);
    EXPECT_FLOAT_EQ(same.z, 0.9f);
    EXPECT_FLOAT_EQ(same.w, 1.0f);
}

TEST_F(SunSky, OverrideMovesTheLightAndTheSkyRotation) {
    mSky->Set("dusk");
    // The arguments are latitude, longitude and sky rotation, in degrees.
    mSky->OverrideSunPosition(10.0f, 30.0f, 50.0f);
    mSky->Update();
    EXPECT_FLOAT_EQ(EventSkyRotation, 50.0f);
    // The visible sun follows the sky: 50 + (90 - 20) degrees round.
    const float lat = Rad(50.0f + 70.0f);
    // The cosine of 120 degrees is -0.5, so x is about -0.492; dusk's own rotation of 20 would
    // give 0. The visible longitude stays at the collection's 80.
    EXPECT_NEAR(mSky->mVisibleSunDirection.x, std::cos(lat) * std::sin(Rad(80)), 1e-4f);
    // The light follows the override.
    EXPECT_NEAR(mSky->GetSunDirection()->x, std::cos(Rad(10)) * std::sin(Rad(30)), 1e-4f);
    EXPECT_NEAR(mSky->GetSunDirection()->z, std::cos(Rad(30)), 1e-4f);
    // Releasing keeps the chosen name, so dusk's rotation of 20 and longitude of 60 come back.
    mSky->ReleaseSunPositionOverride();
    mSky->Update();
    EXPECT_FLOAT_EQ(EventSkyRotation, 20.0f);
    EXPECT_NEAR(mSky->GetSunDirection()->z, std::cos(Rad(60)), 1e-4f);
}

TEST_F(SunSky, FogOfTheSkyForTheFogPass) {
    mSky->Update();
    FogInfo fog;
    EXPECT_TRUE(FogQuery::CalculateFogInfo(fog, nullptr, 0));
    // Red is in the lowest byte, then green, then blue. Green is 0.5 * 255 = 127.5, cut to 127 or
    // 0x7F. The top byte is 0x80 although the collection's w is 1.
    EXPECT_EQ(fog.DistFogColour, 0x80007FFFu) << "(1.0, 0.5, 0.0)";
    EXPECT_FLOAT_EQ(fog.DistFogPower, 0.25f);
    EXPECT_FLOAT_EQ(fog.DistFogStart, 100.0f);
    EXPECT_FLOAT_EQ(fog.DistFogEnd, 800.0f);
    EXPECT_FLOAT_EQ(fog.DistFogExponent, 2.0f);
    EXPECT_FLOAT_EQ(fog.FogFalloff, 0.5f);
    EXPECT_FLOAT_EQ(fog.FogFalloffX, 0.25f);
    EXPECT_FLOAT_EQ(fog.FogFalloffY, 0.125f);
    // The collection has no field for these two, so the base values are expected.
    EXPECT_FLOAT_EQ(fog.SkyFogFalloff, BaseSkyFogFalloff);
    EXPECT_FLOAT_EQ(fog.SkyFogOffset, BaseSkyFogOffset);
}

} // namespace
