/*
 * Takes a code from the on-screen keyboard, looks it up in a table and unlocks the easter egg
 * whose number is the matching row. BeginCodeEntry opens the keyboard and NotificationMessage
 * stores the accepted text. Checking is a separate step: VerifyCode works on whatever mCodeString
 * holds and reports through a dialog.
 */
#include "Frontend/MenuScreens/FeCodeEntryScreen.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/DataLogic/EasterEggs.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/feKeyboardInput.hpp"

#include <cstring>

#include "Frontend/MenuScreens/FeCodeEntryTable.inc"

FeCodeEntryScreen::FeCodeEntryScreen(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    FE::Object::SetScript(PackageFilename, 0x07533C97u, FEHashUpper("HIDE"), true);
    std::strcpy(mCodeString, "**********");
    FE::String::SetLanguageHash(PackageFilename, FEHashUpper("MAIN_STRING"), 0xAF0F5DD3u);
    FE::String::SetLanguageHash(PackageFilename, FEHashUpper("TEXT_GROUP_1"), 0x8926193Cu);
    FE::String::SetLanguageHash(PackageFilename, FEHashUpper("TEXT_GROUP_2"), 0xCB264EADu);
    gEasterEggs.Activate();
}

FeCodeEntryScreen::~FeCodeEntryScreen() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FeCodeEntryScreen::BeginCodeEntry(unsigned int promptHash) {
    FEDialogScreen::ShowKeyboard(0, MODE_ALL_KEYS, "", Localize::GetLocalizedString(promptHash), kCodeSize,
                                 false, 0);
    mKeyBoardActive = true;
}

void FeCodeEntryScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    // Keyboard messages count only while an entry started by BeginCodeEntry is open. Cancelling
    // keeps the previous code.
    if (!mKeyBoardActive)
        return;
    if (msg == kAccepted) {
        const char *text = gKeyboardManager.GetString();
        // At most 25 characters whatever the keyboard hands over.
        std::strncpy(mCodeString, text ? text : "", kCodeSize - 1);
        // strncpy adds no terminator when the text has 25 or more characters.
        mCodeString[kCodeSize - 1] = '\0';
        mKeyBoardActive = false;
    } else if (msg == kCancelled) {
        mKeyBoardActive = false;
    }
}

int FeCodeEntryScreen::FindCode(const char *code) {
    for (int row = 0; row < kNumCodedUnlockStrings; ++row)
        if (CodedUnlockStrings[row] && std::strcmp(code, CodedUnlockStrings[row]) == 0)
            return row;
    return -1;
}

void FeCodeEntryScreen::VerifyCode() {
    // Lower-cases the stored code in place, so only table rows without capitals can match.
    for (char &c : mCodeString)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const int item = FindCode(mCodeString);
    if (item < 0) {
        FEDialogScreen::ShowOk(kNoSuchCode);
        return;
    }
    if (gEasterEggs.IsEasterEggUnlocked(item)) {
        FEDialogScreen::ShowOk(kAlreadyUnlocked);
        return;
    }
    // These two items need garage room, so the limit is checked before anything is unlocked.
    if (item == 5 || item == 15) {
        DALVehicleCommands::MaximumPurchasedCarsReached full;
        gTheDALManager.HandleCommand(&full, -1);
        if (full.mIsAtMaximum) {
            FEDialogScreen::ShowOk(kGarageFull);
            return;
        }
    }
    if (UnlockItem(item))
        FEDialogScreen::ShowOk(kUnlocked);
}

bool FeCodeEntryScreen::UnlockItem(int item) {
    // Repeats the check because UnlockItem can be called without VerifyCode; false means nothing
    // was newly unlocked.
    if (gEasterEggs.IsEasterEggUnlocked(item))
        return false;
    return gEasterEggs.NewActivateEasterEgg(item);
}
