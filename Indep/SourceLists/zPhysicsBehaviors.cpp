// The unit of the rigid-body and vehicle behaviours. Its initialiser puts
// them into service in a fixed order: the simulation subsystem "RigidBody",
// then the 28 behaviour classes by name, "RigidBody" first, so that the
// factory's list starts at "SpikeStrip". The initialiser runs from the
// unit's static initialisation and again, doing nothing, from start-up, so
// that the program always links the unit.

#include <bit>
#include <cstdint>
#include <new>

#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/damagespecs.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/rigidbodyspecs.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Misc/Startup.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/behaviors/ChassisHuman.hpp"
#include "Physics/behaviors/ChassisSimple.hpp"
#include "Physics/behaviors/ChassisSpline.hpp"
#include "Physics/behaviors/DamagePhysics.hpp"
#include "Physics/behaviors/DamageVehicle.hpp"
#include "Physics/behaviors/DrawVehicle.hpp"
#include "Physics/behaviors/Dynometer.hpp"
#include "Physics/behaviors/EffectsSmackable.hpp"
#include "Physics/behaviors/EffectsVehicle.hpp"
#include "Physics/behaviors/Engine.hpp"
#include "Physics/behaviors/RBCop.hpp"
#include "Physics/behaviors/RBGhost.hpp"
#include "Physics/behaviors/RBTractor.hpp"
#include "Physics/behaviors/RBVehicle.hpp"
#include "Physics/behaviors/ResetCar.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Physics/behaviors/SoundCar.hpp"
#include "Physics/behaviors/SpikeStrip.hpp"
#include "Physics/behaviors/VehicleTables.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "eventsys/EventHash.hpp"

namespace Attrib::Gen {
// A forward declaration is enough, because the type serves solely as the template argument that
// picks out which AttributeStructPtr holds the key.
class chopperspecs; // no chopper is built; only its key is kept
}

// The three graphs start default-constructed and get their points in InitzPhysicsBehaviors. They
// are defined above gRegistered, so within this unit their own construction comes before that
// assignment.
Graph JumpStabilization;
Graph SteeringErrorModelGraph;
Graph ClutchPlayTable;
// Both speeds read zero until InitzPhysicsBehaviors assigns them.
float kOneMPH = 0.0f;
float CounterSteerOn = 0.0f;

uintptr_t gStart_zPhysicsBehaviors = 0;
uintptr_t gEnd_zPhysicsBehaviors = 0;
// The third field links to the next range. It stays null until the initialiser puts this record at
// the head of gGlobalConstructors.
InstructionRange gConstructors_zPhysicsBehaviors = {0, 0, nullptr};

namespace {

// The unit's copies: the smallest normal float and its inverse.
float kFloatScaleUp = 0.0f;
float kFloatScaleDown = 0.0f;
// Constant-initialised, so it already reads false when the first dynamic initialiser calls
// InitzPhysicsBehaviors.
bool gInitialized = false;

// Points are x, y pairs in ascending x. The length is passed to Graph by hand as 3, so adding a
// point means changing that call too.
const bVector2 JumpStabilizationGraph[3] = {{0.0f, 0.0f}, {0.4f, 0.15f}, {2.0f, 5.0f}};
// The curve is odd: each x and its negative give opposite values, such as 50 at -30 and -50 at 30.
// Change points in pairs to keep it so.
const bVector2 vSteeringErrorModelData[11] = {{-30.0f, 50.0f}, {-20.0f, 15.0f}, {-10.0f, 7.0f}, {-6.0f, 3.0f},
                                              {-3.0f, 0.5f},   {-0.0f, 0.0f},   {3.0f, -0.5f},  {6.0f, -3.0f},
                                              {10.0f, -7.0f},  {20.0f, -15.0f}, {30.0f, -50.0f}};
// The value falls slowly from 1 at -10 to 0.875 at -0.3, then drops to 0 by -0.05.
const bVector2 ClutchPlayData[5] = {
    {-10.0f, 1.0f}, {-7.5f, 0.96f}, {-3.5f, 0.925f}, {-0.3f, 0.875f}, {-0.05f, 0.0f}};

// Builds the record in place in static storage, so no heap is needed and no destructor runs at
// exit. The caller's slot receives its address.
void Register(Behavior::Prototype *&slot, const char *name, Behavior::Constructor construct) {
    // Records live for the program's life, in registration order.
    alignas(Behavior::Prototype) static unsigned char storage[28][sizeof(Behavior::Prototype)];
    // Persists between calls and picks the next free cell. There is no bounds check: the 28 calls
    // below fill the storage exactly, so a new behaviour needs both this array and gPrototypes
    // enlarged.
    static int used = 0;
    slot = new (storage[used++]) Behavior::Prototype(UCrc32(EventSys::Hash32(name)), construct);
}

Behavior::Prototype *gPrototypes[28];

// Declared early because the initialiser takes its address before the definition appears.
void EndOfInitializer();

} // namespace

void InitzPhysicsBehaviors() {
    // A second pass would run past the 28 record cells and link the constructor range into the
    // list twice, making the list circular.
    if (gInitialized)
        return;
    gInitialized = true;
    // The bit patterns give 2 to the power -126 and 2 to the power 126, so the product of the two
    // is exactly 1.
    kFloatScaleUp = std::bit_cast<float>(0x00800000u);
    kFloatScaleDown = std::bit_cast<float>(0x7E800000u);
    gStart_zPhysicsBehaviors = reinterpret_cast<uintptr_t>(&InitzPhysicsBehaviors);
    AttributeStructPtr<Attrib::Gen::pvehicle>::mAttributeClass = Attrib::StringToKey("pvehicle");
    AttributeStructPtr<Attrib::Gen::chopperspecs>::mAttributeClass = Attrib::StringToKey("chopperspecs");
    AttributeStructPtr<Attrib::Gen::damagespecs>::mAttributeClass = Attrib::StringToKey("damagespecs");
    AttributeStructPtr<Attrib::Gen::vehicle>::mAttributeClass = Attrib::StringToKey("vehicle");
    AttributeStructPtr<Attrib::Gen::nos>::mAttributeClass = Attrib::StringToKey("nos");

    // A function-local static is constructed when control first reaches it, so the subsystem
    // record is made here, ahead of the behaviours, and lasts until the program exits.
    static Sim::SubSystem rigidBodySystem("RigidBody", &RigidBody::InitRigidBodySystem,
                                          &RigidBody::ShutdownRigidBodySystem);
    AttributeStructPtr<Attrib::Gen::rigidbodyspecs>::mAttributeClass = Attrib::StringToKey("rigidbodyspecs");
    // Advances in step with the counter inside Register, so gPrototypes[i] points to storage cell
    // i.
    int n = 0;
    Register(gPrototypes[n++], "RigidBody", &RigidBody::Construct);
    Register(gPrototypes[n++], "SimpleRigidBody", &SimpleRigidBody::Construct);
    Register(gPrototypes[n++], "RBVehicle", &RBVehicle::Construct);
    Register(gPrototypes[n++], "RBTractor", &RBTractor::Construct);
    Register(gPrototypes[n++], "RBTrailer", &RBTrailer::Construct);
    Register(gPrototypes[n++], "RBCop", &RBCop::Construct);
    Register(gPrototypes[n++], "RBGhost", &RBGhost::Construct);
    Register(gPrototypes[n++], "EffectsVehicle", &EffectsVehicle::Construct);
    Register(gPrototypes[n++], "EffectsCar", &EffectsCar::Construct);
    Register(gPrototypes[n++], "EffectsPlayer", &EffectsPlayer::Construct);
    Register(gPrototypes[n++], "EffectsSmackable", &EffectsSmackable::Construct);
    Register(gPrototypes[n++], "EffectsFragment", &EffectsFragment::Construct);
    Register(gPrototypes[n++], "DamageVehicle", &DamageVehicle::Construct);
    Register(gPrototypes[n++], "DamageRacer", &DamageRacer::Construct);
    Register(gPrototypes[n++], "DamageCopCar", &DamageCopCar::Construct);
    Register(gPrototypes[n++], "DamagePhysics", &DamagePhysics::Construct);
    // Assigned just before the chassis classes are registered.
    JumpStabilization = Graph(JumpStabilizationGraph, 3);
    Register(gPrototypes[n++], "ChassisSimple", &ChassisSimple::Construct);
    Register(gPrototypes[n++], "ChassisSpline", &ChassisSpline::Construct);
    Register(gPrototypes[n++], "ChassisHuman", &ChassisHuman::Construct);
    // About one mile per hour in metres per second.
    kOneMPH = 0.44703f;
    // Thirty times kOneMPH: 30 x 0.44703 = 13.4109.
    CounterSteerOn = 13.4109f;
    Register(gPrototypes[n++], "Engine", &Engine::Construct);
    SteeringErrorModelGraph = Graph(vSteeringErrorModelData, 11);
    ClutchPlayTable = Graph(ClutchPlayData, 5);
    Register(gPrototypes[n++], "DrawTraffic", &DrawTraffic::Construct);
    Register(gPrototypes[n++], "DrawNISCar", &DrawNISCar::Construct);
    Register(gPrototypes[n++], "DrawCopCar", &DrawCopCar::Construct);
    Register(gPrototypes[n++], "DrawRaceCar", &DrawRaceCar::Construct);
    Register(gPrototypes[n++], "SoundRacer", &SoundRacer::Construct);
    Register(gPrototypes[n++], "Dynometer", &Dynometer::Construct);
    Register(gPrototypes[n++], "ResetCar", &ResetCar::Construct);
    Register(gPrototypes[n++], "SpikeStrip", &SpikeStrip::Construct);

    gEnd_zPhysicsBehaviors = reinterpret_cast<uintptr_t>(&EndOfInitializer);
    // The old list head must be copied into the record before the head is replaced on the next
    // line; in the other order the record would link to itself and the earlier ranges would be
    // lost.
    gConstructors_zPhysicsBehaviors = {gStart_zPhysicsBehaviors, gEnd_zPhysicsBehaviors, gGlobalConstructors};
    gGlobalConstructors = &gConstructors_zPhysicsBehaviors;
}

namespace {

// Empty because its address alone is used, as the end mark of the range.
void EndOfInitializer() {}

// The unit's own static initialisation.
const bool gRegistered = (InitzPhysicsBehaviors(), true);

} // namespace
