#pragma once
// One strip's packed data as the CPU reads and writes it: a header with the
// compression bits, mip-map K values, vertex count and box, then the vertex
// streams (positions, texture coordinates, colours, normals) in the VIF
// packet's groups of four vertices.

#include "Nokra/bVector.hpp"

#include <cstdint>

enum eStripCompression {
    STRIP_COMPRESS_ST16 = 1,
    STRIP_COMPRESS_EXTRA_BLOCK = 2,
    STRIP_COMPRESS_XYZ16 = 4,
    STRIP_COMPRESS_COLOURS = 8,
    STRIP_COMPRESS_XYZ_FINE = 16,
};

// Where each stream of a strip starts, and where the last one ends, as
// offsets from the strip start.
struct eStripLayout {
    int Positions;
    int TexCoords;
    int Colours; // -1 without a colour stream
    int Normals;
    int End;
};

class eStripData {
public:
    explicit eStripData(uint8_t *start) : mStart(start) {}

    int GetCompression() const;
    int GetNumVerts() const;
    void GetAABB(bVector4 *min, bVector4 *max) const;
    void SetMipMapK(unsigned char k);
    void SetMipMapKMultiTexture(unsigned char k);
    int GetMipMapK() const;
    int GetMipMapKMultiTexture() const;

    void SetXYZ(int vert, float x, float y, float z);
    void SetST0(int vert, float s, float t);
    void SetNORM(int vert, float x, float y, float z);

    // The streams for a compression and vertex count.
    static eStripLayout Layout(int compression, int num_verts);

protected:
    uint8_t *mStart;
};

class eStripDataE : public eStripData {
public:
    using eStripData::eStripData;

    void GetElementXYZ(int vert, unsigned short **x, unsigned short **y, unsigned short **z) const;
    void GetElementXYZ(int vert, float **x, float **y, float **z) const;
    void GetElementST0(int vert, unsigned short **s, unsigned short **t) const;
    void GetElementST0(int vert, float **s, float **t) const;
    void GetElementNORM(int vert, signed char **x, signed char **y, signed char **z) const;
};

// Bytes of the strip header before the vertex streams.
constexpr int kStripHeaderBytes = 68;
constexpr int kStripExtraBlockBytes = 20;
