// Writes a movie file from a description (see MovieWriter::ParseDescription):
//
//   mkmovie DESCRIPTION.txt OUT.mpc
#include "tools/lib/MovieWriter.hpp"
#include "tools/lib/Vp6KeyFrameWriter.hpp"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Reads the description as lines, has MovieWriter::ParseDescription turn them into options, builds
// the whole movie in memory and only then opens the output. A failed parse or build therefore
// leaves an existing output file untouched. The exit code is 2 for wrong arguments and 1 for a
// failure.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkmovie DESCRIPTION.txt OUT.mpc\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mkmovie: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    MovieWriter::Options options;
    std::string error;
    std::vector<uint8_t> movie;
    const bool parsed = MovieWriter::ParseDescription(lines, options, error);
    // The short circuit keeps both writers from running on options that did not parse. options.vp6
    // then picks the writer, and one message covers both steps through error.
    if (!parsed || !(options.vp6 ? Vp6KeyFrameWriter::Write(options, options.keyEvery, movie, nullptr, error)
                                 : MovieWriter::Write(options, movie, error))) {
        std::fprintf(stderr, "mkmovie: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char *>(movie.data()), static_cast<std::streamsize>(movie.size()));
    if (!out) {
        std::fprintf(stderr, "mkmovie: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("mkmovie: %s: %d pictures of %d x %d, %zu bytes\n", argv[2], options.frames, options.width,
                options.height, movie.size());
    return 0;
}
