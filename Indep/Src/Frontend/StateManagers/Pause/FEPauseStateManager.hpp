#pragma once
// The pause flow: the pause tree menu over a paused race. It offers resume,
// restart and quit (and, in practice races with a blueprint, car tuning),
// lets the player change options in place and reset a level of options to
// their defaults, and on leaving tells the game what the player chose.

#include "Database/DAL/DALCareerCommands.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

#include <memory>

class FEAnimMenuStateData;
class FePauseMain;

class FEPauseStateManager : public FEStateManager {
public:
    enum eFEPauseState {
        PAUSESTATE_MAIN = 0,
        STATE_LEVEL_1 = 1,
        STATE_LEVEL_2 = 2,
        STATE_LEVEL_3 = 3,
        STATE_LEVEL_4 = 4,
        STATE_LEVEL_5 = 5,
        STATE_LEVEL_6 = 6,
        PAUSESTATE_CUSTOMIZE = 9,
        PAUSESTATE_CONTROLLER_CONFIG = 10,
        PAUSESTATE_FIX_DAMAGED_CAR = 11,
        PAUSESTATE_CONFIRM_RESTART = 12,
        PAUSESTATE_CONFIRM_RESTART_ONLINE = 13,
        PAUSESTATE_CONFIRM_EXIT = 14,
        PAUSESTATE_CONFIRM_EXIT_ONLINE = 15,
        PAUSESTATE_REPAIRING = 16,
        PAUSESTATE_DAMAGE_DIALOG = 17,
        PAUSESTATE_REPAIR_CONFIRM = 18,
        PAUSESTATE_RESTART_DAMAGED_CONFIRM = 19,
        STATE_DIALOG_CONFIRM_DEFAULT = 20,
        PAUSESTATE_POP_TO_REPAIR = 21,
        PAUSESTATE_POP_TO_CAN_REPAIR = 22,
        PAUSESTATE_POP_TO_RESTART_ANYWAY = 23,
    };
    enum eFEPauseStateOptionsExit {
        PAUSESTATE_NORMAL = 0,
        PAUSESTATE_CONFIRMING_RESTART = 1,
        PAUSESTATE_CONFIRMING_JUMPTO_FE = 2,
        EXIT_TO_CRASH_MODE = 3,
        EXIT_TO_SPECTATOR_MODE = 4,
    };
    static constexpr const char *kPackageName = "FePauseMain.fng";
    static constexpr unsigned PauseFilterTable[11] = {155, 160, 165, 169, 210, 212, 121, 122, 139, 135, 128};

    static FEPauseStateManager *CreateInstance(FEStateManager *parent) {
        return new FEPauseStateManager(parent);
    }
    explicit FEPauseStateManager(FEStateManager *parent);
    ~FEPauseStateManager() override;

    void Start() override;
    bool HandleIsGameMode(int mode) override;
    void HandleExitAll() override { Exit(PAUSESTATE_NORMAL, true); }
    void HandleOnlineDisconnect() override {}
    void HandleScreenConstructed() override;
    void HandleScreenTick() override;
    void HandleOptionHighlighted(unsigned option) override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    void HandleWidgetValueChanged(unsigned option, unsigned valueId) override;
    void HandlePadBack() override;
    void HandlePadStart() override;
    void HandlePadLeft(unsigned) override;
    void HandlePadButton5() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned buttonHash) override;
    void HandleChildFlowDone(int result) override;
    void HandleFlowDone() override;

    static bool CanPause();
    static int GetRaceType();
    bool IsFiltered(unsigned option) const;
    void FilterOptionsForPauseMenu(FETreeDataList *list) const;
    bool CanDefaultOption(int option) const;
    static bool PlayerHasValidBluePrint();

    bool mbIsOnlineRace = false;
    FEAnimMenuStateData *mpStateData = nullptr;
    FETreeDataList mMutePlayerList;
    std::unique_ptr<DALCareerCommands::CarDamageInfoFromRace> mpDamageInfo;
    bool mbShouldSave = false;

private:
    bool HandleMainLevelChoice(unsigned option);
    void HandleRestartRequest();
    // The pause menu pushed again in a state (its level).
    void ShowPauseMainMenu(int state) { Push(kPackageName, state); }
    // There are no online players to mute: both do nothing.
    void CreateMuteTree() {}
    void HandleMutePlayer() {}
    void HandleReset();
    void SetOptionsToDefaultValue(FETreeDataList *list);
    void RefreshCurrentTreeNode(int option);
    // The pause screen exists and its navigation is disabled.
    bool NavigationLocked() const;
    int Player() const;
};
