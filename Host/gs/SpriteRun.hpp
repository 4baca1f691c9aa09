#pragma once
// Sprites drawn straight from local memory: the full-screen passes (copies,
// channel moves, shrinks and blurs of buffers just drawn, re-read under
// other formats) without the texture cache, whose tiles every pass
// invalidates, and without the span pipeline's set-up for every row.

#include "Host/gs/PixelPipeline.hpp"

#include <cstdint>

namespace Host::Gs {

// What the sprite run made of a sprite's rows, kept by the rasteriser with
// them: the next sprite of the same rows goes straight to it while it holds.
struct SpriteHint {
    const void *Shape = nullptr;
    uint64_t Made = 0, State = 0;
};

// Where one of sprites drawn as one begins: its first column among all of
// theirs, and that column's texel column (16.16).
struct RunPiece {
    uint32_t At;
    int32_t U;
};

// The pixels the rasteriser found for a sprite: columns [X0, X1) of rows
// Y0..Y1, inside the scissor, with what they share (the texel column of
// the first and its step, 16.16; the colour and depth) and each row's
// texel row (16.16).
struct SpriteRows {
    int32_t X0, X1, Y0, Y1;
    int32_t U, dU;
    const int32_t *V;
    uint32_t Colour; // RGBA
    uint32_t Z;
    SpriteHint *Hint = nullptr; // kept with these rows, or none
    // V never falls or never rises down the rows: the least and the
    // greatest are the first and the last row's.
    bool Ordered = false;
    // Sprites drawn as one (DrawJoinedSpriteRun): each one's columns from
    // its own texel column, stepping by dU; none, from U.
    const RunPiece *Pieces = nullptr;
    uint32_t PieceCount = 0;
};

// Whether a primitive's set-up lets its sprites take this path; each sprite
// is checked again by DrawSpriteRun.
bool SpriteRunApplies(const DrawSetup &d);
// Draws the sprite and returns true, or returns false, having drawn
// nothing, when it must take the general path. Given held, a sprite the
// smear's draw takes is not drawn but *held set: the caller draws it later,
// with the sprites that continue it (DrawJoinedSpriteRun) or alone, before
// anything else may see the memory.
bool DrawSpriteRun(const DrawSetup &d, const SpriteRows &s, bool *held = nullptr);
// Sprites that continue each other side by side (the same rows, abutting
// columns, texel columns stepping on from one to the next) as one: s is
// all of them. True having drawn them by the smear's draw; false, having
// drawn nothing, when they must be drawn one by one.
bool DrawJoinedSpriteRun(const DrawSetup &d, const SpriteRows &s);
// The same for a sprite whose rows come with a hint, straight from what it
// keeps, for a set-up DrawSpriteRun took last; false, having drawn nothing,
// when that does not hold (DrawSpriteRun then decides).
bool DrawHintedSpriteRun(const DrawSetup &d, const SpriteRows &s);

} // namespace Host::Gs
