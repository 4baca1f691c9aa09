#include "Animation/AnimScene.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "Nokra/bMatrix.hpp"
#include "World/WorldModel.hpp"

#include <cstdio>
#include <cstring>
#include <strings.h>

INIS *INIS::mInstance = nullptr;

int gTWEAKER_NISLightEnabled = 0;
float gTWEAKER_NISLightIntensity = 0.0f;
float gTWEAKER_NISLightPosX = 0.0f;
float gTWEAKER_NISLightPosY = 0.0f;
float gTWEAKER_NISLightPosZ = 0.0f;
float gFloodLightSize = 0.0f;
unsigned int gFloodLightColour = 0;

namespace {
const bMatrix4 kIdentity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(0, 0, 0, 1)};
}

CBasicCharacterAnimEntity::CBasicCharacterAnimEntity(WorldModel *model, bool passenger)
    : mWorldModel(model), mIsPassenger(passenger), mLocalMatrix(kIdentity), mDriverMatrix(kIdentity) {}

void CBasicCharacterAnimEntity::SetCarMatrix(bMatrix4 *matrix) {
    if (!matrix)
        return;
    mDriverMatrix = *matrix;
    if (!mWorldModel)
        return;
    bMatrix4 placed;
    bMulMatrix(&placed, &mDriverMatrix, &mLocalMatrix);
    const bool enabled = mWorldModel->IsEnabled();
    mWorldModel->SetMatrix(&placed);
    mWorldModel->SetEnabledFlag(enabled);
}

INIS::INIS(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {
    mInstance = this;
}

INIS::~INIS() {
    if (mInstance == this)
        mInstance = nullptr;
}

namespace {
CopDoorAnim gCopDoors[kNumCopDoors];
int gCarAnimResets = 0;
} // namespace

void StartCopDoorAnim(int car, float position, float length, float end) {
    if (car < 0 || car >= kNumCopDoors)
        return;
    gCopDoors[car] = {true, position, length, end};
}

const CopDoorAnim *GetCopDoorAnim(int car) {
    return car >= 0 && car < kNumCopDoors ? &gCopDoors[car] : nullptr;
}

void ResetCarAnimState(IVehicle *vehicle) {
    if (vehicle)
        ++gCarAnimResets;
}

int GetCarAnimStateResets() {
    return gCarAnimResets;
}

bool CAnimDriverManager::mEnableCameraCut = false;
char CAnimDriverManager::mLastScene[32] = "";
int CAnimDriverManager::mLastCameraTrack = 0;
unsigned int CAnimDriverManager::mLastAudio = 0;

void CAnimDriverManager::TriggerAnim(const char *scene, int cameraTrack, unsigned int audio) {
    std::snprintf(mLastScene, sizeof(mLastScene), "%s", scene ? scene : "");
    mLastCameraTrack = cameraTrack;
    mLastAudio = audio;
}

int CAnimChooser::eTypeStringToEnum(const char *name) {
    static const struct {
        const char *mName;
        int mType;
    } kTypes[] = {
        {"Intro", 1},   {"Arrest", 2},         {"Outro", 3},         {"Moment", 5},
        {"PIP", 6},     {"UcapPIP", 7},        {"Ucap", 8},          {"Countdown", 9},
        {"Career", 10}, {"MomentDynamic", 11}, {"FinishCam", 12},    {"HUB", 13},
        {"Replay", 14}, {"HUB_Challenge", 15}, {"HUB_Pinkslip", 16}, {"Crowd", 17},
    };
    if (!name)
        return 0;
    for (const auto &t : kTypes)
        if (strcasecmp(t.mName, name) == 0)
            return t.mType;
    return 0;
}

void CAnimChooser::ChooseAnim(const char *typeName, char *sceneName, int &cameraTrack) {
    if (!sceneName)
        return;
    if (eTypeStringToEnum(typeName) == NIS::Countdown && std::strcmp(sceneName, mAutomaticFlag) == 0) {
        std::memcpy(sceneName, mLinkedCountdown, kSceneNameSize);
        sceneName[kSceneNameSize - 1] = 0;
        cameraTrack = mLinkedCountdownCamera;
    }
}

bool CAnimChooser::PlayerWon() {
    int position = 1;
    gTheDALManager.GetInt(DAL_RACER_POSITION, position, 0, -1, -1);
    return position == 1;
}

namespace {
bool gHaveLocator = false;
bMatrix4 gFirst, gSecond;
} // namespace

bool CAnimLocator::GetInitialAnimMatricies(bMatrix4 *first, bMatrix4 *second, bool) {
    static const bMatrix4 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    if (first)
        *first = gHaveLocator ? gFirst : kIdentity;
    if (second)
        *second = gHaveLocator ? gSecond : kIdentity;
    return gHaveLocator;
}

void CAnimLocator::SetInitialAnimMatricies(const bMatrix4 *first, const bMatrix4 *second) {
    if (!first || !second)
        return;
    gFirst = *first;
    gSecond = *second;
    gHaveLocator = true;
}

void CAnimLocator::Clear() {
    gHaveLocator = false;
}

bool AnimChooser_IsPlayerOnRightSide() {
    return false;
}

bool AnimChooser_IsPlayerFrontWheelDrive() {
    return false;
}
