#pragma once
// Time stretch: repeats or cuts splices the side band marks, so that a
// voice lasts longer or shorter at the same pitch.

#include "snd/source/library/mix/sfilter.hpp"

#include <cstdint>

struct TIMESTRETCHSTATE {
    SFILTERNODE sfn;
    const uint8_t *psideband;
    const uint8_t *psidebandend; // past the last splice value the side band holds
    int packetinstancehandle;
    float stretchratio;
    float sampleerror;
    int windowsize;
    int framesleft;
    int inputsamples;
    int outputsamples;
    int outputstart;
    float input[510];
    float output[1020];
    float *plocalsrc;
    int srcBufSize;
    int staticPingPongBufSize;
};

// Side band: byte 1 is half the window, bytes 2-5 the frames it covers
// (big-endian), then one splice value per window.
constexpr int TIMESTRETCH_HEADER = 6;
// Bytes a side band covering `frames` with half-window `half` needs.
int SFILTER_timestretchbytes(int half, uint32_t frames);

void SFILTER_timestretchinit(TIMESTRETCHSTATE *state, const void *sideband, int voice);
void SFILTER_timestretchsetratio(TIMESTRETCHSTATE *state, int multiplier);
int SFILTER_timestretch(void *node, int frames, float *a, float *b, int requester);
void SFILTER_timestretchrestore(void *node);

int determineaction(int windowsize, float ratio, const uint8_t **sideband, float *error);
void crossfade(const float *p1, const float *p2, float *out, int n, int off);
int stretch(TIMESTRETCHSTATE *state, int frames, const float *in, float *out);
int stretchframesneeded(TIMESTRETCHSTATE *state, int frames);
