#pragma once
// Between the heats of a series: the standings list, then the next heat on
// continue; online the list counts five seconds down instead, and the race
// side's MNotifyExitHeat on "Frontend" moves on as well (the first counts).

#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"
#include "Misc/Timer.hpp"
#include "eventsys/Zodeze.hpp"

class MNotifyExitHeat;

class SeriesPostRaceStateManager : public FEPostRaceStateManager {
public:
    // The online countdown (packed, 5 s) and its title.
    static constexpr int32_t kOnlineTime = 20000;
    static constexpr unsigned kTimerTitle = 0xDD729F67u;

    explicit SeriesPostRaceStateManager(FEStateManager *parent);
    ~SeriesPostRaceStateManager() override;
    SeriesPostRaceStateManager(const SeriesPostRaceStateManager &) = delete;
    SeriesPostRaceStateManager &operator=(const SeriesPostRaceStateManager &) = delete;
    static SeriesPostRaceStateManager *CreateInstance(FEStateManager *parent) {
        return new SeriesPostRaceStateManager(parent);
    }

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleScreenTick() override;
    void HandlePadAccept() override;
    void HandlePadBack() override {}
    void HandleLTrigger() override { SwitchPlayer(); }
    void HandleRTrigger() override { SwitchPlayer(); }
    void MessageExitHeat(const MNotifyExitHeat &message);

    Timer mTimer;
    int mnStatState = 0;
    int mnSelectedPlayer = 0;
    Zodeze::HHANDLER mMExitHeatHandler{};

private:
    void SwitchPlayer();
};
