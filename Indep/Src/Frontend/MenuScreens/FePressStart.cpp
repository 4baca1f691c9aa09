/*
 * Claims sInstance while the screen lives, puts up the prompt, and filters pad messages by the
 * port they came from. Back and start are checked against player 1's port first; what passes, like
 * every other message, goes on to the base menu screen.
 */
#include "Frontend/MenuScreens/FePressStart.hpp"

#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"

FePressStart::FePressStart(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    Setup();
}

FePressStart::~FePressStart() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FePressStart::Setup() {
    FE::String::SetLanguageHash(PackageFilename, kPrompt, kPromptText);
}

void FePressStart::SetPlayerNum(int n) {
    mPlayerNum = n;
    if (FEManager::mInstance)
        FEManager::mInstance->mCurrControllingPlayer = n;
}

void FePressStart::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    FEManager *fe = FEManager::mInstance;
    // The pads a message came from are its first parameter here (the
    // second is left 0 by the screens' dispatch).
    const int port = cFEng::MapControlMaskToJoyport(param1);
    // Without a manager this is false, so back returns before fe is used; start tests fe itself.
    const bool fromPlayer1 = fe && port == fe->GetPlayersJoystickPort(0);
    if (msg == PAD_BACK) {
        if (!fromPlayer1)
            return;
        fe->mCurrControllingPlayer = 0;
    } else if (msg == PAD_START) {
        if (fromPlayer1 || !fe)
            return;
        fe->SetPlayersJoystickPort(mPlayerNum, port);
    }
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}
