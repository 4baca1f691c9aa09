/*
 * Brings the console up: it reboots the I/O processor, starts threads, timers and the file system,
 * checks the disc and loads the module bundles. InitPlatform fixes the order, because later steps
 * use what earlier ones set, above all ThereIsADiscInTheDVD, which selects path prefixes and file
 * system options. Module bundles are read whole, checked whole and then loaded module by module.
 * The rest covers the vertical-blank callback, the shutdown and the choice of game language from
 * the console's setting and the build's region.
 */
#include "PSX2Platform.hpp"

#include "Host/cdvd/HostFileIo.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "Host/display/Display.hpp"
#include "Host/iop/sif.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Misc/BuildRegion.hpp"
#include "Misc/bFile.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bFunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bTicker.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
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
// Volatile because the vertical-blank callback changes it outside the normal flow of its readers.
volatile uint32_t FrameCounter = 0;
volatile uint32_t LastFrameCounterTick = 0;
int DoMonitorServiceInVBlank = 0;
int bFakeDiscEject = 0;

namespace {

// The disc's folder of game files, the root that the disc device sees.
const char kDiscGameFolder[] = "JYX";

int gConsoleLanguage = 1; // English
bool gDebuggerReboot = false;
bool gVBlankRegistered = false;

struct LanguagePair {
    int Console;
    int Game;
};

// Searched by console code, first match wins. A code without an entry leaves the caller's default,
// English.
constexpr LanguagePair kLanguageTable[8] = {
    {1, Localize::eLANGUAGE_ENGLISH}, {2, Localize::eLANGUAGE_FRENCH},  {4, Localize::eLANGUAGE_GERMAN},
    {6, Localize::eLANGUAGE_DUTCH},   {5, Localize::eLANGUAGE_ITALIAN}, {3, Localize::eLANGUAGE_SPANISH},
    {0, Localize::eLANGUAGE_ENGLISH}, {7, Localize::eLANGUAGE_ENGLISH},
};

bool DebuggerConnected() {
    return bVantrelVersion > 0.0f;
}

} // namespace

// Messages longer than the buffer are cut. Standard output is flushed first, so that earlier
// messages are written out before the error.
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

// Besides reporting the disc, this sets the drive's media mode to match. The result, 0 for none of
// the listed types, is kept in ThereIsADiscInTheDVD and later passed on as the file system's
// DiscType.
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

// The disc library talks to the I/O processor through remote calls, so those are started first,
// and the disc type is asked for only after the library is up.
void InitializeDVD() {
    sceSifInitRpc(0);
    sceCdInit(0);
    ThereIsADiscInTheDVD = bCheckIfDiskInDrive();
    sceFsReset();
}

// InitializeDVD runs twice. The first call finds out whether there is a disc, which the path
// prefix needs; the second restores the connections that the reboot drops.
void MyRebootIOP(const char *imageName) {
    InitializeDVD();
    bool tool = bSonyToolConnected && DebuggerConnected();
    if (tool)
        bFunkCallSync("VANTREL", 53, nullptr, 0, nullptr, 0);
    char path[256];
    bSNPrintf(path, sizeof(path), "%s%s", bGetIOPFileSystemPrefix(), imageName);
    // Repeats the request until it is accepted, with no limit on the attempts.
    while (sceSifRebootIop(path) == 0) {
    }
    // Waits for the restarted processor before anything else talks to it.
    while (sceSifSyncIop() == 0) {
    }
    if (tool)
        bFunkCallSync("VANTREL", 54, nullptr, 0, nullptr, 0);
    InitializeDVD();
}

void RebootIOP() {
    MyRebootIOP("JYX\\IOPRP280.IMG");
}

// The caller owns the returned block and frees it with bFree. A missing, empty or unreadable file
// gives null with `size` at 0, so callers that must tell these apart ask bFileSize afterwards.
void *LoadIOPFile(const char *name, int *size) {
    if (size)
        *size = 0;
    int handle = FILESYS_opensync(name, OvurFile::OPEN_READONLY, 100);
    if (handle == 0)
        return nullptr;
    int64_t length = FILESYS_sizesync(handle, 100);
    void *block = nullptr;
    // The upper limit keeps the length within the int that the allocation and `size` use.
    if (length > 0 && length < 0x7FFFFFFF) {
        block = bMalloc(static_cast<int>(length), bMemoryAlignmentFlags(128));
        // A short read counts as a failure, so a partly filled block is never returned.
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

namespace {

// The module header of a bundle chunk: it sits on the first 128-byte
// boundary of the payload, counted from the bundle's start (which is itself
// so aligned). A chunk after an odd-sized one may be unaligned: fields are
// copied. False with the problem when the header or its image does not fit.
bool ModuleHeaderOf(const char *start, const bChunk *chunk, IRXBundleHeader *h, int *imageAt, char *problem,
                    int problemSize) {
    int chunkSize;
    std::memcpy(&chunkSize, reinterpret_cast<const char *>(chunk) + 4, sizeof(chunkSize));
    // The chunk's own header takes 8 bytes, with the payload size in its second word.
    int payload = static_cast<int>(reinterpret_cast<const char *>(chunk) - start) + 8;
    // Rounds up to a multiple of 128. For a chunk at offset 0 the payload starts at 8, the header
    // at 128 and the image at 256, so the chunk size must be at least 248 plus the image.
    int header = ((payload + 127) / 128) * 128;
    int end = payload + chunkSize;
    if (header + 128 <= end)
        std::memcpy(h, start + header, sizeof(*h));
    // The fit test comes first because `h` is filled only when the header fits. The image size is
    // compared with the space left, and the name must end within its field because it is printed
    // and compared as a string.
    if (header + 128 > end || h->IRXSize <= 0 || h->IRXSize > end - header - 128 || h->ArgSize < 0 ||
        h->ArgSize > 96 || strnlen(h->Filename, sizeof(h->Filename)) == sizeof(h->Filename)) {
        bSNPrintf(problem, problemSize, "bad module header in chunk at offset 0x%X", payload - 8);
        return false;
    }
    *imageAt = header + 128;
    return true;
}

} // namespace

// Walks the bundle without loading anything, so a fault in the last chunk is found before the
// first module starts. Each false return leaves a text in `problem`.
bool CheckIRXBundle(const void *data, int size, char *problem, int problemSize) {
    const char *start = static_cast<const char *>(data);
    bChunkWalker walker(data, size);
    int modules = 0;
    while (bChunk *chunk = walker.Next()) {
        IRXBundleHeader h;
        int imageAt = 0;
        if (!ModuleHeaderOf(start, chunk, &h, &imageAt, problem, problemSize))
            return false;
        ++modules;
    }
    // The loop also ends when the walker meets a bad chunk, so a normal end has to be told from a
    // failed one here.
    if (walker.Failed()) {
        bSNPrintf(problem, problemSize, "chunk 0x%08X at offset 0x%X %s", walker.GetErrorID(),
                  walker.GetErrorOffset(), walker.GetErrorText() ? walker.GetErrorText() : "does not fit");
        return false;
    }
    if (modules == 0) {
        bSNPrintf(problem, problemSize, "holds no modules");
        return false;
    }
    return true;
}

// A module that fails does not stop the ones after it; the result is true only when none failed
// and the walk reached the end. The data must start on a 128-byte boundary for the offsets from
// ModuleHeaderOf to be aligned addresses.
bool LoadIRXModulesFromBundleFile(const void *data, int size, const char *filename) {
    FlushCaches();
    // The heap service must be ready before sceSifAllocSysMemory is used below.
    sceSifInitIopHeap();
    bool ok = true;
    const char *start = static_cast<const char *>(data);
    bChunkWalker walker(data, size);
    while (bChunk *chunk = walker.Next()) {
        IRXBundleHeader copy;
        const IRXBundleHeader *h = &copy;
        int imageAt = 0;
        char problem[96];
        if (!ModuleHeaderOf(start, chunk, &copy, &imageAt, problem, sizeof(problem))) {
            bReleasePrintf("ERROR: %s: %s\n", filename, problem);
            ok = false;
            continue;
        }
        void *iop = sceSifAllocSysMemory(1, h->IRXSize, nullptr);
        if (!iop) {
            bReleasePrintf("ERROR: %s: no IOP memory for %s\n", filename, h->Filename);
            ok = false;
            continue;
        }
        sceSifDmaData dma = {reinterpret_cast<uintptr_t>(start + imageAt), reinterpret_cast<uintptr_t>(iop),
                             h->IRXSize, 0};
        // Stays negative when the transfer cannot be queued, so that case shares the load
        // failure's report.
        int result = -1;
        if (sceSifSetDma(&dma, 1) != 0)
            result = sceSifLoadModuleBuffer(iop, h->ArgSize, h->Args);
        if (result < 0) {
            bReleasePrintf("ERROR: %s: module %s failed to load (%d)\n", filename, h->Filename, result);
            ok = false;
            // This module's load failure is also recorded in a flag for the network; other modules
            // only get the message.
            if (bStrICmp(h->Filename, "SMAP.IRX") == 0)
                NetworkFailedToLoad = 1;
        } else {
            bPrintf("    IOP module %s\n", h->Filename);
        }
        // The buffer holds just the file image. The loader places the module in memory of its own,
        // so the buffer is released after success and failure alike.
        sceSifFreeSysMemory(iop);
    }
    if (walker.Failed()) {
        walker.ReportError(filename);
        ok = false;
    }
    return ok;
}

namespace {
// A bundle's modules, after the whole bundle has been checked: a missing,
// short or damaged bundle is a problem of its file (which stops start-up
// for the bundles start-up needs) and loads nothing.
void LoadModules(const char *name, void *data, int size) {
    // Without data, the size on the disc decides the message: negative means missing, 0 to 7 too
    // short, and 8 or more present but unreadable.
    if (!data) {
        const int onDisc = bFileSize(name);
        if (onDisc < 0)
            ReportFileProblem("Platform", name, "missing from the disc; no modules loaded from it");
        else if (onDisc < 8)
            ReportFileProblem("Platform", name,
                              "%d bytes, too short for a module bundle; no modules loaded from it", onDisc);
        else
            ReportFileProblem("Platform", name, "%d bytes that cannot be read; no modules loaded from it",
                              onDisc);
        return;
    }
    char problem[160];
    if (size < 8)
        bSNPrintf(problem, sizeof(problem), "%d bytes, too short for a module bundle", size);
    // The size test comes first, so a file shorter than one chunk header is not walked. A 5-byte
    // file reports "5 bytes, too short for a module bundle; no modules loaded from it".
    if (size < 8 || !CheckIRXBundle(data, size, problem, sizeof(problem)))
        ReportFileProblem("Platform", name, "%s; no modules loaded from it", problem);
    else
        LoadIRXModulesFromBundleFile(data, size, name);
    // This function takes over the block, so its callers must not free it.
    bFree(data);
}

void LoadModuleBundle(const char *name) {
    int size = 0;
    void *data = LoadIOPFile(name, &size);
    LoadModules(name, data, size);
}
} // namespace

void LoadStartupIRXModules() {
    LoadModuleBundle("JYX\\IRX281A.BUN");
}

void LoadRemainingIRXModules() {
    const char *name = "JYX\\IRX281B.BUN";
    int size = 0;
    // Asks for the same 128-byte alignment as LoadIOPFile, since the module offsets are counted
    // from the block's start.
    void *data = bGetFile(name, &size, MEMORY_FLAG_TOP | bMemoryAlignmentFlags(128));
    LoadModules(name, data, size);
}

// Takes the place of the file system's own watchdog. It waits, yielding to other threads, while
// the drive status is 1 or an eject is being faked, and resets the disc task only after that.
void MyCDVD_watchdogtimeout(void *, int) {
    if (!CDVD_ResetNeeded() && !bFakeDiscEject)
        return;
    while (sceCdStatus() == 1 || bFakeDiscEject)
        THREAD_yield(1);
    CDVD_resettask();
}

// Needs the memory system for the allocator and InitializeDVD for the disc type. The current
// options are fetched first, so that fields not set here keep their values.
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
    // With no debugger connected, the disc device is given the game's folder as its root.
    if (!DebuggerConnected())
        opts.DemoCdRoot = kDiscGameFolder;
    opts.bUseTMFSRootDirAsAppRootDir = ThereIsADiscInTheDVD ? 0 : 1;
    FILE_setopts(&opts);
    if (!FILE_init(nullptr, 0))
        PlatformAbort("the file system could not start (see the messages above)");
    // Done after FILE_init; the stock watchdog is removed so that only the replacement handles a
    // reset.
    SYNCTASK_del(CDVD_watchdogtimeout);
    SYNCTASK_add(MyCDVD_watchdogtimeout, 0, 0, nullptr);
}

// The tick is stored before the counter moves, so code that sees a new count finds the tick of the
// same blank. The counter moves after the display callback has run.
int PSX2VBlank(int) {
    LastFrameCounterTick = bGetTicker();
    if (DoMonitorServiceInVBlank)
        bMonitorService();
    eVblCallback();
    FrameCounter = FrameCounter + 1;
    return 0;
}

void RegisterPSX2VBlankHandler() {
    // The rate is set before the callback is installed, so the first blank already comes at the
    // video mode's rate.
    Host::Display::SetFieldRate(GetVideoMode() == MODE_PAL ? 50 : 60);
    sceGsSyncVCallback(PSX2VBlank);
    gVBlankRegistered = true;
}

void UnregisterPSX2VBlankHandler() {
    sceGsSyncVCallback(nullptr);
    gVBlankRegistered = false;
}

// The flag makes a second call do nothing, so several exit paths may call this.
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

// Single-language builds ignore the console. Otherwise the console code is translated and then
// limited to what the build offers: code 3, Spanish, becomes Mexican in the American build and
// stays Spanish in the Italian-Spanish one. Code 5, Italian, becomes French in the French-German
// build.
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
    // The narrower European builds are tested before IsEurope, so that their shorter lists and own
    // defaults apply first.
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
    // Builds that match none of the tests take the table's language unchanged.
    return language;
}

int PS2_GetOSLanguage() {
    return PS2_MapOSLanguage(sceScfGetLanguage());
}

void ServicePlatform() {}

// Must follow InitRealFile, because the mount state belongs to the disc device started there.
// Either kind of source ends the program when it cannot be used.
void CheckDiscMounted() {
    if (ThereIsADiscInTheDVD) {
        if (!CDVD_IsMounted())
            PlatformAbort("disc image \"%s\" cannot be mounted: %s", Host::Cdvd::GetImageName(),
                          CDVD_GetMountProblem()[0] ? CDVD_GetMountProblem()
                                                    : "the disc device did not start");
        return;
    }
    // A folder stands for a disc when it has the disc's layout: the game's
    // folder, which the disc device looks for in the root of an image.
    char root[4096] = "";
    Host::HostFiles::GetRootDirectory(root, sizeof(root));
    if (!Host::HostFiles::IsDirectory(kDiscGameFolder))
        PlatformAbort("disc folder \"%s\" cannot be mounted: it has no folder \"%s\" (no disc layout)", root,
                      kDiscGameFolder);
}

// Reads the image only to see that it can be read, then frees it; the reboot was requested
// earlier. LoadIOPFile gives null for an empty file too, so size 0 has its own message.
void CheckRebootImage() {
    const char *name = "JYX\\IOPRP280.IMG";
    int size = 0;
    void *image = LoadIOPFile(name, &size);
    if (image) {
        bFree(image);
        return;
    }
    const int onDisc = bFileSize(name);
    if (onDisc < 0)
        ReportFileProblem("Platform", name,
                          "missing from the disc; the I/O processor has no image to reboot with");
    else if (onDisc == 0)
        ReportFileProblem("Platform", name, "empty; the I/O processor has no image to reboot with");
    else
        ReportFileProblem("Platform", name, "%d bytes that cannot be read", onDisc);
}

// The order matters: memory comes before anything that allocates, the reboot before the file
// system, and the file system before the bundles.
void InitPlatform(int argc, char **argv) {
    HackPatchFloatToInt();
    NokraInit();
    bMemoryInit();
    bCountFreeMemory(0);
    bPrintf("main() argc = %d\n", argc);
    for (int i = 0; i < argc; ++i)
        bPrintf("    %d : '%s'\n", i, argv[i]);
    const char *first = argc > 1 ? argv[1] : "";
    // Either of these first arguments skips the reboot and only sets up the disc drive. Start-up
    // then ends at the abort below, once threads and timers are running.
    gDebuggerReboot = bStrCmp(first, "VmrReboot271_V1") == 0 || bStrCmp(first, "VmrReboot281") == 0;
    if (gDebuggerReboot) {
        InitializeDVD();
    } else {
        bPrintf("Platform: IOP reboot with \"JYX\\IOPRP280.IMG\"\n");
        RebootIOP();
    }
    THREAD_init();
    // Set before the timers, which read the mode back to choose their setting.
    SetVideoMode(GetBuildRegionVideoMode());
    TIMER_setvideomode(GetVideoMode() == MODE_PAL ? 2 : 1);
    TIMER_init(100);
    if (gDebuggerReboot) {
        // The debug monitor link does not exist on this host.
        PlatformAbort("start-up argument \"%s\": the development debugger is not supported", first);
    }
    bMemoryUpdateTraceInformation();
    // Uses the disc state left by the drive set-up above, so it cannot move ahead of either
    // branch.
    InitRealFile();
    CheckDiscMounted();
    bPrintf("Platform: file system started (%s)\n", ThereIsADiscInTheDVD ? "disc" : "host directory");
    // The reboot image and the start-up bundle come through the game's file
    // system here: there is no I/O-processor file system to read them before.
    if (!gDebuggerReboot) {
        CheckRebootImage();
        LoadStartupIRXModules();
    }
    // Follows the start-up bundle. A damaged bundle is reported through ReportFileProblem and none
    // of its modules are loaded.
    LoadRemainingIRXModules();
    InitVRAM();
}
