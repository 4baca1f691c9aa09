#pragma once
// The hub map: the career's menu between races. Its rows start the
// personal statistics, the event records and the race-day settings as
// child flows; its select-hub row chooses the cars of the first race day
// and enters it; a row whose flow is not built yet is refused with a sound.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FEHubMapStateManager : public FEStateManager {
public:
    enum eState { STATE_MAP = 0, STATE_CHILD = 1, STATE_CAR_SELECT = 2, STATE_CODE_ENTRY = 3 };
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

    void Start() override { Push("FEHubMap.fng", STATE_MAP); }
    void HandleScreenConstructed() override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    void HandleChildFlowDone(int exitPoint) override;
    void HandlePadBack() override;
};
