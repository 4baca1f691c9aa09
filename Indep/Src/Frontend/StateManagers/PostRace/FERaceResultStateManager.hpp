#pragma once
// The race-result flow: after a matchup-style race the event matchup table
// with the result, the statistics page and back, then on to the hub. A car
// wrecked in the race gets the statistics page with the totalled artwork
// and the offer of a restart with a totalled-repair marker. Online, a
// 10-second timer runs the screens and finally leaves for the hub.

#include "Database/DAL/DALCareerCommands.hpp"
#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"
#include "Misc/Timer.hpp"

#include <memory>

class GetMatchupResults;

class FERaceResultStateManager : public FEPostRaceStateManager {
public:
    static constexpr const char *kMatchupScreenName = "FeEventMatchup.fng";
    // The racer's crash state, by racer index.
    static constexpr int kRacerIsCrashing = 1059;
    // The states past the shared ones: the notice that no totalled-repair
    // marker is left, and the wrecked car's statistics page.
    static constexpr int STATE_NO_TOTALED_MARKER = 38;
    static constexpr int STATE_TOTALED_STATS = 40;
    // The online countdown's start, in ticks of 1/4000 s.
    static constexpr int kOnlineTimer = 40000;

    static FERaceResultStateManager *CreateInstance(FEStateManager *parent) {
        return new FERaceResultStateManager(parent);
    }
    explicit FERaceResultStateManager(FEStateManager *parent);

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleScreenTick() override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandlePadButton4() override;
    void HandleLTrigger() override;
    void HandleRTrigger() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned buttonHash) override;
    void HandleChildFlowDone(int result) override;
    void HandleTotaledFixFlowDone(int result) override;

    void SetupEventMachup();
    void SetupSingleLineTable(GetMatchupResults *results);
    void SetupDoubleLineTable(GetMatchupResults *results);
    void SetupDividedTable(GetMatchupResults *results);

    unsigned mnSelectedPlayer = 0;
    unsigned mnMinNumberRacers = 0;
    unsigned mnMaxNumberRacers = 0;
    Timer mTimer;
    std::unique_ptr<DALCareerCommands::CarDamageInfoFromRace> mpDamageInfo;

private:
    // On the statistics page, the next player's statistics: whether it moved.
    bool ShowNextPlayersStats();
    bool IsCrashing() const;
    // Online, back and button 4 do nothing in the last second.
    bool InputLocked() const;
    void ShowTimerText();
    char mTimerText[32] = {};
};
