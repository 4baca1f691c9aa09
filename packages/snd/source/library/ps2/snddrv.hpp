#pragma once
// The console driver: the records exchanged with the I/O processor's sound
// driver, the driver record, and the transfer queue.

#include "snd/source/library/cmn/sndi.hpp"

#include "Host/iop/sif.hpp"

#include <cstdint>

constexpr uint32_t SNDDRV_SERVER = 0x534E44;
constexpr uint32_t SNDDRV_VERSION = 0x00090A00;
constexpr int SNDDRV_TAGBUFSIZE = 11264;
constexpr int SNDDRV_HWVOICES = 48;
constexpr int SNDDRV_IOPVOICES = 16;

struct SNDDRVEETOSPUVOICE {
    uint32_t startaddr;
    uint16_t pitch;
    int8_t vol[2]; // left, right
};
static_assert(sizeof(SNDDRVEETOSPUVOICE) == 8);

struct SNDDRVEETOIOPVOICE {
    uint32_t startaddr;
    uint16_t pitch;
    int8_t drybusgain[6];
    int8_t wetbusgain[1];
    uint8_t pad[3];
};
static_assert(sizeof(SNDDRVEETOIOPVOICE) == 16);

// The command block, rewritten in place every tick.
struct SNDDRVEETOIOP {
    uint64_t wetbusbits;
    uint64_t drybusbits;
    int8_t effecttype;
    int8_t effectdelay;
    int8_t effectfeedback;
    uint8_t iopcpuresamplequality;
    int16_t effectvolleft;
    int16_t effectvolright;
    int32_t effectOutputLevelIop;
    uint8_t pad[4];
    SNDDRVEETOSPUVOICE sv[SNDDRV_HWVOICES];
    SNDDRVEETOIOPVOICE iv[SNDDRV_IOPVOICES];
};
static_assert(sizeof(SNDDRVEETOIOP) == 672);

// The status block the I/O processor writes into main memory every tick.
struct SNDDRVIOPTOEE {
    uint32_t seqnumtop;
    int32_t iopcpu;
    uint8_t pad[52];
    struct {
        uint32_t startaddr;
        uint32_t curaddr;
    } sv[SNDDRV_HWVOICES];
    struct {
        uint32_t startaddr;
        int32_t curframe;
    } iv[SNDDRV_IOPVOICES];
    uint32_t seqnumbottom;
};
static_assert(sizeof(SNDDRVIOPTOEE) == 576);

struct SNDIOPRPCINIT {
    uint32_t ver;
    uint32_t ioptoeeaddr;
    uint32_t dtspcmaddr;
    uint16_t outputratemaincpu;
    uint16_t outputrateiopcpu;
    uint8_t outputchannels;
    uint8_t outputlfe;
    uint8_t voicesiopcpu;
    uint8_t routespufxtoiopcpu;
};
static_assert(sizeof(SNDIOPRPCINIT) == 20);

// Tag ids of the tag buffer's elements.
enum {
    SNDIOPTAG_HEADER = 0,
    SNDIOPTAG_MIXBUF = 1,
    SNDIOPTAG_FXBUF = 2,
    SNDIOPTAG_VOICECMD = 3,
    SNDIOPTAG_DTSBUF = 4,
    SNDIOPTAG_FOOTER = 5,
    SNDIOPTAG_END = 6,
};

struct SNDIOPTAGHEADER {
    uint32_t audiotick;
    uint32_t tagbufsize;
    uint8_t pad[4];
};

struct SNDIOPTAGFOOTER {
    uint32_t audiotick;
    uint8_t pad[8];
};

struct SNDDRVVOICE {
    float balances[6];
    uint32_t sampleaddr;
    int16_t prevlvol;
    int16_t prevrvol;
};

struct SNDDRVMEMREC {
    uint16_t addr;
    uint16_t size;
};

struct SNDDRVMEMSTATE {
    uint16_t nummallocs;
    uint16_t startaddr;
    uint16_t endaddr;
    uint16_t reverbaddr;
    SNDDRVMEMREC *pr;
};

// The driver record. The status block the I/O processor writes lies in the
// heap rather than here: it is reached by a 32-bit main-memory address,
// which only the arena gives.
struct SNDDRV {
    uint8_t rpcsendbuf[2048];
    SNDDRVIOPTOEE ioptoee;
    sceSifClientData rpccd;
    SNDDRVIOPTOEE *pioptoee;
    SNDDRVIOPTOEE *pioptoeedma;
    SNDDRVEETOIOP *peetoiop;
    SNDIOPTAGHEADER *psith;
    SNDIOPTAGFOOTER *psitf;
    SNDDRVVOICE voice[96];
    SNDDRVMEMSTATE mm;
    int serversema;
    int vblhandlerid;
    uint8_t pad;
    int8_t installed;
    uint16_t scratchpadsize;
    int16_t framestomix;
    uint16_t tagindex;
    uint8_t *ptagbuf;
    uint32_t startaddrsync;
    int16_t *pmixbuf[6];
    void *palloceddtsbuf;
    int16_t *porigdtsmixbuf;
    int16_t *pdtsmixbuf[6];
    uint8_t *pdtsbuf;
    void *pdtspermbuf;
    void *pdtstempbuf;
    sceSifDmaData sifdma;
    int mutex;
    int mutexowner;
    int mutexlocks;
    uint32_t SP_d8_madr, SP_d8_sadr, SP_d8_qwc, SP_d9_madr, SP_d9_tadr, SP_d9_sadr, SP_d9_qwc;
    void *SP_buff;
};

extern SNDDRV snddrv;
extern uint8_t sndtagbuf[SNDDRV_TAGBUFSIZE];
extern int SNDDRVthreadid;
// The multichannel encoder's entry points: null unless one is linked in.
extern int (*sndpdtsquerymemsize)(int mode, int quality, int *permanent, int *temporary);
extern int (*sndpdtsinit)(int mode, int quality, void *permanent);
extern int (*sndpdtsencode)(int16_t **input, uint8_t *output, void *temporary);
extern int hwFxBusID;

// Sound RAM: 64-byte units, the first 321 the sound processor's own.
constexpr int SNDDRV_RAMUNITS = 32768;
constexpr int SNDDRV_FIRSTUNIT = 321;

void SNDDRV_resettagbuf();
void SNDDRV_thread(void *arg);
void SNDDRV_iopinterrupt(void *packet, void *arg);
int SNDDRV_vblankcb(int cause, void *arg);
void SNDDRV_updatevoices();
int SNDDRV_rpc(int function, const void *data, int size);
void SNDDRV_mixvoicefree(int mixervoice);
int SNDDRV_getmastervoice(int mixervoice);
int SNDDRV_getsamplechan(int mixervoice);
void SNDDRV_setspuvol(Snd::GlobalFxProcessorData *data);
void SNDDRV_setiopvol(Snd::GlobalFxProcessorData *data);
void SNDDRV_setiopfx(void *description);
void SNDDRV_strcat(char *to, const char *from);

struct VU0REGISTERS {
    uint8_t vf1_31[31][16];
    uint8_t acc[16];
    uint32_t macflags;
    uint32_t statflags;
};
void SNDSYSI_savevu0registers(VU0REGISTERS *regs);
void SNDSYSI_restorevu0registers(VU0REGISTERS *regs);
void SNDDRV_savescratchpad();
void SNDDRV_restorescratchpad();

// Voice helpers of the console layer.
inline bool SNDDRVI_ishardware(const CHANPUB &c) {
    return (c.rendermode & SNDRENDER_SPU) != 0;
}
inline bool SNDDRVI_isiop(const CHANPUB &c) {
    return !SNDDRVI_ishardware(c) && (c.rendermode & SNDRENDER_IOPCPU) != 0;
}
// The encoded-only output mode doubles every hardware voice on the second core.
inline bool SNDDRVI_doubled() {
    return sndgs.sso.set.outputspdifmode == 2;
}

namespace Snd {

enum DmaPriority { LOW = 0, MEDIUM = 1, HIGH = 2 };
enum DmaTransferType { ASYNC = 0, SYNC = 1 };

struct CListNode {
    CListNode *pNext;
};

struct CListQueue {
    CListNode *phead;
    CListNode *ptail;
    int entries;
};

struct DmaRequest {
    CListNode linkNode;
    int playloc;
    uint32_t pSrc; // arena offset
    uint32_t pDst;
    int length;    // bytes of this piece, a multiple of 64
    int srcLength; // bytes of it the source holds
    uint32_t handle;
    DmaPriority priority;
    DmaTransferType transferType;
};

struct DmaRequestHandle {
    uint32_t handle;
    DmaRequest *pRequest;
};

struct DMAMSG {
    uint8_t Hdr[16];
    int32_t cmd;
    int32_t handle;
    uint32_t psrc;
    uint32_t pdst;
    uint16_t length;
    int16_t priority;
    uint8_t pad[12];
};
static_assert(sizeof(DMAMSG) == 48);

class Dma {
public:
    static constexpr int MAX_DMA_REQUESTS = 28;
    static constexpr int NUM_LISTS = 3;
    static constexpr int DM_MAX_LENGTH = 4096;
    static constexpr int MIN_FREELIST_ENTRIES = 5;
    static constexpr int DMA_THREAD_STACK_SIZE = 2048;

    static int Init();
    static int Restore();
    // A refused request's handle is negative (-9 when no record came free).
    static DmaRequestHandle QueueRequest(int playloc, uint32_t source, uint32_t destination, int length,
                                         DmaPriority priority, DmaTransferType type);
    static int IsComplete(DmaRequestHandle handle);
    static void CompletionHandler(uint32_t handle);
    static void DmaThread(void *arg);

    static DmaRequest sRequestBuff[MAX_DMA_REQUESTS];
    static CListQueue sListFree;
    static CListQueue sListQueued[NUM_LISTS];
    static int sDmaActive;
    static uint32_t sTransferedAt;
    static uint32_t sHandleSeqNum;
    static uint32_t sLastQueueID;
    static int sDmaThreadSema;
    static int sDmaThreadID;
    static sceSifDmaData sSpuDmaDataTemp;
};

} // namespace Snd
