/*
 * Builds the list of pixel offsets forming a disc of the given thickness, together with their
 * bounds; an unusable thickness leaves the list empty.
 */
#include "VinylSystem/Brush.hpp"

#include <cmath>

#include "Nokra/bFloatToInt.hpp"

namespace VinylSystem {

Brush::Brush(float thickness) {
    const int n = bFloatToInt(thickness);
    // Offsets are bytes: wider brushes than that never reach the stroke step.
    if (n <= 0 || n > 250)
        return;
    m_Offsets = new Offset[static_cast<size_t>(n) * static_cast<size_t>(n)];
    m_MinOffset = Offset{127, 127};
    m_MaxOffset = Offset{-1, -1};
    const float r2 = thickness * thickness * 0.25f;
    // Centres the grid on zero. Thickness 4 samples -1.5 to 1.5 against r2 = 4, which drops the
    // four corners (4.5) and keeps 12 cells; rounding up makes the offsets run from -1 to 2.
    const float c = (1.0f - thickness) / 2.0f;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float x = c + static_cast<float>(i);
            const float y = c + static_cast<float>(j);
            if (x * x + y * y <= r2) {
                const Offset o{static_cast<int8_t>(std::ceil(x)), static_cast<int8_t>(std::ceil(y))};
                m_Offsets[m_NumOffsets++] = o;
                if (o.u < m_MinOffset.u)
                    m_MinOffset.u = o.u;
                if (o.v < m_MinOffset.v)
                    m_MinOffset.v = o.v;
                if (o.u > m_MaxOffset.u)
                    m_MaxOffset.u = o.u;
                if (o.v > m_MaxOffset.v)
                    m_MaxOffset.v = o.v;
            }
        }
    }
}

Brush::~Brush() {
    delete[] m_Offsets;
}

} // namespace VinylSystem
