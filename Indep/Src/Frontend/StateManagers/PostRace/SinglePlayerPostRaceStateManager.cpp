/*
 * Drives the rewards screen after an ordinary race and decides how the player leaves it. The
 * constructor first fetches the car's damage record, which later feeds the restart request and
 * picks the path taken when the repair flow ends. Accept pays any career cash and exits to the
 * hub. Back opens a yes/no dialog whose answer either starts the restart or pops back to the
 * rewards.
 */
#include "Frontend/StateManagers/PostRace/SinglePlayerPostRaceStateManager.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOnline.hpp"
#include "Database/DAL/DALOpponent.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewards.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/Startup.hpp"

namespace {

constexpr int kIntIsCustom = 14021;

// A failed lookup reads as 0, so callers cannot tell a missing value from a real zero.
int Value(int id, int i1 = -1) {
    int v = 0;
    return gTheDALManager.GetInt(id, v, i1, -1, -1) ? v : 0;
}

} // namespace

SinglePlayerPostRaceStateManager::SinglePlayerPostRaceStateManager(FEStateManager *parent)
    : FEPostRaceStateManager(parent),
      mpDamageInfo(std::make_unique<DALCareerCommands::CarDamageInfoFromRace>(0)) {
    // These flags belong to the base class, so they are set in the body and not in the initializer
    // list.
    mbUploadedShadow = false;
    mbUploadedStats = false;
    // The car's damage, cost, cash and markers as the race left them.
    if (!SkipFE)
        gTheDALManager.HandleCommand(mpDamageInfo.get(), -1);
}

SinglePlayerPostRaceStateManager::~SinglePlayerPostRaceStateManager() = default;

bool SinglePlayerPostRaceStateManager::CanRestart() {
    return Value(INT_IS_SPLIT_SCREEN) == 0;
}

void SinglePlayerPostRaceStateManager::Start() {
    FEPostRaceStateManager::Start();
    Push(kpacRewardsScreenName, POSTRACESTATE_REWARDS);
}

void SinglePlayerPostRaceStateManager::HandleScreenConstructed() {
    FEPostRaceStateManager::HandleScreenConstructed();
    FEPostRaceRewards *screen = FEPostRaceRewards::sInstance;
    if (mCurState != POSTRACESTATE_REWARDS || !screen)
        return;
    screen->ShowTimer(false);
    mnSelectedPlayer = 0;
    SetupRewards(0);
    // The screen can be built more than once in a flow; the flag keeps the upload from repeating
    // once it is set.
    if (!mbUploadedStats)
        UploadStats();
}

// Pays only for a career event that is not custom, and only when the local player has an opponent
// record, since the reward is looked up by that record's id.
void SinglePlayerPostRaceStateManager::PayCareerReward() {
    if (Value(INT_EVENT_IS_CAREER) != 1 || Value(kIntIsCustom) != 0)
        return;
    GOpponentManager *opponents = GOpponentManager::sOpponentManager;
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    GIOpponent *opponent = opponents && player ? opponents->GetOpponent(player) : nullptr;
    if (!opponent)
        return;
    // The lookup's return value is not checked: -1 stays in place if nothing is written, and
    // negative rewards are dropped. A reward of 0 still goes through and is reported as winnings
    // of 0.
    int reward = -1;
    gTheDALManager.GetInt(DAL_OPPONENT_CASH_REWARD, reward, static_cast<int>(opponent->Id()), -1, -1);
    if (reward < 0)
        return;
    gTheDALManager.IncrementInt(DAL_CAREER_CASH, reward, -1, -1, -1);
    DALOnlineCommands::SendRVarCareerWinnings winnings(reward);
    gTheDALManager.HandleCommand(&winnings, -1);
}

void SinglePlayerPostRaceStateManager::HandlePadAccept() {
    if (mCurState != POSTRACESTATE_REWARDS)
        return;
    // Paid once: a continue after the exit was asked for pays nothing.
    if (!mbExited && !mbShouldExit)
        PayCareerReward();
    // The exit comes after the payment because the check above reads the exit flags.
    ExitPostRace(POSTRACESTATE_EXIT_TO_HUB);
    FESound::PlayId(1);
}

void SinglePlayerPostRaceStateManager::HandlePadBack() {
    if (mCurState != POSTRACESTATE_REWARDS || !CanRestart())
        return;
    ShowDialog(POSTRACESTATE_CONFIRM_RESTART);
    FESound::PlayId(2);
}

void SinglePlayerPostRaceStateManager::HandleShowDialog() {
    if (mCurState == POSTRACESTATE_CONFIRM_RESTART)
        FEDialogScreen::ShowYesNo(kRestartQuestion);
}

void SinglePlayerPostRaceStateManager::HandleButtonPressed(unsigned buttonHash) {
    if (mCurState != POSTRACESTATE_CONFIRM_RESTART)
        return;
    // Only button 1 confirms; any other hash counts as a no and returns to the rewards.
    if (buttonHash == FEDialogScreen::GetButtonHash(1))
        HandleRestartRequest(mpDamageInfo.get());
    else
        PopBack(POSTRACESTATE_REWARDS);
}

void SinglePlayerPostRaceStateManager::SwitchPlayer(bool left) {
    const bool split = Value(INT_EVENT_IS_SPLITSCREEN) != 0;
    const unsigned next = static_cast<unsigned>(GetNextPlayerID(static_cast<int>(mnSelectedPlayer)));
    // Both triggers ask for the same next player; left and right differ only in sound. Outside
    // split screen, or with no other player, the selection stays and the other pair of sounds
    // plays.
    if (split && next != mnSelectedPlayer) {
        mnSelectedPlayer = next;
        FESound::PlayId(left ? 13 : 14);
        if (mCurState == POSTRACESTATE_REWARDS)
            SetupSplitScreenRewards(static_cast<int>(next));
        return;
    }
    FESound::PlayId(left ? 28 : 29);
}

void SinglePlayerPostRaceStateManager::HandleShowScreen() {
    if (mCurState == POSTRACESTATE_REWARDS && FEPostRaceRewards::sInstance)
        FEPostRaceRewards::sInstance->ShowScreen(true);
}

void SinglePlayerPostRaceStateManager::HandleChildFlowDone(int result) {
    if (mCurState != POSTRACESTATE_REPAIR_FLOW)
        return;
    // Damage level 3 takes the totaled path. Every other level, and a missing record, takes the
    // ordinary damage path.
    if (mpDamageInfo && mpDamageInfo->mDamageLevel == 3)
        HandleTotaledFixFlowDone(result);
    else
        HandleDamagedFixFlowDone(result);
}
