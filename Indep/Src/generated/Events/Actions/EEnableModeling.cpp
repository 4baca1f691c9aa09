/*
 * Turns modeling on for a simable's collision body when fEnable is non-zero and off when it is
 * zero.
 */
#include "generated/Events/EEnableModeling.hpp"

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void EEnableModeling::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    ICollisionBody *body = simable ? simable->QueryInterface<ICollisionBody>() : nullptr;
    if (!body)
        return;
    if (fEnable != 0)
        body->EnableModeling();
    else
        body->DisableModeling();
}
