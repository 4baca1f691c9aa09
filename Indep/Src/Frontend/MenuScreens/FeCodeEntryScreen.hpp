#pragma once
// The code entry ("FE_CodeEntry.fng"): a code typed on the on-screen
// keyboard; a code of the table unlocks its easter-egg item of the career.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeCodeEntryScreen : public MenuScreen {
public:
    static constexpr int kCodeSize = 26;
    static constexpr unsigned int kAccepted = 0xDA5B8712u;
    static constexpr unsigned int kCancelled = 0xC9D30688u;
    static constexpr unsigned int kNoSuchCode = 0x652B7151u;
    static constexpr unsigned int kAlreadyUnlocked = 0x71B00299u;
    static constexpr unsigned int kGarageFull = 0x9C982CBEu;
    static constexpr unsigned int kUnlocked = 0x080922BAu;
    static inline FeCodeEntryScreen *sInstance = nullptr;

    explicit FeCodeEntryScreen(ScreenConstructorData *data);
    ~FeCodeEntryScreen() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    void BeginCodeEntry(unsigned int promptHash);
    void VerifyCode();
    bool UnlockItem(int item);
    // The row of the code table the text equals, -1 for none.
    static int FindCode(const char *code);

    char mCodeString[kCodeSize] = {};
    bool mKeyBoardActive = false;
};
