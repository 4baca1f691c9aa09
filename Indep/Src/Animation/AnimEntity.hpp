#pragma once
// The animated things a cinematic scene is populated with: characters and
// props made from the scene's entity records.

class CAnimCmdManager;
class CAnimCtrl;
class SpaceNode;
class WorldModel;
class eView;
struct CAnimEntityData;

enum eAnimEntityType {
    eAnimEntityType_None = 0,
    eAnimEntityType_BasicCharacter = 1,
    eAnimEntityType_Prop = 2,
    eAnimEntityType_WorldAnimNode = 3,
    eAnimEntityType_UCap = 4,
};

class IAnimEntity {
public:
    virtual ~IAnimEntity() {}
    // False when the entity cannot be made from the record (the scene drops it).
    virtual bool Init(const CAnimEntityData *data, SpaceNode *parent) = 0;
    virtual void Purge() = 0;
    virtual unsigned int GetInstanceNameHash() const = 0;
    virtual SpaceNode *GetSpaceNode() const = 0;
    // Scene time in seconds.
    virtual void SetTime(float t) = 0;
    virtual void UpdateTimeStep(float dt) = 0;
    virtual void RenderEffects(eView *view, int flags) { (void)view, (void)flags; }
    // The model from up to four level-of-detail hashes, replacing any earlier one.
    virtual void SetupWorldModel(const unsigned int *modelHashes, unsigned int renderFlags, bool flag) {
        (void)modelHashes, (void)renderFlags, (void)flag;
    }
    virtual WorldModel *GetWorldModel() const { return nullptr; }
    virtual void UpdateGroundPlacement() {}
    virtual int GetTypeID() const { return 0; }
    virtual CAnimCtrl *GetAnimCtrl() const { return nullptr; }
    // The scene time the skip lands on; negative when the entity has none.
    virtual float HandleSceneSkipped() { return -1.0f; }
    virtual void SetLoop(int clip) { (void)clip; }
    virtual void BreakLoop(int clip) { (void)clip; }
    virtual bool IsFinishedClips() const { return false; }
    // A random point of its clips (crowd characters).
    virtual void SetRandomTime() {}

    CAnimCmdManager *mCmdManager = nullptr;
};

class CAnimEntityFactory {
public:
    // A character, prop or captured-performance entity; null for other types.
    static IAnimEntity *CreateAnimEntity(int type);
    // The records are kept in the console's byte order: nothing to swap.
    static void EndianSwapEntityData(int type, void *data, int size) { (void)type, (void)data, (void)size; }
};
