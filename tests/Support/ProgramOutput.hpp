#pragma once
// What tests that run the program read back: the build folder, a file's
// text and the lines of a text that start with a prefix.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

inline std::string BuildDir() {
    const char *d = std::getenv("TW_BUILD_DIR");
    return d ? d : ".";
}

inline std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> Lines(const std::string &text, const std::string &prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

} // namespace TestSupport
