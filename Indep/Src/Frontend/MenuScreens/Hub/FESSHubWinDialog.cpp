/*
 * Fills and runs the split-screen result screen. When its entry animation completes it makes the
 * first button current. Sound requests pass through a filter that compares the current button with
 * the last one heard, and the scores and header are written only when ShowFESSHubWinDialog is
 * called.
 */
#include "Frontend/MenuScreens/Hub/FESSHubWinDialog.hpp"

#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"

namespace {
// Highlight moves that would repeat the sound of the button already current.
constexpr unsigned kSoundMessageA = 0x480DF13Fu;
constexpr unsigned kSoundMessageB = 0xB205316Cu;
} // namespace

const unsigned FESSHubWinDialog::sButtonHashes[3] = {0xD93FE803u, 0x263A24C4u, 0x73346185u};

FESSHubWinDialog::FESSHubWinDialog(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
}

FESSHubWinDialog::~FESSHubWinDialog() {
    // A newer dialog may already have taken sInstance, and destroying the older one must not clear
    // it.
    if (sInstance == this)
        sInstance = nullptr;
}

void FESSHubWinDialog::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    if (msg == kEnterComplete)
        FE::Button::SetCurrentButton(GetPackageName(), sButtonHashes[0], true);
}

eMenuSoundTriggers FESSHubWinDialog::NotifySoundMessage(unsigned msg, eMenuSoundTriggers sound) {
    if (msg != kSoundMessageA && msg != kSoundMessageB)
        return sound;
    FEObject *current = FE::Button::GetCurrentButton(GetPackageName());
    // mLastButtonHash starts at 0, so the first move sounds; a second message on the same button
    // is silent until another button has been current.
    if (!current || current->NameHash == mLastButtonHash)
        return UISND_NONE;
    mLastButtonHash = current->NameHash;
    return sound;
}

void FESSHubWinDialog::ShowFESSHubWinDialog(unsigned score1, unsigned score2, const char *text) {
    const char *pkg = GetPackageName();
    FE::String::Printf(pkg, sPlayer1ScoreNameHash, "{0:d}", static_cast<int>(score1));
    FE::String::Printf(pkg, sPlayer2ScoreNameHash, "{0:d}", static_cast<int>(score2));
    // A null text blanks the header.
    FE::String::Printf(pkg, sHeaderNameHash, "{0:s}", text ? text : "");
}
