/*
 * Brings up the host drive, the file system, the disc archive and the queued-file reader in that
 * order, with a flag set after each of the first three so that the destructor undoes the stages
 * that were reached. Reads go through bGetFile and hand the caller a copy. The two free functions
 * are for tools that load render data: one starts the tables, the other keeps serving the loaders
 * until the caller's condition holds.
 */
#include "tools/lib/DiscMount.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

#include "Host/cdvd/sceCd.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Render/LightMaterial.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"

bool DiscMount::Mount(const std::string &image, const char *tool) {
    THREAD_init();
    TIMER_setvideomode(1);
    TIMER_init(100);
    if (!Host::Cdvd::InsertImageFile(image.c_str())) {
        std::fprintf(stderr, "%s: %s is not a disc image\n", tool, image.c_str());
        return false;
    }
    mInserted = true;
    sceCdInit(CDVD_INIT_INIT);
    // The options in force are kept for the destructor to put back; the changed copy differs only
    // in disc type and open-file limit.
    mSavedOpts = gFileSysOpts;
    FILESYSOPTS o = mSavedOpts;
    o.DiscType = 2;
    o.MaxOpenFiles = 32;
    FILE_setopts(&o);
    if (FILE_init(nullptr, 0) != 1) {
        std::fprintf(stderr, "%s: the file system on %s does not start\n", tool, image.c_str());
        return false;
    }
    mMounted = true;
    if (bInitDisculatorDriver("JYX\\ZDIR.BIN", "JYX\\") != 1) {
        std::fprintf(stderr, "%s: %s has no disc archive\n", tool, image.c_str());
        return false;
    }
    mArchive = true;
    InitQueuedFiles();
    InitResourceLoader();
    return true;
}

bool DiscMount::Read(const char *name, std::vector<uint8_t> &bytes) {
    int size = 0;
    void *p = bGetFile(name, &size, 0x1040);
    // An empty file counts as missing: its buffer is freed and bytes keeps what it held.
    if (!p || size <= 0) {
        if (p)
            bFree(p);
        return false;
    }
    bytes.assign(static_cast<uint8_t *>(p), static_cast<uint8_t *>(p) + size);
    bFree(p);
    return true;
}

DiscMount::~DiscMount() {
    if (mMounted) {
        bServiceFileSystem();
        bFileFlushCachedFiles();
        // The wait for pending closes comes before the archive and file system go down, and the
        // limit keeps a close that never finishes from hanging the tool.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (bFileNumPendingCloses.load() > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (mArchive)
            bCloseDisculatorDriver();
        FILE_restore();
        FILE_setopts(&mSavedOpts);
    }
    if (mInserted)
        Host::Cdvd::Eject();
}

void StartDiscRenderTables() {
    THREAD_init();
    TIMER_setvideomode(1);
    TIMER_init(100);
    if (!gSharedStringPool.StringTable)
        bInitSharedStringPool(256 * 1024);
    eInitModels();
    eInitTextures();
    eInitSolids();
    elInit();
    if (!eAnimTextureSlotPool)
        eAnimTextureSlotPool = bNewSlotPool(8, 256, "eAnimTextureSlotPool", 0);
}

bool ServeDiscLoads(const std::function<bool()> &done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        // The time is checked between rounds, so one long wait below can run past the limit.
        if (std::chrono::steady_clock::now() > until)
            return false;
        eWaitForStreamingSolidPackLoading(nullptr);
        eWaitForStreamingTexturePackLoading(nullptr);
        ServiceResourceLoading();
    }
    return true;
}
