// The CLUT buffer: loaded from local memory when TEX0 (or TEX2) is written
// with a CLUT load mode, and read by the texture sampler for indexed
// formats.

#include "Host/gs/Clut.hpp"
#include "Host/gs/GsState.hpp"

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

} // namespace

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
    uint32_t units[256];
    if (csm == 0) {
        const uint32_t width = eightBit ? 16 : 8;
        for (uint32_t y = 0; y < count / width; ++y) {
            uint32_t row[16];
            RowAddress(l, cbp, 1, y).Fill(0, width, row);
            for (uint32_t x = 0; x < width; ++x)
                units[EntryAt(eightBit, x, y)] = row[x];
        }
    } else {
        RowAddress(l, cbp, cbw, cov).Fill(cou * 16, count, units);
    }
    bool changed = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = s.Memory.ReadUnit(l, units[i]);
        if (wide) {
            const uint32_t k = (offset + i) & 0xFF;
            changed = changed || c.Slots[k] != static_cast<uint16_t>(v) ||
                      c.Slots[k + 256] != static_cast<uint16_t>(v >> 16);
            c.Slots[k] = static_cast<uint16_t>(v);
            c.Slots[k + 256] = static_cast<uint16_t>(v >> 16);
        } else {
            const uint32_t k = (offset + i) & 0x1FF;
            changed = changed || c.Slots[k] != static_cast<uint16_t>(v);
            c.Slots[k] = static_cast<uint16_t>(v);
        }
    }
    // The same CLUT loaded again keeps the textures decoded through it.
    if (changed)
        c.Generation += 1;
}

} // namespace Host::Gs
