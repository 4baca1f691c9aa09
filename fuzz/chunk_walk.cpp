// The chunk walker over arbitrary bytes: every chunk it hands out must lie
// inside the buffer, at every depth, and verification must agree with it.
#include "Nokra/bChunk.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

int Walk(bChunkWalker &walker, const uint8_t *begin, const uint8_t *end, int depth) {
    int n = 0;
    while (bChunk *chunk = walker.Next()) {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(chunk);
        bChunk header;
        std::memcpy(&header, p, sizeof(header));
        Check(p >= begin && header.Size >= 0 && p + 8 + header.Size <= end);
        ++n;
        if ((header.ID & 0x80000000u) && depth < kMaxChunkDepth) {
            bChunkWalker children = walker.Children(chunk);
            n += Walk(children, p + 8, p + 8 + header.Size, depth + 1);
        }
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // A copy of exactly the input's size, so any read past it is caught.
    std::vector<uint8_t> copy(data, data + size);
    const uint8_t *begin = copy.data();
    bChunkWalker walker(begin, static_cast<int>(size));
    Walk(walker, begin, begin + size, 0);
    unsigned int id = 0;
    int offset = -1;
    bool ok = bVerifyChunks(begin, static_cast<int>(size), &id, &offset, nullptr);
    if (!ok)
        Check(offset >= 0 && static_cast<size_t>(offset) < size + 1);
    if (ok)
        Check(walker.Done() && !walker.Failed());
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    ChunkWriter w;
    w.AddChunk(0x00034110u, "data", 4);
    w.BeginChunk(0x80034100u);
    w.AddChunk(0x00034101u, "abcdefgh", 8);
    w.BeginChunk(0x80034102u);
    w.AddChunk(0x00034103u, nullptr, 0);
    w.EndChunk();
    w.EndChunk();
    w.AlignPayload(128);
    w.AddChunk(0x00034104u, "0123456789ABCDEF", 16);
    add(w.Bytes().data(), w.Bytes().size());
}
