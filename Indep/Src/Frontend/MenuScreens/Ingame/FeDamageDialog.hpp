#pragma once
// The repair-or-write-off dialog over a damaged car ("FeDamageDialog.fng"):
// three buttons (restart as is, marker repair, cash repair), the car's
// damage bar, the repair cost, the cash and the marker counts. The repair
// flows fill it through the live instance while it is up.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeDamageDialog : public MenuScreen {
public:
    static constexpr const char *kPackageName = "FeDamageDialog.fng";
    static constexpr unsigned sButtonHashes[3] = {0xD869BC97u, 0x2563F958u, 0x725E3619u};
    static constexpr unsigned kDialogTitle = 0xD125EBA2u;
    static constexpr unsigned kDialogText = 0x3554DEB1u;
    static constexpr unsigned kRepairDisplayTitle = 0x04DA37D9u;
    static constexpr unsigned kCashDisplayTitle = 0x10EA19FFu;
    static constexpr unsigned kRepairCost = 0x55769933u;
    static constexpr unsigned kCashDisplay = 0x845FCE99u;
    static constexpr unsigned kRepairMarkers = 0x65CF62EDu;
    static constexpr unsigned kTotaledMarkers = 0x666AE0D7u;
    static constexpr unsigned kDamageBar[3] = {0x80B3FF42u, 0x80B3FF43u, 0x80B3FF44u};
    static constexpr unsigned kTwoButtonMessage = 0x5548BEC0u;
    static constexpr unsigned kCashFormat = 0xE97F5CFCu;
    static constexpr unsigned kCountFormat = 0xD6245D5Cu;
    static inline FeDamageDialog *mInstance = nullptr;

    explicit FeDamageDialog(ScreenConstructorData *data);
    ~FeDamageDialog() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) override;

    // Button 0 is disabled and button 1 made current.
    void SetTwoButtonDialog();
    // The hash of button 0-2; 0 for any other.
    static unsigned GetButtonHash(int i) { return i >= 0 && i < 3 ? sButtonHashes[i] : 0u; }
    void SetButtonLabel(int i, unsigned textHash);
    void SetDialogTitle(unsigned textHash) { Localised(kDialogTitle, textHash); }
    void SetDialogText(unsigned textHash) { Localised(kDialogText, textHash); }
    void SetRepairDisplayTitle(unsigned textHash) { Localised(kRepairDisplayTitle, textHash); }
    void SetCashDisplayTitle(unsigned textHash) { Localised(kCashDisplayTitle, textHash); }
    void SetRepairCost(int cost) { Cash(kRepairCost, cost); }
    void SetCashDisplay(int cash) { Cash(kCashDisplay, cash); }
    void SetNumberOfRepairMarkers(int n) { Count(kRepairMarkers, n); }
    void SetNumberOfTotaledMarkers(int n) { Count(kTotaledMarkers, n); }
    // 0 empties the bar, 3 fills it; other levels change nothing.
    void SetDamageLevel(int level);

    unsigned mLastButtonHash = 0;
    bool mbTwoButtons = false;

private:
    void Setup();
    void Localised(unsigned object, unsigned textHash);
    void Cash(unsigned object, int amount);
    void Count(unsigned object, int n);
};
