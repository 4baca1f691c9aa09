// The drive rig: the sample disc's coupe, its player chassis and engine as
// the factory makes them, on level ground with the automatic gearbox: full
// throttle, then full brake; a step of steering; and the trace of a run.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ChassisSupport.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Physics/behaviors/ChassisHuman.hpp"
#include "Physics/behaviors/Engine.hpp"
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
        thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("FlatBody"), Sim::Param());
        body = static_cast<FlatBody *>(thing->Find<IRigidBody>());
        body->mMass = 1450.0f;
        body->mPosition = UMath::Vector3(0.0f, 0.62f, 0.0f);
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
        thing->ReleaseBehaviors();
        human.reset();
        controls.reset();
        vehicle.reset();
        thing->Kill();
    }
    IEngine *Engine() const { return thing->Find<IEngine>(); }
    ITransmission *Box() const { return thing->Find<ITransmission>(); }
    void Tick() {
        chassis->OnTaskSimulate(Car::kDt);
        engine->OnTaskSimulate(Car::kDt);
        body->Integrate(Car::kDt);
        EventSys::Flush(0);
    }
    float Speed() const { return UVector3(body->mVelocity).Magnitude(); }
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
    FlatBody *body = nullptr;
    Behavior *engine = nullptr;
    ChassisHuman *chassis = nullptr;
};

class DriveRig : public SimTest::SimFixture {
protected:
    void SetUp() override {
        SimTest::SimFixture::SetUp();
        const std::string text = SampleVault();
        ASSERT_FALSE(text.empty()) << "TW_SOURCE_DIR is not set";
        mVault = Load(text, mGC);
        ASSERT_TRUE(mVault.mOk);
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(3000.0f, "asphalt"));
    }
    void TearDown() override {
        mWorld.reset();
        Sim::Shutdown();
        SimTest::SimFixture::TearDown();
        Unload(mVault);
    }
    // 8 s of half throttle, then 10 s of full brake; the trace of the run.
    std::string Run(Rig &rig, std::vector<int> &gears, float &top, float &at20, float &stopped) {
        std::string trace;
        for (int i = 0; i < 60 * 18; ++i) {
            const bool gas = i < 60 * 8;
            rig.controls->gas = gas ? 0.5f : 0.0f;
            rig.controls->brake = gas ? 0.0f : 1.0f;
            rig.Tick();
            const int g = static_cast<int>(rig.Box()->GetGear());
            if (gears.empty() || gears.back() != g)
                gears.push_back(g);
            if (i == 60 * 6)
                at20 = rig.Speed();
            if (gas)
                top = rig.Speed();
            trace += rig.TraceLine(i);
        }
        stopped = rig.Speed();
        return trace;
    }
    CountingGC mGC;
    LoadedVault mVault;
    std::unique_ptr<LoadedWorld> mWorld;
    Behavior::Prototype mBody{UCrc32("FlatBody"), &FlatBody::Construct};
};

TEST_F(DriveRig, ThrottleShiftsUpAndTheBrakeStopsTheCarTheSameEachRun) {
    std::string traces[2];
    for (std::string &trace : traces) {
        Rig rig;
        ASSERT_NE(rig.chassis, nullptr);
        ASSERT_NE(rig.engine, nullptr);
        std::vector<int> gears;
        float top = 0.0f, at20 = 0.0f, stopped = 0.0f;
        trace = Run(rig, gears, top, at20, stopped);
        // Up through the gears one at a time.
        ASSERT_GE(gears.size(), 2u);
        EXPECT_EQ(gears[0], static_cast<int>(G_FIRST));
        EXPECT_EQ(gears[1], static_cast<int>(G_SECOND));
        EXPECT_GT(top, 20.0f);
        EXPECT_GT(top, at20);
        EXPECT_LT(stopped, 0.5f);
        EXPECT_TRUE(std::isfinite(rig.body->mPosition.z));
    }
    EXPECT_EQ(traces[0], traces[1]);
}

TEST_F(DriveRig, SteeringRightTurnsTheCarRight) {
    Rig rig;
    ASSERT_NE(rig.chassis, nullptr);
    rig.controls->gas = 0.5f;
    for (int i = 0; i < 180; ++i)
        rig.Tick();
    const UMath::Vector3 before = rig.body->mPosition;
    const UVector3 right0 = FlatBody::Row(rig.body->mMatrix.v0);
    rig.controls->gas = 0.3f;
    rig.controls->steer = 1.0f;
    for (int i = 0; i < 90; ++i)
        rig.Tick();
    const UVector3 moved = UVector3(rig.body->mPosition) - before;
    EXPECT_GT(moved.Dot(right0), 0.5f);
    // Heading turned clockwise seen from above: the forward row gained +x.
    EXPECT_GT(FlatBody::Row(rig.body->mMatrix.v2).Dot(right0), 0.05f);
}

} // namespace
