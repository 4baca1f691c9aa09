/*
 * Runs the memory-card save list for one career or profile file, as a state machine working in the
 * menu screen that the entry point selects. Start has the card monitor turned on, the entries are
 * then searched, and the list opens inside the present screen or, for the boot load, on a main
 * menu pushed for it. HandleStateChange begins a state's work, and the card, pad, screen and
 * child-flow callbacks pick the next state. A chosen row goes to a load or save child flow, whose
 * exit point decides between the list and leaving. Leaving passes through monitor off and closing
 * the list before Exit.
 */
#include "Frontend/StateManagers/Memcard/FEMemcardTreeStateManager.hpp"

#include <cstdio>

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALMemcard.hpp"
#include "Database/FECareer.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardSaveStateManager.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bString.hpp"

using namespace Qiv::Memcard;
using namespace OvurmcIface;

namespace {
constexpr const char *kFileInfoGroup = "FILE_INFO_GROUP";
unsigned int Hash(const char *name) {
    return FEHashUpper(name);
}
} // namespace

// Builds the PS2 subclass, so its versions of HandleSetMonitorDone and HandleCardChanged are the
// ones that run for flows made here.
FEMemcardTreeStateManager *FEMemcardTreeStateManager::CreateInstance(FEStateManager *parent,
                                                                     IMemcardFile *file, int entryPoint) {
    return new PS2TreeStateManager(parent, file, entryPoint);
}

// ---- Constants by save type

bool FEMemcardTreeStateManager::IsCareerFile() const {
    // Save type 1 marks a career file. A null file counts as not career, so the limits and message
    // hashes below then take their second value.
    return mpFile && mpFile->GetSaveType() == 1;
}
unsigned int FEMemcardTreeStateManager::GetMaxNumberOfEntries() const {
    // This is a limit on listed rows as well as on saves: BuildNodes stops at it and
    // HandleFindEntriesDone compares the card's count with it.
    return IsCareerFile() ? 3u : 1u;
}
unsigned int FEMemcardTreeStateManager::GetLoadTitleHash() const {
    return IsCareerFile() ? 0x7BFA1320u : 0x0B6392FFu;
}
unsigned int FEMemcardTreeStateManager::GetTooManyMsgHash() const {
    return IsCareerFile() ? 0x5CEF63AFu : 0xAE5EF241u;
}
unsigned int FEMemcardTreeStateManager::GetNoSaveDataFound() const {
    return IsCareerFile() ? 0xB217E1C4u : 0xA0783CFCu;
}
unsigned int FEMemcardTreeStateManager::GetExitWithoutLoadHash() const {
    return IsCareerFile() ? 0xED2BE874u : 0xA2D012D3u;
}

// The tree menu of the screen the flow works in. The career map's own
// screen has no tree menu, so it is never one.
FEAnimMenu *FEMemcardTreeStateManager::GetScreen() const {
    // The plain load, the save and the boot load all share the main menu. The result is null while
    // the screen in question does not exist, so callers test it each time and do not keep it
    // across states.
    switch (mEntryPoint) {
    case ENTRY_LOAD:
    case ENTRY_SAVE:
    case ENTRY_BOOT_LOAD:
        return FeMainMenu::mInstance;
    case ENTRY_HUB:
        return FEHubScreen::spInstance;
    case ENTRY_CAREER:
        return FEMapTreeMenu::sInstance;
    default:
        return nullptr;
    }
}

// Hides the Y help on the screen of the entry point and leaves the plain load's help as it is. It
// is called again after dialogs and highlight moves, so repeated calls must stay harmless.
void FEMemcardTreeStateManager::SetupHelp() {
    if (mEntryPoint == ENTRY_LOAD)
        return;
    if (mEntryPoint == ENTRY_HUB) {
        if (FEHubScreen::spInstance)
            FEHubScreen::spInstance->ShowYHelp(false);
    } else if (mEntryPoint == ENTRY_CAREER) {
        if (FEMapTreeMenu::sInstance)
            FEMapTreeMenu::sInstance->ShowYHelp(false);
    } else if (mEntryPoint == ENTRY_SAVE || mEntryPoint == ENTRY_BOOT_LOAD) {
        if (FeMainMenu::mInstance)
            FeMainMenu::mInstance->ShowYHelp(false);
    }
}

// Input goes off while a card operation or child flow is under way and comes back on in the
// callback that ends it. A new path that turns it off needs a matching way back, or the menu stays
// deaf to the pad.
void FEMemcardTreeStateManager::SetTreeInput(bool on) const {
    if (FEAnimMenu *screen = GetScreen())
        screen->SetTreeInputEnabled(on);
}

// The message is queued for the screen's package and not handled inside this call, so a state set
// right after sending is already in place when the screen reacts.
void FEMemcardTreeStateManager::SendToScreen(unsigned int message) const {
    FEAnimMenu *screen = GetScreen();
    if (screen && cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(message, screen->GetPackageName(), nullptr);
}

void FEMemcardTreeStateManager::HideFileInfo() const {
    if (FEAnimMenu *screen = GetScreen())
        FE::Object::SetScript(screen->GetPackageName(), Hash(kFileInfoGroup), kScriptHide, true);
}

// Gives -1 without a screen, which the callers reject with their option < 0 test before using it
// as an index.
int FEMemcardTreeStateManager::Highlighted() const {
    FEAnimMenu *screen = GetScreen();
    return screen ? screen->GetOptionHighlighted() : -1;
}

// ---- The list

void FEMemcardTreeStateManager::BuildNodes(bool withNewSlot, FETreeDataList &rows) const {
    // The id of a row is its index in the manager's entries, and HandleOptionSelected looks the
    // choice up by the same index. Rows must therefore keep the order of the entries, with the new
    // slot last.
    MemcardManager *manager = Manager();
    const unsigned int n = manager ? manager->GetNumEntries() : 0;
    const unsigned int max = GetMaxNumberOfEntries();
    // Gives the reference below something to bind to when there is no manager; the count is 0 then
    // and the loop does not run.
    const std::vector<MemcardEntry *> empty;
    const std::vector<MemcardEntry *> &entries = manager ? manager->GetEntries() : empty;
    // The count and the vector are checked separately because the count can be set on its own, as
    // the unformatted-card path does. The maximum cuts off the surplus: five career saves give
    // three rows.
    for (unsigned int i = 0; i < n && i < max && i < entries.size(); ++i) {
        if (IsCareerFile()) {
            char label[kCareerLabelSize];
            FE::String::SNPrintf(label, sizeof(label), "%s %s",
                                 Localize::GetLocalizedString(kCareerLabelHash), entries[i]->mFilename);
            rows.AddTail(new FETreeDataNode(static_cast<int>(i), label, -1, 0xFFFFFFFFu));
        } else {
            rows.AddTail(new FETreeDataNode(static_cast<int>(i), entries[i]->mFilename, -1, 0xFFFFFFFFu));
        }
    }
    // A new slot is offered for career saving with room left. With two saves the extra row gets id
    // 2, which is past the last entry and so reads as a new file when chosen; with three saves
    // there is no such row.
    const bool saving = mEntryPoint == ENTRY_SAVE || mEntryPoint == ENTRY_HUB || mEntryPoint == ENTRY_CAREER;
    if (withNewSlot && IsCareerFile() && saving && n < max)
        rows.AddTail(new FETreeDataNode(static_cast<int>(n), Localize::GetLocalizedString(kNewSlotHash), -1,
                                        0xFFFFFFFFu));
}

// Fills the pushed boot-load menu, where the saves are a level of their own. No new slot is asked
// for, as this path loads.
void FEMemcardTreeStateManager::BuildRoot() {
    FETreeDataList rows;
    BuildNodes(false, rows);
    if (FEAnimMenu *screen = GetScreen())
        screen->AddLevel(&rows);
}

// Fills the preview level that the accept message of MEMSTATE_BUILD_LIST then opens. A new slot is
// asked for here, but BuildNodes still refuses it for loads, profiles and a full card.
void FEMemcardTreeStateManager::BuildPreview() {
    FETreeDataList rows;
    BuildNodes(true, rows);
    if (FEAnimMenu *screen = GetScreen())
        screen->SetPreview(&rows);
}

// Shows the details of the highlighted career save. Time and name come from the list entry, while
// location and percentage are read through the DAL from the memcard header, which is why
// HandleChildFlowDone calls this again after the header load.
void FEMemcardTreeStateManager::SetupExpandedInfo() {
    FEAnimMenu *screen = GetScreen();
    MemcardManager *manager = Manager();
    const int option = Highlighted();
    // The new slot row also ends here: its index equals the number of entries, so it has no
    // details and the group is hidden.
    if (!screen || !manager || !IsCareerFile() || option < 0 ||
        option >= static_cast<int>(manager->GetEntries().size()) ||
        option >= static_cast<int>(manager->GetNumEntries())) {
        HideFileInfo();
        return;
    }
    const MemcardEntry *entry = manager->GetEntries()[static_cast<size_t>(option)];
    const DateTime &t = entry->mTime;
    Timer timer;
    // The clock time becomes seconds since midnight: 13:05:09 gives 46800 + 300 + 9 = 47109. A day
    // has at most 86399, which a float holds exactly.
    timer.SetTime(static_cast<float>(t.hour * 3600 + t.minute * 60 + t.second));
    char clock[48] = {};
    timer.PrintToString(clock, sizeof(clock), 0);
    char date[64] = {};
    Localize::FormatDate(date, sizeof(date), t.day, t.month, t.year, false);
    char stamp[64] = {};
    FE::String::SNPrintf(stamp, sizeof(stamp), "%s %s", clock, date);
    char location[64] = {};
    gTheDALManager.GetString(DAL_MEMCARD_HEADER_LOCATION, location, sizeof(location), -1, -1, -1);
    int percent = 0;
    gTheDALManager.GetInt(DAL_MEMCARD_HEADER_COMPLETE_PERCENT, percent, -1, -1, -1);
    const char *package = screen->GetPackageName();
    FE::Object::SetScript(package, Hash(kFileInfoGroup), kScriptShow, true);
    // The time stamp keeps its object; the title goes on the body line.
    FE::String::Printf(package, Hash("TIME_STAMP"), "{0:s}", stamp);
    FE::String::Printf(package, Hash("HUB_LOCATION"), "{0:s}", location);
    FE::String::Printf(package, Hash("COMPLETE_GROUP_TEXT"), Localize::GetLocalizedString(kCompletionHash),
                       percent);
    char title[64] = {};
    FE::String::SNPrintf(title, sizeof(title), "%s %s", Localize::GetLocalizedString(kCareerLabelHash),
                         entry->mFilename);
    FE::String::Printf(package, Hash("FONT_JYX_BODY_3"), "{0:s}", title);
}

// ---- The flow

void FEMemcardTreeStateManager::Start() {
    // Start also serves as the restart after a reload, so it clears what an earlier list left
    // behind before the monitor is turned on again.
    mNumLevels = 0;
    if (IsCareerFile() && GetScreen())
        SendToScreen(Hash("HIDE_EXPANDED"));
    mExtraInfoDisplayed = false;
    SetupHelp();
    ChangeState(MEMSTATE_SET_MONITOR);
}

// PopBack is for the case where a dialog lies on top and has to go first. With none up there is
// nothing to pop, so the state changes directly.
void FEMemcardTreeStateManager::PopDialogTo(int state) {
    if (FEDialogScreen::sInstance)
        PopBack(state);
    else
        ChangeState(state);
}

void FEMemcardTreeStateManager::HandleStateChange() {
    MemcardManager *manager = Manager();
    FEAnimMenu *screen = GetScreen();
    switch (mCurState) {
    case MEMSTATE_SET_MONITOR:
        // Input stays off until the monitor's answer arrives; both versions of
        // HandleSetMonitorDone turn it on again.
        SetTreeInput(false);
        if (manager)
            manager->SetMonitor(MONITOR_ON);
        break;
    case MEMSTATE_FINDING_ENTRIES:
        // The boot load can start with entries already in the manager. Those are used as they are,
        // and the find callback is called by hand so that the count checks still run.
        if (mEntryPoint == ENTRY_BOOT_LOAD && manager && manager->GetNumEntries() > 0) {
            HandleFindEntriesDone(manager->GetCardStatus());
        } else {
            SetTreeInput(false);
            if (manager)
                manager->FindAllEntries(mpFile, false);
        }
        break;
    case MEMSTATE_FINDING_ENTRIES_DONE:
        SetTreeInput(true);
        if (mEntryPoint == ENTRY_BOOT_LOAD) {
            // Set until HandleScreenConstructed has built the list. Meanwhile a requested reload
            // is held back, so the screen is not taken down halfway through its opening.
            mAnimatingIn = true;
            PopDialogTo(MEMSTATE_POP_TO_PUSH_TREE);
        } else {
            PopDialogTo(MEMSTATE_BUILD_LIST);
        }
        break;
    case MEMSTATE_POP_TO_PUSH_TREE:
        Push("FeMainMenu.fng", MEMSTATE_PUSHING_TREE);
        break;
    case MEMSTATE_BUILD_LIST:
        // The order matters: the preview must hold its rows before the accept message opens it.
        // mAnimatingIn makes HandleOptionSelected ignore that accept, and the level count of 1
        // tells the exit and reload states that there is a list to close.
        BuildPreview();
        mAnimatingIn = true;
        mNumLevels = 1;
        SendToScreen(kPadAccept);
        ChangeState(MEMSTATE_CHOOSING_OPTION);
        break;
    case MEMSTATE_SET_MONITOR_OFF_TO_EXIT:
    case MEMSTATE_SET_MONITOR_OFF_TO_RELOAD:
        SetTreeInput(false);
        if (manager) {
            // The exit and the reload share this step. SetMonitorDone tells them apart afterwards
            // by the current state.
            manager->OnClearEntries();
            ShowLibraryMessages();
            manager->SetMonitor(MONITOR_OFF);
        }
        break;
    // The menu takes no pad message while its input is off: the back that
    // closes the list is the flow's own, so input goes on for it.
    case MEMSTATE_BACK_OUT_OF_TREE:
        // With a level open, the back message makes the screen move its highlight, and
        // HandleOptionHighlighted counts the level down and goes on with the exit. With no level
        // or no screen that callback would not come, so the flow goes on at once.
        if (screen && mNumLevels > 0) {
            SetTreeInput(true);
            SendToScreen(kPadBack);
        } else {
            ExitFlow();
        }
        break;
    case MEMSTATE_RELOAD_LIST:
        // Closes the list in the same way as the exit does, but HandleOptionHighlighted then goes
        // on to the reload.
        if (screen && mNumLevels > 0) {
            SetTreeInput(true);
            SendToScreen(kPadBack);
        } else
            ChangeState(MEMSTATE_SET_MONITOR_OFF_TO_RELOAD);
        break;
    case MEMSTATE_POP_OFF_ALL_SCREENS:
        // Each pop returns to this same state, so the screens go one at a time until none pushed
        // by the flow is left, and then the flow starts over.
        if (mNumScreensPushed > 0)
            PopBack(MEMSTATE_POP_OFF_ALL_SCREENS);
        else
            Start();
        break;
    default:
        break;
    }
}

void FEMemcardTreeStateManager::HandleShowDialog() {
    // While this is set, ExitFlow marks the flow as exiting and then holds back. HandlePadBack
    // clears it and resumes a held exit.
    mWaitingForInput = true;
    switch (mCurState) {
    case MEMSTATE_CONFIRM_TOO_MANY_TO_LIST:
        FEDialogScreen::ShowOk(GetTooManyMsgHash());
        break;
    case MEMSTATE_CONFIRM_AT_MAX_SAVE_LIMIT:
        FEDialogScreen::ShowOk(kMaxSavesHash);
        break;
    case MEMSTATE_NO_SAVE_DATA_FOUND:
        FEDialogScreen::ShowOk(GetNoSaveDataFound());
        break;
    case MEMSTATE_EXIT_WITHOUT_LOADING:
        FEDialogScreen::ShowYesNo(GetExitWithoutLoadHash());
        break;
    default:
        break;
    }
}

void FEMemcardTreeStateManager::HandleScreenConstructed() {
    // Other screens, such as dialogs, can be constructed during the flow as well; the list is
    // built for the pushed menu alone.
    if (mCurState != MEMSTATE_PUSHING_TREE)
        return;
    // The boot list is not counted as a level, so a later exit sends no back message to this
    // screen.
    mNumLevels = 0;
    BuildRoot();
    if (FEAnimMenu *screen = GetScreen()) {
        screen->SetTitle(Localize::GetLocalizedString(GetLoadTitleHash()));
        if (FeMainMenu::mInstance == screen) {
            FeMainMenu::mInstance->ShowBHelp(true);
            FeMainMenu::mInstance->ChangeBHelpText(Localize::GetLocalizedString(kBackHelpHash));
        }
        // Hidden while the list is set up; HandleEnterComplete makes the same object visible once
        // the screen has entered.
        FE::Object::SetInvisible(screen->GetPackageName(), kBootObject);
    }
    mAnimatingIn = false;
    ChangeState(MEMSTATE_CHOOSING_OPTION);
    SetupHelp();
}

void FEMemcardTreeStateManager::HandleSetMonitorDone(CardStatus status, MonitorState monitor) {
    SetMonitorDone(status, monitor);
}

// The common handling of the monitor's answer, kept apart from the callback so that the PS2
// version can use it for the states it does not treat specially.
void FEMemcardTreeStateManager::SetMonitorDone(CardStatus status, MonitorState monitor) {
    switch (mCurState) {
    case MEMSTATE_SET_MONITOR:
        SetTreeInput(true);
        if (status == STATUS_OK && monitor == MONITOR_ON)
            ChangeState(MEMSTATE_FINDING_ENTRIES);
        else
            ExitFlow(EXIT_FAILED);
        break;
    case MEMSTATE_SET_MONITOR_OFF_TO_EXIT:
        ChangeState(MEMSTATE_BACK_OUT_OF_TREE);
        break;
    case MEMSTATE_SET_MONITOR_OFF_TO_RELOAD:
        // The boot list lives on a screen of its own, which has to be popped before the restart
        // pushes a new one.
        if (mEntryPoint == ENTRY_BOOT_LOAD && mNumScreensPushed > 0)
            PopBack(MEMSTATE_POP_OFF_ALL_SCREENS);
        else
            Start();
        break;
    default:
        break;
    }
}

// Differs from the base in the MEMSTATE_SET_MONITOR state, where an unformatted card does not end
// a career flow begun from the hub or the career map.
void PS2TreeStateManager::HandleSetMonitorDone(CardStatus status, MonitorState monitor) {
    if (mCurState != MEMSTATE_SET_MONITOR) {
        SetMonitorDone(status, monitor);
        return;
    }
    SetTreeInput(true);
    // Checked before the card status: without a running monitor the flow fails whatever the card
    // reports.
    if (monitor != MONITOR_ON) {
        ExitFlow(EXIT_FAILED);
    } else if (status == STATUS_OK) {
        ChangeState(MEMSTATE_FINDING_ENTRIES);
    } else if (IsCareerFile() && (mEntryPoint == ENTRY_HUB || mEntryPoint == ENTRY_CAREER) &&
               status == STATUS_CARD_UNFORMATTED) {
        // An unformatted card still offers a new slot.
        if (MemcardManager *manager = Manager()) {
            // Old entries must not show up as saves on this card. With the count at 0,
            // HandleFindEntriesDone raises no dialog for these entry points and BuildNodes yields
            // a single row, the new slot with id 0.
            manager->OnClearEntries();
            manager->mNumEntries = 0;
        }
        HandleFindEntriesDone(STATUS_CARD_UNFORMATTED);
    } else {
        ExitFlow(EXIT_FAILED);
    }
}

void FEMemcardTreeStateManager::HandleFindEntriesDone(CardStatus) {
    // A reload is pending, so these results are dropped; the reload searches again.
    if (mReloadRequest)
        return;
    MemcardManager *manager = Manager();
    const unsigned int n = manager ? manager->GetNumEntries() : 0;
    const unsigned int max = GetMaxNumberOfEntries();
    // For a career, four saves bring the too-many message, and three bring the limit message from
    // the hub or map if ShowMaxSaveFilesReached agrees. None at all stops a load, while a save
    // goes on to its list. After the first two messages HandlePadBack still opens the list.
    if (n > max)
        ShowDialog(MEMSTATE_CONFIRM_TOO_MANY_TO_LIST);
    else if (n == max && ShowMaxSaveFilesReached() &&
             (mEntryPoint == ENTRY_HUB || mEntryPoint == ENTRY_CAREER))
        ShowDialog(MEMSTATE_CONFIRM_AT_MAX_SAVE_LIMIT);
    else if (n == 0 && (mEntryPoint == ENTRY_LOAD || mEntryPoint == ENTRY_BOOT_LOAD))
        ShowDialog(MEMSTATE_NO_SAVE_DATA_FOUND);
    else
        ChangeState(MEMSTATE_FINDING_ENTRIES_DONE);
    SetupHelp();
}

void FEMemcardTreeStateManager::HandleOptionSelected(unsigned int option, ePadButton) {
    // The accept that opens the list on a screen selects the row the list
    // hangs from: the player's choice comes once the list has a highlight.
    if (mCurState != MEMSTATE_CHOOSING_OPTION || (mAnimatingIn && GetScreen()))
        return;
    // Blocks a second choice while the child flow is set up. The early exits that stay on the list
    // turn input on again.
    SetTreeInput(false);
    MemcardManager *manager = Manager();
    if (!manager || !mpFile)
        return;
    const std::vector<MemcardEntry *> &entries = manager->GetEntries();
    // False for the new slot row, whose index equals the entry count.
    const bool existing = option < manager->GetNumEntries() && option < entries.size();
    if (mEntryPoint == ENTRY_LOAD || mEntryPoint == ENTRY_BOOT_LOAD) {
        if (!existing) {
            SetTreeInput(true);
            return;
        }
        mpFile->InitFilename(entries[option]->mFilename);
        PushMCChildManager(
            FEMemcardLoadStateManager::CreateInstance(this, mpFile, FEMemcardLoadStateManager::ENTRY_DEFAULT),
            MEMSTATE_IN_LOADING_FLOW);
        return;
    }
    if (IsCareerFile()) {
        // The cast relies on save type 1, just tested by IsCareerFile, meaning a MemcardCareer
        // object.
        auto *career = static_cast<MemcardCareer *>(mpFile);
        if (existing) {
            career->InitFilename(entries[option]->mFilename);
        } else if (!career->InitCareerFileName()) {
            SetTreeInput(true);
            return;
        }
        // The career takes the name of the chosen slot before the save flow starts, so the name is
        // already in place when the data is written.
        if (FE::Career::FECareer::sInstance)
            FE::Career::FECareer::sInstance->SetCareerName(mpFile->GetNonPrefixFilename());
    } else if (JyxMemcardInterface *fe = JyxMemcardInterface::sInstance) {
        // A profile is saved under the current profile's name, whichever row was chosen.
        mpFile->InitFilename(fe->GetProfileName());
    }
    PushMCChildManager(
        FEMemcardSaveStateManager::CreateInstance(this, mpFile, FEMemcardSaveStateManager::ENTRY_DEFAULT),
        MEMSTATE_IN_SAVING_FLOW);
}

// Loads the header of the highlighted career save, so that its details can be shown without
// loading the save itself. HandleChildFlowDone displays the result.
void FEMemcardTreeStateManager::HandlePadButton4() {
    MemcardManager *manager = Manager();
    FEAnimMenu *screen = GetScreen();
    const int option = Highlighted();
    // A range test, so it depends on the order of the entry point enumerators; a new one placed
    // between these two is accepted as well.
    const bool validEntry = mEntryPoint >= ENTRY_LOAD && mEntryPoint <= ENTRY_CAREER;
    if (!IsCareerFile() || mCurState != MEMSTATE_CHOOSING_OPTION || mExiting || !validEntry || !manager ||
        !screen || mAnimatingIn || mExtraInfoDisplayed || option < 0 ||
        option >= static_cast<int>(manager->GetNumEntries()) ||
        option >= static_cast<int>(manager->GetEntries().size()))
        return;
    FESound::PlayId(12);
    SetTreeInput(false);
    mpFile->InitFilename(manager->GetEntries()[static_cast<size_t>(option)]->mFilename);
    PushMCChildManager(
        FEMemcardLoadStateManager::CreateInstance(this, mpFile, FEMemcardLoadStateManager::ENTRY_LOAD_HEADER),
        MEMSTATE_IN_LOADING_HEADER_FLOW);
}

// Besides following the player's moves, this callback is the sign that a back message sent by the
// flow has taken effect on the screen.
void FEMemcardTreeStateManager::HandleOptionHighlighted(unsigned int) {
    FEAnimMenu *screen = GetScreen();
    if (mCurState == MEMSTATE_BACK_OUT_OF_TREE) {
        // With the usual single level, 1 drops to 0, the preview is removed and ExitFlow runs a
        // second time, now in the state that lets it finish.
        if (--mNumLevels <= 0) {
            mNumLevels = 0;
            if (screen)
                screen->DeletePreviewLevel();
            ExitFlow();
        }
    } else if (mCurState == MEMSTATE_RELOAD_LIST) {
        if (--mNumLevels <= 0) {
            mNumLevels = 0;
            if (screen)
                screen->DeletePreviewLevel();
        }
        ChangeState(MEMSTATE_SET_MONITOR_OFF_TO_RELOAD);
    } else {
        SetupExpandedInfo();
    }
    // The first highlight shows that the list has opened, so choices, header loads and reloads are
    // accepted from here on.
    mAnimatingIn = false;
    SendToScreen(Hash("HIDE_EXPANDED"));
    mExtraInfoDisplayed = false;
    if (mCurState == MEMSTATE_CHOOSING_OPTION)
        SetupHelp();
}

// Leaves the list at the player's wish. The boot load asks for confirmation first.
void FEMemcardTreeStateManager::BackOrLeft() {
    if (mEntryPoint == ENTRY_BOOT_LOAD) {
        ShowDialog(MEMSTATE_EXIT_WITHOUT_LOADING);
        return;
    }
    // The level is taken off here, from 1 to 0, so MEMSTATE_BACK_OUT_OF_TREE later finds nothing
    // open and does not send a second back message.
    --mNumLevels;
    if (FEAnimMenu *screen = GetScreen())
        screen->DeletePreviewLevel();
    ExitFlow(EXIT_FAILED);
}

void FEMemcardTreeStateManager::HandleButtonPressed(unsigned int buttonHash) {
    // A message of the card library takes the button before the flow's own dialogs do.
    if (IsMemcardDialogUp()) {
        mWaitingForInput = false;
        OnMessageDone(buttonHash);
        return;
    }
    if (!mWaitingForInput)
        return;
    // Button 1 confirms leaving without a load. The waiting flag has to be cleared first, or
    // ExitFlow would hold back for a dialog already answered.
    if (mCurState == MEMSTATE_EXIT_WITHOUT_LOADING && buttonHash == FEDialogScreen::GetButtonHash(1)) {
        mWaitingForInput = false;
        ExitFlow(EXIT_FAILED);
        return;
    }
    HandlePadBack();
}

void FEMemcardTreeStateManager::HandlePadBack() {
    if (IsMemcardDialogUp())
        return;
    // Remembered before it is cleared, so that a press which answered a dialog does not also close
    // the list under MEMSTATE_CHOOSING_OPTION.
    const bool waited = mWaitingForInput;
    mWaitingForInput = false;
    // An exit was asked for while a dialog was waiting; now that it is answered the exit goes on.
    if (mExiting) {
        ExitFlow();
        return;
    }
    switch (mCurState) {
    case MEMSTATE_CONFIRM_TOO_MANY_TO_LIST:
    case MEMSTATE_CONFIRM_AT_MAX_SAVE_LIMIT:
        // Both messages are mere notices: the flow carries on to the list with the rows that fit.
        PopBack(MEMSTATE_FINDING_ENTRIES_DONE);
        break;
    case MEMSTATE_NO_SAVE_DATA_FOUND:
        ExitFlow(EXIT_FAILED);
        break;
    case MEMSTATE_EXIT_WITHOUT_LOADING:
        // Leaving was declined, so the player returns to the list.
        PopBack(MEMSTATE_CHOOSING_OPTION);
        break;
    case MEMSTATE_CHOOSING_OPTION:
        if (!waited)
            BackOrLeft();
        break;
    default:
        break;
    }
}

// Left closes the list as back does, except for the boot load, and it never answers a dialog.
void FEMemcardTreeStateManager::HandlePadLeft(unsigned int) {
    if (mEntryPoint != ENTRY_BOOT_LOAD && mCurState == MEMSTATE_CHOOSING_OPTION && !mWaitingForInput &&
        !mExiting)
        BackOrLeft();
}

void FEMemcardTreeStateManager::HandleChildFlowDone(int exitPoint) {
    mpChild = nullptr;
    SetTreeInput(true);
    MemcardManager *manager = Manager();
    // Returning to the list makes sense only with the card still readable; otherwise a child that
    // was backed out of ends this flow too.
    const bool cardOk = manager && manager->GetCardStatus() == STATUS_OK;
    switch (mCurState) {
    case MEMSTATE_IN_LOADING_FLOW:
        // A loaded career leaves with an exit point of its own, so the parent can tell it from a
        // loaded profile, whose exit point is passed on unchanged.
        if (IsCareerFile() && exitPoint == EXIT_SUCCESSFUL)
            ExitFlow(EXIT_CONTINUE_CAREER);
        else if (exitPoint == EXIT_USER_BACKED_OUT && cardOk)
            ChangeState(MEMSTATE_CHOOSING_OPTION);
        else
            ExitFlow(exitPoint);
        break;
    case MEMSTATE_IN_SAVING_FLOW:
        if (exitPoint == EXIT_USER_BACKED_OUT && cardOk)
            ChangeState(MEMSTATE_CHOOSING_OPTION);
        else
            ExitFlow(exitPoint);
        break;
    case MEMSTATE_IN_LOADING_HEADER_FLOW:
        if (exitPoint == EXIT_SUCCESSFUL && GetScreen())
            SendToScreen(Hash("SHOW_EXPANDED"));
        // Runs after the child has finished, so the location and percentage are read when the
        // header load is over.
        SetupExpandedInfo();
        // Set for whatever exit point the child gave, so the button stays quiet on this row until
        // the highlight moves.
        mExtraInfoDisplayed = true;
        if (exitPoint == EXIT_CARD_REMOVED)
            ExitFlow(EXIT_CARD_REMOVED);
        else
            ChangeState(MEMSTATE_CHOOSING_OPTION);
        break;
    default:
        break;
    }
}

// A running child flow counts before the entry point. During a header load from the hub, for
// example, load mode is true and save mode false, although the hub is a saving entry point.
bool FEMemcardTreeStateManager::HandleIsGameMode(int mode) {
    const bool loading =
        mCurState == MEMSTATE_IN_LOADING_FLOW || mCurState == MEMSTATE_IN_LOADING_HEADER_FLOW;
    if (mode == kModeLoad)
        return loading || mEntryPoint == ENTRY_LOAD || mEntryPoint == ENTRY_BOOT_LOAD;
    if (mode == kModeSave)
        return mCurState == MEMSTATE_IN_SAVING_FLOW ||
               (!loading &&
                (mEntryPoint == ENTRY_SAVE || mEntryPoint == ENTRY_HUB || mEntryPoint == ENTRY_CAREER));
    return false;
}

void FEMemcardTreeStateManager::HandleFailed(TaskResult, CardStatus) {
    // Once the flow is leaving, turning the monitor off or closing the list must not start the
    // exit anew; the card-removed handler has the same guard.
    if (!mExiting)
        ExitFlow(EXIT_FAILED);
}

void FEMemcardTreeStateManager::HandleCardRemoved() {
    if (!mExiting)
        ExitFlow(EXIT_CARD_REMOVED);
}

void FEMemcardTreeStateManager::HandleCardChanged(TaskResult, CardStatus) {
    HandleCardRemoved();
}

void PS2TreeStateManager::HandleCardChanged(TaskResult result, CardStatus status) {
    if (result == RESULT_FAILED && status == STATUS_OK) {
        // Another card went in: the list is read again at the next tick.
        mReloadRequest = true;
        return;
    }
    FEMemcardTreeStateManager::HandleCardChanged(result, status);
}

void FEMemcardTreeStateManager::HandleScreenTick() {
    // Waits for the opening list to settle, since a reload closes it again, and gives way to an
    // exit already begun.
    if (mReloadRequest && !mAnimatingIn && !mExiting) {
        mReloadRequest = false;
        // The boot list has no counted level to close, so it goes straight to monitor off; the
        // others close their list first.
        ChangeState(mEntryPoint == ENTRY_BOOT_LOAD ? MEMSTATE_SET_MONITOR_OFF_TO_RELOAD
                                                   : MEMSTATE_RELOAD_LIST);
    }
    // The flow ends here, in the tick, and not inside the highlight callback from which ExitFlow
    // may have been called. The flag is cleared first so that Exit is requested once.
    if (mbSafeToExit) {
        mbSafeToExit = false;
        Exit(true);
    }
}

// Finishes the boot menu after its entry animation; the other entry points work in a screen that
// was already up.
void FEMemcardTreeStateManager::HandleEnterComplete() {
    FEAnimMenu *screen = GetScreen();
    if (mEntryPoint != ENTRY_BOOT_LOAD || !screen)
        return;
    screen->ResetHighlighted();
    if (FeMainMenu::mInstance == screen) {
        FeMainMenu::mInstance->ShowBHelp(true);
        FeMainMenu::mInstance->ChangeBHelpText(Localize::GetLocalizedString(kBackHelpHash));
    }
    SendToScreen(kEnterCompleteMessage);
    FE::Object::SetVisible(screen->GetPackageName(), kBootObject);
}

// Restores the borrowed screen. The boot load is left out, having had a menu pushed for it.
void FEMemcardTreeStateManager::HandleFlowDone() {
    if (GetScreen() && mEntryPoint != ENTRY_BOOT_LOAD) {
        HideFileInfo();
        RemoveExtraHelp();
    }
}

// Runs at least twice for a normal exit. The first call starts the monitor-off step, and the call
// made in MEMSTATE_BACK_OUT_OF_TREE, with the list closed, lets the flow end.
void FEMemcardTreeStateManager::ExitFlow() {
    HideFileInfo();
    mExiting = true;
    if (MemcardManager *manager = Manager())
        manager->OnClearEntries();
    // The open dialog has to be answered first; mExiting is already set, so HandlePadBack calls
    // this again.
    if (mWaitingForInput)
        return;
    if (mCurState == MEMSTATE_BACK_OUT_OF_TREE) {
        RemoveExtraHelp();
        // Without a screen no tick comes: the flow leaves at once.
        if (GetScreen())
            mbSafeToExit = true;
        else
            Exit(true);
        return;
    }
    ChangeState(MEMSTATE_SET_MONITOR_OFF_TO_EXIT);
}
