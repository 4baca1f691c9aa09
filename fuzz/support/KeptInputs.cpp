/*
 * Collects the regular files of a target's folder, sorts their paths because directory iteration
 * has no fixed order, and passes each file's bytes to the callback, aborting if there is nothing
 * to replay or a file cannot be read.
 */
#include "fuzz/support/KeptInputs.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

void TwAddKeptInputs(const char *target, void (*add)(const uint8_t *data, size_t size)) {
    const std::filesystem::path folder = std::filesystem::path(TW_FUZZ_KEPT_DIR) / target;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // With an error_code the iterator does not throw on a missing folder; the loop just visits
    // nothing and ec is set.
    if (ec || files.empty()) {
        std::fprintf(stderr, "fuzz: no kept inputs in %s\n", folder.c_str());
        std::abort();
    }
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "fuzz: %s cannot be read\n", file.c_str());
            std::abort();
        }
        add(bytes.data(), bytes.size());
    }
}
