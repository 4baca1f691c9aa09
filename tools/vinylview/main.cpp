// Draws a vinyl as the game does and writes it as a PNG file.
//
//   vinylview <vinyl.txt> <out.png> [--8bit] [--size <n>] [--mirror]
//   vinylview --disc <disc.iso> <vinyl name> <out.png> [options]
//
// With --disc the vinyl comes from the disc's "CARS\VINYLS\VINYLS.BIN",
// through the game's vinyl loader.
// The vinyl is placed over the whole canvas (the identity transform);
// --8bit reduces the picture to 256 colours as palette skins are.
#include "Host/display/FrameCapture.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bStringHash.hpp"
#include "VinylSystem/VinylData.hpp"
#include "tools/lib/DiscMount.hpp"
#include "tools/lib/VinylPicture.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vinylview <vinyl.txt> <out.png> [--8bit] [--size <n>] [--mirror]\n"
                         "       vinylview --disc <disc.iso> <vinyl name> <out.png> [same options]\n");
    return 2;
}

// The named vinyl of the disc's vinyl file, loaded in place in `memory`;
// null with a message when the file or the vinyl is missing or refused.
VinylSystem::Vinyl *LoadFromDisc(const char *image, const char *name, void **memory) {
    // The disc archive's names live in the shared string pool.
    if (!gSharedStringPool.StringTable)
        bInitSharedStringPool(64 * 1024);
    DiscMount disc;
    if (!disc.Mount(image, "vinylview"))
        return nullptr;
    std::vector<uint8_t> bytes;
    if (!disc.Read("CARS\\VINYLS\\VINYLS.BIN", bytes) || bytes.empty()) {
        std::fprintf(stderr, "vinylview: %s: no \"CARS\\VINYLS\\VINYLS.BIN\"\n", image);
        return nullptr;
    }
    const int size = static_cast<int>(bytes.size());
    char *data = static_cast<char *>(bMalloc(size, 0));
    *memory = data;
    std::memcpy(data, bytes.data(), bytes.size());
    const unsigned int hash = bStringHash(name);
    // Pieces start on 2,048-byte boundaries: each is walked from its start.
    for (int offset = 0; offset < size;) {
        bChunkWalker walker(data, data + offset, size - offset);
        int next = offset + 2048;
        while (bChunk *c = walker.Next()) {
            if (c->GetID() == 0)
                continue;
            if (c->GetID() == VinylSystem::kVinylChunkID) {
                VinylSystem::LoaderVinyl(c);
                const int end = static_cast<int>(reinterpret_cast<char *>(c->GetNext()) - data);
                next = (end + 2047) / 2048 * 2048;
            }
            break;
        }
        if (VinylSystem::Vinyl *v = VinylSystem::gVinylManager.GetVinyl(hash))
            return v;
        offset = next;
    }
    std::fprintf(stderr, "vinylview: %s: no vinyl \"%s\" in \"CARS\\VINYLS\\VINYLS.BIN\"\n", image, name);
    return nullptr;
}

} // namespace

int main(int argc, char **argv) {
    const char *discImage = nullptr;
    if (argc >= 2 && std::strcmp(argv[1], "--disc") == 0) {
        if (argc < 5)
            return Usage();
        discImage = argv[2];
        argv += 2;
        argc -= 2;
    }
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
    LoadedVinyl vinyl;
    VinylSystem::Vinyl *drawn = nullptr;
    void *discMemory = nullptr;
    if (discImage) {
        drawn = LoadFromDisc(discImage, argv[1], &discMemory);
        if (!drawn)
            return 1;
    } else {
        if (!ReadVinylFile(argv[1], &source, &error)) {
            std::fprintf(stderr, "vinylview: %s\n", error.c_str());
            return 1;
        }
        if (!vinyl.Load(source, argv[1])) {
            std::fprintf(stderr, "vinylview: \"%s\" was refused\n", argv[1]);
            return 1;
        }
        drawn = vinyl.Get();
    }
    const unsigned int pathSets = drawn->m_NumPathSets;
    VinylCanvas canvas(size, size);
    VinylDrawOptions options;
    options.Mirror = mirror;
    canvas.Draw(drawn, options);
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
    std::printf("vinylview: %s: %u path sets drawn into %dx%d%s\n", argv[2], pathSets, size, size,
                eightBit ? " through 256 colours" : "");
    return 0;
}
