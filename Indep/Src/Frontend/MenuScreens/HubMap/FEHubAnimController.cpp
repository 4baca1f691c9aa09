/*
 * Steps a state machine that shows the changes on the hub map one after another. The constructor
 * asks the DAL which hubs changed and hides them; Start arms the machine, and Update, called
 * repeatedly, moves it on when a wait has passed or the camera has arrived. The order is the hub
 * won or dominated, the newly unlocked hubs, the showdown hub, then the elite hubs, and Finish
 * gives the map back to the player. All the waits are measured from mStartTimeInSeconds, so each
 * state that ends a wait restarts it for the next.
 */
#include "Frontend/MenuScreens/HubMap/FEHubAnimController.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapStreamer.hpp"
#include "Misc/Timer.hpp"

namespace {
float Now() {
    return RealTimer.GetSeconds();
}
} // namespace

FEHubAnimController::FEHubAnimController(FEMapScreen *screen, FEMapTierList *tierList) : mMapScreen(screen) {
    // Without a tier list the hub lists stay empty and the state stays HUB_ANIM_INIT, which IsDone
    // counts as done.
    if (!tierList)
        return;
    mHubs.mTierList = tierList;
    mHubs.mPreviewOnly = false;
    gTheDALManager.HandleCommand(&mHubs, -1);
    if (HubsToAnimate() && mMapScreen) {
        mMapScreen->HideNavigation();
        mMapScreen->RestoreHubs();
    }
    // What is to be shown starts hidden.
    for (FEMapHub *hub : mHubs.mNewlyUnlockedHubs)
        hub->ResetState();
    for (FEMapHub *hub : mHubs.mNewlyEliteUnlockedHubs)
        hub->ResetState();
    if (mHubs.mShowdownHubUnlocked)
        mHubs.mShowdownHubUnlocked->ResetState();
    if (mHubs.mHubWonOrDominated)
        mHubs.mHubWonOrDominated->ResetState();
}

bool FEHubAnimController::HubsToAnimate() const {
    return !mHubs.mNewlyUnlockedHubs.empty() || !mHubs.mNewlyEliteUnlockedHubs.empty() ||
           mHubs.mHubWonOrDominated != nullptr;
}

void FEHubAnimController::Start() {
    mCurrentHub = 0;
    mState = HUB_ANIM_START;
    mStartTimeInSeconds = mLastTimeInSeconds = Now();
}

// Whichever comes first ends the wait: with 0.45 seconds, a camera that arrives after 0.3 lets the
// next Update go on, and a slower one is not waited for. Without a streamer only the time counts.
bool FEHubAnimController::WaitedOrCamera(float now, float seconds) const {
    const FEMapStreamer *streamer = mMapScreen ? mMapScreen->GetStreamer() : nullptr;
    return Waited(now, seconds) || (streamer && streamer->IsMoveDone());
}

// Selects the hub as well as moving to it; the showdown step later finds its hub through that
// selection.
void FEHubAnimController::MoveCameraTo(FEMapHub *hub) {
    if (!mMapScreen)
        return;
    mMapScreen->SelectHub(hub);
    mMapScreen->SetMapPanZoom(true, true, false);
}

void FEHubAnimController::Finish() {
    // The state is set before the check for a map screen, so the sequence ends even without one.
    mState = HUB_ANIM_DONE;
    if (!mMapScreen)
        return;
    mMapScreen->mZoomState = 0;
    // The last animated hub is dropped from the selection before the initial hub is chosen, and
    // navigation, hidden by the constructor, returns last.
    mMapScreen->mSelectedHub = nullptr;
    mMapScreen->SelectInitialHub(true, true);
    mMapScreen->ShowNavigation();
}

// Chooses the first group that has something to show, in the fixed order unlocked, showdown,
// elite, and finishes if there is none. Update calls it at the start and again once the won or
// dominated hub has been shown.
void FEHubAnimController::SetNextHubsToUnlock() {
    if (mCurrentHub < mHubs.mNewlyUnlockedHubs.size()) {
        mState = HUB_ANIM_SEQ_FOR_TIER;
        MoveCameraTo(mHubs.mNewlyUnlockedHubs[mCurrentHub]);
    } else if (mHubs.mShowdownHubUnlocked) {
        mState = HUB_ANIM_SEQ_FOR_SHOWDOWN_UPDATE_PAN;
    } else if (!mHubs.mNewlyEliteUnlockedHubs.empty()) {
        mCurrentHub = 0;
        mState = HUB_ANIM_SEQ_FOR_ELITE_UNLOCK;
        MoveCameraTo(mHubs.mNewlyEliteUnlockedHubs[0]);
    } else {
        Finish();
    }
}

void FEHubAnimController::Update() {
    const float now = Now();
    mLastTimeInSeconds = now;
    switch (mState) {
    case HUB_ANIM_START:
        mStartTimeInSeconds = now;
        if (mMapScreen)
            mMapScreen->mZoomState = 2;
        if (!mHubs.mHubWonOrDominated) {
            SetNextHubsToUnlock();
        } else {
            MoveCameraTo(mHubs.mHubWonOrDominated);
            mState = HUB_ANIM_SEQ_FOR_TIER_HUB_WON_DOM;
        }
        break;
    case HUB_ANIM_SEQ_FOR_TIER_HUB_WON_DOM:
        if (!WaitedOrCamera(now, kPanWait))
            break;
        if (mHubs.mHubWonOrDominated->Is(kHub_Dominated)) {
            mHubs.mHubWonOrDominated->SetDominatingState();
            mState = HUB_ANIM_SEQ_FOR_HUB_DOM;
        } else {
            mHubs.mHubWonOrDominated->SetWinningState();
            mState = HUB_ANIM_SEQ_FOR_HUB_WON;
        }
        mStartTimeInSeconds = now;
        break;
    // Both states only wait out the hub's own animation; here the camera's arrival does not
    // shorten the wait, as it has already arrived or timed out.
    case HUB_ANIM_SEQ_FOR_HUB_WON:
    case HUB_ANIM_SEQ_FOR_HUB_DOM:
        if (!Waited(now, kHubWait))
            break;
        mStartTimeInSeconds = now;
        SetNextHubsToUnlock();
        break;
    case HUB_ANIM_SEQ_FOR_TIER:
        if (!WaitedOrCamera(now, kPanWait))
            break;
        mStartTimeInSeconds = now;
        mState = HUB_ANIM_SEQ_FOR_HUB;
        mHubs.mNewlyUnlockedHubs[mCurrentHub]->SetUnlockingState();
        break;
    case HUB_ANIM_SEQ_FOR_HUB:
        if (!Waited(now, kHubWait))
            break;
        mStartTimeInSeconds = now;
        // With two hubs the index goes from 0 to 1 and the camera moves on; the next time it
        // becomes 2 and the group is over. It is then past the elite list's start, which is why
        // that list resets it to 0.
        if (++mCurrentHub < mHubs.mNewlyUnlockedHubs.size()) {
            mState = HUB_ANIM_SEQ_FOR_TIER;
            MoveCameraTo(mHubs.mNewlyUnlockedHubs[mCurrentHub]);
        } else {
            // Entered with or without a showdown hub; without one the two showdown states just
            // pass through to the elite hubs or the end.
            mState = HUB_ANIM_SEQ_FOR_SHOWDOWN_UPDATE_PAN;
        }
        break;
    case HUB_ANIM_SEQ_FOR_SHOWDOWN_UPDATE_PAN:
        if (!WaitedOrCamera(now, kShowdownWait))
            break;
        mStartTimeInSeconds = now;
        if (!mHubs.mShowdownHubUnlocked) {
            mState = HUB_ANIM_SEQ_FOR_SHOWDOWN_UNLOCKED;
        } else {
            MoveCameraTo(mHubs.mShowdownHubUnlocked);
            // Cleared once the camera is on its way; the next state reaches the hub through
            // mSelectedHub instead.
            mHubs.mShowdownHubUnlocked = nullptr;
            mState = HUB_ANIM_SEQ_FOR_SHOWDOWN_UPDATE;
        }
        break;
    // Runs on the very next Update without a wait, so the unlocking animation starts while the
    // camera may still be travelling.
    case HUB_ANIM_SEQ_FOR_SHOWDOWN_UPDATE:
        mStartTimeInSeconds = now;
        mState = HUB_ANIM_SEQ_FOR_SHOWDOWN_UNLOCKED;
        if (mMapScreen && mMapScreen->mSelectedHub)
            mMapScreen->mSelectedHub->SetUnlockingState();
        break;
    case HUB_ANIM_SEQ_FOR_SHOWDOWN_UNLOCKED:
        if (!WaitedOrCamera(now, kPanWait))
            break;
        mStartTimeInSeconds = now;
        if (!mHubs.mNewlyEliteUnlockedHubs.empty()) {
            mCurrentHub = 0;
            mState = HUB_ANIM_SEQ_FOR_ELITE_UNLOCK;
            MoveCameraTo(mHubs.mNewlyEliteUnlockedHubs[0]);
        } else {
            Finish();
        }
        break;
    case HUB_ANIM_SEQ_FOR_ELITE_UNLOCK:
        if (!WaitedOrCamera(now, kEliteWait))
            break;
        mStartTimeInSeconds = now;
        mState = HUB_ANIM_SEQ_FOR_ELITE_PAN;
        mHubs.mNewlyEliteUnlockedHubs[mCurrentHub]->SetUnlockingState();
        break;
    case HUB_ANIM_SEQ_FOR_ELITE_PAN:
        if (!Waited(now, kHubWait))
            break;
        if (++mCurrentHub < mHubs.mNewlyEliteUnlockedHubs.size()) {
            mStartTimeInSeconds = now;
            MoveCameraTo(mHubs.mNewlyEliteUnlockedHubs[mCurrentHub]);
            mState = HUB_ANIM_SEQ_FOR_ELITE_UNLOCK;
        } else {
            Finish();
        }
        break;
    // HUB_ANIM_INIT, HUB_ANIM_DONE and HUB_ANIM_SEQ_FOR_TIER_DOMINATED_WAIT have no step, so
    // before Start an Update only records the time.
    default:
        break;
    }
}
