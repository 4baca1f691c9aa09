#pragma once
// The vector-unit microcode: two DMA packets, one END tag each with its data
// after it, that load the VU0 and VU1 micro memories, and the start-up call
// that uploads them. The programs behind the entries run on the host as
// native stand-ins (Host/vu); what the packets carry are the entries'
// instruction words those stand-ins answer to.

#include <cstdint>

// VU0: STCYCL 1,1 and STMOD 0 in the tag, STMASK 0, NOP, one MPG of 97
// instructions to micro address 0.
constexpr uint32_t kVu0MicroCodeQuadwords = 50;
constexpr uint32_t kVu0MicroCodeInstructions = 97;
// VU1: the same opening codes, then MPG blocks of at most 256 instructions
// from micro address 0 up to byte 0x3C80.
constexpr uint32_t kVu1MicroCodeQuadwords = 985;
constexpr uint32_t kVu1MicroCodeInstructions = 0x3C80 / 8;

// Entries of the VU0 program (micro addresses in bytes).
enum eVu0Entry : uint32_t {
    vu0InitMicroCode = 0x000,
    vu0VectorizedCull = 0x010,
};

// Each packet is its tag and the tag's qwc quadwords after it, in the
// arena; null until eBuildMicroCode has run.
extern uint64_t *eVu0MicroCodePacket;
extern uint64_t *eVu1MicroCodePacket;

// The instruction the VU1 image holds at an instruction index (64-bit
// units), and the VU0 image's.
uint64_t eVu1MicroCodeInstruction(uint32_t index);
uint64_t eVu0MicroCodeInstruction(uint32_t index);

// Builds both packets (once); false when the arena has no room.
bool eBuildMicroCode();
// Uploads both programs: VU1 memories cleared (micro memory to zero, data
// memory to 0xdeadbeef), the VU1 packet on VIF1, the VU0 packet on VIF0;
// with interrupts off throughout.
void DownloadVUCode();
