#pragma once
// Scenery records as the track's scenery chunks lay them out, and the
// region-wide override table through which the props hide and show the
// scenery instance a live prop replaces. Scenery sections are not streamed
// yet: no section header is loaded, so lookups by section find none.

#include <cstdint>

#include "Nokra/bPtr32.hpp"
#include "UCOM/UCrc32.hpp"

struct bChunk;
struct bMatrix4;

constexpr unsigned int BCHUNK_SCENERY_OVERRIDE_INFOS = 0x34108;

// A hierarchy of named model nodes that a scenery object may belong to.
struct ModelHeirarchy {
    enum Flags : uint8_t { F_INTERNAL = 1, F_ENDIANSWAPPED = 2 };
    struct Node {
        UCrc32 mNodeName;
        uint32_t mModelHash;
        uint32_t mModel; // run time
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
};
static_assert(sizeof(ModelHeirarchy) == 8);
static_assert(sizeof(ModelHeirarchy::Node) == 16);

struct SceneryInfo {
    char DebugName[24];
    uint32_t NameHash[4]; // high, medium, low, reflection; 0 = no model
    uint32_t pModel[4];   // run time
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
    uint32_t SceneryTreeNodeTable;
    int32_t NumSceneryTreeNodes;
    uint32_t PrecullerInfoTable;
    int32_t NumPrecullerInfos;
    int32_t ViewsVisibleThisFrame;
    uint32_t LightTexList;
    uint32_t pVectorizedInfo;
    uint32_t pVectorizedCullInfo;
    uint32_t pVectorizedCullInfo4;
    uint32_t pVectorizedInstanceInfo;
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
};
static_assert(sizeof(SceneryOverrideInfo) == 6);

extern SceneryOverrideInfo *SceneryOverrideInfoTable;
extern int NumSceneryOverrideInfos;

// Record number of the loaded table; null outside it.
SceneryOverrideInfo *GetSceneryOverrideInfo(int number);
ScenerySectionHeader *GetScenerySectionHeader(int section);

// The first instance of a loaded section whose high-detail model has that
// name hash, with its section; null when none (no section loads scenery in
// this build).
SceneryInstance *FindSceneryInstance(unsigned int name_hash, ScenerySectionHeader **section = nullptr);
// The instance's local-to-world matrix.
void GetSceneryInstanceMatrix(const SceneryInstance *instance, bMatrix4 *matrix);

// The override table's loader and unloader: 0 for any other chunk.
int LoaderScenery(bChunk *chunk);
int UnloaderScenery(bChunk *chunk);
