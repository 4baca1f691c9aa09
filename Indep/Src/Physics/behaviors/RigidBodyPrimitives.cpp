// A full body's collision primitives and meshes, and its grid entry.

#include <algorithm>
#include <cstring>
#include <new>

#include "Nokra/FastMem.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/dynamics/DynamicsCollision.hpp"
#include "Physics/dynamics/DynamicsMath.hpp"
#include "Sim/common/SimSurface.hpp"
#include "UMath/UMathRotate.hpp"

using Dynamics::RotateByRows;
using Dynamics::Xyz;

namespace {

// Raw storage with one slot per body index. Entries are built in place, so adding one allocates
// nothing.
alignas(RBGrid) unsigned char RBGrid_Memory[sizeof(RBGrid) * RigidBody::kMaxBodies];

float Length(const UMath::Vector3 &v) {
    return UVector3(v).Magnitude();
}

// Compares bits, not values: 0.0 and -0.0 count as different. As a cache key test this costs at
// most a needless rebuild, and identical bits always match.
bool SameBits(const UMath::Vector4 &a, const UMath::Vector4 &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Returns null for an index outside the pool. The slot must be free, because building in place
// does not destroy an entry already there.
RBGrid *RBGrid::Add(unsigned int index, RigidBody &owner, const UMath::Vector3 &position, float radius) {
    if (index >= RigidBody::kMaxBodies)
        return nullptr;
    return ::new (RBGrid_Memory + index * sizeof(RBGrid)) RBGrid(owner, position, radius);
}

// Only the destructor runs; the storage belongs to the static pool and must not be freed. Null is
// accepted.
void RBGrid::Remove(RBGrid *grid) {
    if (grid)
        grid->~RBGrid();
}

// Being noexcept, a null result makes the new expression skip the constructor and yield null,
// which PrimList::Create tests for.
void *RigidBody::Primitive::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "RigidBody::Primitive");
}

void RigidBody::Primitive::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "RigidBody::Primitive");
}

// Records the primitive's world centre, from which SetCollision measures movement. Call it before
// the body moves, or the delta loses that part of the motion.
void RigidBody::Primitive::Prepare(const State &s) {
    mPrevPosition = UVector3(s.position) + RotateByRows(mOffset, s.bodyMatrix);
}

// Places the primitive in the world for a test: body position plus rotated offset, with the
// movement since Prepare. Though const, it refreshes the cached axes.
bool RigidBody::Primitive::SetCollision(const State &s, Dynamics::Collision::Geometry &g) const {
    const UVector3 position = UVector3(s.position) + RotateByRows(mOffset, s.bodyMatrix);
    const UVector3 delta = position - mPrevPosition;
    // Rotation does not change a sphere, so identity axes serve and the cache is left alone.
    if (mShape == Sim::Collision::SHAPE_SPHERE) {
        g.Set(UMath::Matrix4::kIdentity, position, mDimension, mShape, delta);
    } else {
        // The axes depend on the body's orientation and the primitive's own, so both form the key
        // and the matrix is rebuilt only when one changes. The centre uses bodyMatrix while the
        // axes use the quaternion, so the state must keep those two in step.
        if (!mAxesValid || !SameBits(mAxesKey[0], s.orientation) || !SameBits(mAxesKey[1], mOrientation)) {
            UMath::QuaternionToMatrix4(UMath::QuaternionMult(s.orientation, mOrientation), mAxes);
            mAxesKey[0] = s.orientation;
            mAxesKey[1] = mOrientation;
            mAxesValid = true;
        }
        g.Set(mAxes, position, mDimension, mShape, delta);
    }
    return true;
}

void RigidBody::Primitive::Enable(bool enable) {
    mFlags = enable ? (mFlags & ~DISABLED) : (mFlags | DISABLED);
}

// The list owns its primitives; pointers obtained through Find die with it.
RigidBody::PrimList::~PrimList() {
    while (Primitive *p = RemoveHead())
        delete p;
}

// Returns false, with list, size and radius unchanged, if the primitive or its map entry cannot be
// stored.
bool RigidBody::PrimList::Create(const UMath::Vector3 &dim, const UMath::Vector3 &offset,
                                 const SimSurface &material, Sim::Collision::Shape shape,
                                 const UMath::Vector4 &orient, uint32_t flags, UCrc32 name) {
    Primitive *p = new Primitive;
    if (!p)
        return false;
    p->mOrientation = orient;
    p->mDimension = dim;
    p->mShape = shape;
    p->mOffset = offset;
    p->mName = name;
    // Only a placeholder: until Prepare runs, SetCollision would report the whole distance from
    // the world origin as movement.
    p->mPrevPosition = UMath::Vector3::kZero;
    p->mFlags = flags;
    p->mMaterial = material.GetConstCollection();
    // The counter is shared by all lists and rises with every creation, even one that fails below.
    // Appending rising handles keeps mMap sorted, which the binary search in Find depends on.
    Primitive::mPrimHandles += 4;
    p->mHandle = static_cast<HCOLPRIM>(Primitive::mPrimHandles);
    // The map comes first, so a failure only has to delete a primitive that is not yet linked.
    if (!mMap.push_back(Entry{p->mHandle, p})) {
        delete p;
        return false;
    }
    // Spheres go to the front, so walks over the list meet them before other shapes.
    if (shape == Sim::Collision::SHAPE_SPHERE)
        AddHead(p);
    else
        AddTail(p);
    // Dimension length plus offset length bounds the primitive however the body turns. Dimensions
    // (3, 4, 0) at offset (0, 0, 1) give 5 + 1 = 6. The object overlap test uses this radius for
    // its early exit.
    mRadius = std::max(mRadius, Length(dim) + Length(offset));
    ++mSize;
    return true;
}

// Finds the first entry not below the handle, compared as unsigned like the order of creation, and
// returns null unless it matches exactly.
RigidBody::Primitive *RigidBody::PrimList::Find(HCOLPRIM handle) const {
    const Entry *end = mMap.end();
    const Entry *it = std::lower_bound(mMap.begin(), end, handle, [](const Entry &e, HCOLPRIM h) {
        return static_cast<uint32_t>(e.handle) < static_cast<uint32_t>(h);
    });
    return it != end && it->handle == handle ? it->primitive : nullptr;
}

// Create can only raise the radius; starting again from zero lets it shrink as well.
void RigidBody::PrimList::CalcRadius() {
    mRadius = 0.0f;
    for (const Primitive *p = GetHead(); p != EndOfList(); p = p->GetNext())
        mRadius = std::max(mRadius, Length(p->mDimension) + Length(p->mOffset));
}

// A persistent mesh keeps the caller's array, which must then outlive it. Otherwise the vertices
// are copied and FREEABLE marks the copy as owned.
RigidBody::Mesh::Mesh(const SimSurface &material, const UMath::Vector4 *verts, unsigned int count,
                      UCrc32 name, bool persistant)
    : mVerts(verts), mNumVertices(static_cast<uint16_t>(count)), mFlags(0),
      mMaterial(material.GetConstCollection()), mName(name) {
    if (persistant || !verts || count == 0)
        return;
    const uint32_t bytes = static_cast<uint32_t>(count * sizeof(UMath::Vector4));
    if (void *copy = gFastMem.Alloc(bytes, "RigidBody::Mesh::Verts")) {
        std::memcpy(copy, verts, bytes);
        mVerts = static_cast<const UMath::Vector4 *>(copy);
        mFlags |= FREEABLE;
    } else {
        // Without memory for the copy the mesh stays valid but empty, rather than pointing at an
        // array the caller may release.
        mVerts = nullptr;
        mNumVertices = 0;
    }
}

// The size to free is worked out from mNumVertices, so that count must not change while the mesh
// owns its copy.
RigidBody::Mesh::~Mesh() {
    if (mFlags & FREEABLE)
        gFastMem.Free(const_cast<UMath::Vector4 *>(mVerts),
                      static_cast<uint32_t>(mNumVertices * sizeof(UMath::Vector4)), "RigidBody::Mesh::Verts");
}

void *RigidBody::Mesh::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "RigidBody::Mesh");
}

void RigidBody::Mesh::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "RigidBody::Mesh");
}

void RigidBody::Mesh::Enable(bool enable) {
    mFlags = static_cast<uint16_t>(enable ? (mFlags & ~DISABLED) : (mFlags | DISABLED));
}

RigidBody::MeshList::~MeshList() {
    while (Mesh *m = RemoveHead())
        delete m;
}

// Clamping keeps the first 65535 vertices; without it a count of 70000 would wrap to 4464 in the
// field.
bool RigidBody::MeshList::Create(const SimSurface &material, const UMath::Vector4 *verts, unsigned int count,
                                 UCrc32 name, bool persistant) {
    // The vertex count is a 16-bit field.
    if (count > 0xFFFF)
        count = 0xFFFF;
    Mesh *m = new Mesh(material, verts, count, name, persistant);
    if (!m)
        return false;
    AddTail(m);
    ++mSize;
    // Adds the count the mesh really holds, which is zero if its copy failed.
    mVertCount += m->mNumVertices;
    return true;
}

// The pad is added to the dimensions before storage, so it also counts towards the list's radius
// and is part of what GetPrimitive returns.
bool RigidBody::AddCollisionBox(const UMath::Vector3 &dim, const UMath::Vector3 &offset,
                                const SimSurface &material, const UMath::Vector4 &orient, uint32_t flags,
                                const UCrc32 &name) {
    const UVector3 padded = UVector3(dim) + Xyz(mSpecs.COLLISION_BOX_PAD());
    return mPrimitives.Create(padded, offset, material, Sim::Collision::SHAPE_BOX, orient, flags, name);
}

// The radius fills all three dimensions, so the bounding radius comes out at about 1.73 times the
// real one, which is larger than needed but never too small. ONESIDED is added whatever the caller
// passes.
bool RigidBody::AddCollisionSphere(float radius, const UMath::Vector3 &offset, const SimSurface &material,
                                   uint32_t flags, const UCrc32 &name) {
    return mPrimitives.Create(UMath::Vector3(radius, radius, radius), offset, material,
                              Sim::Collision::SHAPE_SPHERE, UMath::Vector4::kIdentity,
                              flags | Primitive::ONESIDED, name);
}

// Returns 1 if a primitive was added and 0 otherwise. Bounds that collide with neither world,
// objects nor ground are refused, and so are those that are neither box nor sphere. If both shape
// bits are set, box wins.
int RigidBody::AddCollisionPrimitive(UCrc32 name, const UMath::Vector3 &dim, float radius,
                                     const UMath::Vector3 &offset, const SimSurface &material,
                                     const UMath::Vector4 &orient, CollisionGeometry::BoundFlags flags) {
    using namespace CollisionGeometry;
    if (!(flags & (kBounds_PrimVsWorld | kBounds_PrimVsObjects | kBounds_PrimVsGround)))
        return 0;
    uint32_t f = 0;
    if (flags & kBounds_Disabled)
        f |= Primitive::DISABLED;
    if (flags & kBounds_PrimVsGround)
        f |= Primitive::VSGROUND;
    if (flags & kBounds_PrimVsWorld)
        f |= Primitive::VSWORLD;
    if (flags & kBounds_PrimVsObjects)
        f |= Primitive::VSOBJECTS;
    if (flags & kBounds_Box)
        return AddCollisionBox(dim, offset, material, orient, f, name);
    if (flags & kBounds_Sphere)
        return AddCollisionSphere(radius, offset, material, f, name);
    return 0;
}

void RigidBody::AddCollisionMesh(UCrc32 name, const UMath::Vector4 *verts, unsigned int count,
                                 const SimSurface &material, CollisionGeometry::BoundFlags, bool persistant) {
    mMeshes.Create(material, verts, count, name, persistant);
}

// Uses the body's geometry collection if it has one and AddTo succeeds; otherwise it falls back to
// a single shape centred on the body.
void RigidBody::CreateGeometries() {
    const SimSurface material(mSpecs.BASE_MATERIAL().GetHash32());
    if (mGeoms) {
        if (const CollisionGeometry::Collection *c = mGeoms->fCollection.get())
            if (c->AddTo(this, mGeoms, material, true))
                return;
    }
    static const uint32_t kSphere = stringhash32("SPHERE");
    if (mSpecs.DEFAULT_COL_BOX().GetHash32() == kSphere) {
        // The largest dimension becomes the radius: (1, 2, 0.5) gives 2. Unlike the box below,
        // this sphere gets no VSGROUND flag.
        const float r = std::max(mDimension.x, std::max(mDimension.y, mDimension.z));
        AddCollisionSphere(r, UMath::Vector3::kZero, material, Primitive::VSWORLD | Primitive::VSOBJECTS,
                           UCrc32());
    } else {
        AddCollisionBox(mDimension, UMath::Vector3::kZero, material, UMath::Vector4::kIdentity,
                        Primitive::VSWORLD | Primitive::VSOBJECTS | Primitive::VSGROUND, UCrc32());
    }
}

// Switches each primitive and mesh bearing the name, since names may repeat. The default name is
// refused, so the unnamed fallback shape cannot be switched here.
void RigidBody::EnableCollisionGeometries(UCrc32 name, bool enable) {
    if (name == UCrc32())
        return;
    for (Primitive *p = mPrimitives.GetHead(); p != mPrimitives.EndOfList(); p = p->GetNext())
        if (p->mName == name)
            p->Enable(enable);
    for (Mesh *m = mMeshes.GetHead(); m != mMeshes.EndOfList(); m = m->GetNext())
        if (m->mName == name)
            m->Enable(enable);
}

// Returns the number of callbacks made, including the one that stopped the walk: with three
// primitives and a false on the second, the result is 2. The next link is read after the callback,
// so it must not delete the current primitive.
int RigidBody::EnumPrimitiveHandles(PrimitiveCallback callback, void *context) const {
    int calls = 0;
    for (const Primitive *p = mPrimitives.GetHead(); p != mPrimitives.EndOfList(); p = p->GetNext()) {
        ++calls;
        if (!callback(p->mHandle, context))
            break;
    }
    return calls;
}

// Each output pointer may be null to skip it, and an unknown handle leaves them all untouched. The
// matrix is relative to the body, with the offset in its last row.
void RigidBody::GetPrimitive(HCOLPRIM handle, UMath::Matrix4 *matrix, UCrc32 *name, UMath::Vector3 *dimension,
                             Sim::Collision::Shape *shape) const {
    const Primitive *p = mPrimitives.Find(handle);
    if (!p)
        return;
    if (matrix) {
        UMath::QuaternionToMatrix4(p->mOrientation, *matrix);
        matrix->v3 = Dynamics::Point4(p->mOffset, 1.0f);
    }
    if (name)
        *name = p->mName;
    if (dimension)
        *dimension = p->mDimension;
    if (shape)
        *shape = p->mShape;
}

// Takes the same body-relative matrix that GetPrimitive returns. Dimensions are stored as given
// with no pad added, so a box read and written back does not grow. A changed orientation no longer
// matches the cached key, so the next SetCollision rebuilds the axes.
void RigidBody::ModifyPrimitive(HCOLPRIM handle, const UMath::Matrix4 *matrix,
                                const UMath::Vector3 *dimension) {
    Primitive *p = mPrimitives.Find(handle);
    if (!p)
        return;
    if (matrix) {
        UMath::Matrix4ToQuaternion(*matrix, p->mOrientation);
        p->mOffset = Xyz(matrix->v3);
    }
    if (dimension)
        p->mDimension = *dimension;
}
