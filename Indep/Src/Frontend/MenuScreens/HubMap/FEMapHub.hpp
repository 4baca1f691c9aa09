#pragma once
// The records behind the hub map's icons: a hub with its state bits and up
// to eight events, and a tier of hubs with its counters. The data layer
// fills them; the map screens own and delete them. All come from the
// small-block allocator.

#include <cstddef>
#include <cstdint>
#include <vector>

class FEObject;

#include "FEng/FEMath.hpp"
#include "FEng/FEObject.hpp"

#include "Frontend/MenuScreens/HubMap/FEMapHubState.inc"

// Objects of the small-block allocator.
struct FEFastMemObject {
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size);
};

union HubTypeSpecificReward {
    float mCash;
    uint32_t mTextHash;
};

struct FEMapHubData {
    static constexpr int kNameSize = 64;
    char mHubName[kNameSize] = {};
    uint32_t mHubId = 0;
    uint32_t mHubKey = 0;
    uint32_t mLocNameHash = 0;
    uint32_t mAltNameHash = 0;
    float mDominateCash = 0.0f;
    HubTypeSpecificReward mSpecificReward = {0.0f};
    // Copied cut to the buffer, always terminated.
    void SetHubName(const char *name);
};

struct EventDisplayData {
    enum : uint8_t { kDragWheelie = 1, kCountsHeats = 2 };
    uint32_t mEventHash = 0xFFFFFFFF;
    int mIconHash = -1;
    int mPreviewHash = -1;
    int mNumLapsOrHeats = 0;
    int mEventNameHash = -1;
    float mLengthMeters = 0.0f;
    uint8_t mEventData = 0;
};

struct FEMapEvent : FEFastMemObject {
    uint32_t mKey = 0;
    EventDisplayData mDisplayData;
};

class FEMapHub : public FEFastMemObject {
public:
    static constexpr int kMaxEventsInHub = 8;
    static constexpr int kIconObjects = 3;
    static constexpr int kPanGroups = 11;

    // The icon objects are looked up in the package by "HUB_%02d" and its
    // companions with the hub's id; without "HUB_%02d" the hub is not on
    // the map.
    FEMapHub(const char *packageName, int state, const FEMapHubData &data);
    virtual ~FEMapHub();
    FEMapHub(const FEMapHub &) = delete;
    FEMapHub &operator=(const FEMapHub &) = delete;

    bool IsOnMap() const { return mHub != nullptr; }
    // A flag of the hub, counted only on the map.
    bool Is(int flag) const { return IsOnMap() && (mHubState & flag) != 0; }
    bool IsHubSelectable() const;
    void GetCenter(FEVector2 &out) const;
    void GetSize(FEVector2 &out) const;
    void GetAdjustedCenter(FEVector2 &out) const;
    void GetSelectionCenter(FEVector2 &out) const;

    void SetCompletedState();
    // An unlocked hub on the map shows its unlock script once.
    void SetUnlockState();
    void SetUnlockingState();
    void SetWinningState();
    void SetDominatingState();
    void ResetState();
    void Highlight();
    void UnHighlight();
    void ApplyCopiedScripts(unsigned int scriptHash);
    void ClearCopiedScripts();

    // False when the hub already holds eight.
    bool AddEvent(uint32_t eventKey, const EventDisplayData &data);
    void ClearAllEvents();
    int GetNumEvents() const { return mLastEvent; }
    const FEMapEvent *GetEvent(int i) const { return i >= 0 && i < mLastEvent ? mEventList[i] : nullptr; }

    const char *mPkgName;
    FEMapHubData mMapHubData;
    FEObject *mHub = nullptr;
    FEObject *mHubHighlight = nullptr;
    FEObject *mHubBacker = nullptr;
    FEObject *mHubSelector = nullptr;
    FEObject *mHubSelectorPanGrp = nullptr;
    FEObject *mHubMouseTarget = nullptr;
    int mHubState;
    uint8_t mLastEvent = 0;
    FEMapEvent *mEventList[kMaxEventsInHub] = {};
    FEScript mScripts[kIconObjects];
    bool mActiveScripts[kIconObjects] = {};

private:
    FEObject *Icon(int i) const { return i == 0 ? mHub : i == 1 ? mHubHighlight : mHubBacker; }
    void Run(FEObject *obj, unsigned int script) const;
    // "SHOW_TRACK_%02d" or "HIDE_TRACK_%02d" with the hub's id, to the package.
    void QueueTrackMessage(const char *format) const;
};

// The icon scripts' names, hashed once.
namespace FEMapScripts {
extern const unsigned int kShowPopupScript, kHidePopupScript, kNormalPopupScript, kPreviewOnlyPopupScript,
    kPreviewOnlySelPopupScript, kUnlockPopupScript, kUnlockSelPopupScript, kUnlockingPopupScript, kWinScript,
    kWinSelScript, kWinningPopupScript, kDominateScript, kDominateSelScript, kDominatingPopupScript,
    kPopupInitScript, kIconBacking, kIconEmptyBacking, kEventHightlighter, kTrafficNoneScript,
    kTrafficLowScript, kTrafficMedScript, kTrafficHighScript, kHubIconsShow, kHubIconsHide;
} // namespace FEMapScripts

class FEMapTier : public FEFastMemObject {
public:
    FEMapTier() = default;
    ~FEMapTier();
    FEMapTier(const FEMapTier &) = delete;
    FEMapTier &operator=(const FEMapTier &) = delete;

    uint32_t mTierKey = 0;
    uint32_t mFirstHub = 0;
    // Owned.
    std::vector<FEMapHub *> mHubList;
    uint8_t mTierId = 0;
    bool mIsShowDown = false;
    bool mIsElite = false;
    uint32_t mHubWonCount = 0;
    uint32_t mHubDominateCount = 0;
    uint32_t mHubRecordCount = 0;
    uint32_t mPrevHubWonCount = 0;
    uint32_t mPrevHubDominateCount = 0;
    uint32_t mPrevHubRecordCount = 0;
    uint32_t mHubReqWonCount = 0;
    uint32_t mHubReqDominateCount = 0;
    uint32_t mHubReqRecordCount = 0;
    uint32_t mTierTrackRecordReq = 0;
};

using FEMapTierList = std::vector<FEMapTier *>;

void KillFEMapScreenHub(FEMapHub *hub);
// The tier and all its hubs.
void KillFEMapScreenTier(FEMapTier *tier);
