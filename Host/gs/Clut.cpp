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
// position i with bits 3 and 4 exchanged; a 4-bit CLUT an 8 x 2 image.
void EntryPosition(bool eightBit, uint32_t i, uint32_t *x, uint32_t *y) {
    if (!eightBit) {
        *x = i & 7;
        *y = i >> 3;
        return;
    }
    uint32_t l = (i & ~0x18u) | ((i & 0x08u) << 1) | ((i & 0x10u) >> 1);
    *x = l & 15;
    *y = l >> 4;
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
    uint16_t before[512];
    std::memcpy(before, c.Slots, sizeof(before));
    // The rows the entries lie on: CSM1's image (16 or 2 rows), CSM2's line.
    RowAddress rows[16] = {};
    if (csm == 0)
        for (uint32_t y = 0; y < (eightBit ? 16u : 2u); ++y)
            rows[y] = RowAddress(l, cbp, 1, y);
    else
        rows[0] = RowAddress(l, cbp, cbw, cov);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t x, y = 0;
        if (csm == 0) {
            EntryPosition(eightBit, i, &x, &y);
        } else {
            // CSM2: one line of 16-bit entries at (COU, COV).
            x = cou * 16 + i;
        }
        uint32_t v = s.Memory.ReadUnit(l, rows[y](x));
        if (wide) {
            uint32_t k = (offset + i) & 0xFF;
            c.Slots[k] = static_cast<uint16_t>(v);
            c.Slots[k + 256] = static_cast<uint16_t>(v >> 16);
        } else {
            c.Slots[(offset + i) & 0x1FF] = static_cast<uint16_t>(v);
        }
    }
    // The same CLUT loaded again keeps the textures decoded through it.
    if (std::memcmp(before, c.Slots, sizeof(before)) != 0)
        c.Generation += 1;
}

} // namespace Host::Gs
