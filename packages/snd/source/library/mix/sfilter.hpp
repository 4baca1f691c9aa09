#pragma once
// Filter nodes of the software mixer: the node record every filter state
// begins with, the graph primitives, and the signal-processing nodes.

#include <cstdint>

// filterfn(node, frames, A, B, requester): A holds the input (or is
// scratch), B receives the output. A node with an input has it render into
// A first (calling it with B, A); a result <= 0 from the input is returned.
typedef int (*SFILTERFN)(void *node, int frames, float *a, float *b, int requester);
typedef void (*SFILTERRESTOREFN)(void *node);

struct SFILTERNODE {
    SFILTERFN filterfn;
    SFILTERRESTOREFN restorefn;
    SFILTERNODE *pfnnext;
    SFILTERNODE *pfnnext2;
    SFILTERNODE *pfnprev1;
    SFILTERNODE *pfnprev2;
    uint16_t priority;
    uint8_t requester;
    uint8_t clean;
};

// Renders the node's first input into `a` (b as scratch); `frames` when it has none.
inline int SFILTER_pull(SFILTERNODE *node, int frames, float *a, float *b) {
    SFILTERNODE *in = node->pfnnext;
    return in ? in->filterfn(in, frames, b, a, node->requester) : frames;
}

void SFILTER_add(SFILTERNODE **head, SFILTERNODE *node);
void SFILTER_remove(SFILTERNODE **head, SFILTERNODE *node);
int SFILTER_connect(SFILTERNODE *producer, SFILTERNODE *consumer, int output, int input);

// Common nodes.
struct SRCSTATE {
    SFILTERNODE sfn;
    float *pdata;
    float *pdataend; // a graph pulling its source more than once reads silence past it
};
struct MIXERSTATE {
    SFILTERNODE sfn;
    float *ptempbuf;
    int tempbufframes;
};
struct SPLITSTATE {
    SFILTERNODE sfn;
    float *pdatabuf;
    int sizebuf;
    uint16_t mustempty;
    uint16_t isempty;
};
struct FT16STATE {
    SFILTERNODE sfn;
};
int SFILTER_createSOURCE(SRCSTATE *state);
void SFILTER_initSOURCE(SRCSTATE *state, float *data, int frames = 512);
int SFILTER_src(void *node, int frames, float *a, float *b, int requester);
int SFILTER_createMIX(MIXERSTATE *state);
int SFILTER_mixer(void *node, int frames, float *a, float *b, int requester);
void SFILTER_mixerrestore(void *node);
int SFILTER_createSPLIT(SPLITSTATE *state);
int SFILTER_splitter(void *node, int frames, float *a, float *b, int requester);
void SFILTER_splitrestore(void *node);
int SFILTER_ft16init(FT16STATE *state);
// Converts A (after its input, if any) to 16-bit samples written over B.
int SFILTER_ft16(void *node, int frames, float *a, float *b, int requester);
// The float-to-16-bit conversion: clamped, truncated toward zero.
void SNDMIXI_ftos16(int count, const float *in, int16_t *out);

// Signal-processing nodes.
struct AMPLFSTATE {
    SFILTERNODE sfn;
    float gain;
};
struct SNDFIRSTATE {
    float VU0coef[12][4];
    float history[8];
    float coef[5];
    float cutLow;
    float cutHigh;
    int8_t resetVU0coef;
    uint8_t pad[3];
};
struct LPFSTATE {
    SFILTERNODE sfn;
    SNDFIRSTATE fir;
};
typedef LPFSTATE HPFSTATE;
typedef LPFSTATE BPFSTATE;
struct LPFRC {
    float accumulator;
    float leakage;
    float inverse;
};
struct LPFRCSTATE {
    SFILTERNODE sfn;
    LPFRC lpf;
};
struct RESONSTATE {
    SFILTERNODE sfn;
    int samplerate;
    float resonfreq, bw, r, costheta, a0, xn, ynminus1, ynminus2;
};
struct RSFSTATE {
    SFILTERNODE sfn;
    uint32_t incr16_16;
    uint32_t acc16_16;
    int16_t firstdone;
    int16_t centersample;
    float history[4];
};

int SFILTER_createAMPLF(AMPLFSTATE *state);
void SFILTER_modifyAMPLF(AMPLFSTATE *state, const int *params);
int SFILTER_amplf(void *node, int frames, float *a, float *b, int requester);

void calcFIRCoeffs(SNDFIRSTATE *fir, int kind);
void SNDI_fir8init(SNDFIRSTATE *fir);
void SNDI_fir8(SNDFIRSTATE *fir, int count, const float *in, float *out);
int SFILTER_createLPFFIR8(LPFSTATE *state);
void SFILTER_modifyLPFFIR8(LPFSTATE *state, const int *params);
int SFILTER_lpfFIR8(void *node, int frames, float *a, float *b, int requester);
int SFILTER_createHPFFIR8(HPFSTATE *state);
void SFILTER_modifyHPFFIR8(HPFSTATE *state, const int *params);
int SFILTER_hpfFIR8(void *node, int frames, float *a, float *b, int requester);
int SFILTER_createBPFFIR8(BPFSTATE *state);
void SFILTER_modifyBPFFIR8(BPFSTATE *state, const int *params);
int SFILTER_bpfFIR8(void *node, int frames, float *a, float *b, int requester);

int SFILTER_createLPFRC(LPFRCSTATE *state);
void SFILTER_modifyLPFRC(LPFRCSTATE *state, const int *params);
int SFILTER_lpfRC(void *node, int frames, float *a, float *b, int requester);

int SFILTER_createRESON(RESONSTATE *state);
void SFILTER_modifyRESON(RESONSTATE *state, const int *params);
int SFILTER_reson(void *node, int frames, float *a, float *b, int requester);
void resonx87(RESONSTATE *state, int frames, const float *in, float *out);

int SFILTER_rsfinit(RSFSTATE *state, int cputypes, int quality);
void SFILTER_rsfsetpitch(RSFSTATE *state, uint32_t step);
int SFILTER_rsf(void *node, int frames, float *a, float *b, int requester);

void mtfilter5900(int blocks, const float *coefficients, float *state, float *samples);
