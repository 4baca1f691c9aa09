#pragma once
// The console's memory-mapped hardware registers as the program writes them
// directly: DMA channels (0x10008000-0x1000D4FF), GIF (GIF_CTRL 0x10003000,
// GIF_MODE 0x10003010, GIF_STAT 0x10003020), VIF0 and VIF1 (0x10003800,
// 0x10003C00: STAT, FBRST, MARK, ...), the VU memories (0x11000000-
// 0x1100FFFF) and the GS privileged registers (0x12000000-0x12001FFF).

#include <cstdint>

namespace Host::Hw {

constexpr uint32_t GIF_CTRL = 0x10003000;
constexpr uint32_t GIF_MODE = 0x10003010;
constexpr uint32_t GIF_STAT = 0x10003020;
constexpr uint32_t VIF0_STAT = 0x10003800;
constexpr uint32_t VIF0_FBRST = 0x10003810;
constexpr uint32_t VIF0_MARK = 0x10003830;
constexpr uint32_t VIF1_STAT = 0x10003C00;
constexpr uint32_t VIF1_FBRST = 0x10003C10;
constexpr uint32_t VIF1_MARK = 0x10003C30;

uint32_t Read32(uint32_t address);
void Write32(uint32_t address, uint32_t value);
// The GS privileged registers are 64 bits wide; other registers take the
// low word.
uint64_t Read64(uint32_t address);
void Write64(uint32_t address, uint64_t value);

// With TW_HW_READS naming a file, every value the program reads back from
// the hardware goes to it, a line each: registers by address, local-to-host
// transfers by their size and a digest of their bytes. What a run without
// pixels must give the program as a run with them does.
void NoteImageRead(const uint8_t *data, uint32_t bytes);

} // namespace Host::Hw
