#pragma once
// Movies made by the writers, held in the arena and played by the movie
// library from memory, and their pictures read back as raster images.

#include "Host/ipu/Bt601.hpp"
#include "Lumivex/Texture.hpp"
#include "Misc/Timer.hpp"
#include "MoviePlayer/MoviePlayerRcmp.hpp"
#include "MoviePlayer/RCMP/AvPlayer.hpp"
#include "MoviePlayer/RCMP/RCMP.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/MovieWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace MovieTest {

// The library's hooks as the player sets them.
inline void UsePlayerHooks() {
    rcmp_sys.AllocMemFunc = RCMP_PlayerAllocAlign;
    rcmp_sys.FreeMemFunc = RCMP_PlayerFree;
    rcmp_sys.m_DefaultMemDir = 0;
    OvurShape::GraphObject::SetAllocator(&gShapeMemoryAllocator);
}

// Bytes in the arena, ended by a chunk whose identifier is 0 (what a movie
// read from memory stops at).
struct ArenaMovie {
    uint8_t *p = nullptr;
    int size = 0;
    explicit ArenaMovie(const std::vector<uint8_t> &bytes) : size(static_cast<int>(bytes.size()) + 8) {
        p = static_cast<uint8_t *>(bMalloc(size, bMemoryAlignmentFlags(64)));
        std::memcpy(p, bytes.data(), bytes.size());
        const uint8_t end[8] = {0, 0, 0, 0, 8, 0, 0, 0};
        std::memcpy(p + bytes.size(), end, 8);
    }
    ~ArenaMovie() { bFree(p); }
    ArenaMovie(const ArenaMovie &) = delete;
    ArenaMovie &operator=(const ArenaMovie &) = delete;
};

// A stream player over a movie in memory.
struct Player {
    RCMP::AV_PLAYER *av = nullptr;
    explicit Player(const ArenaMovie &movie, RCMP::SOUND_ENUM sound = RCMP::SOUND_OFF, int buffer = 409600) {
        av = RCMP::New<RCMP::AV_PLAYER>("", reinterpret_cast<const char *>(movie.p), buffer, RCMP::FROM_MEM,
                                        sound);
    }
    // Exactly `size` bytes, with no end chunk behind them.
    Player(const uint8_t *movie, int size, RCMP::SOUND_ENUM sound = RCMP::SOUND_OFF) {
        av = RCMP::New<RCMP::AV_PLAYER>("", static_cast<const void *>(movie), size, 409600, sound);
    }
    ~Player() { RCMP::Delete(av); }
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;
};

// A picture as a raster of 32-bit texels, by the player's own conversion.
struct Raster {
    int width = 0, height = 0;
    std::vector<uint32_t> texels;
    uint32_t At(int x, int y) const { return texels[static_cast<size_t>(y) * width + x]; }
};

inline Raster ToRaster(const RCMP::FRAME *frame) {
    Raster r;
    OvurShape::TextureElement *t = frame && frame->m_Shp ? frame->m_Shp->GetTexture() : nullptr;
    if (!t)
        return r;
    r.width = t->mWidth;
    r.height = t->mHeight;
    r.texels.assign(static_cast<size_t>(r.width) * r.height, 0);
    TextureInfo texture;
    MoviePlayerRcmp::FillInTextureInfo(r.texels.data(), &texture, frame->m_Shp);
    return r;
}

// The texels the player should show for the writer's picture: its YCbCr
// planes through the same conversion.
inline Raster Expected(const MovieWriter::Options &o, int frame) {
    std::vector<uint8_t> y, cb, cr;
    MovieWriter::PictureYuv(
        (o.picture ? o.picture : MovieWriter::Picture)(o.width, o.height, frame, o.frames), o.width, o.height,
        y, cb, cr);
    Raster r;
    r.width = o.width;
    r.height = o.height;
    r.texels.resize(static_cast<size_t>(o.width) * o.height);
    const int cw = (o.width + 1) / 2;
    for (int py = 0; py < o.height; ++py)
        Bt601::Row(&r.texels[static_cast<size_t>(py) * o.width], &y[static_cast<size_t>(py) * o.width],
                   &cb[static_cast<size_t>(py / 2) * cw], &cr[static_cast<size_t>(py / 2) * cw], o.width, 1);
    return r;
}

// Peak signal to noise over the colour channels of the shared area.
inline double Psnr(const Raster &a, const Raster &b, int width, int height) {
    double sum = 0.0;
    long n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int d = static_cast<int>((a.At(x, y) >> (8 * c)) & 0xFF) -
                              static_cast<int>((b.At(x, y) >> (8 * c)) & 0xFF);
                sum += d * d;
                ++n;
            }
    if (sum == 0.0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

inline std::vector<uint8_t> Movie(const MovieWriter::Options &o) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(MovieWriter::Write(o, bytes, error)) << error;
    return bytes;
}

// One main-loop pass of real time.
inline void Step(float seconds) {
    RealTimeElapsed = seconds;
    AdvanceRealTime();
}

} // namespace MovieTest
