// The skin compositor's texture work on textures whose sizes, formats and
// palettes come from arbitrary bytes, as a damaged texture pack would give
// them: fills, copies and rim tinting.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Lumivex/Texture.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/CarSkinManager.hpp"
#include "World/RideInfo.hpp"

namespace {

struct Reader {
    const uint8_t *data;
    size_t size, at = 0;
    uint32_t Next(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint32_t>(at < size ? data[at++] : 0) << (8 * i);
        return v;
    }
};

// A texture with the header the bytes give and an image and palette of
// exactly the sizes the header names (as the pack loader checks them).
struct FuzzTexture {
    TextureInfo info{};
    TextureInfo *Info() { return &info; }
    std::vector<uint8_t *> blocks;
    explicit FuzzTexture(Reader &r) {
        static const uint8_t kFormats[] = {8, 0x10, 0x20, 0x22, 4};
        info.Width = static_cast<int16_t>(r.Next(1) + 1);
        info.Height = static_cast<int16_t>(r.Next(1) + 1);
        info.ImageCompressionType = kFormats[r.Next(1) % sizeof(kFormats)];
        info.BaseImageSize = static_cast<int32_t>(r.Next(3) % (1 << 18));
        info.NumPaletteEntries = static_cast<int16_t>(r.Next(2) % 300);
        info.PaletteSize = static_cast<int32_t>(r.Next(2) % 2048);
        if (info.BaseImageSize > 0)
            info.ImageData.set(Block(info.BaseImageSize, r));
        if (info.PaletteSize > 0)
            info.PaletteData.set(Block(info.PaletteSize, r));
    }
    ~FuzzTexture() {
        for (uint8_t *b : blocks)
            bFree(b);
    }
    uint8_t *Block(int bytes, Reader &r) {
        uint8_t *b = static_cast<uint8_t *>(bMalloc(bytes, 0));
        std::memset(b, static_cast<int>(r.Next(1)), static_cast<size_t>(bytes));
        blocks.push_back(b);
        return b;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096)
        return 0;
    EnableReleasePrintf = 0;
    Reader r{data, size};
    FuzzTexture a(r), b(r), c(r);
    const VinylSystem::ColorPlat colour{static_cast<uint8_t>(r.Next(1)), 7, 9, 11};
    FillTexture(a.Info(), colour);
    CopyTexture(a.Info(), b.Info());
    CompositeWheel32(a.Info(), b.Info(), c.Info(), r.Next(4));
    CompositeWheel8(a.Info(), b.Info(), c.Info(), r.Next(4));
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // Three 16 x 16 textures: 32-bit, then three 8-bit with whole palettes.
    const uint8_t rgba[] = {15, 15, 2, 0x00, 0x04, 0x00, 0,  0, 0,    0,    1,    15, 15, 2, 0x00, 0x04, 0x00,
                            0,  0,  0, 0,    2,    15,   15, 2, 0x00, 0x04, 0x00, 0,  0,  0, 0,    3,    9};
    add(rgba, sizeof(rgba));
    const uint8_t eight[] = {15, 15, 0, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x04, 4, 5,
                             15, 15, 0, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x04, 6, 7,
                             15, 15, 0, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x04, 8, 9};
    add(eight, sizeof(eight));
}
