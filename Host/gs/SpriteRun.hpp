#pragma once
// Sprites drawn straight from local memory: the full-screen passes (copies,
// channel moves, shrinks and blurs of buffers just drawn, re-read under
// other formats) without the texture cache, whose tiles every pass
// invalidates, and without the span pipeline's set-up for every row.

#include "Host/gs/PixelPipeline.hpp"

#include <cstdint>

namespace Host::Gs {

// The pixels the rasteriser found for a sprite: columns [X0, X1) of rows
// Y0..Y1, inside the scissor; the first row's span (colour, depth, U and
// its step are the same in every row) and the V of each row.
struct SpriteRows {
    int32_t X0, X1, Y0, Y1;
    const Span *First;
    const int32_t *V;
};

// Whether a primitive's set-up lets its sprites take this path; each sprite
// is checked again by DrawSpriteRun.
bool SpriteRunApplies(const DrawSetup &d);
// Draws the sprite and returns true, or returns false, having drawn
// nothing, when it must take the general path.
bool DrawSpriteRun(const DrawSetup &d, const SpriteRows &s);

} // namespace Host::Gs
