#pragma once

// Shared set-up of the file-system tests: the system services once per
// program, an in-memory test device that records what it is asked, and
// helpers for discs and host directories.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ovurcore/filesys/DeviceDriver.hpp"
#include "Support/SystemTestSupport.hpp"
#include "ovurcore/filesys/filesysopts.hpp"
#include "tools/lib/IsoImage.hpp"

namespace FileSysTest {

using TestSupport::Pattern;
using TestSupport::StartSystem;

// Options with the defaults, as the library starts with them.
inline FILESYSOPTS DefaultOptions() {
    return TestSupport::DefaultFileSysOptions();
}
// Puts the options in force (FILE_setopts).
void SetOptions(const FILESYSOPTS &opts);

// Runs FILE_init with `opts` and FILE_restore at the end of the scope.
struct ScopedFileSystem {
    explicit ScopedFileSystem(const FILESYSOPTS &opts);
    ~ScopedFileSystem();
    int ok;
};

// A device whose files live in memory. It records every open and read and
// can hold its thread inside an open of the name "GATE" until released.
class MemoryDriver : public OvurFile::DeviceDriver {
public:
    explicit MemoryDriver(const char *name) : DeviceDriver(name) {}
    void AddFile(const std::string &name, std::vector<uint8_t> data) { mFiles[name] = std::move(data); }
    int Open(const char *name, int flags, int *parent) override;
    void Close(int handle) override;
    int64_t Read(int handle, void *buffer, int64_t size, OvurFile::DeviceDriver *, int) override;
    int64_t Write(int handle, const void *buffer, int64_t size, OvurFile::DeviceDriver *, int) override;
    int64_t Seek(int handle, int64_t position, int mode, OvurFile::DeviceDriver *, int) override;
    int64_t Getsize(int handle) override;
    int64_t GetOptimalReadSize() override { return mOptimal; }

    // Blocks the next open of "GATE" until Release.
    void Hold();
    void Release();
    // True once the thread waits at the gate.
    bool AtGate();

    std::vector<std::string> Opens() const;
    std::vector<int64_t> Reads() const;
    // Opens and reads in the order they ran: "open NAME", "read NAME SIZE".
    std::vector<std::string> Events() const;
    int OpenHandles() const { return mOpen.load(); }
    int64_t mOptimal = 0;

private:
    struct File {
        std::string name;
        int64_t pos;
    };
    mutable std::mutex mLock;
    std::condition_variable mCond;
    bool mHold = false;
    bool mAtGate = false;
    std::map<std::string, std::vector<uint8_t>> mFiles;
    std::vector<File> mHandles;
    std::vector<std::string> mOpenLog;
    std::vector<int64_t> mReadLog;
    std::vector<std::string> mEvents;
    std::atomic<int> mOpen{0};
};

// A temporary directory that is removed again.
struct TempDir : TestSupport::TempDir {
    TempDir() : TestSupport::TempDir("tw_filesys") {}
};

} // namespace FileSysTest
