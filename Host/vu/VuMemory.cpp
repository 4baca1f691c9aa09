/*
 * Holds the data memory, micro memory and registers of both vector units in one block made on
 * first use, and gives word access to the memories through their mapped addresses. Reads, writes
 * and address tests all go through Locate, which turns an address into a unit, a memory and a byte
 * offset. The console library's calls at the end change a unit's registers under the hardware
 * lock.
 */
#include "Host/vu/VuMemory.hpp"

#include "Host/dma/DmaController.hpp"
#include "Host/vu/VuPrograms.hpp"

#include <cstring>

namespace Host::Vu {

namespace {

struct Memories {
    alignas(64) uint8_t Data0[256 * 16];
    alignas(64) uint8_t Data1[1024 * 16];
    alignas(64) uint64_t Micro0[512];
    alignas(64) uint64_t Micro1[2048];
    VuUnit Units[2];

    // Units point into the arrays of this same object, so it must not be copied or moved.
    Memories() {
        std::memset(Data0, 0, sizeof(Data0));
        std::memset(Data1, 0, sizeof(Data1));
        std::memset(Micro0, 0, sizeof(Micro0));
        std::memset(Micro1, 0, sizeof(Micro1));
        Units[0].Index = 0;
        Units[0].DataQw = 256;
        Units[0].MicroWords = 512;
        Units[0].Data = Data0;
        Units[0].Micro = Micro0;
        Units[1].Index = 1;
        Units[1].DataQw = 1024;
        Units[1].MicroWords = 2048;
        Units[1].Data = Data1;
        Units[1].Micro = Micro1;
    }
};

// Never freed, so references from VuOf hold until the process ends.
Memories &TheMemories() {
    static Memories *m = new Memories();
    return *m;
}

// Data and micro memory keep their contents; the registers and run state are cleared.
void ResetUnit(VuUnit &u) {
    std::memset(u.Vf, 0, sizeof(u.Vf));
    std::memset(u.Vi, 0, sizeof(u.Vi));
    u.Vf[0][3] = 1.0f; // vf0 is (0, 0, 0, 1)
    u.Tpc = 0;
    u.Top = 0;
    u.Itop = 0;
    u.Paused = false;
}

// The unit, whether micro memory, and the byte offset of a mapped address.
bool Locate(uint32_t address, VuUnit **unit, bool *micro, uint32_t *offset) {
    if (address < 0x11000000 || address >= 0x11010000)
        return false;
    // 0x1100C010 gives rel 0xC010: unit 1, part 0x4010, so data memory at byte 0x10, its quadword
    // 1.
    uint32_t rel = address - 0x11000000;
    int index = rel >= 0x8000 ? 1 : 0;
    uint32_t part = rel & 0x7FFF;
    VuUnit &u = VuOf(index);
    *micro = part < 0x4000;
    uint32_t size = *micro ? u.MicroWords * 8 : u.DataQw * 16;
    // VU0's memories fill 0x1000 bytes of their 0x4000 windows; addresses past that are refused,
    // not mirrored.
    uint32_t at = part & 0x3FFF;
    if (at >= size)
        return false;
    *unit = &u;
    *offset = at & ~3u;
    return true;
}

} // namespace

VuUnit &VuOf(int unit) {
    return TheMemories().Units[unit ? 1 : 0];
}

bool IsVuMemoryAddress(uint32_t address) {
    VuUnit *u;
    bool micro;
    uint32_t offset;
    return Locate(address, &u, &micro, &offset);
}

uint32_t ReadVuMemory(uint32_t address) {
    VuUnit *u;
    bool micro;
    uint32_t offset;
    if (!Locate(address, &u, &micro, &offset))
        return 0;
    uint32_t v;
    std::memcpy(&v, (micro ? reinterpret_cast<uint8_t *>(u->Micro) : u->Data) + offset, 4);
    return v;
}

void WriteVuMemory(uint32_t address, uint32_t value) {
    VuUnit *u;
    bool micro;
    uint32_t offset;
    if (!Locate(address, &u, &micro, &offset))
        return;
    std::memcpy((micro ? reinterpret_cast<uint8_t *>(u->Micro) : u->Data) + offset, &value, 4);
    // New microcode may be refused for a new reason, so earlier reports are forgotten.
    if (micro)
        MicroMemoryChanged(u->Index);
}

} // namespace Host::Vu

void sceDevVu0Reset() {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    Host::Vu::ResetUnit(Host::Vu::VuOf(0));
}

void sceDevVu1Pause() {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    // Programs run to their end when called, so there is nothing to break.
    Host::Vu::VuOf(1).Paused = true;
}

void sceDevVu1Reset() {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    Host::Vu::ResetUnit(Host::Vu::VuOf(1));
}
