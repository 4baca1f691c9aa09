/*
 * Pauses the ICE camera mover, if there is one; EICECameraUnPause clears the flag.
 */
#include "generated/Events/EICECameraPause.hpp"

#include "ICE/runtime/common/ICEManager.hpp"

void EICECameraPause::OnProcess() {
    if (TheICEManager.mCameraMover)
        TheICEManager.mCameraMover->mPaused = true;
}
