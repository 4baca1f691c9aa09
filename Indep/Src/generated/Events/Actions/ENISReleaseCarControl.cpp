/*
 * Hands a car from the cinematic to the race: AI control is enabled through the scene, animating
 * ends, and the start message is posted last. Without a running cinematic nothing happens; a
 * missing scene skips only the AI step.
 */
#include "generated/Events/ENISReleaseCarControl.hpp"

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Generated/Messages/MCommandRacerStart.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

void ENISReleaseCarControl::OnProcess() {
    ISimable *car = FindSimable(fhSimable);
    IVehicle *vehicle = car ? car->QueryInterface<IVehicle>() : nullptr;
    if (!vehicle || !INIS::mInstance)
        return;
    if (CAnimScene *scene = INIS::mInstance->GetAnimScene())
        scene->EnableAICarControl(vehicle);
    vehicle->SetAnimating(false);
    // The race logic starts this racer.
    MCommandRacerStart(fhSimable, 0.0f).Post(EventSys::Hash32("Gameplay"));
}
