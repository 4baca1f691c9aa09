#include "GameFile/GameFileTestSupport.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "Host/cdvd/HostFileIo.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bSharedString.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"

namespace GameFileTest {

namespace {

FILESYSOPTS Defaults() {
    static const FILESYSOPTS defaults = gFileSysOpts;
    return defaults;
}

void StartFileSystem(int discType) {
    FILESYSOPTS o = Defaults();
    o.DiscType = discType;
    o.MaxOpenFiles = 32;
    FILE_setopts(&o);
    ASSERT_EQ(FILE_init(nullptr, 0), 1);
}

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
    Defaults();
    THREAD_init();
    TIMER_setvideomode(1);
    TIMER_init(100);
    if (!gSharedStringPool.StringTable)
        bInitSharedStringPool(256 * 1024);
}

std::vector<uint8_t> Pattern(size_t size, uint32_t salt) {
    std::vector<uint8_t> v(size);
    uint32_t x = 2166136261u ^ salt;
    for (size_t i = 0; i < size; ++i) {
        x = x * 16777619u + static_cast<uint32_t>(i);
        v[i] = static_cast<uint8_t>(x >> 24);
    }
    return v;
}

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

HostDirectory::HostDirectory() {
    StartSystem();
    std::string base = std::filesystem::temp_directory_path().string() + "/tw_gamefile_XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()))
        Path = buf.data();
    Host::HostFiles::SetRoot(Path.c_str());
    StartFileSystem(0);
}

HostDirectory::~HostDirectory() {
    StopFileSystem();
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
}

std::string HostDirectory::Read(const std::string &relative) const {
    std::ifstream in(std::filesystem::path(Path) / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace GameFileTest
