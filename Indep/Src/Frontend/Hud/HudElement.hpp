#pragma once
// The base of every element of the heads-up display: the interface objects
// it shows and hides together.

#include <vector>

class FEObject;
class FEGroup;
class IPlayer;

class HudElement {
public:
    // The element slots; a slot's number is its bit in the feature masks.
    enum eHudElementIds {
        kTachometer = 0,
        kRaceOver = 1,
        kLeaderboard = 2,
        kLeaderboard4Up = 3,
        kSplitTime = 4,
        kWrongWay = 5,
        kFullScreenFade = 6,
        kSectorDisplay = 7,
        k321Go = 8,
        kNitrous = 9,
        kBoostGauge = 10,
        kMinimap = 11,
        kGenericMessage = 12,
        kTimeExtension = 13,
        kRaceInformation = 14,
        kDriftScores = 15,
        kRevolutionWheel = 16,
        kFadeToBlack = 17,
        kGameplayDebug = 18,
        kPositionIndicator = 19,
        kDragStats = 20,
        kTurnIndicator = 21,
        kDragStagingMeter = 22,
        kLapTime = 23,
        kMaxHudElements = 24,
    };
    enum eHudEvent {
        kDoLeaderBoardPopup = 0,
    };

    // A new element is invisible.
    explicit HudElement(const char *packageName);
    virtual ~HudElement();
    HudElement(const HudElement &) = delete;
    HudElement &operator=(const HudElement &) = delete;

    virtual void Update(IPlayer *player) { (void)player; }
    virtual void StartNewMode(IPlayer *player, int eventType) { (void)player, (void)eventType; }
    virtual void Refresh() {}
    virtual void OnEvent(eHudEvent event) { (void)event; }
    virtual const char *GetDebugName() const { return "HUD element"; }

    // A null object is ignored.
    FEObject *RegisterObject(FEObject *object);
    // Every leaf below the group, at any depth; groups themselves are not kept.
    FEGroup *RegisterGroup(FEGroup *group);
    void ReleaseObjects();
    void Toggle();
    bool IsElementVisible() const { return mIsVisible; }
    const char *GetPackageName() const { return pPackageName; }
    const std::vector<FEObject *> &GetObjects() const { return Objects; }

protected:
    std::vector<FEObject *> Objects;
    const char *pPackageName;
    bool mIsVisible;
};

// A 64-bit mask of element slots.
using HudFeaturesType = unsigned long long;

inline constexpr HudFeaturesType HudBit(HudElement::eHudElementIds id) {
    return 1ULL << static_cast<int>(id);
}
