#pragma once
// Chains built in the arena for the DMA tests.

#include "Host/dma/Bus.hpp"
#include "Host/dma/DmaController.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/vu/Vif.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Nokra/bMemory.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace DmaTest {

enum : uint32_t { REFE = 0, CNT = 1, NEXT = 2, REF = 3, REFS = 4, CALL = 5, RET = 6, END = 7 };

// VIF codes.
inline uint32_t Unpack(uint32_t format, uint32_t num, uint32_t address, bool usn = false, bool tops = false,
                       bool mask = false) {
    return (0x60u | format | (mask ? 0x10u : 0u)) << 24 | (num & 0xFF) << 16 | address |
           (usn ? 0x4000u : 0u) | (tops ? 0x8000u : 0u);
}
inline uint32_t Code(uint32_t cmd, uint32_t imm = 0, uint32_t num = 0) {
    return cmd << 24 | num << 16 | imm;
}
constexpr uint32_t IRQ = 0x80000000u;

// Words in the arena, quadword aligned, written in order.
struct Chain {
    uint32_t *W = nullptr;
    size_t Size = 0, At = 0;

    explicit Chain(size_t words) : Size(words) {
        W = static_cast<uint32_t *>(bMalloc(static_cast<int>(words * 4), bMemoryAlignmentFlags(16)));
        std::memset(W, 0, words * 4);
    }
    ~Chain() { bFree(W); }
    Chain(const Chain &) = delete;
    Chain &operator=(const Chain &) = delete;

    uint32_t Bus(size_t word) const { return Host::Dma::ToBus(W + word); }
    uint32_t Here() const { return Bus(At); }
    void Align() {
        while (At % 4)
            W[At++] = 0;
    }
    // A tag with its two VIF codes; returns its word index.
    size_t Tag(uint32_t id, uint32_t qwc, uint32_t address, uint32_t vif0 = 0, uint32_t vif1 = 0,
               bool irq = false) {
        Align();
        size_t at = At;
        W[At++] = qwc | id << 28 | (irq ? 0x80000000u : 0u);
        W[At++] = address;
        W[At++] = vif0;
        W[At++] = vif1;
        return at;
    }
    void Word(uint32_t w) { W[At++] = w; }
    void Words(std::initializer_list<uint32_t> ws) {
        for (uint32_t w : ws)
            W[At++] = w;
    }
    void Quadword(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { Words({a, b, c, d}); }
    // Sets the address of the tag at `tag`.
    void Link(size_t tag, uint32_t address) { W[tag + 1] = address; }
};

inline void Send(int channel, const Chain &c, size_t firstTag = 0, bool tte = true) {
    sceDmaChan *chan = sceDmaGetChan(channel);
    chan->chcr.TTE = tte;
    sceDmaSend(chan, c.W + firstTag);
}

// Waits for the end of a transfer; a stalled VIF would wait for ever, so a
// test gives up after two seconds.
inline bool Sync(int channel) {
    return sceDmaSync(sceDmaGetChan(channel), 0, 2000000) == 0;
}

inline const uint32_t *Vu1Word(uint32_t qw) {
    return reinterpret_cast<const uint32_t *>(Host::Vu::VuOf(1).Quadword(qw));
}

// Everything back to its power-on state, VU memories cleared.
inline void Reset() {
    Host::Gs::PowerOnReset();
    for (int u = 0; u < 2; ++u) {
        Host::Vu::VuUnit &vu = Host::Vu::VuOf(u);
        std::memset(vu.Data, 0, vu.DataQw * 16);
        std::memset(vu.Micro, 0, vu.MicroWords * 8);
    }
}

} // namespace DmaTest
