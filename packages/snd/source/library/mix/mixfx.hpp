#pragma once
// Effect graphs of the mixer's buses, built from ".fx" descriptions.

#include "snd/source/library/mix/mixfxtables.hpp"
#include "snd/source/library/mix/sfilter.hpp"

#include "Nokra/bPtr32.hpp"

#include <cstdint>

// The 56-byte description header (big-endian on disc, kept as read).
struct MIXFXHEADER {
    uint8_t id[2];
    uint8_t ver;
    uint8_t pad1;
    uint8_t totalfilesize[4];
    uint8_t numfiltersstruct[6][4];
    uint8_t numconnectsstruct[6][4];
};
static_assert(sizeof(MIXFXHEADER) == 56);

struct ECHOSTATE {
    SFILTERNODE sfn;
    float *pdelaybuf;
    void *punaligneddelaybuf;
    int sampleindex;
    int bufsamples;
    float fblevels;
    float fbneglevels;
};

struct BUSNODE_INSTANCE {
    bPtr32<BUSNODE_INSTANCE> ln;
    MIXFXHEADER headerInfo;
    bPtr32<bPtr32<SFILTERNODE>> pfilterlist; // one state per module of the section
    bPtr32<SFILTERNODE> phead[7];            // [k]: graph output of mixer channel k - 1; 0 = dropped
    int lastoutputchannels;
    int validstructoutputs;
    int indexToSrcModule;
    int nummodules;
    float outputLevelcur[6];
    float outputLevelnew[6];
    int outputLevelChanged;
};

struct SNDMIXFXSTATE {
    void **inbufUnaligned;
    float **inbuf;
    int timeout;
};
extern SNDMIXFXSTATE sndfx;
extern int fxGlobalsCreated;

// Limits of a description this mixer takes.
constexpr int MIXFX_MAXMODULES = 64;
constexpr int MIXFX_MAXCONNECTS = 256;

// Checks a description of `bytes` bytes: its sizes, counts, module types,
// heads, connections (inside the section, inputs 1 or 2, no loop) and one
// source per section with modules. 0, or -7 with the problem written.
int MIX_checkfx(const void *description, int bytes, char *problem, int problemSize);

int SFILTER_createECHO(ECHOSTATE *state);
void SFILTER_modifyECHO(ECHOSTATE *state, const int *params);
int SFILTER_echo(void *node, int frames, float *a, float *b, int requester);
void SFILTER_echorestore(void *node);
void SNDCALL_setreverbCBs(void *(*allocate)(const char *name, int bytes), void (*release)(void *block));
void SNDMIXI_modlapifxadd(int frames);
int remap(int section, int outputs, int channel);
