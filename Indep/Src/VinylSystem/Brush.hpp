#pragma once
// A disc of mask pixels that strokes are grown with.

#include <cstdint>

namespace VinylSystem {

class Brush {
public:
    struct Offset {
        int8_t u, v;
    };

    Offset *m_Offsets = nullptr; // owned
    int m_NumOffsets = 0;
    Offset m_MinOffset{0, 0};
    Offset m_MaxOffset{0, 0};

    explicit Brush(float thickness);
    ~Brush();
    Brush(const Brush &) = delete;
    Brush &operator=(const Brush &) = delete;
};

} // namespace VinylSystem
