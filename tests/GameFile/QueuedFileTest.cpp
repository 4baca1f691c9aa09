/*
 * Drives the queue that loads files in the background and checks order, merging, splitting into
 * blocks, failures and replay. Tests add requests with AddQueuedFile, then either step the queue
 * with StartQueuedFileReading or ServiceQueuedFiles to look at its lists, or drain it with
 * BlockWhileQueuedFileBusy. The callbacks append to gCompletions, whose order is the order in
 * which requests were handed back. Queue and completions are global, so the fixture resets them
 * before each test and drains the queue before the disc goes away.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameFile/GameFileTestSupport.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bSharedString.hpp"

using namespace GameFileTest;

namespace {

struct Completion {
    std::string Tag;
    int Result;
    bool OnMainThread;
};
std::vector<Completion> gCompletions;

// param must point to a null-terminated tag that is still valid when the request completes; the
// tests pass string literals.
void Done(void *param, int result) {
    gCompletions.push_back(Completion{static_cast<const char *>(param), result, bIsMainThread()});
}

// Joins both parameters into one tag, so "z" and "2" become "z2" and a lost or swapped parameter
// shows.
void Done2(void *param, int result, void *param2) {
    gCompletions.push_back(
        Completion{std::string(static_cast<const char *>(param)) + static_cast<const char *>(param2), result,
                   bIsMainThread()});
}

class QueuedFiles : public ::testing::Test {
protected:
    // The minimum priority and its counter are reset by hand, since a value left over from an
    // earlier test would hold back the new requests.
    void SetUp() override {
        gCompletions.clear();
        InitQueuedFiles();
        QueuedFileMinPriority = 0;
        QueuedFileMinPriorityTimeoutCounter = 0;
        mDisc.Archive.AddFile("A.BIN", Pattern(64 * 1024, 1));
        mDisc.Archive.AddFile("B.BIN", Pattern(64 * 1024, 2));
        mDisc.Archive.AddFile("C.BIN", Pattern(64 * 1024, 3));
        mDisc.Archive.AddFile("BIG.BIN", Pattern(0x60000, 4));
        // Just the French speech file is on the disc; the speech test uses the missing English one
        // for its failed open.
        mDisc.Archive.AddFile("SOUND\\SPEECH\\PASPEECH_FR.BIG", Pattern(5000, 5));
        ASSERT_EQ(mDisc.Mount(), 1);
    }
    // Runs before mDisc is destroyed, so no read is outstanding when the file system stops. The
    // queue also writes to buffers local to a test, which is why the tests drain it themselves.
    void TearDown() override {
        BlockWhileQueuedFileBusy();
        EXPECT_FALSE(IsQueuedFileBusy());
    }
    std::vector<std::string> Tags() const {
        std::vector<std::string> t;
        for (const Completion &c : gCompletions)
            t.push_back(c.Tag);
        return t;
    }
    Disc mDisc;
};

// A temporary folder for input logs.
struct TempLog {
    // Has to stay declared before Path, which is initialised from it.
    TestSupport::TempDir Dir{"tw_ridero"};
    std::string Path = Dir.path;
};

QueuedFileParams Priority(int p) {
    return QueuedFileParams{p, QueuedFileDefaultBlockSize, 0, 0};
}

TEST_F(QueuedFiles, HighestPriorityFirstAndEqualsInQueueOrder) {
    std::vector<uint8_t> a(100), b(100), c(100);
    QueuedFileParams p3 = Priority(3), p5 = Priority(5);
    AddQueuedFile(a.data(), "A.BIN", 0, 100, Done, const_cast<char *>("A"), &p3);
    AddQueuedFile(b.data(), "B.BIN", 0, 100, Done, const_cast<char *>("B"), &p5);
    // A null parameter pointer means the defaults. C finishes before A, which was queued earlier
    // with 3, and after B with 5, so the default priority must be above 3 and at most 5.
    AddQueuedFile(c.data(), "C.BIN", 0, 100, Done, const_cast<char *>("C"), nullptr);
    BlockWhileQueuedFileBusy();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"B", "C", "A"}));
    for (const Completion &done : gCompletions) {
        EXPECT_EQ(done.Result, 0);
        EXPECT_TRUE(done.OnMainThread);
    }
    const std::vector<uint8_t> whole = Pattern(64 * 1024, 1);
    EXPECT_EQ(a, std::vector<uint8_t>(whole.begin(), whole.begin() + 100));
}

// Just one file is read at a time. The second start call must leave B waiting because A hasn't
// been handed back, even if its data has arrived.
TEST_F(QueuedFiles, AnotherFileWaitsUntilTheReadsInProgressAreHandedBack) {
    std::vector<uint8_t> a(100), b(100);
    AddQueuedFile(a.data(), "A.BIN", 0, 100, Done, const_cast<char *>("A"), nullptr);
    AddQueuedFile(b.data(), "B.BIN", 0, 100, Done, const_cast<char *>("B"), nullptr);
    StartQueuedFileReading();
    ASSERT_EQ(ReadingQueuedFileList.CountElements(), 1);
    EXPECT_STREQ(ReadingQueuedFileList.GetHead()->Filename, "A.BIN");
    EXPECT_EQ(WaitingQueuedFileList.CountElements(), 1);
    EXPECT_STREQ(LastQueuedFilename, "A.BIN");
    StartQueuedFileReading();
    EXPECT_EQ(WaitingQueuedFileList.CountElements(), 1);
    BlockWhileQueuedFileBusy();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"A", "B"}));
}

// The three requests cover bytes 0 to 12287 without a gap, so one entry of 3 * 4096 bytes replaces
// them in the reading list. Each request still gets its own data and its own callback, in queue
// order.
TEST_F(QueuedFiles, NeighbouringReadsOfOneFileAreMergedIntoOneRead) {
    std::vector<uint8_t> x(4096), y(4096), z(4096);
    AddQueuedFile(x.data(), "C.BIN", 0, 4096, Done, const_cast<char *>("x"), nullptr);
    AddQueuedFile(y.data(), "C.BIN", 4096, 4096, Done, const_cast<char *>("y"), nullptr);
    AddQueuedFile2(z.data(), "C.BIN", 8192, 4096, Done2, const_cast<char *>("z"), const_cast<char *>("2"),
                   nullptr);
    StartQueuedFileReading();
    ASSERT_EQ(ReadingQueuedFileList.CountElements(), 1);
    EXPECT_EQ(ReadingQueuedFileList.GetHead()->NumBytes, 3 * 4096);
    EXPECT_TRUE(WaitingQueuedFileList.IsEmpty());
    BlockWhileQueuedFileBusy();
    EXPECT_EQ(Tags(), (std::vector<std::string>{"x", "y", "z2"}));
    const std::vector<uint8_t> c = Pattern(64 * 1024, 3);
    EXPECT_EQ(x, std::vector<uint8_t>(c.begin(), c.begin() + 4096));
    EXPECT_EQ(z, std::vector<uint8_t>(c.begin() + 8192, c.begin() + 12288));
}

TEST_F(QueuedFiles, BundlesRefuseFarAwayReadsAndTooMuchUnaskedData) {
    const char *name = bAllocateSharedString("BIG.BIN");
    const char *other = bAllocateSharedString("A.BIN");
    auto request = [&](int pos, int n, const char *file = nullptr) {
        QueuedFile q{};
        q.Filename = file ? file : name;
        q.FilePos = pos;
        q.NumBytes = n;
        return q;
    };
    // The bundle is tested on its own, without starting a read. A refused request must leave it
    // unchanged, so the counts at the end include just first and near.
    QueuedFileBundle b{};
    QueuedFile first = request(100, 4096), far = request(0x50000, 4096), gap = request(0xA000, 4096);
    QueuedFile near = request(4196, 4096), elsewhere = request(8292, 100, other);
    ASSERT_TRUE(b.TestAddQueuedFile(&first));
    // The start is rounded down from 100 to 0, while the end stays at 100 + 4096 = 4196.
    EXPECT_EQ(b.ReadBufferBot, 0);
    EXPECT_EQ(b.ReadBufferTop, 4196);
    // 0x50000 + 4096 is 331776, more than the 262144 bytes a bundle may span.
    EXPECT_FALSE(b.TestAddQueuedFile(&far)); // span over 256 KB
    // The span is just 45056 bytes, so the gap decides: 0xA000 is 40960, and 40960 - 4196 leaves
    // 36764 unasked bytes, over the limit of 32768.
    EXPECT_FALSE(b.TestAddQueuedFile(&gap)); // more than 32 KB nobody asked for
    // Close enough in position, 4096 bytes after the end, so the different file name is the reason
    // for the refusal.
    EXPECT_FALSE(b.TestAddQueuedFile(&elsewhere));
    EXPECT_TRUE(b.TestAddQueuedFile(&near));
    EXPECT_EQ(b.NumQueuedFiles, 2);
    EXPECT_EQ(b.NumBytesQueued, 8192);
    bFreeSharedString(name);
    bFreeSharedString(other);
}

// A's default priority is below the minimum of 10, so it waits. Passes 1 to 11 change nothing, the
// twelfth lowers the minimum to 0 but doesn't start a read yet, and the thirteenth starts it.
// Without the timeout a forgotten minimum would block the queue for good.
TEST_F(QueuedFiles, MinimumPriorityTimesOutAfterTwelveIdlePasses) {
    std::vector<uint8_t> a(10);
    SetQueuedFileMinPriority(10);
    AddQueuedFile(a.data(), "A.BIN", 0, 10, Done, const_cast<char *>("A"), nullptr);
    for (int pass = 1; pass <= 11; ++pass) {
        ServiceQueuedFiles();
        EXPECT_EQ(QueuedFileMinPriority, 10) << pass;
    }
    ServiceQueuedFiles();
    EXPECT_EQ(QueuedFileMinPriority, 0);
    EXPECT_EQ(QueuedFileNumReadsInProgress, 0);
    ServiceQueuedFiles();
    EXPECT_EQ(QueuedFileNumReadsInProgress, 1);
    BlockWhileQueuedFileBusy();
    EXPECT_EQ(Tags(), std::vector<std::string>{"A"});
}

TEST_F(QueuedFiles, FailuresAndEmptyRequestsReachTheirCallbacks) {
    std::vector<uint8_t> buf(100);
    AddQueuedFile(buf.data(), "MISSING.BIN", 0, 100, Done, const_cast<char *>("missing"), nullptr);
    // Starts 50 bytes before the end and asks for 100. Getting just a part of the data counts as a
    // failure, with result 1.
    AddQueuedFile(buf.data(), "A.BIN", 64 * 1024 - 50, 100, Done, const_cast<char *>("short"), nullptr);
    // Zero bytes succeed with result 0 even though no such file exists.
    AddQueuedFile(buf.data(), "NOWHERE.BIN", 0, 0, Done, const_cast<char *>("empty"), nullptr);
    BlockWhileQueuedFileBusy();
    ASSERT_EQ(gCompletions.size(), 3u);
    for (const Completion &c : gCompletions) {
        EXPECT_EQ(c.Result, c.Tag == "empty" ? 0 : 1) << c.Tag;
        EXPECT_TRUE(c.OnMainThread);
    }
}

// With blocks of 4096 the 10000 bytes go out as 4096, 4096 and 1808. NumRead is 4096 after the
// first start, and the callback comes once, after the last block.
TEST_F(QueuedFiles, LargeRequestsAreReadInBlocks) {
    std::vector<uint8_t> buf(10000);
    QueuedFileParams p{5, 4096, 0, 0};
    AddQueuedFile(buf.data(), "B.BIN", 1000, 10000, Done, const_cast<char *>("B"), &p);
    StartQueuedFileReading();
    ASSERT_EQ(ReadingQueuedFileList.CountElements(), 1);
    EXPECT_EQ(ReadingQueuedFileList.GetHead()->NumRead, 4096);
    BlockWhileQueuedFileBusy();
    EXPECT_EQ(Tags(), std::vector<std::string>{"B"});
    const std::vector<uint8_t> b = Pattern(64 * 1024, 2);
    EXPECT_EQ(buf, std::vector<uint8_t>(b.begin() + 1000, b.begin() + 11000));
}

// A block size of 0 or less is no block size: the request is read whole.
TEST_F(QueuedFiles, ABlockSizeOfZeroOrLessReadsTheRequestWhole) {
    const std::vector<uint8_t> b = Pattern(64 * 1024, 2);
    for (int block : {0, -4096}) {
        // SetUp runs once per test, not once per round, so the second block size needs an empty
        // list of its own.
        gCompletions.clear();
        std::vector<uint8_t> buf(10000);
        QueuedFileParams p{5, block, 0, 0};
        AddQueuedFile(buf.data(), "B.BIN", 1000, 10000, Done, const_cast<char *>("B"), &p);
        StartQueuedFileReading();
        ASSERT_EQ(ReadingQueuedFileList.CountElements(), 1) << block;
        QueuedFile *q = ReadingQueuedFileList.GetHead();
        EXPECT_EQ(q->PieceSize, 10000) << block;
        // A request of empty pieces would never finish: let it go on in blocks.
        if (q->PieceSize == 0)
            q->Params.BlockSize = 4096;
        BlockWhileQueuedFileBusy();
        EXPECT_EQ(Tags(), std::vector<std::string>{"B"}) << block;
        EXPECT_EQ(buf, std::vector<uint8_t>(b.begin() + 1000, b.begin() + 11000)) << block;
    }
}

// Nothing here decompresses queued reads: such a request fails at once and
// its callback hears so; the buffer is not touched.
TEST_F(QueuedFiles, ACompressedRequestFails) {
    std::vector<uint8_t> buf(100, 0xEE);
    QueuedFileParams p{5, QueuedFileDefaultBlockSize, 1, 0};
    AddQueuedFile(buf.data(), "A.BIN", 0, 100, Done, const_cast<char *>("packed"), &p);
    // The zero-byte rule comes before the refusal of compression: this request succeeds with the
    // same parameters.
    AddQueuedFile(buf.data(), "C.BIN", 0, 0, Done, const_cast<char *>("empty"), &p);
    BlockWhileQueuedFileBusy();
    ASSERT_EQ(gCompletions.size(), 2u);
    for (const Completion &c : gCompletions)
        EXPECT_EQ(c.Result, c.Tag == "empty" ? 0 : 1) << c.Tag;
    EXPECT_EQ(buf, std::vector<uint8_t>(100, 0xEE));
}

// The form of callback without a result; -1 marks that none was given.
void OnlyParam(void *param) {
    gCompletions.push_back(Completion{static_cast<const char *>(param), -1, bIsMainThread()});
}

// Speech files bypass the queue. When the open fails, the callback runs before AddQueuedFile
// returns, with result 1.
TEST_F(QueuedFiles, SpeechIsReadAtOnceAndAFailedOpenStillCallsBack) {
    std::vector<uint8_t> buf(100);
    AddQueuedFile(buf.data(), "Sound\\Speech\\PASPEECH_EN.BIG", 0, 100, Done, const_cast<char *>("speech"),
                  nullptr);
    EXPECT_FALSE(IsQueuedFileBusy()); // not queued
    ASSERT_EQ(gCompletions.size(), 1u);
    EXPECT_EQ(gCompletions[0].Result, 1);
    AddQueuedFile(buf.data(), "Sound\\Speech\\paspeech_fr.big", 1000, 100, Done, const_cast<char *>("fr"),
                  nullptr);
    EXPECT_FALSE(IsQueuedFileBusy());
    // Not being queued doesn't mean being finished: the read is still asynchronous, so buf can't
    // be checked before this wait.
    bWaitUntilAsyncDone(nullptr);
    ASSERT_EQ(gCompletions.size(), 2u);
    EXPECT_EQ(gCompletions[1].Result, 0);
    const std::vector<uint8_t> speech = Pattern(5000, 5);
    EXPECT_EQ(buf, std::vector<uint8_t>(speech.begin() + 1000, speech.begin() + 1100));
    AddQueuedFile(buf.data(), "A.BIN", 0, 100, OnlyParam, const_cast<char *>("one"), nullptr);
    BlockWhileQueuedFileBusy();
    ASSERT_EQ(gCompletions.size(), 3u);
    EXPECT_EQ(gCompletions[2].Tag, "one");
}

TEST_F(QueuedFiles, LongNamesStayInsideTheLastNameBuffer) {
    // 4 + 300 + 4 makes 308 characters. The name is cut to fit LastQueuedFilename with its
    // terminating zero, and both requests for it must still fail normally through their callbacks.
    const std::string name = "DIR\\" + std::string(300, 'N') + ".BIN";
    std::vector<uint8_t> buf(10);
    AddQueuedFile(buf.data(), name.c_str(), 0, 10, Done, const_cast<char *>("1"), nullptr);
    AddQueuedFile(buf.data(), name.c_str(), 10, 10, Done, const_cast<char *>("2"), nullptr);
    BlockWhileQueuedFileBusy();
    EXPECT_EQ(std::string(LastQueuedFilename), name.substr(0, sizeof(LastQueuedFilename) - 1));
    ASSERT_EQ(gCompletions.size(), 2u);
    EXPECT_EQ(gCompletions[0].Result, 1);
    EXPECT_EQ(gCompletions[1].Result, 1);
}

} // namespace

namespace {

// Services until idle, at most `passes` times; false when still busy.
bool ServiceUntilIdle(int passes) {
    // The limit on passes turns a replay that never finishes into a failed check instead of a
    // hang.
    for (int i = 0; i < passes && IsQueuedFileBusy(); ++i) {
        ServiceQueuedFiles();
        bThreadYield(1);
    }
    return !IsQueuedFileBusy();
}

} // namespace

// Records the order in which loads complete, then queues the same requests again and expects the
// replay to follow the record. Both rounds must add the same requests in the same order, or the
// log no longer matches them.
TEST_F(QueuedFiles, AReplayedRunLoadsInTheCapturedOrder) {
    TempLog log;
    ASSERT_TRUE(Ridero::StartCapturing(log.Path.c_str()));
    std::vector<uint8_t> a(100), b(100), c(100);
    QueuedFileParams low = Priority(3);
    AddQueuedFile(a.data(), "A.BIN", 0, 100, Done, const_cast<char *>("A"), &low);
    AddQueuedFile(b.data(), "B.BIN", 0, 100, Done, const_cast<char *>("B"), nullptr);
    AddQueuedFile(c.data(), "B.BIN", 200, 100, Done, const_cast<char *>("b"), nullptr);
    EXPECT_TRUE(ServiceUntilIdle(20000));
    Ridero::StopCapturing();
    const std::vector<std::string> captured = Tags();
    // The two reads of B.BIN come first by priority and keep their queue order; A was queued first
    // but has the lower priority 3.
    EXPECT_EQ(captured, (std::vector<std::string>{"B", "b", "A"}));

    std::error_code ec;
    // Capture and replay use different file names in the same folder, so the finished log is
    // copied across. Capturing has to be stopped before this.
    std::filesystem::copy_file(log.Path + "/CaptureRidero.jlg", log.Path + "/ReplayRidero.jlg",
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec);
    gCompletions.clear();
    ASSERT_TRUE(Ridero::StartReplaying(log.Path.c_str()));
    AddQueuedFile(a.data(), "A.BIN", 0, 100, Done, const_cast<char *>("A"), &low);
    AddQueuedFile(b.data(), "B.BIN", 0, 100, Done, const_cast<char *>("B"), nullptr);
    AddQueuedFile(c.data(), "B.BIN", 200, 100, Done, const_cast<char *>("b"), nullptr);
    bool idle = ServiceUntilIdle(20000);
    // Replay is switched off before the result is checked and the queue drained, so that requests
    // still waiting for their turn in the log can't block the drain.
    Ridero::StopReplaying();
    EXPECT_TRUE(idle);
    BlockWhileQueuedFileBusy();
    EXPECT_EQ(Tags(), captured);
}
