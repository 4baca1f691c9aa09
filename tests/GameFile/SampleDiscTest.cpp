#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "GameFile/GameFileTestSupport.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/syncfile.hpp"

using namespace GameFileTest;

namespace {

// mkdisc with the build's folder of said speech lines, as each line is
// said once for every disc made.
std::string Mkdisc() {
    return "TW_SPEECH_CACHE='" +
           (std::filesystem::path(TW_MKDISC_PROGRAM).parent_path() / "speech-lines").string() + "' '" +
           TW_MKDISC_PROGRAM + "'";
}

std::string ReadText(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string GetFile(const char *name) {
    int size = 0;
    void *data = bGetFile(name, &size, 0);
    if (!data)
        return "<missing>";
    std::string s(static_cast<const char *>(data), static_cast<size_t>(size));
    bFree(data);
    return s;
}

// The disc that mkdisc packs opens through the disc device and reads back.
TEST(SampleDisc, MkdiscImageOpensThroughTheDiscDevice) {
    StartSystem();
    std::string base = std::filesystem::temp_directory_path().string() + "/tw_mkdisc_XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    const std::filesystem::path out = buf.data();
    std::string command = Mkdisc() + " '" + TW_DATA_FOLDER + "' '" + out.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::filesystem::path data = TW_DATA_FOLDER;

    ASSERT_TRUE(Host::Cdvd::InsertImageFile((out / "disc.iso").c_str()));
    sceCdInit(CDVD_INIT_INIT);
    FILESYSOPTS saved = gFileSysOpts;
    FILESYSOPTS o = saved;
    o.DiscType = 2;
    o.MaxOpenFiles = 32;
    FILE_setopts(&o);
    ASSERT_EQ(FILE_init(nullptr, 0), 1);

    EXPECT_TRUE(FILESYS_existssync("cdrom0:\\JYX\\ZDIR.BIN", 100));
    ASSERT_EQ(bInitDisculatorDriver("JYX\\ZDIR.BIN", "JYX\\"), 1);
    EXPECT_EQ(GetFile("README.TXT"), ReadText(data / "README.TXT"));
    EXPECT_EQ(GetFile("test\\hello.txt"), ReadText(data / "archive" / "TEST" / "HELLO.TXT"));
    EXPECT_EQ(GetFile("cdrom0:\\TEST\\HELLO.TXT"), "<missing>"); // only in the archive

    std::string bundle = GetFile("TEST\\TESTBUNDLE.BUN");
    ASSERT_GE(bundle.size(), 8u);
    uint32_t id = 0, size = 0;
    std::memcpy(&id, bundle.data(), 4);
    std::memcpy(&size, bundle.data() + 4, 4);
    EXPECT_EQ(id, 0x80034000u);
    EXPECT_EQ(size + 8, bundle.size());
    EXPECT_NE(bundle.find("Torqueway test bundle"), std::string::npos);

    bFileFlushCachedFiles();
    WaitForCloses();
    bCloseDisculatorDriver();
    FILE_restore();
    FILE_setopts(&saved);
    Host::Cdvd::Eject();
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
}

// The disc image is part of the build: without xorriso mkdisc fails and
// leaves no image behind.
TEST(SampleDisc, MkdiscFailsWithoutXorriso) {
    TestSupport::TempDir dir("tw_mkdisc");
    std::string command = std::string("PATH=/nonexistent '") + TW_MKDISC_PROGRAM + "' '" + TW_DATA_FOLDER +
                          "' '" + dir.path + "' > '" + dir.path + "/out.txt' 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_NE(ReadText(dir.path + "/out.txt").find("xorriso is not installed"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/disc.iso"));
}

// The announcer's lines are said by espeak-ng: without it mkdisc stops
// naming the package and leaves no image behind.
TEST(SampleDisc, MkdiscFailsWithoutEspeak) {
    TestSupport::TempDir dir("tw_mkdisc");
    // A path on which xorriso alone is found.
    const std::string bin = dir.path + "/bin";
    std::filesystem::create_directories(bin);
    std::string xorriso;
    for (const char *d : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (xorriso.empty() && std::filesystem::exists(std::string(d) + "/xorriso"))
            xorriso = std::string(d) + "/xorriso";
    ASSERT_FALSE(xorriso.empty());
    std::filesystem::create_symlink(xorriso, bin + "/xorriso");
    const std::string command = "PATH='" + bin + "' " + Mkdisc() + " '" + TW_DATA_FOLDER + "' '" + dir.path +
                                "/out' > '" + dir.path + "/out.txt' 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
    const std::string out = ReadText(dir.path + "/out.txt");
    EXPECT_NE(out.find("espeak-ng is not installed (Debian package espeak-ng"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/out/disc.iso"));
}

// A region's other lighting is built like another description with some
// of its files swapped: a swap that meets no file of that description, or
// a line that is no swap, stops the build naming the description and
// leaves no image.
TEST(SampleDisc, MkdiscRefusesALightingSwapThatMeetsNoFile) {
    struct Case {
        const char *Line, *Message;
    } cases[] = {
        {"instead L6R_B.solids L6R_A_Sunset.solids", "L6R_A.BUN.txt names no file \"L6R_B.solids\""},
        {"sun L6R_A.sun", "L6R_A_Sunset.BUN.txt:2: cannot read \"sun L6R_A.sun\""},
        {"instead L6R_A.solids", "L6R_A_Sunset.BUN.txt:2: cannot read \"instead L6R_A.solids\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Line);
        TestSupport::TempDir dir("tw_mkdisc");
        std::filesystem::copy(TW_DATA_FOLDER, dir.path + "/data", std::filesystem::copy_options::recursive);
        dir.Write("data/bundles/TRACKS/L6R_A_Sunset.BUN.txt",
                  std::string("like L6R_A.BUN.txt\n") + c.Line + "\n");
        const std::string command =
            Mkdisc() + " '" + dir.path + "/data' '" + dir.path + "/out' > '" + dir.path + "/out.txt' 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0);
        const std::string out = ReadText(dir.path + "/out.txt");
        EXPECT_NE(out.find(c.Message), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(dir.path + "/out/disc.iso"));
    }
}

} // namespace
