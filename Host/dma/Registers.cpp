/*
 * Routes each register access by address to the unit that owns it: a DMA channel, the GIF, a VIF,
 * VU memory or the GS privileged block. The four access functions hold the hardware lock for the
 * whole access, so a read-modify-write cannot be split by another thread that takes it. Values
 * read pass through one logging helper on their way back; NoteImageRead adds to the same log but
 * takes no lock itself.
 */
#include "Host/dma/Registers.hpp"

#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/vu/Vif.hpp"
#include "Host/vu/VuMemory.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace Host::Hw {

namespace {

FILE *ReadLog() {
    // The static initialiser runs once, on the first read, so the variable must be set before
    // then; unset, empty or unwritable leaves logging off for the run.
    static FILE *const log = [] {
        const char *path = std::getenv("TW_HW_READS");
        FILE *f = path && *path ? std::fopen(path, "w") : nullptr;
        if (path && *path && !f)
            std::fprintf(stderr, "Hw: TW_HW_READS: \"%s\" cannot be written\n", path);
        return f;
    }();
    return log;
}

template <class T> T Noted(uint32_t address, T value) {
    if (FILE *f = ReadLog())
        std::fprintf(f, "%08" PRIx32 " %" PRIx64 "\n", address, static_cast<uint64_t>(value));
    return value;
}

uint32_t ReadWord(uint32_t address) {
    if (Host::Dma::ChannelOfAddress(address) >= 0)
        return Host::Dma::ReadChannelRegister(address);
    if (address == GIF_STAT)
        return Host::Gs::GifReadStatus();
    if (Host::Vu::IsVifRegisterAddress(address))
        return Host::Vu::ReadVifRegister(address);
    if (Host::Vu::IsVuMemoryAddress(address))
        return Host::Vu::ReadVuMemory(address);
    if (Host::Gs::IsPrivilegedAddress(address & ~7u)) {
        // A word access at offset 4 of a register reads the whole 64 bits and returns bits 32-63;
        // at offset 0 it returns bits 0-31.
        uint64_t v = Host::Gs::ReadPrivileged(address & ~7u);
        return static_cast<uint32_t>((address & 4) ? v >> 32 : v);
    }
    // An address no unit claims reads as 0, and the callers still log it.
    return 0;
}

} // namespace

void NoteImageRead(const uint8_t *data, uint32_t bytes) {
    FILE *f = ReadLog();
    if (!f)
        return;
    uint64_t h = 0xCBF29CE484222325ull; // FNV-1a
    for (uint32_t i = 0; i < bytes; ++i)
        h = (h ^ data[i]) * 0x100000001B3ull;
    std::fprintf(f, "image %" PRIu32 " %016" PRIx64 "\n", bytes, h);
}

uint32_t Read32(uint32_t address) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    return Noted(address, ReadWord(address));
}

void Write32(uint32_t address, uint32_t value) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    if (Host::Dma::ChannelOfAddress(address) >= 0) {
        Host::Dma::WriteChannelRegister(address, value);
    } else if (address == GIF_MODE) {
        Host::Gs::GifWriteMode(value);
    } else if (address == GIF_CTRL) {
        if (value & 1)
            Host::Gs::GifResetPaths();
    } else if (Host::Vu::IsVifRegisterAddress(address)) {
        Host::Vu::WriteVifRegister(address, value);
    } else if (Host::Vu::IsVuMemoryAddress(address)) {
        Host::Vu::WriteVuMemory(address, value);
    } else if ((address & ~7u) == Host::Gs::GS_CSR) {
        // CSR bits are events cleared by writing 1, not a value to merge.
        if (!(address & 4))
            Host::Gs::WritePrivileged(Host::Gs::GS_CSR, value);
    } else if (Host::Gs::IsPrivilegedAddress(address & ~7u)) {
        // The other half has to survive a word write: writing 5 at offset 4 over
        // 0x0000000100000002 stores 0x0000000500000002.
        uint64_t v = Host::Gs::ReadPrivileged(address & ~7u);
        if (address & 4)
            v = (v & 0xFFFFFFFFull) | uint64_t(value) << 32;
        else
            v = (v & ~0xFFFFFFFFull) | value;
        Host::Gs::WritePrivileged(address & ~7u, v);
    }
}

uint64_t Read64(uint32_t address) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    if (Host::Gs::IsPrivilegedAddress(address))
        return Noted(address, Host::Gs::ReadPrivileged(address));
    return Noted(address, ReadWord(address));
}

void Write64(uint32_t address, uint64_t value) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    // A full-width write needs no merge. The other branch takes the lock again inside Write32,
    // which works only because the mutex is recursive.
    if (Host::Gs::IsPrivilegedAddress(address))
        Host::Gs::WritePrivileged(address, value);
    else
        Write32(address, static_cast<uint32_t>(value));
}

} // namespace Host::Hw
