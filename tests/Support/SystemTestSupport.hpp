#pragma once
// Set-up shared by the suites that run the system services and the file
// system: started once per program, nothing done before a test asks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ovurcore/filesys/filesysopts.hpp"

namespace TestSupport {

// THREAD_init and a 100 Hz timer at a known video rate, once.
void StartSystem();

// The file-system options as the library starts with them.
FILESYSOPTS DefaultFileSysOptions();

// Bytes with a pattern that differs per position and per `salt`.
std::vector<uint8_t> Pattern(size_t size, uint32_t salt);

// A temporary directory, removed with everything in it at the end.
struct TempDir {
    explicit TempDir(const char *prefix = "tw_test");
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string path;
    void Write(const std::string &relative, const std::string &text) const;
    std::string Read(const std::string &relative) const;
};

// A shell command's exit status (-1 when it did not exit) and its output.
struct CommandRun {
    int Status = -1;
    std::string Output;
};
CommandRun RunCommand(const std::string &command);

} // namespace TestSupport
