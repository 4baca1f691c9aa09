// The console driver: start-up and shut-down of the I/O-processor side, the
// driver thread that paces the library, the I/O processor's commands, voice
// end detection and the library's own recursive mutex.

#include "snd/source/library/ps2/snddrv.hpp"

#include "snd/source/library/mix/mix.hpp"

#include "Host/gs/Gs.hpp"
#include "Host/iop/snddrv.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Nokra/bPtr32.hpp"

#include <atomic>
#include <cstring>

// Runs the library's sound output on the PS2 around a tick sent by the I/O processor.
// SNDPLATFORM_init lays out the tag buffer, starts the driver thread, binds the I/O processor's
// server and sends it the start record. From then on command 0 arrives in SNDDRV_iopinterrupt,
// which stores the destination address and signals serversema; SNDDRV_thread wakes, services the
// timers, frees ended voices, mixes into the tag buffer and sends it by DMA. The shared state
// lives in snddrv, and the thread works on it under the library mutex. SNDPLATFORM_restore undoes
// the start, and a warm one keeps the cold-start allocations for the next init.
SNDDRV snddrv;
// Must hold the largest layout of SNDDRV_resettagbuf. At 48000 Hz with six channels, the effects
// buffer and the encoded buffer, that is 11024 bytes of the 11264.
alignas(64) uint8_t sndtagbuf[SNDDRV_TAGBUFSIZE];
int SNDDRVthreadid = -1;
int (*sndpdtsquerymemsize)(int, int, int *, int *) = nullptr;
int (*sndpdtsinit)(int, int, void *) = nullptr;
int (*sndpdtsencode)(int16_t **, uint8_t *, void *) = nullptr;
int hwFxBusID = -1;

namespace {

constexpr int kThreadStack = 24576;
constexpr int kDriverPriority = 6;
constexpr int kMainPriority = 100;
constexpr int kBindTries = 100;

sceSifCmdData cmdBuf[16];
int cmdData;
VU0REGISTERS snddrvvu0regs;
// Set at the end of a successful start and never cleared, so a restart skips the RPC set-up,
// module loading and command handler, while a start that failed repeats them.
bool initedonce = false;
void *statusblock = nullptr; // the allocation behind pioptoeedma

// Copies bytes instead of casting the pointer, so neither alignment nor aliasing rules matter for
// the tag buffer and packets.
void Put32(uint8_t *p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

void Put16(uint8_t *p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

uint32_t Get32(const void *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int Channels() {
    return sndgs.sso.set.outputchannels + sndgs.sso.set.outputlfe;
}

// Frees every voice listed by a master channel, so the parts of a multichannel sound end together.
// Clearing a command slot's start address marks it idle, which makes SNDDRV_updatevoices pass it
// over on later ticks.
void FreeVoiceSet(int master) {
    // A copy, so that the loop keeps its voice list even if SNDVOICEI_free changes the channel's
    // record.
    const CHANPUB m = sndgs.chan[master];
    for (int c = 0; c < m.numchan && c < 6; ++c) {
        const int v = m.voices[c];
        if (v < 0 || v >= sndgs.voicestotal)
            continue;
        if (v < SNDDRV_HWVOICES && SNDDRVI_ishardware(sndgs.chan[v])) {
            snddrv.peetoiop->sv[v].startaddr = 0;
            // In the doubled mode voice 3 also sounds in slot 27, so both slots must be cleared or
            // the twin would stay marked as playing.
            if (SNDDRVI_doubled() && v + 24 < SNDDRV_HWVOICES)
                snddrv.peetoiop->sv[v + 24].startaddr = 0;
        } else if (SNDDRVI_isiop(sndgs.chan[v])) {
            // I/O-processor voices are numbered after the hardware ones: with 48 hardware voices,
            // voice 50 uses slot 2. A main-processor voice has no command slot and is just freed
            // below.
            const int i = v - sndgs.sso.set.voicesspu;
            if (i >= 0 && i < SNDDRV_IOPVOICES)
                snddrv.peetoiop->iv[i].startaddr = 0;
        }
        SNDVOICEI_free(v);
    }
}

// Loads a module from the library's folder, else from its fallback path.
bool LoadModule(const char *name, const char *fallback) {
    // Starts as an empty string because SNDDRV_strcat appends at the terminator. With no module
    // path set, the bare module name is tried first.
    char path[256] = "";
    SNDDRV_strcat(path, sndgs.sso.set.iopmodulepath ? sndgs.sso.set.iopmodulepath : "");
    SNDDRV_strcat(path, name);
    if (sceSifLoadModule(path, 0, nullptr) >= 0)
        return true;
    if (sceSifLoadModule(fallback, 0, nullptr) >= 0)
        return true;
    SNDI_message("the I/O-processor module \"%s\" cannot be loaded", name);
    return false;
}

} // namespace

// All three entry points are needed; a partly linked encoder counts as none.
bool SNDDRV_hasencoder() {
    return sndpdtsquerymemsize && sndpdtsinit && sndpdtsencode;
}

void SNDDRV_strcat(char *to, const char *from) {
    // Cuts the text silently when it does not fit. With 250 characters present at most 5 more are
    // added, and the terminator lands in byte 255.
    const size_t at = std::strlen(to);
    // Every caller's buffer holds 256 bytes.
    std::strncat(to + at, from, at < 255 ? 255 - at : 0);
}

// Lays the tagged elements out one after another and points the driver record into them. The
// layout depends on the rate, channel count and output mode, so it must be rebuilt when these
// change. Stereo at 48000 Hz with no optional element takes 704 + 16 + 2048 bytes, then 16 each
// for footer and end: 2800 in all.
void SNDDRV_resettagbuf() {
    uint8_t *b = sndtagbuf;
    std::memset(b, 0, sizeof(sndtagbuf));
    snddrv.ptagbuf = b;
    const SNDSYSSET &s = sndgs.sso.set;
    // Frames per tick: 512 at 48000 Hz, 384 at 36000 and 256 at 24000, the same counts that
    // SNDPLATFORM_init puts in framestomix.
    const int frames = s.outputrate * 512 / 48000;
    const int channels = Channels();
    Put32(b, SNDIOPTAG_HEADER);
    snddrv.psith = reinterpret_cast<SNDIOPTAGHEADER *>(b + 4);
    Put32(b + 16, SNDIOPTAG_VOICECMD);
    Put32(b + 20, 680);
    snddrv.peetoiop = reinterpret_cast<SNDDRVEETOIOP *>(b + 24);
    // The voice commands' 680 bytes start at 24 and so end at 704; the 672-byte command block fits
    // inside them.
    int at = 704;
    if (s.routemaincpufxtoiopcpu) {
        Put32(b + at, SNDIOPTAG_FXBUF);
        MIX_setwetbuffer(reinterpret_cast<int32_t *>(b + at + 16));
        // The wet bus holds one 32-bit sample per frame, 2048 bytes at 512 frames, after a 16-byte
        // element head.
        at += 16 + frames * 4;
    }
    // Mono gets a second block, which the driver thread fills with a copy of the first.
    const int blocks = channels + (s.outputchannels == 1 ? 1 : 0);
    Put32(b + at, SNDIOPTAG_MIXBUF);
    Put16(b + at + 4, static_cast<uint16_t>(blocks * 2 * frames));
    for (int k = 0; k < 6; ++k)
        snddrv.pmixbuf[k] = k < blocks ? reinterpret_cast<int16_t *>(b + at + 16 + k * 2 * frames) : nullptr;
    at += 16 + blocks * 2 * frames;
    if (s.outputspdifmode & 2) {
        Put32(b + at, SNDIOPTAG_DTSBUF);
        snddrv.pdtsbuf = b + at + 16;
        at += 16 + 2048;
    }
    Put32(b + at, SNDIOPTAG_FOOTER);
    snddrv.psitf = reinterpret_cast<SNDIOPTAGFOOTER *>(b + at + 4);
    at += 16;
    Put32(b + at, SNDIOPTAG_END);
    at += 16;
    snddrv.tagindex = static_cast<uint16_t>(at);
    // The size written for the I/O processor and the size of the DMA transfer are the same total,
    // end tag included.
    snddrv.psith->tagbufsize = static_cast<uint32_t>(at);
    snddrv.sifdma.data = reinterpret_cast<uintptr_t>(sndtagbuf);
    snddrv.sifdma.size = at;
    snddrv.sifdma.mode = 0;
}

// Returns 0 on success, -6 when the driver's records cannot be allocated and -1 for the other
// failures. The critical section is left before each early return and before the thread starts,
// since the driver thread takes the library mutex itself.
int SNDPLATFORM_init(Snd::StartMode mode) {
    SNDSYSSET &s = sndgs.sso.set;
    SNDSYS_entercritical();
    snddrv.scratchpadsize = 0;
    // A warm start reuses the sound-RAM table and status block of the cold start before it;
    // without one the null check below refuses it.
    if (mode == Snd::COLD) {
        const int bytes = s.maxbanks * static_cast<int>(sizeof(SNDDRVMEMREC));
        snddrv.mm.pr = static_cast<SNDDRVMEMREC *>(SNDMEMI_allocz(bytes));
        snddrv.mm.nummallocs = 0;
        statusblock = SNDMEMI_allocz(static_cast<int>(sizeof(SNDDRVIOPTOEE)));
        if (statusblock)
            std::memset(statusblock, 0, sizeof(SNDDRVIOPTOEE));
        snddrv.pioptoeedma = static_cast<SNDDRVIOPTOEE *>(statusblock);
        snddrv.pioptoee = &snddrv.ioptoee;
    }
    if (!snddrv.mm.pr || !snddrv.pioptoeedma) {
        SNDSYS_leavecritical();
        SNDI_message("no heap for the driver's records");
        return -6;
    }
    snddrv.framestomix = static_cast<int16_t>(s.outputrate == 24000   ? 256
                                              : s.outputrate == 36000 ? 384
                                                                      : 512);
    SNDDRV_resettagbuf();
    // 48 set bits, one for each hardware voice.
    snddrv.peetoiop->drybusbits = 0x0000FFFFFFFFFFFFull;
    if (s.outputspdifmode & 2) {
        if (!SNDDRV_hasencoder()) {
            // Offered only with an encoder: such a start cannot output anything.
            SNDSYS_leavecritical();
            SNDI_message("encoded multichannel output needs an encoder, and none is linked in");
            return -1;
        }
        int permanent = 0, temporary = 0;
        const int encodermode = s.outputchannels == 5 ? 2 : 1;
        sndpdtsquerymemsize(encodermode, s.dtsquality, &permanent, &temporary);
        snddrv.pdtspermbuf = SNDMEMI_allocz(permanent);
        // The encoder's work area goes into fast RAM when it is strictly smaller than that RAM,
        // else onto the heap. SNDPLATFORM_restore compares the pointer with fastramaddr to know
        // whether to free it.
        if (s.fastramaddr && temporary < s.fastramsize) {
            snddrv.pdtstempbuf = s.fastramaddr;
            snddrv.scratchpadsize = static_cast<uint16_t>(temporary);
        } else {
            snddrv.pdtstempbuf = SNDMEMI_allocz(temporary);
        }
        sndpdtsinit(encodermode, s.dtsquality, snddrv.pdtspermbuf);
        // 1024 bytes for each channel, that is 512 samples of 16 bits, plus 64 to cover the
        // rounding up to a 64-byte boundary. Six channels ask for 6208 bytes.
        const int bytes = (Channels() << 10) + 64;
        snddrv.palloceddtsbuf = SNDMEMI_allocz(bytes);
        if (snddrv.palloceddtsbuf) {
            std::memset(snddrv.palloceddtsbuf, 0, static_cast<size_t>(bytes));
            uint8_t *aligned = reinterpret_cast<uint8_t *>(
                (reinterpret_cast<uintptr_t>(snddrv.palloceddtsbuf) + 63) & ~uintptr_t(63));
            snddrv.porigdtsmixbuf = reinterpret_cast<int16_t *>(aligned);
            // Byte offsets of each encoder input inside the aligned buffer, which is not in
            // channel order: with four channels, input 0 is the last block (0xC00) and input 1 the
            // first.
            static const int four[4] = {0xC00, 0, 0x800, 0x400};
            static const int five[6] = {0, 0x1000, 0x400, 0xC00, 0x800, 0x1400};
            for (int k = 0; k < 6; ++k) {
                const int offset = Channels() == 4 ? (k < 4 ? four[k] : -1) : five[k];
                snddrv.pdtsmixbuf[k] = offset >= 0 ? reinterpret_cast<int16_t *>(aligned + offset) : nullptr;
            }
        }
    }
    snddrv.peetoiop->effectvolleft = 0;
    snddrv.peetoiop->effectvolright = 0;
    snddrv.peetoiop->effectOutputLevelIop = 127;
    snddrv.peetoiop->iopcpuresamplequality = s.iopcpuresamplequality;
    if (mode == Snd::COLD) {
        // Allocation range in 64-byte units: from byte 20544 up to the end of the 2 MB of sound
        // RAM.
        snddrv.mm.startaddr = SNDDRV_FIRSTUNIT;
        snddrv.mm.endaddr = SNDDRV_RAMUNITS;
    }
    SNDSYS_leavecritical();
    // Starts at 0 so that the thread sleeps until the first tick. Up to three ticks can be
    // pending; SNDDRV_iopinterrupt does not signal beyond that.
    snddrv.serversema = KernelCreateSema(0, 3);
    if (!initedonce) {
        sceSifInitRpc(0);
        sceSifInitIopHeap();
    }
    if (s.loadiopmodules && !initedonce) {
        if (!LoadModule("libsd.irx", "host0:/usr/local/sce/iop/modules/libsd.irx") ||
            !LoadModule("snddrv.irx", "host0:snddrv.irx"))
            return -1;
    }
    // The thread may run from here on, but it discards ticks until installed is set near the end
    // of this function.
    SNDDRVthreadid = KernelCreateThread(SNDDRV_thread, kThreadStack, kDriverPriority);
    if (SNDDRVthreadid < 0 || KernelStartThread(SNDDRVthreadid, nullptr) < 0) {
        SNDI_message("the sound driver thread cannot be started");
        return -1;
    }
    // Smaller numbers run first, so at 100 the caller gives way to the driver thread at 6 whenever
    // a tick arrives.
    KernelChangeThreadPriority(KernelGetThreadId(), kMainPriority);
    SNDSYS_entercritical();
    sndmix.fxadd = nullptr;
    sndmix.fxaddiop = nullptr;
    sndmix.wetbusactive = nullptr;
    SNDDRV_setspufxmem(0);
    snddrv.peetoiop->effecttype = 0;
    snddrv.peetoiop->effectdelay = 0;
    snddrv.peetoiop->effectfeedback = 0;
    SNDSYS_leavecritical();
    bool mixer = false;
    for (int i = 0; i < s.numrendermodes && i < 6; ++i)
        mixer = mixer || (s.rendermode[i] & SNDRENDER_MAINCPU);
    if (mixer) {
        MIXCONFIG config{s.outputrate, SNDDRV_mixvoicefree, s.voicesmaincpu, static_cast<uint8_t>(Channels()),
                         0};
        MIX_create(&config);
    }
    // Raises the scratch-pad size to what is in use when that exceeds the encoder's share. With
    // 16384 bytes of fast RAM and 12288 free, at least 4096 count as used.
    if (s.fastramaddr && snddrv.scratchpadsize < s.fastramsize - SNDMIXfastramfree)
        snddrv.scratchpadsize = static_cast<uint16_t>(s.fastramsize - SNDMIXfastramfree);
    if (snddrv.scratchpadsize > 0) {
        SNDSYS_entercritical();
        snddrv.SP_buff = SNDMEMI_allocz(snddrv.scratchpadsize + 16);
        SNDSYS_leavecritical();
    }
    if (!initedonce) {
        // The command buffer and handler are installed with interrupts off, so no command comes in
        // between. Interrupts are turned on again only if they were on before.
        const int was = KernelDisableInterrupts();
        sceSifSetCmdBuffer(cmdBuf, 16);
        sceSifAddCmdHandler(1, SNDDRV_iopinterrupt, &cmdData);
        if (was)
            KernelEnableInterrupts();
    }
    // Bounded: with no driver loaded no server ever answers.
    int tries = 0;
    for (; tries < kBindTries; ++tries) {
        if (sceSifBindRpc(&snddrv.rpccd, SNDDRV_SERVER, 0) < 0)
            return -1;
        // A bind can succeed before the server exists; serve stays null until it does. A hundred
        // tries 1 ms apart wait about a tenth of a second.
        if (snddrv.rpccd.serve)
            break;
        KernelDelayThreadUs(1000);
    }
    if (tries == kBindTries) {
        SNDI_message("no sound driver answers on the I/O processor (server 0x%X): is SNDDRV.IRX loaded?",
                     SNDDRV_SERVER);
        return -1;
    }
    // An update period of -1 ties the variable timer to the display, with a period in milliseconds
    // of one field at 59.94 or 50 Hz. Otherwise it follows the mixer: 512 frames at 48000 Hz last
    // 10.667 ms, as do 384 at 36000 and 256 at 24000.
    if (s.updateperiod == -1.0f) {
        const short omode = sceGsGetGParam()->sceGsOutMode;
        Snd::gVariableTimerPeriod = omode == 2 || omode == 0x50 ? 16.683f : 20.0f;
        KernelDisableIntc(KERNEL_INTC_VBLANK_START);
        snddrv.vblhandlerid = KernelAddIntcHandler(KERNEL_INTC_VBLANK_START, SNDDRV_vblankcb, nullptr);
        KernelEnableIntc(KERNEL_INTC_VBLANK_START);
    } else {
        Snd::gVariableTimerPeriod = 10.667f;
        // Also tells SNDDRV_thread to advance the variable timer itself, as no vertical-blank
        // handler does.
        snddrv.vblhandlerid = -1;
    }
    SNDIOPRPCINIT init;
    init.ver = SNDDRV_VERSION;
    // The I/O processor takes 32-bit arena offsets, not host pointers. A zero dtspcmaddr means
    // there is no encoder buffer.
    init.ioptoeeaddr = bArenaOffset(snddrv.pioptoeedma);
    init.dtspcmaddr = snddrv.porigdtsmixbuf ? bArenaOffset(snddrv.porigdtsmixbuf) : 0;
    init.outputratemaincpu = s.outputrate;
    init.outputrateiopcpu = s.outputrateiopcpu;
    init.outputchannels = s.outputchannels;
    init.outputlfe = s.outputlfe;
    init.voicesiopcpu = s.voicesiopcpu;
    init.routespufxtoiopcpu = s.outputchannels < 4 ? 0 : s.routespufxtoiopcpu;
    // Running before the start record goes: the driver's first tick may
    // come before the call returns, and must not be passed over.
    snddrv.installed = 1;
    if (SNDDRV_rpc(0, &init, sizeof(init)) < 0) {
        snddrv.installed = 0;
        SNDI_message("the sound driver refused to start");
        return -1;
    }
    initedonce = true;
    return Snd::Dma::Init() < 0 ? -1 : 0;
}

// Takes things down in dependency order: transfers, a last run of ticks, the display handler, the
// I/O processor's driver, the thread, its semaphore, then the buffers they used. Freeing a buffer
// earlier would leave the thread or the other processor writing to it.
int SNDPLATFORM_restore(Snd::StartMode mode) {
    Snd::Dma::Restore();
    // The driver thread must run while the library waits for its last ticks.
    const int levels = sndgs.incritical;
    for (int i = 0; i < levels; ++i)
        SNDSYS_leavecritical();
    if (snddrv.installed && SNDDRVthreadid >= 0) {
        std::atomic_ref<uint32_t> audiotick(sndgs.audiotick);
        const uint32_t start = audiotick.load();
        const uint64_t until = KernelGetTimerSystemTime() + 2ull * KERNEL_BUS_CLOCK;
        // Waits for ten audio ticks or two seconds, whichever comes first. The unsigned difference
        // survives wrapping: from 0xFFFFFFFE to 8 is still 10.
        while (audiotick.load() - start < 10 && KernelGetTimerSystemTime() < until) {
            SNDSYS_service();
            // The I/O processor's ticks follow the game's display on this
            // host; while the library waits no field comes, so it ticks now.
            if (!Host::Iop::SoundDriverTick())
                break;
        }
    }
    if (snddrv.vblhandlerid >= 0) {
        KernelDisableIntc(KERNEL_INTC_VBLANK_START);
        KernelRemoveIntcHandler(KERNEL_INTC_VBLANK_START, snddrv.vblhandlerid);
        snddrv.vblhandlerid = -1;
    }
    if (snddrv.rpccd.serve)
        SNDDRV_rpc(1, nullptr, 0);
    snddrv.rpccd.serve = nullptr;
    if (SNDDRVthreadid >= 0) {
        // The preset value means a failed status query skips the termination. A thread must be
        // dormant before it can be deleted.
        int status = KERNEL_THS_DORMANT;
        KernelReferThreadStatus(SNDDRVthreadid, &status, nullptr);
        if (status != KERNEL_THS_DORMANT)
            KernelTerminateThread(SNDDRVthreadid);
        KernelDeleteThread(SNDDRVthreadid);
        SNDDRVthreadid = -1;
    }
    if (snddrv.serversema > 0)
        KernelDeleteSema(snddrv.serversema);
    snddrv.serversema = 0;
    // The wet buffer lies in the tag buffer, so the mixer must drop its pointer before the layout
    // is rebuilt.
    MIX_setwetbuffer(nullptr);
    SNDSYS_entercritical();
    snddrv.installed = 0;
    SNDMEMI_free(snddrv.palloceddtsbuf);
    snddrv.palloceddtsbuf = nullptr;
    snddrv.porigdtsmixbuf = nullptr;
    SNDMEMI_free(snddrv.pdtspermbuf);
    snddrv.pdtspermbuf = nullptr;
    // Fast RAM belongs to the caller's settings and was not allocated here, so it must not go back
    // to the heap.
    if (snddrv.pdtstempbuf != sndgs.sso.set.fastramaddr)
        SNDMEMI_free(snddrv.pdtstempbuf);
    snddrv.pdtstempbuf = nullptr;
    SNDMEMI_free(snddrv.SP_buff);
    snddrv.SP_buff = nullptr;
    MIX_destroy();
    if (mode == Snd::COLD) {
        SNDMEMI_free(snddrv.mm.pr);
        snddrv.mm.pr = nullptr;
        snddrv.mm.nummallocs = 0;
        SNDMEMI_free(statusblock);
        statusblock = nullptr;
        snddrv.pioptoeedma = nullptr;
    }
    SNDSYS_leavecritical();
    // The caller holds the critical section again, as it did.
    for (int i = 0; i < levels; ++i)
        SNDSYS_entercritical();
    return 0;
}

void SNDDRV_thread(void *) {
    for (;;) {
        // The wait fails when the semaphore is gone, which ends the thread instead of letting it
        // spin.
        if (KernelWaitSema(snddrv.serversema) < 0)
            return;
        if (!snddrv.installed)
            continue;
        Snd::gMutexLockFn();
        if (sndgs.profileenter)
            sndgs.profileenter();
        SNDSYSI_timerservice(94);
        if (snddrv.vblhandlerid < 0)
            std::atomic_ref<uint32_t>(Snd::gVariableTimerTick).fetch_add(1);
        SNDSYSI_variabletimerservice();
        // The voice scan works on this copy, so the I/O processor can write the next status
        // meanwhile, and the corrections made in SNDDRV_updatevoices do not touch the DMA block.
        std::memcpy(&snddrv.ioptoee, snddrv.pioptoeedma, sizeof(SNDDRVIOPTOEE));
        SNDDRV_updatevoices();
        SNDSYSI_savevu0registers(&snddrvvu0regs);
        if (snddrv.scratchpadsize > 0)
            SNDDRV_savescratchpad();
        MIX_audio(snddrv.pmixbuf, snddrv.framestomix);
        if (sndgs.sso.set.outputspdifmode & 2) {
            if (sndpdtsencode)
                sndpdtsencode(snddrv.pdtsmixbuf, snddrv.pdtsbuf, snddrv.pdtstempbuf);
        } else if (sndgs.sso.set.outputchannels == 1) {
            std::memcpy(snddrv.pmixbuf[1], snddrv.pmixbuf[0], static_cast<size_t>(snddrv.framestomix) * 2);
        }
        if (snddrv.scratchpadsize > 0)
            SNDDRV_restorescratchpad();
        SNDSYSI_restorevu0registers(&snddrvvu0regs);
        SNDPKTPLAYI_flushcallbackdata();
        // The same tick goes into the header and the footer, at both ends of the data, after
        // mixing has finished and just before the transfer.
        snddrv.psith->audiotick = sndgs.servertick;
        snddrv.psitf->audiotick = sndgs.servertick;
        // The host's caches are coherent: there is nothing to write back.
        if (snddrv.sifdma.addr)
            sceSifSetDma(&snddrv.sifdma, 1);
        if (sndgs.profileleave)
            sndgs.profileleave();
        Snd::gMutexUnlockFn();
    }
}

// Runs as a command handler, so it leaves the mixing to the thread. The option word at byte 12
// belongs to the SIF packet header and the command number is the first word after it. Command 0 is
// a tick whose option is the address for the next tag buffer; 2 and 5 report a finished transfer
// by its handle; others are ignored.
void SNDDRV_iopinterrupt(void *packet, void *) {
    const uint8_t *p = static_cast<const uint8_t *>(packet);
    const uint32_t option = Get32(p + 12);
    const uint32_t command = Get32(p + 16);
    if (command == 0) {
        snddrv.sifdma.addr = option;
        int count = 0, max = 0;
        if (KernelReferSemaStatus(snddrv.serversema, &count, &max, nullptr) >= 0 && count < max)
            KernelSignalSema(snddrv.serversema);
    } else if (command == 2 || command == 5) {
        Snd::Dma::CompletionHandler(option);
    }
}

int SNDDRV_vblankcb(int, void *) {
    // Atomic because the driver thread uses the same counter outside this interrupt.
    std::atomic_ref<uint32_t>(Snd::gVariableTimerTick).fetch_add(1);
    return 0;
}

// Finds ended voices by comparing what was commanded with what the I/O processor reports. A report
// about an older start address says nothing of the new sound, so its position is overwritten with
// a value that does not mean the end.
void SNDDRV_updatevoices() {
    SNDDRVEETOIOP &cmd = *snddrv.peetoiop;
    SNDDRVIOPTOEE &status = snddrv.ioptoee;
    const int hw = sndgs.sso.set.voicesspu < SNDDRV_HWVOICES ? sndgs.sso.set.voicesspu : SNDDRV_HWVOICES;
    for (int v = 0; v < hw; ++v) {
        // A zero start address is an idle slot. Voices with a master are skipped, since they are
        // freed together with it.
        if (cmd.sv[v].startaddr == 0 || sndgs.chan[v].masterchan != -1)
            continue;
        // Not yet taken over by the I/O processor: not ended either.
        if (status.sv[v].startaddr != cmd.sv[v].startaddr)
            status.sv[v].curaddr = cmd.sv[v].startaddr & 0x7FFFFF;
        // Position 0 marks the end of a hardware voice. A stale report was replaced above by the
        // low 23 bits of the commanded address: 0x805000 gives 0x5000, so the voice lives on.
        if (status.sv[v].curaddr == 0)
            FreeVoiceSet(v);
    }
    const int iop =
        sndgs.sso.set.voicesiopcpu < SNDDRV_IOPVOICES ? sndgs.sso.set.voicesiopcpu : SNDDRV_IOPVOICES;
    for (int i = 0; i < iop; ++i) {
        const int v = sndgs.sso.set.voicesspu + i;
        if (cmd.iv[i].startaddr == 0 || v >= sndgs.voicestotal || sndgs.chan[v].masterchan != -1)
            continue;
        if (status.iv[i].startaddr != cmd.iv[i].startaddr)
            status.iv[i].curframe = 0;
        // Here the end mark is -1 and 0 is a valid frame, so 0 is what a stale report is set to.
        if (status.iv[i].curframe == -1)
            FreeVoiceSet(v);
    }
}

// Sends from rpcsendbuf, so the caller's record may go out of scope on return even for function 2,
// which does not wait for completion. Other functions block until the server has answered. More
// than 2048 bytes are refused with -1.
int SNDDRV_rpc(int function, const void *data, int size) {
    if (size > static_cast<int>(sizeof(snddrv.rpcsendbuf)))
        return -1;
    if (size > 0)
        std::memcpy(snddrv.rpcsendbuf, data, static_cast<size_t>(size));
    // One client record serves one call at a time, so a call in progress is waited for, with the
    // processor yielded on each round and a limit on the rounds.
    for (int i = 0; i < 100000 && sceSifCheckStatRpc(&snddrv.rpccd); ++i)
        KernelRotateThreadReadyQueue(0);
    return sceSifCallRpc(&snddrv.rpccd, function, function == 2 ? SIF_RPCM_NOWAIT : 0, snddrv.rpcsendbuf,
                         size > 0 ? size : 0, nullptr, 0, nullptr, nullptr);
}

// Mixer voices come last in the library's numbering: with 48 hardware and 16 I/O-processor voices,
// mixer voice 3 is library voice 67.
void SNDDRV_mixvoicefree(int mixervoice) {
    SNDVOICEI_free(mixervoice + sndgs.sso.set.voicesspu + sndgs.sso.set.voicesiopcpu);
}

// Gives the voice's own library number when it has no master.
int SNDDRV_getmastervoice(int mixervoice) {
    const int v = mixervoice + sndgs.sso.set.voicesspu + sndgs.sso.set.voicesiopcpu;
    const int master = sndgs.chan[v].masterchan;
    return master >= 0 ? master : v;
}

// The voice's channel index within its multichannel sound. A master, and a voice its master does
// not list, both give 0.
int SNDDRV_getsamplechan(int mixervoice) {
    const int v = mixervoice + sndgs.sso.set.voicesspu + sndgs.sso.set.voicesiopcpu;
    const int master = sndgs.chan[v].masterchan;
    if (master < 0)
        return 0;
    for (int c = 1; c < 6; ++c)
        if (sndgs.chan[master].voices[c] == v)
            return c;
    return 0;
}

// Queues a transfer to the given destination and returns the queue's handle in the library's
// common form. The caller must keep both fields, as SNDPLATFORM_downloadcompleteNew rebuilds the
// queue's handle from them.
CmnRequestHandle SNDPLATFORM_downloadNew(int location, const void *from, uint32_t to, int bytes, int priority,
                                         int type) {
    const Snd::DmaRequestHandle h = Snd::Dma::QueueRequest(location, bArenaOffset(from), to, bytes,
                                                           static_cast<Snd::DmaPriority>(priority),
                                                           static_cast<Snd::DmaTransferType>(type));
    return CmnRequestHandle{h.handle, h.pRequest};
}

int SNDPLATFORM_downloadcompleteNew(CmnRequestHandle request) {
    return Snd::Dma::IsComplete(
        Snd::DmaRequestHandle{request.handle, static_cast<Snd::DmaRequest *>(request.requestDetails)});
}

// The library's mutex: recursive per thread.

void SNDI_mutexalloc() {
    // Starts with one unit, so the first thread to wait gets the mutex. An owner of -1 means that
    // nobody holds it.
    snddrv.mutex = KernelCreateSema(1, 20);
    std::atomic_ref<int>(snddrv.mutexowner).store(-1);
    snddrv.mutexlocks = 0;
}

void SNDI_mutexfree() {
    if (snddrv.mutex > 0)
        KernelDeleteSema(snddrv.mutex);
    snddrv.mutex = 0;
    std::atomic_ref<int>(snddrv.mutexowner).store(-1);
    snddrv.mutexlocks = 0;
}

// Reading the owner without the semaphore is enough: a thread's own number is stored by that
// thread alone, so a match proves it already holds the mutex. If the wait fails nothing is
// recorded, and the matching unlock does nothing.
void SNDI_mutexlock() {
    const int self = KernelGetThreadId();
    std::atomic_ref<int> owner(snddrv.mutexowner);
    if (owner.load() != self) {
        if (KernelWaitSema(snddrv.mutex) < 0)
            return;
        owner.store(self);
    }
    snddrv.mutexlocks += 1;
}

void SNDI_mutexunlock() {
    const int self = KernelGetThreadId();
    std::atomic_ref<int> owner(snddrv.mutexowner);
    // Only its owner releases it: never may two threads hold it.
    if (owner.load() != self || snddrv.mutexlocks <= 0)
        return;
    // Two locks need two unlocks: the count goes 1, 2, 1, 0 and the semaphore is signalled at 0.
    if (--snddrv.mutexlocks == 0) {
        // Must come before the signal. Otherwise a woken thread could store its number first and
        // have it overwritten by -1.
        owner.store(-1);
        int count = 0, max = 0;
        if (KernelReferSemaStatus(snddrv.mutex, &count, &max, nullptr) >= 0 && count < max)
            KernelSignalSema(snddrv.mutex);
    }
}

// The mixer's vector-unit and scratch-pad work is plain host code here:
// there is nothing of the main thread's to keep.

void SNDSYSI_savevu0registers(VU0REGISTERS *) {}
void SNDSYSI_restorevu0registers(VU0REGISTERS *) {}
void SNDDRV_savescratchpad() {}
void SNDDRV_restorescratchpad() {}
