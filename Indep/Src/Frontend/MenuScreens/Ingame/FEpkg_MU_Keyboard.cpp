/*
 * Turns presses on key buttons into characters for gKeyboardManager, which holds the text being
 * edited. Config stores the settings first, and the constructor then opens the capture, looks up
 * the key objects and draws the labels. GetLetterMap is the centre: labels, disabled markers and
 * typed characters all come from it, so a key types what it shows as long as UpdateVisuals follows
 * each change of case or layout. Dispose ends the capture by accepting or cancelling, while the
 * screen object itself lives on until it is destroyed.
 */
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FEngFrontend.hpp"
#include "Frontend/Localization/Localize.hpp"

#include <cstdio>
#include <cstring>

FEKeyboard *FEKeyboard::mpInstance = nullptr;
unsigned int FEKeyboard::mnAcceptHash = 0;
unsigned int FEKeyboard::mnDeclineHash = 0;
eKEYBOARD_MODE FEKeyboard::mnMode = MODE_ALL_KEYS;
int FEKeyboard::mnMaxLength = 0;
const char *FEKeyboard::msInitString = nullptr;
const char *FEKeyboard::msTitleString = nullptr;
bool FEKeyboard::mbIsConfigured = false;
// Set by Initialize and cleared by Dispose, so it can already be null while mpInstance still
// points at the screen.
FEKeyboard *gFEKeyboard = nullptr;

namespace {

constexpr unsigned kExitComplete = 0xE1FDE1D1u;

// strchr also finds the terminator, so without the first test a key with no character would count
// as a member of every set.
bool InSet(const char *set, char c) {
    return c != 0 && std::strchr(set, c) != nullptr;
}
bool IsSymbol(char c) {
    return InSet(FEKeyboardTables::kSymbols, c);
}
bool IsNumericSymbol(char c) {
    return InSet(FEKeyboardTables::kNumericSymbols, c);
}
bool IsEmailSymbol(char c) {
    return InSet(FEKeyboardTables::kEmailSymbols, c);
}
bool IsNotInEmail(char c) {
    return InSet(FEKeyboardTables::kNotInEmail, c);
}

// A language without a row in the table gets layout 0.
int LayoutForLanguage(int language) {
    for (const FEKeyboardTables::LanguageLayout &l : FEKeyboardTables::kLanguageLayouts)
        if (l.Language == language)
            return l.Layout;
    return 0;
}

// A shadow format has two places for the separator before the number, an ordinary one has just
// one; the flag must match the format passed in.
FEString *FindKeyString(const char *package, const char *format, int key, bool shadow) {
    char name[32];
    if (shadow)
        std::snprintf(name, sizeof name, format, FEKeyboard::GetSeparator(), FEKeyboard::GetSeparator(), key);
    else
        std::snprintf(name, sizeof name, format, FEKeyboard::GetSeparator(), key);
    return FE::String::FindString(package, FEHashUpper(name));
}

FEObject *FindKeyObject(const char *package, const char *format, int key) {
    char name[32];
    std::snprintf(name, sizeof name, format, FEKeyboard::GetSeparator(), key);
    return FE::Object::FindObject(package, FEHashUpper(name));
}

void ShowCharacter(FEString *label, char c) {
    if (!label)
        return;
    // Going through unsigned char keeps characters above 127 positive: 0xE9 becomes 233, where a
    // signed char would give -23. A character of 0 makes an empty label.
    const short text[2] = {static_cast<short>(static_cast<unsigned char>(c)), 0};
    FE::String::SetString(label, text);
}

} // namespace

bool FEKeyboard::Config(int acceptHash, int declineHash, int maxLength, eKEYBOARD_MODE mode,
                        const char *initText, const char *title) {
    mnAcceptHash = static_cast<unsigned>(acceptHash);
    mnDeclineHash = static_cast<unsigned>(declineHash);
    mnMaxLength = maxLength;
    mnMode = mode;
    // Kept as copies: the caller's texts may go before a later keyboard
    // screen is made from this configuration.
    static char sInit[256], sTitle[256];
    // At most 255 characters are copied, so the last byte of the static buffer stays zero and ends
    // the text. strncpy also fills the rest with zeros, which leaves nothing of a longer earlier
    // text.
    msInitString = initText ? std::strncpy(sInit, initText, sizeof sInit - 1) : nullptr;
    msTitleString = title ? std::strncpy(sTitle, title, sizeof sTitle - 1) : nullptr;
    mbIsConfigured = true;
    return true;
}

const char *FEKeyboard::GetKeyboardPackageName(eKEYBOARD_MODE) {
    return "Keyboard.fng";
}

FEKeyboard::FEKeyboard(ScreenConstructorData *data) : MenuScreen(data) {
    if (FESound::mInstance)
        FESound::mInstance->PushSoundTemplate(kSoundTemplate);
    // Capturing begins before Initialize, because Mode() asks the manager once it captures, and
    // Initialize uses the mode to set the starting case. UpdateVisuals comes after both, as it
    // needs the layout and the key objects.
    gKeyboardManager.BeginInputCapturing(mnMaxLength, mnMode, GetPackage(), kMainText, kBlinker,
                                         msInitString);
    mThis = GetPackage();
    Initialize();
    UpdateVisuals();
    mpInstance = this;
}

FEKeyboard::~FEKeyboard() {
    gKeyboardManager.ForgetPackage(mThis);
    if (FESound::mInstance)
        FESound::mInstance->PopSoundTemplate();
    // The pointers are cleared only if they still name this screen, so a keyboard opened in the
    // meantime keeps its own.
    if (mpInstance == this)
        mpInstance = nullptr;
    if (gFEKeyboard == this)
        gFEKeyboard = nullptr;
}

// While capturing, the manager's mode counts, so a later Config can't change the rules of a
// keyboard already in use.
eKEYBOARD_MODE FEKeyboard::Mode() const {
    return gKeyboardManager.IsCapturing() ? gKeyboardManager.GetMode() : mnMode;
}

void FEKeyboard::Dispose(bool cancel) {
    if (cancel)
        gKeyboardManager.CancelInput();
    else
        gKeyboardManager.AcceptInput();
    mbIsConfigured = false;
    gFEKeyboard = nullptr;
}

void FEKeyboard::MoveCursor(int delta) {
    gKeyboardManager.MoveCursor(delta);
}

void FEKeyboard::AppendLetter(int key) {
    AppendChar(GetLetterMap(key));
}

void FEKeyboard::AppendChar(char c) {
    gKeyboardManager.NotifyChar(static_cast<unsigned char>(c));
}

void FEKeyboard::AppendSpace() {
    if (Mode() == MODE_ALL_KEYS)
        AppendChar(' ');
}

void FEKeyboard::AppendBackspace() {
    AppendChar(8);
}

int FEKeyboard::GetCase() const {
    // Shift inverts caps lock: either one alone gives upper case, both together give lower case.
    return mbCaps != mbShift ? 1 : 0;
}

void FEKeyboard::ToggleCapsLock() {
    mbShift = false;
    mbCaps = !mbCaps;
    // File names stay in upper case: the toggle is overruled here, and with shift cleared GetCase
    // returns 1.
    if (Mode() == MODE_FILENAME)
        mbCaps = true;
    UpdateVisuals();
}

// Gives the character a key types in the current mode and case, or 0 if it types none. An unusable
// layout index falls back to layout 0.
char FEKeyboard::GetLetterMap(int key) const {
    if (key < 0 || key >= kNumKeys)
        return 0;
    const int layout =
        mnLetterMapIndex >= 0 && mnLetterMapIndex < FEKeyboardTables::kNumLayouts ? mnLetterMapIndex : 0;
    const int kase = GetCase();
    const char c = static_cast<char>(FEKeyboardTables::kLetterMap[layout][kase][key]);
    const char lower = static_cast<char>(FEKeyboardTables::kLetterMap[layout][0][key]);
    switch (Mode()) {
    case MODE_ALL_KEYS:
        if (mbOnSpecialCharacters)
            return static_cast<char>(
                FEKeyboardTables::kLetterMap[FEKeyboardTables::kSpecialLayout][kase][key]);
        return c;
    case MODE_ALPHANUMERIC:
    case MODE_ALPHANUMERIC_PASSWORD:
    case MODE_FILENAME:
        return IsSymbol(c) ? 0 : c;
    case MODE_EMAIL: {
        // In upper case a digit key may carry a symbol; for email such a key falls back to its
        // lower-case character. The ban on characters is tested after this swap, on what would
        // really be typed.
        const char e = IsEmailSymbol(c) || IsNumericSymbol(c) ? lower : c;
        return IsNotInEmail(e) ? 0 : e;
    }
    case MODE_PROFILE_ENTRY:
        // This test has to precede IsSymbol, which could otherwise turn the key off instead of
        // giving its lower-case character.
        if (IsNumericSymbol(c))
            return lower;
        return IsSymbol(c) ? 0 : c;
    }
    return c;
}

bool FEKeyboard::IsKeyDisabled(int key) const {
    const char c = GetLetterMap(key);
    if (c == 0)
        return true;
    switch (Mode()) {
    case MODE_ALPHANUMERIC:
    case MODE_ALPHANUMERIC_PASSWORD:
    case MODE_FILENAME:
        return IsSymbol(c);
    case MODE_EMAIL:
        return IsNotInEmail(c);
    default:
        return false;
    }
}

int FEKeyboard::IsKeyButton(FEObject *object) const {
    // Buttons that weren't found may be null in the array, so a null object has to be refused
    // before the search or it could match one.
    if (!object)
        return -1;
    for (int k = 0; k < kNumKeys; ++k)
        if (mpKeyButton[k] == object)
            return k;
    return -1;
}

void FEKeyboard::Initialize() {
    const char *pkg = GetPackageName();
    mnLetterMapIndex = LayoutForLanguage(static_cast<int>(Localize::GetCurrentLanguage()));
    // The triggers move the cursor: their glyphs go beside the text.
    FE::Image::SetButtonTexture(FE::Image::FindImage(pkg, kGlyphImage1), FindButtonTextureForLanguage(0));
    FE::Image::SetButtonTexture(FE::Image::FindImage(pkg, kGlyphImage2), FindButtonTextureForLanguage(2));
    mbShift = false;
    mbCaps = false;
    mbOnSpecialCharacters = false;
    const eKEYBOARD_MODE mode = Mode();
    if (mode == MODE_FILENAME || mode == MODE_PROFILE_ENTRY)
        mbCaps = true;
    for (int k = 0; k < kNumKeys; ++k) {
        // The array counts from 0, the names from 01: index 0 looks up KEYNUM_01,
        // KEYNUM_SHADOW_01, KEY_01 and "KEY_01 DISABLE".
        mpKeyName[k] = FindKeyString(pkg, "KEYNUM%s%.2d", k + 1, false);
        mpKeyNameShadow[k] = FindKeyString(pkg, "KEYNUM%sSHADOW%s%.2d", k + 1, true);
        mpKeyButton[k] = FindKeyObject(pkg, "KEY%s%.2d", k + 1);
        mpKeyDisable[k] = FindKeyObject(pkg, "KEY%s%.2d DISABLE", k + 1);
    }
    FE::String::SetLanguageHash(pkg, kHeaderText, kHeaderTextHash);
    if (msTitleString) {
        FE::String::Printf(pkg, kTitle, "{0:s}", msTitleString);
        FE::Object::SetScript(pkg, kTitleCompanion, FEHashUpper("SHOW"), true);
    }
    gFEKeyboard = this;
}

void FEKeyboard::UpdateVisuals() {
    for (int k = 0; k < kNumKeys; ++k) {
        const char c = GetLetterMap(k);
        ShowCharacter(mpKeyName[k], c);
        ShowCharacter(mpKeyNameShadow[k], c);
        if (mpKeyDisable[k])
            FE::Object::SetScript(mpKeyDisable[k], FEHashUpper(IsKeyDisabled(k) ? "SHOW" : "HIDE"), true);
    }
    FE::String::SetLanguageHash(GetPackageName(), kCaseIndicator,
                                GetCase() ? kUpperCaseText : kLowerCaseText);
}

void FEKeyboard::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    switch (msg) {
    case PAD_UP:
        FESound::PlayId(6);
        return;
    case PAD_DOWN:
        FESound::PlayId(5);
        return;
    case PAD_LEFT:
        FESound::PlayId(7);
        return;
    case PAD_RIGHT:
        FESound::PlayId(8);
        return;
    case BUTTON_PRESSED: {
        const int key = IsKeyButton(obj);
        // A disabled button can still be pressed; without the second test it would send character
        // 0 to the manager.
        if (key >= 0 && GetLetterMap(key) != 0)
            AppendLetter(key);
        return;
    }
    case kBackspace: {
        const uint16_t *text = gKeyboardManager.GetWideString();
        // With nothing to delete, a sound is played and the manager gets no backspace.
        if (gKeyboardManager.IsCapturing() && text[0] != 0)
            AppendBackspace();
        else
            FESound::PlayId(26);
        return;
    }
    case kSpace:
        AppendSpace();
        return;
    case kCapsToggle:
        ToggleCapsLock();
        return;
    case PAD_LTRIGGER:
        MoveCursor(-1);
        return;
    case PAD_RTRIGGER:
        MoveCursor(1);
        return;
    case PAD_START:
        // The base class handles the message before Dispose ends the capture.
        MenuScreen::NotificationMessage(msg, obj, param1, param2);
        Dispose(false);
        return;
    case kExitComplete:
        if (gKeyboardManager.GetWideString()[0] != 0)
            Dispose(false);
        MenuScreen::NotificationMessage(msg, obj, param1, param2);
        return;
    case PAD_BACK:
        // Passing -1 as declineHash to Config gives 0xFFFFFFFF, which makes this button do
        // nothing: the message doesn't even reach the base class.
        if (mnDeclineHash != 0xFFFFFFFFu) {
            MenuScreen::NotificationMessage(msg, obj, param1, param2);
            Dispose(true);
        }
        return;
    default:
        MenuScreen::NotificationMessage(msg, obj, param1, param2);
        return;
    }
}
