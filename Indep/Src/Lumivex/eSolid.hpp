/*
 * Fixes the memory layout of solid data that is used where it was loaded, and declares the
 * functions that load, find, morph and unload it. The structs hold 32-bit pointers and have their
 * sizes pinned by static_assert, so a field cannot be added or widened without the stored data
 * changing as well. An eSolid owns the counts and table pointers, and the small record types above
 * it are the elements of those tables. An eSolidListHeader indexes a group of solids by name hash
 * and also carries the entry table used for streaming.
 */
#pragma once
// Solids: pieces of renderable geometry loaded in place from solid lists,
// found by name hash through their list headers, with the texture and
// light-material tables they resolve at load and re-resolve as texture
// packs come, go and move. Models connect to them by name.

#include "Lumivex/Texture.hpp"
#include "Lumivex/eSolidPlat.hpp"
#include "Nokra/bList32.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bPtr32.hpp"

#include <cstdint>

struct bChunk;
class eLightMaterial;
class eModel;
struct eStreamingEntry;

// The unsigned 32-bit base is needed because ids such as 0x80134000 do not fit in a signed int.
enum : uint32_t {
    BCHUNK_SOLID_LIST = 0x80134000,
    BCHUNK_SOLID_LIST_HEADER = 0x80134001,
    BCHUNK_SOLID_LIST_HEADER_RECORD = 0x134002,
    BCHUNK_SOLID_LIST_INDEX = 0x134003,
    BCHUNK_SOLID_LIST_STREAM_ENTRIES = 0x134004,
    BCHUNK_SOLID = 0x80134010,
    BCHUNK_SOLID_RECORD = 0x134011,
    BCHUNK_SOLID_TEXTURE_TABLE = 0x134012,
    BCHUNK_SOLID_LIGHT_MATERIALS = 0x134013,
    BCHUNK_SOLID_TEXTURE_TYPES = 0x134015,
    BCHUNK_SOLID_NORMAL_SMOOTHER = 0x134017,
    BCHUNK_SOLID_SMOOTH_VERTICES = 0x134018,
    BCHUNK_SOLID_SMOOTH_VERTICES_PLAT = 0x134019,
    BCHUNK_SOLID_POSITION_MARKERS = 0x13401A,
    BCHUNK_SOLID_MORPH_TARGETS = 0x13401D,
    BCHUNK_SOLID_SELECTION_SET = 0x13401F,
    BCHUNK_SOLID_EDGE_LISTS = 0x134020,
    BCHUNK_SOLID_EDGES = 0x134021,
};

// Each value is a single bit, so flags can be combined. The highest, 16384, is bit 14 and still
// fits the 16-bit Flags field of eSolid; only bit 15 is left above it.
enum eSolidFlags {
    ESOLID_COMPRESSED_VERTS = 1,
    ESOLID_SHADOWMAP = 8,
    ESOLID_VERTEX_ANIMATION = 16,
    ESOLID_RANDOMIZE_START_FRAME = 32,
    ESOLID_ISLIT = 64,
    ESOLID_ISWINDY = 128,
    ESOLID_DUPLICATE_NAME = 256,
    ESOLID_DUPLICATE_NAME_ERROR = 512,
    ESOLID_DUPLICATED = 1024,
    ESOLID_WANT_SPOTLIGHT_CONTEXT = 2048,
    ESOLID_MORPH_INITIALIZED = 4096,
    ESOLID_SKININFO_CREATED = 8192,
    ESOLID_PIXELDAMAGE_CLEARED = 16384,
};

struct eLightMaterialEntry {
    uint32_t NameHash;
    bPtr32<eLightMaterial> LightMaterial;
};
static_assert(sizeof(eLightMaterialEntry) == 8);

// A variable-length record: sizeof covers one name only, so a table with 5 names takes 4 + 5 x 4 =
// 24 bytes before its strings begin. Step through Names by NumTextureTypes and never copy the
// struct by value.
struct eTextureTypeTable {
    int32_t NumTextureTypes;
    bPtr32<char> Names[1]; // NumTextureTypes of them; the strings follow
};

struct ePositionMarker {
    uint32_t NameHash;
    int32_t iParam0;
    float fParam0;
    float fParam1;
    bMatrix4 Matrix;
};
static_assert(sizeof(ePositionMarker) == 80);

// The group number and the three signed normal bytes together fill one 32-bit word, which keeps
// the record at 8 bytes.
struct eSmoothVertex {
    uint32_t VertexHash;
    uint8_t SmoothingGroupNumber;
    int8_t NX, NY, NZ;
};
static_assert(sizeof(eSmoothVertex) == 8);

struct eSmoothVertexPlat {
    uint32_t VertexHash;
    uint32_t SmoothingGroup;
    uint32_t VertexOffset;
};
static_assert(sizeof(eSmoothVertexPlat) == 12);

// Both counts are signed 16-bit, so either table can describe at most 32767 vertices.
struct eNormalSmoother {
    bPtr32<eSmoothVertex> SmoothVertexTable;
    bPtr32<eSmoothVertexPlat> SmoothVertexPlatTable;
    int16_t NumSmoothVertex;
    int16_t NumSmoothVertexPlat;
};
static_assert(sizeof(eNormalSmoother) == 12);

struct eMorphTarget {
    uint32_t mNameHash;
    bPtr32<eSolid> mTarget;
    float mBlendAmnt;

    void Init();
};
// Entry 0 is the source; 1 to 10 are targets.
constexpr int kMaxMorphTargets = 11;
// A list of the full 11 entries therefore takes 132 bytes, with the source included in that count.
static_assert(sizeof(eMorphTarget) == 12);

struct eEdge {
    uint16_t VertexIndex[2];
    int16_t Counter;
    uint16_t RefCount;
    uint16_t MeshIndex;
};
// The five 16-bit fields leave no padding, so edges lie 10 bytes apart and need only 2-byte
// alignment.
static_assert(sizeof(eEdge) == 10);

struct eEdgeList {
    uint16_t Flags;
    uint16_t EdgeNum;
    bPtr32<eEdge> Edges;
};
static_assert(sizeof(eEdgeList) == 8);

struct eSelectionSet {
    uint32_t mHash;
    uint32_t mSolidHash;
    uint16_t mEdgeListNum;
    // Keeps mEdgeList at offset 12, on a 4-byte boundary, without relying on the compiler to
    // insert the gap.
    uint16_t Pad;
    bPtr32<eEdgeList> mEdgeList;
};
static_assert(sizeof(eSelectionSet) == 16);

// The list node is a base class, so a solid carries its own links and can be on only one list of
// solids at a time. Moving a solid in memory means relinking it as well as correcting the pointers
// that refer to it.
class eSolid : public eSolidPlatInterface, public bTNode32<eSolid> {
public:
    uint8_t Version;
    uint8_t EndianSwapped;
    uint16_t Flags;
    uint32_t NameHash;
    int16_t NumPolys;
    int16_t NumVerts;
    int8_t NumBones;
    // These table counts are signed bytes, so no table they describe can have more than 127
    // entries.
    int8_t NumTextureTableEntries;
    int8_t NumLightMaterials;
    int8_t NumPositionMarkerTableEntries;
    int32_t ReferencedFrameCounter;
    float AABBMin[3];
    bPtr32<eTextureEntry> pTextureTable;
    float AABBMax[3];
    bPtr32<eLightMaterialEntry> LightMaterialTable;
    // Lies at offset 64: the two bases take 12 bytes and the fields before this one take 52. Since
    // 64 is a multiple of 16, a solid on a 16-byte boundary also has its pivot on one, which the
    // cast in GetPivotMatrix depends on. Inserting a field above would break that.
    float PivotMatrix[4][4];
    bPtr32<ePositionMarker> PositionMarkerTable;
    bPtr32<eNormalSmoother> NormalSmoother;
    bTList32<eModel> ModelList;
    bPtr32<eMorphTarget> mMorphTargetList;
    bPtr32<eSelectionSet> mSelectionSetList;
    float Volume;
    float Density;
    bPtr32<eTextureTypeTable> pTextureTypeTable;
    bPtr32<ePcaWeights> PcaWeights;
    char Name[60];

    eTextureEntry *GetTextureTable() const { return pTextureTable.get(); }
    // The pivot as a matrix; a solid lies on a 16-byte boundary.
    bMatrix4 *GetPivotMatrix() { return reinterpret_cast<bMatrix4 *>(PivotMatrix); }
    void GetBoundingBox(bVector4 *min, bVector4 *max) const;
    void FixTextureTable();
    void FixLightMaterialTable();
    void FixMaterialTable() {}
    void UnFixMaterialTable() {}
    void ReplaceLightMaterial(unsigned int name_hash, eLightMaterial *material);
    // A literal 0 argument is ambiguous between the two overloads; nullptr selects this one and an
    // unsigned value selects the search by hash.
    ePositionMarker *GetPostionMarker(ePositionMarker *previous);
    ePositionMarker *GetPostionMarker(unsigned int name_hash);
    bool NotifyTextureLoading(TexturePack *pack);
    bool NotifyTextureUnloading(TexturePack *pack);
    void NotifyTextureMoving(TexturePack *pack);
    void NotifyTextureMoving(TexturePack *pack, TextureInfo *texture);
    void InitMorph();
    void ValidateMorph() {}
    void ResetMorph() {}
    void DeInitMorph();
    eMorphTarget *GetMorphTarget(int k) const;
    // Blends the targets' vertices into the source's and writes them into
    // this solid's strips.
    void PoseMorph();
    void PosePositionMarkers();
    // Averages the normals of this solid's seam vertices over a merged
    // table sorted by vertex hash.
    void SmoothNormals(eSmoothVertex **smooth_vertex_table, int num_smooth_verts);
};
// The size counts 12 bytes of bases and 216 bytes of fields, the last 60 being the name.
static_assert(sizeof(eSolid) == 228);

struct eSolidIndexEntry {
    uint32_t NameHash;
    bPtr32<eSolid> Solid;
};
static_assert(sizeof(eSolidIndexEntry) == 8);

// Also an intrusive node, linked into SolidListHeaderList; the header must stay at its address for
// as long as it is on that list.
struct eSolidListHeader : public bTNode32<eSolidListHeader> {
    int32_t Version;
    int32_t NumSolids;
    char Filename[56];
    char GroupName[32];
    uint32_t PermChunkByteOffset;
    uint32_t PermChunkByteSize;
    int16_t MaxSolidChunkByteAlignment;
    int16_t EndianSwapped;
    bPtr32<eSolidIndexEntry> SolidIndexEntryTable;
    bPtr32<eStreamingEntry> SolidStreamEntryTable;
    int16_t NumTexturePacks;
    int16_t NumDefaultTextures;
    bPList32<TexturePack> TexturePackList;
    bPList32<eTextureEntry> DefaultTextureList;
};
static_assert(sizeof(eSolidListHeader) == 144);

enum LoadedSolidStat {
    LOADED_SOLID_HEADERS = 0,
    LOADED_SOLID_SOLIDS = 1,
    LOADED_SOLID_BYTES = 2,
    LOADED_SOLID_TEXTURE_ENTRIES = 3,
    LOADED_SOLID_SMOOTHING_BYTES = 4,
};

extern bTList32<eSolidListHeader> SolidListHeaderList;
extern bTList32<eSolid> SolidList;
// Shares its node type with SolidList, so a solid has to leave one list before it is added to the
// other.
extern bTList32<eSolid> InvalidSolidList;
extern int AllowDuplicateSolids;
extern int LoadedSolidStats[6];
extern float TotalFindSolidTime;

void eInitSolids();
int LoaderSolidList(bChunk *chunk);
int UnloaderSolidList(bChunk *chunk);
eSolidListHeader *InternalLoaderSolidHeaderChunks(bChunk *chunk);
void InternalUnloaderSolidHeaderChunks(bChunk *chunk);
eSolid *InternalLoaderSolidChunks(bChunk *solid_chunk, eSolidListHeader *solid_list_header);
void InternalUnloaderSolidChunks(bChunk *solid_chunk, eSolidListHeader *solid_list_header);

eSolid *eFindSolid(unsigned int name_hash);
eSolid *eFindSolid(unsigned int name_hash, eSolidListHeader *header);
eSolidIndexEntry *GetSolidIndexEntry(eSolidListHeader *header, unsigned int name_hash);
const char *eGetSolidName(unsigned int name_hash);

void eSolidNotifyTextureLoading(TexturePack *pack, TextureInfo *texture, bool loading);
void eSolidNotifyTextureMoving(TexturePack *pack, TextureInfo *texture);
void RebuildSolidTextureFixupInfo(eSolidListHeader *header);
void EmptySolidTextureFixupInfo(eSolidListHeader *header);
void SetESolidDuplicateFlag(eSolid *solid);
// Normals smoothed across the solids' seams; 0 for bad arguments.
int eSmoothNormals(eSolid **solid_table, int num_solids);
int eSmoothNormals(unsigned int *hashList, unsigned int numHashes);
// One target's share of a morphed vertex: out gains (c - a) x blend for
// what desc holds; normals and tangents only once the position moved.
void eMorphBlendVertex(int desc, const eMorphVertex &a, const eMorphVertex &c, float blend, eMorphVertex &out,
                       bool &position_modified);
// The hash of marker `marker_hash` continued with the suffix of entry k.
unsigned int eMorphMarkerHash(unsigned int marker_hash, int k);

// Streamed solids: a solid-list header from a streaming pack, one solid
// container per entry.
bool eLoadStreamingSolidPack(const char *filename, void (*callback)(void *), void *param,
                             int header_memory_pool);
void eUnloadStreamingSolidPack(const char *filename);
void eLoadStreamingSolid(unsigned int *name_hash_table, int num_hashes, void (*callback)(void *),
                         void *param0, int memory_pool_num, int overflow_memory_pool_num);
void eUnloadStreamingSolid(unsigned int *name_hash_table, int num_hashes);
void eWaitForStreamingSolidPackLoading(const char *filename);
