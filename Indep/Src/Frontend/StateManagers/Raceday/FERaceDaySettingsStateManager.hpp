#pragma once
// Settles a race day's event settings before it starts. The plain form
// applies the defaults and returns at once; the full form shows the
// settings screen, lets the player change the unlocked rows and may warn
// once about ranked or unranked races before it returns.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FERaceDaySettingsStateManager : public FEStateManager {
public:
    enum eOrigin { ORIGIN_MAP = 0, ORIGIN_HUB = 1 };
    enum eState { STATE_START = 0, STATE_SETTINGS = 1, STATE_RANKED_WARNING = 2, STATE_UNRANKED_WARNING = 3 };
    static constexpr unsigned int kRankedWarning = 0xA4108A0Fu;
    static constexpr unsigned int kUnrankedWarning = 0xDDA04532u;

    static inline FERaceDaySettingsStateManager *sInstance = nullptr;
    static FERaceDaySettingsStateManager *Get() { return sInstance; }

    FERaceDaySettingsStateManager(FEStateManager *parent, int entryPoint, eOrigin origin,
                                  bool isPlayerLeader);
    ~FERaceDaySettingsStateManager() override;

    bool GetIsPlayerLeader() const { return mIsPlayerLeader; }
    eOrigin GetOriginPoint() const { return mOrigin; }
    bool GetIsNextGen() const { return mIsNextGen; }

    void Start() override;
    void HandleScreenConstructed() override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned) override;
    void HandleStateChange() override {}
    void HandlePadButton5() override {}

    virtual void RefreshSettingsScreen();
    virtual void LockOptions();
    void AcceptNewSetting(int id, int value);
    bool CheckUserHasSeenWarning(bool ranked);

protected:
    eOrigin mOrigin;
    bool mIsPlayerLeader;
    // Nothing sets it: the plain form is the one the game runs.
    bool mIsNextGen = false;
};
