#include "Camera/CameraAI.hpp"

#include "Interfaces/Simables/ISimable.hpp"

namespace CameraAI {

namespace {
HSIMABLE gJumpCamRequest = 0;
const IPlayer *gTotaledCamRequest = nullptr;
constexpr int kNumViews = 4;
HSIMABLE gCarOverride[kNumViews] = {};
} // namespace

void SetCarHandleOverride(int view, HSIMABLE car) {
    if (view >= 0 && view < kNumViews)
        gCarOverride[view] = car;
}

HSIMABLE GetCarHandleOverride(int view) {
    return view >= 0 && view < kNumViews ? gCarOverride[view] : 0;
}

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
