// Waits on reads sleep until the read completes, and no longer: a read held
// back by its device lets the waiter sleep once, and the waiter never sets
// a timer while it waits.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "GameFile/GameFileTestSupport.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/syncfile.hpp"

using namespace GameFileTest;

namespace {

constexpr int kFileSize = 5000;

// "gate:": one file whose reads wait until the test opens the gate.
class GateDriver : public OvurFile::DeviceDriver {
public:
    GateDriver() : DeviceDriver("gate:") {}
    int Open(const char *, int, int *) override { return 1; }
    void Close(int) override {}
    int64_t Read(int, void *buffer, int64_t size, OvurFile::DeviceDriver *, int) override {
        std::unique_lock<std::mutex> lock(Mutex);
        Waiting = true;
        Changed.notify_all();
        Changed.wait(lock, [this] { return Open_; });
        Open_ = false;
        Waiting = false;
        int64_t n = std::min<int64_t>(size, kFileSize - Position);
        std::memcpy(buffer, Data.data() + Position, static_cast<size_t>(n));
        Position += n;
        return n;
    }
    int64_t Seek(int, int64_t position, int, OvurFile::DeviceDriver *, int) override {
        return Position = position;
    }
    int64_t Getsize(int) override { return kFileSize; }

    // Opens the gate once a read waits behind it and the thread waiting
    // for that read is asleep in the kernel.
    void OpenWhenAsleep(int waiter) {
        std::unique_lock<std::mutex> lock(Mutex);
        Changed.wait(lock, [this] { return Waiting; });
        lock.unlock();
        int status = 0;
        while (KernelReferThreadStatus(waiter, &status, nullptr) >= 0 && status != KERNEL_THS_WAIT)
            std::this_thread::yield();
        lock.lock();
        Open_ = true;
        Changed.notify_all();
    }

    std::vector<uint8_t> Data = Pattern(kFileSize, 9);
    int64_t Position = 0;

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Waiting = false;
    bool Open_ = false;
};

struct Sleeps {
    uint32_t Blocked = 0, Timed = 0;
    static Sleeps Now() {
        Sleeps s;
        KernelReferThreadSleeps(0, &s.Blocked, &s.Timed);
        return s;
    }
};

void NoteDone(void *param, int result) {
    *static_cast<int *>(param) = result + 1;
}

struct Case {
    const char *Name;
    // Starts a read of the whole gate file into buffer and waits for it;
    // true when the data arrived.
    std::function<bool(std::vector<uint8_t> &buffer)> ReadAndWait;
};

TEST(Waits, AWaitReturnsWhenItsReadCompletesWithoutATimer) {
    Disc disc;
    disc.WithArchive = false;
    ASSERT_EQ(disc.Mount(), 1);
    InitQueuedFiles();
    GateDriver gate;
    int device = OvurFile::AddDevice(&gate);
    ASSERT_GE(device, 0);

    const Case cases[] = {
        {"bRead",
         [](std::vector<uint8_t> &buffer) {
             bFile *f = bOpen("gate:DATA.BIN", BOPEN_MODE_READONLY);
             if (!f)
                 return false;
             bRead(f, buffer.data(), kFileSize);
             bClose(f);
             return true;
         }},
        {"bGetFile",
         [](std::vector<uint8_t> &buffer) {
             int size = 0;
             void *p = bGetFile("gate:DATA.BIN", &size, 0);
             if (!p || size != kFileSize)
                 return false;
             std::memcpy(buffer.data(), p, kFileSize);
             bFree(p);
             return true;
         }},
        {"BlockWhileQueuedFileBusy",
         [](std::vector<uint8_t> &buffer) {
             int done = 0;
             AddQueuedFile(buffer.data(), "gate:DATA.BIN", 0, kFileSize, NoteDone, &done, nullptr);
             BlockWhileQueuedFileBusy();
             return done == 1;
         }},
        {"FILESYS_readsync",
         [](std::vector<uint8_t> &buffer) {
             int h = FILESYS_opensync("gate:DATA.BIN", OvurFile::OPEN_READONLY, 10);
             if (!h)
                 return false;
             int64_t n = FILESYS_readsync(h, 0, buffer.data(), kFileSize, 10);
             FILESYS_closesync(h, 10);
             return n == kFileSize;
         }},
    };
    for (const Case &c : cases) {
        gate.Position = 0;
        std::vector<uint8_t> buffer(kFileSize);
        std::thread opener([&gate, self = KernelGetThreadId()] { gate.OpenWhenAsleep(self); });
        Sleeps before = Sleeps::Now();
        bool ok = c.ReadAndWait(buffer);
        Sleeps after = Sleeps::Now();
        opener.join();
        EXPECT_TRUE(ok) << c.Name;
        EXPECT_EQ(buffer, gate.Data) << c.Name;
        // It slept (the gate opens only then) and woke on the completion,
        // never on a timer of its own.
        EXPECT_GE(after.Blocked - before.Blocked, 1u) << c.Name;
        EXPECT_EQ(after.Timed - before.Timed, 0u) << c.Name;
    }
    bWaitUntilAsyncDone(nullptr);
    bFileFlushCachedFiles();
    WaitForCloses();
    OvurFile::RemoveDevice(device);
}

} // namespace
