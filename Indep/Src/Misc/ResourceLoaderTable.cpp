// The fixed loaders owned by the resource loader. They sit in the chunk
// loader registry; the loaders of other subsystems register themselves
// when those subsystems exist.

#include "Misc/ResourceFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

namespace {

// A chunk after an odd-sized one may sit at any address: fields are copied.
void Report(const char *what, bChunk *chunk) {
    if (!PrintChunkLoading)
        return;
    unsigned int id;
    int size;
    std::memcpy(&id, chunk, sizeof(id));
    std::memcpy(&size, reinterpret_cast<const char *>(chunk) + 4, sizeof(size));
    // Placeholder chunks carry a short tag as their payload.
    char tag[17] = {};
    int n = size < 16 ? size : 16;
    if (n > 0)
        std::memcpy(tag, reinterpret_cast<const char *>(chunk) + 8, static_cast<size_t>(n));
    for (char &c : tag)
        if (c && (c < 32 || c > 126))
            c = '.';
    bPrintf("ResourceLoader: %s %s \"%s\"\n", what, GetChunkName(id), tag);
}

int LoaderColourCube(bChunk *chunk) {
    Report("loaded", chunk);
    return 1;
}

int UnloaderColourCube(bChunk *chunk) {
    Report("unloaded", chunk);
    return 1;
}

int LoaderStub(bChunk *chunk) {
    Report("loaded", chunk);
    return 1;
}

int UnloaderStub(bChunk *chunk) {
    Report("unloaded", chunk);
    return 1;
}

} // namespace

void InitResourceLoaderTable() {
    static bChunkLoader colourCube(0x17006, LoaderColourCube, UnloaderColourCube);
    static bChunkLoader stub1(0x34026, LoaderStub, UnloaderStub);
    static bChunkLoader stub2(0x34A07, LoaderStub, UnloaderStub);
    static bChunkLoader stub3(0x34B00, LoaderStub, UnloaderStub);
}
