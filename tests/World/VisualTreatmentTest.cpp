// The screen treatment's values over scripted timelines of heat, pursuit,
// nitrous, the pursuit breaker, camera flashes and the crash fade, against
// values worked out here from the collections' curves.
#include <gtest/gtest.h>

#include <cmath>

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Generated/AttribSys/visuallook.hpp"
#include "Generated/AttribSys/visuallookeffect.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "World/VisualTreatment.hpp"

namespace {

// Curve values (second components) of each collection, and its numbers.
struct Effect {
    // Spelled exactly as the collection is named in the vault text, because E() finds a row by it.
    const char *Name;
    float Y[4];
    // Magnitude scales the whole curve and Length is in seconds. A RadialBlurScale of 0 means the
    // collection gets no radialblur_scale field at all.
    float Magnitude, Length, HeatTrigger, RadialBlurScale;
};
// These rows feed both the vault text and the expected values, so a changed number moves both
// sides together. Some tests still lean on particular sizes: the nitrous scale of 2.5 has to
// exceed the cap of 2, and the heat steps need a trigger of 1.
const Effect kEffects[] = {
    {"uves_pulse", {0.0f, 1.0f, 1.0f, 0.0f}, 0.5f, 1.0f, 1.0f, 0.0f},
    {"uves_radialblur", {0.0f, 0.5f, 1.0f, 1.0f}, 0.6f, 2.0f, 1.0f, 0.0f},
    {"uves_transition", {0.0f, 0.3f, 0.7f, 1.0f}, 1.0f, 3.0f, 1.0f, 0.0f},
    {"camera_flash", {1.0f, 0.6f, 0.2f, 0.0f}, 1.0f, 0.25f, 0.0f, 0.0f},
    {"pursuitbreaker", {0.0f, 0.2f, 0.8f, 1.0f}, 1.0f, 0.5f, 0.0f, 0.8f},
    {"nos_radialblur", {0.0f, 0.1f, 0.9f, 1.0f}, 1.0f, 0.75f, 0.0f, 2.5f},
};
// A name that matches no row yields the first one, uves_pulse, so a lookup never fails visibly.
const Effect &E(const char *name) {
    for (const Effect &e : kEffects)
        if (std::string(e.Name) == name)
            return e;
    return kEffects[0];
}

// Writes the table out as vault source text. The breaker_length argument replaces the
// pursuitbreaker length in the vault only; E("pursuitbreaker") goes on reporting the table's 0.5.
std::string VaultText(bool with_flash, float breaker_length) {
    std::string v = "vault looks\ntype float 4\ntype UMath::Matrix4 64";
    // Sixteen floats of 4 bytes make up the 64 bytes declared for the matrix.
    for (int i = 0; i < 16; ++i)
        v += " f32";
    // The laid-out fields are packed back to back, the matrix at 0 and the four floats at 64, 68,
    // 72 and 76, which fills the 80 bytes. The field radialblur_scale has no offset, so it lies
    // outside the fixed layout and a collection may leave it out.
    v += "\nclass visuallookeffect layout 80\nfield graph UMath::Matrix4 layout 0\n"
         "field magnitude float layout 64\nfield length float layout 68\n"
         "field heattrigger float layout 72\nfield _testvalue float layout 76\n"
         "field radialblur_scale float\n";
    for (const Effect &e : kEffects) {
        if (!with_flash && std::string(e.Name) == "camera_flash")
            continue;
        v += "collection visuallookeffect " + std::string(e.Name) + "\ngraph";
        // Each matrix row is one control point: position, value, 0, 0. Positions 0, 1/3, 2/3 and 1
        // are evenly spaced, which makes the curve's position equal to its parameter, so elapsed
        // time over length can be used directly as t.
        for (int i = 0; i < 4; ++i)
            v += " " + std::to_string(i / 3.0f) + " " + std::to_string(e.Y[i]) + " 0 0";
        const float length = std::string(e.Name) == "pursuitbreaker" ? breaker_length : e.Length;
        v += "\nmagnitude " + std::to_string(e.Magnitude) + "\nlength " + std::to_string(length) +
             "\nheattrigger " + std::to_string(e.HeatTrigger) + "\n";
        if (e.RadialBlurScale != 0.0f)
            v += "radialblur_scale " + std::to_string(e.RadialBlurScale) + "\n";
    }
    return v;
}

// Cubic Bezier in Bernstein form, kept apart from the tested spline code. With y = {0, 0.5, 1, 1}
// and t = 0.5 it gives 0.1875 + 0.375 + 0.125 = 0.6875.
float Bezier(const float (&y)[4], float t) {
    const float s = 1.0f - t;
    return s * s * s * y[0] + 3.0f * t * s * s * y[1] + 3.0f * t * t * s * y[2] + t * t * t * y[3];
}

// The effect's value elapsed seconds after it started.
float Timed(const Effect &e, float elapsed) {
    if (elapsed <= 0.0f)
        return e.Magnitude * e.Y[0];
    // Together with the test above, this keeps a zero length away from the division below.
    // Example: uves_transition at 1.5 of its 3 seconds gives t = 0.5 and a value of 0.5.
    if (elapsed >= e.Length)
        return e.Magnitude * e.Y[3];
    return e.Magnitude * Bezier(e.Y, elapsed / e.Length);
}

// Sets both clocks by hand, at 4000 ticks per second, so 100 seconds become 400000 ticks. World
// time is held twice, as ticks and as float seconds, and the two must be set together.
void Clocks(float world, float wall) {
    WorldTimer.PackedTime = static_cast<int32_t>(world * 4000.0f);
    WorldTimeSeconds = world;
    RealTimer.PackedTime = static_cast<int32_t>(wall * 4000.0f);
}

struct FakeNIS : INIS {
    CAnimScene *GetAnimScene() const override { return nullptr; }
};

// Saves the global clocks and game flow state around each test, since the tests overwrite them
// freely. The vault is not loaded in SetUp: each test calls Open() first, so that it can choose
// the vault's contents.
class Treatment : public ::testing::Test {
protected:
    void Open(bool with_flash = true, float breaker_length = 0.5f) {
        mVault = Load(VaultText(with_flash, breaker_length), mGC);
        ASSERT_TRUE(mVault.mOk);
        mT = new IVisualTreatment();
    }
    void SetUp() override {
        mWorld = WorldTimer;
        mWall = RealTimer;
        mWorldSeconds = WorldTimeSeconds;
        mState = TheGameFlowManager.CurrentGameFlowState;
        // The two clocks start far apart, so an effect timed on the wrong one misses its expected
        // value by hundreds of seconds. Neither start is 0, which lets 0 stand for "not started".
        Clocks(100.0f, 500.0f);
    }
    void TearDown() override {
        // The treatment goes before the vault it was built on, the reverse of Open(). Deleting a
        // null pointer does nothing, which covers an Open() that stopped at its assertion.
        delete mT;
        if (mVault.mVault)
            Unload(mVault);
        WorldTimer = mWorld;
        RealTimer = mWall;
        WorldTimeSeconds = mWorldSeconds;
        TheGameFlowManager.CurrentGameFlowState = mState;
    }
    IVisualTreatment *mT = nullptr;
    CountingGC mGC;
    LoadedVault mVault;
    Timer mWorld, mWall;
    float mWorldSeconds = 0.0f;
    GameFlowState mState{};
};

TEST(VisualTreatmentKeys, KeysOfTheClassesCollectionsAndTheBlurScale) {
    EXPECT_EQ(kVisualLookEffectClassKey, 0x6AB2D241u);
    EXPECT_EQ(Attrib::Gen::visuallookeffect::ClassKey(), 0x6AB2D241u);
    EXPECT_EQ(kVisualLookClassKey, 0x339F7D3Du);
    EXPECT_EQ(Attrib::Gen::visuallook::ClassKey(), 0x339F7D3Du);
    EXPECT_EQ(kMipMapBiasClassKey, 0x63519000u);
    EXPECT_EQ(kRadialBlurScaleKey, 0xD0B003F4u);
    EXPECT_EQ(kUvesPulseKey, 0x334F1E4Du);
    EXPECT_EQ(kUvesRadialBlurKey, 0xBFA7B6ACu);
    EXPECT_EQ(kUvesTransitionKey, 0x15746132u);
    EXPECT_EQ(kCameraFlashKey, 0x30656612u);
    EXPECT_EQ(kPursuitBreakerKey, 0x90D06C71u);
    EXPECT_EQ(kNosRadialBlurKey, 0x6B40EB80u);
}

TEST(VisualTreatmentSpline, TheCubicOfTheRowsSecondComponents) {
    const float y[4] = {0.25f, -1.0f, 2.0f, 0.5f};
    bMatrix4 m;
    // The other components hold unrelated numbers, so reading any column but the second shows up.
    // At t = 0.5 the expected value is 0.03125 - 0.375 + 0.75 + 0.0625 = 0.46875.
    m.v0 = bVector4(9.0f, y[0], 7.0f, 1.0f);
    m.v1 = bVector4(-3.0f, y[1], 2.0f, 1.0f);
    m.v2 = bVector4(4.0f, y[2], -5.0f, 1.0f);
    m.v3 = bVector4(0.0f, y[3], 1.0f, 1.0f);
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f})
        EXPECT_NEAR(GetValueFromSpline(t, &m), Bezier(y, t), 1e-4f) << t;
}

TEST_F(Treatment, ConstructionDefaults) {
    Open();
    EXPECT_EQ(mT->GetState(), HEAT_LOOK);
    EXPECT_EQ(mT->GetPulseBrightness(), 1.0f);
    // The value -1 means no heat level has been seen yet; IsBeingPursued uses it the same way
    // beside 0 and 1.
    EXPECT_EQ(mT->CurrentTarget, -1.0f);
    EXPECT_EQ(mT->DesaturationTarget, -1.0f);
    EXPECT_EQ(mT->IsBeingPursued, -1);
    EXPECT_EQ(mT->Gradient_radiusX, 0.1f);
    EXPECT_EQ(mT->Gradient_radiusY, 0.1f);
    for (VisualLookEffect *e : {mT->UvesPulse, mT->UvesRadialBlur, mT->UvesTransition, mT->CameraFlash}) {
        EXPECT_FALSE(e->IsActive());
        EXPECT_TRUE(e->UseWorldTime);
        EXPECT_TRUE(e->StopIfHeatFalls);
        EXPECT_FALSE(e->StopAfterLength);
    }
}

// Whole heat levels trigger; the first level seen never does; the effects
// follow their curves and stop once the heat falls below their trigger.
TEST_F(Treatment, HeatRisingAndFalling) {
    Open();
    struct Step {
        float World, Wall, Heat;
        bool Triggers;
    };
    // World and wall time advance at different rates here. Heat 2.9, 2.5 and 2.2 all stay on whole
    // level 2, so they must neither restart the effects nor stop them.
    const Step steps[] = {
        {100.0f, 500.0f, 1.9f, false}, // first level seen
        {101.0f, 501.0f, 2.1f, true},  // 1 -> 2
        {101.5f, 501.25f, 2.9f, false}, {102.0f, 501.5f, 2.5f, false},
        {103.0f, 502.0f, 2.2f, false},  {104.5f, 502.5f, 2.2f, false},
    };
    float world_start = 0.0f, wall_start = 0.0f;
    for (const Step &s : steps) {
        Clocks(s.World, s.Wall);
        mT->UpdateHeat(nullptr, s.Heat, false);
        if (s.Triggers)
            world_start = s.World, wall_start = s.Wall;
        SCOPED_TRACE(s.World);
        EXPECT_EQ(mT->CurrentTarget, std::trunc(s.Heat));
        // Nothing has triggered yet. UpdateHeat has already replaced the brightness of 1 set at
        // construction with 0.
        if (world_start == 0.0f) {
            EXPECT_EQ(mT->UvesValue, 0.0f);
            EXPECT_EQ(mT->GetRadialBlur(), 0.0f);
            EXPECT_EQ(mT->GetPulseBrightness(), 0.0f);
            continue;
        }
        // Transition and radial blur run on world time, the pulse on wall time. In the last step
        // 3.5 world seconds have passed, beyond the length of 3, while the pulse is at 1.5 wall
        // seconds, beyond its length of 1.
        EXPECT_NEAR(mT->UvesValue, Timed(E("uves_transition"), s.World - world_start), 1e-4f);
        EXPECT_NEAR(mT->GetRadialBlur(), Timed(E("uves_radialblur"), s.World - world_start), 1e-4f);
        EXPECT_NEAR(mT->GetPulseBrightness(), Timed(E("uves_pulse"), s.Wall - wall_start), 1e-4f);
        EXPECT_NEAR(mT->UvesTransition->StartTime, world_start, 1e-4f);
    }
    // Past its length an effect without stop-after-length holds its end value.
    EXPECT_NEAR(mT->UvesValue, E("uves_transition").Magnitude * E("uves_transition").Y[3], 1e-6f);
    // Heat 0.5 is below the trigger 1: the value of this frame is still given.
    Clocks(105.0f, 502.75f);
    mT->UpdateHeat(nullptr, 0.5f, false);
    EXPECT_NEAR(mT->UvesValue, Timed(E("uves_transition"), 4.0f), 1e-4f);
    EXPECT_FALSE(mT->UvesTransition->IsActive());
    // A second update is needed to see the zeros, because the effect stops only after its value
    // for the frame has been worked out.
    Clocks(105.5f, 503.0f);
    mT->UpdateHeat(nullptr, 0.5f, false);
    EXPECT_EQ(mT->UvesValue, 0.0f);
    EXPECT_EQ(mT->GetRadialBlur(), 0.0f);
}

TEST_F(Treatment, TheFirstUpdateAfterAResetNeverTriggers) {
    Open();
    mT->UpdateHeat(nullptr, 1.0f, false);
    mT->Reset();
    // Heat going from 1 to 5 with a pursuit starting would trigger on both counts, had Reset() not
    // forgotten the earlier levels.
    mT->UpdateHeat(nullptr, 5.0f, true);
    EXPECT_FALSE(mT->UvesTransition->IsActive());
    EXPECT_EQ(mT->CurrentTarget, 5.0f);
    EXPECT_EQ(mT->IsBeingPursued, 1);
}

TEST_F(Treatment, PursuitStartingTriggersAndPursuitKnownFromTheStartDoesNot) {
    Open();
    mT->UpdateHeat(nullptr, 1.0f, true); // -1 -> 1
    EXPECT_FALSE(mT->UvesTransition->IsActive());
    mT->Reset();
    mT->UpdateHeat(nullptr, 1.0f, false);
    // Moving the clocks on separates the trigger's start time, 501, from the time of construction,
    // 500.
    Clocks(101.0f, 501.0f);
    mT->UpdateHeat(nullptr, 1.0f, true); // 0 -> 1
    EXPECT_TRUE(mT->UvesTransition->IsActive());
    EXPECT_TRUE(mT->UvesPulse->IsActive());
    EXPECT_FALSE(mT->UvesPulse->UseWorldTime);
    EXPECT_NEAR(mT->UvesPulse->StartTime, 501.0f, 1e-4f);
}

// Held nitrous is full at once; released, it falls along the reversed curve
// and is exactly 0 once the length has passed.
TEST_F(Treatment, NitrousHeldAndReleased) {
    Open();
    const Effect &n = E("nos_radialblur");
    for (float t : {100.0f, 100.1f, 100.2f}) {
        Clocks(t, 500.0f);
        mT->SetNosEngaged(true);
        mT->UpdateHeat(nullptr, 0.0f, false);
        // The scale of 2.5 is capped at 2, so the blur sits at the cap from the first held frame.
        EXPECT_EQ(mT->GetNosRadialBlur(), std::min(n.RadialBlurScale, 2.0f));
        EXPECT_EQ(mT->GetRadialBlur(), 2.0f);
    }
    const float released = 101.0f;
    Clocks(released, 500.0f);
    mT->SetNosEngaged(false);
    for (float dt : {0.0f, 0.2f, 0.5f, 0.74f, 0.76f, 1.0f}) {
        Clocks(released + dt, 500.0f);
        // Repeating the release on every frame must not restart the fall, which is still measured
        // from the first call.
        mT->SetNosEngaged(false);
        mT->UpdateHeat(nullptr, 0.0f, false);
        const float el = (released + dt) - released;
        // Example: 0.5 seconds after release t is 1/3, the curve gives about 0.2815, and times 2.5
        // the blur is about 0.704.
        const float current = el > n.Length ? 0.0f : Bezier(n.Y, 1.0f - el / n.Length);
        const float expected = current > 0.0f ? std::clamp(current * n.RadialBlurScale, 0.0f, 2.0f) : 0.0f;
        EXPECT_NEAR(mT->GetNosRadialBlur(), expected, 1e-4f) << dt;
    }
    EXPECT_EQ(mT->GetNosRadialBlur(), 0.0f);
    // A start time of 0 marks a blend that has finished.
    EXPECT_EQ(mT->NosRadialBlur->StartWorldTime, 0.0f);
}

TEST_F(Treatment, PursuitBreakerBlendsInAndOut) {
    Open();
    const Effect &b = E("pursuitbreaker");
    mT->SetPursuitBreakerTarget(1.0f);
    for (float dt : {0.0f, 0.1f, 0.25f, 0.4f, 0.6f}) {
        Clocks(100.0f + dt, 500.0f);
        mT->UpdateHeat(nullptr, 0.0f, false);
        // Halfway, at 0.25 seconds, the blend is 0.5 and the blur 0.5 * 0.8 = 0.4. Heat 0 keeps
        // the heat effects out, so the radial blur comes from the breaker alone.
        const float blend = dt > b.Length ? 1.0f : Bezier(b.Y, dt / b.Length);
        EXPECT_NEAR(mT->GetPursuitBreakerBlend(), blend, 1e-4f) << dt;
        const float p = blend > 0.0f ? std::clamp(blend * b.RadialBlurScale, 0.0f, 1.0f) : 0.0f;
        EXPECT_NEAR(mT->GetRadialBlur(), p, 1e-4f) << dt;
    }
    // Ten seconds on, the blend in is long complete, so the way back starts from 1. After 0.1
    // seconds t is 0.8 and the blend about 0.838.
    Clocks(110.0f, 500.0f);
    mT->SetPursuitBreakerTarget(0.0f);
    Clocks(110.1f, 500.0f);
    mT->UpdateHeat(nullptr, 0.0f, false);
    EXPECT_NEAR(mT->GetPursuitBreakerBlend(), Bezier(b.Y, 1.0f - 0.1f / b.Length), 1e-4f);
}

// A blend of no length reaches its target at once instead of dividing by 0.
TEST_F(Treatment, ABlendOfNoLengthReachesItsTargetAtOnce) {
    Open(true, 0.0f);
    mT->SetPursuitBreakerTarget(1.0f);
    // No time has passed since the target was set, so elapsed over length would be 0 / 0; hence
    // the NaN check below.
    mT->UpdateHeat(nullptr, 0.0f, false);
    EXPECT_EQ(mT->GetPursuitBreakerBlend(), 1.0f);
    EXPECT_EQ(mT->PursuitBreaker->StartWorldTime, 0.0f);
    EXPECT_FALSE(std::isnan(mT->GetRadialBlur()));
}

TEST_F(Treatment, CameraFlashOverItsLengthOrTheOneGiven) {
    Open();
    const Effect &f = E("camera_flash");
    // A length of 0 asks for the collection's own, 0.25 seconds.
    mT->TriggerPulse(0.0f);
    EXPECT_EQ(mT->CameraFlash->PulseLength, f.Length);
    EXPECT_FALSE(mT->CameraFlash->UseWorldTime);
    EXPECT_TRUE(mT->CameraFlash->StopAfterLength);
    for (float dt : {0.0f, 0.1f, 0.2f}) {
        // World time stands still while the flash runs, which shows that it follows wall time.
        Clocks(100.0f, 500.0f + dt);
        mT->UpdateHeat(nullptr, 0.0f, false);
        EXPECT_NEAR(mT->GetPulseBrightness(), Timed(f, dt), 1e-4f) << dt;
    }
    Clocks(100.0f, 500.3f);
    mT->UpdateHeat(nullptr, 0.0f, false);
    EXPECT_FALSE(mT->CameraFlash->IsActive());
    Clocks(100.0f, 600.0f);
    mT->TriggerPulse(0.2f); // the camera director's drive action
    EXPECT_EQ(mT->CameraFlash->PulseLength, 0.2f);
    EXPECT_NEAR(mT->CameraFlash->StartTime, 600.0f, 1e-4f);
}

TEST_F(Treatment, AMissingCollectionNeverStarts) {
    Open(false);
    mT->TriggerPulse(0.0f);
    EXPECT_FALSE(mT->CameraFlash->IsActive());
    EXPECT_EQ(mT->CameraFlash->PulseLength, 0.0f);
    // With a length given, the flash starts even without its collection; with 0 there was no
    // length to fall back on.
    mT->TriggerPulse(0.5f);
    EXPECT_TRUE(mT->CameraFlash->IsActive());
}

TEST_F(Treatment, ACinematicHoldsTheBreakerAndTheHeatEffects) {
    Open();
    // Sets a known level and no pursuit first, so that the rise to heat 4 with a pursuit below is
    // a real change and not a first sighting.
    mT->UpdateHeat(nullptr, 1.0f, false);
    {
        // The object is never passed to the treatment; its being alive is what stands for a
        // running cinematic, and the braces end it before teardown.
        FakeNIS nis;
        mT->Update(nullptr);
        Clocks(101.0f, 501.0f);
        mT->UpdateHeat(nullptr, 4.0f, true);
        mT->Update(nullptr);
        EXPECT_EQ(mT->GetPursuitBreakerBlend(), 0.0f);
        EXPECT_FALSE(mT->UvesTransition->IsActive());
        EXPECT_EQ(mT->CurrentTarget, 0.0f); // no perpetrator: heat 0
    }
}

TEST_F(Treatment, CrashFadeAfterTheDelayAndOnlyWhileRacing) {
    Open();
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    Clocks(100.0f, 10.0f);
    mT->UVESOverCliffOnOff(true);
    EXPECT_TRUE(mT->IsUVESOverCliffEnabled());
    EXPECT_TRUE(mT->mLightStreaksEnabled);
    // The fade starts from the last frame inside the delay.
    const struct {
        // Opacity rises over 0.5 seconds counted from 12.2: at 12.3 it is 0.1 / 0.5 = 0.2, at
        // 12.45 it is 0.5, and by 13.0 it is held at 1. Desaturation is full from the first frame,
        // before any fade shows.
        float Wall, Opacity;
    } frames[] = {{10.0f, 0.0f}, {11.0f, 0.0f}, {12.2f, 0.0f}, {12.3f, 0.2f}, {12.45f, 0.5f}, {13.0f, 1.0f}};
    for (const auto &f : frames) {
        Clocks(100.0f, f.Wall);
        mT->Update(nullptr);
        EXPECT_NEAR(mT->vFadeColour.w, f.Opacity, 1e-4f) << f.Wall;
        EXPECT_EQ(mT->vFadeColour.x, 0.0f);
        EXPECT_EQ(mT->Desaturation, 1.0f);
    }
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    // Leaving the racing state takes effect on the next Update(), which clears the fade and
    // switches the effect off.
    mT->Update(nullptr);
    EXPECT_EQ(mT->vFadeColourOverCliff.w, 0.0f);
    EXPECT_FALSE(mT->IsUVESOverCliffEnabled());
}

TEST_F(Treatment, OtherLooksClearTheirValues) {
    Open();
    mT->SetPursuitBreakerTarget(1.0f);
    // One second is past the breaker's length of 0.5, so its blend stands at 1 before the look
    // changes. COPCAM_LOOK then keeps that blend while clearing blur and brightness; FE_LOOK
    // clears the blend too.
    Clocks(101.0f, 500.0f);
    mT->UpdateHeat(nullptr, 0.0f, false);
    mT->SetState(COPCAM_LOOK);
    mT->UpdateVisualLook();
    EXPECT_EQ(mT->GetRadialBlur(), 0.0f);
    EXPECT_EQ(mT->GetPulseBrightness(), 0.0f);
    EXPECT_EQ(mT->GetPursuitBreakerBlend(), 1.0f);
    mT->SetState(FE_LOOK);
    mT->UpdateVisualLook();
    EXPECT_EQ(mT->GetPursuitBreakerBlend(), 0.0f);
    mT->Reset();
    EXPECT_EQ(mT->GetState(), HEAT_LOOK);
    EXPECT_EQ(mT->GetPulseBrightness(), 1.0f);
}

TEST_F(Treatment, GradientRoundTrip) {
    Open();
    // Eleven different values make any two swapped parameters show up, and whole numbers this
    // small are exact in a float.
    mT->SetGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    float v[11];
    mT->GetGradient(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(v[i], static_cast<float>(i + 1));
}

} // namespace
