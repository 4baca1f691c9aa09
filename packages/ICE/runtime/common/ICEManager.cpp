#include "ICE/runtime/common/ICEManager.hpp"

#include "Nokra/bString.hpp"

ICEManager TheICEManager;

void ICEManager::SetGenericCameraToPlay(const char *name, int track, int flags) {
    bSafeStrCpy(mGenericGroupName, name ? name : "");
    mGenericTrackIndex = track;
    mGenericContextID = flags;
}

// Takes play once the shot data is loaded; until then there is nothing to advance.
void ICEManager::Update(float) {}

void ICECameraMover::UpdateFrameBegin(float) {}
