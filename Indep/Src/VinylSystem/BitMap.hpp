/*
 * Declares a common drawing interface, its 32-bit and 8-bit implementations, the allocator
 * interface they request pixel memory through, and helpers for palette compression and sorted
 * tables. An image gets its size and stride first; its pixels then come from a buffer given to
 * Initialize or through the allocator, which receives the address of the pixel pointer. Both kinds
 * can be driven through IBitMap, but only the 32-bit one blends, while the 8-bit one overwrites
 * with a single index.
 */
#pragma once
// The images vinyls are drawn into: 32-bit RGBA and 8-bit indexed, with
// the composites every vinyl effect reaches them through.

#include <cstdint>

#include "VinylSystem/FloatMap.hpp"
#include "VinylSystem/Sampler.hpp"
#include "VinylSystem/VinylEffects.hpp"
#include "VinylSystem/VinylTypes.hpp"

namespace VinylSystem {

class IVinylSystemAllocator {
public:
    virtual ~IVinylSystemAllocator() = default;
    // Takes the address of the caller's pointer rather than returning memory, so a request can be
    // noted now and the pointer filled in later. The variable at that address has to outlive the
    // request.
    virtual void AddAllocation(void **address, int size, int flags) = 0;
    virtual bool AllocateAll() = 0;
    virtual void DeAllocateAll() = 0;
};

// Rectangles are half open: uMin and vMin are drawn, uMax and vMax are not. The two CompositeFill
// overloads differ in their source, a mask sampler in one and a map of opacities in the other.
class IBitMap {
public:
    virtual ~IBitMap() = default;
    virtual void AddAllocation(IVinylSystemAllocator *allocator) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void Clear() = 0;
    virtual void SetPixel(int u, int v, unsigned int colour) = 0;
    virtual void CompositeFill(ISamplerFilter *sampler, ColorPlat colour, RasterRect *rect, bool mirror) = 0;
    virtual void CompositeFill(FloatMap *map, ColorPlat colour, int uDisp, int vDisp, RasterRect *rect,
                               bool mirror) = 0;
    virtual void CompositeGradient(Sampler4XAABoxFilter sampler, GradientEffect *grad, RasterRect *rect,
                                   bool mirror) = 0;
    virtual void CompositeDistanceBlendedFill(FloatMap *distMap, int xDisp, int yDisp, float size,
                                              float choke, bool invertBlend, ColorPlat colour,
                                              Sampler4XAAMinFilter mask, RasterRect *rect, bool mirror) = 0;
};

constexpr int kVinylAllocationFlags = 0x400;

class BitMap32 : public IBitMap {
public:
    unsigned int *m_Color = nullptr; // not owned
    int m_Width = 0;
    int m_Height = 0;
    // Counted in pixels, not bytes: pixel (u, v) is m_Color[v * m_Stride + u].
    int m_Stride = 0;

    void Initialize(int width, int height, unsigned int *colorData, int stride);
    void AddAllocation(IVinylSystemAllocator *allocator) override;
    int GetWidth() override { return m_Width; }
    int GetHeight() override { return m_Height; }
    void Clear() override;
    void SetPixel(int u, int v, unsigned int colour) override;
    ColorPlat GetPixel(int u, int v) const;
    void CompositeFill(ISamplerFilter *sampler, ColorPlat colour, RasterRect *rect, bool mirror) override;
    void CompositeFill(FloatMap *map, ColorPlat colour, int uDisp, int vDisp, RasterRect *rect,
                       bool mirror) override;
    void CompositeGradient(Sampler4XAABoxFilter sampler, GradientEffect *grad, RasterRect *rect,
                           bool mirror) override;
    void CompositeDistanceBlendedFill(FloatMap *distMap, int xDisp, int yDisp, float size, float choke,
                                      bool invertBlend, ColorPlat colour, Sampler4XAAMinFilter mask,
                                      RasterRect *rect, bool mirror) override;

    // Reduces the image to maxColors palette entries and one index byte a
    // pixel. False, writing nothing, for a workspace short of
    // kCompressWorkspaceSize bytes or a count outside 1-256.
    bool CompressTo8Bit(unsigned char *image, unsigned int *palette, int maxColors, void *workspace,
                        int worksize);

private:
    // Neither helper checks the sampler or m_Color for null. The public CompositeFill does that
    // before choosing between them.
    void MaskFill(ISamplerFilter *sampler, ColorPlat colour, RasterRect *rect, bool mirror);
    void BlendedFill(const Sampler4XAABoxFilter &sampler, ColorPlat colour, RasterRect *rect, bool mirror);
};

class BitMap8 : public IBitMap {
public:
    unsigned char *m_Color = nullptr; // not owned
    int m_Width = 0;
    int m_Height = 0;
    int m_Stride = 0;
    // The one value CompositeFill writes; colours passed to this class are ignored.
    unsigned char m_FillIndex = 0;

    void Initialize(int width, int height, unsigned char *colorData, int stride, unsigned char fillIndex);
    void AddAllocation(IVinylSystemAllocator *allocator) override;
    int GetWidth() override { return m_Width; }
    int GetHeight() override { return m_Height; }
    void Clear() override;
    // Does nothing, so code that works through IBitMap can't plot single pixels in an 8-bit image.
    void SetPixel(int, int, unsigned int) override {}
    void CompositeFill(ISamplerFilter *sampler, ColorPlat colour, RasterRect *rect, bool mirror) override;
    // An 8-bit target holds one flat colour: the soft composites do nothing.
    void CompositeFill(FloatMap *, ColorPlat, int, int, RasterRect *, bool) override {}
    void CompositeGradient(Sampler4XAABoxFilter, GradientEffect *, RasterRect *, bool) override {}
    void CompositeDistanceBlendedFill(FloatMap *, int, int, float, float, bool, ColorPlat,
                                      Sampler4XAAMinFilter, RasterRect *, bool) override {}
};

// One cell of the palette compression's histogram.
struct HistEntry {
    ColorPlat color;
    int hits;
    int index;
};
static_assert(sizeof(HistEntry) == 12);

constexpr int kHistogramCells = 16384;
// 16384 cells of 12 bytes make 196608 bytes. The assertion above pins the cell size, so a new
// field in HistEntry can't silently change what callers must supply.
constexpr int kCompressWorkspaceSize = kHistogramCells * static_cast<int>(sizeof(HistEntry));

int HistFindLargestIndex(HistEntry *histogram);
void HistFindMedian(HistEntry *histogram, int index, ColorPlat &out);
void HistFindMaxDistFrom(HistEntry *histogram, int index, ColorPlat &from, ColorPlat &out);
void HistReclassify(HistEntry *histogram, int index, int reclassIndex, ColorPlat &baseColor,
                    ColorPlat &reclassColor);

} // namespace VinylSystem

// Binary search of a table sorted by its first field, an unsigned key.
template <class T> T *FindInSortedTable(T *table, int startIndex, int endIndex, unsigned int key) {
    while (startIndex < endIndex) {
        const int middle = (startIndex + endIndex) / 2;
        const unsigned int k = *reinterpret_cast<const unsigned int *>(&table[middle]);
        if (k == key)
            return &table[middle];
        if (key < k)
            endIndex = middle;
        else
            startIndex = middle + 1;
    }
    return nullptr;
}

// Swaps every entry in place through its own EndianSwap. Tables in foreign byte order need this
// before FindInSortedTable, which compares keys in native order.
template <class T> void bPlatEndianSwapTable(T *table, int count) {
    for (int i = 0; i < count; ++i)
        table[i].EndianSwap();
}
