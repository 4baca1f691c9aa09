// The drive rig: the sample disc's coupe, its player chassis and engine as
// the factory makes them, on level ground with the automatic gearbox: full
// throttle, then full brake; a step of steering; and the trace of a run.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ChassisSupport.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Nokra/bPrintf.hpp"
#include "eventsys/EventSys.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Physics/behaviors/ChassisHuman.hpp"
#include "Physics/behaviors/Engine.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Sim/common/Sim.hpp"
#include "World/common/WCollider.hpp"
#include "generated/Events/EPlayerShift.hpp"

namespace {

using namespace ChassisTest;

std::string SampleVault() {
    const char *source = std::getenv("TW_SOURCE_DIR");
    if (!source)
        return "";
    std::ifstream in(std::string(source) + "/data/GLOBAL/ATTRIBUTES.vaults");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Human : public IHumanAI {
public:
    explicit Human(UCOM::Object *o) : IHumanAI(o) {}
    bool GetAiControl() const override { return false; }
};

// The driver's controls with traction control on.
class TractionControls : public Controls {
public:
    explicit TractionControls(UCOM::Object *o) : Controls(o) {}
    int GetTractionControlSetting() const override { return 1; }
    int GetABSSetting() const override { return 1; }
};

struct Rig {
    Rig() : thing(new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("vantor")), 0)) {
        vehicle = std::make_unique<CarVehicle>(thing, log, thing);
        vehicle->driver = DRIVER_HUMAN;
        controls = std::make_unique<TractionControls>(thing);
        human = std::make_unique<Human>(thing);
        const UMath::Vector3 at(0.0f, 0.68f, 0.0f), zero(0.0f, 0.0f, 0.0f), moment(2500.0f, 2700.0f, 700.0f),
            dimension(0.9f, 0.6f, 2.2f);
        RBComplexParams params(at, zero, zero, UMath::Matrix4::kIdentity, 1450.0f, moment, dimension, true,
                               nullptr, 0);
        thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("RigidBody"), params);
        body = thing->Find<IRigidBody>();
        engine = thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_ENGINE), UCrc32("Engine"), EngineParams());
        chassis = static_cast<ChassisHuman *>(thing->LoadBehavior(
            UCrc32(BEHAVIOR_MECHANIC_SUSPENSION), UCrc32("ChassisHuman"), SuspensionParams()));
        if (engine)
            engine->OnBehaviorChange(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION));
        if (chassis) {
            chassis->OnBehaviorChange(UCrc32(BEHAVIOR_MECHANIC_ENGINE));
            chassis->Reset();
        }
    }
    ~Rig() {
        thing->DetachEntity();
        if (driver)
            driver->Kill();
        thing->ReleaseBehaviors();
        human.reset();
        controls.reset();
        vehicle.reset();
        thing->Kill();
    }
    IEngine *Engine() const { return thing->Find<IEngine>(); }
    ITransmission *Box() const { return thing->Find<ITransmission>(); }
    void Tick() {
        // The wheels search the ground through the body's collider, kept
        // round the car as the world's update does.
        if (WCollider *collider = WCollider::Get(thing->GetWorldID()))
            collider->Refresh(body->GetPosition(), 3.0f, false);
        chassis->OnTaskSimulate(Car::kDt);
        engine->OnTaskSimulate(Car::kDt);
        RigidBody::PushSP(Sim::Internal::mWorkspace);
        RigidBody::Update(Car::kDt);
        RigidBody::PopSP();
        EventSys::Flush(0);
        // The ground is laid near the origin: the car is moved back along it.
        UMath::Vector3 p = body->GetPosition();
        if (p.z > 250.0f) {
            p.z -= 500.0f;
            body->SetPosition(p);
        }
    }
    float Speed() const { return body->GetSpeed(); }
    std::string TraceLine(int i) const {
        char line[256];
        std::snprintf(line, sizeof(line), "%.4f,%.6g,%.6g,%d,%.6g,%.6g,%.6g,%.6g\n", i * Car::kDt, Speed(),
                      Engine()->GetRPM(), static_cast<int>(Box()->GetGear()), chassis->GetWheelSlip(0),
                      chassis->GetWheelSlip(1), chassis->GetWheelSlip(2), chassis->GetWheelSlip(3));
        return line;
    }

    Fakes::Log log;
    Thing *thing;
    std::unique_ptr<CarVehicle> vehicle;
    std::unique_ptr<TractionControls> controls;
    std::unique_ptr<Human> human;
    IRigidBody *body = nullptr;
    Behavior *engine = nullptr;
    ChassisHuman *chassis = nullptr;
    PhysicsTest::Driver *driver = nullptr;
};

class DriveRig : public SimTest::SimFixture {
protected:
    void SetUp() override {
        SimTest::SimFixture::SetUp();
        const std::string text = SampleVault();
        ASSERT_FALSE(text.empty()) << "TW_SOURCE_DIR is not set";
        mVault = Load(text, mGC);
        ASSERT_TRUE(mVault.mOk);
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(1500.0f, "asphalt"));
    }
    void TearDown() override {
        mWorld.reset();
        Sim::Shutdown();
        SimTest::SimFixture::TearDown();
        Unload(mVault);
    }
    // 30 s of full throttle, then 10 s of full brake; the trace of the run.
    std::string Run(Rig &rig, std::vector<int> &gears, float &top, float &at20, float &stopped) {
        // stopped: how far the car moved over the last two seconds.
        std::string trace;
        float heldAt = 0.0f;
        for (int i = 0; i < 60 * 40; ++i) {
            const bool gas = i < 60 * 30;
            rig.controls->gas = gas ? 1.0f : 0.0f;
            rig.controls->brake = gas ? 0.0f : 1.0f;
            const float rpm = rig.Engine()->GetRPM();
            rig.Tick();
            const int g = static_cast<int>(rig.Box()->GetGear());
            if (!gears.empty() && g == gears.back() + 1 && gas) {
                // An upshift at the gearbox's shift point.
                const float point =
                    rig.Box()->GetShiftPoint(static_cast<GearID>(gears.back()), static_cast<GearID>(g));
                EXPECT_NEAR(rpm, point, 0.03f * point) << gears.back() << " to " << g;
            }
            if (gears.empty() || gears.back() != g)
                gears.push_back(g);
            if (i == 60 * 20)
                at20 = rig.Speed();
            if (i == 60 * 38)
                heldAt = rig.body->GetPosition().z;
            if (gas)
                top = rig.Speed();
            trace += rig.TraceLine(i);
        }
        stopped = std::fabs(rig.body->GetPosition().z - heldAt);
        return trace;
    }
    CountingGC mGC;
    LoadedVault mVault;
    std::unique_ptr<LoadedWorld> mWorld;
};

TEST_F(DriveRig, FullThrottleShiftsUpToATopSpeedAndTheBrakeStopsAndHoldsTheSameEachRun) {
    std::string traces[2];
    for (std::string &trace : traces) {
        Rig rig;
        ASSERT_NE(rig.chassis, nullptr);
        ASSERT_NE(rig.engine, nullptr);
        std::vector<int> gears;
        float top = 0.0f, at20 = 0.0f, stopped = 0.0f;
        trace = Run(rig, gears, top, at20, stopped);
        // Up through the gears one at a time.
        // Up through the gears one at a time, to fourth at least.
        ASSERT_GE(gears.size(), 4u);
        EXPECT_EQ(gears[0], static_cast<int>(G_FIRST));
        for (size_t i = 1; i < 4; ++i)
            EXPECT_EQ(gears[i], gears[i - 1] + 1) << i;
        EXPECT_GT(top, 40.0f);
        // Steady at the end: the last ten seconds of throttle added little.
        EXPECT_GT(top, at20);
        EXPECT_LT(top - at20, 0.1f * top);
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
