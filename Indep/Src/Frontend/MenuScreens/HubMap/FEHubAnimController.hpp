#pragma once
// After a race, the map shows what changed: the hub just won or dominated,
// the hubs newly unlocked, a newly unlocked showdown hub and the elite
// hubs, the camera travelling from one to the next.

#include "Database/DAL/DALHubCommands.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapHub.hpp"

#include <cstddef>

class FEMapScreen;

enum HubAnimState {
    HUB_ANIM_INIT = 0,
    HUB_ANIM_START = 1,
    HUB_ANIM_SEQ_FOR_TIER = 2,
    HUB_ANIM_SEQ_FOR_HUB = 3,
    HUB_ANIM_SEQ_FOR_TIER_HUB_WON_DOM = 4,
    HUB_ANIM_SEQ_FOR_TIER_DOMINATED_WAIT = 5,
    HUB_ANIM_SEQ_FOR_HUB_WON = 6,
    HUB_ANIM_SEQ_FOR_HUB_DOM = 7,
    HUB_ANIM_SEQ_FOR_SHOWDOWN_UPDATE_PAN = 8,
    HUB_ANIM_SEQ_FOR_SHOWDOWN_UPDATE = 9,
    HUB_ANIM_SEQ_FOR_SHOWDOWN_UNLOCKED = 10,
    HUB_ANIM_SEQ_FOR_ELITE_UNLOCK = 11,
    HUB_ANIM_SEQ_FOR_ELITE_PAN = 12,
    HUB_ANIM_DONE = 13,
};

class FEHubAnimController {
public:
    static constexpr float kPanWait = 0.45f;
    static constexpr float kHubWait = 1.25f;
    static constexpr float kShowdownWait = 1.0f;
    static constexpr float kEliteWait = 0.55f;

    // Over no tier list there is nothing to animate.
    FEHubAnimController(FEMapScreen *screen, FEMapTierList *tierList);
    bool HubsToAnimate() const;
    void Start();
    void Update();
    void SetNextHubsToUnlock();
    bool IsDone() const { return mState == HUB_ANIM_DONE || mState == HUB_ANIM_INIT; }
    HubAnimState GetState() const { return mState; }

    FEMapScreen *mMapScreen;
    DALHubCommands::GetNewlyUnlockedHubs mHubs;
    size_t mCurrentHub = 0;
    HubAnimState mState = HUB_ANIM_INIT;
    float mStartTimeInSeconds = 0.0f;
    float mLastTimeInSeconds = 0.0f;

private:
    bool Waited(float now, float seconds) const { return now - mStartTimeInSeconds >= seconds; }
    bool WaitedOrCamera(float now, float seconds) const;
    void MoveCameraTo(FEMapHub *hub);
    void Finish();
};
