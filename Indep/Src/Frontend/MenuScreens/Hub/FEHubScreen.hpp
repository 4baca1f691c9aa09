#pragma once
// The race day's main screen: its animated menu of events, cars and
// actions with the title, the score bar, cash and repair markers, the
// damage gauge, marks on the events already raced and the track preview.
// The hub state managers fill it; it only acts on its own package.

#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Hub/FEHubBarWidget.hpp"

#include <vector>

class FEHubScreen : public FEAnimMenu {
public:
    struct TrackInfo {
        char RouteData[64] = {};
        unsigned EventNameHash = 0;
        char LapsData[64] = {};
        int PlayerRecordData = 0;
        unsigned RecordPoints = 0;
        char RecordOwner[64] = {};
        unsigned EventModeHash = 0;
        unsigned PlayerScore = 0;
        int PlayerRanking = 0;
        bool HasRaced = false;
        bool BestIsFromLeaderBoard = false;
        int UserLeaderBoardScore = 0;
    };
    // Events shown with their raced marks.
    static constexpr int kMaxFlyInfos = 9;
    static constexpr unsigned kTrackPreviewIcon = 0x804FBAF8u;
    static constexpr unsigned kTrackPreviewPanel = 0x7199A18Eu;

    static FEHubScreen *spInstance;

    explicit FEHubScreen(ScreenConstructorData *data);
    ~FEHubScreen() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    virtual void UpdateDamageLevel(int damage, int player);

    void UpdateScoreWinDominateInfo(int score, int win, int dominate, FEHubBarWidget::CrownStatus crown);
    void UpdateSplitScreenScore(int score, int player);
    void UpdateCashInfo(int cash);
    void SetHubTitle(const char *text) { SetTitle(text); }
    void HideCashWidget();
    void ShowNonCareerMarkerDisplay();
    void ShowEventsFlyInfos();
    void HideEventsFlyInfos();
    void RefreshTrackPreview(int index);
    void DisplayTrackPreviewIcon(unsigned texture);
    void HideTrackPreviewIcon();
    void SetTrackPreviewVisibility(bool show);
    void SetSplitScreen();
    void SetChallengeHub();
    void ToggleTrackDisplayGroup();
    void HideCompareButton();
    void ShowYHelp(bool show);
    void ShowYHelpLong(bool show);
    void ShowDefaultsButton(bool show);
    void ChangeYHelpText(const char *text);
    void HideProgressBar();

    std::vector<TrackInfo> &GetTrackInfoVector() { return mTrackInfoVector; }
    FEHubBarWidget *GetScoreBar() const { return mpScore; }
    bool IsTrackInfoVisible() const { return mTrackInfoVisible; }
    bool IsSplitScreen() const { return mIsSplitScreen; }
    bool IsNonCareerRepairMarkersDisplayed() const { return mIsNonCareerRepairMarkersDisplayed; }
    bool IsCompareTrackPreviewShown() const { return mIsCompareTrackPreviewShown; }

    FEHubBarWidget *mpScore = nullptr;
    std::vector<TrackInfo> mTrackInfoVector;
    bool mTrackInfoVisible = false;
    bool mIsSplitScreen = false;
    bool mIsNonCareerRepairMarkersDisplayed = false;
    bool mIsCompareTrackPreviewShown = false;
};
