// The vinyl offset table built from an arbitrary vinyl file: every entry it
// keeps lies inside the file, on a piece boundary, once per hash, sorted.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Nokra/bPrintf.hpp"
#include "World/CarLoader.hpp"

namespace {

// The callback context for Read: a view of the fuzzer's input, which must outlive the Build call
// that uses it.
struct Bytes {
    const uint8_t *Data;
    size_t Size;
};

// Both ints are tested for below zero before they are widened, so the sum cannot wrap, and a range
// past the input fails with out untouched.
bool Read(void *ctx, int offset, int n, uint8_t *out) {
    const Bytes *b = static_cast<const Bytes *>(ctx);
    if (offset < 0 || n < 0 || static_cast<size_t>(offset) + static_cast<size_t>(n) > b->Size)
        return false;
    std::memcpy(out, b->Data + offset, static_cast<size_t>(n));
    return true;
}

void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    std::memcpy(v.data() + at, &x, 4);
}

// One piece: a vinyl chunk holding its 32-byte record, padded to 2,048.
std::vector<uint8_t> Piece(uint32_t hash, int extraSectors) {
    std::vector<uint8_t> v(2048 * (1 + extraSectors), 0);
    // The body counts the inner header, the record and any extra sectors, but not the padding:
    // with extraSectors 1 it is 2,088 bytes in a 4,096-byte piece.
    const uint32_t body = 8 + 32 + 2048u * static_cast<uint32_t>(extraSectors);
    Put32(v, 0, 0x8003CE00u);
    Put32(v, 4, body);
    Put32(v, 8, 0x3CE01u);
    Put32(v, 12, 32);
    Put32(v, 16 + 16, hash);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    EnableReleasePrintf = 0;
    Bytes b{data, size};
    VinylSystem::VectorDataOffsetTable &t = VinylSystem::gVinylOffsetTable;
    const int n = t.Build("fuzz", static_cast<int>(size), Read, &b);
    int bad = 0;
    for (int i = 0; i < n; ++i) {
        const auto &e = t.m_TableEntries[i];
        // Sizes are whole sectors, so an entry may end up to 2,047 bytes past a file that stops
        // mid-sector: an end of 4,096 passes for a file of 2,100 bytes.
        bad += e.offset % 2048 != 0 || e.size % 2048 != 0 || e.offset + e.size > size + 2047;
        // Strictly rising hashes rule out duplicates as well as disorder.
        bad += i > 0 && t.m_TableEntries[i - 1].hash >= e.hash;
        bad += t.Find(e.hash) != &e;
    }
    if (bad)
        __builtin_trap();
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::vector<uint8_t> file = Piece(0x23, 0);
    // The lower hash comes second, so file order is not hash order; the later seed adds a repeated
    // hash.
    const std::vector<uint8_t> second = Piece(0x11, 1);
    file.insert(file.end(), second.begin(), second.end());
    add(file.data(), file.size());
    const std::vector<uint8_t> repeat = Piece(0x23, 0);
    file.insert(file.end(), repeat.begin(), repeat.end());
    add(file.data(), file.size());
}
