/*
 * Links the weather regions of one loaded chunk into a list per type, in the chunk's own memory,
 * and blends the horizon colour regions into one colour for a screen position. Loader and unloader
 * find the region table through the same checks in Locate. LoadedRegions ties them together: while
 * it is set a second table is refused, and only the chunk it points into is unloaded.
 */
#include "World/WeatherMan.hpp"

#include "Misc/ResourceFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

bTList32<GenericRegion> RegionLists[NUM_REGION_TYPES];
float distfall = 0.45f;
float distColAff = 1.8f;

namespace {

// The region table of the loaded chunk, or null (one track at a time).
GenericRegion *LoadedRegions = nullptr;
int NumLoadedRegions = 0;

bool Refuse(int size, const char *problem, int value) {
    bReleasePrintf("WeatherMan: weather chunk of %d bytes refused: %s (%d)\n", size, problem, value);
    return false;
}

// The header and regions after the payload's 16-byte boundary, checked
// against the chunk's bytes.
bool Locate(bChunk *chunk, WeatherManHeader **header, GenericRegion **regions) {
    const int size = chunk->GetSize();
    const int payload = chunk->GetAlignedSize(16);
    if (payload < static_cast<int>(sizeof(WeatherManHeader)))
        return Refuse(size, "no room for its header", payload);
    auto *h = reinterpret_cast<WeatherManHeader *>(chunk->GetAlignedData(16));
    *header = h;
    if (h->Version != kWeatherManVersion)
        return false; // another version is ignored
    // A payload of 1000 bytes leaves 984 after the header, room for 6 regions of 164 bytes, so a
    // count of 7 is refused.
    const int room =
        (payload - static_cast<int>(sizeof(WeatherManHeader))) / static_cast<int>(sizeof(GenericRegion));
    if (h->NumRegions < 0 || h->NumRegions > room)
        return Refuse(size, "its region count runs past the chunk", h->NumRegions);
    *regions = reinterpret_cast<GenericRegion *>(h + 1);
    return true;
}

// A region's screen position as whole pixels; loaded values far off (or
// not numbers) only need to stay far off.
int ScreenPixel(float v) {
    // A NaN fails every comparison, so the negated test sends it here; casting it to int would be
    // undefined.
    if (!(v > -1.0e6f))
        return -1000000;
    if (!(v < 1.0e6f))
        return 1000000;
    return static_cast<int>(v);
}

} // namespace

void AddRegion(GenericRegion *region) {
    if (region->Type == REGION_RAIN && region->Intensity == 0.0f)
        region->Type = REGION_TUNNEL;
    // Links that came with the chunk's bytes mean nothing. A region whose type has no list stays
    // unlinked.
    region->Next.Offset = region->Prev.Offset = 0;
    if (region->Type >= 0 && region->Type < NUM_REGION_TYPES)
        RegionLists[region->Type].AddTail(region);
}

void RemoveRegion(GenericRegion *region) {
    for (bTList32<GenericRegion> &list : RegionLists)
        if (list.IsInList(region)) {
            list.Remove(region);
            return;
        }
}

int LoaderWeatherMan(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_WEATHER_MAN)
        return 0;
    WeatherManHeader *h = nullptr;
    GenericRegion *regions = nullptr;
    if (!Locate(chunk, &h, &regions))
        return 1;
    if (LoadedRegions) {
        bReleasePrintf("WeatherMan: a second weather chunk refused while one is loaded\n");
        return 1;
    }
    for (int i = 0; i < h->NumRegions; ++i) {
        regions[i].Name[sizeof(regions[i].Name) - 1] = 0;
        regions[i].GroupName[sizeof(regions[i].GroupName) - 1] = 0;
        AddRegion(&regions[i]);
    }
    LoadedRegions = regions;
    NumLoadedRegions = h->NumRegions;
    if (PrintChunkLoading)
        bPrintf("WeatherMan: loaded %d weather regions\n", h->NumRegions);
    return 1;
}

int UnloaderWeatherMan(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_WEATHER_MAN)
        return 0;
    WeatherManHeader *h = nullptr;
    GenericRegion *regions = nullptr;
    // A chunk refused as the second one has a different table from LoadedRegions, so its unload
    // leaves the live lists alone.
    if (!Locate(chunk, &h, &regions) || regions != LoadedRegions)
        return 1;
    for (int i = 0; i < NumLoadedRegions; ++i)
        RemoveRegion(&regions[i]);
    LoadedRegions = nullptr;
    NumLoadedRegions = 0;
    return 1;
}

void getHorizonColour(eView *, int x, int y, unsigned int *r, unsigned int *g, unsigned int *b,
                      unsigned int *a) {
    float W = 0.0f, R = 0.0f, G = 0.0f, B = 0.0f;
    for (GenericRegion *region : RegionLists[REGION_HORIZON_COLOUR]) {
        if (!(region->modifier > 0.0f) || !std::isfinite(region->modifier))
            continue; // off (a loaded infinity would only give no number)
        const int dx = std::abs(ScreenPixel(static_cast<float>(x)) - ScreenPixel(region->ScreenPosX));
        const int dy = std::abs(ScreenPixel(static_cast<float>(y)) - ScreenPixel(region->ScreenPosY));
        // Approximates the distance without a square root: for 40 and 30 pixels it gives 40 + 7 =
        // 47, where the true one is 50.
        const int distance = std::max(dx, dy) + (std::min(dx, dy) >> 2);
        // At distance 0 the weight equals the region's modifier; with distfall at 0.45 it falls
        // linearly to zero at about 284 pixels (128 / 0.45).
        const float w = (128.0f - static_cast<float>(distance) * distfall) / 128.0f * region->modifier;
        if (w < 0.0f)
            continue;
        if (1.0f - W >= 0.0f) {
            // A region gets half of its weight in the room that earlier ones left, so list order
            // matters: two of weight 0.5 get shares of 0.25 and 0.125. Once W passes 1, later
            // regions add no colour.
            const float share = w * (1.0f - W) * 0.5f;
            R += share * static_cast<float>(region->FogColour & 0xFF);
            G += share * static_cast<float>(region->FogColour >> 8 & 0xFF);
            B += share * static_cast<float>(region->FogColour >> 16 & 0xFF);
        }
        W += w;
    }
    if (W > 0.0f) {
        R = std::min(R * distColAff, 255.0f);
        G = std::min(G * distColAff, 255.0f);
        B = std::min(B * distColAff, 255.0f);
    }
    for (float *c : {&R, &G, &B})
        if (!(*c >= 0.0f))
            *c = 0.0f; // a sum that is no number
    *r = static_cast<unsigned int>(R);
    *g = static_cast<unsigned int>(G);
    *b = static_cast<unsigned int>(B);
    // Channels adding up to 192 halve a, and 384 or more leave it as it was; with no region in
    // reach a becomes 0.
    const float brightness = std::min(static_cast<float>(*r + *g + *b) / 384.0f, 1.0f);
    *a = static_cast<unsigned int>(static_cast<float>(*a) * brightness);
}
