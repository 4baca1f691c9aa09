// UNPACK: S, V2, V3 and V4 elements of 32, 16 or 8 bits and V4-5 colours,
// signed or unsigned, written through the cycle (skipping and filling), the
// mode (offset, difference) and the write mask with its row and column
// registers. Addresses wrap at the end of VU data memory.

#include "Host/vu/Vif.hpp"
#include "Host/vu/VifInOrder.hpp"
#include "Host/vu/VuMemory.hpp"

#include <algorithm>
#include <cstring>

namespace Host::Vu {

namespace {

using InOrderUnpack::Component;
using InOrderUnpack::UnpackInOrder;

struct Format {
    uint32_t Components; // 1 to 4
    uint32_t Bits;       // 32, 16, 8, or 5 for V4-5
    uint32_t ElementBytes;
};

// Worked out for every UNPACK code twice (its size, then its data): kept
// inline, as the call costs more than the work.
__attribute__((always_inline)) inline bool FormatOf(uint32_t code, Format *f) {
    uint32_t cmd = code >> 24;
    uint32_t vl = cmd & 3, vn = (cmd >> 2) & 3;
    if (vl == 3 && vn != 3)
        return false;
    f->Components = vn + 1;
    f->Bits = vl == 3 ? 5 : (32u >> vl);
    f->ElementBytes = vl == 3 ? 2 : f->Components * (4u >> vl);
    return true;
}

// The cycle settings; a zero length writes contiguously.
void Cycle(const VifRegisters &r, uint32_t *cl, uint32_t *wl) {
    *cl = r.Cl;
    *wl = r.Wl;
    if (*cl == 0 || *wl == 0)
        *cl = *wl = 1;
}

uint32_t DataElements(const VifRegisters &r, uint32_t num) {
    uint32_t cl, wl;
    Cycle(r, &cl, &wl);
    if (wl <= cl)
        return num;
    // Filling: only the first CL writes of every WL take data.
    return (num / wl) * cl + std::min(num % wl, cl);
}

uint32_t Num(uint32_t code) {
    uint32_t n = (code >> 16) & 0xFF;
    return n ? n : 256;
}

void Element(const Format &f, const uint8_t *p, bool usn, uint32_t out[4]) {
    if (f.Bits == 5) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        out[0] = (v & 0x1Fu) << 3;
        out[1] = ((v >> 5) & 0x1Fu) << 3;
        out[2] = ((v >> 10) & 0x1Fu) << 3;
        out[3] = ((v >> 15) & 1u) << 7;
        return;
    }
    uint32_t c[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < f.Components; ++i)
        c[i] = Component(p, f.Bits, i, usn);
    if (f.Components == 1) {
        out[0] = out[1] = out[2] = out[3] = c[0];
        return;
    }
    // V2 and V3 leave the lanes they do not carry at zero.
    std::memcpy(out, c, 16);
}

using InOrder = void (*)(VuUnit &, uint32_t, const uint8_t *, uint32_t, bool);

// The in-order writers and the bytes of an element by the format bits of
// the code (VN VL, bits 24-27); none for V4-5 and the invalid formats.
constexpr InOrder kInOrder[16] = {UnpackInOrder<32, 1>, UnpackInOrder<16, 1>, UnpackInOrder<8, 1>, nullptr,
                                  UnpackInOrder<32, 2>, UnpackInOrder<16, 2>, UnpackInOrder<8, 2>, nullptr,
                                  UnpackInOrder<32, 3>, UnpackInOrder<16, 3>, UnpackInOrder<8, 3>, nullptr,
                                  UnpackInOrder<32, 4>, UnpackInOrder<16, 4>, UnpackInOrder<8, 4>, nullptr};
constexpr uint8_t kElementBytes[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 2};

// Mode 0, unmasked, no skipping or filling: the elements go one a quadword
// in order. Asked of every UNPACK at hand: inline, like FormatOf.
__attribute__((always_inline)) inline bool InOrderWrites(const VifRegisters &r, uint32_t code) {
    return kInOrder[(code >> 24) & 0xF] && !(code & 0x10000000u) && r.Mode == 0 &&
           (r.Cl == r.Wl || r.Cl == 0 || r.Wl == 0);
}

__attribute__((always_inline)) inline uint32_t Destination(const VuUnit &u, const VifRegisters &r,
                                                           uint32_t code) {
    return (code & 0x3FF) + (u.Index == 1 && (code & 0x8000) ? r.Tops : 0);
}

} // namespace

namespace {

uint32_t WordsOf(const VifRegisters &r, uint32_t code, const Format &f) {
    uint32_t bytes = DataElements(r, Num(code)) * f.ElementBytes;
    return (bytes + 3) / 4;
}

void UnpackFormat(VuUnit &u, VifRegisters &r, uint32_t code, const Format &f, const uint8_t *data) {
    uint32_t num = Num(code);
    uint32_t imm = code & 0xFFFF;
    bool usn = (imm & 0x4000) != 0;
    bool masked = ((code >> 24) & 0x10) != 0;
    uint32_t address = Destination(u, r, code);
    uint32_t cl, wl;
    Cycle(r, &cl, &wl);
    bool skipping = wl <= cl;
    if (InOrderWrites(r, code)) {
        kInOrder[(code >> 24) & 0xF](u, address, data, num, usn);
        return;
    }
    uint32_t element = 0;
    for (uint32_t q = 0; q < num; ++q) {
        uint32_t p = q % wl, block = q / wl;
        uint32_t dest = skipping ? address + block * cl + p : address + q;
        bool hasData = skipping || p < cl;
        uint32_t in[4] = {0, 0, 0, 0};
        if (hasData) {
            Element(f, data + size_t(element) * f.ElementBytes, usn, in);
            element += 1;
        }
        uint32_t row = std::min(p, 3u);
        uint8_t *out = u.Quadword(dest);
        for (uint32_t lane = 0; lane < 4; ++lane) {
            uint32_t m = masked ? (r.Mask >> (row * 8 + lane * 2)) & 3 : 0;
            uint32_t v;
            if (m == 3)
                continue;
            if (m == 1) {
                v = r.Row[lane];
            } else if (m == 2) {
                v = r.Col[row];
            } else if (!hasData) {
                // A filling write has no data of its own: the row register.
                v = r.Row[lane];
            } else {
                v = in[lane];
                if (r.Mode == 1) {
                    v += r.Row[lane];
                } else if (r.Mode == 2) {
                    v += r.Row[lane];
                    r.Row[lane] = v;
                }
            }
            std::memcpy(out + lane * 4, &v, 4);
        }
    }
}

} // namespace

uint32_t UnpackWords(const VifRegisters &r, uint32_t code) {
    Format f;
    return FormatOf(code, &f) ? WordsOf(r, code, f) : 0;
}

void Unpack(int unit, VifRegisters &r, uint32_t code, const uint8_t *data) {
    Format f;
    if (FormatOf(code, &f))
        UnpackFormat(VuOf(unit), r, code, f, data);
}

uint32_t UnpackAtHand(VuUnit &u, VifRegisters &r, uint32_t code, const uint8_t *data, size_t words) {
    if (InOrderWrites(r, code)) {
        const uint32_t format = (code >> 24) & 0xF, num = Num(code);
        const uint32_t needs = (num * kElementBytes[format] + 3) / 4;
        if (needs > words)
            return 0;
        r.Code = code;
        r.Num = num;
        kInOrder[format](u, Destination(u, r, code), data, num, (code & 0x4000) != 0);
        return needs;
    }
    Format f;
    if (!FormatOf(code, &f))
        return 0;
    const uint32_t needs = WordsOf(r, code, f);
    if (needs > words)
        return 0;
    r.Code = code;
    r.Num = Num(code);
    UnpackFormat(u, r, code, f, data);
    return needs;
}

} // namespace Host::Vu
