/*
 * Gives the camera engine a scene, a scene manager, a world, an anchor and a camera that a test
 * steers through public fields. Queries answer from those fields or from fixed constants, and the
 * calls that tests care about leave counts or last values behind. Services connects the scene
 * manager and the world to TheICEManager for the length of one test. A scene is attached by
 * pointing FakeScenes::mActive at it, and a test that needs a mover builds, registers and
 * unregisters it itself.
 */
#pragma once
// Stand-ins for the game's services, recording what the engine asks.

#include <vector>

#include "ICE/runtime/common/ICEManager.hpp"

namespace icetest {

struct FakeScene : ICEScene {
    unsigned int mHash = 0;
    int mTrack = 0;
    float mElapsed = 0.0f;
    int mFinished = 0;
    // Holds the times passed to SetTime in call order, so a jump made by the engine can be told
    // from a test's own write to mElapsed.
    std::vector<float> mSetTimes;
    bool mQueueing = false;
    ICE::Matrix4 mOrientation{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ICE::Vector3 mPosition{0, 0, 0};
    unsigned int GetSceneHash() override { return mHash; }
    int GetCameraTrackNumber() override { return mTrack; }
    void HandleCameraFinished() override { ++mFinished; }
    bool IsControllingCamera() override { return true; }
    bool IsCameraFixingElevation() override { return false; }
    float GetTimeTotalLength() override { return 0.0f; }
    float GetTimeElapsed() override { return mElapsed; }
    // Moves the clock as well as logging the call, so the next GetTimeElapsed returns the new
    // time.
    void SetTime(float t) override { mSetTimes.push_back(t), mElapsed = t; }
    void Pause() override {}
    void UnPause() override {}
    bool IsPlaying() override { return true; }
    bool IsPaused() override { return false; }
    bool IsQueueing() override { return mQueueing; }
    const ICE::Matrix4 &GetOrientation() override { return mOrientation; }
    const ICE::Vector3 &GetPosition() override { return mPosition; }
};

struct FakeScenes : ICESceneManager {
    // Borrowed, and null while no scene is active. A test that points it at a local scene must
    // clear it before that scene is destroyed.
    ICEScene *mActive = nullptr;
    std::vector<unsigned int> mScenes;
    // Returned for any scene hash, so it has to agree with the set a test loads: eICE_NISProto
    // goes with kProtoSet.
    int mContext = 0;
    int mAvatars = 0;
    ICE::Matrix4 mAvatarMatrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ICE::Vector3 mAvatarPos{100, 200, 300};
    int GetMaxSceneNameLength() override { return 20; }
    int GetAvatarCount() override { return mAvatars; }
    const char *GetAvatarName(int) override { return ""; }
    // Ignores the avatar index, so a matrix comes back even while mAvatars is 0.
    const ICE::Matrix4 *GetAvatarOrientation(int, bool) override { return &mAvatarMatrix; }
    const ICE::Vector3 *GetAvatarPosition(int, bool) override { return &mAvatarPos; }
    int GetSceneMarkerSlot(unsigned int) override { return -1; }
    const char *GetNameOfMarker(int) override { return ""; }
    int GetMarkerSlotCount(int) override { return 0; }
    unsigned int GetSceneCount() override { return static_cast<unsigned int>(mScenes.size()); }
    // An index past the list gives 0 instead of reading out of range.
    unsigned int GetSceneHash(unsigned int i) override { return i < mScenes.size() ? mScenes[i] : 0; }
    void GetNameOfSceneHash(unsigned int, char *buffer, int size) override {
        // The terminator itself needs one byte, so a buffer of size 0 is left alone.
        if (size > 0)
            buffer[0] = 0;
    }
    ICEScene *GetActiveScene() override { return mActive; }
    bool LoadScene(unsigned int, int) override { return false; }
    void ReleaseScene() override {}
    int GetSceneContext(unsigned int) override { return mContext; }
    // Leaves the caller's matrix unwritten.
    void PeekCameraAnchorMatrix(ICE::Matrix4 *, unsigned int, int) override {}
};

struct FakeWorld : ICEWorldManager {
    int mResets = 0;
    int mSegments = 0;
    // The answer given to segment queries; mSegments counts them whichever answer is set.
    bool mCollide = true;
    bool Reset() override { return true; }
    void ResetEffects() override { ++mResets; }
    bool SegmentCollideWithWorld(const ICE::Vector3 *, const ICE::Vector3 *) override {
        ++mSegments;
        return mCollide;
    }
    bool ResolveAgainstStaticObjects(ICE::Matrix4 *, const ICE::Vector3 *) override { return false; }
    bool ResolveAgainstDynamicObjects(ICE::Matrix4 *, const ICE::Vector3 *, const ICE::Vector3 *) override {
        return false;
    }
    // Hands back the caller's own fallback, so the ground never changes a height.
    float GetGroundElevation(float fallback, const ICE::Vector3 *) override { return fallback; }
};

struct FakeAnchor : ICECameraAnchor {
    ICE::Matrix4 mRot{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ICE::Vector3 mPos{10, 20, 0}, mVel{0, 0, 0}, mAccel{0, 0, 0};
    const ICE::Matrix4 *GetOrientation() override { return &mRot; }
    const ICE::Vector3 *GetPosition() override { return &mPos; }
    const ICE::Vector3 *GetVelocity() override { return &mVel; }
    const ICE::Vector3 *GetAcceleration() override { return &mAccel; }
};

struct FakeCamera : ICECamera {
    // Starts at -1 so that a value set by the engine can be told from no call at all; mDt and
    // mTarget work the same way.
    float mSimTime = -1.0f;
    unsigned short mFov = 0x2AAA;
    ICE::Matrix4 mMatrix{};
    float mDt = -1.0f;
    float mTarget = -1.0f;
    int mResets = 0;
    ICE::Vector3 mPos{}, mDir{};
    void Reset() override { ++mResets; }
    void SetSimTimeMultiplier(float m) override { mSimTime = m; }
    void SetFieldOfView(unsigned short a) override { mFov = a; }
    unsigned short GetFieldOfView() override { return mFov; }
    // Copies the matrix, so it can be inspected after the caller's object is gone.
    void SetCameraMatrix(const ICE::Matrix4 &m, float dt) override { mMatrix = m, mDt = dt; }
    const ICE::Vector3 *GetPosition() override { return &mPos; }
    const ICE::Vector3 *GetDirection() override { return &mDir; }
    void SetTargetDistance(float d) override { mTarget = d; }
};

// Registers the fakes for one test and takes them away again.
struct Services {
    FakeScenes scenes;
    FakeWorld world;
    Services() {
        // Both fakes are members declared above, so they exist by the time their addresses are
        // registered.
        TheICEManager.Init();
        TheICEManager.Register(static_cast<ICESceneManager *>(&scenes));
        TheICEManager.Register(static_cast<ICEWorldManager *>(&world));
    }
    ~Services() {
        // The take is released while the fakes are still registered, and the request is replaced
        // with index -1 so that the next test does not inherit it.
        TheICEManager.ReleaseCameraTake();
        TheICEManager.SetGenericCameraToPlay("", -1, 0);
        // The cast selects the overload, since a bare nullptr would match more than one Register.
        // Members are destroyed after this body, so the manager has dropped both pointers by then.
        TheICEManager.Register(static_cast<ICESceneManager *>(nullptr));
        TheICEManager.Register(static_cast<ICEWorldManager *>(nullptr));
    }
};

} // namespace icetest
