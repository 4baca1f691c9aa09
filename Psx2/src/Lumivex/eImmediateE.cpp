/*
 * Builds triangle strips vertex by vertex and queues them, or ready-made packets, on a texture's
 * DMA list for the current render target. The es_ globals describe the one strip being written:
 * eBeginStrip lays out its packet in frame memory, eAddVertex and the caller fill it, and
 * eEndStrip queues it, so strips cannot nest. The ex functions buffer the vertices first, and
 * exEndStrip cuts them into short overlapping es strips.
 */
#include "Lumivex/eImmediateE.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eView.hpp"
#include "Nokra/bStringHash.hpp"

#include <algorithm>
#include <cstring>

uint32_t *es_data_start = nullptr, *es_data_end = nullptr;
float *es_data_vertex_top = nullptr, *es_data_vertex = nullptr;
int es_vertex_count = 0;
uint8_t *es_data_colour = nullptr;
float *es_data_uv = nullptr;
float *es_data_bottom = nullptr;
int es_uv_flip = 0;
int es_qwsize = 0;
int es_nvert = 0;
TextureInfo *es_texture_info = nullptr;
bMatrix4 *es_local_to_world = nullptr;
namespace {
int es_added = 0;
float *es_box = nullptr;

exVertexData ex_vertices[kExMaxVertices];
TextureInfo *ex_texture_info = nullptr;
int ex_num_verts = 0;
bMatrix4 *ex_matrix = nullptr;
int ex_vnum = 0, ex_cnum = 0, ex_tnum = 0;
} // namespace
// Must be at least 3, or exEndStrip stops before its first triangle.
int ex_batch_max = 5;

eDmaDataList *eGetTextureList(TextureInfo *texture) {
    eRenderTarget *target = eGetCurrentRenderTarget();
    if (!texture || !target || target->ID < 0 || target->ID >= NUM_RENDER_TARGETS)
        return nullptr;
    return eGetTextureList(eCreateActiveTexture(texture), target->ID);
}

eDmaDataList *eGetTextureList(eActiveTexture *at, int target_id) {
    if (!at || target_id < 0 || target_id >= NUM_RENDER_TARGETS)
        return nullptr;
    eDmaDataList *&list = at->pDmaDataList[target_id];
    if (!list) {
        list = static_cast<eDmaDataList *>(FrameMalloc(sizeof(eDmaDataList)));
        if (list)
            list->Init();
    }
    return list;
}

// A sorted texture gets a new key and that key's list on each call, so draws can be ordered by
// sort_z one by one. eGetTextureList runs first in both cases because it also rejects a null
// texture or a bad target before they are dereferenced.
eDmaDataList *eGetDrawList(TextureInfo *texture, float sort_z) {
    eDmaDataList *list = eGetTextureList(texture);
    if (!list)
        return nullptr;
    if (!texture->ApplyAlphaSorting)
        return list;
    eRenderTarget *target = eGetCurrentRenderTarget();
    eActiveTexture *at = texture->GetPlatInfo()->pActiveTexture.get();
    eAlphaSortKey *key = eNewAlphaSortKey();
    if (!key)
        return nullptr;
    key->ActiveTexture = at;
    key->Z = sort_z;
    RenderTargetAlphaLists[target->ID].Append(key);
    return key->DmaDataList;
}

// Without a camera the point's own z is the depth.
float eGetSortDepth(eView *view, const bVector3 &point) {
    Camera *camera = view ? view->GetCamera() : nullptr;
    if (!camera)
        return point.z;
    bVector4 p(point.x, point.y, point.z, 1.0f), r;
    eMulVector(&r, &camera->GetCurrentKey().Matrix, &p);
    return r.z;
}

// With a as nVert rounded up to 4, the packet takes 12 words of header, 3a of positions, 1 + a of
// colours, 1 + 2a of texture coordinates and a closing code. For nVert = 5, a is 8 and qwsize is
// 66 / 4 = 16: 63 words used and one of padding.
int eBeginStrip(TextureInfo *texture, int nVert, bMatrix4 *local_to_world) {
    if (nVert < 0)
        return 0;
    const int a = (nVert + 3) & ~3;
    const int qwsize = (6 * a + 18) / 4;
    auto *p = static_cast<uint32_t *>(FrameMalloc(static_cast<unsigned int>(qwsize) * 16));
    if (!p)
        return 0;
    es_data_start = p;
    es_data_end = p + qwsize * 4;
    es_qwsize = qwsize;
    es_nvert = nVert;
    es_added = 0;
    p[0] = 0x6E018000u;
    p[1] = static_cast<uint32_t>(nVert & 0xFF) << 16 | static_cast<uint32_t>(((nVert - 2) / 4) & 0xFF) << 24;
    p[2] = 0x6001C001u;
    p[3] = 0;
    p[4] = 0x6802C002u;
    es_box = reinterpret_cast<float *>(p + 5);
    // The box starts inside out, so the first vertex sets both corners.
    for (int i = 0; i < 3; ++i) {
        es_box[i] = 99999.0f;
        es_box[3 + i] = -99999.0f;
    }
    p[11] = 0x6C008005u | static_cast<uint32_t>((3 * a / 4) & 0xFF) << 16;
    es_data_vertex_top = es_data_vertex = reinterpret_cast<float *>(p + 12);
    uint32_t *colours = p + 12 + 3 * a;
    colours[0] = 0x6E00802Du | static_cast<uint32_t>(a & 0xFF) << 16;
    es_data_colour = reinterpret_cast<uint8_t *>(colours + 1);
    uint32_t *uvs = colours + 1 + a;
    uvs[0] = 0x6C00801Du | static_cast<uint32_t>((a / 2) & 0xFF) << 16;
    es_data_uv = reinterpret_cast<float *>(uvs + 1);
    es_data_bottom = es_data_uv + 2 * a;
    es_vertex_count = 0;
    es_uv_flip = 0;
    es_texture_info = texture;
    es_local_to_world = local_to_world;
    return 1;
}

// Positions lie in groups of four as x x x x y y y y z z z z, and es_vertex_count is the place in
// the group: the sixth vertex fills floats 13, 17 and 21. Colour and texture coordinates are left
// to the caller, who writes them through es_data_colour and es_data_uv and moves those pointers
// on.
void eAddVertex(float x, float y, float z) {
    // A vertex past the strip's count would write past its packet.
    if (!es_data_vertex || es_added >= es_nvert)
        return;
    es_added += 1;
    const float v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        es_box[i] = std::min(es_box[i], v[i]);
        es_box[3 + i] = std::max(es_box[3 + i], v[i]);
    }
    es_data_vertex[es_vertex_count] = x;
    es_data_vertex[es_vertex_count + 4] = y;
    es_data_vertex[es_vertex_count + 8] = z;
    if (++es_vertex_count == 4) {
        es_vertex_count = 0;
        es_data_vertex += 12;
    }
}

int eEndStrip(eView *view) {
    if (!es_data_start)
        return 0;
    auto *tail = reinterpret_cast<uint32_t *>(es_data_bottom);
    *tail++ = 0x14000000u; // MSCAL 0
    while (tail < es_data_end)
        *tail++ = 0;
    // The first vertex gives the sort depth of the whole strip; its x, y and z lie four floats
    // apart.
    bVector3 first(es_data_vertex_top[0], es_data_vertex_top[4], es_data_vertex_top[8]);
    eDmaDataList *list = eGetDrawList(es_texture_info, eGetSortDepth(view, first));
    uint32_t *packet = es_data_start;
    // Cleared before the list is tested, so a strip that found no list is finished too and a
    // second eEndStrip returns 0.
    es_data_start = nullptr;
    es_data_vertex = nullptr;
    if (!list)
        return 0;
    list->SetLocalWorldMatrix(es_local_to_world);
    list->AddData(EDMA_POLY3D, packet, static_cast<unsigned short>(es_qwsize), 0);
    return 1;
}

// Positions, colours and UVs have counters of their own, so the nth call of each belongs to vertex
// n. Slots are not cleared between strips, so each vertex needs all three.
int exBeginStrip(TextureInfo *texture, int nVert, bMatrix4 *local_to_world) {
    if (nVert > kExMaxVertices)
        return 0;
    ex_texture_info = texture;
    ex_num_verts = nVert;
    ex_matrix = local_to_world ? local_to_world : eMathIdentityMatrix;
    ex_vnum = ex_cnum = ex_tnum = 0;
    return 1;
}

void exAddVertex(const bVector3 &position) {
    if (ex_vnum >= kExMaxVertices)
        return;
    float *p = ex_vertices[ex_vnum++].position;
    p[0] = position.x, p[1] = position.y, p[2] = position.z;
}

void exAddColour(unsigned int colour) {
    if (ex_cnum < kExMaxVertices)
        ex_vertices[ex_cnum++].colour = colour;
}

void exAddUV(float u, float v) {
    if (ex_tnum >= kExMaxVertices)
        return;
    ex_vertices[ex_tnum].uv[0] = u;
    ex_vertices[ex_tnum++].uv[1] = v;
}

// Batches overlap by two vertices so that no triangle is lost at a cut. With 12 vertices and
// batches of 5 they start at 0, 3, 6 and 9 and give 3 + 3 + 3 + 1 = 10 triangles. Fewer than 3
// vertices queue nothing and still return 1; a failed batch makes the result 0, but the others are
// still tried.
int exEndStrip(eView *view) {
    const int n = ex_vnum;
    int result = 1;
    for (int s = 0;;) {
        int count = std::min(ex_batch_max, n - s);
        if (count < 3)
            break;
        if (eBeginStrip(ex_texture_info, count, ex_matrix)) {
            for (int i = s; i < s + count; ++i) {
                const exVertexData &v = ex_vertices[i];
                eAddVertex(v.position[0], v.position[1], v.position[2]);
                std::memcpy(es_data_colour, &v.colour, 4);
                es_data_colour += 4;
                // Every second vertex stores v before u, so a pair reads u v v u. eBeginStrip
                // resets the flip for each batch.
                es_data_uv[0] = v.uv[es_uv_flip];
                es_data_uv[1] = v.uv[es_uv_flip ^ 1];
                es_data_uv += 2;
                es_uv_flip ^= 1;
            }
            if (!eEndStrip(view))
                result = 0;
        } else {
            result = 0;
        }
        if (s + count >= n)
            break;
        s += count - 2;
    }
    return result;
}

void eAttachDirectData(TextureInfo *texture, float sort_z, void *data, unsigned short qwsize) {
    if (!texture || !data || qwsize == 0)
        return;
    if (eDmaDataList *list = eGetDrawList(texture, sort_z))
        list->AddData(EDMA_DIRECT, data, qwsize, 0);
}

// Each side is shifted and clamped on its own: a 64 by 16 8-bit texture at level 2 counts as 16 by
// 8, 128 bytes. A format not listed gives 0.
int GetImageDataByteSize(TextureInfo *texture, int mipmap_level) {
    int w = std::clamp(static_cast<int>(texture->Width) >> mipmap_level, 8, 1024);
    int h = std::clamp(static_cast<int>(texture->Height) >> mipmap_level, 8, 1024);
    int bytes;
    switch (texture->ImageCompressionType) {
    case TEXCOMP_32BIT:
        bytes = w * h * 4;
        break;
    case TEXCOMP_16BIT:
        bytes = w * h * 2;
        break;
    case TEXCOMP_8BIT:
    case TEXCOMP_DXTC3:
    case TEXCOMP_DXTC5:
    case TEXCOMP_8BIT_16:
    case TEXCOMP_8BIT_64:
    case TEXCOMP_8BIT_IA8:
    case TEXCOMP_8BIT_RGB24_A8:
    case TEXCOMP_8BIT_RGB16_A8:
        bytes = w * h;
        break;
    case TEXCOMP_4BIT:
    case TEXCOMP_DXTC1:
    case TEXCOMP_DXTC1_AIR:
    case TEXCOMP_DXTC1_AIG:
    case TEXCOMP_DXTC1_AIB:
    case TEXCOMP_4BIT_IA8:
    case TEXCOMP_4BIT_RGB24_A8:
    case TEXCOMP_4BIT_RGB16_A8:
        bytes = w * h / 2;
        break;
    default:
        bytes = 0;
        break;
    }
    return (bytes + 15) & ~15;
}

DemoPoly::DemoPoly(unsigned int texture_hash)
    : EnableCBV(1), TextureHash(texture_hash), TextureNumber(0), PrintTexture(0), NewTex(nullptr), X(0), Y(0),
      W(160.0f), H(120.0f), Z(16777215.0f), pRenderedTextureInfo(nullptr) {}

// Built during static initialisation; the constructor only stores values and looks up no texture.
DemoPoly EnvMapDemoPoly, SpecularDemoPoly, AADemoPoly, SkinDemoPoly(bStringHash("DUMMY_SKIN1")), TexturePoly;
