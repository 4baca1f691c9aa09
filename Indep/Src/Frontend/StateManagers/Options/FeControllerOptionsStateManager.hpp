#pragma once
// The controller options flow: per player, which player's controller is
// shown, vibration and the preset configuration. It keeps both players'
// settings as they were at its start and reports at its exit whether
// anything changed (exit point 1) or not (0).

#include "Frontend/StateManagers/FEStateManager.hpp"

class FeControllerConfigConsoleBase;

class FeControllerOptionsStateManager : public FEStateManager {
public:
    enum {
        STATE_BROWSING = -1,
        STATE_PLAYER_LIST = 0,
        STATE_VIBRATION_LIST = 1,
        STATE_CONFIG_LIST = 2,
        STATE_CONFIRM_DEFAULTS = 3
    };
    // At most this many preset configurations are listed.
    static constexpr int kMaxConfigs = 8;
    static constexpr const char *kPackageName = "FEControllerConfig.fng";

    FeControllerOptionsStateManager(FEStateManager *parent, int mode) : FEStateManager(parent, mode) {}
    static FeControllerOptionsStateManager *CreateInstance(FEStateManager *parent, int mode);

    void Start() override;
    void HandleScreenConstructed() override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandlePadButton5() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned hash) override;
    void HandleFlowDone() override { SetExitPoint(OptionsDidNotChange() ? 0 : 1); }

    virtual void DefaultConfigSelections();
    virtual void LoadConfigSelections();
    virtual void StoreOriginalSettings();
    virtual bool OptionsDidNotChange() const;
    virtual void RestoreOriginals();
    virtual void UpdatePlayer(int player);
    virtual void UpdateVibration(int vibration);
    virtual void UpdateConfig(int config);
    virtual void UpdateSensitivity(int sensitivity);
    virtual void UpdateControllerConfigScreen();

    int GetPlayerSelected() const { return mControlsPlayerSelected; }
    int GetVibrationSelected() const { return mControlsVibrationSelected; }
    int GetConfigurationSelected() const { return mControlsConfigurationSelected; }
    bool CanSelectPlayer() const { return mbCanSelectPlayer; }
    // How many configurations the last refresh listed.
    int GetNumConfigsListed() const { return mNumConfigsListed; }

private:
    bool ShownPlayerHasWheel() const;
    // Pad input is dropped while the screen's picture streams in.
    bool IsScreenLoading() const;

    int mControlsPlayerSelected = 0;
    int mControlsVibrationSelected = 0;
    int mControlsConfigurationSelected = 0;
    int mOriginalControlsConfigurationSelected = 0;
    int mOriginalControlsVibrationSelected = 0;
    int mOriginalControlsConfigurationSelected2 = 0;
    int mOriginalControlsVibrationSelected2 = 0;
    bool mbCanSelectPlayer = false;
    FeControllerConfigConsoleBase *mpScreen = nullptr;
    int mNumConfigsListed = 0;
};
