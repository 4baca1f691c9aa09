/*
 * Answers the ICEScene queries from values fixed at construction, so that a lone take can stand
 * where a full scene is expected. Requests to set the time, pause or resume are ignored, and the
 * scene reports itself as playing throughout. Orientation and position are converted from the
 * public matrices on each call.
 */
#pragma once
// The camera-only scene of moment, finish-camera and picture-in-picture
// cinematics: a camera take placed in the world, with no animated entities.

#include <cstddef>

#include "ICE/runtime/common/ICEServices.hpp"
#include "Nokra/bMatrix.hpp"

class CAnimMomentScene : public ICEScene {
public:
    // total: the take's length in seconds.
    CAnimMomentScene(unsigned int sceneHash, int cameraTrack, float total, const bMatrix4 &rotation,
                     const bMatrix4 &transform);
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size);

    unsigned int GetSceneHash() override { return mSceneHash; }
    int GetCameraTrackNumber() override { return mCamera_track_number; }
    void HandleCameraFinished() override {}
    bool IsControllingCamera() override { return true; }
    bool IsCameraFixingElevation() override { return false; }
    float GetTimeTotalLength() override { return mTotalTime; }
    float GetTimeElapsed() override { return mTimeElapsed; }
    void SetTime(float) override {}
    void Pause() override {}
    void UnPause() override {}
    bool IsPlaying() override { return true; }
    bool IsPaused() override { return false; }
    bool IsQueueing() override { return false; }
    const ICE::Matrix4 &GetOrientation() override;
    const ICE::Vector3 &GetPosition() override;

    unsigned int mSceneHash;
    int mCamera_track_number;
    // No method of this class changes it, SetTime included.
    float mTimeElapsed = 0.0f;
    float mTotalTime;
    bMatrix4 mSceneRotationMatrix;
    bMatrix4 mSceneTransformMatrix;

private:
    // The getters return references to these two members, so a result is overwritten by the next
    // call.
    ICE::Matrix4 mICEOrientation{};
    ICE::Vector3 mICEPosition{};
};
