#pragma once
// Stand-in for the I/O processor link: reboot, IOP memory, DMA to it,
// module loading, remote procedure calls and link commands. There is no I/O
// processor on the PC; the stand-in keeps a registry of what the game asked
// for, so the game's start-up runs its normal course, and the modules the
// host provides (the sound driver) answer as their consoles' ones would. A
// module image may start with "TWIRX" and a NUL-terminated name (the sample
// disc's modules do); other images load as unnamed.
//
// IOP addresses are 32-bit: offsets into the I/O processor's 2 MiB of RAM,
// handed out as the pointers of the console's calls. They are never
// dereferenced on the main processor.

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
void *sceSifAllocIopHeap(int size);
int sceSifFreeIopHeap(void *block);
// Copies each transfer into its IOP block; 0 when a transfer does not lie
// inside one block. Returns a transfer id otherwise.
unsigned int sceSifSetDma(const sceSifDmaData *transfers, int count);
// The module id (>= 0), or negative when the block holds no module.
int sceSifLoadModuleBuffer(const void *iopBlock, int argLength, const char *args);
// Loads a module by its path ("host0:...", "cdrom0:..."): the host has the
// modules it provides; any other path fails (negative).
int sceSifLoadModule(const char *path, int argLength, const char *args);
int sceFsReset();
// The id of a loaded module named so (letter case and a ".IRX" ending
// aside), or -1.
int sceSifSearchModuleByName(const char *name);

// Remote procedure calls. Calls are answered at once, so a call is never
// still running when the caller looks.
constexpr unsigned int SIF_RPCM_NOWAIT = 0x01;
struct sceSifServeData;
struct sceSifClientData {
    unsigned int command;   // the server bound
    sceSifServeData *serve; // null while no server answers
    int busy;
};
// 0; client->serve stays null when no such server is registered.
int sceSifBindRpc(sceSifClientData *client, unsigned int request, int mode);
// The server's answer (negative when it refused the call), or -1 when the
// client is not bound.
int sceSifCallRpc(sceSifClientData *client, int function, unsigned int mode, void *send, int sendSize,
                  void *receive, int receiveSize, void (*end)(void *), void *endArg);
// 1 while a call runs, else 0.
int sceSifCheckStatRpc(sceSifClientData *client);

// Link commands. A packet starts with this 16-byte header; the option word
// carries the command's argument.
struct sceSifCmdHdr {
    uint32_t size; // packet bytes in the low 8 bits
    uint32_t dest;
    int cid;
    uint32_t opt;
};
typedef void (*sceSifCmdHandler)(void *packet, void *arg);
struct sceSifCmdData {
    sceSifCmdHandler func;
    void *data;
};
// The main processor's handlers for commands from the I/O processor; the
// previous table is returned.
sceSifCmdData *sceSifSetCmdBuffer(sceSifCmdData *table, int length);
void sceSifAddCmdHandler(int cid, sceSifCmdHandler handler, void *arg);
void sceSifRemoveCmdHandler(int cid);
// Sends a command to the I/O processor; its module answers before the call
// returns. 0 when no module takes the command.
unsigned int sceSifSendCmd(int cid, void *packet, int packetSize, void *srcExtra, void *destExtra,
                           int sizeExtra);

namespace Host::Iop {

constexpr int kIopMemorySize = 2 * 1024 * 1024;

int GetRebootCount();
const char *GetRebootImage();
int GetModuleCount();
// Name of a loaded module, "" when out of range.
const char *GetModuleName(int index);
const char *GetModuleArgs(int index);
// True when a module of that name (letter case aside) is loaded.
bool IsModuleLoaded(const char *name);
// Forgets modules and reboots (tests).
void Reset();
// Makes the module load `ordinal` loads from now (0 = the next) fail; -1 none (tests).
void InjectLoadFailure(int ordinal);

// The I/O processor's side, for the modules the host provides.

// [address, address + size) of IOP memory when it lies inside one block
// that is allocated, else null.
uint8_t *Memory(uint32_t address, uint32_t size);
typedef int (*RpcServer)(int function, const void *data, int size, void *context);
void RegisterServer(unsigned int id, RpcServer server, void *context);
void UnregisterServer(unsigned int id);
typedef void (*CommandReceiver)(const void *packet, int size, void *context);
void SetCommandReceiver(int cid, CommandReceiver receiver, void *context);
// Calls the main processor's handler of the command, with interrupts
// masked as an interrupt would; false when it has none.
bool SendCommandToEE(int cid, void *packet, int size);
// Calls the hook after a DMA from the main processor wrote into the range.
typedef void (*ArrivalHook)(uint32_t address, int size, void *context);
void WatchArrivals(uint32_t address, uint32_t size, ArrivalHook hook, void *context);
void StopWatching(uint32_t address);

} // namespace Host::Iop
