// The least of the software mixer: it keeps its voices' states and mixes
// silence. Its voice chains (unpackers, resampler, filters, effects) come
// with the mixer itself; until then a voice started on it renders nothing
// and ends at the next mix, so that it never holds its voice.

#include "snd/source/library/mix/mix.hpp"

#include "snd/source/library/cmn/sndi.hpp"

#include <cstring>

SNDMIXSTATE sndmix;
int SNDMIXfastramfree = 0;
BUSNODE_INSTANCE **fxBusesLinkList = nullptr;

int MIX_create(MIXCONFIG *config) {
    SNDSYS_entercritical();
    sndmix.mc = *config;
    sndmix.smv = nullptr;
    if (config->inputchannels > 0) {
        const int bytes = config->inputchannels * static_cast<int>(sizeof(SNDMIXVOICE));
        sndmix.smv = static_cast<SNDMIXVOICE *>(SNDMEMI_allocz(bytes));
        if (sndmix.smv)
            std::memset(sndmix.smv, 0, static_cast<size_t>(bytes));
    }
    SNDSYS_leavecritical();
    MIX_reset();
    return sndmix.smv || config->inputchannels == 0 ? 0 : -6;
}

void MIX_destroy() {
    SNDSYS_entercritical();
    SNDMEMI_free(sndmix.smv);
    sndmix.smv = nullptr;
    sndmix.mc.inputchannels = 0;
    SNDSYS_leavecritical();
}

void MIX_reset() {
    sndmix.outputframeincr = 1024;
}

void MIX_setresamplequality(uint8_t quality) {
    sndmix.resamplequality = quality;
}

namespace {
SNDMIXVOICE *Voice(int voice) {
    if (!sndmix.smv || voice < 0 || voice >= sndmix.mc.inputchannels)
        return nullptr;
    return &sndmix.smv[voice];
}
} // namespace

int MIX_playinit(int voice, int, int, const void *, const void *, void *, int, int, int, int, int, int, int,
                 int) {
    if (SNDMIXVOICE *v = Voice(voice))
        v->status = 1;
    return 0;
}

void MIX_play(int voice) {
    if (SNDMIXVOICE *v = Voice(voice))
        v->status = 2;
}

void MIX_stop(int voice) {
    if (SNDMIXVOICE *v = Voice(voice))
        v->status = 0;
}

void MIXI_stop(int voice) {
    MIX_stop(voice);
    if (sndmix.mc.chanovercallback)
        sndmix.mc.chanovercallback(voice);
}

void SNDMIX_setdrygain(int, int, float) {}
void SNDMIX_setwetgain(int, int, float) {}
void MIX_setpitch(int, int) {}
void MIX_settimemult(int, int) {}
void MIX_setlowpass(int, float) {}
void MIX_sethighpass(int, int) {}

int MIX_filteradd(int, int, SNDFILTERDEF *) {
    return 0;
}

int MIX_getframe(int) {
    return -1;
}

void MIX_audio(int16_t **outputs, int frames) {
    for (int c = 0; c < sndmix.mc.outputchannels; ++c)
        if (outputs[c])
            std::memset(outputs[c], 0, static_cast<size_t>(frames) * sizeof(int16_t));
    for (int v = 0; sndmix.smv && v < sndmix.mc.inputchannels; ++v)
        if (sndmix.smv[v].status == 2)
            MIXI_stop(v);
}

void MIX_setwetbuffer(int32_t *buffer) {
    sndmix.pfxwetmix = buffer;
}

BUSNODE_INSTANCE *MIX_initreverb(int, int, void *) {
    return nullptr;
}

int MIX_restorereverb(int, BUSNODE_INSTANCE *) {
    return 0;
}

void MIX_inbufInit(int) {}
void MIX_inbufRestore(int) {}
void SNDMIXI_fxadd(int) {}
