#pragma once
// The VP6 decoder kit as the movie decoder calls it. Pictures are decoded by
// libavcodec and copied into the kit's own YV12 buffer (Y, then V, then U),
// with a 48-pixel border on every side filled from the picture's edges; rows
// are kept in coded order, the bottom of the picture first.

#include "Nokra/bAllocator.hpp"

#include <cstdint>

struct VP6_INSTANCE;

struct YUV_BUFFER_CONFIG {
    int YWidth, YHeight, YStride; // the picture, and the row pitch with borders
    int UVWidth, UVHeight, UVStride;
    int border;
    uint8_t *YBufferStart; // the whole buffer, borders included
    uint8_t *YBuffer;      // the picture's first Y sample
    uint8_t *UBuffer;
    uint8_t *VBuffer;
    int BufferSize;
};

constexpr int kVp6Border = 48;

int VP6_VPInitLibrary();
void VP6_VPDeInitLibrary();
// 0 on success; the instance allocates through Vp6::Alloc.
int VP6_StartDecoder(VP6_INSTANCE **instance, int width, int height);
void VP6_SetPbParam(VP6_INSTANCE *instance, int, int);
void VP6_UseScratchpad(VP6_INSTANCE *instance, void *address);
// 0 when the frame was decoded into the kit's buffer.
int VP6_DecodeFrameToYUV(VP6_INSTANCE *instance, const uint8_t *data, int size, int width, int height);
int VP6_GetYUVConfig(VP6_INSTANCE *instance, YUV_BUFFER_CONFIG *config);
void VP6_StopDecoder(VP6_INSTANCE **instance);

namespace Vp6 {
void *Alloc(int size);
void Free(void *block);
void SetAllocator(Qiv::Allocator::IAllocator *allocator);
} // namespace Vp6
