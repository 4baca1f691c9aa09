#pragma once
// Scan conversion: the pixels of points, lines, triangles and sprites as
// spans for the pixel pipeline. Pixel (x, y) is sampled at its integer
// coordinates; a primitive covers it when the sample lies inside, or on a
// top or left edge.

#include "Host/gs/GsState.hpp"
#include "Host/gs/PixelPipeline.hpp"

#include <algorithm>
#include <cstdint>

namespace Host::Gs {

void DrawPoint(const DrawSetup &d, const Vertex &v);
void DrawLine(const DrawSetup &d, const Vertex &a, const Vertex &b);
void DrawTriangle(const DrawSetup &d, const Vertex &a, const Vertex &b, const Vertex &c);

// A triangle's rows inside the scissor, from its highest and lowest corners
// alone (none when First > Last): many triangles of a frame have none, and
// are told apart before anything else, by the caller too.
struct TriangleRowRange {
    int64_t First, Last;
};
[[gnu::always_inline]] inline TriangleRowRange RowsInside(const DrawSetup &d, const Vertex &a, const Vertex &b,
                                                         const Vertex &c) {
    // The highest and lowest corners before the offset: one subtraction each.
    const int64_t high = std::min(a.Y, std::min(b.Y, c.Y)), low = std::max(a.Y, std::max(b.Y, c.Y));
    // Ceilings of the 12.4 heights: a row's centre on the top corner is in.
    const int64_t top = (high - d.OfY + 15) >> 4, bottom = (low - d.OfY + 15) >> 4;
    return {std::max<int64_t>(top, d.ScY0), std::min<int64_t>(bottom - 1, d.ScY1)};
}
// DrawTriangle with RowsInside worked out, some rows in it.
void DrawTriangleRows(const DrawSetup &d, const Vertex &a, const Vertex &b, const Vertex &c,
                      TriangleRowRange rows);
// The copy of it DrawTriangleRows runs where WideKernels(), built for AVX2
// processors, and the other: for loops of the same two kinds, which chose.
__attribute__((target("avx2"))) void DrawTriangleRowsWide(const DrawSetup &d, const Vertex &a,
                                                          const Vertex &b, const Vertex &c,
                                                          TriangleRowRange rows);
void DrawTriangleRowsNarrow(const DrawSetup &d, const Vertex &a, const Vertex &b, const Vertex &c,
                            TriangleRowRange rows);
// A vertex and its values as the copy for AVX2 processors sets a triangle
// up from them, worked out once for all the triangles of a strip that share
// it: S and T scaled to the texture's size, Q and Z (the doubles of
// TexSize * (S, T), Q, Z), and its corner after the offset.
struct alignas(32) TakenCorner {
    double Stqz[4];
    double X, Y;
    Vertex V;
};
// A triangle's rows inside the scissor and the columns its corners span
// inside it, worked out for a strip's triangles together: the triangles
// with neither are told apart there.
struct TakenBounds {
    int32_t First, Last, Left, Right;
};
// Where a triangle's spans went among the held spans: From to To, none of
// them drawn yet by another's (the held spans' end, From and To alike,
// where the triangle has none and held nothing). From is null where they
// were not held so (not held, or held spans drawn between its rows).
struct HeldRows {
    Span *From, *To;
};
// DrawTriangleRowsWide with the corners' values taken already, some rows
// and some columns in the triangle's bounds (read where the strip keeps
// them: passed in registers, they were stored to the stack again).
__attribute__((target("avx2"))) HeldRows DrawTakenTriangleRows(const DrawSetup &d, const TakenCorner &a,
                                                               const TakenCorner &b, const TakenCorner &c,
                                                               const TakenBounds &bounds);
// DrawTakenTriangleRows for the triangles of a strip in `draw` (a bit
// each, from the first of the corners `v`) that the last strip drawn so
// left in `rows`, of the same corners but for S and T, under a set-up of
// the same geometry (HeldGeometry), no held span written since
// (HeldWrites): those still held so have only their S, T and steps worked
// out anew (a model's detail pass draws its strips again so). `rows`
// becomes where they went.
__attribute__((target("avx2"))) void DrawStripRows(const DrawSetup &d, const TakenCorner *v,
                                                   const TakenBounds *bounds, uint64_t draw, HeldRows *rows);
// Triangles whose rows went into the held spans so far.
uint64_t HeldWrites();
// What of a set-up the held spans of a strip's triangles depend on, but
// for their S and T: equal for two set-ups, equal spans of equal corners.
struct HeldGeometry {
    int32_t OfX = 0, OfY = 0, ScX0 = 0, ScX1 = -1, ScY0 = 0, ScY1 = -1;
    double ColumnLo = 0, ColumnHi = 0;
    bool Iip = false, StqDepth = false;
    explicit HeldGeometry(const DrawSetup &d)
        : OfX(d.OfX), OfY(d.OfY), ScX0(d.ScX0), ScX1(d.ScX1), ScY0(d.ScY0), ScY1(d.ScY1),
          ColumnLo(d.ColumnLo[0]), ColumnHi(d.ColumnHi[0]), Iip(d.Iip), StqDepth(d.StqDepth) {}
    HeldGeometry() = default;
    bool operator==(const HeldGeometry &) const = default;
};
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
// DrawHeldSpans before a write of `value` to register `address`, which a
// model's first pass may wait across for its detail pass.
void DrawHeldSpansBefore(uint32_t address, uint64_t value);

} // namespace Host::Gs
