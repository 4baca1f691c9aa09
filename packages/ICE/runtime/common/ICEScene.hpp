#pragma once
// A playing cinematic scene, as far as the camera director asks it.

class ICEScene {
public:
    virtual ~ICEScene() {}
    // The scene drives the camera now.
    virtual bool IsControllingCamera() const { return mControllingCamera; }
    bool mControllingCamera = true;
};
