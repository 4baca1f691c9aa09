#include "PSX2Platform.hpp"

#include "Host/cdvd/sceCd.hpp"
#include "Host/display/Display.hpp"
#include "Host/iop/sif.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Misc/BuildRegion.hpp"
#include "Misc/bFile.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bFunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bTicker.hpp"
#include "Lumivex/LumivexE.hpp"
#include "ovurcore/filesys/cddvd_device.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/syncfile.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

int ThereIsADiscInTheDVD = 0;
int NetworkFailedToLoad = 0;
int AlreadyCalledClosePlatform = 0;
int SndPlatformInitHasBeenCalled = 0;
volatile uint32_t FrameCounter = 0;
volatile uint32_t LastFrameCounterTick = 0;
int DoMonitorServiceInVBlank = 0;
int bFakeDiscEject = 0;

namespace {

int gConsoleLanguage = 1; // English
bool gDebuggerReboot = false;
bool gVBlankRegistered = false;

struct LanguagePair {
    int Console;
    int Game;
};

constexpr LanguagePair kLanguageTable[8] = {
    {1, Localize::eLANGUAGE_ENGLISH}, {2, Localize::eLANGUAGE_FRENCH},  {4, Localize::eLANGUAGE_GERMAN},
    {6, Localize::eLANGUAGE_DUTCH},   {5, Localize::eLANGUAGE_ITALIAN}, {3, Localize::eLANGUAGE_SPANISH},
    {0, Localize::eLANGUAGE_ENGLISH}, {7, Localize::eLANGUAGE_ENGLISH},
};

bool DebuggerConnected() {
    return bVantrelVersion > 0.0f;
}

} // namespace

void PlatformAbort(const char *format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    bVSNPrintf(text, sizeof(text), format, args);
    va_end(args);
    std::fflush(stdout);
    std::fprintf(stderr, "torqueway: ERROR: %s\n", text);
    std::fflush(stderr);
    KernelExitProgram(1);
}

// Every float-to-int conversion that matters goes through bFloatToInt, which
// is the processor's conversion; there is no runtime routine to patch.
void HackPatchFloatToInt() {}

void FlushCaches() {}

void EnableInterrupts() {
    KernelEnableInterrupts();
}

int bCheckIfDiskInDrive() {
    int type = sceCdGetDiskType();
    switch (type) {
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
        sceCdMmode(1);
        return 1;
    case 0x14:
        sceCdMmode(2);
        return 2;
    default:
        return 0;
    }
}

bool bIsThereACDInTheDrive() {
    return ThereIsADiscInTheDVD != 0;
}

const char *bGetIOPFileSystemPrefix() {
    return ThereIsADiscInTheDVD ? "cdrom:\\" : "host:";
}

void InitializeDVD() {
    sceSifInitRpc(0);
    sceCdInit(0);
    ThereIsADiscInTheDVD = bCheckIfDiskInDrive();
    sceFsReset();
}

void MyRebootIOP(const char *imageName) {
    InitializeDVD();
    bool tool = bSonyToolConnected && DebuggerConnected();
    if (tool)
        bFunkCallSync("VANTREL", 53, nullptr, 0, nullptr, 0);
    char path[256];
    bSNPrintf(path, sizeof(path), "%s%s", bGetIOPFileSystemPrefix(), imageName);
    while (sceSifRebootIop(path) == 0) {
    }
    while (sceSifSyncIop() == 0) {
    }
    if (tool)
        bFunkCallSync("VANTREL", 54, nullptr, 0, nullptr, 0);
    InitializeDVD();
}

void RebootIOP() {
    MyRebootIOP("JYX\\IOPRP280.IMG");
}

void *LoadIOPFile(const char *name, int *size) {
    if (size)
        *size = 0;
    int handle = FILESYS_opensync(name, OvurFile::OPEN_READONLY, 100);
    if (handle == 0)
        return nullptr;
    int64_t length = FILESYS_sizesync(handle, 100);
    void *block = nullptr;
    if (length > 0 && length < 0x7FFFFFFF) {
        block = bMalloc(static_cast<int>(length), bMemoryAlignmentFlags(128));
        if (block && FILESYS_readsync(handle, 0, block, length, 100) != length) {
            bFree(block);
            block = nullptr;
            bReleasePrintf("ERROR: reading \"%s\" failed\n", name);
        }
    }
    FILESYS_closesync(handle, 100);
    if (block && size)
        *size = static_cast<int>(length);
    return block;
}

bool LoadIRXModulesFromBundleFile(const void *data, int size, const char *filename) {
    FlushCaches();
    sceSifInitIopHeap();
    bool ok = true;
    const char *start = static_cast<const char *>(data);
    bChunkWalker walker(data, size);
    while (bChunk *chunk = walker.Next()) {
        // The header sits on the first 128-byte boundary of the payload,
        // counted from the bundle's start (which is itself so aligned). A
        // chunk after an odd-sized one may be unaligned: fields are copied.
        int chunkSize;
        std::memcpy(&chunkSize, reinterpret_cast<const char *>(chunk) + 4, sizeof(chunkSize));
        int payload = static_cast<int>(reinterpret_cast<const char *>(chunk) - start) + 8;
        int header = ((payload + 127) / 128) * 128;
        int end = payload + chunkSize;
        IRXBundleHeader copy;
        const IRXBundleHeader *h = &copy;
        if (header + 128 <= end)
            std::memcpy(&copy, start + header, sizeof(copy));
        if (header + 128 > end || h->IRXSize <= 0 || h->IRXSize > end - header - 128 || h->ArgSize < 0 ||
            h->ArgSize > 96 || strnlen(h->Filename, sizeof(h->Filename)) == sizeof(h->Filename)) {
            bReleasePrintf("ERROR: %s: bad module header in chunk at offset 0x%X\n", filename, payload - 8);
            ok = false;
            continue;
        }
        void *iop = sceSifAllocSysMemory(1, h->IRXSize, nullptr);
        if (!iop) {
            bReleasePrintf("ERROR: %s: no IOP memory for %s\n", filename, h->Filename);
            ok = false;
            continue;
        }
        sceSifDmaData dma = {reinterpret_cast<uintptr_t>(start + header) + 128,
                             reinterpret_cast<uintptr_t>(iop), h->IRXSize, 0};
        int result = -1;
        if (sceSifSetDma(&dma, 1) != 0)
            result = sceSifLoadModuleBuffer(iop, h->ArgSize, h->Args);
        if (result < 0) {
            bReleasePrintf("ERROR: %s: module %s failed to load (%d)\n", filename, h->Filename, result);
            ok = false;
            if (bStrICmp(h->Filename, "SMAP.IRX") == 0)
                NetworkFailedToLoad = 1;
        } else {
            bPrintf("    IOP module %s\n", h->Filename);
        }
        sceSifFreeSysMemory(iop);
    }
    if (walker.Failed()) {
        walker.ReportError(filename);
        ok = false;
    }
    return ok;
}

namespace {
void LoadModuleBundle(const char *name) {
    int size = 0;
    void *data = LoadIOPFile(name, &size);
    if (!data) {
        bReleasePrintf("ERROR: module bundle \"%s\" cannot be read; no modules loaded from it\n", name);
        return;
    }
    LoadIRXModulesFromBundleFile(data, size, name);
    bFree(data);
}
} // namespace

void LoadStartupIRXModules() {
    LoadModuleBundle("JYX\\IRX281A.BUN");
}

void LoadRemainingIRXModules() {
    const char *name = "JYX\\IRX281B.BUN";
    int size = 0;
    void *data = bGetFile(name, &size, MEMORY_FLAG_TOP | bMemoryAlignmentFlags(128));
    if (!data) {
        bReleasePrintf("ERROR: module bundle \"%s\" cannot be read; no modules loaded from it\n", name);
        return;
    }
    LoadIRXModulesFromBundleFile(data, size, name);
    bFree(data);
}

void MyCDVD_watchdogtimeout(void *, int) {
    if (!CDVD_ResetNeeded() && !bFakeDiscEject)
        return;
    while (sceCdStatus() == 1 || bFakeDiscEject)
        THREAD_yield(1);
    CDVD_resettask();
}

void InitRealFile() {
    FILESYSOPTS opts;
    std::memset(&opts, 0, sizeof(opts));
    opts.size = sizeof(opts);
    FILE_getopts(&opts);
    opts.size = sizeof(opts);
    opts.allocator = gMemoryAllocator;
    opts.MaxOpenFiles = 24;
    opts.MaxFileOps = 64;
    opts.nSearchLocs = 3;
    opts.nSearchPathLength = 80;
    opts.MaxDevices = 6;
    opts.ThreadStackSize = 16384;
    opts.DiscType = ThereIsADiscInTheDVD;
    if (!DebuggerConnected())
        opts.DemoCdRoot = "JYX";
    opts.bUseTMFSRootDirAsAppRootDir = ThereIsADiscInTheDVD ? 0 : 1;
    FILE_setopts(&opts);
    if (!FILE_init(nullptr, 0))
        PlatformAbort("the file system could not start (see the messages above)");
    SYNCTASK_del(CDVD_watchdogtimeout);
    SYNCTASK_add(MyCDVD_watchdogtimeout, 0, 0, nullptr);
}

int PSX2VBlank(int) {
    LastFrameCounterTick = bGetTicker();
    if (DoMonitorServiceInVBlank)
        bMonitorService();
    eVblCallback();
    FrameCounter = FrameCounter + 1;
    return 0;
}

void RegisterPSX2VBlankHandler() {
    Host::Display::SetFieldRate(GetVideoMode() == MODE_PAL ? 50 : 60);
    sceGsSyncVCallback(PSX2VBlank);
    gVBlankRegistered = true;
}

void UnregisterPSX2VBlankHandler() {
    sceGsSyncVCallback(nullptr);
    gVBlankRegistered = false;
}

void ClosePlatform() {
    if (AlreadyCalledClosePlatform)
        return;
    // The DMA channel and interface resets have no counterpart here.
    AlreadyCalledClosePlatform = 1;
    UnregisterPSX2VBlankHandler();
}

void HandleVelmarinSoftReboot() {
    ClosePlatform();
    PlatformAbort("a soft reboot into another program is not possible on this host");
}

void InitDisplaySystem() {
    eSetDisplaySystem(GetVideoMode());
}

int sceScfGetLanguage() {
    return gConsoleLanguage;
}

void SetConsoleLanguage(int consoleLanguage) {
    gConsoleLanguage = consoleLanguage;
}

int PS2_MapOSLanguage(int consoleLanguage) {
    using namespace Localize;
    if (BuildRegion::IsEuropeEng())
        return eLANGUAGE_ENGLISH;
    if (BuildRegion::IsJapan())
        return eLANGUAGE_JAPANESE;
    int language = eLANGUAGE_ENGLISH;
    for (const LanguagePair &p : kLanguageTable) {
        if (p.Console == consoleLanguage) {
            language = p.Game;
            break;
        }
    }
    auto in = [language](std::initializer_list<int> keep) {
        for (int k : keep)
            if (k == language)
                return true;
        return false;
    };
    if (BuildRegion::IsAmerica())
        return language == eLANGUAGE_SPANISH ? eLANGUAGE_MEXICAN : eLANGUAGE_ENGLISH;
    if (BuildRegion::IsEuropeItalSpan())
        return in({eLANGUAGE_ITALIAN, eLANGUAGE_SPANISH}) ? language : eLANGUAGE_ITALIAN;
    if (BuildRegion::IsEuropeEngItalSpan())
        return in({eLANGUAGE_ENGLISH, eLANGUAGE_ITALIAN, eLANGUAGE_SPANISH}) ? language : eLANGUAGE_ENGLISH;
    if (BuildRegion::IsEuropeFrGer())
        return in({eLANGUAGE_FRENCH, eLANGUAGE_GERMAN}) ? language : eLANGUAGE_FRENCH;
    if (BuildRegion::IsEuropeRu())
        return eLANGUAGE_RUSSIAN;
    if (BuildRegion::IsEurope())
        return in({0, 5, 6, 7, 8, 9, 17, 18}) ? language : eLANGUAGE_ENGLISH;
    return language;
}

int PS2_GetOSLanguage() {
    return PS2_MapOSLanguage(sceScfGetLanguage());
}

void ServicePlatform() {}

void InitPlatform(int argc, char **argv) {
    HackPatchFloatToInt();
    NokraInit();
    bMemoryInit();
    bCountFreeMemory(0);
    bPrintf("main() argc = %d\n", argc);
    for (int i = 0; i < argc; ++i)
        bPrintf("    %d : '%s'\n", i, argv[i]);
    const char *first = argc > 1 ? argv[1] : "";
    gDebuggerReboot = bStrCmp(first, "VmrReboot271_V1") == 0 || bStrCmp(first, "VmrReboot281") == 0;
    if (gDebuggerReboot) {
        InitializeDVD();
    } else {
        bPrintf("Platform: IOP reboot with \"JYX\\IOPRP280.IMG\"\n");
        RebootIOP();
    }
    THREAD_init();
    SetVideoMode(GetBuildRegionVideoMode());
    TIMER_setvideomode(GetVideoMode() == MODE_PAL ? 2 : 1);
    TIMER_init(100);
    if (gDebuggerReboot) {
        // The debug monitor link does not exist on this host.
        PlatformAbort("start-up argument \"%s\": the development debugger is not supported", first);
    }
    bMemoryUpdateTraceInformation();
    InitRealFile();
    bPrintf("Platform: file system started (%s)\n", ThereIsADiscInTheDVD ? "disc" : "host directory");
    // The start-up bundle comes through the game's file system here: there is
    // no I/O-processor file system to read it before that.
    if (!gDebuggerReboot)
        LoadStartupIRXModules();
    LoadRemainingIRXModules();
}
