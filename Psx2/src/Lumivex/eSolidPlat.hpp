/*
 * Lays out a solid's strip data as fixed-size records that overlay the loaded bytes, so field
 * order and record sizes are part of the data format. A solid holds one pointer to an info record,
 * and that record points to the strip entries, the shared vertex data and the morph tables. Each
 * strip entry finds its own vertices by an offset into the shared data.
 */
#pragma once
// The platform half of a solid: its strips of vertices in the packed
// streams the vector unit reads, loaded in place from the solid's platform
// chunks, the morph vertex tables, and the automatic mip-map K of each
// strip.

#include "Nokra/bPtr32.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

struct bChunk;
class eSolid;
struct TextureInfo;

enum : uint32_t {
    BCHUNK_SOLID_PLAT = 0x80134100,
    BCHUNK_SOLID_PLAT_INFO = 0x134A00,
    BCHUNK_SOLID_PLAT_STRIP_ENTRIES = 0x134A01,
    BCHUNK_SOLID_PLAT_STRIP_DATA = 0x134A02,
    BCHUNK_SOLID_PLAT_MORPH_INDICES = 0x134A03,
    BCHUNK_SOLID_PLAT_MORPH_VERTICES = 0x134A04,
    BCHUNK_SOLID_PLAT_MORPH_WRITE = 0x134A05,
    BCHUNK_SOLID_PLAT_STRIP_MORPH_OFFSETS = 0x134A06,
    BCHUNK_SOLID_LIST_PLAT = 0x80134008,
};

// Strip flag: morphing and smoothing may rewrite the strip's vertices.
constexpr uint16_t STRIP_FLAG_REWRITABLE = 0x4000;

// Sizes and offsets count quadwords of 16 bytes, so the 8-bit size limits one strip to 255 * 16 =
// 4080 bytes.
struct eStripEntry {
    uint16_t Flags;
    uint8_t NumVerts;
    uint8_t NumPolys;
    uint16_t DataQWordOffset;
    uint8_t DataQWordSize;
    // The renderer joins neighbouring entries with the same number into one group, so the members
    // of a group must be adjacent in the table.
    uint8_t PolyGroupNumber;
    uint16_t MaterialDensity;
    int8_t Nz;
    uint8_t Nt;
    // Signed: the renderer skips a whole group when its first entry holds a negative number or one
    // past the solid's texture table.
    int8_t TextureNumber;
    int8_t LightMaterialIndex;
    uint8_t MultiTextured;
    uint8_t MultiTextureIndex;
};
static_assert(sizeof(eStripEntry) == 16);

struct eMorphVertex {
    float position[3];
    float uv[2];
    float normal[3];
    float tangent[4];
};
static_assert(sizeof(eMorphVertex) == 48);

enum eMorphVertexDesc {
    MORPHVERTEXDESC_HASPOSITION = 1,
    MORPHVERTEXDESC_HASUV = 2,
    MORPHVERTEXDESC_HASNORMAL = 4,
    MORPHVERTEXDESC_HASTANGENT = 8,
};

struct eSolidPlatInfo {
    uint16_t Version;
    uint16_t StripFlags;
    uint16_t NumStrips;
    uint16_t MorphVertexNum;
    uint32_t SizeofStripData;
    bPtr32<eStripEntry> StripEntryTable;
    bPtr32<uint8_t> StripDataStart;
    bPtr32<uint16_t> StripMorphDataOffsetList;
    bPtr32<eMorphVertex> MorphVertexList;
    bPtr32<uint16_t> MorphIndexDataList;
    bPtr32<eMorphVertex> MorphVertexWriteDataList;
    eStripEntry *GetStrip(int i) const { return StripEntryTable.get() + i; }
    // The strip must belong to this record, because its offset counts from this record's
    // StripDataStart; an offset of 3 means byte 48.
    uint8_t *GetStripData(const eStripEntry *strip) const {
        return StripDataStart.get() + 16u * strip->DataQWordOffset;
    }

    static void CalcAutoK(eSolid *solid);
    static void AutoKit(eSolid *solid);
};
static_assert(sizeof(eSolidPlatInfo) == 36);

// Base of eSolid: its first field.
struct eSolidPlatInterface {
    bPtr32<eSolidPlatInfo> PlatInfo;

    eSolidPlatInfo *GetPlatInfo() const { return PlatInfo.get(); }
    // 1 when the platform chunks are sound; 0 (with a message) leaves the
    // solid without platform data.
    int LoaderPlatChunks(bChunk *chunk);
    int UnloaderPlatChunks(bChunk *chunk);
    int FixPlatInfo() { return 1; }
    int UnFixPlatInfo() { return 1; }

    void SetSmoothVertex(unsigned int vertex_offset, float nx, float ny, float nz);
    int GetMorphMeshNum() const { return 1; }
    int GetMorphVertexNum(unsigned int mesh) const;
    // Tangents are not announced although eMorphVertex has room for them. The answer is the same
    // for every mesh number.
    int GetMorphMeshVertexDesc(unsigned int) const {
        return MORPHVERTEXDESC_HASPOSITION | MORPHVERTEXDESC_HASUV | MORPHVERTEXDESC_HASNORMAL;
    }
    bool ReadMorphVertex(eMorphVertex &out, unsigned int mesh, unsigned int index) const;
    bool ReadMorphedVertex(eMorphVertex &out, unsigned int mesh, unsigned int index) const;
    bool WriteMorphVertex(const eMorphVertex &v, unsigned int mesh, unsigned int index);
    void WriteMorphData(eSolid *sourceCopySolid);
};
static_assert(sizeof(eSolidPlatInterface) == 4);

int eLoadSolidListPlatChunks(bChunk *chunk);
int eUnloadSolidListPlatChunks(bChunk *chunk);
void eSolidPlatNotifyTextureLoading(eSolid *solid);

float Log2(float x);
short ComputeK(float fTexelDensity, TextureInfo *pTextureInfo, float fGlobalBias);
float ComputeTexelDensity(const eStripEntry *strip, const TextureInfo *pTextureInfo, float fVerticalBias,
                          float fConeFactor);
