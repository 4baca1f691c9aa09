#pragma once
// The built program run on the sample disc for the cinematic runs: its exit
// status and everything it printed, and fresh folders for its captures.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace CinematicRun {

inline std::string BuildDir() {
    const char *d = std::getenv("TW_BUILD_DIR");
    return d ? d : ".";
}

struct ProgramRun {
    int Status = -1;
    std::string Output;
};

// A run that does not end by itself is killed, so that it fails its test
// instead of hanging it; its memory cards live in a folder of its own,
// named after `cards`.
inline ProgramRun RunProgram(const std::string &args, const std::string &cards = "cinematic") {
    static int runs = 0;
    const std::string folder =
        BuildDir() + "/test-saves/" + cards + "-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
    const std::string cmd = "XDG_DATA_HOME='" + folder + "' timeout -s KILL 300 " + BuildDir() +
                            "/torqueway --disc '" + BuildDir() + "/disc.iso' " + args + " 2>&1";
    ProgramRun r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        r.Output.append(buf, n);
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string rm = "rm -rf '" + folder + "'";
    if (std::system(rm.c_str()) != 0)
        r.Output += "\n(the card folder " + folder + " stayed)";
    return r;
}

// An empty folder under the build tree for one run's captures.
inline std::string Folder(const std::string &name) {
    const std::string dir = BuildDir() + "/test-discs/" + name + "-" + std::to_string(getpid());
    const std::string rm = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(rm.c_str()), 0);
    return dir;
}

} // namespace CinematicRun
