#pragma once
// The hub map: the streamed map picture that pans and zooms, the hub icons
// on it and the tier hints. The hub map flow hands it the tiers and drives
// it; the stick moves the selection from hub to hub.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapHub.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

class ActionQueue;
class FEMapStreamer;
class FEHubAnimController;
class FEMapHubPopupWindow;

extern float Twk_default_pan_x;
extern float Twk_default_pan_y;
extern float Twk_default_zoom_in;
extern float Twk_default_zoom_out;

class FEMapScreen : public MenuScreen {
public:
    static inline FEMapScreen *sInstance = nullptr;
    static constexpr unsigned kScreenEntered = 0x5b481ed5u;
    static constexpr unsigned kTick = 0xc98356bau;
    static constexpr unsigned kSoundTemplate = 0xae8f1c93u;
    static constexpr unsigned kPopupBacking = 0x5e7618bbu;
    // Package messages of the navigation hints.
    static constexpr unsigned kShowTierHints = 0x74ea7610u, kHideTierHints = 0xd1e6ff09u,
                              kShowNavigation = 0xc5d7e610u, kHideNavigation = 0x6e739218u,
                              kHideNavigation2 = 0x38036849u, kShowDetailsHint = 0xc35e9d9fu,
                              kShowDetails = 0xad176d85u, kHideDetails = 0xbacaf11eu;
    static constexpr unsigned kNoTierScript = 0x36819d93u, kTierScript = 0x59a1f566u;
    static constexpr float kSelectionWait = 0.25f;
    static constexpr float kMinPush = 0.95f;

    explicit FEMapScreen(ScreenConstructorData *data);
    ~FEMapScreen() override;

    void Setup();
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    void Update();

    void HubsLoaded(FEMapTierList *tierList, bool animate);
    void RestoreScreen(uint32_t hubKey);
    void RestoreHubs();
    void SelectInitialHub(bool animatePan, bool animateZoom);
    void StartAnim();
    bool IsAnimDone() const;
    bool HubsToAnimate() const;
    bool NextTier();
    bool PrevTier();
    void MoveHightLightLeft();
    void MoveHightLightRight();
    void ChangePopopWindowMode();
    void ShowNavigation();
    void HideNavigation();
    void SetDetailsDisplay(bool show);
    void UpdatedDetailsForSelectedHub();
    // The flow is about to delete the tiers.
    void ReleaseHubs();

    bool IsCustomHubSelected() const { return mSelectedHub && mSelectedHub->Is(kHub_Custom); }
    bool IsPreviewOnlyHubSelected() const { return mSelectedHub && mSelectedHub->Is(kHub_PreviewOnly); }
    bool IsHubDefeatOneTimeOnly() const { return mSelectedHub && mSelectedHub->Is(kHub_DefeatOneTimeOnly); }
    bool IsHubDefeated() const {
        return mSelectedHub && (mSelectedHub->Is(kHub_Won) || mSelectedHub->Is(kHub_Dominated));
    }
    bool IsChallengeHubSelected() const { return mSelectedHub && mSelectedHub->Is(kHub_Challenge); }
    bool IsGarageSelected() const { return mSelectedHub && mSelectedHub->Is(kHub_GarageIcon); }
    bool IsStartRaceDaySelected() const { return mSelectedHub != nullptr; }
    // The race-day slot (0 to 4) of a custom hub; -1 for any other.
    int GetCustomHubSlotId() const;
    bool IsDetailsShown() const;

    void SetMapPanZoom(bool animatePan, bool animateZoom, bool flag);
    void SetDesiredPan(bool animate);
    void SetDesiredZoom(bool animate);
    void GetDesiredPan(bVector2 &out) const;
    void GetDesiredZoom(bVector2 &out) const;

    static void MapBackingStreamedInBridge(void *screen);
    void MapBackingStreamedIn();

    // The hub chosen for a push (null when none); selects it.
    FEMapHub *SelectHubGivenDirection(const bVector2 &d);
    // Selects a hub without the sounds and the panel; the tier is found.
    void SelectHub(FEMapHub *hub);
    FEMapHub *GetSelectedHub() const { return mSelectedHub; }
    FEMapTier *GetSelectedTier() const;
    bool IsRaceDayMap() const { return mRaceDay; }
    FEMapStreamer *GetStreamer() const { return mMapStreamer; }
    FEHubAnimController *GetAnimController() const { return mHubAnimController; }
    // The info panel's mode: 0 none, 1 the preview window, 2 the details.
    int GetPopupMode() const;
    FEMapHubPopupWindow *GetPopupWindow() const { return mPopWindow; }

    FEMapTierList *mTierList = nullptr;
    FEMapHub *mSelectedHub = nullptr;
    int mSelectedTierIter = -1;
    ActionQueue *mActionQ[2] = {};
    bVector2 mActionQDirection;
    float mSelectionWait = 0.0f;
    FEObject *mTagGroup = nullptr;
    FEMapStreamer *mMapStreamer = nullptr;
    FEMapHubPopupWindow *mPopWindow = nullptr;
    uint8_t mPopupEventDir = 0;
    FEObject *mPopupBacking = nullptr;
    uint8_t mZoomState = 0;
    bVector2 mLastZoom;
    FEHubAnimController *mHubAnimController = nullptr;
    bool mScreenEntered = false;
    bool mCameraMoving = false;
    uint32_t mTierPanGroupHash = 0xFFFFFFFFu;

private:
    void UpdateActionQueues();
    void UpdateTierButtons();
    void QueueMessage(unsigned msg) const;
    bool GetNextTier(int &tierIndex, FEMapHub *&hub) const;
    bool GetPrevTier(int &tierIndex, FEMapHub *&hub) const;
    void MoveToTier(int tierIndex, FEMapHub *hub);
    int TierOf(const FEMapHub *hub) const;
    static FEMapHub *FindHub(const FEMapTier *tier, uint32_t key);
    // 1 to 11, or 0 when the selected hub is in no pan group.
    int PanGroupOfSelected() const;
    bool mRaceDay = false;
    bool mAnimControllerMade = false;
};
