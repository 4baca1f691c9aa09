// Compiles a mix map's text description into the game's map format, or
// checks a compiled map as the game does before it prepares one.
//
//   mixmap SOURCE.txt OUT.mxb
//   mixmap --check MAP.mxb

#include "QivXSound/Dynamic_Mixer/JyxMixMapFile.hpp"
#include "tools/lib/MixMapWriter.hpp"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Both forms take two arguments, so "--check" is tested first; otherwise it would be taken for the
// name of a source. The exit code is 0 on success or for a lone "--help", else 1.
int main(int argc, char **argv) {
    if (argc == 3 && !std::strcmp(argv[1], "--check")) {
        std::ifstream in(argv[2], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        // A file that did not open leaves the stream failed without its end-of-file flag. An empty
        // file gets past this test and goes to JyxMixMapCheck with a size of 0.
        if (!in && !in.eof()) {
            std::fprintf(stderr, "mixmap: \"%s\" cannot be read\n", argv[2]);
            return 1;
        }
        char problem[200];
        if (bytes.size() > 0x7FFFFFFF ||
            !JyxMixMapCheck(bytes.data(), static_cast<int>(bytes.size()), problem, sizeof(problem))) {
            std::fprintf(stderr, "mixmap: \"%s\" refused: %s\n", argv[2], problem);
            return 1;
        }
        std::printf("mixmap: \"%s\": %zu bytes, a map the game prepares\n", argv[2], bytes.size());
        return 0;
    }
    // The count is tested first, so argv[1] is not looked at when there are no arguments.
    if (argc != 3 || !std::strcmp(argv[1], "--help")) {
        std::printf("usage: mixmap SOURCE.txt OUT.mxb\n       mixmap --check MAP.mxb\n");
        return argc == 2 && !std::strcmp(argv[1], "--help") ? 0 : 1;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mixmap: \"%s\" cannot be read\n", argv[1]);
        return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::vector<uint8_t> image;
    std::string error;
    if (!MixMap::Compile(lines, image, error)) {
        std::fprintf(stderr, "mixmap: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Opening the output empties an existing file, so it waits until Compile has succeeded: a
    // source with an error leaves the old map as it was.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    // One test covers both steps, since a stream that failed to open stays failed through the
    // write.
    if (!out) {
        std::fprintf(stderr, "mixmap: \"%s\" cannot be written\n", argv[2]);
        return 1;
    }
    std::printf("mixmap: %s: %zu bytes\n", argv[2], image.size());
    return 0;
}
