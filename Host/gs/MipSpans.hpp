#pragma once
// Spans of primitives whose level of detail is chosen per pixel. The level
// depends only on Q, which runs linearly along a span, and stays one level
// (or the base under one filter) over wide ranges of Q: a span whose pixels
// all lie in one such range is drawn as a primitive of that level alone.

#include "Host/gs/PixelPipeline.hpp"

namespace Host::Gs {

using SpanDrawer = void (*)(const DrawSetup &, const Span *, int);

// Draws the spans of a primitive whose level of detail varies by pixel
// (d.PerPixelLod), in order: runs of spans whose every pixel samples one
// level with one filter go to `draw` under a set-up of that level and filter
// (coordinates shifted to the level), the others under d itself.
void DrawMipSpans(const DrawSetup &d, const Span *spans, int count, SpanDrawer draw);
// The same without copies of the spans: `draw` takes the shift of a level
// as its last argument (0: each span keeps its own).
using ShiftedSpanDrawer = void (*)(const DrawSetup &, const Span *, int, uint32_t);
void DrawMipSpans(const DrawSetup &d, const Span *spans, int count, ShiftedSpanDrawer draw);
// Where DrawMipSpans hands all of the spans of each of `setups` set-ups the
// primitive set-up keeps (or of one whose level does not vary by pixel) to
// one set-up and shift, those (the spans' S and T are not read; their Q is
// looked at once for all); false elsewhere.
bool SetupsOfSpans(const DrawSetup *const *d, int setups, const Span *spans, int count,
                   const DrawSetup **under, uint32_t *shift);

namespace MipDetail {

// The general path's choice for a pixel at level of detail lod: a level of
// the chain (0 to kMaxMipLevel, sampled with MMIN's filter), the base under
// the magnifying or the minifying filter, or none where two levels blend.
constexpr int kBlend = -1, kMag = kMaxMipLevel + 1, kMin = kMaxMipLevel + 2;
int ChoiceOfLod(const MipChain *chain, float lod);

// The choice every pixel of a span takes, from the span's range of Q
// alone, or kBlend where the range holds more than one (or lies too near
// where the choice changes to tell without the pixels' own arithmetic).
int ChoiceOfSpan(const DrawSetup &d, const Span &sp);

// Room kept with each set-up the primitive set-up hands out, for the
// set-ups of its levels and filters: each made once while that set-up stays
// as it is (Made is cleared whenever it is made again).
struct ChoiceSetups {
    uint32_t Made = 0; // a bit for each choice made
    DrawSetup Of[kMin + 1];
};
// The room kept with d, or null where d is a set-up made elsewhere.
ChoiceSetups *ChoiceSetupsOf(const DrawSetup &d);
// Where the set-ups the primitive set-up keeps lie, their choices' with
// them, and a count of the times one of the set-ups was made: while it
// stays, the bytes at each of their places stay too (a choice's is made
// only after its set-up, before anything reads it).
// Each drawing thread's own (PerThread.hpp).
struct KeptSetups {
    uintptr_t At = 0;
    size_t Size = 0;
    uint64_t Made = 0;
};
[[gnu::always_inline]] inline KeptSetups &TheKeptSetups() {
    return Mine<struct KeptSetupsTag, KeptSetups>::Get();
}
inline bool IsKeptSetup(const DrawSetup &d) {
    const KeptSetups &k = TheKeptSetups();
    return reinterpret_cast<uintptr_t>(&d) - k.At < k.Size;
}

} // namespace MipDetail

} // namespace Host::Gs
