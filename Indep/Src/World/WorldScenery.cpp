#include "World/WorldScenery.hpp"

#include "Lumivex/eView.hpp"
#include "Misc/GameFlow.hpp"

int ForceAllSceneryDetailLevels = -1;
int PrecipitationEnable = 0;
unsigned char SceneryGroupEnabledTable[kNumSceneryGroups];

int GetNumTrackOBBs() {
    return 0;
}

const TrackOBB *GetTrackOBB(int) {
    return nullptr;
}
int FacePixelation::mPixelationOn = 0;
float FacePixelation::mWidth = 16.0f;
float FacePixelation::mHeight = 16.0f;
bVector3 FacePixelation::mWorldPos(0.0f, 0.0f, 0.0f);

void FacePixelation::Render() {
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING || !mPixelationOn || !MyView)
        return;
    bVector3 screen;
    MyView->GetScreenPosition(&screen, &mWorldPos);
    mScreenX = screen.x;
    mScreenY = screen.y;
}

void FacePixelation::GetData(float *x, float *y, float *w, float *h) const {
    *x = mScreenX;
    *y = mScreenY;
    *w = mWidth;
    *h = mHeight;
}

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
