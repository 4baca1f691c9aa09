/*
 * Tests the host device, which maps game-style names to files below one root directory on the
 * host. The fixture builds a small tree in a temporary directory, makes its subdirectory the root
 * and starts the file system with no disc, so names without a device reach the host too. Some
 * tests go through the synchronous calls, others call the driver directly to see its own return
 * values. Name conversion depends on the options in force and is tested without the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "FileSys/FileSysTestSupport.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/host0_device.hpp"
#include "ovurcore/filesys/hlsfile.hpp"
#include "ovurcore/filesys/syncfile.hpp"

using namespace FileSysTest;

namespace {

class HostDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // Lies beside the root, not in it, as the target for names that try to climb out.
        outer.Write("SECRET.TXT", "secret");
        root = outer.path + "/root";
        std::filesystem::create_directories(root);
        outer.Write("root/Global/File.Txt", "host file text");
        outer.Write("root/Movies/Intro.vp6", "vp6");
        // The root is set before FILE_init runs, so the device has its directory from the first
        // lookup.
        ASSERT_TRUE(Host::HostFiles::SetRoot(root.c_str()));
        fs = std::make_unique<ScopedFileSystem>(DefaultOptions()); // no disc: "host0:" is searched
        ASSERT_EQ(fs->ok, 1);
    }
    void TearDown() override { fs.reset(); }

    std::string ReadWhole(const char *name) {
        int h = FILESYS_opensync(name, OvurFile::OPEN_READONLY, 10);
        // A marker text keeps a failed open apart from an empty file, which gives "".
        if (!h)
            return "<no open>";
        int64_t size = FILESYS_sizesync(h, 10);
        std::string text(static_cast<size_t>(size), '\0');
        FILESYS_readsync(h, 0, text.data(), size, 10);
        FILESYS_closesync(h, 10);
        return text;
    }

    TempDir outer;
    std::string root;
    std::unique_ptr<ScopedFileSystem> fs;
};

TEST_F(HostDevice, NamesMatchWithoutRegardToCase) {
    EXPECT_EQ(ReadWhole("host0:GLOBAL\\FILE.TXT"), "host file text");
    EXPECT_EQ(ReadWhole("host0:/global/file.txt"), "host file text");
    EXPECT_EQ(ReadWhole("GLOBAL\\FILE.TXT"), "host file text"); // through the search path
    EXPECT_EQ(ReadWhole("\\Movies\\INTRO.VP6"), "vp6");
    EXPECT_TRUE(FILE_exists("host0:global/file.txt"));
    EXPECT_EQ(FILE_size("GLOBAL\\FILE.TXT"), 14);
    EXPECT_FALSE(FILE_exists("host0:GLOBAL\\MISSING.TXT"));
    EXPECT_FALSE(FILE_exists("host0:GLOBAL")); // a directory is not a file
}

// Covers parent steps with either slash, a climb through an existing directory, a link to a file
// outside, a link to a directory outside and an empty name. The file exists in the first five
// cases, so a plain path lookup would find it.
TEST_F(HostDevice, NoNameLeavesTheDirectory) {
    symlink((outer.path + "/SECRET.TXT").c_str(), (root + "/link.txt").c_str());
    symlink(outer.path.c_str(), (root + "/up").c_str());
    for (const char *name : {"host0:../SECRET.TXT", "host0:..\\SECRET.TXT", "host0:GLOBAL/../../SECRET.TXT",
                             "host0:/link.txt", "host0:up/SECRET.TXT", "host0:"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FILE_exists(name));
    }
    // Creating is checked apart from reading: a handle of 0 alone would not show that no file was
    // left behind on the host.
    int h = FILESYS_opensync("host0:../NEW.TXT", OvurFile::OPEN_CREATE, 10);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(std::filesystem::exists(outer.path + "/NEW.TXT"));
    // A link that stays inside is followed.
    symlink((root + "/Global").c_str(), (root + "/alias").c_str());
    EXPECT_EQ(ReadWhole("host0:ALIAS/FILE.TXT"), "host file text");
}

TEST_F(HostDevice, WriteCreatesAndTruncates) {
    int h = FILESYS_opensync("host0:Global\\Save.dat", OvurFile::OPEN_CREATE | OvurFile::OPEN_TRUNCATE, 10);
    ASSERT_NE(h, 0);
    EXPECT_EQ(FILESYS_writesync(h, 0, "0123456789", 10, 10), 10);
    // Writing two bytes at offset 4 replaces "45" and leaves the rest, so the file stays 10 bytes
    // long: "0123xy6789".
    EXPECT_EQ(FILESYS_writesync(h, 4, "xy", 2, 10), 2);
    FILESYS_closesync(h, 10);
    EXPECT_EQ(outer.Read("root/Global/Save.dat"), "0123xy6789");
    // A read-only open does not write.
    h = FILESYS_opensync("host0:Global\\Save.dat", OvurFile::OPEN_READONLY, 10);
    // The handle is valid, so the refusal shows up as a count of 0 bytes written.
    EXPECT_EQ(FILESYS_writesync(h, 0, "zz", 2, 10), 0);
    FILESYS_closesync(h, 10);
    Ps2HostFileDeviceDriver driver;
    // Removal also ignores case: the file was created as "Global\Save.dat". It returns 1 when the
    // file is removed and 0 for a name outside the root.
    EXPECT_EQ(driver.Remove("host0:GLOBAL/SAVE.DAT"), 1);
    EXPECT_FALSE(std::filesystem::exists(root + "/Global/Save.dat"));
    EXPECT_EQ(driver.Remove("host0:../SECRET.TXT"), 0);
}

// Follows one position through the 14-byte file: 5 from the start, still 5 after Getsize, then 14
// - 4 = 10 from the end. From there only 4 of the 8 bytes asked for remain, and the zeroed buffer
// ends them as a string.
TEST_F(HostDevice, SeekAndSize) {
    Ps2HostFileDeviceDriver driver;
    int h = driver.Open("host0:GLOBAL/FILE.TXT", OvurFile::OPEN_READONLY, nullptr);
    ASSERT_GE(h, 0);
    EXPECT_EQ(driver.Seek(h, 5, OvurFile::SEEK_FROM_START, nullptr, 0), 5);
    EXPECT_EQ(driver.Getsize(h), 14);
    EXPECT_EQ(driver.Seek(h, 0, OvurFile::SEEK_FROM_CURRENT, nullptr, 0), 5); // Getsize kept the position
    EXPECT_EQ(driver.Seek(h, -4, OvurFile::SEEK_FROM_END, nullptr, 0), 10);
    char buf[8] = {};
    EXPECT_EQ(driver.Read(h, buf, 8, nullptr, 0), 4);
    EXPECT_STREQ(buf, "text");
    driver.Close(h);
}

// A name without a device gets "host0:" in front and backslashes become slashes. With
// bUseTMFSRootDirAsAppRootDir set, the slash after the device is dropped as well, so
// "\GLOBAL\X.BIN" becomes "host0:GLOBAL/X.BIN".
TEST(HostNames, DeviceAndSlashes) {
    struct Case {
        int tmfs;
        const char *in;
        const char *out;
    } cases[] = {
        {0, "host0:a\\b.txt", "host0:a/b.txt"},
        {0, "\\GLOBAL\\X.BIN", "host0:/GLOBAL/X.BIN"},
        {1, "\\GLOBAL\\X.BIN", "host0:GLOBAL/X.BIN"},
        {1, "host0:/A.BIN", "host0:A.BIN"},
        {1, "host0:A.BIN", "host0:A.BIN"},
    };
    StartSystem();
    for (const Case &c : cases) {
        FILESYSOPTS o = DefaultOptions();
        o.bUseTMFSRootDirAsAppRootDir = c.tmfs;
        SetOptions(o);
        char out[64];
        ASSERT_TRUE(Ps2HostFileDeviceDriver::MakeHostName(c.in, out, sizeof(out)));
        EXPECT_STREQ(out, c.out);
    }
    char tiny[8];
    // The prefix and name need at least 17 characters and a terminator, so 8 bytes make the call
    // fail.
    EXPECT_FALSE(Ps2HostFileDeviceDriver::MakeHostName("\\A_LONG_NAME", tiny, sizeof(tiny)));
    // The options are global, so the last case's setting would otherwise carry over into later
    // tests.
    SetOptions(DefaultOptions());
}

} // namespace
