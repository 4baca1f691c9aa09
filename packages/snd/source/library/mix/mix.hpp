#pragma once
// The main-processor software mixer, as the console layer drives it.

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

struct SNDMIXVOICE {
    uint8_t status; // 0 free, 1 initialised, 2 playing
    int8_t gainchanged;
    uint8_t pad[2];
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
    SNDMIXVOICE *smv;
};

extern SNDMIXSTATE sndmix;
// Unused scratch-pad bytes the mixer leaves (it takes none on this host).
extern int SNDMIXfastramfree;
struct BUSNODE_INSTANCE;
// The head of each effect bus's instances; null while no effect globals exist.
extern BUSNODE_INSTANCE **fxBusesLinkList;

int MIX_create(MIXCONFIG *config);
void MIX_destroy();
void MIX_reset();
void MIX_setresamplequality(uint8_t quality);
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
void MIX_audio(int16_t **outputs, int frames);
void MIX_setwetbuffer(int32_t *buffer);
BUSNODE_INSTANCE *MIX_initreverb(int rate, int bus, void *description);
int MIX_restorereverb(int bus, BUSNODE_INSTANCE *instance);
void MIX_inbufInit(int bus);
void MIX_inbufRestore(int bus);
void SNDMIXI_fxadd(int frames);
