#pragma once
// The practice menu after a practice race ("FePracticeMenu.fng"): up to
// three buttons and two results, each a label and a value. Its flow fills
// it through the live instance and answers its buttons.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEObject;

class FEPostRacePractice : public MenuScreen {
public:
    static constexpr const char *kPackageName = "FePracticeMenu.fng";
    static constexpr unsigned sSmallButtonHashes[3] = {0xD93FE803u, 0x263A24C4u, 0x73346185u};
    static constexpr unsigned kButtonText[3] = {0x19D0D5E0u, 0x19D0D5E1u, 0x19D0D5E2u};
    static constexpr unsigned kResult1Label = 0x2F06236Bu;
    static constexpr unsigned kResult1Value = 0x2F06236Cu;
    static constexpr unsigned kResult2Label = 0x7EC0107Au;
    static constexpr unsigned kResult2Value = 0x2F06236Au;
    static constexpr unsigned kButtonGroup = 0xF5A9D520u;
    static inline FEPostRacePractice *sInstance = nullptr;

    explicit FEPostRacePractice(ScreenConstructorData *data);
    ~FEPostRacePractice() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    // Binds the buttons, makes the first current and enables the first two.
    void Setup();
    // The hash of button 0-2; 0 for any other.
    static unsigned GetButtonHash(int i) { return i >= 0 && i < 3 ? sSmallButtonHashes[i] : 0u; }
    void SetButton1String(const char *text) { SetText(kButtonText[0], text); }
    void SetButton2String(const char *text) { SetText(kButtonText[1], text); }
    void SetButton3String(const char *text) { SetText(kButtonText[2], text); }
    void SetResult1Label(const char *text) { SetText(kResult1Label, text); }
    void SetResult1Value(const char *text) { SetText(kResult1Value, text); }
    void SetResult2Label(const char *text) { SetText(kResult2Label, text); }
    void SetResult2Value(const char *text) { SetText(kResult2Value, text); }
    // 1 to 3 buttons enabled from the first, which becomes current; other counts are ignored.
    void SetNumberOfButtons(int n);

    FEObject *mpButton1 = nullptr;
    FEObject *mpButton2 = nullptr;
    FEObject *mpButton3 = nullptr;
    unsigned mLastButtonHash = 0;
    int mnCurrentButtonID = 0;

private:
    void SetText(unsigned hash, const char *text);
};
