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

void AttachSolidPolys(eDmaChain *dma_chain, eDmaChain *tex_chain);
void AttachAlphaPolys(eDmaChain *dma_chain, eDmaChain *tex_chain);
void AttachAllPolysNoTexUpload(eActiveTexture *first_active_texture, eActiveTexture *last_active_texture,
                               eDmaChain *dma_chain, eDmaChain *);
void GetAABBZDepth(bVector4 *zdepths, bVector4 *aabb_min, bVector4 *aabb_max, bMatrix4 *world_view,
                   bMatrix4 *second);
// The frame of the last frame whose alpha textures did not fit one batch.
extern int last_warning;
