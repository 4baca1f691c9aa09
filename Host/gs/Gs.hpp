#pragma once
// The host's view of the Graphics Synthesizer: the console library's reset
// calls, the privileged (display) registers, and direct access to local
// memory for the display readout, tests and tools. Drawing reaches the GS
// only through the GIF (Host/gs/Gif.hpp).

#include "Host/gs/LocalMemory.hpp"

#include <cstdint>

// Console library calls. sceGsResetGraph(mode, inter, omode, ffmode): mode 0
// resets the GS and sets the video mode (omode 2 NTSC, 3 PAL), mode 1 only
// the drawing state; inter 1 interlaced; ffmode 1 frame mode.
void sceGsResetGraph(short mode, short inter, short omode, short ffmode);
// Resets VIF1, VU1 and the GIF paths.
void sceGsResetPath();
// The video parameters in force: sceGsOutMode 2 NTSC, 3 PAL (by the
// display's field rate).
struct sceGsGParam {
    short sceGsInterMode;
    short sceGsOutMode;
    short sceGsFFMode;
    short sceGsVersion;
};
sceGsGParam *sceGsGetGParam();

namespace Host::Gs {

// Privileged register addresses.
enum : uint32_t {
    GS_PMODE = 0x12000000,
    GS_SMODE1 = 0x12000010,
    GS_SMODE2 = 0x12000020,
    GS_SRFSH = 0x12000030,
    GS_SYNCH1 = 0x12000040,
    GS_SYNCH2 = 0x12000050,
    GS_SYNCV = 0x12000060,
    GS_DISPFB1 = 0x12000070,
    GS_DISPLAY1 = 0x12000080,
    GS_DISPFB2 = 0x12000090,
    GS_DISPLAY2 = 0x120000A0,
    GS_EXTBUF = 0x120000B0,
    GS_EXTDATA = 0x120000C0,
    GS_EXTWRITE = 0x120000D0,
    GS_BGCOLOR = 0x120000E0,
    GS_CSR = 0x12001000,
    GS_IMR = 0x12001010,
    GS_BUSDIR = 0x12001040,
    GS_SIGLBLID = 0x12001080,
};

bool IsPrivilegedAddress(uint32_t address);
void WritePrivileged(uint32_t address, uint64_t value);
uint64_t ReadPrivileged(uint32_t address);

// The display circuits' settings as the readout needs them.
struct DisplaySettings {
    uint64_t Pmode, Smode2, Dispfb[2], Display[2], Bgcolor;
    bool Pal; // video mode set by sceGsResetGraph
};
DisplaySettings GetDisplaySettings();

// Local memory, every pixel drawn (for a caller that may write it too).
LocalMemory &Memory();
// The same, to be read only (the display's readout).
const LocalMemory &DrawnMemory();

// Host-to-local and local-to-host transfers as the transfer registers do them
// (w x h pixels of `psm` at (x, y) of the buffer at block bp, width bw).
void UploadImage(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                 const void *data, uint32_t bytes);
// Returns the bytes read.
uint32_t DownloadImage(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                       void *out, uint32_t bytes);
uint32_t ReadImageData(uint8_t *out, uint32_t bytes);

// Whether primitives write their pixels (true at start). Without them, every
// packet is still taken and every register, transfer and readback stays as
// it is with them; only the pixels of primitives are left undrawn, for a run
// whose frames nobody sees. A readback of pages that undrawn primitives
// would have written turns pixels on again for the rest of the run, with a
// message: what it reads was not drawn.
void SetDrawPixels(bool draw);
bool DrawsPixels();
// Pages of local memory that hold pixels left undrawn.
uint32_t UndrawnPages();

// Primitives drawn since start.
uint64_t PrimitivesDrawn();

// Threads that draw the primitives, each its band of rows (1: the thread
// that feeds the GS draws them). The game's first full reset of the GS
// (sceGsResetGraph) takes DefaultDrawWorkers() unless a count was set.
void SetDrawWorkers(int workers);
int DrawWorkers();
// TW_GS_THREADS (1 to 16), else the machine's processors less the game's
// own busy threads and the load the machine already carries, 1 to 8.
int DefaultDrawWorkers();

// Full reset of the GS as the power-up leaves it, local memory cleared
// (tests start from here); with `clear_memory` false local memory keeps its
// contents (a picture that draws everything it reads).
void PowerOnReset(bool clear_memory = true);

} // namespace Host::Gs
