#pragma once
// A view's camera and its movers.

#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "UTL/UTLListable.hpp"

#include <cstdint>

struct CameraParams {
    bMatrix4 Matrix;    // world to camera; column 1 up, column 2 forward
    bVector3 Position;  // renderer frame
    bVector3 Direction; // renderer frame
    bVector4 FadeColor; // drawn over the view; alpha last
    float NearZ = 0.0f;
    float FarZ = 0.0f;
    uint16_t FieldOfView = 0; // 16-bit angle
    float LB_height = 0.0f;   // letterbox bars, a fraction of the view height
    float FocalDistance = 0.0f;
    float DepthOfField = 0.0f;      // 0: none
    float SimTimeMultiplier = 1.0f; // below 1 the simulation runs slowed
};

class Camera {
public:
    // Non-zero freezes every camera's updates.
    static int StopUpdating;

    Camera();
    CameraParams &GetCurrentKey() { return CurrentKey; }
    const CameraParams &GetCurrentKey() const { return CurrentKey; }
    // The camera's matrix for this frame; elapsed is the last frame's
    // wall-clock seconds.
    void SetCameraMatrix(const bMatrix4 &matrix, float elapsed);
    // A world point through the current matrix and field of view into
    // screen coordinates, -1 to 1 across the view (y down, a 4:3 screen);
    // false for a point not in front of the camera.
    bool ProjectNormalized(const bVector3 *world, bVector2 *screen) const;

    int RenderDash = 0;
    CameraParams CurrentKey{};
    CameraParams PreviousKey{};
    CameraParams VelocityKey{};
};

// The cameras the fixed views are given at start-up, and the debug camera
// that copies player 1's each frame.
extern Camera Player1Camera;
extern Camera Player2Camera;
extern Camera FlailerCamera;
extern Camera Player1RVMCamera;
extern Camera testCam;

enum CameraMoverTypes {
    CM_NONE = 0,
    CM_DRIVE_CUBIC = 1,
};

// What a camera mover follows.
struct CameraAnchor {
    unsigned int mWorldID = 0;
    float mVelMag = 0.0f;
    bool mIsNosEngaged = false;
    bVector3 mGeomPos{0.0f, 0.0f, 0.0f}; // the followed car's centre
};

class View;

class CameraMover : public bTNode<CameraMover> {
public:
    explicit CameraMover(Camera *camera, CameraMoverTypes type = CM_NONE) : Type(type), mCamera(camera) {
        Next = Prev = nullptr;
    }
    virtual ~CameraMover() {}
    Camera *GetCamera() const { return mCamera; }
    virtual bool IsOutsidePOV() const { return true; }
    virtual bool IsHoodPOV() const { return false; }
    // The followed object, or null.
    virtual CameraAnchor *GetAnchor() { return nullptr; }
    // Whatever the mover draws into the view (debug paths and the like).
    virtual void Render(View *view);

    CameraMoverTypes Type;

private:
    Camera *mCamera;
};

class IVehicle;

// The first camera mover of the view draws.
void RenderCameraMovers(View *view);

// The debug camera that follows a car of its choosing.
class DebugCarCameraMover {
public:
    static inline IVehicle *mVehicle = nullptr;
};
