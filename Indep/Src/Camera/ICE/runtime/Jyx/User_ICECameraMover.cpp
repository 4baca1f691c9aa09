/*
 * Puts the take player behind the game's camera mover interface: the constructor wraps the anchor
 * and the view's camera in an ICECameraMover and registers it with TheICEManager, Update advances
 * it, and the destructor deletes it.
 */
#include "Camera/ICE/runtime/Jyx/User_ICECameraMover.hpp"

#include "Camera/ICE/runtime/Jyx/ICEUser.hpp"
#include "ICE/runtime/common/ICEManager.hpp"

User_ICECameraMover::User_ICECameraMover(int view, CameraAnchor *anchor, ICETake *take)
    : CameraMover(view, CM_ICE) {
    mICEMover =
        new ICECameraMover(view, new User_ICECameraAnchor(anchor), take, new User_ICECamera(GetCamera()));
    TheICEManager.Register(mICEMover);
}

User_ICECameraMover::~User_ICECameraMover() {
    delete mICEMover;
    mICEMover = nullptr;
}

void User_ICECameraMover::Update(float dt) {
    if (mICEMover)
        mICEMover->UpdateFrameEnd(dt);
}

bool User_ICECameraMover::IsLockedToRenderObject() const {
    return mICEMover && mICEMover->mLockToRenderObject;
}
