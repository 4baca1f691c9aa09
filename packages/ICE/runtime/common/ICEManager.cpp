#include "ICE/runtime/common/ICEManager.hpp"

#include "Nokra/bString.hpp"

ICEManager TheICEManager;

void ICEManager::SetGenericCameraToPlay(const char *name, int track, int flags) {
    bSafeStrCpy(mGenericGroupName, name ? name : "");
    mGenericTrackIndex = track;
    mGenericContextID = flags;
}

int gGameBreakerCamera = 0;
