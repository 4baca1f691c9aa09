/*
 * Keeps the opponents of an event, human and artificial, and ties each one to its racer entry and
 * its car. The manager constructs them in a fixed array of record buffers and finds them through a
 * map by id; removal destroys the object and frees its record for reuse. Prepare then registers
 * the opponent with the race status, takes the player's car or creates one, and binds all three
 * together. Which characters take part is left to an offline or an online picker, chosen anew at
 * each call, and Init must have run before either exists.
 */
#include "Gameplay/GOpponentManager.hpp"

#include "Gameplay/Torqueway/GTorquewayGame.hpp"

#include <cstring>

#include "AttribSys/AttribHash.hpp"
#include "Damage/IAttachmentSystem.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GOpponentPicker.hpp"
#include "Gameplay/GPerformanceMatchManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PVehicle.hpp"
#include "Sim/common/SimEntity.hpp"
#include "World/RideInfo.hpp"
#include "World/VehicleCustomizations.hpp"

// The stored level is reset even when the opponent has no car; the game object is asked to repair
// only when there is one.
void GOpponent::RepairDamage() {
    mDamageLevel = 0.0f;
    if (GTorquewayGame::mObj && GetSimable())
        GTorquewayGame::mObj->RepairDamage(this);
}

void GOpponent::RepairCareerDamage() {
    mDamageLevel = 0.0f;
    if (GTorquewayGame::mObj && GetSimable())
        GTorquewayGame::mObj->RepairCareerDamage(this);
}

void GOpponent::RepairEngineDamage() {
    ISimable *simable = GetSimable();
    if (IEngineDamage *engine = simable ? simable->QueryInterface<IEngineDamage>() : nullptr)
        engine->Repair();
}

// Repairs once the attachment system calls back, not at once. The opponent is handed over as a
// bare pointer, so it has to stay alive until the callback has run.
void GOpponent::RequestRepair(bool store) {
    ISimable *simable = GetSimable();
    IAttachmentSystem *attachments = simable ? simable->QueryInterface<IAttachmentSystem>() : nullptr;
    if (!attachments)
        return;
    // Counted before the request is posted, so a callback that runs immediately still finds its
    // own request in the count it lowers.
    ++mDamageRequestPending;
    attachments->PostLoadRequest(store ? &GOpponent::OnStoreAndRepairLoaded : &GOpponent::OnRepairLoaded,
                                 this);
}

int GOpponent::OnRepairLoaded(void *param) {
    GOpponent *opponent = static_cast<GOpponent *>(param);
    --opponent->mDamageRequestPending;
    opponent->RepairDamage();
    return 1;
}

int GOpponent::OnStoreAndRepairLoaded(void *param) {
    GOpponent *opponent = static_cast<GOpponent *>(param);
    --opponent->mDamageRequestPending;
    // Storing has to come first, because RepairDamage sets the damage level to zero.
    opponent->StoreDamageData();
    opponent->RepairDamage();
    return 1;
}

// Each limit belongs to the band above it: a value exactly equal to kLevel1Damage is already
// kDamageSeverity_1. The chain of tests relies on the limits rising from cosmetic to totalled.
GIOpponent::DamageSeverity GIOpponent::GetDamageSeverity(float d) {
    if (d < EventKeys::kCosmeticDamage)
        return kDamageSeverity_None;
    if (d < EventKeys::kLevel1Damage)
        return kDamageSeverity_Cosmetic;
    if (d < EventKeys::kLevel2Damage)
        return kDamageSeverity_1;
    if (d < EventKeys::kTotalledDamage)
        return kDamageSeverity_2;
    return kDamageSeverity_Totalled;
}

// Opponents.

GOpponent::GOpponent(int index, unsigned int id, unsigned int interfaces)
    : UCOM::Object(interfaces + 1), GIOpponent(this), mId(id), mIndex(index) {}

GOpponent::~GOpponent() {
    mStatus = kStatus_Free;
    // Takes this opponent out of the racer entry that refers to it, so the race status keeps no
    // pointer to a destroyed object. The search ends at the first match.
    if (GRaceStatus *status = GRaceStatus::fObj)
        for (int i = 0; i < status->GetNumRacers(); ++i)
            if (GRacerInfo *r = status->GetRacerInfo(i); r && r->GetOpponent() == this) {
                r->SetOpponent(nullptr);
                break;
            }
}

void GOpponent::SetOpponentName(const char *name) {
    // A null name is stored as an empty one. Longer names are cut to kNameSize - 1 characters, and
    // the last byte is set by hand so that the text is terminated in every case.
    bStrNCpy(mOpponentName, name ? name : "", kNameSize - 1);
    mOpponentName[kNameSize - 1] = '\0';
}

// The current level is measured on the live car, while the others come from the attributes of the
// opponent's vehicle key: the stock figure for the minimum, the high-end figure otherwise. A
// missing car or unknown key gives 0.
float GOpponent::GetPerformanceLevel(PerformanceLevel level) const {
    const GRaceStatus *status = GRaceStatus::fObj;
    const int type = status ? status->GetAppropriatePerformanceType() : 0;
    const auto blueprint = static_cast<BluePrintType>(status ? status->GetAppropriateBlueprintType() : 0);
    // The type indexes the performance arrays below, so a value outside them is turned away here.
    if (type < 0 || type >= Physics::NUMBER_PERFORMANCE)
        return 0.0f;
    float value = 0.0f;
    if (level == kPerformanceLevel_Current) {
        ISimable *simable = GetSimable();
        IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr;
        Physics::Info::CorrectedPerformance performance;
        if (!vehicle || !vehicle->GetPerformance(performance))
            return 0.0f;
        const Physics::Info::BiasedCorrectedPerformance biased(performance, vehicle->GetVehicleAttributes());
        value = biased.performanceLevels.performanceTypeMap[type];
    } else {
        const Attrib::Gen::pvehicle car(GetVehicleKey());
        if (!car.GetConstCollection())
            return 0.0f;
        const Physics::Info::BiasedCorrectedPerformance biased(car, blueprint);
        value = level == kPerformanceLevel_Min
                    ? biased.stockMeasuredPerformance.performanceLevels.performanceTypeMap[type]
                    : biased.highendMeasuredPerformance.performanceLevels.performanceTypeMap[type];
    }
    // Callers get a value from 0 to 1: 1.07 becomes 1 and -0.2 becomes 0.
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

void GOpponent::CleanupOpponent(bool killEntity, bool killSimable) {
    if (ISimable *simable = GetSimable()) {
        // The entity is reached through the simable, so it is dealt with while the simable is
        // still there. Killing only the entity leaves the simable bound to the opponent.
        if (killEntity)
            if (Sim::IEntity *entity = simable->GetEntity())
                entity->Kill();
        if (killSimable) {
            simable->Kill();
            SetSimable(nullptr);
        }
    }
    // The racer entry is looked up by grid number, so this has to happen before the number is
    // reset below.
    if (GRaceStatus *status = GRaceStatus::fObj)
        if (GRacerInfo *r = status->GetRacerInfo(mGridNum))
            r->SetOpponent(nullptr);
    mGridNum = NOT_IN_GRID;
}

// Binds a racer to its opponent and car.
static void SetupBindings(GOpponent &opponent, GRacerInfo *racer, ISimable *simable) {
    // Either pointer may be null. A racer without a car still gets its opponent and name, and a
    // car without a racer is still bound to the opponent.
    if (racer) {
        racer->SetOpponent(&opponent);
        racer->SetName(opponent.GetOpponentName());
    }
    if (!simable)
        return;
    if (IPerpetrator *perpetrator = simable->QueryInterface<IPerpetrator>())
        perpetrator->SetRacerInfo(racer);
    opponent.SetSimable(simable);
    if (racer)
        racer->SetSimable(simable);
    // A hidden opponent's car has its object collisions switched off, and a visible one's has them
    // switched on.
    if (IRBVehicle *body = simable->QueryInterface<IRBVehicle>())
        body->EnableObjectCollisions(!opponent.IsHidden());
}

// The 2 counts the interfaces added at this level, GILocalOpponent and GILocalHumanOpponent.
GLocalHumanOpponent::GLocalHumanOpponent(int index, unsigned int id, const char *name)
    : GHumanOpponent(index, id, 2), GILocalOpponent(this), GILocalHumanOpponent(this), mCustomizations{} {
    SetOpponentName(name);
    mCustomizations.Default();
}

uint32_t GLocalHumanOpponent::GetCarHandle() const {
    // kFree is the answer if the lookup leaves the variable unwritten.
    int handle = static_cast<int>(FECarRecord::kFree);
    gTheDALManager.GetInt(DAL_CAREER_CAR, handle, GetPlayerIndex());
    return static_cast<uint32_t>(handle);
}

// Saves the handle and then reloads mCustomizations from the car stable, so the two stay in step.
// Without a user profile the handle is still saved, but the customizations keep their earlier
// values.
void GLocalHumanOpponent::SetCarHandle(uint32_t handle) {
    gTheDALManager.SetInt(DAL_CAREER_CAR, static_cast<int>(handle), GetPlayerIndex());
    if (UserProfile *profile = UserProfile::Get(0))
        profile->GetCarStable().GetVCRecord(handle, &mCustomizations, BLUEPRINT_MAX);
}

FECarRecord *GLocalHumanOpponent::GetCarRecord() const {
    UserProfile *profile = UserProfile::Get(0);
    return profile ? profile->GetCarStable().GetCarRecordByHandle(GetCarHandle()) : nullptr;
}

// The player is asked every time, so the result follows the player's present car. With no player
// there is no car.
ISimable *GLocalHumanOpponent::GetSimable() const {
    return mPlayer ? mPlayer->GetSimable() : nullptr;
}

int GLocalHumanOpponent::GetPlayerIndex() const {
    return mPlayer ? mPlayer->GetSettingsIndex() : -1;
}

// The career car's key wins over that of the car being driven. The result is 0 when neither yields
// one.
unsigned int GLocalHumanOpponent::GetVehicleKey() const {
    if (const FECarRecord *record = GetCarRecord(); record && record->VehicleKey)
        return record->VehicleKey;
    // A car driven without a career car (a development start) is known by its own record.
    ISimable *simable = GetSimable();
    IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr;
    return vehicle ? vehicle->GetVehicleAttributes().GetCollection() : 0;
}

// Uses the car the player already has and creates none, so the player's simable must exist before
// this call; otherwise nothing is registered.
void GLocalHumanOpponent::Prepare(Flags) {
    ISimable *simable = GetSimable();
    if (!simable || !GRaceStatus::fObj)
        return;
    GRacerInfo *racer = GRaceStatus::fObj->AddSimablePlayer(simable);
    SetupBindings(*this, racer, simable);
}

GArtificalOpponent::GArtificalOpponent(int index, unsigned int id, unsigned int characterKey,
                                       unsigned int interfaces)
    : GOpponent(index, id, interfaces + 1), GIArtificalOpponent(this), mCharacterKey(characterKey) {
    // The lookup needs mCharacterKey, which the initializer list has already set. The name is the
    // localized text if it exists and is not empty, then the character's own name, and an empty
    // string when there is no character.
    const GCharacter *character = GetCharacter();
    const unsigned int name = character ? character->GetName() : 0;
    const char *text = name && Localize::DoesStringExist(name) ? Localize::GetLocalizedString(name) : nullptr;
    SetOpponentName(text && text[0] ? text : (character ? character->Name() : ""));
}

GCharacter *GArtificalOpponent::GetCharacter() const {
    return FindObject<GCharacter>(mCharacterKey);
}

// Goes from character to preset ride name, from the name's hash to the preset, and from there to
// the car type. A break anywhere in that chain gives 0.
unsigned int GArtificalOpponent::GetVehicleKey() const {
    const char *ride = GOpponentManager::GetPresetRide(mCharacterKey);
    const Attrib::Gen::presetride preset(ride ? Attrib::StringHash32(ride) : 0);
    return preset.GetConstCollection() ? preset.CarType().GetCollectionKey() : 0;
}

// The vehicle is deactivated while its simable still exists; CleanupOpponent then kills both
// entity and simable and empties the grid slot.
void GArtificalOpponent::Cleanup() {
    if (ISimable *simable = GetSimable())
        if (IVehicle *vehicle = simable->QueryInterface<IVehicle>())
            vehicle->Deactivate();
    CleanupOpponent(true, true);
}

// Builds the ride straight from the character's preset and passes it to the overload below. A
// character without a preset gets no car.
IVehicle *GArtificalOpponent::CreateVehicle(DriverClass driverClass, Flags flags) {
    const char *name = GOpponentManager::GetPresetRide(mCharacterKey);
    const Attrib::Gen::presetride preset(name ? Attrib::StringHash32(name) : 0);
    if (!preset.GetConstCollection())
        return nullptr;
    const unsigned int key = preset.CarType().GetCollectionKey();
    RideInfo ride;
    ride.Init(preset, CarRenderUsage_AIRacer, 0, 0, (flags & kFlag_LowResolution) != 0, nullptr);
    return CreateVehicle(key, &ride, driverClass, flags);
}

IVehicle *GArtificalOpponent::CreateVehicle(unsigned int key, RideInfo *ride, DriverClass driverClass,
                                            Flags flags) {
    const Attrib::Gen::pvehicle car(key);
    GRaceStatus *status = GRaceStatus::fObj;
    Physics::Info::PerformanceMatching matching{};
    // Stays null unless matching is switched on and a race status exists; the car is then created
    // without a performance target.
    const Physics::Info::PerformanceMatching *matched = nullptr;
    if (SkipFEDoAIPerformanceMatching && status) {
        const int difficulty = GPerformanceMatchManager::GetHubDifficulty();
        const GCharacter *character = GetCharacter();
        const int type = character ? character->Get(EventKeys::kOpponentType).Get<int32_t>(0) : 0;
        const int shift = GPerformanceMatchManager::mObj.GetShift(static_cast<GRace::Difficulty>(difficulty),
                                                                  static_cast<GRace::OpponentType>(type),
                                                                  static_cast<unsigned int>(mGridNum));
        const float a = status->GetAveragePlayerPerformance();
        // The shift is a percentage of the players' average: an average of 0.5 with a shift of 10
        // gives 0.5 + 0.5 * 10 * 0.01 = 0.55.
        float target = a + a * static_cast<float>(shift) * 0.01f;
        const GRaceParameters *parms = status->GetRaceParameters();
        // Handicap mode 2 keeps the shifted target as it is; in other modes, or without race
        // parameters, it is clamped for the difficulty.
        if (!parms || parms->GetHandicapMode() != 2)
            GPerformanceMatchManager::mObj.ClampPerformance(static_cast<GRace::Difficulty>(difficulty),
                                                            target);
        matching.performanceType =
            static_cast<Physics::ePerformanceType>(status->GetAppropriatePerformanceType());
        matching.isPerformanceLevel = 1;
        matching.performanceValue = target;
        matched = &matching;
    }
    uint32_t vpf =
        VPF_SPOOL_RESOURCES | VPF_SNAP_TO_GROUND | VPF_COMPUTE_PERFORMANCE | VPF_FORCE_NOS | VPF_CRITICAL;
    if (IsHidden())
        vpf |= VPF_PHYSICS_ONLY;
    if (flags & kFlag_LowResolution)
        vpf |= VPF_LOW_REZ;
    // The car is created at the origin, facing along +z. The position on the grid is not applied
    // here.
    const UMath::Vector3 direction(0.0f, 0.0f, 1.0f);
    const UMath::Vector3 position(0.0f, 0.0f, 0.0f);
    VehicleParams params(status, driverClass, car, direction, position, vpf, ride, matched);
    ISimable *made =
        UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(stringhash32("PVehicle")), params);
    IVehicle *vehicle = made ? made->QueryInterface<IVehicle>() : nullptr;
    // Each aid is set to the highest level this vehicle offers, and only for cars driven as
    // racers.
    if (vehicle && driverClass == DRIVER_RACER)
        for (DriverAidType aid : {ANTI_BRAKE_LOCK, TRACTION_CONTROL, STABILITY_MANAGEMENT})
            vehicle->SetDriverAidLevel(aid, vehicle->GetDriverAidMaxLevel(aid), true);
    return vehicle;
}

GLocalArtificalOpponent::GLocalArtificalOpponent(int index, unsigned int id, unsigned int characterKey,
                                                 int racerIndex)
    : GArtificalOpponent(index, id, characterKey, 2), GILocalOpponent(this), GILocalArtificalOpponent(this),
      mRacerIndex(racerIndex) {}

// The debug car list's entry `n` (names split by blanks or commas), at most 31 characters; false beyond it.
static bool DebugCar(int n, char (&out)[32]) {
    // A run of separators counts as one, so no entry is ever empty: in "a, b c" entry 1 is "b" and
    // entry 3 does not exist. Trailing separators simply end the list.
    const char *s = SkipFEAICars;
    for (int i = 0; s && *s; ++i) {
        while (*s == ' ' || *s == ',')
            ++s;
        if (!*s)
            break;
        const char *e = s;
        while (*e && *e != ' ' && *e != ',')
            ++e;
        if (i == n) {
            const size_t len =
                static_cast<size_t>(e - s) < sizeof(out) - 1 ? static_cast<size_t>(e - s) : sizeof(out) - 1;
            std::memcpy(out, s, len);
            out[len] = '\0';
            return true;
        }
        s = e;
    }
    return false;
}

// Settles on a car in stages: the debug list or the character's preset gives a name, a preset of
// that name gives the key, and failing that the name itself is tried. It returns null when no
// pvehicle is found.
IVehicle *GLocalArtificalOpponent::CreateVehicle(DriverClass driverClass, Flags flags) {
    char debugName[32] = "";
    const char *name = GOpponentManager::GetPresetRide(mCharacterKey);
    unsigned int key = 0;
    // Racer 1 takes entry 0 of the debug list, racer 2 entry 1 and so on. Racers beyond the end of
    // the list keep their character's preset.
    if (SkipFE && mRacerIndex >= 1 && DebugCar(mRacerIndex - 1, debugName)) {
        name = debugName;
        key = Attrib::StringHash32(name);
    }
    VehicleCustomizations customizations;
    customizations.Default();
    // When the name is also that of a preset, the preset's car type replaces the key hashed from
    // the name and its customizations are used. Otherwise the default customizations stay.
    const Attrib::Gen::presetride preset(name ? Attrib::StringHash32(name) : 0);
    if (preset.GetConstCollection()) {
        customizations.ReadFrom(preset);
        key = preset.CarType().GetCollectionKey();
    }
    Attrib::Gen::pvehicle car(key);
    if (!car.GetConstCollection()) {
        // The shortened name is tried only if the key is known in the vehicle class.
        if (!name || !Attrib::FindCollection(Attrib::Gen::vehicle::ClassKey(), key))
            return nullptr;
        char prefix[32];
        size_t len = 0;
        // Keeps the part before the first underscore, at most 31 characters: "abc_def" is looked
        // up again as "abc".
        while (name[len] && name[len] != '_' && len < sizeof(prefix) - 1) {
            prefix[len] = name[len];
            ++len;
        }
        prefix[len] = '\0';
        key = Attrib::StringHash32(prefix);
        car.Change(key);
        if (!car.GetConstCollection())
            return nullptr;
    }
    const char *model = car.GetLayoutPointer() ? car.MODEL().GetString() : nullptr;
    RideInfo ride;
    ride.Init(static_cast<int>(bStringHash(model ? model : "")), CarRenderUsage_AIRacer, 0, 0,
              (flags & kFlag_LowResolution) != 0, nullptr);
    customizations.WriteTo(&ride);
    // The base overload does the performance matching and the actual creation, using the ride
    // prepared here.
    return GArtificalOpponent::CreateVehicle(key, &ride, driverClass, flags);
}

// The racer entry is added before the car is created. The bindings need both, so they come last
// and are made only when a car exists.
void GLocalArtificalOpponent::Prepare(Flags flags) {
    GCharacter *character = GetCharacter();
    GRaceStatus *status = GRaceStatus::fObj;
    if (!character || !status)
        return;
    GRacerInfo *racer = status->AddRacer(character);
    IVehicle *vehicle = CreateVehicle(DRIVER_RACER, flags);
    if (!vehicle)
        return;
    SetupBindings(*this, racer, vehicle->GetSimable());
}

// The manager.

namespace {
GOpponentManager gOpponentManager;
} // namespace

GOpponentManager *GOpponentManager::sOpponentManager = &gOpponentManager;

// Buffers start out as zero bytes, the same state ReleaseOpponentBuffer returns them to.
GOpponentManager::GOpponentManager() {
    for (GOpponentRecord &r : mOpponentBuffer)
        std::memset(r.mOpponent, 0, sizeof(r.mOpponent));
}

GOpponentManager::~GOpponentManager() {
    RemoveAllOpponents();
    delete mOfflinePicker;
    delete mOnlinePicker;
}

// May be called again: a picker that already exists is kept along with its state.
void GOpponentManager::Init() {
    GOpponentManager &m = *sOpponentManager;
    if (!m.mOfflinePicker)
        m.mOfflinePicker = new GOfflineOpponentPicker;
    if (!m.mOnlinePicker)
        m.mOnlinePicker = new GOnlineOpponentPicker;
}

void GOpponentManager::Shutdown() {
    GOpponentManager &m = *sOpponentManager;
    m.RemoveAllOpponents();
    delete m.mOfflinePicker;
    delete m.mOnlinePicker;
    // The manager itself outlives this call and its destructor deletes the pickers again, so they
    // must be null by then. It also lets Init create new ones.
    m.mOfflinePicker = nullptr;
    m.mOnlinePicker = nullptr;
}

// Claims the first free record, marking it as taken before anything is constructed in it. When all
// kMaxRecords are in use the result is null and the index -1.
void *GOpponentManager::GetAvailableOpponentBuffer(int &index, OpponentRecordState state) {
    for (int i = 0; i < kMaxRecords; ++i)
        if (mOpponentBuffer[i].mState == kState_None) {
            mOpponentBuffer[i].mState = state;
            index = i;
            return mOpponentBuffer[i].mOpponent;
        }
    index = -1;
    return nullptr;
}

void GOpponentManager::ReleaseOpponentBuffer(int index) {
    if (index < 0 || index >= kMaxRecords)
        return;
    mOpponentBuffer[index].mState = kState_None;
    std::memset(mOpponentBuffer[index].mOpponent, 0, sizeof(mOpponentBuffer[index].mOpponent));
}

// An id already in use returns the existing opponent, whatever its kind, and the name passed in is
// ignored. Null means that no record was free.
GIOpponent *GOpponentManager::CreateLocalHuman(const char *name, unsigned int id) {
    if (GIOpponent *o = Find(id))
        return o;
    int index = -1;
    void *place = GetAvailableOpponentBuffer(index, kState_LocalHuman);
    if (!place)
        return nullptr;
    // The object lives in the record's buffer and remembers the record's index, which Remove needs
    // to free it. It must never be passed to delete.
    GIOpponent *o = new (place) GLocalHumanOpponent(index, id, name);
    mOpponents[id] = o;
    return o;
}

// Follows the same rules as CreateLocalHuman: an id already present wins over the character and
// racer index given.
GIOpponent *GOpponentManager::CreateLocalAI(unsigned int characterKey, unsigned int id, int racerIndex) {
    if (GIOpponent *o = Find(id))
        return o;
    int index = -1;
    void *place = GetAvailableOpponentBuffer(index, kState_LocalArtifical);
    if (!place)
        return nullptr;
    GIOpponent *o = new (place) GLocalArtificalOpponent(index, id, characterKey, racerIndex);
    mOpponents[id] = o;
    return o;
}

GIOpponent *GOpponentManager::Find(unsigned int id) const {
    const auto at = mOpponents.find(id);
    return at != mOpponents.end() ? at->second : nullptr;
}

GIOpponent *GOpponentManager::GetOpponent(IPlayer *player) const {
    ISimable *simable = player ? player->GetSimable() : nullptr;
    // Without this test a player with no car would match any opponent that has none either, since
    // both pointers would be null.
    if (!simable)
        return nullptr;
    for (const auto &[id, o] : mOpponents)
        if (o->GetSimable() == simable)
            return o;
    return nullptr;
}

// Counts from 0 through the local players. The result is also null when that player has no car,
// because the match is made through it.
GIOpponent *GOpponentManager::GetPlayerOpponentByIndex(int i) const {
    int n = 0;
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        if (n++ == i)
            return GetOpponent(player);
    return nullptr;
}

// The iterator is invalid after this call. The cast holds because both create functions store
// objects derived from GOpponent.
void GOpponentManager::Remove(std::map<unsigned int, GIOpponent *>::iterator at) {
    GOpponent *o = static_cast<GOpponent *>(at->second);
    // Read while the object still exists, since the record can be released only after the
    // destructor has run and by then the index is gone.
    const int index = o->GetIndex();
    mOpponents.erase(at);
    o->~GOpponent();
    ReleaseOpponentBuffer(index);
}

void GOpponentManager::RemoveFlaggedOpponents() {
    for (auto at = mOpponents.begin(); at != mOpponents.end();) {
        // Taken before the removal, which invalidates only the iterator of the erased entry in a
        // std::map.
        auto next = std::next(at);
        if (at->second->GetStatus() == GIOpponent::kStatus_Clean)
            Remove(at);
        at = next;
    }
}

void GOpponentManager::RemoveAllOpponents() {
    while (!mOpponents.empty())
        Remove(mOpponents.begin());
}

void GOpponentManager::SetupHubOpponents() {
    SetupHubOpponents(GOfflineOpponentPicker::CurrentHub());
}

// Only the picker for the intended mode is set up; if it has not been created, the call does
// nothing.
void GOpponentManager::SetupHubOpponents(const Attrib::Gen::gameplay *hub) {
    if (GIMessageAdapter::IsOnlineIntended()) {
        if (mOnlinePicker)
            mOnlinePicker->SetupHubOpponents(hub);
    } else if (mOfflinePicker)
        mOfflinePicker->SetupHubOpponents(hub);
}

void GOpponentManager::PopulateRaceList() {
    if (mOfflinePicker && !GIMessageAdapter::IsOnlineIntended())
        mOfflinePicker->PopulateRaceList(GOfflineOpponentPicker::CurrentHub());
}

std::vector<unsigned int> GOpponentManager::GetHubOpponents() const {
    if (GIMessageAdapter::IsOnlineIntended())
        return mOnlinePicker ? mOnlinePicker->GetHubOpponents() : std::vector<unsigned int>();
    return mOfflinePicker ? mOfflinePicker->GetHubOpponents() : std::vector<unsigned int>();
}

// Asks the picker for its whole selection on every call and returns one entry of it. With three
// characters picked, indexes 0 to 2 give keys and 3 gives 0.
unsigned int GOpponentManager::GetCharacter(unsigned int i) const {
    std::vector<unsigned int> picked;
    if (GIMessageAdapter::IsOnlineIntended()) {
        if (mOnlinePicker)
            picked = mOnlinePicker->PickOpponents();
    } else if (mOfflinePicker)
        picked = mOfflinePicker->PickOpponents();
    return i < picked.size() ? picked[i] : 0;
}

// Considers only presets whose blueprint equals the current race's, or blueprint 0 when there is
// no race status, so the answer for a character can change with the race.
const char *GOpponentManager::GetPresetRide(unsigned int characterKey) {
    const GRaceStatus *status = GRaceStatus::fObj;
    const int blueprint = status ? status->GetAppropriateBlueprintType() : 0;
    return FindPresetRide(
        characterKey, [blueprint](const Attrib::Gen::presetride &p) { return p.BluePrint() == blueprint; });
}

// Excludes the ride that the character would use under the current blueprint, and passes 0 as the
// ride if there is none. Online play leaves the pickers untouched.
void GOpponentManager::OpponentTotalled(unsigned int characterKey) {
    if (GIMessageAdapter::IsOnlineIntended() || !mOfflinePicker)
        return;
    const char *ride = GetPresetRide(characterKey);
    mOfflinePicker->ExcludeOpponentRide(characterKey, ride ? Attrib::StringHash32(ride) : 0);
}

// Clears both pickers whatever the current mode, so neither carries old picks over a switch
// between offline and online.
void GOpponentManager::ClearOpponentPickers() {
    if (mOfflinePicker)
        mOfflinePicker->Clear();
    if (mOnlinePicker)
        mOnlinePicker->Clear();
}

// The answer comes from the offline picker alone; online, or before Init has created that picker,
// it is false.
bool GOpponentManager::IsKingPresent() {
    if (GIMessageAdapter::IsOnlineIntended())
        return false;
    const GOfflineOpponentPicker *picker = sOpponentManager ? sOpponentManager->mOfflinePicker : nullptr;
    return picker && picker->IsKingPresent();
}
