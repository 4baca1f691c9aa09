#pragma once
// The hub map: the career's menu between races. Its rows start the
// personal statistics, the event records and the race-day settings as
// child flows; its select-hub row chooses the cars of the first race day
// and enters it; a row whose flow is not built yet is refused with a sound.

#include "Frontend/StateManagers/FEStateManager.hpp"

#include "Frontend/MenuScreens/HubMap/FEMapHub.hpp"

class FEHubMapStateManager : public FEStateManager {
public:
    enum eState {
        STATE_MAP = 0,
        STATE_CHILD = 1,
        STATE_CAR_SELECT = 2,
        STATE_CODE_ENTRY = 3,
        STATE_HUB_MAIN = 4,
        STATE_HUB_ANIMATION = 5,
        STATE_GARAGE = 6,
    };
    enum eHubMapOptionsEnter {
        HUBMAP_ENTER_CAREER = 0,
        HUBMAP_ENTER_RACEDAY = 1,
        HUBMAP_ENTER_CAR_SELECT = 2,
        HUBMAP_ENTER_KING_FLOW_INTRO = 3,
        HUBMAP_ENTER_KING_FLOW_PROGRESS = 4,
        HUBMAP_ENTER_KING_FLOW_DEFEATED = 5,
    };
    // The map ends with this when a race day is to be entered.
    static constexpr int kExitToHub = 2;
    static inline FEHubMapStateManager *sInstance = nullptr;

    FEHubMapStateManager(FEStateManager *parent, int entryPoint) : FEStateManager(parent, entryPoint) {
        sInstance = this;
    }
    ~FEHubMapStateManager() override;
    static FEHubMapStateManager *CreateHubMapStateManager(FEStateManager *parent, int entryPoint) {
        return new FEHubMapStateManager(parent, entryPoint);
    }
    // Makes the first race day current for a visit from car selection.
    static bool EnterFirstRaceDay();
    // The same for the race day of that key.
    static bool EnterRaceDay(uint32_t hubKey);

    void Start() override { Push("FEHubTree.fng", STATE_MAP); }
    void HandleScreenConstructed() override;
    void HandleOptionHighlighted(unsigned option) override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    void HandleChildFlowDone(int exitPoint) override;
    void HandlePadBack() override;
    void HandlePadAccept() override;
    void HandleLTrigger() override;
    void HandleRTrigger() override;
    void HandleScreenTick() override;

    // The map's tiers again from the data layer, handed to the map screen.
    void LoadHubs();
    void SetInitState();
    // The tiers and their hubs; the map screen lets go of them first.
    void DeleteTiers();

    // The map takes the stick only while it is the flow's screen.
    bool IsMapMain() const { return mCurState == STATE_HUB_MAIN; }
    // Given by the data layer when the hubs are loaded.
    FEMapHub *mLastHubEntered = nullptr;
    // While set, the map does not move its selection.
    bool mWaitingOnDiskError = false;
    FEMapTierList mTierList;

private:
    // The map's chosen hub becomes current and its cars are chosen.
    void StartOfflineGame();
};
