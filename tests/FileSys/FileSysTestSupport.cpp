/*
 * Starts and stops the file system for a test and serves files from memory in place of a real
 * device. ScopedFileSystem brings up the system services, sets the options and runs FILE_init; its
 * destructor runs FILE_restore and puts the default options back. MemoryDriver keeps contents by
 * name and positions by handle, and logs opens and reads under one mutex, so a test can check
 * their order while another thread makes the calls.
 */
#include "FileSys/FileSysTestSupport.hpp"

#include <cstring>

#include "ovurcore/filesys/filesys.hpp"

namespace FileSysTest {

void SetOptions(const FILESYSOPTS &opts) {
    FILE_setopts(&opts);
}

ScopedFileSystem::ScopedFileSystem(const FILESYSOPTS &opts) {
    StartSystem();
    SetOptions(opts);
    ok = FILE_init(nullptr, 0);
}

ScopedFileSystem::~ScopedFileSystem() {
    FILE_restore();
    SetOptions(DefaultOptions());
}

int MemoryDriver::Open(const char *name, int flags, int *) {
    std::unique_lock<std::mutex> lock(mLock);
    std::string n = name;
    // Drops the device and leading slashes, so "mem:\GATE" and "GATE" find the same entry. AddFile
    // stores names as given, so add them without a device.
    size_t colon = n.find(':');
    if (colon != std::string::npos)
        n = n.substr(colon + 1);
    while (!n.empty() && (n[0] == '/' || n[0] == '\\'))
        n = n.substr(1);
    // Logged before the lookup, so a failed open is recorded too.
    mOpenLog.push_back(n);
    mEvents.push_back("open " + n);
    if (n == "GATE" && mHold) {
        mAtGate = true;
        mCond.notify_all();
        // The wait gives up the mutex, which lets Release and AtGate run while the opening thread
        // is stopped here.
        mCond.wait(lock, [this] { return !mHold; });
        mAtGate = false;
    }
    auto it = mFiles.find(n);
    if (it == mFiles.end()) {
        if (!(flags & OvurFile::OPEN_CREATE))
            return -1;
        mFiles[n] = {};
    }
    // The handle is the index in mHandles, which never shrinks, so closing one handle leaves the
    // others valid.
    mHandles.push_back(File{n, 0});
    ++mOpen;
    return static_cast<int>(mHandles.size() - 1);
}

void MemoryDriver::Close(int) {
    --mOpen;
}

int64_t MemoryDriver::Read(int handle, void *buffer, int64_t size, OvurFile::DeviceDriver *, int) {
    std::lock_guard<std::mutex> lock(mLock);
    File &f = mHandles.at(static_cast<size_t>(handle));
    const std::vector<uint8_t> &data = mFiles[f.name];
    mReadLog.push_back(size);
    mEvents.push_back("read " + f.name + " " + std::to_string(size));
    // A read stops at the end of the data: 1000 bytes asked at 69500 of 70000 give 500. The clamp
    // to 0 covers a position beyond the end.
    int64_t n = std::max<int64_t>(0, std::min<int64_t>(size, static_cast<int64_t>(data.size()) - f.pos));
    if (n)
        memcpy(buffer, data.data() + f.pos, static_cast<size_t>(n));
    f.pos += n;
    return n;
}

int64_t MemoryDriver::Write(int handle, const void *buffer, int64_t size, OvurFile::DeviceDriver *, int) {
    std::lock_guard<std::mutex> lock(mLock);
    File &f = mHandles.at(static_cast<size_t>(handle));
    std::vector<uint8_t> &data = mFiles[f.name];
    if (data.size() < static_cast<size_t>(f.pos + size))
        data.resize(static_cast<size_t>(f.pos + size));
    memcpy(data.data() + f.pos, buffer, static_cast<size_t>(size));
    f.pos += size;
    return size;
}

int64_t MemoryDriver::Seek(int handle, int64_t position, int mode, OvurFile::DeviceDriver *, int) {
    std::lock_guard<std::mutex> lock(mLock);
    File &f = mHandles.at(static_cast<size_t>(handle));
    int64_t size = static_cast<int64_t>(mFiles[f.name].size());
    f.pos = mode == 1 ? f.pos + position : mode == 2 ? size - position : position;
    return f.pos;
}

int64_t MemoryDriver::Getsize(int handle) {
    std::lock_guard<std::mutex> lock(mLock);
    return static_cast<int64_t>(mFiles[mHandles.at(static_cast<size_t>(handle)).name].size());
}

void MemoryDriver::Hold() {
    std::lock_guard<std::mutex> lock(mLock);
    mHold = true;
}

void MemoryDriver::Release() {
    std::lock_guard<std::mutex> lock(mLock);
    mHold = false;
    mCond.notify_all();
}

bool MemoryDriver::AtGate() {
    std::unique_lock<std::mutex> lock(mLock);
    // Gives up after ten seconds and returns false, so a thread that never reaches the gate cannot
    // hang the test.
    return mCond.wait_for(lock, std::chrono::seconds(10), [this] { return mAtGate; });
}

std::vector<std::string> MemoryDriver::Opens() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mOpenLog;
}

std::vector<std::string> MemoryDriver::Events() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mEvents;
}

std::vector<int64_t> MemoryDriver::Reads() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mReadLog;
}

} // namespace FileSysTest
