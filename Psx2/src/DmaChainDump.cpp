/*
 * Walks PlayStation 2 DMA chains and prints their tags, with the VIF codes or GIF tags in the data
 * they transfer. DumpDmaChain reads a tag, feeds its codes and data to the channel's controller,
 * then asks GetNextDmaTag for the next one. The controllers are state machines fed piece by piece:
 * they count off the data the last code or tag announced before they read another. One line budget
 * is shared by the walk and the printing controllers. The DMAC walkers are separate and keep their
 * call stack and last STCYCL in static members, which all their callers share.
 */
#include "DmaChainDump.hpp"

#include "Host/dma/Bus.hpp"
#include "Host/dma/sceDma.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bPtr32.hpp"

#include <cstdio>
#include <cstring>

const char *const dmaTypes[8] = {"REFE", "CNT", "NEXT", "REF", "REFS", "CALL", "RET", "END"};
const char *const dmaSources[10] = {"RAM", "RAM", "RAM", "IPU", "RAM", "RAM", "RAM", "RAM", "SPR", "RAM"};
const char *const dmaDestinations[10] = {"VIF0", "VIF1", "GIF",  "RAM", "IPU",
                                         "SIF0", "SIF1", "SIF2", "RAM", "SPR"};
const char *const RegNames[16] = {"PRIM",    "RGBAQ",   "ST",  "UV",     "XYZF2", "XYZ2", "TEX0_1", "TEX0_2",
                                  "CLAMP_1", "CLAMP_2", "FOG", "error!", "XYZF3", "XYZ3", "A+D",    "NOP"};
// The kind of source by channel, as GetDmaSourceAddressString reads it: 0 is RAM, 1 the
// scratchpad, 2 the IPU. The entries must agree with dmaSources.
const uint8_t DmaSrcChannelIDs[10] = {0, 0, 0, 2, 0, 0, 0, 0, 1, 0};

sDmaSrcTag *DMAC::tagStack[2] = {nullptr, nullptr};
int DMAC::tagStackIndex = 0;
// Until DumpVifPacket meets an STCYCL this gives CL and WL of 255 each, so UnpackWords counts
// every vector of an UNPACK as present in the data.
uint16_t DMAC::mostRecentSTCYCL = 0xFFFF;

namespace {

const struct {
    uint8_t Command;
    const char *Name;
} kVifCommandNames[] = {
    {0, "NOP"},     {1, "STCYCL"},   {2, "OFFSET"},  {3, "BASE"},    {4, "ITOP"},
    {5, "STMOD"},   {6, "MSKPATH3"}, {7, "MARK"},    {16, "FLUSHE"}, {17, "FLUSH"},
    {19, "FLUSHA"}, {20, "MSCAL"},   {21, "MSCALF"}, {23, "MSCNT"},  {32, "STMASK"},
    {48, "STROW"},  {49, "STCOL"},   {74, "MPG"},    {80, "DIRECT"}, {81, "DIRECTHL"},
};

enum VifCommand : unsigned int {
    kNop = 0,
    kStcycl = 1,
    kOffset = 2,
    kBase = 3,
    kItop = 4,
    kStmod = 5,
    kMskpath3 = 6,
    kMark = 7,
    kFlushe = 16,
    kFlush = 17,
    kFlusha = 19,
    kMscal = 20,
    kMscalf = 21,
    kMscnt = 23,
    kStmask = 32,
    kStrow = 48,
    kStcol = 49,
    kMpg = 74,
    kDirect = 80,
    kDirectHl = 81,
};

// 32-bit words of an UNPACK's data by the unpack rule with that cycle.
unsigned int UnpackWords(unsigned int command, unsigned int num, unsigned int stcycl) {
    // The low four bits of the command give the format: vl the component size, vn the component
    // count less one. V3-16 has vl 1 and vn 2, so 16 * 3 = 48 bits a vector; V4-5 has vl 3 and vn
    // 3, and 4 * 4 gives its packed 16 bits.
    const unsigned int vl = command & 3, vn = command >> 2 & 3;
    const unsigned int bits = (32u >> vl) * (vn + 1);
    const unsigned int cl = stcycl & 0xFF, wl = stcycl >> 8 & 0xFF;
    const unsigned int n = num ? num : 256;
    unsigned int elements = n;
    // With CL below WL only the first CL vectors of each WL written come from the data; the rest
    // are filled in. For num 10, CL 1, WL 4: two whole cycles give 2 and the remaining 2 writes
    // give 1, so 3 vectors are read.
    if (cl < wl)
        elements = cl * (n / wl) + (n % wl < cl ? n % wl : cl);
    // Rounded up to whole words: five V3-16 vectors are 240 bits, which take 8 words.
    return (elements * bits + 31) / 32;
}

bool IsUnpack(unsigned int command) {
    // Both bits are set for commands 0x60 to 0x7F; the lower five bits hold the mask flag and the
    // format and do not matter here.
    return (command & 0x60) == 0x60;
}

// Lines one dump may print: a chain of the most tags, each carrying the
// most quadwords of one-word codes, would print millions.
struct LineBudget {
    // The walk and its controllers hold this one count by reference, so a line printed by any of
    // them shortens what the others may print.
    int Left = kDumpLineLimit;
    bool Spent() const { return Left <= 0; }
    // False, having printed nothing, once the budget is spent.
    bool Take() { return Left-- > 0; }
};

// A VIF stream printed code by code.
class DumpVif : public VifController {
public:
    explicit DumpVif(LineBudget &lines) : mLines(lines) {}
    void HandleVifCode(const VifTag *tag, unsigned int bytes) override {
        if (!mLines.Take()) {
            ErrorOccured = 1; // nothing more is printed
            return;
        }
        const sVifTag &t = static_cast<const sVifTag &>(*tag);
        bReleasePrintf("      VIF%u %08x %-8s num %3u imm %04x%s", ID, t.Code, t.commandName(), t.num(),
                       t.immediate(), t.Code >> 31 ? " interrupt" : "");
        if (bytes)
            bReleasePrintf(" (%u bytes follow)", bytes);
        bReleasePrintf("\n");
    }
    void HandleInvalidTag(const VifTag *tag, const char *message) override {
        if (!mLines.Take()) {
            ErrorOccured = 1;
            return;
        }
        // Some messages passed in end in a newline and some do not; one is added where it is
        // missing, an empty message included.
        bReleasePrintf("      VIF%u %08x %s%s", ID, tag->Code, message,
                       message[0] && message[std::strlen(message) - 1] == '\n' ? "" : "\n");
    }

private:
    LineBudget &mLines;
};

// A GIF stream printed tag by tag.
class DumpGif : public GifController {
public:
    explicit DumpGif(LineBudget &lines) : mLines(lines) {}
    void HandleGifTag(const void *tag) override {
        if (!mLines.Take()) {
            // The error state ends the loop in GifController::ProcessData and makes later calls
            // return without reading, until Reset.
            DataDest = GDD_ERROR;
            return;
        }
        GifTag t;
        std::memcpy(&t, tag, sizeof(t));
        bReleasePrintf("      GIF tag nloop %u %s nreg %u%s regs %016llx\n", t.nloop(),
                       GifTagFlagTypes[t.flg()], t.nreg() ? t.nreg() : 16, t.eop() ? " EOP" : "",
                       static_cast<unsigned long long>(t.Regs));
        // The base method sets how many bytes follow the tag. Without it the next quadword of data
        // would be read as another tag.
        GifController::HandleGifTag(tag);
    }

private:
    LineBudget &mLines;
};

} // namespace

const char *sVifTag::commandName() const {
    const unsigned int c = command();
    if (c >= 96)
        return "UNPACK";
    for (const auto &n : kVifCommandNames)
        if (n.Command == c)
            return n.Name;
    return "???";
}

// ---- GIF

GifController::GifController() {
    Reset();
}

void GifController::Reset() {
    std::memset(Data, 0, sizeof(Data));
    CurrentDataPtr = 0;
    LastGifTag = GifTag{0, 0};
    LastGifTagAddress = 0;
    DataDest = GDD_GIFTAG;
    ExpectedBytes = 0;
    RegisterIndex = 0;
    std::memset(GSRegisters, 0, sizeof(GSRegisters));
}

void GifController::SetDataDest(GifDataDest dest, unsigned int bytes) {
    DataDest = dest;
    ExpectedBytes = bytes;
    CurrentDataPtr = 0;
}

void GifController::HandleGifTag(const void *tag) {
    std::memcpy(&LastGifTag, tag, sizeof(LastGifTag));
    // The quadword is assembled here; where it began in the stream is kept.
    LastGifTagAddress = tag == Data ? QuadwordAddress : bArenaContains(tag) ? Host::Dma::ToBus(tag) : 0;
    const GifTag &t = LastGifTag;
    const unsigned int nloop = t.nloop();
    switch (t.flg()) {
    case 2: // IMAGE
        // With nloop 0 no data follow, so the destination stays GDD_GIFTAG and the next quadword
        // is taken as a tag.
        if (nloop)
            SetDataDest(GDD_IMAGE, nloop * 16);
        break;
    case 0:   // PACKED
    case 1: { // REGLIST
        DecodeGSRegister(0, t.prim());
        const unsigned int nreg = t.nreg() ? t.nreg() : 16;
        // PACKED data take a quadword per register, REGLIST data 8 bytes, padded to a whole
        // quadword. Three loops of one register are 48 bytes in PACKED and 24, rounded up to 32,
        // in REGLIST.
        if (nloop) {
            if (t.flg() == 0)
                SetDataDest(GDD_PACKED, nloop * nreg * 16);
            else
                SetDataDest(GDD_REGLIST, (nloop * nreg * 8 + 15) / 16 * 16);
        }
        RegisterIndex = 0;
        break;
    }
    default: // disabled
        break;
    }
}

void GifController::ProcessData(const void *data, unsigned int bytes) {
    const uint8_t *in = static_cast<const uint8_t *>(data);
    while (bytes && DataDest != GDD_ERROR) {
        // Input may be cut anywhere, so a quadword is gathered in Data across calls. After a call
        // with 8 bytes, the next one takes only 8 to complete it. The address is noted only when a
        // quadword begins, since later pieces may come from elsewhere.
        const unsigned int n = 16 - CurrentDataPtr < bytes ? 16 - CurrentDataPtr : bytes;
        if (CurrentDataPtr == 0)
            QuadwordAddress = bArenaContains(in) ? Host::Dma::ToBus(in) : 0;
        std::memcpy(Data + CurrentDataPtr, in, n);
        in += n;
        bytes -= n;
        CurrentDataPtr += n;
        if (CurrentDataPtr < 16)
            break;
        CurrentDataPtr = 0;
        if (DataDest == GDD_GIFTAG) {
            HandleGifTag(Data);
            CurrentDataPtr = 0;
            continue;
        }
        if (DataDest == GDD_PACKED)
            HandlePackedData(Data);
        else if (DataDest == GDD_REGLIST)
            HandleRegListData(Data);
        else if (DataDest == GDD_IMAGE)
            HandleImageData(Data);
        // Each full quadword of data counts 16 off; at zero the stream is back at a tag.
        ExpectedBytes = ExpectedBytes > 16 ? ExpectedBytes - 16 : 0;
        if (!ExpectedBytes)
            DataDest = GDD_GIFTAG;
    }
}

// ---- VIF

void VifController::Reset() {
    // 0xFFFF marks that no STCYCL has been seen, which ProcessData checks before it sizes an
    // UNPACK.
    MostRecentSTCYCL = 0xFFFF;
    ErrorOccured = ExpectedBytes = DataProcessingBreak = 0;
    DataDest = VDD_NONE;
    UnpackMode = StMode = 0;
}

void VifController::SetExpectedData(VifDataDest dest, unsigned int bytes) {
    DataDest = dest;
    ExpectedBytes = bytes;
    DataProcessingBreak = 0;
}

void VifController::ProcessData(const void *data, unsigned int bytes) {
    if (ErrorOccured)
        return;
    // VIF codes and their data are whole words, so any other length is an error that stops
    // decoding until Reset.
    if (bytes % 4) {
        ErrorOccured = 1;
        return;
    }
    const uint8_t *in = static_cast<const uint8_t *>(data);
    for (; bytes && !ErrorOccured; in += 4, bytes -= 4) {
        if (DataDest != VDD_NONE) {
            // Whole runs of data at once: they are only counted.
            const unsigned int n = ExpectedBytes < bytes ? ExpectedBytes : bytes;
            // The loop step itself moves 4 bytes, so only n - 4 are added here. With 32 bytes
            // expected and 8 left in the input, n is 8: this moves 4, the step 4 more, and 24 stay
            // expected for the next call. The expected count is a multiple of 4 and not zero here,
            // so n is at least 4.
            ExpectedBytes -= n;
            in += n - 4;
            bytes -= n - 4;
            if (!ExpectedBytes)
                DataDest = VDD_NONE;
            continue;
        }
        VifTag tag;
        std::memcpy(&tag.Code, in, 4);
        const unsigned int c = tag.command(), num = tag.num(), imm = tag.immediate();
        VifDataDest dest = VDD_NONE;
        unsigned int follow = 0;
        // The messages and vif1Only run in the same order and are matched by index. A code
        // reported here still goes through the switch, so the data after it are skipped and the
        // walk stays in step.
        static const char *const kInvalidOnVif0[] = {
            "OFFSET (Invalid on Vif0)\n", "BASE (Invalid on Vif0)\n",    "MSKPATH3 (Invalid on Vif0)\n",
            "FLUSH (Invalid on Vif0)\n",  "FLUSHA (Invalid on Vif0)\n",  "MSCALF (Invalid on Vif0)\n",
            "DIRECT (Invalid on Vif0)\n", "DIRECTHL (Invalid on Vif0)\n"};
        const unsigned int vif1Only[] = {kOffset, kBase,   kMskpath3, kFlush,
                                         kFlusha, kMscalf, kDirect,   kDirectHl};
        if (ID == 0)
            for (int i = 0; i < 8; ++i)
                if (c == vif1Only[i])
                    HandleInvalidTag(&tag, kInvalidOnVif0[i]);
        switch (c) {
        case kNop:
        case kItop:
        case kMark:
        case kFlushe:
        case kMscal:
        case kMscnt:
        case kOffset:
        case kBase:
        case kMskpath3:
        case kFlush:
        case kFlusha:
        case kMscalf:
            break;
        case kStcycl:
            MostRecentSTCYCL = static_cast<uint16_t>(imm);
            break;
        case kStmod:
            StMode = imm & 3;
            break;
        case kStmask:
            dest = VDD_STMASK, follow = 4;
            break;
        case kStrow:
            dest = VDD_STROW, follow = 16;
            break;
        case kStcol:
            dest = VDD_STCOL, follow = 16;
            break;
        case kMpg:
            // A num of 0 stands for 256 instructions of 8 bytes, so 2048 bytes follow.
            dest = VDD_MPG, follow = (num ? num : 256) * 8;
            break;
        case kDirect:
        case kDirectHl:
            // An immediate of 0 stands for 65536 quadwords.
            dest = VDD_GIF, follow = (imm ? imm : 65536) * 16;
            break;
        default:
            if (IsUnpack(c)) {
                // Without a cycle the length of the data is unknown, so the next code could not be
                // found. The error ends the loop, and the continue skips HandleVifCode.
                if (MostRecentSTCYCL == 0xFFFF) {
                    HandleInvalidTag(&tag, "UNPACK before any STCYCL: the rest is not decoded");
                    ErrorOccured = 1;
                    continue;
                }
                UnpackMode = c & 0xF;
                dest = VDD_UNPACK, follow = 4 * UnpackWords(c, num, MostRecentSTCYCL);
            } else {
                HandleInvalidTag(&tag, "<Unknown Command>");
            }
            break;
        }
        HandleVifCode(&tag, follow);
        // An UNPACK with CL 0 and WL above 0 has no data. Entering the data state with nothing
        // expected would make n zero above, and n - 4 would wrap.
        if (follow)
            SetExpectedData(dest, follow);
    }
    // The announced data run on into the next call; DataDest and ExpectedBytes keep the place.
    if (ExpectedBytes)
        DataProcessingBreak = 1;
}

// ---- the dumper's walk

void *GetDmaTransferAddress(DmaTag *tag) {
    const unsigned int id = tag->id();
    // REFE, REF and REFS point at their data; the other types carry them right after the tag. A
    // qwc of 0 still asks FromBus about one byte, so the address itself is looked up.
    if (id == 0 || id == 3 || id == 4)
        return Host::Dma::FromBus(tag->addr() & ~15u, tag->qwc() ? tag->qwc() * 16u : 1);
    return tag + 1;
}

DmaTag *GetNextDmaTag(DmaTag *tag) {
    uint32_t at;
    switch (tag->id()) {
    case 1: // CNT
        // The next tag follows this one's data: a CNT at 0x1000 with qwc 2 leads to 0x1000 + 16 +
        // 32 = 0x1030.
        at = Host::Dma::ToBus(tag) + 16 + tag->qwc() * 16;
        break;
    case 2: // NEXT
        at = tag->addr();
        break;
    case 3: // REF
    case 4: // REFS
        at = Host::Dma::ToBus(tag) + 16;
        break;
    default: // REFE, CALL, RET, END
        return nullptr;
    }
    // Null covers both a misaligned address and one FromBus cannot map; DumpDmaChain works out
    // which when it prints the reason.
    return (at & 15) ? nullptr : reinterpret_cast<DmaTag *>(Host::Dma::FromBus(at, 16));
}

char *GetDmaSourceAddressString(char *buffer, int channel, DmaTag *tag) {
    // A channel out of range is treated as reading from RAM.
    const int kind = channel >= 0 && channel < 10 ? DmaSrcChannelIDs[channel] : 0;
    const uint32_t address = Host::Dma::ToBus(GetDmaTransferAddress(tag));
    if (kind == 2)
        std::strcpy(buffer, "IPU");
    else
        std::sprintf(buffer, kind == 1 ? "0x%08x (SPR)" : "0x%08x (RAM)", address);
    return buffer;
}

void DumpDmaChain(int channel, void *chain) {
    sceDmaChan *chan = sceDmaGetChan(channel);
    const bool tte = chan && chan->chcr.TTE;
    const uint32_t first = chain ? Host::Dma::ToBus(chain) : 0;
    bReleasePrintf("DMA chain to %s at 0x%08x\n",
                   channel >= 0 && channel < 10 ? dmaDestinations[channel] : "?", first);
    LineBudget lines;
    DumpGif gif(lines);
    DumpVif vif0(lines), vif1(lines);
    vif0.Reset();
    vif0.ID = 0;
    vif1.Reset();
    vif1.ID = 1;
    vif1.Gif = &gif;
    VifController &vif = channel == 0 ? static_cast<VifController &>(vif0) : vif1;
    uint32_t at = first;
    // A chain may loop back on itself, so the count of tags is limited as well as the lines.
    for (int n = 0; n < kDumpTagLimit; ++n) {
        if (!lines.Take()) {
            bReleasePrintf("  ... stopped after %d lines\n", kDumpLineLimit);
            return;
        }
        if (at & 15) {
            bReleasePrintf("  0x%08x: not a quadword address; the walk ends\n", at);
            return;
        }
        // Bus address 0, which a null chain also gives, ends the walk like an address outside
        // memory.
        auto *tag = at ? reinterpret_cast<DmaTag *>(Host::Dma::FromBus(at, 16)) : nullptr;
        if (!tag) {
            bReleasePrintf("  0x%08x: the chain leaves memory here\n", at);
            return;
        }
        const unsigned int qwc = tag->qwc(), id = tag->id();
        const bool ref = id == 0 || id == 3 || id == 4;
        // The DMA reads whole quadwords: the low bits of an address are not used.
        const uint32_t data_at = ref ? tag->addr() & ~15u : at + 16;
        bReleasePrintf("  0x%08x: %-4s qwc %5u addr 0x%08x%s", at, dmaTypes[id], qwc, tag->addr(),
                       tag->irq() ? " irq" : "");
        if (qwc)
            bReleasePrintf(", data at 0x%08x", data_at);
        bReleasePrintf("\n");
        const uint8_t *data = qwc ? Host::Dma::FromBus(data_at, size_t(qwc) * 16) : nullptr;
        if (qwc && !data) {
            bReleasePrintf("  0x%08x: the data lie outside memory\n", data_at);
            return;
        }
        if (channel == 0 || channel == 1) {
            // Codes right before the data they belong to make one block with it.
            if (tte)
                vif.ProcessData(tag->Vif, 8);
            if (data)
                vif.ProcessData(data, qwc * 16);
        } else if (channel == 2 && data) {
            gif.ProcessData(data, qwc * 16);
        }
        // The controllers stop silently when the budget runs out, so the walk checks it after
        // feeding them and prints the reason itself.
        if (lines.Spent()) {
            bReleasePrintf("  ... stopped after %d lines\n", kDumpLineLimit);
            return;
        }
        DmaTag *next = GetNextDmaTag(tag);
        if (!next) {
            // Only CNT, NEXT, REF and REFS have a next tag here, so for them null means a bad
            // address, worked out again for the message. REFE, CALL, RET and END finish the walk
            // without one.
            if (id >= 1 && id <= 4) {
                const uint32_t want = id == 2 ? tag->addr() : id == 1 ? at + 16 + qwc * 16 : at + 16;
                bReleasePrintf(want & 15 ? "  0x%08x: not a quadword address; the walk ends\n"
                                         : "  0x%08x: the chain leaves memory here\n",
                               want);
            }
            return;
        }
        at = Host::Dma::ToBus(next);
    }
    bReleasePrintf("  ... stopped after %d tags\n", kDumpTagLimit);
}

// ---- the stand-alone walkers

bool DMAC::pushTag(sDmaSrcTag *tag) {
    // Two levels of CALL fit; a third is refused, and getNextDmaTag then ends the walk.
    if (tagStackIndex >= 2)
        return false;
    tagStack[tagStackIndex++] = tag;
    return true;
}

sDmaSrcTag *DMAC::popTag() {
    return tagStackIndex > 0 ? tagStack[--tagStackIndex] : nullptr;
}

sDmaSrcTag *DMAC::getNextDmaTag(sDmaSrcTag *tag) {
    const uint32_t here = Host::Dma::ToBus(tag);
    uint32_t at = 0;
    switch (tag->id()) {
    case 1: // CNT
        at = here + 16 + tag->qwc() * 16;
        break;
    case 2: // NEXT
        at = tag->addr();
        break;
    case 3: // REF
    case 4: // REFS
        at = here + 16;
        break;
    case 5: { // CALL
        // The return address is the quadword after the CALL's own data. It is pushed before the
        // jump and must lie in memory, or the walk ends here.
        auto *ret = reinterpret_cast<sDmaSrcTag *>(Host::Dma::FromBus(here + 16 + tag->qwc() * 16, 16));
        if (!ret || !pushTag(ret))
            return nullptr;
        at = tag->addr();
        break;
    }
    case 6: // RET
        // A RET with nothing on the stack gives null, which ends the walk as END does.
        return popTag();
    default: // REFE, END
        return nullptr;
    }
    return (at & 15) ? nullptr : reinterpret_cast<sDmaSrcTag *>(Host::Dma::FromBus(at, 16));
}

int DMAC::vifUnpackNumInts(const sVifTag *tag) {
    // The length depends on the last STCYCL, so a caller stepping through codes must store each
    // one in mostRecentSTCYCL before it asks for the size of an UNPACK.
    return static_cast<int>(UnpackWords(tag->command(), tag->num(), mostRecentSTCYCL));
}

sVifTag *DMAC::getNextVifTag(sVifTag *tag) {
    // The step counts the code's own word too: 4 bytes alone, 8 with the STMASK word, 20 with the
    // four words of STROW or STCOL.
    unsigned int bytes = 4;
    switch (tag->command()) {
    case kStmask:
        bytes = 8;
        break;
    case kStrow:
    case kStcol:
        bytes = 20;
        break;
    case kMpg:
        bytes = 4 + (tag->num() ? tag->num() : 256) * 8;
        break;
    case kDirect:
    case kDirectHl:
        bytes = 4 + (tag->immediate() ? tag->immediate() : 65536) * 16;
        break;
    default:
        if (IsUnpack(tag->command()))
            bytes = 4 + 4 * static_cast<unsigned int>(vifUnpackNumInts(tag));
        break;
    }
    return reinterpret_cast<sVifTag *>(reinterpret_cast<uint8_t *>(tag) + bytes);
}

int DMAC::DumpVifPacket(int bytes, void *data) {
    if (bytes <= 0 || !data)
        return 0;
    // Trailing bytes that do not fill a word are left out.
    uint8_t *p = static_cast<uint8_t *>(data), *end = p + (bytes & ~3);
    int direct = 0;
    // Codes whose data run past the packet end the walk.
    while (p + 4 <= end) {
        auto *tag = reinterpret_cast<sVifTag *>(p);
        // Stored before getNextVifTag is called, as later UNPACKs are measured with it.
        if (tag->command() == kStcycl)
            mostRecentSTCYCL = static_cast<uint16_t>(tag->immediate());
        // Keeps only the last code's answer, so the result tells whether the packet ends in a
        // DIRECT or DIRECTHL. Three NOPs and a DIRECT of 4 quadwords in 16 bytes return 1: the
        // data run past the end and the loop breaks with direct set. A NOP as the last code gives
        // 0.
        direct = tag->command() == kDirect || tag->command() == kDirectHl;
        const uint8_t *next = reinterpret_cast<uint8_t *>(getNextVifTag(tag));
        if (next <= p || next > end)
            break;
        p = const_cast<uint8_t *>(next);
    }
    return direct;
}

// ---- channel syncs

void DMAC::FastSync(volatile DmaChannel *channel, unsigned int) {
    // The host's transfers complete when they are started, but one a VIF
    // interrupt or a masked path stalled still holds its start bit.
    if (!channel || !(channel->CHCR & 0x100))
        return;
    // Mode 0 is the library's blocking form: it waits for the channel to finish.
    sceDmaSync(reinterpret_cast<sceDmaChan *>(const_cast<DmaChannel *>(channel)), 0, 0);
}

void DMAC::SyncVif0Dma() {
    // The library's channel handle is viewed as the raw registers, so FastSync can test the start
    // bit first; a null handle returns at once.
    FastSync(reinterpret_cast<volatile DmaChannel *>(sceDmaGetChan(SCE_DMA_VIF0)), 1);
}

void DMAC::SyncVif1Dma() {
    FastSync(reinterpret_cast<volatile DmaChannel *>(sceDmaGetChan(SCE_DMA_VIF1)), 2);
}
