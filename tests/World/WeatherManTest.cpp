// Weather regions loaded into their lists (a rain region without rain is a
// tunnel), damaged chunks refused, and the horizon colour at screen
// positions.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "World/WeatherMan.hpp"
#include "Support/ArenaChunk.hpp"
#include "tools/lib/WeatherWriter.hpp"

namespace {

// Writes weather regions into chunk bytes, loads them through the weather loader and checks the
// global RegionLists and the colour that getHorizonColour derives from them. Horizon describes one
// region, Bytes turns regions into a chunk, and Loaded keeps that chunk loaded for a scope. The
// lists are shared by all tests, so a chunk has to be unloaded before the next one is loaded;
// Loaded does this in its destructor and checks that the lists are empty again.
WeatherRegionSource Horizon(float x, float y, float modifier, int r, int g, int b) {
    WeatherRegionSource s;
    s.Name = "HORIZON";
    s.Type = REGION_HORIZON_COLOUR;
    s.ScreenPos[0] = x, s.ScreenPos[1] = y;
    s.Modifier = modifier;
    // Red sits in the lowest byte, then green, then blue: (200, 100, 50) packs to 0x003264C8.
    s.FogColour = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
    return s;
}

// A count of -1 leaves the region count to the writer; another value goes into the header as it
// is, which is how the damaged chunks get a false count.
std::vector<uint8_t> Bytes(const std::vector<WeatherRegionSource> &regions, int version = kWeatherManVersion,
                           int count = -1) {
    ChunkWriter w;
    WriteWeatherChunk(w, regions, version, count);
    return w.Bytes();
}

// A loaded chunk for the length of a test.
struct Loaded {
    explicit Loaded(const std::vector<uint8_t> &bytes) : chunk(bytes) {
        text = CaughtPrints([&] { EXPECT_EQ(LoaderWeatherMan(chunk.Chunk()), 1); });
    }
    ~Loaded() {
        // The destructor body runs before the members are destroyed, so the chunk's memory is
        // still there while its regions leave the lists.
        UnloaderWeatherMan(chunk.Chunk());
        for (auto &list : RegionLists)
            EXPECT_TRUE(list.IsEmpty());
    }
    ArenaChunk chunk;
    std::string text;
};

struct Colour {
    unsigned int r, g, b, a;
};
Colour At(int x, int y, unsigned int a = 128) {
    Colour c{0, 0, 0, a};
    // Alpha goes both ways: the caller's value goes in and comes back scaled by the brightness of
    // the colour.
    getHorizonColour(nullptr, x, y, &c.r, &c.g, &c.b, &c.a);
    return c;
}

TEST(WeatherRegions, ListedByKindWithRainWithoutRainAsTunnel) {
    WeatherRegionSource fog, dry, wet, odd;
    fog.Type = REGION_FOG_VOLUME;
    dry.Type = wet.Type = REGION_RAIN;
    dry.Intensity = 0.0f;
    wet.Intensity = 0.5f;
    odd.Type = static_cast<RegionType>(12);
    Loaded l(Bytes({fog, dry, wet, odd, Horizon(0, 0, 1, 1, 2, 3)}));
    EXPECT_EQ(l.text, "");
    EXPECT_EQ(RegionLists[REGION_FOG_VOLUME].CountElements(), 1);
    EXPECT_EQ(RegionLists[REGION_TUNNEL].CountElements(), 1);
    EXPECT_EQ(RegionLists[REGION_RAIN].CountElements(), 1);
    EXPECT_EQ(RegionLists[REGION_HORIZON_COLOUR].CountElements(), 1);
    // The loader changes the region's own Type as well as the list it goes into.
    EXPECT_EQ(RegionLists[REGION_TUNNEL].GetHead()->Type, REGION_TUNNEL);
    int listed = 0;
    for (auto &list : RegionLists)
        listed += list.CountElements();
    EXPECT_EQ(listed, 4) << "a kind outside 0-8 is not listed";
}

TEST(WeatherRegions, DamagedOrOtherVersionChunksAreNotUsed) {
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool message;
    };
    std::vector<uint8_t> tiny = Bytes({});
    tiny.resize(8 + 12); // the header is cut
    // The chunk's size field is set to 12, little-endian, to agree with the shortened buffer.
    tiny[4] = 12, tiny[5] = tiny[6] = tiny[7] = 0;
    const Case cases[] = {
        {"count past the chunk", Bytes({Horizon(0, 0, 1, 9, 9, 9)}, kWeatherManVersion, 2), true},
        {"negative count", Bytes({}, kWeatherManVersion, -5), true},
        {"huge count", Bytes({Horizon(0, 0, 1, 9, 9, 9)}, kWeatherManVersion, 0x7FFFFFFF), true},
        {"no header", tiny, true},
        {"version 1", Bytes({Horizon(0, 0, 1, 9, 9, 9)}, 1), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ArenaChunk chunk(c.bytes);
        const std::string text = CaughtPrints([&] { EXPECT_EQ(LoaderWeatherMan(chunk.Chunk()), 1); });
        // The loader returns 1 for a refused chunk too, so only the message and the empty lists
        // show the refusal. Another version is passed over without a message.
        EXPECT_EQ(text.find("WeatherMan: weather chunk of") != std::string::npos, c.message) << text;
        for (auto &list : RegionLists)
            EXPECT_TRUE(list.IsEmpty());
        UnloaderWeatherMan(chunk.Chunk());
    }
}

TEST(HorizonColour, WeightsAndGain) {
    {
        const Colour none = At(100, 100);
        EXPECT_EQ(none.r + none.g + none.b, 0u);
        EXPECT_EQ(none.a, 0u) << "no horizon region leaves no alpha";
    }
    Loaded l(Bytes({Horizon(100, 50, 1.0f, 200, 100, 50)}));
    const Colour c = At(100, 50);
    EXPECT_EQ(c.r, static_cast<unsigned int>(200 * 0.5f * distColAff));
    EXPECT_EQ(c.g, static_cast<unsigned int>(100 * 0.5f * distColAff));
    EXPECT_EQ(c.b, static_cast<unsigned int>(50 * 0.5f * distColAff));
    EXPECT_EQ(c.a, static_cast<unsigned int>(128.0f * static_cast<float>(c.r + c.g + c.b) / 384.0f));
    // Eight pixels right and four down: distance 8 + 4 / 4 = 9.
    const Colour off = At(108, 54);
    // The weight is 1 at the region's own position and falls linearly with distance. The distance
    // of 9 stands close to the true 8.94 without a square root.
    const float w = (128.0f - 9.0f * distfall) / 128.0f;
    EXPECT_EQ(off.r, static_cast<unsigned int>(w * 0.5f * 200.0f * distColAff));
    // Far enough for a negative weight: nothing.
    const Colour far = At(100 + 300, 50);
    EXPECT_EQ(far.r + far.g + far.b, 0u);
}

TEST(HorizonColour, PastFullWeightLaterRegionsAddNothingAndDisabledOnesNothingAtAll) {
    Loaded l(
        Bytes({Horizon(0, 0, 1.0f, 100, 0, 0), Horizon(0, 0, 0.5f, 0, 0, 0), Horizon(0, 0, 1.0f, 0, 200, 0),
               Horizon(0, 0, 0.0f, 0, 0, 200), Horizon(0, 0, -1.0f, 0, 0, 200)}));
    // The first region brings the weight to 1 and the black second one takes it past 1 without
    // changing the colour, so red keeps its full value.
    const Colour c = At(0, 0);
    EXPECT_EQ(c.r, static_cast<unsigned int>(100 * 0.5f * distColAff));
    EXPECT_EQ(c.g, 0u) << "the third region comes after the weight passed 1";
    EXPECT_EQ(c.b, 0u) << "modifiers of 0 or less are off";
}

TEST(HorizonColour, ClampedTo255AndAlphaScaledAtMostByOne) {
    Loaded l(Bytes({Horizon(0, 0, 2.0f, 255, 255, 10)}));
    const Colour c = At(0, 0, 200);
    EXPECT_EQ(c.r, 255u);
    EXPECT_EQ(c.g, 255u);
    EXPECT_EQ(c.b, static_cast<unsigned int>(10.0f * distColAff));
    // Red and green alone sum to 510, more than 384, so the scale would exceed 1 and is held
    // there.
    EXPECT_EQ(c.a, 200u) << "a bright colour keeps the caller's alpha";
}

TEST(HorizonColour, LoadedExtremesGiveNoColour) {
    Loaded l(Bytes({Horizon(-2147483648.0f, 0, 1.0f, 255, 255, 255), Horizon(3.0e38f, 0, 1.0f, 255, 255, 255),
                    Horizon(0, 0, std::numeric_limits<float>::infinity(), 255, 255, 255),
                    Horizon(0, 0, std::numeric_limits<float>::quiet_NaN(), 255, 255, 255)}));
    // The infinite and NaN modifiers belong to regions right at this position, so distance does
    // not rule them out. A NaN compares false with everything, so a plain test for 0 or less would
    // let it through.
    const Colour c = At(0, 0);
    EXPECT_EQ(c.r + c.g + c.b, 0u);
    EXPECT_EQ(c.a, 0u);
}

} // namespace
