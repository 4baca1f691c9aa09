/*
 * Divides a map into square cells in the xz plane and finds the cells near a point or along a
 * segment. WGridMaker needs a map group for the dimensions and an island group for the node
 * records; they may come in either order, and once both are there the grid is filled and the ready
 * callbacks run. The grid holds pointers to nodes that lie inside the island's data, so it must be
 * taken down while that data is still in memory. Moving elements hang in lists on the nodes, and
 * managed elements refresh those lists and the colliders' cached data as they move.
 */
#include "World/common/WGrid.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "Support/UGroup.hpp"
#include "World/common/WCollider.hpp"

FASTMEM_CLASS_OPERATORS(WGridNodeElemList)
FASTMEM_CLASS_OPERATORS(WGrid)
FASTMEM_CLASS_OPERATORS(WGridMaker)
FASTMEM_CLASS_OPERATORS(WGridManagedDynamicElem)

namespace {

// Float to int, toward zero, defined out of range.
int Trunc(float f) {
    // 2147483520 is the largest float below 2^31, and a cast of anything outside int's range is
    // undefined. The negated comparison also catches NaN, which becomes 0.
    if (!(f > -2147483520.0f))
        return f != f ? 0 : INT32_MIN;
    if (!(f < 2147483520.0f))
        return INT32_MAX;
    return static_cast<int>(f);
}

// count must be at least 1: with 0, a non-negative v would give -1.
int Clamp(int v, uint32_t count) {
    if (v < 0)
        return 0;
    if (static_cast<uint32_t>(v) >= count)
        return static_cast<int>(count) - 1;
    return v;
}

// Both finders accept a null group and pass the null on, so lookups can be nested and tested once
// at the end.
UData *FindData(const UGroup *g, uint32_t tag) {
    return g ? g->DataFindTag(tag) : nullptr;
}
UGroup *FindGroup(const UGroup *g, uint32_t tag) {
    return g ? g->GroupFindTag(tag) : nullptr;
}

// Returns nothing, so the checks below join it to their result with a comma: the message is
// written, then false is returned. A null or empty buffer just drops the message.
void Fail(char *error, std::size_t size, const char *text, unsigned a = 0, unsigned b = 0) {
    if (error && size)
        std::snprintf(error, size, text, a, b);
}

} // namespace

// Dynamic element lists.

WGridNodeElemList::~WGridNodeElemList() {
    for (Link *l = fHead; l;) {
        Link *next = l->fNext;
        gFastMem.Free(l, sizeof(Link), "WGridNodeElemList");
        l = next;
    }
}

// If no memory is left the element is dropped and the list stays as it was.
void WGridNodeElemList::push_back(const WGridNodeElem &e) {
    Link *l = static_cast<Link *>(gFastMem.Alloc(sizeof(Link), "WGridNodeElemList"));
    if (!l)
        return;
    l->fPrev = fTail;
    l->fNext = nullptr;
    l->fElem = e;
    if (fTail)
        fTail->fNext = l;
    else
        fHead = l;
    fTail = l;
    ++fSize;
}

bool WGridNodeElemList::remove(WGridNodeElemTag tag, WGridNode_ElemType type) {
    // Only the first match is taken out, so an element pushed twice needs two calls. A link
    // without a neighbour on one side is the head or the tail, and that pointer is moved in its
    // place.
    for (Link *l = fHead; l; l = l->fNext) {
        if (l->fElem.fInd != tag || l->fElem.fType != type)
            continue;
        (l->fPrev ? l->fPrev->fNext : fHead) = l->fNext;
        (l->fNext ? l->fNext->fPrev : fTail) = l->fPrev;
        gFastMem.Free(l, sizeof(Link), "WGridNodeElemList");
        --fSize;
        return true;
    }
    return false;
}

bool WGridNode::HasStaticTag(WGridNode_ElemType type, uint32_t tag) const {
    const uint32_t *t = Tags(type);
    for (uint32_t i = 0; i < NumTags(type); ++i)
        if (t[i] == tag)
            return true;
    return false;
}

// Checks of the data.

bool WGridFormat::CheckMap(const UGroup *map, char *error, std::size_t errorSize) {
    // SetMapGroup and AllocGrid read the header and the island records without testing them, so a
    // map has to pass here before it is handed over.
    const UGroup *cdat = FindGroup(map, kCDatTag);
    const UData *grd = FindData(cdat, kCGrdTag);
    if (!grd || grd->GetBytes() < sizeof(WGridHeader) || !grd->GetData())
        return Fail(error, errorSize, "no 'CGrd' grid header of 32 bytes"), false;
    WGridHeader h;
    std::memcpy(&h, grd->GetData(), sizeof(h));
    // Written as negated comparisons so that a NaN edge size fails too.
    if (!(h.fEdgeSize > 0.0f) || !(h.fEdgeSize < 1.0e9f) || !std::isfinite(h.fMin.x) ||
        !std::isfinite(h.fMin.z))
        return Fail(error, errorSize, "grid edge size is not a positive number"), false;
    // The product is taken in 64 bits, since two large 32-bit counts could wrap round to a small
    // number and pass.
    if (h.fNumRows == 0 || h.fNumCols == 0 || uint64_t(h.fNumRows) * h.fNumCols > kMaxCells)
        return Fail(error, errorSize, "grid of %u rows and %u columns", h.fNumRows, h.fNumCols), false;
    const uint32_t islands = cdat->DataCountType(kIslandType);
    if (islands == 0)
        return Fail(error, errorSize, "map has no island"), false;
    for (uint32_t i = 0; i < islands; ++i) {
        const UData *d = FindData(cdat, kIslandTag | i);
        if (!d || d->GetBytes() < sizeof(WGridIsland) || !d->GetData())
            return Fail(error, errorSize, "island record %u is missing or short", i), false;
        WGridIsland isl;
        std::memcpy(&isl, d->GetData(), sizeof(isl));
        // An island may touch the far border but not cross it: with 16 rows, origin 10 and height
        // 6 fit, origin 11 and height 6 do not.
        if (isl.fWidth == 0 || isl.fHeight == 0 || uint32_t(isl.fOriginRow) + isl.fHeight > h.fNumRows ||
            uint32_t(isl.fOriginCol) + isl.fWidth > h.fNumCols)
            return Fail(error, errorSize, "island record %u does not lie inside the grid", i), false;
    }
    return true;
}

bool WGridFormat::CheckIsland(const UGroup *island, char *error, std::size_t errorSize) {
    const UData *d = FindData(FindGroup(island, kArtiTag), kCGcnTag);
    // An island without node data is accepted; PopulateNodes then leaves the grid unpopulated.
    if (!d)
        return true;
    uint8_t *p = static_cast<uint8_t *>(d->GetData());
    const uint64_t bytes = d->GetBytes();
    // The records are used in place through pointer casts, not copied, so the block itself has to
    // be aligned.
    if (d->fCount && (!p || reinterpret_cast<uintptr_t>(p) % 4 != 0))
        return Fail(error, errorSize, "node records are not aligned"), false;
    uint64_t at = 0;
    for (uint32_t i = 0; i < d->fCount; ++i) {
        // The fixed part must fit before TotalSize may be asked, because the size comes from the
        // record's own fields. Records vary in length and follow each other directly, so one wrong
        // size would misplace every later record.
        if (bytes - at < sizeof(WGridNode) || at > bytes)
            return Fail(error, errorSize, "node record %u runs past the node data", i), false;
        WGridNode *n = reinterpret_cast<WGridNode *>(p + at);
        const uint32_t total = n->TotalSize();
        if (bytes - at < total)
            return Fail(error, errorSize, "node record %u runs past the node data", i), false;
        // Each type's tags must end within total - 20. For a total of 52 the limit is 32: an
        // offset of 16 with 4 tags ends at 32 and passes, 5 tags end at 36 and fail.
        for (int t = 0; t < 4; ++t)
            if (n->fElemOffsets[t] % 4 != 0 ||
                uint32_t(n->fElemOffsets[t]) + 4u * n->fElemCounts[t] > total - 20)
                return Fail(error, errorSize, "node record %u: tags of type %u lie outside it", i,
                            unsigned(t)),
                       false;
        at += total;
    }
    // Written only once every record passed.
    at = 0;
    for (uint32_t i = 0; i < d->fCount; ++i) {
        WGridNode *n = reinterpret_cast<WGridNode *>(p + at);
        // Zero means that the node has no list of moving elements. A value left in the data would
        // otherwise be taken for a list and later deleted.
        n->fDynElems.Offset = 0;
        at += n->TotalSize();
    }
    return true;
}

// The grid.

WGrid::WGrid(const UMath::Vector4 &min, uint32_t rows, uint32_t cols, float edgeSize, WGridNode **nodeMemory)
    : fMin(min), fEdgeSize(edgeSize), fInvEdgeSize(1.0f / edgeSize), fNumRows(rows), fNumCols(cols),
      fNodes(nodeMemory), fAllocatedNodesLocally(false), fNodesPopulated(false) {
    // Node memory passed in stays the caller's and must hold rows * cols pointers; only an array
    // allocated here is freed by the destructor. The slots are cleared either way, since lent
    // memory may still hold pointers from an earlier grid.
    const uint32_t n = rows * cols;
    if (!fNodes) {
        fNodes = static_cast<WGridNode **>(gFastMem.Alloc(n * sizeof(WGridNode *), "WGrid nodes"));
        fAllocatedNodesLocally = true;
    }
    for (uint32_t i = 0; fNodes && i < n; ++i)
        fNodes[i] = nullptr;
}

WGrid::~WGrid() {
    // Must come before the pointer array is freed, as it reaches the nodes through that array.
    UnPopulateNodes();
    if (fAllocatedNodesLocally && fNodes)
        gFastMem.Free(fNodes, fNumRows * fNumCols * sizeof(WGridNode *), "WGrid nodes");
}

void WGrid::PopulateNodes(const UGroup *island, const WGridIsland *gridIsland, int fullGridNumCols) {
    const UData *d = FindData(FindGroup(island, WGridFormat::kArtiTag), WGridFormat::kCGcnTag);
    if (!d || !gridIsland || fullGridNumCols <= 0 || !fNodes)
        return;
    uint8_t *p = static_cast<uint8_t *>(d->GetData());
    uint64_t at = 0;
    for (uint32_t i = 0; i < d->fCount; ++i) {
        WGridNode *n = reinterpret_cast<WGridNode *>(p + at);
        at += n->TotalSize();
        // An island with the ID 0xFFFF takes the nodes of every island.
        if (n->fIsland != gridIsland->fID && gridIsland->fID != 0xFFFF)
            continue;
        // fNodeInd counts cells over the full map and is turned into a cell of this island. With
        // 100 map columns, 1234 is row 12, column 34; for an island starting at row 10, column 30
        // that is local row 2, column 4, and with 20 island columns it goes to slot 44.
        const int row = n->fNodeInd / fullGridNumCols - gridIsland->fOriginRow;
        const int col = n->fNodeInd % fullGridNumCols - gridIsland->fOriginCol;
        if (row < 0 || col < 0 || row >= gridIsland->fHeight || col >= gridIsland->fWidth ||
            uint32_t(row) >= fNumRows || uint32_t(col) >= fNumCols)
            continue;
        fNodes[uint32_t(row) * fNumCols + uint32_t(col)] = n;
        // Set only when a node really landed in the grid. If none fits, the grid stays unpopulated
        // and no ready callback runs.
        fNodesPopulated = true;
    }
}

void WGrid::UnPopulateNodes() {
    if (!fNodesPopulated)
        return;
    for (uint32_t i = 0; i < fNumRows * fNumCols; ++i) {
        if (WGridNode *n = fNodes[i]) {
            // The lists belong to the nodes and are deleted here, while the nodes themselves are
            // part of the island's data and are only let go. Their link is reset so that a later
            // grid over the same data starts without stale lists.
            delete n->DynElems();
            n->fDynElems.Offset = 0;
            fNodes[i] = nullptr;
        }
    }
    fNodesPopulated = false;
}

void WGrid::FindNodes(const UMath::Vector3 &pt, float radius, WGridNodeIndList &out) const {
    const UMath::Vector4 box[2] = {UMath::Vector4(pt.x - radius, 0.0f, pt.z - radius, 0.0f),
                                   UMath::Vector4(pt.x + radius, 0.0f, pt.z + radius, 0.0f)};
    FindNodesBox(box, out);
}

void WGrid::FindNodesBox(const UMath::Vector4 *pts, WGridNodeIndList &out) const {
    // With fMin.x 100 and cells of 50, x 230 gives 2.6 and so column 2. Clamping means that a box
    // outside the grid yields the nearest border cells and never an empty result.
    int c0 = Clamp(Trunc((pts[0].x - fMin.x) * fInvEdgeSize), fNumCols);
    int c1 = Clamp(Trunc((pts[1].x - fMin.x) * fInvEdgeSize), fNumCols);
    int r0 = Clamp(Trunc((pts[0].z - fMin.z) * fInvEdgeSize), fNumRows);
    int r1 = Clamp(Trunc((pts[1].z - fMin.z) * fInvEdgeSize), fNumRows);
    if (c1 < c0)
        std::swap(c0, c1);
    if (r1 < r0)
        std::swap(r0, r1);
    // Limits how many cells one query can add: a box that spans kMaxBoxSpan columns or more is cut
    // down to its lowest column, and the rows are treated likewise.
    if (uint32_t(c1 - c0) >= kMaxBoxSpan)
        c1 = c0;
    if (uint32_t(r1 - r0) >= kMaxBoxSpan)
        r1 = r0;
    out.reserve(out.size() + size_t(c1 - c0 + 1) * size_t(r1 - r0 + 1));
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            out.push_back(uint32_t(r) * fNumCols + uint32_t(c));
}

void WGrid::Cell(const UMath::Vector4 &p, int &col, int &row) const {
    // The distance is cut to whole units first and the quotient is cut toward zero. With cells of
    // 50, a point 30 before fMin.x gives -0.6 and lands in column 0, so it still counts as inside
    // the grid.
    col = Trunc(static_cast<float>(Trunc(p.x - fMin.x)) * fInvEdgeSize);
    row = Trunc(static_cast<float>(Trunc(p.z - fMin.z)) * fInvEdgeSize);
}

// The walk below can step past the border; clamping keeps every index valid, though a border cell
// may then be listed twice.
void WGrid::PushBackWithRangeCheck(int col, int row, WGridNodeIndList &out) const {
    out.push_back(uint32_t(Clamp(row, fNumRows)) * fNumCols + uint32_t(Clamp(col, fNumCols)));
}

void WGrid::FindNodes(const UMath::Vector4 *seg, WGridNodeIndList &out) const {
    UMath::Vector4 p0 = seg[0], p1 = seg[1];
    float dx = p1.x - p0.x, dz = p1.z - p0.z;
    // Keeps both components away from zero, because toBorder divides by them and the length must
    // not be 0. A tiny negative value becomes positive as well.
    if (std::fabs(dx) < 0.05f)
        dx = 0.05f;
    if (std::fabs(dz) < 0.05f)
        dz = 0.05f;
    auto outside = [&](int c, int r) {
        return c < 0 || r < 0 || uint32_t(c) >= fNumCols || uint32_t(r) >= fNumRows;
    };
    int sc, sr, ec, er;
    Cell(p0, sc, sr);
    Cell(p1, ec, er);
    const bool startOut = outside(sc, sr), endOut = outside(ec, er);
    // With both ends outside, no cell is added. With one end outside, that end is pulled along the
    // segment to just inside the border, starting from the end that is inside.
    if (startOut && endOut)
        return;
    // Where the ray from `from` along (rx, rz) meets the border pulled 0.1 inside.
    auto toBorder = [&](const UMath::Vector4 &from, float rx, float rz, UMath::Vector4 &to) {
        const float wx = rx > 0.0f ? fMin.x + static_cast<float>(fNumCols) * fEdgeSize - 0.1f : fMin.x + 0.1f;
        const float wz = rz > 0.0f ? fMin.z + static_cast<float>(fNumRows) * fEdgeSize - 0.1f : fMin.z + 0.1f;
        // Steps to the x border and to the z border; the smaller one is the border met first.
        const float tx = (wx - from.x) / rx, tz = (wz - from.z) / rz;
        const float t = tx < tz ? tx : tz;
        to = UMath::Vector4(from.x + t * rx, from.y, from.z + t * rz, from.w);
    };
    if (startOut) {
        toBorder(p1, -dx, -dz, p0);
        Cell(p0, sc, sr);
    } else if (endOut) {
        toBorder(p0, dx, dz, p1);
        Cell(p1, ec, er);
    }
    // Remembered so that an overflow takes back only the cells added by this call and not those
    // the caller already had.
    const std::size_t first = out.size();
    PushBackWithRangeCheck(sc, sr, out);
    uint32_t count = 1;
    const float len = std::sqrt(dx * dx + dz * dz);
    // A segment no longer than a cell needs no walk: the cells of its two ends are taken.
    if (len <= fEdgeSize) {
        if (ec != sc || er != sr)
            PushBackWithRangeCheck(ec, er, out);
        return;
    }
    const float vx = dx / len, vz = dz / len;
    // Inverse of the direction, used to turn a gap to a wall into a distance along the segment.
    // The cap is reached when a component raised to 0.05 belongs to a segment longer than 500.
    const float ix = std::fabs(vx) >= 0.0001f ? 1.0f / vx : 10000.0f;
    const float iz = std::fabs(vz) >= 0.0001f ? 1.0f / vz : 10000.0f;
    const bool east = vx >= 0.0f, north = vz >= 0.0f;
    float x = p0.x, z = p0.z;
    // First wall ahead in each direction: going east from x 130 with cells of 50, ceil(2.6) * 50 =
    // 150. Walls are multiples of the edge size in world coordinates, so fMin has to be such a
    // multiple for them to match the cell borders.
    float wallX = (east ? std::ceil(x * fInvEdgeSize) : std::floor(x * fInvEdgeSize)) * fEdgeSize;
    float wallZ = (north ? std::ceil(z * fInvEdgeSize) : std::floor(z * fInvEdgeSize)) * fEdgeSize;
    int c = sc, r = sr;
    auto overflow = [&]() {
        if (count <= iMaxNumNodes)
            return false;
        // Too long a walk: the cells around its start instead.
        while (out.size() > first)
            out.pop_back();
        // Uses the unclipped start with a radius of 1, so the caller gets a short list near seg[0]
        // in place of the path.
        FindNodes(UMath::Vector3(seg[0].x, seg[0].y, seg[0].z), 1.0f, out);
        return true;
    };
    // Crosses whichever wall is nearer until the walk shares a column or a row with the end cell.
    // From there the remaining cells lie in a straight line and need no distances. If rounding
    // carries the walk past the end cell, the count limit still stops it.
    while (c != ec && r != er) {
        const float tX = (wallX - x) * ix, tZ = (wallZ - z) * iz;
        if (tX < tZ) {
            x = wallX;
            z += tX * vz;
            wallX += east ? fEdgeSize : -fEdgeSize;
            c += east ? 1 : -1;
        } else {
            z = wallZ;
            x += tZ * vx;
            wallZ += north ? fEdgeSize : -fEdgeSize;
            r += north ? 1 : -1;
        }
        PushBackWithRangeCheck(c, r, out);
        if (++count, overflow())
            return;
    }
    if (c == ec) {
        const int step = north ? 1 : -1;
        // The comparison follows the direction of travel, so when the walk is already level with
        // or beyond er the loop does not run.
        while (north ? r < er : r > er) {
            r += step;
            PushBackWithRangeCheck(c, r, out);
            if (++count, overflow())
                return;
        }
    } else {
        const int step = east ? 1 : -1;
        while (east ? c < ec : c > ec) {
            c += step;
            PushBackWithRangeCheck(c, r, out);
            if (++count, overflow())
                return;
        }
    }
}

void WGrid::AddOrMoveDynamicElem(const UMath::Vector4 *oldPosRad, const UMath::Vector4 *newPosRad,
                                 WGridNode_ElemType type, uint32_t tag) {
    // Without an old place the element is only added, without a new one only removed, and with
    // both it is moved. The old place and radius must be those it was added with, because the
    // cells to clean are worked out from them again.
    if (!fNodes)
        return;
    WGridNodeIndList cells;
    cells.reserve(64);
    auto nodeOf = [&](unsigned int index) -> WGridNode * {
        // The slot can be null for a cell that has no node record; such a cell takes no moving
        // elements.
        const int row = Clamp(int(index / fNumCols), fNumRows), col = Clamp(int(index % fNumCols), fNumCols);
        return fNodes[uint32_t(row) * fNumCols + uint32_t(col)];
    };
    if (oldPosRad) {
        FindNodes(UMath::Vector3(oldPosRad->x, oldPosRad->y, oldPosRad->z), oldPosRad->w, cells);
        for (unsigned int index : cells)
            if (WGridNode *n = nodeOf(index))
                if (WGridNodeElemList *list = n->DynElems())
                    list->remove(tag, type);
        cells.clear();
    }
    if (newPosRad) {
        FindNodes(UMath::Vector3(newPosRad->x, newPosRad->y, newPosRad->z), newPosRad->w, cells);
        for (unsigned int index : cells) {
            WGridNode *n = nodeOf(index);
            // The node already names this element among its static tags, and a second entry would
            // make a query meet it twice.
            if (!n || n->HasStaticTag(type, tag))
                continue;
            WGridNodeElemList *list = n->DynElems();
            if (!list) {
                // Lists are made at first need and then stay with the node, even when empty, until
                // UnPopulateNodes deletes them.
                list = new WGridNodeElemList();
                if (!list)
                    continue;
                n->fDynElems.set(list);
            }
            list->push_back(WGridNodeElem{tag, type});
        }
    }
}

// The grid builder.

const WGridIsland *FindGridIsland(const UGroup *map, int section) {
    const UGroup *cdat = FindGroup(map, WGridFormat::kCDatTag);
    if (!cdat)
        return nullptr;
    const uint32_t islands = cdat->DataCountType(WGridFormat::kIslandType);
    for (uint32_t i = 0; i < islands; ++i) {
        const UData *d = FindData(cdat, WGridFormat::kIslandTag | i);
        const WGridIsland *isl = d ? static_cast<const WGridIsland *>(d->GetData()) : nullptr;
        if (isl && isl->fID == section)
            return isl;
    }
    return nullptr;
}

void WGridMaker::Init() {
    if (!fgGridMaker)
        fgGridMaker = new WGridMaker();
}

void WGridMaker::Shutdown() {
    delete fgGridMaker;
    fgGridMaker = nullptr;
}

WGridMaker::~WGridMaker() {
    // The grid goes first, since its destructor still reads the node memory freed below.
    DeleteGrid();
    if (fNodesMemory)
        gFastMem.Free(fNodesMemory, fNodesMemoryCount * sizeof(WGridNode *), "WGrid nodes");
}

void WGridMaker::DeleteGrid() {
    if (fGrid) {
        delete fGrid;
        fGrid = nullptr;
        // Colliders hold lists gathered through this grid.
        WCollider::InvalidateAllCachedData();
    }
}

bool WGridMaker::GridInitializedAndPopulated(const UMath::Vector3 *) {
    return fgGridMaker && fgGridMaker->fGrid && fgGridMaker->fGrid->fNodesPopulated;
}

void WGridMaker::AddReadyCallBackFunc(CallBackFunc fn) {
    if (!fgGridMaker || !fn)
        return;
    // A function is kept once, and beyond eight further ones are ignored. Adding one does not call
    // it, even if the grid is ready; it waits for the next startup.
    for (int i = 0; i < fgGridMaker->fNumCallBacks; ++i)
        if (fgGridMaker->fWaitingOnInitCallBacks[i] == fn)
            return;
    if (fgGridMaker->fNumCallBacks < 8)
        fgGridMaker->fWaitingOnInitCallBacks[fgGridMaker->fNumCallBacks++] = fn;
}

void WGridMaker::SetMapGroup(const UGroup *map) {
    // A grid built for another map (or over node memory about to be
    // replaced) goes first.
    if (map != fMapGroup) {
        DeleteGrid();
        fIsland = nullptr;
    }
    fMapGroup = map;
    if (!map)
        return;
    WGridHeader h;
    // Nothing is tested here: the map must hold the header that CheckMap looks for.
    std::memcpy(&h, FindData(FindGroup(map, WGridFormat::kCDatTag), WGridFormat::kCGrdTag)->GetData(),
                sizeof(h));
    fFullGridMin = h.fMin;
    fFullGridEdgeSize = h.fEdgeSize;
    fFullGridNumRows = h.fNumRows;
    fFullGridNumCols = h.fNumCols;
    fMaximalIsland =
        WGridIsland{0xFFFF, 0, 0, static_cast<uint16_t>(h.fNumCols), static_cast<uint16_t>(h.fNumRows)};
    if (const WGridIsland *largest = AllocGrid())
        fLargestIsl = largest;
    MakeGrid();
    TryStartup();
}

const WGridIsland *WGridMaker::AllocGrid() {
    // Room for the whole map: any island of it fits.
    if (fNodesMemory && fNodesMemoryCount >= fFullGridNumRows * fFullGridNumCols)
        return fLargestIsl;
    if (fNodesMemory)
        gFastMem.Free(fNodesMemory, fNodesMemoryCount * sizeof(WGridNode *), "WGrid nodes");
    const UGroup *cdat = FindGroup(fMapGroup, WGridFormat::kCDatTag);
    const WGridIsland *largest = nullptr;
    const uint32_t islands = cdat ? cdat->DataCountType(WGridFormat::kIslandType) : 0;
    for (uint32_t i = 0; i < islands; ++i) {
        const WGridIsland *isl =
            static_cast<const WGridIsland *>(FindData(cdat, WGridFormat::kIslandTag | i)->GetData());
        // Largest by area, the earlier one winning a tie. MakeGrid falls back on it when no island
        // record matches the wanted section.
        if (!largest || uint32_t(isl->fWidth) * isl->fHeight > uint32_t(largest->fWidth) * largest->fHeight)
            largest = isl;
    }
    fNodesMemoryCount = fFullGridNumRows * fFullGridNumCols;
    fNodesMemory =
        static_cast<WGridNode **>(gFastMem.Alloc(fNodesMemoryCount * sizeof(WGridNode *), "WGrid nodes"));
    return largest;
}

void WGridMaker::MakeGrid() {
    if (fGrid || !fMapGroup)
        return;
    const WGridIsland *isl = FindGridIsland(fMapGroup, fIslandSectionNumber);
    if (!isl)
        isl = fLargestIsl;
    if (!isl)
        return;
    // Corner of the island in the world: with a map corner at x -100, cells of 50 and origin
    // column 3, the grid starts at x 50.
    UMath::Vector4 min = fFullGridMin;
    min.x += static_cast<float>(isl->fOriginCol) * fFullGridEdgeSize;
    min.z += static_cast<float>(isl->fOriginRow) * fFullGridEdgeSize;
    fGrid = new WGrid(min, isl->fHeight, isl->fWidth, fFullGridEdgeSize, fNodesMemory);
    fIsland = isl;
}

void WGridMaker::SetIslandGroup(const UGroup *island, int section) {
    if (island == fIslandGroup)
        return;
    // A null group for a section other than the current one is ignored, so clearing an island that
    // has already been replaced leaves the present one in place.
    if (!island && section != fIslandSectionNumber)
        return;
    // Done before the new group is stored, because taking the grid down writes into nodes that lie
    // in the old island's data.
    DeleteGrid();
    fIsland = nullptr;
    fIslandGroup = island;
    fIslandSectionNumber = section;
    TryStartup();
}

void WGridMaker::TryStartup() {
    // May be called whenever a part arrives: a populated grid returns at once, so the callbacks
    // run once for each time a grid is filled. They stay registered for the next one.
    if (fGrid && fGrid->fNodesPopulated)
        return;
    if (fMapGroup && !fGrid)
        MakeGrid();
    if (fGrid && fIslandGroup && fIsland)
        fGrid->PopulateNodes(fIslandGroup, fIsland, static_cast<int>(fFullGridNumCols));
    if (fGrid && fGrid->fNodesPopulated)
        for (int i = 0; i < fNumCallBacks; ++i)
            fWaitingOnInitCallBacks[i]();
}

// Managed moving elements.

void WGridManagedDynamicElem::AddPointElem(WGridNode_ElemType type, uint32_t tag, UMath::Vector4 *dstPosRad,
                                           const UMath::Vector4 *srcPosRad) {
    WGridManagedDynamicElem *e = new WGridManagedDynamicElem();
    if (!e)
        return;
    // Only the pointers are kept, so both places must outlive the element. Nothing enters the grid
    // yet; Update does that.
    e->fPosRad = srcPosRad;
    e->fSrcPosRad = srcPosRad;
    e->fDstPosRad = dstPosRad;
    e->fElem = WGridNodeElem{tag, type};
    // Walks the links themselves, not the elements, so an empty list needs no case of its own.
    // Adding at the end makes updates run in the order of adding.
    WGridManagedDynamicElem **at = &fgManagedDynamicElemList;
    while (*at)
        at = &(*at)->fNext;
    *at = e;
}

void WGridManagedDynamicElem::RemoveElem(WGridNode_ElemType type, uint32_t tag) {
    for (WGridManagedDynamicElem **at = &fgManagedDynamicElemList; *at; at = &(*at)->fNext) {
        WGridManagedDynamicElem *e = *at;
        if (e->fElem.fInd != tag || e->fElem.fType != type)
            continue;
        *at = e->fNext;
        // Its grid entries go with it, so no query meets a tag that names nothing.
        if (WGrid *grid = WGridMaker::Grid())
            grid->AddOrMoveDynamicElem(&e->fLastPosRad, nullptr, type, tag);
        delete e;
        return;
    }
}

void WGridManagedDynamicElem::RemoveAll() {
    while (WGridManagedDynamicElem *e = fgManagedDynamicElemList) {
        fgManagedDynamicElemList = e->fNext;
        delete e;
    }
}

std::size_t WGridManagedDynamicElem::Count() {
    std::size_t n = 0;
    for (WGridManagedDynamicElem *e = fgManagedDynamicElemList; e; e = e->fNext)
        ++n;
    return n;
}

void WGridManagedDynamicElem::Update() {
    if (!fSrcPosRad || !fDstPosRad)
        return;
    const UMath::Vector4 src = *fSrcPosRad;
    fDstPosRad->x = src.x;
    fDstPosRad->y = src.y;
    fDstPosRad->z = src.z;
    // Compared with the last place entered in the grid, so slow drift adds up: at 0.004 a step,
    // the third step reaches 0.012 and triggers the move. A change in height alone never does.
    if (!(std::fabs(src.x - fLastPosRad.x) > 0.01f || std::fabs(src.z - fLastPosRad.z) > 0.01f))
        return;
    // The radius comes from the destination's w, which is not overwritten by the source.
    const UMath::Vector4 now(src.x, src.y, src.z, fDstPosRad->w);
    if (WGrid *grid = WGridMaker::Grid())
        grid->AddOrMoveDynamicElem(&fLastPosRad, &now, fElem.fType, fElem.fInd);
    WCollider::InvalidateIntersectingColliders(now);
    // Kept with its radius, since the next move or RemoveElem finds the cells to clean from
    // exactly these values.
    fLastPosRad = now;
}

void WGridManagedDynamicElem::UpdateElems() {
    for (WGridManagedDynamicElem *e = fgManagedDynamicElemList; e; e = e->fNext)
        e->Update();
}
