#pragma once
// Scan conversion: the pixels of points, lines, triangles and sprites as
// spans for the pixel pipeline. Pixel (x, y) is sampled at its integer
// coordinates; a primitive covers it when the sample lies inside, or on a
// top or left edge.

#include "Host/gs/GsState.hpp"
#include "Host/gs/PixelPipeline.hpp"

namespace Host::Gs {

void DrawPoint(const DrawSetup &d, const Vertex &v);
void DrawLine(const DrawSetup &d, const Vertex &a, const Vertex &b);
void DrawTriangle(const DrawSetup &d, const Vertex &a, const Vertex &b, const Vertex &c);
// Draws any held triangle spans first.
void DrawSprite(const DrawSetup &d, const Vertex &a, const Vertex &b);

// While held, the spans of consecutive triangles of one set-up are kept
// and drawn together; the caller draws them (false) before anything else
// may see the memory or change the set-up. `setupChanges`
// says a set-up is about to change (not so a change of K alone that keeps
// its textures).
void HoldTriangleSpans(bool hold);
void DrawHeldSpans(bool setupChanges = false);
// While kept, HoldTriangleSpans(false) leaves the held spans for the next
// hold; false draws them. Whatever may see the memory or the set-up in
// between draws them first (DrawAnyHeldSpans).
void KeepHeldSpans(bool keep);
void DrawAnyHeldSpans();

} // namespace Host::Gs
