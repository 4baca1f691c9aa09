/*
 * Turns rectangles into transformed fixed-point quads once, keeps them in a render object's list,
 * and expands them again on each draw. Initialize sets up the shared pools and should run before
 * objects or quads are allocated. After that an owner sets the transform, adds quads, renders as
 * often as it likes, and calls Clear before building a new set. Quads of all objects share the
 * same two pools, so one object's use limits what the others can add.
 */
#include "Frontend/FERenderObject.hpp"

#include "FEng/FEngStandard.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Render/View.hpp"

#include <cstring>

// An int16 at scale 4 reaches about 8191 pixels either way in steps of 0.25: 100.3 becomes 401 and
// reads back as 100.25. At scale 1024, texture coordinates reach just under 32. Both scales are
// powers of two, so their reciprocals are exact.
const float Vert_Comp = 4.0f;
const float UV_Comp = 1024.0f;
float Vert_Decomp = 1.0f / Vert_Comp;
float UV_Decomp = 1.0f / UV_Comp;

namespace {

constexpr int kObjectSlots = 384;
constexpr int kPolySlots = 840;
// With the main pool's 840 slots this allows 1352 quads alive at once over all objects.
constexpr int kOverflowSlots = 512;

SlotPool *gObjectPool = nullptr;
SlotPool *gPolyPool = nullptr;
SlotPool *gOverflowPool = nullptr;
unsigned int gDropped = 0;
// Starts at a value no early frame number equals, so the first dropped quad is reported.
unsigned int gDropFrame = 0xFFFFFFFFu;

// Stored values past int16 would wrap to the far side of the screen.
int16_t Store(float v, float scale) {
    // Clamping happens in 32 bits before narrowing: 9000 pixels give 36000, which is stored as
    // 32767, or 8191.75 pixels.
    int32_t i = bFloatToInt(v * scale);
    if (i > INT16_MAX)
        i = INT16_MAX;
    if (i < INT16_MIN)
        i = INT16_MIN;
    return static_cast<int16_t>(i);
}

// Neither pool grows by itself: the overflow pool is the second chance and
// the two hold a fixed number of quads.
SlotPool *MakePool(int size, int slots, const char *name) {
    SlotPool *p = bNewSlotPool(size, slots, name, 0);
    if (p)
        p->ClearFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL);
    return p;
}

// A negative slot number means the pointer is not from this pool; a pool that does not exist owns
// nothing. The delete operators use this to find where memory came from.
bool Owns(SlotPool *pool, const void *p) {
    return pool && bGetSlotNumber(pool, p) >= 0;
}

} // namespace

SlotPool *FERenderObjectSlotPool() {
    return gObjectPool;
}
SlotPool *FERenderPolySlotPool() {
    return gPolyPool;
}
SlotPool *FERenderPolySlotPoolOverflow() {
    return gOverflowPool;
}
unsigned int FERenderPolysDropped() {
    return gDropped;
}

void FERenderObject::Initialize() {
    if (!gObjectPool)
        gObjectPool =
            MakePool(static_cast<int>(sizeof(FERenderObject)), kObjectSlots, "FERenderObjectSlotPool");
    if (!gPolyPool)
        gPolyPool = MakePool(static_cast<int>(sizeof(FERenderPoly)), kPolySlots, "FERenderPolySlotPool");
}

// Being noexcept is essential: it makes the new expression test for null and skip the constructor.
// AddPoly relies on getting null when both pools are full.
void *FERenderPoly::operator new(std::size_t) noexcept {
    if (void *p = bOMalloc(gPolyPool))
        return p;
    if (!gOverflowPool) {
        gOverflowPool =
            MakePool(static_cast<int>(sizeof(FERenderPoly)), kOverflowSlots, "FERenderPolySlotPoolOverflow");
        if (gOverflowPool)
            gOverflowPool->ClearFlags(SLOTPOOL_FLAG_WARN_IF_OVERFLOW);
    }
    return bOMalloc(gOverflowPool);
}

void FERenderPoly::operator delete(void *p) {
    if (!p)
        return;
    if (Owns(gPolyPool, p)) {
        bFree(gPolyPool, p);
        return;
    }
    // A result of 0 from bFree is taken to mean that no slot is in use, so the overflow pool is
    // given back. Clearing the pointer lets operator new make it again on the next shortage.
    if (Owns(gOverflowPool, p) && bFree(gOverflowPool, p) == 0) {
        bDeleteSlotPool(gOverflowPool);
        gOverflowPool = nullptr;
    }
}

// Render passes the same ePoly for every quad, so whatever the draw call reads must be rewritten
// here each time.
ePoly &FERenderPoly::BuildPoly(ePoly &poly) const {
    const bool masked = m_pTextureMask.NameHash != 0;
    // Whole rows of values at a time, which the compiler turns into vector
    // conversions.
    const int16_t *xy = &m_Vertices[0][0];
    const int16_t *uv = &m_UVs[0][0];
    float v[8];
    float *t = &poly.UVs[0][0];
    for (int i = 0; i < 8; ++i) {
        v[i] = static_cast<float>(xy[i]) * Vert_Decomp;
        t[i] = static_cast<float>(uv[i]) * UV_Decomp;
    }
    for (int i = 0; i < 4; ++i)
        poly.Vertices[i] = bVector3(v[2 * i], v[2 * i + 1], 1.0f);
    // Only the masked call reads the mask's coordinates.
    if (masked) {
        const int16_t *mask = &m_UVsMask[0][0];
        float *m = &poly.UVsMask[0][0];
        for (int i = 0; i < 8; ++i)
            m[i] = static_cast<float>(mask[i]) * UV_Decomp;
    }
    std::memcpy(poly.Colours, m_Colours, sizeof(poly.Colours));
    poly.flags = masked ? 5 : 1;
    poly.Flailer = 1;
    return poly;
}

FERenderObject::FERenderObject(FEObject *owner, TextureInfo *texture)
    : mpobOwner(owner), mpobTexture(texture) {
    // Starts as the identity, so quads added before any SetTransform keep their given coordinates.
    mstTransform = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
}

FERenderObject::~FERenderObject() {
    Clear();
}

void *FERenderObject::operator new(std::size_t size) {
    if (void *p = bOMalloc(gObjectPool))
        return p;
    // Objects, unlike quads, fall back to the heap when their pool is full, which is why operator
    // delete must check the owner before freeing.
    return FEngMalloc(static_cast<unsigned int>(size));
}

void FERenderObject::operator delete(void *p) {
    if (!p)
        return;
    if (Owns(gObjectPool, p))
        bFree(gObjectPool, p);
    else
        bFree(p);
}

// The transform is applied here, once; a later SetTransform does not move quads already stored.
// The depth argument is ignored.
FERenderPoly *FERenderObject::AddPoly(float left, float top, float right, float bottom, float, float uLeft,
                                      float vTop, float uRight, float vBottom, const unsigned int *colours) {
    auto *poly = new FERenderPoly();
    if (!poly) {
        gDropped += 1;
        // Once a frame is enough to say that the screen lost quads.
        const unsigned int frame = eGetDisplayedFrameCount();
        if (frame != gDropFrame) {
            gDropFrame = frame;
            bReleasePrintf("FERenderObject: no poly slot free, a quad is dropped\n");
        }
        return nullptr;
    }
    // Counted only once a slot is secured, so the count matches the list length that Render
    // announces to the view.
    mPolyCount += 1;
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {top, top, bottom, bottom};
    const float us[4] = {uLeft, uRight, uRight, uLeft};
    const float vs[4] = {vTop, vTop, vBottom, vBottom};
    const bMatrix4 &m = mstTransform;
    for (int i = 0; i < 4; ++i) {
        // The point is taken at depth 1, so row v2 is added whole, along with the translation in
        // v3. With a scale of 2, v2.x of 0 and v3.x of 10, an x of 5 becomes 20 and is stored as
        // 80.
        const float x = xs[i] * m.v0.x + ys[i] * m.v1.x + m.v2.x + m.v3.x;
        const float y = xs[i] * m.v0.y + ys[i] * m.v1.y + m.v2.y + m.v3.y;
        poly->m_Vertices[i][0] = Store(x, Vert_Comp);
        poly->m_Vertices[i][1] = Store(y, Vert_Comp);
        poly->m_UVs[i][0] = Store(us[i], UV_Comp);
        poly->m_UVs[i][1] = Store(vs[i], UV_Comp);
        poly->m_Colours[i] = colours[i];
    }
    mobPolyList.AddTail(poly);
    return poly;
}

FERenderPoly *FERenderObject::AddPoly(float left, float top, float right, float bottom, float z, float uLeft,
                                      float vTop, float uRight, float vBottom, const unsigned int *colours,
                                      TextureInfo *texture) {
    FERenderPoly *poly = AddPoly(left, top, right, bottom, z, uLeft, vTop, uRight, vBottom, colours);
    if (poly)
        poly->SetTexture(texture);
    return poly;
}

FERenderPoly *FERenderObject::AddPolyWithRotatedMask(float left, float top, float right, float bottom,
                                                     float z, float uLeft, float vTop, float uRight,
                                                     float vBottom, float mu0, float mv0, float mu1,
                                                     float mv1, float mu2, float mv2, float mu3, float mv3,
                                                     const unsigned int *colours, TextureInfo *texture,
                                                     TextureInfo *mask) {
    FERenderPoly *poly = AddPoly(left, top, right, bottom, z, uLeft, vTop, uRight, vBottom, colours);
    if (!poly)
        return nullptr;
    // The mask gets a separate coordinate pair for each corner, so it can be turned against the
    // base texture, which is described only by its four edges.
    const float mu[4] = {mu0, mu1, mu2, mu3};
    const float mv[4] = {mv0, mv1, mv2, mv3};
    for (int i = 0; i < 4; ++i) {
        poly->m_UVsMask[i][0] = Store(mu[i], UV_Comp);
        poly->m_UVsMask[i][1] = Store(mv[i], UV_Comp);
    }
    poly->SetTexture(texture);
    poly->SetTextureMask(mask);
    return poly;
}

void FERenderObject::Render() {
    View *view = View::GetView(EVIEW_FLAILER);
    view->FEBeginBatchRender(static_cast<int>(mPolyCount));
    ePoly poly;
    for (FERenderPoly *p = mobPolyList.GetHead(); p != mobPolyList.EndOfList(); p = p->GetNext()) {
        // A quad without a texture of its own uses the object's current one, so SetTexture on the
        // object also changes quads already stored.
        TextureInfo *texture =
            p->m_pTexture.NameHash ? p->m_pTexture.GetTextureInfo() : mpobTexture.GetTextureInfo();
        p->BuildPoly(poly);
        if (p->m_pTextureMask.NameHash)
            view->FERender(&poly, texture, p->m_pTextureMask.GetTextureInfo(), 0);
        else
            view->FERender(&poly, texture, 0);
    }
    view->FEEndBatchRender();
    mulNumTimesRendered += 1;
    mulFlags |= RENDERED;
}

void FERenderObject::Clear() {
    // Each quad is unlinked before its delete returns the slot to its pool. The transform and the
    // object's texture survive for the next set of quads.
    while (!mobPolyList.IsEmpty())
        delete mobPolyList.RemoveHead();
    mulNumTimesRendered = 0;
    mPolyCount = 0;
    mulFlags &= ~RENDERED;
}
