/*
 * Decodes an MPEG video stream with libavcodec and hands out each picture as 16 by 16 blocks of
 * 32-bit texels. sceMpegAddBs queues stream bytes, and sceMpegGetPicture runs Fill, which parses
 * and decodes them and calls the no-data callback when it runs dry. Decoded frames wait in a queue
 * until Store converts them. All of this shares the state behind mp->sys, so sceMpegCreate must
 * come first and sceMpegDelete last.
 */
#include "Host/ipu/libmpeg.hpp"

#include "Host/ipu/Bt601.hpp"
#include "Host/ipu/SequenceHeader.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

// The bytes from `parsed` to `end` still await the parser, and parsed <= end holds throughout. The
// frames in `ready` belong to the queue; `ended` may be set while some are still waiting there.
struct MpegDecoderState {
    const AVCodec *codec = nullptr;
    AVCodecContext *ctx = nullptr;
    AVCodecParserContext *parser = nullptr;
    AVPacket *packet = nullptr;
    std::deque<AVFrame *> ready;
    // Blocks not yet parsed: `end` bytes, then the zero padding the parser
    // reads past its input's end.
    std::vector<uint8_t> input;
    size_t end = 0;
    size_t parsed = 0;
    MpegSequenceInfo info;
    bool started = false; // the sequence header was read
    bool sawEnd = false;  // a sequence end code was fed
    bool ended = false;   // decoder drained
    bool failed = false;
    uint32_t window = 0xFFFFFFFF; // the last four bytes fed, for the end code
    sceMpegCallback nodata = nullptr;
    void *nodataUser = nullptr;
    sceMpegCallback error = nullptr;
    void *errorUser = nullptr;
};

namespace {

void Release(MpegDecoderState *s) {
    for (AVFrame *f : s->ready)
        av_frame_free(&f);
    s->ready.clear();
    if (s->parser)
        av_parser_close(s->parser);
    s->parser = nullptr;
    avcodec_free_context(&s->ctx);
    av_packet_free(&s->packet);
}

// False means no usable header yet: the bytes stay queued and Fill tries again once more have
// come. True means Fill should loop again, also after a failure, which it then finds in `failed`.
// `parsed` does not move, so the parser sees the header too.
bool Start(MpegDecoderState *s) {
    // The sequence header picks the decoder.
    if (!ReadMpegSequenceHeader(s->input.data() + s->parsed, static_cast<int>(s->end - s->parsed), &s->info))
        return false;
    s->codec = avcodec_find_decoder(s->info.mpeg2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO);
    s->ctx = s->codec ? avcodec_alloc_context3(s->codec) : nullptr;
    // libavcodec's one MPEG video parser serves both MPEG-1 and MPEG-2.
    s->parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    s->packet = av_packet_alloc();
    if (!s->ctx || !s->parser || !s->packet) {
        s->failed = true;
        return true;
    }
    s->ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    s->ctx->thread_count = 1;
    if (avcodec_open2(s->ctx, s->codec, nullptr) < 0)
        s->failed = true;
    s->started = true;
    return true;
}

// Takes frames until the decoder has no more to give. Each needs its own AVFrame, because the
// queue keeps it; the last one allocated stays empty and is freed.
void Receive(MpegDecoderState *s) {
    for (;;) {
        AVFrame *f = av_frame_alloc();
        if (!f || avcodec_receive_frame(s->ctx, f) < 0) {
            av_frame_free(&f);
            return;
        }
        s->ready.push_back(f);
    }
}

// Size 0 sends a null packet, which tells the decoder to drain the pictures it still holds.
// Emptying the decoder after each packet leaves it ready to accept the next one.
void Send(MpegDecoderState *s, const uint8_t *data, int size) {
    s->packet->data = const_cast<uint8_t *>(data);
    s->packet->size = size;
    if (avcodec_send_packet(s->ctx, size ? s->packet : nullptr) < 0 && size && s->error) {
        sceMpegCbData cb{sceMpegCbError};
        s->error(nullptr, &cb, s->errorUser);
    }
    Receive(s);
}

// Decodes until a picture is ready or the sequence is over; asks for data
// whenever the bytes fed so far are used up.
void Fill(sceMpeg *mp, MpegDecoderState *s) {
    // Counts the requests within this one Fill that brought nothing; it is not reset when data
    // does arrive.
    int idle = 0;
    while (s->ready.empty() && !s->ended) {
        if (s->failed) {
            s->ended = true;
            break;
        }
        const size_t left = s->end - s->parsed;
        if (!s->started && left > 0 && Start(s))
            continue;
        if (s->started && left > 0) {
            uint8_t *out = nullptr;
            int outSize = 0;
            // The parser takes an int size, so a large backlog goes in by pieces of at most 1 MiB.
            const int chunk = left > (1u << 20) ? 1 << 20 : static_cast<int>(left);
            const int used = av_parser_parse2(s->parser, s->ctx, &out, &outSize, s->input.data() + s->parsed,
                                              chunk, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            // A parser that hands out a picture may take nothing yet.
            if (used > 0)
                s->parsed += static_cast<size_t>(used);
            else if (outSize <= 0)
                s->parsed = s->end;
            if (outSize > 0)
                Send(s, out, outSize);
            // Only after Send, since `out` may point into `input`.
            if (s->parsed == s->end) {
                s->input.clear();
                s->end = s->parsed = 0;
            }
            continue;
        }
        // Reached when all bytes are parsed or no header was found in them. The parser holds back
        // the last picture until it sees the next one's start, so an empty input flushes it out;
        // the null packet then frees the pictures the decoder kept for reordering.
        if (s->sawEnd) {
            if (s->started) {
                uint8_t *out = nullptr;
                int outSize = 0;
                av_parser_parse2(s->parser, s->ctx, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE,
                                 AV_NOPTS_VALUE, 0);
                if (outSize > 0)
                    Send(s, out, outSize);
                Send(s, nullptr, 0);
            }
            s->ended = true;
            break;
        }
        const size_t before = s->end + (s->sawEnd ? 1 : 0);
        // The callback is expected to call sceMpegAddBs, which may reallocate `input`; no pointer
        // into it is held here. Without a callback the loop still ends, after 64 passes.
        if (s->nodata) {
            sceMpegCbData cb{sceMpegCbNodata};
            s->nodata(mp, &cb, s->nodataUser);
        }
        // A caller that gives nothing, again and again, has no more to give.
        if (s->end + (s->sawEnd ? 1 : 0) == before && ++idle >= 64)
            s->sawEnd = true;
    }
}

// The picture in the IPU's order: macroblock k is column k / rows, row k % rows.
void Store(const MpegDecoderState *s, const AVFrame *f, uint32_t *out, int mbcount) {
    // At 720 by 480 there are 45 columns and 30 rows, so macroblock 31 is column 1, row 1.
    const int cols = MpegMacroblockColumns(s->info), rows = MpegMacroblockRows(s->info);
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    const int sx = d ? d->log2_chroma_w : 1, sy = d ? d->log2_chroma_h : 1;
    // Rows the planes really hold (the decoder's buffers are padded to whole
    // macroblock rows; a short one shows black below).
    int held = rows * 16;
    for (int p = 0; p < 3; ++p) {
        if (!f->buf[p] || !f->data[p] || f->linesize[p] <= 0)
            continue;
        const int shift = p ? sy : 0;
        // The count of whole rows from the plane's start to its buffer's end. Chroma rows are
        // scaled to picture rows: 240 of them at 4:2:0 cover 480.
        const int64_t bytes =
            static_cast<int64_t>(f->buf[p]->data + f->buf[p]->size - f->data[p]) / f->linesize[p];
        if ((bytes << shift) < held)
            held = static_cast<int>(bytes << shift);
    }
    const int wide = f->width < cols * 16 ? f->width : cols * 16;
    // `out` needs 256 texels for each macroblock written; a smaller mbcount cuts off the rightmost
    // columns first.
    const int total = cols * rows < mbcount ? cols * rows : mbcount;
    uint32_t line[16];
    for (int k = 0; k < total; ++k) {
        const int bx = k / rows, by = k % rows;
        uint32_t *mb = out + k * 256;
        for (int r = 0; r < 16; ++r) {
            const int y = by * 16 + r;
            uint32_t *dst = mb + r * 16;
            const int x0 = bx * 16;
            if (y >= held || !f->data[0] || x0 >= wide) {
                // Y 16 with neutral chroma comes out as black with alpha 0x80.
                for (int i = 0; i < 16; ++i)
                    dst[i] = Bt601::Texel(Bt601::GetTables(), 16, 128, 128);
                continue;
            }
            const uint8_t *py = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0] + x0;
            // Chroma position follows the pixel format's shifts: at 4:2:0 picture row 17 reads
            // chroma row 8.
            const uint8_t *pu = f->data[1] + static_cast<ptrdiff_t>(y >> sy) * f->linesize[1] + (x0 >> sx);
            const uint8_t *pv = f->data[2] + static_cast<ptrdiff_t>(y >> sy) * f->linesize[2] + (x0 >> sx);
            Bt601::Row(line, py, pu, pv, 16, sx);
            std::memcpy(dst, line, sizeof line);
        }
    }
}

bool gInited = false;

} // namespace

int sceMpegInit() {
    // The log level is global to libavutil, so repeated calls leave it alone.
    if (!gInited)
        av_log_set_level(AV_LOG_QUIET);
    gInited = true;
    return 0;
}

// The work buffer and its size are ignored; the state lives on the heap. The handle is wiped
// without a look at its old contents, so a live one must be deleted first or its state leaks.
int sceMpegCreate(sceMpeg *mp, uint8_t *, int) {
    if (!mp)
        return -1;
    std::memset(mp, 0, sizeof(*mp));
    mp->sys = new MpegDecoderState();
    return 0;
}

int sceMpegDelete(sceMpeg *mp) {
    if (!mp || !mp->sys)
        return -1;
    Release(mp->sys);
    delete mp->sys;
    mp->sys = nullptr;
    return 0;
}

// A later callback of the same type replaces the earlier one. Other types are accepted and
// ignored.
int sceMpegAddCallback(sceMpeg *mp, sceMpegCbType type, sceMpegCallback func, void *anyData) {
    if (!mp || !mp->sys)
        return -1;
    if (type == sceMpegCbNodata) {
        mp->sys->nodata = func;
        mp->sys->nodataUser = anyData;
    } else if (type == sceMpegCbError) {
        mp->sys->error = func;
        mp->sys->errorUser = anyData;
    }
    return 0;
}

int sceMpegAddBs(sceMpeg *mp, uint8_t *bs, int bsSize) {
    if (!mp || !mp->sys || !bs || bsSize <= 0)
        return -1;
    MpegDecoderState *s = mp->sys;
    if (s->sawEnd)
        return 0;
    // Whatever follows a sequence end code is not part of the sequence.
    int keep = bsSize;
    for (int i = 0; i < bsSize; ++i) {
        // The window lasts across calls, so an end code split between blocks is still found: 00 00
        // 01 ending one block and B7 opening the next gives keep = 1.
        s->window = s->window << 8 | bs[i];
        if (s->window == 0x000001B7u) {
            keep = i + 1;
            s->sawEnd = true;
            break;
        }
    }
    // Cuts off the old padding first, so that the new bytes join the stream directly and no zeros
    // end up between blocks.
    s->input.resize(s->end);
    s->input.insert(s->input.end(), bs, bs + keep);
    s->end += static_cast<size_t>(keep);
    s->input.resize(s->end + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    return 0;
}

int sceMpegIsEnd(sceMpeg *mp) {
    // The final drain can queue several pictures at once, so the end counts only when they have
    // all been fetched.
    return !mp || !mp->sys || (mp->sys->ended && mp->sys->ready.empty());
}

int sceMpegGetPicture(sceMpeg *mp, void *rgb32, int mbcount) {
    if (!mp || !mp->sys || !rgb32 || mbcount <= 0)
        return -1;
    MpegDecoderState *s = mp->sys;
    Fill(mp, s);
    if (s->ready.empty())
        return -1;
    AVFrame *f = s->ready.front();
    s->ready.pop_front();
    Store(s, f, static_cast<uint32_t *>(rgb32), mbcount);
    av_frame_free(&f);
    // Sizes are whole macroblocks, not the coded size: 1080 lines are reported as 1088.
    mp->width = MpegMacroblockColumns(s->info) * 16;
    mp->height = MpegMacroblockRows(s->info) * 16;
    mp->frameCount += 1;
    // The library reads on to the next picture's start, so it knows at once
    // whether this was the last.
    Fill(mp, s);
    return 0;
}
