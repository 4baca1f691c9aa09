#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"

#include <cstdint>
#include <cstring>

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"

using namespace Qiv::Memcard;

namespace {
// The default name of a profile made at boot.
constexpr unsigned int kDefaultProfileNameHash = 0xDE2F0F6Fu;
} // namespace

std::vector<char> FEMemcardStateManager::sLastProfile;
int FEMemcardStateManager::sNumSaves = 0;
int FEMemcardStateManager::sLastEntryPoint = -1;

FEMemcardStateManager::FEMemcardStateManager(FEStateManager *parent, int entryPoint)
    : FEStateManager(parent, entryPoint) {
    sInstance = this;
    // Card events reach the flow that exists last.
    if (JyxMemcardInterface::sInstance)
        JyxMemcardInterface::sInstance->RegisterInterface(this);
}

FEMemcardStateManager::~FEMemcardStateManager() {
    if (sInstance == this)
        sInstance = nullptr;
    if (JyxMemcardInterface::sInstance && JyxMemcardInterface::sInstance->GetMCStateManager() == this)
        JyxMemcardInterface::sInstance->RegisterInterface(nullptr);
}

FEMemcardStateManager *FEMemcardStateManager::CreateInstance(FEStateManager *parent, int entryPoint) {
    return new FEMemcardStateManager(parent, entryPoint);
}

void FEMemcardStateManager::ResetSaves() {
    sLastProfile.clear();
    sNumSaves = 0;
    sLastEntryPoint = -1;
}

MemcardManager *FEMemcardStateManager::Manager() {
    return MemcardManager::spInstance;
}

// Cards in use: switched on, with a manager, its game interface and a
// started library (a replayed log stands in for the library).
bool FEMemcardStateManager::CardInUse() {
    MemcardManager *manager = Manager();
    if (!MemcardManager::IsMemcardEnabled() || !manager || !JyxMemcardInterface::sInstance)
        return false;
    IFEMemcard *fe = manager->GetFeMemcardInterface();
    return manager->mpIMemcard || (fe && fe->IsLogReplaying());
}

IMemcardFile *FEMemcardStateManager::Profile() const {
    return JyxMemcardInterface::sInstance->GetCurrentlyActiveProfile();
}

IMemcardFile *FEMemcardStateManager::Career() const {
    return JyxMemcardInterface::sInstance->GetCurrentlyActiveCareer();
}

const char *FEMemcardStateManager::Kind(const IMemcardFile *file) {
    return file && file->GetSaveType() == 0 ? "profile" : "career";
}

bool FEMemcardStateManager::AutosaveOn() {
    int on = 0;
    return gTheDALManager.GetInt(DAL_OPTIONS_AUTOSAVE_ON, on, -1, -1, -1) && on != 0;
}

// One line: what a career file carries of the player's progress.
void FEMemcardStateManager::PrintCareer(const char *what, const IMemcardFile *file) {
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
            if (race.mRaceHash && (race.mPoints || race.mTopSpeed ||
                                   std::memcmp(race.mHighScores.mBytes, kNoScores, 12) != 0)) {
                ++races;
                racePoints += race.mPoints;
            }
        }
    int timers = 0;
    if (const GManager *gameplay = GManager::Get()) {
        SavedTimerInfo records[GManager::kNumTimers] = {};
        const int n = gameplay->SaveTimerInfo(records);
        for (int i = 0; i < n && i < GManager::kNumTimers; ++i)
            timers += records[i].mName[0] != 0;
    }
    int cash = 0, repairs = 0, totalRepairs = 0;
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
    char *aligned = body.data() + ((16 - reinterpret_cast<uintptr_t>(body.data()) % 16) % 16);
    const int size = profile.GenerateSavableData(aligned);
    const bool saved = size > 0;
    if (saved) {
        sLastProfile.assign(aligned, aligned + profile.GetSaveSize());
        ++sNumSaves;
    }
    bPrintf("Memcard: entry %d, profile %s (%d bytes)\n", mEntryPoint, saved ? "saved" : "not saved", size);
    ChangeState(STATE_DONE);
    mEnded = true;
    Exit(saved ? 1 : 0, false);
}

void FEMemcardStateManager::Start() {
    sLastEntryPoint = mEntryPoint;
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
    mExitPoint = EXIT_SUCCESSFUL;
    JyxMemcardInterface::sInstance->RegisterInterface(this);
    Manager()->OnStartFlow();
    ProcessEntryPoint();
}

// A request waits for the next frame: the library takes a new request only
// once it has closed the one that answered, and a request made at a fixed
// point of the frame keeps a recorded run replayable.
void FEMemcardStateManager::Update() {
    MemcardManager *manager = Manager();
    if (mEnded || !manager)
        return;
    if (mAnswer) {
        // The first question of a request is confirmed (its second choice,
        // as a player would go on); later ones take the first choice, so a
        // card that keeps failing is not retried for ever.
        mAnswer = false;
        manager->MessageDone(mQuestions == 1 && mChoices >= 2 ? OvurmcIface::CHOICE_OPTION2
                                                              : OvurmcIface::CHOICE_OPTION1);
    }
    const Request request = mRequest;
    IMemcardFile *file = mpRequestFile;
    mRequest = REQUEST_NONE;
    mpRequestFile = nullptr;
    switch (request) {
    case REQUEST_FIND:
        manager->FindAllEntries(file, false);
        break;
    case REQUEST_LOAD:
        manager->Load(file, true);
        break;
    case REQUEST_SAVE:
    case REQUEST_SAVE_SILENT:
        manager->Save(file, request == REQUEST_SAVE_SILENT);
        break;
    case REQUEST_NONE:
        break;
    }
}

void FEMemcardStateManager::Ask(Request request, IMemcardFile *file) {
    mQuestions = 0;
    mRequest = request;
    mpRequestFile = file;
}

void FEMemcardStateManager::ProcessEntryPoint() {
    IMemcardFile *profile = Profile();
    switch (mEntryPoint) {
    case ENTRY_AUTOLOAD:
        ChangeState(MEMSTATE_IN_AUTOLOAD_FLOW);
        AutoLoadStart();
        return;
    case ENTRY_AUTOSAVE:
    case ENTRY_AUTOSAVE_CAREER:
    case ENTRY_AUTOSAVE_PROFILE:
        mpAutosaveFile = mEntryPoint == ENTRY_AUTOSAVE_CAREER    ? Career()
                         : mEntryPoint == ENTRY_AUTOSAVE_PROFILE ? profile
                                                                 : nullptr;
        ChangeState(MEMSTATE_IN_AUTOSAVE_FLOW);
        AutoSaveStart();
        return;
    case ENTRY_BOOTCHECK:
        ChangeState(MEMSTATE_BOOTCHECK);
        Manager()->BootupCheck();
        return;
    case ENTRY_SAVE_CAREER:
        ChangeState(MEMSTATE_IN_SAVING_FLOW_CAREER);
        SaveFile(Career(), false);
        return;
    case ENTRY_SAVE_PROFILE:
        ChangeState(MEMSTATE_IN_SAVING_FLOW_PROFILE);
        SaveFile(profile, false);
        return;
    case ENTRY_SAVE_CHANGES_CAREER_ONLY:
        if (AutosaveOn()) {
            mEntryPoint = ENTRY_AUTOSAVE;
            mpAutosaveFile = Career();
            ChangeState(MEMSTATE_IN_AUTOSAVE_FLOW);
            AutoSaveStart();
        } else {
            ChangeState(MEMSTATE_IN_SAVING_FLOW_CAREER);
            SaveFile(Career(), false);
        }
        return;
    case ENTRY_SAVE_AUTOLOGIN:
    case ENTRY_SAVE_CHANGES:
    case ENTRY_SAVE_CHANGES_PROFILE_ONLY:
        if (!profile->IsLoaded()) {
            // Making a profile asks the player: not in this flow yet.
            ExitFlow(EXIT_FAILED);
        } else if (AutosaveOn()) {
            mpAutosaveFile = mEntryPoint == ENTRY_SAVE_CHANGES ? nullptr : profile;
            ChangeState(MEMSTATE_IN_AUTOSAVE_FLOW);
            AutoSaveStart();
        } else {
            ChangeState(MEMSTATE_IN_SAVING_FLOW_PROFILE);
            SaveFile(profile, false);
        }
        return;
    default:
        // The tree, create, shadow, find and autosave-switch flows are not
        // here: the caller sees a failure.
        bPrintf("Memcard: entry %d is not handled, the flow ends as failed\n", mEntryPoint);
        ExitFlow(EXIT_FAILED);
        return;
    }
}

void FEMemcardStateManager::ExitFlow() {
    if (mEnded)
        return;
    mEnded = true;
    mStep = STEP_NONE;
    if (MemcardManager *manager = Manager())
        manager->OnExitFlow();
    Exit(false);
}

// ---- Auto-load: the profile, then the career.

void FEMemcardStateManager::AutoLoadStart() {
    mpFile = Profile();
    if (mpFile->IsLoaded()) {
        mpFile = Career();
        if (mpFile->IsLoaded()) {
            ExitFlow(EXIT_SUCCESSFUL);
            return;
        }
    }
    mStep = STEP_FINDING;
    Ask(REQUEST_FIND, mpFile);
}

// The file the card does not have yet: made with its defaults and written,
// as profile creation at boot does once the card has been searched.
void FEMemcardStateManager::CreateFile(IMemcardFile *file) {
    if (file->GetSaveType() == 0) {
        // The default name becomes the file's name: its plain letters only,
        // and never the missing-text marker.
        char name[UserProfile::kNameSize + 1] = {};
        const int room = Manager()->GetMaxFilenameLength();
        MemcardPlainText(name, room < static_cast<int>(sizeof(name)) ? room : static_cast<int>(sizeof(name)),
                         Localize::GetLocalizedString(kDefaultProfileNameHash));
        UserProfile *user = UserProfile::spUserProfiles[0];
        // Without a default text the player's name stays: a file needs one.
        if (!name[0] && user)
            user->GetName(name, static_cast<int>(sizeof(name)));
        else if (user)
            user->SetName(name);
        file->InitFilename(name);
        gTheDALManager.SetInt(DAL_OPTIONS_AUTOSAVE_ON, 1, -1, -1, -1);
    } else {
        auto *career = static_cast<MemcardCareer *>(file);
        if (!career->InitCareerFileName()) {
            bPrintf("Memcard: no free career slot on the card\n");
            ExitFlow(EXIT_FAILED);
            return;
        }
        if (FE::Career::FECareer::sInstance)
            FE::Career::FECareer::sInstance->SetCareerName(career->GetNonPrefixFilename());
    }
    file->mLoaded = true;
    file->ResetAutosaveTrackingVars();
    bPrintf("Memcard: no %s on the card, a new one is made\n", Kind(file));
    mStep = STEP_CREATING;
    Ask(REQUEST_SAVE_SILENT, file);
}

void FEMemcardStateManager::OnFindEntriesDone(OvurmcIface::CardStatus status) {
    JyxMemcardInterface::TaskDone();
    if (mEnded)
        return;
    MemcardManager *manager = Manager();
    if (GetCurState() == MEMSTATE_IN_AUTOSAVE_FLOW && mStep == STEP_SAVING) {
        if (manager->GetNumEntries() && mpFile)
            mpFile->mAutosaveEntryFound = true;
        return;
    }
    if (GetCurState() != MEMSTATE_IN_AUTOLOAD_FLOW || mStep != STEP_FINDING) {
        ExitFlow(EXIT_SUCCESSFUL);
        return;
    }
    if (status != OvurmcIface::STATUS_OK && status != OvurmcIface::STATUS_ENTRY_NOT_FOUND) {
        bPrintf("Memcard: the card could not be searched for the %s (card status %d)\n", Kind(mpFile),
                static_cast<int>(status));
        ExitFlow(EXIT_FAILED);
        return;
    }
    if (manager->GetNumEntries() == 0 || manager->GetEntries().empty()) {
        CreateFile(mpFile);
        return;
    }
    // Several careers would be offered to the player; the first is taken.
    mpFile->InitFilename(manager->GetEntries()[0]->mFilename);
    mStep = STEP_LOADING;
    Ask(REQUEST_LOAD, mpFile);
}

void FEMemcardStateManager::OnLoadDone(const char *) {
    JyxMemcardInterface::TaskDone();
    if (mEnded || mStep != STEP_LOADING)
        return;
    if (!mpFile->IsLoaded()) {
        bPrintf("Memcard: the %s \"%s\" could not be read, its defaults stay\n", Kind(mpFile),
                mpFile->mFilename);
        ExitFlow(EXIT_FAILED);
        return;
    }
    PrintCareer("loaded", mpFile);
    AutoLoadStart();
}

// ---- Autosave: the profile, then the career, each only once.

void FEMemcardStateManager::AutoSaveStart() {
    JyxMemcardInterface *fe = JyxMemcardInterface::sInstance;
    if (fe->GetDidJustLoad()) {
        // Nothing is written right after a load.
        fe->SetDidJustLoad(false);
        ExitFlow();
        return;
    }
    IMemcardFile *file = mpAutosaveFile;
    if (!file) {
        file = Profile();
        if (file->mJustSaved && file->IsLoaded()) {
            file = Career();
            if (file->mJustSaved && file->IsLoaded()) {
                ExitFlow();
                return;
            }
        }
    } else if (file->mJustSaved) {
        ExitFlow();
        return;
    }
    if (!AutosaveOn() || !file->IsLoaded()) {
        ExitFlow();
        return;
    }
    SaveFile(file, true);
}

void FEMemcardStateManager::SaveFile(IMemcardFile *file, bool silent) {
    mpFile = file;
    mStep = STEP_SAVING;
    Ask(silent ? REQUEST_SAVE_SILENT : REQUEST_SAVE, file);
}

void FEMemcardStateManager::SavingDone() {
    switch (GetCurState()) {
    case MEMSTATE_IN_AUTOSAVE_FLOW:
        if (mpFile->mAutosaveEntryFound)
            mpFile->mAutosaveOverwriteConfirmed = true;
        AutoSaveStart();
        return;
    case MEMSTATE_IN_SAVING_FLOW_PROFILE:
        if (mEntryPoint == ENTRY_SAVE_CHANGES) {
            ChangeState(MEMSTATE_IN_SAVING_FLOW_CAREER);
            SaveFile(Career(), false);
            return;
        }
        ExitFlow(EXIT_SUCCESSFUL);
        return;
    default:
        ExitFlow(EXIT_SUCCESSFUL);
        return;
    }
}

void FEMemcardStateManager::OnSaveDone(const char *) {
    JyxMemcardInterface::TaskDone();
    if (mEnded)
        return;
    if (mStep == STEP_CREATING) {
        PrintCareer("saved", mpFile);
        AutoLoadStart();
        return;
    }
    if (mStep != STEP_SAVING)
        return;
    PrintCareer("saved", mpFile);
    SavingDone();
}

// ---- The rest of the card's answers.

void FEMemcardStateManager::OnBootupCheckDone(OvurmcIface::CardStatus status,
                                              const OvurmcIface::BootupCheckResults &) {
    JyxMemcardInterface::TaskDone();
    if (mEnded || GetCurState() != MEMSTATE_BOOTCHECK)
        return;
    ExitFlow(status == OvurmcIface::STATUS_OK ? mExitPoint : static_cast<int>(EXIT_FAILED));
}

void FEMemcardStateManager::OnFailed(OvurmcIface::TaskResult result, OvurmcIface::CardStatus status) {
    JyxMemcardInterface::TaskDone();
    if (mEnded)
        return;
    bPrintf("Memcard: the %s could not be %s (result %d, card status %d)\n", Kind(mpFile),
            mStep == STEP_LOADING   ? "loaded"
            : mStep == STEP_FINDING ? "found"
                                    : "saved",
            static_cast<int>(result), static_cast<int>(status));
    ExitFlow(EXIT_FAILED);
}

// No dialog shows the library's question: the answer goes at the next frame.
void FEMemcardStateManager::OnShowMessage(const char16_t *, unsigned int count, const char16_t *const *) {
    JyxMemcardInterface::TaskDone();
    if (count > 0) {
        mAnswer = true;
        mChoices = count;
        ++mQuestions;
    }
}

void FEMemcardStateManager::OnClearMessage() {
    JyxMemcardInterface::TaskDone();
}

void FEMemcardStateManager::OnRetry(OvurmcIface::CardStatus) {
    JyxMemcardInterface::TaskDone();
}

// Events this flow does not act on still end their task, so the next one runs.
void FEMemcardStateManager::OnCardChanged(OvurmcIface::TaskResult, OvurmcIface::CardStatus) {
    JyxMemcardInterface::TaskDone();
}
void FEMemcardStateManager::OnCardChecked(const OvurmcIface::CardInfo *) {
    JyxMemcardInterface::TaskDone();
}
void FEMemcardStateManager::OnCardRemoved() {
    JyxMemcardInterface::TaskDone();
}
void FEMemcardStateManager::OnDeleteDone(const char *) {
    JyxMemcardInterface::TaskDone();
}
void FEMemcardStateManager::OnSaveCheckDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus) {
    JyxMemcardInterface::TaskDone();
}
void FEMemcardStateManager::OnSetActiveCardDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus) {
    JyxMemcardInterface::TaskDone();
}
void FEMemcardStateManager::OnSetAutosaveDone(OvurmcIface::TaskResult, OvurmcIface::CardStatus,
                                              OvurmcIface::AutosaveState) {
    JyxMemcardInterface::TaskDone();
}
void FEMemcardStateManager::OnSetMonitorDone(OvurmcIface::CardStatus, OvurmcIface::MonitorState) {
    JyxMemcardInterface::TaskDone();
}
