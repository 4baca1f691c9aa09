/*
 * Checks collision pack chunks, turns them into usable records in place, and hands those records
 * out by id. A chunk passes from the loader function through header and content checks to a
 * WCollisionPack, which points into the chunk's memory and links instances to their articles.
 * Boxes made at run time and triggers are kept in separate maps, and the grid is told where they
 * are. Init must come before a pack can be loaded, and Shutdown undoes it. Resolving overwrites
 * keys with arena offsets, so the marks that say it has been done decide how an image is treated
 * when it is seen again.
 */
#include "World/common/WCollisionAssets.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Misc/ResourceFile.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Support/UGroup.hpp"
#include "UCOM/UCrc32.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/WorldScenery.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WGrid.hpp"
#include "World/common/WTrigger.hpp"
#include "World/common/WTriggerManager.hpp"
#include "World/common/WWorld.hpp"
#include "eventsys/EventSequenceLoader.hpp"

// These classes declare operator new as noexcept, so a failed allocation gives a null pointer and
// runs no constructor. That is why the code below tests the result of new.
FASTMEM_CLASS_OPERATORS(WCollisionObject)
FASTMEM_CLASS_OPERATORS(WCollisionObjectList)
FASTMEM_CLASS_OPERATORS(WCollisionBarrierList)
FASTMEM_CLASS_OPERATORS(WCollisionTriBlock)
FASTMEM_CLASS_OPERATORS(WCollisionTriList)
FASTMEM_CLASS_OPERATORS(WCollisionPack)

const WSurface WSurface::kNull = {};

namespace {

using namespace WCollisionPackFormat;

// Arena offsets in a ring: fNext is the slot written next, and 0 marks an empty slot.
struct ResolvedRing {
    uint32_t fOffsets[512] = {};
    uint32_t fNext = 0;
};
ResolvedRing gResolved;

UData *FindData(const UGroup *g, uint32_t tag) {
    return g ? g->DataFindTag(tag) : nullptr;
}
UGroup *FindGroup(const UGroup *g, uint32_t tag) {
    return g ? g->GroupFindTag(tag) : nullptr;
}

// The article record of index n. Records are sorted by tag and articles
// usually run 0, 1, 2, ...: the record at first + n is tried before a search.
const UData *FindArticle(const UGroup *arti, const UData *first, uint32_t n) {
    // The tag holds the kind in its high 16 bits and the index in its low 16: article 5 is
    // 0x63610005.
    const uint32_t tag = kArticleTag | n;
    if (first) {
        // The distance to the end is tested before first[n] is read, and the tag is compared
        // because a gap in the numbering shifts the later records. With articles 0, 1 and 3, first
        // + 2 holds article 3, so a request for 2 falls through to the search.
        const UData *end = arti->DataEnd();
        if (n < uint32_t(end - first) && first[n].fTag == tag)
            return first + n;
    }
    return FindData(arti, tag);
}

const UData *FirstArticle(const UGroup *arti) {
    const UData *d = arti->GetDataArray();
    // Only the high half of the tag is compared, so the first article is found whatever its index
    // is.
    for (uint32_t i = 0; d && i < arti->fDataCount; ++i)
        if ((d[i].fTag & 0xFFFF0000u) == kArticleTag)
            return d + i;
    return nullptr;
}

// Returns false in every case, so a check can report and fail in one return statement. The text is
// cut to the buffer's size, and a null or empty buffer is left alone.
bool Failf(char *error, std::size_t size, const char *format, ...) {
    if (error && size) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(error, size, format, args);
        va_end(args);
    }
    return false;
}

using ContentCheck = UGroup::ContentCheck;

// Resolves the tree behind a CARP header in place; null with `error` when
// refused. A tree from disc is checked whole, content included, before a
// byte of it changes.
UGroup *ResolveCarp(bChunkCarpHeader *h, uint32_t room, ContentCheck check, bool *fresh, char *error,
                    std::size_t errorSize) {
    // Header only succeeds when the room covers a CARP header, so the subtraction cannot wrap
    // below zero.
    if (h->mCrpSize < sizeof(UGroup) || h->mCrpSize > room - sizeof(bChunkCarpHeader)) {
        Failf(error, errorSize, "tree of %u bytes does not fit the chunk's %u", h->mCrpSize,
              room - static_cast<uint32_t>(sizeof(bChunkCarpHeader)));
        return nullptr;
    }
    const uint32_t at = bArenaOffset(h);
    void *image = h + 1;
    // The flag comes with the image and proves nothing alone. It counts only when the address
    // stored beside it is also in this program's own ring.
    const bool known = (h->mFlags & kResolved) && WasResolvedHere(h->mLastAddress);
    *fresh = !known;
    if (!known) {
        h->PlatformEndianSwap();
        return UGroup::DeserializeChecked(image, h->mCrpSize, check, error, errorSize);
    }
    // An image resolved earlier holds offsets that fit its former place. If it has not moved, they
    // are only checked; if it has, they are shifted by the distance. From 0x1000 to 0x3000 that is
    // 0x2000, and a move downwards works too because the unsigned difference wraps.
    UGroup *root = nullptr;
    if (h->mLastAddress == at) {
        if (UGroup::CheckResolved(image, h->mCrpSize, error, errorSize))
            root = static_cast<UGroup *>(image);
    } else {
        root = UGroup::Deserialize(image, h->mCrpSize, at - h->mLastAddress, error, errorSize);
    }
    // This covers the two paths for known images; the path for fresh ones handed the same check to
    // DeserializeChecked.
    if (root && check && !check(root, error, errorSize))
        return nullptr;
    return root;
}

// Marks the header resolved here, once its content has been accepted.
void MarkResolved(bChunkCarpHeader *h) {
    // The old address must be read before the next line overwrites it, so that the ring can drop
    // it. Otherwise the place the image has left would still count as resolved.
    NoteResolved((h->mFlags & kResolved) ? h->mLastAddress : 0u, bArenaOffset(h));
    h->mLastAddress = bArenaOffset(h);
    h->mFlags |= kResolved;
}

// Called after a refusal, so that a later attempt on the same image goes down the path for fresh
// data.
void Unmark(bChunkCarpHeader *h) {
    h->mFlags &= ~kResolved;
    h->mLastAddress = 0;
}

// Checks a pack's records; nothing is changed.
bool CheckPack(const UGroup *root, char *error, std::size_t n) {
    const UGroup *arti = FindGroup(root, kArtiTag);
    if (!arti)
        return Failf(error, n, "no 'Arti' group");
    // The record size is compared with the struct because the records are used where they lie, as
    // a plain array. A pack without instances or without objects is accepted.
    if (const UData *ci = FindData(arti, kInstancesTag)) {
        if (ci->fCount && ci->GetSize() != sizeof(WCollisionInstance))
            return Failf(error, n, "collision instances of %u bytes instead of 64", ci->GetSize());
        if (ci->fCount && reinterpret_cast<uintptr_t>(ci->GetData()) % 16 != 0)
            return Failf(error, n, "collision instances are not 16-byte aligned");
        // An instance is addressed by a 16-bit index, so 65536 is the most that can be reached.
        if (ci->fCount > 0x10000)
            return Failf(error, n, "%u collision instances (at most 65536)", ci->fCount);
        const WCollisionInstance *inst = static_cast<const WCollisionInstance *>(ci->GetData());
        const UData *first = FirstArticle(arti);
        for (uint32_t i = 0; i < ci->fCount; ++i) {
            if (inst[i].fGroupNumber >= kNumSceneryGroups)
                return Failf(error, n, "instance %u: scenery group %u (at most %d)", i, inst[i].fGroupNumber,
                             kNumSceneryGroups - 1);
            const UData *a = FindArticle(arti, first, inst[i].fRenderInstanceInd);
            // An instance whose article is missing is allowed; the pack's constructor gives it a
            // reference of 0.
            if (!a)
                continue;
            if (reinterpret_cast<uintptr_t>(a->GetData()) % 16 != 0)
                return Failf(error, n, "article %u is not 16-byte aligned", inst[i].fRenderInstanceInd);
            char why[120];
            if (!CheckArticle(a->GetData(), a->GetBytes(), why, sizeof(why)))
                return Failf(error, n, "instance %u, article %u: %s", i, inst[i].fRenderInstanceInd, why);
        }
    }
    if (const UData *co = FindData(arti, kObjectsTag)) {
        if (co->fCount && co->GetSize() != sizeof(WCollisionObject))
            return Failf(error, n, "collision objects of %u bytes instead of 112", co->GetSize());
        if (co->fCount && reinterpret_cast<uintptr_t>(co->GetData()) % 16 != 0)
            return Failf(error, n, "collision objects are not 16-byte aligned");
        // Object ids from 0x8000 up belong to objects made at run time, which leaves 0 to 0x7FFF
        // for those in a pack.
        if (co->fCount > 0x8000)
            return Failf(error, n, "%u collision objects (at most 32768)", co->fCount);
    }
    return true;
}

} // namespace

bool WCollisionPackFormat::WasResolvedHere(uint32_t offset) {
    // 0 marks an empty slot, so without this test it would be found in any ring that is not full.
    if (offset == 0)
        return false;
    for (uint32_t o : gResolved.fOffsets)
        if (o == offset)
            return true;
    return false;
}

void WCollisionPackFormat::NoteResolved(uint32_t previous, uint32_t offset) {
    // Clearing old entries first keeps an offset in at most one slot and withdraws the address the
    // image came from. The cleared slots stay empty until fNext reaches them; after slot 511 it
    // returns to 0 and overwrites what is there.
    for (uint32_t &o : gResolved.fOffsets)
        if (o == offset || (previous && o == previous))
            o = 0;
    gResolved.fOffsets[gResolved.fNext] = offset;
    gResolved.fNext = (gResolved.fNext + 1) % 512u;
}

bChunkCarpHeader *WCollisionPackFormat::Header(bChunk *chunk, uint32_t *room) {
    if (!chunk || chunk->GetSize() < 0)
        return nullptr;
    // The CARP header starts at the first 16-byte boundary in the chunk's data. If the data begins
    // 8 bytes past a boundary, 8 bytes are skipped and the room shrinks by 8. The sum is signed,
    // so padding larger than the chunk gives a negative room and is refused. The room is written
    // only on success.
    const int skipped = static_cast<int>(chunk->GetAlignedData(16) - chunk->GetData());
    if (chunk->GetSize() - skipped < static_cast<int>(sizeof(bChunkCarpHeader)))
        return nullptr;
    *room = static_cast<uint32_t>(chunk->GetSize() - skipped);
    return reinterpret_cast<bChunkCarpHeader *>(chunk->GetAlignedData(16));
}

bool WCollisionPackFormat::CheckArticle(const void *p, uint64_t bytes, char *error, std::size_t n) {
    if (!p || bytes < sizeof(WCollisionArticle))
        return Failf(error, n, "shorter than its 16-byte header");
    const WCollisionArticle *a = static_cast<const WCollisionArticle *>(p);
    // The sizes in the header are tested against the real bytes first, since the later tests trust
    // those sizes to find the blocks.
    if (a->TotalSize() > bytes)
        return Failf(error, n, "blocks of %u bytes run past its %llu", a->TotalSize(),
                     static_cast<unsigned long long>(bytes));
    if (a->fStripsSize % 4 != 0 || a->fEdgesSize % 4 != 0)
        return Failf(error, n, "strip or barrier block size is not a multiple of 4");
    if (uint32_t(a->fNumStrips) * 16u > a->fStripsSize)
        return Failf(error, n, "%u strip spheres do not fit the strip block", a->fNumStrips);
    if (uint32_t(a->fNumEdges) * 32u > a->fEdgesSize)
        return Failf(error, n, "%u barriers do not fit the barrier block", a->fNumEdges);
    const WCollisionStripSphere *sp = a->Spheres();
    // The spheres fill the front of the strip block and the strips follow. With 2 spheres a strip
    // may start at byte 32 at the earliest, and a strip of 5 vertices there needs a block of at
    // least 72 bytes.
    for (uint32_t s = 0; s < a->fNumStrips; ++s) {
        const uint32_t off = sp[s].fOffset;
        // Offsets must be even because vertices are 16-bit values. The 16 bytes asked for cover
        // vertices 0 and 1, which hold the count and the flags, so the count can be read before
        // the full length is known.
        if (off % 2 != 0 || off < uint32_t(a->fNumStrips) * 16u || off + 16u > a->fStripsSize)
            return Failf(error, n, "strip %u lies outside the strip block", s);
        const WCollisionStrip *strip = a->Strip(sp[s]);
        const uint32_t verts = strip->NumVerts();
        if (off + 8u * verts > a->fStripsSize || verts < 2)
            return Failf(error, n, "strip %u: %u vertices run past the strip block", s, verts);
        // A strip of n vertices makes n - 2 triangles, and the surface of triangle t is stored in
        // vertex t + 2. Two vertices make none and pass.
        for (uint32_t t = 0; t + 2 < verts; ++t)
            if (strip->TriSurface(static_cast<int>(t)).fSurface >= a->fNumSurfaces)
                return Failf(error, n, "strip %u, triangle %u: surface %u of %u", s, t,
                             strip->TriSurface(static_cast<int>(t)).fSurface, a->fNumSurfaces);
    }
    // Barriers hold 16-byte vectors and are read in place.
    if (a->fNumEdges && reinterpret_cast<uintptr_t>(a->Barriers()) % alignof(WCollisionBarrier) != 0)
        return Failf(error, n, "its barrier block is not on a %u-byte boundary",
                     static_cast<unsigned>(alignof(WCollisionBarrier)));
    const WCollisionBarrier *b = a->Barriers();
    for (uint32_t e = 0; e < a->fNumEdges; ++e)
        if (b[e].SurfaceIndex() >= a->fNumSurfaces)
            return Failf(error, n, "barrier %u: surface %u of %u", e, b[e].SurfaceIndex(), a->fNumSurfaces);
    return true;
}

// A linear search through at most eight keys. Once full, the low three bits of the key pick the
// slot to replace: a key ending in hex D goes to slot 5. Losing an entry costs only another
// SimSurface lookup.
uint32_t WCollisionArticle::SurfaceCache::Lookup(uint32_t key) {
    for (int i = 0; i < fCount; ++i)
        if (fKey[i] == key)
            return fRef[i];
    const uint32_t ref = bArenaOffset(SimSurface::Lookup(UCrc32(key)));
    const int at = fCount < 8 ? fCount++ : static_cast<int>(key & 7u);
    fKey[at] = key;
    fRef[at] = ref;
    return ref;
}

// Keys and resolved references share the same table words, so a second pass would look up
// references as if they were keys. The flag prevents that, which matters because several instances
// may name one article.
void WCollisionArticle::Resolve(SurfaceCache *cache) {
    if (fResolvedFlag)
        return;
    SurfaceCache local;
    if (!cache)
        cache = &local;
    uint32_t *table = SurfaceTable();
    for (uint32_t i = 0; i < fNumSurfaces; ++i)
        table[i] = cache->Lookup(table[i]);
    fResolvedFlag = 1;
}

// Containers.

void WCollisionTriList::AddTri(const WCollisionTri &tri) {
    // A new block is started when the current one is full, so blocks do not grow and triangles
    // already stored keep their addresses. If no block can be allocated, the triangle is dropped
    // without a report.
    if (!mCurrBlock || mCurrBlock->Full()) {
        WCollisionTriBlock *block = new WCollisionTriBlock();
        if (!block)
            return;
        push_back(block);
        mCurrBlock = block;
    }
    mCurrBlock->push_back(tri);
}

// The list owns its blocks. mCurrBlock must be cleared along with them, or the next AddTri would
// write into a deleted block.
void WCollisionTriList::clear_all() {
    for (WCollisionTriBlock *b : *this)
        delete b;
    clear();
    mCurrBlock = nullptr;
}

std::size_t WCollisionTriList::NumTris() const {
    std::size_t n = 0;
    for (const WCollisionTriBlock *b : *this)
        n += b->size();
    return n;
}

// Matrices and positions.

namespace {
UMath::Vector3 Cross3(const UMath::Vector4 &a, const UMath::Vector4 &b) {
    return UMath::Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
} // namespace

// The w parts of the stored rows carry sizes, so they are replaced by 0 here. The middle row is
// not stored: it is the Y axis for upright instances, and otherwise row 2 cross row 0. Rows
// (1,0,0) and (0,0,1) give (0,1,0).
void WCollisionInstance::MakeMatrix(UMath::Matrix4 &m, bool addXLate) const {
    m.v0 = UMath::Vector4(fInvMatRow0Width.x, fInvMatRow0Width.y, fInvMatRow0Width.z, 0.0f);
    if (fFlags & (kCollisionInstanceFlag_YVecNotUp | kCollisionInstanceFlag_Dynamic)) {
        const UMath::Vector3 r1 = Cross3(fInvMatRow2Length, fInvMatRow0Width);
        m.v1 = UMath::Vector4(r1.x, r1.y, r1.z, 0.0f);
    } else {
        m.v1 = UMath::Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    }
    m.v2 = UMath::Vector4(fInvMatRow2Length.x, fInvMatRow2Length.y, fInvMatRow2Length.z, 0.0f);
    m.v3 = addXLate ? UMath::Vector4(fInvPosRadius.x, fInvPosRadius.y, fInvPosRadius.z, 1.0f)
                    : UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

// Inverts the world-to-instance transform for the instance's origin: each world coordinate is
// minus the dot product of one row with the translation. This holds because the rows are taken to
// be perpendicular and of unit length. With no rotation, a translation of (-10,0,5) gives the
// position (10,0,-5).
void WCollisionInstance::CalcPosition(UMath::Vector3 &pos) const {
    const UMath::Vector4 &t = fInvPosRadius;
    UMath::Vector3 r1(0.0f, 1.0f, 0.0f);
    if (fFlags & (kCollisionInstanceFlag_YVecNotUp | kCollisionInstanceFlag_Dynamic))
        r1 = Cross3(fInvMatRow2Length, fInvMatRow0Width);
    pos.x = -(fInvMatRow0Width.x * t.x + fInvMatRow0Width.y * t.y + fInvMatRow0Width.z * t.z);
    pos.y = -(r1.x * t.x + r1.y * t.y + r1.z * t.z);
    pos.z = -(fInvMatRow2Length.x * t.x + fInvMatRow2Length.y * t.y + fInvMatRow2Length.z * t.z);
}

// The largest of four stored values, not a diagonal worked out from them: 3, 2, 4 and 5 give 5.
float WCollisionInstance::CalcSphericalRadius() const {
    float r = fInvMatRow0Width.w;
    if (fHeight > r)
        r = fHeight;
    if (fInvMatRow2Length.w > r)
        r = fInvMatRow2Length.w;
    if (fInvPosRadius.w > r)
        r = fInvPosRadius.w;
    return r;
}

// The translation comes from fPosRadius and not from fMat, whose last row is replaced. For boxes
// made by CreateObject the two differ in height by dim.y.
void WCollisionObject::MakeMatrix(UMath::Matrix4 &m, bool addXLate) const {
    m = fMat;
    m.v3 = addXLate ? UMath::Vector4(fPosRadius.x, fPosRadius.y, fPosRadius.z, 1.0f)
                    : UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

// Packs.

WCollisionPack::WCollisionPack(bChunk *chunk)
    : mSectionNumber(0), mInstanceNum(0), mInstanceList(nullptr), mObjectNum(0), mObjectList(nullptr),
      mCarpChunkHeader(nullptr) {
    // The chunk must already have passed Header and ResolveCarp, as in LoadCollisionPack: the
    // header is used without a null test, and the tree behind it is read as resolved.
    uint32_t room = 0;
    mCarpChunkHeader = Header(chunk, &room);
    mSectionNumber = mCarpChunkHeader->mSectionNumber;
    const UGroup *root = reinterpret_cast<const UGroup *>(mCarpChunkHeader + 1);
    const UGroup *arti = FindGroup(root, kArtiTag);
    if (const UData *ci = FindData(arti, kInstancesTag)) {
        mInstanceList = static_cast<WCollisionInstance *>(ci->GetData());
        mInstanceNum = mInstanceList ? ci->fCount : 0;
    }
    if (const UData *co = FindData(arti, kObjectsTag)) {
        mObjectList = static_cast<WCollisionObject *>(co->GetData());
        mObjectNum = mObjectList ? co->fCount : 0;
    }
    // One cache serves the whole pack, so a surface shared by many articles is mostly looked up
    // once.
    WCollisionArticle::SurfaceCache cache;
    const UData *first = arti ? FirstArticle(arti) : nullptr;
    for (uint32_t i = 0; i < mInstanceNum; ++i) {
        WCollisionInstance &inst = mInstanceList[i];
        const UData *a = FindArticle(arti, first, inst.fRenderInstanceInd);
        // The reference is written again on each construction, because the destructor clears it
        // and the chunk may have moved in between.
        inst.fCollisionArticle.fData = a ? bArenaOffset(a->GetData()) : 0u;
        inst.fIterStamp = 0;
        if (a)
            static_cast<WCollisionArticle *>(a->GetData())->Resolve(&cache);
    }
}

// The records belong to the chunk and are not freed. Only the article references are cleared, so
// the records left in the chunk do not keep old offsets.
WCollisionPack::~WCollisionPack() {
    for (uint32_t i = 0; i < mInstanceNum; ++i)
        mInstanceList[i].fCollisionArticle.fData = 0;
    mSectionNumber = mInstanceNum = mObjectNum = 0;
    mInstanceList = nullptr;
    mObjectList = nullptr;
    mCarpChunkHeader = nullptr;
}

// The assets.

WCollisionAssets &WCollisionAssets::Get() {
    static WCollisionAssets assets;
    return assets;
}

void WCollisionAssets::Init(const UGroup *mapGroup, const UData *triggerData) {
    if (sWCollisionAssets)
        return;
    (void)triggerData;
    sWCollisionAssets = &Get();
    WCollisionAssets &a = *sWCollisionAssets;
    // Run-time ids start at 0x8000, above the range of pack objects.
    a.fManagedCollisionObjectsInd = 0x8000;
    a.fManagedCollisionInstancesInd = 0x8000;
    if (mapGroup) {
        WTriggerManager::Init();
        // The track boxes become fixed objects, with ids given out from the last box down: of
        // three boxes, box 2 gets 0x8000 and box 0 gets 0x8002.
        for (int i = GetNumTrackOBBs() - 1; i >= 0; --i) {
            const TrackOBB *box = GetTrackOBB(i);
            if (!box)
                continue;
            const UMath::Matrix4 mat = WorldConn::ToSimulation(box->Matrix);
            // The sizes are reordered to go with the converted matrix, and their signs are
            // dropped: (4,-2,1) becomes (2,1,4).
            const UMath::Vector3 dim(std::fabs(box->Dims.y), std::fabs(box->Dims.z), std::fabs(box->Dims.x));
            a.CreateObject(dim, mat, false, nullptr);
        }
    } else {
        WTriggerManager::Init();
        WGridMaker::Init();
        WGridManagedDynamicElem::RemoveAll();
    }
}

void WCollisionAssets::Shutdown() {
    WCollisionAssets *a = sWCollisionAssets;
    if (!a)
        return;
    for (int s = 0; s < kMaxSections; ++s) {
        delete mCollisionPackList[s];
        mCollisionPackList[s] = nullptr;
    }
    // DestroyObject erases the entry from this map, so begin() is fetched anew each time. It also
    // removes the object's grid element, which is why this runs before the grid is shut down.
    while (!a->fManagedCollisionObjects.empty())
        a->DestroyObject(a->fManagedCollisionObjects.begin()->second);
    delete WTriggerManager::fgTriggerManager;
    WTriggerManager::fgTriggerManager = nullptr;
    WGridManagedDynamicElem::RemoveAll();
    WGridMaker::Shutdown();
    WCollider::InvalidateAllCachedData();
    sWCollisionAssets = nullptr;
}

void WCollisionAssets::SetMapData(const UGroup *map) {
    WGridMaker::Init();
    WGridMaker::fgGridMaker->SetMapGroup(map);
    // Triggers added before the grid is populated have only been stored; this callback places them
    // once it is ready.
    WGridMaker::AddReadyCallBackFunc(&WCollisionAssets::AddWaitingTriggers);
}

void WCollisionAssets::SetIslandData(const UGroup *island, int section) {
    WGridMaker::Init();
    WGridMaker::fgGridMaker->SetIslandGroup(island, section);
}

// The group returned lies inside the chunk's memory, so it lasts only as long as the chunk. Null
// means the chunk was refused.
const UGroup *WCollisionAssets::GetUGroupFromChunk(bChunk *chunk) {
    uint32_t room = 0;
    bChunkCarpHeader *h = Header(chunk, &room);
    if (!h) {
        bReleasePrintf("World: chunk %08x refused: too short for its header\n", chunk ? chunk->GetID() : 0u);
        return nullptr;
    }
    char error[200];
    bool fresh = false;
    UGroup *root = ResolveCarp(h, room, &WGridFormat::CheckIsland, &fresh, error, sizeof(error));
    if (!root) {
        bReleasePrintf("World: chunk %08x of section %d refused: %s\n", chunk->GetID(), h->mSectionNumber,
                       error);
        Unmark(h);
        return nullptr;
    }
    MarkResolved(h);
    return root;
}

void WCollisionAssets::LoadCollisionPack(bChunk *chunk) {
    uint32_t room = 0;
    bChunkCarpHeader *h = Header(chunk, &room);
    if (!h) {
        bReleasePrintf("World: collision pack chunk refused: too short for its header\n");
        return;
    }
    const int s = h->mSectionNumber;
    // The section number comes from the chunk and indexes the pack list, so it is tested first.
    // Sections run from 0 to 2699.
    if (s < 0 || s >= kMaxSections) {
        bReleasePrintf("World: collision pack chunk refused: section %d (at most %d)\n", s, kMaxSections - 1);
        return;
    }
    // If the section already has a pack, the new chunk is left unresolved and only the exclusion
    // flags are applied again.
    if (!mCollisionPackList[s]) {
        char error[200];
        bool fresh = false;
        UGroup *root = ResolveCarp(h, room, &CheckPack, &fresh, error, sizeof(error));
        if (!root) {
            bReleasePrintf("World: collision pack chunk of section %d refused: %s\n", s, error);
            Unmark(h);
            return;
        }
        const UGroup *arti = FindGroup(root, kArtiTag);
        if (fresh) {
            // Flags and surfaces from disc are not believed: resolved here, once.
            for (uint32_t i = 0; i < arti->fDataCount; ++i) {
                UData *d = arti->GetDataArray() + i;
                if ((d->fTag & 0xFFFF0000u) == kArticleTag && d->GetData())
                    static_cast<WCollisionArticle *>(d->GetData())->fResolvedFlag = 0;
            }
            // Object surfaces are keys in a fresh image and arena offsets afterwards, in the same
            // field. An image resolved before must skip this, or its offsets would be looked up as
            // keys.
            if (const UData *co = FindData(arti, kObjectsTag)) {
                WCollisionObject *o = static_cast<WCollisionObject *>(co->GetData());
                for (uint32_t i = 0; o && i < co->fCount; ++i)
                    o[i].fSurface = bArenaOffset(SimSurface::Lookup(UCrc32(o[i].fSurface)));
            }
        }
        WCollisionPack *pack = new WCollisionPack(chunk);
        if (!pack)
            return;
        MarkResolved(h);
        // The pack is listed before the callbacks run, so they can already find its records
        // through Instance.
        mCollisionPackList[s] = pack;
        for (uint32_t i = 0; i < fNumPackLoadCallbacks && i < 4; ++i)
            if (fPackLoadCallback[i])
                fPackLoadCallback[i](s, true);
    }
    SetExclusionFlags(mCollisionPackList[s]);
}

void WCollisionAssets::UnLoadCollisionPack(bChunk *chunk) {
    uint32_t room = 0;
    bChunkCarpHeader *h = Header(chunk, &room);
    if (!h)
        return;
    const int s = h->mSectionNumber;
    WCollisionPack *pack = Pack(s);
    // The chunk must be the one the pack was built from. A second chunk for the same section,
    // ignored at loading, must not take the first one's pack away.
    if (!pack || pack->mCarpChunkHeader != h)
        return;
    // Here the callbacks run before the pack is deleted, while its records can still be looked up.
    for (uint32_t i = 0; i < fNumPackLoadCallbacks && i < 4; ++i)
        if (fPackLoadCallback[i])
            fPackLoadCallback[i](s, false);
    delete pack;
    mCollisionPackList[s] = nullptr;
    // Colliders hold addresses into the pack.
    WCollider::InvalidateAllCachedData();
}

const WCollisionInstance *WCollisionAssets::Instance(uint32_t id) const {
    // The high 16 bits are the section and the low 16 the index: 0x00120005 is instance 5 of
    // section 18.
    const WCollisionPack *pack = Pack(static_cast<int>(id >> 16));
    return pack ? pack->Instance(static_cast<uint16_t>(id & 0xFFFFu)) : nullptr;
}

const WCollisionObject *WCollisionAssets::Object(uint32_t id) const {
    if ((id >> 16) >= uint32_t(kMaxSections))
        return nullptr;
    // Ids from 0x8000 are looked up in the map of run-time objects; smaller ones index the objects
    // of section 0's pack, the only pack searched.
    if (id >= 0x8000) {
        auto it = fManagedCollisionObjects.find(id);
        return it == fManagedCollisionObjects.end() ? nullptr : it->second;
    }
    const WCollisionPack *pack = mCollisionPackList[0];
    return pack ? pack->Object(static_cast<uint16_t>(id)) : nullptr;
}

WCollisionObject *WCollisionAssets::CreateObject(const UMath::Vector3 &dim, const UMath::Matrix4 &mat,
                                                 bool dynamicFlag, const Attrib::Collection *surface) {
    WCollisionObject *o = new WCollisionObject();
    if (!o)
        return nullptr;
    o->fFlags = kCollisionObjectFlag_Unrenderable | (dynamicFlag ? kCollisionObjectFlag_Dynamic : 0);
    o->fMat = mat;
    // The stored height is the matrix position lowered by dim.y, and w is the horizontal radius. A
    // position height of 5 with dim (3,2,4) gives a height of 3 and a radius of 5. fMat keeps the
    // position as it was passed.
    o->fPosRadius =
        UMath::Vector4(mat.v3.x, mat.v3.y - dim.y, mat.v3.z, std::sqrt(dim.x * dim.x + dim.z * dim.z));
    o->fDimensions = UMath::Vector4(dim.x, dim.y, dim.z, 1.0f);
    o->fType = WCollisionObject::kBox;
    o->fRenderInstanceInd = 0;
    o->fSurface = bArenaOffset(surface ? surface : SimSurface::kNull.GetConstCollection());
    // The id is kept in the object because DestroyObject needs it to find the map entry and the
    // grid element.
    o->fGridElem = AddObject(o);
    // Addresses inside the object are handed over here, so a dynamic object must stay where it is
    // until DestroyObject removes its element, which it does before the delete.
    if (dynamicFlag)
        WGridManagedDynamicElem::AddPointElem(WGrid_kObject, o->fGridElem, &o->fPosRadius, &o->fMat.v3);
    return o;
}

uint32_t WCollisionAssets::AddObject(WCollisionObject *object) {
    // Ids only count up, so a destroyed object's id is not given to the next one; only Init sets
    // the counter back.
    const uint32_t id = fManagedCollisionObjectsInd++;
    fManagedCollisionObjects[id] = object;
    return id;
}

void WCollisionAssets::DestroyObject(WCollisionObject *object) {
    if (!object)
        return;
    const uint32_t id = object->fGridElem;
    fManagedCollisionObjects.erase(id);
    // Takes its grid entries with it.
    WGridManagedDynamicElem::RemoveElem(WGrid_kObject, id);
    delete object;
}

// Applies to instances with a nonzero scenery group. If the article has no strips, the whole
// instance is flagged; otherwise only its barriers are, and its triangles stay as they were. Bits
// are set and never cleared, so repeating this changes nothing. Barrier flags lie in the article
// and so affect other instances that share it.
void WCollisionAssets::SetExclusionFlags(WCollisionPack *pack) {
    if (!pack)
        return;
    for (uint32_t i = 0; i < pack->mInstanceNum; ++i) {
        WCollisionInstance &inst = pack->mInstanceList[i];
        const uint16_t flags = inst.fGroupNumber ? kCollisionInstanceFlag_ExclusionBits : 0;
        WCollisionArticle *a = const_cast<WCollisionArticle *>(inst.Article());
        if (a && a->fNumStrips == 0)
            inst.fFlags |= flags;
        if (flags && a) {
            WCollisionBarrier *b = a->Barriers();
            for (uint32_t e = 0; e < a->fNumEdges; ++e)
                b[e].SurfaceFlagsRef() |= static_cast<uint8_t>(flags);
        }
    }
}

void WCollisionAssets::SetExclusionFlags() {
    for (int s = 0; s < kMaxSections; ++s)
        if (mCollisionPackList[s])
            SetExclusionFlags(mCollisionPackList[s]);
    if (WWorld::fgWorld && WWorld::fgWorld->IsValid() && WGridMaker::Grid())
        WCollider::InvalidateAllCachedData();
}

bool WCollisionAssets::AddTrigger(WTrigger *trigger) {
    if (!trigger)
        return false;
    // The arena offset serves as the trigger's key and grid id, and 0 means it has none.
    const uint32_t tag = bArenaOffset(trigger);
    if (!tag) {
        bPrintf("World: trigger refused: it lies outside the arena\n");
        return false;
    }
    // When nothing is inserted the call still reports success, and the position is not updated.
    if (!mTriggers.insert(tag, trigger))
        return true;
    if (WGridMaker::GridInitializedAndPopulated())
        trigger->UpdatePos(
            UMath::Vector3(trigger->fPosRadius.x, trigger->fPosRadius.y, trigger->fPosRadius.z), tag);
    return true;
}

// The stored pointer is compared as well as the key, and the trigger is not read until both match.
// The grid call comes before the erase because the iterator is no longer valid after it.
bool WCollisionAssets::DropTrigger(const WTrigger *trigger) {
    const auto it = mTriggers.find(bArenaOffset(trigger));
    if (it == mTriggers.end() || it->second != trigger)
        return false;
    if (WGrid *grid = WGridMaker::Grid())
        grid->AddOrMoveDynamicElem(&trigger->fPosRadius, nullptr, WGrid_kTrigger, it->first);
    mTriggers.erase(it);
    return true;
}

void WCollisionAssets::RemoveTrigger(WTrigger *trigger) {
    // The order of the tests matters: the flags are read only after DropTrigger has found the
    // trigger. Unmanaged triggers are taken out but not deleted, so their owner must free them.
    if (trigger && DropTrigger(trigger) && !(trigger->fFlags & kTriggerFlag_UnManaged))
        delete trigger;
}

bool WCollisionAssets::HasTrigger(const WTrigger *trigger) const {
    const auto it = mTriggers.find(bArenaOffset(trigger));
    return it != mTriggers.end() && it->second == trigger;
}

void WCollisionAssets::AddWaitingTriggers() {
    if (!WGridMaker::GridInitializedAndPopulated())
        return;
    // Goes through all stored triggers, not just those that were waiting, and updates each at its
    // own current position.
    for (const auto &entry : Get().mTriggers) {
        WTrigger &t = *entry.second;
        t.UpdatePos(UMath::Vector3(t.fPosRadius.x, t.fPosRadius.y, t.fPosRadius.z), entry.first);
    }
}

// The result says whether the chunk is of this kind, not whether it loaded: 1 is returned even
// when the pack was refused or no world is open.
int LoaderWCollisionPack(bChunk *chunk) {
    if (!chunk || chunk->GetID() != kChunkID)
        return 0;
    if (WCollisionAssets::sWCollisionAssets)
        WCollisionAssets::sWCollisionAssets->LoadCollisionPack(chunk);
    else
        bReleasePrintf("World: collision pack chunk refused: no world is open\n");
    return 1;
}

int UnloaderWCollisionPack(bChunk *chunk) {
    if (!chunk || chunk->GetID() != kChunkID)
        return 0;
    if (WCollisionAssets::sWCollisionAssets)
        WCollisionAssets::sWCollisionAssets->UnLoadCollisionPack(chunk);
    return 1;
}
