/*
 * Offers one setter per text over a shared table, so a flow never handles object hashes itself.
 * Each setter fixes a table row and a layout, and the Split setters reach the same rows as their
 * single twins through the other column. Texts are written straight to the package's objects and
 * not kept here. The screen itself holds just the bound buttons, the score slider and a player
 * index, all set by Setup.
 */
#pragma once
// The post-race rewards screen ("FePostRaceRewards.fng"): the race's title,
// placing, score, cash, three rewards, target and finish times, and the
// continue, race-again and save-shadow buttons, in a single and a split
// layout sharing the package. Its flows fill it through the live instance;
// every text is written as given, never used as a format.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewardsTables.inc"

#include <memory>

class FEHubScoreSlider;
class FEObject;

class FEPostRaceRewards : public MenuScreen {
public:
    // The values index both kButtonHashes and mapButtons, and eRewardButton_Num sizes them, so a
    // new button needs a hash in the same position.
    enum eRewardScreenButton {
        eRewardButton_Continue = 0,
        eRewardButton_RaceAgain = 1,
        eRewardButton_SaveShadow = 2,
        eRewardButton_Num = 3
    };
    // SetScreenMode switches groups for the split and DDay modes only.
    enum eRewardsScreenMode { eRewardMode_Normal = 0, eRewardMode_Split = 1, eRewardMode_DDay = 2 };

    static constexpr const char *kPackageName = "FePostRaceRewards.fng";
    static constexpr unsigned kButtonHashes[eRewardButton_Num] = {0x83C77238u, 0x158655A4u, 0x67EF6999u};
    // ShowScreen switches this one group, leaving the visibility flags of the other groups alone.
    static constexpr unsigned kMainGroup = 0xFB3B0BD0u;
    // FESpectatorOverlay uses the same timer group and text hashes; lookups name the package as
    // well, so each screen addresses its own.
    static constexpr unsigned kTimerGroup = 0xFA9C840Cu;
    static constexpr unsigned kTimerTitle = 0x7E779385u;
    static constexpr unsigned kTimerText = 0x77CE0364u;
    static constexpr unsigned kAButtonText = 0xF6630882u;
    static constexpr unsigned kCashGroup = 0x39118F5Cu;
    // The layout groups the screen modes switch.
    static constexpr unsigned kSingleGroup = 0xB62D4C40u;
    static constexpr unsigned kDDayGroup = 0x323194FFu;
    static constexpr unsigned kSplitGroup = 0xE560F4BBu;
    // The score bar's objects.
    static constexpr const char *kSliderObjects[6] = {"WIN_BAR",        "DOMINATE_BAR", "SCORE_BACKING",
                                                      "CUR_SCORE_DATA", "WIN_DATA",     "DOMINATE_DATA"};
    // Points to the instance constructed last and is null once that one is destroyed, so callers
    // must check it.
    static inline FEPostRaceRewards *sInstance = nullptr;

    explicit FEPostRaceRewards(ScreenConstructorData *data);
    // Defined in the source file, where FEHubScoreSlider is complete; the unique_ptr could not
    // delete the forward-declared type here.
    ~FEPostRaceRewards() override;
    // The live instance is tracked by address, and a copy would not be registered.
    FEPostRaceRewards(const FEPostRaceRewards &) = delete;
    FEPostRaceRewards &operator=(const FEPostRaceRewards &) = delete;

    // Passes the trigger through unchanged, whatever the message.
    eMenuSoundTriggers NotifySoundMessage(unsigned, eMenuSoundTriggers trigger) override { return trigger; }
    void ShowScreen(bool show) override;

    // Run by the constructor. Another call binds the buttons again and replaces the slider, so
    // pointers to the old slider become invalid.
    void Setup();
    // Values outside the three modes are ignored.
    void SetScreenMode(int mode);
    // An index outside 0-2 or a button the package lacks is ignored.
    void SetButtonVisiblity(int button, bool show);
    void SetAButtonText(const char *text);
    void HideCashGroup();
    // Queues the "FORMAT" message to the package instead of touching an object, and does nothing
    // while there is no cFEng instance.
    void HideTopLine();
    void ShowTimer(bool show);
    // Takes the hash of a localized string, unlike SetTimerDisplay, which takes the finished text.
    void SetTimerTitle(unsigned textHash);
    void SetTimerDisplay(const char *text);

    // Any text of the table, in the single (split false) or split layout.
    void SetText(eRewardText which, bool split, const char *text);

    // This setter and those below it write the single layout; null text leaves the object empty.
    void SetMainTitle(const char *t) { SetText(kReward_MainTitle, false, t); }
    void SetPlacementString(const char *t) { SetText(kReward_PlacementString, false, t); }
    void SetPlayerName(const char *t) { SetText(kReward_PlayerName, false, t); }
    void SetYourScoreField(const char *t) { SetText(kReward_YourScoreField, false, t); }
    void SetCashValue(const char *t) { SetText(kReward_CashValue, false, t); }
    // The reward index must be 0-2; others change nothing.
    void SetRewardTitle(int i, const char *t) { SetIndexed(kReward_RewardTitle0, i, false, t); }
    void SetRewardValue(int i, const char *t) { SetIndexed(kReward_RewardValue0, i, false, t); }
    void SetTargetTimeTitle(const char *t) { SetText(kReward_TargetTimeTitle, false, t); }
    void SetTargetTimeValue(const char *t) { SetText(kReward_TargetTimeValue, false, t); }
    void SetFinishTimeValue(const char *t) { SetText(kReward_FinishTimeValue, false, t); }
    void SetFinishTimeTitle(const char *t) { SetText(kReward_FinishTimeTitle, false, t); }
    void SetTargetTimePointDifference(const char *t) { SetText(kReward_TargetTimePointDifference, false, t); }
    void SetPositionDescription(const char *t) { SetText(kReward_PositionDescription, false, t); }
    void SetDamageDescription(const char *t) { SetText(kReward_DamageDescription, false, t); }

    void SetSplitMainTitle(const char *t) { SetText(kReward_MainTitle, true, t); }
    void SetSplitPlacementString(const char *t) { SetText(kReward_PlacementString, true, t); }
    void SetSplitPlayerName(const char *t) { SetText(kReward_PlayerName, true, t); }
    void SetSplitYourScoreField(const char *t) { SetText(kReward_YourScoreField, true, t); }
    // For example, i = 2 writes row kReward_RewardTitle0 + 2 in the split column, while i = 3 is
    // dropped.
    void SetSplitRewardTitle(int i, const char *t) { SetIndexed(kReward_RewardTitle0, i, true, t); }
    void SetSplitRewardValue(int i, const char *t) { SetIndexed(kReward_RewardValue0, i, true, t); }
    void SetSplitTargetTimeTitle(const char *t) { SetText(kReward_TargetTimeTitle, true, t); }
    void SetSplitTargetTimeValue(const char *t) { SetText(kReward_TargetTimeValue, true, t); }
    void SetSplitFinishTimeValue(const char *t) { SetText(kReward_FinishTimeValue, true, t); }
    void SetSplitFinishTimeTitle(const char *t) { SetText(kReward_FinishTimeTitle, true, t); }
    void SetSplitTargetTimePointDifference(const char *t) {
        SetText(kReward_TargetTimePointDifference, true, t);
    }
    void SetSplitPositionDescription(const char *t) { SetText(kReward_PositionDescription, true, t); }
    void SetSplitDamageDescription(const char *t) { SetText(kReward_DamageDescription, true, t); }

    // Owned by the screen, while the button pointers below are only borrowed from the package.
    std::unique_ptr<FEHubScoreSlider> mpScoreSlider;
    FEObject *mapButtons[eRewardButton_Num] = {};
    int mnIndexOfPlayer = 0;

private:
    // Needs first to be the start of three consecutive table entries, as the index is simply added
    // to it.
    void SetIndexed(eRewardText first, int i, bool split, const char *text);
};
