#pragma once
// Building GIF packets and sending them to the GS, and the pictures the GS
// tests compare with.

#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Support/TestRng.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace GsTest {

// A GIF packet under construction: quadwords as pairs of 64-bit halves.
struct Packet {
    std::vector<uint64_t> Q;

    // PACKED tag of `nloop` loops over `regs` (4-bit descriptors, first in
    // the low bits).
    Packet &Tag(uint32_t nloop, bool eop, uint32_t nreg, uint64_t regs, uint32_t flg = 0, bool pre = false,
                uint32_t prim = 0) {
        uint64_t lo = nloop | uint64_t(eop) << 15 | uint64_t(pre) << 46 | uint64_t(prim & 0x7FF) << 47 |
                      uint64_t(flg & 3) << 58 | uint64_t(nreg & 15) << 60;
        Q.push_back(lo);
        Q.push_back(regs);
        return *this;
    }
    // A+D writes, each one quadword, under one tag.
    Packet &Ad(std::initializer_list<std::pair<uint32_t, uint64_t>> writes, bool eop = true) {
        Tag(static_cast<uint32_t>(writes.size()), eop, 1, 0xE);
        for (auto &w : writes) {
            Q.push_back(w.second);
            Q.push_back(w.first);
        }
        return *this;
    }
    Packet &Raw(uint64_t lo, uint64_t hi) {
        Q.push_back(lo);
        Q.push_back(hi);
        return *this;
    }
    size_t Quadwords() const { return Q.size() / 2; }
};

// Register values.
inline uint64_t Frame(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t mask = 0) {
    return fbp | uint64_t(fbw) << 16 | uint64_t(psm) << 24 | uint64_t(mask) << 32;
}
inline uint64_t Zbuf(uint32_t zbp, uint32_t psm, bool noWrite) {
    return zbp | uint64_t(psm & 0xF) << 24 | uint64_t(noWrite) << 32;
}
inline uint64_t Scissor(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    return x0 | uint64_t(x1) << 16 | uint64_t(y0) << 32 | uint64_t(y1) << 48;
}
inline uint64_t Rgbaq(uint32_t r, uint32_t g, uint32_t b, uint32_t a, float q = 1.0f) {
    uint32_t qb;
    static_assert(sizeof(float) == 4);
    __builtin_memcpy(&qb, &q, 4);
    return r | g << 8 | b << 16 | uint64_t(a) << 24 | uint64_t(qb) << 32;
}
inline uint64_t St(float s, float t) {
    uint32_t sb, tb;
    __builtin_memcpy(&sb, &s, 4);
    __builtin_memcpy(&tb, &t, 4);
    return sb | uint64_t(tb) << 32;
}
// Coordinates in pixels (12.4 in the register).
inline uint64_t Xyz(double x, double y, uint32_t z = 0) {
    return uint64_t(uint32_t(x * 16) & 0xFFFF) | uint64_t(uint32_t(y * 16) & 0xFFFF) << 16 |
           uint64_t(z) << 32;
}
inline uint64_t Uv(double u, double v) {
    return uint64_t(uint32_t(u * 16) & 0x3FFF) | uint64_t(uint32_t(v * 16) & 0x3FFF) << 16;
}
inline uint64_t TestBits(uint32_t ate, uint32_t atst, uint32_t aref, uint32_t afail, uint32_t ztst,
                         bool zte = true, bool date = false, bool datm = false) {
    return ate | atst << 1 | aref << 4 | afail << 12 | uint64_t(date) << 14 | uint64_t(datm) << 15 |
           uint64_t(zte) << 16 | uint64_t(ztst) << 17;
}
inline uint64_t Alpha(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fix = 0) {
    return a | b << 2 | c << 4 | d << 6 | uint64_t(fix) << 32;
}
inline uint64_t Tex0(uint32_t tbp, uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, uint32_t tcc,
                     uint32_t tfx, uint32_t cbp = 0, uint32_t cpsm = 0, uint32_t csm = 0, uint32_t csa = 0,
                     uint32_t cld = 0) {
    return tbp | uint64_t(tbw) << 14 | uint64_t(psm) << 20 | uint64_t(tw) << 26 | uint64_t(th) << 30 |
           uint64_t(tcc) << 34 | uint64_t(tfx) << 35 | uint64_t(cbp) << 37 | uint64_t(cpsm) << 51 |
           uint64_t(csm) << 55 | uint64_t(csa) << 56 | uint64_t(cld) << 61;
}

// Sends a packet on GIF path 2 as one DIRECT of its size.
void SendPath2(const Packet &p);
// Sends a packet through the DMA controller: a VIF1 chain of one END tag
// with DIRECT (the packet is copied into the arena).
void SendThroughVif1(const Packet &p);

// Power-on state with the drawing context 1 set to a `w` x `h` CT32 frame at
// page 0 with a Z32 buffer at page `zPage`, scissor to the frame, offset 0.
void StartScene(uint32_t w, uint32_t h, uint32_t zPage = 256);
// Frame pixels as RGBA (CT32 buffer at page 0, width fbw).
std::vector<uint32_t> ReadFrame(uint32_t w, uint32_t h, uint32_t fbw = 1, uint32_t psm = Host::Gs::PSMCT32,
                                uint32_t fbp = 0);
uint32_t Pixel(uint32_t x, uint32_t y, uint32_t fbw = 1, uint32_t fbp = 0, uint32_t psm = Host::Gs::PSMCT32);
void Fill(uint32_t w, uint32_t h, uint32_t colour, uint32_t fbw = 1, uint32_t psm = Host::Gs::PSMCT32,
          uint32_t bp = 0);

// Compares RGBA pixels with tests/HostGs/scenes/<name>.png; with
// TW_UPDATE_SCENES=1 in the environment the picture is written instead.
// Returns a description of the first difference, empty when equal.
std::string CompareWithScene(const std::string &name, uint32_t w, uint32_t h,
                             const std::vector<uint32_t> &rgba);

// Register writes gathered, then sent as one A+D packet on path 2.
struct Writes {
    std::vector<std::pair<uint32_t, uint64_t>> W;
    void Add(uint32_t reg, uint64_t v) { W.emplace_back(reg, v); }
    void Send() {
        Packet p;
        p.Tag(static_cast<uint32_t>(W.size()), true, 1, 0xE);
        for (auto &w : W)
            p.Raw(w.second, w.first);
        SendPath2(p);
        W.clear();
    }
};

using Rng = TestRng;

// A colour drawn from `r`: alpha first, then blue, green and red (the order
// the recorded digests were made with), one draw a statement: arguments'
// order of evaluation is not fixed.
inline uint64_t DrawnRgbaq(Rng &r, float q = 1.0f) {
    const uint32_t a = r.Below(256);
    const uint32_t b = r.Below(256);
    const uint32_t g = r.Below(256);
    const uint32_t red = r.Below(256);
    return Rgbaq(red, g, b, a, q);
}

// A digest of the first `bytes` of GS memory (a multiple of 8): one changed
// bit changes it.
uint64_t MemoryDigest(uint32_t bytes);

// Checks digests against the recorded table, each case named by its index
// and what `where` adds; with TW_PRINT_DIGESTS=1 prints them as a table to
// record instead.
void CheckDigests(const std::vector<uint64_t> &got, const uint64_t *recorded, size_t count,
                  const std::function<std::string(size_t)> &where = {});

} // namespace GsTest
