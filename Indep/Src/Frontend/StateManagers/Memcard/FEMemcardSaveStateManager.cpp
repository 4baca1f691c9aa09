/*
 * Runs three flows as state machines: writing one save file, reading one, and switching the
 * library's autosave back on. Start picks the first state, HandleStateChange sends that state's
 * request to the MemcardManager, and the done and failed callbacks choose the next state, mostly
 * after checking mCurState so that a reply to another step is ignored. The result is kept in
 * mExitPoint while closing steps run. A finished save, a failed save and a completed whole load
 * all push the autosave flow as a child before they leave.
 */
#include "Frontend/StateManagers/Memcard/FEMemcardSaveStateManager.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"

using namespace Qiv::Memcard;
using namespace OvurmcIface;

// Autosave counts as on when the option can be read and is not 0. The left side of the && fills
// the variable before the right side looks at it, and a failed read means off.
bool MemcardAutosaveOptionOn() {
    int on = 0;
    return gTheDALManager.GetInt(DAL_OPTIONS_AUTOSAVE_ON, on, -1, -1, -1) && on != 0;
}

void MemcardSetAutosaveOption(bool on) {
    gTheDALManager.SetInt(DAL_OPTIONS_AUTOSAVE_ON, on ? 1 : 0, -1, -1, -1);
}

namespace {
// Button 1 is the yes answer; any other hash is treated as a no by the callers.
bool IsAffirmative(unsigned int buttonHash) {
    return buttonHash == FEDialogScreen::GetButtonHash(1);
}
// A null file is not a profile, so the message pickers below fall to their other hash for it.
bool IsProfile(const IMemcardFile *file) {
    return file && file->GetSaveType() == 0;
}
} // namespace

// ---- Save

FEMemcardSaveStateManager *FEMemcardSaveStateManager::CreateInstance(FEStateManager *parent,
                                                                     IMemcardFile *file, int entryPoint) {
    // Callers get the console's subclass through the base pointer, which is where the overwrite
    // question and the retry after a failure come from.
    return new PS2SaveStateManager(parent, file, entryPoint);
}

// A file that was not saved before, or a null file, needs no question, and Start then goes
// straight to the monitor request.
bool PS2SaveStateManager::ShowDestructiveSavePromt() const {
    return mpFile && mpFile->mSaved;
}

// The entry point outranks the file type. For entries without a message of their own the file
// decides: ENTRY_DEFAULT with a file of save type 0 gives 0xE3E7A6C6, with another type or a null
// file 0x82B17607.
unsigned int FEMemcardSaveStateManager::GetConfirmSaveMsgHash() const {
    if (mEntryPoint == ENTRY_SAVE)
        return 0x3EE530DAu;
    if (mEntryPoint == ENTRY_SAVE_AUTOLOGIN)
        return 0x4DC4DF5Au;
    return IsProfile(mpFile) ? 0xE3E7A6C6u : 0x82B17607u;
}

unsigned int FEMemcardSaveStateManager::GetSavePromtHash() const {
    return IsProfile(mpFile) ? 0x1AF40FEEu : 0u;
}

// Success is assumed first and replaced when a later step fails or the player backs out. With no
// question to ask, the flow begins with the same monitor request that a yes sends in
// HandleButtonPressed.
void FEMemcardSaveStateManager::Start() {
    mExitPoint = EXIT_SUCCESSFUL;
    if (ShowDestructiveSavePromt())
        ShowDialog(MEMSTATE_CONFIRM_SAVE);
    else if (MemcardManager *manager = Manager())
        manager->SetMonitor(MONITOR_OFF);
}

// mCurState must already hold the dialog's state, as it selects the message. mWaitingForInput lets
// one answer in; HandleButtonPressed and HandlePadBack clear it again.
void FEMemcardSaveStateManager::HandleShowDialog() {
    mWaitingForInput = true;
    if (mCurState == MEMSTATE_CONFIRM_SAVE)
        FEDialogScreen::ShowYesNo(GetConfirmSaveMsgHash());
    else if (mCurState == MEMSTATE_CONFIRM_SAVE_PROMPT)
        FEDialogScreen::ShowYesNo(GetSavePromtHash());
}

void FEMemcardSaveStateManager::HandleStateChange() {
    MemcardManager *manager = Manager();
    switch (mCurState) {
    // The write waits for the reply to this request: HandleSetAutosaveDone is what moves on to
    // MEMSTATE_SAVING.
    case MEMSTATE_DISABLING_AUTOSAVE_FOR_SAVE:
        ShowLibraryMessages();
        if (manager)
            manager->SetAutosave(AUTOSAVE_DISABLE);
        break;
    case MEMSTATE_SAVING:
        PushBackdrop();
        // Set before the save is requested, so a card removal arriving from here on is left to the
        // library's failure report. It stays set through a retry.
        mbStartedSave = true;
        if (manager)
            manager->Save(mpFile, false);
        break;
    case MEMSTATE_POP_TO_EXIT:
        mWaitingForInput = false;
        ExitFlow();
        break;
    default:
        break;
    }
}

void FEMemcardSaveStateManager::HandleButtonPressed(unsigned int buttonHash) {
    // A library message comes first and takes the press as its answer. mWaitingForInput is left
    // alone, so a question of this flow that is still open keeps waiting.
    if (IsMemcardDialogUp()) {
        OnMessageDone(buttonHash);
        return;
    }
    if (!mWaitingForInput)
        return;
    // Cleared before acting, so that a second press cannot answer the same question again.
    mWaitingForInput = false;
    if (mCurState != MEMSTATE_CONFIRM_SAVE && mCurState != MEMSTATE_CONFIRM_SAVE_PROMPT)
        return;
    if (IsAffirmative(buttonHash)) {
        if (MemcardManager *manager = Manager())
            manager->SetMonitor(MONITOR_OFF);
    } else {
        ExitFlow(EXIT_USER_BACKED_OUT);
    }
}

// Going back is a no to either question. While a library message is up it does nothing here,
// unlike a button press, which is passed on to the message.
void FEMemcardSaveStateManager::HandlePadBack() {
    if (!mWaitingForInput || IsMemcardDialogUp())
        return;
    mWaitingForInput = false;
    if (mCurState == MEMSTATE_CONFIRM_SAVE || mCurState == MEMSTATE_CONFIRM_SAVE_PROMPT)
        ExitFlow(EXIT_USER_BACKED_OUT);
}

void FEMemcardSaveStateManager::HandleSetMonitorDone(CardStatus, MonitorState) {
    ChangeState(MEMSTATE_DISABLING_AUTOSAVE_FOR_SAVE);
}

void FEMemcardSaveStateManager::HandleSetAutosaveDone(TaskResult, CardStatus, AutosaveState) {
    if (mCurState == MEMSTATE_DISABLING_AUTOSAVE_FOR_SAVE)
        ChangeState(MEMSTATE_SAVING);
}

// Both a finished write and a final failure come through here. HandleChildFlowDone leaves the save
// flow when the child ends.
void FEMemcardSaveStateManager::ReenableAutosave() {
    PushMCChildManager(FEMemcardEnableAutosaveStateManager::CreateInstance(
                           this, mpFile, FEMemcardEnableAutosaveStateManager::ENTRY_RE_ENABLE),
                       MEMSTATE_REENABLE_AUTOSAVE_FLOW);
}

// mExitPoint is not touched on this path, so the success set in Start is what the exit after the
// child flow reports.
void FEMemcardSaveStateManager::HandleSaveDone(const char *) {
    if (mCurState != MEMSTATE_SAVING)
        return;
    MemcardReportFile("saved", mpFile);
    ReenableAutosave();
}

// Failures are sorted in order. During the closing steps they are dropped, as the outcome is
// already settled; a retry during the write enters MEMSTATE_SAVING again; the rest end as failed.
// RESULT_RETRY while autosave is being disabled, for example, is not repeated, because the retry
// is tied to MEMSTATE_SAVING.
void FEMemcardSaveStateManager::HandleFailed(TaskResult result, CardStatus) {
    if (mCurState == MEMSTATE_REENABLE_AUTOSAVE_FLOW || mCurState == MEMSTATE_POP_TO_EXIT)
        return;
    if (mCurState == MEMSTATE_SAVING && result == RESULT_RETRY && RetryOnFailure()) {
        ChangeState(MEMSTATE_SAVING);
        return;
    }
    // A failure before the write leaves the library's autosave as it was
    // only when it was never switched off; switching it back is harmless.
    mExitPoint = EXIT_FAILED;
    // EXIT_FAILED waits in mExitPoint while the child runs. HandleChildFlowDone then calls
    // ExitFlow without an argument, which keeps it.
    ReenableAutosave();
}

void FEMemcardSaveStateManager::HandleCardRemoved() {
    // Once the write is handed over, the library reports its own failure.
    if (mbStartedSave)
        return;
    // An exit already under way must not be started twice, so just its reason is changed.
    if (mExiting)
        mExitPoint = EXIT_CARD_REMOVED;
    else
        ExitFlow(EXIT_CARD_REMOVED);
}

// The child's exit point is ignored: the result of the save decides how this flow ends, not what
// became of autosave.
void FEMemcardSaveStateManager::HandleChildFlowDone(int) {
    mpChild = nullptr;
    if (mCurState == MEMSTATE_REENABLE_AUTOSAVE_FLOW)
        ExitFlow();
}

// Leaving can take two passes. With a dialog up, the dialog is popped first and
// MEMSTATE_POP_TO_EXIT calls this again; with none up, the base class ends the flow. mExiting is
// set in the first pass so that HandleCardRemoved can tell that an exit has begun.
void FEMemcardSaveStateManager::ExitFlow() {
    mExiting = true;
    if (FEDialogScreen::sInstance) {
        PopBack(MEMSTATE_POP_TO_EXIT);
        return;
    }
    MCStateManager::ExitFlow();
}

// ---- Load

FEMemcardLoadStateManager *FEMemcardLoadStateManager::CreateInstance(FEStateManager *parent,
                                                                     IMemcardFile *file, int entryPoint) {
    return new PS2LoadStateManager(parent, file, entryPoint);
}

// Silent and header loads go ahead without asking. Otherwise the question is asked when the file
// is already loaded, since its present contents are at stake.
bool FEMemcardLoadStateManager::ShowDestructiveLoadPromt() const {
    if (mEntryPoint == ENTRY_SILENT_LOAD || mEntryPoint == ENTRY_LOAD_HEADER)
        return false;
    return mpFile && mpFile->IsLoaded();
}

unsigned int FEMemcardLoadStateManager::GetDestructiveLoadHash() const {
    return IsProfile(mpFile) ? 0x2FA2E96Cu : 0xCDD5243Du;
}

void FEMemcardLoadStateManager::Start() {
    mExitPoint = EXIT_SUCCESSFUL;
    if (ShowDestructiveLoadPromt())
        ShowDialog(MEMSTATE_CONFIRM_DESTRUCTIVE_LOAD);
    else
        ChangeState(MEMSTATE_SET_MONITOR);
}

void FEMemcardLoadStateManager::HandleShowDialog() {
    mWaitingForInput = true;
    switch (mCurState) {
    case MEMSTATE_CONFIRM_DESTRUCTIVE_LOAD:
        FEDialogScreen::ShowYesNo(GetDestructiveLoadHash());
        break;
    case MEMSTATE_ABORTED_LOAD:
        FEDialogScreen::ShowOk(kAbortedLoadHash);
        break;
    case MEMSTATE_ABORTED_LOAD_WRONG_GAME_VERSION:
        FEDialogScreen::ShowOk(kWrongVersionHash);
        break;
    default:
        break;
    }
}

void FEMemcardLoadStateManager::HandleStateChange() {
    MemcardManager *manager = Manager();
    const bool header = mEntryPoint == ENTRY_LOAD_HEADER;
    switch (mCurState) {
    case MEMSTATE_SET_MONITOR:
        // A header load sends no monitor request, so it goes on to reading here instead of waiting
        // for HandleSetMonitorDone.
        if (header)
            ChangeState(MEMSTATE_LOADING);
        else if (manager)
            manager->SetMonitor(MONITOR_OFF);
        break;
    case MEMSTATE_DISABLING_AUTOSAVE_FOR_LOAD:
        if (header) {
            ChangeState(MEMSTATE_LOADING);
        } else {
            ShowLibraryMessages();
            if (manager)
                manager->SetAutosave(AUTOSAVE_DISABLE);
        }
        break;
    case MEMSTATE_LOADING:
        PushBackdrop();
        mbLoadStarted = true;
        // Written for a whole load too, where it becomes false and so clears a value left by an
        // earlier header load. It has to be set before Load is called.
        if (mpFile)
            mpFile->mDontLoad = header;
        if (manager)
            manager->Load(mpFile, header || mEntryPoint == ENTRY_SILENT_LOAD);
        break;
    case MEMSTATE_POP_TO_EXIT:
        ExitFlow();
        break;
    default:
        break;
    }
}

// Common end of a button press and of going back. The two aborted-load messages ignore which
// answer was given, since there is nothing left to choose.
void FEMemcardLoadStateManager::Answer(bool affirmative) {
    mWaitingForInput = false;
    switch (mCurState) {
    case MEMSTATE_CONFIRM_DESTRUCTIVE_LOAD:
        if (affirmative)
            ChangeState(MEMSTATE_SET_MONITOR);
        else
            ExitFlow(EXIT_USER_BACKED_OUT);
        break;
    case MEMSTATE_ABORTED_LOAD:
    case MEMSTATE_ABORTED_LOAD_WRONG_GAME_VERSION:
        ExitFlow(EXIT_FAILED);
        break;
    default:
        break;
    }
}

void FEMemcardLoadStateManager::HandleButtonPressed(unsigned int buttonHash) {
    if (IsMemcardDialogUp()) {
        OnMessageDone(buttonHash);
        return;
    }
    if (mWaitingForInput)
        Answer(IsAffirmative(buttonHash));
}

void FEMemcardLoadStateManager::HandlePadBack() {
    if (mWaitingForInput && !IsMemcardDialogUp())
        Answer(false);
}

void FEMemcardLoadStateManager::HandleSetMonitorDone(CardStatus, MonitorState) {
    if (mCurState == MEMSTATE_SET_MONITOR)
        ChangeState(MEMSTATE_LOADING);
}

void FEMemcardLoadStateManager::HandleSetAutosaveDone(TaskResult, CardStatus, AutosaveState) {
    if (mCurState == MEMSTATE_DISABLING_AUTOSAVE_FOR_LOAD)
        ChangeState(MEMSTATE_LOADING);
}

void FEMemcardLoadStateManager::HandleLoadDone(const char *) {
    if (mCurState != MEMSTATE_LOADING)
        return;
    JyxMemcardInterface *fe = JyxMemcardInterface::sInstance;
    // The version is tested before the general abort check, so that a wrong game version gets its
    // own message.
    if (fe && !fe->GetGameVersionValid(IMemcardSavable::sGameVersion)) {
        ShowDialog(MEMSTATE_ABORTED_LOAD_WRONG_GAME_VERSION);
        return;
    }
    // A whole load that left the file unloaded was refused (a header of
    // another library version, a damaged body): nothing was loaded.
    const bool header = mEntryPoint == ENTRY_LOAD_HEADER;
    // A header load is exempt from the IsLoaded test, as an unloaded file is a normal result for
    // it.
    if (IMemcardSavable::AbortLoad() || (!header && mpFile && !mpFile->IsLoaded())) {
        ShowDialog(MEMSTATE_ABORTED_LOAD);
        return;
    }
    mExitPoint = EXIT_SUCCESSFUL;
    if (mpFile)
        mpFile->mDontLoad = false;
    // A header load turned nothing off, so it leaves without the child that switches autosave back
    // on.
    if (header) {
        ExitFlow();
        return;
    }
    MemcardReportFile("loaded", mpFile);
    // The tracking values are reset before the child flow is pushed, so autosave does not come
    // back with values from before the load.
    if (mpFile)
        mpFile->ResetAutosaveTrackingVars();
    PushMCChildManager(FEMemcardEnableAutosaveStateManager::CreateInstance(
                           this, mpFile, FEMemcardEnableAutosaveStateManager::ENTRY_RE_ENABLE),
                       MEMSTATE_REENABLE_AUTOSAVE_FLOW);
}

// The header mark is cleared first so that it does not outlast the failure; a retry sets it again
// in MEMSTATE_LOADING. A final failure exits directly, with a changed card reported the same way
// as a removed one.
void FEMemcardLoadStateManager::HandleFailed(TaskResult result, CardStatus status) {
    if (mCurState == MEMSTATE_REENABLE_AUTOSAVE_FLOW || mCurState == MEMSTATE_POP_TO_EXIT)
        return;
    if (mpFile)
        mpFile->mDontLoad = false;
    if (mCurState == MEMSTATE_LOADING && result == RESULT_RETRY && RetryOnFailure()) {
        ChangeState(MEMSTATE_LOADING);
        return;
    }
    if (status == STATUS_CARD_CHANGED || status == STATUS_CARD_REMOVED)
        ExitFlow(EXIT_CARD_REMOVED);
    else
        ExitFlow(EXIT_FAILED);
}

void FEMemcardLoadStateManager::HandleCardRemoved() {
    if (mbLoadStarted)
        return;
    if (mExiting)
        mExitPoint = EXIT_CARD_REMOVED;
    else
        ExitFlow(EXIT_CARD_REMOVED);
}

void FEMemcardLoadStateManager::HandleChildFlowDone(int) {
    mpChild = nullptr;
    if (mCurState == MEMSTATE_REENABLE_AUTOSAVE_FLOW)
        ExitFlow();
}

// Leaves in the same two passes as the save flow. Clearing mWaitingForInput here keeps a press
// during the pop from being taken as another answer.
void FEMemcardLoadStateManager::ExitFlow() {
    mExiting = true;
    if (FEDialogScreen::sInstance) {
        mWaitingForInput = false;
        PopBack(MEMSTATE_POP_TO_EXIT);
        return;
    }
    MCStateManager::ExitFlow();
}

// ---- The autosave switch

void FEMemcardEnableAutosaveStateManager::Start() {
    mExitPoint = EXIT_SUCCESSFUL;
    switch (mEntryPoint) {
    case ENTRY_RE_ENABLE:
        // When the manager has nothing to switch back on, the child ends at once as successful and
        // the waiting save or load flow can leave.
        if (Manager() && Manager()->NeedToEnableAutosave())
            ChangeState(MEMSTATE_REENABLE_AUTOSAVE);
        else
            ExitFlow();
        break;
    case ENTRY_ENABLE:
        ShowDialog(MEMSTATE_CONFIRM_ENABLE_AUTOSAVE_OPTION);
        break;
    case ENTRY_ENABLE_AUTOMATICALLY:
        ChangeState(MEMSTATE_ENABLING_AUTOSAVE_OPTION);
        break;
    default:
        ExitFlow();
        break;
    }
}

// Both states send the same request. They differ in HandleSetAutosaveDone, where the option flow
// also resets the tracking values.
void FEMemcardEnableAutosaveStateManager::HandleStateChange() {
    if (mCurState == MEMSTATE_REENABLE_AUTOSAVE || mCurState == MEMSTATE_ENABLING_AUTOSAVE_OPTION)
        if (MemcardManager *manager = Manager())
            manager->SetAutosave(AUTOSAVE_ENABLE);
}

void FEMemcardEnableAutosaveStateManager::HandleShowDialog() {
    mWaitingForInput = true;
    if (mCurState == MEMSTATE_CONFIRM_ENABLE_AUTOSAVE_OPTION)
        FEDialogScreen::ShowYesNo(kConfirmEnableHash);
    else if (mCurState == MEMSTATE_CONFIRM_AUTOSAVE_DISABLED)
        FEDialogScreen::ShowOk(kAutosaveDisabledHash);
}

// A yes to the question sends the request. A no, or any answer to the message that autosave is
// disabled, stores the option as 0 and ends the flow, still with the success exit point from
// Start.
void FEMemcardEnableAutosaveStateManager::Answer(bool affirmative) {
    mWaitingForInput = false;
    if (mCurState == MEMSTATE_CONFIRM_ENABLE_AUTOSAVE_OPTION && affirmative) {
        ChangeState(MEMSTATE_ENABLING_AUTOSAVE_OPTION);
        return;
    }
    if (mCurState == MEMSTATE_CONFIRM_ENABLE_AUTOSAVE_OPTION ||
        mCurState == MEMSTATE_CONFIRM_AUTOSAVE_DISABLED) {
        MemcardSetAutosaveOption(false);
        ExitFlow();
    }
}

void FEMemcardEnableAutosaveStateManager::HandleButtonPressed(unsigned int buttonHash) {
    if (IsMemcardDialogUp()) {
        OnMessageDone(buttonHash);
        return;
    }
    if (mWaitingForInput)
        Answer(IsAffirmative(buttonHash));
}

void FEMemcardEnableAutosaveStateManager::HandlePadBack() {
    if (mWaitingForInput && !IsMemcardDialogUp())
        Answer(false);
}

void FEMemcardEnableAutosaveStateManager::HandleSetAutosaveDone(TaskResult, CardStatus, AutosaveState state) {
    if (mCurState != MEMSTATE_REENABLE_AUTOSAVE && mCurState != MEMSTATE_ENABLING_AUTOSAVE_OPTION)
        return;
    if (mCurState == MEMSTATE_ENABLING_AUTOSAVE_OPTION) {
        if (mpFile) {
            mpFile->ResetAutosaveTrackingVars();
        } else if (JyxMemcardInterface *fe = JyxMemcardInterface::sInstance) {
            // With no file given, the option concerns every save type, so each file the interface
            // returns is reset; types without a file are skipped.
            for (int i = 0; i < fe->GetNumSaveTypes(); ++i)
                if (IMemcardFile *file = fe->GetIMemcardFile(i))
                    file->ResetAutosaveTrackingVars();
        }
    }
    // The state the library reports decides, not the one that was asked for. Anything but
    // AUTOSAVE_ENABLE leads to the message whose answer turns the option off.
    if (state == AUTOSAVE_ENABLE)
        ExitFlow(EXIT_SUCCESSFUL);
    else
        ShowDialog(MEMSTATE_CONFIRM_AUTOSAVE_DISABLED);
}

// A failed request ends like a refused one: the player is told, and Answer then stores the option
// as 0.
void FEMemcardEnableAutosaveStateManager::HandleFailed(TaskResult, CardStatus) {
    ShowDialog(MEMSTATE_CONFIRM_AUTOSAVE_DISABLED);
}
