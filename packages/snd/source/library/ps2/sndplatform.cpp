// The console layer's options (capabilities, defaults, clamping and the
// output-mode set-up), its voice ranges, and the sound-RAM manager.

#include "snd/source/library/mix/mix.hpp"
#include "snd/source/library/ps2/snddrv.hpp"

#include "Host/spu/Spu.hpp"
#include "Host/spu/SpuReverbAreas.hpp"

#include <cstring>

// Fills in and clamps the sound system's options, divides the voice numbers among the three
// devices and hands out sound RAM. SNDPLATFORM_outputcaps loads limits and defaults,
// SNDPLATFORM_ModeSetUp can then adapt them to an output mode, and SNDPLATFORM_outputset clamps
// the result, so the limits must be in place before it runs. The RAM routines share snddrv.mm,
// which counts in units of 64 bytes and keeps its block records sorted by address, while callers
// deal in bytes. New blocks are placed below the reverb area, whose start moves with the effect
// type.
int SNDPLATFORM_outputcaps(SNDSYSOPTS *opts) {
    SNDSYSCAP &c = opts->cap;
    c.outputratemin = SNDCAP_OUTPUTRATEMIN;
    c.outputratemax = SNDCAP_OUTPUTRATEMAX;
    c.outputchannelsmin = SNDCAP_OUTPUTCHANNELSMIN;
    c.outputchannelsmax = SNDCAP_OUTPUTCHANNELSMAX;
    c.voicesmaincpumax = SNDCAP_VOICESMAINCPUMAX;
    c.voicesiopcpumax = SNDCAP_VOICESIOPCPUMAX;
    c.voicesspumax = SNDCAP_VOICESSPUMAX;
    c.voicesds2dhwmax = SNDCAP_VOICESDS2DHWMAX;
    c.voicesdspmax = SNDCAP_VOICESDSPMAX;
    c.eax = SNDCAP_EAX;
    c.numrendermodes = SNDCAP_NUMRENDERMODES;
    for (int i = 0; i < 6; ++i)
        c.rendermode[i] = SNDCAP_RENDERMODE[i];
    // The settings other than the five the system sets itself.
    SNDSYSSET &s = opts->set;
    s.packetbufsize = SNDDEF_PACKETBUFSIZE;
    s.randomseed = SNDDEF_RANDOMSEED;
    s.outputrate = SNDDEF_OUTPUTRATE;
    s.outputrateiopcpu = SNDDEF_OUTPUTRATEIOPCPU;
    s.voicesmaincpu = SNDDEF_VOICESMAINCPU;
    s.voicesiopcpu = SNDDEF_VOICESIOPCPU;
    s.voicesspu = SNDDEF_VOICESSPU;
    s.voicesds2dhw = SNDDEF_VOICESDS2DHW;
    s.voicesdsp = SNDDEF_VOICESDSP;
    s.usesse = SNDDEF_USESSE;
    s.useeax = SNDDEF_USEEAX;
    s.loadiopmodules = SNDDEF_LOADIOPMODULES;
    s.resamplequality = SNDDEF_RESAMPLEQUALITY;
    s.iopcpuresamplequality = SNDDEF_IOPCPURESAMPLEQUALITY;
    s.routemaincpufxtoiopcpu = SNDDEF_ROUTEMAINCPUFXTOIOPCPU;
    s.routespufxtoiopcpu = SNDDEF_ROUTESPUFXTOIOPCPU;
    s.emulationsubtype = SNDDEF_EMULATIONSUBTYPE;
    s.initaram = SNDDEF_INITARAM;
    s.maxstreams = SNDDEF_MAXSTREAMS;
    s.outputchannels = SNDDEF_OUTPUTCHANNELS;
    s.outputlfe = SNDDEF_OUTPUTLFE;
    s.outputspdifmode = SNDDEF_OUTPUTSPDIFMODE;
    s.dtsquality = SNDDEF_DTSQUALITY;
    s.numrendermodes = SNDDEF_NUMRENDERMODES;
    s.useASIOdriver = SNDDEF_USEASIODRIVER;
    // Cleared first so that entries past the default count read as zero.
    std::memset(s.rendermode, 0, sizeof(s.rendermode));
    for (int i = 0; i < SNDDEF_NUMRENDERMODES; ++i)
        s.rendermode[i] = SNDDEF_RENDERMODE[i];
    s.arampooladdr = SNDDEF_ARAMPOOLADDR;
    s.arampoolsize = SNDDEF_ARAMPOOLSIZE;
    s.hwheap = nullptr;
    s.hwheapsize = SNDDEF_HWHEAPSIZE;
    s.fastramaddr = nullptr;
    s.fastramsize = SNDDEF_FASTRAMSIZE;
    s.iopmodulepath = SNDDEF_IOPMODULEPATH;
    s.ASIOconfig = nullptr;
    s.snd2asio = nullptr;
    std::memset(s.virtualspkrcfg3d, 0, sizeof(s.virtualspkrcfg3d));
    return 0;
}

void SNDPLATFORM_ModeSetUp(SNDSYSOPTS *opts, Snd::OutputMode mode) {
    SNDSYSSET &s = opts->set;
    const bool surround = mode == Snd::OUTPUTMODE_PROLOGIC2;
    int n = 0;
    // The list holds at most six entries, as many as the clearing loop below allows for: Pro Logic
    // II with I/O processor voices fills all six, and stereo without them uses two. Another mode
    // would need a larger table.
    if (surround)
        s.rendermode[n++] = 0x44;
    s.rendermode[n++] = 0x24;
    if (s.voicesiopcpu != 0) {
        if (surround)
            s.rendermode[n++] = 0x140;
        s.rendermode[n++] = 0x120;
    }
    if (surround)
        s.rendermode[n++] = 0x48;
    s.rendermode[n++] = 0x28;
    for (int i = n; i < 6; ++i)
        s.rendermode[i] = 0;
    s.numrendermodes = static_cast<uint8_t>(n);
    // SNDPLATFORM_outputset tests this value by bits: 1 limits the output to two channels, and 2,
    // set below for the DTS modes, raises it to at least four.
    s.outputspdifmode = 1;
    s.outputlfe = 0;
    switch (mode) {
    case Snd::OUTPUTMODE_MONO:
        s.outputchannels = 1;
        break;
    case Snd::OUTPUTMODE_STEREO:
    case Snd::OUTPUTMODE_PROLOGIC2:
        s.outputchannels = 2;
        break;
    case Snd::OUTPUTMODE_DTS4POINT0:
        s.outputchannels = 4;
        s.outputspdifmode = 2;
        break;
    case Snd::OUTPUTMODE_DTS5POINT1:
        // The five here also decides the LFE setting, which SNDPLATFORM_outputset derives from the
        // channel count, replacing the 0 set above.
        s.outputchannels = 5;
        s.outputspdifmode = 2;
        break;
    default:
        break;
    }
    // The two rates must match, except for the pair 36000 and 24000, which is kept. With 48000 and
    // 24000 the I/O processor's rate becomes 48000.
    if (s.outputrateiopcpu != s.outputrate && !(s.outputrate == 36000 && s.outputrateiopcpu == 24000))
        s.outputrateiopcpu = s.outputrate;
}

void SNDPLATFORM_outputset(SNDSYSOPTS *opts) {
    // All clamping is done on this copy, so opts->set receives the new settings only at the end.
    SNDSYSSET set = opts->set;
    if (sndgs.installed) {
        // While running only the resample qualities change.
        opts->set = sndgs.prevset;
        // Asking for another digital output mode while running ends the call here, with opts->set
        // showing the running settings and the resample qualities not applied.
        if (set.outputspdifmode != opts->set.outputspdifmode)
            return;
    }
    // Rounds up to the next of three rates, with 48000 as the top: 32000 becomes 36000 and 44100
    // becomes 48000.
    auto rate = [](uint16_t r) -> uint16_t { return r <= 24000 ? 24000 : r <= 36000 ? 36000 : 48000; };
    set.outputrate = rate(set.outputrate);
    set.outputrateiopcpu = rate(set.outputrateiopcpu);
    if (set.outputspdifmode & 2) {
        set.voicesspu = 24;
        if (set.outputchannels < 4)
            set.outputchannels = 4;
    }
    // Comes after the test of bit 2, so when both bits are set this one decides the channel count:
    // four is brought back to two.
    if (set.outputspdifmode & 1) {
        set.outputlfe = 0;
        if (set.outputchannels >= 3)
            set.outputchannels = 2;
    }
    if (set.dtsquality > 100)
        set.dtsquality = 100;
    const SNDSYSCAP &cap = opts->cap;
    if (set.outputchannels < cap.outputchannelsmin)
        set.outputchannels = cap.outputchannelsmin;
    if (set.outputchannels > cap.outputchannelsmax)
        set.outputchannels = cap.outputchannelsmax;
    // Derived from the final channel count, so it has to follow the channel clamps; the caller's
    // own value is dropped.
    set.outputlfe = set.outputchannels == 5 ? 1 : 0;
    if (set.voicesmaincpu > cap.voicesmaincpumax)
        set.voicesmaincpu = cap.voicesmaincpumax;
    if (set.voicesiopcpu > cap.voicesiopcpumax)
        set.voicesiopcpu = cap.voicesiopcpumax;
    if (set.voicesspu > cap.voicesspumax)
        set.voicesspu = cap.voicesspumax;
    if (set.maxstreams > 32)
        set.maxstreams = 32;
    if (set.numrendermodes > 6)
        set.numrendermodes = 6;
    MIX_setresamplequality(set.resamplequality);
    // Moves the address up to a multiple of 16: 0x1004 becomes 0x1010. The shift is at most 15
    // bytes, so taking 16 off the size keeps the end within the original region.
    if (set.fastramaddr && (reinterpret_cast<uintptr_t>(set.fastramaddr) & 15)) {
        set.fastramaddr =
            reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(set.fastramaddr) + 15) & ~uintptr_t(15));
        set.fastramsize -= 16;
    }
    if (sndgs.installed) {
        opts->set.resamplequality = set.resamplequality;
        opts->set.iopcpuresamplequality = set.iopcpuresamplequality;
        // The command block may not exist yet; when it does, the new quality is put there for the
        // I/O processor.
        if (snddrv.peetoiop)
            snddrv.peetoiop->iopcpuresamplequality = set.iopcpuresamplequality;
        return;
    }
    // Set only before installation, since the voice ranges and the checks on voice numbers depend
    // on it.
    sndgs.voicestotal = static_cast<int16_t>(set.voicesmaincpu + set.voicesiopcpu + set.voicesspu);
    opts->set = set;
}

// Each range runs from first up to, but not including, last, in the order that IopVoice and
// MixerVoice assume: with 24, 8 and 32 voices they are 0 to 24, 24 to 32 and 32 to 64. The first
// matching bit decides, and a mode with none of them leaves both outputs untouched.
void SNDPLATFORM_getvoicerange(int mode, int *first, int *last) {
    const SNDSYSSET &s = sndgs.sso.set;
    if (mode & SNDRENDER_SPU) {
        *first = 0;
        *last = s.voicesspu;
    } else if (mode & SNDRENDER_IOPCPU) {
        *first = s.voicesspu;
        *last = s.voicesspu + s.voicesiopcpu;
    } else if (mode & SNDRENDER_MAINCPU) {
        *first = s.voicesspu + s.voicesiopcpu;
        *last = sndgs.voicestotal;
    }
}

int SNDPLATFORM_outputlatency() {
    return 0;
}

// Sound RAM.

int SNDDRV_memconstrain(int *unit, int *size) {
    // Trims a gap to the memory limits and to the start of the reverb area: with startaddr 120, a
    // gap at 100 of size 50 becomes one at 120 of size 30. A gap wholly outside ends up with a
    // size of zero or less, which callers must read as no room.
    const SNDDRVMEMSTATE &m = snddrv.mm;
    if (*unit < m.startaddr) {
        *size -= m.startaddr - *unit;
        *unit = m.startaddr;
    }
    if (*unit + *size > m.endaddr)
        *size = m.endaddr - *unit;
    if (*unit + *size > m.reverbaddr)
        *size = m.reverbaddr - *unit;
    return m.reverbaddr - *unit;
}

void SNDDRV_setspufxmem(int type) {
    if (type < 0 || type >= Host::Spu::kReverbTypes)
        type = 0;
    // The reverb work area lies at the very top of sound RAM, so a type that needs more lowers
    // this address and shrinks the space SNDDRV_memconstrain allows. Blocks already handed out are
    // not moved.
    snddrv.mm.reverbaddr =
        static_cast<uint16_t>((Host::Spu::kRamBytes - Host::Spu::kReverbWorkBytes[type]) / 64);
}

uint32_t SNDPLATFORM_memalloc(int location, int bytes) {
    if (bytes < 0)
        return 0;
    if (location == SNDMEMLOC_IOP) {
        // Keeps the 64 bytes added below from overflowing an int.
        if (bytes > 0x7FFFFFFF - 64)
            return 0;
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sceSifAllocIopHeap(bytes + 64)));
    }
    SNDDRVMEMSTATE &m = snddrv.mm;
    // The record table must have room for maxbanks entries; this test keeps the insertion below
    // inside it. As with the other failures here, the answer is 0.
    if (!m.pr || m.nummallocs >= sndgs.sso.set.maxbanks)
        return 0;
    // Rounds up to whole units, so 100 bytes take two. The 64-bit sum cannot overflow even for the
    // largest int.
    const int64_t units = (int64_t(bytes) + 63) / 64;
    if (units > SNDDRV_RAMUNITS)
        return 0;
    int at = -1;
    int start = 0;
    // Takes the first gap that fits. Gap k lies before record k, and the last one lies after all
    // records, so k is also the index where the new record belongs. With blocks at 100 and 200 of
    // 10 units each, gap 1 runs from 110 to 200.
    for (int k = 0; k <= m.nummallocs && at < 0; ++k) {
        int gap = k == 0 ? m.startaddr : m.pr[k - 1].addr + m.pr[k - 1].size;
        int size = (k < m.nummallocs ? m.pr[k].addr : m.endaddr) - gap;
        SNDDRV_memconstrain(&gap, &size);
        if (size >= units) {
            at = k;
            start = gap;
        }
    }
    if (at < 0)
        return 0;
    // Shifts from the end down, so that no record is overwritten before it has been copied;
    // inserting at the gap's index keeps the list sorted.
    for (int k = m.nummallocs; k > at; --k)
        m.pr[k] = m.pr[k - 1];
    m.pr[at] = SNDDRVMEMREC{static_cast<uint16_t>(start), static_cast<uint16_t>(units)};
    m.nummallocs += 1;
    return static_cast<uint32_t>(start) * 64;
}

int SNDPLATFORM_memfree(int location, uint32_t address) {
    if (location == SNDMEMLOC_IOP) {
        sceSifFreeIopHeap(reinterpret_cast<void *>(uintptr_t(address)));
        return 0;
    }
    SNDDRVMEMSTATE &m = snddrv.mm;
    for (int k = 0; m.pr && k < m.nummallocs; ++k) {
        // Only the exact start of a block matches; an address inside one ends in -8.
        if (m.pr[k].addr * 64u != address)
            continue;
        // Closing the hole by moving later records down keeps the order that the gap search
        // depends on.
        for (int j = k + 1; j < m.nummallocs; ++j)
            m.pr[j - 1] = m.pr[j];
        m.nummallocs -= 1;
        return 0;
    }
    return -8;
}

int SNDPLATFORM_memlimits(int low, int high) {
    SNDDRVMEMSTATE &m = snddrv.mm;
    if (low == -1) {
        m.startaddr = SNDDRV_FIRSTUNIT;
    } else {
        // Rounded up so that the range never begins below the byte asked for: 5000 gives unit 79,
        // which is byte 5056.
        const int64_t unit = (int64_t(low) + 63) / 64;
        if (low < 0 || unit < SNDDRV_FIRSTUNIT || unit > SNDDRV_RAMUNITS)
            return -8;
        m.startaddr = static_cast<uint16_t>(unit);
    }
    if (high == -1) {
        m.endaddr = SNDDRV_RAMUNITS;
    } else {
        const int64_t unit = (int64_t(high) + 63) / 64;
        if (high < 0 || unit > SNDDRV_RAMUNITS)
            return -8;
        m.endaddr = static_cast<uint16_t>(unit);
    }
    return 0;
}

int SNDPLATFORM_memlargestunused(int *address) {
    const SNDDRVMEMSTATE &m = snddrv.mm;
    int best = 0;
    int bestAt = 0;
    auto consider = [&](int start, int size) {
        // Applies the same trimming as SNDPLATFORM_memalloc, so space it could not use is not
        // counted. Of equal gaps the lowest is kept, and with no room both results are 0.
        SNDDRV_memconstrain(&start, &size);
        if (size > best) {
            best = size;
            bestAt = start;
        }
    };
    if (m.nummallocs == 0 || !m.pr) {
        consider(m.startaddr, m.endaddr - m.startaddr);
    } else {
        for (int k = 0; k < m.nummallocs; ++k) {
            // Starting from the first unit, and below ending at the reverb area, does not widen
            // the result, because the trimming cuts both back to the set limits.
            const int start = k == 0 ? SNDDRV_FIRSTUNIT : m.pr[k - 1].addr + m.pr[k - 1].size;
            consider(start, m.pr[k].addr - start);
        }
        const int end = m.pr[m.nummallocs - 1].addr + m.pr[m.nummallocs - 1].size;
        consider(end, m.reverbaddr - end);
    }
    if (address)
        *address = bestAt * 64;
    return best * 64;
}

int SNDPLATFORM_memdisplay(char **buffer, int *size) {
    const bool toBuffer = buffer && *buffer;
    // Space is checked only when writing to a buffer, and *size must then be the room still left
    // in it.
    auto room = [&](int need) { return !toBuffer || *size >= need; };
    // One check covers all the heading lines; each later row makes its own.
    if (!room(140))
        return -6;
    if (!sndgs.installed)
        return -14;
    const SNDDRVMEMSTATE &m = snddrv.mm;
    // r holds the first error: once it is nonzero, the remaining steps are skipped and it is
    // returned.
    int r = SNDMEMI_printf(buffer, size, "*** SPU RAM heap map ***\n\n");
    if (r == 0)
        r = SNDMEMI_printf(buffer, size, "SNDmemlimits(%i, %i).\n", m.startaddr * 64, m.endaddr * 64);
    if (r == 0)
        r = SNDMEMI_printf(buffer, size, "\n");
    if (r == 0)
        r = SNDMEMI_printf(buffer, size, "Block     Addr      Size   Type\n");
    if (r == 0)
        r = SNDMEMI_printf(buffer, size, "---------------------------------------------\n");
    const int first = SNDDRV_FIRSTUNIT * 64;
    const int blocks = m.pr ? m.nummallocs : 0;
    if (r == 0 && blocks > 0 && m.pr[0].addr != SNDDRV_FIRSTUNIT) {
        r = room(40) ? SNDMEMI_printf(buffer, size, "\n FREE  %6d   %6d    [FREE SPACE]", first,
                                      m.pr[0].addr * 64 - first)
                     : -6;
    }
    int end = first;
    for (int k = 0; r == 0 && k < blocks; ++k) {
        const int at = m.pr[k].addr * 64;
        const int bytes = m.pr[k].size * 64;
        end = at + bytes;
        r = room(40) ? SNDMEMI_printf(buffer, size, "%5d  %7d   %7d", k, at, bytes) : -6;
        if (r == 0)
            r = SNDMEMI_printf(buffer, size, "   [PATCH DATA]");
        // A free row appears only where the next block does not start right at this one's end.
        if (r == 0 && k + 1 < blocks && m.pr[k + 1].addr * 64 != end)
            r = room(41) ? SNDMEMI_printf(buffer, size, "\n FREE  %7d   %7d   [FREE SPACE]", end,
                                          m.pr[k + 1].addr * 64 - end)
                         : -6;
        if (r == 0)
            r = room(2) ? SNDMEMI_printf(buffer, size, "\n") : -6;
    }
    // With no blocks, end is still the first usable byte, so an empty heap shows one free run up
    // to the reverb area.
    if (r == 0 && end != m.reverbaddr * 64)
        r = room(41) ? SNDMEMI_printf(buffer, size, " FREE  %7d   %7d   [FREE SPACE]", end,
                                      m.reverbaddr * 64 - end)
                     : -6;
    if (r == 0)
        r = room(45) ? SNDMEMI_printf(buffer, size, "\n   FX  %7d   %7d   [REVERB BUFFER]\n",
                                      m.reverbaddr * 64, (SNDDRV_RAMUNITS - m.reverbaddr) * 64)
                     : -6;
    if (r == 0)
        r = room(2) ? SNDMEMI_printf(buffer, size, "\n") : -6;
    return r;
}
