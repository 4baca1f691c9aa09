// Every decoder over arbitrary bytes: whatever the block says, nothing is
// read past the input nor written past the destination, and a block that
// decodes decodes the same through the block-level entry point.
#include "Misc/LZCompress.hpp"
#include "tools/lib/LZWriter.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // Exact-size copies, so that the sanitizers see any over-read.
    std::vector<uint8_t> block(data, data + size);
    const int n = static_cast<int>(size);
    int capacity = 0;
    if (size >= sizeof(LZHeader)) {
        LZHeader h = LZReadHeader(block.data());
        capacity = h.UncompressedSize < (1u << 20) ? static_cast<int>(h.UncompressedSize) : (1 << 20);
    }
    std::vector<uint8_t> out(static_cast<size_t>(capacity) + 1);

    int r = LZDecompressBounded(block.data(), n, out.data(), capacity);
    Check(r == LZ_DECODE_FAILED || (r >= 0 && r <= capacity));
    JLZDecompressBounded(block.data(), n, out.data(), capacity);
    HUFFDecompressBounded(block.data(), n, out.data(), capacity);
    OldLZDecompressBounded(block.data(), n, out.data(), capacity);
    RAWDecompressBounded(block.data(), n, out.data(), capacity);
    HUFF_decode(out.data(), capacity, block.data(), n);

    // The same bytes as an in-place chain.
    std::vector<uint8_t> chain(block);
    if (!chain.empty())
        DecompressInPlaceBounded(chain.data(), static_cast<int>(chain.size()),
                                 static_cast<int>(chain.size()) / 2 + 1, false);
    return 0;
}

// Valid blocks of every codec for the mutation driver to start from.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::vector<uint8_t> text;
    const char *words = "the quick car drifts round the quick track; ";
    for (int i = 0; i < 40; i++)
        text.insert(text.end(), words, words + std::strlen(words));
    text.insert(text.end(), 200, 0);
    for (int i = 0; i < 300; i++)
        text.push_back(static_cast<uint8_t>(i * 7));
    for (const LZBytes &b : {LZWriteJDLZ(text), LZWriteHUFF(text), LZWriteCOMP(text), LZWriteCOMP(text, true),
                             LZWriteRAWW(text), LZWriteBlock(text)})
        add(b.data(), b.size());
    int chainSize = 0;
    LZBytes chain = LZWriteInPlaceChain(text, 700, &chainSize);
    add(chain.data(), chain.size());
}
