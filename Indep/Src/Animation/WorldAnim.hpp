#pragma once
// World animations of track sections: swinging signs, bouncing or turning
// objects and props moved along key-framed paths. A section's chunks hold
// trees of up to eight nodes; each loaded tree becomes a WorldAnim whose
// nodes have space nodes and world models, props bound to them through the
// prop animator interface, one controller stepping key frames at 15 per
// second and procedural animators that move by themselves. A library
// section (letter X) holds shared trees that other sections' nodes instance.

#include <cstddef>
#include <cstdint>

#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "World/Props/SpawnerPack.hpp"

struct bChunk;
class SpaceNode;
class WorldModel;

constexpr unsigned int BCHUNK_WORLD_ANIM_HEADER = 0x37220;
constexpr unsigned int BCHUNK_WORLD_ANIM_KEYS = 0x37240;
constexpr unsigned int BCHUNK_WORLD_ANIM_NODE = 0x37250;
constexpr unsigned int BCHUNK_WORLD_ANIM_TREE = 0x37260;
constexpr unsigned int BCHUNK_WORLD_ANIM_EXTRA = 0x37270;

constexpr int MAX_NUM_NODES = 8;
constexpr int kNumWorldAnimTrees = 256;
constexpr float WorldAnimUpdateFPS = 15.0f;

struct BBGAnimHeader {
    uint32_t mNumAnimBanks;
    uint32_t mNumInstanceNodes;
    uint32_t mSectionNumber;
    uint32_t mNumTrees;
};
static_assert(sizeof(BBGAnimHeader) == 16);

enum {
    WORLDANIM_PROP_LIBRARY_INSTANCE = 2,
    WORLDANIM_PROP_PARENT_ANIMATION = 4,
};
enum eWorldAnimType {
    WORLDANIM_STATIC = 0,
    WORLDANIM_KEYFRAMES = 1,
    WORLDANIM_ROTATE = 2,
    WORLDANIM_SWING = 3,
    WORLDANIM_BOUNCE = 4,
};

struct WorldAnimRTNode {
    float instance_matrix[4][4];
    uint32_t MeshNameHash;
    uint8_t parent_index;
    uint8_t speed;
    uint8_t Properties;
    uint8_t type_flags;
    uint32_t lod_hash[4];
    uint32_t smackable_id;
    uint32_t SceneryGUID;
    float RotateSpeedX, RotateSpeedY, RotateSpeedZ;
    int32_t mNumKeys;
    uint32_t length_delays_style_and_type;
    float Range;
    int16_t Variance;
    uint16_t Pause;
    uint16_t AnimType;
    uint16_t section_number;
    uint32_t ParentNameHash;
    uint32_t DefaultLodLevel;
    uint32_t pad[2];
};
static_assert(sizeof(WorldAnimRTNode) == 144);

struct SWorldAnimTree {
    int m_NumOfNodes = 0;
    WorldAnimRTNode *m_NodePtrArray[MAX_NUM_NODES] = {};
    const bMatrix4 *m_pKeyArray[MAX_NUM_NODES] = {};
};

class WorldAnimCtrl {
public:
    static constexpr int kPoolSize = 512;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // True when a forward play without loop reached its end.
    bool AdvanceAnimTime(float dt);

    int PlayDirection = 0;
    int PlayState = 1;
    uint32_t m_flags = 0;
    float m_f_speed_modifier = 1.0f;
    float m_fframe = 0.0f;
    float m_timeScale = 1.0f;
    float m_animLength = 0.0f;
};

// A procedural animator; angles are in 16-bit units (65536 to a turn).
class BaseProperty {
public:
    virtual ~BaseProperty() {}
    virtual void Update(bMatrix4 &m, float dt) = 0;
    float m_vSpeed[4] = {};
    float m_vCurrentPos[4] = {};
};

class ProcRotate : public BaseProperty {
public:
    void Update(bMatrix4 &m, float dt) override;
    float m_FullCircleAngle = 65536.0f;
};

class ProcSwing : public BaseProperty {
public:
    ~ProcSwing() override { delete[] m_OffsetAngle; }
    void Update(bMatrix4 &m, float dt) override;
    float m_Range = 0.0f;
    int m_Variance = 0;
    float m_Pause = 0.0f;
    float m_Pausing = 0.0f;
    float m_speed = 0.0f;
    int m_Direction = 1;
    int m_nFrames = 0;
    float (*m_OffsetAngle)[3] = nullptr;
    float m_SweepCycle = 0.0f;
    bool m_PausedThisSweep = false;
};

class ProcBounce : public BaseProperty {
public:
    void Update(bMatrix4 &m, float dt) override;
    float m_Range = 0.0f;
    float m_sPos = 0.0f;
    int m_Variance = 0;
    float m_Pause = 0.0f;
    float m_Pausing = 0.0f;
    float m_speed = 0.0f;
    float m_vStartPos[4] = {};
    int m_Direction = 1;
};

struct ProcAnim {
    int m_AnimType = 0;
    BaseProperty *m_pAnimObj = nullptr;
};

class WorldAnim;

class WorldAnimNodeInterface : public Props::IAnimator {
public:
    WorldAnimNodeInterface(WorldAnim *anim, uint32_t mesh, int node)
        : mWorldAnim(anim), mMeshNameHash(mesh), mNode(node) {}
    bool GetPropPose(UMath::Matrix4 *transform, UMath::Vector3 *linearVelocity,
                     UMath::Vector3 *angularVelocity) override;
    void SetPropState(State state, bool on) override;
    bool GetPropState(State state) override;

    WorldAnim *mWorldAnim;
    uint32_t mMeshNameHash;
    int mNode;
};

class WorldAnim : public bTNode<WorldAnim> {
public:
    explicit WorldAnim(int numNodes);
    virtual ~WorldAnim();
    WorldAnim(const WorldAnim &) = delete;
    WorldAnim &operator=(const WorldAnim &) = delete;

    // Space nodes, models, prop bindings and animators of every node; then shown and playing.
    void Init(uint32_t seed);
    void Update(float dt);
    void Play();
    void Pause();
    void Show();

    struct NodePair {
        WorldAnimRTNode *mNode = nullptr;
        const bMatrix4 *mKeys = nullptr;
    };

    int m_node_ix = 0;
    int mNumNodes;
    WorldAnimCtrl *m_pAnimCtrl = nullptr;
    NodePair mNodes[MAX_NUM_NODES];
    SpaceNode *mSpaceNodes[MAX_NUM_NODES] = {};
    WorldModel *mWorldModels[MAX_NUM_NODES] = {};
    Props::AnimHandle *mProps[MAX_NUM_NODES] = {};
    WorldAnimNodeInterface *mInterfaces[MAX_NUM_NODES] = {};
    ProcAnim m_ProcAnim[MAX_NUM_NODES];
    bool bInstanceLoaded = false;
    // The section the group came with (node 0's), and the header it was
    // loaded under: either unloading takes the group, so that no group
    // outlives the chunks it reads.
    unsigned int mSectionNumber = 0;
    const BBGAnimHeader *mHeader = nullptr;
};

struct WorldAnimTreePool {
    WorldAnim *g_WorldAnimTrees[kNumWorldAnimTrees] = {};
    int NumAnimTrees = 0;
};
extern WorldAnimTreePool g_WorldAnimTrees;

// Development switch: sections load without world animations.
extern int AnimCfg_DisableWorldAnimations;

void InitWorldAnimCtrls();
void InitWorldAnims();
void UpdateWorldAnims(float dt);
void DeInitWorldAnims();
void VerifyWorldAnimCtrls();
int WorldAnimLoader(bChunk *chunk);
int WorldAnimUnLoader(bChunk *chunk);
