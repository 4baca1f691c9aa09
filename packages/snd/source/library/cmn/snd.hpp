#pragma once
// The sound library's public interface: the flat SND functions, which return
// the library's result codes (0 or more success, negative failure), the
// option records that size the library, and the class facade Snd::System /
// Snd::Memory, which returns Snd::Result values.

#include "snd/source/library/cmn/sndtables.hpp"

#include <cstdint>

// Render-mode bits: where a voice is rendered and how it is positioned.
constexpr uint16_t SNDRENDER_MAINCPU = 0x0004;
constexpr uint16_t SNDRENDER_SPU = 0x0008;
constexpr uint16_t SNDRENDER_PLAIN = 0x0020;
constexpr uint16_t SNDRENDER_SURROUND = 0x0040;
constexpr uint16_t SNDRENDER_IOPCPU = 0x0100;
constexpr uint16_t SNDRENDER_DEVICEMASK = 0x070C;
constexpr uint16_t SNDRENDER_PANMASK = 0x0060;

struct SNDSYSCAP {
    uint16_t outputratemin;
    uint16_t outputratemax;
    uint8_t outputchannelsmin;
    uint8_t outputchannelsmax;
    uint8_t voicesmaincpumax;
    uint8_t voicesiopcpumax;
    uint8_t voicesspumax;
    uint8_t voicesds2dhwmax;
    uint8_t voicesdspmax;
    uint8_t eax;
    uint8_t numrendermodes;
    uint16_t rendermode[6];
};

struct SNDSYSSET {
    int packetbufsize;
    uint32_t randomseed;
    uint16_t maxbanks;
    uint16_t outputrate;
    uint16_t outputrateiopcpu;
    uint8_t voicesmaincpu;
    uint8_t voicesiopcpu;
    uint8_t voicesspu;
    uint8_t voicesds2dhw;
    uint8_t voicesdsp;
    int8_t compatibility;
    float updateperiod;
    uint8_t stealequalpriorityvoices;
    uint8_t usesse;
    uint8_t useeax;
    uint8_t loadiopmodules;
    uint8_t resamplequality;
    uint8_t iopcpuresamplequality;
    uint8_t routemaincpufxtoiopcpu;
    uint8_t routespufxtoiopcpu;
    uint8_t emulationsubtype;
    uint8_t initaram;
    uint8_t maxstreams;
    uint8_t outputchannels;
    uint8_t outputlfe;
    uint8_t outputspdifmode;
    uint8_t dtsquality;
    uint8_t sndheapthreshold;
    uint8_t numrendermodes;
    uint8_t useASIOdriver;
    uint16_t rendermode[6];
    uint32_t arampooladdr;
    int arampoolsize;
    void *hwheap;
    int hwheapsize;
    void *fastramaddr;
    int fastramsize;
    const char *iopmodulepath;
    void *ASIOconfig;
    void *snd2asio;
    uint16_t virtualspkrcfg3d[6][6];
};

struct SNDSYSVEC {
    void *(*aramalloc)(int bytes);
    void (*aramfree)(void *block);
    void (*abortmsg)(const char *message);
    void (*profileenter)();
    void (*profileleave)();
};

struct SNDSYSOPTS {
    SNDSYSCAP cap;
    SNDSYSSET set;
    SNDSYSVEC vec;
};

// Play options of every play call.
struct SNDPLAYOPTS {
    int8_t vol;
    int8_t bend;
    int8_t keynum;
    int8_t velocity;
    int8_t drylevel;
    int8_t fxlevel0;
    uint16_t azimuth;
    int16_t elevation;
    uint16_t pitchmult;
    uint16_t timemult;
    uint16_t tempomult;
    uint16_t pad2;
    uint16_t lowpasscutoff;
    uint16_t highpasscutoff;
};

struct SNDPROFVOICES {
    uint16_t currentmaincpu;
    uint8_t currentiopcpu;
    uint8_t currentspu;
    uint16_t currentdsp;
    uint16_t currentds2dhw;
    uint16_t currentds3dhw;
    uint8_t pad[2];
};
static_assert(sizeof(SNDPROFVOICES) == 12);

// Public sample description of a patch.
struct SNDSAMPLEFORMAT {
    uint16_t samplerate;
    uint8_t channels;
    uint8_t samplerep;
};

struct SNDSAMPLEATTR {
    int16_t detune;
    int8_t priority;
    int8_t vol;
    int8_t pan;
    int8_t fxlevel0;
    int8_t bendrange;
    uint8_t platformver;
    uint16_t rendermode;
    uint8_t padchar[2];
    uint16_t azimuth[6];
    void *ptsdata[6];
    int32_t tsdatasize[6];
    void *puserdata[4];
    int32_t userdatasize[4];
};

struct SNDSAMPLEDESC {
    uint32_t totalframes;
    uintptr_t psamples[6];
};

// A sample bank image: the header part (this record and every patch
// header), the I/O-processor part and the sound-RAM part, in that order.
struct BANKVER5 {
    uint32_t id;
    uint8_t ver;
    int8_t resolved;
    uint16_t numpatches;
    int32_t hdrsize;
    int32_t spusize;
    int32_t iopcpusize;
    int32_t patch[512];
};
static_assert(sizeof(BANKVER5) == 2068);

constexpr int SNDBANK_MAXPATCHES = 512;

// What a user-data client is told about a timbre.
struct SNDUSERDATACBINFO {
    int32_t type; // 0 loaded and resolved, 1 started as a voice group, 2 bank removed
    void *pdata;
    int32_t size;
    int32_t shandle;
    void *sndstrmrequest;
};

typedef void (*SNDSERVERCLIENT)();
typedef void (*SNDUSERDATACLIENT)(SNDUSERDATACBINFO *info);

// System.
int SNDSYS_getopts(SNDSYSOPTS *opts);
int SNDSYS_setopts(SNDSYSOPTS *opts);
int SNDSYS_restore();
void SNDSYS_entercritical();
void SNDSYS_leavecritical();
int SNDSYS_add100hzclient(SNDSERVERCLIENT client);
void SNDSYS_remove100hzclient(SNDSERVERCLIENT client);
// At most four clients; a fifth is refused (-9).
int SNDSYS_adduserdataclient(SNDUSERDATACLIENT client);
void SNDSYS_removeuserdataclient(SNDUSERDATACLIENT client);
void SNDSYS_service();
int SNDPROFILE_outputlatency();
int SNDPROFILE_voices(SNDPROFVOICES *voices);

// Memory.
int SNDMEM_report(char *buffer, int size);
int SNDMEM_gethighwater();
int SNDmemlimits(int low, int high);
int SNDmemlargestunused(int *address);

// Voice controls, by public voice handle.
int SNDvol(int handle, int vol);
int SNDpitchmult(int handle, int factor);
int SNDfxlevel(int handle, int bus, int level);
int SNDCTRL_drylevel(int handle, int level);
int SNDCTRL_lowpass(int handle, int cutoff);
struct SNDFILTERDEF;
int SNDCTRL_filteradd(int handle, SNDFILTERDEF *def);
int SNDCTRL_timemult(int handle, int factor);
int SNDtimeremaining(int handle);
int SNDCTRL_getprogvol(int handle);
int SNDover(int handle);
int SNDstop(int handle);
int SND3dpos(int handle, int azimuth, int elevation);

// Records and defaults.
int SND_attrsetdef(SNDSAMPLEATTR *attr);
int SNDplaysetdef(SNDPLAYOPTS *opts);

// Sample banks.
int SNDbankadd(int *phandle, BANKVER5 *bank);
int SNDbankremove(int handle);
int SNDbankheadersize(int handle);
int SNDbankheadercopy(void *dest, int handle);
int SNDBANK_patchinfo(int handle, int patch, SNDSAMPLEFORMAT *fmt, SNDSAMPLEATTR *attr, SNDSAMPLEDESC *desc);
int SNDBANK_play(int handle, int patch, SNDPLAYOPTS *opts);
// Checks a bank image of `bytes` bytes before use; 0, or -7 with the
// problem (naming the patch) in the buffer.
// `mainbytes` (when not negative) bounds the main-processor samples: a bank
// loaded from a file keeps only its header part in main memory.
int SNDBANKI_check(const BANKVER5 *bank, int bytes, char *problem, int problemSize, int mainbytes = -1);

namespace Snd {

extern void *pheap;
extern int heapsize;
extern OutputMode outputmode;
extern float gMasterVol;
extern int gMaxFxBuses;
extern uint8_t gTotalOutputChannels;
// Set (before the library starts) where a run must repeat exactly: a
// transfer to device memory that is asked about is waited for (bounded), and
// the library's system task runs at every synchronous-task run rather than
// on the timer's ticks.
extern int gRunsRepeat;

class System {
public:
    static int SetMaxBanks(int banks);
    static int SetMaxStreams(int streams);
    static int SetSndLoadsIopModules(bool loads);
    static int SetOutputSampleRate(Device device, int rate);
    static int SetVoices(Device device, int count);
    static int CapOutputMode(OutputMode mode, bool *supported);
    static int SetOutputMode(OutputMode mode);
    static int GetOutputModeName(OutputMode mode, const char **name);
    static int Init(int version);
    static int ReInit();
    static bool IsInited();
    static int Restore();
    static bool IsLockedAroundCallsToSTREAM_Queuefile();
    static int VectorToOvur6();
    // Makes the interface registry's lock the library's critical section, so
    // that the registry and the library exclude each other with one lock.
    static int VectorToRuriMutex();

    static bool bLockcallstoqueuefile;
};

class Memory {
public:
    static int SetHeap(Device device, void *heap, int size);
    static int SetHeapThreshold(Device device, float fraction);
};

class Util {
public:
    // Grows an element array to at least `needed` elements; -6, keeping the
    // old array, when the heap cannot hold the grown one.
    static int ReallocBuf(void **buffer, int *count, int needed, int elementSize);
    static void *MemCpy(void *to, const void *from, uint32_t bytes);
    // Gives each voice of the set its channel's place in the default layout.
    static void SetDefaultAzimuths(int voice);
};

// The facade result of a library code.
Result ConvertResult(int code);

} // namespace Snd
