#pragma once
// Turns the playing take's current values into a camera: eye and look in
// the space each interval asks for, dutch roll, lens, shake and the
// world's push out of obstacles.

#include "ICE/runtime/common/ICEMath.hpp"
#include "ICE/runtime/common/ICEServices.hpp"

#include <cstddef>

class ICETake;

namespace ICE {
extern const Vector3 IceAccelLagScale;
extern const Vector3 IceAccelLagMin;
extern const Vector3 IceAccelLagMax;

float NoiseBase(int n);
float NoiseInterpolated(float x);
float Noise(float x);
uint16_t FovRelativeAngle(uint16_t fov, uint16_t angle);
} // namespace ICE

class ICECameraMover {
public:
    static constexpr int kNumShakeTakes = 5;

    ICECameraMover(int view, ICECameraAnchor *anchor, ICETake *take, ICECamera *camera);
    virtual ~ICECameraMover();
    ICECameraMover(const ICECameraMover &) = delete;
    ICECameraMover &operator=(const ICECameraMover &) = delete;

    void RegisterShakeData();
    int GetNumShakeTakeKeys(int type) const;
    float GetShakeValue(int type, int element, int key) const;
    void OnTakeChange();
    // Once per simulation frame, after the manager's update; nothing
    // without a take.
    void UpdateFrameBegin(float dt);
    // Once per camera update of the view.
    void UpdateFrameEnd(float dt);

    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);

    ICECameraAnchor *mAnchor = nullptr;
    ICE::Cubic3D *mAccelOffset = nullptr;
    ICE::Cubic3D *mForward = nullptr;
    ICETake *mTakePtr = nullptr;
    ICETake *mShakeTakes[kNumShakeTakes] = {};
    ICE::Vector3 mBungeePlayerPos = {0, 0, 0};
    ICE::Vector3 mBungeePlayerFwd = {0, 0, 0};
    int mHardCutInterval = -1;
    float mSimTime = 1.0f;
    float mPausedTime = 0.0f;
    bool mLockToRenderObject = false;
    bool mPaused = false;
    ICECamera *mCamera = nullptr;

private:
    bool SceneQueueing() const;
    void UpdateSimTime();
    void UpdateForwardVector(float dt);
    void UpdateAccelOffset(ICE::Vector3 *out, float dt);
    void UpdateTransformationMatrix(ICE::Matrix4 *m, float dt);
    void TransformToWorld(ICE::Vector3 *p, int space, int avatar, bool noRoll, bool lag, bool bungee,
                          float t);
    void CreateWorldCameraMatrix(ICE::Matrix4 *m, const ICE::Vector3 *eye, const ICE::Vector3 *look,
                                 uint16_t roll, bool lockToRender);
    void UpdateHardCuts(float dt);
    void UpdateLens(float dt);
    void UpdateShake(ICE::Matrix4 *m, float dt);
    void UpdateConstraints(ICE::Matrix4 *m, float dt);
};
