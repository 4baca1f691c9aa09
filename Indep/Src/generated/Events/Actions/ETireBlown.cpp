/*
 * Fires the blow-out effect at the wheel whose tyre blew, directed along the body's up axis. A
 * handle that finds no object, a wheel index of 4 or more, or a missing chassis, vehicle or body
 * ends the event with nothing fired.
 */
#include "generated/Events/ETireBlown.hpp"

#include "AttribSys/AttribInstance.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Sim/common/SimEffect.hpp"

namespace {
// The vehicle attribute that names the blow-out effect.
constexpr uint32_t kBlowOutEffect = 0xD42E792F;
} // namespace

void ETireBlown::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (!simable || fIndex >= 4)
        return;
    IChassis *chassis = simable->QueryInterface<IChassis>();
    IVehicle *vehicle = simable->QueryInterface<IVehicle>();
    IRigidBody *body = simable->GetRigidBody();
    if (!chassis || !vehicle || !body)
        return;
    UMath::Vector3 position = chassis->GetWheelPos(fIndex);
    UMath::Vector3 up;
    body->GetUpVector(up);
    const Attrib::RefSpec *ref = static_cast<const Attrib::RefSpec *>(
        vehicle->GetVehicleAttributes().GetAttributePointer(kBlowOutEffect, 0));
    // A vehicle without the attribute gives a null collection, and Fire is still called with it.
    const Attrib::Collection *effect = ref ? ref->GetCollection() : nullptr;
    Sim::Effect::Fire(effect, position, up, simable->GetWorldID(),
                      simable->GetAttributes().GetConstCollection(), nullptr, 0);
}
