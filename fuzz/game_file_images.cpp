// Fuzz target of the game file layer's readers of disc data: the input is
// taken both as a memory-file image (registered, searched and read back)
// and as the records of the archive directory "ZDIR.BIN".
#include <cstdint>
#include <cstring>

#include "Misc/Disculator.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "tools/lib/DiscArchiveWriter.hpp"
#include "tools/lib/MemoryFileWriter.hpp"

namespace {

// The same bytes are tried twice, each time in a fresh copy: first as a memory-file image, then as
// a table of directory entries. The first pass does not influence the second, so an input refused
// as an image still reaches the directory check.
int Swallow(int, const char *) {
    return 1; // damaged input is expected: no message flood
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    bSetUserPutStringFunction(Swallow);
    if (size > (1u << 20))
        return 0;
    const int n = static_cast<int>(size);

    void *image = bMalloc(n > 0 ? n : 1, 0);
    if (size)
        std::memcpy(image, data, size);
    // Entries are walked only once the image has been accepted, since the loop relies on the
    // header's count and on each entry's pointer and size.
    if (AddMemoryFile(image, n, "fuzz image")) {
        const MemoryFileHeader *h = static_cast<const MemoryFileHeader *>(image);
        for (int i = 0; i < h->NumFileEntries && i < 64; ++i) {
            MemoryFileEntry &e = const_cast<MemoryFileHeader *>(h)->Entries()[i];
            // The volatile sum keeps the compiler from dropping the reads, which are the point of
            // the loop. An entry without data is skipped by the test on p.
            volatile uint8_t sum = 0;
            const uint8_t *p = e.Data.get();
            for (int k = 0; p && k < e.MemorySize; ++k)
                sum = static_cast<uint8_t>(sum + p[k]);
        }
        FindMemoryFileEntry("GLOBAL\\GLOBALA.BUN");
        // The image must leave the registry before its block is freed.
        RemoveMemoryFile(image);
    }
    bFree(image);

    // The division drops a tail shorter than one entry, and an input smaller than one entry skips
    // this pass.
    const int count = n / static_cast<int>(sizeof(bFileDirectoryEntry));
    if (count > 0) {
        bFileDirectoryEntry *table = static_cast<bFileDirectoryEntry *>(
            bMalloc(count * static_cast<int>(sizeof(bFileDirectoryEntry)), 0));
        std::memcpy(table, data, static_cast<size_t>(count) * sizeof(bFileDirectoryEntry));
        bFileCheckDirectoryEntries(table, count, "fuzz directory");
        bFree(table);
    }
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    MemoryFileWriter m;
    m.AddFile("GLOBAL\\GLOBALA.BUN", std::vector<uint8_t>(40, 7));
    m.AddFile("GLOBAL\\PART.BIN", std::vector<uint8_t>(100, 9), 30);
    std::vector<uint8_t> image = m.Build();
    add(image.data(), image.size());
    DiscArchiveWriter d;
    d.AddFile("GLOBAL\\GLOBALA.BUN", std::string("chunks"));
    d.AddFile("TRACKS\\L6R_A.BUN", std::string(3000, 't'), 1);
    d.AddCopy("GLOBAL\\GLOBALA.BUN", 1);
    d.Build();
    add(d.Directory().data(), d.Directory().size());
}
