/*
 * Runs one local player of the simulation: a single repeating task updates the heads-up display,
 * then the game breaker, then the controller's force feedback. The three share the player's car,
 * which is looked up through its interfaces on each use because it can be attached and detached
 * while the player lives. Attaching a car also hooks up the speech activity and the collision
 * listener, and detaching undoes both and ends the game breaker. Feedback depends on the order of
 * events: each update stores the car's velocity, and a later collision is measured against it.
 */
#include "Sim/Entities/LocalPlayer.hpp"

#include "Animation/NIS.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Hud/HudResourceManager.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Input/IFeedback.hpp"
#include "Input/IOModule.hpp"
#include "Input/ISteeringWheel.hpp"
#include "Input/InputDevice.hpp"
#include "Interfaces/SimActivities/IGameState.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ISpikeable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"
#include "Sim/common/SimSurface.hpp"
#include "World/TrackPath.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/EPursuitBreaker.hpp"

// Read when the constructor adds the display task. That task also drives the game breaker and the
// force feedback, so the rate affects all three.
float Tweak_HudUpdateRate = 0.5f;
// The task time that fills an empty charge while the modifier is 1; DoGameBreaker shortens it for
// larger modifiers.
float Tweak_GameBreakerRechargeTime = 25.0f;
// In miles per hour, and the car has to be faster than this: at exactly 80 nothing is recharged.
float Tweak_GameBreakerRechargeSpeed = 80.0f;
// Stops the drain only. Starting still needs a charge above zero, and the conditions in
// CanDoGameBreaker still end the effect.
bool Tweak_InfiniteRaceBreaker = false;
// How much heavier the player's car hits while the game breaker is on.
float Tweak_GameBreakerCollisionMass = 2.0f;

namespace {

constexpr unsigned int kEncounterScript = 0x8AB83EDB;
constexpr unsigned int kNeighbourhoodScript = 0x9847B3E3;
constexpr unsigned int kBlownTyreSurface = 0xD929E923;
constexpr int kTagWinCash = 1000;

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

LocalPlayer::LocalPlayer()
    : Sim::Entity(), IPlayer(this), mFFB(nullptr), mWheelDevice(nullptr), mRenderPort(-1),
      mControllerPort(-1), mSettingIndex(-1), mName(""), mNeighbourhoodHash(0), mHud(nullptr), mHudTask(),
      mSpeech(nullptr), mInGameBreaker(false), mGameBreakerCharge(1.0f), mGameBreakerModifier(1.0f),
      mNOSModifier(1.0f), mLastPursuit(), mIsOnHighway(false), mEncounterMessage(-1), mFFBPreviousVelocity(),
      mEncounterText() {
    Sim::IEntity::AddToList(Sim::ENTITY_PLAYERS);
    IPlayer::AddToList(PLAYER_LOCAL);
    // The player set's constructor already joined the "all" list.
    if (!IPlayer::IsInList(PLAYER_ALL))
        IPlayer::AddToList(PLAYER_ALL);
    mSpeech = Sim::IActivity::CreateInstance(UCrc32(stringhash32("SoundAI")), Sim::Param());
    if (mSpeech)
        Sim::Entity::Attach(mSpeech);
    mHudTask = AddTask(Schedule::Hud, Tweak_HudUpdateRate, 0.0f, Sim::TASK_FRAME_VARIABLE);
    Sim::ProfileTask(mHudTask, "Hud");
}

// The feedback effects are reset first, while the device pointer is still held. Switching the game
// breaker off here sends its closing event if it was on, so the effect does not outlast the
// player.
LocalPlayer::~LocalPlayer() {
    if (mFFB) {
        mFFB->ResetEffects();
        mFFB = nullptr;
    }
    SetGameBreaker(false);
    RemoveTask(mHudTask);
    ReleaseHud();
    // A display still loading goes with its player: kept, it would outlive it.
    if (mHud) {
        mHud->Release();
        mHud = nullptr;
    }
    if (mSpeech)
        mSpeech->Release();
    Sim::Collision::RemoveListener(this);
    IPlayer::RemoveFromList(PLAYER_ALL);
    IPlayer::RemoveFromList(PLAYER_LOCAL);
    IPlayer::RemoveFromList(PLAYER_REMOTE);
}

Sim::IEntity *LocalPlayer::Construct(Sim::Param) {
    LocalPlayer *player = new LocalPlayer;
    return player ? static_cast<Sim::IEntity *>(player) : nullptr;
}

// The index picks the entry, but the profile is the first one for every player. Null means either
// an index outside 0 to 3, such as the initial -1, or no profile, and callers have to test for it.
PlayerSettings *LocalPlayer::GetSettings() const {
    // Only four settings entries exist.
    if (mSettingIndex < 0 || mSettingIndex > 3)
        return nullptr;
    UserProfile *profile = UserProfile::spUserProfiles[0];
    return profile ? &profile->mOptionsSettings.ThePlayerSettings[mSettingIndex] : nullptr;
}

IVehicle *LocalPlayer::GetVehicle() const {
    ISimable *simable = GetSimable();
    return simable ? simable->QueryInterface<IVehicle>() : nullptr;
}

// The heads-up display.

void LocalPlayer::ReleaseHud() {
    // A display that has not finished initializing is left alone and mHud stays set, so callers
    // cannot assume that it is null afterwards.
    if (mHud && mHud->WasInitialized()) {
        mHud->Release();
        mHud = nullptr;
    }
}

// Chooses the display from the race variant and the number of users, and creates it if the player
// has none. It can be called repeatedly: a display of the right type is kept, and when no type
// fits, the present one stays as it is.
void LocalPlayer::ResetHudType() {
    ePlayerHudType type = PHT_NONE;
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    if (race && mSettingIndex >= 0 && FEngHud::sShouldCreateHUD) {
        const int users = Sim::GetNumUsers();
        switch (race->GetRaceVariant(race->GetRaceType())) {
        case GRace::kRaceVariant_SpeedChallenge:
        case GRace::kRaceVariant_TopSpeed:
        case GRace::kRaceVariant_Circuit:
        case GRace::kRaceVariant_SectorShootout:
        case GRace::kRaceVariant_TimeAttack:
        case GRace::kRaceVariant_Drift_Solo:
        case GRace::kRaceVariant_Drift_Race:
        case GRace::kRaceVariant_Drift_Tandem:
            // The split types have to follow one another in the enumeration, because the setting
            // index is added to the first: index 0 gives PHT_SPLIT1 and index 1 the value after
            // it. More than two users get no display. The drag types below work the same way.
            type = users == 1   ? PHT_STANDARD
                   : users == 2 ? static_cast<ePlayerHudType>(PHT_SPLIT1 + mSettingIndex)
                                : PHT_NONE;
            break;
        case GRace::kRaceVariant_Drag:
        case GRace::kRaceVariant_Drag_Wheelie:
            type = users == 1   ? PHT_DRAG
                   : users == 2 ? static_cast<ePlayerHudType>(PHT_DRAG_SPLIT1 + mSettingIndex)
                                : PHT_NONE;
            break;
        default:
            break;
        }
    }
    const char *package = HudResourceManager::GetHudFengName(type);
    if (type == PHT_NONE || !package)
        return;
    if (mHud && mHud->GetHudType() != type)
        ReleaseHud();
    // Still set here means that the type already matches or that ReleaseHud kept a display which
    // is still loading; in both cases a second one must not be created over it.
    if (mHud)
        return;
    FEngHud *hud = new FEngHud(type, package, this, mSettingIndex);
    mHud = hud;
}

bool LocalPlayer::OnTask(HSIMTASK task, float dT) {
    if (task != mHudTask)
        return false;
    const float speed = Sim::GetSpeed();
    // Dividing by the simulation speed turns the scaled step back into real time: a step of 0.01
    // at half speed becomes 0.02. A speed near zero gives 0, which avoids the division and drains
    // nothing.
    const float unscaled = speed > 1e-6f ? dT / speed : 0.0f;
    UpdateHud(dT);
    DoGameBreaker(dT, unscaled);
    DoFFB();
    return true;
}

// The early returns end only the display's part; the task goes on to the game breaker and the
// feedback. While there is no display, each update tries again to create one, so it appears once
// the race parameters are there.
void LocalPlayer::UpdateHud(float dT) {
    if (!mHud) {
        if (GRaceStatus::fObj && GRaceStatus::fObj->GetRaceParameters() && FEngHud::sShouldCreateHUD)
            ResetHudType();
        if (!mHud)
            return;
    }
    if (!GetVehicle())
        return;
    mHud->Update(this, dT);
    // The display may be gone after this, which is why UpdateEncounterMessage tests mHud again.
    if (mHud->ShouldDeleteHUD())
        ReleaseHud();
    if (GRaceStatus::fObj && GRaceStatus::fObj->GetPlayMode() == GRaceStatus::kPlayMode_Roaming)
        UpdateNeighbourhood();
    UpdateEncounterMessage();
    UpdateHighway();
}

void LocalPlayer::UpdateHighway() {
    IVehicle *vehicle = GetVehicle();
    IVehicleAI *ai = vehicle ? vehicle->GetAIVehiclePtr() : nullptr;
    mIsOnHighway = ai && ai->IsOnHighway();
}

// Messages.

void LocalPlayer::UpdateEncounterMessage() {
    // A negative number means that nothing is pending. Without a display the number is kept, so
    // the message is shown by a later update.
    if (mEncounterMessage < 0 || !mHud)
        return;
    char text[kEncounterTextSize] = "";
    switch (mEncounterMessage) {
    case 0:
        bSNPrintf(text, sizeof(text), "%s", Localize::GetLocalizedString(bStringHash("HUD_GO")));
        break;
    case 1:
        bSNPrintf(text, sizeof(text), "%s\n%s %$d",
                  Localize::GetLocalizedString(bStringHash("HUD_PURSUIT_TAG_WIN")),
                  Localize::GetLocalizedString(bStringHash("MENU_POSTRACE_CASH_REWARD")), kTagWinCash);
        break;
    case 2:
        bSNPrintf(text, sizeof(text), "%s",
                  Localize::GetLocalizedString(bStringHash("HUD_PURSUIT_TAG_LOST")));
        break;
    default:
        break;
    }
    if (text[0]) {
        // The event is handed the member's buffer and not the local one, which ends with this
        // call. The last byte is set by hand so that a text filling the buffer is still
        // terminated.
        bStrNCpy(mEncounterText, text, sizeof(mEncounterText));
        mEncounterText[sizeof(mEncounterText) - 1] = '\0';
        EFlasherGeneric::Create(mSettingIndex, mEncounterText, 0, static_cast<int>(kEncounterScript),
                                MESSAGE_MODE_ONE_OFF, MESSAGE_PLACEMENT_PRIMARY, MESSAGE_PRIORITY_ONE);
    }
    // Cleared for unknown numbers too, so each request is handled once and is not repeated on the
    // next update.
    mEncounterMessage = -1;
}

void LocalPlayer::UpdateNeighbourhood() {
    const UMath::Vector3 &p = GetPosition();
    // The track's zones use other axes than the simulation: a position with x 10 and z 50 is
    // looked up as (50, -10).
    const bVector2 point(p.z, -p.x);
    TrackPathZone *zone = TheTrackPathManager.FindZone(&point, TRACK_PATH_ZONE_NEIGHBOURHOOD, nullptr);
    const unsigned int key = zone ? static_cast<unsigned int>(zone->Data[0]) : 0;
    // Outside any zone the key is 0 and the last hash is kept. Leaving a neighbourhood and coming
    // back to it therefore shows nothing, while entering a different one does.
    if (key != 0 && key != mNeighbourhoodHash) {
        DisplayMessage(Localize::GetLocalizedString(key));
        mNeighbourhoodHash = key;
    }
}

void LocalPlayer::DisplayMessage(const char *text) {
    EFlasherGeneric::Create(mSettingIndex, text, 0, static_cast<int>(kNeighbourhoodScript),
                            MESSAGE_MODE_ONE_OFF, MESSAGE_PLACEMENT_PRIMARY, MESSAGE_PRIORITY_TWO);
}

// The game breaker.

bool LocalPlayer::CanDoGameBreaker() const {
    if (Sim::GetNumUsers() >= 2 || !GetSimable() || INIS::mInstance)
        return false;
    // The speedometer value is converted to miles per hour, so the limit of 30 is about 13.4
    // metres per second: at 13 the breaker is refused, at 14 it is allowed. DoGameBreaker applies
    // the same test while it runs, so slowing down ends it.
    IVehicle *vehicle = GetVehicle();
    if (!vehicle || vehicle->GetSpeedometer() * kMpsToMph < 30.0f)
        return false;
    return !vehicle->IsAnimating() && !vehicle->IsStaging() && !vehicle->IsLoading();
}

// The event goes out only when the state changes, which lets DoGameBreaker and the detach code
// call this freely with false.
void LocalPlayer::SetGameBreaker(bool on) {
    if (on == mInGameBreaker)
        return;
    EPursuitBreaker::Create(on ? 1 : 0);
    mInGameBreaker = on;
}

void LocalPlayer::ResetGameBreaker(bool full) {
    mGameBreakerCharge = full ? 1.0f : 0.0f;
    SetGameBreaker(false);
}

// The sum is held between 0 and 1: adding 0.3 to 0.9 gives 1, and a negative amount takes charge
// away without going below 0.
void LocalPlayer::ChargeGameBreaker(float amount) {
    mGameBreakerCharge = Clamp01(mGameBreakerCharge + amount);
}

// Switching off needs no conditions; switching on needs CanDoGameBreaker and some charge. The
// result tells whether the state changed.
bool LocalPlayer::ToggleGameBreaker() {
    if (mInGameBreaker) {
        SetGameBreaker(false);
        return true;
    }
    if (!CanDoGameBreaker() || !(mGameBreakerCharge > 0.0f))
        return false;
    SetGameBreaker(true);
    return true;
}

// Drains the charge while the breaker is on and refills it while it is off and the car is fast
// enough. Between 30 and 80 miles per hour with the breaker off, the charge stays as it is.
void LocalPlayer::DoGameBreaker(float dT, float unscaledDt) {
    if (!CanDoGameBreaker()) {
        SetGameBreaker(false);
        return;
    }
    const float speed = GetVehicle()->GetSpeedometer() * kMpsToMph;
    if (mInGameBreaker) {
        if (!Tweak_InfiniteRaceBreaker) {
            // The drain uses real time, since the breaker slows the simulation and scaled time
            // would stretch it. At modifier 1 a full charge lasts 10 seconds, at 1.5 it lasts 15.
            mGameBreakerCharge -= unscaledDt / (mGameBreakerModifier * 10.0f);
            if (mGameBreakerCharge < 0.0f)
                mGameBreakerCharge = 0.0f;
        }
    } else if (speed > Tweak_GameBreakerRechargeSpeed) {
        // A larger modifier also refills faster: at 1 the divisor is 25, at 1.5 it is 12.5.
        mGameBreakerCharge += dT / (Tweak_GameBreakerRechargeTime * (2.0f - mGameBreakerModifier));
        if (mGameBreakerCharge > 1.0f)
            mGameBreakerCharge = 1.0f;
    }
    if (mGameBreakerCharge <= 0.0f)
        SetGameBreaker(false);
}

// The controller and its force feedback.

void LocalPlayer::SetControllerPort(int port) {
    if (port == mControllerPort)
        return;
    mControllerPort = port;
    // The old device's effects are stopped before its pointer is dropped, as nothing here could
    // reach them afterwards. A negative port or an empty one leaves the player without feedback.
    if (mFFB)
        mFFB->ResetEffects();
    mFFB = nullptr;
    mWheelDevice = nullptr;
    InputDevice *device = port >= 0 ? IOModule::GetIOModule().GetDevice(port) : nullptr;
    if (!device)
        return;
    if (UCOM::IUnknown *interfaces = device->GetInterfaces())
        mFFB = interfaces->QueryInterface<IFeedback>();
    if (UCOM::IUnknown *secondary = device->GetSecondaryDevice())
        mWheelDevice = secondary->QueryInterface<ISteeringWheel>();
    if (mFFB)
        mFFB->ResetEffects();
}

bool LocalPlayer::CanDoFFB() const {
    const PlayerSettings *settings = GetSettings();
    const bool wheel = mWheelDevice && mWheelDevice->IsConnected();
    // One of three is enough here: the forced setting, the player's own rumble setting or a
    // connected wheel. The global switch below overrules all of them.
    if (!bForceRumbleOn && !(settings && settings->Rumble) && !wheel)
        return false;
    if (!bRumbleEnabled)
        return false;
    // The front end's simulation has no game state: no feedback there.
    IGameState *state = IGameState::mInstance;
    Sim::IStateManager *manager = state ? state->QueryInterface<Sim::IStateManager>() : nullptr;
    if (!manager || manager->ShouldPauseInput())
        return false;
    ISimable *simable = GetSimable();
    if (!simable)
        return false;
    IHumanAI *human = simable->QueryInterface<IHumanAI>();
    if (!human || human->GetAiControl())
        return false;
    IVehicle *vehicle = simable->QueryInterface<IVehicle>();
    // Staging blocks feedback except before a drag race, where the player already works the
    // throttle.
    if (!vehicle || vehicle->IsAnimating() || (vehicle->IsStaging() && !vehicle->IsDragStaging()) ||
        vehicle->IsDestroyed())
        return false;
    if (DALPauseStates::mbOnlinePause)
        return false;
    return !(LoadingMonitor::mInstance && LoadingMonitor::mInstance->IsLoading());
}

void LocalPlayer::DoFFB() {
    if (!mFFB)
        return;
    if (!CanDoFFB()) {
        // Effects are paused and not reset, so ResumeEffects can take them up again once feedback
        // is allowed.
        mFFB->PauseEffects();
        return;
    }
    // A connected wheel computes its own forces, so none of the rumble values below are sent.
    if (mWheelDevice && mWheelDevice->IsConnected()) {
        mWheelDevice->UpdateForces(this);
        return;
    }
    // CanDoFFB has just found this object, so it needs no null test; the interfaces do. They are
    // tested before BeginUpdate so that each begun update reaches EndUpdate.
    ISimable *simable = GetSimable();
    IInput *input = simable->QueryInterface<IInput>();
    IVehicle *vehicle = simable->QueryInterface<IVehicle>();
    IChassis *chassis = simable->QueryInterface<IChassis>();
    IEngine *engine = simable->QueryInterface<IEngine>();
    ITransmission *transmission = simable->QueryInterface<ITransmission>();
    if (!input || !vehicle || !chassis || !engine || !transmission)
        return;
    mFFB->ResumeEffects();
    mFFB->BeginUpdate();
    mFFB->UpdateSteering(input->GetControlSteering());
    UpdateWheelFeedback(simable, vehicle);
    const float span = engine->GetRedline() - engine->GetMinRPM();
    // The engine speed as a share of its range: 4000 between a minimum of 1000 and a redline of
    // 7000 gives 0.5. An empty range gives 0.
    const float rpm = span > 0.0f ? Clamp01((engine->GetRPM() - engine->GetMinRPM()) / span) : 0.0f;
    mFFB->UpdateRPM(rpm, 0.0f, input->GetControlGas());
    mFFB->UpdateShiftPotential(transmission->GetShiftPotential());
    if (engine->HasNOS())
        mFFB->UpdateNOS(engine->IsNOSEngaged(), engine->GetNOSCapacity());
    if (IEngineDamage *damage = simable->QueryInterface<IEngineDamage>())
        mFFB->UpdateEngineBlown(damage->IsBlown() || damage->IsSabotaged());
    else
        mFFB->UpdateShifting(transmission->IsGearChanging() && vehicle->GetSpeed() > 0.1f);
    UMath::Vector3 velocity;
    simable->GetLinearVelocity(velocity);
    // OnCollision subtracts this from the velocity it finds, which gives the change since the last
    // feedback update.
    mFFBPreviousVelocity = velocity;
    mFFB->EndUpdate();
}

// Call it between BeginUpdate and EndUpdate, and only for an object with a chassis, which DoFFB
// has checked.
void LocalPlayer::UpdateWheelFeedback(ISimable *simable, IVehicle *vehicle) {
    IChassis *chassis = simable->QueryInterface<IChassis>();
    ISpikeable *spikeable = simable->QueryInterface<ISpikeable>();
    float sum = 0.0f;
    for (unsigned int i = 0; i < 4; ++i)
        sum += chassis->GetWheelLoad(i);
    // The load scale runs from 5 to 50 percent of the summed load. With a sum of 1000, a wheel
    // carrying 250 gives (250 - 50) / 450, about 0.44, and one carrying 500 or more gives 1.
    const float span = 0.5f * sum - 0.05f * sum;
    const int wheels = chassis->GetNumWheels();
    for (int w = 0; w < wheels; ++w) {
        const unsigned int i = static_cast<unsigned int>(w);
        const bool blown = spikeable && spikeable->GetTireDamage(i) != 0;
        // The order matters: a wheel in the air has no surface even when its tyre is blown, and a
        // blown tyre replaces the road's surface.
        const SimSurface surface = !chassis->IsWheelOnGround(i) ? SimSurface(SimSurface::kNull)
                                   : blown                      ? SimSurface(kBlownTyreSurface)
                                                                : chassis->GetWheelRoadSurface(i);
        const float load = span <= 1e-6f ? 0.0f : Clamp01((chassis->GetWheelLoad(i) - 0.05f * sum) / span);
        mFFB->UpdateShockDigression(w, chassis->GetSuspensionDigression(i), surface);
        if (vehicle->GetDriverStyle() == STYLE_DRIFT) {
            // In the drift style only wheels 2 and up report, through the drift skid alone; slip
            // and the load-weighted skid belong to the other styles.
            if (i >= 2)
                mFFB->UpdateDrifSkid(surface, chassis->GetWheelDynamicSlipAngle(i),
                                     chassis->GetWheelEdgeOfControlSlipAngleLow(i),
                                     chassis->GetWheelEdgeOfControlSlipAngleHigh(i));
        } else {
            mFFB->UpdateTireSlip(surface, chassis->GetWheelSlipRatio(i),
                                 chassis->GetWheelToleratedSlipRatio(i));
            mFFB->UpdateTireSkid(surface, chassis->GetWheelDynamicSlipAngle(i),
                                 chassis->GetWheelEdgeOfControlSlipAngleLow(i),
                                 chassis->GetWheelEdgeOfControlSlipAngleHigh(i), load);
        }
    }
}

void LocalPlayer::OnCollision(const Sim::Collision::Info &info) {
    ISimable *a = ISimable::FindInstance(info.objA);
    if (!a || !mFFB)
        return;
    const PlayerSettings *settings = GetSettings();
    if (!settings || !(bForceRumbleOn || settings->Rumble) || !bRumbleEnabled)
        return;
    ISimable *own = GetSimable();
    UMath::Vector3 v = UMath::Vector3::kZero;
    if (own)
        own->GetLinearVelocity(v);
    // A car that went from 20 to 5 along x since the last update gives -15 there, so the strength
    // follows the speed lost in the hit.
    const UVector3 d(v.x - mFFBPreviousVelocity.x, v.y - mFFBPreviousVelocity.y,
                     v.z - mFFBPreviousVelocity.z);
    const UMath::Vector3 &p = mFFBPreviousVelocity;
    const float previous = p.x * p.x + p.y * p.y + p.z * p.z;
    const Sim::Collision::CollisionType type = info.Type();
    // The limit is on the squared speed, so the car must have moved at about 2.24 or more before
    // the hit: 3 passes with 9, 2 fails with 4. Other collision types give no feedback here.
    if (previous >= 5.0f && (type == Sim::Collision::WORLD || type == Sim::Collision::GROUND))
        mFFB->ReportCollision(info, Sim::IsSameObject(a, own), d);
}

void LocalPlayer::OnAttached(IAttachable *other) {
    Sim::Entity::OnAttached(other);
    IVehicle *vehicle = other ? other->QueryInterface<IVehicle>() : nullptr;
    if (!vehicle)
        return;
    if (mSpeech)
        mSpeech->Attach(vehicle);
    Sim::Collision::AddListener(this, vehicle, "LocalPlayer");
}

// The car's links are undone before the base class handles the detach, in the reverse order of
// OnAttached.
void LocalPlayer::OnDetached(IAttachable *other) {
    IVehicle *vehicle = other ? other->QueryInterface<IVehicle>() : nullptr;
    if (vehicle) {
        if (mSpeech)
            mSpeech->Detach(vehicle);
        Sim::Collision::RemoveListener(this, vehicle);
        SetGameBreaker(false);
    }
    // The speech activity can itself be what detaches. Forgetting it here keeps the destructor
    // from releasing it again.
    if (mSpeech && Sim::IsSameObject(other, mSpeech))
        mSpeech = nullptr;
    Sim::Entity::OnDetached(other);
}
