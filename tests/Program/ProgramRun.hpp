#pragma once
// The built program run headless with its cards in a folder of its own: its
// exit status and everything it printed.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace ProgramRun {

inline std::string BuildDir() {
    const char *d = std::getenv("TW_BUILD_DIR");
    return d ? d : ".";
}

#ifdef TW_ASAN
constexpr const char *kKill = "timeout -s KILL 300 ";
#else
constexpr const char *kKill = "timeout -s KILL 120 ";
#endif

struct Result {
    int Status = -1;
    std::string Output;
};

inline Result Run(const std::string &folder, const std::string &args) {
    const std::string cmd = "XDG_DATA_HOME='" + folder + "/cards' " + kKill + BuildDir() + "/torqueway " +
                            args + " 2>&1";
    Result r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        r.Output.append(buf, n);
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace ProgramRun
