/*
 * Tests name queries, queued operations and whole-file loads against a device in memory. The
 * fixture starts the file system, registers the device with two files and gives the loader a pool
 * of four requests. A load returns an id, and releasing that id hands back the buffer and size and
 * frees the request. The device's read log then shows how the loader split the work. Loads that
 * allocate must be paired with FILE_free.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "FileSys/FileSysTestSupport.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/filesys_c.hpp"
#include "ovurcore/filesys/hlafile.hpp"
#include "ovurcore/filesys/hlsfile.hpp"
#include "ovurcore/filesys/syncfile.hpp"
#include "ovurcore/system/Thread.hpp"

using namespace FileSysTest;

namespace {

// SetUp goes from the system services to the file system, the device and the request pool, each
// resting on the one before. TearDown takes the pool down before the file system. The device and
// requests are members, so they outlive both steps.
class FrontEnds : public ::testing::Test {
protected:
    void SetUp() override {
        StartSystem();
        fs = std::make_unique<ScopedFileSystem>(DefaultOptions());
        ASSERT_EQ(fs->ok, 1);
        mem.AddFile("F70000", Pattern(70000, 3));
        mem.AddFile("F65536", Pattern(65536, 4));
        memIndex = OvurFile::AddDevice(&mem);
        ASSERT_GE(memIndex, 0);
        ASYNCFILE_init(requests, 4);
    }
    void TearDown() override {
        ASYNCFILE_restore();
        fs.reset();
    }

    // Returns the reads logged after the first `before` entries; take that count from
    // mem.Reads().size() just before the load under test.
    std::vector<int64_t> ReadsSince(size_t before) {
        std::vector<int64_t> r = mem.Reads();
        r.erase(r.begin(), r.begin() + static_cast<long>(before));
        return r;
    }

    // Waits (bounded) until the load has finished.
    bool WaitLoaded(int id) {
        // Status 1 means finished. Any other status, including -1 for a stale id, keeps the loop
        // going until the tries run out.
        for (int i = 0; i < 5000; ++i) {
            if (ASYNCFILE_getstatus(id) == 1)
                return true;
            THREAD_yield(1);
        }
        return false;
    }

    REQUESTSTRUCTtag requests[4];
    MemoryDriver mem{"mem:"};
    int memIndex = -1;
    std::unique_ptr<ScopedFileSystem> fs;
};

// The callback receives only the id, so the result goes through a global. It is atomic because a
// callback may run on another thread.
std::atomic<int> gCalledWith{0};
void RecordCall(int id) {
    gCalledWith = id;
}

TEST_F(FrontEnds, NameQueries) {
    EXPECT_TRUE(FILE_exists("mem:F70000"));
    EXPECT_FALSE(FILE_exists("mem:NONE"));
    EXPECT_EQ(FILE_size("mem:F70000"), 70000);
    EXPECT_EQ(FILE_size("mem:NONE"), 0);
    EXPECT_EQ(FILE_size("nosuch:F70000"), 0);
    // The queries must close whatever they open on the device.
    EXPECT_EQ(mem.OpenHandles(), 0);
    EXPECT_FALSE(FILESYS_existssync("mem:NONE", 10));
    EXPECT_EQ(FILESYS_sizesync(9999, 10), 0); // not a handle
}

// Each call only queues work and returns an operation id. After the wait, FILESYS_completeop gives
// the result: a handle for the open, a byte count for the read, 1 for the close.
TEST_F(FrontEnds, PlainEntryPoints) {
    int id = FilesysC::FILESYS_open("mem:F70000", OvurFile::OPEN_READONLY, 10, nullptr);
    ASSERT_NE(id, 0);
    FILESYS_waitop(id);
    EXPECT_EQ(FilesysC::FILESYS_opstatus(id), 1);
    int h = FilesysC::FILESYS_completeop(id);
    ASSERT_NE(h, 0);
    std::vector<uint8_t> buf(1000);
    id = FilesysC::FILESYS_read(h, 69500, buf.data(), 1000, 10, nullptr);
    FILESYS_waitop(id);
    // Only 70000 - 69500 = 500 bytes are left of the 1000 asked for.
    EXPECT_EQ(FilesysC::FILESYS_completeop(id), 500);
    id = FilesysC::FILESYS_close(h, 10, nullptr);
    FILESYS_waitop(id);
    EXPECT_EQ(FilesysC::FILESYS_completeop(id), 1);
}

TEST_F(FrontEnds, AllocatingLoadReadsInSlices) {
    size_t before = mem.Reads().size();
    int id = ASYNCFILE_load("mem:F70000", ASYNCFILE_ALLOC_ALIGN);
    ASSERT_NE(id, 0);
    void *buffer = nullptr;
    int size = -1;
    // No wait is needed first: the release itself returns once the load is done.
    EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), 1);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 70000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 128, 0u);
    EXPECT_EQ(0, memcmp(buffer, Pattern(70000, 3).data(), 70000));
    // The log holds sizes asked for, not delivered, so the loader itself asked for the rest: 70000
    // - 2 * 32768 = 4464. A slice shorter than 32768 ends the load, so no further read follows.
    EXPECT_EQ(ReadsSince(before), (std::vector<int64_t>{32768, 32768, 4464}));
    EXPECT_EQ(mem.OpenHandles(), 0);
    FILE_free(buffer, static_cast<uint32_t>(size));
    EXPECT_EQ(ASYNCFILE_getstatus(id), -1); // released
    EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), -1);

    // An exact multiple of the slice ends with a read of 0 bytes.
    before = mem.Reads().size();
    id = ASYNCFILE_load("mem:F65536", 0);
    EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), 1);
    EXPECT_EQ(size, 65536);
    EXPECT_EQ(ReadsSince(before), (std::vector<int64_t>{32768, 32768, 0}));
    FILE_free(buffer, static_cast<uint32_t>(size));
}

// The limit of 1000 bytes caps the load of a 70000-byte file to a single read. The buffer stays
// the caller's, so it is not passed to FILE_free.
TEST_F(FrontEnds, LoadIntoTheCallersBuffer) {
    std::vector<uint8_t> buf(1000, 0xEE);
    size_t before = mem.Reads().size();
    int id = ASYNCFILE_loadat("mem:F70000", buf.data(), 1000);
    ASSERT_NE(id, 0);
    void *buffer = nullptr;
    int size = 0;
    EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), 1);
    EXPECT_EQ(buffer, buf.data());
    EXPECT_EQ(size, 1000);
    EXPECT_EQ(0, memcmp(buf.data(), Pattern(70000, 3).data(), 1000));
    EXPECT_EQ(ReadsSince(before), (std::vector<int64_t>{1000}));
}

// A missing file still yields an id, and its release returns 1; only the size of 0 tells the
// caller. The odd starting pointer shows that the release overwrites it with null, whereas a load
// into a caller's buffer gives that buffer back.
TEST_F(FrontEnds, FailedOpenFinishesEmpty) {
    int id = ASYNCFILE_load("mem:MISSING", 0);
    ASSERT_NE(id, 0);
    void *buffer = reinterpret_cast<void *>(1);
    int size = -1;
    EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), 1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0);
    std::vector<uint8_t> buf(10);
    id = ASYNCFILE_loadat("mem:MISSING", buf.data(), 10);
    EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), 1);
    EXPECT_EQ(buffer, buf.data());
    EXPECT_EQ(size, 0);
}

TEST_F(FrontEnds, CallbackAfterFinishRunsAtOnce) {
    int id = ASYNCFILE_load("mem:F70000", 0);
    ASSERT_TRUE(WaitLoaded(id));
    // Cleared only after the load has finished, so the value checked next can come only from the
    // call made inside ASYNCFILE_setcallback.
    gCalledWith = 0;
    ASYNCFILE_setcallback(id, RecordCall);
    EXPECT_EQ(gCalledWith.load(), id);
    void *buffer = nullptr;
    int size = 0;
    EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), 1);
    FILE_free(buffer, static_cast<uint32_t>(size));
}

TEST_F(FrontEnds, StaleIdsAndAFullPool) {
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i) {
        ids.push_back(ASYNCFILE_load("mem:F65536", 0));
        ASSERT_NE(ids.back(), 0);
    }
    EXPECT_EQ(ASYNCFILE_load("mem:F65536", 0), 0); // no free request
    for (int id : ids) {
        void *buffer = nullptr;
        int size = 0;
        EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), 1);
        FILE_free(buffer, static_cast<uint32_t>(size));
    }
    // The slots come round again with new ids.
    int again = ASYNCFILE_load("mem:F65536", 0);
    ASSERT_NE(again, 0);
    // The low 8 bits of an id pick the slot and the bits above change with each use. An old id
    // therefore fails to match even when its slot is busy again.
    EXPECT_EQ(again & 255, ids[0] & 255);
    EXPECT_NE(again, ids[0]);
    EXPECT_EQ(ASYNCFILE_getstatus(ids[0]), -1);
    EXPECT_EQ(ASYNCFILE_getstatus(0), -1);
    // Slot 255 lies outside the pool of four, so such an id must be refused as well.
    EXPECT_EQ(ASYNCFILE_getstatus(255), -1);
    void *buffer = nullptr;
    int size = 0;
    EXPECT_EQ(ASYNCFILE_release(again, &buffer, &size), 1);
    FILE_free(buffer, static_cast<uint32_t>(size));

    // Without a pool nothing loads.
    ASYNCFILE_restore();
    EXPECT_EQ(ASYNCFILE_load("mem:F65536", 0), 0);
}

} // namespace
