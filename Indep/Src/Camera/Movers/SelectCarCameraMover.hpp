#pragma once
// The orbit camera of the garage, car-select screens and photo mode: it
// circles a point near the car at a distance, eased toward a desired pose
// or steered by the pad.

#include "Camera/Camera.hpp"

struct SelectCarCameraData {
    float OrbitVAngle = 0.0f; // degrees; 90 is level with the look-at point
    float OrbitHAngle = 0.0f;
    float Radius = 0.0f;
    float RollAngle = 0.0f;
    float FOV = 0.0f;
    float FocalDistance = 0.0f;        // 0: no depth of field
    bVector3 LookAt{0.0f, 0.0f, 0.0f}; // relative to the car
    bVector3 mCarPosition{0.0f, 0.0f, 0.0f};
};

enum eCameraFocus { FOCUS_LEFT = 0, FOCUS_RIGHT = 1 };
enum eCameraTilt { TILT_UP = 0, TILT_DOWN = 1 };
enum eCameraDutch { DUTCH_LEFT = 0, DUTCH_RIGHT = 1 };

class SelectCarCameraMover : public CameraMover {
public:
    enum { kMoving = 0, kUserControl = 1, kHolding = 2 };

    explicit SelectCarCameraMover(int view);
    ~SelectCarCameraMover() override;

    void Update(float dt) override;
    void SetCarPosition(bVector3 &position) { CurrentCameraData.mCarPosition = position; }
    void SetCurrentOrientation(bVector3 &angles, float roll, float fov, bVector3 &lookAt);
    void SetDesiredOrientation(bVector3 &angles, float roll, float fov, bVector3 &lookAt, float totalTime,
                               float damping, int periods);
    void SetVRotateSpeed(float speed, bool reset);
    void SetHRotateSpeed(float speed, bool reset);
    void SetZoomSpeed(float speed, bool reset);
    void MoveFocus(float amount, eCameraFocus focus);
    void Tilt(float amount, eCameraTilt tilt);
    void Dutch(float amount, eCameraDutch dutch);

    // The ease weight of a move after t of T seconds.
    static float Ease(float t, float T, float damping, int periods);
    static float FindBestAngleGoal(float start, float goal);

    int ControlMode = kUserControl;
    int DramaticMode = 0;
    int LookingAtParts = 0;
    SelectCarCameraData CurrentCameraData;
    SelectCarCameraData StartAnimCameraData;
    SelectCarCameraData GoalAnimCameraData;
    float RadiusSpeed = 0.0f, OrbitVSpeed = 0.0f, OrbitHSpeed = 0.0f, FocusSpeed = 0.0f, RollSpeed = 0.0f;
    float Damping = 7.0f;
    int Periods = 1;
    float CurrentAnimationTime = 0.0f;
    float TotalAnimationTime = 1.0f;

private:
    void CreateCameraMatrix(bMatrix4 *out, SelectCarCameraData *pose);
    void SetDataForUserControl();
    bool SpeedCall(bool reset);
};
