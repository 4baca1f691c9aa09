/*
 * Runs one player's in-race display, from loading its bundle to input. The constructor starts the
 * bundle load, the load callback runs Init, and Init pushes the screen package and creates the
 * elements; until then Update does nothing. On each Update five feature masks are combined with
 * AND, one bit per element, and SetHudFeatures toggles the elements whose bit changed; the visible
 * ones are then updated and queued input is handled. The race and option masks are cached, so a
 * change to their inputs shows once they are worked out again.
 */
#include "Frontend/Hud/FEngHud.hpp"

#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "Database/DAL/DALVehicleIds.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Database/FEOptions.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackagePriorities.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Frontend/Hud/HudResourceManager.hpp"
#include "Frontend/Hud/Minimap.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MHideHUD.hpp"
#include "Generated/Messages/MNotifyHudLoaded.hpp"
#include "Generated/Messages/MShowHUD.hpp"
#include "Input/ActionID.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/ISteeringWheel.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/CameraShake.hpp"
#include "Nokra/bPrintf.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Render/View.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/EPause.hpp"
#include "generated/Events/ESelectEngagableTrigger.hpp"
#include "generated/Events/EVoipActivated.hpp"
#include "generated/Events/EVoipDeactivated.hpp"

bool FEngHud::sShouldCreateHUD = true;
bool FEngHud::mIsPreStaging = false;
bool FEngHud::mIsPostStaging = false;
bool FEngHud::HUD_ShowDebugHudElement = false;

namespace {

using Id = HudElement::eHudElementIds;

// Gives the fallback if the value cannot be read, so each caller chooses what a missing setting
// means.
int DalInt(int id, int fallback, int i1 = -1) {
    int v = fallback;
    if (!gTheDALManager.GetInt(id, v, i1, -1, -1))
        return fallback;
    return v;
}

// The second split-screen display neither requests textures nor creates a minimap, so code that
// uses the minimap slot checks it first.
bool IsSplitTwo(ePlayerHudType type) {
    return type == PHT_SPLIT2 || type == PHT_DRAG_SPLIT2;
}

template <class M, class T>
void AddHandler(Zodeze::HHANDLER &slot, unsigned int port, T *that, void (T::*fn)(const M &)) {
    if (slot == Zodeze::HHANDLER{})
        slot = Zodeze::Handler::MemberHandler<M, T, T>(that, fn)._AddToPort(EventSys::Hash32(port));
}

void DropHandler(Zodeze::HHANDLER &slot) {
    if (slot != Zodeze::HHANDLER{})
        Zodeze::Handler::Destroy(slot);
    slot = Zodeze::HHANDLER{};
}

// The actions the display answers; the others in its configuration are the menus'.
bool IsHudAction(int id) {
    // JoyHandle switches on the same ids. One listed here without a case there would still end its
    // scan for the update, with nothing done.
    switch (id) {
    case HUDACTION_PAUSEREQUEST:
    case HUDACTION_ENGAGE_EVENT:
    case HUDACTION_VOIPACTIVATION:
    case HUDACTION_VOIPDEACTIVATION:
    case HUDACTION_TOGGLE_LEADERBOARD:
    case HUDACTION_TOGGLE_MINIMAP:
    case HUDACTION_TOGGLE_BESTLINE:
    case HUDACTION_TOGGLE_ARROWS:
        return true;
    default:
        return false;
    }
}

} // namespace

void FEngHud::ShowFlasher(unsigned int textHash, unsigned int script, MESSAGE_PRIORITY priority,
                          const IPlayer *player, bool loop) {
    // Checked before the text lookup, so no string is fetched for a player who is not local.
    if (!player || !player->IsLocal())
        return;
    ShowFlasher(Localize::GetLocalizedString(textHash), script, priority, player, loop);
}

void FEngHud::ShowFlasher(const char *text, unsigned int script, MESSAGE_PRIORITY priority,
                          const IPlayer *player, bool loop) {
    if (!player || !player->IsLocal())
        return;
    EFlasherGeneric::Create(player->GetSettingsIndex(), text, 0, static_cast<int>(script),
                            loop ? MESSAGE_MODE_LOOP : MESSAGE_MODE_ONE_OFF, MESSAGE_PLACEMENT_PRIMARY,
                            priority);
}

bool FEngHud::ShouldRearViewMirrorBeVisible(int view) {
    (void)view;
    // The answer is that of the first local player, whichever view asks.
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    IHud *hud = player ? player->GetHud() : nullptr;
    return hud && hud->IsRvmVisible();
}

void FEngHud::ResetCountdowns() {
    for (IHud *hud : IHud::GetList()) {
        // The list holds the interface, so other kinds of display are passed over; a display that
        // has no countdown yet is skipped as well.
        auto *display = dynamic_cast<FEngHud *>(hud);
        if (!display)
            continue;
        if (auto *countdown = static_cast<Countdown *>(display->GetElement(HudElement::k321Go)))
            countdown->Reset();
    }
}

void HideEverySingleHud() {
    for (IHud *hud : IHud::GetList())
        hud->HideAll();
}

FEngHud::FEngHud(ePlayerHudType type, const char *package, IPlayer *player, int playerNumber)
    : UCOM::Object(4), IHud(this), ICountdown(this), mPlayerHudType(type), mPlayer(player),
      mPlayerNumber(playerNumber), mpPackageName(package) {
    mActionQ = new ActionQueue(-1, 0, "FEngHud", false);
    AddHandler<MShowHUD>(mMsgShowHUD, kHudFrontendPort, this, &FEngHud::OnShowHUD);
    AddHandler<MHideHUD>(mMsgHideHUD, kHudFrontendPort, this, &FEngHud::OnHideHUD);
    // Without a race the display stays unbuilt and shows nothing.
    GRaceStatus *race = GRaceStatus::fObj;
    if (!race) {
        bPrintf("FEngHud: no race status: %s is not built\n", package ? package : "(none)");
        return;
    }
    // When the race is already under way there is no GO to wait for, and the full display may show
    // at once.
    mHideHUDTillGo = !race->GetActivelyRacing();
    if (!IsSplitTwo(type)) {
        TheHudResourceManager.LoadRequiredResources(type, package);
        // Recorded so that the destructor unloads only what this display asked for.
        mTexturesRequested = true;
    }
    LoadBundleFile();
    if (player) {
        const int index = player->GetSettingsIndex();
        int bestLine = 0;
        if (gTheDALManager.GetInt(DAL_OPTIONS_BESTLINE, bestLine, index, -1, -1))
            gTheDALManager.SetInt(DAL_OPTIONS_BESTLINE, bestLine, index, -1, -1);
    }
}

FEngHud::~FEngHud() {
    mWasInitialized = false;
    // Handlers go first, so no message reaches a display that is being taken apart. The elements
    // go before the package, because they hold pointers to its objects, and the package before the
    // bundle.
    DropHandler(mMsgShowHUD);
    DropHandler(mMsgHideHUD);
    for (HudElement *&element : mHudElements) {
        delete element;
        element = nullptr;
    }
    if (mPackagePushed && cFEng::mInstance)
        cFEng::mInstance->PopNoControlPackage(mpPackageName);
    mPackagePushed = false;
    if (mTexturesRequested)
        TheHudResourceManager.UnloadRequiredResources(mPlayerHudType);
    UnloadBundleFile();
    delete mActionQ;
}

void FEngHud::LoadBundleFile() {
    UnloadBundleFile();
    const char *name = "Global\\HUD_InGameSingleRace.bun";
    switch (mPlayerHudType) {
    case PHT_DRAG:
        name = "Global\\HUD_InGameSingleRaceDrag.bun";
        break;
    case PHT_SPLIT1:
    case PHT_DRAG_SPLIT1:
        name = "Global\\InGameSplitScreen.bun";
        break;
    case PHT_SPLIT2:
    case PHT_DRAG_SPLIT2:
        name = "Global\\InGameSplitScreenPlayer2.bun";
        break;
    default:
        break;
    }
    // Set before loading begins because Init clears it: in the other order, a callback made during
    // BeginLoading would leave the display marked as loading for good.
    mIsLoading = true;
    mpHudBundleFile = CreateResourceFile(name, RESOURCE_FILE_INGAME, 0, 0, 0);
    // Without the file no callback is registered, so Init does not run and Update keeps returning
    // early.
    if (!mpHudBundleFile) {
        mIsLoading = false;
        return;
    }
    mpHudBundleFile->SetAllocationParams(0x2040, name);
    mpHudBundleFile->BeginLoading(BundleLoadedCallback, this);
}

void FEngHud::UnloadBundleFile() {
    if (!mpHudBundleFile)
        return;
    UnloadResourceFile(mpHudBundleFile);
    mpHudBundleFile = nullptr;
    if (cFEng::mInstance)
        cFEng::mInstance->MakeLoadedPackagesDirty();
}

// BeginLoading was given a FEngHud pointer as void, so it must be cast back to FEngHud before the
// step to IHud, whose address can differ under multiple inheritance.
void FEngHud::BundleLoadedCallback(void *hud) {
    // The display may be gone by the time its bundle arrives.
    for (IHud *h : IHud::GetList())
        if (h == static_cast<IHud *>(static_cast<FEngHud *>(hud))) {
            static_cast<FEngHud *>(hud)->Init();
            return;
        }
}

void FEngHud::Init() {
    // Both flags are set before the rest because StartNewMode, called further down, returns at
    // once without them.
    mWasInitialized = true;
    mIsLoading = false;
    if (cFEng::mInstance && mpPackageName) {
        // Pushed ahead of the lookups below, which search this package by name.
        cFEng::mInstance->PushNoControlPackage(mpPackageName, FE_PACKAGE_PRIORITY_THIRD_CLOSEST, 0);
        mPackagePushed = true;
    }
    const char *pkg = mpPackageName;
    mFEObjMainGroup = FE::Object::FindObject(pkg, FEHashUpper("MAIN_GROUP"));
    mFEObjRvmGroup = FE::Object::FindObject(pkg, FEHashUpper("MIRROR_FADER"));
    UCOM::Object *self = this;
    // Each id is both the slot in this array and the bit in the feature masks, so a new element
    // needs an id below kMaxHudElements.
    mHudElements[HudElement::k321Go] = new Countdown(pkg, 0);
    mHudElements[HudElement::kSplitTime] = new SplitTime(pkg, 0);
    mHudElements[HudElement::kNitrous] = new NitrousGauge(pkg, 0);
    mHudElements[HudElement::kBoostGauge] = new BoostGauge(pkg, 0);
    mHudElements[HudElement::kGenericMessage] = new GenericMessage(pkg, self);
    mHudElements[HudElement::kRaceInformation] = new RaceInformation(pkg, 0);
    mHudElements[HudElement::kDriftScores] = new DriftScores(pkg, self);
    mHudElements[HudElement::kLeaderboard] = new LeaderBoard(pkg, 0);
    mHudElements[HudElement::kLeaderboard4Up] = new LeaderBoard4Up(pkg, 0);
    mHudElements[HudElement::kFadeToBlack] = new FeFadeToBlack(pkg, self);
    mHudElements[HudElement::kRaceOver] = new RaceOverMessage(pkg, self);
    mHudElements[HudElement::kWrongWay] = new WrongWIndi(pkg, 0);
    mHudElements[HudElement::kTimeExtension] = new TimeExtension(pkg, self);
    mHudElements[HudElement::kRevolutionWheel] = new RevolutionWheel(pkg, 0);
    mHudElements[HudElement::kSectorDisplay] = new SectorDisplay(pkg, 0);
    mHudElements[HudElement::kGameplayDebug] = new GameplayDebug(pkg, 0);
    mHudElements[HudElement::kPositionIndicator] = new PositionIndicator(pkg, 0);
    mHudElements[HudElement::kDragStats] = new DragStats(pkg, 0);
    mHudElements[HudElement::kTurnIndicator] = new TurnIndicator(pkg, self);
    mHudElements[HudElement::kDragStagingMeter] = new DragStagingMeter(pkg, 0);
    mHudElements[HudElement::kTachometer] = new DigitalTachometer(pkg, 0);
    mHudElements[HudElement::kLapTime] = new LapTime(pkg, 0);
    if (!IsSplitTwo(mPlayerHudType))
        mHudElements[HudElement::kMinimap] = new Minimap(pkg, 0);
    // Every registered object ends hidden.
    SetHudFeatures(kAllFeatures);
    // Back to zero, so the first Update starts from a known state and toggles on what the masks
    // allow.
    SetHudFeatures(0);
    StartNewMode(mPlayer);
    mEventDrivenHudFeatures = kAllFeatures;
    JoyEnable();
    MNotifyHudLoaded().Post(EventSys::Hash32(kHudGameplayPort));
    ISimable *simable = mPlayer ? mPlayer->GetSimable() : nullptr;
    GRacerInfo *racer = simable && GRaceStatus::fObj ? GRaceStatus::fObj->GetRacerInfo(simable) : nullptr;
    // A player who has already finished gets the display hidden through the message path that
    // OnHideHUD serves.
    if (racer && racer->IsFinishReason(GRacerInfo::kReason_Completed))
        MHideHUD(true, mPlayer->GetSettingsIndex()).Post(EventSys::Hash32(kHudFrontendPort));
}

void FEngHud::FadeAllForSpeedBreaker(bool fade) {
    if (!cFEng::mInstance)
        return;
    cFEng::mInstance->QueuePackageMessage(fade ? 0xBCBF0306u : 0x549F7E87u, mpPackageName, nullptr);
    cFEng::mInstance->QueuePackageMessage(FEHashUpper(fade ? "DEACTIVATE" : "ACTIVATE"), mpPackageName,
                                          nullptr);
}

void FEngHud::FadeAll(bool fade) {
    const unsigned int script = fade ? 0x5B0D9106u : 0xBCBFCC87u;
    // Either group may be missing from the package. The script is set only when it differs, so the
    // call can be repeated without starting the fade again.
    for (FEObject *object : {mFEObjMainGroup, mFEObjRvmGroup})
        if (object && !FE::Object::IsScriptSet(object, script))
            FE::Object::SetScript(object, script, true);
}

bool FEngHud::AreResourcesLoaded() const {
    return TheHudResourceManager.AreResourcesLoaded(mPlayerHudType);
}

void FEngHud::JoyEnable() {
    if (!mActionQ || mActionQ->IsEnabled())
        return;
    // The port is set before enabling, and the flush throws away actions queued earlier so they
    // are not acted on now.
    mActionQ->SetPort(mPlayer ? mPlayer->GetControllerPort() : -1);
    mActionQ->Enable(true);
    mActionQ->Flush();
}

void FEngHud::JoyDisable() {
    if (!mActionQ || !mActionQ->IsEnabled())
        return;
    mActionQ->Enable(false);
    mActionQ->Flush();
}

void FEngHud::RefreshMiniMapItems() {
    if (auto *map = static_cast<Minimap *>(mHudElements[HudElement::kMinimap]))
        map->RefreshMapItems();
}

float FEngHud::GetRearViewMirrorAlpha() const {
    if (!mFEObjRvmGroup)
        return 0.0f;
    // Turns the 0 to 255 alpha byte into 0 to 1: 128 gives about 0.502.
    return static_cast<float>(FE::Object::GetObjectColor(mFEObjRvmGroup).a) * 0.003921569f;
}

void FEngHud::SetDebugText(int line, const char *text) {
    if (auto *debug = static_cast<GameplayDebug *>(mHudElements[HudElement::kGameplayDebug]))
        debug->SetString(line, text);
}

void FEngHud::ShowGO() {
    const int type = GRaceStatus::GetRaceType();
    const bool drag = type == 6 || type == 7;
    (void)drag;
    int variant = -1;
    if (GRaceStatus::fObj && GRaceStatus::fObj->GetRaceParameters())
        variant = GRaceParameters::GetRaceVariant(GRaceStatus::fObj->GetRaceParameters()->GetRaceType());
    const bool dragVariant =
        variant == GRace::kRaceVariant_Drag || variant == GRace::kRaceVariant_Drag_Wheelie;
    if (g_pQivXSound)
        g_pQivXSound->PlayUISoundFX(dragVariant ? UISND_HUD_DRAG_COUNTDOWN_GO : UISND_HUD_COUNTDOWN_GO);
    FE::Object::SetScript(mpPackageName, 0xB5CB8AE1u, FEHashUpper("SHOW"), true);
    // The flag has to be cleared before the mask is worked out, or the display would keep its
    // reduced pre-start set.
    mHideHUDTillGo = false;
    UpdateRaceModeHudFeatures();
}

void FEngHud::BeginCountdown(bool hidden) {
    if (auto *countdown = static_cast<Countdown *>(mHudElements[HudElement::k321Go]))
        countdown->BeginCountdown(hidden ? 1 : 0);
}

bool FEngHud::IsActive() const {
    auto *countdown = static_cast<Countdown *>(mHudElements[HudElement::k321Go]);
    return countdown && countdown->IsActive();
}

float FEngHud::GetSecondsBeforeRaceStart() const {
    auto *countdown = static_cast<Countdown *>(mHudElements[HudElement::k321Go]);
    return countdown ? countdown->GetSecondsBeforeRaceStart() : 0.0f;
}

void FEngHud::SetHudFeatures(HudFeaturesType mask) {
    if (mask == mCurrentHudFeatures)
        return;
    // XOR leaves the bits that differ. Going from 0110 to 0011 gives 0101, so elements 0 and 2 are
    // toggled and element 1 is left alone. Toggle is given no target state, so mCurrentHudFeatures
    // must match what the elements show.
    const HudFeaturesType changed = mask ^ mCurrentHudFeatures;
    for (int i = 0; i < HudElement::kMaxHudElements; ++i)
        if (mHudElements[i] && (changed & (1ULL << i)))
            mHudElements[i]->Toggle();
    mCurrentHudFeatures = mask;
    // Drops presses made under the former layout.
    if (mActionQ)
        mActionQ->Flush();
}

// The first rule that applies decides, so a cinematic outranks the camera tests, and those outrank
// pause, menus and loading.
HudFeaturesType FEngHud::GetGameflowHudSettings(IPlayer *player, int playerNumber) {
    // A cinematic that draws the display (a picture-in-picture shot over the
    // race) leaves it to the driving view's rules below; one that does not
    // keeps only the countdown.
    if (INIS *nis = INIS::mInstance; nis && !nis->GetDrawHud())
        return HudBit(HudElement::k321Go);
    const int port = player ? player->GetRenderPort() : -1;
    if (port == -1)
        return 0;
    View *view = View::GetView(port);
    CameraMover *mover = view ? view->GetFirstCameraMover() : nullptr;
    // Any camera other than the driving one hides the display; looking back from it keeps the fade
    // to black alone.
    if (!mover || mover->GetType() != CM_DRIVE_CUBIC)
        return 0;
    if (mover->IsLookBackPOV())
        return HudBit(HudElement::kFadeToBlack);
    int attached = 1;
    // Hides only when the read succeeds and gives 0; an unreadable value counts as attached.
    if (gTheDALManager.GetInt(INT_IS_CAMERA_ATTACHED, attached, playerNumber, -1, -1) && attached == 0)
        return 0;
    if (DALPauseStates::ShouldPause())
        return 0;
    if (cFEng::mInstance && cFEng::mInstance->FindPackageWithControl())
        return 0;
    const GameFlowState state = TheGameFlowManager.GetState();
    if (state == GAMEFLOW_STATE_LOADING_REGION || state == GAMEFLOW_STATE_LOADING_TRACK)
        return 0;
    return kAllFeatures;
}

// Begins with every feature and takes away the debug element unless it is switched on, plus the
// gauges for equipment the car lacks. The fallback of 1 keeps a gauge whose value cannot be read.
HudFeaturesType FEngHud::GetDebugHudFeatures() const {
    HudFeaturesType mask = kAllFeatures;
    if (!HUD_ShowDebugHudElement)
        mask &= ~HudBit(HudElement::kGameplayDebug);
    if (DalInt(INT_HAS_NOS, 1, mPlayerNumber) == 0)
        mask &= ~HudBit(HudElement::kNitrous);
    if (DalInt(INT_HAS_BOOST, 1, mPlayerNumber) == 0)
        mask &= ~HudBit(HudElement::kBoostGauge);
    return mask;
}

HudFeaturesType FEngHud::DetermineHudFeatures(IPlayer *player) {
    if (!AreResourcesLoaded())
        return 0;
    // Update calls SetWideScreenMode after this, so on a change of setting the display is hidden
    // for one pass, laid out anew, and free to show again on the next.
    if ((DalInt(DAL_OPTIONS_WIDESCREEN, 0, mPlayerNumber) != 0) != mCurrentWidescreenSetting)
        return 0;
    // An element shows only if all five masks have its bit.
    return GetGameflowHudSettings(player, mPlayerNumber) & GetDebugHudFeatures() & mRaceHudFeatures &
           mEventDrivenHudFeatures & mOptionsHudFeatures;
}

// Depends on its inputs alone. The mode picks a starting set, later tests take elements away, and
// the last two can replace the set altogether, so their order matters.
HudFeaturesType FEngHud::RaceModeHudFeatures(const RaceModeInputs &in) {
    const HudFeaturesType base = kBaseRaceFeatures;
    HudFeaturesType mask;
    if (in.staging) {
        mask = HudBit(HudElement::kGenericMessage) | HudBit(HudElement::kRaceInformation) |
               HudBit(HudElement::kDragStagingMeter);
    } else if (!in.hasMode) {
        // With no event mode, only a debug start gets a display.
        mask = in.debugStart ? base : 0;
    } else if (in.mode == DAL_EVENT_MODE_GRIP) {
        // Up to four racers in the class use the four-up board and five or more the full one: 4
        // gives kLeaderboard4Up, 5 gives kLeaderboard.
        mask = base |
               (in.sameClass > 4 ? HudBit(HudElement::kLeaderboard) : HudBit(HudElement::kLeaderboard4Up));
        mask |= (in.eventType >= 20 && in.eventType <= 22) ? HudBit(HudElement::kSectorDisplay)
                                                           : HudBit(HudElement::kSplitTime);
    } else if (in.mode == DAL_EVENT_MODE_DRIFT) {
        mask = base | HudBit(HudElement::kDriftScores);
    } else if (in.mode == DAL_EVENT_MODE_DRAG) {
        mask = (base | HudBit(HudElement::kDragStats)) & ~HudBit(HudElement::kMinimap);
    } else {
        mask = base |
               (in.sameClass < 5 ? HudBit(HudElement::kLeaderboard4Up) : HudBit(HudElement::kLeaderboard));
        mask |= HudBit(HudElement::kSplitTime);
    }
    if (in.practice)
        mask &= ~(HudBit(HudElement::kLeaderboard) | HudBit(HudElement::kLeaderboard4Up) |
                  HudBit(HudElement::kPositionIndicator));
    if (!in.nosEnabled)
        mask &= ~HudBit(HudElement::kNitrous);
    if (in.debugStart && in.emptyRaceId)
        mask &= ~HudBit(HudElement::kMinimap);
    if (in.splitScreen)
        mask &= ~HudBit(HudElement::kMinimap);
    // Tested before hideTillGo, so a hidden display stays hidden before the start too, with at
    // most the flashers.
    if (in.hideAll)
        return in.showFlashers ? HudBit(HudElement::kGenericMessage) : 0;
    if (in.hideTillGo && !in.staging) {
        // Replaces the set built so far: before GO just the gauges and the countdown remain, with
        // the drag stats added in drag. Staging keeps its own set.
        mask = HudBit(HudElement::kTachometer) | HudBit(HudElement::k321Go) | HudBit(HudElement::kNitrous) |
               HudBit(HudElement::kBoostGauge);
        if (in.hasMode && in.mode == DAL_EVENT_MODE_DRAG)
            mask |= HudBit(HudElement::kDragStats);
    }
    return mask;
}

void FEngHud::UpdateRaceModeHudFeatures() {
    const int index = mPlayer ? mPlayer->GetSettingsIndex() : mPlayerNumber;
    RaceModeInputs in;
    in.sameClass = DalInt(INT_NUM_RACERS_IN_SAME_CLASS, 0, index);
    in.staging = DalInt(INT_IS_DRAG_STAGING, 0, mPlayerNumber) != 0;
    // The return value tells whether there is an event mode at all; in.mode is used only when the
    // read succeeded.
    in.hasMode = gTheDALManager.GetInt(INT_EVENT_MODE, in.mode, -1, -1, -1);
    in.eventType = DalInt(INT_EVENT_TYPE, -1);
    in.debugStart = SkipFE != 0;
    in.practice = DalInt(INT_EVENT_IS_PRACTICE_RACE, 0) != 0;
    in.nosEnabled = DalInt(INT_IS_NOS_ENABLED, 1, mPlayerNumber) != 0;
    in.emptyRaceId = SkipFERaceID[0] == '\0';
    in.splitScreen = DalInt(INT_EVENT_IS_SPLITSCREEN, 0) != 0;
    in.hideAll = mHideAll;
    in.showFlashers = mShowFlashers;
    in.hideTillGo = mHideHUDTillGo;
    // Stored, not worked out on each Update, so a code path that changes an input, such as
    // mHideAll, has to call this function again.
    mRaceHudFeatures = RaceModeHudFeatures(in);
}

void FEngHud::UpdateOptionsHudFeatures() {
    HudFeaturesType mask = kAllFeatures;
    // True only for a stored 0; an unreadable option counts as on.
    auto off = [&](int id) { return DalInt(id, 1, mPlayerNumber) == 0; };
    if (off(INT_IS_REVOLUTION_WHEEL_VISIBLE))
        mask &= ~HudBit(HudElement::kRevolutionWheel);
    if (off(DAL_OPTIONS_GAUGES_ON))
        mask &= ~(HudBit(HudElement::kTachometer) | HudBit(HudElement::kNitrous) |
                  HudBit(HudElement::kBoostGauge));
    if (off(DAL_OPTIONS_LEADERBOARD_ON))
        mask &= ~HudBit(HudElement::kLeaderboard);
    if (off(DAL_OPTIONS_SCORE_ON))
        mask &= ~(HudBit(HudElement::kRaceInformation) | HudBit(HudElement::kDriftScores));
    if (off(DAL_OPTIONS_SECTORDISPLAY_ON))
        mask &= ~HudBit(HudElement::kSectorDisplay);
    if (off(DAL_OPTIONS_SPLIT_TIME_TYPE))
        mask &= ~HudBit(HudElement::kSplitTime);
    mOptionsHudFeatures = mask;
}

void FEngHud::SetWideScreenMode() {
    const bool wide = DalInt(DAL_OPTIONS_WIDESCREEN, 0, mPlayerNumber) != 0;
    if (wide == mCurrentWidescreenSetting)
        return;
    // DetermineHudFeatures compares the option with this value and lets the display return once
    // they agree.
    mCurrentWidescreenSetting = wide;
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper(wide ? "WIDESCREEN_MODE" : "NORMAL_MODE"),
                                              mpPackageName, nullptr);
    if (auto *map = static_cast<Minimap *>(mHudElements[HudElement::kMinimap]))
        map->AdjustForWidescreen(wide);
}

void FEngHud::UpdateShake() {
    if (!mFEObjMainGroup)
        return;
    float amount = 0.0f;
    const int port = mPlayer ? mPlayer->GetRenderPort() : -1;
    ApplyHudShake(port, amount);
    // A shake of 0.1 becomes 0.02, which scales the group to 1.02 on both axes.
    amount *= 0.2f;
    float speed = 0.0f;
    const int index = mPlayer ? mPlayer->GetSettingsIndex() : mPlayerNumber;
    // With no shake, camera noise takes its place from 45 metres per second (162 km/h) upwards. If
    // neither applies, amount stays 0 and the scale returns to 1.
    if (amount == 0.0f && gTheDALManager.GetFloat(DAL_VEHICLE_SPEED_MPS, speed, index, -1, -1) &&
        speed >= 45.0f) {
        View *view = View::GetView(port);
        CameraMover *mover = view ? view->GetFirstCameraMover() : nullptr;
        Camera *camera = mover ? mover->GetCamera() : nullptr;
        if (camera)
            amount = camera->GetNoiseIntensity() * 0.05f;
    }
    FE::Object::SetScaleX(mFEObjMainGroup, 1.0f + amount);
    FE::Object::SetScaleY(mFEObjMainGroup, 1.0f + amount);
}

void FEngHud::StartNewMode(IPlayer *player) {
    // Before Init has run there are no elements to pass the mode to; Init makes this call itself
    // once they exist.
    if (!mWasInitialized || mIsLoading)
        return;
    const int type = DalInt(INT_EVENT_TYPE, -1);
    for (HudElement *element : mHudElements)
        if (element)
            element->StartNewMode(player, type);
    UpdateRaceModeHudFeatures();
    UpdateOptionsHudFeatures();
    MNotifyHudLoaded().Post(EventSys::Hash32(kHudGameplayPort));
}

void FEngHud::OnShowHUD(const MShowHUD &) {
    // Unlike hiding, showing is not limited by settings index: each display that hears the message
    // comes back.
    mHideAll = false;
    UpdateRaceModeHudFeatures();
}

void FEngHud::OnHideHUD(const MHideHUD &message) {
    const int index = mPlayer ? mPlayer->GetSettingsIndex() : mPlayerNumber;
    if (message.GetSettingsIndex() != index)
        return;
    mHideAll = true;
    // Both fields feed the mask, so they are set before it is worked out.
    mShowFlashers = message.GetShowFlashers();
    UpdateRaceModeHudFeatures();
}

void FEngHud::Update(IPlayer *player, float dT) {
    (void)dT;
    if (!mWasInitialized || mIsLoading)
        return;
    // Visibility is settled first, so the loop below works with the elements this pass has just
    // switched on or off.
    SetHudFeatures(DetermineHudFeatures(player));
    SetWideScreenMode();
    // Input is left in the queue here; SetHudFeatures flushes it when the display comes back.
    if (mCurrentHudFeatures == 0)
        return;
    UpdateShake();
    for (int i = 0; i < HudElement::kMaxHudElements; ++i)
        if (mHudElements[i] && mHudElements[i]->IsElementVisible())
            mHudElements[i]->Update(player);
    JoyHandle(player);
}

void FEngHud::JoyHandle(IPlayer *player) {
    PlayerSettings *settings = player ? player->GetSettings() : nullptr;
    const int port = settings ? player->GetControllerPort() : -1;
    bool wheel = false;
    if (settings)
        if (ISteeringWheel *device = player->GetSteeringDevice())
            wheel = device->IsConnected();
    // The wheel flag is part of the lookup, so the configuration is fetched on each pass to follow
    // the device in use.
    const unsigned config = settings ? settings->GetControllerAttribs(PlayerSettings::CA_HUD, wheel) : 0;
    if (!mActionQ)
        return;
    if (mActionQ->GetPort() != port)
        mActionQ->SetPort(port);
    mActionQ->SetConfig(config, "FEngHud");
    const int index = player ? player->GetSettingsIndex() : mPlayerNumber;
    // The display's configuration also carries the menus' actions on the
    // same buttons: the first action of the display's own is handled.
    while (!mActionQ->IsEmpty() && IsHudVisible()) {
        const int id = mActionQ->GetAction().ID();
        mActionQ->PopAction();
        if (!IsHudAction(id))
            continue;
        // Any nonzero value becomes 0 and 0 becomes 1; an option that cannot be read counts as 0
        // and so turns on. The new value is returned for the minimap case.
        auto invert = [&](int option) {
            int v = 0;
            gTheDALManager.GetInt(option, v, index, -1, -1);
            v = v ? 0 : 1;
            gTheDALManager.SetInt(option, v, index, -1, -1);
            return v;
        };
        switch (id) {
        case HUDACTION_PAUSEREQUEST: {
            int online = 0;
            gTheDALManager.GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1);
            // Online, no pause while the hurry-up timer runs.
            if (online == 0 || !GRaceStatus::fObj || !GRaceStatus::fObj->mHurryUpTimer.IsRunning())
                EPause::Create(mPlayerNumber, false);
            break;
        }
        case HUDACTION_ENGAGE_EVENT:
            ESelectEngagableTrigger::Create();
            break;
        case HUDACTION_VOIPACTIVATION:
            EVoipActivated::Create(index);
            break;
        case HUDACTION_VOIPDEACTIVATION:
            EVoipDeactivated::Create(index);
            break;
        case HUDACTION_TOGGLE_LEADERBOARD:
            invert(DAL_OPTIONS_INGAME_LEADERBOARD);
            break;
        case HUDACTION_TOGGLE_MINIMAP: {
            // Uses the new value, so the map on screen agrees with the option just stored.
            const int on = invert(DAL_OPTIONS_RACING_MINI_MAP_MODE);
            if (auto *map = static_cast<Minimap *>(mHudElements[HudElement::kMinimap]))
                on ? map->ShowMinimap() : map->HideMinimap();
            break;
        }
        case HUDACTION_TOGGLE_BESTLINE:
            invert(DAL_OPTIONS_BESTLINE);
            break;
        case HUDACTION_TOGGLE_ARROWS:
            invert(DAL_OPTIONS_ARROWINDICATORS);
            break;
        default:
            break;
        }
        // Ends the while loop, not the switch: one action of the display's own is handled per
        // update.
        break;
    }
    // Throws away what is left, including actions the loop did not reach because the display was
    // not visible, so no old press is acted on later.
    while (!mActionQ->IsEmpty())
        mActionQ->PopAction();
}
