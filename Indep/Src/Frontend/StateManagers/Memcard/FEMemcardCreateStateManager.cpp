/*
 * Runs the creation of a profile or career as a chain of states, and the search for earlier
 * titles' saves as a child of that chain. ChangeState leads to HandleStateChange, ShowDialog leads
 * to HandleShowDialog, and pad input returns through AnswerDialog, which picks the next state.
 * mpFile is the file being made now and mpOriginalFile the one asked for; when they differ,
 * ExitFlow starts the chain a second time. mWaitingForInput must be cleared before leaving, since
 * ExitFlow does nothing while it is set.
 */
#include "Frontend/StateManagers/Memcard/FEMemcardCreateStateManager.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/feKeyboardInput.hpp"
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardSaveStateManager.hpp"
#include "Nokra/bString.hpp"

using namespace Qiv::Memcard;
using namespace OvurmcIface;

namespace {
// The instance may be null, so callers here test the result before using it.
JyxMemcardInterface *Fe() {
    return JyxMemcardInterface::sInstance;
}
// Save type 1 is a career and 0 a profile. A null file counts as not a career, which lets the
// message getters be called without a file.
bool IsCareer(const IMemcardFile *file) {
    return file && file->GetSaveType() == 1;
}
// Without a manager the answer is STATUS_NO_CARD, so callers take their cardless path with no null
// test of their own.
CardStatus CardStatusNow() {
    return MemcardManager::spInstance ? MemcardManager::spInstance->GetCardStatus() : STATUS_NO_CARD;
}
void ShowOneButton(const char *text) {
    FEDialogScreen::ShowDialog(text ? text : "", Localize::GetLocalizedString(FEDialogScreen::kLabelOk),
                               nullptr, nullptr, true);
}
} // namespace

FEMemcardCreateStateManager *FEMemcardCreateStateManager::CreateInstance(FEStateManager *parent,
                                                                         IMemcardFile *file, int entryPoint) {
    // The base class factory builds the platform subclass, so callers need not name it.
    return new PS2FEMemcardCreateStateManager(parent, file, entryPoint);
}

// ---- Answers by save type

bool FEMemcardCreateStateManager::CanEnableAutosave() const {
    // A card that simply holds no matching entry counts as usable too, as it would before a first
    // save.
    const CardStatus status = CardStatusNow();
    return status == STATUS_OK || status == STATUS_ENTRY_NOT_FOUND;
}

// Limited to profiles: a career goes from the slot check straight to EnterNameForward without
// autosave warnings.
bool FEMemcardCreateStateManager::ShowAutoSavePromptsInCreateFlow() const {
    const CardStatus status = CardStatusNow();
    return mpFile && mpFile->GetSaveType() == 0 && (status == STATUS_OK || status == STATUS_ENTRY_NOT_FOUND);
}

// For a file that exists, the one case without a question is a career that is not loaded. A loaded
// career asks, since its current progress would be replaced, and a profile asks whether loaded or
// not.
bool FEMemcardCreateStateManager::ShowCreateConfirmation() const {
    return mpFile && (mpFile->IsLoaded() || !IsCareer(mpFile));
}

// True only when a profile is what the caller asked for. If the profile is a step towards a career
// the two save types differ, and declining ends the flow at once.
bool FEMemcardCreateStateManager::ShowContinueWithoutSaving() const {
    return mpFile && mpOriginalFile && mpFile->GetSaveType() == mpOriginalFile->GetSaveType() &&
           !IsCareer(mpFile);
}

// The flags are set after the reset so they hold whatever the reset does to them: the data is now
// present in memory but not yet on a card. With no file it returns false and changes nothing.
bool FEMemcardCreateStateManager::ResetToDefault() {
    if (!mpFile)
        return false;
    mpFile->ResetToDefault();
    mpFile->mLoaded = true;
    mpFile->mSaved = false;
    return true;
}

// Recognises the detour made by Start: the request is still a career while the working file has
// been switched to the profile.
bool FEMemcardCreateStateManager::ProfileBeforeCareer() const {
    return IsCareer(mpOriginalFile) && mpFile && mpFile->GetSaveType() == 0;
}

unsigned int FEMemcardCreateStateManager::GetConfirmCreateMsgHash() const {
    // Tested first because mpFile is the profile during the detour and would otherwise get the
    // ordinary profile question.
    if (ProfileBeforeCareer())
        return kProfileBeforeCareerHash;
    const bool career = IsCareer(mpFile);
    if (mpFile && mpFile->IsLoaded())
        return career ? 0x22C42871u : 0x8B705270u;
    return career ? 0x7C90E034u : 0x03910E7Fu;
}

unsigned int FEMemcardCreateStateManager::GetContinueWithoutSaving() const {
    return IsCareer(mpFile) ? 0x50676163u : 0x2277B4EDu;
}

unsigned int FEMemcardCreateStateManager::GetNoFreeSlotsMsgHash() const {
    return IsCareer(mpFile) ? 0x41F38747u : 0xAD810259u;
}

// The limit is compared with >= once the search is done: two careers found leave room for a third,
// three stop the flow, and a single profile already blocks another.
unsigned int FEMemcardCreateStateManager::GetMaxNumberOfEntries() const {
    return IsCareer(mpFile) ? 3u : 1u;
}

// ---- The flow

void FEMemcardCreateStateManager::Start() {
    // Start also runs again from ExitFlow and after backing out of the keyboard, so this clears
    // any code left by the earlier pass.
    mExitPoint = EXIT_SUCCESSFUL;
    JyxMemcardInterface *fe = Fe();
    // Only mpFile is switched; mpOriginalFile keeps the career so that ExitFlow can return to it.
    // On the second pass the profile has been marked loaded by EnterNameForward, so the switch is
    // not repeated.
    if (fe && IsCareer(mpOriginalFile) && !fe->GetCurrentlyActiveProfile()->IsLoaded())
        mpFile = fe->GetCurrentlyActiveProfile();
    // mJustSavedAlias is set just before ExitFlow calls back here, so this test concerns only the
    // career half of a profile-then-career run. The career gets a fixed name because no file name
    // will be generated for it.
    if (mJustSavedAlias && CardStatusNow() != STATUS_OK) {
        // The profile never reached a card: the career goes on without one.
        if (FE::Career::FECareer::sInstance)
            FE::Career::FECareer::sInstance->SetCareerName("01");
        if (fe)
            fe->GetCurrentlyActiveCareer()->mLoaded = true;
        ExitFlow(EXIT_CREATE_NO_MEMCARD);
        return;
    }
    if (ShowCreateConfirmation())
        ShowDialog(MEMSTATE_CONFIRM_CREATE);
    else
        ChangeState(MEMSTATE_FINDING_ENTRIES);
}

void FEMemcardCreateStateManager::HandleShowDialog() {
    // Set for each dialog so that button presses are accepted; AnswerDialog clears it again.
    mWaitingForInput = true;
    // The first warning turns the icon on and the second leaves it alone, so it stays visible
    // across both. Other dialogs hide it.
    if (mCurState != MEMSTATE_AUTOSAVE_WARNING1 && mCurState != MEMSTATE_AUTOSAVE_WARNING2)
        HideAutosaveIcon();
    JyxMemcardInterface *fe = Fe();
    switch (mCurState) {
    case MEMSTATE_CONFIRM_CREATE:
        // The detour uses its own two button labels, yet button 1 still means go on, so
        // AnswerDialog treats it like the yes/no form.
        if (ProfileBeforeCareer())
            FEDialogScreen::ShowDialog(GetConfirmCreateMsgHash(), 2, kProfileBeforeCareerButtons[0],
                                       kProfileBeforeCareerButtons[1], 0, true);
        else
            FEDialogScreen::ShowYesNo(GetConfirmCreateMsgHash());
        break;
    case MEMSTATE_CONTINUE_WITHOUT_SAVING:
        FEDialogScreen::ShowYesNo(GetContinueWithoutSaving());
        break;
    case MEMSTATE_NOT_ENOUGH_SLOTS:
        FEDialogScreen::ShowOk(GetNoFreeSlotsMsgHash());
        break;
    case MEMSTATE_AUTOSAVE_WARNING1:
        ShowAutosaveIcon();
        ShowOneButton(fe ? fe->GetFirstAutosaveWarning() : "");
        break;
    case MEMSTATE_AUTOSAVE_WARNING2:
        ShowOneButton(fe ? fe->GetSecondAutosaveWarning() : "");
        break;
    case MEMSTATE_EMPTY_NAME:
        FEDialogScreen::ShowOk(kEmptyNameHash);
        break;
    case MEMSTATE_ASSIST_LEVEL_PROMT:
        FEDialogScreen::ShowDialog(kAssistLevelHash, 3, kAssistButtons[0], kAssistButtons[1],
                                   kAssistButtons[2], true);
        break;
    case MEMSTATE_CONFIRM_AUTOSAVE_DISABLED:
        FEDialogScreen::ShowOk(kAutosaveDisabledHash);
        break;
    default:
        break;
    }
}

void FEMemcardCreateStateManager::HandleScreenConstructed() {
    // Moves the highlight to the stored assist level. This waits for the screen to be constructed
    // because it needs the dialog instance, and the range test keeps a stored value outside 0 to 2
    // from being used as a button index.
    if (mCurState != MEMSTATE_ASSIST_LEVEL_PROMT || !FEDialogScreen::sInstance)
        return;
    const int player = FEManager::mInstance ? FEManager::mInstance->mCurrControllingPlayer : 0;
    int level = 0;
    if (gTheDALManager.GetInt(DAL_OPTIONS_ASSIST_LEVEL, level, player, -1, -1) && level >= 0 && level < 3)
        FEDialogScreen::sInstance->SetCurrentButton(level);
}

void FEMemcardCreateStateManager::HandleStateChange() {
    switch (mCurState) {
    // The POP states are targets for PopBack and PopForward; the next dialog is raised from here
    // and not directly by the answer to the previous one.
    case MEMSTATE_POP_TO_CONTINUE_WITHOUT_SAVING:
        ShowDialog(MEMSTATE_CONTINUE_WITHOUT_SAVING);
        break;
    case MEMSTATE_POP_TO_CONFIRM_CREATE:
        ShowDialog(MEMSTATE_CONFIRM_CREATE);
        break;
    case MEMSTATE_FINDING_ENTRIES:
        // The boot entry skips the search and counts the entries the manager already holds.
        if (mEntryPoint == ENTRY_BOOT_CREATE)
            ChangeState(MEMSTATE_FINDING_ENTRIES_DONE);
        else if (MemcardManager *manager = Manager())
            manager->FindAllEntries(mpFile, false);
        break;
    case MEMSTATE_FINDING_ENTRIES_DONE: {
        MemcardManager *manager = Manager();
        const unsigned int n = manager ? manager->GetNumEntries() : 0;
        // Room is checked before anything else, so the player is not asked to read warnings or
        // type a name for a file that has no slot.
        if (n >= GetMaxNumberOfEntries())
            ShowDialog(MEMSTATE_NOT_ENOUGH_SLOTS);
        else if (ShowAutoSavePromptsInCreateFlow())
            ShowDialog(MEMSTATE_AUTOSAVE_WARNING1);
        else if (IsCareer(mpFile))
            ChangeState(MEMSTATE_ENTER_NAME_FORWARD);
        else
            ChangeState(MEMSTATE_ENTER_NAME);
        break;
    }
    case MEMSTATE_ENTER_NAME: {
        MemcardManager *manager = Manager();
        // The manager's limit, or 15 without one, is capped to the 31-byte buffer: a limit of 40
        // becomes 31, while 20 stays 20.
        int room = manager ? manager->GetMaxFilenameLength() : 15;
        if (room > kProfileNameSize)
            room = kProfileNameSize;
        // Leaves a valid empty string even if the conversion writes nothing.
        mProfileName[0] = 0;
        // The default name's plain letters: the file name is made of it.
        MemcardPlainText(mProfileName, room, Localize::GetLocalizedString(kDefaultNameHash));
        HideAutosaveIcon();
        mWaitingForInput = true;
        // A keyboard that is already up is kept; opening another would put a second one over it.
        if (!FEKeyboard::mpInstance)
            FEDialogScreen::ShowKeyboard(kTextEntryHash, MODE_PROFILE_ENTRY, mProfileName,
                                         Localize::GetLocalizedString(kKeyboardTitleHash), room, false, 0);
        break;
    }
    case MEMSTATE_ENTER_NAME_BACK:
        Start();
        break;
    case MEMSTATE_EMPTY_NAME_POP:
        ShowDialog(MEMSTATE_EMPTY_NAME);
        break;
    case MEMSTATE_ENTER_NAME_FORWARD:
        EnterNameForward();
        break;
    case MEMSTATE_SAVE:
        // EnterNameForward switched autosave off; it goes on here, before the child is pushed, so
        // the option is already set while the save flow runs. If the save fails, acknowledging the
        // notice switches it off again.
        if (IMemcardFile *profile = mpFile; profile && profile->GetSaveType() == 0)
            MemcardSetAutosaveOption(true);
        // The state given with the child is what HandleChildFlowDone uses to tell which child has
        // finished.
        PushMCChildManager(FEMemcardSaveStateManager::CreateInstance(
                               this, mpFile, FEMemcardSaveStateManager::ENTRY_SAVE_CREATE_FLOW),
                           MEMSTATE_IN_SAVING_FLOW);
        break;
    default:
        break;
    }
}

// Resets the file, then gives it an identity. A profile takes the typed name and waits for the
// assist level before MEMSTATE_SAVE; a career generates its file name and may look for earlier
// titles' saves first. The names must be set after the reset, or it could wipe them.
void FEMemcardCreateStateManager::EnterNameForward() {
    ResetToDefault();
    if (!mpFile)
        return;
    if (!IsCareer(mpFile)) {
        MemcardSetAutosaveOption(false);
        const char *typed = gKeyboardManager.GetString();
        // A bounded copy into a zeroed buffer, with a null keyboard string treated as empty. The
        // same text becomes both the user's name and the base of the file name.
        char name[kProfileNameSize] = {};
        bSafeStrCpy(name, typed ? typed : "", sizeof(name));
        if (UserProfile *user = UserProfile::spUserProfiles[0])
            user->SetName(name);
        mpFile->InitFilename(name);
        mpFile->mLoaded = true;
        mpFile->ResetAutosaveTrackingVars();
        ShowDialog(MEMSTATE_ASSIST_LEVEL_PROMT);
        return;
    }
    mpFile->mLoaded = true;
    mpFile->ResetAutosaveTrackingVars();
    auto *career = static_cast<MemcardCareer *>(mpFile);
    // A career that cannot get a file name is reported to the player as having no slot left.
    if (!career->InitCareerFileName()) {
        ShowDialog(MEMSTATE_NOT_ENOUGH_SLOTS);
        return;
    }
    if (FE::Career::FECareer::sInstance)
        FE::Career::FECareer::sInstance->SetCareerName(career->GetNonPrefixFilename());
    // Searching for earlier titles needs a readable card; with another status the flow goes
    // directly to the save, which deals with the card itself.
    if (CardStatusNow() == STATUS_OK)
        PushMCChildManager(FEMemcardFindOldEntriesStateManager::CreateInstance(this),
                           MEMSTATE_IN_FINDING_OLD_ENTRIES);
    else
        ChangeState(MEMSTATE_SAVE);
}

// Takes the button's index, or -1 for pad back and for an unknown hash. As only index 1 is a yes,
// -1 falls on the declining side of both yes/no questions, while the one-button notices accept any
// value.
void FEMemcardCreateStateManager::AnswerDialog(int button, bool back) {
    // Cleared before the switch because several branches call ExitFlow, which returns without
    // leaving while input is awaited.
    mWaitingForInput = false;
    switch (mCurState) {
    case MEMSTATE_CONFIRM_CREATE:
        if (!back && button == 1)
            ChangeState(MEMSTATE_FINDING_ENTRIES);
        else if (ShowContinueWithoutSaving())
            PopBack(MEMSTATE_POP_TO_CONTINUE_WITHOUT_SAVING);
        else
            ExitFlow(EXIT_FAILED);
        break;
    case MEMSTATE_CONTINUE_WITHOUT_SAVING:
        // Agreeing to go on without saving ends the flow as failed; refusing returns to the
        // creation question, so the two dialogs can alternate.
        if (!back && button == 1)
            ExitFlow(EXIT_FAILED);
        else
            PopBack(MEMSTATE_POP_TO_CONFIRM_CREATE);
        break;
    case MEMSTATE_NOT_ENOUGH_SLOTS:
        ExitFlow(EXIT_FAILED);
        break;
    case MEMSTATE_AUTOSAVE_WARNING1:
    case MEMSTATE_AUTOSAVE_WARNING2:
        // Back from either warning returns to the creation question, not to the preceding warning.
        if (back) {
            if (ShowCreateConfirmation())
                ShowDialog(MEMSTATE_CONFIRM_CREATE);
            else
                ExitFlow(EXIT_FAILED);
        } else if (mCurState == MEMSTATE_AUTOSAVE_WARNING1 && ShowSecondAutosaveWarning()) {
            ShowDialog(MEMSTATE_AUTOSAVE_WARNING2);
        } else {
            ChangeState(MEMSTATE_ENTER_NAME);
        }
        break;
    case MEMSTATE_EMPTY_NAME:
        PopBack(MEMSTATE_ENTER_NAME);
        break;
    case MEMSTATE_ASSIST_LEVEL_PROMT: {
        if (back) {
            // Back does nothing here.
            mWaitingForInput = true;
            break;
        }
        // The index is the stored level, matching the highlight set in HandleScreenConstructed.
        // Values other than 0 and 1, including -1, become 2.
        const int level = button == 0 ? 0 : button == 1 ? 1 : 2;
        gTheDALManager.SetInt(DAL_OPTIONS_ASSIST_LEVEL, level, 0, -1, -1);
        PopForward(MEMSTATE_SAVE);
        break;
    }
    case MEMSTATE_CONFIRM_AUTOSAVE_DISABLED:
        // This exit code differs from EXIT_FAILED, so a profile made for a career still lets
        // ExitFlow carry on to the career.
        MemcardSetAutosaveOption(false);
        ExitFlow(EXIT_CREATE_NO_MEMCARD);
        break;
    default:
        break;
    }
}

void FEMemcardCreateStateManager::HandleButtonPressed(unsigned int buttonHash) {
    // A message from the card library has priority: its buttons go to OnMessageDone and must not
    // also answer the flow's own dialog.
    if (IsMemcardDialogUp()) {
        OnMessageDone(buttonHash);
        return;
    }
    // Keyboard entry is accepted by HandlePadStart and cancelled by HandlePadBack, so ordinary
    // button events are dropped in that state.
    if (!mWaitingForInput || mCurState == MEMSTATE_ENTER_NAME)
        return;
    int button = -1;
    for (int i = 0; i < 3; ++i)
        if (buttonHash == FEDialogScreen::GetButtonHash(i))
            button = i;
    AnswerDialog(button, false);
}

void FEMemcardCreateStateManager::HandlePadBack() {
    if (!mWaitingForInput || IsMemcardDialogUp())
        return;
    if (mCurState == MEMSTATE_ENTER_NAME) {
        mWaitingForInput = false;
        // With a confirmation to return to, backing out runs Start again by way of
        // MEMSTATE_ENTER_NAME_BACK; otherwise the flow ends here.
        if (ShowCreateConfirmation())
            PopForward(MEMSTATE_ENTER_NAME_BACK);
        else
            ExitFlow(EXIT_FAILED);
        return;
    }
    AnswerDialog(-1, true);
}

// Accepts the typed name. An empty or null string leads to a notice whose answer returns to the
// keyboard; other text goes on to EnterNameForward.
void FEMemcardCreateStateManager::HandlePadStart() {
    if (mCurState != MEMSTATE_ENTER_NAME)
        return;
    FESound::PlayId(17);
    mWaitingForInput = false;
    const char *typed = gKeyboardManager.GetString();
    if (bStrICmp(typed ? typed : "", "") == 0)
        PopForward(MEMSTATE_EMPTY_NAME_POP);
    else
        PopForward(MEMSTATE_ENTER_NAME_FORWARD);
}

void FEMemcardCreateStateManager::HandleFindEntriesDone(CardStatus) {
    // Results that arrive in another state are ignored, so they cannot push the flow back to the
    // slot check.
    if (mCurState == MEMSTATE_FINDING_ENTRIES)
        ChangeState(MEMSTATE_FINDING_ENTRIES_DONE);
}

void FEMemcardCreateStateManager::HandleFailed(TaskResult, CardStatus) {
    if (mCurState == MEMSTATE_FINDING_ENTRIES) {
        // A card that cannot be searched counts as empty.
        ChangeState(MEMSTATE_FINDING_ENTRIES_DONE);
        return;
    }
    mExitPoint = EXIT_FAILED;
    ShowDialog(MEMSTATE_CONFIRM_AUTOSAVE_DISABLED);
}

void FEMemcardCreateStateManager::HandleChildFlowDone(int exitPoint) {
    // Cleared before the state changes, because MEMSTATE_SAVE pushes the next child and a later
    // reset could lose it.
    mpChild = nullptr;
    // The exit code of the search is not looked at: finding nothing, or failing, does not stop the
    // career from being saved.
    if (mCurState == MEMSTATE_IN_FINDING_OLD_ENTRIES) {
        ChangeState(MEMSTATE_SAVE);
    } else if (mCurState == MEMSTATE_IN_SAVING_FLOW) {
        if (exitPoint == EXIT_SUCCESSFUL) {
            ExitFlow(EXIT_SUCCESSFUL);
        } else {
            mExitPoint = EXIT_CREATE_NO_MEMCARD;
            ShowDialog(MEMSTATE_CONFIRM_AUTOSAVE_DISABLED);
        }
    }
}

// Either leaves or begins the second half. Example: a career is requested without a loaded
// profile, so Start makes the profile first; when that ends without EXIT_FAILED the save types 0
// and 1 differ, mpFile returns to the career and Start runs again. Next time the types match and
// Exit is reached. A failed profile ends the whole request.
void FEMemcardCreateStateManager::ExitFlow() {
    HideAutosaveIcon();
    if (mWaitingForInput)
        return;
    if (mpFile && mpOriginalFile && mpFile->GetSaveType() != mpOriginalFile->GetSaveType() &&
        mCurState != MEMSTATE_CONTINUE_WITHOUT_SAVING && mExitPoint != EXIT_FAILED) {
        // The profile was made on the way to the career: the career now.
        mJustSavedAlias = true;
        mpFile = mpOriginalFile;
        Start();
        return;
    }
    Exit(true);
}

// ---- Earlier titles' saves

void FEMemcardFindOldEntriesStateManager::Start() {
    // Paired with HandleFlowDone, which clears the mark when the flow is over.
    if (JyxMemcardInterface *fe = Fe())
        fe->SetIsFindingOldEntries(true);
    ChangeState(MEMSTATE_FINDING_OLD_TITLE_A_ENTRIES);
}

// Each search state only starts a request; the answer arrives in HandleFindEntriesDone, which
// selects the next search.
void FEMemcardFindOldEntriesStateManager::HandleStateChange() {
    MemcardManager *manager = Manager();
    switch (mCurState) {
    case MEMSTATE_FINDING_OLD_TITLE_A_ENTRIES:
        if (manager)
            manager->FindEarlierTitleAEntries();
        break;
    case MEMSTATE_FINDING_OLD_TITLE_A_COLLECTORS_ENTRIES:
        if (manager)
            manager->FindEarlierTitleACollectorsEditionEntries();
        break;
    case MEMSTATE_FINDING_OLD_TITLE_B_ENTRIES:
        if (manager)
            manager->FindEarlierTitleBEntries();
        break;
    case MEMSTATE_FINDING_OLD_TITLE_B_COLLECTORS_ENTRIES:
        if (manager)
            manager->FindEarlierTitleBCollectorsEditionEntries();
        break;
    case MEMSTATE_POP_TO_EXIT:
        ExitFlow();
        break;
    default:
        break;
    }
}

// Shows the reward if either title was found, otherwise leaves quietly; having no earlier saves
// still counts as success.
void FEMemcardFindOldEntriesStateManager::AfterTitleB() {
    if (mFoundEarlierTitleAEntries || mFoundEarlierTitleBEntries)
        ShowDialog(MEMSTATE_CONFIRM_FOUND_OLD_ENTRY);
    else
        ExitFlow(EXIT_SUCCESSFUL);
}

// Visits up to four searches in order. A find in a title's standard edition makes its collector's
// search unnecessary, since both set the same flag. For example, no standard A, a collector's A,
// then neither edition of B leaves one title found.
void FEMemcardFindOldEntriesStateManager::HandleFindEntriesDone(CardStatus) {
    MemcardManager *manager = Manager();
    const bool found = manager && manager->GetNumEntries() > 0;
    switch (mCurState) {
    case MEMSTATE_FINDING_OLD_TITLE_A_ENTRIES:
        if (found) {
            mFoundEarlierTitleAEntries = true;
            ChangeState(DoEarlierTitleBCheck() ? MEMSTATE_FINDING_OLD_TITLE_B_ENTRIES
                                               : MEMSTATE_FINDING_OLD_TITLE_B_COLLECTORS_ENTRIES);
        } else {
            ChangeState(MEMSTATE_FINDING_OLD_TITLE_A_COLLECTORS_ENTRIES);
        }
        break;
    case MEMSTATE_FINDING_OLD_TITLE_A_COLLECTORS_ENTRIES:
        if (found)
            mFoundEarlierTitleAEntries = true;
        if (DoEarlierTitleBCheck())
            ChangeState(MEMSTATE_FINDING_OLD_TITLE_B_ENTRIES);
        else
            AfterTitleB();
        break;
    case MEMSTATE_FINDING_OLD_TITLE_B_ENTRIES:
        if (found) {
            mFoundEarlierTitleBEntries = true;
            ShowDialog(MEMSTATE_CONFIRM_FOUND_OLD_ENTRY);
        } else {
            ChangeState(MEMSTATE_FINDING_OLD_TITLE_B_COLLECTORS_ENTRIES);
        }
        break;
    case MEMSTATE_FINDING_OLD_TITLE_B_COLLECTORS_ENTRIES:
        if (found)
            mFoundEarlierTitleBEntries = true;
        AfterTitleB();
        break;
    default:
        break;
    }
}

void FEMemcardFindOldEntriesStateManager::HandleShowDialog() {
    if (mCurState != MEMSTATE_CONFIRM_FOUND_OLD_ENTRY)
        return;
    mOvurMemcardMessageUp = false;
    // Titles are counted, not saves, so the sum is at most 2. One title gives 3 repairs and 1
    // total repair; both give 6 and 2.
    const int titles = (mFoundEarlierTitleAEntries ? 1 : 0) + (mFoundEarlierTitleBEntries ? 1 : 0);
    const int repairs = titles * kRepairsPerTitle;
    const int totals = titles * kTotalRepairsPerTitle;
    char text[400];
    FE::String::LocSNPrintf(text, sizeof(text), Localize::GetLocalizedString(kRewardHash), repairs, totals);
    FEDialogScreen::ShowDialog(text, Localize::GetLocalizedString(FEDialogScreen::kLabelOk), nullptr, nullptr,
                               true);
    // The markers are granted as the dialog is shown, not when it is answered, so this dialog must
    // appear only once in a flow.
    if (FEMarkerManager *markers = FEMarkerManager::sInstance) {
        for (int i = 0; i < repairs; ++i)
            markers->AddPlayerMarker(FEMarkerManager::MARKER_FREEREPAIR, 0, 0,
                                     FEMarkerManager::BASKET_GENERAL);
        for (int i = 0; i < totals; ++i)
            markers->AddPlayerMarker(FEMarkerManager::MARKER_FREETOTALREPAIR, 0, 0,
                                     FEMarkerManager::BASKET_GENERAL);
    }
}

void FEMemcardFindOldEntriesStateManager::HandleButtonPressed(unsigned int buttonHash) {
    if (IsMemcardDialogUp()) {
        OnMessageDone(buttonHash);
        return;
    }
    // The reward dialog has a single button, so any press is handled like pad back.
    HandlePadBack();
}

void FEMemcardFindOldEntriesStateManager::HandlePadBack() {
    if (mCurState == MEMSTATE_CONFIRM_FOUND_OLD_ENTRY && !IsMemcardDialogUp())
        ExitFlow(EXIT_SUCCESSFUL);
}

// A failure ends the remaining searches but keeps what was already found: with title A known, a
// failing search for B still shows the reward for one title.
void FEMemcardFindOldEntriesStateManager::HandleFailed(TaskResult, CardStatus) {
    if (mFoundEarlierTitleAEntries || mFoundEarlierTitleBEntries)
        ShowDialog(MEMSTATE_CONFIRM_FOUND_OLD_ENTRY);
    else
        ExitFlow(EXIT_FAILED);
}

void FEMemcardFindOldEntriesStateManager::HandleClearMessage() {
    TaskDone();
    // Remembers that a library message may still be on screen, unless that message is waiting for
    // the player; ExitFlow reads this to close it before leaving.
    mShouldClearMessages = !mWaitingForOvurMemcardInput;
}

void FEMemcardFindOldEntriesStateManager::ExitFlow() {
    if (mShouldClearMessages && FEDialogScreen::sInstance) {
        // Cleared before PopBack because MEMSTATE_POP_TO_EXIT calls ExitFlow again; left set, it
        // could pop repeatedly and not reach the base class. The exit code survives the detour in
        // mExitPoint.
        mShouldClearMessages = false;
        PopBack(MEMSTATE_POP_TO_EXIT);
        return;
    }
    MCStateManager::ExitFlow();
}

// The mark is removed here and not in ExitFlow, which may run twice for one exit.
void FEMemcardFindOldEntriesStateManager::HandleFlowDone() {
    if (JyxMemcardInterface *fe = Fe())
        fe->SetIsFindingOldEntries(false);
}
