#pragma once
// The race-result flow: after a matchup-style race the event matchup
// screen, then on to the hub. The statistics page, the wrecked car's
// restart and the online timer are not built yet.

#include "Database/DAL/DALCareerCommands.hpp"
#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"

#include <memory>

class FERaceResultStateManager : public FEPostRaceStateManager {
public:
    static constexpr const char *kMatchupScreenName = "FeEventMatchup.fng";
    // The racer's crash state, by racer index.
    static constexpr int kRacerIsCrashing = 1059;

    static FERaceResultStateManager *CreateInstance(FEStateManager *parent) {
        return new FERaceResultStateManager(parent);
    }
    explicit FERaceResultStateManager(FEStateManager *parent);

    void Start() override;
    void HandleScreenConstructed() override;
    void HandlePadAccept() override;
    // The table's data; its rows are the screen's, not built yet.
    void SetupEventMachup();

    unsigned mnSelectedPlayer = 0;
    unsigned mnMinNumberRacers = 0;
    unsigned mnMaxNumberRacers = 0;
    int mTimer = 0;
    std::unique_ptr<DALCareerCommands::CarDamageInfoFromRace> mpDamageInfo;
    // The table's rows the last set-up found.
    unsigned mnResultsShown = 0;
};
