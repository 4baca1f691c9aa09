// Builds an animation bank or skeleton image from one of our C sources.
//
//   animbank SOURCE.c --out FILE        the image (a relocatable object)
//   animbank --channels DESC.chan       the C initialisers of its channels
//
// The channel headers SOURCE.c includes are made from the descriptions
// beside it; a relocation other than R_MIPS_32 is refused.

#include "tools/lib/AnimBankSource.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv) {
    if (argc < 3 || !std::strcmp(argv[1], "--help")) {
        std::printf("usage: animbank SOURCE.c --out FILE\n       animbank --channels DESC.chan\n");
        return argc < 2 ? 1 : 0;
    }
    if (!std::strcmp(argv[1], "--channels")) {
        std::ifstream in(argv[2]);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        std::vector<AnimChannel::Channel> channels;
        std::string error;
        if (!in.eof() || !AnimChannel::ReadDescription(lines, channels, error)) {
            std::fprintf(stderr, "animbank: %s: %s\n", argv[2],
                         error.empty() ? "cannot be read" : error.c_str());
            return 1;
        }
        for (const AnimChannel::Channel &c : channels)
            std::fputs(AnimChannel::WriteC(c).c_str(), stdout);
        return 0;
    }
    if (argc != 4 || std::strcmp(argv[2], "--out") != 0) {
        std::fprintf(stderr, "animbank: SOURCE.c --out FILE\n");
        return 1;
    }
    const std::string out = argv[3];
    const std::string work = out + ".work." + std::to_string(getpid());
    std::vector<uint8_t> image;
    std::string error;
    const bool ok = AnimBankSource::Build(argv[1], work, image, error);
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    if (!ok) {
        std::fprintf(stderr, "animbank: %s\n", error.c_str());
        return 1;
    }
    std::ofstream o(out, std::ios::binary);
    o.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!o) {
        std::fprintf(stderr, "animbank: \"%s\" cannot be written\n", out.c_str());
        return 1;
    }
    std::printf("animbank: %s: %zu bytes\n", out.c_str(), image.size());
    return 0;
}
