#pragma once
// Writers of GS packets built by the main processor: DMA and GIF tags,
// register values and coordinates, for the effects that draw straight into
// the chain.

#include "Host/dma/Bus.hpp"

#include <cstdint>

namespace eGsPacket {

constexpr uint64_t kFlushE = 0x10000000u;
constexpr uint64_t kOne = 0x3F800000ull << 32; // Q 1.0 in RGBAQ

inline uint64_t Direct(unsigned int n) {
    return 0x50000000ull | (n & 0xFFFF);
}

inline uint64_t Bus(const void *p) {
    return Host::Dma::ToBus(p);
}

// Writes quadwords of a packet in order.
struct Packet {
    uint64_t *Q;

    void Raw(uint64_t lo, uint64_t hi) {
        Q[0] = lo;
        Q[1] = hi;
        Q += 2;
    }
    // A DMA tag with its two VIF codes.
    void Tag(unsigned int qwc, unsigned int id, uint64_t addr, uint64_t vif0, uint64_t vif1) {
        Raw((qwc & 0xFFFFull) | uint64_t(id) << 28 | (addr & 0x7FFFFFFF) << 32, vif0 | vif1 << 32);
    }
    // A packed GIF tag of NREG 1, A+D.
    void AdTag(unsigned int nloop, bool eop = false) {
        Raw((nloop & 0x7FFF) | uint64_t(eop) << 15 | 1ull << 60, 0xE);
    }
    // A register-list GIF tag.
    void ListTag(unsigned int nloop, unsigned int nreg, uint64_t regs, bool eop = false) {
        Raw((nloop & 0x7FFF) | uint64_t(eop) << 15 | 1ull << 58 | uint64_t(nreg & 0xF) << 60, regs);
    }
    void Ad(uint32_t reg, uint64_t value) { Raw(value, reg); }
    // Two register-list values.
    void Pair(uint64_t a, uint64_t b) { Raw(a, b); }
};

enum : uint32_t {
    PRIM = 0x00,
    RGBAQ = 0x01,
    UV = 0x03,
    XYZ2 = 0x05,
    TEX0_1 = 0x06,
    CLAMP_1 = 0x08,
    XYZ3 = 0x0D,
    TEX1_1 = 0x14,
    XYOFFSET_1 = 0x18,
    TEXA = 0x3B,
    TEXFLUSH = 0x3F,
    SCISSOR_1 = 0x40,
    ALPHA_1 = 0x42,
    DTHE = 0x45,
    TEST_1 = 0x47,
    FBA_1 = 0x4A,
    FRAME_1 = 0x4C,
    ZBUF_1 = 0x4E,
    BITBLTBUF = 0x50,
    TRXPOS = 0x51,
    TRXREG = 0x52,
    TRXDIR = 0x53,
};

constexpr uint64_t kZbufMasked = 0x13A000000ull;

inline uint64_t Frame(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t mask) {
    return (fbp & 0x1FF) | uint64_t(fbw & 0x3F) << 16 | uint64_t(psm & 0x3F) << 24 | uint64_t(mask) << 32;
}

struct Tex0 {
    uint32_t Tbp = 0, Tbw = 0, Psm = 0, Tw = 0, Th = 0, Tcc = 0, Tfx = 0, Cbp = 0, Cpsm = 0, Csm = 0, Cld = 0;
    uint64_t Bits() const {
        return (Tbp & 0x3FFF) | uint64_t(Tbw & 0x3F) << 14 | uint64_t(Psm & 0x3F) << 20 |
               uint64_t(Tw & 0xF) << 26 | uint64_t(Th & 0xF) << 30 | uint64_t(Tcc & 1) << 34 |
               uint64_t(Tfx & 3) << 35 | uint64_t(Cbp & 0x3FFF) << 37 | uint64_t(Cpsm & 0xF) << 51 |
               uint64_t(Csm & 1) << 55 | uint64_t(Cld & 7) << 61;
    }
};

inline uint64_t Alpha(unsigned int a, unsigned int b, unsigned int c, unsigned int d, unsigned int fix) {
    return (a & 3) | (b & 3) << 2 | (c & 3) << 4 | (d & 3) << 6 | uint64_t(fix & 0xFF) << 32;
}

inline uint64_t Rgbaq(unsigned int r, unsigned int g, unsigned int b, unsigned int a) {
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | uint64_t(a & 0xFF) << 24 | kOne;
}

// 12.4 coordinates of a register value, each masked to 16 bits.
inline uint64_t Xy(int x16, int y16, uint32_t z = 0) {
    return (static_cast<uint32_t>(x16) & 0xFFFF) | uint64_t(static_cast<uint32_t>(y16) & 0xFFFF) << 16 |
           uint64_t(z) << 32;
}
inline uint64_t Uv(int u16, int v16) {
    return (static_cast<uint32_t>(u16) & 0x3FFF) | uint64_t(static_cast<uint32_t>(v16) & 0x3FFF) << 16;
}
// Half-texel values (x.5) in 12.4.
inline int Half(int whole) {
    return whole * 16 + 8;
}

} // namespace eGsPacket
