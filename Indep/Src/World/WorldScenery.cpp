#include "World/WorldScenery.hpp"
#include "World/Rain.hpp"

#include "Lumivex/eView.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bChunk.hpp"

int ForceAllSceneryDetailLevels = -1;
int PrecipitationEnable = 0;
unsigned char SceneryGroupEnabledTable[kNumSceneryGroups];

TrackOBB *TrackOBBTable = nullptr;
int NumTrackOBBs = 0;

int GetNumTrackOBBs() {
    return NumTrackOBBs;
}

const TrackOBB *GetTrackOBB(int i) {
    return i >= 0 && i < NumTrackOBBs ? &TrackOBBTable[i] : nullptr;
}

int LoaderTrackOBB(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_TRACK_OBB)
        return 0;
    const int count = chunk->GetAlignedSize(16) / static_cast<int>(sizeof(TrackOBB));
    TrackOBBTable = count > 0 ? reinterpret_cast<TrackOBB *>(chunk->GetAlignedData(16)) : nullptr;
    NumTrackOBBs = count > 0 ? count : 0;
    return 1;
}

int UnloaderTrackOBB(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_TRACK_OBB)
        return 0;
    TrackOBBTable = nullptr;
    NumTrackOBBs = 0;
    return 1;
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
    rainOverrideIntensity = intensity;
}

float GetOverRideRainIntensity() {
    return rainOverrideIntensity;
}
