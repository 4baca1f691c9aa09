#pragma once
// Textured spans into 16-bit frames whose depth is neither tested nor
// written (the environment map's sphere is drawn so): texels, texture
// function, blend and the 16-bit store in one pass per run, the same
// pixels as the general path.

#include "Host/gs/PixelPipeline.hpp"

namespace Host::Gs {

// Draws the spans of a primitive and answers true when it is one of those;
// false leaves them to the general path.
bool DrawHalfFrameSpans(const DrawSetup &d, const Span *spans, int count);

} // namespace Host::Gs
