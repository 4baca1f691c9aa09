/*
 * Runs a driver scene from load to teardown as a small state machine stepped by Service, and
 * answers requests to cut to it. mSceneHash and mAnimHandle use 0 for none, and the other methods
 * test them before touching the player. Load is empty, so nothing here moves the status on from
 * kNothing. A request is answered either at once by TriggerAnim, when there is no scene, or later
 * by EndCameraCut.
 */
#include "Animation/AnimDriverManager.hpp"

#include "Animation/AnimPlayer.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/BasicCharacterAnimEntity.hpp"
#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimCtrlManager.hpp"
#include "Generated/Messages/MDriverNISComplete.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/TrackStreamer.hpp"
#include "World/WorldModel.hpp"

bTList<CAnimDriver> CAnimDriverManager::mListofDrivers;
int CAnimDriverManager::mAnimDriverDataStatus = CAnimDriverManager::kNothing;
unsigned int CAnimDriverManager::mSceneHash = 0;
int CAnimDriverManager::mAnimHandle = 0;
bool CAnimDriverManager::mEnableCameraCut = false;
bool CAnimDriverManager::mEnable = false;

namespace {

// The port the scripts' message handlers listen on ("Gameplay").
constexpr unsigned int kScriptPort = 0x20D60DBFu;

void PostComplete() {
    MDriverNISComplete(nullptr).Post(EventSys::Hash32(kScriptPort));
}

} // namespace

void CAnimDriverManager::Disable() {
    DestroyDriverAnimations();
    mEnable = false;
}

void CAnimDriverManager::Service(float) {
    if (!mEnable)
        return;
    switch (mAnimDriverDataStatus) {
    case kNothing:
        if (!TheTrackStreamer.IsLoadingInProgress())
            Load();
        break;
    case kLoading:
        if (!gAnimLoader_InProgress)
            mAnimDriverDataStatus = kLoaded;
        break;
    case kLoaded:
        ProcessLoadedDriverAnimations();
        break;
    default:
        DestroyDriverAnimations();
        break;
    }
}

// An early return leaves the status at kLoaded, so Service tries again on its next call.
void CAnimDriverManager::ProcessLoadedDriverAnimations() {
    InitWorldModels();
    if (!TheAnimPlayer.IsLoaded(mSceneHash))
        return;
    // The handle is kept across those retries, so a second instance is not created for the same
    // scene.
    if (!mAnimHandle)
        mAnimHandle = TheAnimPlayer.CreateAnimInstance(mSceneHash, 0);
    CAnimScene *scene = TheAnimPlayer.FindAnimScene(mAnimHandle);
    if (!scene)
        return;
    for (int i = 0; i < scene->GetNumInstancedEntities(); ++i) {
        IAnimEntity *e = scene->GetInstancedEntity(i);
        if (!e || e->GetTypeID() != eAnimEntityType_BasicCharacter)
            continue;
        CBasicCharacterAnimEntity *character = static_cast<CBasicCharacterAnimEntity *>(e);
        CAnimDriver *driver = new CAnimDriver;
        driver->mDriverScene = scene;
        driver->mDriverCharacter = character;
        CAnimCtrl *ctrl = character->mAnimCtrls ? character->mAnimCtrls->GetAnimCtrl() : nullptr;
        // The range is half the animation's length, or 0 for a character without a controller.
        driver->mDriverAnimRange = ctrl ? ctrl->m_animLength * 0.5f : 0.0f;
        mListofDrivers.AddTail(driver);
    }
    CBasicCharacterAnimEntity::LinkCharacterParts(scene->mInstancedAnimEntityList, scene->mNumEntities);
    scene->mControllingCamera = false;
    scene->Play();
    scene->Pause();
    scene->SetTime(0.0f);
    mAnimDriverDataStatus = kReady;
}

// The name has to hash to the scene held in mSceneHash and that scene has to be loaded. Otherwise
// completion is posted right away, so the requester is not left waiting for a cut that will not
// start.
void CAnimDriverManager::TriggerAnim(const char *sceneName, int cameraTrack, int) {
    CAnimScene *scene = nullptr;
    if (sceneName && mSceneHash != 0 && bStringHash(sceneName) == mSceneHash &&
        TheAnimPlayer.IsLoaded(mSceneHash))
        scene = TheAnimPlayer.FindAnimScene(mAnimHandle);
    if (!scene) {
        PostComplete();
        return;
    }
    scene->mControllingCamera = false;
    // The scene is started, held and put back to time 0, so each cut begins from the same point.
    scene->Play();
    scene->Pause();
    scene->SetTime(0.0f);
    scene->mCameraTrackNumber = cameraTrack;
    mEnableCameraCut = true;
}

void CAnimDriverManager::EndCameraCut() {
    mEnableCameraCut = false;
    PostComplete();
}

ICEScene *CAnimDriverManager::GetInGameScene() {
    return mAnimHandle ? TheAnimPlayer.FindAnimScene(mAnimHandle) : nullptr;
}

// The order matters: drivers hold plain pointers into the scene, so they go first, and the
// instance is stopped before the data it plays from is unloaded. Repeating the call finds nothing
// left to release.
void CAnimDriverManager::DestroyDriverAnimations() {
    while (!mListofDrivers.IsEmpty())
        delete mListofDrivers.RemoveHead();
    if (mAnimHandle) {
        TheAnimPlayer.Stop(mAnimHandle, true);
        mAnimHandle = 0;
    }
    if (mSceneHash) {
        TheAnimPlayer.Unload(mSceneHash);
        mSceneHash = 0;
    }
    mAnimDriverDataStatus = kNothing;
}
