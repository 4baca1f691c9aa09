// The driving camera: its seek curves and tables, the reactions of a point
// of view's record, the point-of-view choice, and the picture it gives of a
// car seen from behind, from inside, looking back, frozen, reversing and
// upside down; the director's corner of the pause view.
#include "Camera/Movers/DrivingCameraMover.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Camera/CameraAI.hpp"
#include "Camera/Movers/Driving/DCBehaviors.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Math/Table.hpp"
#include "Misc/CameraShake.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "World/WorldRender.hpp"

#include "CameraTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// Reaction records: type, input min, value min (full, split), input max,
// value max (full, split). "straight" is the plain chase camera of the
// trace; "reactions" holds the speed cases; "range" has empty and reversed
// input ranges; "lock" follows the direction of travel completely.
const char *kCameras = R"(
vault cameras
type float 4
type bool 1 u8
type char 1 u8
type char* 4 text
type Attrib::RefSpec 12
type UMath::Vector2 8 f32 f32
type CameraReactionRecord 28 u32 f32 f32 f32 f32 f32 f32
type CameraSpeedReactionRecord 16 f32 f32 f32 f32
class camera
field Fov CameraReactionRecord array
field Position CameraReactionRecord array
field Height CameraReactionRecord array
field Pitch CameraReactionRecord array
field Tilt CameraReactionRecord array
field DirectionLock CameraSpeedReactionRecord array
field DirectionDuration CameraSpeedReactionRecord array
field PositionDuration float
field PitchDuration float
field TiltDuration float
field FovDuration float
field LatOffset float
field LatAngle float
field HorizonLock char
field IsHood bool
field IsBumper bool
field Snap bool
field Vibration Attrib::RefSpec
field CollectionName char*
class ecar
field Camera_Bumper Attrib::RefSpec
field Camera_Hood Attrib::RefSpec
field Camera_Close Attrib::RefSpec
field Camera_Far Attrib::RefSpec
field Camera_Pause Attrib::RefSpec
class cameravibration
field SpeedGraphMagnitude UMath::Vector2 array
field Scale float
field Enable bool
collection camera default
CollectionName default
Fov 0 0 60 60 100 60 60
Position 0 0 3 3 100 3 3
Height 0 0 1 1 100 1 1
collection camera straight
CollectionName straight
Fov 0 0 65 55 100 65 55
Position 0 0 5 5 100 5 5
Height 0 0 1.5 1.5 100 1.5 1.5
PositionDuration 0.3
PitchDuration 0.3
TiltDuration 0.3
FovDuration 0.3
collection camera lock parent straight
CollectionName lock
DirectionLock 0 100 100 100
collection camera reactions
CollectionName reactions
Position 2 0 0 0 100 10 20
Height 2 0 0 0 100 10 20 1 0 50 50 100 50 50
Pitch 0 0 0 0 100 10 20 1 0 50 50 100 50 50
Fov 2 0 0 0 100 10 20 0 0 60 60 100 60 60
collection camera range
CollectionName range
Position 2 30 4 4 30 9 9 2 40 7 7 20 1 1
Height 3 10 2 2 10 6 6
DirectionLock 30 50 30 90
collection camera bumper parent straight
CollectionName bumper
Position 0 0 -2 -2 100 -2 -2
Height 0 0 0.5 0.5 100 0.5 0.5
IsBumper 1
collection camera hood parent bumper
CollectionName hood
IsBumper 0
IsHood 1
collection camera pause parent straight
CollectionName pause
collection cameravibration default
Enable 0
collection ecar car
Camera_Bumper camera bumper
Camera_Hood camera hood
Camera_Close camera straight
Camera_Far camera reactions
Camera_Pause camera pause
collection ecar other
Camera_Close camera lock
Camera_Far camera range
)";

// Metres per second in one mile per hour. The cases write a car's speed in miles per hour, the
// unit of the records' input column: 50.0f * kMph is 22.352 m/s, and a record running from 0 to
// 100 reads it as 50, half way.
constexpr float kMph = 0.44704f;

// Rows are forward, left, up and position, in world axes with z up. A positive yaw turns the nose
// from +x towards +y: 90 degrees gives a forward row of (0, 1, 0) and a left row of (-1, 0, 0).
bMatrix4 Facing(float yawDegrees, const bVector3 &at) {
    const float a = yawDegrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    return bMatrix4{bVector4(c, s, 0, 0), bVector4(-s, c, 0, 0), bVector4(0, 0, 1, 0),
                    bVector4(at.x, at.y, at.z, 1)};
}

// The picture's up axis in the world: the camera's -y row read back.
bVector3 UpOf(const bMatrix4 &m) {
    // The picture's matrix takes world points to camera space, so a camera axis lies across the
    // rows, one component in each, and not along one row. Upright pictures give a z close to 1,
    // upside-down ones a z close to -1.
    return bVector3(-m.v0.y, -m.v1.y, -m.v2.y);
}

Attrib::Key Key(const char *name) {
    return Attrib::StringToKey(name);
}

// Holds the loaded records and the globals that the movers read. Cases in one TEST_F share a
// single SetUp, so a global changed by one case stays changed for the next unless that case puts
// it back.
class DrivingCamera : public ::testing::Test {
public:
    void SetUp() override {
        mVault = Load(kCameras, mGC);
        ASSERT_TRUE(mVault.mOk);
        // Both clocks and the view mode are program-wide, so they are saved here and put back in
        // TearDown. The world clock then starts from a fixed value and the shakers from their
        // reset state, which keeps a picture independent of the tests that ran earlier.
        mSavedWorld = WorldTimer;
        mSavedReal = RealTimer;
        mSavedMode = ViewMode::CurrentViewMode;
        WorldTimer = Timer(40000);
        ViewMode::CurrentViewMode = EVIEWMODE_ONE;
        ResetCameraShakers();
    }
    void TearDown() override {
        DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);
        WorldTimer = mSavedWorld;
        RealTimer = mSavedReal;
        ViewMode::CurrentViewMode = mSavedMode;
        FACflush = 0;
        // The attributes held by the driving behaviours are let go while the vault is still
        // loaded; Unload comes last because those attributes refer to its records.
        DCBehaviorReleaseAttributes();
        Unload(mVault);
    }

    // The anchor of a car standing at the origin facing +x.
    static void Place(CameraAnchor &a, const bMatrix4 &m, float speed = 0.0f) {
        // Rotation and position are kept apart: the rotation's last row is cleared to (0, 0, 0, 1)
        // and the place goes to mGeomPos alone. Velocity runs along the forward row, so a speed of
        // -10 facing +x gives (-10, 0, 0) with mVelMag 10, a car that reverses without turning.
        // Fields not written here, such as mIsCameraFrozen, keep their value when a case places
        // the anchor again.
        a.mGeomRot = m;
        a.mGeomRot.v3 = bVector4(0, 0, 0, 1);
        a.mGeomPos = bVector3(m.v3.x, m.v3.y, m.v3.z);
        a.mVelocity = bVector3(m.v0.x * speed, m.v0.y * speed, m.v0.z * speed);
        a.mVelMag = std::fabs(speed);
        a.mIsTouchingGround = true;
    }

    // The mover drives the camera of player one's view, so the caller needs a ViewSlot for
    // EVIEW_PLAYER1 first. Declaring slot and anchor before the mover also makes the mover die
    // before them, while the camera it resets still exists.
    static std::unique_ptr<DrivingCameraMover> Make(CameraAnchor *a, const char *car, int pov,
                                                    bool smooth = false) {
        return std::make_unique<DrivingCameraMover>(EVIEW_PLAYER1, a, Key(car), pov, smooth);
    }

    CountingGC mGC;
    LoadedVault mVault;
    Timer mSavedWorld, mSavedReal;
    int mSavedMode = 0;
};

TEST(DrivingCameraCurves, SeekCurvesTablesAndAverages) {
    DC::Cubic1D c;
    EXPECT_EQ(c.mState, DC::Cubic1D::kIdle);
    c.SetValDesired(0.0f);
    EXPECT_EQ(c.mState, DC::Cubic1D::kIdle); // a target equal to the value stays idle
    // Over a duration of 1 the curve is 3t² - 2t³, with slope 6t - 6t². At t = 0.5 that is 0.75 -
    // 0.25 = 0.5 with slope 3 - 1.5 = 1.5. The second half-second step reaches the target exactly
    // and returns the curve to idle.
    c.SetValDesired(1.0f);
    c.mDuration = 1.0f;
    c.Update(0.5f);
    EXPECT_FLOAT_EQ(c.mVal, 0.5f); // Hermite with flat ends, half way
    EXPECT_FLOAT_EQ(c.mDVal, 1.5f);
    c.Update(0.5f);
    EXPECT_EQ(c.mVal, 1.0f);
    EXPECT_EQ(c.mState, DC::Cubic1D::kIdle);

    DC::Cubic1D now; // duration 0: there in one update
    now.SetValDesired(7.0f);
    now.Update(0.001f);
    EXPECT_EQ(now.mVal, 7.0f);

    DC::Cubic1D restart;
    // With this flag the curve is still in kRestart after an update, so the next step is measured
    // as a fresh curve from the value reached. Two half-second steps therefore fall short of the
    // target, where the unflagged curve above arrived; the last step is as long as the whole
    // duration and lands on it.
    restart.mFlags = 1;
    restart.mDuration = 1.0f;
    restart.SetValDesired(1.0f);
    restart.Update(0.5f);
    const float first = restart.mVal;
    EXPECT_EQ(restart.mState, DC::Cubic1D::kRestart);
    restart.Update(0.5f); // starts again from where it is: not there yet
    EXPECT_GT(restart.mVal, first);
    EXPECT_LT(restart.mVal, 1.0f);
    restart.Update(1.0f);
    EXPECT_EQ(restart.mVal, 1.0f);

    DC::Cubic3D v;
    const bVector3 target(1, 0, -2);
    // Each axis keeps its own state. The target's y equals the current 0, so y stays idle while x
    // and z start to seek. Snap then puts the values on the target without any Update.
    v.SetValDesired(&target);
    EXPECT_EQ(v.x.mState, DC::Cubic1D::kRestart);
    EXPECT_EQ(v.y.mState, DC::Cubic1D::kIdle);
    v.Snap();
    bVector3 got;
    v.GetVal(&got);
    EXPECT_EQ(got.x, 1.0f);
    EXPECT_EQ(got.z, -2.0f);

    // Three entries spread over 0 to 2 lie one apart, so 1.5 falls half way between 20 and 40 and
    // gives 30. Inputs outside the range take the nearest end entry. An empty range, a reversed
    // range and a NaN input all give the first entry.
    const float entries[3] = {10.0f, 20.0f, 40.0f};
    const struct {
        float lo, hi, at, want;
    } tables[] = {{0, 2, 1.5f, 30.0f}, {0, 2, -5, 10.0f}, {0, 2, 9, 40.0f},
                  {1, 1, 1, 10.0f},    {2, 0, 1, 10.0f},  {0, 2, NAN, 10.0f}};
    for (const auto &t : tables) {
        tTable<float> table(entries, 3, t.lo, t.hi);
        // No entry is negative, so a lookup that left the output unwritten would show up as -1.
        float out = -1.0f;
        ASSERT_TRUE(table.GetValue(out, t.at));
        EXPECT_EQ(out, t.want) << t.lo << ".." << t.hi << " at " << t.at;
    }

    // The window is three samples although nSize reads 16. The fourth sample replaces the first,
    // leaving (6 + 9 + 12) / 3 = 9; an average over all four would be 7.5.
    tAverage<bVector3> avg(3);
    EXPECT_EQ(avg.nSize, 16);
    for (float s : {3.0f, 6.0f, 9.0f, 12.0f})
        avg.Record(bVector3(s, 0, 0));
    EXPECT_EQ(avg.nSamples, 3);
    EXPECT_FLOAT_EQ(avg.Average.x, 9.0f); // the oldest gone
}

TEST(DrivingCameraCurves, ReactionBlendHoldsItsEnds) {
    // Half way through 0 to 10 gives 15, half way between the values 10 and 20. Inputs beyond the
    // range stop at 10 or 20 and do not extrapolate. A range that is empty (3 to 3) or reversed
    // (10 to 0) gives the low value, with no division by its width.
    const struct {
        float input, lo, hi, want;
    } cases[] = {{5, 0, 10, 15}, {-1, 0, 10, 10}, {11, 0, 10, 20}, {5, 3, 3, 10}, {5, 10, 0, 10}};
    for (const auto &c : cases)
        EXPECT_EQ(DrivingCameraMover::ReactionBlend(c.input, c.lo, c.hi, 10.0f, 20.0f), c.want)
            << c.input << " over " << c.lo << ".." << c.hi;
}

// One table: each case builds its mover on the fixture's records and checks
// one behaviour of the point of view or of the picture.
TEST_F(DrivingCamera, PointOfViewCases) {
    struct Case {
        const char *what;
        std::function<void(DrivingCamera &)> run;
    };
    const Case cases[] = {
        {"speed reaction, trim halves it, base is not trimmed",
         [](DrivingCamera &t) {
             ViewSlot slot(EVIEW_PLAYER1);
             CameraAnchor a;
             // At 50 mph the records read half way. Position's type 2 record gives 5. Height has
             // the same record plus a type 1 record of 50, a percentage, which trims it to 2.5.
             // Pitch carries the same trim, but its type 0 record is a base and stays 5. Fov adds
             // its base of 60 to a reaction of 5, making 65.
             Place(a, Facing(0, bVector3(0, 0, 0)), 50.0f * kMph);
             auto m = t.Make(&a, "car", POV_OUTSIDE_FAR);
             EXPECT_STREQ(m->GetCameraAttributes().CollectionName(), "reactions");
             EXPECT_FLOAT_EQ(m->CalculateReactions("Position"), 5.0f);
             EXPECT_FLOAT_EQ(m->CalculateReactions("Height"), 2.5f);
             EXPECT_FLOAT_EQ(m->CalculateReactions("Pitch"), 5.0f);
             EXPECT_FLOAT_EQ(m->CalculateReactions("Fov"), 65.0f);
             EXPECT_EQ(m->CalculateReactions("Tilt"), 0.0f); // no records
         }},
        {"split screen reads the second column",
         [](DrivingCamera &t) {
             // A second player's view splits the screen.
             ViewSlot slot(EVIEW_PLAYER1), other(EVIEW_PLAYER2);
             CameraAnchor a;
             Place(a, Facing(0, bVector3(0, 0, 0)), 50.0f * kMph);
             // Built before the first player's mover and alive to the end of the case, so both
             // players have a driving mover while the mode, the column index and the reaction are
             // read.
             DrivingCameraMover second(EVIEW_PLAYER2, &a, Key("car"), POV_OUTSIDE_CLOSE, false);
             auto m = t.Make(&a, "car", POV_OUTSIDE_FAR);
             EXPECT_EQ(ViewMode::GetCurrent(), EVIEWMODE_TWOH);
             EXPECT_EQ(m->GetFullSplitIndex(), 1);
             // The split column of the record ends at 20 where the full one ends at 10, so half
             // way at 50 mph gives 10 instead of 5.
             EXPECT_FLOAT_EQ(m->CalculateReactions("Position"), 10.0f);
         }},
        {"empty and reversed ranges give their low values",
         [](DrivingCamera &t) {
             ViewSlot slot(EVIEW_PLAYER1);
             CameraAnchor a;
             Place(a, Facing(0, bVector3(0, 0, 0)), 30.0f * kMph);
             // The far view of "other" is the "range" collection. Position adds its two records at
             // their low values: 4 from the empty range 30 to 30 and 7 from the reversed range 40
             // to 20, making 11. DirectionLock has an empty range at exactly the car's 30 mph and
             // gives its low 50, not 90.
             auto m = t.Make(&a, "other", POV_OUTSIDE_FAR);
             EXPECT_FLOAT_EQ(m->CalculateReactions("Position"), 11.0f);
             EXPECT_FLOAT_EQ(m->CalculateReactions("Height"), 2.0f); // an acceleration reaction too
             EXPECT_FLOAT_EQ(m->CalculateSpeedReaction("DirectionLock"), 50.0f);
             // One second of frames lets these ranges pass through the whole update. A division by
             // a zero-width range would leave an infinity or a NaN in at least one of the
             // picture's 16 floats.
             for (int i = 0; i < 60; ++i)
                 m->Update(1.0f / 60.0f);
             const bMatrix4 &pic = *slot.own.GetCameraMatrix();
             for (const float *f = &pic.v0.x; f < &pic.v0.x + 16; ++f)
                 ASSERT_TRUE(std::isfinite(*f));
         }},
        {"hood in split screen is the bumper; out of range is the close default",
         [](DrivingCamera &t) {
             // Set before the mover is built, because the constructor already picks the record.
             // The record becomes the bumper's while the reported type stays POV_HOOD, so code
             // that asks for the type still sees the player's choice.
             DALTest::SetInt(INT_EVENT_IS_SPLITSCREEN, 1);
             ViewSlot slot(EVIEW_PLAYER1);
             CameraAnchor a;
             Place(a, Facing(0, bVector3(0, 0, 0)));
             auto m = t.Make(&a, "car", POV_HOOD);
             EXPECT_STREQ(m->GetCameraAttributes().CollectionName(), "bumper");
             EXPECT_EQ(m->GetPOVType(), POV_HOOD);
             // Types past the end and below zero both fall back to the close type, but with the
             // "default" collection and not the car's own Camera_Close, which would be "straight".
             m->SetPovType(NUM_POV_TYPES + 3);
             EXPECT_EQ(m->GetPOVType(), POV_OUTSIDE_CLOSE);
             EXPECT_STREQ(m->GetCameraAttributes().CollectionName(), "default");
             m->SetPovType(-1);
             EXPECT_EQ(m->GetPOVType(), POV_OUTSIDE_CLOSE);
             // TearDown runs only after the whole table, and later cases expect the real hood
             // view, so the setting has to go here.
             DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);
         }},
        {"the same point of view again changes nothing",
         [](DrivingCamera &t) {
             ViewSlot slot(EVIEW_PLAYER1);
             CameraAnchor a;
             Place(a, Facing(0, bVector3(0, 0, 0)));
             auto m = t.Make(&a, "car", POV_OUTSIDE_CLOSE);
             // A new car key does not reload the record by itself. Asking for the type already in
             // use is a no-op and leaves "straight" in place; only a real change, far and then
             // close again, reads the new car's Camera_Close, which is "lock".
             m->SetECar(Key("other"));
             m->SetPovType(POV_OUTSIDE_CLOSE);
             EXPECT_STREQ(m->GetCameraAttributes().CollectionName(), "straight");
             m->SetPovType(POV_OUTSIDE_FAR);
             m->SetPovType(POV_OUTSIDE_CLOSE);
             EXPECT_STREQ(m->GetCameraAttributes().CollectionName(), "lock");
             m->SetECar(Key("no such car")); // no car record: the default point of view
             m->SetPovType(POV_OUTSIDE_FAR);
             EXPECT_STREQ(m->GetCameraAttributes().CollectionName(), "default");
         }},
        {"looking back mirrors eye and look; the hood is no hood then",
         [](DrivingCamera &t) {
             ViewSlot slot(EVIEW_PLAYER1);
             CameraAnchor a;
             Place(a, Facing(0, bVector3(0, 0, 0)));
             auto m = t.Make(&a, "car", POV_OUTSIDE_CLOSE);
             // The constructor has already placed the camera: no Update has run, yet the eye is
             // five metres behind the car and 1.5 above it, as the "straight" record says.
             bVector3 eye = *slot.own.GetPosition();
             EXPECT_NEAR(eye.x, -5.0f, 1e-4f);
             EXPECT_NEAR(eye.z, 1.5f, 1e-4f);
             // Cleared first so that the flush seen below can only come from SetLookBack.
             FACflush = 0;
             m->SetLookBack(true);
             EXPECT_EQ(QueryFlushAccumulationBuffer(), 1);
             EXPECT_TRUE(m->IsLookBackPOV());
             // Without the snap the eye would ease over the record's 0.3 s durations, and a single
             // 1/60 s update would leave it short of the mirrored place.
             m->SetSnapNext();
             m->Update(1.0f / 60.0f);
             eye = *slot.own.GetPosition();
             EXPECT_NEAR(eye.x, 5.0f, 1e-4f);
             EXPECT_NEAR(eye.z, 1.5f, 1e-4f);
             EXPECT_LT(slot.own.GetTarget()->x, eye.x); // still looking at the car
             auto hood = t.Make(&a, "car", POV_HOOD);
             EXPECT_TRUE(hood->IsHoodPOV());
             EXPECT_FALSE(hood->IsOutsidePOV());
             hood->SetLookBack(true);
             EXPECT_FALSE(hood->IsHoodPOV());
         }},
        {"a frozen anchor stops the chase view, not the in-car view",
         [](DrivingCamera &t) {
             ViewSlot slot(EVIEW_PLAYER1);
             CameraAnchor a;
             Place(a, Facing(0, bVector3(0, 0, 0)));
             auto m = t.Make(&a, "car", POV_OUTSIDE_CLOSE);
             const float before = slot.own.GetPosition()->x;
             // The first update after the freeze drops the look back, slows the simulation to 0.14
             // and still follows the anchor, here by 10 metres. From the second update on the
             // chase eye holds its place, so moving the anchor on to 30 changes nothing.
             a.mIsCameraFrozen = true;
             m->SetLookBack(true);
             Place(a, Facing(0, bVector3(10, 0, 0)));
             m->Update(0.1f); // looking back is dropped, this update still runs
             EXPECT_FALSE(m->IsLookBackPOV());
             EXPECT_EQ(slot.own.GetSimTimeMultiplier(), 0.14f);
             const float moved = slot.own.GetPosition()->x;
             EXPECT_NEAR(moved, before + 10.0f, 1e-3f);
             Place(a, Facing(0, bVector3(30, 0, 0)));
             m->Update(0.1f);
             EXPECT_EQ(slot.own.GetPosition()->x, moved);
             a.mIsCameraFrozen = false;
             m->Update(0.1f);
             EXPECT_EQ(slot.own.GetSimTimeMultiplier(), 0.14f); // only a reset undoes it
             m->ResetState();
             EXPECT_EQ(slot.own.GetSimTimeMultiplier(), 1.0f);
             EXPECT_EQ(m->GetTimeCameraFrozen(), 0.0f);

             // An in-car view keeps following a frozen anchor, since its eye belongs to the car.
             // The record's Position of -2 means two metres behind zero the other way, that is
             // ahead of the nose. The car stays hidden after 0.1 s of freezing and is drawn after
             // 0.2 s.
             auto bumper = t.Make(&a, "car", POV_BUMPER);
             EXPECT_FALSE(bumper->IsRenderCarPOV());
             a.mIsCameraFrozen = true;
             Place(a, Facing(0, bVector3(50, 0, 0)));
             bumper->Update(0.1f);
             EXPECT_NEAR(slot.own.GetPosition()->x, 52.0f, 1e-3f); // two metres ahead of the car
             EXPECT_FALSE(bumper->IsRenderCarPOV());
             bumper->Update(0.1f);
             EXPECT_TRUE(bumper->IsRenderCarPOV()); // frozen long enough to show the car
         }},
        {"reversing with a full direction lock keeps the car's forward half",
         [](DrivingCamera &t) {
             ViewSlot slot(EVIEW_PLAYER1);
             CameraAnchor a;
             // The nose points to +x while the velocity points to -x. With the lock at 100 at
             // every speed, a forward curve that simply copied the travel would settle near (-1,
             // 0, 0) and put the eye in front of the car.
             Place(a, Facing(0, bVector3(0, 0, 0)), -10.0f);
             auto m = t.Make(&a, "other", POV_OUTSIDE_CLOSE);
             // 1.5 seconds of frames is five times the record's 0.3 s duration, so the curves have
             // settled before they are read.
             for (int i = 0; i < 90; ++i)
                 m->Update(1.0f / 60.0f);
             bVector3 f;
             m->GetForwardCurve().GetVal(&f);
             EXPECT_GT(f.x, 0.9f);
             EXPECT_LT(slot.own.GetPosition()->x, -4.0f); // behind the nose, not behind the travel
         }},
        {"upside down in the hood view the picture stays upright",
         [](DrivingCamera &t) {
             ViewSlot slot(EVIEW_PLAYER1);
             CameraAnchor a;
             Place(a, Facing(0, bVector3(0, 0, 2)));
             auto upright = t.Make(&a, "car", POV_HOOD);
             EXPECT_GT(UpOf(*slot.own.GetCameraMatrix()).z, 0.99f);
             // The upright mover goes before the next is built, so a single mover drives the
             // slot's camera when the flipped car is checked.
             upright.reset();
             // A half turn about the forward axis: left and up are both negated, which keeps this
             // a proper rotation, and the nose still points to +x.
             bMatrix4 flipped{bVector4(1, 0, 0, 0), bVector4(0, -1, 0, 0), bVector4(0, 0, -1, 0),
                              bVector4(0, 0, 2, 1)};
             Place(a, flipped);
             auto m = t.Make(&a, "car", POV_HOOD);
             // The hood record asks for 0.5 above and 2 ahead. Measured along the world's up from
             // the car's z of 2 this gives 2.5; along the car's own up, which now points down, it
             // would give 1.5. The forward offset is unaffected and stays 2.
             EXPECT_GT(UpOf(*slot.own.GetCameraMatrix()).z, 0.99f);
             EXPECT_NEAR(slot.own.GetPosition()->z, 2.5f, 1e-3f); // above the roof, not below the floor
             EXPECT_NEAR(slot.own.GetPosition()->x, 2.0f, 1e-3f);
         }},
    };
    for (const Case &c : cases) {
        // Names the running case in any failure message, as all cases report from the same test.
        SCOPED_TRACE(c.what);
        c.run(*this);
    }
}

TEST_F(DrivingCamera, ThePauseCornerMovesEverySixSecondsOfRealTime) {
    ViewSlot slot(EVIEW_PLAYER1);
    CameraAnchor a;
    Place(a, Facing(0, bVector3(0, 0, 0)));
    auto m = Make(&a, "car", POV_OUTSIDE_PAUSE);
    // Each time lies half a second past a six-second step. The corner is the number of whole steps
    // modulo four: 12.5 s is step 2, giving (1, -1), and 24.5 s is step 4, which wraps round to
    // the first corner.
    const struct {
        float seconds, x, y;
    } corners[] = {{0.5f, 1, 1}, {6.5f, -1, 1}, {12.5f, 1, -1}, {18.5f, -1, -1}, {24.5f, 1, 1}};
    for (const auto &c : corners) {
        RealTimer.SetTime(c.seconds);
        // Zero is not a corner value, so a result of 1 or -1 shows that FlipCamera wrote it.
        float x = 0, y = 0;
        CameraAI::FlipCamera(EVIEW_PLAYER1, x, y);
        EXPECT_EQ(x, c.x) << c.seconds;
        EXPECT_EQ(y, c.y) << c.seconds;
    }
    // The third corner puts the eye in front of the car.
    RealTimer.SetTime(12.5f);
    // The third corner's y of -1 turns the pause record's five metres behind into five metres
    // ahead. The snap gets the eye there in one frame.
    m->SetSnapNext();
    m->Update(1.0f / 60.0f);
    EXPECT_NEAR(slot.own.GetPosition()->x, 5.0f, 1e-3f);
    float x = 0, y = 0;
    m->SetPovType(POV_OUTSIDE_CLOSE);
    CameraAI::FlipCamera(EVIEW_PLAYER1, x, y);
    EXPECT_EQ(x, 1.0f);
    // Cleared again so that the neutral (1, 1) for a view with no mover is seen to be written and
    // not left over.
    x = y = 0.0f;
    CameraAI::FlipCamera(EVIEW_PLAYER2, x, y); // no mover there
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
}

// A car driven straight at 20 m/s for 3 s under the plain chase record;
// one CSV line per frame: time, eye, look, field of view.
std::string StraightRunTrace(std::unique_ptr<DrivingCameraMover> (*make)(CameraAnchor *)) {
    // Everything the picture depends on is set up afresh here, camera, shakers, world clock and
    // anchor, so two calls in one process can be compared character by character.
    ViewSlot slot(EVIEW_PLAYER1);
    ResetCameraShakers();
    WorldTimer = Timer(40000);
    CameraAnchor a;
    bMatrix4 car = Facing(0, bVector3(0, 0, 0));
    // A first update of zero length gives the anchor its starting place before the mover is built
    // from it.
    a.Update(0.0f, car, bVector3(0, 0, 0), bVector3(0, 0, 0));
    a.mIsTouchingGround = true;
    auto m = make(&a);
    std::string csv;
    const float dt = 1.0f / 60.0f;
    for (int frame = 1; frame <= 180; ++frame) {
        // The place is computed from the frame number and not summed step by step, so rounding
        // does not pile up: frame 180 is 20 * 3 = 60 metres.
        car.v3.x = 20.0f * dt * static_cast<float>(frame);
        a.Update(dt, car, bVector3(0, 0, 0), bVector3(0, 0, 0));
        // Integer division gives 66 ticks a frame. The clock moves before the mover's update, in
        // the same order on each run.
        WorldTimer.PackedTime += 4000 / 60;
        m->Update(dt);
        const bVector3 &e = *slot.own.GetPosition();
        const bVector3 &l = *slot.own.GetTarget();
        char line[256];
        // Nine significant digits are enough to tell any two different floats apart, so equal text
        // in two traces means equal positions.
        std::snprintf(line, sizeof(line), "%.6f,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%u\n", frame * dt, e.x, e.y,
                      e.z, l.x, l.y, l.z, static_cast<unsigned>(slot.own.GetFieldOfView()));
        csv += line;
    }
    const bVector3 &e = *slot.own.GetPosition();
    // After three seconds at a steady speed the eye has no lag left: it is within a centimetre of
    // five metres behind the car, at about x = 55.
    EXPECT_NEAR(e.x, a.mGeomPos.x - 5.0f, 0.01f);
    EXPECT_NEAR(e.y, a.mGeomPos.y, 0.01f);
    EXPECT_NEAR(e.z, a.mGeomPos.z + 1.5f, 0.01f);
    EXPECT_NEAR(a.mGeomPos.x, 60.0f, 1e-3f);
    // Angles count 65536 to the full turn: 65 * 65536 / 360 is 11832.9, cut to 11832 by the
    // integer division.
    EXPECT_EQ(slot.own.GetFieldOfView(), static_cast<bAngle>(bFloatToInt(65.0f * 65536.0f) / 360));
    return csv;
}

TEST_F(DrivingCamera, AStraightRunFollowsFiveBackAndTheTraceRepeats) {
    // The lambda captures nothing, which is what lets it convert to the plain function pointer the
    // trace takes.
    auto make = [](CameraAnchor *a) {
        return std::make_unique<DrivingCameraMover>(EVIEW_PLAYER1, a, Key("car"), POV_OUTSIDE_CLOSE, false);
    };
    const std::string first = StraightRunTrace(make);
    const std::string second = StraightRunTrace(make);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 180);
    // Exact equality is intended: a mover that kept state from the first run, or read something
    // the trace does not reset, would differ here.
    EXPECT_EQ(first, second);
    // The eye moved with the car all the way.
    EXPECT_NE(first.substr(0, first.find('\n')), first.substr(first.rfind('\n', first.size() - 2) + 1));
}

TEST_F(DrivingCamera, ResetAndDestructionPutTheCameraBack) {
    ViewSlot slot(EVIEW_PLAYER1);
    CameraAnchor a;
    Place(a, Facing(0, bVector3(0, 0, 0)));
    {
        auto m = Make(&a, "car", POV_OUTSIDE_CLOSE);
        EXPECT_EQ(slot.view->GetFirstCameraMover(), m.get());
        // Values that differ from the defaults, so that the reset has something visible to undo.
        slot.own.SetSimTimeMultiplier(0.5f);
        slot.own.SetFocalDistance(3.0f);
        FACflush = 0;
        const int frames = RealTimeFrames;
        // A recognisable frame count shows that ResetState stamps the camera with the current one.
        // The global is put back as soon as it has been checked.
        RealTimeFrames = 1234;
        m->ResetState();
        EXPECT_EQ(slot.own.GetSimTimeMultiplier(), 1.0f);
        EXPECT_EQ(slot.own.GetFocalDistance(), 0.0f);
        EXPECT_EQ(slot.own.GetLastDisparateTime(), 1234);
        RealTimeFrames = frames;
        EXPECT_TRUE(slot.own.bClearVelocity);
        EXPECT_EQ(QueryFlushAccumulationBuffer(), 1);
        // Changed again after the reset, so the 1.0 read after the block can only come from the
        // mover's destructor, which also takes the mover off the view's list.
        slot.own.SetSimTimeMultiplier(0.3f);
    }
    EXPECT_EQ(slot.own.GetSimTimeMultiplier(), 1.0f);
    EXPECT_EQ(slot.view->GetFirstCameraMover(), nullptr);
    // Without an anchor nothing moves and nothing breaks.
    DrivingCameraMover none(EVIEW_PLAYER1, nullptr, Key("car"), POV_OUTSIDE_CLOSE, true);
    // A copy, because the pointer leads to the camera's own matrix, which an update could
    // overwrite before the comparison.
    const bMatrix4 before = *slot.own.GetCameraMatrix();
    none.Update(0.5f);
    EXPECT_EQ(slot.own.GetCameraMatrix()->v3.z, before.v3.z);
    EXPECT_EQ(none.GetAnchor(), nullptr);
}

} // namespace
