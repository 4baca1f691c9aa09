// Draws a vinyl as the game does and writes it as a PNG file.
//
//   vinylview <vinyl.txt> <out.png> [--8bit] [--size <n>] [--mirror]
//
// The vinyl is placed over the whole canvas (the identity transform);
// --8bit reduces the picture to 256 colours as palette skins are.
#include "Host/display/FrameCapture.hpp"
#include "tools/lib/VinylPicture.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vinylview <vinyl.txt> <out.png> [--8bit] [--size <n>] [--mirror]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3)
        return Usage();
    bool eightBit = false, mirror = false;
    int size = 512;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--8bit") == 0) {
            eightBit = true;
        } else if (std::strcmp(argv[i], "--mirror") == 0) {
            mirror = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            char *end = nullptr;
            size = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (!end || *end || size < 8 || size > 4096 || (size & 1))
                return Usage();
        } else {
            return Usage();
        }
    }
    VinylSource source;
    std::string error;
    if (!ReadVinylFile(argv[1], &source, &error)) {
        std::fprintf(stderr, "vinylview: %s\n", error.c_str());
        return 1;
    }
    LoadedVinyl vinyl;
    if (!vinyl.Load(source, argv[1])) {
        std::fprintf(stderr, "vinylview: \"%s\" was refused\n", argv[1]);
        return 1;
    }
    VinylCanvas canvas(size, size);
    VinylDrawOptions options;
    options.Mirror = mirror;
    canvas.Draw(vinyl.Get(), options);
    Host::Display::Picture picture;
    picture.Width = static_cast<uint32_t>(size);
    picture.Height = static_cast<uint32_t>(size);
    if (eightBit) {
        std::vector<unsigned int> pixels;
        if (!canvas.Through8Bit(&pixels)) {
            std::fprintf(stderr, "vinylview: the palette reduction refused the picture\n");
            return 1;
        }
        picture.Pixels.assign(pixels.begin(), pixels.end());
    } else {
        picture.Pixels.assign(canvas.Pixels().begin(), canvas.Pixels().end());
    }
    if (!Host::Display::WritePng(argv[2], picture))
        return 1;
    std::printf("vinylview: %s: %zu path sets drawn into %dx%d%s\n", argv[2], source.PathSets.size(), size,
                size, eightBit ? " through 256 colours" : "");
    return 0;
}
