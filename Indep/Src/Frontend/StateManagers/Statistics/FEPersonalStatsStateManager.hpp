#pragma once
// The player's career totals on the statistics screen, without toggles,
// preview or scroll arrows. The totals are grouped in filters; this build
// has one, the general statistics.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FEPersonalStatsStateManager : public FEStateManager {
public:
    enum eStatFilters { eStatFilter_MIN = 0, eStatFilter_General = 1, eStatFilter_NUM = 2 };
    enum eFEPersonalStatsState {
        PERSONALSTATS_MAIN = 0,
        PERSONALSTATS_LOGIN_FAILED = 1,
        PERSONALSTATS_WAITING_FOR_DATA = 2,
        PERSONALSTATS_WAITING_FOR_DATA_FAILED = 3,
        PERSONALSTATS_AUTOLOGIN = 4,
        NUM_STATES = 5,
    };
    static constexpr unsigned int kTitle = 0x5E97A9AEu;
    static constexpr unsigned int kGeneralSubtitle = 0x87B5EABAu;

    static inline FEPersonalStatsStateManager *sInstance = nullptr;

    FEPersonalStatsStateManager(FEStateManager *parent, int mode);
    ~FEPersonalStatsStateManager() override;

    void Start() override;
    void HandleScreenConstructed() override;
    void HandlePadButton4() override;
    void HandlePadBack() override;
    void HandleButtonPressed(unsigned) override;
    void HandleShowDialog() override;

    void SetupGeneralStats();
    void SetupPersonalStats();
    const char *GetCurrentStatType() const;
    void SetupStats();
    void PushGeneralStats();
    void ScrollNext();
    int GetCurrentStatTypeId() const { return mnCurrentStatType; }

private:
    int mnCurrentStatType = eStatFilter_MIN;
};
