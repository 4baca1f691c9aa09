/*
 * Clears the pause flag that EICECameraPause sets on the camera mover.
 */
#include "generated/Events/EICECameraUnPause.hpp"

#include "ICE/runtime/common/ICEManager.hpp"

void EICECameraUnPause::OnProcess() {
    if (TheICEManager.mCameraMover)
        TheICEManager.mCameraMover->mPaused = false;
}
