#pragma once
// Quads into GS work: screen-space quads as GIF packets, world-space quads
// for the strip program, and the front-end mask technique (a shape's alpha
// written into the frame buffer, content blended by it).

#include <cstdint>

struct bVector2;
struct ePoly;
struct eDmaDataList;
struct TextureInfo;

// Front-end layers to sort depths.
extern const float FlailerLayerToZConversionTable[29];

void RenderSillyMask(ePoly *poly, TextureInfo *texture);
void SetScissorArea(eDmaDataList *list, int x, int y, int w, int h);
// 0 when queued, 1 without frame memory.
int CombineFrameBufferMask(eDmaDataList *list, unsigned int extraMask);
int SetTextureScissor(TextureInfo *texture, bVector2 *clipMin, bVector2 *clipMax, unsigned int extraMask);
// The world-space quad packet (10 quadwords).
void BuildWorldQuadPacket(uint32_t *packet, const ePoly *poly, float bbRad);
