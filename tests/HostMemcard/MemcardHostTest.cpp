// The host's memory-card library: calls and their results, listings, the
// card files and what survives a crash.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Host/iop/sif.hpp"
#include "Host/memcard/sceMc.hpp"
#include "ovurmemcard/source/lib/ps2/BlockCalculator.hpp"

namespace {

std::string MakeTempDir() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/tw-memcard-XXXXXX";
    const char *d = mkdtemp(name);
    return d ? d : "";
}

// A file that cannot be opened reads as no bytes, the same as an empty one; use Exists where the
// difference matters.
std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The stream is flushed and closed when it goes out of scope, so a Mount right after this call
// reads the complete bytes.
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

struct Done {
    int Cmd;
    int Result;
};

// Starts one call and collects its report; a second sync reports nothing.
Done Call(const std::function<int()> &start) {
    // Neither value is a command or result the tests expect, so a sync that fills in nothing
    // cannot be mistaken for success.
    Done d{-99, -99};
    // The start call only says whether the request was accepted; its outcome comes from sceMcSync,
    // which returns 1 when it hands over a report and -1 when none is due.
    EXPECT_EQ(start(), 0) << "the call was refused";
    EXPECT_EQ(sceMcSync(1, &d.Cmd, &d.Result), 1);
    int cmd = 0, result = 0;
    EXPECT_EQ(sceMcSync(1, &cmd, &result), -1) << "reported twice";
    return d;
}

int Result(const std::function<int()> &start) {
    return Call(start).Result;
}

// Returns the number of bytes written or a negative code. The report is collected before this
// returns, so the caller's buffer need not live longer.
int Write(int fd, const std::vector<uint8_t> &bytes) {
    return Result([&] { return sceMcWrite(fd, bytes.data(), static_cast<int>(bytes.size())); });
}

int OpenFile(const char *path, int mode) {
    return Result([&] { return sceMcOpen(0, 0, path, mode); });
}

// Writes a whole file (created) and closes it.
void SaveFile(const char *path, const std::vector<uint8_t> &bytes) {
    int fd = OpenFile(path, SCE_WRONLY | SCE_CREAT);
    // A fatal assertion leaves only this helper, not the calling test, and needs a function
    // returning void. The caller goes on and fails at its own checks.
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(Write(fd, bytes), static_cast<int>(bytes.size()));
    ASSERT_EQ(Result([&] { return sceMcClose(fd); }), 0);
}

// A save is on the card file once its icon.sys is written.
void Seal(const std::string &dir) {
    // The file may stay empty: it is the closing of icon.sys that puts the save on the card file,
    // not its contents.
    const int fd = OpenFile((dir + "/icon.sys").c_str(), SCE_WRONLY | SCE_CREAT);
    ASSERT_GE(fd, 0) << dir;
    ASSERT_EQ(Result([&] { return sceMcClose(fd); }), 0);
}

// Returns no bytes for a missing file, a failed read and an empty file alike. The default limit of
// 1 MiB is above the largest file used here, 460800 bytes.
std::vector<uint8_t> LoadFile(const char *path, int max = 1 << 20) {
    std::vector<uint8_t> out(static_cast<size_t>(max));
    int fd = OpenFile(path, SCE_RDONLY);
    if (fd < 0)
        return {};
    int n = Result([&] { return sceMcRead(fd, out.data(), max); });
    Result([&] { return sceMcClose(fd); });
    // Cuts the buffer down to what was read; a negative result must not reach the size conversion,
    // where it would become huge.
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// A card file as the first format wrote it: one checksum over the whole
// file. Entries are paths ("DIR" or "DIR/FILE") with their bytes.
std::vector<uint8_t>
FirstFormatCard(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &entries) {
    std::vector<uint8_t> o = {'T', 'W', 'C', 'A', 'R', 'D', 0, 0};
    // Least significant byte first, whatever the host's byte order: 0x1234 is stored as 34 12 00
    // 00.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            o.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // This number lands at offset 8, after the eight magic bytes. It is the byte that reads 2 once
    // a card has been rewritten.
    put32(1);
    // The serial number, which the first-format test expects back from GetSerial.
    put32(0x1234);
    put32(Host::Memcard::kFormattedCapacity);
    put32(1);
    put32(static_cast<uint32_t>(entries.size()));
    for (const auto &e : entries) {
        // A path without a slash is a directory, so "SAVE" is one and "SAVE/DATA" is a file in it.
        const bool dir = e.first.find('/') == std::string::npos;
        // The name is stored with a one-byte length and no terminator, so a path here can be at
        // most 255 bytes long.
        o.push_back(static_cast<uint8_t>(e.first.size()));
        o.insert(o.end(), e.first.begin(), e.first.end());
        const uint16_t attr = dir ? 0x27 : 0x07;
        o.push_back(static_cast<uint8_t>(attr));
        o.push_back(0);
        o.insert(o.end(), 16, 0);
        put32(static_cast<uint32_t>(e.second.size()));
        o.insert(o.end(), e.second.begin(), e.second.end());
    }
    // The common reflected CRC-32, worked out bit by bit over everything written so far. It is
    // appended last and so does not cover itself.
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : o) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    put32(c ^ 0xFFFFFFFFu);
    return o;
}

// Only the free count matters here; the call's own result is dropped, so use it on a card known to
// answer.
int FreeClusters(int port = 0) {
    int type = 0, free = -1, format = 0;
    Call([&] { return sceMcGetInfo(port, 0, &type, &free, &format); });
    return free;
}

// Gives each test its own save directory with a freshly mounted, formatted card in port 0 and
// nothing in port 1.
class MemcardHost : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = MakeTempDir();
        ASSERT_FALSE(mDir.empty());
        char problem[256];
        // The directory has to be set before the mount, which looks there for the card files.
        ASSERT_TRUE(Host::Memcard::SetSaveDirectory(mDir.c_str(), problem, sizeof(problem))) << problem;
        Host::Memcard::Mount();
    }
    void TearDown() override {
        // The library lets go of the directory before it is deleted from under it.
        Host::Memcard::Reset();
        std::string cmd = "rm -rf '" + mDir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    // Card files are numbered from 1 and ports from 0, so Card() is the file behind port 0.
    std::string Card(int n = 1) const { return mDir + "/card" + std::to_string(n); }
    std::string mDir;
};

TEST_F(MemcardHost, CallsReportTheirCommandAndResultOnce) {
    const std::vector<uint8_t> data(100, 7);
    char buf[300];
    int fd = -1;
    sceMcTblGetDir entry{};
    entry.AttrFile = sceMcFileAttrReadable;
    struct Row {
        const char *what;
        std::function<int()> call;
        int cmd;
        int result; // 1000: a handle (0 or more)
    };
    // The rows are one session and depend on their order. Handle 0 is the one given by the first
    // open. After 100 bytes are written, a seek of -20 from the end lands on 80. "relative open"
    // leaves its file open on purpose, which is why the later delete is refused, and the mkdir
    // after the format gets 0 instead of -4 because the directory is gone.
    const std::vector<Row> rows = {
        {"getinfo, fresh card", [] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }, 1, 0},
        {"getinfo, empty slot", [] { return sceMcGetInfo(1, 0, nullptr, nullptr, nullptr); }, 1, -10},
        {"getinfo, multitap slot", [] { return sceMcGetInfo(0, 1, nullptr, nullptr, nullptr); }, 1, -10},
        {"mkdir", [] { return sceMcMkdir(0, 0, "BASLUS-TW"); }, 11, 0},
        {"mkdir again", [] { return sceMcMkdir(0, 0, "BASLUS-TW"); }, 11, -4},
        {"mkdir on no card", [] { return sceMcMkdir(1, 0, "X"); }, 11, -10},
        {"open missing", [] { return sceMcOpen(0, 0, "BASLUS-TW/data", SCE_RDONLY); }, 2, -4},
        {"open in missing dir", [] { return sceMcOpen(0, 0, "NODIR/data", SCE_RDONLY | SCE_CREAT); }, 2, -4},
        {"open create", [&] { return fd = sceMcOpen(0, 0, "BASLUS-TW/data", SCE_RDWR | SCE_CREAT), 0; }, 2,
         1000},
        {"write", [&] { return sceMcWrite(0, data.data(), 100); }, 6, 100},
        {"seek start", [] { return sceMcSeek(0, 10, 0); }, 4, 10},
        {"seek end", [] { return sceMcSeek(0, -20, 2); }, 4, 80},
        {"seek before start", [] { return sceMcSeek(0, -1, 0); }, 4, -5},
        {"flush", [] { return sceMcFlush(0); }, 10, 0},
        {"close", [] { return sceMcClose(0); }, 3, 0},
        {"close again", [] { return sceMcClose(0); }, 3, -4},
        {"read closed", [&] { return sceMcRead(0, buf, 10); }, 5, -4},
        {"name with ..", [] { return sceMcOpen(0, 0, "../card2", SCE_RDONLY); }, 2, -5},
        {"name with backslash", [] { return sceMcMkdir(0, 0, "A\\B"); }, 11, -5},
        {"name with control", [] { return sceMcMkdir(0, 0, "A\x01"); }, 11, -5},
        {"directory ..", [] { return sceMcMkdir(0, 0, ".."); }, 11, -5},
        {"name holding ..", [] { return sceMcMkdir(0, 0, "A..B"); }, 11, -5},
        {"directory .", [] { return sceMcMkdir(0, 0, "."); }, 11, -5},
        {"nested path", [] { return sceMcOpen(0, 0, "BASLUS-TW/a/b", SCE_WRONLY | SCE_CREAT); }, 2, -5},
        {"name of 32", [] { return sceMcMkdir(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"); }, 11, -5},
        {"name of 31", [] { return sceMcMkdir(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"); }, 11, 0},
        {"delete not empty", [] { return sceMcDelete(0, 0, "BASLUS-TW"); }, 15, -6},
        {"delete missing", [] { return sceMcDelete(0, 0, "BASLUS-TW/nothing"); }, 15, -4},
        {"attribute",
         [&] { return sceMcSetFileInfo(0, 0, "BASLUS-TW/data", reinterpret_cast<char *>(&entry), 4); }, 14,
         0},
        {"chdir", [] { return sceMcChdir(0, 0, "BASLUS-TW", nullptr); }, 12, 0},
        {"relative open", [] { return sceMcOpen(0, 0, "data", SCE_RDONLY); }, 2, 1000},
        {"chdir missing", [] { return sceMcChdir(0, 0, "NOPE", nullptr); }, 12, -4},
        {"chdir up", [] { return sceMcChdir(0, 0, "..", nullptr); }, 12, 0},
        {"delete file", [] { return sceMcDelete(0, 0, "BASLUS-TW/data"); }, 15, -5}, // still open
        {"format", [] { return sceMcFormat(0, 0); }, 16, 0},
        {"mkdir after format", [] { return sceMcMkdir(0, 0, "BASLUS-TW"); }, 11, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Done d = Call(row.call);
        EXPECT_EQ(d.Cmd, row.cmd);
        // 1000 stands for a handle whose exact number does not matter.
        if (row.result == 1000)
            EXPECT_GE(d.Result, 0);
        else
            EXPECT_EQ(d.Result, row.result);
    }
    EXPECT_GE(fd, -1);
}

TEST_F(MemcardHost, ASecondCallWhileOneIsUnreportedStartsNothing) {
    // Called directly and not through Result, so that its report stays uncollected while the next
    // call is tried.
    ASSERT_EQ(sceMcMkdir(0, 0, "A"), 0);
    EXPECT_EQ(sceMcMkdir(0, 0, "B"), -1);
    int cmd = 0, result = 0;
    EXPECT_EQ(sceMcSync(1, &cmd, &result), 1);
    // The one report belongs to the first call; the refused call left none of its own.
    EXPECT_EQ(cmd, sceMcFuncNoMkdir);
    EXPECT_EQ(sceMcSync(1, &cmd, &result), -1);
    // Had the refused call made the directory, this one would get -4, as a repeated mkdir does.
    EXPECT_EQ(Result([] { return sceMcMkdir(0, 0, "B"); }), 0) << "B was not made by the refused call";
}

TEST_F(MemcardHost, OpensBeyondThreeAreRefused) {
    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "D"); }), 0);
    const char *names[] = {"D/a", "D/b", "D/c", "D/d"};
    // The handles are dropped without a close, so all three files are still open when the fourth
    // open is tried.
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(OpenFile(names[i], SCE_WRONLY | SCE_CREAT), 0);
    EXPECT_EQ(OpenFile(names[3], SCE_WRONLY | SCE_CREAT), -7);
}

TEST_F(MemcardHost, CardStatesAndTestControls) {
    int type = 0, free = 0, format = 0;
    ASSERT_EQ(Result([&] { return sceMcGetInfo(0, 0, &type, &free, &format); }), 0);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(free, static_cast<int>(Host::Memcard::kFormattedCapacity));
    EXPECT_EQ(format, 1);

    // Kept to show that inserting the card again gives it a new serial number; a plain remount
    // keeps the old one.
    const uint32_t serial = Host::Memcard::GetSerial(0);
    Host::Memcard::Eject(0);
    EXPECT_EQ(Result([&] { return sceMcGetInfo(0, 0, &type, &free, &format); }), -10);
    EXPECT_EQ(type, 0);
    Host::Memcard::Insert(0);
    EXPECT_NE(Host::Memcard::GetSerial(0), serial);
    // The first query after the insertion answers -1 to announce a changed card and the next one
    // answers normally, so code that swaps cards must expect one such answer.
    EXPECT_EQ(Result([&] { return sceMcGetInfo(0, 0, &type, &free, &format); }), -1) << "change reported";
    EXPECT_EQ(Result([&] { return sceMcGetInfo(0, 0, &type, &free, &format); }), 0) << "only once";

    // A full card reports no free clusters and refuses new directories with -3, without any real
    // data filling it.
    Host::Memcard::SetFull(0, true);
    EXPECT_EQ(FreeClusters(), 0);
    EXPECT_EQ(Result([] { return sceMcMkdir(0, 0, "A"); }), -3);
    Host::Memcard::SetFull(0, false);

    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "A"); }), 0);
    Host::Memcard::SetShortTransfers(0, true);
    int fd = OpenFile("A/f", SCE_RDWR | SCE_CREAT);
    ASSERT_GE(fd, 0);
    // Short transfers move half of what was asked, 50 of 100 bytes, and report that count rather
    // than an error.
    EXPECT_EQ(Write(fd, std::vector<uint8_t>(100, 1)), 50);
    Host::Memcard::SetShortTransfers(0, false);
    // From here calls on the port return the given code, a write and a query alike, until it is
    // set back to 0. That is done before the close so that the handle can be closed normally.
    Host::Memcard::SetFailing(0, -8);
    EXPECT_EQ(Write(fd, std::vector<uint8_t>(10, 1)), -8);
    EXPECT_EQ(Result([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), -8);
    Host::Memcard::SetFailing(0, 0);
    EXPECT_EQ(Result([&] { return sceMcClose(fd); }), 0);

    // An unformatted card is present but unusable: queries and changes answer -2 until a format
    // brings it back.
    Host::Memcard::SetUnformatted(0);
    EXPECT_EQ(Result([&] { return sceMcGetInfo(0, 0, &type, &free, &format); }), -2);
    EXPECT_EQ(format, 0);
    EXPECT_EQ(Result([] { return sceMcMkdir(0, 0, "A"); }), -2);
    EXPECT_EQ(Result([] { return sceMcFormat(0, 0); }), 0);
    EXPECT_EQ(Result([&] { return sceMcGetInfo(0, 0, &type, &free, &format); }), 0);
}

TEST_F(MemcardHost, ListingsHoldDotEntriesAndFollowPatterns) {
    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "SAVE1"); }), 0);
    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "SAVE2"); }), 0);
    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "OTHER"); }), 0);
    SaveFile("SAVE1/icon.sys", std::vector<uint8_t>(964, 1));
    SaveFile("SAVE1/data.bin", std::vector<uint8_t>(3000, 2));
    SaveFile("SAVE1/data.bak", std::vector<uint8_t>(10, 3));

    // Lists one pattern and returns the names. The table holds 18 entries, so max must not exceed
    // that; a negative result leaves the list empty.
    auto names = [&](const char *pattern, int max = 18) {
        std::vector<sceMcTblGetDir> table(18);
        int n = Result([&] { return sceMcGetDir(0, 0, pattern, 0, max, table.data()); });
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(reinterpret_cast<const char *>(table[static_cast<size_t>(i)].EntryName));
        return out;
    };
    using V = std::vector<std::string>;
    // Names come back in the order they were created, not sorted, and the root has no dot entries.
    EXPECT_EQ(names("*"), (V{"SAVE1", "SAVE2", "OTHER"}));
    EXPECT_EQ(names("SAVE?"), (V{"SAVE1", "SAVE2"}));
    EXPECT_EQ(names("SAVE1/*"), (V{".", "..", "icon.sys", "data.bin", "data.bak"}));
    EXPECT_EQ(names("/SAVE1/data.*"), (V{"data.bin", "data.bak"}));
    EXPECT_EQ(names("SAVE1/icon.sys"), (V{"icon.sys"}));
    // A question mark stands for exactly one character, so nothing matches when the name ends at
    // ".sys".
    EXPECT_EQ(names("SAVE1/*.sys?"), V{});
    EXPECT_EQ(Result([] { return sceMcGetDir(0, 0, "NONE/*", 0, 18, nullptr); }), -4);

    std::vector<sceMcTblGetDir> table(2);
    ASSERT_EQ(Result([&] { return sceMcGetDir(0, 0, "SAVE1/*", 0, 2, table.data()); }), 2);
    EXPECT_EQ(table[0].AttrFile, sceMcFileAttrSubdir);
    EXPECT_EQ(table[1].AttrFile, sceMcFileAttrSubdir);
    // Mode 1 goes on with the listing begun by the last mode 0 call. A maximum of -1 counts
    // without taking: of five matches two were read, three are left, and the next call still
    // starts at icon.sys.
    EXPECT_EQ(Result([&] { return sceMcGetDir(0, 0, nullptr, 1, -1, nullptr); }), 3) << "matches left";
    ASSERT_EQ(Result([&] { return sceMcGetDir(0, 0, nullptr, 1, 2, table.data()); }), 2);
    EXPECT_STREQ(reinterpret_cast<const char *>(table[0].EntryName), "icon.sys");
    EXPECT_EQ(table[0].FileSizeByte, 964u);
    EXPECT_EQ(table[0]._Modify.Year >= 2024, true);
    // With mode 0 the count starts afresh and covers all five matches, dot entries included.
    EXPECT_EQ(Result([] { return sceMcGetDir(0, 0, "SAVE1/*", 0, -1, nullptr); }), 5);
}

TEST_F(MemcardHost, AWrittenFileKeepsItsOldContentsUntilItsClose) {
    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "P"); }), 0);
    SaveFile("P/data", std::vector<uint8_t>(2000, 0xAA));
    const std::vector<uint8_t> before = ReadBytes(Card());

    int fd = OpenFile("P/data", SCE_WRONLY | SCE_CREAT);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(Write(fd, std::vector<uint8_t>(500, 0xBB)), 500);
    // Opens the file a second time while the write is still open; the reader must get the 2000 old
    // bytes, not the 500 new ones.
    EXPECT_EQ(LoadFile("P/data"), std::vector<uint8_t>(2000, 0xAA)) << "a reader sees the old file";
    EXPECT_EQ(ReadBytes(Card()), before) << "nothing is committed before the close";
    ASSERT_EQ(Result([&] { return sceMcClose(fd); }), 0);
    EXPECT_EQ(LoadFile("P/data"), std::vector<uint8_t>(500, 0xBB)) << "a created file replaces the old one";

    // Without the create flag the file is written over in place.
    fd = OpenFile("P/data", SCE_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(Write(fd, std::vector<uint8_t>(10, 0xCC)), 10);
    ASSERT_EQ(Result([&] { return sceMcClose(fd); }), 0);
    // 500 bytes remain, the first 10 of them new and the other 490 as before: writing less than
    // the whole file does not shorten it.
    std::vector<uint8_t> want(500, 0xBB);
    std::fill(want.begin(), want.begin() + 10, 0xCC);
    EXPECT_EQ(LoadFile("P/data"), want);
}

TEST_F(MemcardHost, FreeSpaceAfterAProfileSaveIsTheSaveSizeCalculatorsFigure) {
    std::vector<char> iconSys(964), icon(33000), data(10240 + 64);
    char dirName[] = "BASLUS-21000AMarlo";
    char dataName[] = "BASLUS-21000AMarlo";
    // Describes the save to the calculator with the same sizes that the loop below writes to the
    // card, so that both figures count the same files.
    Ovurmc::DirectoryInfo dir{};
    dir.directoryName = dirName;
    dir.iconSysData = iconSys.data();
    dir.iconSysDataSize = 964;
    dir.staticIconData = dir.copyIconData = dir.deleteIconData = icon.data();
    dir.staticIconDataSize = dir.copyIconDataSize = dir.deleteIconDataSize = 33000;
    dir.staticIconFilename = "list.ico";
    dir.copyIconFilename = "copy.ico";
    dir.deleteIconFilename = "del.ico";
    Ovurmc::FileInfo file{dataName, static_cast<int>(data.size()), &dir};
    Ovurmc::BlockCalculatorImp calc;
    // The card's free count is compared in the same 1024-byte unit. An icon of 33000 bytes takes
    // 33 of them, since 32 hold only 32768.
    calc.SetBlockSize(1024);
    const uint32_t blocks = calc.CalculateBlockSize({0, 0}, file);
    ASSERT_GT(blocks, 0u);

    // The loop value is just a flag for which of two layouts is built, one with the data file
    // named like its directory and one with a separate marker file.
    for (const char *sub : {"", "/"}) {
        SCOPED_TRACE(*sub ? "data file named like its directory" : "with a marker file");
        // Formatting in each pass clears the files of the pass before, so the difference in free
        // space belongs to one save alone.
        ASSERT_EQ(Result([] { return sceMcFormat(0, 0); }), 0);
        const int before = FreeClusters();
        ASSERT_EQ(Result([&] { return sceMcMkdir(0, 0, dirName); }), 0);
        const std::string d = dirName;
        SaveFile((d + "/list.ico").c_str(), std::vector<uint8_t>(33000));
        SaveFile((d + "/copy.ico").c_str(), std::vector<uint8_t>(33000));
        SaveFile((d + "/del.ico").c_str(), std::vector<uint8_t>(33000));
        uint32_t expected = blocks;
        if (*sub) {
            SaveFile((d + "/" + dataName).c_str(), std::vector<uint8_t>(data.size()));
        } else {
            // Another data name: the directory also carries its 8-byte marker.
            SaveFile((d + "/" + dirName).c_str(), std::vector<uint8_t>(8));
            SaveFile((d + "/DATA").c_str(), std::vector<uint8_t>(data.size()));
            char other[] = "DATA";
            Ovurmc::FileInfo f2{other, static_cast<int>(data.size()), &dir};
            expected = calc.CalculateBlockSize({0, 0}, f2);
        }
        // Written last in either layout. The free count is read after it, so its space is part of
        // the difference.
        SaveFile((d + "/icon.sys").c_str(), std::vector<uint8_t>(964));
        EXPECT_EQ(static_cast<uint32_t>(before - FreeClusters()), expected);
    }
}

TEST_F(MemcardHost, ChangesAreCommittedAndMountedAgain) {
    EXPECT_FALSE(Exists(Card())) << "a fresh card is written at its first change";
    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "KEEP"); }), 0);
    SaveFile("KEEP/data", std::vector<uint8_t>(5000, 9));
    EXPECT_FALSE(Exists(Card())) << "a save without its icon.sys is not on the card file";
    Seal("KEEP");
    EXPECT_TRUE(Exists(Card()));
    EXPECT_FALSE(Exists(Card() + ".tmp"));
    const uint32_t serial = Host::Memcard::GetSerial(0);

    // Plants what an interrupted commit could leave behind. The mount must delete it and still
    // load the card file proper.
    WriteBytes(Card() + ".tmp", {1, 2, 3});
    Host::Memcard::Mount();
    EXPECT_FALSE(Exists(Card() + ".tmp")) << "a left-over temporary file is removed";
    EXPECT_EQ(Host::Memcard::GetSerial(0), serial);
    EXPECT_EQ(LoadFile("KEEP/data"), std::vector<uint8_t>(5000, 9));
    char text[512];
    Host::Memcard::Describe(0, text, sizeof(text));
    // A directory table (2), five clusters of data and half of one per file.
    const unsigned freeKb = Host::Memcard::kFormattedCapacity - (2 + 5 + 1);
    char figure[32];
    // Groups the thousands as the description does: 7992 becomes 7,992, and the padding keeps 1005
    // from becoming 1,5.
    std::snprintf(figure, sizeof(figure), "%u,%03u", freeKb / 1000, freeKb % 1000);
    EXPECT_EQ(std::string(text), Card() + ", formatted, " + figure + " KB free, 1 save");
    Host::Memcard::Describe(1, text, sizeof(text));
    EXPECT_STREQ(text, "no card");
}

TEST_F(MemcardHost, AFileClosedUnchangedCostsNoCommitButANewOneIsWritten) {
    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "SAME"); }), 0);
    Seal("SAME");
    SaveFile("SAME/data", std::vector<uint8_t>(3000, 4));
    uint64_t before = Host::Memcard::BytesCommitted();
    // The file is opened with the create flag and written in full, yet closing it with equal
    // contents must not write the card file again.
    SaveFile("SAME/data", std::vector<uint8_t>(3000, 4));
    EXPECT_EQ(Host::Memcard::BytesCommitted(), before) << "the same bytes again";
    SaveFile("SAME/data", std::vector<uint8_t>(3000, 5));
    EXPECT_GT(Host::Memcard::BytesCommitted(), before) << "new bytes";
    before = Host::Memcard::BytesCommitted();
    // An empty file has no bytes that could differ; its being new must be enough to cause a
    // commit.
    const int fd = OpenFile("SAME/empty", SCE_WRONLY | SCE_CREAT);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(Result([&] { return sceMcClose(fd); }), 0);
    EXPECT_GT(Host::Memcard::BytesCommitted(), before) << "a new, empty file";
    // Mounting reads the card file again, so the checks below see what was stored and not what was
    // still held in memory.
    Host::Memcard::Mount();
    EXPECT_EQ(LoadFile("SAME/data"), std::vector<uint8_t>(3000, 5));
    sceMcTblGetDir table[4];
    EXPECT_EQ(Result([&] { return sceMcGetDir(0, 0, "SAME/empty", 0, 4, table); }), 1) << "on the card file";
}

TEST_F(MemcardHost, ADamagedCardFileIsRefusedAndNeverWritten) {
    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "KEEP"); }), 0);
    SaveFile("KEEP/data", std::vector<uint8_t>(300, 5));
    Seal("KEEP");
    // The intact image, from which the damaged ones are made and which must itself still parse at
    // the end.
    const std::vector<uint8_t> good = ReadBytes(Card());
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *fault;
    };
    std::vector<uint8_t> flipped = good, cut = good, magic = good;
    flipped[40] ^= 0x10; // in the entry table
    cut.resize(60);
    magic[0] = 'X';
    // Each case names a fragment of the refusal text, so a card refused for the wrong reason does
    // not pass.
    const std::vector<Case> cases = {
        {"a byte of the entry table flipped", flipped, "checksum"},
        {"cut short in the table", cut, "past the end"},
        {"four bytes", {1, 2, 3, 4}, "shorter than"},
        {"wrong magic", magic, "magic"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Card(), c.bytes);
        Host::Memcard::Mount();
        const std::string refusal = Host::Memcard::GetRefusal(0);
        EXPECT_NE(refusal.find(Card()), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(c.fault), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("move it away"), std::string::npos) << refusal;
        // To the caller a refused card looks like an empty slot, with the same -10.
        EXPECT_EQ(Result([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), -10);
        // Formatting is refused as well; otherwise a player could wipe a damaged card that might
        // still be recovered.
        EXPECT_EQ(Result([] { return sceMcFormat(0, 0); }), -10);
        EXPECT_EQ(Result([] { return sceMcMkdir(0, 0, "NEW"); }), -10);
        // Inserting the card again does not lift the refusal.
        Host::Memcard::Insert(0);
        EXPECT_EQ(Result([] { return sceMcMkdir(0, 0, "NEW"); }), -10);
        EXPECT_EQ(ReadBytes(Card()), c.bytes) << "the refused file is left byte for byte";
        char problem[128];
        EXPECT_FALSE(Host::Memcard::ParseCardFile(c.bytes.data(), c.bytes.size(), problem, sizeof(problem)));
    }
    // The counterpart to the cases: the unchanged image is accepted, so the refusals above come
    // from the damage.
    char problem[128] = "";
    EXPECT_TRUE(Host::Memcard::ParseCardFile(good.data(), good.size(), problem, sizeof(problem))) << problem;
}

TEST_F(MemcardHost, ADamagedSaveIsLeftOutAndTheOthersLoad) {
    for (const char *name : {"FIRST", "KEEP", "LAST"}) {
        ASSERT_EQ(Result([&] { return sceMcMkdir(0, 0, name); }), 0);
        // Each data file is filled with the first letter of its save's name, which lets the search
        // below find it in the raw card file.
        SaveFile((std::string(name) + "/data").c_str(),
                 std::vector<uint8_t>(3000, static_cast<uint8_t>(name[0])));
        Seal(name);
    }
    const std::vector<uint8_t> good = ReadBytes(Card());
    // Looks from the end for three equal bytes in a row, which marks the last byte of a 3000-byte
    // run, and steps back 1500 to land in the middle of it. The loop stops at index 3, so i - 2
    // stays in range.
    auto find = [&](uint8_t b) {
        for (size_t i = good.size(); i-- > 3;)
            if (good[i] == b && good[i - 1] == b && good[i - 2] == b)
                return i - 1500;
        return size_t{0};
    };
    struct Case {
        const char *what;
        size_t at;
        bool cut;
        const char *lost;
    };
    const Case cases[] = {
        {"a byte of one save's data", find('K'), false, "KEEP"},
        {"a byte of the first save's data", find('F'), false, "FIRST"},
        {"the file cut short in the last save", good.size() - 7, true, "LAST"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        // One case shortens the file to the given size; the others flip a single bit at the given
        // offset.
        if (c.cut)
            bytes.resize(c.at);
        else
            bytes[c.at] ^= 0x40;
        WriteBytes(Card(), bytes);
        Host::Memcard::Mount();
        ASSERT_STREQ(Host::Memcard::GetRefusal(0), "");
        for (const char *name : {"FIRST", "KEEP", "LAST"}) {
            const std::vector<uint8_t> data = LoadFile((std::string(name) + "/data").c_str());
            if (std::strcmp(name, c.lost) == 0)
                EXPECT_TRUE(data.empty()) << name;
            else
                EXPECT_EQ(data, std::vector<uint8_t>(3000, static_cast<uint8_t>(name[0]))) << name;
        }
        char text[512];
        Host::Memcard::Describe(0, text, sizeof(text));
        // The description must count the two remaining saves and name the one left out, so the
        // loss is not silent.
        EXPECT_NE(std::string(text).find("2 saves; save \"" + std::string(c.lost) + "\" left out"),
                  std::string::npos)
            << text;
        // The damaged bytes stay on disk after the mount, so the lost save is not erased merely by
        // loading the card.
        EXPECT_EQ(ReadBytes(Card()), bytes) << "the mount alone writes nothing";
    }
}

TEST_F(MemcardHost, ACardInTheFirstFormatIsReadAndRewritten) {
    const std::vector<uint8_t> data(5000, 6), sys(964, 3);
    // Both the directory and its icon.sys are given, so the save counts as complete and must
    // survive the change of format.
    WriteBytes(Card(), FirstFormatCard({{"SAVE", {}}, {"SAVE/DATA", data}, {"SAVE/icon.sys", sys}}));
    Host::Memcard::Mount();
    ASSERT_STREQ(Host::Memcard::GetRefusal(0), "");
    EXPECT_EQ(Host::Memcard::GetSerial(0), 0x1234u);
    const std::vector<uint8_t> now = ReadBytes(Card());
    // Guards the index below, which would run past the end of an empty or very short file.
    ASSERT_GT(now.size(), 12u);
    EXPECT_EQ(now[8], 2) << "rewritten in the current format";
    // The first mount read the old format; this one reads the rewritten file, so the contents are
    // checked after a full round trip.
    Host::Memcard::Mount();
    EXPECT_EQ(LoadFile("SAVE/DATA"), data);
    EXPECT_EQ(LoadFile("SAVE/icon.sys"), sys);
    char problem[128] = "";
    EXPECT_TRUE(Host::Memcard::ParseCardFile(now.data(), now.size(), problem, sizeof(problem))) << problem;
}

TEST_F(MemcardHost, AnUnusableSaveFolderIsRefused) {
    // A plain file cannot serve as the save directory or as a parent of one, while missing levels
    // below a real directory are created.
    const std::string file = mDir + "/plain";
    WriteBytes(file, {1});
    char problem[256] = "";
    EXPECT_FALSE(Host::Memcard::SetSaveDirectory(file.c_str(), problem, sizeof(problem)));
    EXPECT_NE(std::string(problem).find(file), std::string::npos) << problem;
    EXPECT_FALSE(Host::Memcard::SetSaveDirectory((file + "/sub").c_str(), problem, sizeof(problem)));
    EXPECT_TRUE(Host::Memcard::SetSaveDirectory((mDir + "/made/here").c_str(), problem, sizeof(problem)))
        << problem;
    EXPECT_TRUE(Exists(mDir + "/made/here"));
}

// Saves of a generation: every byte of both files names it, so a file that
// mixes two saves shows.
std::vector<uint8_t> Generation(uint32_t g, size_t size) {
    // Byte i is g * 31 + i % 7 modulo 256: generation 1 repeats 31 to 37, generation 2 repeats 62
    // to 68. As 31 is odd, the first byte differs for each g from 0 to 255.
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i)
        v[i] = static_cast<uint8_t>(g * 31 + i % 7);
    return v;
}

// Returns ~0u for a wrong size and for bytes that match no single generation, which covers a file
// cut short and one mixed from two saves.
uint32_t GenerationOf(const std::vector<uint8_t> &v, size_t size) {
    if (v.size() != size)
        return ~0u;
    for (uint32_t g = 0; g < 256; ++g)
        if (v == Generation(g, size))
            return g;
    return ~0u;
}

TEST_F(MemcardHost, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewSave) {
    // A small and a large file, so that kills fall into commits of quite different sizes.
    constexpr size_t kProfile = 10240, kCareer = 460800;
    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "PROFILE"); }), 0);
    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "CAREER"); }), 0);
    SaveFile("PROFILE/data", Generation(0, kProfile));
    SaveFile("CAREER/data", Generation(0, kCareer));
    // Both saves are on the card file before the first kill, so each round has an old state to
    // fall back on.
    Seal("PROFILE");
    Seal("CAREER");
    // The fixed seed repeats the same delays on each run; where the child is when it is killed
    // still depends on the scheduler.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        // The child inherits the mounted card and works on the same card file; what it changes in
        // memory is lost to the parent.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Runs until killed and so never reaches the parent's code. g goes from 1 to 200 and
            // back to 1, below the 256 generations that can be told apart.
            for (uint32_t g = 1;; g = g % 200 + 1) {
                for (const char *path : {"PROFILE/data", "CAREER/data"}) {
                    const size_t size = path[0] == 'P' ? kProfile : kCareer;
                    std::vector<uint8_t> bytes = Generation(g, size);
                    int fd = -1, r = 0, cmd = 0;
                    sceMcOpen(0, 0, path, SCE_WRONLY | SCE_CREAT);
                    sceMcSync(1, &cmd, &fd);
                    sceMcWrite(fd, bytes.data(), static_cast<int>(size));
                    sceMcSync(1, &cmd, &r);
                    sceMcClose(fd);
                    sceMcSync(1, &cmd, &r);
                }
            }
        }
        usleep(static_cast<useconds_t>(rng() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the mount, or it could still be writing the card file
        // while the parent reads it.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The parent's own view dates from before the fork, so it has to load what the child left
        // on disk.
        Host::Memcard::Mount();
        ASSERT_STREQ(Host::Memcard::GetRefusal(0), "") << "round " << round;
        // Each file must be whole by itself. The two may be of different generations, since they
        // are saved one after the other.
        EXPECT_NE(GenerationOf(LoadFile("PROFILE/data"), kProfile), ~0u) << "round " << round;
        EXPECT_NE(GenerationOf(LoadFile("CAREER/data"), kCareer), ~0u) << "round " << round;
    }
}

// The save flow's calls, the card's results left unread as a killed game
// leaves them.
void Unread(int (*call)()) {
    int cmd = 0, r = 0;
    call();
    sceMcSync(1, &cmd, &r);
}

// SaveFile without its assertions, for use in the child process, whose test failures would not
// reach the parent.
void WriteWhole(const std::string &path, const std::vector<uint8_t> &bytes) {
    int fd = -1, r = 0, cmd = 0;
    sceMcOpen(0, 0, path.c_str(), SCE_WRONLY | SCE_CREAT);
    sceMcSync(1, &cmd, &fd);
    sceMcWrite(fd, bytes.data(), static_cast<int>(bytes.size()));
    sceMcSync(1, &cmd, &r);
    sceMcClose(fd);
    sceMcSync(1, &cmd, &r);
}

TEST_F(MemcardHost, ANewSaveKilledAtAnyMomentIsAbsentOrWhole) {
    // The save flow's order: the directory, the icon, the data, icon.sys.
    const std::vector<std::pair<std::string, size_t>> files = {
        {"NEW/icon.ico", 3000}, {"NEW/DATA", 40000}, {"NEW/icon.sys", 964}};
    std::mt19937 rng(777);
    int whole = 0, absent = 0;
    for (int round = 0; round < 120; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A first save, an overwrite, a delete in the delete flow's
            // order and, every third pass, a format.
            for (uint32_t g = 1;; g = g % 200 + 1) {
                Unread([] { return sceMcMkdir(0, 0, "NEW"); });
                // Written in the order of the list, so icon.sys comes last and the save stays off
                // the card file until its other files are complete.
                for (const auto &f : files)
                    WriteWhole(f.first, Generation(g, f.second));
                for (const auto &f : files)
                    WriteWhole(f.first, Generation(g + 1, f.second));
                // The format wipes the save in a single call. The continue still advances g, so
                // the next pass begins with the mkdir again.
                if (g % 3 == 0) {
                    Unread([] { return sceMcFormat(0, 0); });
                    continue;
                }
                for (const auto &f : files) {
                    int cmd = 0, r = 0;
                    sceMcDelete(0, 0, f.first.c_str());
                    sceMcSync(1, &cmd, &r);
                }
                // The directory goes last because deleting one that still holds files is refused.
                Unread([] { return sceMcDelete(0, 0, "/NEW"); });
            }
        }
        usleep(static_cast<useconds_t>(rng() % 15000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        Host::Memcard::Mount();
        ASSERT_STREQ(Host::Memcard::GetRefusal(0), "") << "round " << round;
        sceMcTblGetDir table[8];
        // The table has room for eight entries; a whole save has five, the two dot entries and
        // three files.
        const int n = Result([&] { return sceMcGetDir(0, 0, "/NEW/*", 0, 8, table); });
        // No entry means that the directory itself is missing, which is a valid outcome: the kill
        // came before the save was complete or after it was removed.
        if (n == sceMcResNoEntry) {
            ++absent;
            continue;
        }
        ++whole;
        EXPECT_EQ(n, 2 + static_cast<int>(files.size())) << "round " << round << ": a half save";
        // Any one generation will do for each file: during the overwrite, some files may already
        // be of g + 1 and others still of g.
        for (const auto &f : files)
            EXPECT_NE(GenerationOf(LoadFile(f.first.c_str()), f.second), ~0u)
                << "round " << round << " " << f.first;
    }
    // Both outcomes must turn up at least once in the 120 rounds, or the kills did not reach both
    // sides of the commit.
    EXPECT_GT(whole, 0);
    EXPECT_GT(absent, 0);
}

TEST_F(MemcardHost, ASaveCutOffOnAnOlderCardIsAbsentAndMadeAgain) {
    const std::vector<uint8_t> icon(100, 1), sys(964, 3);
    // HALF has no icon.sys and so was never finished, while KEEP is complete. The first format
    // could hold both.
    WriteBytes(Card(), FirstFormatCard({{"HALF", {}},
                                        {"HALF/icon.ico", icon},
                                        {"KEEP", {}},
                                        {"KEEP/DATA", std::vector<uint8_t>(500, 7)},
                                        {"KEEP/icon.sys", sys}}));
    Host::Memcard::Mount();
    ASSERT_STREQ(Host::Memcard::GetRefusal(0), "");
    sceMcTblGetDir table[4];
    // No match is reported as 0 here, because the name itself is the pattern searched for in the
    // root.
    EXPECT_EQ(Result([&] { return sceMcGetDir(0, 0, "HALF", 0, 4, table); }), 0) << "the half save is absent";
    EXPECT_EQ(Result([&] { return sceMcGetDir(0, 0, "KEEP", 0, 4, table); }), 1);
    EXPECT_EQ(LoadFile("KEEP/DATA"), std::vector<uint8_t>(500, 7));
    // A 0 and not -4 shows that nothing of the half save lingers to block the name.
    ASSERT_EQ(Result([] { return sceMcMkdir(0, 0, "HALF"); }), 0) << "made again";
    SaveFile("HALF/icon.ico", std::vector<uint8_t>(100, 2));
    Seal("HALF");
    // Mounts once more so that the remade save and the untouched one are both read from the card
    // file.
    Host::Memcard::Mount();
    EXPECT_EQ(LoadFile("HALF/icon.ico"), std::vector<uint8_t>(100, 2));
    EXPECT_EQ(LoadFile("KEEP/DATA"), std::vector<uint8_t>(500, 7));
}

TEST(IopModules, AreFoundByNameWithoutTheirEnding) {
    // Clears the loaded modules so that the first search finds nothing, whatever ran before.
    Host::Iop::Reset();
    EXPECT_EQ(sceSifSearchModuleByName("libsd"), -1);
    // Loaded with a device prefix, capitals and an ending; the searches below find it in small
    // letters without the ending and by its full file name.
    const int id = sceSifLoadModule("host0:LIBSD.IRX", 0, nullptr);
    ASSERT_GE(id, 0);
    EXPECT_EQ(sceSifSearchModuleByName("libsd"), id);
    EXPECT_EQ(sceSifSearchModuleByName("LIBSD.IRX"), id);
    EXPECT_EQ(sceSifSearchModuleByName("mcman"), -1);
    EXPECT_EQ(sceSifSearchModuleByName(""), -1);
    EXPECT_EQ(sceSifSearchModuleByName(nullptr), -1);
    Host::Iop::Reset();
}

} // namespace
