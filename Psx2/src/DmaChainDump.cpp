#include "DmaChainDump.hpp"

#include "Host/dma/Bus.hpp"
#include "Host/dma/sceDma.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstdint>
#include <cstring>

namespace {

const char *const dmaTypes[8] = {"REFE", "CNT", "NEXT", "REF", "REFS", "CALL", "RET", "END"};
const char *const dmaDestinations[10] = {"VIF0", "VIF1", "GIF",  "RAM", "IPU",
                                         "SIF0", "SIF1", "SIF2", "RAM", "SPR"};
const struct {
    uint8_t Command;
    const char *Name;
} kVifCommandNames[] = {
    {0, "NOP"},     {1, "STCYCL"},   {2, "OFFSET"},  {3, "BASE"},    {4, "ITOP"},
    {5, "STMOD"},   {6, "MSKPATH3"}, {7, "MARK"},    {16, "FLUSHE"}, {17, "FLUSH"},
    {19, "FLUSHA"}, {20, "MSCAL"},   {21, "MSCALF"}, {23, "MSCNT"},  {32, "STMASK"},
    {48, "STROW"},  {49, "STCOL"},   {74, "MPG"},    {80, "DIRECT"}, {81, "DIRECTHL"},
};

const char *VifCommandName(uint32_t code) {
    const uint32_t cmd = (code >> 24) & 0x7F;
    if (cmd >= 0x60)
        return "UNPACK";
    for (const auto &n : kVifCommandNames)
        if (n.Command == cmd)
            return n.Name;
    return "???";
}

// The words of data that follow a VIF code, by the code and the cycle in
// force; -1 for a code that cannot be decoded.
long VifDataWords(uint32_t code, uint32_t stcycl) {
    const uint32_t cmd = (code >> 24) & 0x7F, num = (code >> 16) & 0xFF, imm = code & 0xFFFF;
    switch (cmd) {
    case 32: // STMASK
        return 1;
    case 48: // STROW
    case 49: // STCOL
        return 4;
    case 74: // MPG
        return long(num ? num : 256) * 2;
    case 80: // DIRECT
    case 81: // DIRECTHL
        return long(imm ? imm : 65536) * 4;
    default:
        break;
    }
    if ((cmd & 0x60) != 0x60)
        return 0;
    if (stcycl == 0xFFFF)
        return -1;
    const uint32_t vl = cmd & 3, vn = (cmd >> 2) & 3;
    const uint32_t bits = (32u >> vl) * (vn + 1);
    const uint32_t cl = stcycl & 0xFF, wl = (stcycl >> 8) & 0xFF;
    const uint32_t n = num ? num : 256;
    uint32_t elements = n;
    if (cl < wl && wl)
        elements = cl * (n / wl) + (n % wl < cl ? n % wl : cl);
    return long((elements * bits + 31) / 32);
}

// Lines one dump may print: a chain of the most tags, each carrying the
// most quadwords of one-word codes, would print millions.
struct LineBudget {
    int Left = kDumpLineLimit;
    bool Spent() const { return Left <= 0; }
    // False, having printed nothing, once the budget is spent.
    bool Take() { return Left-- > 0; }
};

// One VIF stream across the transfers of a chain: data announced by a code
// may run on into the next transfer.
struct VifStream {
    int Unit;
    LineBudget &Lines;
    long Expected = 0;
    uint32_t Stcycl = 0xFFFF;
    bool Failed = false;

    void Take(const uint32_t *w, size_t words) {
        for (size_t i = 0; i < words && !Failed; ++i) {
            if (Expected > 0) {
                size_t k = size_t(Expected) < words - i ? size_t(Expected) : words - i;
                Expected -= long(k);
                i += k - 1;
                continue;
            }
            const uint32_t code = w[i];
            const uint32_t cmd = (code >> 24) & 0x7F;
            if (cmd == 1)
                Stcycl = code & 0xFFFF;
            const long data = VifDataWords(code, Stcycl);
            if (!Lines.Take())
                return;
            if (data < 0) {
                bReleasePrintf("      VIF%d %08x UNPACK before any STCYCL: the rest is not decoded\n", Unit,
                               code);
                Failed = true;
                return;
            }
            bReleasePrintf("      VIF%d %08x %-8s num %3u imm %04x%s", Unit, code, VifCommandName(code),
                           (code >> 16) & 0xFF, code & 0xFFFF, code >> 31 ? " interrupt" : "");
            if (data)
                bReleasePrintf(" (%ld bytes follow)", data * 4);
            bReleasePrintf("\n");
            Expected = data;
        }
    }
};

// The GIF tags of a path-3 stream.
struct GifStream {
    LineBudget &Lines;
    uint64_t Expected = 0; // bytes of data still to come

    void Take(const uint8_t *data, size_t bytes) {
        for (size_t at = 0; at + 16 <= bytes; at += 16) {
            if (Expected) {
                Expected -= 16;
                continue;
            }
            uint64_t lo, hi;
            std::memcpy(&lo, data + at, 8);
            std::memcpy(&hi, data + at + 8, 8);
            const uint32_t nloop = lo & 0x7FFF, eop = (lo >> 15) & 1, flg = (lo >> 58) & 3;
            uint32_t nreg = (lo >> 60) & 0xF;
            nreg = nreg ? nreg : 16;
            static const char *const kFlags[4] = {"PACKED", "REGLIST", "IMAGE", "disabled"};
            if (!Lines.Take())
                return;
            bReleasePrintf("      GIF tag nloop %u %s nreg %u%s regs %016llx\n", nloop, kFlags[flg], nreg,
                           eop ? " EOP" : "", static_cast<unsigned long long>(hi));
            if (flg == 0)
                Expected = uint64_t(nloop) * nreg * 16;
            else if (flg == 1)
                Expected = (uint64_t(nloop) * nreg * 8 + 15) / 16 * 16;
            else if (flg == 2)
                Expected = uint64_t(nloop) * 16;
        }
    }
};

} // namespace

void DumpDmaChain(int channel, void *chain) {
    sceDmaChan *chan = sceDmaGetChan(channel);
    const bool tte = chan && chan->chcr.TTE;
    const uint32_t first = chain ? Host::Dma::ToBus(chain) : 0;
    bReleasePrintf("DMA chain to %s at 0x%08x\n",
                   channel >= 0 && channel < 10 ? dmaDestinations[channel] : "?", first);
    LineBudget lines;
    VifStream vif{channel == 0 ? 0 : 1, lines};
    GifStream gif{lines};
    uint32_t at = first;
    for (int n = 0; n < kDumpTagLimit; ++n) {
        if (!lines.Take()) {
            bReleasePrintf("  ... stopped after %d lines\n", kDumpLineLimit);
            return;
        }
        if (at & 15) {
            bReleasePrintf("  0x%08x: not a quadword address; the walk ends\n", at);
            return;
        }
        const uint8_t *tag = at ? Host::Dma::FromBus(at, 16) : nullptr;
        if (!tag) {
            bReleasePrintf("  0x%08x: the chain leaves memory here\n", at);
            return;
        }
        uint64_t word;
        uint32_t codes[2];
        std::memcpy(&word, tag, 8);
        std::memcpy(codes, tag + 8, 8);
        const uint32_t qwc = word & 0xFFFF, id = (word >> 28) & 7, addr = (word >> 32) & 0x7FFFFFFF;
        const bool ref = id == 0 || id == 3 || id == 4;
        // The DMA reads whole quadwords: the low bits of an address are not used.
        const uint32_t data_at = ref ? addr & ~15u : at + 16;
        bReleasePrintf("  0x%08x: %-4s qwc %5u addr 0x%08x%s", at, dmaTypes[id], qwc, addr,
                       word >> 31 & 1 ? " irq" : "");
        if (qwc)
            bReleasePrintf(", data at 0x%08x", data_at);
        bReleasePrintf("\n");
        const uint8_t *data = qwc ? Host::Dma::FromBus(data_at, size_t(qwc) * 16) : nullptr;
        if (qwc && !data) {
            bReleasePrintf("  0x%08x: the data lie outside memory\n", data_at);
            return;
        }
        if (channel == 0 || channel == 1) {
            if (tte)
                vif.Take(codes, 2);
            if (data)
                vif.Take(reinterpret_cast<const uint32_t *>(data), size_t(qwc) * 4);
        } else if (channel == 2 && data) {
            gif.Take(data, size_t(qwc) * 16);
        }
        if (lines.Spent()) {
            bReleasePrintf("  ... stopped after %d lines\n", kDumpLineLimit);
            return;
        }
        switch (id) {
        case 1: // CNT
            at += 16 + qwc * 16;
            break;
        case 2: // NEXT
            at = addr;
            break;
        case 3: // REF
        case 4: // REFS
            at += 16;
            break;
        default: // REFE, CALL, RET, END
            return;
        }
    }
    bReleasePrintf("  ... stopped after %d tags\n", kDumpTagLimit);
}

namespace {

void Sync(int channel) {
    sceDmaChan *chan = sceDmaGetChan(channel);
    if (chan && chan->chcr.STR)
        sceDmaSync(chan, 0, 0);
}

} // namespace

void DMAC::SyncVif0Dma() {
    Sync(SCE_DMA_VIF0);
}

void DMAC::SyncVif1Dma() {
    Sync(SCE_DMA_VIF1);
}
