/*
 * Uses the collision shapes of a bounds chunk where they lie in memory. Loading checks the
 * collection in each sub-chunk, writes arena offsets into its records and point clouds, and lists
 * it by name hash in a sorted table, one pack per chunk. Lookups search the packs and return
 * pointers into the chunk's own data, which hold only while the chunk stays loaded. From such a
 * node, AddTo hands primitives and meshes to a body, and CreateJoint links two bodies through
 * connector nodes with given names. Both rely on the offsets written at load time.
 */
#include "Physics/CollisionGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Interfaces/Simables/IDynamicsEntity.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/dynamics/Articulation.hpp"
#include "Sim/common/SimSurface.hpp"

namespace CollisionGeometry {

// The packs of the loaded chunks, newest at the head. The loader adds to it, the unloader removes
// from it, and Lookup searches it.
Collections TheCollections;

namespace {

constexpr uint64_t kHeaderBytes = sizeof(BoundsHeader);
constexpr uint64_t kRecordBytes = sizeof(Bounds);
constexpr uint64_t kCloudBytes = sizeof(PCloud);
constexpr uint64_t kVertexBytes = sizeof(UMath::Vector4);

// Lengths are stored as whole millimetres: 1500 becomes 1.5.
constexpr float kMetresPerUnit = 0.001f;
// Maps a stored component of 32767 to 1.0 and one of -32767 to -1.0.
constexpr float kQuaternionScale = 1.0f / 32767.0f;

inline const uint8_t *Align16(const uint8_t *p) {
    // Rounds up to a multiple of 16: 0x1004 becomes 0x1010, while 0x1010 stays as it is.
    return reinterpret_cast<const uint8_t *>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15));
}

inline UMath::Vector3 Millimetres(const int16_t v[3]) {
    return UMath::Vector3(v[0] * kMetresPerUnit, v[1] * kMetresPerUnit, v[2] * kMetresPerUnit);
}

// Hamilton product: rotating by a∘b rotates by b first.
UMath::Vector4 QuaternionProduct(const UMath::Vector4 &a, const UMath::Vector4 &b) {
    return UMath::Vector4(
        a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
        a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
}

// Temporary room for n elements: inline for a few, else from the main pool.
template <class T, uint32_t kLocal> class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch() {
        if (mHeap)
            bFree(mHeap);
    }
    // Null when there is no memory for n.
    T *Get(uint32_t n) {
        // Zero elements also end here, so a null result means only that memory ran out. A returned
        // pointer holds until a later Get asks for more than the present capacity, or until the
        // Scratch is destroyed.
        if (n <= kLocal)
            return mLocal;
        // A heap block that is large enough is reused. A larger request frees it before
        // allocating, so the old contents are not carried over.
        if (n > mCapacity) {
            if (mHeap)
                bFree(mHeap);
            const uint64_t bytes = uint64_t(n) * sizeof(T);
            // The limit keeps the byte count within the int that bMalloc takes.
            mHeap =
                bytes < 0x7FFFFFF0u ? bMalloc(static_cast<int>(bytes), bMemoryAlignmentFlags(16)) : nullptr;
            // After a failed allocation the capacity is 0 and the pointer null, so the next large
            // request tries again and the destructor frees nothing twice.
            mCapacity = mHeap ? n : 0;
        }
        return static_cast<T *>(mHeap);
    }

private:
    T mLocal[kLocal];
    void *mHeap = nullptr;
    uint32_t mCapacity = 0;
};

// Room for the general tree check: a mark per record and a queue of records.
struct CheckRoom {
    // One CheckRoom serves all collections of a chunk, so a block grown for a large one is reused
    // for those after it.
    Scratch<uint8_t, 256> mMarks;
    Scratch<int32_t, 256> mQueue;
    Scratch<uint32_t, 256> mSaved; // records' collection words, while the check writes them
};

// The collection of a sub-chunk: on the first 16-byte boundary of its
// payload; null when its header does not fit in the sub-chunk.
const uint8_t *LocateCollection(const bChunk *sub, const uint8_t **end) {
    // The sub-chunk's size word is at byte 4 and its payload starts at byte 8. The size does not
    // count those 8 bytes.
    int32_t size;
    std::memcpy(&size, reinterpret_cast<const uint8_t *>(sub) + 4, sizeof(size));
    const uint8_t *payload = reinterpret_cast<const uint8_t *>(sub) + 8;
    *end = payload + size;
    const uint8_t *at = Align16(payload);
    // Rounding up can step past the end of a short payload. That is tested first, because the
    // difference would be negative and turn into a huge unsigned number.
    if (at > *end || static_cast<uint64_t>(*end - at) < kHeaderBytes)
        return nullptr;
    return at;
}

// The child links of records laid out in any order: no record is the child
// of two nodes, the root of none, and every record is reached from one that
// is nobody's child (a record missed lies on a loop of links).
const char *CheckTree(const Bounds *records, int32_t n, CheckRoom &room) {
    // The child ranges must already be known to lie within 0 to n - 1, since they index the marks
    // unchecked. CheckCollection makes sure of that before it calls this.
    uint8_t *isChild = room.mMarks.Get(static_cast<uint32_t>(n));
    int32_t *queue = room.mQueue.Get(static_cast<uint32_t>(n));
    if (!isChild || !queue)
        return "there is no memory to check it";
    std::memset(isChild, 0, static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const Bounds &r = records[i];
        if (r.fNumChildren == 0 || r.fChildIndex < 0)
            continue;
        for (int32_t c = r.fChildIndex; c < r.fChildIndex + r.fNumChildren; ++c) {
            if (isChild[c])
                return "a record is the child of two nodes";
            isChild[c] = 1;
        }
    }
    if (isChild[0])
        return "the root is a node's child";
    // The queue starts with every record that is nobody's child, then takes in the children of
    // each record it holds. As no record has two parents, each enters at most once and n places
    // are enough.
    int32_t tail = 0;
    for (int32_t i = 0; i < n; ++i)
        if (!isChild[i])
            queue[tail++] = i;
    for (int32_t head = 0; head < tail; ++head) {
        const Bounds &r = records[queue[head]];
        if (r.fNumChildren == 0 || r.fChildIndex < 0)
            continue;
        for (int32_t c = r.fChildIndex, e = r.fChildIndex + r.fNumChildren; c < e; ++c)
            queue[tail++] = c;
    }
    // If records 1 and 2 name each other as child, both are marked and neither starts the queue.
    // With a childless root as the third record, tail ends at 1 while n is 3.
    if (tail != n)
        return "its child links go round in a loop";
    return nullptr;
}

// Null when the collection at `at` can be used in place: its records, cloud
// headers and vertices lie before `end`, every child range and cloud index
// lies inside the collection, and the child links form trees (no record is
// reached twice, the root is nobody's child, and no links go round in a loop).
// When it can and *resolved is set, its records already point at it.
const char *CheckCollection(const uint8_t *at, const uint8_t *end, CheckRoom &room, bool *resolved) {
    *resolved = false;
    const BoundsHeader *header = reinterpret_cast<const BoundsHeader *>(at);
    const int32_t n = header->fNumBounds;
    if (n < 0)
        return "its record count is negative";
    // Sizes are summed in 64 bits, so a large count in the data cannot wrap round and seem to fit.
    const uint64_t bytes = static_cast<uint64_t>(end - at);
    const uint64_t cloudsAt = kHeaderBytes + kRecordBytes * static_cast<uint64_t>(n);
    // The point cloud header is included here because its count is read next.
    if (cloudsAt + sizeof(PCloudHeader) > bytes)
        return "its records lie past the end of its sub-chunk";
    const int32_t clouds = reinterpret_cast<const PCloudHeader *>(at + cloudsAt)->fNumPClouds;
    if (clouds < 0)
        return "its point cloud count is negative";
    uint64_t pos = cloudsAt + sizeof(PCloudHeader);
    // Clouds vary in size, so each one's place follows from the vertex counts before it. The
    // cloud's header is tested before its count is read, and its vertices before moving on.
    for (int32_t c = 0; c < clouds; ++c) {
        if (pos + kCloudBytes > bytes)
            return "a point cloud lies past the end of its sub-chunk";
        const int32_t verts = reinterpret_cast<const PCloud *>(at + pos)->fNumVerts;
        if (verts < 0)
            return "a point cloud's vertex count is negative";
        pos += kCloudBytes + kVertexBytes * static_cast<uint64_t>(verts);
        if (pos > bytes)
            return "a point cloud's vertices lie past the end of its sub-chunk";
    }
    // Without records there is nothing to point at the collection. The caller still resolves the
    // clouds.
    if (n == 0) {
        *resolved = true;
        return nullptr;
    }
    uint32_t *saved = room.mSaved.Get(static_cast<uint32_t>(n));
    if (!saved)
        return "there is no memory to check it";

    // Most data lays out each node's children after it and after the
    // children of the nodes before it: then the ranges cannot overlap, cannot
    // hold the root and cannot form a loop, and no marks are needed. The one
    // pass over the records also points them at the collection (the chunk
    // lies in the arena, so the offset is computed once); a collection that
    // fails gets its words back.
    Bounds *records = reinterpret_cast<Bounds *>(const_cast<uint8_t *>(at) + kHeaderBytes);
    const uint32_t base = bArenaOffset(at);
    const char *problem = nullptr;
    bool ordered = true;
    // nextFree is the first index no earlier child range has taken; it starts at 1 because record
    // 0 is the root.
    int32_t nextFree = 1, i = 0;
    for (; i < n; ++i) {
        Bounds &r = records[i];
        // Saved before it is overwritten, so that the record being looked at when a problem turns
        // up can be restored too.
        saved[i] = r.fCollection.Offset;
        r.fCollection.Offset = base;
        // Only the upper bound matters: a negative index means that the node has no cloud, as
        // GetPointCloud treats it.
        if (r.fPCloudIndex >= clouds) {
            problem = "a node's point cloud index lies outside the collection";
            break;
        }
        const int32_t first = r.fChildIndex, count = r.fNumChildren;
        if (count == 0 || first < 0)
            continue;
        if (first + count > n) {
            problem = "a node's children lie outside the collection";
            break;
        }
        // If node 0 has children 1 to 3, nextFree becomes 4; children 4 and 5 of node 1 make it 6.
        // A node 2 whose children start at 3 then fails the test, and CheckTree has to decide. The
        // second condition keeps children behind their own node, which rules out loops.
        if (first >= nextFree && first > i)
            nextFree = first + count;
        else
            ordered = false;
    }
    if (!problem && ordered) {
        *resolved = true;
        return nullptr;
    }
    // After a problem, records 0 to i have been changed; otherwise all n have. The words go back
    // before CheckTree runs, so a collection that passes there still needs Init to set them.
    for (int32_t k = problem ? i : n - 1; k >= 0; --k)
        records[k].fCollection.Offset = saved[k];
    return problem ? problem : CheckTree(records, n, room);
}

void ReportRefused(int index, const uint8_t *at, const char *problem) {
    // The name hash can be read only when the header fits, so a null `at` is reported by sub-chunk
    // number alone.
    if (at)
        bReleasePrintf("Bounds: bounds chunk 0x%08X, collection 0x%08X (sub-chunk %d) refused: %s\n",
                       BCHUNK_BOUNDS, reinterpret_cast<const BoundsHeader *>(at)->fNameHash, index, problem);
    else
        bReleasePrintf("Bounds: bounds chunk 0x%08X, sub-chunk %d refused: %s\n", BCHUNK_BOUNDS, index,
                       problem);
}

} // namespace

// ---------------------------------------------------------------- records

UMath::Vector4 Bounds::GetOrientation() const {
    // Stored in the order x, y, z, w. The result is scaled but not normalised again.
    return UMath::Vector4(fOrientation[0] * kQuaternionScale, fOrientation[1] * kQuaternionScale,
                          fOrientation[2] * kQuaternionScale, fOrientation[3] * kQuaternionScale);
}

UMath::Vector3 Bounds::GetPosition() const {
    return Millimetres(fPosition);
}

UMath::Vector3 Bounds::GetHalfDimensions() const {
    return Millimetres(fHalfDimensions);
}

UMath::Vector3 Bounds::GetPivot() const {
    return Millimetres(fPivot);
}

// ---------------------------------------------------------------- collections

const PCloudHeader *Collection::GetPCloudHeader() const {
    // The cloud header lies directly behind the last record, so its place depends on the record
    // count. A negative count is taken as 0.
    const int32_t n = fNumBounds > 0 ? fNumBounds : 0;
    return reinterpret_cast<const PCloudHeader *>(GetRecords() + n);
}

const Bounds *Collection::GetRoot() const {
    return fNumBounds > 0 ? GetRecords() : nullptr;
}

const Bounds *Collection::GetChild(const Bounds *node, unsigned int i) const {
    // A negative child index means no children, whatever the count says. The test of `index` below
    // also keeps the result inside the collection.
    if (!node || node->fChildIndex < 0 || i >= node->fNumChildren)
        return nullptr;
    const int32_t index = node->fChildIndex + static_cast<int32_t>(i);
    return index < fNumBounds ? GetRecords() + index : nullptr;
}

// Searches only the direct children; of several with the same name the first is returned.
const Bounds *Collection::GetChild(const Bounds *node, UCrc32 name) const {
    if (!node || node->fChildIndex < 0 || node->fNumChildren == 0)
        return nullptr;
    for (unsigned int i = 0; i < node->fNumChildren; ++i) {
        const Bounds *child = GetChild(node, i);
        if (child && child->fNameHash == name.GetValue())
            return child;
    }
    return nullptr;
}

const Bounds *Collection::GetBounds(UCrc32 name) const {
    if (name == UCrc32::kNull || fNumBounds <= 0)
        return nullptr;
    const Bounds *records = GetRecords();
    // Records are not sorted by name, so this goes through them in order and returns the first
    // match.
    for (int32_t i = 0; i < fNumBounds; ++i)
        if (records[i].fNameHash == name.GetValue())
            return &records[i];
    return nullptr;
}

const PCloud *Collection::GetPointCloud(const Bounds *node) const {
    const PCloudHeader *header = GetPCloudHeader();
    if (!node || header->fNumPClouds <= 0 || node->fPCloudIndex < 0 ||
        node->fPCloudIndex >= header->fNumPClouds)
        return nullptr;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(header + 1);
    // There is no table of cloud positions: cloud 2 is reached by stepping over clouds 0 and 1,
    // each a header followed by its vertices. The cost therefore grows with the index.
    for (int i = 0; i < node->fPCloudIndex; ++i)
        p += kCloudBytes +
             kVertexBytes * static_cast<uint32_t>(reinterpret_cast<const PCloud *>(p)->fNumVerts);
    return reinterpret_cast<const PCloud *>(p);
}

// Used when the check has left the record words as they were. The collection must have passed
// CheckCollection, since the counts are trusted here without bounds.
void Collection::Init() {
    ResolveClouds();
    // The whole chunk was checked to lie in the arena: the offset is computed, not looked up.
    const uint32_t base = bArenaOffset(this);
    Bounds *records = reinterpret_cast<Bounds *>(this + 1);
    for (int32_t i = 0; i < fNumBounds; ++i)
        records[i].fCollection.Offset = base;
}

void Collection::ResolveClouds() {
    const uint32_t base = bArenaOffset(this);
    const PCloudHeader *header = GetPCloudHeader();
    uint32_t pos = static_cast<uint32_t>(reinterpret_cast<const uint8_t *>(header + 1) -
                                         reinterpret_cast<const uint8_t *>(this));
    for (int32_t c = 0; c < header->fNumPClouds; ++c) {
        PCloud *cloud = reinterpret_cast<PCloud *>(reinterpret_cast<uint8_t *>(this) + pos);
        // A cloud's vertices start right behind its own header, so the pointer is worked out from
        // the position and not from what was stored. Running this again writes the same values.
        cloud->fPList.Offset = base + pos + static_cast<uint32_t>(kCloudBytes);
        pos += static_cast<uint32_t>(kCloudBytes + kVertexBytes * static_cast<uint32_t>(cloud->fNumVerts));
    }
    if (!fIsResolved)
        fIsResolved = 1;
}

int Collection::AddTo(IBoundable *irbc, const Bounds *root, const SimSurface &defsurface,
                      bool parsechildren) const {
    if (!root)
        return 0;
    // Only direct children are tried, and `|=` lets every one of them add its shapes. If at least
    // one does, the root's own shapes are left out; if none does, the root is added instead.
    if (parsechildren) {
        int added = 0;
        for (unsigned int i = 0; i < root->fNumChildren; ++i)
            if (const Bounds *child = GetChild(root, i))
                added |= AddNode(irbc, child, defsurface, true);
        if (added)
            return 1;
    }
    return AddNode(irbc, root, defsurface, false);
}

int Collection::AddNode(IBoundable *iboundable, const Bounds *geom, const SimSurface &surface,
                        bool ischild) const {
    if (!iboundable || !geom)
        return 0;
    // Only a child is skipped for this flag; a root carrying it is still added.
    if (ischild && geom->HasFlags(kBounds_Internal))
        return 0;
    UMath::Vector3 offset = geom->GetPosition();
    const UMath::Vector3 half = geom->GetHalfDimensions();
    UMath::Vector4 orientation = geom->GetOrientation();

    const SimSurface *use = &surface;
    // Declared outside the block below because `use` may point to it until the end of the method.
    SimSurface own(static_cast<const Attrib::Collection *>(nullptr));
    if (geom->fSurface != 0) {
        own = SimSurface(SimSurface::Lookup(UCrc32(geom->fSurface)));
        // The node's own surface counts only if the lookup gives a collection other than the null
        // surface's. Otherwise the caller's surface stays in use.
        const Attrib::Collection *c = own.GetConstCollection();
        if (c && c != SimSurface::kNull.GetConstCollection())
            use = &own;
    }

    // A root is the body's own frame: its shapes are moved into it.
    UMath::Matrix4 invmat = UMath::Matrix4::kIdentity;
    // The matrix is built from the root's rotation and position and then inverted, so it takes
    // points into the root's frame. In that frame the root's primitive sits at the origin without
    // rotation, hence the reset of offset and orientation.
    if (!ischild) {
        UMath::QuaternionToMatrix4(orientation, invmat);
        invmat.v3 = UMath::Vector4(offset.x, offset.y, offset.z, 1.0f);
        UMath::OrthoInverse(invmat);
        offset = UMath::Vector3(0.0f, 0.0f, 0.0f);
        orientation = UMath::Vector4::kIdentity;
    }
    const BoundFlags flags = static_cast<BoundFlags>(geom->fFlags);
    int added = 0;
    if (geom->HasFlags(kBounds_Primitive)) {
        // The radius is the largest half dimension: (0.9, 0.5, 2.1) gives 2.1.
        const float radius = std::fmax(half.x, std::fmax(half.y, half.z));
        if (iboundable->AddCollisionPrimitive(UCrc32(geom->fNameHash), half, radius, offset, *use,
                                              orientation, flags) != 0)
            added = 1;
    }
    const PCloud *cloud = geom->HasFlags(kBounds_MeshVsGround) ? GetPointCloud(geom) : nullptr;
    const UMath::Vector4 *vertices = cloud ? cloud->fPList.get() : nullptr;
    // Without a usable cloud the result still tells whether the primitive was added.
    if (!vertices || cloud->fNumVerts < 1)
        return added;
    const unsigned int count = static_cast<unsigned int>(cloud->fNumVerts);
    if (ischild) {
        // A child's vertices are passed untransformed and straight from the chunk's data, so that
        // pointer is good only while the chunk is loaded.
        iboundable->AddCollisionMesh(UCrc32(geom->fNameHash), vertices, count, *use, flags, true);
        return 1;
    }
    // The moved vertices live only for the call; a large cloud gets room of its size.
    constexpr unsigned int kLocal = 16;
    UMath::Vector4 local[kLocal];
    UMath::Vector4 *tmp = local;
    if (count > kLocal) {
        tmp = static_cast<UMath::Vector4 *>(
            bMalloc(static_cast<int>(count * kVertexBytes), bMemoryAlignmentFlags(16)));
        // A primitive added above still counts when there is no room for the mesh.
        if (!tmp)
            return added;
    }
    for (unsigned int i = 0; i < count; ++i) {
        // With w set to 1 the translation in the matrix takes effect; the stored w is not used.
        const UMath::Vector4 v(vertices[i].x, vertices[i].y, vertices[i].z, 1.0f);
        UMath::Mult(v, invmat, tmp[i]);
    }
    iboundable->AddCollisionMesh(UCrc32(geom->fNameHash), tmp, count, *use, flags, false);
    // Only a block from bMalloc is freed; the local array is not one.
    if (tmp != local)
        bFree(tmp);
    return 1;
}

// ---------------------------------------------------------------- packs

const Collection *BoundsPack::Table::Find(UCrc32 name) const {
    // LowerBound gives the place where the name would be, so the entry there must still be
    // compared. Among names 10, 20 and 30, a search for 25 stops at index 2, which holds 30, and
    // the result is null.
    const std::size_t i = LowerBound(name);
    return i < size() && (*this)[i].Name == name ? (*this)[i].Collection : nullptr;
}

std::size_t BoundsPack::Table::LowerBound(UCrc32 name) const {
    // The table must be sorted by hash value. Entries before lo are smaller than the name and
    // those from hi on are not, so lo ends at the first entry not smaller, or at size() if there
    // is none.
    std::size_t lo = 0, hi = size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if ((*this)[mid].Name.GetValue() < name.GetValue())
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Being noexcept, a null result makes the new expression skip the constructor and yield null,
// which LoaderBounds tests for.
void *BoundsPack::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "BoundsPack");
}

// The pool needs the block's size back, which is why the form of delete with a size is used.
void BoundsPack::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "BoundsPack");
}

namespace {

// A sub-chunk as the pack's building sees it.
struct SubChunk {
    const uint8_t *mAt; // the collection, null when its header does not fit
    const uint8_t *mEnd;
    uint32_t mName;
    int32_t mGroup; // of the sub-chunks with this name, in name order
};

} // namespace

// If memory runs out on the way, the constructor returns with an empty table. The pack itself
// remains valid and its lookups find nothing.
BoundsPack::BoundsPack(bChunk *chunk) : mChunk(chunk) {
    // The sub-chunks are listed first, so that the sub-chunks of one name are
    // known before any is resolved and the table is made sorted at once.
    int count = 0;
    {
        // This walk only counts. When the list is damaged, the sub-chunks before the damage are
        // still used.
        bChunkWalker walker(chunk->GetData(), chunk->GetSize());
        while (walker.Next())
            ++count;
        if (walker.Failed())
            bReleasePrintf(
                "Bounds: bounds chunk 0x%08X: its sub-chunk list is damaged after sub-chunk %d: %s\n",
                BCHUNK_BOUNDS, count, walker.GetErrorText());
    }
    Scratch<SubChunk, 64> subRoom;
    Scratch<int32_t, 64> orderRoom;
    Scratch<const Collection *, 64> loadedRoom;
    SubChunk *subs = subRoom.Get(static_cast<uint32_t>(count));
    int32_t *order = orderRoom.Get(static_cast<uint32_t>(count));
    const Collection **loaded = loadedRoom.Get(static_cast<uint32_t>(count));
    if (count > 0 && (!subs || !order || !loaded)) {
        bReleasePrintf("Bounds: bounds chunk 0x%08X refused: no memory to list its %d collections\n",
                       BCHUNK_BOUNDS, count);
        return;
    }
    // The second walk takes exactly as many steps as the first one counted, so it stops before any
    // damage.
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    int located = 0;
    for (int i = 0; i < count; ++i) {
        SubChunk &sc = subs[i];
        sc.mAt = LocateCollection(walker.Next(), &sc.mEnd);
        // The 0 is just a filler: a sub-chunk without a header never enters `order`, so its name
        // is not compared.
        sc.mName = sc.mAt ? reinterpret_cast<const BoundsHeader *>(sc.mAt)->fNameHash : 0;
        sc.mGroup = -1;
        if (sc.mAt)
            order[located++] = i;
    }
    // By name, then by place in the chunk.
    std::sort(order, order + located, [subs](int32_t a, int32_t b) {
        return subs[a].mName != subs[b].mName ? subs[a].mName < subs[b].mName : a < b;
    });
    int groups = 0;
    for (int k = 0; k < located; ++k) {
        // Equal names are neighbours after the sort, so a change of name starts a new group: names
        // 5, 5, 9 get groups 0, 0, 1.
        if (k > 0 && subs[order[k]].mName != subs[order[k - 1]].mName)
            ++groups;
        subs[order[k]].mGroup = groups;
    }
    // Turns the last group's index into a count; with nothing located there are no groups.
    groups = located > 0 ? groups + 1 : 0;
    for (int g = 0; g < groups; ++g)
        loaded[g] = nullptr;

    // In chunk order: of the collections of one name only the first that
    // passes its checks is resolved and findable; the others are left as they lie.
    CheckRoom room;
    int found = 0;
    for (int i = 0; i < count; ++i) {
        const SubChunk &sc = subs[i];
        if (!sc.mAt) {
            ReportRefused(i, nullptr, "it is too small for a collection header");
            continue;
        }
        // An earlier collection of this name has passed. A refused one leaves the entry null, so
        // the next of the same name gets its turn.
        if (loaded[sc.mGroup])
            continue;
        bool resolved = false;
        if (const char *problem = CheckCollection(sc.mAt, sc.mEnd, room, &resolved)) {
            ReportRefused(i, sc.mAt, problem);
            continue;
        }
        Collection *collection = reinterpret_cast<Collection *>(const_cast<uint8_t *>(sc.mAt));
        // An ordered collection had its records set during the check and needs only its clouds
        // done. Init does both.
        if (resolved)
            collection->ResolveClouds();
        else
            collection->Init();
        loaded[sc.mGroup] = collection;
        ++found;
    }
    // Reserved for exactly the number found, so a shortage shows up before the first entry is
    // added.
    if (!mTable.reserve(static_cast<std::size_t>(found))) {
        bReleasePrintf("Bounds: bounds chunk 0x%08X refused: no memory for its table of %d collections\n",
                       BCHUNK_BOUNDS, found);
        return;
    }
    // Going through `order` adds the entries already sorted, as the binary search requires.
    // Comparing with the previous group gives one entry per name, and a group in which nothing
    // passed adds none.
    for (int k = 0, g = -1; k < located; ++k) {
        const SubChunk &sc = subs[order[k]];
        if (sc.mGroup != g && loaded[sc.mGroup])
            mTable.push_back({UCrc32(sc.mName), loaded[sc.mGroup]});
        g = sc.mGroup;
    }
}

const Collection *Collections::Find(UCrc32 name) {
    // The loader adds at the head, so a name in two chunks is found in the one loaded last. Once
    // that is unloaded, the older one is found again.
    for (BoundsPack *pack = GetHead(); pack != EndOfList(); pack = pack->GetNext())
        if (const Collection *c = pack->mTable.Find(name))
            return c;
    return nullptr;
}

BoundsPack *Collections::Find(const bChunk *chunk) {
    // Compares addresses, so the chunk must be unloaded from where it was loaded.
    for (BoundsPack *pack = GetHead(); pack != EndOfList(); pack = pack->GetNext())
        if (pack->mChunk == chunk)
            return pack;
    return nullptr;
}

const Collection *Lookup(UCrc32 name) {
    return TheCollections.Find(name);
}

// ---------------------------------------------------------------- joints

namespace {

// The first child of a node with that name and flag.
const Bounds *FindConnector(const Bounds *node, UCrc32 name, unsigned int flag) {
    // The node knows its collection through the offset written at load time, so callers need to
    // pass only the node.
    const Collection *collection = node ? node->fCollection.get() : nullptr;
    if (!collection)
        return nullptr;
    for (unsigned int i = 0; i < node->fNumChildren; ++i) {
        const Bounds *child = collection->GetChild(node, i);
        if (child && child->fNameHash == name.GetValue() && child->HasFlags(flag))
            return child;
    }
    return nullptr;
}

// fix x (rotation of q(a) ∘ q(b)), rows as vectors.
UMath::Matrix4 ConnectorFrame(const Bounds &a, const Bounds &b) {
    // The third row of `fix` picks the y row of the rotation, so v2 of the result is the rotated y
    // axis. CreateJoint takes the direction of the post from it.
    static const UMath::Matrix4 fix = {UMath::Vector4(1, 0, 0, 0), UMath::Vector4(0, 0, -1, 0),
                                       UMath::Vector4(0, 1, 0, 0), UMath::Vector4(0, 0, 0, 1)};
    UMath::Matrix4 rotation, frame;
    UMath::QuaternionToMatrix4(QuaternionProduct(a.GetOrientation(), b.GetOrientation()), rotation);
    UMath::Mult(fix, rotation, frame);
    return frame;
}

} // namespace

// Returns 1 once the joint exists, even if no constraint could be added, and 0 otherwise. Both
// connectors must be direct children of the bodies' geometry nodes.
int CreateJoint(IBoundable *ifemale, UCrc32 femalenode_name, IBoundable *imale, UCrc32 malenode_name,
                UMath::Vector3 *out_female, UMath::Vector3 *out_male, unsigned int joint_flags) {
    if (!ifemale || !imale)
        return 0;
    const Bounds *femaleNode = ifemale->GetGeometryNode();
    const Bounds *maleNode = imale->GetGeometryNode();
    IDynamicsEntity *female = ifemale->QueryInterface<IDynamicsEntity>();
    IDynamicsEntity *male = imale->QueryInterface<IDynamicsEntity>();
    if (!femaleNode || !maleNode || !female || !male)
        return 0;
    const Bounds *maleConnector = FindConnector(maleNode, malenode_name, kBounds_Joint_Male);
    const Bounds *femaleConnector = FindConnector(femaleNode, femalenode_name, kBounds_Joint_Female);
    if (!maleConnector || !femaleConnector)
        return 0;
    const UMath::Vector3 femaleLever = femaleConnector->GetPosition();
    const UMath::Vector3 maleLever = maleConnector->GetPosition();
    // The levers are written as soon as both connectors are found, so they are set even when
    // creating the joint then fails.
    if (out_female)
        *out_female = femaleLever;
    if (out_male)
        *out_male = maleLever;
    using namespace Dynamics::Articulation;
    const HJOINT joint = Create(female, femaleLever, male, maleLever, static_cast<eJointFlags>(joint_flags));
    if (joint == HJOINT{})
        return 0;

    const Collection *femaleParts = femaleConnector->fCollection.get();
    if (!femaleParts)
        return 1;
    // Each constraint node under the female connector is paired with a post of the same name under
    // the male connector. One without a matching post is passed over and the joint stays.
    for (unsigned int i = 0; i < femaleConnector->fNumChildren; ++i) {
        const Bounds *c = femaleParts->GetChild(femaleConnector, i);
        if (!c || !c->HasFlags(kBounds_Constraint_Conical | kBounds_Constraint_Prismatic))
            continue;
        const Bounds *post = FindConnector(maleConnector, UCrc32(c->fNameHash), kBounds_Male_Post);
        if (!post)
            continue;
        const UMath::Matrix4 frame = ConnectorFrame(*femaleConnector, *c);
        const UMath::Matrix4 postFrame = ConnectorFrame(*maleConnector, *post);
        // Twice the half dimension is the post's full length along y, matching the y axis that v2
        // holds.
        const float length = 2.0f * post->GetHalfDimensions().y;
        const UMath::Vector3 postVector(postFrame.v2.x * length, postFrame.v2.y * length,
                                        postFrame.v2.z * length);
        const UMath::Vector3 cHalf = c->GetHalfDimensions();
        // The angle whose tangent is half the width over the full height: halves of 0.5 in x and
        // 0.25 in y give atan2(0.5, 0.5), which is 45 degrees. Both limits passed below use it.
        const float degrees = std::atan2(cHalf.x, 2.0f * cHalf.y) * (360.0f / 6.28318531f);
        // A node with both flags counts as conical.
        const eConstraint type = c->HasFlags(kBounds_Constraint_Conical) ? CONICAL : PRISMATIC;
        Constrain(joint, female, frame, degrees, degrees, postVector, type);
    }
    return 1;
}

} // namespace CollisionGeometry

using namespace CollisionGeometry;

// Returns 0 only for a chunk of another kind. A refused bounds chunk also gives 1, as it has been
// dealt with.
int LoaderBounds(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_BOUNDS)
        return 0;
    // Pointers written into the data are arena offsets: the chunk must lie in the arena.
    const uint8_t *begin = reinterpret_cast<const uint8_t *>(chunk);
    // Tests the first and the last byte, the 8 header bytes included: with a size of 32 the last
    // one is byte 39. The start must also be a multiple of 4.
    if (!bArenaContains(begin) || !bArenaContains(begin + 8 + chunk->GetSize() - 1) ||
        (reinterpret_cast<uintptr_t>(begin) & 3) != 0) {
        bReleasePrintf("Bounds: bounds chunk 0x%08X refused: it does not lie in the memory arena\n",
                       BCHUNK_BOUNDS);
        return 1;
    }
    BoundsPack *pack = new BoundsPack(chunk);
    if (!pack) {
        bReleasePrintf("Bounds: bounds chunk 0x%08X refused: no memory for its pack\n", BCHUNK_BOUNDS);
        return 1;
    }
    // A pack with an empty table is listed as well, and the unloader finds it by its chunk.
    TheCollections.AddHead(pack);
    if (PrintChunkLoading)
        bPrintf("Bounds: loaded %d collections\n", static_cast<int>(pack->mTable.size()));
    return 1;
}

int UnloaderBounds(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_BOUNDS)
        return 0;
    // A chunk that was refused has no pack, and unloading it still gives 1.
    if (BoundsPack *pack = TheCollections.Find(chunk)) {
        if (PrintChunkLoading)
            bPrintf("Bounds: unloaded %d collections\n", static_cast<int>(pack->mTable.size()));
        // Taken off the list before the delete, so the list never holds a freed pack. The chunk's
        // own memory is not freed here.
        TheCollections.Remove(pack);
        delete pack;
    }
    return 1;
}
