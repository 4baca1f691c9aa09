/*
 * Picks the scenery that one view draws from flat per-section lists and appends it to the view's
 * draw table. Begin() must come first: it chooses the detail table and far clip from the view's id
 * and resets the section list, pool cursor and counters that the other methods share. Sections are
 * then added, and BuildView() walks them in that order, with TakeList() limiting the entries and
 * DecideEntry() testing one instance at a time. The pixel sizes are an input here, read from the
 * view's vectorizedVisibilityInfo in the same order as the list entries.
 */
#include "World/VectorizedCulling.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bPrintf.hpp"
#include "Render/View.hpp"
#include "World/WorldRender.hpp"

#include <cstring>

int VectorizeCullingOn = 0;

namespace {
#include "World/VectorizedCullingTables.inc"

// A failed query counts as one player: split is set back to 0 in case the call wrote to it.
bool SplitScreen() {
    int split = 0;
    if (!gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split))
        split = 0;
    return split != 0;
}

// The field's bytes are copied into a bPtr32 rather than read through a cast pointer, which would
// break the aliasing rules.
SceneryInstance *InstanceOf(const eVectorizedInstanceInfo &entry) {
    bPtr32<SceneryInstance> p;
    std::memcpy(&p, &entry.mSceneryInstance, sizeof(p));
    return p.get();
}

SceneryInfo *InfoOf(const eVectorizedInstanceInfo &entry) {
    bPtr32<SceneryInfo> p;
    std::memcpy(&p, &entry.mSceneryInfo, sizeof(p));
    return p.get();
}
} // namespace

IVectorizedCulling::IVectorizedCulling()
    : mLodGroupMax(SCENERY_LODGROUP_DEFAULT), mScenerySectionNum(0), mMainCullInfo1(nullptr),
      mMainCullInfo2(nullptr), mVisibilityInfoList(nullptr), mCurrentVisibleInfo(nullptr),
      mLodTransitionInfo(nullptr), mFarClipPixelSize(20.0f), mTotalVisibleCount(0) {}

IVectorizedCulling::~IVectorizedCulling() {
    delete[] mVisibilityInfoList;
}

// A second call keeps the existing pool. Begin() copies the pool pointer, so the pool has to exist
// before the view begins.
void IVectorizedCulling::InitVisibleInfoPool() {
    if (!mVisibilityInfoList)
        mVisibilityInfoList = new eVectorizedVisibliltyInfo[kPoolSize];
}

void IVectorizedCulling::DeInitVisibleInfoPool() {
    delete[] mVisibilityInfoList;
    mVisibilityInfoList = nullptr;
}

// Hands out the next count records by moving a cursor that Begin() rewinds. Without a pool the
// cursor is null and so is the result.
eVectorizedVisibliltyInfo *IVectorizedCulling::AllocVisibleInfo(unsigned int count) {
    eVectorizedVisibliltyInfo *at = mCurrentVisibleInfo;
    if (mCurrentVisibleInfo)
        mCurrentVisibleInfo += count;
    return at;
}

bool IVectorizedCulling::IsViewFiltered(SceneryCullInfo *info) {
    const View *view = info && info->pView ? info->pView : nullptr;
    if (!view)
        return true;
    const int id = view->GetID();
    if (id < 1 || id > 46)
        return true;
    if (id == EVIEW_PLAYER1 || id == EVIEW_SHADOWMAP1 || id == EVIEW_SHADOWMAPCAR1 ||
        (id >= EVIEW_ENVMAP0F && id <= EVIEW_ENVMAP0D))
        return false;
    // The second player's views are culled only while active; the first player's and the
    // environment map faces pass whatever their state.
    if (id == EVIEW_PLAYER2 || id == EVIEW_SHADOWMAP2 || id == EVIEW_SHADOWMAPCAR2)
        return !view->IsActive();
    return true;
}

void IVectorizedCulling::Begin(SceneryCullInfo *info) {
    const int id = info && info->pView ? info->pView->GetID() : 0;
    const bool split = SplitScreen();
    mLodGroupMax = SCENERY_LODGROUP_DEFAULT;
    switch (id) {
    case EVIEW_PLAYER1:
    case EVIEW_PLAYER2:
        mLodTransitionInfo = split ? MainViewTwoPlayerLodSettings[0] : MainViewLodSettings[0];
        mLodGroupMax = SCENERY_LODGROUP_3;
        mFarClipPixelSize = 21.0f;
        break;
    case EVIEW_PLAYER1_RVM:
        mLodTransitionInfo = RvmViewLodSettings[0];
        mFarClipPixelSize = 32.0f;
        break;
    case EVIEW_PLAYER1_REFLECTION:
    case EVIEW_PLAYER2_REFLECTION:
        mLodTransitionInfo = ReflectionViewLodSettings[0];
        mFarClipPixelSize = 1.0f;
        break;
    case EVIEW_SHADOWMAP1:
    case EVIEW_SHADOWMAP2:
        mLodTransitionInfo = split ? ShadowViewTwoPlayerLodSettings[0] : ShadowViewLodSettings[0];
        mFarClipPixelSize = 32.0f;
        break;
    default:
        if (id >= EVIEW_ENVMAP0F && id <= EVIEW_ENVMAP0D) {
            mLodTransitionInfo = EnvMapViewLodSettings[0];
            mFarClipPixelSize = 32.0f;
        } else {
            // Any other view reads the first row of the main table.
            mLodTransitionInfo = MainViewLodSettings[0];
            mFarClipPixelSize = 21.0f;
        }
        break;
    }
    if (info)
        info->DebugObjectsVisibleInView = 0;
    mCurrentVisibleInfo = mVisibilityInfoList;
    mTotalVisibleCount = 0;
    mScenerySectionNum = 0;
    mEntriesThisView = 0;
}

// Sections past kMaxSections are dropped without a report.
void IVectorizedCulling::AddScenerySection(ScenerySectionHeader *header) {
    if (mScenerySectionNum < static_cast<unsigned int>(kMaxSections))
        mScenerySectionList[mScenerySectionNum++] = header;
}

// Each group owns four cells, so group 2 starts at cell 8. The first cell whose size is strictly
// below pixel_size decides, which makes the order of the cells matter. With no match, or no table,
// the answer is the low level.
SceneryDetailLevel IVectorizedCulling::GetLodLevel(float pixel_size, int lod_group) const {
    if (!mLodTransitionInfo)
        return SCENERY_DETAIL_LOW;
    if (lod_group < 0)
        lod_group = 0;
    if (lod_group > mLodGroupMax)
        lod_group = mLodGroupMax;
    const SceneryLodTransitionInfo *row = mLodTransitionInfo + 4 * lod_group;
    for (int i = 0; i < 4; ++i)
        if (row[i].mPixelSize < pixel_size)
            return row[i].mDetailType;
    return SCENERY_DETAIL_LOW;
}

const eVectorizedViewCullInfo *IVectorizedCulling::ViewList(const ScenerySectionHeader *section,
                                                            int view_id) {
    const eVectorizedCullHeader *header = section ? section->pVectorizedInfo.get() : nullptr;
    if (!header || view_id < 0 || view_id >= eVectorizedCullHeader::kNumViews)
        return nullptr;
    const eVectorizedViewCullInfo &list = header->mViewCullInfo[view_id];
    // Lists were checked against their records when the section loaded.
    if (list.mCount + list.mPadCount < 4)
        return nullptr;
    return &list;
}

// Null with stop unset means the section has nothing for this view and the walk goes on. With 9900
// entries counted, a list of 200 would pass the 10000 limit, so stop is set and nothing of that
// list is read. info and its view must not be null.
const eVectorizedViewCullInfo *IVectorizedCulling::TakeList(SceneryCullInfo *info,
                                                            ScenerySectionHeader *section, bool &stop) {
    const eVectorizedViewCullInfo *list = ViewList(section, info->pView->GetID());
    if (!list)
        return nullptr;
    if (mEntriesThisView + list->EntriesRead() <= kPoolSize) {
        mEntriesThisView += list->EntriesRead();
        return list;
    }
    stop = true;
    static bool reported = false;
    if (!reported) {
        reported = true;
        bReleasePrintf("Scenery: view %d has more than %d culling entries: section %d and the rest of the "
                       "view are skipped\n",
                       info->pView->GetID(), kPoolSize, section->SectionNumber);
    }
    return nullptr;
}

// Returns at the first test that rejects the entry. write moves, and the visible count grows, only
// when a draw info is stored.
void IVectorizedCulling::DecideEntry(SceneryCullInfo *info, ScenerySectionHeader *section,
                                     const eVectorizedInstanceInfo &entry, float p, bool apply_wind,
                                     SceneryDrawInfo *&write) {
    SceneryInstance *in = InstanceOf(entry);
    SceneryInfo *si = InfoOf(entry);
    if (!in || !si)
        return;
    const uint32_t flags = in->InstanceFlags;
    // Flag 0x2000000 keeps an instance that is smaller than the far clip size.
    if (p < mFarClipPixelSize && !(flags & 0x2000000))
        return;
    if (flags & 0x8)
        return;
    const int cell = info->PrecullerSectionNumber;
    // A negative cell or table index turns this test off. Cell 13 reads byte 1, bit 5; a set bit
    // hides the instance from that cell.
    if (cell >= 0 && in->PrecullerInfoIndex >= 0) {
        const tPrecullerInfo &pre = section->PrecullerInfoTable.get()[in->PrecullerInfoIndex];
        if (pre.VisibilityBits[cell >> 3] & (1 << (cell & 7)))
            return;
    }
    SceneryDetailLevel level = GetLodLevel(p, in->LodGroup);
    if (level == SCENERY_DETAIL_NONE)
        return;
    // This comes after the test for no detail, so the flag cannot bring back an instance that its
    // size has ruled out.
    if (flags & 0x200)
        level = SCENERY_DETAIL_LOW;
    eModel *model = si->pModel[level].get();
    if (!model)
        return;
    // Tested before FrameMalloc, so an entry that has no room takes no frame memory. The limit
    // counts from the start of the shared table, not from the view's first entry.
    if (write >= SceneryDrawInfoTable + kDrawTableLimit)
        return;
    bMatrix4 *m = nullptr;
    // With flag 0x400 the draw info carries a null matrix, and the wind step below is skipped too.
    if (!(flags & 0x400)) {
        m = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
        if (!m)
            return;
        m->v0 = bVector4(in->Rotation0[0], in->Rotation0[1], in->Rotation0[2], 0.0f);
        m->v1 = bVector4(in->Rotation1[0], in->Rotation1[1], in->Rotation1[2], 0.0f);
        m->v2 = bVector4(in->Rotation2[0], in->Rotation2[1], in->Rotation2[2], 0.0f);
        m->v3 = bVector4(in->Position[0], in->Position[1], in->Position[2], 1.0f);
        if (info->ExcludeFlags & 0x1000)
            m->v2.z = -m->v2.z;
    }
    *write++ = {reinterpret_cast<uintptr_t>(model), m, in};
    // The stored draw info points at m, so changing the matrix now still reaches it.
    if (apply_wind && m && (flags & 0x4000) && (info->ExcludeFlags & 0x8000))
        ApplyWindTransform(*info, m, in->SwayMaxMultiplier, in->WSpeedMultiplier);
    ++mTotalVisibleCount;
}

void IVectorizedCulling::FinishView(SceneryCullInfo *info, SceneryDrawInfo *write, int visible) {
    info->pCurrentDrawInfo = write;
    info->DebugObjectsVisibleInView += visible;
}

// Needs sizes laid out by the same walk: same sections, same skipped lists, same entry order.
void IVectorizedCulling::BuildView(SceneryCullInfo *info) {
    if (IsViewFiltered(info))
        return;
    const eVectorizedVisibliltyInfo *sizes = info->vectorizedVisibilityInfo;
    if (!sizes)
        return;
    SceneryDrawInfo *write = info->pCurrentDrawInfo;
    // The total runs on from Begin(), so the difference is what this call added.
    const unsigned int before = mTotalVisibleCount;
    bool stop = false;
    for (unsigned int s = 0; s < mScenerySectionNum && !stop; ++s) {
        ScenerySectionHeader *section = mScenerySectionList[s];
        const eVectorizedViewCullInfo *list = TakeList(info, section, stop);
        if (!list)
            continue;
        const int entries = list->EntriesRead();
        const eVectorizedInstanceInfo *records =
            section->pVectorizedInstanceInfo.get() + list->mInstanceInfosOffset;
        // sizes advances for rejected entries too; otherwise later entries would be judged by
        // another instance's size.
        for (int e = 0; e < entries; ++e)
            DecideEntry(info, section, records[e], (sizes++)->mPixelSize, true, write);
    }
    FinishView(info, write, static_cast<int>(mTotalVisibleCount - before));
}
