/*
 * Starts the thread and timer services once per program and gives tests repeatable bytes, a
 * scratch directory and a shell command's result. StartSystem copies the file-system options
 * before it starts any service, so later callers get the values from that moment. Failures show in
 * the returned data, as an empty path or a status of -1.
 */
#include "Support/SystemTestSupport.hpp"

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"

namespace TestSupport {

void StartSystem() {
    static bool started = false;
    if (started)
        return;
    started = true;
    DefaultFileSysOptions(); // before anybody changes them
    THREAD_init();
    TIMER_setvideomode(1); // known rate: no one-second measurement
    TIMER_init(100);
}

FILESYSOPTS DefaultFileSysOptions() {
    // Copied on the first call only; later changes to gFileSysOpts do not reach it.
    static const FILESYSOPTS defaults = gFileSysOpts;
    return defaults;
}

std::vector<uint8_t> Pattern(size_t size, uint32_t salt) {
    std::vector<uint8_t> v(size);
    uint32_t x = 2166136261u ^ salt;
    for (size_t i = 0; i < size; ++i) {
        x = x * 16777619u + static_cast<uint32_t>(i);
        v[i] = static_cast<uint8_t>(x >> 24);
    }
    return v;
}

TempDir::TempDir(const char *prefix) {
    std::string base = std::filesystem::temp_directory_path().string() + "/" + prefix + "_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy. If it
    // fails, path stays empty and the destructor removes nothing.
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()))
        path = buf.data();
}

TempDir::~TempDir() {
    if (!path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
}

void TempDir::Write(const std::string &relative, const std::string &text) const {
    std::filesystem::path p = std::filesystem::path(path) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string TempDir::Read(const std::string &relative) const {
    std::ifstream in(std::filesystem::path(path) / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

CommandRun RunCommand(const std::string &command) {
    CommandRun r;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buf[1024];
    while (std::fgets(buf, sizeof(buf), p))
        r.Output += buf;
    const int status = pclose(p);
    // A command ended by a signal has no exit code and gives -1.
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace TestSupport
