#pragma once
// Camera shakers: a short shake of the player views along a vector.

#include "Nokra/bVector.hpp"

struct CameraShaker {
    bool mActive;
    bVector3 mVector;
    float mDuration;  // seconds
    float mFrequency; // oscillations per second
};

constexpr int kNumCameraShakers = 4;

// Starts shaker N along the vector (0.6 s at 11.74265 Hz); an unknown shaker does nothing.
void ForceCameraShake(int shaker, bVector3 *vector);
void ResetCameraShakers();
const CameraShaker *GetCameraShaker(int shaker);
