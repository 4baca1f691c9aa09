/*
 * Offers a jump camera when the handle finds a simable that is a player.
 */
#include "generated/Events/EPlayerAirborne.hpp"

#include "Camera/CameraAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void EPlayerAirborne::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (simable && simable->IsPlayer())
        CameraAI::MaybeDoJumpCam(simable);
}
