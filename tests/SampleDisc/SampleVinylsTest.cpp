// The disc's vinyl file: each vinyl of data/vinyls/ is a piece of its own
// that the game's vinyl loader takes, and draws as its source does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Support/SystemTestSupport.hpp"

namespace {

// Without TW_BUILD_DIR the path is taken from the current directory, so the test also works when
// started inside the build directory.
std::string BuildPath(const std::string &tail) {
    const char *build = std::getenv("TW_BUILD_DIR");
    return std::string(build ? build : ".") + "/" + tail;
}

std::string SourcePath(const std::string &tail) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    return std::string(source ? source : ".") + "/" + tail;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<char> Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SampleVinyls, VinylviewDrawsEachVinylFromTheDiscAsFromItsSource) {
    const TestSupport::TempDir dir("vinylview-test");
    ASSERT_FALSE(dir.path.empty());
    // A hung tool is killed after 60 seconds, so it fails the status check and does not block the
    // run.
    const std::string tool = "timeout -s KILL 60 " + BuildPath("vinylview");
    for (const char *name : {"badge", "flame", "orb", "stripe"}) {
        SCOPED_TRACE(name);
        // The disc is asked for the upper-case name, while the source file under data/vinyls/
        // keeps the lower-case one.
        std::string upper = name;
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string fromDisc = dir.path + "/" + upper + "-disc.png";
        const std::string fromText = dir.path + "/" + upper + "-text.png";
        const auto disc = TestSupport::RunCommand(tool + " --disc " + BuildPath("disc.iso") + " " + upper +
                                                  " " + fromDisc + " --size 128 2>&1");
        ASSERT_EQ(disc.Status, 0) << disc.Output;
        const auto text = TestSupport::RunCommand(tool + " " + SourcePath("data/vinyls/") + name + ".txt " +
                                                  fromText + " --size 128 2>&1");
        ASSERT_EQ(text.Status, 0) << text.Output;
        const std::vector<char> a = Bytes(fromDisc), b = Bytes(fromText);
        // Two unreadable pictures would both be empty and compare equal, so one of them has to
        // hold bytes first.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, b);
    }
    const auto missing = TestSupport::RunCommand(tool + " --disc " + BuildPath("disc.iso") +
                                                 " NO_SUCH_VINYL " + dir.path + "/none.png" + " 2>&1");
    // Exactly 1 is wanted, not just any failure: a tool killed by the timeout must not pass as one
    // that reported the missing vinyl.
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Output.find("no vinyl \"NO_SUCH_VINYL\""), std::string::npos) << missing.Output;
}

} // namespace
