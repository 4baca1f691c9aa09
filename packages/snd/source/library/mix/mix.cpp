// The software mixer: voices as filter-node chains pulled from their
// source, dry and wet gains ramped over 16 frames, stopped voices faded
// out, effect buses after the voices, and 16-bit output per channel.

#include "snd/source/library/mix/mix.hpp"

#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/extern/zodu/zodu.hpp"
#include "snd/source/library/mix/timestretch.hpp"

#include <cmath>
#include <cstring>

// Mixes the voices held in sndmix into float buffers and writes them out as 16-bit samples.
// MIX_create must run first; MIX_playinit then builds a voice's chain of filter nodes around an
// unpacker, and MIX_play lets it sound. MIX_audio cuts a request into slices, and MIX_audioslice
// pulls each playing voice through the head of its chain and adds the result to the outputs and
// effect buses. A voice's status goes from 0, unused, to 1, prepared, to 2, playing; MIX_stop
// frees the nodes and returns it to 0.
SNDMIXSTATE sndmix;
int SNDMIXfastramfree = 0;

namespace {

SNDMIXVOICE *Voice(int voice) {
    if (!sndmix.smv || voice < 0 || voice >= sndmix.mc.inputchannels)
        return nullptr;
    return &sndmix.smv[voice];
}

int Outputs() {
    return sndmix.mc.outputchannels > MIX_MAXOUTPUTS ? MIX_MAXOUTPUTS : sndmix.mc.outputchannels;
}

// A buffer on a 64-byte boundary inside a block with slack for it.
float *Aligned(void *block) {
    uintptr_t p = reinterpret_cast<uintptr_t>(block);
    // Steps of 4 reach a multiple of 64 only if the block starts on a multiple of 4. At most 60
    // bytes are lost: of 2112 at least 2052 remain, room for 513 floats.
    while (p & 63)
        p += 4;
    return reinterpret_cast<float *>(p);
}

void *Node(int size, const char *what) {
    void *n = SNDI_New(static_cast<unsigned>(size));
    if (!n)
        SNDI_message("mixer: no memory for a voice's %s", what);
    return n;
}

// Unlinked first, so the chain never holds a freed node; restorefn runs while the node's memory
// still exists.
void FreeNode(SNDMIXVOICE *v, SFILTERNODE *node) {
    SFILTER_remove(&v->filterhead, node);
    if (node->restorefn)
        node->restorefn(node);
    SNDI_Delete(node);
}

} // namespace

int MIXI_unpacktype(int samplerep) {
    switch (samplerep) {
    case 8:
        return UNPACKTYPE_16BIT;
    case 10:
        return UNPACKTYPE_QIVXA;
    case 4:
        return UNPACKTYPE_MT10;
    case 22:
        return UNPACKTYPE_MT5;
    case 16:
        return UNPACKTYPE_LAYER3;
    case 23:
        return UNPACKTYPE_QIVLAYER3;
    default:
        return -1;
    }
}

void *SNDI_New(unsigned int size) {
    // Keeps the cast to int in range. Callers rely on the cleared memory, for instance for the
    // status 0 of new voices.
    if (size > 0x7FFFFFF0u)
        return nullptr;
    void *block = SNDMEMI_allocz(static_cast<int>(size));
    if (block)
        std::memset(block, 0, size);
    return block;
}

void SNDI_Delete(void *block) {
    if (block)
        SNDMEMI_free(block);
}

int MIX_create(MIXCONFIG *config) {
    Snd::ZODUSetNew(SNDI_New);
    Snd::ZODUSetDelete(SNDI_Delete);
    Snd::Zodu::System::SetMemCpy(Snd::Util::MemCpy);
    const SNDMIXSTATE empty{};
    // Starting from an empty state means that after a failure halfway MIX_destroy finds null in
    // whatever was not yet made.
    sndmix = empty;
    sndmix.mc = *config;
    if (sndmix.mc.outputchannels > MIX_MAXOUTPUTS)
        sndmix.mc.outputchannels = MIX_MAXOUTPUTS;
    SNDSYS_entercritical();
    bool ok = MIX_createFxglobals() == 0;
    for (int i = 0; ok && i < 2; ++i) {
        sndmix.punalignedtempbuf[i] = SNDI_New(4184);
        ok = sndmix.punalignedtempbuf[i] != nullptr;
        if (ok)
            sndmix.ptempbuf[i] = Aligned(sndmix.punalignedtempbuf[i]);
    }
    for (int c = 0; ok && c < Outputs(); ++c) {
        sndmix.punalignedmixbuf[c] = SNDI_New(2112);
        ok = sndmix.punalignedmixbuf[c] != nullptr;
        if (ok)
            sndmix.pmixbuf[c] = Aligned(sndmix.punalignedmixbuf[c]);
    }
    const int buses = Snd::gMaxFxBuses;
    // Each voice has two gains per bus, stored behind all the records. With 4 buses voice 2 starts
    // at float 16: previous gains 16 to 19, current ones 20 to 23. gMaxFxBuses sizes these arrays,
    // so it must not grow afterwards.
    const int record = static_cast<int>(sizeof(SNDMIXVOICE)) + 2 * buses * static_cast<int>(sizeof(float));
    const int recordAligned = (record + 15) & ~15;
    if (ok && config->inputchannels > 0) {
        auto *block =
            static_cast<uint8_t *>(SNDI_New(static_cast<unsigned>(recordAligned * config->inputchannels)));
        ok = block != nullptr;
        // The records first, then each voice's two per-bus gain arrays.
        sndmix.smv = reinterpret_cast<SNDMIXVOICE *>(block);
        for (int v = 0; ok && v < config->inputchannels; ++v) {
            SNDMIXVOICE &mv = sndmix.smv[v];
            float *gains = reinterpret_cast<float *>(block + sizeof(SNDMIXVOICE) * config->inputchannels) +
                           2 * buses * v;
            mv.wetbusgainprev = gains;
            mv.wetbusgain = gains + buses;
        }
    }
    SNDSYS_leavecritical();
    if (!ok) {
        SNDI_message("mixer: no memory for its buffers and voices; main-processor voices are refused");
        // Called outside the critical section, as MIX_destroy enters it itself; it also zeroes
        // inputchannels, so later voice calls are refused.
        MIX_destroy();
        return -6;
    }
    MIXI_initunpack16();
    MIXI_initunpackxa();
    MIXI_initunpackmt();
    MIX_reset();
    for (int c = 0; c < Outputs(); ++c) {
        sndmix.outputfilterhead[c] = nullptr;
        SFILTER_ft16init(&sndmix.ft16s[c]);
        sndmix.ft16s[c].sfn.priority = 0;
        sndmix.ft16s[c].sfn.requester = 0;
        SFILTER_add(&sndmix.outputfilterhead[c], &sndmix.ft16s[c].sfn);
        std::memset(sndmix.pmixbuf[c], 0, MIX_SLICE * sizeof(float));
    }
    return 0;
}

void MIX_destroy() {
    SNDSYS_entercritical();
    // Voices go first: stopping them still reads their gains and adds to the bus accumulators.
    for (int v = 0; sndmix.smv && v < sndmix.mc.inputchannels; ++v)
        if (sndmix.smv[v].status != 0)
            MIX_stop(v);
    MIX_destroyFxglobals();
    SNDI_Delete(sndmix.smv);
    sndmix.smv = nullptr;
    for (int i = 0; i < 2; ++i) {
        SNDI_Delete(sndmix.punalignedtempbuf[i]);
        sndmix.punalignedtempbuf[i] = nullptr;
        sndmix.ptempbuf[i] = nullptr;
    }
    for (int c = 0; c < MIX_MAXOUTPUTS; ++c) {
        SNDI_Delete(sndmix.punalignedmixbuf[c]);
        sndmix.punalignedmixbuf[c] = nullptr;
        sndmix.pmixbuf[c] = nullptr;
    }
    sndmix.mc.inputchannels = 0;
    sndmix.fxadd = nullptr;
    SNDMIX_setmasterlowpass(2.0f);
    SNDSYS_leavecritical();
}

void MIX_reset() {
    sndmix.mix = mixc;
    sndmix.outputframeincr = 1024;
}

void MIX_setresamplequality(uint8_t quality) {
    sndmix.resamplequality = quality;
}

void SNDMIX_setmasterlowpass(float) {}

// Builds the chain and leaves the voice at status 1, so pitch and gains can be set before MIX_play
// makes it audible. Returns -8 for a bad voice, -7 without an unpacker and -6 when memory or the
// decoder fails.
int MIX_playinit(int voice, int samplerep, int mode, const void *sample, const void *loopstart, void *tsdata,
                 int numchan, int totalframes, int sustainstart, int sustainend, int, int, int platformver,
                 int sourcechannel) {
    SNDMIXVOICE *v = Voice(voice);
    if (!v)
        return -8;
    if (v->status != 0)
        MIX_stop(voice);
    v->filterhead = nullptr;
    v->pups = v->ptss = nullptr;
    v->prss = nullptr;
    v->plps = nullptr;
    v->phps = nullptr;
    v->unpackgetframe = nullptr;
    const int family = MIXI_unpacktype(samplerep);
    // Mode 0 takes variant 2. Mode 1 takes variant 1 when sustainend is 1 or more, and everything
    // else takes variant 0.
    const int variant = mode == 0 ? 2 : mode == 1 ? (sustainend >= 1 ? 1 : 0) : 0;
    UNPACKINITFN init = family >= 0 ? sndmix.filterunpackinit[family][variant] : nullptr;
    // Without a source the chain could never be called: the voice is refused.
    if (!init) {
        SNDI_message("mixer: sample representation %d has no unpacker; the voice is refused", samplerep);
        return -7;
    }
    auto *src = static_cast<SFILTERNODE *>(Node(sndmix.filterunpacksize[family][variant], "source"));
    if (!src)
        return -6;
    // Cleared before init, so the failure path calls only a restorefn that init itself has set.
    // The source is not in the chain yet and is freed directly.
    src->restorefn = nullptr;
    // The priority gives a node its place: source 240, time stretch 200, resampler 160, high pass
    // 80, low pass 40. A new stage needs a number to match.
    src->priority = 240;
    src->requester = static_cast<uint8_t>(sourcechannel);
    UNPACKINITPARAMS params{sample, loopstart, numchan,        totalframes, sustainstart, sustainend,
                            1,      voice,     sndgs.cputypes, platformver, nullptr};
    if (init(src, &params) < 0) {
        if (src->restorefn)
            src->restorefn(src);
        SNDI_Delete(src);
        SNDI_message("mixer: a voice's decoder could not be made; the voice is refused");
        return -6;
    }
    v->unpackgetframe = params.unpackgetframe;
    v->pups = src;
    SFILTER_add(&v->filterhead, src);
    if (tsdata) {
        auto *ts = static_cast<TIMESTRETCHSTATE *>(Node(sizeof(TIMESTRETCHSTATE), "time stretch"));
        if (ts) {
            ts->sfn.priority = 200;
            ts->sfn.requester = static_cast<uint8_t>(sourcechannel);
            SFILTER_timestretchinit(ts, tsdata, mode == 0 ? voice : -1);
            v->ptss = ts;
            SFILTER_add(&v->filterhead, &ts->sfn);
        }
    }
    v->status = 1;
    return 0;
}

void MIX_play(int voice) {
    SNDMIXVOICE *v = Voice(voice);
    if (!v || v->status == 0)
        return;
    // The gains of the slot's last sound must not be the starting point of a ramp, so the previous
    // gains are set to the current ones. lastmixed at 0 means that a stop before the first mix
    // leaves no tail.
    v->lastmixed = 0.0f;
    v->gainchanged = 0;
    std::memcpy(v->drybusgainprev, v->drybusgain, sizeof(v->drybusgain));
    for (int b = 0; b < Snd::gMaxFxBuses; ++b)
        v->wetbusgainprev[b] = v->wetbusgain[b];
    v->status = 2;
}

void MIX_stop(int voice) {
    SNDMIXVOICE *v = Voice(voice);
    if (!v)
        return;
    // A playing voice cut off at once would click. Its last sample, at the gain last heard, is
    // added to the accumulators, and the next slice fades them out. The previous gains are used
    // because a new gain may not have been mixed yet; several stops before one slice add up.
    if (v->status == 2) {
        for (int b = 0; b < Snd::gMaxFxBuses; ++b)
            if (sndmix.stoppedvoiceaccwet)
                sndmix.stoppedvoiceaccwet[b] += v->lastmixed * v->wetbusgainprev[b];
        for (int c = 0; c < Outputs(); ++c)
            sndmix.stoppedvoiceaccdry[c] += v->lastmixed * v->drybusgainprev[c];
    }
    SFILTERNODE *n = v->filterhead;
    while (n) {
        // Read before the node is freed.
        SFILTERNODE *next = n->pfnnext;
        if (n->restorefn)
            n->restorefn(n);
        SNDI_Delete(n);
        n = next;
    }
    v->filterhead = nullptr;
    v->pups = v->ptss = nullptr;
    v->prss = nullptr;
    v->plps = nullptr;
    v->phps = nullptr;
    v->unpackgetframe = nullptr;
    v->status = 0;
}

// The mixer's own ending of a voice. Only this path reports it, and the voice is already at status
// 0 when the callback runs.
void MIXI_stop(int voice) {
    MIX_stop(voice);
    if (sndmix.mc.chanovercallback)
        sndmix.mc.chanovercallback(voice);
}

void SNDMIX_setdrygain(int voice, int channel, float gain) {
    SNDMIXVOICE *v = Voice(voice);
    if (!v || channel < 0 || channel >= MIX_MAXOUTPUTS)
        return;
    v->drybusgain[channel] = gain;
    // The flag makes the next slice ramp from the previous gain instead of jumping. Status is not
    // checked, so gains can be set before MIX_play.
    v->gainchanged = 1;
}

void SNDMIX_setwetgain(int voice, int bus, float gain) {
    SNDMIXVOICE *v = Voice(voice);
    if (!v || bus < 0 || bus >= Snd::gMaxFxBuses)
        return;
    v->wetbusgain[bus] = gain;
    v->gainchanged = 1;
}

void MIX_setpitch(int voice, int step) {
    SNDMIXVOICE *v = Voice(voice);
    if (!v || v->status == 0)
        return;
    if (step > 131072)
        step = 131072;
    if (step < 0)
        step = 0;
    // The resampler is made by the first pitch call; a voice without one has no resampling stage
    // in its chain. The quality is read only here, so a later change does not reach existing
    // voices.
    if (!v->prss) {
        v->prss = static_cast<RSFSTATE *>(Node(sizeof(RSFSTATE), "resampler"));
        if (!v->prss)
            return;
        SFILTER_rsfinit(v->prss, sndgs.cputypes, sndmix.resamplequality >= 50);
        v->prss->sfn.priority = 160;
        v->prss->sfn.requester = 0;
        SFILTER_add(&v->filterhead, &v->prss->sfn);
    }
    SFILTER_rsfsetpitch(v->prss, static_cast<uint32_t>(step));
}

void MIX_settimemult(int voice, int multiplier) {
    SNDMIXVOICE *v = Voice(voice);
    if (v && v->ptss)
        SFILTER_timestretchsetratio(static_cast<TIMESTRETCHSTATE *>(v->ptss), multiplier);
}

void MIX_setlowpass(int voice, float cutoff) {
    SNDMIXVOICE *v = Voice(voice);
    if (!v || v->status == 0)
        return;
    if (cutoff >= 1.0f) {
        if (v->plps)
            FreeNode(v, &v->plps->sfn);
        v->plps = nullptr;
        return;
    }
    if (!v->plps) {
        v->plps = static_cast<LPFRCSTATE *>(Node(sizeof(LPFRCSTATE), "low pass"));
        if (!v->plps)
            return;
        SFILTER_createLPFRC(v->plps);
        v->plps->sfn.priority = 40;
        SFILTER_add(&v->filterhead, &v->plps->sfn);
    }
    const int rate = sndmix.mc.outputrate;
    // Values in 256ths of a hertz, where a cutoff of 1.0 is half the output rate. At 48000, 0.5
    // gives 3072000, which is 12000 * 256, against 12288000 for the rate.
    const int params[3] = {static_cast<int>(std::round(cutoff * static_cast<float>(rate))) * 128, rate * 256,
                           256};
    SFILTER_modifyLPFRC(v->plps, params);
}

void MIX_sethighpass(int voice, int cutoff) {
    SNDMIXVOICE *v = Voice(voice);
    if (!v || v->status == 0)
        return;
    if (cutoff <= 0) {
        if (v->phps)
            FreeNode(v, &v->phps->sfn);
        v->phps = nullptr;
        return;
    }
    if (!v->phps) {
        v->phps = static_cast<HPFSTATE *>(Node(sizeof(HPFSTATE), "high pass"));
        if (!v->phps)
            return;
        SFILTER_createHPFFIR8(v->phps);
        v->phps->sfn.priority = 80;
        SFILTER_add(&v->filterhead, &v->phps->sfn);
    }
    const int params[2] = {cutoff * 256, sndmix.mc.outputrate * 256};
    SFILTER_modifyHPFFIR8(v->phps, params);
}

int MIX_filteradd(int voice, int argument, SNDFILTERDEF *def) {
    SNDMIXVOICE *v = Voice(voice);
    // The state must be large enough to begin with an SFILTERNODE, as the chain uses it as a node.
    // Each call adds another filter, which stays until the voice stops.
    if (!v || v->status == 0 || !def || !def->filter ||
        def->statesize < static_cast<int>(sizeof(SFILTERNODE)))
        return -8;
    auto *n = static_cast<SFILTERNODE *>(Node(def->statesize, "custom filter"));
    if (!n)
        return -6;
    if (def->filterinit)
        def->filterinit(n, def->id, argument);
    n->priority = static_cast<uint16_t>(def->priority & 0xFFFF);
    n->filterfn = def->filter;
    n->restorefn = def->filterrestore;
    n->requester = 0;
    SFILTER_add(&v->filterhead, n);
    return 0;
}

int MIX_getframe(int voice) {
    SNDMIXVOICE *v = Voice(voice);
    if (!v || !v->unpackgetframe || !v->pups)
        return -1;
    return v->unpackgetframe(v->pups);
}

// Mixing.

void mixc(int count, const float *input, float *output, float gain) {
    for (int i = 0; i < count; ++i)
        output[i] += input[i] * gain;
}

void MIXI_interpolateto0(float *accumulator, float *output) {
    const float a = *accumulator;
    // The weights run from 16/17 down to 1/17: 170 fades as 160, 150 and so on to 10. Clearing the
    // accumulator makes the tail sound once.
    for (int i = 0; i < 16; ++i)
        output[i] += a * static_cast<float>(16 - i) / 17.0f;
    *accumulator = 0.0f;
}

void MIXI_interpolatemix(const float *input, float *output, float g0, float g1) {
    // 17 steps for 16 frames, so neither end is repeated: from 0 to 1.7 the gains are 0.1 to 1.6,
    // and the next frame has the full 1.7.
    const float d = g1 - g0;
    for (int i = 0; i < 16; ++i)
        output[i] += input[i] * (g0 + static_cast<float>(i + 1) * d / 17.0f);
}

int SNDMIXI_volramp(int voice) {
    SNDMIXVOICE *v = &sndmix.smv[voice];
    float *out = sndmix.ptempbuf[1];
    // Pulls 16 frames through the chain; the caller learns how many are done and puts the rest of
    // the slice behind them.
    const int r =
        v->filterhead->filterfn(v->filterhead, 16, sndmix.ptempbuf[0], out, v->filterhead->requester);
    // Nothing came, so there is nothing to ramp; the caller's own pull that follows sees whether
    // the voice has ended.
    if (r <= 0) {
        std::memcpy(v->drybusgainprev, v->drybusgain, sizeof(v->drybusgain));
        for (int b = 0; b < Snd::gMaxFxBuses; ++b)
            v->wetbusgainprev[b] = v->wetbusgain[b];
        return 0;
    }
    v->lastmixed = out[15];
    for (int b = 0; b < Snd::gMaxFxBuses; ++b) {
        float *wet = MIX_wetbuffer(b);
        if (!sndmix.wetbusactive || !sndmix.wetbusactive[b] || !wet)
            continue;
        if (v->wetbusgainprev[b] != v->wetbusgain[b]) {
            MIXI_interpolatemix(out, wet, v->wetbusgainprev[b], v->wetbusgain[b]);
            v->wetbusgainprev[b] = v->wetbusgain[b];
            MIX_fxsent();
        } else if (v->wetbusgain[b] != 0.0f) {
            sndmix.mix(16, out, wet, v->wetbusgain[b]);
            MIX_fxsent();
        }
    }
    for (int c = 0; c < Outputs(); ++c) {
        if (v->drybusgainprev[c] != v->drybusgain[c]) {
            MIXI_interpolatemix(out, sndmix.pmixbuf[c], v->drybusgainprev[c], v->drybusgain[c]);
            v->drybusgainprev[c] = v->drybusgain[c];
        } else if (v->drybusgain[c] != 0.0f) {
            sndmix.mix(16, out, sndmix.pmixbuf[c], v->drybusgain[c]);
        }
    }
    return 16;
}

void MIX_audio(int16_t **outputs, int frames) {
    if (!sndmix.smv && sndmix.mc.inputchannels > 0)
        return;
    int16_t *out[MIX_MAXOUTPUTS] = {};
    for (int c = 0; c < Outputs(); ++c)
        out[c] = outputs[c];
    while (frames > 0) {
        const int n = frames < MIX_SLICE ? frames : MIX_SLICE;
        MIX_audioslice(out, n);
        for (int c = 0; c < Outputs(); ++c)
            if (out[c])
                out[c] =
                    reinterpret_cast<int16_t *>(reinterpret_cast<uint8_t *>(out[c]) + sndmix.outputframeincr);
        frames -= n;
    }
}

void MIX_audioslice(int16_t **outputs, int n) {
    const int buses = Snd::gMaxFxBuses;
    for (int b = 0; b < buses; ++b) {
        float *wet = MIX_wetbuffer(b);
        if (sndmix.wetbusactive && sndmix.wetbusactive[b] && wet && sndmix.stoppedvoiceaccwet[b] != 0.0f)
            MIXI_interpolateto0(&sndmix.stoppedvoiceaccwet[b], wet);
    }
    for (int c = 0; c < Outputs(); ++c) {
        std::memset(sndmix.pmixbuf[c], 0, static_cast<size_t>(n) * sizeof(float));
        // Tails of stopped voices go in after the clear, which would wipe them otherwise.
        if (sndmix.stoppedvoiceaccdry[c] != 0.0f)
            MIXI_interpolateto0(&sndmix.stoppedvoiceaccdry[c], sndmix.pmixbuf[c]);
    }
    for (int voice = 0; sndmix.smv && voice < sndmix.mc.inputchannels; ++voice) {
        SNDMIXVOICE *v = &sndmix.smv[voice];
        if (v->status != 2 || !v->filterhead)
            continue;
        int r = 0;
        if (v->gainchanged) {
            r = SNDMIXI_volramp(voice);
            v->gainchanged = 0;
        }
        float *out = sndmix.ptempbuf[1];
        // In a slice of 512 with a ramp, 496 frames are asked for here and added from position 16
        // on.
        const int m =
            v->filterhead->filterfn(v->filterhead, n - r, sndmix.ptempbuf[0], out, v->filterhead->requester);
        // Negative means that the voice has ended; the call frees its chain, so nothing of it may
        // be used after. 0 means nothing for now, and the voice stays.
        if (m < 0) {
            MIXI_stop(voice);
            continue;
        }
        if (m == 0)
            continue;
        v->lastmixed = out[m - 1];
        for (int c = 0; c < Outputs(); ++c)
            if (v->drybusgain[c] != 0.0f)
                sndmix.mix(m, out, sndmix.pmixbuf[c] + r, v->drybusgain[c]);
        for (int b = 0; b < buses; ++b) {
            float *wet = MIX_wetbuffer(b);
            if (sndmix.wetbusactive && sndmix.wetbusactive[b] && wet && v->wetbusgain[b] != 0.0f) {
                sndmix.mix(m, out, wet + r, v->wetbusgain[b]);
                MIX_fxsent();
            }
        }
    }
    // Effects run after the voices, since they need the complete bus sends, and before the output,
    // which takes what they add.
    if (sndmix.fxadd)
        sndmix.fxadd(n);
    if (sndmix.fxaddiop)
        sndmix.fxaddiop(n);
    for (int c = 0; c < Outputs(); ++c) {
        SFILTERNODE *head = sndmix.outputfilterhead[c];
        if (!outputs[c] || !head)
            continue;
        float *from = sndmix.pmixbuf[c];
        if (SFILTERNODE *lp = sndmix.plps[c]) {
            lp->filterfn(lp, n, from, sndmix.ptempbuf[0], lp->requester);
            from = sndmix.ptempbuf[0];
        }
        // The 16-bit converter added in MIX_create writes here; the float pointer only fits the
        // node's signature.
        head->filterfn(head, n, from, reinterpret_cast<float *>(outputs[c]), head->requester);
    }
}
