#include "generated/Events/ENISNukeSmack.hpp"

#include "Animation/NISProps.hpp"

void ENISNukeSmack::OnProcess() {
    // Authored in the renderer's frame.
    NIS_NukeSmackablesWithinRange(UMath::Vector3(-fPositionY, fPositionZ, fPositionX), fRadius);
}
