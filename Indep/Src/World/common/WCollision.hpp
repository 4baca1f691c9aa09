#pragma once
// The static world's collision records, used where they lie in their loaded
// collision pack, and the small containers the queries gather them into.

#include <cstddef>
#include <cstdint>

#include "Nokra/bPtr32.hpp"
#include "Support/CARP.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLFastVector.hpp"

namespace Attrib {
class Collection;
}
struct bChunk;
struct bChunkCarpHeader;

enum CollisionInstanceFlags : uint16_t {
    kCollisionInstanceFlag_YVecNotUp = 1,
    kCollisionInstanceFlag_Dynamic = 2,
    kCollisionInstanceFlag_Disabled = 4,
    kCollisionInstanceFlag_kNoTrafficCollisionFlag = 64,
    kCollisionInstanceFlag_kNoCopFlag = 128,
    kCollisionInstanceFlag_ExclusionBits = 192,
};

enum CollisionObjectFlags : uint16_t {
    kCollisionObjectFlag_Dynamic = 1,
    kCollisionObjectFlag_Vehicle = 2,
    kCollisionObjectFlag_Character = 4,
    kCollisionObjectFlag_PlayerControlled = 8,
    kCollisionObjectFlag_HenchControlled = 16,
    kCollisionObjectFlag_Disabled = 32,
    kCollisionObjectFlag_Unrenderable = 64,
};

enum CollisionFaceFlags : uint8_t {
    kCollisionFaceFlag_kOverlap = 4,
    kCollisionFaceFlag_kNoHeight = 8,
    kCollisionFaceFlag_kTwoSidedFlag = 16,
};

struct WSurface : CARP::CollisionSurface {
    static const WSurface kNull;
    static void InitSystem() {}
};
static_assert(sizeof(WSurface) == 2);

struct WCollisionStripSphere {
    float fPos[3];
    uint16_t fRadius; // sixteenths
    uint16_t fOffset; // bytes from the start of the strip block

    float Radius() const { return static_cast<float>(fRadius) * 0.0625f; }
};
static_assert(sizeof(WCollisionStripSphere) == 16);

struct WCollisionPackedVert {
    int16_t x, y, z;
    uint16_t fExtra; // vertex 0: count; 1: strip flags; i >= 2: surface of triangle i - 2
};
static_assert(sizeof(WCollisionPackedVert) == 8);

struct WCollisionStrip {
    enum Flags : uint16_t { kUpFacing = 1, kFacingUnknown = 2 };
    WCollisionPackedVert fVert0; // the rest follow it

    const WCollisionPackedVert *Verts() const { return reinterpret_cast<const WCollisionPackedVert *>(this); }

    uint16_t NumVerts() const { return Verts()[0].fExtra; }
    uint16_t GetFlags() const { return Verts()[1].fExtra; }
    const WCollisionPackedVert *Vert(int i) const { return Verts() + i; }
    WSurface TriSurface(int tri) const {
        WSurface s;
        const uint16_t w = Verts()[tri + 2].fExtra;
        s.fSurface = static_cast<uint8_t>(w & 0xFF);
        s.fFlags = static_cast<uint8_t>(w >> 8);
        return s;
    }
    // Vertex i around the sphere centre, in instance space.
    void Decode(const WCollisionStripSphere &sp, int i, UMath::Vector4 &out) const {
        const WCollisionPackedVert &v = Verts()[i];
        out = UMath::Vector4(sp.fPos[0] + static_cast<float>(v.x) * 0.0078125f,
                             sp.fPos[1] + static_cast<float>(v.y) * 0.0078125f,
                             sp.fPos[2] + static_cast<float>(v.z) * 0.0078125f, 1.0f);
    }
};

struct WCollisionBarrier {
    UMath::Vector4 fPts[2]; // fPts[0].w: surface index and flags bytes; fPts[1].w: 1 / horizontal length

    uint8_t SurfaceIndex() const { return reinterpret_cast<const uint8_t *>(&fPts[0].w)[0]; }
    uint8_t SurfaceFlags() const { return reinterpret_cast<const uint8_t *>(&fPts[0].w)[1]; }
    uint8_t &SurfaceFlagsRef() { return reinterpret_cast<uint8_t *>(&fPts[0].w)[1]; }
};
static_assert(sizeof(WCollisionBarrier) == 32);

struct WCollisionArticle {
    uint16_t fNumStrips;
    uint16_t fStripsSize;
    uint16_t fNumEdges;
    uint16_t fEdgesSize;
    uint8_t fResolvedFlag;
    uint8_t fNumSurfaces;
    uint16_t fSurfacesSize;
    uint16_t fIntermediatObjInd;
    int16_t fFlags;

    const uint8_t *StripBlock() const { return reinterpret_cast<const uint8_t *>(this) + 16; }
    const WCollisionStripSphere *Spheres() const {
        return reinterpret_cast<const WCollisionStripSphere *>(StripBlock());
    }
    const WCollisionStrip *Strip(const WCollisionStripSphere &sp) const {
        return reinterpret_cast<const WCollisionStrip *>(StripBlock() + sp.fOffset);
    }
    WCollisionBarrier *Barriers() const {
        return reinterpret_cast<WCollisionBarrier *>(const_cast<uint8_t *>(StripBlock()) + fStripsSize);
    }
    uint32_t *SurfaceTable() const {
        return reinterpret_cast<uint32_t *>(const_cast<uint8_t *>(StripBlock()) + fStripsSize + fEdgesSize);
    }
    // The resolved surface reference (an arena offset) of a surface index; 0 past the table.
    uint32_t SurfaceRef(uint8_t index) const { return index < fNumSurfaces ? SurfaceTable()[index] : 0u; }
    // Bytes the header says it covers.
    uint32_t TotalSize() const { return 16u + fStripsSize + fEdgesSize + 4u * fNumSurfaces; }

    // Keys already looked up while one pack resolves.
    struct SurfaceCache {
        uint32_t fKey[8];
        uint32_t fRef[8];
        int fCount = 0;
        uint32_t Lookup(uint32_t key);
    };
    // Turns the surface keys into surface collections, once.
    void Resolve(SurfaceCache *cache = nullptr);
};
static_assert(sizeof(WCollisionArticle) == 16);

struct WCollisionInstance : CARP::CollisionInstance {
    const WCollisionArticle *Article() const {
        return static_cast<const WCollisionArticle *>(fCollisionArticle.Get());
    }
    bool IsUpright() const {
        return (fFlags & (kCollisionInstanceFlag_YVecNotUp | kCollisionInstanceFlag_Dynamic)) == 0;
    }
    // The world-to-instance matrix.
    void MakeMatrix(UMath::Matrix4 &m, bool addXLate) const;
    void CalcPosition(UMath::Vector3 &pos) const;
    float CalcSphericalRadius() const;
};
static_assert(sizeof(WCollisionInstance) == 64);

struct WCollisionObject : CARP::CollisionObject {
    enum Types : uint8_t { kBox = 0, kCylinder = 1 };
    void MakeMatrix(UMath::Matrix4 &m, bool addXLate) const;
    const Attrib::Collection *Surface() const { return bPtr32<const Attrib::Collection>{fSurface}.get(); }

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
};
static_assert(sizeof(WCollisionObject) == 112);

struct WCollisionTri {
    UMath::Vector3 fPt0;
    uint32_t fSurfaceRef;
    UMath::Vector3 fPt1;
    uint32_t fFlags;
    UMath::Vector3 fPt2;
    WSurface fSurface;
    uint16_t PAD;

    const Attrib::Collection *SurfaceRef() const {
        return bPtr32<const Attrib::Collection>{fSurfaceRef}.get();
    }
};
static_assert(sizeof(WCollisionTri) == 48);

struct WCollisionBarrierListEntry {
    WCollisionBarrier fB;
    uint32_t fSurfaceRef;
    float fDistanceToSq;
    uint32_t fPad[2];

    bool operator<(const WCollisionBarrierListEntry &o) const { return fDistanceToSq < o.fDistanceToSq; }
};

// Growable vectors whose room comes from the small-block allocator.
template <typename T> class WCollisionVector : public UTL::FastVector<T> {
public:
    void reserve_total(std::size_t n) { this->reserve(n); }
    void insert_at(std::size_t i, const T &v) {
        this->push_back(v);
        for (std::size_t k = this->size() - 1; k > i; --k)
            (*this)[k] = (*this)[k - 1];
        (*this)[i] = v;
    }
};

class WCollisionInstanceCacheList : public WCollisionVector<const WCollisionInstance *> {};
class WCollisionObjectList : public WCollisionVector<const WCollisionObject *> {
public:
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
};
class WCollisionBarrierList : public WCollisionVector<WCollisionBarrierListEntry> {
public:
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
};

class WCollisionTriBlock : public WCollisionVector<WCollisionTri> {
public:
    static constexpr std::size_t kCapacity = 21;
    WCollisionTriBlock() { this->reserve(kCapacity); }
    bool Full() const { return this->size() >= this->capacity(); }
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
};

class WCollisionTriList : public WCollisionVector<WCollisionTriBlock *> {
public:
    WCollisionTriList() = default;
    ~WCollisionTriList() override { clear_all(); }
    void AddTri(const WCollisionTri &tri);
    void clear_all();
    std::size_t NumTris() const;

    WCollisionTriBlock *mCurrBlock = nullptr;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
};

// One loaded collision pack: the records of one track section.
class WCollisionPack {
public:
    explicit WCollisionPack(bChunk *chunk);
    ~WCollisionPack();

    // Null past the pack's records.
    const WCollisionInstance *Instance(uint16_t index) const {
        return index < mInstanceNum ? mInstanceList + index : nullptr;
    }
    const WCollisionObject *Object(uint16_t index) const {
        return index < mObjectNum ? mObjectList + index : nullptr;
    }

    uint32_t mSectionNumber;
    uint32_t mInstanceNum;
    WCollisionInstance *mInstanceList;
    uint32_t mObjectNum;
    WCollisionObject *mObjectList;
    bChunkCarpHeader *mCarpChunkHeader;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
};

namespace WCollisionPackFormat {
constexpr uint32_t kChunkID = 0x0003B801;
constexpr uint32_t kArtiTag = 0x41727469;
constexpr uint32_t kInstancesTag = 0x63690000;
constexpr uint32_t kObjectsTag = 0x636F0000;
constexpr uint32_t kArticleTag = 0x63610000;
constexpr uint32_t kResolved = 1;
constexpr int kMaxSections = 2700;

// The CARP header of a chunk, or null (with a message) when the chunk is too
// small to hold one.
bChunkCarpHeader *Header(bChunk *chunk, uint32_t *room);
// Checks an article's header, strips, barriers and surface indices against
// the bytes it has; false with `error` filled.
bool CheckArticle(const void *article, uint64_t bytes, char *error, std::size_t errorSize);
// Arena offsets of the images this program resolved, the latest 512: an
// image from disc that claims to be resolved is not believed.
bool WasResolvedHere(uint32_t offset);
// `offset` was resolved here, where `previous` (0 none) was before.
void NoteResolved(uint32_t previous, uint32_t offset);
} // namespace WCollisionPackFormat
