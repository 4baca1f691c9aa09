/*
 * Starts and stops the file system for the tests, either on a disc image in memory or on a host
 * directory. Disc::Mount and the HostDirectory constructor start it, and the destructors undo the
 * steps in reverse, so two of these objects must not be alive together.
 */
#include "GameFile/GameFileTestSupport.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "Host/cdvd/HostFileIo.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bSharedString.hpp"
#include "ovurcore/filesys/filesys.hpp"

namespace GameFileTest {

namespace {

FILESYSOPTS Defaults() {
    return TestSupport::DefaultFileSysOptions();
}

// Options go in before FILE_init. A failed ASSERT leaves just this function, so the caller carries
// on.
void StartFileSystem(int discType) {
    FILESYSOPTS o = Defaults();
    o.DiscType = discType;
    o.MaxOpenFiles = 32;
    FILE_setopts(&o);
    ASSERT_EQ(FILE_init(nullptr, 0), 1);
}

// The order matters: flushing cached handles can start asynchronous closes, which need the devices
// until they are collected.
void StopFileSystem() {
    bServiceFileSystem();
    bFileFlushCachedFiles();
    WaitForCloses();
    bCloseDisculatorDriver();
    FILE_restore();
    FILESYSOPTS o = Defaults();
    FILE_setopts(&o);
}

} // namespace

void StartSystem() {
    static bool started = false;
    if (started)
        return;
    started = true;
    TestSupport::StartSystem();
    if (!gSharedStringPool.StringTable)
        bInitSharedStringPool(256 * 1024);
}

// Gives up silently after 10 seconds.
void WaitForCloses() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (bFileNumPendingCloses.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int Disc::Mount() {
    StartSystem();
    if (WithArchive) {
        Archive.Build();
        const std::vector<uint8_t> &dir = UseDirectoryOverride ? DirectoryOverride : Archive.Directory();
        Iso.AddFile("JYX/ZDIR.BIN", dir.data(), dir.size());
        // An empty override means none, so an empty list can't be tested this way.
        std::string names = NamesOverride.empty() ? Archive.Names() : NamesOverride;
        Iso.AddFile("JYX/NAMES.HOO", names);
        for (int n = 0; n < Archive.NumArchives(); ++n)
            Iso.AddFile("JYX/" + Archive.ArchiveName(n), Archive.Archive(n).data(),
                        Archive.Archive(n).size());
    }
    std::vector<uint8_t> image = Iso.Build();
    EXPECT_TRUE(Host::Cdvd::InsertImageMemory(image.data(), image.size()));
    sceCdInit(CDVD_INIT_INIT);
    StartFileSystem(2);
    mMounted = true;
    return WithArchive ? bInitDisculatorDriver("JYX\\ZDIR.BIN", "JYX\\") : 1;
}

Disc::~Disc() {
    if (!mMounted)
        return;
    StopFileSystem();
    Host::Cdvd::Eject();
}

// Path copies from mDir, which must stay declared before it.
HostDirectory::HostDirectory() : Path(mDir.path) {
    StartSystem();
    Host::HostFiles::SetRoot(Path.c_str());
    StartFileSystem(0);
}

HostDirectory::~HostDirectory() {
    StopFileSystem();
}

} // namespace GameFileTest
