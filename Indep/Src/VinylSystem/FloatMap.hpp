#pragma once
// A float per target pixel: masks, distance fields and their blur.

#include <cstdint>

#include "VinylSystem/Sampler.hpp"

namespace VinylSystem {

class FloatMap {
public:
    // A cell during the distance transform: offset from the nearest outline pixel.
    struct Dist32 {
        int16_t x, y;
    };
    static_assert(sizeof(Dist32) == 4);

    float *m_Color = nullptr; // not owned
    int m_Width = 0;
    int m_Height = 0;
    int m_Stride = 0;

    void Initialize(int width, int height);
    bool SetBuffer(void *buffer, int size);
    int GetBufferSize() const { return m_Height * m_Stride * 4; }
    void Clear();
    // 0 outside the map.
    float Get(int u, int v) const {
        return u >= 0 && v >= 0 && u < m_Width && v < m_Height ? m_Color[v * m_Stride + u] : 0.0f;
    }
    void FromMask(Sampler4XAAMaxFilter image, RasterRect *rect);
    // Recursive Gaussian (cost independent of sigma), in place, inside a
    // border of four pixels.
    void GaussianSelf(float sigma, RasterRect *rect);
    // Euclidean distance of each pixel to the nearest set pixel of the outline.
    void DistanceTransform(Sampler4XAAMaxFilter line, RasterRect *rect);
};

} // namespace VinylSystem
