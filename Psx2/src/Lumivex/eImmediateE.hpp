#pragma once
// Geometry game code builds every frame: short strips built vertex by
// vertex into a packet the VU1 strip program reads, a batching front end
// for strips of any length, and ready-made GS data queued with a texture.

#include "Lumivex/ePolyE.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

struct TextureInfo;
class eView;
struct eDmaDataList;
class eActiveTexture;
struct eAlphaSortKey;

// Immediate strip state: one strip at a time.
extern uint32_t *es_data_start, *es_data_end;
extern float *es_data_vertex_top, *es_data_vertex;
extern int es_vertex_count;
extern uint8_t *es_data_colour; // write cursor: 4 bytes a vertex
extern float *es_data_uv;       // write cursor: (s, t) even, (t, s) odd vertices
extern float *es_data_bottom;
extern int es_uv_flip;
extern int es_qwsize;
extern int es_nvert;
extern TextureInfo *es_texture_info;
extern bMatrix4 *es_local_to_world;

int eBeginStrip(TextureInfo *texture, int nVert, bMatrix4 *local_to_world);
// Refused beyond the strip's nVert vertices.
void eAddVertex(float x, float y, float z);
int eEndStrip(eView *view);

struct exVertexData {
    float position[3];
    uint32_t colour;
    float uv[2];
};
constexpr int kExMaxVertices = 96;
extern int ex_batch_max;

int exBeginStrip(TextureInfo *texture, int nVert, bMatrix4 *local_to_world);
void exAddVertex(const bVector3 &position);
void exAddColour(unsigned int colour);
void exAddUV(float u, float v);
int exEndStrip(eView *view);

void eAttachDirectData(TextureInfo *texture, float sort_z, void *data, unsigned short qwsize);
int GetImageDataByteSize(TextureInfo *texture, int mipmap_level);

// The texture's own list on the current target, made when missing; null
// when it cannot be had.
eDmaDataList *eGetTextureList(TextureInfo *texture);
// The same for a texture made active, on the target of that number; null
// for no texture or a number past the targets.
eDmaDataList *eGetTextureList(eActiveTexture *at, int target_id);
// The list a draw of the texture goes to on the current target: the
// texture's own, or for an alpha-sorted texture that of a new key at depth
// `sort_z`, appended to the target's alpha list. Null when either cannot be
// had.
eDmaDataList *eGetDrawList(TextureInfo *texture, float sort_z);
// Depth of a world point for sorting: z after the view camera's matrix.
float eGetSortDepth(eView *view, const bVector3 &point);

// A debug overlay quad; nothing in the game draws them.
struct DemoPoly : public ePoly {
    int EnableCBV;
    unsigned int TextureHash;
    int TextureNumber;
    int PrintTexture;
    TextureInfo *NewTex;
    float X, Y, W, H, Z;
    TextureInfo *pRenderedTextureInfo;

    explicit DemoPoly(unsigned int texture_hash = 0);
};
extern DemoPoly EnvMapDemoPoly, SpecularDemoPoly, AADemoPoly, SkinDemoPoly, TexturePoly;
