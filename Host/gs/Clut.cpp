// The CLUT buffer: loaded from local memory when TEX0 (or TEX2) is written
// with a CLUT load mode, and read by the texture sampler for indexed
// formats.

#include "Host/gs/Clut.hpp"
#include "Host/gs/GsState.hpp"

#include <algorithm>
#include <cstring>

namespace Host::Gs {

namespace {

bool IsIndexed(uint32_t psm) {
    return psm == PSMT8 || psm == PSMT4 || psm == PSMT8H || psm == PSMT4HL || psm == PSMT4HH;
}

bool Is8Bit(uint32_t psm) {
    return psm == PSMT8 || psm == PSMT8H;
}

// CSM1: an 8-bit CLUT is a 16 x 16 image whose entry i sits at linear
// position i with bits 3 and 4 exchanged (so the entry at a position is the
// position with them exchanged); a 4-bit CLUT an 8 x 2 image.
uint32_t EntryAt(bool eightBit, uint32_t x, uint32_t y) {
    if (!eightBit)
        return y * 8 + x;
    const uint32_t l = y * 16 + x;
    return (l & ~0x18u) | ((l & 0x08u) << 1) | ((l & 0x10u) >> 1);
}

// The units of a CSM1 CLUT's entries, its base at block 0, made once for
// each layout and size: a base only adds its units to them.
struct Csm1Tables {
    uint32_t Units[64][2][256];
    bool UnitsMade[64][2];
};

const uint32_t *Csm1Units(const PsmLayout &l, bool eightBit) {
    Csm1Tables &t = Mine<struct Csm1UnitsTag, Csm1Tables>::Get();
    auto &made = t.UnitsMade;
    uint32_t *u = t.Units[l.Psm & 63][eightBit];
    if (!made[l.Psm & 63][eightBit]) {
        const uint32_t width = eightBit ? 16 : 8, count = eightBit ? 256 : 16;
        for (uint32_t y = 0; y < count / width; ++y) {
            uint32_t row[16];
            RowAddress(l, 0, 1, y).Fill(0, width, row);
            for (uint32_t x = 0; x < width; ++x)
                u[EntryAt(eightBit, x, y)] = row[x];
        }
        made[l.Psm & 63][eightBit] = true;
    }
    return u;
}

// The bytes a CSM1 CLUT image takes, from its base at block 0: the least
// and the first past the greatest, made with its units.
struct ByteSpan {
    uint32_t Begin = 0, End = 0;
};

struct Csm1Spans {
    ByteSpan Spans[64][2];
    bool Made[64][2];
};

const ByteSpan &Csm1Span(const PsmLayout &l, bool eightBit) {
    Csm1Spans &t = Mine<struct Csm1SpansTag, Csm1Spans>::Get();
    auto &made = t.Made;
    ByteSpan &b = t.Spans[l.Psm & 63][eightBit];
    if (!made[l.Psm & 63][eightBit]) {
        const uint32_t *u = Csm1Units(l, eightBit);
        const uint32_t count = eightBit ? 256 : 16;
        const uint32_t lo = *std::min_element(u, u + count), hi = *std::max_element(u, u + count);
        b = ByteSpan{lo * l.UnitBits / 8, (hi + 1) * l.UnitBits / 8};
        made[l.Psm & 63][eightBit] = true;
    }
    return b;
}

// The last CSM1 load: what it was, the bytes it read and the slots it left.
// The same load again, from the same bytes onto the same slots, changes
// nothing (passes load one CLUT before every page they draw).
struct LastLoad {
    static constexpr uint32_t kMostBytes = 2048;
    bool Valid = false;
    uint32_t Cbp = 0, Cpsm = 0, Psm = 0, Offset = 0, Bytes = 0;
    uint16_t Slots[512] = {};
    uint8_t Source[kMostBytes] = {};
    bool Is(uint32_t cbp, uint32_t cpsm, uint32_t psm, uint32_t offset) const {
        return Valid && Cbp == cbp && Cpsm == cpsm && Psm == psm && Offset == offset;
    }
};

[[gnu::always_inline]] inline LastLoad &TheLastLoad() {
    return Mine<struct LastLoadTag, LastLoad>::Get();
}

} // namespace

bool Tex0MayLoadClut(uint64_t tex0) {
    return IsIndexed(Bits(tex0, 20, 6)) && Bits(tex0, 61, 3) != 0;
}

void LoadClutForTex0(uint64_t tex0) {
    GsState &s = State();
    ClutBuffer &c = s.Clut;
    uint32_t psm = Bits(tex0, 20, 6);
    uint32_t cbp = Bits(tex0, 37, 14);
    uint32_t cpsm = Bits(tex0, 51, 4);
    uint32_t csm = Bits(tex0, 55, 1);
    uint32_t csa = Bits(tex0, 56, 5);
    uint32_t cld = Bits(tex0, 61, 3);
    if (!IsIndexed(psm))
        return;
    switch (cld) {
    case 1:
        break;
    case 2:
        c.Cbp0 = cbp;
        break;
    case 3:
        c.Cbp1 = cbp;
        break;
    case 4:
        if (cbp == c.Cbp0)
            return;
        c.Cbp0 = cbp;
        break;
    case 5:
        if (cbp == c.Cbp1)
            return;
        c.Cbp1 = cbp;
        break;
    default:
        return;
    }
    bool eightBit = Is8Bit(psm);
    uint32_t count = eightBit ? 256 : 16;
    bool wide = cpsm == PSMCT32 || cpsm == PSMCT24;
    const PsmLayout &l = LayoutOf(wide ? PSMCT32 : cpsm);
    // 4-bit CLUTs take their place in the buffer from CSA.
    uint32_t offset = eightBit ? 0 : csa * 16;
    uint32_t cbw = Bits(s.TexClut, 0, 6), cou = Bits(s.TexClut, 6, 6), cov = Bits(s.TexClut, 12, 10);
    // Each entry's unit: CSM1's image row by row (16 x 16 or 8 x 2), CSM2's line.
    // The same CSM1 load as the last, from bytes that have not changed onto
    // slots that have not: nothing to do.
    const uint8_t *bytes = s.Memory.Bytes();
    LastLoad &last = TheLastLoad();
    const ByteSpan *span = csm == 0 ? &Csm1Span(l, eightBit) : nullptr;
    const uint32_t begin = span ? (cbp << l.UnitShift) * (l.UnitBits / 8) + span->Begin : 0;
    const bool keepable = span && span->End - span->Begin <= LastLoad::kMostBytes &&
                          uint64_t(begin) + (span->End - span->Begin) <= LOCAL_MEMORY_SIZE;
    if (keepable && last.Is(cbp, cpsm, psm, offset) &&
        std::memcmp(last.Source, bytes + begin, last.Bytes) == 0 &&
        std::memcmp(last.Slots, c.Slots, sizeof(c.Slots)) == 0)
        return;
    uint32_t units[256];
    if (csm == 0) {
        const uint32_t *from = Csm1Units(l, eightBit), start = cbp << l.UnitShift,
                       mask = (1u << (14 + l.UnitShift)) - 1;
        for (uint32_t i = 0; i < count; ++i)
            units[i] = (start + from[i]) & mask;
    } else {
        RowAddress(l, cbp, cbw, cov).Fill(cou * 16, count, units);
    }
    // Differences gathered as bits, not branched on entry by entry.
    uint32_t changed = 0;
    if (wide && l.UnitBits == 32 && l.ValueBits == 32) {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t v;
            std::memcpy(&v, bytes + units[i] * 4u, 4);
            const uint32_t k = (offset + i) & 0xFF;
            changed |= (c.Slots[k] ^ (v & 0xFFFF)) | (c.Slots[k + 256] ^ (v >> 16));
            c.Slots[k] = static_cast<uint16_t>(v);
            c.Slots[k + 256] = static_cast<uint16_t>(v >> 16);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t v = s.Memory.ReadUnit(l, units[i]);
            if (wide) {
                const uint32_t k = (offset + i) & 0xFF;
                changed |= (c.Slots[k] ^ (v & 0xFFFF)) | (c.Slots[k + 256] ^ ((v >> 16) & 0xFFFF));
                c.Slots[k] = static_cast<uint16_t>(v);
                c.Slots[k + 256] = static_cast<uint16_t>(v >> 16);
            } else {
                const uint32_t k = (offset + i) & 0x1FF;
                changed |= c.Slots[k] ^ (v & 0xFFFF);
                c.Slots[k] = static_cast<uint16_t>(v);
            }
        }
    }
    // The same CLUT loaded again keeps the textures decoded through it.
    if (changed)
        c.Generation += 1;
    last.Valid = keepable;
    if (keepable) {
        last.Cbp = cbp, last.Cpsm = cpsm, last.Psm = psm, last.Offset = offset;
        last.Bytes = span->End - span->Begin;
        std::memcpy(last.Source, bytes + begin, last.Bytes);
        std::memcpy(last.Slots, c.Slots, sizeof(c.Slots));
    }
}

} // namespace Host::Gs
