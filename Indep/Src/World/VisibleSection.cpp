/*
 * Finds the scenery sections that belong to a point or a drivable section, from records read out
 * of region chunks. Loader checks a whole region chunk and then links its records in place, so the
 * lists point into chunk memory and Unloader has to empty them when the chunk goes. A point leads
 * to a boundary, the boundary to a section number (chosen by the depth name below the point if it
 * has depth sections), and the number to a drivable section with its visible list. Overlays edit
 * those lists and keep an undo record. The level-of-detail offset from the chunk is shared by the
 * section-number helpers.
 */
#include "World/VisibleSection.hpp"

#include <cmath>
#include <cstring>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "World/Scenery.hpp"
#include "World/TrackStreamer.hpp"

#include "World/VisibleSectionTables.inc"

VisibleSectionManager TheVisibleSectionManager;

namespace {

// Starting distance of the closest-boundary search, and the distance reported when no boundary is
// nearer.
constexpr float kFarAway = 9999999.0f;
// Tolerance in world units: a point this little outside its closest boundary is still treated as
// belonging to it.
constexpr float kNearEnough = 0.1f;

bool PointInBox(const bVector2 *p, const bVector2 &lo, const bVector2 &hi) {
    return p->x >= lo.x && p->x <= hi.x && p->y >= lo.y && p->y <= hi.y;
}

// Even-odd crossing test over the polygon's edges.
bool PointInPolygon(const bVector2 *p, const bVector2 *points, int n) {
    // Counts the edges crossed to the right of p. In the square (0,0) (4,0) (4,4) (0,4), the point
    // (1,2) has the edge at x = 4 to its right and the one at x = 0 to its left: one flip, so it
    // is inside. With no points the loop does not run and the answer is false.
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const bVector2 &a = points[i];
        const bVector2 &b = points[j];
        // One strict comparison per end counts a vertex at p's height for one side only.
        // Horizontal edges fail the test, so the division below never has a zero divisor.
        if ((a.y > p->y) != (b.y > p->y)) {
            const float x = a.x + (p->y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p->x < x)
                inside = !inside;
        }
    }
    return inside;
}

float DistanceToSegment(const bVector2 *p, const bVector2 &a, const bVector2 &b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // t is the position of the nearest point along the edge, and an edge of no length uses its
    // point a. For a = (0,0), b = (10,0) and p = (13,4), t is 1.3, clamped to 1, and the distance
    // is 5.
    float t = len2 > 0.0f ? ((p->x - a.x) * dx + (p->y - a.y) * dy) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float ex = a.x + t * dx - p->x, ey = a.y + t * dy - p->y;
    return std::sqrt(ex * ex + ey * ey);
}

// The hundreds pick the letter, with 1 giving 'A' (65). Section 2315 gives 87, 'W', and its last
// two digits are the index.
int SectionLetter(int section) {
    return section / 100 + 64;
}

bool Contains(const int *out, int n, int section) {
    for (int i = 0; i < n; ++i)
        if (out[i] == section)
            return true;
    return false;
}

} // namespace

// A depth name of 0, or one this boundary does not list, falls back to the plain section number.
int VisibleSectionBoundary::GetSectionNumber(uint32_t depth_name) const {
    if (depth_name != 0)
        for (int i = 0; i < 2; ++i)
            if (DepthNames[i] == depth_name)
                return DepthSectionNumbers[i];
    return SectionNumber;
}

// Unused depth slots hold 0, so section 0 is kept from matching them.
bool VisibleSectionBoundary::ContainsSection(int section) const {
    return SectionNumber == section ||
           (section != 0 && (DepthSectionNumbers[0] == section || DepthSectionNumbers[1] == section));
}

// The box test is the cheap one and spares most far points the walk over the edges.
bool VisibleSectionBoundary::IsPointInside(const bVector2 *point) const {
    return PointInBox(point, BBoxMin, BBoxMax) && PointInPolygon(point, GetPoints(), NumPoints);
}

// The result never exceeds max_distance. FindClosestBoundary passes its best distance so far, so a
// boundary whose box lies further away is dropped before its edges are measured.
float VisibleSectionBoundary::GetDistanceOutside(const bVector2 *point, float max_distance) const {
    if (point->x < BBoxMin.x - max_distance || point->x > BBoxMax.x + max_distance ||
        point->y < BBoxMin.y - max_distance || point->y > BBoxMax.y + max_distance)
        return max_distance;
    if (IsPointInside(point))
        return 0.0f;
    float best = max_distance;
    const bVector2 *p = GetPoints();
    for (int i = 0, j = NumPoints - 1; i < NumPoints; j = i++) {
        const float d = DistanceToSegment(point, p[j], p[i]);
        if (d < best)
            best = d;
    }
    return best;
}

// False when the list is full or already holds the section. ApplyOverlay relies on this answer to
// record only real changes. The new entry goes at the end, so the caller sorts afterwards.
bool DrivableScenerySection::AddVisibleSection(int section) {
    if (NumVisibleSections >= MaxVisibleSections || IsSectionVisible(section))
        return false;
    VisibleSections()[NumVisibleSections++] = static_cast<int16_t>(section);
    // A high-water mark: RemoveVisibleSection does not lower it.
    if (NumVisibleSections > MostVisibleSections)
        MostVisibleSections = static_cast<uint8_t>(NumVisibleSections);
    return true;
}

bool DrivableScenerySection::IsSectionVisible(int section) const {
    for (int i = 0; i < NumVisibleSections; ++i)
        if (VisibleSections()[i] == section)
            return true;
    return false;
}

bool DrivableScenerySection::RemoveVisibleSection(int section) {
    int16_t *v = VisibleSections();
    for (int i = 0; i < NumVisibleSections; ++i) {
        if (v[i] != section)
            continue;
        // Closes the gap so that the order is kept, then clears the slot left over: removing 5
        // from 3, 5, 7 leaves 3, 7, 0 with a count of 2.
        for (int k = i; k + 1 < NumVisibleSections; ++k)
            v[k] = v[k + 1];
        v[--NumVisibleSections] = 0;
        return true;
    }
    return false;
}

// Bubble sort in place: pass i carries the largest remaining number to the end, so the inner range
// shrinks by one each time.
void DrivableScenerySection::SortVisibleSections() {
    int16_t *v = VisibleSections();
    for (int i = 0; i < NumVisibleSections; ++i)
        for (int k = 0; k + 1 < NumVisibleSections - i; ++k)
            if (v[k] > v[k + 1]) {
                const int16_t t = v[k];
                v[k] = v[k + 1];
                v[k + 1] = t;
            }
}

bool ElevPoly::Contains(const bVector2 *p) const {
    // Same side of all three edges (either winding).
    float s[3];
    for (int i = 0; i < 3; ++i) {
        const float *a = Vertex[i];
        const float *b = Vertex[(i + 1) % 3];
        s[i] = (b[0] - a[0]) * (p->y - a[1]) - (b[1] - a[1]) * (p->x - a[0]);
    }
    // Zero satisfies both tests, so a point on an edge shared by two triangles is in both of them.
    return (s[0] >= 0.0f && s[1] >= 0.0f && s[2] >= 0.0f) || (s[0] <= 0.0f && s[1] <= 0.0f && s[2] <= 0.0f);
}

// Solves the triangle's plane for z at p. For the vertices (0,0,0), (10,0,5) and (0,10,0) the
// normal before scaling is (-50, 0, 100), and at (4,2) the height is 200 / 100 = 2. p is not
// tested here, so callers ask Contains first.
float ElevPoly::GetElevation(const bVector2 *p) const {
    const float *v0 = Vertex[0], *v1 = Vertex[1], *v2 = Vertex[2];
    const float ax = v1[0] - v0[0], ay = v1[1] - v0[1], az = v1[2] - v0[2];
    const float bx = v2[0] - v0[0], by = v2[1] - v0[1], bz = v2[2] - v0[2];
    float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len == 0.0f)
        return v0[2];
    nx /= len;
    ny /= len;
    nz /= len;
    // A vertical triangle has no single height at a point and would divide by zero; like one
    // without area, it answers with its first vertex's height.
    if (nz == 0.0f)
        return v0[2];
    return (nx * v0[0] + ny * v0[1] + nz * v0[2] - nx * p->x - ny * p->y) / nz;
}

VisibleSectionManager::VisibleSectionManager() {
    DrivableBoundaryList.InitList();
    NonDrivableBoundaryList.InitList();
    DrivableSectionList.InitList();
    LoadingSectionList.InitList();
    OverlayList.InitList();
    mUserInfoBlock = new VisibleSectionUserInfo[kMaxUserInfos]();
    // Pushed from last to first, because AllocateUserInfo pops from the end: entry 0 of the block
    // is handed out first.
    for (int i = kMaxUserInfos - 1; i >= 0; --i)
        mFreeUserInfos[mNumFreeUserInfos++] = &mUserInfoBlock[i];
}

VisibleSectionManager::~VisibleSectionManager() {
    delete[] mUserInfoBlock;
}

// Depends on the current level-of-detail offset. With 10, section 305 (C5) qualifies; 300 has
// index 0, 315 is past the offset, and 1105 has the letter 'K', so these do not.
bool IsDrivableBaseSection(int section) {
    const int letter = SectionLetter(section);
    const int index = section % 100;
    return section > 0 && letter >= 'A' && letter <= 'J' && index >= 1 && index < ScenerySectionLODOffset;
}

// Runs ahead of LoadContainer and changes nothing, so a refused chunk leaves no half-linked
// records. The first fault sets what, which ends the walk and is printed at the end.
bool VisibleSectionManager::CheckContainer(bChunk *chunk) {
    const char *what = nullptr;
    int at = -1;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next()) {
        unsigned int id;
        int size;
        // The header is copied bytewise because its alignment is not known until the test below
        // has passed.
        std::memcpy(&id, sub, sizeof(id));
        std::memcpy(&size, reinterpret_cast<char *>(sub) + 4, sizeof(size));
        // Every sub-chunk is read through its header in place, whatever its kind.
        if (!bChunkIsAligned(sub, 4)) {
            bReleasePrintf(
                "ERROR: VisibleSections: sub-chunk 0x%08X is not on a 4-byte boundary; the visible "
                "sections are refused\n",
                id);
            return false;
        }
        if (id == BCHUNK_VISIBLE_SECTION_INFO) {
            if (!bChunkIsAligned(sub, 4) || size < static_cast<int>(sizeof(VisibleSectionManagerInfo)))
                what = "the info record is short or misplaced";
            else {
                const auto *info = reinterpret_cast<const VisibleSectionManagerInfo *>(sub->GetData());
                // Base and distant indices must both fit below 100.
                if (info->LODOffset < 2 || info->LODOffset > 50)
                    what = "the level-of-detail offset is outside 2-50";
            }
        } else if (id == BCHUNK_VISIBLE_SECTION_BOUNDARIES) {
            const char *p = sub->GetData(), *end = p + size;
            if (!bChunkIsAligned(p, 4))
                what = "the boundaries are misplaced";
            for (at = 0; !what && p < end; ++at) {
                // At least 48 bytes must remain before the point count at byte 10 is read. Only a
                // count within its limit is then used to work out the full record size.
                if (end - p < 48)
                    what = "a boundary runs past its sub-chunk";
                else if (static_cast<uint8_t>(p[10]) > VisibleSectionBoundary::kMaxPoints)
                    what = "a boundary has more than 16 points";
                else if (end - p < VisibleSectionBoundary::GetMemoryImageSize(static_cast<uint8_t>(p[10])))
                    what = "a boundary runs past its sub-chunk";
                else
                    p += VisibleSectionBoundary::GetMemoryImageSize(static_cast<uint8_t>(p[10]));
            }
        } else if (id == BCHUNK_VISIBLE_SECTION_DRIVABLES) {
            const char *p = sub->GetData(), *end = p + size;
            for (at = 0; !what && p < end; ++at) {
                if (!bChunkIsAligned(p, 4))
                    what = "a drivable section is not on a 4-byte boundary";
                else if (end - p < 20)
                    what = "a drivable section runs past its sub-chunk";
                else {
                    // Capacity and count are tested before the record's own size is used, since
                    // that size decides where the next record is looked for.
                    const auto *d = reinterpret_cast<const DrivableScenerySection *>(p);
                    if (d->MaxVisibleSections > DrivableScenerySection::kMaxVisibleSections)
                        what = "a drivable section lists more than 80 sections";
                    else if (d->NumVisibleSections < 0 || d->NumVisibleSections > d->MaxVisibleSections)
                        what = "a drivable section's count passes its capacity";
                    else if (end - p < d->GetMemoryImageSize())
                        what = "a drivable section runs past its sub-chunk";
                    else
                        p += d->GetMemoryImageSize();
                }
            }
        } else if (id == BCHUNK_VISIBLE_SECTION_LOADING) {
            if (!bChunkIsAligned(sub->GetData(), 4) || size % static_cast<int>(sizeof(LoadingSection)) != 0)
                what = "the loading sections do not fill their sub-chunk";
            const auto *l = reinterpret_cast<const LoadingSection *>(sub->GetData());
            // The test of what keeps the table from being read when it is misplaced or does not
            // divide into whole records.
            for (at = 0; !what && at < size / static_cast<int>(sizeof(LoadingSection)); ++at)
                if (l[at].NumDrivableSections < 0 ||
                    l[at].NumDrivableSections > LoadingSection::kMaxDrivableSections ||
                    l[at].NumExtraSections < 0 || l[at].NumExtraSections > LoadingSection::kMaxExtraSections)
                    what = "a loading section's count passes its table";
        } else if (id == BCHUNK_VISIBLE_SECTION_ELEVATIONS) {
            if (!bChunkIsAligned(sub, 4))
                what = "the elevation triangles are misplaced";
        }
        if (what)
            break;
    }
    // A walker that stops on an error ends the loop just as a normal end does, so it has to be
    // asked.
    if (!what && walker.Failed())
        what = walker.GetErrorText();
    if (!what)
        return true;
    // The loops step at once more after the failing record, hence the minus one: a fault in the
    // record with index 1 leaves at at 2 and prints 1.
    if (at > 0)
        bReleasePrintf("ERROR: VisibleSections: record %d: %s; the visible sections are refused\n", at - 1,
                       what);
    else
        bReleasePrintf("ERROR: VisibleSections: %s; the visible sections are refused\n", what);
    return false;
}

// Relies on CheckContainer having passed this chunk: it steps by the records' own sizes without
// testing them again.
void VisibleSectionManager::LoadContainer(bChunk *chunk) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next()) {
        char *data = sub->GetData();
        const int size = sub->GetSize();
        switch (sub->GetID()) {
        case BCHUNK_VISIBLE_SECTION_INFO:
            pInfo = reinterpret_cast<VisibleSectionManagerInfo *>(data);
            // The boundaries are sorted into their two lists by IsDrivableBaseSection, which uses
            // this offset, so the info record has to come before them in the chunk to take effect.
            ScenerySectionLODOffset = pInfo->LODOffset;
            break;
        case BCHUNK_VISIBLE_SECTION_BOUNDARIES:
            for (char *p = data; p < data + size;) {
                auto *b = reinterpret_cast<VisibleSectionBoundary *>(p);
                // Link values stored in the chunk are cleared before the list writes its own.
                b->Next.Offset = b->Prev.Offset = 0;
                (IsDrivableBaseSection(b->SectionNumber) ? DrivableBoundaryList : NonDrivableBoundaryList)
                    .AddTail(b);
                p += b->GetMemoryImageSize();
            }
            break;
        case BCHUNK_VISIBLE_SECTION_DRIVABLES:
            for (char *p = data; p < data + size;) {
                auto *d = reinterpret_cast<DrivableScenerySection *>(p);
                d->Next.Offset = d->Prev.Offset = 0;
                // Looks only among boundaries already linked, so those must come earlier in the
                // chunk; a section without one gets null.
                d->pBoundary.set(FindBoundary(d->SectionNumber));
                DrivableSectionList.AddTail(d);
                p += d->GetMemoryImageSize();
            }
            break;
        case BCHUNK_VISIBLE_SECTION_LOADING:
            for (int i = 0; i < size / static_cast<int>(sizeof(LoadingSection)); ++i) {
                auto *l = reinterpret_cast<LoadingSection *>(data) + i;
                l->Next.Offset = l->Prev.Offset = 0;
                // Forces an end on the name, which could otherwise fill its array without a
                // terminator.
                l->Name[sizeof(l->Name) - 1] = 0;
                LoadingSectionList.AddTail(l);
            }
            break;
        case BCHUNK_VISIBLE_SECTION_ELEVATIONS: {
            // The triangles start at the first 16-byte boundary of the data, so start and size
            // both come from the aligned getters. The division drops an incomplete triangle at the
            // end.
            ElevPolyTable = reinterpret_cast<ElevPoly *>(sub->GetAlignedData(16));
            NumElevPolys = sub->GetAlignedSize(16) / static_cast<int>(sizeof(ElevPoly));
            if (NumElevPolys == 0)
                ElevPolyTable = nullptr;
            break;
        }
        default:
            break;
        }
    }
}

// Forgets the records without freeing them, as their memory belongs to the chunk. Overlays stay
// listed, because they arrive and leave in chunks of their own.
void VisibleSectionManager::ClearRegion() {
    DrivableBoundaryList.InitList();
    NonDrivableBoundaryList.InitList();
    DrivableSectionList.InitList();
    LoadingSectionList.InitList();
    pInfo = nullptr;
    ElevPolyTable = nullptr;
    NumElevPolys = 0;
    ScenerySectionLODOffset = 10;
}

// Returns 1 for a chunk of a kind handled here, even when it is refused, and 0 to let another
// loader try.
int VisibleSectionManager::Loader(bChunk *chunk) {
    if (chunk->GetID() == BCHUNK_VISIBLE_SECTIONS) {
        // The records are linked in place through arena offsets.
        if (!bArenaContains(chunk)) {
            bReleasePrintf("ERROR: VisibleSections: the chunk lies outside the memory arena; refused\n");
            return 1;
        }
        if (!CheckContainer(chunk))
            return 1;
        LoadContainer(chunk);
        // These steps come after the linking, because the streamer resolves its sections against
        // the boundaries now in the lists.
        TheTrackStreamer.ResolveBoundaries();
        InitVisibleZones();
        RefreshTrackStreamer();
        return 1;
    }
    if (chunk->GetID() == BCHUNK_VISIBLE_SECTION_OVERLAY) {
        const int size = chunk->GetSize();
        auto *o = reinterpret_cast<VisibleSectionOverlay *>(chunk->GetData());
        const char *what = nullptr;
        // The order matters: NumEntries may be read only once the chunk is known to hold the fixed
        // part, and it must be in range before the full size is computed from it.
        if (!bArenaContains(chunk))
            what = "the chunk lies outside the memory arena";
        else if (size < static_cast<int>(sizeof(VisibleSectionOverlay)))
            what = "the chunk is too short";
        else if (o->NumEntries < 0 || o->NumEntries > VisibleSectionOverlay::kMaxEntries)
            what = "it has more than 4096 entries";
        else if (size < VisibleSectionOverlay::GetMemoryImageSize(o->NumEntries))
            what = "its entries run past the chunk";
        if (what) {
            bReleasePrintf("ERROR: VisibleSections: overlay refused: %s\n", what);
            return 1;
        }
        o->Next.Offset = o->Prev.Offset = 0;
        o->Name[sizeof(o->Name) - 1] = 0;
        OverlayList.AddTail(o);
        return 1;
    }
    return 0;
}

int VisibleSectionManager::Unloader(bChunk *chunk) {
    if (chunk->GetID() == BCHUNK_VISIBLE_SECTIONS) {
        ClearRegion();
        // No section keeps a boundary that is gone.
        TheTrackStreamer.ResolveBoundaries();
        return 1;
    }
    if (chunk->GetID() == BCHUNK_VISIBLE_SECTION_OVERLAY) {
        auto *o = reinterpret_cast<VisibleSectionOverlay *>(chunk->GetData());
        // An overlay that Loader refused was never linked, so there is nothing to remove; the
        // chunk still counts as handled.
        if (!OverlayList.IsInList(o))
            return 1;
        // Its changes go before the record does.
        if (pActiveOverlay == o)
            UnactivateOverlay();
        OverlayList.Remove(o);
        return 1;
    }
    return 0;
}

int LoaderVisibleSections(bChunk *chunk) {
    return TheVisibleSectionManager.Loader(chunk);
}

int UnloaderVisibleSections(bChunk *chunk) {
    return TheVisibleSectionManager.Unloader(chunk);
}

// One shared record per section, counted by reference: each successful call needs one
// UnallocateUserInfo. Null for a section out of range or when the pool is empty, and then no
// reference is taken.
VisibleSectionUserInfo *VisibleSectionManager::AllocateUserInfo(int section) {
    if (section < 0 || section >= kNumSectionNumbers)
        return nullptr;
    VisibleSectionUserInfo *info = UserInfoTable[section];
    if (!info) {
        if (mNumFreeUserInfos == 0) {
            bReleasePrintf("ERROR: VisibleSections: no user info left for section %s (%d in use)\n",
                           GetScenerySectionName(section), NumAllocatedUserInfo);
            return nullptr;
        }
        // A reused record still holds the values of its last section, so it is reset before it
        // enters the table.
        info = mFreeUserInfos[--mNumFreeUserInfos];
        *info = VisibleSectionUserInfo{};
        UserInfoTable[section] = info;
        ++NumAllocatedUserInfo;
    }
    ++info->ReferenceCount;
    return info;
}

void VisibleSectionManager::UnallocateUserInfo(int section) {
    if (section < 0 || section >= kNumSectionNumbers)
        return;
    VisibleSectionUserInfo *info = UserInfoTable[section];
    // The count drops inside the test. After two allocations the first call stops here with 1
    // left, and the second goes on to return the record to the pool.
    if (!info || --info->ReferenceCount > 0)
        return;
    UserInfoTable[section] = nullptr;
    mFreeUserInfos[mNumFreeUserInfos++] = info;
    --NumAllocatedUserInfo;
}

VisibleSectionUserInfo *VisibleSectionManager::GetUserInfo(int section) const {
    return section >= 0 && section < kNumSectionNumbers ? UserInfoTable[section] : nullptr;
}

// Drivable boundaries are searched first, so they win when a boundary of the other list names the
// same section, be it as its own number or as a depth section.
VisibleSectionBoundary *VisibleSectionManager::FindBoundary(int section) {
    for (VisibleSectionBoundary *b : DrivableBoundaryList)
        if (b->ContainsSection(section))
            return b;
    for (VisibleSectionBoundary *b : NonDrivableBoundaryList)
        if (b->ContainsSection(section))
            return b;
    return nullptr;
}

// Looks at drivable boundaries only. With an empty list it returns null and sets the distance to
// kFarAway. A hit reorders the list, so do not call it while walking DrivableBoundaryList.
VisibleSectionBoundary *VisibleSectionManager::FindClosestBoundary(const bVector2 *point, float *distance) {
    VisibleSectionBoundary *best = nullptr;
    float best_distance = kFarAway;
    for (VisibleSectionBoundary *b : DrivableBoundaryList) {
        if (b->IsPointInside(point)) {
            // Next time the same boundary is met first.
            DrivableBoundaryList.Remove(b);
            DrivableBoundaryList.AddHead(b);
            *distance = 0.0f;
            return b;
        }
    }
    for (VisibleSectionBoundary *b : DrivableBoundaryList) {
        // The best distance so far is the limit, so anything not nearer comes back equal to it and
        // fails the strict test; on a tie the earlier boundary stays.
        const float d = b->GetDistanceOutside(point, best_distance);
        if (d < best_distance) {
            best_distance = d;
            best = b;
        }
    }
    *distance = best_distance;
    return best;
}

VisibleSectionBoundary *VisibleSectionManager::FindBoundary(const bVector2 *point) {
    float d;
    VisibleSectionBoundary *b = FindClosestBoundary(point, &d);
    return b && d < kNearEnough ? b : nullptr;
}

DrivableScenerySection *VisibleSectionManager::FindDrivableSection(const bVector3 *point) {
    const bVector2 p(point->x, point->y);
    float d;
    VisibleSectionBoundary *b = FindClosestBoundary(&p, &d);
    if (!b || d > kNearEnough)
        return nullptr;
    // The first depth slot being 0 means the boundary has no depth sections, which spares the
    // search through all elevation triangles.
    const uint32_t depth = b->DepthSectionNumbers[0] != 0 ? GetDepthName(point) : 0;
    return FindDrivableSection(b->GetSectionNumber(depth));
}

// Moves the section it finds to the head, so that repeated lookups are short. It returns at once
// because the loop must not go on from a record that has been moved; for the same reason callers
// must not be walking DrivableSectionList.
DrivableScenerySection *VisibleSectionManager::FindDrivableSection(int section) {
    for (DrivableScenerySection *d : DrivableSectionList) {
        if (d->SectionNumber != section)
            continue;
        DrivableSectionList.Remove(d);
        DrivableSectionList.AddHead(d);
        return d;
    }
    return nullptr;
}

// The highest triangle strictly below the point wins. With triangles at heights 2 and 8 over the
// same spot, a point at z = 5 gets the name of the one at 2, and a point at z = 10 that of the one
// at 8. With none below, or only at -999 or lower, the name is 0.
uint32_t VisibleSectionManager::GetDepthName(const bVector3 *point) const {
    const bVector2 p(point->x, point->y);
    float best = -999.0f;
    uint32_t name = 0;
    for (int i = 0; i < NumElevPolys; ++i) {
        const ElevPoly &e = ElevPolyTable[i];
        if (!e.Contains(&p))
            continue;
        const float h = e.GetElevation(&p);
        if (h < point->z && h > best) {
            best = h;
            name = e.DepthName;
        }
    }
    return name;
}

LoadingSection *VisibleSectionManager::FindLoadingSection(int drivable_section) {
    for (LoadingSection *l : LoadingSectionList)
        for (int i = 0; i < l->NumDrivableSections; ++i)
            if (l->DrivableSections[i] == drivable_section)
                return l;
    return nullptr;
}

// Gathers the visible sections of each drivable section in l, then the extra ones, without
// duplicates and in that order. Once max numbers are held the rest are dropped without notice, so
// the buffer must be large enough for the whole set.
int VisibleSectionManager::GetSectionsToLoad(const LoadingSection *l, int *out, int max) {
    if (!l || !out || max <= 0)
        return 0;
    int n = 0;
    auto add = [&](int section) {
        if (n < max && !Contains(out, n, section))
            out[n++] = section;
    };
    for (int i = 0; i < l->NumDrivableSections && n < max; ++i)
        if (DrivableScenerySection *d = FindDrivableSection(l->DrivableSections[i]))
            for (int k = 0; k < d->NumVisibleSections; ++k)
                add(d->VisibleSections()[k]);
    for (int i = 0; i < l->NumExtraSections; ++i) {
        const int s = l->ExtraSections[i];
        add(s);
        // An extra base section brings its level-of-detail partner along: with an offset of 10,
        // extra section 305 also adds 315.
        if (IsDrivableBaseSection(s))
            add(s + ScenerySectionLODOffset);
    }
    return n;
}

// When undo is given, it must have room for as many entries as the overlay has.
void VisibleSectionManager::ApplyOverlay(VisibleSectionOverlay *overlay, VisibleSectionOverlay *undo) {
    OverlayEntry *e = overlay->Entries();
    for (int i = 0; i < overlay->NumEntries; ++i) {
        DrivableScenerySection *d = FindDrivableSection(e[i].DrivableSectionNumber);
        if (!d)
            continue;
        const bool changed = e[i].AddRemove ? d->AddVisibleSection(e[i].SectionNumber)
                                            : d->RemoveVisibleSection(e[i].SectionNumber);
        // An entry that changed nothing leaves no undo entry. If 305 was visible already, adding
        // it again is not recorded, so undoing the overlay does not take it away.
        if (!changed)
            continue;
        d->SortVisibleSections();
        if (undo) {
            OverlayEntry &u = undo->Entries()[undo->NumEntries++];
            u = e[i];
            u.AddRemove = e[i].AddRemove ? 0 : 1;
        }
    }
}

// Names are compared without regard to case. An unknown name, or that of the active overlay,
// changes nothing and leaves the active one in place.
void VisibleSectionManager::ActivateOverlay(const char *name) {
    if (!name)
        return;
    VisibleSectionOverlay *found = nullptr;
    for (VisibleSectionOverlay *o : OverlayList)
        if (bStrICmp(o->Name, name) == 0) {
            found = o;
            break;
        }
    if (!found || found == pActiveOverlay)
        return;
    // Only one overlay is active at a time. The old one is undone first, because its undo entries
    // describe the lists as they were before any other overlay touched them.
    if (pActiveOverlay)
        UnactivateOverlay();
    ++DisablePrecullerCounter;
    // Room for one undo entry per entry applied.
    pUndoOverlay = static_cast<VisibleSectionOverlay *>(
        bMalloc(VisibleSectionOverlay::GetMemoryImageSize(found->NumEntries), 0));
    // Only the fixed part is cleared: this sets the entry count to 0, and ApplyOverlay writes each
    // entry as it raises the count.
    std::memset(pUndoOverlay, 0, sizeof(VisibleSectionOverlay));
    bSafeStrCpy(pUndoOverlay->Name, "Undo", sizeof(pUndoOverlay->Name));
    pActiveOverlay = found;
    ApplyOverlay(found, pUndoOverlay);
    RefreshTrackStreamer();
}

void VisibleSectionManager::UnactivateOverlay() {
    if (!pActiveOverlay)
        return;
    --DisablePrecullerCounter;
    // The undo record is itself an overlay with adding and removing swapped, so the same routine
    // plays it back; null keeps it from recording again.
    ApplyOverlay(pUndoOverlay, nullptr);
    bFree(pUndoOverlay);
    pUndoOverlay = nullptr;
    pActiveOverlay = nullptr;
}

const VisibleGroupInfo *VisibleSectionManager::GetGroupInfo(const char *name) const {
    if (!name)
        return nullptr;
    for (const VisibleGroupInfo &g : VisibleGroupInfoTable) {
        const int n = static_cast<int>(std::strlen(g.SelectionSetName));
        // Compares only as many characters as the table name has, so name may carry a suffix: an
        // entry "Gate" would match "gate_2". The first match wins, so an entry that begins a later
        // entry's name hides that one.
        if (bStrNICmp(g.SelectionSetName, name, n) == 0)
            return &g;
    }
    return nullptr;
}

// Zero marks a free slot. A full table drops the hash without notice, and a hash enabled twice
// takes two slots and needs two DisableGroup calls.
void VisibleSectionManager::EnableGroup(uint32_t hash) {
    for (uint32_t &slot : EnabledGroups)
        if (slot == 0) {
            slot = hash;
            return;
        }
}

void VisibleSectionManager::DisableGroup(uint32_t hash) {
    if (hash == 0)
        return;
    for (uint32_t &slot : EnabledGroups)
        if (slot == hash) {
            slot = 0;
            return;
        }
}

void VisibleSectionManager::DisableAllGroups() {
    for (uint32_t &slot : EnabledGroups)
        slot = 0;
}

// Letters Y and X move by whole hundreds: 2507 becomes 2307 and 2405 becomes 2105. Other numbers
// go through the remap table, and one not found there comes back unchanged.
int Get2PlayerSectionNumber(int section, const char *) {
    const int letter = SectionLetter(section);
    const int index = section % 100;
    if (letter == 'Y')
        return 2300 + index;
    if (letter == 'X')
        return 2100 + index;
    int base = section;
    bool lod = false;
    if (section > 0 && letter >= 'A' && letter <= 'J' && index >= ScenerySectionLODOffset &&
        index < 2 * ScenerySectionLODOffset) {
        // The table is searched by base number, so a level-of-detail section is reduced first and
        // the offset added back. With an offset of 10, 315 is looked up as 305; if that maps to
        // 505, the answer is 515.
        base = section - ScenerySectionLODOffset;
        lod = true;
    }
    for (const SectionRemapEntry &r : SectionRemapperTable)
        if (r.SectionNumber == base)
            return r.SectionNumber2P + (lod ? ScenerySectionLODOffset : 0);
    return section;
}

int Get2PlayerSectionNumber(int section) {
    return Get2PlayerSectionNumber(section, "PSX2");
}

int Get1PlayerSectionNumber(int section_2p, const char *platform) {
    static int16_t table[kNumSectionNumbers];
    static int builtFor = 0; // the LOD offset the table was built with
    // The mapping depends on the level-of-detail offset, so the inverse table is rebuilt whenever
    // that has changed. The platform string does not affect the mapping, so one table serves them
    // all.
    if (builtFor != ScenerySectionLODOffset) {
        std::memset(table, 0, sizeof(table));
        for (int s = 0; s < kNumSectionNumbers; ++s) {
            const int t = Get2PlayerSectionNumber(s, platform);
            // Only numbers that really move are entered, so 0 means no mapping. If two sections
            // map to the same number, the higher one stays, as s runs upwards.
            if (t != s && t >= 0 && t < kNumSectionNumbers)
                table[t] = static_cast<int16_t>(s);
        }
        builtFor = ScenerySectionLODOffset;
    }
    if (section_2p < 0 || section_2p >= kNumSectionNumbers || table[section_2p] == 0)
        return section_2p;
    return table[section_2p];
}

// Goes back to the one-player number first and then takes off the level-of-detail offset: with an
// offset of 10, 315 gives 305.
int GetBoundarySectionNumber(int section, const char *platform) {
    const int s1 = Get1PlayerSectionNumber(section, platform);
    const int index = s1 % 100;
    if (s1 > 0 && index >= ScenerySectionLODOffset && index < 2 * ScenerySectionLODOffset)
        return s1 - ScenerySectionLODOffset;
    return s1;
}

// The buffer must hold at least 16 bytes. Section 305 is written as C5, without a leading zero,
// and zero or negative numbers as two dashes.
char *GetScenerySectionName(char *buffer, int section) {
    if (section <= 0)
        std::strcpy(buffer, "--");
    else
        bSNPrintf(buffer, 16, "%c%d", SectionLetter(section), section % 100);
    return buffer;
}

// Four static buffers are used in turn, so up to four names can stand in one print call; a result
// is overwritten by the fourth call after it.
const char *GetScenerySectionName(int section) {
    static char buffers[4][16];
    static int next = 0;
    char *b = buffers[next];
    next = (next + 1) % 4;
    return GetScenerySectionName(b, section);
}
