#pragma once
// Scenery records as the track's scenery chunks lay them out, used in
// place: scenery sections (placed instances with their models, culling
// tree and preculler bits), the region-wide override table through which
// props and groups hide, show and mirror instances, scenery groups and
// model hierarchies.

#include <cstdint>

#include "Nokra/bPtr32.hpp"
#include "UCOM/UCrc32.hpp"

struct bChunk;
struct bMatrix4;

class eModel;

enum : unsigned int {
    BCHUNK_SCENERY_SECTION = 0x80034100,
    BCHUNK_SCENERY_SECTION_HEADER = 0x34101,
    BCHUNK_SCENERY_INFOS = 0x34102,
    BCHUNK_SCENERY_INSTANCES = 0x34103,
    BCHUNK_SCENERY_TREE_NODES = 0x34105,
    BCHUNK_SCENERY_OVERRIDE_HOOKUPS = 0x34106,
    BCHUNK_SCENERY_PRECULLER_INFOS = 0x34107,
    BCHUNK_SCENERY_OVERRIDE_INFOS = 0x34108,
    BCHUNK_SCENERY_GROUPS = 0x34109,
    BCHUNK_SCENERY_SECTION_BBS = 0x3410A,
    BCHUNK_SCENERY_HEIRARCHIES = 0x8003410B,
    BCHUNK_VECTORIZED_CULL_HEADER = 0x3410D,
    BCHUNK_VECTORIZED_CULL_INFOS = 0x3410E,
    BCHUNK_VECTORIZED_INSTANCE_INFOS = 0x3410F,
    BCHUNK_SCENERY_LIGHTING = 0x80034115,
    BCHUNK_VECTORIZED_CULL_INFOS4 = 0x34C00,
};

enum SceneryDetailLevel {
    SCENERY_DETAIL_NONE = -1, // not drawn
    SCENERY_DETAIL_HIGH = 0,
    SCENERY_DETAIL_MEDIUM = 1,
    SCENERY_DETAIL_LOW = 2,
    SCENERY_DETAIL_REFLECTION = 3,
    SCENERY_NUM_DETAIL_LEVELS = 4,
    NUM_SCENERY_DETAIL_LEVELS = 4,
};

enum SceneryLodGroup {
    SCENERY_LODGROUP_DEFAULT = 0,
    SCENERY_LODGROUP_1 = 1,
    SCENERY_LODGROUP_2 = 2,
    SCENERY_LODGROUP_3 = 3,
    NUM_SCENERY_LODGROUP = 4,
};

// A hierarchy of named model nodes that a scenery object may belong to.
struct ModelHeirarchy {
    enum Flags : uint8_t { F_INTERNAL = 1, F_ENDIANSWAPPED = 2 };
    struct Node {
        UCrc32 mNodeName;
        uint32_t mModelHash;
        bPtr32<eModel> mModel; // run time
        uint8_t mFlags;
        uint8_t mParent;
        uint8_t mNumChildren;
        uint8_t mChildIndex;
    };

    uint32_t mNameHash;
    uint8_t mNumNodes;
    uint8_t mFlags;
    uint16_t pad;

    const Node *GetNodes() const { return reinterpret_cast<const Node *>(this + 1); }
    Node *GetNodes() { return reinterpret_cast<Node *>(this + 1); }
};
static_assert(sizeof(ModelHeirarchy) == 8);
static_assert(sizeof(ModelHeirarchy::Node) == 16);

struct SceneryInfo {
    char DebugName[24];
    uint32_t NameHash[4];     // high, medium, low, reflection; 0 = no model
    bPtr32<eModel> pModel[4]; // run time
    float Radius;
    uint32_t Flags;
    uint32_t mHeirarchyNameHash;
    bPtr32<ModelHeirarchy> mHeirarchy;
    int8_t IsDeinstanced;
    int8_t padding1;
    int16_t padding2;
};
static_assert(sizeof(SceneryInfo) == 76);

struct SceneryInstance {
    float BBoxMin[3];
    uint32_t InstanceFlags;
    float BBoxMax[3];
    int16_t PrecullerInfoIndex;
    int16_t SceneryInfoNumber;
    float Position[3];
    uint32_t SceneryGUID;
    float Rotation0[3];
    int8_t LodGroup;
    int8_t LodLevel;
    uint8_t SwayMaxMultiplier;
    uint8_t WSpeedMultiplier;
    float Rotation1[3];
    int16_t PcaVertexColourIndexLOD0;
    int16_t PcaVertexColourIndexLOD1;
    float Rotation2[3];
    int16_t PcaVertexColourIndexLOD2;
    int16_t PcaVertexColourIndexLOD3;
};
static_assert(sizeof(SceneryInstance) == 96);

struct SceneryTreeNode {
    float BBoxMin[3];
    int16_t NumChildren;
    int16_t Pad;
    float BBoxMax[3];
    int16_t ChildCodes[10]; // >= 0 an instance, < 0 the node -code
};
static_assert(sizeof(SceneryTreeNode) == 48);

struct tPrecullerInfo {
    uint8_t VisibilityBits[512]; // a set bit: not visible from that cell
};
static_assert(sizeof(tPrecullerInfo) == 512);

struct SceneryOverrideInfoHookup {
    uint16_t OverrideInfoNumber;
    uint16_t InstanceNumber;
};
static_assert(sizeof(SceneryOverrideInfoHookup) == 4);

struct eVectorizedInstanceInfo {
    bPtr32<eModel> mModels[4];
    uint32_t mSceneryInstance; // in the file the instance number, then a pointer
    uint32_t mSceneryInfo;     // in the file the info number, then a pointer
    uint32_t pad[2];
};
static_assert(sizeof(eVectorizedInstanceInfo) == 32);

// A view's flat instance list in a section, for the vectorised culler: the
// list is read as Count rounded up past the next multiple of four, the
// section data carrying the padding entries.
struct eVectorizedViewCullInfo {
    int32_t mViewId;
    int32_t mCount;
    int32_t mCullInfoOffset;      // first four-instance record of the list
    int32_t mInstanceInfosOffset; // first instance record of the list
    int32_t mPadCount;
    // Entries read: one to four beyond the count.
    int32_t EntriesRead() const { return mCount + 4 - mCount % 4; }
};
static_assert(sizeof(eVectorizedViewCullInfo) == 20);

struct eVectorizedCullHeader {
    static constexpr int kNumViews = 64;
    eVectorizedViewCullInfo mViewCullInfo[kNumViews];
};
static_assert(sizeof(eVectorizedCullHeader) == 1280);

struct ePackedVector4 {
    uint16_t x, y, z, w;
};

// One instance's culling record (not read by either culler).
struct eVectorizedCullInfo {
    float mPosition[4];
    ePackedVector4 min;
    ePackedVector4 max;
};
static_assert(sizeof(eVectorizedCullInfo) == 32);

// Four instances side by side; boxes are offsets from the position in
// eighths of a unit, sign-extended when read.
struct eVectorizedCullInfo4 {
    float mPositionX[4];
    float mPositionY[4];
    float mPositionZ[4];
    float mRadius[4];
    uint16_t mPackedMinX[4];
    uint16_t mPackedMinY[4];
    uint16_t mPackedMinZ[4];
    uint16_t mPackedMaxX[4];
    uint16_t mPackedMaxY[4];
    uint16_t mPackedMaxZ[4];
};
static_assert(sizeof(eVectorizedCullInfo4) == 112);

struct SceneryCullInfo;

struct ScenerySectionHeader {
    uint32_t next;
    uint32_t prev;
    int32_t ChunksLoaded;
    int32_t SectionNumber;
    int32_t NumPolygonsInMemory;
    int32_t NumPolygonsInWorld;
    bPtr32<SceneryInfo> pSceneryInfo;
    int32_t NumSceneryInfo;
    bPtr32<SceneryInstance> pSceneryInstance;
    int32_t NumSceneryInstances;
    uint32_t pNGbbs;
    bPtr32<SceneryTreeNode> SceneryTreeNodeTable;
    int32_t NumSceneryTreeNodes;
    bPtr32<tPrecullerInfo> PrecullerInfoTable;
    int32_t NumPrecullerInfos;
    int32_t ViewsVisibleThisFrame;
    uint32_t LightTexList;
    bPtr32<eVectorizedCullHeader> pVectorizedInfo;
    bPtr32<eVectorizedCullInfo> pVectorizedCullInfo;
    bPtr32<eVectorizedCullInfo4> pVectorizedCullInfo4;
    bPtr32<eVectorizedInstanceInfo> pVectorizedInstanceInfo;
    int32_t NumVectorizedInstanceInfos() const;
    // The root box of the culling tree against the view; false without a tree.
    bool IsVisible(const SceneryCullInfo &info) const;
};
static_assert(sizeof(ScenerySectionHeader) == 84);

// The wanted low 16 instance flags of one scenery instance.
struct SceneryOverrideInfo {
    static constexpr uint16_t kHidden = 0x8;
    static constexpr uint16_t kGroupDisabled = 0x10;

    int16_t SectionNumber;
    int16_t InstanceNumber;
    uint16_t ExcludeFlags;

    void SetExcludeFlags(uint16_t mask, uint16_t value);
    void EnableRendering() { SetExcludeFlags(0xFFF7, 0); }
    void DisableRendering() { SetExcludeFlags(0xFFF7, kHidden); }
    // Applies the flags to the instance when its section is loaded.
    void AssignOverrides();
    void AssignOverrides(ScenerySectionHeader *header);
};
static_assert(sizeof(SceneryOverrideInfo) == 6);

extern SceneryOverrideInfo *SceneryOverrideInfoTable;
extern int NumSceneryOverrideInfos;

// Record number of the loaded table; null outside it.
SceneryOverrideInfo *GetSceneryOverrideInfo(int number);
ScenerySectionHeader *GetScenerySectionHeader(int section);

// The loaded sections, race-specific ('Z') ones first.
constexpr int kMaxScenerySections = 512;
extern ScenerySectionHeader *ScenerySectionHeaderList[kMaxScenerySections];
extern int NumScenerySections;

ModelHeirarchy *FindSceneryHeirarchyByName(unsigned int name_hash);
// The first info of a loaded section whose high-detail model has that hash.
SceneryInfo *FindSceneryInfo(unsigned int name_hash);
SceneryInstance *FindSceneryInstanceGUID(unsigned int guid);
SceneryInstance *FindSceneryInstance(int section, int index);

// The first instance of a loaded section whose high-detail model has that
// name hash, with its section; null when none (no section loads scenery in
// this build).
SceneryInstance *FindSceneryInstance(unsigned int name_hash, ScenerySectionHeader **section = nullptr);
// The instance's local-to-world matrix.
void GetSceneryInstanceMatrix(const SceneryInstance *instance, bMatrix4 *matrix);

// The scenery chunks' loader and unloader (sections, the override table,
// hierarchies, lighting): 0 for any other chunk. A bad section is refused
// whole, with a message naming the section and the record.
int LoaderScenery(bChunk *chunk);
int UnloaderScenery(bChunk *chunk);

// The debug outline of the visible-section boundaries: nothing of it is
// drawn in this build, so there is no marker model to make or delete.
// The boundary outline's model ("MARKER_BOUNDARY"), null until made.
extern eModel *pVisibleZoneBoundaryModel;
void InitVisibleZones();
void CloseVisibleZones();
