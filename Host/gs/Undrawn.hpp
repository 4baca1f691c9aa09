#pragma once
// Drawing without pixels (SetDrawPixels): the flag the kicks test and the
// pages that primitives taken without their pixels would have written.

#include "Host/gs/GsState.hpp"

#include <cstdint>

namespace Host::Gs {

// Formats primitives draw into; others draw as 32-bit.
bool IsDrawablePsm(uint32_t psm);
// False while the GS draws no pixels (SetDrawPixels): registers, transfers
// and readbacks are kept, but no primitive is set up and the VU1 runs no
// program whose only output is primitives (DrawWorkers.hpp's feed mode).
inline bool gDrawPixels = true;
// A primitive of context `ctxt` was left undrawn: the pages its frame and
// depth buffers hold inside the scissor become undrawn (NotePrimitive asks
// again only when the registers may have changed).
void MarkUndrawn(const GsState &s, uint32_t ctxt);
// Whether a rectangle of a buffer lies on undrawn pages.
bool HoldsUndrawn(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0, uint32_t x1,
                  uint32_t y1);
// A rectangle of a buffer now holds what undrawn pages gave it (a copy).
void SpreadUndrawn(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0, uint32_t x1,
                   uint32_t y1);
// Memory cleared: no page holds undrawn pixels.
void ForgetUndrawn();
// `what` reads the rectangle back: drawn pixels from here on when it holds
// undrawn ones, as the reader sees what was never drawn.
void ReadingBack(const char *what, const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0,
                 uint32_t x1, uint32_t y1);

} // namespace Host::Gs
