/*
 * Keeps a map of floats that can be filled from a mask, blurred in place, or turned into distances
 * from the mask's covered pixels. Initialize sets the size and drops the buffer, and SetBuffer
 * must then succeed before a fill, blur or transform, as these don't check for null. The blur runs
 * recursive filters forward and back along rows, then columns. The distance transform stores
 * integer vectors in the float cells while it works and turns them into lengths at the end.
 */
#include "VinylSystem/FloatMap.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VinylSystem/VinylConstants.hpp"

namespace VinylSystem {

void FloatMap::Initialize(int width, int height) {
    m_Width = width;
    m_Height = height;
    m_Stride = width;
    m_Color = nullptr;
}

// Refuses a buffer that isn't 16-byte aligned or is too small, and leaves the current one in
// place. The map borrows the memory and doesn't free it here.
bool FloatMap::SetBuffer(void *buffer, int size) {
    if ((reinterpret_cast<uintptr_t>(buffer) & 15u) != 0 || size < GetBufferSize())
        return false;
    m_Color = static_cast<float *>(buffer);
    return true;
}

void FloatMap::Clear() {
    if (m_Color)
        std::memset(m_Color, 0, static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height) * 4u);
}

// Writes only inside the clipped rectangle; cells outside keep their old values, which a following
// blur can read at its edges.
void FloatMap::FromMask(Sampler4XAAMaxFilter image, RasterRect *rect) {
    const int u0 = std::max(rect->uMin, 0), u1 = std::min(rect->uMax, m_Width);
    const int v0 = std::max(rect->vMin, 0), v1 = std::min(rect->vMax, m_Height);
    for (int v = v0; v < v1; ++v)
        for (int u = u0; u < u1; ++u)
            m_Color[v * m_Stride + u] = image.Covered(u, v) ? 1.0f : 0.0f;
}

namespace {

struct Coefficients {
    float B, b0, b1, b2, b3;
};

Coefficients GaussianCoefficients(float sigma) {
    using namespace Constants;
    float q;
    if (static_cast<double>(sigma) >= static_cast<double>(kSigmaSplit))
        q = kQ0 * sigma - kQ1;
    else
        q = kQ2 - kQ3 * std::sqrt(1.0f - kQ4 * sigma);
    const float q2 = q * q;
    const float q3 = q2 * q;
    Coefficients c;
    c.b0 = kB00 + kB01 * q + kB02 * q2 + kB03 * q3;
    c.b1 = kB10 * q + kB11 * q2 + kB12 * q3;
    c.b2 = -(kB02 * q2 + kB12 * q3);
    c.b3 = kB03 * q3;
    // Chosen so the filter weights add up to 1: an area of constant value v gives B x v + (1 - B)
    // x v = v, and the blur neither brightens nor darkens it.
    c.B = 1.0f - (c.b1 + c.b2 + c.b3) / c.b0;
    return c;
}

// Rows are run a few at a time and columns all at once, so that the
// independent recursions overlap; each value still sees the same operations
// in the same order as one line at a time. The three values beyond each end
// are read, never written.
constexpr int kRowsTogether = 8;

// Runs left to right because x[-1] to x[-3] must already be filtered when they're read.
// RowsBackward goes the other way over this output, which cancels the one-sided smear.
void RowsForward(float *p, int stride, int rows, int first, int last, const Coefficients &c) {
    for (int u = first; u < last; ++u)
        for (int r = 0; r < rows; ++r) {
            float *x = p + r * stride + u;
            *x = c.B * *x + (c.b1 * x[-1] + c.b2 * x[-2] + c.b3 * x[-3]) / c.b0;
        }
}

void RowsBackward(float *p, int stride, int rows, int first, int last, const Coefficients &c) {
    for (int u = last - 1; u >= first; --u)
        for (int r = 0; r < rows; ++r) {
            float *x = p + r * stride + u;
            *x = c.B * *x + (c.b1 * x[1] + c.b2 * x[2] + c.b3 * x[3]) / c.b0;
        }
}

void ColumnsStep(float *row, const float *n1, const float *n2, const float *n3, int first, int last,
                 const Coefficients &c) {
    for (int u = first; u < last; ++u)
        row[u] = c.B * row[u] + (c.b1 * n1[u] + c.b2 * n2[u] + c.b3 * n3[u]) / c.b0;
}

} // namespace

void FloatMap::GaussianSelf(float sigma, RasterRect *rect) {
    const Coefficients c = GaussianCoefficients(sigma);
    // The border of four keeps the three-cell reach of the recursion inside the map. A map eight
    // wide or narrower has no columns left and stays unblurred.
    const int u0 = std::max(rect->uMin, 4), u1 = std::min(rect->uMax, m_Width - 4);
    const int v0 = std::max(rect->vMin, 4), v1 = std::min(rect->vMax, m_Height - 4);
    if (u0 >= u1 || v0 >= v1)
        return;
    for (int v = v0; v < v1; v += kRowsTogether) {
        const int rows = std::min(kRowsTogether, v1 - v);
        RowsForward(m_Color + v * m_Stride, m_Stride, rows, u0, u1, c);
        RowsBackward(m_Color + v * m_Stride, m_Stride, rows, u0, u1, c);
    }
    float *p = m_Color;
    const int s = m_Stride;
    // Rows must go in ascending order here and descending below, since each step reads three rows
    // the same pass has already finished.
    for (int v = v0; v < v1; ++v)
        ColumnsStep(p + v * s, p + (v - 1) * s, p + (v - 2) * s, p + (v - 3) * s, u0, u1, c);
    for (int v = v1 - 1; v >= v0; --v)
        ColumnsStep(p + v * s, p + (v + 1) * s, p + (v + 2) * s, p + (v + 3) * s, u0, u1, c);
}

namespace {

inline FloatMap::Dist32 LoadDist(const float *cell) {
    FloatMap::Dist32 d;
    std::memcpy(&d, cell, 4);
    return d;
}

inline void StoreDist(float *cell, int x, int y) {
    const FloatMap::Dist32 d{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    std::memcpy(cell, &d, 4);
}

// Wide enough for any two 16-bit components, also of cells outside the
// rectangle that hold other data.
inline int64_t Len2(const FloatMap::Dist32 &d) {
    return int64_t{d.x} * d.x + int64_t{d.y} * d.y;
}

// Takes the neighbour's vector moved by (dx, dy) when it is strictly nearer.
inline void Relax(float *cell, const float *neighbour, int dx, int dy) {
    const FloatMap::Dist32 n = LoadDist(neighbour);
    const int64_t x = n.x + dx, y = n.y + dy;
    if (x * x + y * y < Len2(LoadDist(cell)))
        StoreDist(cell, static_cast<int>(x), static_cast<int>(y));
}

} // namespace

// Two sweeps pass the vector to the nearest covered pixel from cell to cell. With (5, 5) covered,
// the first sweep gives (8, 5) the vector (3, 0) and carries it down to (8, 9) as (3, 4), which
// ends as distance 5.
void FloatMap::DistanceTransform(Sampler4XAAMaxFilter line, RasterRect *rect) {
    // Whole groups of four, kept inside the map.
    const int u0 = std::max(rect->uMin & ~3, 0);
    const int u1 = std::min((rect->uMax + 3) & ~3, m_Width);
    const int v0 = std::max(rect->vMin, 0), v1 = std::min(rect->vMax, m_Height);
    if (u0 >= u1 || v0 >= v1)
        return;
    for (int v = v0; v < v1; ++v)
        for (int u = u0; u < u1; ++u) {
            if (line.Covered(u, v))
                StoreDist(m_Color + v * m_Stride + u, 0, 0);
            else
                StoreDist(m_Color + v * m_Stride + u, m_Height, m_Width);
        }
    for (int v = v0; v < v1; ++v) {
        float *row = m_Color + v * m_Stride;
        for (int u = u0; u < u1; ++u) {
            if (v > 0)
                Relax(row + u, row + u - m_Stride, 0, 1);
            if (u > 0)
                Relax(row + u, row + u - 1, 1, 0);
        }
        // The loop above only carries vectors rightwards along the row; this one brings them back
        // to cells left of a covered pixel.
        for (int u = u1 - 2; u >= u0; --u)
            Relax(row + u, row + u + 1, -1, 0);
    }
    // The upward sweep reaches cells that lie above covered pixels, and must follow the downward
    // one to build on its vectors.
    for (int v = v1 - 1; v >= v0; --v) {
        float *row = m_Color + v * m_Stride;
        for (int u = u1 - 1; u >= u0; --u) {
            if (v < m_Height - 1)
                Relax(row + u, row + u + m_Stride, 0, -1);
            if (u < m_Width - 1)
                Relax(row + u, row + u + 1, -1, 0);
        }
        for (int u = u0 + 1; u < u1; ++u)
            Relax(row + u, row + u - 1, 1, 0);
    }
    for (int v = v0; v < v1; ++v)
        for (int u = u0; u < u1; ++u) {
            // Until this loop has run, the cells hold packed integer pairs and must not be read as
            // floats.
            float *cell = m_Color + v * m_Stride + u;
            *cell = std::sqrt(static_cast<float>(Len2(LoadDist(cell))));
        }
}

} // namespace VinylSystem
