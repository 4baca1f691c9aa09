// Arbitrary bytes as weather-region chunks through their loader; the
// listed regions must lie inside the input, the horizon colour is asked at
// a few pixels, and after unloading no region stays listed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/WeatherMan.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/WeatherWriter.hpp"

namespace {

#define Check(ok) TwFuzzCheckAt((ok), "weather_chunks", __LINE__)

// Volatile, so the stores of the colours below cannot be dropped.
volatile unsigned int gSink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    const int n = static_cast<int>(size);
    // An empty input still gets a one-byte block, so the walker and the range checks have an
    // address to work with.
    void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(64));
    if (size)
        std::memcpy(block, data, size);
    const char *begin = static_cast<const char *>(block), *end = begin + n;
    std::vector<bChunk *> loaded;
    bChunkWalker walker(block, n);
    while (bChunk *c = walker.Next()) {
        unsigned int id;
        std::memcpy(&id, c, sizeof(id));
        // Alignment is tested before the loader sees the chunk, and chunks it does not take are
        // left out of the unloading below.
        if (id == BCHUNK_WEATHER_MAN && bChunkIsAligned(c, 16) && LoaderWeatherMan(c))
            loaded.push_back(c);
    }
    for (auto &list : RegionLists)
        for (GenericRegion *r : list) {
            // Testing r + 1 puts the whole record inside the block, before Type is read from it.
            Check(reinterpret_cast<const char *>(r) >= begin && reinterpret_cast<const char *>(r + 1) <= end);
            Check(r->Type >= 0 && r->Type < NUM_REGION_TYPES);
        }
    // Sixteen pixels: y 0, 112, 224 and 336 by x 0, 128, 256 and 384.
    for (int y = 0; y < 448; y += 112)
        for (int x = 0; x < 512; x += 128) {
            unsigned int r, g, b, a = 128;
            getHorizonColour(nullptr, x, y, &r, &g, &b, &a);
            // The alpha goes in as 128 and may come back lower, but not higher.
            Check(r <= 255 && g <= 255 && b <= 255 && a <= 128);
            gSink = r + g + b + a;
        }
    // Unloaded last first, and while the block is still allocated, since the listed regions lie
    // inside it.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        UnloaderWeatherMan(*it);
    for (auto &list : RegionLists)
        Check(list.IsEmpty());
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    ChunkWriter w;
    std::vector<WeatherRegionSource> regions(4);
    regions[0].Type = REGION_FOG_VOLUME;
    regions[1].Type = REGION_RAIN;
    regions[1].Intensity = 0.0f;
    regions[2].Type = REGION_HORIZON_COLOUR;
    regions[2].FogColour = 0x405080;
    regions[2].ScreenPos[0] = 256, regions[2].ScreenPos[1] = 200;
    regions[2].Modifier = 0.8f;
    regions[3] = regions[2];
    // Two horizon regions share one screen position, one with a modifier below 1 and one above.
    regions[3].Modifier = 3.0f;
    WriteWeatherChunk(w, regions);
    add(w.Bytes().data(), w.Bytes().size());
    TwAddKeptInputs("weather_chunks", add);
}
