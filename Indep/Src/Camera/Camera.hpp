#pragma once
// A view's camera and its movers.

#include "Nokra/bVector.hpp"
#include "UTL/UTLListable.hpp"

struct CameraParams {
    bVector3 Position;  // renderer frame
    bVector3 Direction; // renderer frame
    bVector4 FadeColor; // drawn over the view; alpha last
};

class Camera {
public:
    CameraParams &GetCurrentKey() { return mCurrentKey; }

private:
    CameraParams mCurrentKey{};
};

// What a camera mover follows.
struct CameraAnchor {
    unsigned int mWorldID;
};

class CameraMover {
public:
    explicit CameraMover(Camera *camera) : mCamera(camera) {}
    virtual ~CameraMover() {}
    Camera *GetCamera() const { return mCamera; }
    // The followed object, or null.
    virtual CameraAnchor *GetAnchor() { return nullptr; }

private:
    Camera *mCamera;
};
