#pragma once
// The ordinary end of a race: the rewards screen; continue pays the
// career's cash reward and goes to the hub, back asks to restart (through
// a repair flow when the car is damaged), and in split screen the triggers
// switch whose rewards are shown.

#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"
#include "Gameplay/GStatsImpl.hpp"

#include <memory>

class SinglePlayerPostRaceStateManager : public FEPostRaceStateManager, public GStatsListener {
public:
    // The restart question's text.
    static constexpr unsigned kRestartQuestion = 0x44C4673Cu;

    explicit SinglePlayerPostRaceStateManager(FEStateManager *parent);
    ~SinglePlayerPostRaceStateManager() override;
    static SinglePlayerPostRaceStateManager *CreateInstance(FEStateManager *parent) {
        return new SinglePlayerPostRaceStateManager(parent);
    }

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned buttonHash) override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandleLTrigger() override { SwitchPlayer(true); }
    void HandleRTrigger() override { SwitchPlayer(false); }
    void HandleShowScreen() override;
    void HandleChildFlowDone(int result) override;
    void OnSetComplete(const GStatsImpl *) override {}
    void OnGetComplete(const GStatsImpl *) override {}
    // Outside split screen only.
    static bool CanRestart();

    int mnStatState = 0;
    unsigned mnSelectedPlayer = 0;
    unsigned mnMinNumberRacers = 0;
    unsigned mnMaxNumberRacers = 0;
    bool mbCanOnlyRepairWithMarker = false;
    bool mbCanOnlyRepairWithCash = false;
    bool mbRestartAnyway = false;
    bool mbRepairWithTotaledMarker = false;
    std::unique_ptr<DALCareerCommands::CarDamageInfoFromRace> mpDamageInfo;

private:
    void SwitchPlayer(bool left);
    void PayCareerReward();
};
