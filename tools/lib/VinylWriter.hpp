#pragma once
// Writes vinyl path sets (chunk 0x8003CE03) from vinyl sources: closed
// paths of cubic segments in the vinyl's unit square and their effects.
// Sources come from code or from the text form of data/vinyls/*.txt:
//
//   # comment
//   pathset                          starts a path set
//   fill r g b a
//   stroke r g b a thickness inside|outside|centre
//   gradient angle alpha r g b a r g b a color0pos color1pos alpha0pos alpha1pos uOffset vOffset
//   dropshadow r g b a uDisp vDisp blur
//   innerglow r g b a edge size choke
//   innershadow r g b a uDisp vDisp size choke
//   move x y                         starts a path at (x, y)
//   curve x1 y1 x2 y2 x3 y3          a cubic segment
//   line x y                         a straight segment, as a cubic
//
// Coordinates are 0..1 (stored as 16-bit multiples of 1/65534).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VinylSystem/Vinyl.hpp"
#include "tools/lib/ChunkWriter.hpp"

struct VinylPathSource {
    std::vector<float> Points; // x, y pairs: 3 n + 1 points
};

struct VinylPathSetSource {
    std::vector<VinylPathSource> Paths;
    std::optional<VinylSystem::FillEffect> Fill;
    std::optional<VinylSystem::StrokeEffect> Stroke;
    std::optional<VinylSystem::DropShadowEffect> DropShadow;
    std::optional<VinylSystem::InnerGlowEffect> InnerGlow;
    std::optional<VinylSystem::InnerShadowEffect> InnerShadow;
    std::optional<VinylSystem::GradientEffect> Gradient;
    // Raw vectors and path records when set (for damaged fixtures).
    std::vector<VinylSystem::PathSet::PackedVector> RawVectors;
    std::vector<VinylSystem::PathSet::PathData> RawPaths;
    int NumPathsOverride = -1, NumVectorsOverride = -1;
};

struct VinylSource {
    std::vector<VinylPathSetSource> PathSets;
};

uint16_t PackVinylCoordinate(float v);
// One path set chunk, payloads on 4-byte boundaries.
void WriteVinylPathSet(ChunkWriter &w, const VinylPathSetSource &set);
// The text form; false with a message naming the line on a fault.
bool ParseVinylText(const std::string &text, VinylSource *out, std::string *error);
bool ReadVinylFile(const std::string &path, VinylSource *out, std::string *error);

// The path sets of a vinyl written and loaded in place, with the vinyl
// record that the rasteriser draws.
class LoadedVinyl {
public:
    // False (with the loader's message) when a path set is refused.
    bool Load(const VinylSource &source, const char *name = "vinyl");
    VinylSystem::Vinyl *Get() { return &mVinyl; }

private:
    std::vector<std::vector<uint8_t>> mChunks;
    std::vector<bPtr32<VinylSystem::PathSet>> mTable;
    VinylSystem::Vinyl mVinyl{};
};
