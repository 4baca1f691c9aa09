#include "Frontend/StateManagers/PostRace/SplitPostRaceStateManager.hpp"

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewardsSplit.hpp"

void SplitPostRaceStateManager::Start() {
    FEPostRaceStateManager::Start();
    Push(kpacSplitRewardsScreen, POSTRACESTATE_SPLIT_REWARDS);
    int racers = 0;
    gTheDALManager.GetInt(INT_NUM_RACERS, racers, -1, -1, -1);
    mnMinNumberRacers = 2;
    mnMaxNumberRacers = static_cast<unsigned>(racers + 1);
}

void SplitPostRaceStateManager::HandleScreenConstructed() {
    // The split screen fills itself; the rewards screen's split fields
    // would be filled here, and that screen is not up in this flow.
    if (mCurState == POSTRACESTATE_SPLIT_REWARDS && FEPostRaceRewardsSplit::sInstance)
        mbScreenConstructed = true;
}

void SplitPostRaceStateManager::HandlePadAccept() {
    if (mCurState != POSTRACESTATE_SPLIT_REWARDS || !FEPostRaceRewardsSplit::sInstance)
        return;
    ExitPostRace(POSTRACESTATE_EXIT_TO_HUB);
    FESound::PlayId(1);
}

void SplitPostRaceStateManager::HandlePadBack() {
    if (mCurState != POSTRACESTATE_SPLIT_REWARDS || !FEPostRaceRewardsSplit::sInstance)
        return;
    // Split screen restarts without a question or a repair.
    ExitPostRace(POSTRACESTATE_EXIT_RESTART);
    FESound::PlayId(2);
}

void SplitPostRaceStateManager::HandleShowScreen() {
    if (mCurState == POSTRACESTATE_SPLIT_REWARDS && FEPostRaceRewardsSplit::sInstance)
        FEPostRaceRewardsSplit::sInstance->ShowScreen(true);
}
