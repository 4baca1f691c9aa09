// The library's spine: options, start-up and shut-down, the critical
// section, the server clients and the timers that pace them.

#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/cmn/sndbankasync.hpp"
#include "snd/source/library/cmn/sndpktplay.hpp"
#include "snd/source/library/mix/mix.hpp"

#include "Nokra/bPtr32.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ovurcore/system/System.hpp"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Starts and stops the sound library, guards its shared state and runs its periodic clients.
// Settings live in sndgs.sso: SNDSYS_getopts fills in the defaults once, and the facade edits a
// copy that SNDSYS_setopts stores. While the library is installed, changes of voice count, sample
// rate and output mode wait in the Next records until ReInit applies them. A start through the
// facade needs Memory::SetHeap before System::Init, because the voice table and the bank list are
// allocated from that heap. Afterwards SNDSYS_service, the 100 Hz server and the variable timer
// each call their own list of clients.
SNDGLOBALSTATE sndgs;

namespace Snd {

// Recorded by SetHeap and used by Init; Restore clears it, so a new start has to supply a heap
// again.
void *pheap = nullptr;
int heapsize = 0;
OutputMode outputmode = OUTPUTMODE_PROLOGIC2;
float gMasterVol = 1.0f;
int gMaxFxBuses = 1;
uint8_t gTotalOutputChannels = 0;
int gRunsRepeat = 0;
bool System::bLockcallstoqueuefile = false;
// Entering and leaving the critical section go through these two pointers, so they must be
// replaced as a pair and not while the section is held.
void (*gMutexLockFn)() = DefaultMutexLockFn;
void (*gMutexUnlockFn)() = DefaultMutexUnlockFn;
// Requests made while the library runs. A value counts only while its changed flag is set, and
// SNDSYSI_updatesso clears the flag as it takes the value.
VoicesNext gVoicesNext[DEVICE_MAX];
OutputSampleRateNext gOutputSampleRateNext[DEVICE_MAX];
OutputModeNext gOutputModeNext;
SNDLINKLIST gVariableTimerList;
uint32_t gVariableTimerTick = 0;
// SNDSTRM_autovol multiplies by this to size its steps, so it has to be in the same unit as the
// fade length.
float gVariableTimerPeriod = 0.0f;

void DefaultMutexLockFn() {
    SNDI_mutexlock();
}

void DefaultMutexUnlockFn() {
    SNDI_mutexunlock();
}

} // namespace Snd

namespace {

// Not reset by Restore, so settings survive a stop and a new start instead of falling back to the
// defaults.
bool gotcaps = false;
// Kept so that later SNDSYS_getopts calls return what the one query of the platform gave, a
// failure included.
int capsresult = 0;
// -1 differs from the initial 0 of gRunsRepeat, so the first VectorToOvur6 adds the task.
int systemtaskfor = -1; // gRunsRepeat as the system task was added
uint32_t lastvariabletick = 0;

// Init calls this so that requests left from an earlier run are not applied by a later ReInit.
void ClearPending() {
    for (int d = 0; d < Snd::DEVICE_MAX; ++d) {
        Snd::gVoicesNext[d].changed = 0;
        Snd::gOutputSampleRateNext[d].changed = 0;
    }
    Snd::gOutputModeNext.changed = 0;
}

// Duplicates are not looked for: a client added twice is called twice and has to be removed twice.
bool AddClient(SNDSERVERCLIENT *list, int8_t *count, int capacity, SNDSERVERCLIENT client) {
    if (*count >= capacity)
        return false;
    list[(*count)++] = client;
    return true;
}

void RemoveClient(SNDSERVERCLIENT *list, int8_t *count, SNDSERVERCLIENT client) {
    for (int i = 0; i < *count; ++i) {
        if (list[i] != client)
            continue;
        // The tail moves down one place, so the remaining clients keep their calling order:
        // removing B from A, B, C leaves A, C. A client that is not in the list changes nothing.
        for (int k = i + 1; k < *count; ++k)
            list[k - 1] = list[k];
        --*count;
        return;
    }
}

// An option that the facade changes through the option copy.
template <class F> int ChangeOption(F change) {
    // Reading first makes sure that the defaults exist, so a change made before any other call is
    // not overwritten by them later.
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    change(o.set);
    SNDSYS_setopts(&o);
    return 0;
}

} // namespace

void SNDI_message(const char *format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a longer message at 255 characters and still terminates it.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::printf("SND: %s\n", text);
    // Flushed at once, so the message is out even if the program stops right after it.
    std::fflush(stdout);
}

Snd::Result Snd::ConvertResult(int code) {
    if (code >= 0)
        return RESULT_OK;
    // For example -9 becomes RESULT_ERR_MEMERROR, while -20, which is not in the table, takes the
    // general error.
    for (const ResultCode &r : kResultCodes)
        if (r.code == code)
            return r.result;
    return kOtherNegativeResult;
}

// opts must not be null. The first call sets the defaults and asks the platform for its
// capabilities; later calls just copy the current state.
int SNDSYS_getopts(SNDSYSOPTS *opts) {
    if (!gotcaps) {
        gotcaps = true;
        SNDSYSSET &s = sndgs.sso.set;
        s.maxbanks = SNDDEF_MAXBANKS;
        s.sndheapthreshold = SNDDEF_SNDHEAPTHRESHOLD;
        s.stealequalpriorityvoices = SNDDEF_STEALEQUALPRIORITYVOICES;
        s.updateperiod = SNDDEF_UPDATEPERIOD;
        s.compatibility = SNDDEF_COMPATIBILITY;
        sndgs.prevset = s;
        capsresult = SNDPLATFORM_outputcaps(&sndgs.sso);
    }
    // SNDSYSI_init passes the global options themselves, which need no copy.
    if (opts != &sndgs.sso)
        *opts = sndgs.sso;
    return capsresult;
}

int SNDSYS_setopts(SNDSYSOPTS *opts) {
    if (opts != &sndgs.sso) {
        // Settings and callbacks are taken from the caller, but not the capabilities, so edits to
        // those in a copy have no effect.
        sndgs.sso.set = opts->set;
        sndgs.sso.vec = opts->vec;
    }
    SNDPLATFORM_outputset(&sndgs.sso);
    // Updated after SNDPLATFORM_outputset, so during that call prevset still holds the settings in
    // force before.
    sndgs.prevset = sndgs.sso.set;
    sndgs.profileenter = sndgs.sso.vec.profileenter;
    sndgs.profileleave = sndgs.sso.vec.profileleave;
    return 0;
}

void SNDSYS_entercritical() {
    Snd::gMutexLockFn();
    // The count goes up after the lock is taken and down before it is released, so it changes only
    // while the lock is held.
    sndgs.incritical += 1;
}

void SNDSYS_leavecritical() {
    sndgs.incritical -= 1;
    Snd::gMutexUnlockFn();
}

int iSNDserveraddclient(SNDSERVERCLIENT client) {
    // There is room for six clients; a full list gives -9. SNDSYSI_init empties the list, so
    // clients must be added after the start.
    return AddClient(sndgs.serverclient, &sndgs.numserverclients, 6, client) ? 0 : -9;
}

void iSNDserverremoveclient(SNDSERVERCLIENT client) {
    RemoveClient(sndgs.serverclient, &sndgs.numserverclients, client);
}

int SNDSYS_add100hzclient(SNDSERVERCLIENT client) {
    // The mutex exists only from start-up to shut-down, so the lock cannot be used here earlier.
    // The call then returns 0 without adding the client.
    if (!sndgs.installed)
        return 0;
    SNDSYS_entercritical();
    bool added = AddClient(sndgs.serverclient100hz, &sndgs.numserverclients100hz, 6, client);
    SNDSYS_leavecritical();
    return added ? 0 : -9;
}

void SNDSYS_remove100hzclient(SNDSERVERCLIENT client) {
    if (!sndgs.installed)
        return;
    SNDSYS_entercritical();
    RemoveClient(sndgs.serverclient100hz, &sndgs.numserverclients100hz, client);
    SNDSYS_leavecritical();
}

int SNDSYS_adduserdataclient(SNDUSERDATACLIENT client) {
    // Four places; the start sets the count back to zero, as it does for the other client lists.
    if (sndgs.numuserdataclients >= 4)
        return -9;
    sndgs.userdataclient[sndgs.numuserdataclients++] = client;
    return 0;
}

void SNDSYS_removeuserdataclient(SNDUSERDATACLIENT client) {
    for (int i = 0; i < sndgs.numuserdataclients; ++i) {
        if (sndgs.userdataclient[i] != client)
            continue;
        for (int k = i + 1; k < sndgs.numuserdataclients; ++k)
            sndgs.userdataclient[k - 1] = sndgs.userdataclient[k];
        sndgs.numuserdataclients -= 1;
        return;
    }
}

void SNDSYS_service() {
    if (!sndgs.installed)
        return;
    // A client may remove itself or others: the count is read again each time.
    for (int i = 0; i < sndgs.numserverclients; ++i)
        sndgs.serverclient[i]();
}

void iSNDserve() {}

int SNDPROFILE_outputlatency() {
    return sndgs.installed ? SNDPLATFORM_outputlatency() : 0;
}

int SNDPROFILE_voices(SNDPROFVOICES *voices) {
    std::memset(voices, 0, sizeof(*voices));
    // Before a start there is no voice table, and the cleared counts are the answer.
    if (!sndgs.chan)
        return 0;
    auto busy = [](int mode) {
        int first = 0, last = 0;
        SNDPLATFORM_getvoicerange(mode, &first, &last);
        int n = 0;
        // last is exclusive: a range from 8 to 16 covers voices 8 to 15. A voice with any non-zero
        // status counts as busy.
        for (int v = first; v < last; ++v)
            n += sndgs.chan[v].status != 0;
        return n;
    };
    voices->currentmaincpu = static_cast<uint16_t>(busy(SNDRENDER_MAINCPU));
    voices->currentiopcpu = static_cast<uint8_t>(busy(SNDRENDER_IOPCPU));
    voices->currentspu = static_cast<uint8_t>(busy(SNDRENDER_SPU));
    return voices->currentmaincpu + voices->currentiopcpu + voices->currentspu;
}

void SNDSYSI_chanpubinit() {
    const int n = sndgs.voicestotal;
    const int buses = Snd::gMaxFxBuses;
    // One block holds the voice records followed by all their effect levels, so freeing sndgs.chan
    // frees both. With 2 buses, the levels of voice 3 start at float 6.
    const int bytes = n * static_cast<int>(sizeof(CHANPUB)) + n * buses * static_cast<int>(sizeof(float));
    uint8_t *block = static_cast<uint8_t *>(SNDMEMI_allocz(bytes));
    sndgs.chan = reinterpret_cast<CHANPUB *>(block);
    // chan is then null, which SNDSYSI_init checks after the bank list has been tried as well.
    if (!block)
        return;
    std::memset(block, 0, static_cast<size_t>(bytes));
    float *levels = reinterpret_cast<float *>(block + n * sizeof(CHANPUB));
    for (int v = 0; v < n; ++v) {
        sndgs.chan[v].pFxVolume = levels + v * buses;
        // Every bus starts at full level, since the cleared block would leave the sends silent.
        for (int b = 0; b < buses; ++b)
            sndgs.chan[v].pFxVolume[b] = 1.0f;
    }
}

int SNDSYSI_init(void *heap, int size, int version) {
    (void)version;
    // A second start changes nothing and reports success; the heap passed with it is not used.
    if (sndgs.installed)
        return 0;
    // The heap state keeps arena offsets, and must hold at least its own
    // records: anything else cannot be a heap.
    if (!heap || size < 1024 || !bArenaContains(heap) ||
        !bArenaContains(static_cast<uint8_t *>(heap) + size - 1)) {
        SNDI_message("the heap (%d bytes) is missing or lies outside the memory arena", size);
        return -6;
    }
    // Wipes the whole range, so the caller must keep nothing of its own in it.
    std::memset(heap, 0, static_cast<size_t>(size));
    SNDMEMI_init(heap, size);
    // No voices in total means that no options have been applied yet, as when the start does not
    // come through System::Init.
    if (sndgs.voicestotal == 0) {
        int r = SNDSYS_getopts(&sndgs.sso);
        if (r < 0)
            return r;
        SNDSYS_setopts(&sndgs.sso);
    }
    SNDI_randomseed(sndgs.sso.set.randomseed);
    // The mutex must exist before the critical section is entered below.
    SNDI_mutexalloc();
    sndgs.installed = 1;
    SNDSYS_entercritical();
    SNDSYSI_chanpubinit();
    sndgs.banklist =
        static_cast<BANKLIST *>(SNDMEMI_allocz(sndgs.sso.set.maxbanks * static_cast<int>(sizeof(BANKLIST))));
    if (sndgs.banklist)
        std::memset(sndgs.banklist, 0, sndgs.sso.set.maxbanks * sizeof(BANKLIST));
    // Players and loads of an earlier start are forgotten.
    sndpps = SNDPACKETSTATE{};
    sndbas = SNDBANKASYNCSTATE{nullptr, 100, 0, {}};
    sndbams = SNDBANKASYNCMEMSTATE{};
    SNDSYS_leavecritical();
    sndgs.servertick = 0;
    Snd::gMasterVol = 1.0f;
    sndgs.audiotick = 0;
    // Emptied before SNDPLATFORM_init, so that clients it may register are kept. Clients of an
    // earlier start are dropped and have to register again.
    sndgs.numuserdataclients = 0;
    sndgs.numserverclients = 0;
    sndgs.numserverclients100hz = 0;
    // Both allocations are judged together; -6 reaches the facade's caller as RESULT_ERR_MEMERROR.
    int r = (sndgs.chan && sndgs.banklist) ? 0 : -6;
    if (r < 0)
        SNDI_message("the heap of %d bytes cannot hold %d voices and %d bank slots", size, sndgs.voicestotal,
                     sndgs.sso.set.maxbanks);
    else
        r = SNDPLATFORM_init(Snd::COLD);
    if (r < 0) {
        // Undoes the start. This also runs when an allocation failed and SNDPLATFORM_init was not
        // called, so the platform's restore has to cope with that. The pointers are cleared
        // because the next start wipes the heap they point into.
        SNDPLATFORM_restore(Snd::COLD);
        SNDI_mutexfree();
        sndgs.installed = 0;
        sndgs.chan = nullptr;
        sndgs.banklist = nullptr;
        return r;
    }
    // The low-frequency channel is counted too: 5 channels plus 1 give 6.
    Snd::gTotalOutputChannels = static_cast<uint8_t>(sndgs.sso.set.outputchannels + sndgs.sso.set.outputlfe);
    SNDI_spkrconfig();
    SNDI_precalcaztospkrvol();
    return 0;
}

// Moves the pending requests into the settings; without any, nothing changes. ReInit calls it
// between stopping the platform and setting it up again, when no voice is in use. The hardware
// device has a voice count here but no sample rate.
void SNDSYSI_updatesso() {
    if (Snd::gOutputModeNext.changed) {
        Snd::outputmode = Snd::gOutputModeNext.value;
        Snd::gOutputModeNext.changed = 0;
    }
    SNDSYSSET &s = sndgs.sso.set;
    if (Snd::gVoicesNext[Snd::DEVICE_MAIN].changed) {
        s.voicesmaincpu = Snd::gVoicesNext[Snd::DEVICE_MAIN].value;
        Snd::gVoicesNext[Snd::DEVICE_MAIN].changed = 0;
    }
    if (Snd::gOutputSampleRateNext[Snd::DEVICE_MAIN].changed) {
        s.outputrate = Snd::gOutputSampleRateNext[Snd::DEVICE_MAIN].value;
        Snd::gOutputSampleRateNext[Snd::DEVICE_MAIN].changed = 0;
    }
    if (Snd::gVoicesNext[Snd::DEVICE_IOP].changed) {
        s.voicesiopcpu = Snd::gVoicesNext[Snd::DEVICE_IOP].value;
        Snd::gVoicesNext[Snd::DEVICE_IOP].changed = 0;
    }
    if (Snd::gOutputSampleRateNext[Snd::DEVICE_IOP].changed) {
        s.outputrateiopcpu = Snd::gOutputSampleRateNext[Snd::DEVICE_IOP].value;
        Snd::gOutputSampleRateNext[Snd::DEVICE_IOP].changed = 0;
    }
    if (Snd::gVoicesNext[Snd::DEVICE_HARDWARE].changed) {
        s.voicesspu = Snd::gVoicesNext[Snd::DEVICE_HARDWARE].value;
        Snd::gVoicesNext[Snd::DEVICE_HARDWARE].changed = 0;
    }
}

int SNDSYS_restore() {
    if (!sndgs.installed)
        return -14;
    // The modules shut down first, while the platform, the voice table and the heap are still
    // there for them. A hook that is not set is skipped.
    if (sndgs.aemsrestore)
        sndgs.aemsrestore();
    if (sndgs.aemsstreamrestore)
        sndgs.aemsstreamrestore();
    if (sndgs.eventrestore)
        sndgs.eventrestore();
    if (sndgs.streamrestore)
        sndgs.streamrestore();
    if (sndgs.midirestore)
        sndgs.midirestore();
    SNDI_freespkrtable();
    if (sndgs.bankremove)
        sndgs.bankremove(-1);
    SNDPLATFORM_restore(Snd::COLD);
    // Tables are freed and their pointers cleared under the lock, so code inside the critical
    // section does not meet a freed table.
    SNDSYS_entercritical();
    SNDMEMI_free(sndgs.chan);
    sndgs.chan = nullptr;
    SNDMEMI_free(sndgs.banklist);
    sndgs.banklist = nullptr;
    SNDSYS_leavecritical();
    int highwater = SNDMEMI_restore();
    sndgs.installed = 0;
    // Comes last because entering the critical section above still needs the mutex.
    SNDI_mutexfree();
    return highwater;
}

void SNDSYSI_timerservice(int rate) {
    if (!sndgs.installed || rate <= 0)
        return;
    // Both counters belong to one rate, so a new rate starts them again from zero; otherwise the
    // catch-up loop would run many times or stall.
    if (rate != sndgs.currenttimerhz) {
        sndgs.currenttimerhz = static_cast<int16_t>(rate);
        sndgs.audiotick = 0;
        sndgs.servertick = 0;
    }
    // At 60 Hz the first four ticks allow counts up to 1, 3, 5 and 6, so the server runs 2, 2, 2
    // and 1 times. The product is taken in 64 bits so that a long run does not overflow it.
    sndgs.servertick += 1;
    // On average exactly 100 server runs a second: some ticks run it twice.
    while (sndgs.audiotick <= static_cast<uint32_t>(uint64_t(sndgs.servertick) * 100 / unsigned(rate)))
        SNDSYSI_100hzserver();
}

void SNDSYSI_100hzserver() {
    // SNDSYSI_timerservice loops until this count passes its limit, so the loop ends only because
    // every run adds one.
    std::atomic_ref<uint32_t>(sndgs.audiotick).fetch_add(1, std::memory_order_relaxed);
    iSNDserve();
    for (int i = 0; i < sndgs.numserverclients100hz; ++i)
        sndgs.serverclient100hz[i]();
    // Voices tick after the clients, so what a client has just changed already counts in this
    // tick.
    SNDVOICEI_tick();
}

void SNDSYSI_variabletimerservice() {
    // However often this is called, the clients run once for each change of the tick. Several
    // ticks between two calls still give a single pass.
    if (Snd::gVariableTimerTick == lastvariabletick)
        return;
    lastvariabletick = Snd::gVariableTimerTick;
    SNDLINKNODE *node = Snd::gVariableTimerList.phead;
    while (node) {
        // A client may unlink itself.
        SNDLINKNODE *next = node->pnext;
        // The cast needs the link node to be the first member of VariableTimerClient. A client may
        // remove itself, as StreamFader does, but not the node after it, which is already held in
        // next.
        Snd::VariableTimerClient *client = reinterpret_cast<Snd::VariableTimerClient *>(node);
        if (client->pClientFunc)
            client->pClientFunc(client->pClientData);
        node = next;
    }
}

// The class facade.

int Snd::System::SetMaxBanks(int banks) {
    // The bank list is sized in SNDSYSI_init and ReInit does not rebuild it, so a new limit has to
    // be set before Init.
    return ChangeOption([&](SNDSYSSET &s) { s.maxbanks = static_cast<uint16_t>(banks); });
}

int Snd::System::SetMaxStreams(int streams) {
    return ChangeOption([&](SNDSYSSET &s) { s.maxstreams = static_cast<uint8_t>(streams); });
}

int Snd::System::SetSndLoadsIopModules(bool loads) {
    return ChangeOption([&](SNDSYSSET &s) { s.loadiopmodules = loads ? 1 : 0; });
}

int Snd::System::SetOutputSampleRate(Device device, int rate) {
    if (device != DEVICE_MAIN && device != DEVICE_IOP)
        return RESULT_ERR_INVOPT;
    // Limited to what the 16-bit setting can hold: 70000 becomes 65535.
    if (rate > 65535)
        rate = 65535;
    if (rate < 0)
        rate = 0;
    // A running library just notes the request. It takes effect at the next ReInit, not at once.
    if (sndgs.installed) {
        gOutputSampleRateNext[device].value = static_cast<uint16_t>(rate);
        gOutputSampleRateNext[device].changed = 1;
        return 0;
    }
    return ChangeOption([&](SNDSYSSET &s) {
        if (device == DEVICE_MAIN)
            s.outputrate = static_cast<uint16_t>(rate);
        else
            s.outputrateiopcpu = static_cast<uint16_t>(rate);
    });
}

int Snd::System::SetVoices(Device device, int count) {
    if (device != DEVICE_MAIN && device != DEVICE_IOP && device != DEVICE_HARDWARE)
        return RESULT_ERR_INVOPT;
    // Kept in eight bits, so count has to lie within 0 to 255.
    const uint8_t value = static_cast<uint8_t>(count);
    if (sndgs.installed) {
        gVoicesNext[device].value = value;
        gVoicesNext[device].changed = 1;
        return 0;
    }
    return ChangeOption([&](SNDSYSSET &s) {
        if (device == DEVICE_MAIN)
            s.voicesmaincpu = value;
        else if (device == DEVICE_IOP)
            s.voicesiopcpu = value;
        else
            s.voicesspu = value;
    });
}

int Snd::System::CapOutputMode(OutputMode mode, bool *supported) {
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    bool ok = false;
    // The answer goes out through supported, which may be null; the return value is 0 in every
    // case. Modes without a case of their own, such as plain 4.0 and 5.1, count as unsupported.
    switch (mode) {
    case OUTPUTMODE_MONO:
    case OUTPUTMODE_PROLOGIC2:
        ok = true;
        break;
    case OUTPUTMODE_STEREO:
        ok = o.cap.outputchannelsmax >= 2;
        break;
    case OUTPUTMODE_DTS4POINT0:
    case OUTPUTMODE_DTS5POINT1:
        // Encoded output needs the encoder, which this build does not have.
        ok = SNDDRV_hasencoder();
        break;
    default:
        ok = false;
        break;
    }
    if (supported)
        *supported = ok;
    return 0;
}

int Snd::System::SetOutputMode(OutputMode mode) {
    bool supported = false;
    CapOutputMode(mode, &supported);
    if (!supported)
        return RESULT_ERR_INVOPT;
    if (sndgs.installed) {
        // While the library runs the mode waits for ReInit; before a start it is stored directly,
        // and Init hands it to SNDPLATFORM_ModeSetUp.
        gOutputModeNext.value = mode;
        gOutputModeNext.changed = 1;
    } else {
        outputmode = mode;
    }
    return 0;
}

int Snd::System::GetOutputModeName(OutputMode mode, const char **name) {
    // The mode is used as an index into the name table, so both ends are checked. name may be null
    // to test just the mode.
    if (mode < 0 || mode >= OUTPUTMODE_MAX)
        return RESULT_ERR_INVOPT;
    if (name)
        *name = kOutputModeNames[mode];
    return 0;
}

int Snd::System::Init(int version) {
    SNDSYSOPTS o;
    int r = SNDSYS_getopts(&o);
    if (r < 0)
        return ConvertResult(r);
    ClearPending();
    sndgs.logcallbackfn = nullptr;
    sndgs.logmixing = 0;
    // The output mode is worked into the copy before SNDSYS_setopts, so that the start sees
    // settings that match it.
    SNDPLATFORM_ModeSetUp(&o, outputmode);
    SNDSYS_setopts(&o);
    // A start that failed is reported, so the caller need not ask IsInited.
    r = SNDSYSI_init(pheap, heapsize, version);
    return r < 0 ? ConvertResult(r) : 0;
}

int Snd::System::ReInit() {
    if (!sndgs.installed)
        return RESULT_ERR_INVOPT;
    // Asked to stop before the voices are counted, because one busy voice makes ReInit refuse.
    // After such a refusal these stops are not undone.
    if (sndgs.aemsstopmodulebanks)
        sndgs.aemsstopmodulebanks(1);
    if (sndgs.aemsstreampurge)
        sndgs.aemsstreampurge();
    SNDPROFVOICES voices;
    if (SNDPROFILE_voices(&voices) > 0)
        return RESULT_ERR_INVOPT;
    // An effect bus still in use also refuses the restart; nothing of the platform has been
    // touched up to here.
    for (int bus = 0; fxBusesLinkList && bus < gMaxFxBuses; ++bus)
        if (fxBusesLinkList[bus])
            return RESULT_ERR_INVOPT;
    SNDI_freespkrtable();
    SNDPLATFORM_restore(WARM);
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    SNDSYSI_updatesso();
    // The copy was taken before the pending requests were applied, so its settings are refreshed
    // here.
    o.set = sndgs.sso.set;
    SNDPLATFORM_ModeSetUp(&o, outputmode);
    // Applied as before a start, so that every setting is accepted.
    sndgs.installed = 0;
    SNDSYS_setopts(&o);
    sndgs.installed = 1;
    SNDSYS_entercritical();
    // The voice count may have changed, so the table is built again. The heap and the bank list
    // stay as they are.
    SNDMEMI_free(sndgs.chan);
    SNDSYSI_chanpubinit();
    SNDSYS_leavecritical();
    SNDPLATFORM_init(WARM);
    gTotalOutputChannels = static_cast<uint8_t>(sndgs.sso.set.outputchannels + sndgs.sso.set.outputlfe);
    SNDI_spkrconfig();
    SNDI_precalcaztospkrvol();
    return 0;
}

bool Snd::System::IsInited() {
    return sndgs.installed == 1;
}

int Snd::System::Restore() {
    SNDSYS_restore();
    // The next Init then fails with a memory error until SetHeap is called again. The result is 0
    // even if the library was not running.
    pheap = nullptr;
    return 0;
}

bool Snd::System::IsLockedAroundCallsToSTREAM_Queuefile() {
    return bLockcallstoqueuefile;
}

void Snd::SNDOVUR6_abortmsg(const char *) {}

void Snd::SNDOVUR6_systemtask(void *, int) {
    SNDSYS_service();
}

void SNDOVUR_exithandler() {
    Snd::System::Restore();
}

int Snd::System::VectorToOvur6() {
    // Written to the global options, from which Init takes the copy that it later stores back.
    sndgs.sso.vec.abortmsg = SNDOVUR6_abortmsg;
    // Adds the task again only when gRunsRepeat has changed, so repeated calls do not make the
    // service run several times.
    if (systemtaskfor != gRunsRepeat) {
        systemtaskfor = gRunsRepeat;
        // The timer's ticks fall by the clock: where runs must repeat, the
        // service must not depend on where they fell.
        if (gRunsRepeat)
            SYNCTASK_add(SNDOVUR6_systemtask, -1, 0, nullptr);
        else
            SYNCTASK_add(SNDOVUR6_systemtask, 0, 1, nullptr);
    }
    SYSTEM_addexit(SNDOVUR_exithandler);
    return 0;
}

int Snd::Memory::SetHeap(Device device, void *heap, int size) {
    if (device != DEVICE_MAIN)
        return RESULT_ERR_INVOPT;
    // Only recorded here: the range is checked and cleared at Init, and must stay valid until
    // Restore.
    pheap = heap;
    heapsize = size;
    return 0;
}

int Snd::Memory::SetHeapThreshold(Device device, float fraction) {
    if (device != DEVICE_MAIN)
        return RESULT_ERR_INVOPT;
    // The setting is a whole percentage with the rest cut off: 0.5 is stored as 50.
    return ChangeOption(
        [&](SNDSYSSET &s) { s.sndheapthreshold = static_cast<uint8_t>(int(fraction * 100.0f)); });
}
