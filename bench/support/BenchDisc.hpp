/*
 * Writes the given files into an ISO image in a new temporary folder, inserts it and starts the
 * file system, all in the constructor. A step that fails returns early and leaves mOk false, so
 * callers check Ok() before they read. The folder lives as long as the object.
 */
#pragma once

// A disc image of the benchmark's own files in a temporary folder, put in
// the drive with the file system started on it, as the game reads a disc.

#include "Host/cdvd/sceCd.hpp"
#include "Nokra/bSharedString.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "tools/lib/IsoImage.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace BenchSupport {

class DiscImage {
public:
    typedef std::vector<std::pair<std::string, std::vector<uint8_t>>> Files;

    DiscImage(const char *tag, const Files &files) {
        std::string base = std::filesystem::temp_directory_path().string() + "/tw_bench_" + tag + "_XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs a writable copy that ends
        // in a null.
        std::vector<char> buf(base.begin(), base.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            return;
        mDir = buf.data();
        IsoImage::Builder b;
        for (const auto &f : files)
            b.AddFile(f.first, f.second.data(), f.second.size());
        const std::vector<uint8_t> iso = b.Build();
        const std::string image = mDir + "/bench.iso";
        // The stream is a temporary, closed at the end of this statement, so the image is complete
        // on disk before it is inserted.
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char *>(iso.data()), static_cast<std::streamsize>(iso.size()));
        THREAD_init();
        TIMER_setvideomode(1);
        TIMER_init(100);
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(64 * 1024);
        if (!Host::Cdvd::InsertImageFile(image.c_str()))
            return;
        sceCdInit(CDVD_INIT_INIT);
        FILESYSOPTS o = gFileSysOpts;
        o.DiscType = 2;
        FILE_setopts(&o);
        mOk = FILE_init(nullptr, 0) == 1;
    }
    // mDir is empty when no folder was made. The error code form of remove_all reports a failure
    // without throwing from the destructor.
    ~DiscImage() {
        std::error_code ec;
        if (!mDir.empty())
            std::filesystem::remove_all(mDir, ec);
    }
    DiscImage(const DiscImage &) = delete;
    DiscImage &operator=(const DiscImage &) = delete;

    bool Ok() const { return mOk; }

private:
    std::string mDir;
    bool mOk = false;
};

} // namespace BenchSupport
