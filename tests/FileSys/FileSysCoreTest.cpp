/*
 * Drives the file system's queued operations against a driver that keeps its files in memory and
 * logs its opens and reads. A FILESYS call returns an id, FILESYS_waitop waits for its end, and
 * FILESYS_completeop fetches the result and retires the id; the sync calls give the result
 * directly. An id holds the device index in its low 8 bits and a sequence number above them, and 0
 * means the call was refused. The fixture starts a new file system with the memory driver for each
 * of its tests, while the option and start-up tests work on the global options themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <cstring>
#include <vector>

#include "FileSys/FileSysTestSupport.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/syncfile.hpp"

using namespace FileSysTest;

namespace {

class FileSysCore : public ::testing::Test {
protected:
    void SetUp() override {
        StartSystem();
        FILESYSOPTS o = DefaultOptions();
        // Three devices are built in at indices 0 to 2 and the memory driver makes four, which is
        // the default limit. The search path test adds a fifth.
        o.MaxDevices = 6;
        fs = std::make_unique<ScopedFileSystem>(o);
        ASSERT_EQ(fs->ok, 1);
        mem.AddFile("A.BIN", Pattern(100 * 1024, 1));
        mem.AddFile("SMALL.BIN", Pattern(1000, 2));
        // The file system gets a pointer to a member of the fixture, so the driver must live
        // longer than it does.
        memIndex = OvurFile::AddDevice(&mem);
        ASSERT_GE(memIndex, 3);
    }
    // Stops the file system while the driver it may still call exists.
    void TearDown() override { fs.reset(); }

    int OpenSync(const char *name) { return FILESYS_opensync(name, OvurFile::OPEN_READONLY, 10); }

    MemoryDriver mem{"mem:"};
    int memIndex = -1;
    std::unique_ptr<ScopedFileSystem> fs;
};

// Atomic because a callback may run on a device's thread while the test reads the values from its
// own.
struct CallbackLog {
    std::atomic<int> calls{0};
    std::atomic<int> lastResult{0};
    std::atomic<int> lastId{0};
};

void LogCallback(int id, int result, void *userdata) {
    CallbackLog *log = static_cast<CallbackLog *>(userdata);
    log->lastId = id;
    log->lastResult = result;
    // Counted last, so that whoever sees the new count also sees the id and result that belong to
    // it.
    ++log->calls;
}

TEST(FileSysOptions, DefaultsAndRecordSizes) {
    StartSystem();
    FILESYSOPTS o = DefaultOptions();
    EXPECT_EQ(o.MaxOpenFiles, 8);
    EXPECT_EQ(o.MaxFileOps, 128);
    EXPECT_EQ(o.nSearchLocs, 2);
    EXPECT_EQ(o.nSearchPathLength, 1024);
    EXPECT_EQ(o.MaxDevices, 4);
    EXPECT_EQ(o.ThreadStackSize, 8192);
    EXPECT_EQ(o.LargeReadSliceSize, 32768u);
    EXPECT_EQ(o.AllocAlignBoundary, 128u);
    EXPECT_EQ(o.MaxNumDiscFiles, 1024u);
    EXPECT_EQ(o.hashseed, 5381u);
    EXPECT_EQ(o.mErrorRetryCount, 3);
    EXPECT_STREQ(o.DemoCdRoot, "");

    // A short record clears the fields it does not cover.
    FILESYSOPTS shortRecord = o;
    // The size ends the record just before LargeReadSliceSize. MaxOpenFiles lies before that point
    // and is taken as 24; the slice size and the retry count lie beyond it and become 0.
    shortRecord.size = offsetof(FILESYSOPTS, LargeReadSliceSize);
    shortRecord.MaxOpenFiles = 24;
    FILE_setopts(&shortRecord);
    FILESYSOPTS now{};
    // The caller states the size of its record before asking, for reading as well as for setting.
    now.size = sizeof(FILESYSOPTS);
    FILE_getopts(&now);
    EXPECT_EQ(now.MaxOpenFiles, 24);
    EXPECT_EQ(now.LargeReadSliceSize, 0u);
    EXPECT_EQ(now.mErrorRetryCount, 0);

    // The console's record size stands for the whole record.
    FILESYSOPTS console = o;
    console.size = FILESYSOPTS_CONSOLE_SIZE;
    console.mErrorRetryCount = 7;
    FILE_setopts(&console);
    // The retry count is taken over although the stated size is not sizeof(FILESYSOPTS).
    EXPECT_EQ(gFileSysOpts.mErrorRetryCount, 7);
    EXPECT_EQ(gFileSysOpts.MaxNumDiscFiles, 1024u);

    // The alignment tag follows AllocAlignBoundary.
    FILESYSOPTS aligned = o;
    aligned.AllocAlignBoundary = 256;
    FILE_setopts(&aligned);
    EXPECT_EQ(FileAlignTvp.mValue.mSize, 256u);
    // The options are global, so the defaults go back for later tests; the alignment tag must
    // follow in this direction too.
    SetOptions(o);
    EXPECT_EQ(FileAlignTvp.mValue.mSize, 128u);
}

TEST(FileSysInit, RefusesASmallBlock) {
    StartSystem();
    SetOptions(DefaultOptions());
    // The need depends on the current options, which is why they are set first.
    int need = FILE_overhead();
    ASSERT_GT(need, 0);
    alignas(16) static uint8_t block[64];
    EXPECT_EQ(FILE_init(block, sizeof(block)), 0);
    EXPECT_EQ(bIsFileSysInitialized, 0);
    // The 16 spare bytes make up for what rounding the start address up can cost.
    std::vector<uint8_t> big(static_cast<size_t>(need) + 16);
    // Rounds up to a multiple of 16: an address ending in 8 moves on by 8, and one already aligned
    // stays where it is.
    void *at = reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(big.data()) + 15) & ~uintptr_t(15));
    // A block of exactly the stated size is enough.
    EXPECT_EQ(FILE_init(at, need), 1);
    EXPECT_EQ(bIsFileSysInitialized, 1);
    FILE_restore();
    EXPECT_EQ(bIsFileSysInitialized, 0);
}

TEST_F(FileSysCore, DevicesAndNames) {
    EXPECT_STREQ(OvurFile::GetDeviceDriver(0)->GetName(), "null:");
    EXPECT_STREQ(OvurFile::GetDeviceDriver(1)->GetName(), "cdrom0:");
    EXPECT_STREQ(OvurFile::GetDeviceDriver(2)->GetName(), "host0:");
    // The device is matched without regard to case, and the file part plays no role.
    EXPECT_EQ(FILE_nametodevice("MEM:A.BIN"), FILE_nametodevice("mem:x"));
    EXPECT_NE(FILE_nametodevice("mem:x"), nullptr);
    EXPECT_EQ(FILE_nametodevice("nosuch:x"), nullptr);
    // No device: the null device, which stands for the search path.
    EXPECT_EQ(FILE_nametodevice("A.BIN"), FILE_nametodevice("null:"));
    // A leading separator: the first search location's device.
    EXPECT_EQ(FILE_nametodevice("\\A.BIN"), FILE_nametodevice("host0:"));
}

TEST_F(FileSysCore, SearchPathSplitsAndGrows) {
    char text[256];
    OvurFile::SetSearchPath("mem:/;host0:\\");
    OvurFile::GetSearchPath(text, sizeof(text));
    // Separators after the colon are dropped from each entry.
    EXPECT_STREQ(text, "mem:;host0:");
    OvurFile::SetSearchPath("host0:");
    // True puts the location in front of the existing ones, false behind them.
    OvurFile::AddSearchLocation("mem:", true);
    OvurFile::GetSearchPath(text, sizeof(text));
    EXPECT_STREQ(text, "mem:;host0:");
    OvurFile::SetSearchPath("host0:");
    OvurFile::AddSearchLocation("mem:", false);
    OvurFile::GetSearchPath(text, sizeof(text));
    EXPECT_STREQ(text, "host0:;mem:");
    // Only nSearchLocs (2) entries are kept.
    OvurFile::SetSearchPath("mem:;host0:;cdrom0:");
    OvurFile::GetSearchPath(text, sizeof(text));
    EXPECT_STREQ(text, "mem:;host0:");
}

TEST_F(FileSysCore, OpenReadSizeClose) {
    int h = OpenSync("mem:A.BIN");
    ASSERT_NE(h, 0);
    EXPECT_EQ(FILESYS_sizesync(h, 10), 100 * 1024);
    std::vector<uint8_t> buf(1000);
    EXPECT_EQ(FILESYS_readsync(h, 5000, buf.data(), 1000, 10), 1000);
    std::vector<uint8_t> want = Pattern(100 * 1024, 1);
    EXPECT_EQ(0, memcmp(buf.data(), want.data() + 5000, 1000));
    EXPECT_TRUE(FILESYS_closesync(h, 10));
    // Counted by the driver itself, which shows that the close reached it and not only the file
    // system's own record.
    EXPECT_EQ(mem.OpenHandles(), 0);
    // A closed handle is refused.
    EXPECT_EQ(FILESYS_read(h, 0, buf.data(), 10, 10, nullptr), 0);
}

TEST_F(FileSysCore, FailedOpenReportsMinusTwo) {
    CallbackLog log;
    int id = FILESYS_open("mem:MISSING", OvurFile::OPEN_READONLY, 10, &log);
    // Even for a missing file the open gets an id. The failure belongs to the operation and shows
    // up when it is waited for.
    ASSERT_NE(id, 0);
    FILESYS_callbackop(id, LogCallback);
    EXPECT_EQ(FILESYS_waitop(id), FILESYS_STATUS_FAILED);
    // The two ways of learning the result differ: collecting gives 0, meaning no handle, while the
    // callback is given -2.
    EXPECT_EQ(FILESYS_completeop(id), 0);
    EXPECT_EQ(log.calls.load(), 1);
    EXPECT_EQ(log.lastResult.load(), -2);
    // An unknown device fails the same way.
    EXPECT_EQ(FILESYS_opensync("nosuch:A.BIN", OvurFile::OPEN_READONLY, 10), 0);
}

// A callback set on a finished operation runs at once, without the device's
// lock: it may wait on a thread that needs the device (its owner's lock held
// by a thread queueing a read there), as the game's file layer does.
TEST_F(FileSysCore, ACallbackOnAFinishedOperationRunsWithoutTheDevicesLock) {
    int h = OpenSync("mem:SMALL.BIN");
    ASSERT_NE(h, 0);
    std::vector<uint8_t> buf(100);
    // Carries what the callback and the second thread need. It reaches the callback as the user
    // data of the read, so it has to live until that thread has been joined.
    struct Probe {
        int handle;
        uint8_t *buf;
        std::promise<int> queued;
        std::future<int> result;
        std::thread other;
        bool otherThreadGotIn = false;
    } probe{h, buf.data(), {}, {}, {}, false};
    probe.result = probe.queued.get_future();
    int id = FILESYS_read(h, 0, buf.data(), 100, 10, &probe);
    // The operation must be finished but not yet collected; only then does setting the callback
    // run it at once, on this thread.
    ASSERT_EQ(FILESYS_waitop(id), FILESYS_STATUS_DONE);
    FILESYS_callbackop(id, [](int, int, void *userdata) {
        Probe *p = static_cast<Probe *>(userdata);
        p->other =
            std::thread([p] { p->queued.set_value(FILESYS_read(p->handle, 0, p->buf, 10, 10, nullptr)); });
        // Not waited for without end: held here, the other thread would only
        // get in once this callback returns.
        p->otherThreadGotIn = p->result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    });
    // The callback has already returned by now, so the thread exists and can be joined.
    probe.other.join();
    EXPECT_TRUE(probe.otherThreadGotIn) << "the other thread waited on the device while the callback ran";
    int id2 = probe.result.get();
    ASSERT_NE(id2, 0);
    EXPECT_EQ(FILESYS_waitop(id2), FILESYS_STATUS_DONE);
    EXPECT_EQ(FILESYS_completeop(id2), 10);
    // Running the callback did not retire the first operation; its result can still be collected.
    EXPECT_EQ(FILESYS_completeop(id), 100);
    FILESYS_closesync(h, 10);
}

TEST_F(FileSysCore, ReadPastEndIsAShortSuccess) {
    int h = OpenSync("mem:SMALL.BIN");
    ASSERT_NE(h, 0);
    std::vector<uint8_t> buf(4096);
    // Only 100 of the 1000 bytes lie behind offset 900.
    int id = FILESYS_read(h, 900, buf.data(), 4096, 10, nullptr);
    EXPECT_EQ(FILESYS_waitop(id), FILESYS_STATUS_DONE);
    EXPECT_EQ(FILESYS_completeop(id), 100);
    FILESYS_closesync(h, 10);
}

TEST_F(FileSysCore, LargeReadRunsInSlicesWithOneCallback) {
    int h = OpenSync("mem:A.BIN");
    ASSERT_NE(h, 0);
    std::vector<uint8_t> buf(100 * 1024);
    CallbackLog log;
    size_t readsBefore = mem.Reads().size();
    int id = FILESYS_readlarge(h, 0, buf.data(), 100 * 1024, 10, &log);
    FILESYS_callbackop(id, LogCallback);
    EXPECT_EQ(FILESYS_waitop(id), 1);
    EXPECT_EQ(FILESYS_completeop(id), 100 * 1024);
    std::vector<int64_t> reads = mem.Reads();
    // Drops reads logged before this operation.
    reads.erase(reads.begin(), reads.begin() + static_cast<long>(readsBefore));
    // 102400 bytes are three slices of 32768, 98304 in all, and a last one of 4096. The caller
    // sees one operation and one callback.
    EXPECT_EQ(reads, (std::vector<int64_t>{32768, 32768, 32768, 4096}));
    EXPECT_EQ(log.calls.load(), 1);
    EXPECT_EQ(buf, Pattern(100 * 1024, 1));

    // The driver's optimal size cuts slices further.
    mem.mOptimal = 20000;
    readsBefore = mem.Reads().size();
    EXPECT_EQ(FILESYS_readsync(h, 0, buf.data(), 100000, 10), 100000);
    reads = mem.Reads();
    reads.erase(reads.begin(), reads.begin() + static_cast<long>(readsBefore));
    // The smaller limit sets the slice: five times 20000, and not each slice of 32768 cut into
    // 20000 and 12768.
    EXPECT_EQ(reads, (std::vector<int64_t>{20000, 20000, 20000, 20000, 20000}));
    mem.mOptimal = 0;
    FILESYS_closesync(h, 10);
}

TEST_F(FileSysCore, PriorityOrderAndCreationOrder) {
    mem.AddFile("GATE", {});
    mem.AddFile("A", {});
    mem.AddFile("B", {});
    mem.AddFile("C", {});
    mem.AddFile("D", {});
    mem.Hold();
    int gate = FILESYS_exists("mem:GATE", 50, nullptr);
    // The driver must be held inside the first operation before the others are queued, or A could
    // start before C and D exist.
    ASSERT_TRUE(mem.AtGate());
    int a = FILESYS_exists("mem:A", 50, nullptr);
    int b = FILESYS_exists("mem:B", 50, nullptr);
    int c = FILESYS_exists("mem:C", 10, nullptr);
    int d = FILESYS_exists("mem:D", 60, nullptr);
    // 0 means the operation has not finished.
    EXPECT_EQ(FILESYS_opstatus(a), 0);
    FILESYS_priorityop(d, 5); // still waiting: moves to the front
    mem.Release();
    for (int id : {gate, a, b, c, d}) {
        EXPECT_EQ(FILESYS_waitop(id), 1);
        EXPECT_EQ(FILESYS_completeop(id), 1);
    }
    std::vector<std::string> opens = mem.Opens();
    // Lower numbers run first: D at its new 5, C at 10, then A and B, both at 50, in the order
    // they were made.
    EXPECT_EQ(opens, (std::vector<std::string>{"GATE", "D", "C", "A", "B"}));
}

TEST_F(FileSysCore, SlicedReadGoesBehindEqualPriorityWork) {
    mem.AddFile("GATE", {});
    mem.AddFile("B", {});
    int h = OpenSync("mem:A.BIN");
    ASSERT_NE(h, 0);
    std::vector<uint8_t> buf(100 * 1024);
    mem.Hold();
    int gate = FILESYS_exists("mem:GATE", 50, nullptr);
    ASSERT_TRUE(mem.AtGate());
    int read = FILESYS_readlarge(h, 0, buf.data(), 40000, 50, nullptr);
    int b = FILESYS_exists("mem:B", 50, nullptr);
    // Taken while the driver stands at the gate, so that the opening of GATE is already logged and
    // left out of the comparison.
    size_t before = mem.Events().size();
    mem.Release();
    for (int id : {gate, read, b})
        EXPECT_EQ(FILESYS_waitop(id), 1);
    EXPECT_EQ(FILESYS_completeop(read), 40000);
    FILESYS_completeop(gate);
    FILESYS_completeop(b);
    std::vector<std::string> events = mem.Events();
    events.erase(events.begin(), events.begin() + static_cast<long>(before));
    // 40000 bytes are slices of 32768 and 7232. After the first, the read queues again behind B,
    // which has the same priority and was waiting.
    EXPECT_EQ(events, (std::vector<std::string>{"read A.BIN 32768", "open B", "read A.BIN 7232"}));
    FILESYS_closesync(h, 10);
}

TEST_F(FileSysCore, UnknownAndCollectedIds) {
    EXPECT_EQ(FILESYS_waitop(0), FILESYS_STATUS_UNKNOWN);
    EXPECT_EQ(FILESYS_opstatus(0), FILESYS_STATUS_UNKNOWN);
    // Sequence 77 on device index 200, which is not registered; the index has to be checked before
    // it is used.
    EXPECT_EQ(FILESYS_opstatus((77 << 8) | 200), FILESYS_STATUS_UNKNOWN); // no such device
    int id = FILESYS_exists("mem:A.BIN", 10, nullptr);
    EXPECT_EQ(id & 255, memIndex);
    EXPECT_EQ(FILESYS_waitop(id), 1);
    EXPECT_EQ(FILESYS_completeop(id), 1);
    // Collecting retires the id, so from here on it is as unknown as one that never existed.
    EXPECT_EQ(FILESYS_opstatus(id), FILESYS_STATUS_UNKNOWN);
    EXPECT_EQ(FILESYS_completeop(id), 0); // a second collection does nothing
}

TEST_F(FileSysCore, CallbackOnFinishedOperationRunsAtOnce) {
    int id = FILESYS_exists("mem:A.BIN", 10, nullptr);
    EXPECT_EQ(FILESYS_waitop(id), 1);
    CallbackLog log;
    // The user data was given at creation; a finished op calls back before returning.
    int id2 = FILESYS_exists("mem:A.BIN", 10, &log);
    EXPECT_EQ(FILESYS_waitop(id2), 1);
    FILESYS_callbackop(id2, LogCallback);
    EXPECT_EQ(log.calls.load(), 1);
    EXPECT_EQ(log.lastId.load(), id2);
    EXPECT_EQ(log.lastResult.load(), 1);
    FILESYS_completeop(id);
    FILESYS_completeop(id2);
}

TEST_F(FileSysCore, IdsShareOneSequenceAcrossDevices) {
    int a = FILESYS_exists("mem:A.BIN", 10, nullptr);
    int b = FILESYS_exists("host0:A.BIN", 10, nullptr);
    // The host device takes the very next number, so the numbers are not counted for each device
    // apart.
    EXPECT_EQ(b >> 8, (a >> 8) + 1);
    EXPECT_EQ(b & 255, 2);
    FILESYS_waitop(a);
    FILESYS_waitop(b);
    EXPECT_EQ(FILESYS_completeop(a), 1);
    EXPECT_EQ(FILESYS_completeop(b), 0);
}

// With sequence 0, an id on device 0 would be 0, the value that means refusal. The count therefore
// goes from 65535 to 1.
TEST_F(FileSysCore, SequenceWrapsToOneNeverZero) {
    int first = FILESYS_exists("mem:A.BIN", 10, nullptr);
    FILESYS_waitop(first);
    FILESYS_completeop(first);
    int seq = first >> 8;
    // Run the sequence up to 65535 in batches, then the next id starts at 1.
    while (seq < 65535) {
        // Uncollected operations hold their records, and the default is 128 of them. Batches of
        // 100 stay below that, and the last one is cut so that the sequence ends exactly at 65535.
        int batch = std::min(100, 65535 - seq);
        std::vector<int> ids;
        for (int i = 0; i < batch; ++i)
            ids.push_back(FILESYS_exists("mem:A.BIN", 10, nullptr));
        ASSERT_EQ(FILESYS_waitop(ids.back()), 1);
        for (int id : ids) {
            ASSERT_EQ(FILESYS_waitop(id), 1);
            FILESYS_completeop(id);
        }
        seq = ids.back() >> 8;
    }
    EXPECT_EQ(seq, 65535);
    int wrapped = FILESYS_exists("mem:A.BIN", 10, nullptr);
    EXPECT_EQ(wrapped >> 8, 1);
    EXPECT_EQ(wrapped & 255, memIndex);
    FILESYS_waitop(wrapped);
    EXPECT_EQ(FILESYS_completeop(wrapped), 1);
}

TEST_F(FileSysCore, SearchPathOrder) {
    MemoryDriver second("arc:");
    second.AddFile("BOTH.BIN", Pattern(10, 7));
    second.AddFile("ONLYARC.BIN", Pattern(20, 8));
    mem.AddFile("BOTH.BIN", Pattern(30, 9));
    int arc = OvurFile::AddDevice(&second);
    ASSERT_GE(arc, 0);
    OvurFile::SetSearchPath("arc:;mem:");
    int h = FILESYS_opensync("BOTH.BIN", OvurFile::OPEN_READONLY, 10);
    ASSERT_NE(h, 0);
    EXPECT_EQ(OvurFile::GetHandleDevice(h), arc);
    // Both devices have this name: size 10 is the copy on "arc:", while the one on "mem:" has 30
    // bytes.
    EXPECT_EQ(FILESYS_sizesync(h, 10), 10);
    FILESYS_closesync(h, 10);
    h = FILESYS_opensync("A.BIN", OvurFile::OPEN_READONLY, 10);
    ASSERT_NE(h, 0);
    // The first location does not have the file, so the search went on to the second.
    EXPECT_EQ(OvurFile::GetHandleDevice(h), memIndex);
    FILESYS_closesync(h, 10);
    // A leading '\' goes to the first location only.
    EXPECT_EQ(FILESYS_opensync("\\A.BIN", OvurFile::OPEN_READONLY, 10), 0);
    EXPECT_EQ(second.Opens().back(), "A.BIN");
    OvurFile::SetSearchPath("host0:");
    // The driver is a local variable and has to be taken off the device list before it goes out of
    // scope.
    OvurFile::RemoveDevice(arc);
}

TEST_F(FileSysCore, WriteAdvancesThroughTheFile) {
    int h = FILESYS_opensync("mem:NEW.BIN", OvurFile::OPEN_CREATE, 10);
    ASSERT_NE(h, 0);
    EXPECT_EQ(FILESYS_writesync(h, 0, "hello ", 6, 10), 6);
    EXPECT_EQ(FILESYS_writesync(h, 6, "world", 5, 10), 5);
    char buf[16] = {};
    // Asks for 16 bytes and gets the 11 written. The buffer was zeroed, so the text is terminated.
    EXPECT_EQ(FILESYS_readsync(h, 0, buf, 16, 10), 11);
    EXPECT_STREQ(buf, "hello world");
    FILESYS_closesync(h, 10);
}

TEST_F(FileSysCore, QuickInformation) {
    // Both start at -1, so that the values checked below are known to have been written by the
    // call.
    int64_t location = -1, size = -1;
    EXPECT_TRUE(OvurFile::GetInfoFastByName("mem:SMALL.BIN", 0, location, size));
    EXPECT_EQ(size, 1000);
    EXPECT_EQ(location, 0);
    EXPECT_FALSE(OvurFile::GetInfoFastByName("mem:NOPE", 0, location, size));
    // A failure sets the size to 0 and does not leave the 1000 of the call before.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(mem.OpenHandles(), 0);
}

int AtomicBody(int priority, void *userdata) {
    int *seen = static_cast<int *>(userdata);
    *seen = priority;
    // Opens on the same device that the atomic call names, so a sync call must work from inside
    // it. The handle returned here becomes the result of FILESYS_atomic.
    return FILESYS_opensync("mem:A.BIN", OvurFile::OPEN_READONLY, priority);
}

TEST_F(FileSysCore, AtomicRunsOnTheCallersThread) {
    int seen = 0;
    int h = FILESYS_atomic(AtomicBody, FILE_nametodevice("mem:"), 100, &seen);
    // A plain variable is enough, since the body has finished when FILESYS_atomic returns. The
    // priority given to the call is handed on to the body.
    EXPECT_EQ(seen, 100);
    ASSERT_NE(h, 0);
    FILESYS_closesync(h, 10);
}

TEST_F(FileSysCore, RunningOutOfRecordsIsRefused) {
    // Handles: 8 by default.
    std::vector<int> handles;
    for (int i = 0; i < 8; ++i) {
        handles.push_back(OpenSync("mem:SMALL.BIN"));
        ASSERT_NE(handles.back(), 0);
    }
    // The ninth open is refused with 0, and the eight open handles stay usable.
    EXPECT_EQ(OpenSync("mem:SMALL.BIN"), 0);
    for (int h : handles)
        FILESYS_closesync(h, 10);
    // Closing gives the records back, so opening works again.
    EXPECT_NE(OpenSync("mem:SMALL.BIN"), 0);
}

} // namespace
