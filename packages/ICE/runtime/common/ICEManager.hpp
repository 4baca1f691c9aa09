#pragma once
// The shot manager: loads camera sets, answers the cinematics' questions
// about takes, picks the take to play and drives it every frame.

#include "ICE/runtime/common/ICECameraMover.hpp"
#include "ICE/runtime/common/ICEChannels.hpp"
#include "ICE/runtime/common/ICEContext.hpp"
#include "ICE/runtime/common/ICEServices.hpp"
#include "ICE/runtime/common/ICETake.hpp"

#include <cstdint>

class ICEManager {
public:
    void Init();
    void Register(ICETimer *timer);
    void Register(ICESceneManager *scenes);
    void Register(ICEWorldManager *world);
    void Register(ICEGenericManager *generic);
    void Register(ICECameraMover *mover);

    void Resolve();
    void SetGenericCameraToPlay(const char *groupName, int takeIndex, int contextID);
    bool IsGenericCameraPlaying() const;
    int GetNumberOfAvailableCameras(int context, unsigned int groupHash) const;
    float GetCameraLength(int context, unsigned int groupHash, int takeIndex);
    bool GetCameraEyeAtTimeZero(int context, unsigned int groupHash, int takeIndex, ICE::Vector3 *eye,
                                int *eyeSpace);
    bool IsNisCameraViolatingTopology(unsigned int sceneHash, int takeIndex);
    bool ChooseCameraPlaybackTrack();
    ICETake *GetCameraTake() const { return mPlaybackDataSet ? mPlaybackTake : nullptr; }
    void ReleaseCameraTake();
    // Advances the playing take by the previous frame's simulated time;
    // nothing while paused or when no take plays.
    void Update(float dt);
    void SetupAnimElevation();
    float GetAnimElevationFixup(const ICE::Vector3 *p) const;

    // The camera chunk (bytes: what the payload holds): sets of groups of
    // takes, each group checked before any of its takes is linked.
    // name: what messages call the chunk (its file).
    void LoadICECameras(ICEChunk *wrapper, uint32_t bytes, const char *name = nullptr);
    void UnloadICECameras(ICEChunk *wrapper, uint32_t bytes);
    // One set that lies wholly inside the bytes given.
    void LoadCameraSet(ICEChunk *set);
    void UnloadCameraSet(ICEChunk *set);

    ICETake *mPlaybackTake = nullptr;
    bool mPlaybackDataSet = false;
    float mSceneElevation = 0.0f;
    uint32_t nPlayGenericGroupHash = 0xFFFFFFFFu;
    int nPlayGenericTakeIndex = -1;
    int nPlayGenericContextID = 0;
    bool bSmoothExit = false;
    ICECameraMover *mCameraMover = nullptr;
    ICEChannelManager *mChannelManager = nullptr;

private:
    const char *mLoadingName = "camera chunk";
    bool SetPlaybackCamera(ICEGroup *group, int takeIndex);
    ICETakeData *FindTake(int context, unsigned int groupHash, int takeIndex) const;
    // Drops whatever plays from or was attached to the bytes [begin, end).
    void ForgetTakesIn(const uint8_t *begin, const uint8_t *end);
};

extern ICEManager TheICEManager;
