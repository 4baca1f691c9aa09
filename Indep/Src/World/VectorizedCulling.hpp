#pragma once
// The vectorised scenery culler's common part: the per-view detail tables
// and far clip, the sections chosen for the view, and the builder that turns
// a list of pixel sizes into draw infos. The platform culler computes the
// pixel sizes itself and builds in the same pass.

#include "World/Scenery.hpp"

#include <cstdint>

struct SceneryCullInfo;
struct SceneryDrawInfo;

// Switched on, the views' scenery comes from the flat per-view instance lists
// instead of the bounding-tree walk.
extern int VectorizeCullingOn;

struct eVectorizedVisibliltyInfo {
    float mPixelSize;
};

struct SceneryLodTransitionInfo {
    SceneryDetailLevel mDetailType;
    float mPixelSize; // the size this cell must exceed
};

class IVectorizedCulling {
public:
    static constexpr int kMaxSections = 128;
    static constexpr int kPoolSize = 10000;
    // The draw table is written only below this entry on this path.
    static constexpr int kDrawTableLimit = 3490;

    IVectorizedCulling();
    virtual ~IVectorizedCulling();

    void Init() { InitVisibleInfoPool(); }
    void DeInit() { DeInitVisibleInfoPool(); }
    virtual void InitVisibleInfoPool();
    virtual void DeInitVisibleInfoPool();
    virtual eVectorizedVisibliltyInfo *AllocVisibleInfo(unsigned int count);
    // True: the culler leaves this view alone (it gets no scenery from it).
    virtual bool IsViewFiltered(SceneryCullInfo *info);
    virtual void CullView(SceneryCullInfo *info) = 0;
    virtual void BuildView(SceneryCullInfo *info);

    void Begin(SceneryCullInfo *info);
    void AddScenerySection(ScenerySectionHeader *header);
    void End() {}
    float GetFarClipPixelSize() const { return mFarClipPixelSize; }
    unsigned int GetScenerySectionNum() const { return mScenerySectionNum; }
    SceneryDetailLevel GetLodLevel(float pixel_size, int lod_group) const;
    const SceneryLodTransitionInfo *GetLodTransitionInfo() const { return mLodTransitionInfo; }
    SceneryLodGroup GetLodGroupMax() const { return mLodGroupMax; }
    unsigned int GetTotalVisibleCount() const { return mTotalVisibleCount; }
    void SetMainViewCullInfo1(SceneryCullInfo *info) { mMainCullInfo1 = info; }
    void SetMainViewCullInfo2(SceneryCullInfo *info) { mMainCullInfo2 = info; }

protected:
    // The view's list in a section, or null when the section offers none
    // (fewer than four entries with padding, or no vectorised records).
    static const eVectorizedViewCullInfo *ViewList(const ScenerySectionHeader *section, int view_id);
    // The per-entry decision for one list entry of pixel size p; appends a
    // draw info to the view and counts it. Wind is the base builder's only.
    void DecideEntry(SceneryCullInfo *info, ScenerySectionHeader *section,
                     const eVectorizedInstanceInfo &entry, float p, bool apply_wind, SceneryDrawInfo *&write);
    // The view's list in a section, counted against the entries a view may
    // read: null when the section offers the view none; stop is set once the
    // view has more than the pool holds (the rest of the view is skipped).
    const eVectorizedViewCullInfo *TakeList(SceneryCullInfo *info, ScenerySectionHeader *section, bool &stop);
    // After the last section: the view's write position and statistics.
    void FinishView(SceneryCullInfo *info, SceneryDrawInfo *write, int visible);

    SceneryLodGroup mLodGroupMax;
    unsigned int mScenerySectionNum;
    ScenerySectionHeader *mScenerySectionList[kMaxSections];
    SceneryCullInfo *mMainCullInfo1;
    SceneryCullInfo *mMainCullInfo2;
    eVectorizedVisibliltyInfo *mVisibilityInfoList;
    eVectorizedVisibliltyInfo *mCurrentVisibleInfo;
    const SceneryLodTransitionInfo *mLodTransitionInfo;
    float mFarClipPixelSize;
    unsigned int mTotalVisibleCount;
    int mEntriesThisView = 0;
};
