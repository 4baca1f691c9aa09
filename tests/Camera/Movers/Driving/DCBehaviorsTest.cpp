// The driving camera's behaviours: nitrous, braking, gear changes, drift
// races, cars close ahead, bends and impacts, each on records of a vault
// written here; and the ranges they divide by, empty or reversed.

#include "Camera/Camera.hpp"
#include "Camera/CameraAI.hpp"
#include "Camera/Movers/Driving/DCBehaviors.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Generated/AttribSys/camera.hpp"
#include "Interfaces/Simables/IBody.hpp"
#include "Support/RoadSupport.hpp"
#include "World/WorldConnFrame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Metres per second in one mile per hour. The records give their speeds in mph and the anchors in
// m/s, so a test speed is written as mph times this: the nitrous threshold of 30 is 13.4 m/s,
// which 40 * kMph (17.9 m/s) passes and 20 * kMph (8.9 m/s) does not.
constexpr float kMph = 0.44703f;
constexpr float kPi = 3.14159265f;

// Records of each behaviour's class: "on" with the values below, "off" with
// Enable clear. The classes read through the "default" collection get theirs
// from the test (see Tuning).
const char *kTypes = R"(
type float 4 f32
type bool 1 u8
type Curve 44 curve
type Attrib::RefSpec 12
class camera
field Nos Attrib::RefSpec
field Braking Attrib::RefSpec
field GearChange Attrib::RefSpec
field Impact Attrib::RefSpec
field LookAhead bool
field IsDrift bool
class cameranos
field TimeOut float
field TimeIn float
field SpeedThreshold float
field PullBack float
field FovWidening float
field Enable bool
class camerabraking
field SpeedThreshold float
field LookDown float
field EyeUp float
field Enable bool
field AccelThreshold float
class cameragearchange
field PositionMove Curve
field SpeedAttenuation float
field Enable bool
class cameradriftrace
field SpeedToStartBlending float array
field SpeedToFullBlending float array
field NavTimeAhead float array
field MaxDistanceAhead float array
field CameraBlend float array
field BlendComponent float array
field HeightOffset float
field Enable bool
class cameradodge
field Enable bool
field CarsVelDiffMin float
field CarsVelDiffMax float
field CarsGapMin float
field CarsGapMax float
field CarsGapFullEffect float
class cameracorner
field NavDistTable float array
field NavDistSpeedMin float
field NavDistSpeedMax float
field SpeedMin float
field SpeedMax float
field InputAngleMin float
field InputAngleMax float
field AngleMax float
field AngleDeltaMax float
field AngleP float
class cameraimpact
field PositionMove Curve
field HeightMove Curve
field SpeedThreshold float
field AccelThreshold float
field Enable bool
collection cameranos on
TimeOut 0.5
TimeIn 1
SpeedThreshold 30
PullBack 2
FovWidening 10
Enable 1
collection cameranos off parent on
Enable 0
collection cameranos instant parent on
TimeIn 0
TimeOut 0
collection camerabraking on
SpeedThreshold 20
LookDown 0.3
EyeUp 0.2
Enable 1
AccelThreshold 10
collection camerabraking off parent on
Enable 0
# -t over 0 .. 1 s (a straight line)
collection cameragearchange on
PositionMove 0 1 -1 0 2 0 1 1 0 natural
Enable 1
collection cameragearchange attenuated parent on
SpeedAttenuation 100
collection cameragearchange off parent on
Enable 0
# -t over 0 .. 0.5 s along the car, -2t over 0 .. 0.25 s in height
collection cameraimpact on
PositionMove 0 0.5 -0.5 0 2 0 1 1 0 natural
HeightMove 0 0.25 -0.5 0 2 0 1 1 0 natural
SpeedThreshold 10
AccelThreshold 0.3
Enable 1
collection cameraimpact off parent on
Enable 0
collection camera chase
Nos cameranos on
Braking camerabraking on
GearChange cameragearchange on
Impact cameraimpact on
LookAhead 1
collection camera attenuated parent chase
GearChange cameragearchange attenuated
collection camera drifter parent chase
IsDrift 1
collection camera off
Nos cameranos off
Braking camerabraking off
GearChange cameragearchange off
Impact cameraimpact off
collection camera instant parent chase
Nos cameranos instant
collection camera bare
collection camera wrongclass
Nos camerabraking on
)";

// The "default" records of the classes read through it, value text by
// attribute name.
using Record = std::map<std::string, std::string>;
// Values are kept as text so that a test can change one by its attribute name before the vault is
// built. A change made after Use() has no effect on the vault already loaded.
struct Tuning {
    // Each list holds two equal values, so the expected numbers are the same whichever of the two
    // is read. The blend runs from 10 to 50 mph: 60 mph swings fully and 5 mph not at all.
    Record drift{{"SpeedToStartBlending", "10 10"},
                 {"SpeedToFullBlending", "50 50"},
                 {"NavTimeAhead", "1 1"},
                 {"MaxDistanceAhead", "40 40"},
                 {"CameraBlend", "1 1"},
                 {"BlendComponent", "0 0"},
                 {"HeightOffset", "0.5"},
                 {"Enable", "1"}};
    // With a full-effect gap of 6 m the gap factor is 36 / d^2, held at 1: a body 12 m away gives
    // 0.25, and one 5 m away gives 1 rather than 1.44.
    Record dodge{{"Enable", "1"},     {"CarsVelDiffMin", "0"}, {"CarsVelDiffMax", "20"},
                 {"CarsGapMin", "3"}, {"CarsGapMax", "25"},    {"CarsGapFullEffect", "6"}};
    // The four distances are equal, so the point ahead is 20 m away at every speed until a test
    // writes a table that differs. SpeedMax is 20 mph (8.9 m/s), well under the 30 m/s the
    // look-ahead tests drive at.
    Record corner{{"NavDistTable", "20 20 20 20"},
                  {"NavDistSpeedMin", "0"},
                  {"NavDistSpeedMax", "60"},
                  {"SpeedMin", "0"},
                  {"SpeedMax", "20"},
                  {"InputAngleMin", "0"},
                  {"InputAngleMax", "45"},
                  {"AngleMax", "10"},
                  {"AngleDeltaMax", "90"},
                  {"AngleP", "1"}};
};

// Joins the fixed types and collections with one "default" collection for each of the three tuned
// classes. The types come first because the collections appended after them name those classes and
// fields.
std::string VaultText(const Tuning &t) {
    std::string text = std::string("vault dcbehaviors\n") + kTypes;
    // Only the first element spells out its pair type; the braced ones after it take theirs from
    // it, so at least one has to stay spelled out for the list to compile. The pairs hold pointers
    // into t, which outlives the loop.
    for (const auto &[cls, record] : {std::pair<const char *, const Record *>{"cameradriftrace", &t.drift},
                                      {"cameradodge", &t.dodge},
                                      {"cameracorner", &t.corner}}) {
        text += std::string("collection ") + cls + " default\n";
        // A Record is a std::map, so the values are written in alphabetical order of their names,
        // not in the order of the class's fields.
        for (const auto &[name, value] : *record)
            text += name + " " + value + "\n";
    }
    return text;
}

// One frame's targets in camera space, as the mover hands them over.
struct Targets {
    // A full turn is 65536 units, so 10000 is about 55 degrees. The nitrous test converts its
    // widening in degrees to the same units.
    unsigned short fov = 10000;
    bVector3 up{0, 0, 1};
    // x runs forward along the car, y to its left and z up, so the eye starts 5 m behind the car.
    // With y at 0 in all the targets, a y that is not 0 afterwards comes from a behaviour.
    bVector3 eye{-5, 0, 1.5f};
    bVector3 look{0, 0, 0.5f};
    float damper = 0.0f;
};

// Guards the tests against a NaN or infinity from a division by an empty range. The field of view
// is left out because an integer can hold neither.
bool Finite(const Targets &t) {
    for (float f :
         {t.up.x, t.up.y, t.up.z, t.eye.x, t.eye.y, t.eye.z, t.look.x, t.look.y, t.look.z, t.damper})
        if (!std::isfinite(f))
            return false;
    return true;
}

// A car at (x, y) facing along the heading (radians from render x), moving
// forward at `speed` m/s.
CameraAnchor Car(float x, float y, float speed, float heading = 0.0f) {
    CameraAnchor a;
    // The first row is the forward direction and the second is the same turned 90 degrees to the
    // left. At a heading of 30 degrees they are (0.87, 0.5) and (-0.5, 0.87).
    const float c = std::cos(heading), s = std::sin(heading);
    a.mGeomPos = bVector3(x, y, 0);
    a.mGeomRot.v0 = bVector4(c, s, 0, 0);
    a.mGeomRot.v1 = bVector4(-s, c, 0, 0);
    a.mVelocity = bVector3(c * speed, s * speed, 0);
    // The magnitude is stored beside the vector and not derived from it, so both have to be set
    // together. Tests that fill a plain CameraAnchor set this one alone.
    a.mVelMag = speed;
    return a;
}

// Holds what the behaviours need around them. A test calls Use() first, then a road if its
// behaviour follows one, and then Step() once for each frame.
class Behaviours : public ::testing::Test {
protected:
    // Takes things down in the reverse of their set-up: the behaviours' attributes are released
    // while the vault behind them is still loaded, then the roads go, then the vault. The range
    // test repeats this order by hand between its cases.
    void TearDown() override {
        DCBehaviorReleaseAttributes();
        mRoads.reset();
        if (mLoaded)
            Unload(mVault);
    }
    // Loads into the one mVault, so a test that wants a second vault has to unload the first and
    // clear mLoaded itself. The flag is set before the result is checked, so TearDown also unloads
    // after a load that did not succeed.
    void Use(const Tuning &t = Tuning()) {
        mVault = Load(VaultText(t), mGC);
        mLoaded = true;
        ASSERT_TRUE(mVault.mOk);
    }
    // A straight road along render x (simulation z) from -300 m to 300 m.
    void StraightRoad() {
        mRoads = std::make_unique<RoadWorld>("rprofile 1  1 4 2  1 4 2\nrnode 0 0 -300 0\nrnode 0 0 300 0\n"
                                             "rroad\nrsegment 0 1 road 0\n");
        ASSERT_EQ(mRoads->mError, "");
        ASSERT_TRUE(mRoads->Start());
    }
    // The oval's first straight runs along render x from -50 to 50 at y = 0
    // and then bends left (toward render +y).
    void Oval() {
        mRoads = std::make_unique<RoadWorld>(OvalRoads());
        ASSERT_EQ(mRoads->mError, "");
        ASSERT_TRUE(mRoads->Start());
    }
    // Runs one frame of a behaviour with the camera record of the given name, looked up anew on
    // each call, so a case can switch records between frames. The behaviour changes t in place: a
    // caller that wants one frame's effect passes fresh Targets, or the offsets add up. The accel
    // argument is apart from the anchor's own mAccel; the braking test drives the first and the
    // impact tests the second.
    static void Step(DCBehavior &b, const char *camera, const CameraAnchor &a, Targets &t, float dt,
                     bool outside = true, bool lookback = false, bVector3 accel = bVector3(0, 0, 0)) {
        const Attrib::Gen::camera record(Attrib::StringToKey(camera));
        b.Update(dt, outside, lookback, &record, &a, &accel, &t.fov, &t.up, &t.eye, &t.look, &t.damper);
    }

    // Passed to Load() for the vault and declared ahead of it, so that it is destroyed after it.
    CountingGC mGC;
    LoadedVault mVault;
    bool mLoaded = false;
    std::unique_ptr<RoadWorld> mRoads;
};

// Nitrous ---------------------------------------------------------------------

// Phases of the nitrous switch and car speed; the pull-back and widening of
// the last frame's targets as fractions of the record's PullBack and
// FovWidening.
struct NosPhase {
    // A phase repeats one input for a number of frames. The phases of a case run on the same
    // DCNos, so each starts from the timer that the one before left behind.
    bool engaged;
    float speed;
    int frames;
    const char *camera = nullptr; // the case's own when null
};
struct NosCase {
    const char *name;
    const char *camera;
    std::vector<NosPhase> phases;
    // Expected on the last frame of the last phase, from 0 (untouched) to 1 (all of PullBack and
    // FovWidening).
    float blend;
};

TEST_F(Behaviours, NitrousPullsBackAndWidensEasedInAndOut) {
    Use();
    // The first frame of an ease shows its starting value, so n frames have moved it by n - 1
    // steps. Easing in over 1 s, 11 frames make 10 * 0.05 = 0.5 s, or half; easing out over 0.5 s,
    // 6 frames make 0.25 s, again half, and 12 frames pass the end.
    const float fast = 40 * kMph, slow = 20 * kMph, dt = 0.05f;
    const NosCase cases[] = {
        {"engaged below its speed threshold", "chase", {{true, slow, 40}}, 0.0f},
        {"the first frame engaged", "chase", {{true, fast, 1}}, 0.0f},
        {"half the 1 s ease-in", "chase", {{true, fast, 11}}, 0.5f},
        {"held after the ease-in", "chase", {{true, fast, 30}}, 1.0f},
        {"released: the first frame of the 0.5 s ease-out",
         "chase",
         {{true, fast, 30}, {false, fast, 1}},
         1.0f},
        {"half the ease-out", "chase", {{true, fast, 30}, {false, fast, 6}}, 0.5f},
        {"eased out", "chase", {{true, fast, 30}, {false, fast, 12}}, 0.0f},
        {"slowing below the threshold eases out", "chase", {{true, fast, 30}, {true, slow, 6}}, 0.5f},
        {"a record with Enable off", "off", {{true, fast, 30}}, 0.0f},
        {"no record referenced", "bare", {{true, fast, 30}}, 0.0f},
        {"a reference to another class", "wrongclass", {{true, fast, 30}}, 0.0f},
        {"a record without easing times", "instant", {{true, fast, 1}}, 1.0f},
        {"a record without an ease-in taking over mid-ease",
         "chase",
         {{true, fast, 5}, {true, fast, 1, "instant"}},
         1.0f},
        {"a record without an ease-out taking over mid-ease",
         "chase",
         {{true, fast, 30}, {false, fast, 3}, {false, fast, 1, "instant"}},
         0.0f},
    };
    const float pullBack = 2.0f, widening = 10.0f;
    for (const NosCase &c : cases) {
        // A new object for each case, as its timer and engaged flag carry over from frame to
        // frame.
        DCNos nos;
        CameraAnchor a;
        Targets t;
        for (const NosPhase &p : c.phases)
            for (int i = 0; i < p.frames; ++i) {
                a.mIsNosEngaged = p.engaged;
                a.mVelMag = p.speed;
                // Starts from the untouched targets in every frame, so what is checked below is
                // the last frame's offset and not the sum of them all.
                t = Targets();
                Step(nos, p.camera ? p.camera : c.camera, a, t, dt);
            }
        EXPECT_NEAR(t.eye.x, Targets().eye.x - c.blend * pullBack, 1e-4f) << c.name;
        // Degrees to angle units. The cast covers the whole product and the division is then one
        // of integers: half the blend gives 327680 / 360 = 910 units, the full blend 1820. The
        // tolerance of one unit allows for a different rounding.
        const int widened = static_cast<int>(c.blend * widening * 65536.0f) / 360;
        EXPECT_NEAR(static_cast<int>(t.fov) - Targets().fov, widened, 1) << c.name;
        EXPECT_EQ(t.eye.y, 0.0f) << c.name;
        EXPECT_EQ(t.eye.z, Targets().eye.z) << c.name;
    }
}

TEST_F(Behaviours, NitrousResetStartsTheEaseAgain) {
    Use();
    DCNos nos;
    CameraAnchor a = Car(0, 0, 40 * kMph);
    a.mIsNosEngaged = true;
    Targets t;
    for (int i = 0; i < 30; ++i) {
        t = Targets();
        Step(nos, "chase", a, t, 0.05f);
    }
    ASSERT_NEAR(t.eye.x, Targets().eye.x - 2.0f, 1e-4f);
    // The switch stays engaged across the reset. Without it the next frame would go on holding the
    // full 2 m; with it the frame counts as the first of a new ease and moves nothing.
    nos.Reset();
    EXPECT_EQ(nos.mTimer, 0.0f);
    EXPECT_FALSE(nos.mWasEngaged);
    t = Targets();
    Step(nos, "chase", a, t, 0.05f);
    EXPECT_EQ(t.eye.x, Targets().eye.x) << "a fresh ease-in starts at nothing";
}

// Braking ---------------------------------------------------------------------

// One frame of braking input; `dip` is whether its targets are dipped.
struct BrakeFrame {
    bool brake;
    float speed;
    // Negative while slowing down. Against the record's AccelThreshold of 10, a value of -0.5
    // starts the dip and -0.05 does not.
    float decel; // the averaged shaped acceleration along the car
    bool lookback;
    float wall;
    float drift;
    // The dip is all or nothing, with no easing in between, so one flag for each frame is enough
    // to describe it.
    bool dip;
};
struct BrakeCase {
    const char *name;
    const char *camera;
    std::vector<BrakeFrame> frames;
};

// The dip is a state that lasts from frame to frame. Starting it takes braking, speed,
// deceleration, no look back, no wall contact and no slide at once; once it runs, a look back with
// no deceleration leaves it on. An ending condition shows one frame late: the frame that brings it
// is still dipped and the next is not.
TEST_F(Behaviours, BrakingRaisesTheEyeAndDipsTheLookWhileItLasts) {
    Use();
    // The record's threshold of 20 mph is 8.9 m/s; v is 13.4 m/s and slow is 4.5 m/s.
    const float v = 30 * kMph, slow = 10 * kMph;
    const BrakeCase cases[] = {
        {"braking hard", "chase", {{true, v, -0.5f, false, 0, 0, true}, {true, v, -0.5f, false, 0, 0, true}}},
        {"braking below the speed threshold", "chase", {{true, slow, -0.5f, false, 0, 0, false}}},
        {"braking without decelerating past the threshold", "chase", {{true, v, -0.05f, false, 0, 0, false}}},
        {"looking back does not start the dip", "chase", {{true, v, -0.5f, true, 0, 0, false}}},
        {"looking back keeps a running dip",
         "chase",
         {{true, v, -0.5f, false, 0, 0, true}, {true, v, 0.0f, true, 0, 0, true}}},
        {"releasing the brake: the dip's last frame, then none",
         "chase",
         {{true, v, -0.5f, false, 0, 0, true},
          {false, v, 0.0f, false, 0, 0, true},
          {false, v, 0.0f, false, 0, 0, false}}},
        {"almost stopped ends it",
         "chase",
         {{true, v, -0.5f, false, 0, 0, true},
          {true, 0.1f, 0.0f, false, 0, 0, true},
          {true, 0.1f, 0.0f, false, 0, 0, false}}},
        {"touching a wall ends it",
         "chase",
         {{true, v, -0.5f, false, 0, 0, true},
          {true, v, -0.5f, false, 0.5f, 0, true},
          {true, v, -0.5f, false, 0.5f, 0, false}}},
        {"sliding does not start it", "chase", {{true, v, -0.5f, false, 0, 0.3f, false}}},
        {"a record with Enable off", "off", {{true, v, -0.5f, false, 0, 0, false}}},
    };
    const float eyeUp = 0.2f, lookDown = 0.3f;
    for (const BrakeCase &c : cases) {
        DCBraking braking;
        CameraAnchor a;
        int n = 0;
        for (const BrakeFrame &f : c.frames) {
            a.mIsBrakeEngaged = f.brake;
            a.mVelMag = f.speed;
            a.mWorldCollision = f.wall;
            a.mDrift = f.drift;
            Targets t;
            // The deceleration goes in through Step's own accel argument, along the car's x. The
            // anchor's mAccel stays as constructed.
            Step(braking, c.camera, a, t, 1.0f / 60.0f, true, f.lookback, bVector3(f.decel, 0, 0));
            EXPECT_FLOAT_EQ(t.eye.z, Targets().eye.z + (f.dip ? eyeUp : 0.0f)) << c.name << " frame " << n;
            EXPECT_FLOAT_EQ(t.look.z, Targets().look.z - (f.dip ? lookDown : 0.0f))
                << c.name << " frame " << n;
            ++n;
        }
    }
}

// Gear changes ----------------------------------------------------------------

struct GearFrame {
    bool changing;
    bool brake;
    float speed;
    // Given relative to the untouched eye, so 0 stands both for the start of a move and for no
    // move at all.
    float move; // expected eye.x change
};
struct GearCase {
    const char *name;
    const char *camera;
    std::vector<GearFrame> frames;
};

// The frame that sees the change starts the curve at t = 0 and so moves nothing; the next three
// read -0.25, -0.5 and -0.75. At t = 1 s the curve is over and the eye is back at 0, not at the
// curve's last value of -1. After braking has cancelled a move, letting go of the brake does not
// resume it.
TEST_F(Behaviours, GearChangeMovesTheEyeOnItsCurve) {
    Use();
    // The curve reads -t over 0 .. 1 s; frames are 0.25 s apart.
    const float dt = 0.25f, v = 20.0f;
    // The share of the move left at speed v: 100 mph is 44.7 m/s, so 20 m/s leaves 1 - 20 / 44.7 =
    // 0.55, and the curve's -0.25 becomes about -0.14.
    const float atten = 1.0f - v / (100.0f * kMph);
    const GearCase cases[] = {
        {"a change above 10 m/s",
         "chase",
         {{true, false, v, 0},
          {false, false, v, -0.25f},
          {false, false, v, -0.5f},
          {false, false, v, -0.75f},
          {false, false, v, 0}}},
        {"a change below 10 m/s is ignored", "chase", {{true, false, 9.0f, 0}, {false, false, 9.0f, 0}}},
        {"braking cancels a running move",
         "chase",
         {{true, false, v, 0}, {false, false, v, -0.25f}, {false, true, v, 0}, {false, false, v, 0}}},
        {"attenuated with speed", "attenuated", {{true, false, v, 0}, {false, false, v, -0.25f * atten}}},
        {"a record with Enable off", "off", {{true, false, v, 0}, {false, false, v, 0}}},
    };
    for (const GearCase &c : cases) {
        DCGearChange gear;
        CameraAnchor a;
        int n = 0;
        for (const GearFrame &f : c.frames) {
            a.mIsGearChanging = f.changing;
            a.mIsBrakeEngaged = f.brake;
            a.mVelMag = f.speed;
            Targets t;
            Step(gear, c.camera, a, t, dt);
            EXPECT_NEAR(t.eye.x - Targets().eye.x, f.move, 1e-5f) << c.name << " frame " << n;
            ++n;
        }
    }
}

// Drift races -----------------------------------------------------------------

TEST_F(Behaviours, DriftRaceSwingsEyeAndLookTowardTheRoadAhead) {
    Use();
    StraightRoad();
    DCDrift drift;
    // Full blend (CameraBlend 1, no drift component) above 50 mph: the look
    // point goes the eye's distance toward the road ahead, the eye the same
    // distance the other way. The car points 30 degrees left of the road.
    const float heading = 30.0f * kPi / 180.0f;
    CameraAnchor a = Car(0, 0, 60 * kMph, heading);
    a.mIsDriftRace = true;
    Targets t;
    Step(drift, "chase", a, t, 1.0f / 60.0f);
    ASSERT_TRUE(Finite(t));
    // The distance is taken in the horizontal plane only: the eye starts at (-5, 0), so the look
    // point and the eye end on a circle of 5 m about the car, on opposite sides.
    const float dist = -Targets().eye.x;
    EXPECT_NEAR(std::hypot(t.look.x, t.look.y), dist, 1e-4f);
    EXPECT_NEAR(t.eye.x, -t.look.x, 1e-4f);
    EXPECT_NEAR(t.eye.y, -t.look.y, 1e-4f);
    // The road ahead lies 30 degrees to the car's right, give or take the
    // lane's offset seen from 40 m.
    EXPECT_NEAR(std::atan2(t.look.y, t.look.x), -heading, 0.1f);
    // The height offset is added apart from the swing, as the slow case below shows: it does not
    // swing but is still lifted by 0.5 m.
    EXPECT_FLOAT_EQ(t.eye.z, Targets().eye.z + 0.5f) << "the height offset of a non-drift record";

    // These cases run on the drift object already used above, each with one frame and fresh
    // targets.
    struct Case {
        const char *name;
        const char *camera;
        bool outside, race, canyon;
        float speed;
        // Read from the look point's y alone. It starts at 0, and the heading of 30 degrees keeps
        // the road ahead off the car's own axis, so a swing has to change it.
        bool swings;
        float lift;
    } cases[] = {
        {"an in-car view", "chase", false, true, false, 60 * kMph, false, 0.0f},
        {"not a drift race", "chase", true, false, false, 60 * kMph, false, 0.0f},
        {"below the speed to start blending", "chase", true, true, false, 5 * kMph, false, 0.5f},
        {"a drift record keeps its height", "drifter", true, true, false, 60 * kMph, true, 0.0f},
    };
    for (const Case &c : cases) {
        CameraAnchor b = Car(0, 0, c.speed, heading);
        b.mIsDriftRace = c.race;
        b.mIsCanyonDriftRace = c.canyon;
        Targets u;
        Step(drift, c.camera, b, u, 1.0f / 60.0f, c.outside);
        EXPECT_EQ(u.look.y != 0.0f, c.swings) << c.name;
        EXPECT_FLOAT_EQ(u.eye.z, Targets().eye.z + c.lift) << c.name;
    }
}

TEST_F(Behaviours, DriftRaceOffTheRoadNetworkDoesNothing) {
    Use();
    StraightRoad();
    DCDrift drift;
    CameraAnchor a = Car(0, 380, 60 * kMph);
    a.mIsDriftRace = true;
    // With the road world gone before the step there is no road to find, wherever the car is.
    // Speed, race flag and view would otherwise allow the full swing.
    mRoads.reset();
    Targets t;
    Step(drift, "chase", a, t, 1.0f / 60.0f);
    EXPECT_EQ(t.eye.x, Targets().eye.x);
    EXPECT_EQ(t.eye.z, Targets().eye.z) << "stopped before the height offset";
    EXPECT_EQ(t.look.x, Targets().look.x);
}

// Cars close ahead ------------------------------------------------------------

class Body : public IBody {
public:
    // At render (x, y) moving at render velocity v.
    Body(float x, float y, bVector3 v = bVector3(0, 0, 0)) : IBody(nullptr) {
        // The body is placed in render space like the cars of these tests, but IBody reports
        // simulation space, so both position and velocity go through the same conversion. The
        // rotation stays the identity.
        mTransform = UMath::Matrix4::kIdentity;
        const UMath::Vector3 p = WorldConn::ToSimulation(bVector3(x, y, 0));
        mTransform.v3 = UMath::Vector4(p.x, p.y, p.z, 1);
        mVelocity = WorldConn::ToSimulation(v);
    }
    void GetTransform(UMath::Matrix4 &m) const override { m = mTransform; }
    void GetLinearVelocity(UMath::Vector3 &v) const override { v = mVelocity; }
    void GetAngularVelocity(UMath::Vector3 &v) const override { v = UMath::Vector3(0, 0, 0); }
    void GetDimension(UMath::Vector3 &d) const override { d = UMath::Vector3(1, 0.7f, 2.3f); }
    const Attrib::Instance &GetAttributes() const override { return mAttributes; }
    unsigned int GetWorldID() const override { return 0; }
    UMath::Matrix4 mTransform;
    UMath::Vector3 mVelocity;
    // GetAttributes() returns a reference, so the instance has to live as long as the body.
    Attrib::Instance mAttributes{nullptr, 0};
};

// Adds the avoidables that the dodge behaviour looks through. They are reached through CameraAI
// rather than passed to Step(), so a body has to be registered before the update and removed
// before it is destroyed.
class DodgeBehaviours : public Behaviours {
protected:
    void SetUp() override { CameraAI::Init(); }
    void TearDown() override {
        // Removing a body shortens the list, so the first entry is taken until none is left; a
        // rising index would skip entries. The list has to be emptied before Shutdown.
        while (CameraAI::GetNumAvoidables() > 0)
            CameraAI::RemoveAvoidable(CameraAI::TheAvoidables->Bodies[0]);
        CameraAI::Shutdown();
        Behaviours::TearDown();
    }
    // The up vector after one update with one body about.
    bVector3 UpWith(Body &body, float carSpeed = 20.0f) {
        // The body is registered for this one update only, so the next case starts with an empty
        // list. The car has a heading of 0, which makes the directions of camera space the same as
        // those of render space.
        CameraAI::AddAvoidable(&body);
        DCDodgeCars dodge;
        Targets t;
        Step(dodge, "chase", Car(0, 0, carSpeed), t, 1.0f / 60.0f);
        CameraAI::RemoveAvoidable(&body);
        EXPECT_TRUE(Finite(t));
        return t.up;
    }
};

TEST_F(DodgeBehaviours, UpLeansTowardACarCloseAhead) {
    Use();
    // The car drives along x at 20 m/s; the speed difference range is 0 to
    // 20 mph, so a body at rest differs fully (vel = 1). Gap factor: 6^2 / d^2.
    struct Case {
        const char *name;
        float x, y;
        bVector3 v;
        // Expected length of the lean, the gap factor times the speed factor. A body coming toward
        // the car counts double, hence 0.25 * 2 at 12 m. Both ends of the gap range are outside
        // it, so 3 m and 25 m give 0. The body at (4, 7) is 8.1 m away but 60.3 degrees off, just
        // past the limit.
        float lean; // along the unit direction to the body
    } cases[] = {
        {"at rest 5 m ahead", 5, 0, bVector3(0, 0, 0), 1.0f},
        {"at rest 12 m ahead", 12, 0, bVector3(0, 0, 0), 0.25f},
        {"ahead and to the left", 8, 6, bVector3(0, 0, 0), 36.0f / 100.0f},
        {"coming toward the car", 12, 0, bVector3(-10, 0, 0), 0.25f * 2.0f},
        {"driving alongside at the car's speed", 12, 0, bVector3(20, 0, 0), 0.0f},
        {"exactly at the smallest gap", 3, 0, bVector3(0, 0, 0), 0.0f},
        {"exactly at the largest gap", 25, 0, bVector3(0, 0, 0), 0.0f},
        {"behind", -8, 0, bVector3(0, 0, 0), 0.0f},
        {"beyond 60 degrees of the way", 4, 7, bVector3(0, 0, 0), 0.0f},
    };
    for (const Case &c : cases) {
        Body body(c.x, c.y, c.v);
        const bVector3 up = UpWith(body);
        // Splits the lean along the direction to the body: at (8, 6) the distance is 10, so 0.36
        // becomes 0.288 in x and 0.216 in y.
        const float len = std::hypot(c.x, c.y);
        EXPECT_NEAR(up.x, c.lean * c.x / len, 1e-5f) << c.name;
        EXPECT_NEAR(up.y, c.lean * c.y / len, 1e-5f) << c.name;
        EXPECT_FLOAT_EQ(up.z, 1.0f) << c.name;
    }
    // The same body at 5 m leans the view fully at 20 m/s. At 4 m/s the speed difference is still
    // 8.9 mph, or 0.45 of the range, so the 0 expected here comes from the rule about the car's
    // own speed and not from the range.
    Body near(5, 0);
    EXPECT_FLOAT_EQ(UpWith(near, 4.0f).x, 0.0f) << "at 5 m/s or less nothing leans";
}

TEST_F(DodgeBehaviours, ADisabledRecordLeansNothing) {
    Tuning t;
    // Has to come before Use(), which turns the tuning into vault text. The body used below would
    // lean the up vector by 1 with the record enabled.
    t.dodge["Enable"] = "0";
    Use(t);
    Body body(5, 0);
    EXPECT_FLOAT_EQ(UpWith(body).x, 0.0f);
}

// Looking into the bend -------------------------------------------------------

TEST_F(Behaviours, LookAheadOnAStraightRoadLooksStraightOn) {
    Use();
    StraightRoad();
    DCLookAhead ahead;
    Targets t;
    // The car moves 0.5 m a frame, which is 30 m/s at 60 frames a second, and ends at x = 59 * 0.5
    // = 29.5.
    for (int i = 0; i < 60; ++i) {
        t = Targets();
        Step(ahead, "chase", Car(static_cast<float>(i) * 0.5f, 0, 30.0f), t, 1.0f / 60.0f);
    }
    ASSERT_TRUE(ahead.mLookatNav.IsValid());
    bVector3 nav;
    ahead.GetNavPosition(&nav);
    EXPECT_NEAR(nav.x - 29.5f, 20.0f, 0.5f) << "kept the table's distance ahead";
    EXPECT_NEAR(t.look.x, Targets().look.x + 1.0f, 1e-3f);
    EXPECT_NEAR(t.look.y, 0.0f, 0.05f);

    // Uses the same object, whose navigator is valid and has a point ahead, so only the record can
    // be what leaves the look point alone.
    Targets off;
    Step(ahead, "bare", Car(30, 0, 30.0f), off, 1.0f / 60.0f);
    EXPECT_EQ(off.look.x, Targets().look.x) << "a record without LookAhead";
}

TEST_F(Behaviours, LookAheadSwingsIntoTheComingBend) {
    Use();
    Oval();
    DCLookAhead ahead;
    Targets t;
    // The car creeps from x = 45 to 50.9 while its speed still reads 30 m/s. It stays at the end
    // of the straight, and the point 20 m ahead of it lies in the bend.
    for (int i = 0; i < 60; ++i) {
        t = Targets();
        Step(ahead, "chase", Car(45.0f + static_cast<float>(i) * 0.1f, 0, 30.0f), t, 1.0f / 60.0f);
    }
    ASSERT_TRUE(Finite(t));
    // The angle and the look point have opposite signs: a left bend gives a negative angle but
    // moves the look point toward +y.
    EXPECT_LT(ahead.mAngle, 0.0f) << "a left bend";
    EXPECT_GT(t.look.y, Targets().look.y) << "the look point moves left";
    EXPECT_GE(ahead.mAngle, -10.0f * kPi / 180.0f - 1e-5f) << "no more than AngleMax";

    ahead.Reset();
    EXPECT_EQ(ahead.mAngle, 0.0f);
    // The car was last at x = 50.9, so a 0 here can only come from the reset.
    EXPECT_EQ(ahead.mPrevCarPosition.x, 0.0f);
    EXPECT_TRUE(ahead.mLookatNav.IsValid()) << "Reset leaves the navigator";
}

TEST_F(Behaviours, ACarJumpOfMoreThan20MetresResetsTheNavigator) {
    Use();
    StraightRoad();
    // The navigator stays 20 m ahead. Jumping back, the old point is still
    // within the table's distance + 50 m, so only the jump rule moves it.
    struct Case {
        const char *name;
        float back;
        // After ten frames the car is at 4.5 and the point at 24.5. Back 15 m the car is at -10.5
        // and the kept point is 35 m ahead. Back 25 m it would be 45 m ahead, still under the 70 m
        // limit, so the 20 m expected shows that the point was placed anew.
        float ahead; // the navigator's distance ahead afterwards
    } cases[] = {
        {"a jump back of 15 m keeps it", 15.0f, 35.0f},
        {"a jump back of 25 m resets it", 25.0f, 20.0f},
    };
    for (const Case &c : cases) {
        DCLookAhead ahead;
        for (int i = 0; i < 10; ++i) {
            Targets t;
            Step(ahead, "chase", Car(static_cast<float>(i) * 0.5f, 0, 30.0f), t, 1.0f / 60.0f);
        }
        bVector3 before;
        ahead.GetNavPosition(&before);
        ASSERT_NEAR(before.x - 4.5f, 20.0f, 0.5f) << c.name;
        Targets t;
        const float x = 4.5f - c.back;
        Step(ahead, "chase", Car(x, 0, 30.0f), t, 1.0f / 60.0f);
        bVector3 after;
        ahead.GetNavPosition(&after);
        EXPECT_NEAR(after.x - x, c.ahead, 0.5f) << c.name;
    }
}

// Impacts ---------------------------------------------------------------------

struct ImpactFrame {
    bVector3 accel; // the anchor's
    // Contact strengths for the anchor. An acceleration without contact is not taken for a hit.
    float wall, ground;
    float dx, dz; // expected eye changes
};
struct ImpactCase {
    const char *name;
    const char *camera;
    float speed;
    std::vector<ImpactFrame> frames;
};

// The frame of the hit starts the curve at 0 and the jolt shows from the next frame on, scaled by
// acceleration / 30. A side hit of 24 gives 0.8, so the eye moves by -0.1, -0.2 and -0.3 and is
// back at 0 when the curve ends at 0.5 s. The spike of 27 points the other way and still restarts
// the jolt, so it is the size that counts. The 6 m/s^2 hit gives 0.2, under the threshold of 0.3.
TEST_F(Behaviours, ImpactsJoltTheEyeOnTheirCurves) {
    Use();
    // Curves: -t over 0.5 s along the car, -2t over 0.25 s in height; frames
    // 0.125 s apart. An acceleration of 30 m/s^2 is a full hit.
    const float v = 20.0f;
    const bVector3 none(0, 0, 0), side(0, -24, 0), bigger(0, 27, 0), down(0, 0, -15);
    const ImpactCase cases[] = {
        {"a side hit on a wall",
         "chase",
         v,
         {{side, 1, 0, 0, 0},
          {none, 0, 0, -0.125f * 0.8f, 0},
          {none, 0, 0, -0.25f * 0.8f, 0},
          {none, 0, 0, -0.375f * 0.8f, 0},
          {none, 0, 0, 0, 0}}},
        {"a smaller spike still running does not restart it",
         "chase",
         v,
         {{side, 1, 0, 0, 0}, {side, 1, 0, -0.125f * 0.8f, 0}, {none, 0, 0, -0.25f * 0.8f, 0}}},
        {"a larger spike restarts it",
         "chase",
         v,
         {{side, 1, 0, 0, 0}, {bigger, 1, 0, 0, 0}, {none, 0, 0, -0.125f * 0.9f, 0}}},
        {"a hit without touching anything", "chase", v, {{side, 0, 0, 0, 0}, {none, 0, 0, 0, 0}}},
        {"a hit below the speed threshold", "chase", 10 * kMph, {{side, 1, 0, 0, 0}, {none, 0, 0, 0, 0}}},
        {"a hit under the acceleration threshold",
         "chase",
         v,
         {{bVector3(6, 0, 0), 1, 0, 0, 0}, {none, 0, 0, 0, 0}}},
        {"landing hard",
         "chase",
         v,
         {{down, 0, 1, 0, 0}, {none, 0, 0, 0, -0.25f * 0.5f}, {none, 0, 0, 0, 0}}},
        {"a record with Enable off", "off", v, {{side, 1, 0, 0, 0}, {none, 0, 0, 0, 0}}},
    };
    const float dt = 0.125f;
    for (const ImpactCase &c : cases) {
        DCImpact impact;
        int n = 0;
        for (const ImpactFrame &f : c.frames) {
            // A new anchor for each frame, so contact and acceleration last only as long as the
            // frame that lists them. The jolt itself is carried by the impact object.
            CameraAnchor a = Car(0, 0, c.speed);
            a.mAccel = f.accel;
            a.mWorldCollision = f.wall;
            a.mGroundCollision = f.ground;
            Targets t;
            Step(impact, c.camera, a, t, dt);
            EXPECT_NEAR(t.eye.x - Targets().eye.x, f.dx, 1e-5f) << c.name << " frame " << n;
            EXPECT_NEAR(t.eye.z - Targets().eye.z, f.dz, 1e-5f) << c.name << " frame " << n;
            ++n;
        }
    }
}

TEST_F(Behaviours, AJoltDampsTheSmoothingWhileItRunsAndHalfASecondAfter) {
    Use();
    DCImpact impact;
    CameraAnchor a = Car(0, 0, 20.0f);
    a.mAccel = bVector3(30, 0, 0);
    a.mObjectCollision = 1;
    std::vector<float> dampers;
    for (int i = 0; i < 10; ++i) {
        Targets t;
        Step(impact, "chase", a, t, 0.125f);
        dampers.push_back(t.damper);
        // Only the first frame carries a hit. What the later frames show is the jolt and its
        // damper running on by themselves.
        a.mAccel = bVector3(0, 0, 0);
        a.mObjectCollision = 0;
    }
    // The jolt runs four frames (0.5 s). While it runs on one axis, the
    // other axis finds the impact flag set and restarts the damper timer at
    // 0.5 s; half of it goes into the damper. After the jolt it runs down.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(dampers[i], 0.25f) << "frame " << i;
    // The first frame after the jolt has taken one step off the timer: 0.375 s left gives 0.1875.
    // The following frames give 0.125, 0.0625 and then 0.
    EXPECT_FLOAT_EQ(dampers[4], (0.5f - 0.125f) * 0.5f);
    // The small margin lets the zeros at the end follow one another, which a strict comparison
    // would refuse.
    for (size_t i = 4; i + 1 < dampers.size(); ++i)
        EXPECT_LT(dampers[i + 1], dampers[i] + 1e-7f) << "frame " << i;
    EXPECT_EQ(dampers.back(), 0.0f);
    impact.Reset();
    EXPECT_EQ(impact.mDamperTimer, 0.0f);
    EXPECT_EQ(impact.mCameraImpact.x, 0.0f);
    EXPECT_FALSE(impact.mWasImpact);
}

// Empty and reversed ranges ---------------------------------------------------

struct RangeCase {
    // Also selects the checks after the frames, which go by how the name begins. A renamed case
    // can lose its check without failing.
    const char *name;
    std::function<void(Tuning &)> tune;
    bool canyon = false;
};

TEST_F(Behaviours, EmptyOrReversedRangesGiveTheLowerValueAndFiniteTargets) {
    const RangeCase cases[] = {
        {"drift blend speeds equal",
         [](Tuning &t) {
             // The car's 20 m/s is 44.7 mph, above both speeds, and still no swing is expected: an
             // empty range gives its lower value and not its upper one, and (44.7 - 30) / 0 is
             // never taken.
             t.drift["SpeedToStartBlending"] = "30 30";
             t.drift["SpeedToFullBlending"] = "30 30";
         }},
        {"drift blend speeds reversed",
         [](Tuning &t) {
             // Here 44.7 mph lies between the two. Dividing by the reversed range would give (44.7
             // - 50) / (10 - 50) = 0.13 and a small swing, where the lower value gives none.
             t.drift["SpeedToStartBlending"] = "50 50";
             t.drift["SpeedToFullBlending"] = "10 10";
         }},
        {"drift lists of one in a canyon race",
         [](Tuning &t) {
             // Cuts each list at its first space, so "10 10" becomes "10". The canyon flag of this
             // case is set as well, and no swing is expected from the shortened lists.
             for (const char *list : {"SpeedToStartBlending", "SpeedToFullBlending", "NavTimeAhead",
                                      "MaxDistanceAhead", "CameraBlend", "BlendComponent"})
                 t.drift[list] = t.drift[list].substr(0, t.drift[list].find(' '));
         },
         true},
        {"dodge speed differences equal",
         [](Tuning &t) {
             t.dodge["CarsVelDiffMin"] = "20";
             t.dodge["CarsVelDiffMax"] = "20";
         }},
        {"dodge speed differences reversed",
         [](Tuning &t) {
             t.dodge["CarsVelDiffMin"] = "40";
             t.dodge["CarsVelDiffMax"] = "0";
         }},
        {"look-ahead angles equal",
         [](Tuning &t) {
             t.corner["InputAngleMin"] = "10";
             t.corner["InputAngleMax"] = "10";
         }},
        {"look-ahead angles reversed",
         [](Tuning &t) {
             t.corner["InputAngleMin"] = "45";
             t.corner["InputAngleMax"] = "0";
         }},
        {"look-ahead speeds equal",
         [](Tuning &t) {
             t.corner["SpeedMin"] = "20";
             t.corner["SpeedMax"] = "20";
         }},
        {"look-ahead speeds reversed",
         [](Tuning &t) {
             t.corner["SpeedMin"] = "40";
             t.corner["SpeedMax"] = "0";
         }},
        {"look-ahead distance speeds equal",
         [](Tuning &t) {
             // The entries have to differ here, or the distance could not tell which one was
             // chosen. At 44.7 mph the car is above the empty range at 30, and the first entry, 20
             // m, is still the one expected.
             t.corner["NavDistTable"] = "20 30 40 50";
             t.corner["NavDistSpeedMin"] = "30";
             t.corner["NavDistSpeedMax"] = "30";
         }},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        Tuning tuning;
        c.tune(tuning);
        // Each case has its own vault, avoidables and roads, all set up here and taken down at the
        // end of the loop body.
        Use(tuning);
        CameraAI::Init();
        Oval();
        // A body at rest 12 m ahead of the car.
        Body body(30.0f + 12.0f * std::cos(0.3f), 12.0f * std::sin(0.3f));
        // By the last frame the car has come to about 9 m from the body, still between the gaps of
        // 3 and 25 m and within the angle. Neither can be the reason for a lean of 0.
        CameraAI::AddAvoidable(&body);
        DCDrift drift;
        DCDodgeCars dodge;
        DCLookAhead ahead;
        Targets t;
        for (int i = 0; i < 30; ++i) {
            CameraAnchor a = Car(30.0f + static_cast<float>(i) * 0.1f, 0, 20.0f, 0.3f);
            a.mIsDriftRace = true;
            a.mIsCanyonDriftRace = c.canyon;
            // The three behaviours then work on the same targets in turn, as their offsets add up
            // within a frame. The checks below use values that one of them alone accounts for.
            t = Targets();
            Step(drift, "chase", a, t, 1.0f / 60.0f);
            Step(dodge, "chase", a, t, 1.0f / 60.0f);
            Step(ahead, "chase", a, t, 1.0f / 60.0f);
            ASSERT_TRUE(Finite(t)) << "frame " << i;
            ASSERT_TRUE(std::isfinite(ahead.mAngle)) << "frame " << i;
        }
        // The lower value of each emptied range: no drift swing (the height
        // offset alone), no lean for the speed difference of a body at rest
        // (the car's own 20 m/s), no bend angle.
        const std::string name = c.name;
        // Searching backwards from position 0 can match only at the start of the name, so this
        // asks whether the name begins with the word.
        if (name.rfind("drift", 0) == 0) {
            EXPECT_EQ(t.eye.y, 0.0f);
            EXPECT_FLOAT_EQ(t.eye.z, Targets().eye.z + 0.5f);
        }
        if (name.rfind("dodge", 0) == 0) {
            EXPECT_EQ(t.up.x, 0.0f);
        }
        if (name.rfind("look-ahead angles", 0) == 0 || name.rfind("look-ahead speeds", 0) == 0) {
            EXPECT_EQ(ahead.mAngle, 0.0f);
        }
        if (name.rfind("look-ahead distance", 0) == 0) {
            bVector3 nav;
            ahead.GetNavPosition(&nav);
            // The car ends at 30 + 29 * 0.1 = 32.9. The distance is measured in a straight line,
            // and the tolerance of 1 m leaves room for the lane's offset and the start of the
            // bend.
            EXPECT_NEAR(std::hypot(nav.x - 32.9f, nav.y), 20.0f, 1.0f) << "the first distance";
        }
        // The body is a local of this loop, so it leaves the list before it is destroyed.
        CameraAI::RemoveAvoidable(&body);
        CameraAI::Shutdown();
        mRoads.reset();
        DCBehaviorReleaseAttributes();
        Unload(mVault);
        // Tells TearDown that there is no vault left to unload after the last case.
        mLoaded = false;
    }
}

} // namespace
