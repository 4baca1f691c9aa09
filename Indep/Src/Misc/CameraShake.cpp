#include "Misc/CameraShake.hpp"

namespace {
CameraShaker gShakers[kNumCameraShakers];
}

void ForceCameraShake(int shaker, bVector3 *vector) {
    if (shaker < 0 || shaker >= kNumCameraShakers || !vector)
        return;
    CameraShaker &s = gShakers[shaker];
    s.mActive = true;
    s.mVector = *vector;
    s.mDuration = 0.6f;
    s.mFrequency = 11.74265f;
}

void ResetCameraShakers() {
    for (CameraShaker &s : gShakers)
        s = CameraShaker{};
}

const CameraShaker *GetCameraShaker(int shaker) {
    return shaker >= 0 && shaker < kNumCameraShakers ? &gShakers[shaker] : nullptr;
}
