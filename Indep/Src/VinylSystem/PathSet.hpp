#pragma once
// A group of closed cubic paths with the effects they are drawn with, read
// in place from its chunk.

#include <cstdint>

#include "Nokra/bChunk.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bVector.hpp"
#include "VinylSystem/VinylEffects.hpp"

namespace VinylSystem {

constexpr unsigned int kPathSetChunkID = 0x8003CE03;
constexpr unsigned int kPathSetHeaderID = 0x3CE04;
constexpr unsigned int kPathSetPathsID = 0x3CE05;
constexpr unsigned int kPathSetVectorsID = 0x3CE06;
constexpr unsigned int kPathSetFillID = 0x3CE07;
constexpr unsigned int kPathSetStrokeID = 0x3CE08;
constexpr unsigned int kPathSetDropShadowID = 0x3CE09;
constexpr unsigned int kPathSetInnerGlowID = 0x3CE0A;
constexpr unsigned int kPathSetInnerShadowID = 0x3CE0B;
constexpr unsigned int kPathSetGradientID = 0x3CE0C;

class PathSet {
public:
    struct PathData {
        uint16_t startIndex;
        uint16_t numSegments;
    };
    struct PackedVector {
        uint16_t x, y;
    };

    int32_t m_NumPaths;
    bPtr32<PathData> m_Paths;
    int32_t m_NumVectors;
    bPtr32<PackedVector> m_Vectors;
    bPtr32<FillEffect> m_pFill;
    bPtr32<StrokeEffect> m_pStroke;
    bPtr32<DropShadowEffect> m_pDropShadow;
    bPtr32<InnerGlowEffect> m_pInnerGlow;
    bPtr32<InnerShadowEffect> m_pInnerShadow;
    bPtr32<GradientEffect> m_pGradient;

    // The path set of a chunk, null when the chunk is not a sound one (with
    // a message naming the vinyl and the sub-chunk). A chunk handed over
    // again after its memory moved only has its references moved.
    static PathSet *Load(bChunk *chunk, const char *vinylName = nullptr);
    // True when every record fits its counts and sizes; else false with a
    // message naming the vinyl and the sub-chunk.
    static bool Verify(bChunk *chunk, const char *vinylName = nullptr);
    static PathSet *Unload(bChunk *chunk);
    void PlatEndianSwap() {}
    void PlatConvertColors() {}

    static bVector2 Decompress(const PackedVector &packed);
};
static_assert(sizeof(PathSet) == 40);
static_assert(sizeof(PathSet::PathData) == 4);
static_assert(sizeof(PathSet::PackedVector) == 4);

} // namespace VinylSystem
