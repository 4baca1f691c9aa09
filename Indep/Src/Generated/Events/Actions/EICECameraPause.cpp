/*
 * Sets the pause flag on the ICE manager's camera mover, if it has one.
 */
#include "Generated/Events/EICECameraPause.hpp"

#include "Camera/ICEManager.hpp"

void EICECameraPause::OnProcess() {
    if (TheICEManager.mCameraMover)
        TheICEManager.mCameraMover->mPaused = true;
}
