/*
 * Reduces a car's attribute data to the factors that jyx_acceleration_model plans speeds with. The
 * setup overloads form a chain: the outer ones look up the vehicle collection, its mass and the
 * aerodynamic coefficients, and the first one computes the fields. Data absent on the way is
 * passed on as zero, so the chain still runs to its end. A single tyre evaluation supplies both
 * cornering and braking.
 */
#include "AI/DriveLine/AIHandlingStats.hpp"

#include <cstring>

#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/Core/TirePatch.hpp"
#include "Physics/PhysicsInfo.hpp"

namespace {

// Braking force of a unit load at 13 % slip on the front tyre.
float TyreGrip(const Attrib::Gen::vehicle &vehicle, float mass) {
    Physics::Core::TirePatch::State state;
    std::memset(&state, 0, sizeof(state));
    Physics::Info::PrepareTirePatch(vehicle, state, 0);
    // Set after PrepareTirePatch so that these values replace whatever it stored in the same
    // fields.
    state.mass = mass;
    state.slipRatio = 0.13f;
    state.load = 1.0f;
    state.slipAngle = 0.0f;
    state.surfaceGripCoef = 1.0f;
    const void *mu = vehicle.GetAttributePointer(Attrib::StringToKey("Mu0"), 0);
    state.staticGrip = mu ? *static_cast<const float *>(mu) : 0.0f;
    Physics::Core::TirePatch::Result result{};
    Physics::Core::TirePatch::Compute(state, result);
    // Feeds the first pass's longitudinal_Fxo back in, so the force returned is that of the second
    // pass.
    state.longitudinal_Fxo = result.longitudinal_Fxo;
    Physics::Core::TirePatch::Compute(state, result);
    return result.longitudeForce;
}

float Attribute(const Attrib::Instance &instance, const char *name) {
    const void *p = instance.GetAttributePointer(Attrib::StringToKey(name), 0);
    return p ? *static_cast<const float *>(p) : 0.0f;
}

const Attrib::Collection *VehicleCollection(const Attrib::Gen::pvehicle &pvehicle) {
    const void *p = pvehicle.GetAttributePointer(Attrib::Gen::pvehicle::vehicle_Key(), 0);
    return p ? static_cast<const Attrib::RefSpec *>(p)->GetCollection() : nullptr;
}

} // namespace

void ai_handling_stats::setup(const Attrib::Gen::vehicle &vehicle, float mass, float downcoeff,
                              float dragcoeff, float maxtorque, float rpm) {
    const void *ref = vehicle.GetAttributePointer(Attrib::StringToKey("NOS"), 0);
    const Attrib::Collection *nosCollection =
        ref ? static_cast<const Attrib::RefSpec *>(ref)->GetCollection() : nullptr;
    // Without a collection of its own the car takes the default one; if that has no layout either,
    // boost is 0 and both engine factors are equal.
    if (!nosCollection)
        nosCollection = Attrib::FindCollection(Attrib::Gen::nos::ClassKey(), Attrib::StringToKey("default"));
    const Attrib::Gen::nos nos(nosCollection);
    const float boost = nos.GetLayoutPointer() ? nos.TORQUE_BOOST() : 0.0f;
    const float grip = TyreGrip(vehicle, mass);
    // A car without its vehicle collection weighs nothing: its factors are
    // then 0 rather than infinite.
    const float perMass = mass > 0.0f ? 1.0f / mass : 0.0f;
    // Tightens sharp bends: a curvature of 0.1 counts as 0.1 + 2.25 * 0.01 = 0.1225.
    curvaturequadraticterm = 2.25f;
    // Torque times angular speed is power, and 0.104719765 turns rpm into radians per second. 400
    // Nm at 6000 rpm in a 1500 kg car gives 400 * 628.3 * 0.8 / 1500, about 134 W/kg.
    enginefactor = maxtorque * (rpm * 0.104719765f * 0.8f) * perMass;
    nosenginefactor = enginefactor * (1.0f + boost);
    // Not scaled by perMass: grip was computed for a unit load, so it is already a force per load.
    cornerfactor = grip * 0.51f;
    brakefactor = grip * 0.76f;
    downfactor = downcoeff * perMass;
    dragfactor = dragcoeff * perMass;
}

void ai_handling_stats::setup(const Attrib::Gen::vehicle &vehicle, float mass, const IChassis *chassis,
                              float maxtorque, float rpm) {
    const float down = chassis ? chassis->GetDownCoefficient() : 0.0f;
    const float drag = chassis ? chassis->GetDragCoefficient() : 0.0f;
    setup(vehicle, mass, down, drag, maxtorque, rpm);
}

void ai_handling_stats::setup(const Attrib::Gen::vehicle &vehicle, float mass) {
    float rpm = 0.0f;
    // 1.3558 converts pound-feet to newton metres. Without layout data torque and rpm both stay 0,
    // and so do the engine factors.
    const float torque =
        vehicle.GetLayoutPointer() ? Physics::Info::MaxInductedTorque(vehicle, rpm) * 1.3558f : 0.0f;
    setup(vehicle, mass, Attribute(vehicle, "AERO_COEFFICIENT"), Attribute(vehicle, "DRAG_COEFFICIENT"),
          torque, rpm);
}

void ai_handling_stats::setup(const Attrib::Gen::pvehicle &pvehicle, const IChassis *chassis, float maxtorque,
                              float rpm) {
    const Attrib::Gen::vehicle vehicle(VehicleCollection(pvehicle));
    // MASS is read through the layout, which a null collection may not provide, hence the check.
    const float mass = vehicle.GetLayoutPointer() ? vehicle.MASS() : 0.0f;
    setup(vehicle, mass, chassis, maxtorque, rpm);
}

void ai_handling_stats::setup(const Attrib::Gen::pvehicle &pvehicle) {
    const Attrib::Gen::vehicle vehicle(VehicleCollection(pvehicle));
    setup(vehicle, vehicle.GetLayoutPointer() ? vehicle.MASS() : 0.0f);
}

void ai_handling_stats::setup(IVehicle *vehicle, float maxtorque, float rpm) {
    if (!vehicle) {
        *this = ai_handling_stats{};
        return;
    }
    const IChassis *chassis = vehicle->QueryInterface<IChassis>();
    setup(vehicle->GetVehicleAttributes(), chassis, maxtorque, rpm);
}
