#pragma once
// Writes solid lists (chunk 0x80134000): a list header with its sorted
// index, then one container per solid with its record, texture and
// light-material tables, position markers and the platform strips, whose
// vertex streams are packed with 16-bit or float positions and texture
// coordinates. The records are the game's own structures.

#include "Lumivex/eSolid.hpp"
#include "Nokra/bMatrix.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/TexturePackWriter.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct StripVertex {
    float x = 0, y = 0, z = 0;
    float s = 0, t = 0;
    float nx = 0, ny = 0, nz = 1;
    uint8_t r = 128, g = 128, b = 128, a = 128;
};

struct StripSource {
    int TextureNumber = 0;
    int LightMaterialIndex = 0;
    bool XYZ16 = false; // 16-bit positions (else floats)
    bool Fine = false;  // 16-bit positions at the fine scale
    bool ST16 = false;  // 16-bit texture coordinates (else floats)
    bool Colours = false;
    uint16_t Flags = 0x4000;
    int MaterialDensity = 4096;
    int8_t Nz = 127;
    uint8_t Nt = 0;
    bool MultiTextured = false;
    int MultiTextureIndex = 0;
    std::vector<StripVertex> Vertices; // a triangle strip
};

struct PositionMarkerSource {
    uint32_t NameHash = 0;
    int32_t iParam0 = 0;
    float fParam0 = 0, fParam1 = 0;
    bMatrix4 Matrix{};
};

// Edge lists of a selection set; the first edge of each list carries the
// list's index in its Counter, as the loader reads it.
struct SelectionSetSource {
    uint32_t Hash = 0;
    uint32_t SolidHash = 0;
    struct Edge {
        uint16_t V0 = 0, V1 = 0;
        uint16_t RefCount = 0, MeshIndex = 0;
    };
    std::vector<std::vector<Edge>> EdgeLists;
    std::vector<uint16_t> ListFlags; // per edge list (bit 0: a closed loop); 0 past the end
};

struct SolidSource {
    std::string Name;      // at most 59 characters
    uint32_t NameHash = 0; // 0: bStringHash(Name)
    uint16_t Flags = 0;
    std::vector<uint32_t> Textures;       // texture name hashes
    std::vector<uint32_t> LightMaterials; // light-material name hashes
    std::vector<PositionMarkerSource> Markers;
    std::vector<StripSource> Strips;
    std::vector<SelectionSetSource> SelectionSets; // at most one
    float Volume = 0, Density = 0;
    bool Identity = true; // pivot at the origin
    bMatrix4 Pivot{};
    // Morph targets (entry 0 the source); written as 11 entries.
    std::vector<uint32_t> MorphTargets;
    // The strips' vertices as the morph vertices (their positions, texture
    // coordinates and normals), indexed in strip order.
    bool Morphable = false;
    // Normal smoothing: seam vertices sorted by hash, and the platform
    // vertices they smooth (VertexOffset: strip | vertex << 16).
    std::vector<eSmoothVertex> SmoothVertices;
    std::vector<eSmoothVertexPlat> SmoothVertexPlats;
    // Vertex-colour animation: the solid's PCA weights.
    std::optional<PcaWeightsSource> Pca;
};

struct SolidListSource {
    std::string Filename = "SOLIDS.BIN";
    std::string GroupName = "SAMPLE";
    int Version = 1;
    std::vector<SolidSource> Solids;
};

// Where things landed, for tests that damage one field.
struct SolidListLayout {
    size_t HeaderPayload = 0;
    size_t IndexPayload = 0;
    struct Solid {
        size_t Container = 0; // header of the 0x80134010 chunk
        size_t Record = 0;    // eSolid
        size_t TextureTable = 0;
        size_t Markers = 0;
        size_t SelectionSet = 0;       // eSelectionSet
        std::vector<size_t> EdgeLists; // payload of each list's edges
        size_t PlatInfo = 0;           // eSolidPlatInfo
        size_t StripEntries = 0;       // first eStripEntry
        size_t StripData = 0;
    };
    std::vector<Solid> Solids; // in the order written
};

// False (with the reason) for a solid the writer cannot hold.
bool WriteSolidList(ChunkWriter &w, const SolidListSource &list, SolidListLayout *layout = nullptr,
                    std::string *error = nullptr);

// The pieces: the reason a list cannot be written (empty when it can), the
// header container (0x80134001; with streamEntries it holds a zeroed entry
// table of one record per solid whose payload offset is *streamTable), and
// one solid container (0x80134010).
std::string CheckSolidList(const SolidListSource &list);
void WriteSolidListHeader(ChunkWriter &w, const SolidListSource &list, SolidListLayout &layout,
                          bool streamEntries = false, size_t *streamTable = nullptr);
void WriteSolid(ChunkWriter &w, const SolidSource &s, SolidListLayout::Solid &at);
