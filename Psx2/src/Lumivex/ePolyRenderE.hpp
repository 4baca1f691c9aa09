#pragma once
// Quads into GS work: screen-space quads as GIF packets, world-space quads
// for the strip program, and the front-end mask technique (a shape's alpha
// written into the frame buffer, content blended by it).

#include <cstdint>

struct bVector2;
struct ePoly;
struct eDmaDataList;
struct TextureInfo;
struct eRenderTarget;

// Front-end layers to sort depths.
extern const float FlailerLayerToZConversionTable[29];

void RenderSillyMask(ePoly *poly, TextureInfo *texture);
// The 13-quadword GIF packet (tag included) of a screen-space quad with the
// given texture coordinates, in frame memory; null when there is none.
uint64_t *eScreenQuadPacket(const ePoly *poly, const float (*uvs)[2], const eRenderTarget *target);
void SetScissorArea(eDmaDataList *list, int x, int y, int w, int h);
// 0 when queued, 1 without frame memory.
int CombineFrameBufferMask(eDmaDataList *list, unsigned int extraMask);
int SetTextureScissor(TextureInfo *texture, bVector2 *clipMin, bVector2 *clipMax, unsigned int extraMask);
// The world-space quad packet (10 quadwords).
void BuildWorldQuadPacket(uint32_t *packet, const ePoly *poly, float bbRad);
