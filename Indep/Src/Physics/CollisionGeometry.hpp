#pragma once
// Collision bounds: the authored collision shapes of cars, props and other
// models, named trees of boxes, spheres and point clouds packed in the
// bounds chunk (0x8003B900) and used where they were loaded. Each sub-chunk
// of the chunk is one collection: a header, its records (record 0 is the
// root; a node's children are consecutive records) and its point clouds.
// Loading resolves the clouds' vertex pointers and each record's collection
// pointer in place, after checking every count, offset and index of the
// collection against its sub-chunk; a collection that fails is refused.

#include <cstdint>

#include "Nokra/bList.hpp"
#include "Nokra/bPtr32.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCrc32.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLVector.hpp"

struct bChunk;
class SimSurface;

namespace CollisionGeometry {

constexpr unsigned int BCHUNK_BOUNDS = 0x8003B900u;

enum BoundFlags : uint16_t {
    kBounds_Disabled = 1,
    kBounds_PrimVsWorld = 2,
    kBounds_PrimVsObjects = 4,
    kBounds_PrimVsGround = 8,
    kBounds_MeshVsGround = 16,
    kBounds_Internal = 32,
    kBounds_Box = 64,
    kBounds_Sphere = 128,
    kBounds_Constraint_Conical = 256,
    kBounds_Constraint_Prismatic = 512,
    kBounds_Joint_Female = 1024,
    kBounds_Joint_Male = 2048,
    kBounds_Male_Post = 4096,
    kBounds_Joint_Invert = 8192,
    kBounds_PrimVsOwnParts = 16384,
};

// A node is a primitive with any of these, and a mesh with kBounds_MeshVsGround.
constexpr uint16_t kBounds_Primitive = kBounds_PrimVsWorld | kBounds_PrimVsObjects | kBounds_PrimVsGround;

struct Collection;

struct BoundsHeader {
    uint32_t fNameHash;
    int32_t fNumBounds;
    int32_t fIsResolved; // 0 in the file, 1 once loaded
    int32_t fPad;
};
static_assert(sizeof(BoundsHeader) == 16);

struct Bounds {
    int16_t fOrientation[4]; // quaternion x, y, z, w, each x 32767
    int16_t fPosition[3];    // millimetres, relative to the parent (the root's to the model)
    uint16_t fFlags;         // BoundFlags
    int16_t fHalfDimensions[3];
    uint8_t fNumChildren;
    int8_t fPCloudIndex; // negative: no point cloud
    int16_t fPivot[3];
    int16_t fChildIndex; // the first child's record; negative: none
    uint32_t fAttributeName;
    uint32_t fSurface; // 0: the body's surface
    uint32_t fNameHash;
    bPtr32<Collection> fCollection;

    UMath::Vector4 GetOrientation() const;
    // In metres.
    UMath::Vector3 GetPosition() const;
    UMath::Vector3 GetHalfDimensions() const;
    UMath::Vector3 GetPivot() const;
    bool HasFlags(unsigned int flags) const { return (fFlags & flags) != 0; }
};
static_assert(sizeof(Bounds) == 48);

struct PCloudHeader {
    int32_t fNumPClouds;
    int32_t fPad[3];
};
static_assert(sizeof(PCloudHeader) == 16);

// A point cloud: this header, then fNumVerts vertices of four floats.
struct PCloud {
    int32_t fNumVerts;
    int32_t fPad[2];
    bPtr32<UMath::Vector4> fPList;
};
static_assert(sizeof(PCloud) == 16);

// A body that takes collision shapes from bounds nodes.
class IBoundable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IBoundable)

    explicit IBoundable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IBoundable() override {}

    // The node the body's geometry was built from, or null.
    virtual const Bounds *GetGeometryNode() const = 0;
    // Non-zero when a primitive was added.
    virtual int AddCollisionPrimitive(UCrc32 name, const UMath::Vector3 &halfDimensions, float radius,
                                      const UMath::Vector3 &offset, const SimSurface &surface,
                                      const UMath::Vector4 &orientation, BoundFlags flags) = 0;
    // inPlace: the vertices lie in the loaded data; otherwise they are valid
    // only during the call.
    virtual void AddCollisionMesh(UCrc32 name, const UMath::Vector4 *vertices, unsigned int count,
                                  const SimSurface &surface, BoundFlags flags, bool inPlace) = 0;
};

// A loaded collection: its header, then its records and point clouds.
struct Collection : public BoundsHeader {
    const Bounds *GetRecords() const { return reinterpret_cast<const Bounds *>(this + 1); }
    const PCloudHeader *GetPCloudHeader() const;

    const Bounds *GetRoot() const;
    // Null past the node's children or outside the collection.
    const Bounds *GetChild(const Bounds *node, unsigned int i) const;
    const Bounds *GetChild(const Bounds *node, UCrc32 name) const;
    // The first record of that name; null for the null key.
    const Bounds *GetBounds(UCrc32 name) const;
    const PCloud *GetPointCloud(const Bounds *node) const;
    // Resolves the pointers of a loaded collection that passed its checks.
    void Init();
    // Init's part for the point clouds and the resolved mark.
    void ResolveClouds();

    // With parsechildren, adds the node's children; when they add nothing
    // (or without parsechildren), the node itself as the body's root.
    int AddTo(IBoundable *irbc, const Bounds *root, const SimSurface &defsurface, bool parsechildren) const;
    int AddNode(IBoundable *iboundable, const Bounds *geom, const SimSurface &surface, bool ischild) const;
};
static_assert(sizeof(Collection) == 16);

// The collections of one loaded bounds chunk, by name.
class BoundsPack : public bTNode<BoundsPack> {
public:
    struct Pair {
        UCrc32 Name;
        const CollisionGeometry::Collection *Collection;
    };
    // Sorted by ascending unsigned name.
    class Table : public UTL::Vector<Pair> {
    public:
        // Binary search: the collection of exactly that name, or null.
        const Collection *Find(UCrc32 name) const;

    private:
        std::size_t LowerBound(UCrc32 name) const;
    };

    explicit BoundsPack(bChunk *chunk);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    const bChunk *mChunk;
    Table mTable;
};

// Every loaded pack, the most recently loaded first.
class Collections : public bTList<BoundsPack> {
public:
    const Collection *Find(UCrc32 name);
    BoundsPack *Find(const bChunk *chunk);
};

extern Collections TheCollections;

const Collection *Lookup(UCrc32 name);

// Joins two bodies at the named joint nodes of their geometry and adds the
// female connector's constraints; 1 on success, 0 without anything made.
// The levers used are written to the outputs when given.
int CreateJoint(IBoundable *ifemale, UCrc32 femalenode_name, IBoundable *imale, UCrc32 malenode_name,
                UMath::Vector3 *out_female, UMath::Vector3 *out_male, unsigned int joint_flags);

} // namespace CollisionGeometry

// Entries of the fixed loader tables: 0 for any other chunk.
int LoaderBounds(bChunk *chunk);
int UnloaderBounds(bChunk *chunk);
