#pragma once
// The game camera mover that plays the shot engine's takes on a view.

#include "Camera/Camera.hpp"

class ICECameraMover;
class ICETake;

class User_ICECameraMover : public CameraMover {
public:
    User_ICECameraMover(int view, CameraAnchor *anchor, ICETake *take);
    ~User_ICECameraMover() override;
    void Update(float dt) override;
    bool IsLockedToRenderObject() const;

    ICECameraMover *mICEMover = nullptr;
};
