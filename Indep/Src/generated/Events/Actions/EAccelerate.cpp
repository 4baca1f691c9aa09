/*
 * Applies an acceleration to a body as a force scaled by its mass, so light and heavy bodies
 * respond alike.
 */
#include "generated/Events/EAccelerate.hpp"

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "World/common/WTrigger.hpp"

void EAccelerate::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
    if (!body)
        return;
    UMath::Vector3 a(fAccelerationX, fAccelerationY, fAccelerationZ);
    // The object's axes win over the trigger's; with neither, the vector is taken in world axes.
    if (fLocalToObject != 0) {
        body->ConvertLocalToWorld(a, false);
    } else if (fLocalToTrigger != 0 && fTrigger) {
        const UMath::Vector4 &r0 = fTrigger->fMatRow0Width;
        const UMath::Vector4 &r2 = fTrigger->fMatRow2Length;
        UMath::Vector3 r1(0.0f, 1.0f, 0.0f);
        // The trigger's up axis is the world's unless flagged; then it is the cross product of
        // rows 2 and 0.
        if (fTrigger->fFlags & kTriggerFlag_NonUpYVec)
            r1 = UMath::Vector3(r2.y * r0.z - r2.z * r0.y, r2.z * r0.x - r2.x * r0.z,
                                r2.x * r0.y - r2.y * r0.x);
        // The copy is needed because a is overwritten one component at a time.
        UMath::Vector3 v = a;
        a.x = v.x * r0.x + v.y * r1.x + v.z * r2.x;
        a.y = v.x * r0.y + v.y * r1.y + v.z * r2.y;
        a.z = v.x * r0.z + v.y * r1.z + v.z * r2.z;
    }
    float mass = body->GetMass();
    body->ResolveForce(UMath::Vector3(a.x * mass, a.y * mass, a.z * mass));
}
