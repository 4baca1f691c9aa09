#pragma once
// A debugging aid: walks a DMA source chain tag by tag and follows the VIF
// or GIF stream each transfer carries (what data follows, how many bytes,
// which unpack cycle holds), printing the tags and codes to the terminal;
// and the routines of the DMA controller, of which the VIF channel syncs
// are used outside debugging.

#include <cstdint>

struct sDmaSrcTag;

// channel: 0 VIF0, 1 VIF1, 2 GIF (others print only the tags). The walk
// ends at REFE, CALL, RET or END, at a tag outside memory, or after
// kDumpTagLimit tags or kDumpLineLimit lines, each with a message.
void DumpDmaChain(int channel, void *chain);
constexpr int kDumpTagLimit = 4096;
constexpr int kDumpLineLimit = 16384;

// The source-chain tag as the dumper reads it (sDmaSrcTag is its twin).
struct DmaTag {
    uint64_t Lo;
    uint32_t Vif[2];

    unsigned int qwc() const { return static_cast<unsigned int>(Lo & 0xFFFF); }
    unsigned int pce() const { return static_cast<unsigned int>(Lo >> 26 & 3); }
    unsigned int id() const { return static_cast<unsigned int>(Lo >> 28 & 7); }
    unsigned int irq() const { return static_cast<unsigned int>(Lo >> 31 & 1); }
    uint32_t addr() const { return static_cast<uint32_t>(Lo >> 32 & 0x7FFFFFFF); }
    unsigned int spr() const { return static_cast<unsigned int>(Lo >> 63); }
};
static_assert(sizeof(DmaTag) == 16);

struct VifTag {
    uint32_t Code;

    unsigned int immediate() const { return Code & 0xFFFF; }
    unsigned int num() const { return Code >> 16 & 0xFF; }
    unsigned int cmd() const { return Code >> 24; }
    unsigned int command() const { return Code >> 24 & 0x7F; }
};
struct sVifTag : VifTag {
    const char *commandName() const;
};
static_assert(sizeof(sVifTag) == 4);

struct GifTag {
    uint64_t Lo, Regs;

    unsigned int nloop() const { return static_cast<unsigned int>(Lo & 0x7FFF); }
    unsigned int eop() const { return static_cast<unsigned int>(Lo >> 15 & 1); }
    unsigned int id() const { return static_cast<unsigned int>(Lo >> 32 & 0x3FFF); }
    unsigned int pre() const { return static_cast<unsigned int>(Lo >> 46 & 1); }
    unsigned int prim() const { return static_cast<unsigned int>(Lo >> 47 & 0x7FF); }
    unsigned int flg() const { return static_cast<unsigned int>(Lo >> 58 & 3); }
    unsigned int nreg() const { return static_cast<unsigned int>(Lo >> 60 & 0xF); }
    unsigned int reg(int i) const { return static_cast<unsigned int>(Regs >> (4 * i) & 0xF); }
};
static_assert(sizeof(GifTag) == 16);

// A channel's register block.
struct DmaChannel {
    uint32_t CHCR, p0[3], MADR, p1[3], QWC, p2[3], TADR, p3[3], ASR0, p4[3], ASR1, p5[3], p6[8], SADR;
};
static_assert(__builtin_offsetof(DmaChannel, SADR) == 128);

enum GifDataDest { GDD_GIFTAG = 0, GDD_PACKED = 1, GDD_REGLIST = 2, GDD_IMAGE = 3, GDD_ERROR = 4 };
enum VifDataDest {
    VDD_NONE = 0,
    VDD_GIF = 1,
    VDD_MPG = 2,
    VDD_UNPACK = 3,
    VDD_STMASK = 4,
    VDD_STROW = 5,
    VDD_STCOL = 6
};

extern const char *const dmaTypes[8];
extern const char *const dmaSources[10];
extern const char *const dmaDestinations[10];
extern const char *const RegNames[16];
extern const uint8_t DmaSrcChannelIDs[10];

// One GIF stream; the hooks do nothing here (a dump prints from them).
class GifController {
public:
    GifController();
    virtual ~GifController() {}
    void Reset();
    void ProcessData(const void *data, unsigned int bytes);
    void SetDataDest(GifDataDest dest, unsigned int bytes);
    virtual void HandleGifTag(const void *tag);
    virtual void DecodeGSRegister(unsigned int reg, unsigned long value) { (void)reg, (void)value; }
    virtual void HandlePackedData(const void *data) { (void)data; }
    virtual void HandleRegListData(const void *data) { (void)data; }
    virtual void HandleImageData(const void *data) { (void)data; }

    GifTag LastGifTag;
    uint32_t LastGifTagAddress;
    uint64_t GSRegisters[256][2];
    GifDataDest DataDest;
    unsigned int ExpectedBytes;
    uint8_t Data[16];
    unsigned int CurrentDataPtr;
    unsigned int RegisterIndex;
    uint32_t QuadwordAddress = 0; // where Data's quadword began
};

// One VIF stream; data a code announces may run on into the next call.
class VifController {
public:
    virtual ~VifController() {}
    void Reset();
    void ProcessData(const void *data, unsigned int bytes);
    void SetExpectedData(VifDataDest dest, unsigned int bytes);
    virtual void HandleInvalidTag(const VifTag *tag, const char *message) { (void)tag, (void)message; }
    // Each code decoded, with the bytes of data it announces.
    virtual void HandleVifCode(const VifTag *tag, unsigned int bytes) { (void)tag, (void)bytes; }

    unsigned int ID = 0;
    GifController *Gif = nullptr;
    unsigned int ErrorOccured = 0, ExpectedBytes = 0, DataProcessingBreak = 0;
    VifDataDest DataDest = VDD_NONE;
    uint16_t MostRecentSTCYCL = 0xFFFF;
    unsigned int UnpackMode = 0, StMode = 0;
};

// The data of a tag's transfer; the next tag of the dumper's walk (null
// ends it); where a transfer reads from, as text.
void *GetDmaTransferAddress(DmaTag *tag);
DmaTag *GetNextDmaTag(DmaTag *tag);
char *GetDmaSourceAddressString(char *buffer, int channel, DmaTag *tag);

class DMAC {
public:
    static sDmaSrcTag *tagStack[2];
    static int tagStackIndex;
    static uint16_t mostRecentSTCYCL;

    static bool pushTag(sDmaSrcTag *tag);
    static sDmaSrcTag *popTag();
    // The whole chain language, CALL and RET with the two-level stack.
    static sDmaSrcTag *getNextDmaTag(sDmaSrcTag *tag);
    static int vifUnpackNumInts(const sVifTag *tag);
    static sVifTag *getNextVifTag(sVifTag *tag);
    // 1 when the packet's last code is DIRECT or DIRECTHL.
    static int DumpVifPacket(int bytes, void *data);

    static void FastSync(volatile DmaChannel *channel, unsigned int channelMask);
    static void SyncVif0Dma();
    static void SyncVif1Dma();
};
