/*
 * Wraps libavcodec's VP6 decoder so that each instance holds one bordered planar picture.
 * VP6_StartDecoder builds the instance, VP6_DecodeFrameToYUV replaces its picture,
 * VP6_GetYUVConfig describes it and VP6_StopDecoder releases it all. Decoding and description both
 * take their plane pointers from Layout, so they agree on where each plane lies. The instance and
 * its picture buffer come from Vp6::Alloc, the codec context, packet and frame from libavcodec
 * itself.
 */
#include "Host/vp6/vp6kit.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdlib>
#include <cstring>
#include <new>

struct VP6_INSTANCE {
    AVCodecContext *ctx;
    AVPacket *packet;
    AVFrame *frame;
    int width, height;
    uint8_t *buffer;
    int bufferSize;
    bool decoded; // the buffer holds a picture
};

namespace {

// Borrowed, not owned. Alloc and Free each consult it when called, so change it only while no
// block is outstanding, or a block goes back to an allocator it did not come from.
Qiv::Allocator::IAllocator *gAllocator = nullptr;

// Widens each row first, then copies the first and last rows outward, which fills the corners too.
// The copies span a whole stride from the left border, so stride must equal width + 2 * border.
void Extend(uint8_t *plane, int width, int height, int stride, int border) {
    for (int y = 0; y < height; ++y) {
        uint8_t *row = plane + static_cast<ptrdiff_t>(y) * stride;
        std::memset(row - border, row[0], static_cast<size_t>(border));
        std::memset(row + width, row[width - 1], static_cast<size_t>(border));
    }
    uint8_t *first = plane - border, *last = plane + static_cast<ptrdiff_t>(height - 1) * stride - border;
    for (int y = 1; y <= border; ++y) {
        std::memcpy(first - static_cast<ptrdiff_t>(y) * stride, first, static_cast<size_t>(stride));
        std::memcpy(last + static_cast<ptrdiff_t>(y) * stride, last, static_cast<size_t>(stride));
    }
}

void Layout(const VP6_INSTANCE *v, YUV_BUFFER_CONFIG *c) {
    const int b = kVp6Border;
    c->YWidth = v->width;
    c->YHeight = v->height;
    c->YStride = v->width + 2 * b;
    c->UVWidth = v->width / 2;
    c->UVHeight = v->height / 2;
    c->UVStride = c->YStride / 2;
    c->border = b;
    c->YBufferStart = v->buffer;
    c->BufferSize = v->bufferSize;
    if (!v->buffer) {
        c->YBuffer = c->UBuffer = c->VBuffer = nullptr;
        return;
    }
    // For 640x480, YStride is 736 and ySize 736 * 576 = 423936; each chroma plane, with a
    // 24-sample border, takes 368 * 288 = 105984. The sum, 635904, is the 3 * 736 * 576 / 2 that
    // VP6_StartDecoder allocates.
    const int ySize = c->YStride * (v->height + 2 * b);
    const int uvSize = c->UVStride * (v->height / 2 + b);
    c->YBuffer = v->buffer + b * c->YStride + b;
    c->VBuffer = v->buffer + ySize + (b / 2) * c->UVStride + b / 2;
    c->UBuffer = v->buffer + ySize + uvSize + (b / 2) * c->UVStride + b / 2;
}

} // namespace

namespace Vp6 {
void *Alloc(int size) {
    if (size <= 0)
        return nullptr;
    if (gAllocator)
        return gAllocator->Alloc(static_cast<size_t>(size), nullptr);
    return std::malloc(static_cast<size_t>(size));
}
void Free(void *block) {
    if (!block)
        return;
    if (gAllocator)
        gAllocator->Free(block, 0);
    else
        std::free(block);
}
void SetAllocator(Qiv::Allocator::IAllocator *allocator) {
    gAllocator = allocator;
}
} // namespace Vp6

int VP6_VPInitLibrary() {
    // The level is global to the process: other users of libavcodec fall silent too.
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

void VP6_VPDeInitLibrary() {}

int VP6_StartDecoder(VP6_INSTANCE **instance, int width, int height) {
    if (!instance)
        return -1;
    *instance = nullptr;
    // Pictures are whole macroblocks, and their chroma planes halves.
    if (width <= 0 || height <= 0 || width > 2048 || height > 2048 || width % 2 || height % 2)
        return -1;
    void *memory = Vp6::Alloc(sizeof(VP6_INSTANCE));
    if (!memory)
        return -1;
    // Value-initialised: members not yet set are null, so VP6_StopDecoder can clean up after any
    // failure below.
    auto *v = new (memory) VP6_INSTANCE{};
    v->width = width;
    v->height = height;
    v->bufferSize = 3 * (width + 2 * kVp6Border) * (height + 2 * kVp6Border) / 2;
    v->buffer = static_cast<uint8_t *>(Vp6::Alloc(v->bufferSize));
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_VP6);
    v->ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    v->packet = av_packet_alloc();
    v->frame = av_frame_alloc();
    bool ok = v->buffer && v->ctx && v->packet && v->frame;
    if (ok) {
        v->ctx->flags |= AV_CODEC_FLAG_BITEXACT;
        // Frame threading would delay pictures, and VP6_DecodeFrameToYUV fails when a packet does
        // not yield its picture at once.
        v->ctx->thread_count = 1;
        v->ctx->width = v->ctx->coded_width = width;
        v->ctx->height = v->ctx->coded_height = height;
        ok = avcodec_open2(v->ctx, codec, nullptr) >= 0;
    }
    if (!ok) {
        VP6_StopDecoder(&v);
        return -1;
    }
    std::memset(v->buffer, 0, static_cast<size_t>(v->bufferSize));
    *instance = v;
    return 0;
}

void VP6_SetPbParam(VP6_INSTANCE *, int, int) {}

// The host's decoder does not work in the scratchpad.
void VP6_UseScratchpad(VP6_INSTANCE *, void *) {}

// Every failure returns before the buffer is written, so the previous picture survives it.
int VP6_DecodeFrameToYUV(VP6_INSTANCE *v, const uint8_t *data, int size, int width, int height) {
    if (!v || !data || size <= 0 || width != v->width || height != v->height)
        return -1;
    // libavcodec reads up to its padding past a packet's end.
    if (av_new_packet(v->packet, size) < 0)
        return -1;
    std::memcpy(v->packet->data, data, static_cast<size_t>(size));
    const int sent = avcodec_send_packet(v->ctx, v->packet);
    // The decoder keeps its own reference, so the packet is released here whether or not it was
    // accepted.
    av_packet_unref(v->packet);
    if (sent < 0)
        return -1;
    if (avcodec_receive_frame(v->ctx, v->frame) < 0)
        return -1;
    AVFrame *f = v->frame;
    // The copies below use the caller's size, so a smaller frame would be read past its planes.
    const bool fits = f->format == AV_PIX_FMT_YUV420P && f->width == width && f->height == height;
    if (!fits) {
        av_frame_unref(f);
        return -1;
    }
    YUV_BUFFER_CONFIG c;
    Layout(v, &c);
    // libavcodec shows the picture top first; the kit keeps coded order.
    for (int y = 0; y < height; ++y)
        std::memcpy(c.YBuffer + static_cast<ptrdiff_t>(y) * c.YStride,
                    f->data[0] + static_cast<ptrdiff_t>(height - 1 - y) * f->linesize[0],
                    static_cast<size_t>(width));
    for (int y = 0; y < height / 2; ++y) {
        const ptrdiff_t from = static_cast<ptrdiff_t>(height / 2 - 1 - y);
        std::memcpy(c.UBuffer + y * c.UVStride, f->data[1] + from * f->linesize[1],
                    static_cast<size_t>(width / 2));
        std::memcpy(c.VBuffer + y * c.UVStride, f->data[2] + from * f->linesize[2],
                    static_cast<size_t>(width / 2));
    }
    av_frame_unref(f);
    Extend(c.YBuffer, width, height, c.YStride, kVp6Border);
    Extend(c.UBuffer, width / 2, height / 2, c.UVStride, kVp6Border / 2);
    Extend(c.VBuffer, width / 2, height / 2, c.UVStride, kVp6Border / 2);
    v->decoded = true;
    return 0;
}

int VP6_GetYUVConfig(VP6_INSTANCE *v, YUV_BUFFER_CONFIG *config) {
    if (!v || !config)
        return -1;
    Layout(v, config);
    // Until a frame is decoded, a null YBufferStart tells the caller there is no picture; the call
    // still returns 0.
    if (!v->decoded)
        config->YBufferStart = nullptr;
    return 0;
}

void VP6_StopDecoder(VP6_INSTANCE **instance) {
    if (!instance || !*instance)
        return;
    VP6_INSTANCE *v = *instance;
    avcodec_free_context(&v->ctx);
    av_packet_free(&v->packet);
    av_frame_free(&v->frame);
    Vp6::Free(v->buffer);
    v->~VP6_INSTANCE();
    // Freed last, since it holds the pointers to everything else.
    Vp6::Free(v);
    *instance = nullptr;
}
