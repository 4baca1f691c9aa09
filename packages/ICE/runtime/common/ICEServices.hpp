/*
 * Declares the pure virtual calls by which the camera code reaches the game, and the global
 * pointers through which it finds the implementations. The camera code sees only these base types,
 * and a scene is reached through the scene manager's GetActiveScene. A method added here must be
 * overridden in each implementation, which otherwise becomes abstract and can no longer be
 * created.
 */
#pragma once
// What the shot engine asks of the game: scenes, generic cameras, the
// world, time, the render camera and the followed car.

#include "ICE/runtime/common/ICEMath.hpp"

class ICETimer {
public:
    // Virtual, here and in the classes below, so that an implementation can be deleted through its
    // base pointer.
    virtual ~ICETimer() = default;
    virtual float GetTimeElapsed() = 0;
    virtual float GetFrameRate() = 0;
    virtual void Update(float dt) = 0;
};

class ICEScene {
public:
    virtual ~ICEScene() = default;
    virtual unsigned int GetSceneHash() = 0;
    virtual int GetCameraTrackNumber() = 0;
    virtual void HandleCameraFinished() = 0;
    virtual bool IsControllingCamera() = 0;
    virtual bool IsCameraFixingElevation() = 0;
    virtual float GetTimeTotalLength() = 0;
    virtual float GetTimeElapsed() = 0;
    virtual void SetTime(float t) = 0;
    virtual void Pause() = 0;
    virtual void UnPause() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsQueueing() = 0;
    // Returned by reference, so an implementation needs a stored matrix that outlives the call and
    // cannot answer null, unlike the pointer results of the avatar queries below.
    virtual const ICE::Matrix4 &GetOrientation() = 0;
    virtual const ICE::Vector3 &GetPosition() = 0;
};

class ICESceneManager {
public:
    virtual ~ICESceneManager() = default;
    virtual int GetMaxSceneNameLength() = 0;
    virtual int GetAvatarCount() = 0;
    virtual const char *GetAvatarName(int avatar) = 0;
    virtual const ICE::Matrix4 *GetAvatarOrientation(int avatar, bool lockToRender) = 0;
    virtual const ICE::Vector3 *GetAvatarPosition(int avatar, bool lockToRender) = 0;
    virtual int GetSceneMarkerSlot(unsigned int sceneHash) = 0;
    virtual const char *GetNameOfMarker(int slot) = 0;
    virtual int GetMarkerSlotCount(int slot) = 0;
    virtual unsigned int GetSceneCount() = 0;
    virtual unsigned int GetSceneHash(unsigned int i) = 0;
    // Writes at most size - 1 characters and the terminator.
    virtual void GetNameOfSceneHash(unsigned int sceneHash, char *buffer, int size) = 0;
    // The result is a pointer, so test it before asking the scene anything.
    virtual ICEScene *GetActiveScene() = 0;
    virtual bool LoadScene(unsigned int sceneHash, int marker) = 0;
    virtual void ReleaseScene() = 0;
    virtual int GetSceneContext(unsigned int sceneHash) = 0;
    virtual void PeekCameraAnchorMatrix(ICE::Matrix4 *m, unsigned int sceneHash, int index) = 0;
};

class ICEGenericManager {
public:
    virtual ~ICEGenericManager() = default;
    virtual void InitCameraGroups() = 0;
    // A hash cannot be turned back into its text, so the name has to come from an implementation
    // that holds the names.
    virtual void GetNameOfSceneHash(unsigned int hash, char *buffer, int size) = 0;
};

class ICEWorldManager {
public:
    virtual ~ICEWorldManager() = default;
    virtual bool Reset() = 0;
    virtual void ResetEffects() = 0;
    virtual bool SegmentCollideWithWorld(const ICE::Vector3 *from, const ICE::Vector3 *to) = 0;
    // m is not const, so the matrix can be corrected in place, while the car's position is only
    // read.
    virtual bool ResolveAgainstStaticObjects(ICE::Matrix4 *m, const ICE::Vector3 *carPos) = 0;
    virtual bool ResolveAgainstDynamicObjects(ICE::Matrix4 *m, const ICE::Vector3 *carPos,
                                              const ICE::Vector3 *carVel) = 0;
    // The result has no flag for missing ground; the caller supplies the height to fall back on.
    virtual float GetGroundElevation(float fallback, const ICE::Vector3 *p) = 0;
};

class ICECameraAnchor {
public:
    virtual ~ICECameraAnchor() = default;
    virtual const ICE::Matrix4 *GetOrientation() = 0;
    virtual const ICE::Vector3 *GetPosition() = 0;
    virtual const ICE::Vector3 *GetVelocity() = 0;
    virtual const ICE::Vector3 *GetAcceleration() = 0;
};

class ICECamera {
public:
    virtual ~ICECamera() = default;
    virtual void Reset() = 0;
    virtual void SetSimTimeMultiplier(float m) = 0;
    // In 65536ths of a turn, the unit that ConvertLensLengthToFovAngle returns, so 0x4000 is a
    // quarter turn.
    virtual void SetFieldOfView(unsigned short angle) = 0;
    virtual unsigned short GetFieldOfView() = 0;
    virtual void SetCameraMatrix(const ICE::Matrix4 &m, float dt) = 0;
    virtual const ICE::Vector3 *GetPosition() = 0;
    virtual const ICE::Vector3 *GetDirection() = 0;
    virtual void SetTargetDistance(float d) = 0;
};

// The name alone is enough for the pointer below; calling into the renderer takes its full
// definition.
class ICERenderer;

extern ICERenderer *TheICERenderer;
extern ICETimer *TheICETimer;
extern ICESceneManager *TheICESceneManager;
extern ICEWorldManager *TheICEWorldManager;
extern ICEGenericManager *TheICEGenericManager;
