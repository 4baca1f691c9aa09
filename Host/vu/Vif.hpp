#pragma once
// VIF0 and VIF1: decode the VIF codes that reach them through their DMA
// channel (or a tag's upper words), unpack data into VU memory, load micro
// memory, start programs, and (VIF1) pass DIRECT data to GIF path 2 and
// gate path 3. A code with the interrupt bit raises the VIF's interrupt
// and stalls the VIF until VIF_FBRST STC is written.

#include "Host/dma/ChainWalker.hpp"

#include <cstdint>

namespace Host::Vu {

struct VifRegisters {
    uint32_t Stat = 0, Err = 0, Mark = 0, Cl = 0, Wl = 0, Mode = 0, Num = 0, Mask = 0, Code = 0;
    uint32_t Itops = 0, Base = 0, Ofst = 0, Tops = 0, Itop = 0, Top = 0;
    uint32_t Row[4] = {}, Col[4] = {};
    bool Dbf = false;
};

// VIF_STAT bits kept here.
enum : uint32_t {
    VIF_STAT_MRK = 1u << 6,
    VIF_STAT_DBF = 1u << 7,
    VIF_STAT_VIS = 1u << 10,
    VIF_STAT_INT = 1u << 11,
    VIF_STAT_ER1 = 1u << 13,
};

// VIF register blocks (VIF0 0x10003800, VIF1 0x10003C00).
constexpr uint32_t VIF0_REGISTERS = 0x10003800;
constexpr uint32_t VIF1_REGISTERS = 0x10003C00;

Host::Dma::Sink &VifSink(int unit);
// The walker run on the VIF of `unit` (its channel), the VIF's calls direct.
Host::Dma::RunResult RunVifChannel(Host::Dma::Walker &walker, int unit);
VifRegisters &VifRegistersOf(int unit);
bool VifStalled(int unit);
void VifReset(int unit);

// Registers by address: STAT, FBRST, ERR, MARK, CYCLE, MODE, NUM, MASK,
// CODE, ITOPS, BASE, OFST, TOPS, ITOP, TOP, R0-R3, C0-C3.
bool IsVifRegisterAddress(uint32_t address);
uint32_t ReadVifRegister(uint32_t address);
void WriteVifRegister(uint32_t address, uint32_t value);

// The UNPACK of `data` (bytes of `num` elements as the code says) into VU
// memory with the VIF's cycle, mode, mask, row and column settings.
void Unpack(int unit, VifRegisters &r, uint32_t code, const uint8_t *data);
// Data words an UNPACK code takes with the current cycle settings; 0 for an
// invalid format.
uint32_t UnpackWords(const VifRegisters &r, uint32_t code);
struct VuUnit;

// An UNPACK whose data is all among the `words` at `data`: written, with
// CODE and NUM set, and its data words returned; 0 (nothing done) when its
// format is invalid or its data is not all there.
uint32_t UnpackAtHand(VuUnit &u, VifRegisters &r, uint32_t code, const uint8_t *data, size_t words);

} // namespace Host::Vu
