#pragma once
// The console's MPEG library as the movie decoder calls it: bitstream blocks
// go in through sceMpegAddBs (the library asks for each through its no-data
// callback), pictures come out as 32-bit texels in 16 x 16 macroblocks of
// 1,024 bytes, column by column. Pictures are decoded by libavcodec.

#include <cstdint>

struct MpegDecoderState;

struct sceMpeg {
    int width; // of the coded picture, once the sequence header was read
    int height;
    int frameCount; // pictures handed out
    MpegDecoderState *sys;
};

enum sceMpegCbType {
    sceMpegCbError = 0,
    sceMpegCbNodata = 1,
};

struct sceMpegCbData {
    sceMpegCbType type;
};

typedef int (*sceMpegCallback)(sceMpeg *mp, sceMpegCbData *data, void *anyData);

int sceMpegInit();
// The work area is the caller's (its size is what the IPU needed); the
// host's decoder keeps its own state beside it.
int sceMpegCreate(sceMpeg *mp, uint8_t *work_area, int work_area_size);
int sceMpegDelete(sceMpeg *mp);
int sceMpegAddCallback(sceMpeg *mp, sceMpegCbType type, sceMpegCallback func, void *anyData);
// Takes the block at once (it is copied): the caller may refill its buffer.
int sceMpegAddBs(sceMpeg *mp, uint8_t *bs, int bsSize);
// True once the end of the sequence was decoded and every picture handed out.
int sceMpegIsEnd(sceMpeg *mp);
// Decodes the next picture into `rgb32` (mbcount macroblocks of 1,024
// bytes); 0, or -1 with `rgb32` untouched when the sequence has ended.
int sceMpegGetPicture(sceMpeg *mp, void *rgb32, int mbcount);
