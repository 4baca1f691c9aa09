#pragma once
// What the program-run tests of this suite share besides the program's
// output helpers: a capture run in this program started again, the built
// program run with its output, a temporary folder and a replay's verdict.

#include "Support/ProgramOutput.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace RunSupport {

using TestSupport::BuildDir;
using TestSupport::Lines;
using TestSupport::ReadText;

// This test program started again with the flag and three paths; its wait status.
inline int RunCapture(const char *flag, const std::string &disc, const std::string &logs,
                      const std::string &out) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        execl("/proc/self/exe", "test_InputReplay", flag, disc.c_str(), logs.c_str(), out.c_str(),
              static_cast<char *>(nullptr));
        _exit(9);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}

struct ProgramRun {
    int Status = -1;
    std::string Output;
};

// A replay that does not end by itself is killed, so that it fails its test
// instead of hanging it; the sanitizer build runs several times slower.
#ifdef TW_ASAN
inline const std::string kReplayKill = "timeout -s KILL 900 ";
#else
inline const std::string kReplayKill = "timeout -s KILL 300 ";
#endif

// The same for a capture's own run, which stops itself by an alarm.
#ifdef TW_ASAN
inline constexpr unsigned kCaptureAlarm = 1500;
#else
inline constexpr unsigned kCaptureAlarm = 600;
#endif

// A shell command (bounded by the caller's timeout) with its output and exit status.
inline ProgramRun RunProgram(const std::string &cmd) {
    ProgramRun r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
        r.Output.append(buf, n);
    int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string Tail(const std::string &text, size_t n = 4000) {
    return text.substr(text.size() > n ? text.size() - n : 0);
}

// A fresh folder under /tmp that goes however the test ends.
struct TempFolder {
    explicit TempFolder(const char *prefix) {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()))
            Path = pattern;
    }
    ~TempFolder() {
        if (!Path.empty())
            std::filesystem::remove_all(Path);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    std::string Path;
};

// A capture run in this program started again, in a fresh folder that
// holds its logs and its output (capture.txt).
struct CaptureRun {
    CaptureRun(const char *flag, const std::string &disc, const char *prefix) : Folder(prefix) {
        if (Folder.Path.empty())
            return;
        Out = Folder.Path + "/capture.txt";
        Status = RunCapture(flag, disc, Folder.Path, Out);
        Output = ReadText(Out);
    }
    // Whether the run ended with exit status 0; when not, how it ended and
    // its output's tail.
    ::testing::AssertionResult Ended() const {
        if (Folder.Path.empty())
            return ::testing::AssertionFailure() << "no folder for the capture";
        if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "capture ended with " << Status << "\n" << Tail(Output);
    }
    TempFolder Folder;
    std::string Out;
    int Status = -1;
    std::string Output;
};

// The number of frames a replay's verdict line says matched, or -1.
inline int MatchedFrames(const std::string &output) {
    const std::vector<std::string> verdict = Lines(output, "Ridero: replay of ");
    if (verdict.size() != 1)
        return -1;
    const size_t all = verdict[0].find("the checksums of all ");
    int frames = -1;
    if (all == std::string::npos ||
        std::sscanf(verdict[0].c_str() + all, "the checksums of all %d frames matched", &frames) != 1)
        return -1;
    return frames;
}

// Each screen a walk looked at ("look: <where>: ..." lines of PadRun::Screen)
// showed no missing-text marker, no strings drawn over each other and, on a
// menu, one highlighted row with the highlight bar beside it.
// `oneRow` names the screens whose menu has a single row by the data (a
// career with one car), where one lit row of one is right.
inline void ExpectCleanScreens(const std::string &output, const std::vector<std::string> &screens,
                               const std::vector<std::string> &oneRow = {}) {
    for (const std::string &where : screens) {
        const bool single = std::find(oneRow.begin(), oneRow.end(), where) != oneRow.end();
        const std::vector<std::string> lines = Lines(output, "look: " + where + ": ");
        std::string all;
        for (const std::string &l : lines)
            all += l + "\n";
        ASSERT_FALSE(lines.empty()) << "the walk did not look at " << where;
        const std::string &summary = lines[0];
        EXPECT_NE(summary.find(": placeholders 0, "), std::string::npos) << all;
        EXPECT_NE(summary.find(", overlaps 0, "), std::string::npos) << all;
        EXPECT_NE(summary.find(", highlighted 1 of "), std::string::npos) << all;
        EXPECT_EQ(summary.find(", highlighted 1 of 1,") != std::string::npos, single)
            << (single ? "the menu of one row has more: " : "a menu of one row? ") << all;
        EXPECT_NE(summary.find(", bar ok"), std::string::npos) << all;
        EXPECT_NE(summary.find(", overflows 0"), std::string::npos) << all;
    }
}

} // namespace RunSupport
