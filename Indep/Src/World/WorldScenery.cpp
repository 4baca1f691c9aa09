#include "World/WorldScenery.hpp"

int ForceAllSceneryDetailLevels = -1;
int PrecipitationEnable = 0;
int FacePixelation::mPixelationOn = 0;
float FacePixelation::mWidth = 0.0f;
float FacePixelation::mHeight = 0.0f;

namespace {
constexpr int kMaxDisabledGroups = 32;
unsigned int gDisabledGroups[kMaxDisabledGroups];
int gNumDisabledGroups = 0;
float gRainOverride = -1.0f;
} // namespace

void DisableSceneryGroup(unsigned int nameHash) {
    if (IsSceneryGroupDisabled(nameHash) || gNumDisabledGroups >= kMaxDisabledGroups)
        return;
    gDisabledGroups[gNumDisabledGroups++] = nameHash;
}

bool IsSceneryGroupDisabled(unsigned int nameHash) {
    for (int i = 0; i < gNumDisabledGroups; ++i)
        if (gDisabledGroups[i] == nameHash)
            return true;
    return false;
}

void SetOverRideRainIntensity(float intensity) {
    gRainOverride = intensity;
}

float GetOverRideRainIntensity() {
    return gRainOverride;
}
