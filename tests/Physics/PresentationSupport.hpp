#pragma once
// A car for the draw and sound behaviours: an object of the test vault's
// car "testcar" with scripted vehicle, chassis, engine, gearbox, damage,
// induction, drafting and driver interfaces, drawn and heard through the
// real render and sound connections that each simulated frame pulls.

#include <memory>

#include "AttribSys/VaultFixture.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IDrafter.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IInductable.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/ISpikeable.hpp"
#include "Interfaces/Simables/IWheelDamage.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Drafter.hpp"
#include "Physics/PhysicsObjectSupport.hpp"
#include "QivXSound/SoundConn.hpp"
#include "Sim/SimTestSupport.hpp"
#include "World/CarLoader.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarRenderConn.hpp"

namespace PresentationTest {

// MODEL ties the vault to the car info: "testcar" is the one car type the fixture registers, while
// the collection "nomodel" names a model that has none. Renaming the model here means renaming it
// in SetUp as well.
inline const char *kVault = R"(
vault presentation
type bool 1 u8
type Attrib::StringKey 8 stringkey
class pvehicle layout 8
field MODEL Attrib::StringKey layout 0
type float 4
class smackable
field NO_CAR_EFFECT bool
field KILL_OFF_SCREEN float
collection pvehicle default
collection pvehicle testcar
MODEL testcar
collection pvehicle nomodel
MODEL unknowncar
collection smackable default
collection smackable hoodprop
KILL_OFF_SCREEN 0.5
)";

// Starts as an active human driver's car, not staging, with no glare and no AI. Activate and
// Deactivate only flip the flag, so a test can also set it directly.
class Vehicle : public Fakes::Vehicle {
public:
    Vehicle(UCOM::Object *o, Fakes::Log &log, ISimable *s) : Fakes::Vehicle(o, log, s) {}
    DriverClass GetDriverClass() const override { return driver; }
    bool IsActive() const override { return active; }
    void Activate() override { active = true; }
    void Deactivate() override { active = false; }
    bool IsStaging() const override { return staging; }
    // glare is a bit mask, and an id that covers several bits counts as on when one of them is
    // set.
    bool IsGlareOn(VehicleFX::ID id) override { return (glare & id) != 0; }
    IVehicleAI *GetAIVehiclePtr() const override { return ai; }
    float GetSlipAngle() const override { return slipAngle; }
    DriverClass driver = DRIVER_HUMAN;
    bool active = true, staging = false;
    uint32_t glare = 0;
    // Not owned: a test that points this at a Driver must keep that Driver alive while the vehicle
    // can still be asked for it.
    IVehicleAI *ai = nullptr;
    float slipAngle = 0.0f;
};

// Four wheels whose every answer is a field; wheel i answers 10 i + k for
// its k-th value unless a test sets it.
class Chassis : public IChassis {
public:
    // Gives most readings a different value per wheel, so that mixed-up wheels show in a test.
    // Wheel 2 has compression 0.3, ride height 0.03, spin 30 and load 3000; the radius is 0.3 for
    // all four.
    explicit Chassis(UCOM::Object *o) : IChassis(o) {
        for (int i = 0; i < 4; ++i) {
            compression[i] = 0.1f * float(i + 1);
            rideHeight[i] = 0.01f * float(i + 1);
            radius[i] = 0.3f;
            angular[i] = 10.0f * float(i + 1);
            load[i] = 1000.0f * float(i + 1);
        }
    }
    int GetNumWheels() const override { return 4; }
    const UMath::Vector3 &GetWheelPos(unsigned int) const override { return UMath::Vector3::kZero; }
    void MatchSpeed(float) override {}
    // The mask keeps an index inside the four entries here and in the getters below: 5 reads wheel
    // 1 instead of running past the array.
    float GetCompression(unsigned int w) const override { return compression[w & 3]; }
    float GetRideHeight(unsigned int w) const override { return rideHeight[w & 3]; }
    float GetWheelRadius(unsigned int w) const override { return radius[w & 3]; }
    float GetWheelAngularVelocity(int w) const override { return angular[w & 3]; }
    bool IsWheelOnGround(unsigned int w) const override { return ground[w & 3]; }
    float GetWheelSkid(unsigned int w) const override { return skid[w & 3]; }
    float GetWheelSlip(unsigned int w) const override { return slip[w & 3]; }
    float GetToleratedSlip(unsigned int w) const override { return tolerated[w & 3]; }
    float GetWheelLoad(unsigned int w) const override { return load[w & 3]; }
    float GetWheelDynamicSlipAngle(unsigned int w) const override { return slipAngle[w & 3]; }
    float GetWheelSteer(unsigned int w) const override { return steer[w & 3]; }
    float GetRenderMotion() const override { return renderMotion; }
    bool IsAntiBrakeLockOn() const override { return abs; }
    bool IsStabilityManagementOn() const override { return stability; }

    // These five have no initialisers of their own and rely on the constructor loop; an array
    // added here must be filled there too.
    float compression[4], rideHeight[4], radius[4], angular[4], load[4];
    bool ground[4] = {true, true, true, true};
    float skid[4] = {}, slip[4] = {}, tolerated[4] = {}, slipAngle[4] = {}, steer[4] = {};
    float renderMotion = 0.0f;
    bool abs = false, stability = false;
};

// The power range is fixed at 100 to 300, so a test places the engine within it through hp: 200 is
// halfway. Both fields start at zero, which puts hp below the minimum until a test sets it.
class Engine : public Fakes::Engine {
public:
    Engine(UCOM::Object *o, Fakes::Log &log) : Fakes::Engine(o, log) {}
    Rpm GetMaxRPM() const override { return maxRPM; }
    Hp GetMaxHorsePower() const override { return 300.0f; }
    Hp GetMinHorsePower() const override { return 100.0f; }
    Hp GetHorsePower() const override { return hp; }
    float maxRPM = 0.0f, hp = 0.0f;
};

class Gearbox : public Fakes::Transmission {
public:
    explicit Gearbox(UCOM::Object *o) : Fakes::Transmission(o) {}
    GearID GetGear() const override { return gear; }
    float GetTorqueSplit() const override { return split; }
    GearID gear = G_FIRST;
    float split = 0.5f;
};

// The setters do nothing, so steering and shift mode change only when a test writes the fields.
class Controls : public IInput {
public:
    explicit Controls(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override {}
    void SetControlGas(float) override {}
    float GetControlSteering() const override { return steering; }
    bool IsAutomaticShift() const override { return automatic; }
    float steering = 0.0f;
    bool automatic = true;
};

// Broken and cracked are separate masks: setting a bit in one leaves the other alone, so a light
// can be either, both or neither.
class Lights : public Fakes::DamageableVehicle {
public:
    Lights(UCOM::Object *o, Fakes::Log &log) : Fakes::DamageableVehicle(o, log) {}
    bool IsLightDamaged(VehicleFX::ID id) const override { return (broken & id) != 0; }
    bool IsLightCracked(VehicleFX::ID id) const override { return (cracked & id) != 0; }
    uint32_t broken = 0, cracked = 0;
};

class EngineDamage : public IEngineDamage {
public:
    explicit EngineDamage(UCOM::Object *o) : IEngineDamage(o) {}
    bool IsBlown() const override { return blown; }
    // Assigns and returns in one step, so it reports true even for an engine that was already
    // blown.
    bool Blow() override { return blown = true; }
    void Sabotage(float) override { sabotaged = true; }
    bool IsSabotaged() const override { return sabotaged; }
    // Clears both kinds of damage, whichever of them was set.
    void Repair() override { blown = sabotaged = false; }
    bool blown = false, sabotaged = false;
};

// One object answers for both the wheels and the tyres, which are tracked apart: bending a wheel
// leaves its tyre as it was, and a puncture does not bend the wheel.
class WheelDamage : public IWheelDamage, public ISpikeable {
public:
    explicit WheelDamage(UCOM::Object *o) : IWheelDamage(o), ISpikeable(o) {}
    eWheelDamage GetWheelDamage(unsigned int w) const override {
        return bent[w & 3] ? WHEEL_DAMAGE_BENT : WHEEL_DAMAGE_NONE;
    }
    // Stays zero whatever the per-wheel fields hold, as does the blowout count; damage shows only
    // when a wheel is asked for by index.
    int GetNumDamagedWheels() const override { return 0; }
    void DamageWheel(unsigned int w) override { bent[w & 3] = true; }
    eTireDamage GetTireDamage(unsigned int w) const override { return tires[w & 3]; }
    int GetNumBlowouts() const override { return 0; }
    void Puncture(unsigned int w) override { tires[w & 3] = TIRE_DAMAGE_PUNCTURED; }
    bool bent[4] = {};
    eTireDamage tires[4] = {};
};

class Charger : public IInductable {
public:
    explicit Charger(UCOM::Object *o) : IInductable(o) {}
    eInductionType GetInductionType() const override { return INDUCTION_ROOTS_BLOWER; }
    float GetSpool() const override { return 0.75f; }
    Psi GetCurrentPSI() const override { return 6.0f; }
    Psi GetMaxPSI() const override { return 8.0f; }
    bool HasBlowoffValve() const override { return true; }
    bool HasBypassValve() const override { return false; }
    float GetRelativeTorqueGain() const override { return 0.2f; }
    float GetBypassPosition() const override { return 0.5f; }
    bool IsBlowoffOpened() const override { return false; }
    bool IsWastegateOpened() const override { return true; }
};

// Plays a car that drafts another and is not drafted itself, so only the drafting value is above
// zero. That value, 0.625, is exact in binary and can be compared without a tolerance.
class Drafter : public IDrafter {
public:
    Drafter(UCOM::Object *o, ISimable *s) : IDrafter(o), mSimable(s) {}
    void UpdateDraftZone() override {}
    bool IsBeingDrafted() const override { return false; }
    bool IsDrafting() const override { return true; }
    void UpdateDrafting(float) override {}
    float GetDraftingValue() const override { return 0.625f; }
    float GetDraftingValueInDraftedZone(HSIMABLE) const override { return 0.0f; }
    float GetDraftedValue() const override { return 0.0f; }
    void UpdateDrafted(const IDrafter *, float) override {}
    // Hands out references to members, here and for the situation, so they hold only as long as
    // this object lives.
    const DraftZone &GetDraftZone() const override { return mZone; }
    const SituationInDraftZone &GetSituationInDraftZone(const IDrafter &) const override {
        return mSituation;
    }
    void UpdateSituationInDraftZone(HSIMABLE, float) override {}
    void ComputeDraftingForce(UMath::Vector3 &f) const override { f = UMath::Vector3::kZero; }
    ISimable *GetSimable() const override { return mSimable; }
    // Borrowed from the caller and never released here.
    ISimable *mSimable;
    DraftZone mZone;
    SituationInDraftZone mSituation{};
};

// A computer driver on a goal of the test's choice.
class Driver : public IVehicleAI {
public:
    // Attaching the driver to the object does not set Vehicle::ai; a test that needs
    // GetAIVehiclePtr to return it assigns that field as well.
    explicit Driver(UCOM::Object *o) : IVehicleAI(o) {}
    void SetDriverStyle(DriverStyle) override {}
    bool GetForceBrakeLightsOn() const override { return false; }
    UCrc32 GetGoalName() const override { return goal; }
    UCrc32 goal;
};

// A cinematic holding the body at fixed angles.
class Cinematic : public INISCarControl {
public:
    explicit Cinematic(UCOM::Object *o) : INISCarControl(o) {}
    float GetBurnout() const override { return 0.0f; }
    void SetBurnout(float) override {}
    void SetBrakeLock(bool, bool) override {}
    void SetConstraintAngle(Degrees) override {}
    void SetSteering(float, float) override {}
    bool SetNISPosition(const UMath::Matrix4 &, bool, float) override { return true; }
    void RestoreState() override {}
    void FullAnimationControl(int) override {}
    bool IsUnderFullAnimationControl() const override { return false; }
    void SetAnimPitch(float, float) override {}
    void SetAnimRoll(float, float) override {}
    void SetAnimShake(float, float, float, float) override {}
    // Pitch, roll and shake differ in size, and roll in sign, so a swapped pair or a lost sign is
    // visible. All three are exact in binary.
    float GetAnimPitch() const override { return 0.125f; }
    float GetAnimRoll() const override { return -0.25f; }
    float GetAnimShake() const override { return 0.5f; }
};

// The test car: its interfaces are there from the start; the behaviours
// come by name.
struct Car {
    // The object comes first because the vehicle attaches to it. Chassis, engine and gearbox are
    // left out until a test adds them, so a behaviour can also be tried without them. Passing
    // "nomodel" gives a car whose model has no car info.
    explicit Car(const char *collection = "testcar") {
        thing = new PhysicsTest::Thing(Attrib::Gen::pvehicle(Attrib::StringToKey(collection)), 0);
        vehicle = std::make_unique<Vehicle>(thing, log, thing);
        vehicle->mAttributes = Attrib::Gen::pvehicle(Attrib::StringToKey(collection));
    }
    // The order matters. Behaviours go first, while the interfaces they may use still exist; the
    // interfaces follow, roughly in reverse of their creation; the object they were all attached
    // to is killed last.
    ~Car() {
        thing->ReleaseBehaviors();
        box.reset();
        engine.reset();
        chassis.reset();
        vehicle.reset();
        thing->Kill();
    }
    // Meant to be called once per car: a second call would build the new chassis while the old one
    // is still attached.
    void AddChassis() { chassis = std::make_unique<Chassis>(thing); }
    void AddEngine() {
        engine = std::make_unique<Engine>(thing, log);
        box = std::make_unique<Gearbox>(thing);
    }
    // Hashes the behaviour's name and passes empty parameters, so it suits behaviours that need
    // none. The returned pointer must not be used after the destructor has released the
    // behaviours.
    Behavior *Load(const Attrib::StringKey &mechanic, const char *name) {
        return thing->LoadBehavior(UCrc32(mechanic), UCrc32(name), Sim::Param());
    }
    // The car's render connection, once one is open.
    CarRenderConn *RenderConnection() const {
        // The cast is unchecked and relies on this car's connection being a CarRenderConn. A null
        // result stays null, so check it before use.
        return static_cast<CarRenderConn *>(VehicleRenderConn::Find(thing->GetWorldID()));
    }
    CarSoundConn *SoundConnection() const {
        // Searches by world id, because the list can hold the connections of several cars; without
        // a match the result is null.
        for (CarSoundConn *c : CarSoundConn::GetList())
            if (c->GetWorldID() == thing->GetWorldID())
                return c;
        return nullptr;
    }

    Fakes::Log log;
    PhysicsTest::Thing *thing;
    std::unique_ptr<Vehicle> vehicle;
    std::unique_ptr<Chassis> chassis;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Gearbox> box;
};

class Fixture : public SimTest::SimFixture {
protected:
    void SetUp() override {
        SimTest::SimFixture::SetUp();
        mVault = Load(kVault, mGC);
        // A failure here ends SetUp and skips the test body, but TearDown still runs, with
        // mCarInfo empty; resetting an empty pointer does nothing.
        ASSERT_TRUE(mVault.mOk);
        mCarInfo = std::make_unique<LoadedCarInfo>(
            std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("testcar", CAR_USAGE_TYPE_RACING, "")});
    }
    void TearDown() override {
        // The vault is unloaded last, so the attribute collections stay loaded while the
        // simulation and the base fixture shut down.
        mCarInfo.reset();
        Sim::Shutdown();
        SimTest::SimFixture::TearDown();
        Unload(mVault);
    }
    // One simulated frame: the render and sound updates pull the packets.
    void Frames(int n = 1) {
        // Each pass advances by exactly one tick, so n counts ticks as well as frames.
        for (int i = 0; i < n; ++i)
            Frame(Sim::kTickDuration);
    }

    // Declared before the vault that is loaded with it, so it is destroyed later.
    CountingGC mGC;
    LoadedVault mVault;
    std::unique_ptr<LoadedCarInfo> mCarInfo;
};

} // namespace PresentationTest
