/*
 * Connects the memory-card library to the front-end flows and to the modal dialog. Each library
 * answer enters through an On... method, goes down the chain of children to the innermost flow,
 * and is handled there by a Handle... hook before the task is reported done. Messages take a
 * similar path but report the task done inside their own hooks. The two waiting flags tie the
 * dialog, the player's button and ExitFlow together: an exit asked for while input is pending is
 * held back.
 */
#include "Frontend/StateManagers/Memcard/MCStateManager.hpp"

#include "FEng/FEPackage.hpp"
#include "FEng/FEPackagePriorities.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"

namespace Qiv::Memcard {

using namespace OvurmcIface;

MCStateManager::MCStateManager(FEStateManager *parent, int entryPoint) : FEStateManager(parent, entryPoint) {}

// Unregisters only if this flow is still the registered one. A flow that registered later must not
// lose its place when an older one is destroyed.
MCStateManager::~MCStateManager() {
    JyxMemcardInterface *fe = JyxMemcardInterface::sInstance;
    if (fe && fe->GetMCStateManager() == this)
        fe->RegisterInterface(nullptr);
}

// Can be null, so callers in this file test the result before using it.
MemcardManager *MCStateManager::Manager() {
    return MemcardManager::spInstance;
}

void MCStateManager::TaskDone() {
    JyxMemcardInterface::TaskDone();
}

bool MCStateManager::HandleIsGameMode(int mode) {
    return mode == eFE_GAME_MODE_MEMCARD;
}

// Acts only when the pause package has control; otherwise the error package on top could belong to
// something else.
void MCStateManager::PopPauseError() {
    if (cFEng::mInstance && cFEng::mInstance->IsPackageInControl(kPausePackage))
        cFEng::mInstance->PopErrorPackage();
}

void MCStateManager::ShowLibraryMessages() {
    // The manager makes no library call while a log replays.
    if (MemcardManager *manager = Manager())
        manager->ShowMessages(true);
}

// ---- Callback routing: the deepest running child hears each answer.

#define MC_ROUTE(Call, Hook)                                                                                 \
    if (mpChild && mpChild == GetChildManager()) {                                                           \
        mpChild->Call;                                                                                       \
        return;                                                                                              \
    }                                                                                                        \
    PopBackdrop();                                                                                           \
    Hook;                                                                                                    \
    TaskDone();

// Shared shape of the routed callbacks. mpChild is compared with GetChildManager() before it is
// used, because nothing in this file clears it when a child ends, and a stale pointer must not be
// followed. The return after forwarding matters too: with two nested flows, only the inner one
// runs its hook and calls TaskDone, so one answer completes one task. The backdrop goes before the
// hook, which may put up a screen of its own.
void MCStateManager::OnBootupCheckDone(CardStatus status, const BootupCheckResults &results) {
    MC_ROUTE(OnBootupCheckDone(status, results), HandleBootupCheckDone(status, results))
}
void MCStateManager::OnCardChanged(TaskResult result, CardStatus status) {
    MC_ROUTE(OnCardChanged(result, status), HandleCardChanged(result, status))
}
void MCStateManager::OnCardChecked(const CardInfo *info) {
    MC_ROUTE(OnCardChecked(info), HandleCardChecked(info))
}
void MCStateManager::OnCardRemoved() {
    MC_ROUTE(OnCardRemoved(), HandleCardRemoved())
}
void MCStateManager::OnDeleteDone(const char *name) {
    MC_ROUTE(OnDeleteDone(name), HandleDeleteDone(name))
}
void MCStateManager::OnFailed(TaskResult result, CardStatus status) {
    MC_ROUTE(OnFailed(result, status), HandleFailed(result, status))
}
void MCStateManager::OnFindEntriesDone(CardStatus status) {
    MC_ROUTE(OnFindEntriesDone(status), HandleFindEntriesDone(status))
}
void MCStateManager::OnLoadDone(const char *name) {
    MC_ROUTE(OnLoadDone(name), HandleLoadDone(name))
}
void MCStateManager::OnRetry(CardStatus status) {
    MC_ROUTE(OnRetry(status), HandleRetry(status))
}
void MCStateManager::OnSaveDone(const char *name) {
    MC_ROUTE(OnSaveDone(name), HandleSaveDone(name))
}
void MCStateManager::OnSaveCheckDone(TaskResult result, CardStatus status) {
    MC_ROUTE(OnSaveCheckDone(result, status), HandleSaveCheckDone(result, status))
}
void MCStateManager::OnSetActiveCardDone(TaskResult result, CardStatus status) {
    MC_ROUTE(OnSetActiveCardDone(result, status), HandleSetActiveCardDone(result, status))
}
void MCStateManager::OnSetAutosaveDone(TaskResult result, CardStatus status, AutosaveState state) {
    MC_ROUTE(OnSetAutosaveDone(result, status, state), HandleSetAutosaveDone(result, status, state))
}
void MCStateManager::OnSetMonitorDone(CardStatus status, MonitorState state) {
    MC_ROUTE(OnSetMonitorDone(status, state), HandleSetMonitorDone(status, state))
}

#undef MC_ROUTE

// Not built on MC_ROUTE: the backdrop is left alone and TaskDone is left to HandleShowMessage, so
// an override of that hook takes over the duty of calling it.
void MCStateManager::OnShowMessage(const char16_t *text, unsigned int numButtons,
                                   const char16_t *const *buttons) {
    if (mpChild && mpChild == GetChildManager()) {
        mpChild->OnShowMessage(text, numButtons, buttons);
        return;
    }
    HandleShowMessage(text, numButtons, buttons);
}

void MCStateManager::OnClearMessage() {
    if (mpChild && mpChild == GetChildManager()) {
        mpChild->OnClearMessage();
        return;
    }
    HandleClearMessage();
}

// A question rather than an answer to a task, so there is no TaskDone here. The innermost flow
// decides for the whole chain.
bool MCStateManager::OnUnplugMessageAllowed() {
    if (mpChild && mpChild == GetChildManager())
        return mpChild->OnUnplugMessageAllowed();
    return HandleIsUnplugMessageAllowed();
}

// ---- The library's messages

void MCStateManager::HandleShowMessage(const char16_t *text, unsigned int numButtons,
                                       const char16_t *const *buttons) {
    // The pause error and the autosave icon are cleared away before the dialog is opened.
    PopPauseError();
    HideAutosaveIcon();
    // A message without buttons sets neither waiting flag. IsMemcardDialogUp then stays false for
    // it, and ExitFlow is not held back.
    if (numButtons != 0) {
        mWaitingForOvurMemcardInput = true;
        mWaitingForInput = true;
    }
    mOvurMemcardMessageUp = true;
    // A fourth button is never shown.
    const char16_t *shown[3] = {};
    // Slots without a label stay null. With two buttons, shown[2] is null; with four, the loop
    // stops after the third; a null array leaves all three empty.
    for (unsigned int i = 0; i < 3 && i < numButtons && buttons; ++i)
        shown[i] = buttons[i];
    if (IsPauseNeeded())
        RequestPause();
    // The dialog takes 16-bit text as unsigned short pointers, so only the pointer type changes
    // here and no characters are converted.
    auto wide = [](const char16_t *s) {
        return reinterpret_cast<unsigned short *>(const_cast<char16_t *>(s));
    };
    FEDialogScreen::ShowDialog(wide(text), wide(shown[0]), wide(shown[1]), wide(shown[2]), false);
    TaskDone();
}

void MCStateManager::HandleClearMessage() {
    TaskDone();
}

bool MCStateManager::IsMemcardDialogUp() const {
    return FEDialogScreen::sInstance != nullptr && mWaitingForOvurMemcardInput;
}

// Maps the dialog's button position to the library's choice: the hash of button 0 gives
// CHOICE_OPTION1, that of button 2 gives CHOICE_OPTION3. A hash that matches none gives
// CHOICE_NONE.
OvurmcIface::MessageChoices MCStateManager::TranslateButtonHash(unsigned int buttonHash) const {
    static constexpr MessageChoices kChoices[3] = {CHOICE_OPTION1, CHOICE_OPTION2, CHOICE_OPTION3};
    for (int i = 0; i < 3; ++i)
        if (buttonHash == FEDialogScreen::GetButtonHash(i))
            return kChoices[i];
    return CHOICE_NONE;
}

bool MCStateManager::OnMessageDone(unsigned int buttonHash) {
    // False tells the caller that the button was not meant for the library, so it can be handled
    // elsewhere.
    if (!IsMemcardDialogUp() || !mWaitingForOvurMemcardInput)
        return false;
    // Both flags are cleared before the library is told, so that a new message raised from inside
    // MessageDone can set them again without being overwritten.
    mWaitingForInput = false;
    mWaitingForOvurMemcardInput = false;
    if (MemcardManager *manager = Manager())
        manager->MessageDone(TranslateButtonHash(buttonHash));
    return true;
}

// Runs for any screen that closes, so mOvurMemcardMessageUp is used to pick out a library message.
// If a button already answered it, the waiting flag is down and only TaskDone remains.
void MCStateManager::HandleScreenDestructed() {
    if (!mOvurMemcardMessageUp)
        return;
    mOvurMemcardMessageUp = false;
    if (mWaitingForOvurMemcardInput) {
        // The dialog went without a button: the library still gets an answer.
        mWaitingForOvurMemcardInput = false;
        mWaitingForInput = false;
        // mLastchoice is the answer for a dialog closed without a button. It is reset afterwards
        // so that it cannot leak into the next message.
        if (MemcardManager *manager = Manager())
            manager->MessageDone(mLastchoice);
        mLastchoice = CHOICE_NONE;
        // Finishes an exit that ExitFlow had to hold back. mWaitingForInput was cleared just
        // above, so this time the call goes through to Exit.
        if (mExiting)
            ExitFlow(mExitPoint);
    }
    TaskDone();
}

// ---- The autosave icon

void MCStateManager::ShowAutosaveIcon() {
    if (mAutosaveIconShowing)
        return;
    // The flag is set even if the overlay is already on screen or there is no cFEng, so repeated
    // calls return early until HideAutosaveIcon clears it.
    mAutosaveIconShowing = true;
    cFEng *eng = cFEng::mInstance;
    if (eng && !eng->IsPackagePushed(kAutosaveOverlay)) {
        eng->QueuePackageMessage(kOverlayShow, nullptr, nullptr);
        eng->PushNoControlPackage(kAutosaveOverlay, FE_PACKAGE_PRIORITY_CLOSEST, 0);
    }
}

void MCStateManager::HideAutosaveIcon() {
    if (!mAutosaveIconShowing)
        return;
    mAutosaveIconShowing = false;
    cFEng *eng = cFEng::mInstance;
    if (eng && eng->IsPackagePushed(kAutosaveOverlay)) {
        // The hide message needs the name of the package in control. Without one the message is
        // skipped, but the overlay is still popped.
        if (FEPackage *control = eng->FindPackageWithControl())
            eng->QueuePackageMessage(kOverlayHide, control->GetName(), nullptr);
        eng->PopNoControlPackage(kAutosaveOverlay);
    }
}

// ---- Children and the exit

void MCStateManager::PushMCChildManager(MCStateManager *child, int state) {
    // Set before the push, so an answer arriving while the child is being pushed is routed to it
    // as soon as GetChildManager() reports it.
    mpChild = child;
    PushChildManager(child, state);
}

void MCStateManager::SwitchMCChildManager(MCStateManager *child, int state) {
    SwitchChildManager(child, state, 1);
    mpChild = child;
}

// Marks the flow as ending at once but leaves only if no input is pending. With a dialog open,
// HandleScreenDestructed makes the call again when the dialog closes unanswered.
void MCStateManager::ExitFlow() {
    mExiting = true;
    if (!mWaitingForInput)
        Exit(true);
}

} // namespace Qiv::Memcard
