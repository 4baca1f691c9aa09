/*
 * Draws flat fills, gradients and distance-based fills into 32-bit images, and flat index fills
 * into 8-bit ones. Where a bit mask shapes the result, it has twice the image's resolution both
 * ways, so each pixel has four coverage bits; MaskRows gathers them, and they become either a yes
 * or no or a blend weight from 0 to 256. The composites clip the rectangle to the image, walk its
 * rows, and with mirror set also draw at column width - 1 - u. Initialize has to set size and
 * stride before AddAllocation or a composite uses them, and a composite returns at once while the
 * pixel pointer is null.
 */
#include "VinylSystem/BitMap.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMath.hpp"
#include "VinylSystem/VinylConstants.hpp"

namespace VinylSystem {

namespace {

// Copying the bytes avoids an aliasing cast. Which channel lands in which byte of the word follows
// ColorPlat's layout in memory, so ToColor and ToWord must stay exact inverses.
inline ColorPlat ToColor(unsigned int word) {
    ColorPlat c;
    std::memcpy(&c, &word, 4);
    return c;
}

inline unsigned int ToWord(ColorPlat c) {
    unsigned int w;
    std::memcpy(&w, &c, 4);
    return w;
}

// (w x colour + (256 - w) x old) >> 8 per channel; exact in 16 bits.
inline unsigned int Blend(unsigned int old, unsigned int colour, unsigned int w) {
    // w must lie in 0 to 256, since a larger one would wrap this unsigned subtraction. For a
    // channel with old 100, colour 200 and w 64, the result is (200 x 64 + 100 x 192) >> 8 = 125.
    const unsigned int iw = 256u - w;
    // Two channels share each multiplication, 16 bits apart. The largest sum in a lane is 255 x
    // 256 = 65280, so nothing carries into the neighbouring channel.
    const unsigned int rb = ((colour & 0x00FF00FFu) * w + (old & 0x00FF00FFu) * iw) >> 8;
    const unsigned int ga = (((colour >> 8) & 0x00FF00FFu) * w + ((old >> 8) & 0x00FF00FFu) * iw) >> 8;
    return (rb & 0x00FF00FFu) | ((ga & 0x00FF00FFu) << 8);
}

// Columns widened to whole groups of four, kept inside the image.
inline void Widen(const RasterRect *rect, int width, int *u0, int *u1) {
    *u0 = std::max(rect->uMin & ~3, 0);
    *u1 = std::min((rect->uMax + 3) & ~3, width);
}

// Coverage bits of target pixel u of a row, from the two mask rows under it.
struct MaskRows {
    const uint32_t *r0 = nullptr;
    const uint32_t *r1 = nullptr;
    int words = 0;

    MaskRows(const BitFieldMap *image, int v) {
        // Both mask rows, 2v and 2v + 1, must exist. Otherwise, or without a mask, r0 stays null
        // and Bits reports no coverage for the whole row, so nothing is drawn there.
        if (image && image->m_Bits && v >= 0 && 2 * v + 1 < image->m_Height) {
            r0 = image->m_Bits + 2 * v * image->m_Stride;
            r1 = r0 + image->m_Stride;
            // The stride counts 32-bit words. Limiting the reads to words that hold real columns
            // keeps Bits from taking row padding for coverage.
            words = std::min(image->m_Stride, (image->m_Width + 31) >> 5);
        }
    }
    uint32_t Bits(int u) const {
        // One mask word serves 16 target pixels. Pixel 17 reads word 1 at shift 34 & 31 = 2, so
        // mask columns 34 and 35. The upper row gives bits 0 and 1 of the result, the lower row
        // bits 2 and 3.
        const int w = u >> 4;
        if (!r0 || u < 0 || w >= words)
            return 0;
        const int s = (2 * u) & 31;
        return ((r0[w] >> s) & 3u) | (((r1[w] >> s) & 3u) << 2);
    }
};

// Each covered bit adds a quarter of 256: three bits give 192, and all four give 256, which
// replaces the old colour completely.
inline unsigned int BoxWeight(uint32_t bits) {
    return static_cast<unsigned int>(__builtin_popcount(bits)) * 64u;
}

int Truncate(float f) {
    return bFloatToInt(f);
}

} // namespace

void BitMap32::Initialize(int width, int height, unsigned int *colorData, int stride) {
    m_Width = width;
    m_Height = height;
    m_Color = colorData;
    m_Stride = stride;
}

// Passes the address of m_Color itself, so this object must stay where it is while the allocator
// may still write there. The size comes from the current height and stride, four bytes a pixel.
void BitMap32::AddAllocation(IVinylSystemAllocator *allocator) {
    allocator->AddAllocation(reinterpret_cast<void **>(&m_Color), m_Height * m_Stride * 4,
                             kVinylAllocationFlags);
}

void BitMap32::Clear() {
    if (m_Color)
        std::memset(m_Color, 0, static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height) * 4u);
}

void BitMap32::SetPixel(int u, int v, unsigned int colour) {
    if (u >= 0 && u < m_Width && v >= 0 && v < m_Height)
        m_Color[v * m_Stride + u] = colour;
}

// Unlike SetPixel this checks no bounds, so the caller must pass a pixel inside the image.
ColorPlat BitMap32::GetPixel(int u, int v) const {
    return ToColor(m_Color[v * m_Stride + u]);
}

void BitMap32::CompositeFill(ISamplerFilter *sampler, ColorPlat colour, RasterRect *rect, bool mirror) {
    if (!sampler || !m_Color)
        return;
    // The box filter has to be picked out first: MaskFill would also accept it, but would
    // overwrite partly covered pixels in full instead of blending them by coverage.
    if (Sampler4XAABoxFilter *box = sampler->GetSampler4XAABoxFilter()) {
        BlendedFill(*box, colour, rect, mirror);
        return;
    }
    MaskFill(sampler, colour, rect, mirror);
}

namespace {

// Coverage under whichever of the three mask filters the sampler is.
struct MaskTest {
    const BitFieldMap *image = nullptr;
    // Stays -1 when the sampler is none of the known filters, and MaskFillRows then draws nothing.
    int kind = -1; // 0 min, 1 max, 2 no

    explicit MaskTest(ISamplerFilter *sampler) {
        if (Sampler4XAABoxFilter *s = sampler->GetSampler4XAABoxFilter()) {
            // A box filter counts as covered when one bit or more is set, the same as max. This is
            // how an 8-bit image, which can't blend, draws a box-filtered mask.
            image = s->image, kind = 1;
        } else if (Sampler4XAAMinFilter *s = sampler->GetSampler4XAAMinFilter()) {
            image = s->image, kind = 0;
        } else if (Sampler4XAAMaxFilter *s = sampler->GetSampler4XAAMaxFilter()) {
            image = s->image, kind = 1;
        } else if (Sampler4XAANoFilter *s = sampler->GetSampler4XAANoFilter()) {
            image = s->image, kind = 2;
        }
    }
    // With bits 0110, min says no because two bits are missing, max says yes, and the unfiltered
    // test says no because it looks at bit 0 alone, the upper left mask pixel.
    bool Covered(uint32_t bits) const {
        return kind == 0 ? bits == 15u : kind == 1 ? bits != 0 : (bits & 1u) != 0;
    }
};

// The mask fill of either image kind; write(u, v) overwrites one pixel.
template <class Write>
void MaskFillRows(ISamplerFilter *sampler, const RasterRect *rect, int width, int height, bool mirror,
                  Write write) {
    const MaskTest test(sampler);
    if (test.kind < 0)
        return;
    const int u0 = std::max(rect->uMin, 0), u1 = std::min(rect->uMax, width);
    const int v0 = std::max(rect->vMin, 0), v1 = std::min(rect->vMax, height);
    for (int v = v0; v < v1; ++v) {
        const MaskRows rows(test.image, v);
        for (int u = u0; u < u1; ++u)
            if (test.Covered(rows.Bits(u)))
                write(u, v);
        // Coverage is read from the mask, not from the image, so pixels already written don't
        // affect the reflection. In an image 100 wide, source column 10 is drawn at column 89.
        // Because u is clipped to the image, the reflected column is inside it too.
        if (mirror)
            for (int u = u1 - 1; u >= u0; --u)
                if (test.Covered(rows.Bits(u)))
                    write(width - 1 - u, v);
    }
}

} // namespace

void BitMap32::MaskFill(ISamplerFilter *sampler, ColorPlat colour, RasterRect *rect, bool mirror) {
    const unsigned int c = ToWord(colour);
    MaskFillRows(sampler, rect, m_Width, m_Height, mirror,
                 [&](int u, int v) { m_Color[v * m_Stride + u] = c; });
}

namespace {

// The rows of a rectangle with its columns widened to groups of four, each
// with the coverage bits under it.
template <class Row>
void WidenedRows(const RasterRect *rect, int width, int height, const BitFieldMap *mask, Row row) {
    int u0, u1;
    Widen(rect, width, &u0, &u1);
    const int v0 = std::max(rect->vMin, 0), v1 = std::min(rect->vMax, height);
    for (int v = v0; v < v1; ++v)
        row(v, MaskRows(mask, v), u0, u1);
}

// Blends one colour into the widened rows under a weight per pixel; then,
// mirrored, into the reflected columns under the weight of their source.
template <class Weight>
void BlendRows(BitMap32 &b, const RasterRect *rect, const BitFieldMap *mask, unsigned int c, bool mirror,
               Weight weight) {
    // Each row finishes its direct pass before the mirrored one starts. Where the two overlap, the
    // colour is therefore blended twice, the second time over the result of the first.
    WidenedRows(rect, b.m_Width, b.m_Height, mask, [&](int v, const MaskRows &rows, int u0, int u1) {
        unsigned int *row = b.m_Color + v * b.m_Stride;
        for (int u = u0; u < u1; ++u) {
            const unsigned int w = weight(rows, u, v);
            // A weight of 256 stores the colour directly. Blend would give the same value, so this
            // saves work only, and the mirrored pass goes without it.
            if (w == 256u)
                row[u] = c;
            else if (w)
                row[u] = Blend(row[u], c, w);
        }
        if (mirror)
            for (int u = u1 - 1; u >= u0; --u) {
                const unsigned int w = weight(rows, u, v);
                if (w)
                    row[b.m_Width - 1 - u] = Blend(row[b.m_Width - 1 - u], c, w);
            }
    });
}

} // namespace

void BitMap32::BlendedFill(const Sampler4XAABoxFilter &sampler, ColorPlat colour, RasterRect *rect,
                           bool mirror) {
    BlendRows(*this, rect, sampler.image, ToWord(colour), mirror,
              [](const MaskRows &rows, int u, int) { return BoxWeight(rows.Bits(u)); });
}

// Uses the float map as opacity, read at the pixel's position plus the displacement, with no bit
// mask involved. Alpha is mixed like the colour channels; the colour's own alpha does not scale
// the opacity.
void BitMap32::CompositeFill(FloatMap *map, ColorPlat colour, int uDisp, int vDisp, RasterRect *rect,
                             bool mirror) {
    if (!map || !m_Color)
        return;
    const int u0 = std::max(rect->uMin, 0), u1 = std::min(rect->uMax, m_Width);
    const int v0 = std::max(rect->vMin, 0), v1 = std::min(rect->vMax, m_Height);
    const float cr = colour.r, cg = colour.g, cb = colour.b, ca = colour.a;
    auto blend = [&](unsigned int *p, float a) {
        const ColorPlat o = ToColor(*p);
        const float ia = 1.0f - a;
        ColorPlat n;
        n.r = static_cast<uint8_t>(Truncate(a * cr + ia * static_cast<float>(o.r)));
        n.g = static_cast<uint8_t>(Truncate(a * cg + ia * static_cast<float>(o.g)));
        n.b = static_cast<uint8_t>(Truncate(a * cb + ia * static_cast<float>(o.b)));
        n.a = static_cast<uint8_t>(Truncate(a * ca + ia * static_cast<float>(o.a)));
        *p = ToWord(n);
    };
    for (int v = v0; v < v1; ++v) {
        unsigned int *row = m_Color + v * m_Stride;
        for (int u = u0; u < u1; ++u) {
            float a = map->Get(u + uDisp, v + vDisp);
            // Opacities under the floor count as zero. The blend still runs, but it then writes
            // back the value the pixel already had.
            if (a < Constants::kDistanceWeightFloor)
                a = 0.0f;
            blend(row + u, a);
            if (mirror)
                blend(row + (m_Width - 1 - u), a);
        }
    }
}

namespace {

// Position along the gradient's axis mapped to 0..1 between two stops; a
// step where the two stops coincide.
inline float Ramp(float t, float p0, float p1) {
    // Equal stops would divide by zero, so they give a hard edge at p0. Stops in descending order
    // work too: with p0 = 1 and p1 = 0, t = 0.25 gives -0.75 / -1 = 0.75.
    if (p1 == p0)
        return t < p0 ? 0.0f : 1.0f;
    const float x = (t - p0) / (p1 - p0);
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

inline uint8_t Mix(float t, uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(Truncate((1.0f - t) * static_cast<float>(a) + t * static_cast<float>(b)));
}

} // namespace

// Lays an axis through the middle of the rectangle at the effect's angle, shifts it by the
// offsets, and colours each pixel by its projection onto that axis. Mask coverage alone weights
// the blend; the gradient's alpha is mixed in as a fourth channel.
void BitMap32::CompositeGradient(Sampler4XAABoxFilter sampler, GradientEffect *grad, RasterRect *rect,
                                 bool mirror) {
    if (!grad || !m_Color)
        return;
    // These widened edges are not clipped to the image, unlike the columns drawn, so a rectangle
    // hanging over the border keeps its gradient in place.
    const int wu0 = rect->uMin & ~3, wu1 = (rect->uMax + 3) & ~3;
    const float w = static_cast<float>(wu1 - wu0);
    const float h = static_cast<float>(rect->vMax - rect->vMin);
    // The angle is reversed and then folded into phi, with the quadrant keeping the signs of dx
    // and dy. An angle of 330 gives theta 30, quadrant 1 and phi 30; an angle of 210 gives theta
    // 150, quadrant 2 and also phi 30.
    const float theta = 360.0f - grad->angle;
    int quadrant;
    float phi;
    if (theta < 90.0f)
        quadrant = 1, phi = theta;
    else if (theta < 180.0f)
        quadrant = 2, phi = 180.0f - theta;
    else if (theta < 270.0f)
        quadrant = 3, phi = theta - 180.0f;
    else
        quadrant = 4, phi = 360.0f - theta;
    const float rad = phi * Constants::kDegToRad;
    const float cosPhi = bSin(rad + Constants::kQuarterTurn);
    const float tanPhi = bSin(rad) / cosPhi;
    // The axis ends at whichever side it meets first. At phi 30 with w = 100 and h = 200, the rise
    // is about 57.7, so the width limits it; with h = 50 the height does. The cosine test comes
    // first because near 90 degrees the tangent is huge or may change sign. At phi 0 the other
    // branch runs, which avoids dividing by a zero tangent.
    const bool restrictByHeight = std::fabs(cosPhi) < Constants::kGradientFlat || w * tanPhi > h;
    const float x0 = static_cast<float>(wu0), x1 = static_cast<float>(wu1);
    const float y0 = static_cast<float>(rect->vMin), y1 = static_cast<float>(rect->vMax);
    float px, py, dx, dy;
    if (restrictByHeight) {
        const float run = h / tanPhi;
        const float s = (w - run) / 2.0f;
        switch (quadrant) {
        case 1:
            px = x0 + s, py = y0, dx = run, dy = h;
            break;
        case 2:
            px = x1 - s, py = y0, dx = -run, dy = h;
            break;
        case 3:
            px = x1 - s, py = y1, dx = -run, dy = -h;
            break;
        default:
            px = x0 + s, py = y1, dx = run, dy = -h;
            break;
        }
    } else {
        const float rise = w * tanPhi;
        const float g = (h - rise) / 2.0f;
        switch (quadrant) {
        case 1:
            px = x0, py = y0 + g, dx = w, dy = rise;
            break;
        case 2:
            px = x1, py = y0 + g, dx = -w, dy = rise;
            break;
        case 3:
            px = x1, py = y1 - g, dx = -w, dy = -rise;
            break;
        default:
            px = x0, py = y1 - g, dx = w, dy = -rise;
            break;
        }
    }
    // Offsets are fractions of the rectangle: a uOffset of 0.5 moves the axis by half the widened
    // width.
    px += grad->uOffset * w;
    py += grad->vOffset * h;
    const float len2 = dx * dx + dy * dy;
    const ColorPlat c0 = grad->color0.color, c1 = grad->color1.color;
    WidenedRows(rect, m_Width, m_Height, sampler.image, [&](int v, const MaskRows &rows, int u0, int u1) {
        unsigned int *row = m_Color + v * m_Stride;
        for (int u = u0; u < u1; ++u) {
            const uint32_t bits = rows.Bits(u);
            if (!bits)
                continue;
            // Projection onto the axis: 0 at (px, py) and 1 at the far end. Ramp then applies the
            // colour stops and the alpha stops separately, so the two can change at different
            // places.
            const float t = ((static_cast<float>(u) - px) * dx + (static_cast<float>(v) - py) * dy) / len2;
            const float tc = Ramp(t, grad->color0pos, grad->color1pos);
            const float ta = Ramp(t, grad->alpha0pos, grad->alpha1pos);
            const ColorPlat g{Mix(tc, c0.r, c1.r), Mix(tc, c0.g, c1.g), Mix(tc, c0.b, c1.b),
                              Mix(ta, c0.a, c1.a)};
            const unsigned int weight = BoxWeight(bits);
            row[u] = Blend(row[u], ToWord(g), weight);
            if (mirror)
                row[m_Width - 1 - u] = Blend(row[m_Width - 1 - u], ToWord(g), weight);
        }
    });
}

void BitMap32::CompositeDistanceBlendedFill(FloatMap *distMap, int xDisp, int yDisp, float size, float choke,
                                            bool invertBlend, ColorPlat colour, Sampler4XAAMinFilter mask,
                                            RasterRect *rect, bool mirror) {
    if (!distMap || !m_Color)
        return;
    const float d = size - choke;
    const float d2 = d * d;
    // When size and choke nearly coincide, 1 / d2 would blow up. The fixed factor stands in for
    // it, and the falloff becomes close to a step at m = size.
    const float k = std::fabs(d) >= Constants::kGradientFlat ? 1.0f / d2 : Constants::kHugeInverse;
    const float alpha = Constants::kAlphaToUnit * static_cast<float>(colour.a);
    const float i = invertBlend ? 1.0f : 0.0f;
    BlendRows(*this, rect, mask.image, ToWord(colour), mirror,
              [&](const MaskRows &rows, int u, int v) -> unsigned int {
                  // Only pixels with all four mask bits set are drawn, so a partly covered edge
                  // pixel keeps its old colour.
                  if (rows.Bits(u) != 15u)
                      return 0;
                  const float m = distMap->Get(u + xDisp, v + yDisp);
                  // A signed square gives the falloff. With size 10 and choke 2, d2 is 64: m = 10
                  // gives 1, m = 6 gives (-16 + 64) / 64 = 0.75, and m = 2 gives 0. The clamp
                  // holds it flat beyond both ends.
                  float x = ((m - size) * std::fabs(m - size) + d2) * k;
                  x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
                  // With alpha at 1 and x at 0.75, the plain weight is 192 and the inverted one
                  // 64.
                  const float y = std::fabs(i - alpha * x);
                  return static_cast<unsigned int>(Truncate(256.0f * y));
              });
}

void BitMap8::Initialize(int width, int height, unsigned char *colorData, int stride,
                         unsigned char fillIndex) {
    m_Width = width;
    m_Height = height;
    m_Color = colorData;
    m_Stride = stride;
    m_FillIndex = fillIndex;
}

void BitMap8::AddAllocation(IVinylSystemAllocator *allocator) {
    allocator->AddAllocation(reinterpret_cast<void **>(&m_Color), m_Height * m_Stride, kVinylAllocationFlags);
}

void BitMap8::Clear() {
    if (m_Color)
        std::memset(m_Color, 0, static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height));
}

// Ignores the colour passed in and writes m_FillIndex, so a different index has to be set before
// the call.
void BitMap8::CompositeFill(ISamplerFilter *sampler, ColorPlat, RasterRect *rect, bool mirror) {
    if (!sampler || !m_Color)
        return;
    MaskFillRows(sampler, rect, m_Width, m_Height, mirror,
                 [&](int u, int v) { m_Color[v * m_Stride + u] = m_FillIndex; });
}

} // namespace VinylSystem
