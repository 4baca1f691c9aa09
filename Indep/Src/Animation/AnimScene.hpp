#pragma once
// One playing instance of a cinematic scene: placed in the world by the
// scene locator, its entities made from the scene data, the race cars
// bound to their animation channels, its clock kept, and answering the
// camera's shot engine as an ICEScene. Scene time is in seconds; entities
// and cars count 30 frames per second.

#include "Animation/AnimEntity.hpp"
#include "ICE/runtime/common/ICEServices.hpp"
#include "Nokra/bMatrix.hpp"
#include "Sim/common/SimHandles.hpp"

class CAnimCmdManager;
class CAnimSceneData;
class IVehicle;
class SpaceNode;
class eView;
struct CarAnimationState;
struct bVector3;

enum eAnimProperty {
    eAnimProp_ControlRaceCountdown = 0,
    eAnimProp_ControlRaceCars = 1,
    eAnimProp_UnBindRaceCars = 2,
};

struct CAnimProperty {
    eAnimProperty mType;
    int mEnabled;
};

enum ePlayStatus { ePS_STOPPED = 0, ePS_PAUSED = 1, ePS_PLAYING = 2 };

class CAnimScene : public ICEScene {
public:
    static constexpr int kMaxEntities = 64;
    static constexpr int kMaxProperties = 8;

    explicit CAnimScene(CAnimSceneData *data = nullptr, int cameraTrack = 0);
    ~CAnimScene() override;
    CAnimScene(const CAnimScene &) = delete;
    CAnimScene &operator=(const CAnimScene &) = delete;

    // ICEScene
    unsigned int GetSceneHash() override;
    int GetCameraTrackNumber() override { return mCameraTrackNumber; }
    void HandleCameraFinished() override;
    bool IsControllingCamera() override { return mControllingCamera; }
    bool IsCameraFixingElevation() override;
    float GetTimeTotalLength() override { return mTimeTotalLength; }
    float GetTimeElapsed() override { return mSceneTimeElapsed; }
    void SetTime(float t) override;
    void Pause() override { ChangePlayStatus(ePS_PAUSED); }
    void UnPause() override { ChangePlayStatus(ePS_PLAYING); }
    bool IsPlaying() override { return mPlayStatus == ePS_PLAYING; }
    bool IsPaused() override { return mPlayStatus == ePS_PAUSED; }
    bool IsQueueing() override { return false; }
    const ICE::Matrix4 &GetOrientation() override;
    const ICE::Vector3 &GetPosition() override;

    unsigned int GetAnimID() { return GetSceneHash(); }
    bool Init();
    bool Purge();
    int GetHandle() const { return mHandle; }
    virtual void Play() { ChangePlayStatus(ePS_PLAYING); }
    bool Stop() { return ChangePlayStatus(ePS_STOPPED); }
    void ResetTime();
    void JumpToEnd();
    virtual void UpdateTime(float dt);
    bool IsFinished();
    void SkipOverNIS();
    void BindToGame();
    void UnBindToGame();
    // Adds the property when missing; whether it existed.
    virtual bool SetPropertyEnabled(eAnimProperty type, bool enabled);
    bool IsPropertyEnabled(eAnimProperty type) const;
    // An existing property is returned unchanged.
    CAnimProperty *AddProperty(eAnimProperty type, bool enabled);
    CAnimProperty *FindProperty(eAnimProperty type);
    const CAnimProperty *FindProperty(eAnimProperty type) const;
    bool FlagGirlExists() const;
    bool FlagGirlCollisionExists(bVector3 &min, bVector3 &max, bVector3 &carPosition);
    void SetFlagGirlLoop();
    virtual void BreakFlagGirlLoop();
    bool IsFlagGirlFinished() const;
    void RenderEffects(eView *view, int flags);
    // The entity whose model has that name, or null.
    virtual IAnimEntity *GetAnimEntityWithModelName(const char *name) const;
    void SortCarListForHub(HSIMABLE **cars, int count);
    virtual int GetNumInstancedEntities() const { return mNumEntities; }
    virtual IAnimEntity *GetInstancedEntity(int index) const {
        return index >= 0 && index < mNumEntities ? mInstancedAnimEntityList[index] : nullptr;
    }
    // The short name between the first two underscores of its first file.
    const char *GetSceneName();

    // The animated cars.
    void SetCarAnimationPositions();
    void InitCarAnimStatesFromStartingPositions();
    void InitCarAnimStatesFromNIS();
    void CreateCarAnimationControllers();
    void ClearCarAnimationController(int index);
    void ClearCarAnimationControllers();
    void ClearCarAnimStates();
    void AnimatedCars_Bind();
    void AnimatedCars_UnBind();
    void AnimatedCars_Update(float dt);
    void AnimatedCars_SetTime(float t);
    void AnimatedCars_ResetToBeginning();
    void AnimatedCars_ClearLastCarPosition();
    void AnimatedCars_SetMainAndWheels(CarAnimationState *state, float dt);
    // When the scene controls the cars, hands the car back to its driver.
    virtual void EnableAICarControl(IVehicle *vehicle);

    int mHandle;
    CAnimSceneData *mAnimSceneData;
    IAnimEntity *mInstancedAnimEntityList[kMaxEntities];
    int mNumEntities;
    ePlayStatus mPlayStatus;
    float mSceneTimeElapsed;
    float mAnimTimeElapsed;
    float mSceneTimeDelta;
    float mAnimTimeDelta;
    float mLastCarPosFrame;
    int mFrozenFrame;
    float mTimeTotalLength;
    CAnimProperty mAnimPropertyList[kMaxProperties];
    int mNumProperties;
    bool mFrozen;
    bool mIsBoundToGame;
    int mCameraTrackNumber;
    bool mControllingCamera;
    bool mHasCarAnimation;
    bool mLooping;
    bMatrix4 mSceneRotationMatrix;
    bMatrix4 mSceneTranslationMatrix;
    bMatrix4 mSceneTransformMatrix;
    SpaceNode *mSpaceNode;
    float mSceneHeight;
    CAnimCmdManager *mCmdManager;
    bool mPseudoSceneFinished;
    bool hasAssertedOnce;

    static int mHandleCounter;
    static int GenerateHandle();
    // Development switch: the short scene name is built each update.
    static inline int bEnableNisTextDisplay = 0;

private:
    bool ChangePlayStatus(ePlayStatus status);
    void CreateAnimEntities();
    void ClearAnimEntities();
    ICE::Matrix4 mICEOrientation;
    ICE::Vector3 mICEPosition;
    char mShortName[65];
};

// The running cinematic's scene, or the player's global one: its entities'
// effects, while world models are drawn.
void RenderAnimSceneEffects(eView *view, int flags);
