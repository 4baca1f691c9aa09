#pragma once
// The debug cameras flown from a controller: a free world camera and an
// orbit around a car. Each keeps its eye and target class-wide, and holds
// the near plane at 0.5 while it lives.

#include "Camera/Camera.hpp"

class ActionQueue;
class IVehicle;

// Moves the tweak display's jump target (y = 0: none) and the eye and
// target set from the tweak display (simulation axes).
extern bVector3 JumpToPosition;
extern bool gDebugCameraSetEye, gDebugCameraSetLook;
extern UMath::Vector3 gDebugCameraTweakableEye, gDebugCameraTweakableLook;

// An action's value through the debug cameras' response curve.
float DebugCameraInput(float value);

class DebugWorldCameraMover : public CameraMover {
public:
    DebugWorldCameraMover(int view, const bVector3 *start_position, const bVector3 *start_direction, int jp);
    ~DebugWorldCameraMover() override;
    void Update(float dt) override;
    void JoyHandler();

    float HeightInc = 0.0f, ForwardInc = 0.0f, ForwardAnalogInc = 0.0f, StrafeInc = 0.0f;
    short TurnHInc = 0, TurnVInc = 0;
    float RoadNetworkXInc = 0.0f, RoadNetworkYInc = 0.0f;
    int JoyPort;
    float PrevNearZ = 0.0f;
    ActionQueue *mActionQ = nullptr;

    static bVector3 Eye, Look;
    static int TurboOn, SuperTurboOn;
    static float TurboSpeed, SuperTurboSpeed;
};

class DebugCarCameraMover : public CameraMover {
public:
    DebugCarCameraMover(int view, const bVector3 *start_position, const bVector3 *start_direction, int jp);
    ~DebugCarCameraMover() override;
    void Update(float dt) override;
    void JoyHandler();

    float HeightInc = 0.0f, ForwardInc = 0.0f, ForwardAnalogInc = 0.0f, StrafeInc = 0.0f;
    short TurnHInc = 0, TurnVInc = 0;
    float mCameraDistance = 10.0f;
    float mCameraPitch = 0.001f;
    float mCameraRotation = 0.0f;
    bVector3 mCarHeading{0.0f, 0.0f, 0.0f};
    bVector3 mCarPosition{0.0f, 0.0f, 0.0f};
    float RoadNetworkXInc = 0.0f, RoadNetworkYInc = 0.0f;
    int JoyPort;
    float PrevNearZ = 0.0f;
    ActionQueue *mActionQ = nullptr;

    static bVector3 Eye, Look;
    static int TurboOn, SuperTurboOn;
    // The car to orbit (null: the mover does nothing).
    static inline IVehicle *mVehicle = nullptr;
};
