#pragma once
// The main-processor software mixer: mono voices, each a chain of filter
// nodes pulled from its source, mixed into float buses with dry and wet
// gains; effect buses after the voices; 16-bit output per channel.

#include "snd/source/library/mix/sfilter.hpp"

#include <cstdint>

struct MIXCONFIG {
    int outputrate;
    void (*chanovercallback)(int voice);
    uint8_t inputchannels;
    uint8_t outputchannels;
    uint8_t outputinterleaved;
};

// A custom filter of a mixer voice.
struct SNDFILTERDEF {
    int id;
    int statesize;
    int priority;
    int (*filterinit)(void *state, int id, int argument);
    int (*filter)(void *node, int frames, float *a, float *b, int requester);
    void (*filterrestore)(void *state);
};

enum UnpackType {
    UNPACKTYPE_16BIT = 0,
    UNPACKTYPE_QIVXA = 1,
    UNPACKTYPE_MT10 = 2,
    UNPACKTYPE_MT5 = 3,
    UNPACKTYPE_LAYER3 = 4,
    UNPACKTYPE_QIVLAYER3 = 5,
    UNPACKTYPE_MAX = 6,
};
// The family of a sample representation, -1 for none.
int MIXI_unpacktype(int samplerep);

struct UNPACKINITPARAMS {
    const void *psample;
    const void *ploopstart;
    int numchan;
    int totalframes;
    int sustainstart;
    int sustainend;
    int bits16;
    int voice;
    int cpu;
    int platformver;
    int (*unpackgetframe)(void *state);
};
typedef int (*UNPACKINITFN)(void *state, UNPACKINITPARAMS *params);

constexpr int MIX_MAXOUTPUTS = 6;
constexpr int MIX_SLICE = 512;

struct SNDMIXVOICE {
    uint8_t status; // 0 free, 1 initialised, 2 playing
    int8_t gainchanged;
    uint8_t pad[2];
    float drybusgainprev[MIX_MAXOUTPUTS];
    float drybusgain[MIX_MAXOUTPUTS];
    float *wetbusgainprev;
    float *wetbusgain;
    float lastmixed;
    SFILTERNODE *filterhead;
    int (*unpackgetframe)(void *state);
    void *pups;
    void *ptss;
    RSFSTATE *prss;
    LPFRCSTATE *plps;
    HPFSTATE *phps;
};

struct SNDMIXSTATE {
    MIXCONFIG mc;
    uint16_t outputframeincr;
    uint8_t resamplequality;
    uint8_t pad;
    void (*fxadd)(int frames);
    int32_t *pfxwetmix;
    void (*fxaddiop)(int frames);
    int *wetbusactive;
    UNPACKINITFN filterunpackinit[UNPACKTYPE_MAX][3];
    int filterunpacksize[UNPACKTYPE_MAX][3];
    void *punalignedtempbuf[2];
    float *ptempbuf[2];
    void *punalignedmixbuf[MIX_MAXOUTPUTS];
    float *pmixbuf[MIX_MAXOUTPUTS];
    float stoppedvoiceaccdry[MIX_MAXOUTPUTS];
    float *stoppedvoiceaccwet;
    SFILTERNODE *outputfilterhead[MIX_MAXOUTPUTS];
    SFILTERNODE *plps[MIX_MAXOUTPUTS];
    FT16STATE ft16s[MIX_MAXOUTPUTS];
    SNDMIXVOICE *smv;
    void (*mix)(int count, const float *input, float *output, float gain);
};

extern SNDMIXSTATE sndmix;
// Unused fast-memory bytes the mixer leaves (it takes none on this host:
// its buffers come from the sound heap).
extern int SNDMIXfastramfree;
struct BUSNODE_INSTANCE;
// The head of each effect bus's instances; null while no effect globals exist.
extern BUSNODE_INSTANCE **fxBusesLinkList;

int MIX_create(MIXCONFIG *config);
void MIX_destroy();
void MIX_reset();
void MIX_setresamplequality(uint8_t quality);
// -7 when the representation has no unpacker, -6 without memory.
int MIX_playinit(int voice, int samplerep, int mode, const void *sample, const void *loopstart, void *tsdata,
                 int numchan, int totalframes, int sustainstart, int sustainend, int unused0, int unused1,
                 int platformver, int sourcechannel);
void MIX_play(int voice);
void MIX_stop(int voice);
void MIXI_stop(int voice);
void SNDMIX_setdrygain(int voice, int channel, float gain);
void SNDMIX_setwetgain(int voice, int bus, float gain);
void MIX_setpitch(int voice, int step);
void MIX_settimemult(int voice, int multiplier);
void MIX_setlowpass(int voice, float cutoff);
void MIX_sethighpass(int voice, int cutoff);
int MIX_filteradd(int voice, int argument, SNDFILTERDEF *def);
int MIX_getframe(int voice);
void SNDMIX_setmasterlowpass(float cutoff);
void MIX_audio(int16_t **outputs, int frames);
void MIX_audioslice(int16_t **outputs, int frames);

void mixc(int count, const float *input, float *output, float gain);
void MIXI_interpolateto0(float *accumulator, float *output);
void MIXI_interpolatemix(const float *input, float *output, float g0, float g1);
int SNDMIXI_volramp(int voice);
void MIXI_initunpack16();
void MIXI_initunpackxa();
void MIXI_initunpackmt();

// Effects.
void MIX_setwetbuffer(int32_t *buffer);
BUSNODE_INSTANCE *MIX_initreverb(int rate, int bus, void *description);
int MIX_restorereverb(int bus, BUSNODE_INSTANCE *instance);
void MIX_inbufInit(int bus);
void MIX_inbufRestore(int bus);
int MIX_createFxglobals();
void MIX_destroyFxglobals();
void SNDMIXI_fxadd(int frames);
// The wet buffer of an effect bus, null while it has none.
float *MIX_wetbuffer(int bus);
// A voice sent to an active bus in this slice: effect processing runs on.
void MIX_fxsent();

// Zeroed sound-heap blocks for the mixer and its decoders.
void *SNDI_New(unsigned int size);
void SNDI_Delete(void *block);
