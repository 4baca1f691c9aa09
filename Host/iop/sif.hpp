#pragma once
// Stand-in for the I/O processor link: reboot, IOP memory, DMA to it and
// module loading. There is no I/O processor on the PC; the stand-in keeps a
// registry of what the game asked for, so the game's start-up runs its
// normal course. A module image may start with "TWIRX" and a NUL-terminated
// name (the sample disc's modules do); other images load as unnamed.

#include <cstddef>
#include <cstdint>

struct sceSifDmaData {
    uintptr_t data; // source in main memory
    uintptr_t addr; // destination in IOP memory
    int size;
    int mode;
};

int sceSifInitRpc(int mode);
// Non-zero once the reboot was accepted.
int sceSifRebootIop(const char *imagePath);
int sceSifSyncIop();
int sceSifInitIopHeap();
// Null when IOP memory (2 MiB) is exhausted or size is not positive.
void *sceSifAllocSysMemory(int type, int size, void *address);
int sceSifFreeSysMemory(void *block);
// Copies each transfer into its IOP block; 0 when a transfer does not lie
// inside one block. Returns a transfer id otherwise.
unsigned int sceSifSetDma(const sceSifDmaData *transfers, int count);
// The module id (>= 0), or negative when the block holds no module.
int sceSifLoadModuleBuffer(const void *iopBlock, int argLength, const char *args);
int sceFsReset();

namespace Host::Iop {

constexpr int kIopMemorySize = 2 * 1024 * 1024;

int GetRebootCount();
const char *GetRebootImage();
int GetModuleCount();
// Name of a loaded module, "" when out of range.
const char *GetModuleName(int index);
const char *GetModuleArgs(int index);
// Forgets modules and reboots (tests).
void Reset();
// Makes the module load `ordinal` loads from now (0 = the next) fail; -1 none (tests).
void InjectLoadFailure(int ordinal);

} // namespace Host::Iop
