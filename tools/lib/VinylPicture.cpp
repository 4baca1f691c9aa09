/*
 * Runs a vinyl through the rasteriser into the canvas's own pixels, and can pass that picture
 * through a palette and back. Draw sets the rasteriser up afresh on each call, lends it four work
 * buffers owned by the canvas, then steps it until it reports that it is done. The pixels are not
 * cleared between draws, so successive vinyls build up in one picture.
 */
#include "tools/lib/VinylPicture.hpp"

#include <cstring>

namespace {

// A buffer's first 16-byte boundary, with room for size bytes after it.
void *Aligned(std::vector<uint8_t> &bytes, size_t size) {
    // The 16 spare bytes cover the largest shift, 15. A base ending in 5 moves by 11, and the
    // outer mask turns 16 into 0 for a base already aligned. The pointer holds only until the
    // vector is next assigned.
    bytes.assign(size + 16, 0);
    const uintptr_t base = reinterpret_cast<uintptr_t>(bytes.data());
    return bytes.data() + ((16 - (base & 15)) & 15);
}

} // namespace

VinylCanvas::VinylCanvas(int width, int height)
    : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * height, 0) {
    mTarget.Initialize(width, height, mPixels.data(), width);
}

int VinylCanvas::Draw(VinylSystem::Vinyl *vinyl, const VinylDrawOptions &options) {
    using namespace VinylSystem;
    VinylSystem::Rasterizer &r = mRasterizer;
    r.Initialize(mWidth, mHeight);
    // The sizes are asked for after Initialize, which is what receives the canvas dimensions.
    const int bits = r.m_FillBitField.GetBufferSize();
    r.SetFillBuffer(Aligned(mFill, static_cast<size_t>(bits)), bits);
    r.SetLineBuffer(Aligned(mLine, static_cast<size_t>(bits)), bits);
    r.SetStrokeBuffer(Aligned(mStroke, static_cast<size_t>(bits)), bits);
    const int floats = r.m_BlurCanvas.GetBufferSize();
    r.SetBlendBuffer(Aligned(mBlend, static_cast<size_t>(floats)), floats);
    r.SetTarget(&mTarget);
    r.SetVinyl(vinyl);
    r.SetTransform(options.Transform);
    r.SetMirror(options.Mirror);
    r.SetFast(options.Fast);
    r.SetFastColor(options.FastColor);
    r.SetTicker(options.Ticker);
    // These copies must outlive the Step loop, since the rasteriser is handed pointers to them;
    // the shorter list sets the number of pairs.
    std::vector<ColorPlat> compare = options.Compare, replace = options.Replace;
    r.SetReplacementColors(compare.data(), replace.data(),
                           static_cast<int>(std::min(compare.size(), replace.size())));
    int calls = 0;
    // Bounded so that a fault shows as a failure, never as a hang.
    while (calls < 1000000) {
        // Counted before the step, so a drawing finished at once returns 1.
        ++calls;
        if (r.Step(options.Budget))
            break;
    }
    return calls;
}

bool VinylCanvas::Through8Bit(std::vector<unsigned int> *out, int maxColors) {
    std::vector<unsigned char> indices(mPixels.size());
    std::vector<unsigned int> palette(256, 0);
    std::vector<uint8_t> work(static_cast<size_t>(VinylSystem::kCompressWorkspaceSize));
    if (!mTarget.CompressTo8Bit(indices.data(), palette.data(), maxColors, work.data(),
                                static_cast<int>(work.size())))
        return false;
    out->resize(mPixels.size());
    for (size_t i = 0; i < indices.size(); ++i)
        (*out)[i] = palette[indices[i]];
    return true;
}
