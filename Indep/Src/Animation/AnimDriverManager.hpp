#pragma once
// Driver animations: short scenes of the player's driver in the car that
// race events ask for and the in-race camera cuts to. Every request ends
// with MDriverNISComplete; no driver scene is ever loaded here, so a
// request completes at once.

#include "Nokra/bList.hpp"

class CAnimScene;
class CBasicCharacterAnimEntity;
class ICEScene;
class IInput;

struct CAnimDriver : public bTNode<CAnimDriver> {
    CAnimScene *mDriverScene = nullptr;
    CBasicCharacterAnimEntity *mDriverCharacter = nullptr;
    float mDriverAnimRange = 0.0f;
    float mDriverAnimStart = 0.0f;
    IInput *mCarInput = nullptr;
};

class CAnimDriverManager {
public:
    // 0 nothing loaded, 1 loading, 2 loaded, 3 ready.
    enum eStatus { kNothing = 0, kLoading = 1, kLoaded = 2, kReady = 3 };

    static void Enable() { mEnable = true; }
    static void Disable();
    static void Remove() { Disable(); }
    static void Service(float dt);
    static void TriggerAnim(const char *sceneName, int cameraTrack, int pip);
    static void EndCameraCut();
    static ICEScene *GetInGameScene();
    static void FireEventTag(unsigned int tag) { (void)tag; }
    static void DestroyDriverAnimations();
    // Nothing requests a driver scene's data.
    static void Load() {}
    static void ProcessLoadedDriverAnimations();

    static bTList<CAnimDriver> mListofDrivers;
    static int mAnimDriverDataStatus;
    static unsigned int mSceneHash;
    static int mAnimHandle;
    static bool mEnableCameraCut;
    static bool mEnable;
};
