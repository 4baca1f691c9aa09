#pragma once

// Shared set-up of the game file tests: a disc image built in memory with
// the disc archive on it, put into the drive, with the file system running
// on it and the archive device added; everything is taken down again at the
// end of the scope.
#include <cstdint>
#include <string>
#include <vector>

#include "Support/SystemTestSupport.hpp"
#include "tools/lib/DiscArchiveWriter.hpp"
#include "tools/lib/IsoImage.hpp"

namespace GameFileTest {

// Threads, the 100 Hz timer and the shared string pool, once.
void StartSystem();

using TestSupport::Pattern;

struct Disc {
    IsoImage::Builder Iso;
    DiscArchiveWriter Archive;
    bool WithArchive = true;
    // Put into the disc's JYX folder instead of what the writer makes.
    std::vector<uint8_t> DirectoryOverride;
    bool UseDirectoryOverride = false;
    std::string NamesOverride;

    // Builds the image, starts the file system on it and adds the archive
    // device; the result of bInitDisculatorDriver (or 1 without archive).
    int Mount();
    ~Disc();

private:
    bool mMounted = false;
};

// The file system on a host directory ("host0:") instead of a disc.
struct HostDirectory {
    HostDirectory();
    ~HostDirectory();

private:
    TestSupport::TempDir mDir{"tw_gamefile"};

public:
    std::string Path;
    std::string Read(const std::string &relative) const { return mDir.Read(relative); }
};

// Waits (bounded) until every asynchronous close has been collected.
void WaitForCloses();

} // namespace GameFileTest
