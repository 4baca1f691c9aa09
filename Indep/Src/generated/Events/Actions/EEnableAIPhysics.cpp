/*
 * Sets or removes the ChassisHuman override on a vehicle's suspension, then brings chassis and
 * engine to the given speed.
 */
#include "generated/Events/EEnableAIPhysics.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Behavior.hpp"

void EEnableAIPhysics::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (!simable)
        return;
    if (IVehicle *vehicle = simable->QueryInterface<IVehicle>()) {
        if (fEnable != 0)
            vehicle->SetBehaviorOverride(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION),
                                         UCrc32(stringhash32("ChassisHuman")));
        else
            vehicle->RemoveBehaviorOverride(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION));
        // One commit serves both branches.
        vehicle->CommitBehaviorOverrides();
    }
    // Chassis and engine are queried only after the commit, so the speed goes to the parts in
    // place after the switch.
    if (IChassis *chassis = simable->QueryInterface<IChassis>())
        chassis->MatchSpeed(fSpeed);
    if (IEngine *engine = simable->QueryInterface<IEngine>())
        engine->MatchSpeed(fSpeed);
}
