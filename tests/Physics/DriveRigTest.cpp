// The drive rig with the automatic gearbox: full throttle, then full brake;
// a step of steering; and the trace of a run.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "DriveRigSupport.hpp"
#include "Nokra/bPrintf.hpp"
#include "generated/Events/EPlayerShift.hpp"

namespace {

using namespace DriveRigTest;

TEST_F(DriveRig, FullThrottleShiftsUpToATopSpeedAndTheBrakeStopsAndHoldsTheSameEachRun) {
    std::string traces[2];
    for (std::string &trace : traces) {
        Rig rig;
        ASSERT_NE(rig.chassis, nullptr);
        ASSERT_NE(rig.engine, nullptr);
        std::vector<int> gears;
        float top = 0.0f, at35 = 0.0f, stopped = 0.0f;
        trace = Run(rig, gears, top, at35, stopped);
        // Up through the gears one at a time, to the top (sixth): nothing
        // but its own air drag holds the coupe back, and its 350 hp carry it
        // past the last shift point at 6th's red line.
        ASSERT_GE(gears.size(), 6u);
        EXPECT_EQ(gears[0], static_cast<int>(G_FIRST));
        for (size_t i = 1; i < 6; ++i)
            EXPECT_EQ(gears[i], gears[i - 1] + 1) << i;
        const int sixth = static_cast<int>(G_FIRST) + 5;
        EXPECT_NE(std::find(gears.begin(), gears.end(), sixth), gears.end());
        EXPECT_GT(top, 75.0f);
        // Steady at the end: the last ten seconds of throttle added little.
        EXPECT_GE(top, at35);
        EXPECT_LT(top - at35, 0.02f * top);
        // The brake stops the car and the hold keeps it there: over the last
        // two seconds it moves less than a centimetre.
        EXPECT_LT(stopped, 0.01f);
        EXPECT_TRUE(std::isfinite(rig.body->GetPosition().z));
    }
    EXPECT_EQ(traces[0], traces[1]);
}

TEST_F(DriveRig, ThePlayersUpshiftsAreEventsThePrintShowsAutomatic) {
    Rig rig;
    ASSERT_NE(rig.chassis, nullptr);
    rig.driver = new PhysicsTest::Driver;
    rig.thing->AttachEntity(rig.driver);
    ASSERT_TRUE(rig.thing->IsPlayer());
    rig.controls->gas = 1.0f;
    EventSys::PrintEvents = 1;
    const int printing = EnableReleasePrintf;
    EnableReleasePrintf = 1;
    static std::string out;
    out.clear();
    bSetUserPutStringFunction([](int, const char *text) {
        out += text;
        return 1;
    });
    for (int i = 0; i < 60 * 12; ++i)
        rig.Tick();
    bSetUserPutStringFunction(nullptr);
    EnableReleasePrintf = printing;
    EventSys::PrintEvents = 0;
    const std::string handle =
        "fhSimable=" + std::to_string(static_cast<unsigned int>(rig.thing->GetInstanceHandle()));
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> shifts;
    while (std::getline(lines, line))
        if (line.rfind("Event: EPlayerShift " + handle + " ", 0) == 0)
            shifts.push_back(line.substr(line.find("fAutomatic=")));
    ASSERT_GE(shifts.size(), 2u) << out.substr(0, 2000);
    EXPECT_EQ(shifts[0], "fAutomatic=1 fFrom=2 fTo=3");
    EXPECT_EQ(shifts[1], "fAutomatic=1 fFrom=3 fTo=4");
}

TEST_F(DriveRig, SteeringRightTurnsTheCarRight) {
    Rig rig;
    ASSERT_NE(rig.chassis, nullptr);
    rig.controls->gas = 0.5f;
    for (int i = 0; i < 180; ++i)
        rig.Tick();
    const UMath::Vector3 before = rig.body->GetPosition();
    UMath::Vector3 right0, forward1;
    rig.body->GetRightVector(right0);
    rig.controls->gas = 0.3f;
    rig.controls->steer = 1.0f;
    for (int i = 0; i < 90; ++i)
        rig.Tick();
    const UVector3 moved = UVector3(rig.body->GetPosition()) - before;
    EXPECT_GT(moved.Dot(right0), 0.5f);
    // The heading turned towards the old right.
    rig.body->GetForwardVector(forward1);
    EXPECT_GT(UVector3(forward1).Dot(right0), 0.05f);
}

} // namespace

namespace {

using namespace DriveRigTest;

// An upshift at full throttle: the clutch opens at once and closes again
// early in the shift, so the drive comes back long before the shift's
// second of throttle recovery is over.
TEST_F(DriveRig, AnUpshiftDrivesTheWheelsAgainEarlyInTheShift) {
    Rig rig;
    ASSERT_NE(rig.engine, nullptr);
    int shiftAt = -1, idle = 0;
    for (int i = 0; i < 60 * 6; ++i) {
        rig.controls->gas = 1.0f;
        rig.controls->brake = 0.0f;
        rig.Tick();
        if (shiftAt < 0 && rig.Box()->GetGear() == G_SECOND)
            shiftAt = i;
        if (shiftAt >= 0 && i - shiftAt < 60 && rig.Box()->GetDriveTorque() <= 0.0f)
            ++idle;
    }
    ASSERT_GE(shiftAt, 0) << "no shift into second";
    EXPECT_GT(idle, 0) << "the clutch opens for the shift";
    EXPECT_LE(idle, 18) << "ticks without drive in the shift's first second";
}

// Parked with no input, in first gear with the clutch engaged at idle: the
// engine braking only ever resists the driven wheels' spin, never turns them.
// What is left once the coupe has settled on its springs is the slow creep
// that its nose-up pose on them gives (the springs push along the body's up),
// held to under a millimetre a second.
TEST_F(DriveRig, AParkedCarInGearIsNeverDrivenByItsEngineBraking) {
    Rig rig;
    ASSERT_NE(rig.chassis, nullptr);
    for (int i = 0; i < 5 * 60; ++i)
        rig.Tick();
    const float start = rig.body->GetPosition().z;
    float fastest = 0.0f;
    for (int i = 0; i < 60 * 60; ++i) {
        rig.Tick();
        ASSERT_EQ(rig.Box()->GetGear(), G_FIRST);
        const Physics::Core::Tire::State &left = rig.chassis->GetTireState(2),
                                         &right = rig.chassis->GetTireState(3);
        const float spin = 0.5f * (left.angularVelocity + right.angularVelocity);
        const float braking = left.engineBrakingTorque + right.engineBrakingTorque;
        ASSERT_LE(braking * spin, 0.0f) << "tick " << i << ": " << braking << " N m at " << spin << " rad/s";
        fastest = std::max(fastest, std::fabs(rig.Speed()));
    }
    EXPECT_LT(fastest, 0.001f);
    EXPECT_LT(std::fabs(rig.body->GetPosition().z - start), 0.05f);
}

// The coupe with 0.15 of its torque: enough to beat its resistance in first
// gear, so at full throttle it keeps gaining speed past the launch's 5 m/s
// blend instead of holding at the speed that fifteen times its torque ratio
// gives the tread.
class WeakRig : public DriveRig {
protected:
    std::string Vault(const std::string &sample) const override {
        std::string text = sample;
        const std::string torque = "\nTORQUE 1000 9000 0 400 ";
        const size_t at = text.find(torque, text.find("collection vehicle vantor\n"));
        if (at != std::string::npos)
            text.replace(at, torque.size(), "\nTORQUE 1000 9000 0 60 ");
        return text;
    }
};

TEST_F(WeakRig, AWeakCarAcceleratesOutOfTheLaunchInFirstGear) {
    Rig rig;
    ASSERT_NE(rig.chassis, nullptr);
    rig.controls->gas = 1.0f;
    float at10 = 0.0f;
    for (int i = 0; i < 30 * 60; ++i) {
        rig.Tick();
        if (i == 10 * 60)
            at10 = rig.Speed();
    }
    const float at30 = rig.Speed();
    EXPECT_GT(at30, at10 + 1.0f) << "still gaining speed";
    EXPECT_GT(at30, 8.0f);
}

} // namespace
