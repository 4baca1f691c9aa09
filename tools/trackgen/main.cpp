// trackgen: builds a region's streamed sections from its track description.
//
//   trackgen <data/tracks/NAME.txt> <output directory>
//
// writes STREAMNAME.BUN (the sections' data), NAME.SECTIONS (the region
// chunks: section table, disc bundles, stream sizes, visible sections)
// and PLACESNAME.TXT, and prints one line per section.

#include "tools/lib/TrackGen.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Opening truncates an existing file, and binary mode keeps the bytes untranslated. A failed open
// leaves the stream in a failed state, so the write does nothing and the final test returns false.
bool Write(const fs::path &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char **argv) {
    // Exit status 2 means wrong usage; 1 means generation or writing failed.
    if (argc != 3) {
        fprintf(stderr, "usage: trackgen <track description> <output directory>\n");
        return 2;
    }
    const fs::path source = argv[1], outDir = argv[2];
    // The stem drops the directory and the last extension: "data/tracks/NAME.txt" gives "NAME",
    // which goes into all three output names.
    const std::string name = source.stem().string();
    trackgen::Region region;
    std::string error;
    // This comes before the directory is created, so a refused description ends the run with none
    // of the three outputs written.
    if (!trackgen::GenerateRegionFromFile(source.string(), region, error)) {
        fprintf(stderr, "trackgen: %s\n", error.c_str());
        return 1;
    }
    // With an error code the call doesn't throw. The code goes unread because an unusable
    // directory makes the writes below fail.
    std::error_code ec;
    fs::create_directories(outDir, ec);
    ChunkWriter w;
    trackgen::WriteRegionChunks(w, region);
    const std::string places = trackgen::PlacesText(region);
    // The first failure skips the remaining writes, but files already written stay.
    if (!Write(outDir / ("STREAM" + name + ".BUN"), region.Stream) ||
        !Write(outDir / (name + ".SECTIONS"), w.Bytes()) ||
        !Write(outDir / ("PLACES" + name + ".TXT"), std::vector<uint8_t>(places.begin(), places.end()))) {
        fprintf(stderr, "trackgen: cannot write into %s\n", outDir.c_str());
        return 1;
    }
    for (const trackw::Section &s : region.Sections)
        printf("trackgen: %-4s %4d at %8d, %7d bytes, crc %08x\n", s.Name.c_str(), s.Number, s.FileOffset,
               s.Size, s.Checksum);
    printf("trackgen: region %s: %zu section(s), %zu disc bundle(s), %zu drivable section(s), stream %zu "
           "bytes\n",
           name.c_str(), region.Sections.size(), region.Bundles.size(), region.Visible.Drivables.size(),
           region.Stream.size());
    return 0;
}
