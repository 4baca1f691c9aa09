/*
 * Checks that a disc image packed by the xorriso tool reads correctly through the file system. A
 * small tree is written to a temporary directory, packed, inserted into the emulated drive and
 * read back by name. The image must be inserted before the drive and then the file system are
 * started. The tool has to be on the path, or the test fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FileSys/FileSysTestSupport.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/syncfile.hpp"

using namespace FileSysTest;

namespace {

// The sample disc is packed by xorriso: its images must read as ours do.
TEST(XorrisoDisc, ReadsAnImageThatXorrisoPacked) {
    TempDir dir;
    // With 2048-byte sectors, 70000 bytes fill 34 and leave 368 in the last, so a partly used
    // sector is read too.
    const std::vector<uint8_t> big = Pattern(70000, 5);
    dir.Write("tree/Global/GlobalA.bun", "global a");
    dir.Write("tree/JYX/ZDIR.BIN", std::string(big.begin(), big.end()));
    dir.Write("tree/README", "readme");
    const std::string image = dir.path + "/disc.iso";
    const std::string command =
        "xorriso -outdev '" + image + "' -blank as_needed -map '" + dir.path + "/tree' / > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    ASSERT_TRUE(Host::Cdvd::InsertImageFile(image.c_str()));
    sceCdInit(CDVD_INIT_INIT);
    FILESYSOPTS o = DefaultOptions();
    o.DiscType = 2;
    ScopedFileSystem fs(o);
    ASSERT_EQ(fs.ok, 1);

    int h = FILESYS_opensync("JYX\\ZDIR.BIN", OvurFile::OPEN_READONLY, 10);
    ASSERT_NE(h, 0);
    std::vector<uint8_t> buf(70000);
    EXPECT_EQ(FILESYS_readsync(h, 0, buf.data(), 70000, 10), 70000);
    EXPECT_EQ(buf, big);
    FILESYS_closesync(h, 10);
    // The tree has "GlobalA.bun" in mixed case, while the lookup uses capitals.
    EXPECT_TRUE(FILESYS_existssync("cdrom0:\\GLOBAL\\GLOBALA.BUN", 10));
    EXPECT_TRUE(FILESYS_existssync("README", 10));
    Host::Cdvd::Eject();
}

} // namespace
