// The disc archive over arbitrary files on an in-memory ISO image: the
// input is up to five parts, each a 32-bit length and its bytes, that
// become "JYX\ZDIR.BIN", "JYX\NAMES.HOO", "JYX\DISC0.ARC", "JYX\DISC1.ARC"
// and "JYX\MORE.HOO" (which the list may include). The disc is mounted,
// the archive device added and files opened, sized and read by name; the
// device must refuse what does not fit and never read outside its files.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Host/cdvd/sceCd.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Print.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "tools/lib/DiscArchiveWriter.hpp"
#include "tools/lib/IsoImage.hpp"

namespace {

const char *const kParts[] = {"JYX/ZDIR.BIN", "JYX/NAMES.HOO", "JYX/DISC0.ARC", "JYX/DISC1.ARC",
                              "JYX/MORE.HOO"};
// Names of the seeds' files: records of other names are checked but not opened.
const char *const kNames[] = {"GLOBAL\\GLOBALA.BUN", "TRACKS\\L6R_A.BUN", "A.BIN", "JYX\\NAMES.HOO"};

int Quiet(int, const char *) {
    return 1; // damaged input is expected: no message flood
}

FILESYSOPTS gDefaults;

void StartOnce() {
    static bool started = [] {
        gDefaults = gFileSysOpts;
        THREAD_init();
        TIMER_setvideomode(1);
        TIMER_init(100);
        PRINTchannellist[PRINT_ALERT].enabled = 0;
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(256 * 1024);
        return true;
    }();
    (void)started;
}

void ReadBack(const char *name) {
    int size = 0;
    if (void *whole = bGetFile(name, &size, 0))
        bFree(whole);
    bFile *f = bOpen(name, BOPEN_MODE_READONLY);
    if (!f)
        return;
    static uint8_t buffer[6000];
    int n = bFileSize(f);
    bSeek(f, n > 100 ? n - 100 : 0, 0);
    bReadAsync(f, buffer, sizeof(buffer), nullptr, nullptr);
    bWaitUntilAsyncDone(f);
    bClose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    bSetUserPutStringFunction(Quiet);
    StartOnce();
    IsoImage::Builder iso;
    size_t at = 0;
    for (const char *part : kParts) {
        if (size - at < 4)
            break;
        uint32_t n;
        std::memcpy(&n, data + at, 4);
        at += 4;
        if (n > size - at)
            n = static_cast<uint32_t>(size - at);
        iso.AddFile(part, data + at, n);
        at += n;
    }
    std::vector<uint8_t> image = iso.Build();
    if (!Host::Cdvd::InsertImageMemory(image.data(), image.size()))
        return 0;
    sceCdInit(CDVD_INIT_INIT);
    FILESYSOPTS o = gDefaults;
    o.DiscType = 2;
    o.MaxOpenFiles = 32;
    FILE_setopts(&o);
    if (FILE_init(nullptr, 0) == 1) {
        if (bInitDisculatorDriver("JYX\\ZDIR.BIN", "JYX\\") == 1)
            for (const char *name : kNames)
                ReadBack(name);
        bServiceFileSystem();
        bFileFlushCachedFiles();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (bFileNumPendingCloses.load() > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        bCloseDisculatorDriver();
        FILE_restore();
    }
    FILE_setopts(&gDefaults);
    Host::Cdvd::Eject();
    return 0;
}

namespace {

void AddPart(std::vector<uint8_t> &out, const void *bytes, size_t n) {
    uint32_t length = static_cast<uint32_t>(n);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&length);
    out.insert(out.end(), p, p + 4);
    const uint8_t *q = static_cast<const uint8_t *>(bytes);
    out.insert(out.end(), q, q + n);
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    DiscArchiveWriter w;
    w.AddFile("GLOBAL\\GLOBALA.BUN", std::string(3000, 'g'));
    w.AddFile("A.BIN", std::string("a"));
    w.AddFile("TRACKS\\L6R_A.BUN", std::string(5000, 't'), 1);
    w.AddCopy("A.BIN", 1);
    w.Build();
    for (const std::string &names :
         {w.Names(), std::string("outfile: DISC0.ARC\nINCLUDESCRIPT: JYX\\MORE.HOO\n")}) {
        std::vector<uint8_t> s;
        AddPart(s, w.Directory().data(), w.Directory().size());
        AddPart(s, names.data(), names.size());
        AddPart(s, w.Archive(0).data(), w.Archive(0).size());
        AddPart(s, w.Archive(1).data(), w.Archive(1).size());
        const std::string more = "outfile: DISC1.ARC\n";
        AddPart(s, more.data(), more.size());
        add(s.data(), s.size());
    }
}
