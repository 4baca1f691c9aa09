// The voice table: allocation by priority and stealing, public handles,
// the voice controls, final volume and pitch, and the per-voice tick of the
// 100 Hz server.

#include "snd/source/library/cmn/sndi.hpp"

#include <cstring>

namespace {

// Hands out voices from sndgs.chan and steers them while they sound. SNDVOICEI_alloc picks the
// voices of one set, makes the lowest the master and builds a handle whose low byte is that
// voice's index. The controls turn a handle back into a voice with SNDVOICEI_get, walk the sets of
// its patch group, and change table fields or call the platform. SNDVOICEI_tick moves LFOs, fades
// and envelopes on by one step. A voice's status is 0 when free, 1 in use, and 2 when it has ended
// but keeps its handle for the group.
int16_t sndvoicereserved[6];
// Generation part of the handles, a multiple of 256 so that the low byte is free for the master's
// index. A generation of 768 with master 5 gives handle 773, and 773 & 0xFF is 5 again. This holds
// for indices up to 255.
int lasthandle = 0;

CHANPUB &Chan(int v) {
    return sndgs.chan[v];
}

bool ValidVoice(int v) {
    return sndgs.chan && v >= 0 && v < sndgs.voicestotal;
}

bool Reserved(int v, int count) {
    for (int i = 0; i < count; ++i)
        if (sndvoicereserved[i] == v)
            return true;
    return false;
}

int TableEntry(const SCALINGTABLE *t, int index) {
    if (index < 0)
        index = 0;
    if (index > 127)
        index = 127;
    return t->v[index];
}

// Calls fn(master) for every voice set of the handle's patch group.
template <class F> int ForEachSet(int handle, F fn) {
    int master = SNDVOICEI_get(handle);
    if (master < 0)
        return master;
    int iter = -1;
    while (iSNDpatchkey(master, &iter))
        fn(iter);
    return master;
}

// ... and for every voice of each of those sets.
template <class F> int ForEachVoice(int handle, F fn) {
    return ForEachSet(handle, [&](int set) {
        const CHANPUB &m = Chan(set);
        for (int c = 0; c < m.numchan && c < 6; ++c)
            if (ValidVoice(m.voices[c]))
                fn(m.voices[c]);
    });
}

} // namespace

int SNDVOICEI_isreserved(int voice, int count) {
    return Reserved(voice, count) ? 1 : 0;
}

// Finds all count voices before it touches any of them, so a request that fails with -9 leaves
// every playing sound alone. first is inclusive, last exclusive.
int SNDVOICEI_alloc(int count, int priority, int *handle, int first, int last) {
    if (!sndgs.chan || count < 1 || count > 6)
        return -9;
    if (first < 0)
        first = 0;
    if (last > sndgs.voicestotal)
        last = sndgs.voicestotal;
    for (int i = 0; i < count; ++i)
        sndvoicereserved[i] = -1;
    lasthandle += 256;
    if (lasthandle < 0)
        lasthandle = 0;
    int got = 0;
    // Free voices first, the longest unused first.
    while (got < count) {
        int best = -1;
        for (int v = first; v < last; ++v) {
            const CHANPUB &c = Chan(v);
            if (c.status != 0 || Reserved(v, got))
                continue;
            if (best < 0 || c.timestamp < Chan(best).timestamp)
                best = v;
        }
        if (best < 0)
            break;
        sndvoicereserved[got++] = static_cast<int16_t>(best);
    }
    // Then the lowest priority at or below the threshold, the oldest first.
    const int threshold = sndgs.sso.set.stealequalpriorityvoices ? priority : priority - 1;
    while (got < count) {
        int best = -1;
        for (int v = first; v < last; ++v) {
            const CHANPUB &c = Chan(v);
            // Every free voice in range is already reserved when this pass runs, so it weighs only
            // voices in use. Priority 101 and up is never stolen. For a request at 50, voices up
            // to 49 qualify, or up to 50 when equal priorities may be stolen.
            if (Reserved(v, got) || c.priority > 100 || c.priority > threshold)
                continue;
            if (best < 0 || c.priority < Chan(best).priority ||
                (c.priority == Chan(best).priority && c.timestamp < Chan(best).timestamp))
                best = v;
        }
        if (best < 0)
            break;
        sndvoicereserved[got++] = static_cast<int16_t>(best);
    }
    if (got < count)
        return -9;
    // Sorted ascending, so picks of 7, 2 and 5 become 2, 5, 7 with voice 2 as master and the
    // channels in index order.
    for (int i = 1; i < count; ++i)
        for (int k = i; k > 0 && sndvoicereserved[k] < sndvoicereserved[k - 1]; --k) {
            int16_t t = sndvoicereserved[k];
            sndvoicereserved[k] = sndvoicereserved[k - 1];
            sndvoicereserved[k - 1] = t;
        }
    const int master = sndvoicereserved[0];
    *handle = lasthandle + master;
    for (int i = 0; i < count; ++i) {
        const int v = sndvoicereserved[i];
        CHANPUB &c = Chan(v);
        // A secondary voice has handle -1, so the sound to stop is found through its masterchan.
        // This must happen before the fields are rewritten below, while they still describe the
        // old owner.
        if (c.status != 0) {
            const int owner = c.handle >= 0              ? c.handle
                              : ValidVoice(c.masterchan) ? Chan(c.masterchan).handle
                                                         : -1;
            SNDstop(owner);
        }
        c.status = 1;
        c.timestamp = sndgs.audiotick;
        c.priority = static_cast<uint8_t>(priority);
    }
    CHANPUB &m = Chan(master);
    m.handle = *handle;
    for (int i = 0; i < 6; ++i)
        m.voices[i] = i < count ? sndvoicereserved[i] : -1;
    m.masterchan = -1;
    for (int i = 1; i < count; ++i) {
        CHANPUB &s = Chan(sndvoicereserved[i]);
        // With -1 a secondary voice matches no public handle and is not counted as a set of its
        // own in SNDVOICEI_free.
        s.handle = -1;
        s.masterchan = static_cast<int16_t>(master);
    }
    return master;
}

// Ends one voice set while keeping its patch group's handle usable. If the master of three sets
// ends first, it only goes to status 2; the second set to end then frees itself alone, and the
// third finds a count of 2, itself and the waiting master, and frees both.
void SNDVOICEI_free(int voice) {
    if (!ValidVoice(voice))
        return;
    auto release = [](int v) {
        CHANPUB &c = Chan(v);
        c.status = 0;
        c.patchkey = 0;
        c.ismaster = 0;
        c.timestamp = sndgs.audiotick;
    };
    CHANPUB &c = Chan(voice);
    // Key 0 means no group; without this exit all ungrouped voices would match each other below.
    if (c.patchkey == 0) {
        release(voice);
        return;
    }
    int count = 0;
    int master = -1;
    for (int v = 0; v < sndgs.voicestotal; ++v) {
        const CHANPUB &o = Chan(v);
        if (o.patchkey != c.patchkey)
            continue;
        if (o.handle >= 0 && o.status != 0)
            ++count;
        if (o.ismaster)
            master = v;
    }
    if (count == 1) {
        release(voice);
    } else if (master >= 0 && Chan(master).status == 2 && voice != master) {
        release(voice);
        if (count == 2)
            release(master);
    } else if (voice == master && c.status == 1) {
        // The group's handle stays valid until its last set ends.
        c.status = 2;
    } else {
        release(voice);
    }
}

// The whole handle is compared, not just its low byte: once voice 5 has been given out again under
// 1285, the old 773 gets -8. A master in status 2 still passes.
int SNDVOICEI_get(int handle) {
    if (handle < 0 || !sndgs.chan)
        return -8;
    const int v = handle & 0xFF;
    if (v >= sndgs.voicestotal)
        return -8;
    const CHANPUB &c = Chan(v);
    if (c.status == 0 || c.handle != handle)
        return -8;
    return v;
}

void SNDI_checkplayopts(SNDPLAYOPTS *opts) {
    if (opts->timemult < 2048)
        opts->timemult = 2048;
    if (opts->timemult > 8192)
        opts->timemult = 8192;
}

// Turns cents into a pitch ratio in 4096ths. Whole octaves go into factor, the rest becomes an
// index in 256ths of an octave. 1900 cents leave 700 with factor 8192 and index 149; -1900 leave
// -700 with factor 2048 and index -150.
int iSNDdetunetolinear(int cents) {
    // 32-bit words that wrap, as the sound processor's arithmetic does: a
    // detune of many octaves from a bank's tags is then defined, not an overflow.
    uint32_t factor = 4096;
    while (cents >= 1200) {
        cents -= 1200;
        factor *= 2;
    }
    while (cents < -1199) {
        cents += 1200;
        factor >>= 1;
    }
    int i = (cents * 13981) >> 16;
    if (i < -255)
        i = -255;
    if (i >= 0)
        return static_cast<int32_t>(static_cast<uint32_t>(sndcents[i] + 256) * factor) >> 8;
    // A negative rest reads the table one octave up and shifts by 9 instead of 8 to halve it
    // again, so index -150 uses entry 106.
    return static_cast<int32_t>(static_cast<uint32_t>(sndcents[i + 256] + 256) * factor) >> 9;
}

// builtinvol and the envelope's upper 16 bits are on a scale of 127, and 16129 is 127 * 127, so
// both at 127 with programmedVol 1.0 give 1.0. The master volume comes last, outside the voice's
// curve table.
void iSNDcalcvol(int voice) {
    CHANPUB &c = Chan(voice);
    float v = static_cast<float>(c.builtinvol) * c.programmedVol * static_cast<float>(c.envvol >> 16) *
              (1.0f / 16129.0f);
    if (c.pvollfo)
        v *= static_cast<float>(TableEntry(c.pvollfo, c.curvollfoentry)) / 127.0f;
    if (c.pvoltable)
        v = static_cast<float>(TableEntry(c.pvoltable, static_cast<int>(v * 127.0f))) / 127.0f;
    c.finalvol = v * Snd::gMasterVol;
}

void iSNDcalcpitch(int voice) {
    CHANPUB &c = Chan(voice);
    // detunepitch is a cache and 0 marks it stale. Code that alters detune, bend or the pitch LFO
    // must zero it first, or the old value is used again.
    if (c.detunepitch == 0) {
        int cents = c.initialdetune;
        if (c.bendrange != 0) {
            int b = c.pitchbend;
            if (c.pbendtable)
                b = TableEntry(c.pbendtable, b);
            // A bend of 64 is the centre: with a range of 200, bend 0 gives -200 cents and 127
            // gives 196.
            cents += ((b - 64) * c.bendrange) >> 6;
        }
        if (c.ppitchlfo)
            cents += ((TableEntry(c.ppitchlfo, c.curpitchlfoentry) - 64) * c.pitchlfodepth) >> 6;
        c.detunepitch = static_cast<uint16_t>(iSNDdetunetolinear(cents));
    }
    c.finalpitch = static_cast<uint16_t>((uint32_t(c.detunepitch) * c.progpitch) >> 12);
}

void SNDI_envelopesegment(CHANPUB *c, const ENVELOPE *segment) {
    if (segment->duration == 0) {
        // A segment without length reaches its target at once.
        c->envvol = segment->targetvol << 16;
        c->envpertick = 0;
        c->envduration = 1;
        return;
    }
    // A negative duration holds the segment practically without end. Otherwise going from 0 to 127
    // over 100 ticks gives a step of 83230 in 16.16.
    c->envduration = segment->duration < 0 ? 0x7FFFFFFF : segment->duration;
    c->envpertick = static_cast<int>((int64_t(segment->targetvol) * 65536 - c->envvol) / c->envduration);
}

void SNDVOICEI_tick() {
    for (int v = 0; sndgs.chan && v < sndgs.voicestotal; ++v) {
        CHANPUB &c = Chan(v);
        if (c.status != 1)
            continue;
        if (c.handle >= 0 && c.ppitchlfo) {
            if (++c.curpitchlfoentry >= c.pitchlfolength)
                c.curpitchlfoentry = 0;
            c.detunepitch = 0;
            iSNDcalcpitch(v);
            SNDPLATFORM_setpitch(v);
        }
        bool changed = false;
        if (c.pvollfo) {
            if (++c.curvollfoentry >= c.vollfolength)
                c.curvollfoentry = 0;
            changed = true;
        }
        if (c.fadePer100Hz != 0.0f) {
            changed = true;
            c.programmedVol += c.fadePer100Hz;
            const bool falling = c.fadePer100Hz < 0.0f;
            if ((falling && c.programmedVol <= c.fadeTargetVol) ||
                (!falling && c.fadeTargetVol <= c.programmedVol)) {
                c.programmedVol = c.fadeTargetVol;
                c.fadePer100Hz = 0.0f;
            }
            // A fade to exactly 0 leaves the voice running silently, while one with a negative
            // target stops the sound as soon as the level drops below 0.
            if (c.programmedVol < 0.0f) {
                SNDstop(c.handle);
                continue;
            }
        }
        c.envduration -= 1;
        if (c.envpertick != 0) {
            c.envvol += c.envpertick;
            changed = true;
        }
        if (c.envduration == 0) {
            c.curenvelope += 1;
            if (c.curenvelope >= c.numenvelopes || !c.paenvelope) {
                SNDstop(c.handle);
                continue;
            }
            SNDI_envelopesegment(&c, &c.paenvelope[c.curenvelope]);
        }
        if (changed) {
            iSNDcalcvol(v);
            Snd::Hal::SetVol(v);
        }
    }
}

// Returns the next render mode that both system and patch allow and moves *position past it, so
// repeated calls try further modes; 0 means none is left. A patch without device or pan bits
// accepts whatever the system lists for that part.
int SNDI_validrendermode(int *position, const SNDIPATCHHEADER *hdr) {
    const SNDSYSSET &s = sndgs.sso.set;
    while (*position >= 0 && *position < s.numrendermodes && *position < 6) {
        const int m = s.rendermode[(*position)++];
        int device = m & SNDRENDER_DEVICEMASK;
        if (hdr->rendermode & SNDRENDER_DEVICEMASK) {
            device &= hdr->rendermode;
            if (!device)
                continue;
        }
        int pan = m & SNDRENDER_PANMASK;
        if (hdr->rendermode & SNDRENDER_PANMASK) {
            pan &= hdr->rendermode;
            if (!pan)
                continue;
        }
        if (device | pan)
            return device | pan;
    }
    return 0;
}

// The public controls.

int SNDvol(int handle, int vol) {
    const float target = static_cast<float>(vol) / 127.0f;
    return ForEachVoice(handle, [&](int v) {
        CHANPUB &c = Chan(v);
        c.fadePer100Hz = 0.0f;
        if (c.programmedVol != target) {
            c.programmedVol = target;
            iSNDcalcvol(v);
            Snd::Hal::SetVol(v);
        }
    });
}

int SNDpitchmult(int handle, int factor) {
    int master = SNDVOICEI_get(handle);
    if (master < 0)
        return master;
    int iter = -1;
    int last = 0;
    while (iSNDpatchkey(master, &iter)) {
        CHANPUB &c = Chan(iter);
        if (c.progpitch == factor)
            return 0;
        c.progpitch = static_cast<uint16_t>(factor);
        // Only progpitch changed, so the cached detunepitch stays valid and just the final product
        // is redone.
        iSNDcalcpitch(iter);
        SNDPLATFORM_setpitch(iter);
        last = master;
    }
    return last;
}

int SNDfxlevel(int handle, int bus, int level) {
    if (bus < 0 || bus >= Snd::gMaxFxBuses)
        return -8;
    return ForEachVoice(handle, [&](int v) {
        Chan(v).pFxVolume[bus] = static_cast<float>(level) / 127.0f;
        SNDPLATFORM_setfxlevel(v, bus);
    });
}

int SNDCTRL_drylevel(int handle, int level) {
    return ForEachVoice(handle, [&](int v) {
        Chan(v).drylevel = static_cast<int8_t>(level);
        Snd::Hal::SetDry(v);
    });
}

int SNDCTRL_lowpass(int handle, int cutoff) {
    return ForEachSet(handle, [&](int set) { SNDPLATFORM_lowpass(set, cutoff); });
}

int SNDCTRL_filteradd(int handle, SNDFILTERDEF *def) {
    return ForEachSet(handle, [&](int set) { SNDPLATFORM_filteradd(set, def); });
}

int SNDCTRL_timemult(int handle, int factor) {
    if (factor < 2048)
        factor = 2048;
    if (factor > 8192)
        factor = 8192;
    ForEachSet(handle, [&](int set) {
        Chan(set).timemult = static_cast<uint16_t>(factor);
        SNDPLATFORM_timemult(set, factor);
    });
    return 0;
}

int SNDtimeremaining(int handle) {
    int result = -7;
    if (SNDVOICEI_get(handle) < 0)
        return -7;
    ForEachSet(handle, [&](int set) {
        const CHANPUB &c = Chan(set);
        if (c.sustainend > 0)
            return;
        const int position = SNDPLATFORM_getcurframe(set);
        if (position < 0 || c.samplerate == 0)
            return;
        // 24000 frames left at a rate of 24000 give 100; a finalpitch of 8192 halves that to 50
        // and a timemult of 8192 to 25.
        int64_t t = (int64_t(c.frames) - position) * 100 / c.samplerate;
        if (c.finalpitch < 17)
            t = 0x7FFFFFFF;
        else if (c.timemult != 0)
            t = ((t * 4096 / c.finalpitch) * 4096) / c.timemult;
        if (t > 0x7FFFFFFF)
            t = 0x7FFFFFFF;
        if (t > result)
            result = static_cast<int>(t);
    });
    return result;
}

int SNDCTRL_getprogvol(int handle) {
    const int v = SNDVOICEI_get(handle);
    if (v < 0)
        return v;
    return static_cast<int>(Chan(v).programmedVol * 127.0f);
}

// A group whose master has ended is not over while other sets sound, because the master then keeps
// its handle in status 2.
int SNDover(int handle) {
    return SNDVOICEI_get(handle) < 0 ? 1 : 0;
}
