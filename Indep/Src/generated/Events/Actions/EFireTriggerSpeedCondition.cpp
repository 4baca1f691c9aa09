/*
 * Fires a trigger when a simable's speed lies on the chosen side of a limit.
 */
#include "generated/Events/EFireTriggerSpeedCondition.hpp"

#include <cmath>

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "World/common/WTrigger.hpp"

void EFireTriggerSpeedCondition::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
    if (!fTrigger || !body)
        return;
    const UMath::Vector3 &v = body->GetLinearVelocity();
    float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Both tests are strict: velocity (3, 0, 4) gives speed 5, which fires neither way at a limit
    // of 5.
    bool fire = fTriggerIfSpeedBelow != 0 ? speed < fSpeed : speed > fSpeed;
    if (fire)
        fTrigger->FireEvents(fhSimable);
}
