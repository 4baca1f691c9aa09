/*
 * Runs one instance of a cinematic: places it in the world, creates its entities from the scene
 * data, and advances them with the animated cars. Init has to come before playing, and Purge
 * before deletion, because the destructor does not release the entities. Two clocks run side by
 * side: the scene clock decides when the scene ends, the animation clock drives the cars and
 * stands still while frozen. Binding hands the scene the camera and the cars, and unbinding gives
 * them back. Frame numbers turn into seconds at 30 frames a second.
 */
#include "Animation/AnimScene.hpp"

#include "Animation/AnimCmdManager.hpp"
#include "Animation/AnimDirectory.hpp"
#include "Animation/AnimLocator.hpp"
#include "Animation/AnimPlayer.hpp"
#include "Animation/AnimSceneData.hpp"
#include "Animation/AnimatedCars.hpp"
#include "Animation/BasicCharacterAnimEntity.hpp"
#include "Animation/NIS.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/SpaceNode.hpp"
#include "World/VisibleSection.hpp"
#include "World/WorldModel.hpp"

#include <cstring>

int CAnimScene::mHandleCounter = 0;

namespace {

const bMatrix4 kIdentity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(0, 0, 0, 1)};

// The starter girl: a character of skeleton map type 0.
bool IsFlagGirl(const IAnimEntity *e) {
    // The type is tested before the cast, which is valid only for a basic character.
    return e && e->GetTypeID() == eAnimEntityType_BasicCharacter &&
           static_cast<const CBasicCharacterAnimEntity *>(e)->mSkelMapType == 0;
}

bool IsHubCinematic() {
    return INIS::mInstance && INIS::mInstance->GetType() == NIS::HUB;
}

} // namespace

int CAnimScene::GenerateHandle() {
    // Handles run from 1 to 65535 and then start again at 1, so 0 stays free to mean that no scene
    // was made.
    if (++mHandleCounter > 65535)
        mHandleCounter = 1;
    return mHandleCounter;
}

CAnimScene::CAnimScene(CAnimSceneData *data, int cameraTrack)
    : mHandle(GenerateHandle()), mAnimSceneData(data), mInstancedAnimEntityList{}, mNumEntities(0),
      mPlayStatus(ePS_STOPPED), mSceneTimeElapsed(0.0f), mAnimTimeElapsed(0.0f), mSceneTimeDelta(0.0f),
      mAnimTimeDelta(0.0f), mLastCarPosFrame(0.0f), mFrozenFrame(0),
      mTimeTotalLength(0.0f), mAnimPropertyList{}, mNumProperties(0), mFrozen(false), mIsBoundToGame(false),
      mCameraTrackNumber(cameraTrack), mControllingCamera(false), mHasCarAnimation(false), mLooping(false),
      mSceneRotationMatrix(kIdentity), mSceneTranslationMatrix(kIdentity), mSceneTransformMatrix(kIdentity),
      mSpaceNode(nullptr), mSceneHeight(0.0f), mCmdManager(nullptr), mPseudoSceneFinished(false),
      hasAssertedOnce(false), mICEOrientation{}, mICEPosition{}, mShortName{} {
    // A scene made without data stands for one already running.
    if (!data)
        mControllingCamera = true;
}

CAnimScene::~CAnimScene() {
    if (mAnimSceneData && mHasCarAnimation)
        ClearCarAnimStates();
    delete mCmdManager;
}

unsigned int CAnimScene::GetSceneHash() {
    // Without scene data the hash is 0.
    return mAnimSceneData && mAnimSceneData->mNisScene ? mAnimSceneData->mNisScene->mSceneNameHash : 0;
}

bool CAnimScene::Init() {
    if (!mAnimSceneData || !mAnimSceneData->mNisScene)
        return true;
    const NisScene &h = *mAnimSceneData->mNisScene;
    // These four scene types are dropped onto the ground, except for the one scene named here,
    // which keeps the height of the stored origin.
    const bool snap = (h.SceneType == NIS_SCENE_INTRO || h.SceneType == NIS_SCENE_GENERIC ||
                       h.SceneType == NIS_ANIMATED_DRIVER || h.SceneType == NIS_SCENE_ARREST) &&
                      h.mSceneNameHash != bStringHash("TracksideCharHD");
    CAnimLocator::GetInitialAnimMatricies(&mSceneRotationMatrix, &mSceneTranslationMatrix, snap);
    // Taken from the translation, so it already includes any drop to the ground.
    mSceneHeight = mSceneTranslationMatrix.v3.z;
    // Rotate, then translate.
    bMulMatrix(&mSceneTransformMatrix, &mSceneTranslationMatrix, &mSceneRotationMatrix);
    // Has to exist and carry the scene matrix before CreateAnimEntities, which hands it to each
    // entity.
    mSpaceNode = CreateSpaceNode(nullptr);
    if (mSpaceNode)
        mSpaceNode->SetLocalMatrix(mSceneTransformMatrix);
    ClearCarAnimationControllers();
    SetCarAnimationPositions();
    CreateCarAnimationControllers();
    CreateAnimEntities();
    if (h.SceneType == NIS_SCENE_INTRO || h.SceneType == NIS_SCENE_GENERIC) {
        AddProperty(eAnimProp_ControlRaceCountdown, true);
        AddProperty(eAnimProp_UnBindRaceCars, true);
    }
    // Binds before the scene is played, which also sets the total length. BindToGame does nothing
    // on a second call, so the one in ChangePlayStatus is harmless.
    BindToGame();
    AnimatedCars_ResetToBeginning();
    InitCharacterEffects();
    if (mAnimSceneData->mOverlayName[0])
        TheVisibleSectionManager.ActivateOverlay(mAnimSceneData->mOverlayName);
    return true;
}

void CAnimScene::CreateAnimEntities() {
    CBasicCharacterAnimEntity::StartGroundPlacement();
    bTList<CAnimEntityData> &list = mAnimSceneData->mAnimEntityDataList;
    for (CAnimEntityData *d = list.GetHead(); d != list.EndOfList(); d = d->GetNext()) {
        IAnimEntity *e = CAnimEntityFactory::CreateAnimEntity(d->mType);
        if (!e)
            continue;
        e->mCmdManager = mCmdManager;
        // Once the list is full Init is not called, yet the entity is still purged below, so Purge
        // must cope with one that was never initialised.
        if (mNumEntities < kMaxEntities && e->Init(d, mSpaceNode)) {
            if (e->GetTypeID() == eAnimEntityType_BasicCharacter)
                static_cast<CBasicCharacterAnimEntity *>(e)->InitClips(mAnimSceneData->mAnimEntityClipList);
            // Only initialised entities are stored, without gaps, so the other loops can use the
            // first mNumEntities entries without a null test.
            mInstancedAnimEntityList[mNumEntities++] = e;
        } else {
            e->Purge();
            delete e;
        }
    }
}

void CAnimScene::ClearAnimEntities() {
    for (int i = 0; i < mNumEntities; ++i) {
        mInstancedAnimEntityList[i]->Purge();
        delete mInstancedAnimEntityList[i];
        mInstancedAnimEntityList[i] = nullptr;
    }
    mNumEntities = 0;
}

bool CAnimScene::Purge() {
    // Entities go before the space node they were initialised with.
    ClearAnimEntities();
    ClearCarAnimationControllers();
    if (mSpaceNode)
        DeleteSpaceNode(mSpaceNode);
    // Cleared so that a second Purge does not delete the node again.
    mSpaceNode = nullptr;
    CloseCharacterEffects();
    if (mAnimSceneData && mAnimSceneData->mOverlayName[0])
        TheVisibleSectionManager.UnactivateOverlay();
    return true;
}

bool CAnimScene::ChangePlayStatus(ePlayStatus status) {
    if (status == mPlayStatus)
        return true;
    if (status == ePS_STOPPED) {
        mPlayStatus = ePS_STOPPED;
        UnBindToGame();
        ResetTime();
    } else if (status == ePS_PLAYING) {
        // Starting from stopped rewinds and binds; resuming from pause keeps the current time.
        if (mPlayStatus == ePS_STOPPED) {
            ResetTime();
            BindToGame();
        }
        mPlayStatus = ePS_PLAYING;
    } else if (mPlayStatus == ePS_PLAYING) {
        mPlayStatus = ePS_PAUSED;
    }
    return true;
}

void CAnimScene::BindToGame() {
    if (mIsBoundToGame)
        return;
    mControllingCamera = true;
    // In seconds: a VanishFrame of 150 gives 5.0.
    mTimeTotalLength = mAnimSceneData && mAnimSceneData->mNisScene
                           ? static_cast<float>(mAnimSceneData->mNisScene->VanishFrame) / 30.0f
                           : 0.0f;
    AnimatedCars_Bind();
    mIsBoundToGame = true;
}

void CAnimScene::UnBindToGame() {
    if (!mIsBoundToGame)
        return;
    if (mControllingCamera)
        mControllingCamera = false;
    AnimatedCars_UnBind();
    mIsBoundToGame = false;
}

void CAnimScene::ResetTime() {
    mSceneTimeElapsed = mAnimTimeElapsed = 0.0f;
    mPseudoSceneFinished = false;
    SetTime(0.0f);
}

void CAnimScene::JumpToEnd() {
    AnimatedCars_ClearLastCarPosition();
    SetTime(mTimeTotalLength);
}

void CAnimScene::SetTime(float t) {
    // Zero is let through even when the clock already reads 0, because ResetTime clears the clock
    // first and still needs the entities and cars rewound.
    if (t == mSceneTimeElapsed && t != 0.0f)
        return;
    mSceneTimeDelta = mAnimTimeDelta = 0.0f;
    mSceneTimeElapsed = mAnimTimeElapsed = t;
    CBasicCharacterAnimEntity::StartGroundPlacement();
    for (int i = 0; i < mNumEntities; ++i)
        mInstancedAnimEntityList[i]->SetTime(t);
    if (mHasCarAnimation)
        AnimatedCars_SetTime(t);
}

void CAnimScene::UpdateTime(float dt) {
    mSceneTimeDelta = dt;
    mSceneTimeElapsed += dt;
    if (mFrozen) {
        // Frozen frame 45 holds the animation at 1.5 seconds while the scene clock runs on. After
        // unfreezing, the animation clock continues from there.
        mAnimTimeElapsed = static_cast<float>(mFrozenFrame) / 30.0f;
        mAnimTimeDelta = 0.0f;
    } else {
        mAnimTimeDelta = dt;
        mAnimTimeElapsed += dt;
    }
    if (bEnableNisTextDisplay)
        GetSceneName();
    for (int i = 0; i < mNumEntities; ++i) {
        if (mFrozen)
            mInstancedAnimEntityList[i]->SetTime(mAnimTimeElapsed);
        else
            mInstancedAnimEntityList[i]->UpdateTimeStep(dt);
    }
    // Ground placement is a second pass, made once all the entities have been advanced.
    CBasicCharacterAnimEntity::StartGroundPlacement();
    for (int i = 0; i < mNumEntities; ++i)
        mInstancedAnimEntityList[i]->UpdateGroundPlacement();
    const NisScene *h = mAnimSceneData ? mAnimSceneData->mNisScene : nullptr;
    // A finished intro gives up the camera here but stays bound to the game, so its cars are not
    // released yet.
    if (h && h->SceneType == NIS_SCENE_INTRO && IsFinished() && mControllingCamera)
        mControllingCamera = false;
    // A looping scene restarts as soon as the clock reaches the length, whereas IsFinished needs
    // it to be passed.
    if (mLooping && mTimeTotalLength <= mSceneTimeElapsed) {
        SetTime(0.0f);
        if (mHasCarAnimation)
            AnimatedCars_ResetToBeginning();
        return;
    }
    if (mHasCarAnimation)
        AnimatedCars_SetTime(mAnimTimeElapsed);
}

bool CAnimScene::IsFinished() {
    // A hub cinematic does not finish, whatever its clock says.
    if (IsHubCinematic())
        return false;
    if (mPseudoSceneFinished)
        return true;
    return mSceneTimeElapsed > mTimeTotalLength;
}

void CAnimScene::HandleCameraFinished() {
    // IsFinished needs more than the total length, so the clock is put one frame beyond it: 5.0
    // becomes about 5.033. With the starter girl present only a flag is set, which leaves her
    // animation where it is.
    if (!FlagGirlExists())
        SetTime(mTimeTotalLength + 1.0f / 30.0f);
    else
        mPseudoSceneFinished = true;
}

bool CAnimScene::IsCameraFixingElevation() {
    return !IsHubCinematic();
}

const ICE::Matrix4 &CAnimScene::GetOrientation() {
    static_assert(sizeof(ICE::Matrix4) == sizeof(bMatrix4));
    std::memcpy(&mICEOrientation, &mSceneRotationMatrix, sizeof(mICEOrientation));
    return mICEOrientation;
}

const ICE::Vector3 &CAnimScene::GetPosition() {
    mICEPosition =
        ICE::Vector3{mSceneTransformMatrix.v3.x, mSceneTransformMatrix.v3.y, mSceneTransformMatrix.v3.z};
    return mICEPosition;
}

void CAnimScene::SkipOverNIS() {
    for (int i = 0; i < mNumEntities; ++i) {
        const float t = mInstancedAnimEntityList[i]->HandleSceneSkipped();
        // A negative answer leaves the clock alone. If several entities give a time, the last one
        // counts.
        if (t >= 0.0f)
            mSceneTimeElapsed = t;
    }
    AnimatedCars_ClearLastCarPosition();
    // Cars are put one frame before the end, at about 4.967 for a 5 second scene, and this is done
    // while they are still bound.
    AnimatedCars_SetTime(mTimeTotalLength - 1.0f / 30.0f);
    UnBindToGame();
}

CAnimProperty *CAnimScene::FindProperty(eAnimProperty type) {
    for (int i = 0; i < mNumProperties; ++i)
        if (mAnimPropertyList[i].mType == type)
            return &mAnimPropertyList[i];
    return nullptr;
}

const CAnimProperty *CAnimScene::FindProperty(eAnimProperty type) const {
    return const_cast<CAnimScene *>(this)->FindProperty(type);
}

CAnimProperty *CAnimScene::AddProperty(eAnimProperty type, bool enabled) {
    // An existing property is returned unchanged and the enabled argument is ignored;
    // SetPropertyEnabled is the way to change it.
    if (CAnimProperty *p = FindProperty(type))
        return p;
    if (mNumProperties == kMaxProperties)
        return nullptr;
    mAnimPropertyList[mNumProperties] = CAnimProperty{type, enabled ? 1 : 0};
    return &mAnimPropertyList[mNumProperties++];
}

bool CAnimScene::SetPropertyEnabled(eAnimProperty type, bool enabled) {
    CAnimProperty *p = FindProperty(type);
    // The result tells whether the property was there before, not whether it could be stored. With
    // a full list a new one is dropped and the result is false.
    const bool existed = p != nullptr;
    if (!p)
        p = AddProperty(type, enabled);
    if (p)
        p->mEnabled = enabled ? 1 : 0;
    return existed;
}

bool CAnimScene::IsPropertyEnabled(eAnimProperty type) const {
    const CAnimProperty *p = FindProperty(type);
    // A property that was not added counts as disabled.
    return p && p->mEnabled;
}

bool CAnimScene::FlagGirlExists() const {
    for (int i = 0; i < mNumEntities; ++i)
        if (IsFlagGirl(mInstancedAnimEntityList[i]))
            return true;
    return false;
}

void CAnimScene::SetFlagGirlLoop() {
    for (int i = 0; i < mNumEntities; ++i)
        if (IsFlagGirl(mInstancedAnimEntityList[i]))
            mInstancedAnimEntityList[i]->SetLoop(1);
}

void CAnimScene::BreakFlagGirlLoop() {
    for (int i = 0; i < mNumEntities; ++i)
        if (IsFlagGirl(mInstancedAnimEntityList[i]))
            mInstancedAnimEntityList[i]->BreakLoop(2);
}

bool CAnimScene::IsFlagGirlFinished() const {
    for (int i = 0; i < mNumEntities; ++i)
        if (IsFlagGirl(mInstancedAnimEntityList[i]) && mInstancedAnimEntityList[i]->IsFinishedClips())
            return true;
    return false;
}

bool CAnimScene::FlagGirlCollisionExists(bVector3 &min, bVector3 &max, bVector3 &carPosition) {
    for (int i = 0; i < mNumEntities; ++i) {
        if (!IsFlagGirl(mInstancedAnimEntityList[i]))
            continue;
        bVector3 p;
        if (!static_cast<CBasicCharacterAnimEntity *>(mInstancedAnimEntityList[i])
                 ->FindWorldBonePosition(30, &p))
            continue;
        // The bone's position relative to the car, to compare with the model's box: a bone at x 12
        // and a car at x 10 give 2.
        const bVector3 rel(p.x - carPosition.x, p.y - carPosition.y, p.z - carPosition.z);
        if (bBoundingBoxIsInside(&min, &max, &rel, 0.1f))
            return true;
    }
    return false;
}

void CAnimScene::RenderEffects(eView *view, int flags) {
    for (int i = 0; i < mNumEntities; ++i)
        mInstancedAnimEntityList[i]->RenderEffects(view, flags);
}

IAnimEntity *CAnimScene::GetAnimEntityWithModelName(const char *name) const {
    if (!name)
        return nullptr;
    // Models are matched by name hash, and the first match in creation order is returned.
    const unsigned int hash = bStringHash(name);
    for (int i = 0; i < mNumEntities; ++i) {
        WorldModel *model = mInstancedAnimEntityList[i]->GetWorldModel();
        if (model && model->GetNameHash() == hash)
            return mInstancedAnimEntityList[i];
    }
    return nullptr;
}

const char *CAnimScene::GetSceneName() {
    mShortName[0] = 0;
    const AnimSceneLoadInfo *info =
        TheAnimDirectory ? TheAnimDirectory->GetSceneLoadInfoByHash(GetSceneHash()) : nullptr;
    if (!info || info->mSceneFileCount == 0)
        return mShortName;
    const char *file = TheAnimDirectory->mAnimFileLoadInfo.mAnimFileNameTable[info->mSceneFileStartIndex];
    // Keeps the text between the first and second underscore, looking at no more than 64
    // characters: "A_Intro_B" gives "Intro", and a name without an underscore gives an empty
    // string.
    int underscores = 0, n = 0;
    for (int i = 0; i < 64 && file[i] && underscores < 2; ++i) {
        if (file[i] == '_')
            ++underscores;
        else if (underscores == 1)
            mShortName[n++] = file[i];
    }
    mShortName[n] = 0;
    // Points into the scene itself, so the text changes with the next call and ends with the
    // scene.
    return mShortName;
}

void RenderAnimSceneEffects(eView *view, int flags) {
    // While a cinematic exists its own scene is used, even if that is null; the global scene is
    // drawn only when there is no cinematic.
    CAnimScene *scene = INIS::mInstance ? INIS::mInstance->GetAnimScene() : TheAnimPlayer.GetGlobalScene();
    if (scene)
        scene->RenderEffects(view, flags & 0x1000);
}
