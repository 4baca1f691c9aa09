/*
 * Runs the top-level memory card flow: an entry point names the job, which goes to child flows or
 * straight to the MemcardManager. Start decides whether cards are in use and marks requests as
 * held, ProcessEntryPoint begins the job, and HandleChildFlowDone uses mCurState and mEntryPoint
 * together to push the next child or leave. ExitFlow ends the flow once and releases the hold.
 * Without cards, the auto-load and the boot check end at once, while other entries build a profile
 * body in memory.
 */
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"

#include <cstdint>
#include <cstring>

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardAutoStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardCreateStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardSaveStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardTreeStateManager.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

using namespace Qiv::Memcard;
using namespace OvurmcIface;

// Results of the saves made without a card, kept in statics so that they outlast the flow that
// made them. ResetSaves puts them back to these starting values.
std::vector<char> FEMemcardStateManager::sLastProfile;
int FEMemcardStateManager::sNumSaves = 0;
// Start fills this in before anything else; -1 means that no flow has started since the last
// reset.
int FEMemcardStateManager::sLastEntryPoint = -1;

FEMemcardStateManager::FEMemcardStateManager(FEStateManager *parent, int entryPoint)
    : MCStateManager(parent, entryPoint) {
    // A newer flow simply takes the place of an older one, which is why the destructor checks
    // whether it is still the current one.
    sInstance = this;
    // Card events reach the flow that exists last.
    if (JyxMemcardInterface::sInstance)
        JyxMemcardInterface::sInstance->RegisterInterface(this);
}

// An older flow that is destroyed after a newer one was made must not clear the newer one's
// pointer or release its hold. For the current flow the hold is released here as well, so it
// cannot stay on when the flow goes away without passing through ExitFlow.
FEMemcardStateManager::~FEMemcardStateManager() {
    if (sInstance == this) {
        sInstance = nullptr;
        if (Manager())
            Manager()->mHoldRequests = false;
    }
}

void FEMemcardStateManager::ResetSaves() {
    sLastProfile.clear();
    sNumSaves = 0;
    sLastEntryPoint = -1;
}

// The innermost flow decides. With a save flow that has pushed the autosave flow, it is the
// autosave flow's wait for an answer that makes this false.
bool FEMemcardStateManager::IsBusy() {
    if (!IsRunning())
        return false;
    const MCStateManager *flow = sInstance;
    // The walk goes down while the card child is also the current child manager, and stops at a
    // flow where the two differ.
    while (flow->GetMCChild() && flow->GetMCChild() == flow->GetChildManager())
        flow = flow->GetMCChild();
    return !flow->IsWaitingForThePlayer();
}

// Cards in use: switched on, with a manager, its game interface and a
// started library (a replayed log stands in for the library).
bool FEMemcardStateManager::CardInUse() {
    MemcardManager *manager = Manager();
    if (!MemcardManager::IsMemcardEnabled() || !manager || !JyxMemcardInterface::sInstance)
        return false;
    IFEMemcard *fe = manager->GetFeMemcardInterface();
    // During a log replay there is no library object, yet the flow has to run as if there were
    // one.
    return manager->mpIMemcard || (fe && fe->IsLogReplaying());
}

// Needs the interface to exist. Start makes sure of that through CardInUse before the entry point
// is processed.
IMemcardFile *FEMemcardStateManager::Profile() const {
    return JyxMemcardInterface::sInstance->GetCurrentlyActiveProfile();
}

IMemcardFile *FEMemcardStateManager::Career() const {
    return JyxMemcardInterface::sInstance->GetCurrentlyActiveCareer();
}

// One line: what a career file carries of the player's progress.
void MemcardReportFile(const char *what, const IMemcardFile *file) {
    // Anything but save type 1 gets the short line, and a null file is printed with an empty name.
    if (!file || file->GetSaveType() != 1) {
        bPrintf("Memcard: %s the profile \"%s\"\n", what, file ? file->mFilename : "");
        return;
    }
    unsigned int raceDayPoints = 0, races = 0, racePoints = 0;
    for (const GCareerItemSaveInfo &day : GCareer::sHubData)
        raceDayPoints += day.mPoints;
    if (const GRaceStatistics *stats = GRaceStatistics::Get())
        for (unsigned int i = 0; i < stats->mRaceCount; ++i) {
            const GRaceSaveInfo &race = stats->mRaceScoreInfo[i];
            static const uint8_t kNoScores[sizeof(race.mHighScores.mBytes)] = {};
            // An entry without a race hash is skipped, and so is one with nothing recorded. A race
            // with 0 points but a top speed still counts as one with results and adds 0 to the
            // points.
            if (race.mRaceHash && (race.mPoints || race.mTopSpeed ||
                                   std::memcmp(race.mHighScores.mBytes, kNoScores, 12) != 0)) {
                ++races;
                racePoints += race.mPoints;
            }
        }
    int timers = 0;
    if (const GManager *gameplay = GManager::Get()) {
        // Zeroed beforehand, so a record that is not filled in has an empty name and is not
        // counted.
        SavedTimerInfo records[GManager::kNumTimers] = {};
        const int n = gameplay->SaveTimerInfo(records);
        // Bounded by the array size as well as by the returned count, so a larger count cannot
        // lead past the records.
        for (int i = 0; i < n && i < GManager::kNumTimers; ++i)
            timers += records[i].mName[0] != 0;
    }
    int cash = 0, repairs = 0, totalRepairs = 0;
    // Without a career object the cash and repair markers are reported as 0, in the same way as
    // the other parts that may be absent.
    if (const FE::Career::FECareer *career = FE::Career::FECareer::sInstance) {
        cash = career->CurrentCash;
        repairs = career->mRepairMarkers[0];
        totalRepairs = career->mTotalRepairMarkers[0];
    }
    const unsigned markers =
        FEMarkerManager::sInstance
            ? static_cast<unsigned>(FEMarkerManager::sInstance->GetPlayerMarkers().size())
            : 0u;
    bPrintf("Memcard: %s the career \"%s\": %u race day(s) with %u point(s), %u race(s) with results "
            "(%u point(s)), %d named gameplay timer(s), D-Day %s, cash %d, %u marker(s), repair markers %d "
            "and %d total\n",
            what, file->mFilename, static_cast<unsigned>(GCareer::sHubData.size()), raceDayPoints, races,
            racePoints, timers, GCareer::sCareerSaveInfo.mDDayFlowDone ? "done" : "not done", cash, markers,
            repairs, totalRepairs);
}

// With no card in use: the profile's body is made in memory and the flow
// ends at once.
void FEMemcardStateManager::SaveWithoutCard() {
    ChangeState(STATE_SAVING);
    MemcardProfile profile;
    // Bodies are 16-byte aligned.
    std::vector<char> body(profile.GetSaveSize() + 16);
    // Moves up to the next multiple of 16. An address with remainder 5 gets 16 - 5 = 11 bytes
    // added; with remainder 0 the inner result is 16 and the outer % 16 turns it into 0. At most
    // 15 bytes are skipped, which the 16 extra bytes of the buffer cover.
    char *aligned = body.data() + ((16 - reinterpret_cast<uintptr_t>(body.data()) % 16) % 16);
    const int size = profile.GenerateSavableData(aligned);
    const bool saved = size > 0;
    if (saved) {
        // Copies from the aligned start, not from the start of the buffer, and takes the full save
        // size. A failed attempt leaves the previous profile and the count as they were.
        sLastProfile.assign(aligned, aligned + profile.GetSaveSize());
        ++sNumSaves;
    }
    bPrintf("Memcard: entry %d, profile %s (%d bytes)\n", mEntryPoint, saved ? "saved" : "not saved", size);
    ChangeState(STATE_DONE);
    // Set before Exit, so that an ExitFlow arriving afterwards returns at once.
    mEnded = true;
    Exit(saved ? 1 : 0, false);
}

// The exit point starts as success and the handlers replace it on failure. With cards in use, the
// interface is registered and the requests are held before ProcessEntryPoint, which may send the
// first request itself.
void FEMemcardStateManager::Start() {
    sLastEntryPoint = mEntryPoint;
    mExitPoint = EXIT_SUCCESSFUL;
    bVerifyPoolIntegrity(0);
    if (!CardInUse()) {
        // Without a card the flow ends as if it had done its work.
        if (mEntryPoint == ENTRY_AUTOLOAD || mEntryPoint == ENTRY_BOOTCHECK) {
            mEnded = true;
            Exit(EXIT_SUCCESSFUL, false);
        } else {
            SaveWithoutCard();
        }
        return;
    }
    // Registered again although the constructor did it, since another flow may have registered
    // itself between construction and start.
    JyxMemcardInterface::sInstance->RegisterInterface(this);
    Manager()->mHoldRequests = true;
    Manager()->OnStartFlow();
    ShowLibraryMessages();
    ProcessEntryPoint();
}

// The state passed in is what HandleChildFlowDone later uses to tell a profile creation from a
// career creation.
void FEMemcardStateManager::PushCreate(IMemcardFile *file, int state) {
    PushMCChildManager(
        FEMemcardCreateStateManager::CreateInstance(this, file, FEMemcardCreateStateManager::ENTRY_DEFAULT),
        state);
}

// Covers the three entries that save changes to the profile. A profile that is not loaded has to
// be created first, which is done in the front end; elsewhere the flow fails.
void FEMemcardStateManager::StartSaveChanges() {
    IMemcardFile *profile = Profile();
    if (!profile->IsLoaded()) {
        if (TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND)
            PushCreate(profile, MEMSTATE_IN_CREATE_FLOW_PROFILE);
        else
            ExitFlow(EXIT_FAILED);
        return;
    }
    if (MemcardAutosaveOptionOn()) {
        // With autosave on, ENTRY_SAVE_CHANGES leaves the file open by passing null, while the
        // other entries name the profile.
        if (mEntryPoint == ENTRY_SAVE_CHANGES)
            PushMCChildManager(FEMemcardAutoSaveStateManager::CreateInstance(
                                   this, nullptr, FEMemcardAutoSaveStateManager::ENTRY_DEFAULT),
                               MEMSTATE_IN_AUTOSAVE_FLOW);
        else
            PushMCChildManager(FEMemcardAutoSaveStateManager::CreateInstance(
                                   this, profile, FEMemcardAutoSaveStateManager::ENTRY_AUTOSAVE_PROFILE),
                               MEMSTATE_IN_AUTOSAVE_FLOW);
        return;
    }
    // With autosave off the profile is written first. For ENTRY_SAVE_CHANGES the career follows in
    // HandleChildFlowDone once this save has succeeded.
    PushMCChildManager(
        FEMemcardSaveStateManager::CreateInstance(this, profile, FEMemcardSaveStateManager::ENTRY_DEFAULT),
        MEMSTATE_IN_SAVING_FLOW_PROFILE);
}

// Each entry sends one request, changes state or pushes one child, then returns. The state given
// with a child matters later: HandleChildFlowDone continues after profile creation and profile
// saving, and for other states passes the child's exit point on.
void FEMemcardStateManager::ProcessEntryPoint() {
    IMemcardFile *profile = Profile();
    IMemcardFile *career = Career();
    MemcardManager *manager = Manager();
    using Save = FEMemcardSaveStateManager;
    using AutoSave = FEMemcardAutoSaveStateManager;
    using Tree = FEMemcardTreeStateManager;
    switch (mEntryPoint) {
    case ENTRY_AUTOLOAD: {
        MCStateManager *child = FEMemcardAutoLoadStateManager::CreateInstance(
            this, nullptr, FEMemcardAutoLoadStateManager::ENTRY_AUTO_LOAD_BOTH);
        // Pushed, not switched: the boot's backdrop is the screen up, and it
        // stays under the auto-load's dialogs.
        PushMCChildManager(child, MEMSTATE_IN_AUTOLOAD_FLOW);
        return;
    }
    case ENTRY_AUTOSAVE:
        PushMCChildManager(AutoSave::CreateInstance(this, nullptr, AutoSave::ENTRY_DEFAULT),
                           MEMSTATE_IN_AUTOSAVE_FLOW);
        return;
    case ENTRY_AUTOSAVE_CAREER:
        PushMCChildManager(AutoSave::CreateInstance(this, career, AutoSave::ENTRY_AUTOSAVE_CAREER),
                           MEMSTATE_IN_AUTOSAVE_FLOW);
        return;
    case ENTRY_AUTOSAVE_PROFILE:
        PushMCChildManager(AutoSave::CreateInstance(this, profile, AutoSave::ENTRY_AUTOSAVE_PROFILE),
                           MEMSTATE_IN_AUTOSAVE_FLOW);
        return;
    case ENTRY_BOOTCHECK:
        ChangeState(MEMSTATE_BOOTCHECK);
        return;
    case ENTRY_ENABLE_AUTOSAVE_OPTION:
        PushMCChildManager(FEMemcardEnableAutosaveStateManager::CreateInstance(
                               this, profile, FEMemcardEnableAutosaveStateManager::ENTRY_ENABLE),
                           MEMSTATE_ENABLE_AUTOSAVE_FLOW);
        return;
    case ENTRY_FIND_NUM_ALIAS:
        // This dialog is still up when the search ends, so the exit from HandleFindEntriesDone has
        // to pop it before the flow can finish.
        FEDialogScreen::ShowDialog(kFindingProfilesHash, 0, 0, 0, 0, true);
        if (manager)
            manager->FindAllEntries(profile, false);
        return;
    case ENTRY_FIND_NUM_CAREER:
        if (manager)
            manager->FindAllEntries(career, false);
        return;
    case ENTRY_NEW_ALIAS:
        PushCreate(profile, MEMSTATE_IN_CREATE_FLOW_PROFILE);
        return;
    case ENTRY_NEW_CAREER:
        PushCreate(career, MEMSTATE_IN_CREATE_FLOW_CAREER);
        return;
    case ENTRY_SAVE_AUTOLOGIN:
    case ENTRY_SAVE_CHANGES:
    case ENTRY_SAVE_CHANGES_PROFILE_ONLY:
        StartSaveChanges();
        return;
    case ENTRY_SAVE_CHANGES_CAREER_ONLY:
        if (MemcardAutosaveOptionOn()) {
            // From here on the flow counts as an autosave. sLastEntryPoint keeps the entry it was
            // started with, because Start stored it earlier.
            mEntryPoint = ENTRY_AUTOSAVE;
            PushMCChildManager(AutoSave::CreateInstance(this, career, AutoSave::ENTRY_AUTOSAVE_CAREER),
                               MEMSTATE_IN_AUTOSAVE_FLOW);
        } else {
            PushMCChildManager(Save::CreateInstance(this, career, Save::ENTRY_DEFAULT),
                               MEMSTATE_IN_SAVING_FLOW_CAREER);
        }
        return;
    case ENTRY_SAVE_CAREER:
        PushMCChildManager(Save::CreateInstance(this, career, Save::ENTRY_DEFAULT),
                           MEMSTATE_IN_SAVING_FLOW_CAREER);
        return;
    case ENTRY_SAVE_PROFILE:
        PushMCChildManager(Save::CreateInstance(this, profile, Save::ENTRY_DEFAULT),
                           MEMSTATE_IN_SAVING_FLOW_PROFILE);
        return;
    case ENTRY_SET_ACTIVE_CARD:
        ChangeState(MEMSTATE_SET_ACTIVE_CARD);
        return;
    case ENTRY_TREE_CAREER:
        PushMCChildManager(Tree::CreateInstance(this, career, Tree::ENTRY_CAREER),
                           MEMSTATE_IN_TREE_FLOW_CAREER_HUB);
        return;
    case ENTRY_TREE_SAVE_ALIAS:
        // Saving the alias uses the plain save flow but runs under the tree state, so its exit
        // point is passed on unchanged and no career save follows.
        PushMCChildManager(Save::CreateInstance(this, profile, Save::ENTRY_DEFAULT),
                           MEMSTATE_IN_TREE_FLOW_ALIAS);
        return;
    case ENTRY_TREE_LOAD_ALIAS:
        PushMCChildManager(Tree::CreateInstance(this, profile, Tree::ENTRY_LOAD),
                           MEMSTATE_IN_TREE_FLOW_ALIAS);
        return;
    case ENTRY_TREE_SAVE_CAREER:
        PushMCChildManager(Tree::CreateInstance(this, career, Tree::ENTRY_SAVE), MEMSTATE_IN_TREE_FLOW_ALIAS);
        return;
    case ENTRY_TREE_LOAD_CAREER:
        PushMCChildManager(Tree::CreateInstance(this, career, Tree::ENTRY_LOAD), MEMSTATE_IN_TREE_FLOW_ALIAS);
        return;
    case ENTRY_TREE_HUB:
        PushMCChildManager(Tree::CreateInstance(this, career, Tree::ENTRY_HUB),
                           MEMSTATE_IN_TREE_FLOW_CAREER_HUB);
        return;
    // An entry without a case ends as failed, so the caller still gets an answer.
    default:
        bPrintf("Memcard: entry %d is not handled, the flow ends as failed\n", mEntryPoint);
        ExitFlow(EXIT_FAILED);
        return;
    }
}

void FEMemcardStateManager::HandleStateChange() {
    MemcardManager *manager = Manager();
    switch (mCurState) {
    case MEMSTATE_BOOTCHECK:
        if (manager)
            manager->BootupCheck();
        break;
    case MEMSTATE_FIND_CAREERS:
        if (manager)
            manager->FindAllEntries(Career(), false);
        break;
    // Second pass of ExitFlow, made after the dialog has been popped.
    case MEMSTATE_POP_TO_EXIT:
        ExitFlow();
        break;
    default:
        break;
    }
}

// A bad card status changes the exit point but not the path: ExitFlow without an argument reports
// whatever mExitPoint holds, which is the success from Start if the card was fine.
void FEMemcardStateManager::HandleBootupCheckDone(CardStatus status, const BootupCheckResults &) {
    if (mCurState != MEMSTATE_BOOTCHECK)
        return;
    if (status != STATUS_OK) {
        bPrintf("Memcard: the boot check found card status %d\n", static_cast<int>(status));
        mExitPoint = EXIT_FAILED;
    }
    ExitFlow();
}

void FEMemcardStateManager::HandleSetActiveCardDone(TaskResult, CardStatus) {
    if (mCurState != MEMSTATE_SET_ACTIVE_CARD)
        return;
    PopPauseError();
    ExitFlow(EXIT_SUCCESSFUL);
}

void FEMemcardStateManager::HandleFindEntriesDone(CardStatus) {
    MemcardManager *manager = Manager();
    // Reached when a new alias was made and no career was loaded. Finding none leads on to
    // creating one; finding some ends the flow, as there is a career to choose from.
    if (mCurState == MEMSTATE_FIND_CAREERS && manager && manager->GetNumEntries() == 0) {
        PushCreate(Career(), MEMSTATE_IN_CREATE_FLOW_CAREER);
        return;
    }
    if (mCurState == MEMSTATE_FIND_CAREERS)
        ExitFlow();
    else
        ExitFlow(EXIT_SUCCESSFUL);
}

void FEMemcardStateManager::HandleFailed(TaskResult result, CardStatus status) {
    bPrintf("Memcard: entry %d failed (result %d, card status %d)\n", mEntryPoint, static_cast<int>(result),
            static_cast<int>(status));
    // The pause error is taken down before leaving, as in HandleSetActiveCardDone.
    PopPauseError();
    ExitFlow(EXIT_FAILED);
}

void FEMemcardStateManager::HandleChildFlowDone(int exitPoint) {
    // Cleared first because the cases below may push the next child.
    mpChild = nullptr;
    // A creation that ended without a memory card is accepted like a success, so the steps after
    // it still run.
    const bool madeOrSaved = exitPoint == EXIT_SUCCESSFUL || exitPoint == EXIT_CREATE_NO_MEMCARD;
    switch (mCurState) {
    case MEMSTATE_IN_CREATE_FLOW_PROFILE:
        if (!madeOrSaved) {
            ExitFlow(EXIT_FAILED);
        } else if (mEntryPoint == ENTRY_NEW_ALIAS) {
            // A new alias needs a career too. One that is already loaded ends the flow; otherwise
            // the card is searched before a new one is made.
            if (Career()->IsLoaded())
                ExitFlow(exitPoint);
            else
                ChangeState(MEMSTATE_FIND_CAREERS);
        } else if (mEntryPoint == ENTRY_SAVE_AUTOLOGIN || mEntryPoint == ENTRY_SAVE_CHANGES) {
            // When changes are saved, a missing career is created directly, without the search
            // that a new alias goes through.
            if (Career()->IsLoaded())
                ExitFlow(exitPoint);
            else
                PushCreate(Career(), MEMSTATE_IN_CREATE_FLOW_CAREER);
        } else {
            ExitFlow(exitPoint);
        }
        break;
    case MEMSTATE_IN_SAVING_FLOW_PROFILE:
        // The career is saved only after the profile was, so a failed profile save ends the flow
        // before the career is touched.
        if (exitPoint != EXIT_SUCCESSFUL)
            ExitFlow(EXIT_FAILED);
        else if (mEntryPoint == ENTRY_SAVE_CHANGES)
            PushMCChildManager(FEMemcardSaveStateManager::CreateInstance(
                                   this, Career(), FEMemcardSaveStateManager::ENTRY_DEFAULT),
                               MEMSTATE_IN_SAVING_FLOW_CAREER);
        else
            ExitFlow(EXIT_SUCCESSFUL);
        break;
    default:
        ExitFlow(exitPoint);
        break;
    }
}

void FEMemcardStateManager::HandleButtonPressed(unsigned int buttonHash) {
    // Cleared before the message is answered, because ExitFlow refuses to leave while input is
    // awaited.
    mWaitingForInput = false;
    OnMessageDone(buttonHash);
}

// Does nothing once the flow has ended or while the player still has to answer. With a dialog up
// it pops that first and is called again through MEMSTATE_POP_TO_EXIT.
void FEMemcardStateManager::ExitFlow() {
    if (mEnded || mWaitingForInput)
        return;
    if (FEDialogScreen::sInstance) {
        PopBack(MEMSTATE_POP_TO_EXIT);
        return;
    }
    // Set before the manager is told, so a call back into ExitFlow from there cannot end the flow
    // twice. The hold is released before OnExitFlow, reversing the order used in Start.
    mEnded = true;
    if (MemcardManager *manager = Manager()) {
        manager->mHoldRequests = false;
        manager->OnExitFlow();
    }
    Exit(true);
}
