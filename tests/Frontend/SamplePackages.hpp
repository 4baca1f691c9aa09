#pragma once
// Interface packages for a test as their bundles hold them: from lines in
// the package writer's form, or from the sample disc's descriptions in
// data/frontend/ (under TW_SOURCE_DIR).

#include "Nokra/bChunk.hpp"
#include "tools/lib/FngWriter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace TestSupport {

// A chunk kept in an aligned buffer.
struct ChunkBytes {
    std::vector<uint32_t> words;
    bChunk *get() { return reinterpret_cast<bChunk *>(words.data()); }
};

inline ChunkBytes PackageChunk(const std::vector<std::string> &lines) {
    fng::Package pkg;
    std::string error;
    EXPECT_TRUE(fng::ReadPackageDescription(lines, 1, pkg, error)) << error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(fng::WritePackageChunk(pkg, false, bytes, error)) << error;
    ChunkBytes c;
    c.words.resize((bytes.size() + 3) / 4);
    std::memcpy(c.words.data(), bytes.data(), bytes.size());
    return c;
}

inline ChunkBytes SamplePackageChunk(const std::string &file) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    EXPECT_NE(source, nullptr) << "TW_SOURCE_DIR is not set";
    std::ifstream in(std::string(source ? source : ".") + "/data/frontend/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_FALSE(lines.empty()) << file;
    return PackageChunk(lines);
}

} // namespace TestSupport
