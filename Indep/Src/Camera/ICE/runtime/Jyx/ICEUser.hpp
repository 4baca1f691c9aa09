/*
 * Declares adapters that let the shot engine drive the game through its own base interfaces. Init
 * creates and registers the four services; User_ICECamera and User_ICECameraAnchor are built
 * around a game object passed to their constructors. Those two keep converted copies in members
 * and return pointers to them, so a result lasts until the same getter is called again or the
 * adapter goes away. The classes declare their own operator new and delete. The chunk functions at
 * the end feed camera data to the engine and take it back.
 */
#pragma once
// The game's side of the shot engine: its scene, generic-camera, world,
// timer, camera and anchor services, and the camera chunk's loaders.

#include "ICE/runtime/common/ICEServices.hpp"

#include <cstddef>

// Forward declarations are enough because the header uses these types only through pointers; code
// that looks inside them needs the full headers.
class Camera;
struct CameraAnchor;
struct bMatrix4;
struct bVector3;

namespace ICE {
namespace User {

// Can be called repeatedly; only the first call has an effect. It calls RegisterChannels itself.
void Init();
void RegisterChannels();
void ConvertVector3(Vector3 *out, const bVector3 *in);
void ConvertMatrix4(Matrix4 *out, const bMatrix4 *in);

// The text between a scene name's first and second underscore; empty
// without two underscores.
void GetSceneShortName(const char *sceneName, char *out, int size);
// The cinematic type a scene's short name loads with.
int GetNISTypeOfShortName(const char *shortName);

} // namespace User
} // namespace ICE

// Holds the latest step, not a running total: after two calls of Update(0.02f), GetTimeElapsed
// gives 0.02, not 0.04.
class User_ICETimer : public ICETimer {
public:
    float GetTimeElapsed() override { return mTime; }
    float GetFrameRate() override;
    void Update(float dt) override { mTime = dt; }
    // Being noexcept, it may report failure with null; the new expression then yields null without
    // running the constructor.
    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);

    float mTime = 0.0f;
};

// Keeps no state of its own: answers are read from the running cinematic and the scene directory
// at each call.
class User_ICESceneManager : public ICESceneManager {
public:
    int GetMaxSceneNameLength() override { return 20; }
    int GetAvatarCount() override;
    const char *GetAvatarName(int avatar) override;
    const ICE::Matrix4 *GetAvatarOrientation(int avatar, bool lockToRender) override;
    const ICE::Vector3 *GetAvatarPosition(int avatar, bool lockToRender) override;
    // Markers aren't offered: the slot is -1, the name empty and the count 0 whatever the
    // argument.
    int GetSceneMarkerSlot(unsigned int) override { return -1; }
    const char *GetNameOfMarker(int) override { return ""; }
    int GetMarkerSlotCount(int) override { return 0; }
    unsigned int GetSceneCount() override;
    unsigned int GetSceneHash(unsigned int i) override;
    void GetNameOfSceneHash(unsigned int sceneHash, char *buffer, int size) override;
    ICEScene *GetActiveScene() override;
    bool LoadScene(unsigned int sceneHash, int marker) override;
    void ReleaseScene() override;
    int GetSceneContext(unsigned int sceneHash) override;
    void PeekCameraAnchorMatrix(ICE::Matrix4 *m, unsigned int sceneHash, int index) override;
    // Not part of the base interface; LoadScene uses it for its return value.
    bool IsSceneLoadable(unsigned int sceneHash, int marker);
    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);
};

class User_ICEGenericManager : public ICEGenericManager {
public:
    void InitCameraGroups() override;
    void GetNameOfSceneHash(unsigned int hash, char *buffer, int size) override;
    // A camera's name as the diagnostics show it: at most 19 characters.
    static void CopyCameraName(const char *name, char *buffer, int size);
    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);
};

// Takes positions in render axes and converts them where the collision code needs simulation axes.
// The two Resolve methods change the matrix in place and act only through views whose first mover
// is a CM_ICE one.
class User_ICEWorldManager : public ICEWorldManager {
public:
    bool Reset() override;
    void ResetEffects() override;
    bool SegmentCollideWithWorld(const ICE::Vector3 *from, const ICE::Vector3 *to) override;
    bool ResolveAgainstStaticObjects(ICE::Matrix4 *m, const ICE::Vector3 *carPos) override;
    bool ResolveAgainstDynamicObjects(ICE::Matrix4 *m, const ICE::Vector3 *carPos,
                                      const ICE::Vector3 *carVel) override;
    // Gives a height along render z, or the fallback when not racing, when p is null or when no
    // ground is found.
    float GetGroundElevation(float fallback, const ICE::Vector3 *p) override;
    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);
};

class User_ICECamera : public ICECamera {
public:
    explicit User_ICECamera(Camera *camera) : mCamera(camera) {}
    void Reset() override;
    void SetSimTimeMultiplier(float m) override;
    void SetFieldOfView(unsigned short angle) override;
    unsigned short GetFieldOfView() override;
    void SetCameraMatrix(const ICE::Matrix4 &m, float dt) override;
    const ICE::Vector3 *GetPosition() override;
    const ICE::Vector3 *GetDirection() override;
    void SetTargetDistance(float d) override;
    // This and the next two aren't overrides, so they can be called only through a User_ICECamera,
    // not through ICECamera.
    void SetLetterBox(float h);
    void SetNearZ(float z);
    void SetFadeColor(float r, float g, float b, float a);
    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);

    // Not owned: no destructor here deletes it, so it must outlive its use. Null is allowed, as
    // each method tests it.
    Camera *mCamera;

private:
    ICE::Vector3 mPosition{}, mDirection{};
};

class User_ICECameraAnchor : public ICECameraAnchor {
public:
    explicit User_ICECameraAnchor(CameraAnchor *car) : pCar(car) {}
    const ICE::Matrix4 *GetOrientation() override;
    const ICE::Vector3 *GetPosition() override;
    const ICE::Vector3 *GetVelocity() override;
    const ICE::Vector3 *GetAcceleration() override;
    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);

    // Borrowed like the camera above; null makes each getter return null.
    CameraAnchor *pCar;

private:
    // Storage behind the returned pointers. Each getter has its own member, so position and
    // velocity can be held together.
    ICE::Matrix4 mRot{};
    ICE::Vector3 mPos{}, mVel{}, mAccel{};
};

struct bChunk;
// Both return 1 when the chunk carries the camera ID and 0 when it doesn't.
int LoaderICECameras(bChunk *chunk);
int UnloaderICECameras(bChunk *chunk);
