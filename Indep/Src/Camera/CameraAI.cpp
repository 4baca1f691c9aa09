#include "Camera/CameraAI.hpp"

#include "Interfaces/Simables/ISimable.hpp"

namespace CameraAI {

namespace {
HSIMABLE gJumpCamRequest = 0;
const IPlayer *gTotaledCamRequest = nullptr;
} // namespace

void MaybeDoTotaledCam(const IPlayer *player) {
    gTotaledCamRequest = player;
}

const IPlayer *TakeTotaledCamRequest() {
    const IPlayer *p = gTotaledCamRequest;
    gTotaledCamRequest = nullptr;
    return p;
}

void MaybeDoJumpCam(const ISimable *simable) {
    if (simable)
        gJumpCamRequest = simable->GetInstanceHandle();
}

HSIMABLE TakeJumpCamRequest() {
    HSIMABLE h = gJumpCamRequest;
    gJumpCamRequest = 0;
    return h;
}

} // namespace CameraAI
