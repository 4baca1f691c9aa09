#pragma once
// Triangle spans that read a buffer as 8-bit indexes through the CLUT under
// clamped bilinear filtering, into a 32-bit frame whose depth is neither
// tested nor written: the screen meshes laid over a frame (the distance
// fog). Each span's texel rows are read straight from local memory, the
// indexes of a run at once and their colours from the palette, instead of
// through the texture cache, whose tiles every such primitive would decode
// again; the same pixels as the general path.

#include "Host/gs/PixelPipeline.hpp"

namespace Host::Gs {

// Draws the spans of a primitive and answers true when it is one of those;
// false leaves them, all undrawn, to the general path.
bool DrawIndexedSpans(const DrawSetup &d, const Span *spans, int count);

// Whether d is of the set-ups DrawIndexedSpans may draw (their spans
// still to be asked).
bool IndexedSpansMayApply(const DrawSetup &d);

// Whether no page of d's texture is one the frame (or the depth buffer,
// when written) has inside the scissor: then no pixel drawn changes a
// texel, and local memory holds what the texture cache would.
bool TextureApartFromFrame(const DrawSetup &d);

} // namespace Host::Gs
