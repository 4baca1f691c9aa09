/*
 * Declares the records and entry points through which the common sound code and the console layer
 * work on the same voices, banks and device memory. The state hangs off one global, sndgs, which
 * points at the voice table, the bank slots and the heap record and holds the callbacks into other
 * modules. A timbre's tags are read into an SNDIPATCHHEADER, which the console layer takes
 * together with a master voice to play it. Transfers to device memory are started by one call and
 * polled for completion by another, with a request handle kept in between.
 */
#pragma once
// The sound library's internal records and functions, shared by its common
// part and its console layer.

#include "snd/source/library/cmn/snd.hpp"

#include <cstddef>
#include <cstdint>

// One segment of a volume envelope. Its end depends on the sign of duration: a negative one has no
// tick count to run down, so it lasts until something else moves the voice on.
struct ENVELOPE {
    int32_t duration;  // ticks, negative = endless
    int32_t targetvol; // 0-127
};

// Holds 128 signed entries, so an index must stay within 0 to 127 and a value within -128 to 127.
struct SCALINGTABLE {
    int8_t v[128];
};

// One voice of the voice table.
struct CHANPUB {
    // Not the same as the index into the voice table: SNDVOICEI_get takes a handle, while
    // SNDVOICEI_free, iSNDcalcvol and the console layer's calls take the index.
    int handle;
    int16_t voices[6];
    uint16_t patnum;
    int16_t bhandle;
    uint32_t frames;
    int sustainend;
    uint16_t azimuth;
    int16_t elevation;
    uint16_t samplerate;
    uint8_t samplerep;
    uint8_t numchan;
    uint16_t rendermode;
    uint8_t patchkey;
    uint8_t ismaster;
    // Sibling voices of one sound refer to their master by table index. Console calls such as
    // SNDPLATFORM_stop take that master rather than each sibling.
    int16_t masterchan;
    uint8_t priority;
    int8_t builtinvol;
    uint32_t timestamp;
    // The fade moves by this step on each 100 Hz pass until it reaches fadeTargetVol. A step of
    // 0.5 covers 50 units in 100 passes, which is one second.
    float fadePer100Hz;
    float fadeTargetVol;
    float programmedVol;
    // Running state of the current envelope segment. SNDI_envelopesegment sets it up again
    // whenever a new segment is entered, so these fields belong together and should not be changed
    // singly.
    int envpertick;
    int envvol;
    int envduration;
    float finalvol;
    uint16_t builtinazimuth;
    uint8_t isLfe;
    uint8_t pad;
    // Unsigned 16-bit like azimuth, so a sum stored back into 16 bits wraps round: 60000 + 10000
    // gives 4464.
    uint16_t azimuthOffsets[6];
    int8_t numenvelopes;
    int8_t curenvelope;
    int8_t releaseenvelope;
    int8_t drylevel;
    int8_t progfxlevel;
    uint8_t pad1[3];
    float *pFxVolume;
    int8_t pitchbend;
    uint8_t vollfolength;
    uint8_t pitchlfolength;
    uint8_t curvollfoentry;
    uint8_t curpitchlfoentry;
    int8_t status; // 0 free, 1 playing, 2 master kept for its siblings
    uint16_t timemult;
    // The voice holds pointers to its envelope and scaling tables, not copies, so the data behind
    // them must stay in memory for as long as the voice uses it.
    const ENVELOPE *paenvelope;
    const SCALINGTABLE *pvoltable;
    const SCALINGTABLE *pbendtable;
    const SCALINGTABLE *pvollfo;
    const SCALINGTABLE *ppitchlfo;
    int16_t pitchlfodepth;
    int16_t bendrange;
    int16_t initialdetune;
    uint16_t detunepitch;
    uint16_t progpitch;
    uint16_t finalpitch;
};

// One bank slot.
struct BANKLIST {
    BANKVER5 *phdr;
    // Device addresses held as plain numbers; they cannot be dereferenced on the host as phdr can.
    uint32_t piopram;
    uint32_t pspuram;
    int8_t locked;
    uint8_t pad[3];
};

// The main heap's state, at the very start of the heap block. Its pointers
// are arena offsets, so the record keeps its 24 bytes.
struct SNDMEMSTATE {
    uint32_t pheap;
    uint32_t r;
    int heapsize;
    uint32_t endaddr;
    int lowmark;
    int nummallocs;
};
// Six 4-byte fields give 24. A real pointer in place of an offset would take 8 bytes on a 64-bit
// host and shift everything laid out after the record.
static_assert(sizeof(SNDMEMSTATE) == 24);

struct SNDMEMREC {
    uint32_t addr;
    int size;
};
// addr is a 32-bit number for the same reason: the record stays at 8 bytes whatever the host's
// pointer size.
static_assert(sizeof(SNDMEMREC) == 8);

struct SNDLINKNODE {
    SNDLINKNODE *pnext;
    SNDLINKNODE *pprev;
};

// The list is intrusive: the links live inside the caller's own record, so a node can be in one
// list at a time and must stay alive until it is removed.
struct SNDLINKLIST {
    SNDLINKNODE *phead;
    SNDLINKNODE *ptail;
    int items;
};

struct SNDGLOBALSTATE {
    SNDSYSOPTS sso;
    SNDSYSSET prevset;
    int8_t installed;
    int8_t incritical;
    int8_t numserverclients100hz;
    int8_t numserverclients;
    int16_t voicestotal;
    int8_t numuserdataclients;
    uint8_t cputypes;
    uint32_t audiotick;
    // Each of the two client tables has six slots, which is the upper limit for its counter above.
    SNDSERVERCLIENT serverclient100hz[6];
    SNDSERVERCLIENT serverclient[6];
    SNDUSERDATACLIENT userdataclient[4];
    // The core reaches these modules through pointers only, so it needs no link-time reference to
    // them.
    void (*aemsrestore)();
    void (*aemsstopmodulebanks)(int all);
    void (*aemsstreamrestore)();
    void (*eventrestore)();
    int (*bankremove)(int handle);
    void (*midirestore)();
    void (*streamrestore)();
    void (*aemsstreampurge)();
    CHANPUB *chan;
    BANKLIST *banklist;
    SNDMEMSTATE *mm;
    uint16_t srcchancfg3d[6][6];
    void (*profileenter)();
    void (*profileleave)();
    uint32_t servertick;
    int16_t currenttimerhz;
    int16_t servicesskipped;
    char aborted;
    char logmixing;
    void (*logcallbackfn)(const char *text);
    uint8_t debugpad[2];
};

extern SNDGLOBALSTATE sndgs;

// The internal patch header: one timbre, read from its tags.
struct SNDIPATCHHEADER {
    int16_t masterranddetune;
    int8_t platformver;
    int8_t numchan;
    int16_t detune;
    int16_t randdetune;
    int8_t velmin;
    int8_t velmax;
    int8_t keymin;
    int8_t keymax;
    int8_t priority;
    int8_t basekey;
    int8_t releaseenvelope;
    int8_t numenvelopes;
    int8_t bendrange;
    int8_t pan;
    int8_t randpan;
    uint8_t samplerep;
    int8_t vol;
    int8_t randvol;
    int8_t fxlevel0;
    // Counts the used entries of puserdata and userdatasize, which run in parallel and hold four
    // at most.
    int8_t numuserdata;
    uint16_t rendermode;
    int8_t initialenvvol;
    uint8_t lfovollength;
    int8_t lfovolrand;
    uint8_t lfopitchlength;
    uint8_t lfopitchrand;
    int8_t panmult;
    const SCALINGTABLE *pvoltable;
    const SCALINGTABLE *pbendtable;
    const ENVELOPE *penvelope;
    const SCALINGTABLE *plfovol;
    const SCALINGTABLE *plfopitch;
    void *puserdata[4];
    int32_t userdatasize[4];
    int16_t lfopitchdepth;
    uint16_t samplerate;
    int32_t totalframes;
    int32_t sustainstart;
    int32_t sustainend;
    uint8_t *paudioramaddr; // the 32-bit device-address slot inside the patch
    // The per-channel arrays from here on have six entries, so numchan may not exceed 6 when it is
    // used to index them.
    int32_t sampleoffset[6];
    int32_t loopoffset[6];
    void *ptimestretchdata[6];
    uint16_t timestretchsize[6];
    uint16_t azimuth[6];
    const uint8_t *ptimbre;
};

struct SNDTAGINFO {
    const uint8_t *ptag;
    int32_t tagtype;
    int32_t tagval;
    const uint8_t *tagptr;
    uint32_t tagsize;
};

// Built from bytes alone, so it has no padding and no alignment need and can be laid over any
// address in a bank image. It takes 4 bytes, against 8 for GENTAGGEDPATCH.
struct TAGGEDPATCH {
    uint8_t id[2];
    uint8_t platform;
    uint8_t flags;
};

namespace Sndgendef {
struct GENTAGGEDPATCH {
    uint8_t id[4];
    uint8_t MajorVersion;
    uint8_t MinorVersion;
    uint8_t PatchVersion;
    uint8_t pad;
};
} // namespace Sndgendef

extern const ENVELOPE snddefaultenvelope;

namespace Snd {

// The flag sits beside the value because every number, 0 included, may be a real request; the
// value alone could not say that nothing is pending.
struct VoicesNext {
    uint8_t value;
    int changed;
};
struct OutputSampleRateNext {
    uint16_t value;
    int changed;
};
struct OutputModeNext {
    OutputMode value;
    int changed;
};
struct VariableTimerClient {
    // As the first member it shares the client's address, so a node taken from the list can be
    // cast back to its VariableTimerClient.
    SNDLINKNODE ln;
    void (*pClientFunc)(void *data);
    void *pClientData;
};

extern VoicesNext gVoicesNext[DEVICE_MAX];
extern OutputSampleRateNext gOutputSampleRateNext[DEVICE_MAX];
// A single record, unlike the two arrays above, which have an entry for each device.
extern OutputModeNext gOutputModeNext;
extern SNDLINKLIST gVariableTimerList;
extern uint32_t gVariableTimerTick;
extern float gVariableTimerPeriod;
// The lock and unlock functions form a pair and must be replaced together, with the lock not held;
// otherwise one mutex is taken and another released.
extern void (*gMutexLockFn)();
extern void (*gMutexUnlockFn)();
void DefaultMutexLockFn();
void DefaultMutexUnlockFn();

enum FoldDownTarget {
    FOLDDOWNTARGET_MONO = 0,
    FOLDDOWNTARGET_STEREO = 1,
    FOLDDOWNTARGET_QUAD = 2,
    FOLDDOWNTARGET_5POINT1 = 3,
};
// Five positions against six channels elsewhere: in a 5.1 layout the low-frequency channel has no
// direction.
extern float gSpeakerPositions[5];
extern FoldDownTarget gFoldDownTarget;

void SNDOVUR6_abortmsg(const char *message);
void SNDOVUR6_systemtask(void *data, int lateness);

namespace Zodu {
class System {
public:
    // The size is a uint32_t, so where size_t is 64 bits wide std::memcpy has a different type and
    // needs a small wrapper.
    typedef void *(*MemCpyFn)(void *to, const void *from, uint32_t bytes);
    static int SetMemCpy(MemCpyFn fn);
};
// The copy routine of the decoders.
extern System::MemCpyFn gpMemCpy;
} // namespace Zodu

} // namespace Snd

void SNDOVUR_exithandler();

// System.
int SNDSYSI_init(void *heap, int size, int version);
void SNDSYSI_chanpubinit();
void SNDSYSI_updatesso();
void SNDSYSI_timerservice(int rate);
void SNDSYSI_100hzserver();
void SNDSYSI_variabletimerservice();
int iSNDserveraddclient(SNDSERVERCLIENT client);
// The client comes by value, as it does when added, so its entry has to be found by comparing
// contents and not by slot address.
void iSNDserverremoveclient(SNDSERVERCLIENT client);
void iSNDserve();
// Prints a message of the library on the console.
void SNDI_message(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Memory.
void SNDMEMI_init(void *heap, int size);
// GlobalFxProcessor enters the critical section around this call and around SNDMEMI_free, and
// takes a null result as a failed allocation.
void *SNDMEMI_allocz(int bytes);
void SNDMEMI_free(void *block);
uint32_t SNDMEMI_constrain(uint32_t *offset, int *size);
int SNDMEMI_restore();
// Buffer and size are passed by address, so one print can leave them where the next should
// continue.
int SNDMEMI_format(char **buffer, int *size);
int SNDMEMI_printf(char **buffer, int *size, const char *format, ...) __attribute__((format(printf, 3, 4)));

// Voices.
int SNDVOICEI_alloc(int count, int priority, int *handle, int first, int last);
void SNDVOICEI_free(int voice);
int SNDVOICEI_get(int handle);
int SNDVOICEI_isreserved(int voice, int count);
void SNDVOICEI_tick();
int SNDI_validrendermode(int *position, const SNDIPATCHHEADER *hdr);
void SNDI_checkplayopts(SNDPLAYOPTS *opts);
void iSNDcalcvol(int voice);
void iSNDcalcpitch(int voice);
// Cents are hundredths of a semitone: 1200 make an octave, a frequency ratio of 2.
int iSNDdetunetolinear(int cents);
// Enters an envelope segment: its length, and the step towards its target.
void SNDI_envelopesegment(CHANPUB *c, const ENVELOPE *segment);

// Arithmetic helpers.
uint32_t iSNDrandom();
void SNDI_randomseed(uint32_t seed);
int randrange(int r);
int iSNDsin(int angle);
float SNDI_sin(float x);
float SNDI_cos(float x);
float SNDI_rootof1plusx(float x);
int SNDI_cheapsqrt(int n);
int SNDI_findprime(int a, int b);
int SNDI_findmult16(int a, int b);
void SNDLINKI_init(SNDLINKLIST *list);
void SNDLINKI_push(SNDLINKLIST *list, SNDLINKNODE *node);
void SNDLINKI_pushtail(SNDLINKLIST *list, SNDLINKNODE *node);
SNDLINKNODE *SNDLINKI_pop(SNDLINKLIST *list);
void SNDLINKI_remove(SNDLINKLIST *list, SNDLINKNODE *node);

// Positioning.
struct SNDGAINPAIR {
    float first;
    float second;
};
extern uint8_t *sndaztospkr[6];
extern uint8_t *sndaztospkr_buf;
void SNDI_spkrconfig();
int SNDI_precalcaztospkrvol();
void SNDI_freespkrtable();
void SNDI_aztospkrvol(uint16_t azimuth, float *gains);
void SNDI_equalpower(SNDGAINPAIR *pair, float a, float b, float x);
int SNDI_dolby(uint16_t azimuth, float *left, float *right, int prevleft, int prevright);
uint16_t SNDI_pantoazimuth(int pan);

// Tags and patch headers.
int32_t SNDI_getb(const void *p, int n);
int SNDI_gettag(SNDTAGINFO *info);
// The read position is passed by address, so the call can move it on and the caller can go from
// one timbre to the next.
int SNDI_parsetimbre(const uint8_t **pp, SNDIPATCHHEADER *hdr);
void SNDI_patchtohdr(void *base, TAGGEDPATCH *patch, SNDSAMPLEFORMAT *fmt, SNDSAMPLEATTR *attr,
                     SNDSAMPLEDESC *desc, unsigned char *isgen);
void SNDI_patchtohdrgen(void *base, Sndgendef::GENTAGGEDPATCH *hdr, SNDSAMPLEFORMAT *fmt, SNDSAMPLEATTR *attr,
                        SNDSAMPLEDESC *desc);

// Banks.
// -7 (with a message) unless the image passes the check at the size its parts declare.
int SNDBANKI_checkimage(const BANKVER5 *bank);
int SNDBANKI_alloc();
TAGGEDPATCH *SNDBANKI_getppatch(BANKVER5 *bank, int n);
int SNDBANKI_valid(int handle);
// Works on the patch in place: it is not const, and the device-address slot that
// SNDIPATCHHEADER::paudioramaddr points at lies inside it.
int SNDBANKI_asyncresolvepatch(int memtype, TAGGEDPATCH *patch, uint32_t ram, int *scratch);
void SNDBANKI_userdatacallback(SNDIPATCHHEADER *hdr, int handle, int type);
// CHANPUB::patchkey is a uint8_t, so there are only 256 distinct keys and they have to be reused.
int SNDBANKI_findfreekey();
int iSNDpatchkey(int voice, int *iter);
int SNDBANKI_playpatch(int handle, int patch, SNDPLAYOPTS *opts);
int SNDBANKI_playtimbre(int bank, int patch, void *base, SNDPLAYOPTS *opts, SNDIPATCHHEADER *hdr, int key,
                        int velocity, int masterdetune);

// Packet players: the queued callbacks, run by the driver thread each tick.
void SNDPKTPLAYI_flushcallbackdata();

// The console layer.
int SNDPLATFORM_init(Snd::StartMode mode);
int SNDPLATFORM_restore(Snd::StartMode mode);
int SNDPLATFORM_outputcaps(SNDSYSOPTS *opts);
void SNDPLATFORM_outputset(SNDSYSOPTS *opts);
void SNDPLATFORM_ModeSetUp(SNDSYSOPTS *opts, Snd::OutputMode mode);
void SNDPLATFORM_getvoicerange(int mode, int *first, int *last);
int SNDPLATFORM_outputlatency();
uint32_t SNDPLATFORM_memalloc(int location, int bytes);
// An address means something only together with its location, so pass the same location that
// SNDPLATFORM_memalloc was given.
int SNDPLATFORM_memfree(int location, uint32_t address);
int SNDPLATFORM_memlimits(int low, int high);
int SNDPLATFORM_memlargestunused(int *address);
int SNDPLATFORM_memdisplay(char **buffer, int *size);
void SNDPLATFORM_setpitch(int master);
void SNDPLATFORM_setfxlevel(int voice, int bus);
int SNDPLATFORM_stop(int master);
int SNDPLATFORM_timemult(int master, int factor);
int SNDPLATFORM_lowpass(int master, int cutoff);
int SNDPLATFORM_highpass(int master, int cutoff);
int SNDPLATFORM_filteradd(int master, SNDFILTERDEF *def);
int SNDPLATFORM_getcurframe(int voice);
int SNDPLATFORM_playtimbre(SNDIPATCHHEADER *hdr, void *base, int master, int timemult, int lowpass,
                           int highpass);
int SNDPLATFORM_asyncresolvetimbre(SNDIPATCHHEADER *hdr, uint32_t block, int *first);
int SNDPLATFORM_packetplay(int player, int master, int timemult, int lowpass, int highpass,
                           SNDSAMPLEFORMAT *fmt, SNDSAMPLEATTR *attr);
int SNDPLATFORM_packetoverhead();
int SNDPLATFORM_packetplaycreate();
int SNDPLATFORM_packetplaydestroy();
int SNDDRV_memconstrain(int *unit, int *size);
void SNDDRV_setspufxmem(int type);
// True when an encoder for the encoded multichannel output is linked in.
bool SNDDRV_hasencoder();

// Defined in full here because the asynchronous bank records embed it by value, which a forward
// declaration would not allow.
struct CmnRequestHandle {
    uint32_t handle;
    void *requestDetails;
};
// Only starts the transfer. The source bytes must stay unchanged until
// SNDPLATFORM_downloadcompleteNew reports the request finished, so a load buffer cannot be
// refilled before then.
CmnRequestHandle SNDPLATFORM_downloadNew(int location, const void *from, uint32_t to, int bytes, int priority,
                                         int type);
int SNDPLATFORM_downloadcompleteNew(CmnRequestHandle request);

void SNDI_mutexalloc();
void SNDI_mutexfree();
void SNDI_mutexlock();
void SNDI_mutexunlock();

namespace Snd {
// A forward declaration is enough, since Hal only passes pointers to it.
struct GlobalFxProcessorData;
class Hal {
public:
    static void SetVolInternal(int voice);
    static void SetVol(int voice);
    static void SetDry(int voice);
    static void SetPan(int voice);
    static int SetPresetFx(GlobalFxProcessorData *data, int preset);
    // GlobalFxProcessor stores the result of this call and of Reset as instanceHandle and does not
    // test it as a status.
    static int SetCustomFx(GlobalFxProcessorData *data, void *description);
    static int Reset(GlobalFxProcessorData *data);
};
} // namespace Snd

// The result type of the console layer's device memory locations.
constexpr int SNDMEMLOC_SPU = 8;
// Does not fit in 8 bits: stored in a uint8_t it would become 0, so locations are passed as int.
constexpr int SNDMEMLOC_IOP = 0x100;
