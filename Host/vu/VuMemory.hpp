#pragma once
// The vector units as the host keeps them: data memory (VU0 256 quadwords,
// VU1 1,024), micro memory (VU0 512 instructions, VU1 2,048), the register
// files that macro-mode code and the programs standing in for microcode
// share, and the console library's reset calls.

#include <cstddef>
#include <cstdint>

namespace Host::Vu {

struct VuUnit {
    int Index = 0;
    uint32_t DataQw = 0;     // data memory size in quadwords
    uint32_t MicroWords = 0; // micro memory size in 64-bit instructions
    uint8_t *Data = nullptr;
    uint64_t *Micro = nullptr;
    float Vf[32][4] = {};
    uint16_t Vi[16] = {};
    uint32_t Tpc = 0; // micro address where the last program stopped
    uint32_t Top = 0, Itop = 0;
    bool Paused = false;

    uint8_t *Quadword(uint32_t address) { return Data + size_t(address & (DataQw - 1)) * 16; }
};

VuUnit &VuOf(int unit);

// Memory-mapped VU memories (0x11000000 VU0 micro, 0x11004000 VU0 data,
// 0x11008000 VU1 micro, 0x1100C000 VU1 data).
bool IsVuMemoryAddress(uint32_t address);
uint32_t ReadVuMemory(uint32_t address);
void WriteVuMemory(uint32_t address, uint32_t value);

} // namespace Host::Vu

void sceDevVu0Reset();
void sceDevVu1Pause();
void sceDevVu1Reset();
