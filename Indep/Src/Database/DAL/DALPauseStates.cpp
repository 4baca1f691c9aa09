/*
 * Keeps a count of pause requests and decides when a new one may be made. A first request waits in
 * mPauseOnEndOfRender until PauseOnEndOfRender moves it into mPauseRequest, and RequestUnPause
 * takes one off again. IsPausePossible gathers the game states that forbid pausing, with
 * HudAllowsPause covering the display. The counters are static, so all callers share them. The
 * data-access overrides at the end serve no values and report failure.
 */
#include "Database/DAL/DALPauseStates.hpp"

#include <algorithm>

#include "Animation/NIS.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/PreRace/FEPreRaceMatchupStateManager.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/GameFlow.hpp"

// Pauses in force; RequestUnPause keeps it from going below 0.
int DALPauseStates::mPauseRequest = 0;
int DALPauseStates::mPauseState = DALPauseStates::DAL_PS_IS_PAUSED;
bool DALPauseStates::mbOnlinePause = false;
int DALPauseStates::mPauseOnEndOfRender = 0;

namespace {
// The vehicle interface's "a player drives" value, by player number.
constexpr int kVehicleIsPlayerControlling = 2022;
constexpr int kNISFlasherCrash = 4;

// Ignores whether the lookup worked: value starts at 0, so one that writes nothing reads as false.
bool IntOrZero(int id, int i1) {
    int value = 0;
    gTheDALManager.GetInt(id, value, i1, -1, -1);
    return value != 0;
}

// The first local player's display keeps the game running while it fades or
// counts down; without one, the hub and the pause screen itself do.
bool HudAllowsPause() {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    IHud *hud = player ? player->GetHud() : nullptr;
    if (hud) {
        if (IFadeToBlack *fade = hud->QueryInterface<IFadeToBlack>(); fade && fade->IsFading())
            return false;
        // The countdown is asked about only once the display is initialized, while the fade above
        // is checked regardless.
        if (hud->WasInitialized())
            if (ICountdown *countdown = hud->QueryInterface<ICountdown>(); countdown && countdown->IsActive())
                return false;
        return true;
    }
    if (FEManager::mInstance && FEManager::mInstance->IsGameMode(FE_GAME_MODE_EVENT_HUB))
        return false;
    return !(cFEng::mInstance && cFEng::mInstance->IsPackagePushed("X360_Pause.fng"));
}
} // namespace

// With force, all the checks are skipped, including the one that no pause is in force, so forced
// requests can stack on an existing pause.
bool DALPauseStates::RequestPause(bool force) {
    if (!force && !IsPausePossible())
        return false;
    // Only the move from running to paused is deferred. Two requests before the end of render
    // leave 2 waiting, which become a count of 2 and then need two RequestUnPause calls.
    if (mPauseRequest <= 0)
        mPauseOnEndOfRender += 1;
    else
        mPauseRequest += 1;
    return true;
}

int DALPauseStates::PauseOnEndOfRender() {
    mPauseRequest += mPauseOnEndOfRender;
    // Cleared so that the next call doesn't add the same requests again.
    mPauseOnEndOfRender = 0;
    return mPauseRequest;
}

void DALPauseStates::RequestUnPause() {
    mPauseRequest = std::max(0, mPauseRequest - 1);
    // Reaching 0 also drops requests still waiting; otherwise the end of render would pause the
    // game after it had been released.
    if (mPauseRequest == 0)
        mPauseOnEndOfRender = 0;
}

bool DALPauseStates::IsOnlineEvent() {
    int online = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1);
    return online > 0;
}

bool DALPauseStates::IsPausePossible() {
    if (IsOnlineEvent())
        return false;
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        return false;
    if (INIS::mInstance && INIS::mInstance->IsPlaying())
        return false;
    if (FENISFlasher::mPackageIsLoading && FENISFlasher::mCurrentState == kNISFlasherCrash)
        return false;
    if (!HudAllowsPause())
        return false;
    if (FEPreRaceMatchupStateManager::sInstance)
        return false;
    if (FEMemcardStateManager::sInstance)
        return false;
    if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed(GetLoadingScreenPackageName()))
        return false;
    int eventType = 0;
    // Applies only when the event type lookup succeeds; its value isn't used. Then player 0 or
    // player 1 must be driving for a pause to be possible.
    if (gTheDALManager.GetInt(INT_EVENT_TYPE, eventType, -1, -1, -1) &&
        !IntOrZero(kVehicleIsPlayerControlling, 0) && !IntOrZero(kVehicleIsPlayerControlling, 1))
        return false;
    if (FEManager::mInstance && FEManager::mInstance->IsGameMode(FE_GAME_MODE_POSTRACE))
        return false;
    // Looks only at pauses in force, so a request still waiting for the end of render doesn't
    // block another.
    return mPauseRequest == 0;
}

// This and the accessors below return false and leave output arguments untouched, so callers must
// set their own defaults first.
bool DALPauseStates::GetFloat(int, float &, int, int, int) {
    return false;
}
bool DALPauseStates::SetFloat(int, float, int, int, int) {
    return false;
}
bool DALPauseStates::GetInt(int, int &, int, int, int) {
    return false;
}
bool DALPauseStates::SetInt(int, int, int, int, int) {
    return false;
}
bool DALPauseStates::IncrementInt(int, int, int, int, int) {
    return false;
}
bool DALPauseStates::DecrementInt(int, int, int, int, int) {
    return false;
}
bool DALPauseStates::GetString(int, char *, int, int, int, int) {
    return false;
}
bool DALPauseStates::SetString(int, const char *, int, int, int, int) {
    return false;
}
