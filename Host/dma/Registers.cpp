#include "Host/dma/Registers.hpp"

#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/vu/Vif.hpp"
#include "Host/vu/VuMemory.hpp"

namespace Host::Hw {

uint32_t Read32(uint32_t address) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    if (Host::Dma::ChannelOfAddress(address) >= 0)
        return Host::Dma::ReadChannelRegister(address);
    if (address == GIF_STAT)
        return Host::Gs::GifReadStatus();
    if (Host::Vu::IsVifRegisterAddress(address))
        return Host::Vu::ReadVifRegister(address);
    if (Host::Vu::IsVuMemoryAddress(address))
        return Host::Vu::ReadVuMemory(address);
    if (Host::Gs::IsPrivilegedAddress(address & ~7u)) {
        uint64_t v = Host::Gs::ReadPrivileged(address & ~7u);
        return static_cast<uint32_t>((address & 4) ? v >> 32 : v);
    }
    return 0;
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
        return Host::Gs::ReadPrivileged(address);
    return Read32(address);
}

void Write64(uint32_t address, uint64_t value) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    if (Host::Gs::IsPrivilegedAddress(address))
        Host::Gs::WritePrivileged(address, value);
    else
        Write32(address, static_cast<uint32_t>(value));
}

} // namespace Host::Hw
