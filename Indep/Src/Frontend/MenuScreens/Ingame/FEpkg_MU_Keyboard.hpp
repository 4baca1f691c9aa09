/*
 * Holds two kinds of state: static settings, which Config writes before a screen is built, and the
 * state of one screen, which decides what its keys type. A key index from 0 to kNumKeys - 1 ties
 * the parts together: it selects the character in the layout tables and the matching label,
 * shadow, button and disabled marker in the arrays. The edited text isn't kept here but in the
 * keyboard manager.
 */
#pragma once
// The on-screen keyboard ("Keyboard.fng"): 45 key buttons whose letters
// come from a layout chosen by language; pressing a key types its
// character into the keyboard manager, which edits the text shown above.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Common/feKeyboardInput.hpp"
#include "Frontend/MenuScreens/Ingame/FEKeyboardTables.hpp"

class FEString;

class FEKeyboard : public MenuScreen {
public:
    static constexpr int kNumKeys = FEKeyboardTables::kNumKeys;
    static constexpr unsigned int kSoundTemplate = 0xF992B1B5u;
    static constexpr unsigned int kMainText = 0xB24E8648u;
    static constexpr unsigned int kBlinker = 0xA2DEEF46u;
    static constexpr unsigned int kHeaderText = 0x42ADB44Cu;
    static constexpr unsigned int kHeaderTextHash = 0xFD5DC341u;
    static constexpr unsigned int kTitle = 0x59C69891u;
    static constexpr unsigned int kTitleCompanion = 0xEB8B1E5Au;
    static constexpr unsigned int kCaseIndicator = 0xDE045B21u;
    static constexpr unsigned int kUpperCaseText = 0xEE72A644u;
    static constexpr unsigned int kLowerCaseText = 0xD83CCAE7u;
    static constexpr unsigned int kGlyphImage1 = 1468u;
    static constexpr unsigned int kGlyphImage2 = 1666u;
    static constexpr unsigned int kBackspace = 0xDB3D597Cu;
    static constexpr unsigned int kCapsToggle = 0xD7AD0DD9u;
    static constexpr unsigned int kSpace = 0xC1A6F000u;

    explicit FEKeyboard(ScreenConstructorData *data);
    ~FEKeyboard() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    // Replaces all settings together; a null text clears the earlier one. The result is always
    // true.
    static bool Config(int acceptHash, int declineHash, int maxLength, eKEYBOARD_MODE mode,
                       const char *initText, const char *title);
    static const char *GetKeyboardPackageName(eKEYBOARD_MODE mode);
    static const char *GetSeparator() { return "_"; }

    void Dispose(bool cancel);
    void MoveCursor(int delta);
    void AppendLetter(int key);
    void AppendChar(char c);
    void AppendSpace();
    void AppendBackspace();
    void ToggleCapsLock();
    // 1 upper case, 0 lower.
    int GetCase() const;
    // The result is 0 for an index out of range as well as for a character the mode refuses.
    char GetLetterMap(int key) const;
    int IsKeyButton(FEObject *object) const;
    void Initialize();
    void UpdateVisuals();
    bool IsKeyDisabled(int key) const;

    int GetLetterMapIndex() const { return mnLetterMapIndex; }
    bool IsCaps() const { return mbCaps; }
    // Changes only the flag; the labels follow at the next UpdateVisuals.
    void SetShift(bool shift) { mbShift = shift; }
    void SetOnSpecialCharacters(bool on) { mbOnSpecialCharacters = on; }
    FEObject *GetKeyButton(int key) const { return key >= 0 && key < kNumKeys ? mpKeyButton[key] : nullptr; }

    static FEKeyboard *mpInstance;
    static unsigned int mnAcceptHash;
    static unsigned int mnDeclineHash;
    static eKEYBOARD_MODE mnMode;
    static int mnMaxLength;
    static const char *msInitString;
    static const char *msTitleString;
    static bool mbIsConfigured;

private:
    // The mode in force, which can differ from mnMode while text is being captured.
    eKEYBOARD_MODE Mode() const;

    int mnLetterMapIndex = 0;
    bool mbShift = false;
    bool mbCaps = false;
    bool mbOnSpecialCharacters = false;
    // Filled by Initialize; an entry can be null, so it is tested before use.
    FEString *mpKeyName[kNumKeys] = {};
    FEString *mpKeyNameShadow[kNumKeys] = {};
    FEObject *mpKeyButton[kNumKeys] = {};
    FEObject *mpKeyDisable[kNumKeys] = {};
    // Kept so that the destructor can tell the manager which package is going away.
    FEPackage *mThis = nullptr;
};

// The open keyboard screen, or null.
extern FEKeyboard *gFEKeyboard;
