#pragma once
// The spectator overlay ("SpectatorOverlay.fng"): a leaderboard over the
// watched race and the view's countdown. Its flow fills the countdown and
// steps the leaderboard, which pops up once, on its seventh update.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class IPlayer;
class LeaderBoard;

class FESpectatorOverlay : public MenuScreen {
public:
    static constexpr const char *kPackageName = "SpectatorOverlay.fng";
    static constexpr unsigned kTimerGroup = 0xFA9C840Cu;
    static constexpr unsigned kTimerText = 0x77CE0364u;
    static constexpr int kFramesBeforePopup = 6;
    static inline FESpectatorOverlay *sInstance = nullptr;

    explicit FESpectatorOverlay(ScreenConstructorData *data);
    ~FESpectatorOverlay() override;
    FESpectatorOverlay(const FESpectatorOverlay &) = delete;
    FESpectatorOverlay &operator=(const FESpectatorOverlay &) = delete;

    // A null player changes nothing.
    void UpdateLeaderboard(IPlayer *player);
    void ShowTimer(bool show);
    void SetTimerDisplay(const char *text);

    int mnFramesSkipped = 0;
    bool mbLeaderboardTriggered = false;
    LeaderBoard *mpLeaderboard = nullptr;

private:
    void Setup();
};
