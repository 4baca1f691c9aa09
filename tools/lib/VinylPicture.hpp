#pragma once
// Draws a vinyl through the game's rasteriser into a 32-bit picture, with
// the buffers the rasteriser is lent, and reduces it to 256 colours as the
// skin compositor does for palette skins.

#include <vector>

#include "VinylSystem/Rasterizer.hpp"
#include "tools/lib/VinylWriter.hpp"

struct VinylDrawOptions {
    VinylSystem::VinylTransform Transform;
    bool Mirror = false;
    bool Fast = false;
    float Budget = 0.0f; // fast mode, milliseconds a call
    VinylSystem::ColorPlat FastColor{255, 255, 255, 255};
    std::vector<VinylSystem::ColorPlat> Compare, Replace;
    VinylSystem::Rasterizer::TickerFunction Ticker = nullptr;
};

class VinylCanvas {
public:
    VinylCanvas(int width, int height);
    // Draws over what the picture holds; returns the number of Step calls.
    int Draw(VinylSystem::Vinyl *vinyl, const VinylDrawOptions &options = {});
    // The picture as 8-bit indices through its palette, expanded back to
    // 32 bits; false when the compression refuses.
    bool Through8Bit(std::vector<unsigned int> *out, int maxColors = 256);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    std::vector<unsigned int> &Pixels() { return mPixels; }
    VinylSystem::BitMap32 &Target() { return mTarget; }
    VinylSystem::Rasterizer &GetRasterizer() { return mRasterizer; }

private:
    int mWidth, mHeight;
    std::vector<unsigned int> mPixels;
    std::vector<uint8_t> mFill, mLine, mStroke, mBlend;
    VinylSystem::BitMap32 mTarget;
    VinylSystem::Rasterizer mRasterizer;
};
