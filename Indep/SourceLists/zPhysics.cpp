// The physics unit's static initialisation, in the unit's order: the
// registries of simulated interfaces, the vehicle class keys, the driver
// table, the physics-object collector and the drafter registry are constant
// data, ready before any initialiser runs (the registries are the inline
// tables of the interfaces' UTL bases, with all their room reserved; the
// collector is PhysicsObject's GarbageNode base). What runs is the "VehicleSystem"
// subsystem record, the mechanic keys, whose names live in the arena as
// attribute names do, and the trajectory manager. The vehicle's factory record
// sits between the explosion's and the prop's, as in the unit's order. Code space is not recycled on this
// platform, so the unit records no range in gGlobalConstructors.

#include <cstring>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribStringKey.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bMemory.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/Explosion.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/Trajectory.hpp"
#include "Physics/VehicleSystem.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "UCOM/UCrc32.hpp"
#include "eventsys/EventHash.hpp"

// Each the name key of its own name.
namespace VehicleClass {
constinit const UCrc32 CAR = UCrc32(EventSys::Hash32("CAR"));
constinit const UCrc32 SUBMARINE = UCrc32(EventSys::Hash32("SUBMARINE"));
constinit const UCrc32 CHOPPER = UCrc32(EventSys::Hash32("CHOPPER"));
constinit const UCrc32 BIKE = UCrc32(EventSys::Hash32("BIKE"));
constinit const UCrc32 BOAT = UCrc32(EventSys::Hash32("BOAT"));
constinit const UCrc32 SNOWMOBILE = UCrc32(EventSys::Hash32("SNOWMOBILE"));
constinit const UCrc32 HOVER = UCrc32(EventSys::Hash32("HOVER"));
constinit const UCrc32 PLANE = UCrc32(EventSys::Hash32("PLANE"));
constinit const UCrc32 TANK = UCrc32(EventSys::Hash32("TANK"));
constinit const UCrc32 TRAILER = UCrc32(EventSys::Hash32("TRAILER"));
constinit const UCrc32 TRAIN = UCrc32(EventSys::Hash32("TRAIN"));
constinit const UCrc32 TRANSPORT = UCrc32(EventSys::Hash32("TRANSPORT"));
constinit const UCrc32 RC = UCrc32(EventSys::Hash32("RC"));
constinit const UCrc32 TRACTOR = UCrc32(EventSys::Hash32("TRACTOR"));
} // namespace VehicleClass

// The first row of a driver class whose vehicle class is null or matches.
constinit const AIBehaviors ai_behaviors[kNumAIBehaviors] = {
    {DRIVER_NONE, UCrc32(), UCrc32(EventSys::Hash32("AIVehicleEmpty"))},
    {DRIVER_HUB, UCrc32(), UCrc32(EventSys::Hash32("AIVehicleEmpty"))},
    {DRIVER_NIS, UCrc32(), UCrc32(EventSys::Hash32("AIVehicleEmpty"))},
    {DRIVER_RACER, UCrc32(), UCrc32(EventSys::Hash32("AIVehicleRacecar"))},
    {DRIVER_TRAFFIC, UCrc32(), UCrc32(EventSys::Hash32("AIVehicleTraffic"))},
    {DRIVER_COP, UCrc32(EventSys::Hash32("CHOPPER")), UCrc32(EventSys::Hash32("AIVehicleHelicopter"))},
    {DRIVER_COP, UCrc32(), UCrc32(EventSys::Hash32("AIVehicleCopCar"))},
    {DRIVER_HUMAN, UCrc32(), UCrc32(EventSys::Hash32("AIVehicleHuman"))},
    {DRIVER_GHOST, UCrc32(), UCrc32(EventSys::Hash32("AIVehicleGhost"))},
    {DRIVER_REMOTE, UCrc32(), UCrc32(EventSys::Hash32("AIVehicleHuman"))},
    {DRIVER_REMOTE_RACER, UCrc32(), UCrc32(EventSys::Hash32("AIVehicleGhost"))},
    {DRIVER_NONE, UCrc32(), UCrc32()},
};

namespace {

Sim::SubSystem gVehicleSystem("VehicleSystem", &VehicleSystem::Init, &VehicleSystem::Shutdown);

// A name key with its text, kept in the arena like the names of attribute data.
Attrib::StringKey NameKey(const char *name) {
    Attrib::StringKey key{};
    key.mHash32 = Attrib::StringHash32(name);
    const std::size_t size = std::strlen(name) + 1;
    if (char *text = static_cast<char *>(bMalloc(static_cast<int>(size), 0))) {
        std::memcpy(text, name, size);
        key.mString.set(text);
    }
    return key;
}

} // namespace

const Attrib::StringKey BEHAVIOR_MECHANIC_AI = NameKey("BEHAVIOR_MECHANIC_AI");
const Attrib::StringKey BEHAVIOR_MECHANIC_RIGIDBODY = NameKey("BEHAVIOR_MECHANIC_RIGIDBODY");
const Attrib::StringKey BEHAVIOR_MECHANIC_INPUT = NameKey("BEHAVIOR_MECHANIC_INPUT");
const Attrib::StringKey BEHAVIOR_MECHANIC_SUSPENSION = NameKey("BEHAVIOR_MECHANIC_SUSPENSION");
const Attrib::StringKey BEHAVIOR_MECHANIC_ENGINE = NameKey("BEHAVIOR_MECHANIC_ENGINE");
const Attrib::StringKey BEHAVIOR_MECHANIC_DAMAGE = NameKey("BEHAVIOR_MECHANIC_DAMAGE");
const Attrib::StringKey BEHAVIOR_MECHANIC_DRAW = NameKey("BEHAVIOR_MECHANIC_DRAW");
const Attrib::StringKey BEHAVIOR_MECHANIC_AUDIO = NameKey("BEHAVIOR_MECHANIC_AUDIO");
const Attrib::StringKey BEHAVIOR_MECHANIC_EFFECTS = NameKey("BEHAVIOR_MECHANIC_EFFECTS");
const Attrib::StringKey BEHAVIOR_MECHANIC_RESET = NameKey("BEHAVIOR_MECHANIC_RESET");
const Attrib::StringKey BEHAVIOR_MECHANIC_DAMAGEPHYSICS = NameKey("BEHAVIOR_MECHANIC_DAMAGEPHYSICS");

TrajectoryManager theTrajectoryManager;

namespace {
UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype
    gExplosionFactory(UCrc32(EventSys::Hash32("Explosion")), &Explosion::Construct);
UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype gPVehicleFactory(UCrc32(EventSys::Hash32("PVehicle")),
                                                                        &PVehicle::Construct);
} // namespace

Attrib::StringKey Smackable::CYLINDER = NameKey("CYLINDER");
Attrib::StringKey Smackable::TUBE = NameKey("TUBE");
Attrib::StringKey Smackable::CONE = NameKey("CONE");
Attrib::StringKey Smackable::SPHERE = NameKey("SPHERE");

namespace {
UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype
    gSmackableFactory(UCrc32(EventSys::Hash32("Smackable")), &Smackable::Construct);
Behavior::Prototype gRBSmackable(UCrc32(EventSys::Hash32("RBSmackable")), &RBSmackable::Construct);
} // namespace
