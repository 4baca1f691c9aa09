/*
 * Runs a king hub's screens as one flow whose first step waits for a streamed picture. Start
 * either opens the reward directly or fetches the king's data, requests the texture and waits
 * until TextureLoaded pushes the introduction. The statics sInstance and sDynamicTexture outlive a
 * single flow, so the callback can tell whether its flow still exists and drop the picture if not.
 * The flow ends with 0 when car selection went forward, 1 when the introduction is backed out of
 * or the reward is accepted, and 2 after the closing movie.
 */
#include "Frontend/StateManagers/Hub/FEShowdownKingStateManager.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Career/FEShowdownKing.hpp"
#include "Frontend/MenuScreens/Career/FEShowdownKingReward.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/StateManagers/FEMoviesStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"
#include "Lumivex/Texture.hpp"

namespace {

void GarageShot(const char *name) {
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->PlayICECam(name);
}

} // namespace

FEShowdownKingStateManager::FEShowdownKingStateManager(FEStateManager *parent, int entryPoint,
                                                       unsigned int hubKey)
    : FEStateManager(parent, entryPoint), mHubKey(hubKey) {
    // The key must be in the struct before Start hands it to the data layer, which fills in the
    // rest, such as the background texture.
    mKingHubData.mHubKey = hubKey;
    mKingHubData.mKingType = DALHubCommands::kKing_None;
    sInstance = this;
}

FEShowdownKingStateManager::~FEShowdownKingStateManager() {
    // A newer flow may already have registered itself; clearing the pointer then would make that
    // flow's own load look abandoned.
    if (sInstance == this)
        sInstance = nullptr;
    // While the picture is still loading its callback unloads it.
    if (mCurState != STATE_WAITING_FOR_TEXTURE && sDynamicTexture) {
        Unload(sDynamicTexture);
        sDynamicTexture = 0;
    }
}

void FEShowdownKingStateManager::Unload(unsigned int texture) {
    unsigned int table[1] = {texture};
    eUnloadStreamingTexture(table, 1);
}

void FEShowdownKingStateManager::Start() {
    if (mEntryPoint == kEntryReward) {
        GarageShot("FEICECAM_CAM7");
        Push("FEKingFlowRewards.fng", STATE_REWARD);
        return;
    }
    gTheDALManager.HandleCommand(&mKingHubData, -1);
    // The handle is about to be overwritten, so an older picture has to be released first or
    // nothing could unload it any more.
    if (sDynamicTexture)
        Unload(sDynamicTexture);
    sDynamicTexture = mKingHubData.mBackgroundTexture;
    // The state is set before the load is requested, because TextureLoaded pushes the introduction
    // only when it finds this state.
    ChangeState(STATE_WAITING_FOR_TEXTURE);
    unsigned int table[1] = {sDynamicTexture};
    eLoadStreamingTexture(table, 1, TextureLoaded, this, 0, -1);
}

void FEShowdownKingStateManager::TextureLoaded(void *param) {
    // The pointer may be stale here: it is only compared with sInstance and is not dereferenced
    // until they match.
    auto *flow = static_cast<FEShowdownKingStateManager *>(param);
    // The flow that asked may be gone: the picture is of no use then.
    if (flow != sInstance) {
        unsigned int table[1] = {sDynamicTexture};
        if (sDynamicTexture)
            eUnloadStreamingTexture(table, 1);
        sDynamicTexture = 0;
        return;
    }
    if (flow->mCurState == STATE_WAITING_FOR_TEXTURE) {
        if (FeGarageMain::spInstance)
            FeGarageMain::spInstance->HideBlackPoly();
        flow->Push("FEKingFlow.fng", STATE_INTRO);
    } else {
        Unload(sDynamicTexture);
        sDynamicTexture = 0;
    }
}

void FEShowdownKingStateManager::HandleScreenConstructed() {
    if (mCurState == STATE_INTRO && FEShowdownKing::sInstance) {
        FEShowdownKing::sInstance->Init(mKingHubData);
    } else if (mCurState == STATE_REWARD && FEShowdownKingReward::sInstance) {
        DALHubCommands::GetKingHubRewardData reward;
        reward.mHubKey = mHubKey;
        gTheDALManager.HandleCommand(&reward, -1);
        FEShowdownKingReward::sInstance->Init(reward);
    }
}

void FEShowdownKingStateManager::HandlePadAccept() {
    if (mCurState == STATE_INTRO) {
        FESound::PlayId(1);
        if (mEntryPoint == kEntryReward)
            SwitchForward("FEKingFlowRewards.fng", STATE_REWARD, 1);
        else
            SwitchChildManager(
                new FEHubMapCarSelectStateManager(this, HUBMAP_CARSELECT_ENTER_CAREER, mHubKey, false),
                STATE_CAR_SELECT, 1);
    } else if (mCurState == STATE_REWARD) {
        FESound::PlayId(1);
        // With all kings beaten the movie runs as a child and HandleChildFlowDone ends the flow;
        // otherwise it ends here.
        if (DALInt(INT_CAREER_ALL_KINGS_DEFEATED) != 0) {
            if (FEShowdownKingReward::sInstance)
                FEShowdownKingReward::sInstance->HideScreen();
            PushChildManager(new FEMoviesStateManager(this, "FMV18_All_Kings_Defeat", false), STATE_MOVIE);
        } else {
            GarageShot("FEICECAM_CAM7BK");
            Exit(1, true);
        }
    }
}

void FEShowdownKingStateManager::HandlePadBack() {
    // A flow entered for the reward ignores back, so the reward is left by accepting it.
    if (mEntryPoint == kEntryReward)
        return;
    if (mCurState == STATE_INTRO) {
        FESound::PlayId(2);
        if (FeGarageMain::spInstance)
            FeGarageMain::spInstance->ShowBlackPoly();
        Exit(1, true);
    } else if (mCurState == STATE_REWARD) {
        FESound::PlayId(2);
        SwitchBack("FEKingFlow.fng", STATE_INTRO, 1);
    }
}

void FEShowdownKingStateManager::HandleChildFlowDone(int result) {
    // Any result but forward returns to the introduction, which HandleScreenConstructed fills
    // again from the kept mKingHubData without another load.
    if (mCurState == STATE_CAR_SELECT) {
        if (result == HUBMAP_CARSELECT_EXIT_FORWARD)
            Exit(0, true);
        else
            Push("FEKingFlow.fng", STATE_INTRO);
    } else if (mCurState == STATE_MOVIE) {
        if (mEntryPoint == 1)
            GarageShot("FEICECAM_CAM7BCK");
        Exit(2, true);
    }
}
