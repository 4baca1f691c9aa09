#pragma once
// An animated character of a scene: a driver, starter girl, official or
// crowd member. It owns a space node, a world model and a controller
// manager with one controller; it keeps its feet on the ground (alone, or
// sharing one ground height with its group), may ride in a scene car and
// draws a blob shadow. Seated in a car, its world model is left to the
// car's renderer, which hands it the car's matrix each time it draws the
// driver slot and then draws the model itself.

#include <cstdint>

#include "Animation/AnimEntity.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"

class CAnimCtrlManager;
class VehicleRenderConn;
class IVehicle;
struct ePoly;
class CAnimClipSegment;

// The record of a character (payload of an entity chunk of type 1).
struct CBasicCharacterRecord {
    uint32_t mType;
    uint32_t mInstanceNameHash;
    uint32_t mPad8;
    uint32_t mPlayFlags;
    float mLocalMatrix[4][4];
    uint32_t mModelNameHashes[4];
    uint32_t mTranslationAnimHash;
    uint32_t mRotationAnimHash;
    uint32_t mScaleAnimHash;
    uint32_t mAltTranslationAnimHash;
    uint32_t mSkeletonNameHash;
    float mTimeScale;
    float mMasterDelay;
    uint32_t mPad124;
    int32_t mLoopRangeStart;
    int32_t mLoopRangeEnd;
    int32_t mGroundGroup;
};
static_assert(sizeof(CBasicCharacterRecord) == 140);

enum {
    CHARACTER_PLAY_PINGPONG = 0x10,
    CHARACTER_PLAY_LOOP = 0x20,
    CHARACTER_PLAY_LOOP_RANGE = 0x40,
    CHARACTER_PLAY_MASTER_DELAY = 0x80,
};

// Ground group values of the record.
constexpr int kGroundGroupNone = 99;
constexpr int kNumGroundGroups = 50;

struct CCharacterVehicle {
    VehicleRenderConn *mVRC = nullptr;
    IVehicle *mIVehicle = nullptr;
    SpaceNode *mCarSpaceNode = nullptr;
    bMatrix4 mDriverMatrix;
};

constexpr int kNumBoneMaps = 12;
extern const int BoneMap[kNumBoneMaps][5];
// Development switch: characters draw blob shadows.
extern int RenderCharacterShadows;

class CBasicCharacterAnimEntity : public IAnimEntity {
public:
    explicit CBasicCharacterAnimEntity(WorldModel *model = nullptr, bool passenger = false);
    ~CBasicCharacterAnimEntity() override;

    bool Init(const CAnimEntityData *data, SpaceNode *parent) override;
    void Purge() override;
    unsigned int GetInstanceNameHash() const override { return mThisInstanceNameHash; }
    SpaceNode *GetSpaceNode() const override { return mSpaceNode; }
    void SetTime(float t) override;
    void UpdateTimeStep(float dt) override;
    void RenderEffects(eView *view, int flags) override;
    void SetupWorldModel(const unsigned int *modelHashes, unsigned int renderFlags, bool flag) override;
    WorldModel *GetWorldModel() const override { return mWorldModel; }
    void UpdateGroundPlacement() override;
    int GetTypeID() const override { return eAnimEntityType_BasicCharacter; }
    CAnimCtrl *GetAnimCtrl() const override;
    float HandleSceneSkipped() override;
    void SetLoop(int clip) override;
    void BreakLoop(int clip) override;
    bool IsFinishedClips() const override;
    void SetRandomTime() override;
    virtual CCharacterVehicle *GetCharactersVehicle() { return &mCharacterVehicle; }
    virtual void SetUCap(IAnimEntity *ucap) { mUCap = ucap; }

    // Every group needs a new ground height this frame.
    static void StartGroundPlacement();
    // The scene's segments of this character, in list order; starts the manager.
    void InitClips(const bTList<CAnimClipSegment> &clips);
    // Seats the car riders among the entities in their scene cars.
    static void AttachVehicleCharacters(IAnimEntity *const *entities, int count);
    static void LinkCharacterParts(IAnimEntity *const *entities, int count) {
        AttachVehicleCharacters(entities, count);
    }
    // Keeps the car's matrix and places the rider at its local matrix
    // followed by it; the model's enabled flag stays as it is.
    void SetCarMatrix(bMatrix4 *matrix);
    const bMatrix4 &GetDriverMatrix() const { return mCharacterVehicle.mDriverMatrix; }
    bool IsPassenger() const { return mIsPassenger; }
    // The rider's place in the car's frame (its record's matrix).
    void SetLocalMatrix(const bMatrix4 &m) { mLocalMatrix = m; }
    // False when the bone was not posed.
    bool FindWorldBonePosition(int bone, bVector3 *position);
    // The blob shadow's quad; false when none is drawn.
    bool BuildShadow(ePoly &poly);
    // Every "StartLight" object in range gets the stimulus "StartBoth".
    static void StartLightTree();

    int mTypeID = eAnimEntityType_BasicCharacter;
    unsigned int mThisInstanceNameHash = 0;
    SpaceNode *mSpaceNode = nullptr;
    WorldModel *mWorldModel = nullptr;
    void *mEModel = nullptr;
    CCharacterVehicle mCharacterVehicle;
    IAnimEntity *mUCap = nullptr;
    bool mIsPassenger = false;
    CAnimCtrlManager *mAnimCtrls = nullptr;
    bool mKeepOnGround = true;
    int mGroundGroup = 0;
    bool mHavePreviousElevation = false;
    bool mDrawShadow = true;
    float mPreviousElevation = 0.0f;
    int mSkelMapType = -1;
    bMatrix4 mLocalMatrix;
    // Ground queries made (for the group cache's tests).
    static inline int sGroundQueries = 0;

private:
    void ApplyCarRot();
    void SetBlendingMatrices();
    bool Skinned() const;
    bool mOwnsModel = false;
};

// The vehicle the cinematic knows as "car%d" and its render connection once
// loaded; null otherwise.
VehicleRenderConn *CBC_GetVehicleRenderConn(int car, IVehicle **vehicle);

// The shadow texture, looked up when a scene starts and forgotten when it ends.
void InitCharacterEffects();
void CloseCharacterEffects();
