#pragma once
// The game options: a branch of the static option tree shown inside the
// animated tree menu of the screen that opened them. Each leaf writes its
// data-layer value as it changes; leaving after a change saves the profile
// through the memory-card flow. Also starts the controller options, the
// jukebox, the credits, the display-settings screen and two dialogs.

#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Misc/Timer.hpp"

class FEAnimMenu;
class FEAnimMenuStateData;

class FEOptionsStateManager : public FEStateManager {
public:
    enum eFEOptionsState {
        STATE_INIT_MAIN = 0,
        STATE_MAIN,
        STATE_LEVEL_1,
        STATE_LEVEL_2,
        STATE_LEVEL_3,
        STATE_LEVEL_4,
        STATE_LEVEL_5,
        STATE_LEVEL_6,
        STATE_PLAYING_VIDEO,
        STATE_ONLINE_LOGIN,
        STATE_ONLINE_LOGOUT,
        STATE_ONLINE_LOGOUT_POPBACK,
        STATE_QIV_TERMS,
        STATE_QIV_TERMS_DOWNLOADING,
        STATE_QIV_TERMS_ERROR,
        STATE_QIV_TOS_NA,
        STATE_QIV_CONTROLLER_CONFIG,
        STATE_PC_OPTIONS,
        STATE_PC_CONFIRM_SETTING,
        STATE_PC_SETTING_WARNING,
        STATE_ONLINE_FINDING_KORVANE_OPTIONS,
        STATE_ONLINE_FINDING_OTHER_OPTIONS,
        STATE_DIALOG_SELECT_ASSIST,
        STATE_DIALOG_CONFIRM_DEFAULT,
        STATE_MC_SAVE,
        STATE_MC_ENABLE_AUTOSAVE,
        NUM_STATES,
    };
    // The memory-card flow's entry points used here.
    static constexpr int kMemcardEnableAutosave = 6;
    static constexpr int kMemcardSaveProfile = 17;
    static constexpr unsigned int kPadBack = 0x911AB364u;
    static constexpr unsigned int kDefaultsHelpText = 0x57198FFFu;
    static constexpr int kIntIsCustom = 14021;
    static constexpr int kIntIsFreestyle = 14023;
    // The display confirmation waits 10 s (in 1/4000 s).
    static constexpr int32_t kConfirmTicks = 40000;

    FEOptionsStateManager(FEStateManager *parent, int mode);
    ~FEOptionsStateManager() override;
    static FEOptionsStateManager *CreateInstance(FEStateManager *parent, int mode);

    void Start() override { ChangeState(STATE_MAIN); }

    FEAnimMenu *GetScreen() const;
    void SetTreeInputEnabled(bool on);
    void SetStateData();
    int GetOptionHighlighted() const;
    bool IsEditingValue() const;
    bool CanSave() const { return mbShouldSave; }
    void CollapseTree();
    void RefreshCurrentTreeNode(int option);
    void ShowDefaultButton(bool show);
    void FilterOptions(FETreeDataList *list) const;
    void SetupKorvaneOptions() { mKorvaneOptionsTree.DeleteAllElements(); }
    void HandleOnlineExitTos() {}

    void HandleScreenConstructed() override;
    void HandleScreenTick() override;
    void HandleChildFlowDone(int exitPoint) override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned hash) override;
    void HandlePadButton5() override;
    void HandleOptionHighlighted(unsigned option) override;
    void HandleStateChange() override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandlePadLeft(unsigned hash) override;
    void HandlePadRight(unsigned hash) override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    void HandleMovieComplete() override { PopBack(STATE_LEVEL_1); }
    void HandleWidgetValueChanged(unsigned option, unsigned valueId) override;

    bool HandleOption(int option);
    void HandleReset();
    bool CanDefaultOption(int option) const;
    void SetOptionsToDefaultValue(FETreeDataList *list);
    void DeclineSetting();
    bool IsInLastOptionLevel() const;
    bool IsFiltered(unsigned option) const;

    bool IsTimerActive() const { return mbTimerActive; }
    const Timer &GetTimer() const { return mTimer; }
    FEAnimMenuStateData *GetStateDataSnapshot() const { return mpStateData; }

private:
    bool IsInHub() const { return mEntryPoint == 2; }
    // Navigation is off on a menu that exists: a value widget has the input.
    bool InputGateClosed() const;
    void PushMemcard(int entryPoint, int state);
    void StartTimer();
    void StopTimer() { mbTimerActive = false; }

    char *mTosTextBuffer = nullptr;
    FEAnimMenuStateData *mpStateData = nullptr;
    FETreeDataList mKorvaneOptionsTree;
    bool mbShouldSave = false;
    bool mbDisableCancel = false;
    bool mbTimerActive = false;
    int mOldMenuState = 1;
    int mnOldPCSetting = 0;
    Timer mTimer;
    bool mDidJustDefaultAutosave = false;
    // When the timer was last counted down.
    Timer mTimerStamp;
};
