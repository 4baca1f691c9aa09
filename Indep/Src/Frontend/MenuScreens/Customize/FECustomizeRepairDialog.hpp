#pragma once
// The garage's repair dialog: the player's cash, the repair's price, the
// repair and totalled markers held, and three payment icons of which only
// the usable ones are lit; left and right move between the lit ones.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FECustomizeRepairDialog : public MenuScreen {
public:
    enum eIcons { ICON_REPAIR_MARKER = 0, ICON_TOTALLED_MARKER = 1, ICON_CASH = 2, NUM_ICONS = 3 };

    static inline FECustomizeRepairDialog *mInstance = nullptr;

    explicit FECustomizeRepairDialog(ScreenConstructorData *data);
    ~FECustomizeRepairDialog() override;

    void SetCash(int cash);
    void SetRepairCost(int cost);
    void SetNumRepairMarkers(int n);
    void SetNumTotalledMarkers(int n);
    // Which payments the car's damage allows, and the first selection.
    void Init(int damageLevel);
    // To the previous or next lit icon, wrapping; at most a round.
    void ScrollLeft();
    void ScrollRight();
    void SelectIcon(int icon);
    void DisableIcons();

    int mCurrentSelected = ICON_REPAIR_MARKER;
    int mCash = 0;
    int mCost = 0;
    int mNumRepairMarkers = 0;
    int mNumTotalledMarkers = 0;
    int mDamageLevel = 0;
    bool mIsIconAvailable[NUM_ICONS] = {false, false, false};

private:
    void Scroll(int step);
    void Queue(const char *format, int n);
};
