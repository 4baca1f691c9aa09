/*
 * Drives a leaderboard and a countdown over a watched race. Construction creates the leaderboard
 * for the first local player and keeps it shown, then the flow passes the watched player to each
 * update. A counter of updates delays the single popup, and the timer calls work on the package's
 * objects alone.
 */
#include "Frontend/MenuScreens/Ingame/FESpectatorOverlay.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

FESpectatorOverlay::FESpectatorOverlay(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    Setup();
}

FESpectatorOverlay::~FESpectatorOverlay() {
    if (sInstance == this)
        sInstance = nullptr;
    // Setup allocated it and this screen is the sole owner, which is why copying is disabled.
    delete mpLeaderboard;
}

void FESpectatorOverlay::Setup() {
    mpLeaderboard = new LeaderBoard(GetPackageName(), 0);
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    mpLeaderboard->StartNewMode(player, 0);
    mpLeaderboard->Update(player);
    // Twice, so it ends as it started with every object refreshed.
    mpLeaderboard->Toggle();
    mpLeaderboard->Toggle();
    mpLeaderboard->mShowForever = true;
}

void FESpectatorOverlay::UpdateLeaderboard(IPlayer *player) {
    if (!player || !mpLeaderboard)
        return;
    // Tested before the increment: updates one to six see 0 to 5, and the seventh sees 6. The flag
    // then stops a repeat, although the counter starts again from 0.
    if (mnFramesSkipped >= kFramesBeforePopup && !mbLeaderboardTriggered) {
        mbLeaderboardTriggered = true;
        mnFramesSkipped = 0;
        mpLeaderboard->OnEvent(HudElement::kDoLeaderBoardPopup);
        mpLeaderboard->Toggle();
    }
    mpLeaderboard->Update(player);
    ++mnFramesSkipped;
}

void FESpectatorOverlay::ShowTimer(bool show) {
    const char *pkg = GetPackageName();
    if (!show) {
        FE::Object::SetInvisible(pkg, kTimerGroup);
        return;
    }
    FE::Object::SetVisible(pkg, kTimerGroup);
    FE::Object::SetScript(pkg, kTimerGroup, FEHashUpper("Show"), true);
}

void FESpectatorOverlay::SetTimerDisplay(const char *text) {
    if (FEObject *obj = FE::Object::FindObject(GetPackageName(), kTimerText))
        FE::String::Printf(obj, "{0:s}", text ? text : "");
}
