/*
 * Runs a player's stay in an event hub as a state machine in which the handlers for highlights,
 * selections, pad buttons and dialogs switch on mCurState. A screen is pushed together with a
 * loading state; once it is built, HandleScreenConstructed fills it in and, for most screens,
 * moves on to an active state. NextStepInFlow chooses what comes next after a race, and
 * HandleStateChange calls it again when the state becomes STATE_NEXTSTEP_INFLOW. Game data is read
 * through DALInt and changed by command objects passed to Run. Leaving starts in ExitAllManagers,
 * which stores the exit point, and HandleFlowDone does the closing work for it.
 */
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALRaceDayCommands.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/MenuScreens/Hub/FEHubChallengeCarRewardScreen.hpp"
#include "Frontend/MenuScreens/Hub/FEMarkerSelectionScreen.hpp"
#include "Frontend/MenuScreens/Hub/FeFESdominate.hpp"
#include "Frontend/StateManagers/Customize/FEBlueprintSummaryStateManager.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/Hub/FESSHubStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Options/FEOptionsStateManager.hpp"
#include "Gameplay/GHubRecord.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MHubCarChanged.hpp"
#include "Generated/Messages/MHubCarChangedAcknowledge.hpp"
#include "Generated/Messages/MHubEntered.hpp"
#include "Generated/Messages/MHubEventChanged.hpp"
#include "Generated/Messages/MHubEventChangedAcknowledge.hpp"
#include "Generated/Messages/MHubEventLoad.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"

bool HideShadowOptions = false;

namespace {

constexpr const char *kGameplayPort = "Gameplay";
constexpr const char *kFrontendPort = "Frontend";
// The memory-card flow's entry for a save from the hub's menu.
constexpr int kMemcardEntryTreeHub = 28;

// The command goes in by pointer and carries its results back in its own fields, so callers keep
// it as a local and read it after this returns, as with ExistsLocal or mbFound.
void Run(DLCommandObject &command) {
    gTheDALManager.HandleCommand(&command, -1);
}

// A slot that already holds a handler is left alone, so registering twice still gives one handler
// per message. The handler keeps the raw pointer in that, so the object must drop its slots before
// it dies.
template <class M, class T>
void AddHandler(Zodeze::HHANDLER &slot, const char *port, T *that, void (T::*fn)(const M &)) {
    if (slot == Zodeze::HHANDLER{})
        slot = Zodeze::Handler::MemberHandler<M, T, T>(that, fn)._AddToPort(EventSys::Hash32(port));
}

// Clearing the slot makes a second drop harmless and lets AddHandler fill it again.
void DropHandler(Zodeze::HHANDLER &slot) {
    if (slot != Zodeze::HHANDLER{})
        Zodeze::Handler::Destroy(slot);
    slot = Zodeze::HHANDLER{};
}

// The options the hub's options preview leaves out.
constexpr int kHubFilterTable[6] = {FEOPTION_RESOLUTION,         FEOPTION_OPTIONS_CREDITS,
                                    FEOPTION_OPTIONS_QIVTUNQ,    FEOPTION_ONLINE_OPTIONS,
                                    FEOPTION_OPTIONS_AUDIO_MODE, FEOPTION_OPTIONS_GRAPHICS};

// Nodes are made on the heap, and FilterOptions deletes those it takes out. The text key is passed
// twice, once resolved to a string and once as the key itself.
void AddNode(FETreeDataList &list, int id, unsigned textKey) {
    list.AddTail(new FETreeDataNode(id, Localize::GetLocalizedString(textKey), 0, textKey));
}

} // namespace

GHub *FEHubCurrentHub() {
    return GTorquewayGame::CurrentHub();
}

// A failed read gives 0, the same as a stored 0. Tests such as win > 0 therefore take a value that
// cannot be read as "none waiting".
int FEHubStateManager::DALInt(int id, int i1, int i2, int i3) {
    int value = 0;
    if (!gTheDALManager.GetInt(id, value, i1, i2, i3))
        return 0;
    return value;
}

// The split-screen variant is a subclass with the same entry point. If the value cannot be read,
// DALInt gives 0 and the plain manager is made.
FEHubStateManager *FEHubStateManager::CreateHubStateManager(FEStateManager *parent, int entryPoint) {
    if (DALInt(DALHub::INT_IS_SPLIT_SCREEN) > 0)
        return new FESSHubStateManager(parent, entryPoint);
    return new FEHubStateManager(parent, entryPoint);
}

FEHubStateManager::FEHubStateManager(FEStateManager *parent, int entryPoint) : FEStateManager(parent) {
    mEntryPoint = entryPoint;
    // Every slot starts as kNoCar because the real list is filled in later, by InitCarsBroughtIn
    // in Start.
    for (auto &type : mCarsBroughtIn)
        for (int &car : type)
            car = kNoCar;
    // The hub's kind has to be read before the next line, which picks the hub type by
    // mIsCareerHub.
    ReadHubKind();
    mHubTypeIndex = mIsCareerHub ? FE::Career::HUBTYPE_CAREER : FE::Career::HUBTYPE_NONCAREER;
    HideShadowOptions = true;
    RegisterZODEZEHandlers();
    mInstance = this;
}

// The five handlers point at this object, so they go first; a message arriving later would
// otherwise call into a destroyed manager.
FEHubStateManager::~FEHubStateManager() {
    DropHandler(mHHFEOnHubEventChanged);
    DropHandler(mHHFEOnHubEventChangedAcknowledge);
    DropHandler(mHHFEOnHubCarChanged);
    DropHandler(mHHFEOnHubCarChangedAcknowledge);
    DropHandler(mHHFEOnHubEventLoad);
    // A newer manager may already have put itself in mInstance, and the check keeps this one from
    // wiping that pointer.
    if (mInstance == this)
        mInstance = nullptr;
}

// All five messages are heard on the Gameplay port, whereas the hub's own MHubEntered is posted to
// the Frontend port. A handler added here needs a matching DropHandler in the destructor and a
// place in CountRegisteredHandlers.
void FEHubStateManager::RegisterZODEZEHandlers() {
    AddHandler(mHHFEOnHubEventChanged, kGameplayPort, this, &FEHubStateManager::OnMHubEventChanged);
    AddHandler(mHHFEOnHubEventChangedAcknowledge, kGameplayPort, this,
               &FEHubStateManager::OnMHubEventChangedAcknowledge);
    AddHandler(mHHFEOnHubCarChanged, kGameplayPort, this, &FEHubStateManager::OnMHubCarChanged);
    AddHandler(mHHFEOnHubCarChangedAcknowledge, kGameplayPort, this,
               &FEHubStateManager::OnMHubCarChangedAcknowledge);
    AddHandler(mHHFEOnHubEventLoad, kGameplayPort, this, &FEHubStateManager::OnMHubEventLoad);
}

// Each filled slot adds 1, so the result runs from 0 with nothing registered to 5 with every slot
// filled.
int FEHubStateManager::CountRegisteredHandlers() const {
    int n = 0;
    for (Zodeze::HHANDLER h : {mHHFEOnHubEventChanged, mHHFEOnHubEventChangedAcknowledge,
                               mHHFEOnHubCarChanged, mHHFEOnHubCarChangedAcknowledge, mHHFEOnHubEventLoad})
        n += h != Zodeze::HHANDLER{};
    return n;
}

void FEHubStateManager::OnMHubEventChanged(const MHubEventChanged &) {}

// The player index from the message picks both the car whose damage is read and the display that
// is updated, so either player's car change is handled here.
void FEHubStateManager::OnMHubCarChanged(const MHubCarChanged &message) {
    const int damage = DALInt(DAL_CAREER_DAMAGE_CURRENTCAR, message.fPlayerIndex);
    if (FEHubScreen::spInstance)
        FEHubScreen::spInstance->UpdateDamageLevel(damage, message.fPlayerIndex);
}

// This is where the hub is left for a race. LaunchEvent issues the ChangeEvent command without
// exiting; the exit with EXIT_START_EVENT is made here, and HandleFlowDone then issues StartEvent.
// The loading state and event index are set before the exit begins.
void FEHubStateManager::OnMHubEventLoad(const MHubEventLoad &) {
    if (FEManager *fe = FEManager::mInstance) {
        fe->mCurrentLoadingState = FEManager::LS_LOADING_EVENT_FROM_HUB;
        fe->mEventIndex = mEventIndex;
    }
    ExitAllManagers(EXIT_START_EVENT);
}

// The cars and repair markers are set up before the first step, since that step may already push
// the repair or reward screens.
void FEHubStateManager::Start() {
    InitCarsBroughtIn();
    InitNumRepairMarkers();
    NextStepInFlow();
}

// The exit point must be stored before OnExitAll, because HandleExitAll reads it to decide how to
// leave.
void FEHubStateManager::ExitAllManagers(int exitPoint) {
    mHubExitPoint = exitPoint;
    OnExitAll();
}

// With an exit point set, this manager ends its own flow with that code. EXIT_NONE means the exit
// was not asked for through ExitAllManagers with a real code, and the base class deals with it.
void FEHubStateManager::HandleExitAll() {
    if (mHubExitPoint != EXIT_NONE)
        Exit(mHubExitPoint, true);
    else
        FEStateManager::HandleExitAll();
}

bool FEHubStateManager::HandleIsGameMode(int mode) {
    return mode == FE_GAME_MODE_EVENT_HUB;
}

// A latch: the first call returns true and later ones false for the life of this manager.
bool FEHubStateManager::InitialOptionHighlightAction() {
    if (mInitialOptionHighlightAction)
        return false;
    mInitialOptionHighlightAction = true;
    return true;
}

void FEHubStateManager::SetTreeInput(bool on) {
    if (FEHubScreen::spInstance)
        FEHubScreen::spInstance->SetTreeInputEnabled(on);
}

// ---- The post-race sequence

void FEHubStateManager::NextStepInFlow() {
    // The counts are read afresh on each pass, as the screens shown in between use the rewards up.
    // Each pass starts at most one step and returns. With win = 1 and dom = 1 the first pass shows
    // the won celebration, the second the dominated one and the third the marker screen for the
    // win basket. Once win reads 0, the marker screen comes again for the dominate basket, and
    // only then do reward cars get their turn.
    const int win = DALInt(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, FEMarkerManager::BASKET_WIN);
    const int dom = DALInt(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, FEMarkerManager::BASKET_DOMINATE);
    const int cars = DALInt(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, FEMarkerManager::BASKET_CARS);
    const bool recordBroken = DALInt(DALHub::INT_EVENT_RECORD_JUST_BROKEN) != 0;
    // The vault stays loaded as long as win or dominate markers wait to be chosen. Waiting reward
    // cars alone do not hold it.
    if (win <= 0 && dom <= 0)
        UnloadFrontEndVault();

    // Entry at the repair screen shows it once. The flag lets a later pass fall through to the
    // other steps instead of pushing the same screen again.
    if (mEntryPoint == ENTRY_REPAIRSCREEN && !mEntryRepairScreenShown) {
        mEntryRepairScreenShown = true;
        mForcedCarRepairData.mPlayerIndex = 0;
        Push(kRepairPackage, STATE_MAINREPAIRSCREEN_LOADING);
        return;
    }
    // A broken record is celebrated in career hubs only. The flag is needed because the DAL value
    // may still read as set on the next pass.
    if (recordBroken && mIsCareerHub && !mTrackRecordFESshown) {
        mTrackRecordFESshown = true;
        mFEStype = FES_TRACK_RECORD_BROKEN;
        Push(kCelebrationPackage, STATE_FES_DOMINATE_LOADING);
        return;
    }
    // The waiting count stays above 0 until the markers are chosen, so the done flag is what keeps
    // the celebration from repeating. mHubWasJustWon is remembered for the leave question further
    // down, when the count is back at 0.
    if (win > 0 && !mFESWinDone) {
        mFESWinDone = true;
        mHubWasJustWon = true;
        mFEStype = FES_HUB_WON;
        Push(kCelebrationPackage, STATE_FES_DOMINATE_LOADING);
        return;
    }
    if (dom > 0 && !mFESDominateDone) {
        mFESDominateDone = true;
        mHubWasJustDominated = true;
        mFEStype = FES_HUB_DOMINATED;
        Push(kCelebrationPackage, STATE_FES_DOMINATE_LOADING);
        return;
    }
    if (win > 0 || dom > 0) {
        // Win markers are chosen before dominate markers. The choice is stored now because
        // HandleScreenConstructed needs it later, when the screen has been built.
        mMarkerScreenDominated = win <= 0;
        Push(kMarkerPackage, STATE_MARKER_SELECTION_LOADING);
        return;
    }
    if (cars > 0) {
        Push(kRewardCarPackage, STATE_CHALLENGECAR_SELECTION_LOADING);
        return;
    }
    // This exit stands after the celebrations, markers and reward cars, so no waiting reward is
    // skipped by leaving.
    if (GHub *hub = FEHubCurrentHub(); hub && hub->GetExitAfterRewards()) {
        ExitAllManagers(EXIT_AFTER_REWARDS);
        return;
    }
    // The two leave questions come up only in a stay that showed the matching celebration. A hub
    // both won and dominated asks once, with the dominated text, because the won question requires
    // that mHubWasJustDominated is false.
    if (mHubWasJustDominated && !mHubDominatedLeaveConfirm) {
        mHubDominatedLeaveConfirm = true;
        ShowDialog(STATE_DIALOG_DOMINATEHUB_LEAVE_CONFIRM);
        return;
    }
    if (mHubWasJustWon && !mHubWasJustDominated && !mHubWonLeaveConfirm) {
        mHubWonLeaveConfirm = true;
        ShowDialog(STATE_DIALOG_WONHUB_LEAVE_CONFIRM);
        return;
    }
    // With nothing left to show, the hub screen itself is pushed. HandleScreenConstructed builds
    // its menu while the state is STATE_INITIALIZING.
    Push(kHubPackage, STATE_INITIALIZING);
}

// Event 2 ends a celebration. Popping back to STATE_NEXTSTEP_INFLOW makes HandleStateChange run
// NextStepInFlow again; in other states the event is ignored.
void FEHubStateManager::HandleEvent(int event) {
    if (event == 2 && mCurState == STATE_FES_DOMINATE_ACTIVE)
        PopBack(STATE_NEXTSTEP_INFLOW);
}

// ---- Screens built

void FEHubStateManager::HandleScreenConstructed() {
    switch (mCurState) {
    case STATE_INITIALIZING: {
        FEHubScreen *screen = FEHubScreen::spInstance;
        // Without a screen the state stays STATE_INITIALIZING and neither the menu nor the
        // MHubEntered message is produced.
        if (!screen)
            return;
        if (GHub *hub = FEHubCurrentHub()) {
            if (mIsCustomHub) {
                const Gameplay::GHubRecord record = hub->GetCustomizationData();
                const char *title = record.GetSaveName();
                // The lookup is made only for a hub that is not shared and has a GUID. If the user
                // no longer has it locally, a fixed localized text replaces the save name; shared
                // hubs and those with an empty GUID keep their save name.
                if (!record.GetIsShared() && record.GetGUID()[0] != 0) {
                    DALRaceDayCommands::DoesUserHaveCustomHub have(hub->GetCollectionKey(), record.GetGUID());
                    Run(have);
                    if (!have.ExistsLocal)
                        title = Localize::GetLocalizedString(0x2C4C1D7Bu);
                }
                screen->SetHubTitle(title);
            } else {
                screen->SetHubTitle(Localize::GetLocalizedString(hub->GetLocalizationNameHash()));
            }
        }
        // Hubs outside the career have no cash display. They show a marker display in its place,
        // except in split screen.
        if (!mIsCareerHub) {
            screen->HideCashWidget();
            if (!mIsSplitScreenHub)
                screen->ShowNonCareerMarkerDisplay();
        }
        if (mIsChallengeHub)
            screen->SetChallengeHub();
        InitMainRootMenu();
        InitTrackPreviewWindowInfo();
        screen->UpdateDamageLevel(DALInt(DAL_CAREER_DAMAGE_CURRENTCAR, 0), 0);
        if (mIsKingHub)
            screen->HideProgressBar();
        UpdateScoresAndConditions();
        // The message goes out once the menu, preview window and scores are in place, and tree
        // input is enabled after it, so the player cannot move in a half-built menu.
        MHubEntered().Post(EventSys::Hash32(kFrontendPort));
        SetTreeInput(true);
        ChangeState(STATE_MAIN);
        break;
    }
    case STATE_MARKER_SELECTION_LOADING:
        // Uses the choice NextStepInFlow made when it pushed the screen, rather than reading the
        // counts again.
        InitMarkerSelectionScreen(mMarkerScreenDominated ? FEMarkerManager::BASKET_DOMINATE
                                                         : FEMarkerManager::BASKET_WIN);
        ChangeState(STATE_MARKER_SELECTION_ACTIVE);
        break;
    case STATE_CHALLENGECAR_SELECTION_LOADING:
        InitChallengeCarSelectionScreen();
        // An empty reward has already gone on to the next step.
        if (mCurState == STATE_CHALLENGECAR_SELECTION_LOADING && !mNextStateValid)
            ChangeState(STATE_CHALLENGECAR_SELECTION_ACTIVE);
        break;
    case STATE_FES_DOMINATE_LOADING:
        ChangeState(STATE_FES_DOMINATE_ACTIVE);
        // mFEStype was set just before the push. The won and dominated celebrations are given
        // their cash reward to show, the track record one is not.
        if (FeFESdominate *fes = FeFESdominate::mInstance) {
            if (mFEStype == FES_TRACK_RECORD_BROKEN)
                fes->StartTrackRecordBrokenFES();
            else if (mFEStype == FES_HUB_WON)
                fes->StartWonFES(DALInt(DALHub::INT_CASHREWARD_WONHUB));
            else
                fes->StartDominatedFES(DALInt(DALHub::INT_CASHREWARD_DOMINATEDHUB));
        }
        break;
    case STATE_MAINREPAIRSCREEN_LOADING:
        InitRepairCarsScreen();
        ChangeState(STATE_MAINREPAIRSCREEN_ACTIVE);
        break;
    // There is no separate active state here: STATE_HUB_PROGRESS covers both the loading and the
    // showing of this screen, and HandlePadBack closes it.
    case STATE_HUB_PROGRESS:
        InitHubProgressScreen();
        break;
    default:
        break;
    }
}

// ---- The menu

void FEHubStateManager::InitMainRootMenu() {
    // The entries depend on the hub's kind. A career hub that is neither king nor challenge gets
    // all eight; a king career hub loses the progress entry and has seven; a challenge hub outside
    // the career has four: race, car select, options and quit.
    FEHubScreen *screen = FEHubScreen::spInstance;
    if (!screen)
        return;
    FETreeDataList list;
    if (mIsCareerHub && !mIsKingHub)
        AddNode(list, FEOPTION_HUB_PROGRESS, 0x194E1269u);
    AddNode(list, FEOPTION_HUB_RACE, 0x2DF74038u);
    AddNode(list, FEOPTION_HUB_CAR_SELECT, 0x5469B27Cu);
    if (!mIsChallengeHub)
        AddNode(list, FEOPTION_HUB_REPAIR_DAMAGE, 0xA59D8F56u);
    AddNode(list, FEOPTION_OPTIONS, 0x19A8C0AFu);
    if (mIsCareerHub) {
        AddNode(list, FEOPTION_MEMCARD_SAVE_CAREER, 0xB24DE892u);
        AddNode(list, FEOPTION_HUB_EXIT_CAREER, 0x71A65268u);
    }
    // The id is the same for all hubs and only the text differs, so selecting it always ends in
    // the FEOPTION_HUB_QUIT case.
    AddNode(list, FEOPTION_HUB_QUIT, mIsCareerHub ? 0x8919FE88u : 0x2DF709C0u);
    screen->AddLevel(&list);
}

bool FEHubStateManager::IsFiltered(int option) {
    for (int filtered : kHubFilterTable)
        if (filtered == option)
            return true;
    return false;
}

void FEHubStateManager::FilterOptions(FETreeDataList &list) {
    // The list's head is no node: walk the links and make a node only of
    // an element.
    for (bNode *at = list.HeadNode.Next, *next; at != list.EndOfList(); at = next) {
        // The next link is read first, since it is gone once the node is deleted.
        next = at->Next;
        auto *node = static_cast<FETreeDataNode *>(at);
        if (IsFiltered(node->mId)) {
            // Unlinking comes before the delete so that the neighbours do not keep pointing at
            // freed memory.
            node->Remove();
            delete node;
        }
    }
}

// Highlighting previews the level that a selection would open. What option means depends on the
// state: a menu id in STATE_MAIN, a car handle in the car states and an event in
// STATE_SELECTING_RACE.
void FEHubStateManager::HandleOptionHighlighted(unsigned option) {
    FEHubScreen *screen = FEHubScreen::spInstance;
    bool flyInfosShown = false;
    switch (mCurState) {
    case STATE_MAIN:
        if (option == FEOPTION_HUB_CAR_SELECT) {
            ShowCarListPreview();
        } else if (option == FEOPTION_HUB_RACE) {
            FETreeDataList list;
            GenerateEventNamesPreview(list);
            if (screen) {
                screen->ShowEventsFlyInfos();
                flyInfosShown = true;
                screen->SetPreview(&list);
            }
            InitialOptionHighlightAction();
        } else if (option == FEOPTION_OPTIONS) {
            FETreeDataList list;
            FETreeData::GetChildren(FEOPTION_OPTIONS, &list);
            // The children come from the shared options tree, and the entries in kHubFilterTable
            // are removed from this preview list.
            FilterOptions(list);
            if (screen)
                screen->SetPreview(&list);
        }
        break;
    case STATE_SELECTING_CAR:
        if (cFEng::mInstance)
            cFEng::mInstance->MakeLoadedPackagesDirty();
        ChangeCarBasedOnCarHandle(static_cast<int>(option), 0, false);
        ShowCarActionsPreview(static_cast<int>(option));
        break;
    case STATE_SELECTING_RACE: {
        FETreeDataList list;
        AddNode(list, FEOPTION_HUB_RACE_MODE_NORMAL, 0x697571A4u);
        AddNode(list, FEOPTION_HUB_RACE_MODE_PRACTICE, 0x33B88A46u);
        if (screen)
            screen->SetPreview(&list);
        UpdateTrackPreview(option);
        if (Qiv::Memcard::JyxMemcardInterface *card = Qiv::Memcard::JyxMemcardInterface::sInstance) {
            GHub *hub = FEHubCurrentHub();
            const bool custom = hub && hub->IsCustomHub();
            // In a custom hub the option is passed on as the event hash as it stands. Elsewhere,
            // or with no current hub, it is an index that INT_EVENT_HASH turns into the hash.
            card->SetShadowEventHash(
                custom ? option
                       : static_cast<unsigned>(DALInt(DALHub::INT_EVENT_HASH, static_cast<int>(option))));
        }
        break;
    }
    case STATE_SELECTING_RACE_CAR:
        ChangeCarBasedOnCarHandle(static_cast<int>(option), 0, false);
        break;
    case STATE_SELECTING_RACE_MODE:
        // The next step after the mode is choosing a car, so both modes preview the same car list.
        if (option == FEOPTION_HUB_RACE_MODE_NORMAL || option == FEOPTION_HUB_RACE_MODE_PRACTICE)
            SetCarListAsPreview();
        break;
    default:
        break;
    }
    SetupHelp();
    // Any highlight other than the race entry of the main menu hides the event infos, so they do
    // not linger over another preview. The screen pointer is fetched again after the work above.
    if (!flyInfosShown && (screen = FEHubScreen::spInstance) != nullptr)
        screen->HideEventsFlyInfos();
}

// The meaning of option follows the state: a menu id, an event index in STATE_SELECTING_RACE or a
// reward slot on the challenge car screen. Which button was pressed matters only to the marker
// states.
void FEHubStateManager::HandleOptionSelected(unsigned option, ePadButton button) {
    switch (mCurState) {
    case STATE_MAIN:
        switch (option) {
        case FEOPTION_HUB_REPAIR_DAMAGE:
            // Tree input goes off while another screen covers the menu. Whatever returns to the
            // menu has to turn it on again, as HandlePadBack does.
            SetTreeInput(false);
            mForcedCarRepairData.mPlayerIndex = 0;
            Push(kRepairPackage, STATE_MAINREPAIRSCREEN_LOADING);
            break;
        case FEOPTION_HUB_PROGRESS:
            SetTreeInput(false);
            Push(kProgressPackage, STATE_HUB_PROGRESS);
            break;
        case FEOPTION_HUB_CAR_SELECT:
            ChangeState(STATE_SELECTING_CAR);
            break;
        case FEOPTION_HUB_RACE:
            // Nothing to choose from until the events are shown.
            if (FEHubScreen::spInstance && FEHubScreen::spInstance->GetPreviewLevel())
                ChangeState(STATE_SELECTING_RACE);
            break;
        case FEOPTION_HUB_QUIT:
            // When the check fails it has already put up its own dialog, so the ordinary quit
            // question must not be shown as well.
            if (CheckCareerDominateRetireOk())
                ShowDialog(STATE_DIALOG_CONFIRM_QUIT);
            break;
        case FEOPTION_HUB_EXIT_CAREER:
            ShowDialog(STATE_DIALOG_CONFIRM_EXIT_CAREER);
            break;
        case FEOPTION_OPTIONS:
            PushChildManager(FEOptionsStateManager::CreateInstance(this, 2), STATE_OPTIONS);
            break;
        case FEOPTION_MEMCARD_SAVE_CAREER:
            if (FEHubScreen::spInstance)
                FEHubScreen::spInstance->ShowYHelpLong(false);
            PushChildManager(FEMemcardStateManager::CreateInstance(this, kMemcardEntryTreeHub),
                             STATE_IN_MEMCARD_FLOW);
            break;
        default:
            break;
        }
        break;
    case STATE_SELECTING_CAR:
        if (mHasCarActionsPreview)
            ChangeState(STATE_SELECTING_CAR_ACTIONS);
        break;
    case STATE_SELECTING_CAR_ACTIONS:
        if (option == FEOPTION_HUB_VIEW_CARDETAILS) {
            // Here option is the chosen action, not a car, so the car handle is read from the
            // career's current car.
            const int car = DALInt(DAL_CAREER_CAR, 0);
            DALVehicleCommands::IsCustomizableCar customizable(static_cast<uint32_t>(car));
            Run(customizable);
            DALVehicleCommands::CarInfo info;
            int blueprint = 0;
            // The blueprint lookup runs only for a car found by the command, and fills info and
            // blueprint for the child manager. If either step fails, the player gets a dialog
            // instead.
            if (customizable.mbFound && GetBluePrintInfoForCar(car, info, blueprint)) {
                SetTreeInput(false);
                PushChildManager(new FEBlueprintSummaryStateManager(this, info, blueprint),
                                 STATE_BLUEPRINTSUMMARY_MANAGER);
            } else {
                ShowDialog(STATE_DIALOG_BLUEPRINTSUMMARY);
            }
        }
        break;
    case STATE_SELECTING_RACE:
        // Kept as a member because it is needed well after this selection: by LaunchEvent, by
        // OnMHubEventLoad and by StartEvent in HandleFlowDone.
        mEventIndex = option;
        ChangeState(STATE_SELECTING_RACE_MODE);
        break;
    case STATE_SELECTING_RACE_MODE:
        if (option == FEOPTION_HUB_RACE_MODE_NORMAL || option == FEOPTION_HUB_RACE_MODE_PRACTICE) {
            // The command is run for both modes, so choosing the normal race also undoes an
            // earlier choice of practice.
            DALHubCommands::SetPracticeMode practice;
            practice.mPractice = option == FEOPTION_HUB_RACE_MODE_PRACTICE;
            Run(practice);
            ChangeState(STATE_SELECTING_RACE_CAR);
        }
        break;
    case STATE_SELECTING_RACE_CAR: {
        // Highlighting a car may leave its change pending. It is settled first so that the damage
        // read below belongs to the car just chosen.
        ProcessPendingCarChanges(true);
        const int damage = DALInt(DAL_CAREER_DAMAGE_CURRENTCAR, 0);
        // Damage 0 launches at once and 3 refuses with a dialog that leads back to the selection.
        // Any other value, such as 1 or 2, asks whether to race the damaged car anyway.
        if (damage == 3)
            ShowDialog(STATE_DIALOG_TOTALED_CAR_FOR_EVENT);
        else if (damage == 0)
            LaunchEvent();
        else
            ShowDialog(STATE_DIALOG_DAMAGED_CAR_FOR_EVENT);
        break;
    }
    case STATE_MARKER_SELECTION_ACTIVE:
        // Choosing a marker takes two presses of accept: the first uses the marker and leaves the
        // screen up, the second, in STATE_MARKER_SELECTION_MADE, clears the markers and goes on to
        // the next step.
        if (button == PAD_ACCEPT) {
            if (FeMarkerSelectionScreen *markers = FeMarkerSelectionScreen::mInstance)
                markers->UtilizeMarker(this);
            ChangeState(STATE_MARKER_SELECTION_MADE);
        }
        break;
    case STATE_MARKER_SELECTION_MADE:
        if (button == PAD_ACCEPT) {
            if (FeMarkerSelectionScreen *markers = FeMarkerSelectionScreen::mInstance)
                markers->ClearMarkers();
            PopForward(STATE_NEXTSTEP_INFLOW);
        }
        break;
    case STATE_CHALLENGECAR_SELECTION_ACTIVE:
        // The option indexes the car handles directly, so only slots 0 and 1 pass. It is unsigned,
        // so a negative id arrives as a large number and is turned away too.
        if (option <= 1) {
            if (FEMarkerManager *markers = FEMarkerManager::sInstance) {
                const int car =
                    FEHubChallengeCarRewardScreen::sInstance
                        ? static_cast<int>(
                              FEHubChallengeCarRewardScreen::sInstance->GetScreenData().mCarHandles[option])
                        : kNoCar;
                const int mode = FEHubChallengeCarRewardScreen::sInstance
                                     ? FEHubChallengeCarRewardScreen::sInstance->GetScreenData().mMode
                                     : 0;
                markers->AddPlayerMarker(FEMarkerManager::MARKER_CHALLENGECAR, static_cast<uint32_t>(car),
                                         static_cast<uint32_t>(mode), FEMarkerManager::BASKET_GENERAL);
                // The basket is emptied before the flow goes on, because the next NextStepInFlow
                // reads the count of BASKET_CARS again and would offer the cars a second time.
                markers->ClearMarkersForLaterSelection(FEMarkerManager::BASKET_CARS);
            }
            PopForward(STATE_NEXTSTEP_INFLOW);
        }
        break;
    case STATE_MAINREPAIRSCREEN_ACTIVE:
        RepairFromMainRepairScreen(REPAIR_USEMARKER);
        break;
    default:
        break;
    }
}

// On the repair screen this button pays with cash, while an ordinary selection spends a repair
// marker.
void FEHubStateManager::HandlePadButton5() {
    if (mCurState == STATE_MAINREPAIRSCREEN_ACTIVE)
        RepairFromMainRepairScreen(REPAIR_USECASH);
}

// ---- The race launch

void FEHubStateManager::LaunchEvent() {
    // Prepares the loading state and screen, then asks for the event change. The hub is not left
    // here; that happens in OnMHubEventLoad.
    if (FEManager *fe = FEManager::mInstance) {
        fe->mCurrentLoadingState = FEManager::LS_LOADING_EVENT_FROM_HUB;
        fe->mEventIndex = mEventIndex;
    }
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_START_RACE, LS_LOADING_EVENT_FROM_HUB);
    DALHubCommands::ChangeEvent change;
    change.mEventIndex = static_cast<int>(mEventIndex);
    change.mMinPlayers = 2;
    Run(change);
}

void FEHubStateManager::HandleFlowDone() {
    // Pending car changes are settled before anything below works on the cars, such as the
    // detuning and the damage levels.
    ProcessPendingCarChanges(true);
    if (FE::Career::FECareer *career = FE::Career::FECareer::sInstance)
        career->mHubEnteredFromCarSelect = false;
    SetWasInHubOnAllCars();
    // Detuning applies to career hubs other than king hubs. It is put on when a race starts and
    // taken off on the exits that leave the hub, so the two cases must use the same condition.
    const bool detunes = mIsCareerHub && !mIsKingHub;
    switch (mExitPoint) {
    case EXIT_TO_FE:
    case EXIT_TO_MAIN_MENU:
    case EXIT_AFTER_REWARDS:
        if (detunes)
            ResetPerformanceDetuning();
        break;
    case EXIT_START_EVENT: {
        if (detunes)
            DetunePerformance();
        // Detuning and damage levels are set for all players before StartEvent is issued, so the
        // event begins with them in place.
        for (int p = 0; p < mNumPlayers; ++p)
            SetGOpponentCarDamageLevel(p);
        DALHubCommands::StartEvent start;
        start.mEventIndex = static_cast<int>(mEventIndex);
        Run(start);
        break;
    }
    default:
        break;
    }
}

// ---- Leaving

bool FEHubStateManager::CheckCareerDominateRetireOk() {
    // Outside the career, or once the hub is dominated by score, quitting needs no extra warning.
    // Otherwise the warning is shown and false returned, and the quit goes on from
    // HandleButtonPressed if the player confirms.
    if (!mIsCareerHub || DALInt(DALHub::INT_DOMINATED_BYSCORE) != 0)
        return true;
    ShowDialog(STATE_DIALOG_CONFIRM_RETIRE_NOTDOMINATED);
    return false;
}

// If cars still need the repair screen, the manager ends with a request to be restarted there
// rather than going to the front end. The loading state is not set on that path; HandlePadBack
// sets it when the player backs out of a repair screen that was the entry point.
void FEHubStateManager::QuitHub() {
    if (IsRepairCarsScreenNeeded()) {
        ExitAllManagers(EXIT_RESTART_STATE_MANAGER_TO_REPAIR_SCREEN);
        return;
    }
    if (FEManager::mInstance)
        FEManager::mInstance->mCurrentLoadingState = FEManager::LS_LOADING_FE_FROM_HUB;
    ExitAllManagers(EXIT_TO_FE);
}

// ---- Dialogs

void FEHubStateManager::HandleShowDialog() {
    // Input to the menu underneath is stopped for every dialog. HandleButtonPressed or
    // HandlePadBack turns it on again on the paths that return to the menu.
    SetTreeInput(false);
    switch (mCurState) {
    case STATE_DIALOG_TOTALED_CAR_FOR_EVENT:
        FEDialogScreen::ShowDialog(0x5C8F03FFu, 1, 0x417B2601u, 0, 0, true);
        break;
    case STATE_DIALOG_DAMAGED_CAR_FOR_EVENT:
        FEDialogScreen::ShowYesNo(0x1DA52CC2u);
        break;
    case STATE_DIALOG_BLUEPRINTSUMMARY:
        FEDialogScreen::ShowDialog(0xDA175BDFu, 1, 0x417B2601u, 0, 0, true);
        break;
    case STATE_DIALOG_CONFIRM_RETIRE_NOTDOMINATED:
        FEDialogScreen::ShowOkCancel(0x26999559u);
        break;
    case STATE_DIALOG_CONFIRM_EXIT_CAREER:
        FEDialogScreen::ShowOkCancel(0x7644C555u);
        break;
    case STATE_DIALOG_CONFIRM_QUIT:
        FEDialogScreen::ShowOkCancel(0x6CF795E4u);
        break;
    case STATE_DIALOG_WONHUB_LEAVE_CONFIRM:
        FEDialogScreen::ShowDialog(0x109FBF38u, 2, 0x263A6E19u, 0x8E323261u, 0, true);
        break;
    case STATE_DIALOG_DOMINATEHUB_LEAVE_CONFIRM:
        FEDialogScreen::ShowDialog(0x58C610E4u, 2, 0x263A6E19u, 0x8E323261u, 0, true);
        break;
    default:
        break;
    }
}

void FEHubStateManager::HandleButtonPressed(unsigned button) {
    // Read at the top, while the dialog is still up. A button of 0 is ruled out because it would
    // match a second button whose hash is 0. In the two-button dialogs the second button is the
    // one that goes ahead with racing, quitting or leaving.
    const bool second = button != 0 && button == FEDialogScreen::GetButtonHash(1);
    switch (mCurState) {
    case STATE_DIALOG_TOTALED_CAR_FOR_EVENT:
    case STATE_DIALOG_BLUEPRINTSUMMARY:
        SetTreeInput(true);
        PopBack(mPrevState);
        break;
    case STATE_DIALOG_DAMAGED_CAR_FOR_EVENT:
        if (second) {
            LaunchEvent();
        } else {
            SetTreeInput(true);
            PopBack(mPrevState);
        }
        break;
    case STATE_DIALOG_CONFIRM_RETIRE_NOTDOMINATED:
    case STATE_DIALOG_CONFIRM_QUIT:
        SetTreeInput(true);
        // The dialog is closed and the earlier state restored in either case; the quit follows
        // only on the second button.
        PopBack(mPrevState);
        if (second)
            QuitHub();
        break;
    case STATE_DIALOG_CONFIRM_EXIT_CAREER:
        if (second) {
            ExitAllManagers(EXIT_TO_MAIN_MENU);
        } else {
            SetTreeInput(true);
            PopBack(mPrevState);
        }
        break;
    // The first button stays in the hub. NextStepInFlow runs again, and as its confirm flag is
    // already set it goes past the question to the hub screen.
    case STATE_DIALOG_WONHUB_LEAVE_CONFIRM:
    case STATE_DIALOG_DOMINATEHUB_LEAVE_CONFIRM:
        if (second)
            QuitHub();
        else
            PopBack(STATE_NEXTSTEP_INFLOW);
        break;
    default:
        break;
    }
}

// ---- Back and left

void FEHubStateManager::HandlePadLeft(unsigned) {
    FEHubScreen *screen = FEHubScreen::spInstance;
    // Left counts as back only while the menu takes input and no dialog is up. The repair and
    // progress screens turn tree input off, so left does not close them.
    if (screen && screen->IsTreeInputEnabled() && !FEDialogScreen::sInstance)
        HandlePadBack();
}

void FEHubStateManager::HandlePadBack() {
    // Back goes up one level at a time: from the race's car list to the mode, then to the event
    // list, then to the main menu. States without a case ignore it.
    switch (mCurState) {
    case STATE_SELECTING_CAR:
    case STATE_SELECTING_RACE:
        ChangeState(STATE_MAIN);
        break;
    case STATE_SELECTING_CAR_ACTIONS:
        ChangeState(STATE_SELECTING_CAR);
        break;
    case STATE_SELECTING_RACE_CAR:
        ChangeState(STATE_SELECTING_RACE_MODE);
        break;
    case STATE_SELECTING_RACE_MODE:
        ChangeState(STATE_SELECTING_RACE);
        break;
    // For these dialogs back has the same effect as declining. The totaled, damaged and leave-hub
    // dialogs are not listed, so they have to be answered with a button.
    case STATE_DIALOG_BLUEPRINTSUMMARY:
    case STATE_DIALOG_CONFIRM_RETIRE_NOTDOMINATED:
    case STATE_DIALOG_CONFIRM_EXIT_CAREER:
    case STATE_DIALOG_CONFIRM_QUIT:
        SetTreeInput(true);
        PopBack(mPrevState);
        break;
    case STATE_MAINREPAIRSCREEN_ACTIVE:
        if (mIsSplitScreenHub)
            break;
        // A stay that began at the repair screen pushed it ahead of the hub menu, so back leaves
        // for the front end. When the screen was opened from the menu, back returns there.
        if (mEntryPoint == ENTRY_REPAIRSCREEN) {
            if (FEManager::mInstance)
                FEManager::mInstance->mCurrentLoadingState = FEManager::LS_LOADING_FE_FROM_HUB;
            ExitAllManagers(EXIT_TO_FE);
        } else {
            SetTreeInput(true);
            PopBack(STATE_MAIN);
        }
        break;
    case STATE_HUB_PROGRESS:
        FESound::PlayId(2);
        SetTreeInput(true);
        PopBack(mPrevState);
        break;
    default:
        break;
    }
}

// ---- Child flows and state changes

void FEHubStateManager::HandleChildFlowDone(int exitPoint) {
    SetupHelp();
    switch (mCurState) {
    case STATE_OPTIONS:
        // Only exit point 0 brings the menu back, with its highlight reset.
        if (exitPoint == 0) {
            ChangeState(STATE_MAIN);
            if (FEHubScreen::spInstance)
                FEHubScreen::spInstance->ResetHighlighted();
        }
        break;
    case STATE_BLUEPRINTSUMMARY_MANAGER:
        SetTreeInput(true);
        ChangeState(STATE_SELECTING_CAR_ACTIONS);
        break;
    case STATE_IN_MEMCARD_FLOW:
        SetTreeInput(true);
        ChangeState(STATE_MAIN);
        // Replays the current highlight so that the preview is built again after the memory-card
        // flow. A negative id means nothing is highlighted, and is skipped because the cast would
        // turn it into a large option number.
        if (FEHubScreen *screen = FEHubScreen::spInstance)
            if (FEAnimMenuLevel *level = screen->GetCurrentLevel(); level && level->GetHighlightedId() >= 0)
                HandleOptionHighlighted(static_cast<unsigned>(level->GetHighlightedId()));
        break;
    default:
        break;
    }
}

void FEHubStateManager::HandleStateChange() {
    // The track icon belongs to the event list alone, so it is released on every way out of that
    // state, whether on to the race mode or back to the main menu.
    if (mPrevState == STATE_SELECTING_RACE && mCurState != STATE_SELECTING_RACE)
        ReleaseTrackPreviewIcon();
    // This closes the loop of the post-race sequence: screens and dialogs that finish pop to
    // STATE_NEXTSTEP_INFLOW, and the following step is chosen from here.
    if (mCurState == STATE_NEXTSTEP_INFLOW)
        NextStepInFlow();
}
