#pragma once
// The end of a frame's record: its solid and alpha passes turn the data
// lists of the frame's active textures and the sorted alpha keys into the
// VIF1 data chain, downloading the textures batch by batch on the way.

#include <cstdint>

struct bMatrix4;
struct bVector4;
struct eDmaChain;
struct eRenderTarget;
struct eRenderTargetMatrixPack;
struct TextureInfo;
class eActiveTexture;

// The draw context a texture's lists are drawn with.
int eGetDrawContext(const TextureInfo *texture, bool allow_special);
eRenderTargetMatrixPack *eGetMatrixPack(eRenderTarget *target, const TextureInfo *texture);

// Tuning of the per-frame VU1 constant block.
extern int EnableTexturing, DrawWireframe;
extern float DrawNormalsScale;
extern int prt0, prt1, prt2, prt3, prt4, prt5, prt6, prt7;
extern int rt0, rt1, rt2, rt3, rt4, rt5, rt6, rt7;
extern int egAlphaA, egAlphaB, egAlphaC, egAlphaD, egAlphaF;
extern int tccSpecular, tfxSpecular;
extern float fpRSQRT_Pow, fpRSQRT_PowScale, fpRSQRT_Max, fpRSQRT_MaxScale;
extern float fpRSQRT_Pow_Env, fpRSQRT_PowScale_Env, fpRSQRT_Max_Env, fpRSQRT_MaxScale_Env;
// The sun and ambient colours of the block (the sky's, once it exists).
extern float eSunColour[4], eAmbientColour[4];

// The VU1 constant block of the frame, linked to the chain; first in a frame.
void AttachMicroCode(eDmaChain *dma_chain);

// The frame's static textures: the detail maps of the scenery (road,
// terrain, barrier), the small environment map, carbon fibre, the default
// skin (bound by name at start-up) and the front-end environment map; each
// one loaded goes once a frame to its own GS memory areas and is named in
// the constant block.
class eTexture;
struct TextureInfo;
extern eTexture TextureRoadDetail, TextureTerrainDetail, TextureBarrierDetail;
extern eTexture TextureSmallEnvMap, TextureCarbonFibre, TextureDefaultSkin;
extern eTexture TextureFilterGrey, TextureShadowMap1, TextureRadialBlur;
// Every named texture of the renderer given the name hash it binds by.
void eInitNamedTextures();
enum eStaticTextureSlot {
    STATIC_SMALL_ENVMAP,
    STATIC_ROAD_DETAIL,
    STATIC_TERRAIN_DETAIL,
    STATIC_BARRIER_DETAIL,
    STATIC_CARBONFIBRE,
    STATIC_DEFAULT_SKIN,
    STATIC_FE_ENVMAP,
    NUM_STATIC_TEXTURES
};
void eInitStaticTextures();
// The static texture of a slot when it is loaded and sent in this game-flow
// state (none while a movie plays, the small environment map only in game,
// the front-end map only in the front end), and its image and palette
// areas; null otherwise.
TextureInfo *eGetStaticTexture(int slot, int *image_area, int *palette_area);
// Queues the static textures sent this frame for download.
void eAddStaticTexturesForDownload();
// The block's quadwords at `q` (as many as fit in `room` quadwords);
// returns the quadwords written, 0 when it does not fit.
unsigned int BuildMicroCodeBlock(uint64_t *q, unsigned int room);

void AttachSolidPolys(eDmaChain *dma_chain, eDmaChain *tex_chain);
void AttachAlphaPolys(eDmaChain *dma_chain, eDmaChain *tex_chain);
void AttachAllPolysNoTexUpload(eActiveTexture *first_active_texture, eActiveTexture *last_active_texture,
                               eDmaChain *dma_chain, eDmaChain *);
void GetAABBZDepth(bVector4 *zdepths, bVector4 *aabb_min, bVector4 *aabb_max, bMatrix4 *world_view,
                   bMatrix4 *second);
// The frame of the last frame whose alpha textures did not fit one batch.
extern int last_warning;
