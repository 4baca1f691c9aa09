#pragma once
// Models into strip nodes: the solid's strips walked group by group into
// the data lists of their textures (or one alpha key each for sorted
// textures) for the VU1 strip program; and the copy of one render target
// onto another as a grid of textured sprites.

#include <cstdint>

struct bMatrix4;
struct eDmaChain;
struct eLightContext;
struct eMultiTextureData;
struct ePcaBlendData;
struct eRenderTarget;
class eSolid;
class eView;

// Multitextures (in the arena, where the DMA reads them).
extern eMultiTextureData *CarbonFibreMultiTexture, *WindowMultiTexture, *WindowVinylMultiTexture;
extern eMultiTextureData *DetailMaps; // 4
void eInitStripRendering();

// Debug counters, reset by the frame display.
extern int PolyNum, ModelNum, CurrentSolidNum;

int epRenderStripsUnlit(eView *view, eSolid *solid, bMatrix4 *local_world, eLightContext *light_context,
                        unsigned int flags, bMatrix4 *blending_matrices, ePcaBlendData *pca_blend_data);
int epRenderStripsLit(eView *view, eSolid *solid, bMatrix4 *local_world, eLightContext *light_context,
                      unsigned int flags, bMatrix4 *blending_matrices);

extern int downsample_ud, downsample_vd;
void eAttachTargetMoveSprites(eDmaChain *dma_chain, eRenderTarget *dest_target, eRenderTarget *src_target,
                              int delta_x, int delta_y, int delta_u, int delta_v, int blend_bits, int alpha,
                              int TCC, int r, int g, int b, int a, int flip, unsigned int test_1);
void eAttachDownsample(eDmaChain *dma_chain, eRenderTarget *dest_target, eRenderTarget *src_target, int TCC);
