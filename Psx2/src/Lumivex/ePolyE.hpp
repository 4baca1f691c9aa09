#pragma once
// A textured quad with per-vertex colour, drawn as the strip 0, 1, 3, 2.

#include "Nokra/bVector.hpp"

#include <cstddef>
#include <cstdint>

struct ePoly {
    bVector3 Vertices[4]; // top-left, top-right, bottom-right, bottom-left
    float UVs[4][2];
    float UVsMask[4][2];
    uint8_t Colours[4][4]; // R, G, B, A; 128 is full intensity
    uint8_t flags;         // 1: aspect-corrected mapping; 2: front-end z holds integer depth
    uint8_t Flailer;       // front-end layer, 0 outside the front end

    ePoly() : flags(1), Flailer(0) {
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            UVs[i][0] = uv[i][0];
            UVs[i][1] = uv[i][1];
        }
    }
    void SetFlags(uint8_t f) { flags = f; }
    uint8_t GetFlags() const { return flags; }
    void SetFlailer(uint8_t f) { Flailer = f; }
    uint8_t GetFlailer() const { return Flailer; }
};
