/*
 * Draws the path sets of a vinyl into the target bitmap as a state machine that Step advances. For
 * each path set, DrawPath traces the curves into a fill map and an outline map, both at twice the
 * target's width and height, and records the touched area in the dirty rectangles. The later
 * states sample those maps to composite the fill, gradient, glow, shadow and stroke. The order
 * matters: the distance field must exist before glow and shadow read it, and the stroke is
 * convolved before it is filled. All states share the maps, the rectangles and the saved
 * thickness, which hold one path set at a time.
 */
#include "VinylSystem/Rasterizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bTicker.hpp"
#include "VinylSystem/Brush.hpp"

// Keeps the last two points back and thins corners out of the outline. After (0,0) and (1,0), the
// point (1,1) is a diagonal neighbour of the older one, so it replaces (1,0), which is never
// written.
void LineWriter::Write(VinylSystem::BitFieldMap *map, int x, int y) {
    if (x == m_LastX && y == m_LastY)
        return;
    if (std::abs(x - m_LastX2) == 1 && std::abs(y - m_LastY2) == 1) {
        m_LastX = x;
        m_LastY = y;
        return;
    }
    map->SetBit(m_LastX2, m_LastY2);
    m_LastX2 = m_LastX;
    m_LastY2 = m_LastY;
    m_LastX = x;
    m_LastY = y;
}

// Writes the two points Write still holds; without this call the end of a segment would be missing
// from the outline.
void LineWriter::Flush(VinylSystem::BitFieldMap *map) {
    map->SetBit(m_LastX2, m_LastY2);
    map->SetBit(m_LastX, m_LastY);
}

namespace VinylSystem {

namespace {

// Inside out on purpose: with the minimum high and the maximum at zero, the first point added sets
// both.
constexpr RasterRect kEmptyRect{0xFFFF, 0xFFFF, 0, 0};
// Below this a step cannot move t any more; such a step is taken as it is.
constexpr float kSmallestStep = 1.0f / 1048576.0f;

// Exactly Floor(x) + 1 for every x, whole numbers included. Edges cover the rows from Ceil of
// their top to Floor of their bottom, so an edge that starts where another ends begins on the next
// row and no row is counted twice.
int Ceil(float x) {
    return bFloatToInt(x + 1.0f);
}

int Floor(float x) {
    return bFloatToInt(x + 1.0f) - 1;
}

int ClampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Widens the rectangle on all sides but keeps it inside the map. The maxima are inclusive, hence
// the limits of width - 1 and height - 1.
RasterRect Grow(const RasterRect &r, int by, int width, int height) {
    return RasterRect{ClampInt(r.uMin - by, 0, width - 1), ClampInt(r.vMin - by, 0, height - 1),
                      ClampInt(r.uMax + by, 0, width - 1), ClampInt(r.vMax + by, 0, height - 1)};
}

ColorPlat ColorOf(const ColorUnion &c) {
    return c.color;
}

} // namespace

void Projection::Initialize(int width, int height, const VinylTransform &transform) {
    m_Width = static_cast<float>(width);
    m_Height = static_cast<float>(height);
    m_Transform = transform;
}

void Projection::ProjectPoint(bVector2 &p) const {
    const VinylTransform &t = m_Transform;
    // Both inputs are copied first, because p.x is overwritten before p.y is computed from them.
    const float x = p.x, y = p.y;
    p.x = (t.m1.x * x + t.m2.x * y + t.t.x) * m_Width;
    p.y = (t.m1.y * x + t.m2.y * y + t.t.y) * m_Height;
}

Rasterizer::TickerFunction Rasterizer::DefaultTicker() {
    return &bGetTicker;
}

void Rasterizer::Initialize(int width, int height) {
    m_Width = width;
    m_Height = height;
    m_AAWidth = 2 * width;
    m_AAHeight = 2 * height;
    m_FillBitField.Initialize(m_AAWidth, m_AAHeight);
    m_LineBitField.Initialize(m_AAWidth, m_AAHeight);
    m_StrokeBitField.Initialize(m_AAWidth, m_AAHeight);
    m_BlurCanvas.Initialize(width, height);
    m_CurrentStep = eRS_Started;
    m_CurrentPathSetIndex = 0;
    m_DirtyRect4XAA = kEmptyRect;
    m_DirtyRect = kEmptyRect;
    m_BlurRectSave = kEmptyRect;
}

// Copies at most four pairs, so the caller's arrays need not outlive the call. A null array
// switches replacement off.
void Rasterizer::SetReplacementColors(ColorPlat *compare, ColorPlat *replace, int count) {
    count = ClampInt(count, 0, 4);
    if (!compare || !replace)
        count = 0;
    for (int i = 0; i < count; ++i) {
        m_CompareColors[i] = compare[i];
        m_ReplaceColors[i] = replace[i];
    }
    m_NumReplacementColors = count;
}

// The first match wins and its result is not looked up again, so a pair of colours can be swapped
// with two entries.
ColorPlat Rasterizer::GetReplacementColor(ColorPlat colour) const {
    for (int i = 0; i < m_NumReplacementColors; ++i)
        if (m_CompareColors[i] == colour)
            return m_ReplaceColors[i];
    return colour;
}

PathSet *Rasterizer::CurrentPathSet() const {
    return m_pVinyl ? m_pVinyl->GetPathSet(m_CurrentPathSetIndex) : nullptr;
}

bool Rasterizer::Ready() const {
    // Fast drawing never blends, so it is lent no blend buffer.
    return m_pTarget && m_FillBitField.m_Bits && m_LineBitField.m_Bits && m_StrokeBitField.m_Bits &&
           (m_Fast || m_BlurCanvas.m_Color) && m_Width > 0 && m_Height > 0;
}

// Adds one to the state, so the numeric order of the enum is the drawing order. After the last
// stroke state it goes back to eRS_InitPathSet and not to eRS_Init, as the projection holds for
// all path sets.
void Rasterizer::NextStep() {
    if (m_CurrentStep == eRS_Finished)
        return;
    if (m_CurrentStep != eRS_StrokeFill) {
        m_CurrentStep = static_cast<eRasterizationState>(m_CurrentStep + 1);
        return;
    }
    ++m_CurrentPathSetIndex;
    const int count = m_pVinyl ? static_cast<int>(m_pVinyl->m_NumPathSets) : 0;
    m_CurrentStep = m_CurrentPathSetIndex < count ? eRS_InitPathSet : eRS_Finished;
}

// Decides which states do anything for the current path set. Fast drawing keeps only the setup,
// the path and a fill in one colour, even for a set without a fill effect.
bool Rasterizer::StepRequiresWork() const {
    const int count = m_pVinyl ? static_cast<int>(m_pVinyl->m_NumPathSets) : 0;
    if (m_CurrentPathSetIndex >= count)
        return false;
    const PathSet *set = CurrentPathSet();
    if (!set)
        return false;
    switch (m_CurrentStep) {
    case eRS_Init:
    case eRS_InitPathSet:
    case eRS_DrawPath:
        return true;
    case eRS_Fill:
        return m_Fast || set->m_pFill;
    case eRS_Gradient:
        return !m_Fast && set->m_pGradient;
    case eRS_DistTransform:
    case eRS_DistTransformGaussian:
        // Glow and shadow share one distance field, so either of them is reason enough to build
        // it.
        return !m_Fast && (set->m_pInnerGlow || set->m_pInnerShadow);
    case eRS_InnerGlow:
        return !m_Fast && set->m_pInnerGlow;
    case eRS_InnerShadow:
        return !m_Fast && set->m_pInnerShadow;
    case eRS_StrokeConvolve:
    case eRS_StrokeFill:
        return !m_Fast && set->m_pStroke;
    default:
        return false;
    }
}

// Does nothing when the state has no work or a buffer is missing. Step moves on regardless, so a
// rasterizer that is not ready still reaches the end.
void Rasterizer::DoCurrentStep() {
    if (!StepRequiresWork() || !Ready())
        return;
    PathSet *set = CurrentPathSet();
    const float R = m_ReNormalize;
    switch (m_CurrentStep) {
    case eRS_Init: {
        m_Projection.Initialize(m_AAWidth, m_AAHeight, m_Transform);
        // Length in target pixels of the transformed unit diagonal, without the translation.
        // Effect sizes are multiplied by it and so grow with the vinyl: a scale of 0.5 on a 256 by
        // 256 target gives 128 and 128, hence about 181.
        const float x = (m_Transform.m1.x + m_Transform.m2.x) * static_cast<float>(m_Width);
        const float y = (m_Transform.m1.y + m_Transform.m2.y) * static_cast<float>(m_Height);
        m_ReNormalize = std::sqrt(x * x + y * y);
        break;
    }
    case eRS_InitPathSet:
        if (!m_Fast)
            m_BlurCanvas.Clear();
        m_DirtyRect4XAA = kEmptyRect;
        m_DirtyRect = kEmptyRect;
        break;
    case eRS_DrawPath:
        DrawPath(set);
        break;
    case eRS_Fill: {
        const ColorPlat colour = m_Fast         ? m_FastColor
                                 : set->m_pFill ? GetReplacementColor(ColorOf(set->m_pFill->color))
                                                : m_FastColor;
        Sampler4XAABoxFilter box(&m_FillBitField);
        Sampler4XAAMinFilter min(&m_FillBitField);
        Sampler4XAAMaxFilter max(&m_FillBitField);
        Sampler4XAANoFilter no(&m_FillBitField);
        ISamplerFilter *sampler = m_Fast ? static_cast<ISamplerFilter *>(&no) : &box;
        // A stroke overrides the sampler chosen above, in fast drawing too; its position decides
        // how pixels on the edge of the shape are sampled.
        if (const StrokeEffect *stroke = set->m_pStroke.get()) {
            if (stroke->position == StrokeEffect::Inside)
                sampler = &min;
            else if (stroke->position == StrokeEffect::Outside)
                sampler = &max;
            else
                sampler = &no;
        }
        m_pTarget->CompositeFill(sampler, colour, &m_DirtyRect, m_Mirror);
        break;
    }
    case eRS_Gradient: {
        // The effect record lies in the loaded chunk. Replacing colours in a copy keeps the
        // originals for the next drawing, which may use other replacements.
        GradientEffect copy = *set->m_pGradient.get();
        copy.color0.color = GetReplacementColor(copy.color0.color);
        copy.color1.color = GetReplacementColor(copy.color1.color);
        m_pTarget->CompositeGradient(Sampler4XAABoxFilter(&m_FillBitField), &copy, &m_DirtyRect, m_Mirror);
        break;
    }
    case eRS_DistTransform:
        // The widened rectangle is saved because the blur in the next state must cover the same
        // area as the distance field.
        m_BlurRectSave = Grow(m_DirtyRect, 9, m_Width, m_Height);
        m_BlurCanvas.DistanceTransform(Sampler4XAAMaxFilter(&m_LineBitField), &m_BlurRectSave);
        break;
    case eRS_DistTransformGaussian:
        m_BlurCanvas.GaussianSelf(3.0f, &m_BlurRectSave);
        break;
    case eRS_InnerGlow: {
        const InnerGlowEffect *glow = set->m_pInnerGlow.get();
        // Brings the size to target pixels; choke is a fraction of it. With R = 200, a size of
        // 0.05 and a choke of 0.5 give 10 and 5 pixels.
        const float size = glow->size * R;
        m_pTarget->CompositeDistanceBlendedFill(&m_BlurCanvas, 0, 0, size, glow->choke * size,
                                                glow->edge != 0, GetReplacementColor(ColorOf(glow->color)),
                                                Sampler4XAAMinFilter(&m_FillBitField), &m_DirtyRect,
                                                m_Mirror);
        break;
    }
    case eRS_InnerShadow: {
        const InnerShadowEffect *shadow = set->m_pInnerShadow.get();
        const float size = shadow->size * R;
        m_pTarget->CompositeDistanceBlendedFill(
            &m_BlurCanvas, bFloatToInt(shadow->uDisp * R), bFloatToInt(shadow->vDisp * R), size,
            shadow->choke * size, true, GetReplacementColor(ColorOf(shadow->color)),
            Sampler4XAAMinFilter(&m_FillBitField), &m_DirtyRect, m_Mirror);
        break;
    }
    case eRS_StrokeConvolve: {
        const StrokeEffect *stroke = set->m_pStroke.get();
        // An inside or outside stroke is masked by the fill shape, so its brush is made twice as
        // wide. The other factor of 2 turns target pixels into samples of the doubled maps:
        // thickness 0.01 at R = 200 is 4 samples centred and 8 otherwise.
        const float k = stroke->position == StrokeEffect::Centre ? 1.0f : 2.0f;
        m_ThicknessSave = stroke->thickness * k * 2.0f * R;
        // Written as a negation so that a NaN thickness is turned away too. eRS_StrokeFill repeats
        // the test, since the stroke map would still hold an earlier stroke.
        if (!(m_ThicknessSave >= 1.0f))
            break;
        m_StrokeBitField.Clear();
        Brush brush(m_ThicknessSave);
        RasterRect reach = Grow(m_DirtyRect4XAA, bFloatToInt(m_ThicknessSave) + 1, m_AAWidth, m_AAHeight);
        BitFieldMap *mask = stroke->position == StrokeEffect::Centre ? nullptr : &m_FillBitField;
        m_StrokeBitField.Convolve(&m_LineBitField, mask, &brush, &reach,
                                  stroke->position == StrokeEffect::Outside);
        break;
    }
    case eRS_StrokeFill: {
        if (!(m_ThicknessSave >= 1.0f))
            break;
        const StrokeEffect *stroke = set->m_pStroke.get();
        RasterRect reach = Grow(m_DirtyRect, bFloatToInt(m_ThicknessSave) + 1, m_Width, m_Height);
        Sampler4XAABoxFilter box(&m_StrokeBitField);
        m_pTarget->CompositeFill(&box, GetReplacementColor(ColorOf(stroke->color)), &reach, m_Mirror);
        break;
    }
    default:
        break;
    }
}

// Normal drawing skips idle states, performs one working state per call and ignores the budget; it
// returns true only from a call that finds nothing left to do. Fast drawing runs at least one
// state per call and goes on until the budget is spent.
bool Rasterizer::Step(float budget) {
    if (!m_Fast) {
        while (m_CurrentStep != eRS_Finished && !StepRequiresWork())
            NextStep();
        if (m_CurrentStep == eRS_Finished)
            return true;
        DoCurrentStep();
        NextStep();
        return false;
    }
    const unsigned int start = m_Ticker();
    do {
        DoCurrentStep();
        NextStep();
    } while (m_CurrentStep != eRS_Finished && bGetTickerDifference(start, m_Ticker()) < budget);
    return m_CurrentStep == eRS_Finished;
}

// Sums the three sides of the control polygon, which are never shorter than the curve itself. The
// lower limit keeps the result above zero when all four points coincide.
float Rasterizer::EstimateCurveLength(const Segment &s) {
    auto leg = [](const bVector2 &a, const bVector2 &b) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    const float length = leg(s.p0, s.p1) + leg(s.p1, s.p2) + leg(s.p2, s.p3);
    return length < 1e-4f ? 1e-4f : length;
}

// Flips one bit in each row the edge crosses, leaving marks that the later Fill turns into a solid
// shape. Edges run top to bottom, so the direction of the path makes no difference.
void Rasterizer::DrawLine(BitFieldMap *map, Line line) {
    bVector2 a = line.p0, b = line.p1;
    if (a.y > b.y)
        std::swap(a, b);
    int ys = Ceil(a.y);
    float slope = 0.0f, x;
    if (b.y - a.y < 0.0001f) {
        x = (a.x + b.x) / 2.0f;
    } else {
        slope = (b.x - a.x) / (b.y - a.y);
        // Moves x from the end point to the first row crossed. From (0, 0.5) to (4, 2.5) the slope
        // is 2, and with ys = 1 the crossing is at x = 1.
        x = (static_cast<float>(ys) - a.y) * slope + a.x;
    }
    const int rows = bFloatToInt(static_cast<float>(Floor(b.y) - Ceil(a.y))) + 1;
    for (int i = 0; i < rows && ys < map->m_Height; ++i) {
        map->FlipBit(bFloatToInt(static_cast<float>(Ceil(x))), ys);
        x += slope;
        ++ys;
    }
}

// Variant of DrawLine for curve steps shorter than one sample. Such a step crosses one row or
// none; with none, Floor(b.y) is one less than ys and nothing is flipped.
void Rasterizer::DrawFragment(BitFieldMap *map, Line line) {
    bVector2 a = line.p0, b = line.p1;
    if (a.y > b.y)
        std::swap(a, b);
    const int ys = Ceil(a.y);
    if (Floor(b.y) - ys != 0)
        return;
    float x;
    if (b.y - a.y < 0.0001f)
        x = (a.x + b.x) / 2.0f;
    else
        x = (static_cast<float>(ys) - a.y) * ((b.x - a.x) / (b.y - a.y)) + a.x;
    map->FlipBit(Ceil(x), ys);
}

void Rasterizer::DrawPath(PathSet *set) {
    m_FillBitField.Clear();
    m_LineBitField.Clear();
    const PathSet::PathData *paths = set->m_Paths.get();
    const PathSet::PackedVector *vectors = set->m_Vectors.get();
    auto point = [&](int index) {
        bVector2 p = PathSet::Decompress(vectors[index]);
        m_Projection.ProjectPoint(p);
        return p;
    };
    auto grow = [&](const bVector2 &p) {
        const int x = bFloatToInt(p.x), y = bFloatToInt(p.y);
        m_DirtyRect4XAA.uMin = std::min(m_DirtyRect4XAA.uMin, x);
        m_DirtyRect4XAA.vMin = std::min(m_DirtyRect4XAA.vMin, y);
        m_DirtyRect4XAA.uMax = std::max(m_DirtyRect4XAA.uMax, x);
        m_DirtyRect4XAA.vMax = std::max(m_DirtyRect4XAA.vMax, y);
    };
    LineWriter writer;
    for (int p = 0; paths && vectors && p < set->m_NumPaths; ++p) {
        const int first = paths[p].startIndex;
        const int segments = paths[p].numSegments;
        if (segments < 1)
            continue;
        const bVector2 start = point(first);
        bVector2 current = start;
        for (int s = 0; s < segments; ++s) {
            // Each segment starts on the last point of the one before: the first uses points 0 to
            // 3, the second 3 to 6.
            const int base = first + 3 * s;
            const Segment seg{point(base), point(base + 1), point(base + 2), point(base + 3)};
            CurveP curve(seg);
            const float length = EstimateCurveLength(seg);
            float h = 1.0f, t = 0.0f;
            // Picks a first step of at most about one sample. A length of 100 halves h seven times
            // to 1/128, or 0.78 samples.
            while (h * length > 1.0f) {
                curve.LTransform();
                h /= 2.0f;
            }
            writer.Reset();
            bool lastAccepted = true;
            while (t < 1.0f) {
                const bVector2 next = curve.Next();
                const float dx = next.x - current.x, dy = next.y - current.y;
                const float d2 = dx * dx + dy * dy;
                // Halves a step that reaches a full sample or would overshoot the end of the
                // curve, then tries again from the same point. The lower limit on h keeps this
                // from going on forever.
                if ((d2 >= 1.0f || t + h > 1.0f) && h > kSmallestStep) {
                    curve.LTransform();
                    h /= 2.0f;
                    lastAccepted = false;
                    continue;
                }
                // Doubles a step shorter than half a sample, if the larger one still fits. Asking
                // that the last step was accepted keeps the loop from halving and doubling in turn
                // without moving on.
                if (d2 < 0.25f && t + 2.0f * h <= 1.0f && lastAccepted) {
                    curve.LInvTransform();
                    h *= 2.0f;
                    lastAccepted = false;
                    continue;
                }
                DrawFragment(&m_FillBitField, Line{current, next});
                t += h;
                // Only the start of a step is recorded; its end becomes the start of the next one.
                // This has to come before current is overwritten.
                grow(current);
                writer.Write(&m_LineBitField, bFloatToInt(current.x), bFloatToInt(current.y));
                current = next;
                // The curve advances only here, once a step is accepted.
                curve.ETransform();
                lastAccepted = true;
            }
            writer.Flush(&m_LineBitField);
        }
        // Closes the shape if the last point is not the start; otherwise the edge has no height
        // and flips nothing. It goes to the fill map alone, so the closing line gets no outline or
        // stroke.
        DrawLine(&m_FillBitField, Line{current, start});
    }
    RasterRect &r = m_DirtyRect4XAA;
    r.uMin = ClampInt(r.uMin, 0, m_AAWidth - 1);
    r.vMin = ClampInt(r.vMin, 0, m_AAHeight - 1);
    r.uMax = ClampInt(r.uMax, 0, m_AAWidth - 1);
    r.vMax = ClampInt(r.vMax, 0, m_AAHeight - 1);
    // Halves the bounds into target pixels, with one pixel to spare at the far side: samples 7 to
    // 12 become pixels 3 to 7.
    m_DirtyRect.uMin = ClampInt(r.uMin / 2, 0, m_Width - 1);
    m_DirtyRect.vMin = ClampInt(r.vMin / 2, 0, m_Height - 1);
    m_DirtyRect.uMax = ClampInt(r.uMax / 2 + 1, 0, m_Width - 1);
    m_DirtyRect.vMax = ClampInt(r.vMax / 2 + 1, 0, m_Height - 1);
    // Runs once, after every path has left its edge flips, so that all paths of the set are filled
    // together.
    m_FillBitField.Fill(&m_DirtyRect4XAA);
}

} // namespace VinylSystem
