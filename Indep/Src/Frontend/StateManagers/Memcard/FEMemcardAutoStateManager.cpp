/*
 * Runs the two unattended memory card flows, loading at boot and saving during play. Both work on
 * one file at a time in mpFile and call Start again after each success, which picks the profile
 * first, then the career, and leaves when neither needs work. Auto-load searches the card and lets
 * the number of entries choose between a create, load or tree child flow. Autosave writes the file
 * itself and turns to dialogs or the enable flow when the card was changed or a write fails. Card
 * results arrive through the Handle callbacks, so the current state decides what a result means.
 */
#include "Frontend/StateManagers/Memcard/FEMemcardAutoStateManager.hpp"

#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardCreateStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardSaveStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardTreeStateManager.hpp"
#include "Misc/GameFlow.hpp"
#include "generated/Events/EMagicBlackCurtainOff.hpp"

using namespace Qiv::Memcard;
using namespace OvurmcIface;

namespace {
// This can be null, so callers test it before use.
JyxMemcardInterface *Fe() {
    return JyxMemcardInterface::sInstance;
}
} // namespace

// ---- Auto-load

FEMemcardAutoLoadStateManager *
FEMemcardAutoLoadStateManager::CreateInstance(FEStateManager *parent, IMemcardFile *file, int entryPoint) {
    // Callers see only the base type; the platform's subclass is chosen here.
    return new PS2FEMemcardAutoLoadStateManager(parent, file, entryPoint);
}

void FEMemcardAutoLoadStateManager::Start() {
    // Start runs once per step. The first pass takes the profile; once that is loaded, the next
    // pass takes the career; when both are loaded the flow succeeds. With other entry points
    // mpFile stays the file already set.
    if (mEntryPoint == ENTRY_AUTO_LOAD_BOTH && Fe()) {
        mpFile = Fe()->GetCurrentlyActiveProfile();
        if (mpFile->IsLoaded()) {
            mpFile = Fe()->GetCurrentlyActiveCareer();
            if (mpFile->IsLoaded()) {
                ExitFlow(EXIT_SUCCESSFUL);
                return;
            }
        }
    }
    // ExitFlow without an argument sets no result of its own, so success is preset here and
    // failures pass theirs explicitly.
    mExitPoint = EXIT_SUCCESSFUL;
    ChangeState(MEMSTATE_AUTOLOAD_FIND_ENTRIES);
}

void FEMemcardAutoLoadStateManager::HandleStateChange() {
    switch (mCurState) {
    case MEMSTATE_AUTOLOAD_FIND_ENTRIES:
        if (MemcardManager *manager = Manager())
            manager->FindAllEntries(mpFile, false);
        break;
    case MEMSTATE_PUSH_TREE:
        // Only a flag is raised here; HandleScreenTick pushes the tree on a tick, outside the
        // state change.
        mPushTreeManager = true;
        break;
    case MEMSTATE_POP_TO_EXIT:
        // ExitFlow comes through this state after popping a dialog, and this second call finishes
        // the exit.
        ExitFlow();
        break;
    default:
        break;
    }
}

void FEMemcardAutoLoadStateManager::HandleShowDialog() {
    if (mCurState == MEMSTATE_AUTOLOAD_PROFILE_TOO_MANY_ENTRIES)
        FEDialogScreen::ShowOk(kTooManyProfilesHash);
}

void FEMemcardAutoLoadStateManager::LoadFirstEntry() {
    MemcardManager *manager = Manager();
    if (!manager || manager->GetEntries().empty() || !mpFile) {
        ExitFlow(EXIT_FAILED);
        return;
    }
    // The file must carry the entry's name before the load flow is created, since that flow is
    // given only mpFile.
    mpFile->InitFilename(manager->GetEntries()[0]->mFilename);
    // Read silently: the card's completion notice would hold a boot that
    // nobody asked for until a player confirms it; its errors still show.
    PushMCChildManager(
        FEMemcardLoadStateManager::CreateInstance(this, mpFile, FEMemcardLoadStateManager::ENTRY_SILENT_LOAD),
        MEMSTATE_IN_LOAD_FLOW);
}

void FEMemcardAutoLoadStateManager::HandleFindEntriesDone(CardStatus) {
    // A search result that arrives in another state is ignored, so it cannot start a second child
    // flow.
    if (mCurState != MEMSTATE_AUTOLOAD_FIND_ENTRIES)
        return;
    MemcardManager *manager = Manager();
    const unsigned int n = manager ? manager->GetNumEntries() : 0;
    // A missing manager counts as an empty card. No entry leads to creation and one is loaded
    // directly. With three, a profile (save type 0) shows a notice and then loads the first, while
    // another type opens the tree for the player to choose.
    if (n == 0 || !manager || manager->GetEntries().empty()) {
        PushMCChildManager(FEMemcardCreateStateManager::CreateInstance(
                               this, mpFile, FEMemcardCreateStateManager::ENTRY_BOOT_CREATE),
                           MEMSTATE_IN_CREATE_FLOW);
    } else if (n == 1) {
        LoadFirstEntry();
    } else if (mpFile && mpFile->GetSaveType() == 0) {
        ShowDialog(MEMSTATE_AUTOLOAD_PROFILE_TOO_MANY_ENTRIES);
    } else {
        ChangeState(MEMSTATE_PUSH_TREE);
    }
}

void FEMemcardAutoLoadStateManager::HandleButtonPressed(unsigned int buttonHash) {
    // The card's own messages get the button first; only what they don't consume reaches this
    // flow's notice.
    if (OnMessageDone(buttonHash))
        return;
    if (mCurState == MEMSTATE_AUTOLOAD_PROFILE_TOO_MANY_ENTRIES)
        HandlePadBack();
}

void FEMemcardAutoLoadStateManager::HandlePadBack() {
    // Back does not cancel: the notice offers no choice, so OK and back both load the first entry.
    // A card dialog on top blocks this.
    if (mCurState == MEMSTATE_AUTOLOAD_PROFILE_TOO_MANY_ENTRIES && !IsMemcardDialogUp())
        LoadFirstEntry();
}

void FEMemcardAutoLoadStateManager::PushTree() {
    PushMCChildManager(
        FEMemcardTreeStateManager::CreateInstance(this, mpFile, FEMemcardTreeStateManager::ENTRY_BOOT_LOAD),
        MEMSTATE_IN_TREE_FLOW_BOOT);
    // The curtain is lifted after the push, so the tree flow is already in place by then.
    EMagicBlackCurtainOff::Create();
}

void FEMemcardAutoLoadStateManager::HandleScreenTick() {
    if (!mPushTreeManager)
        return;
    // Cleared before the push so that later ticks do not push the tree again.
    mPushTreeManager = false;
    PushTree();
}

void FEMemcardAutoLoadStateManager::HandleChildFlowDone(int exitPoint) {
    // The finished child is forgotten first, because the branches below may push a new one through
    // Start.
    mpChild = nullptr;
    const bool both = mEntryPoint == ENTRY_AUTO_LOAD_BOTH;
    switch (mCurState) {
    case MEMSTATE_IN_CREATE_FLOW:
        // A created file is not the end even for a single file: Start looks at the card again or
        // moves on to the next file.
        if (exitPoint == EXIT_SUCCESSFUL)
            Start();
        else
            ExitFlow(EXIT_FAILED);
        break;
    case MEMSTATE_IN_LOAD_FLOW:
        if (exitPoint != EXIT_SUCCESSFUL)
            ExitFlow(EXIT_FAILED);
        else if (both)
            Start();
        else
            ExitFlow(EXIT_SUCCESSFUL);
        break;
    case MEMSTATE_IN_TREE_FLOW_BOOT:
        // The tree can also end by continuing or starting a career; both count as success here.
        if (exitPoint != EXIT_SUCCESSFUL && exitPoint != EXIT_CONTINUE_CAREER &&
            exitPoint != EXIT_NEW_CAREER) {
            ExitFlow(EXIT_FAILED);
        } else if (both) {
            Start();
        } else {
            mExitPoint = EXIT_SUCCESSFUL;
            ExitFlow();
        }
        break;
    default:
        break;
    }
}

void FEMemcardAutoLoadStateManager::HandleFailed(TaskResult, CardStatus) {
    // Only a profile can fall back to creation, and only if CreateProfileOnFailure allows it; a
    // career that fails ends the flow.
    if (CreateProfileOnFailure() && mpFile && mpFile->GetSaveType() == 0) {
        PushMCChildManager(FEMemcardCreateStateManager::CreateInstance(
                               this, mpFile, FEMemcardCreateStateManager::ENTRY_BOOT_CREATE),
                           MEMSTATE_IN_CREATE_FLOW);
        return;
    }
    ExitFlow(EXIT_FAILED);
}

void FEMemcardAutoLoadStateManager::ExitFlow() {
    mExiting = true;
    // Leaving takes two steps while a dialog is up: it is popped into MEMSTATE_POP_TO_EXIT, whose
    // state change calls this method again, and then the base class ends the flow.
    if (FEDialogScreen::sInstance) {
        PopBack(MEMSTATE_POP_TO_EXIT);
        return;
    }
    MCStateManager::ExitFlow();
}

// ---- Autosave

void FEMemcardAutoSaveStateManager::Start() {
    mExitPoint = EXIT_SUCCESSFUL;
    JyxMemcardInterface *fe = Fe();
    if (!fe) {
        ExitFlow();
        return;
    }
    // The flag is used up by this one skip, so the next autosave is not held back by the same
    // load.
    if (fe->GetDidJustLoad()) {
        // Nothing is written right after a load.
        fe->SetDidJustLoad(false);
        Exit(true);
        return;
    }
    if (mEntryPoint == ENTRY_DEFAULT) {
        mpFile = fe->GetCurrentlyActiveProfile();
        // The profile is passed over only when it is both just saved and loaded. An unloaded
        // profile stays chosen and ends the flow at the check further down, without trying the
        // career.
        if (mpFile->mJustSaved && mpFile->IsLoaded()) {
            mpFile = fe->GetCurrentlyActiveCareer();
            if (mpFile->mJustSaved && mpFile->IsLoaded()) {
                ExitFlow();
                return;
            }
        }
    } else if (!mpFile || mpFile->mJustSaved) {
        ExitFlow();
        return;
    }
    // A career that never came from the card nor went to it (made without
    // a card) is written only where the player picks its slot: an autosave
    // would answer the overwrite question for an entry it never loaded.
    const bool neverOnCard = mpFile->GetSaveType() == 1 && !mpFile->mSaved;
    // Having nothing to write is not an error: these exits keep the success preset at the top.
    if (!MemcardAutosaveOptionOn() || !mpFile->IsLoaded() || neverOnCard) {
        ExitFlow();
        return;
    }
    StartAutosaveFlow(true);
}

void FEMemcardAutoSaveStateManager::StartAutosaveFlow(bool useIcon) {
    // Remembered so that HandleFindEntriesDone can restart the save with the same choice of icon.
    mUseAutosaveIcon = useIcon;
    MemcardManager *manager = Manager();
    if (manager && manager->NeedToEnableAutosave())
        ShowDialog(MEMSTATE_CONFIRM_CARD_REMOVED);
    else
        ChangeState(useIcon ? MEMSTATE_AUTOSAVING_WITH_ICON : MEMSTATE_AUTOSAVING_WITHOUT_ICON);
}

bool FEMemcardAutoSaveStateManager::IsPauseNeeded() const {
    // Outside a race, or when the game is already paused, no pause is requested, so ExitFlow later
    // has none to release.
    return !DALPauseStates::IsPaused() && TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING;
}

void FEMemcardAutoSaveStateManager::RequestPause() {
    if (mPauseRequested)
        return;
    // Marks the pause as this flow's own: it is requested once however many dialogs follow, and
    // ExitFlow releases it.
    mPauseRequested = true;
    HideAutosaveIcon();
    ShowLibraryMessages();
    if (FEManager::mInstance)
        FEManager::mInstance->OnPauseRequest(AUTOSAVE_ERROR, true, 0);
}

void FEMemcardAutoSaveStateManager::HandleStateChange() {
    MemcardManager *manager = Manager();
    switch (mCurState) {
    case MEMSTATE_AUTOSAVING_WITH_ICON:
        // The icon reaches the screen with the next frame, before the
        // library's write starts there.
        ShowAutosaveIcon();
        if (manager)
            manager->Save(mpFile, true);
        break;
    case MEMSTATE_AUTOSAVING_WITHOUT_ICON:
        if (manager)
            manager->Save(mpFile, false);
        break;
    case MEMSTATE_RETRYING_AUTOSAVE:
        // The write is not repeated directly; the enable flow runs first and HandleChildFlowDone
        // restarts the save if it succeeds.
        PushMCChildManager(FEMemcardEnableAutosaveStateManager::CreateInstance(
                               this, mpFile, FEMemcardEnableAutosaveStateManager::ENTRY_RE_ENABLE),
                           MEMSTATE_REENABLE_AUTOSAVE_FLOW);
        break;
    default:
        break;
    }
}

void FEMemcardAutoSaveStateManager::HandleShowDialog() {
    // Opens the gate for a single answer; Answer closes it again, so further presses are ignored
    // until another dialog is shown.
    mWaitingForInput = true;
    HideAutosaveIcon();
    if (IsPauseNeeded())
        RequestPause();
    if (mCurState == MEMSTATE_CONFIRM_AUTOSAVE_DISABLED) {
        FEDialogScreen::ShowOk(kAutosaveDisabledHash);
    } else if (mCurState == MEMSTATE_CONFIRM_CARD_REMOVED) {
        const char *text = Fe() ? Fe()->GetAutosaveConfirm() : "";
        // No comes first and Yes second, which is why HandleButtonPressed takes button hash 1 as
        // the affirmative answer.
        FEDialogScreen::ShowDialog(text, Localize::GetLocalizedString(FEDialogScreen::kLabelNo),
                                   Localize::GetLocalizedString(FEDialogScreen::kLabelYes), nullptr, true);
    }
}

void FEMemcardAutoSaveStateManager::Answer(bool affirmative) {
    // Cleared before the switch, because a No opens the next dialog, which sets it again.
    mWaitingForInput = false;
    switch (mCurState) {
    case MEMSTATE_CONFIRM_CARD_REMOVED:
        if (affirmative) {
            ShowLibraryMessages();
            MemcardSetAutosaveOption(true);
            ChangeState(MEMSTATE_RETRYING_AUTOSAVE);
        } else {
            ShowDialog(MEMSTATE_CONFIRM_AUTOSAVE_DISABLED);
        }
        break;
    case MEMSTATE_CONFIRM_AUTOSAVE_DISABLED:
        // This notice has no second choice: whatever the answer, the option goes off. That also
        // keeps ExitFlow from starting the enable flow, since it requires the option to be on.
        MemcardSetAutosaveOption(false);
        ExitFlow();
        break;
    default:
        break;
    }
}

void FEMemcardAutoSaveStateManager::HandleButtonPressed(unsigned int buttonHash) {
    // While a card dialog is up the press belongs to it alone and must not also answer the
    // question beneath.
    if (IsMemcardDialogUp()) {
        OnMessageDone(buttonHash);
        return;
    }
    if (mWaitingForInput)
        Answer(buttonHash == FEDialogScreen::GetButtonHash(1));
}

void FEMemcardAutoSaveStateManager::HandlePadBack() {
    // Back means No: on the card question it leads to the disabled notice, and there it turns
    // autosave off.
    if (mWaitingForInput && !IsMemcardDialogUp())
        Answer(false);
}

void FEMemcardAutoSaveStateManager::HandleSaveDone(const char *) {
    // A completion that arrives when no save is running must not mark the file or restart the
    // flow.
    if (!Saving())
        return;
    MemcardReportFile("saved", mpFile);
    // The overwrite counts as confirmed only if a search had found an entry for this file and this
    // save then succeeded.
    if (mpFile && !mpFile->mAutosaveOverwriteConfirmed && mpFile->mAutosaveEntryFound)
        mpFile->mAutosaveOverwriteConfirmed = true;
    // Start picks the next file or ends: after the profile comes the career, and when both are
    // marked saved the flow exits.
    Start();
}

void FEMemcardAutoSaveStateManager::HandleFindEntriesDone(CardStatus) {
    MemcardManager *manager = Manager();
    if (manager && manager->GetNumEntries() && mpFile)
        mpFile->mAutosaveEntryFound = true;
    // The search was only a preparation, so the save starts over, now with the entry noted on the
    // file.
    StartAutosaveFlow(mUseAutosaveIcon);
}

void FEMemcardAutoSaveStateManager::HandleRetry(CardStatus) {
    ShowLibraryMessages();
}

void FEMemcardAutoSaveStateManager::HandleFailed(TaskResult, CardStatus) {
    HideAutosaveIcon();
    // A failed write is not retried here; acknowledging this notice switches the autosave option
    // off.
    ShowDialog(MEMSTATE_CONFIRM_AUTOSAVE_DISABLED);
}

void FEMemcardAutoSaveStateManager::HandleChildFlowDone(int exitPoint) {
    mpChild = nullptr;
    if (mCurState == MEMSTATE_REENABLE_AUTOSAVE_FLOW) {
        // Success alone is not enough: the option must still be on, otherwise the save would go
        // ahead against the player's setting.
        if (exitPoint == EXIT_SUCCESSFUL && MemcardAutosaveOptionOn())
            StartAutosaveFlow(true);
        else
            ExitFlow(EXIT_FAILED);
    } else if (mCurState == MEMSTATE_REENABLE_AUTOSAVE_FLOW_TO_EXIT) {
        // Here the save was already over, so the child's result becomes the result of this flow.
        ExitFlow(exitPoint);
    }
}

void FEMemcardAutoSaveStateManager::ExitFlow() {
    MemcardManager *manager = Manager();
    // The enable flow is put in front of the exit at most once. When it is done, the exit is asked
    // for again, and mJustEnableOnce lets that call through to the cleanup below instead of
    // pushing another child. A failed flow skips it.
    if (manager && manager->NeedToEnableAutosave() && !mJustEnableOnce && mExitPoint != EXIT_FAILED &&
        MemcardAutosaveOptionOn()) {
        // The library's autosave goes back on before the flow ends.
        mJustEnableOnce = true;
        PushMCChildManager(FEMemcardEnableAutosaveStateManager::CreateInstance(
                               this, mpFile, FEMemcardEnableAutosaveStateManager::ENTRY_RE_ENABLE),
                           MEMSTATE_REENABLE_AUTOSAVE_FLOW_TO_EXIT);
        return;
    }
    HideAutosaveIcon();
    if (mPauseRequested) {
        // Also a pause still waiting for the end of the frame.
        mPauseRequested = false;
        DALPauseStates::RequestUnPause();
    }
    MCStateManager::ExitFlow();
}
