/*
 * Clears the pause flag on the ICE manager's camera mover, if it has one.
 */
#include "Generated/Events/EICECameraUnPause.hpp"

#include "Camera/ICEManager.hpp"

void EICECameraUnPause::OnProcess() {
    if (TheICEManager.mCameraMover)
        TheICEManager.mCameraMover->mPaused = false;
}
