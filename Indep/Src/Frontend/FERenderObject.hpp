#pragma once
// The cached drawing of one interface engine object: its quads already in
// screen space, stored in 16-bit fixed point, drawn again unchanged while
// the object does not change. The engine object owns it and clears it
// before deleting it.

#include "Lumivex/Texture.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"

#include <cstddef>
#include <cstdint>

class FEObject;
struct ePoly;
struct SlotPool;

// Fixed-point scales of stored corners (quarter pixels) and texture
// coordinates (1/1024).
extern const float Vert_Comp, UV_Comp;
extern float Vert_Decomp, UV_Decomp;

class FERenderPoly : public bTNode<FERenderPoly> {
public:
    uint32_t Pad1 = 0, Pad2 = 0;
    eTexture m_pTexture;     // none: the render object's
    eTexture m_pTextureMask; // none: no mask
    int16_t m_Vertices[4][2] = {};
    uint32_t m_Colours[4] = {};
    int16_t m_UVs[4][2] = {};
    int16_t m_UVsMask[4][2] = {};

    FERenderPoly() = default;
    FERenderPoly(const FERenderPoly &) = delete;
    FERenderPoly &operator=(const FERenderPoly &) = delete;

    void SetTexture(TextureInfo *texture) { m_pTexture = texture; }
    void SetTextureMask(TextureInfo *mask) { m_pTextureMask = mask; }
    ePoly &BuildPoly(ePoly &poly) const;

    // From the poly pool, then the overflow pool (made when the first needs
    // it); null when both are full.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p);
};

class FERenderObject : public bTNode<FERenderObject> {
public:
    static constexpr uint32_t RENDERED = 2;

    FEObject *mpobOwner;
    uint32_t mulFlags = 0;
    uint32_t mulNumTimesRendered = 0;
    eTexture mpobTexture;
    bTList<FERenderPoly> mobPolyList;
    uint32_t mPolyCount = 0;
    bMatrix4 mstTransform;

    FERenderObject(FEObject *owner, TextureInfo *texture);
    virtual ~FERenderObject();
    FERenderObject(const FERenderObject &) = delete;
    FERenderObject &operator=(const FERenderObject &) = delete;

    // The pools of render objects and polys (once, at the renderer's start).
    static void Initialize();

    void SetTransform(const bMatrix4 *m) { mstTransform = *m; }
    void SetTexture(TextureInfo *texture) { mpobTexture = texture; }

    // A quad over the rectangle through the transform; corners and texture
    // coordinates top-left, top-right, bottom-right, bottom-left. Null when
    // no poly slot is free (the quad is dropped).
    FERenderPoly *AddPoly(float left, float top, float right, float bottom, float z, float uLeft, float vTop,
                          float uRight, float vBottom, const unsigned int *colours);
    FERenderPoly *AddPoly(float left, float top, float right, float bottom, float z, float uLeft, float vTop,
                          float uRight, float vBottom, const unsigned int *colours, TextureInfo *texture);
    FERenderPoly *AddPolyWithRotatedMask(float left, float top, float right, float bottom, float z,
                                         float uLeft, float vTop, float uRight, float vBottom, float mu0,
                                         float mv0, float mu1, float mv1, float mu2, float mv2, float mu3,
                                         float mv3, const unsigned int *colours, TextureInfo *texture,
                                         TextureInfo *mask);

    // Hands every quad to the front-end view in the order added.
    void Render();
    // Deletes every quad; the object is empty and not rendered.
    void Clear();
    bool IsRendered() const { return (mulFlags & RENDERED) != 0; }

    // From the render-object pool, else the engine heap.
    static void *operator new(std::size_t size);
    static void operator delete(void *p);
};

// The pools, for the renderer's figures and tests.
SlotPool *FERenderObjectSlotPool();
SlotPool *FERenderPolySlotPool();
SlotPool *FERenderPolySlotPoolOverflow();
// Quads dropped because both poly pools were full, since start.
unsigned int FERenderPolysDropped();
