/*
 * Chooses and schedules the announcer's lines before, during and after a race and in the hub. Game
 * state is turned into Ruri values, where 0 mostly means that there is nothing to say, a line's
 * struct is filled with them, and Manager::ScheduleSpeech takes it. The stages hand facts on
 * through PersistantSpeechData: the stored opponents feed the pre-race topics, RaceFinished writes
 * ranks, wins and pink slips, and EnterHub reads them, so that order has to hold. Lists and
 * remembered values in the same data keep lines from being repeated.
 */
#include "Speech/PAAnnouncer.hpp"

#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/Stream/SpeechManager.hpp"
#include "Speech/PersistantSpeechData.hpp"
#include "Speech/SoundAI.hpp"

#include "Animation/AnimPlayer.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"
#include "Generated/AttribSys/caraudio.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bMath.hpp"

#include <cmath>
#include <iterator>

using Speech::Manager;
using Speech::PersistantSpeechData;

namespace {

// One entry of the table GetRuriRacerName scans: the hash a character's GetName returns and the
// speech name for it. Speech names double as bits, as kKings and the recorded-name masks join them
// with OR.
struct NameHashRow {
    uint32_t hash;
    Ruri::Type_Name name;
};
// The names recorded for one speaker under one key, held as a mask. HaveSamplesForThisRacer
// answers from the first row that matches speaker and key, so a second row for the same pair would
// not be read.
struct RecordedNamesRow {
    int speaker;
    int key; // the event, or the last race's mode
    int names;
};
#include "Speech/PAAnnouncerNames.inc"

// Character attributes read for the racer's team and voice.
constexpr Attrib::Key kTeamKey = 0xE0861FD4u;
constexpr Attrib::Key kMaleOrFemaleKey = 0x8297E2DCu;
// A vehicle's audio reference, and its car-audio reference.
constexpr Attrib::Key kVehicleAudioKey = 0xCA832D18u;
constexpr Attrib::Key kCarAudioKey = 0xCDBA5E11u;

// The king names joined into one mask, so that a single AND tells whether a name is a king's.
constexpr int kKings = Ruri::Type_Name_Showdown_King | Ruri::Type_Name_Drag_King |
                       Ruri::Type_Name_Drift_King | Ruri::Type_Name_Grip_King | Ruri::Type_Name_SC_King;

PersistantSpeechData &Data() {
    return PersistantSpeechData::sInstance;
}

// Get is called only after Exists has said yes; callers take null to mean that there is no race.
GRaceStatus *Race() {
    return GRaceStatus::Exists() ? &GRaceStatus::Get() : nullptr;
}

// The race mode of the running race; none without race parameters.
int RaceMode() {
    GRaceStatus *race = Race();
    if (!race || !race->GetRaceParameters())
        return GRace::kRaceMode_None;
    return GRaceParameters::GetRaceMode(race->GetRaceParameters()->GetRaceType());
}

// Null when there is no first local player and also when that player has no simable, so callers
// have one pointer to test.
ISimable *PlayerSimable() {
    IPlayer *player = FirstLocalPlayer();
    return player ? player->GetSimable() : nullptr;
}

GRacerInfo *PlayerRacer() {
    GRaceStatus *race = Race();
    ISimable *player = PlayerSimable();
    return race && player ? race->GetRacerInfo(player) : nullptr;
}

// The player's car sound state, counted only while it is the player's.
const QivX_CarState *PlayerCarState() {
    ISimable *player = PlayerSimable();
    const QivX_CarState *state = player ? QivX_CarState::FindHSIMABLE(player->GetInstanceHandle()) : nullptr;
    // Context 0 marks the player's car; RacerTotalled uses the same test to tell the player's
    // wreck from an opponent's.
    return state && state->GetContext() == 0 ? state : nullptr;
}

// The fallback covers a null character as well as a missing attribute, so callers need not check
// the character first.
int ReadInt(const GCharacter *character, Attrib::Key key, int fallback) {
    const void *p = character ? character->GetAttributePointer(key, 0) : nullptr;
    return p ? *static_cast<const int *>(p) : fallback;
}

// The reference attribute `key` of a collection.
const Attrib::Collection *Follow(const Attrib::Collection *from, Attrib::Key key) {
    // Null goes in and null comes out, and an invalid or empty attribute gives null too. Calls can
    // therefore be nested without a check between them, as GetOpponentCarAudioCollectionKey does.
    if (!from)
        return nullptr;
    const Attrib::Instance instance(from, 0);
    const Attrib::Attribute a = instance.Get(key);
    if (!a.IsValid() || a.GetLength() < 1)
        return nullptr;
    return a.Get<Attrib::RefSpec>(0).GetCollection();
}

} // namespace

// --- Opponents -------------------------------------------------------------

void PAAnnouncer::StoreRaceOpponents() {
    // The list is rebuilt on each call. After the race RaceFinished finds its entries again by
    // attribKey and writes their ranks.
    auto &list = Data().allRaceOpponents;
    list.clear();
    GRaceStatus *race = Race();
    if (!race)
        return;
    for (int i = 0; i < race->GetNumRacers(); ++i) {
        const GRacerInfo *r = race->GetRacerInfo(i);
        // Only a non-human racer with an opponent object can lead to a character. A character key
        // of 0 is dropped further down, since 0 means "no opponent" to the callers of
        // GetRandomNamedRaceOpponentKey.
        if (!r || r->GetIsHuman() || !r->GetOpponent())
            continue;
        const GIArtificalOpponent *ai = r->GetOpponent()->QueryInterface<GIArtificalOpponent>();
        const GCharacter *c = ai ? ai->GetCharacter() : nullptr;
        const uint32_t key = c ? c->GetCollectionKey() : 0;
        if (!key)
            continue;
        // A character that drives for two racers is stored once, so it is no likelier than the
        // others to be drawn at random.
        bool known = false;
        for (const Speech::SpeechRaceOpponentInfo &o : list)
            known = known || o.attribKey == key;
        // The entry is kept even when the speech name is 0, because the topics about cars need
        // only the key.
        if (!known)
            Speech::StoreIn(list, Speech::SpeechRaceOpponentInfo{key, GetRuriRacerName(c), true, 0},
                            "allRaceOpponents");
    }
}

void PAAnnouncer::StoreNamedHubOpponents() {
    auto &list = Data().namedHubOpponents;
    list.clear();
    if (!Race() || !GOpponentManager::sOpponentManager)
        return;
    // Unlike the race list, this one takes only opponents with a speech name. A rebuild replaces
    // the entries that carry numWinsInThisHub, which is why EnterHub asks for it only when the hub
    // has changed.
    for (unsigned int key : GOpponentManager::sOpponentManager->GetHubOpponents()) {
        const int name = GetRuriRacerName(FindObject<GCharacter>(key));
        bool known = false;
        for (const Speech::SpeechHubOpponentInfo &o : list)
            known = known || o.attribKey == key;
        if (name != 0 && !known)
            Speech::StoreIn(list, Speech::SpeechHubOpponentInfo{key, name, 0}, "namedHubOpponents");
    }
}

// Answers true unless the opposite is shown: a racer is real only when an opponent that is not
// hidden has this key and a vehicle whose driver class is not ghost. No race, no racers or an
// unknown key also give true, and the topic code then leaves that opponent out.
bool PAAnnouncer::IsRacerAGhost(unsigned int racerAttribKey) {
    GRaceStatus *race = Race();
    if (!race || race->GetNumRacers() == 0)
        return true;
    for (int i = 0; i < race->GetNumRacers(); ++i) {
        const GRacerInfo *r = race->GetRacerInfo(i);
        if (!r || r->GetIsHuman() || !r->GetOpponent() || r->GetOpponent()->IsHidden())
            continue;
        const GIArtificalOpponent *ai = r->GetOpponent()->QueryInterface<GIArtificalOpponent>();
        const GCharacter *c = ai ? ai->GetCharacter() : nullptr;
        if (!c || c->GetCollectionKey() != racerAttribKey)
            continue;
        ISimable *s = r->GetSimable();
        const IVehicle *v = s ? s->QueryInterface<IVehicle>() : nullptr;
        if (v && v->GetDriverClass() != DRIVER_GHOST)
            return false;
    }
    return true;
}

// Reads the stored list, so StoreRaceOpponents must have run for the race in question.
bool PAAnnouncer::IsKingOpponentInRace() {
    for (const Speech::SpeechRaceOpponentInfo &o : Data().allRaceOpponents)
        if (o.ruriDriverName & kKings)
            return true;
    return false;
}

// Tells whether the current speaker has the name recorded for an event. All bits of the name must
// be in the row's mask. Name 0 is refused at the start, because 0 masked with anything is 0 and
// would pass the comparison.
bool PAAnnouncer::HaveSamplesForThisRacer(SPCHType_1_EventID eventID, Ruri::Type_Name racerName) {
    const int speaker = GetSpeakerID();
    if (racerName == 0)
        return false;
    // These two events are recorded per race mode. Their row is found by the mode of the last
    // race, which StartRace and RacerTotalled store, and not by the event.
    if (eventID == kSPCH1_EventID_Hub_EntDefeat || eventID == kSPCH1_EventID_Hub_EntLose) {
        for (const RecordedNamesRow &row : kRecordedNamesByMode)
            if (row.speaker == speaker && row.key == Data().ruriModeOfLastRace)
                return (row.names & racerName) == racerName;
        return false;
    }
    for (const RecordedNamesRow &row : kRecordedNames)
        if (row.speaker == speaker && row.key == eventID)
            return (row.names & racerName) == racerName;
    return false;
}

// Gathers the opponents that suit an event and returns the key of a random one, or 0 when there is
// none. Each call draws anew, so code that needs two facts about the same opponent has to keep the
// key.
unsigned int PAAnnouncer::GetRandomNamedRaceOpponentKey(SPCHType_1_EventID eventID) {
    UTL::FixedVector<unsigned int, 23> opponentsWeCareAbout;
    PersistantSpeechData &data = Data();
    switch (eventID) {
    case kSPCH1_EventID_Hub_Ba_:
        for (const Speech::SpeechHubOpponentInfo &o : data.namedHubOpponents)
            if (o.ruriDriverName != 0 &&
                HaveSamplesForThisRacer(eventID, static_cast<Ruri::Type_Name>(o.ruriDriverName)))
                opponentsWeCareAbout.push_back(o.attribKey);
        break;
    case kSPCH1_EventID_Pre_Ba:
    case kSPCH1_EventID_Pre_Ha:
    case kSPCH1_EventID_Pre_Ea:
    case kSPCH1_EventID_Pre_Eb:
    case kSPCH1_EventID_Pre_Ca:
    case kSPCH1_EventID_Pre_Fa:
        // Pre_Ba speaks a name and so needs one the speaker has recorded. Pre_Ha needs a named
        // racer that is not a ghost. The remaining events talk about the car and accept any racer
        // that is not a ghost, named or not.
        for (const Speech::SpeechRaceOpponentInfo &o : data.allRaceOpponents) {
            bool take;
            if (eventID == kSPCH1_EventID_Pre_Ba)
                take = o.ruriDriverName != 0 &&
                       HaveSamplesForThisRacer(eventID, static_cast<Ruri::Type_Name>(o.ruriDriverName));
            else if (eventID == kSPCH1_EventID_Pre_Ha)
                take = o.ruriDriverName != 0 && !IsRacerAGhost(o.attribKey);
            else
                take = !IsRacerAGhost(o.attribKey);
            if (take && !opponentsWeCareAbout.full())
                opponentsWeCareAbout.push_back(o.attribKey);
        }
        break;
    default:
        break;
    }
    const int n = static_cast<int>(opponentsWeCareAbout.size());
    if (n == 0)
        return 0;
    // The early return keeps n from being zero here, which the remainder could not take.
    return opponentsWeCareAbout[QivXSound::Random(n) % n];
}

// Looks a character up by key and returns its name, team or sex as a Ruri value. Without a race or
// without the character the answer is 0.
int PAAnnouncer::GetRuriRacerInfo(unsigned int gCharacterRacerKey, Speech::SpeechRacerInfo infoRequested) {
    if (!Race())
        return 0;
    const GCharacter *c = FindObject<GCharacter>(gCharacterRacerKey);
    if (!c)
        return 0;
    switch (infoRequested) {
    case Speech::eRacerName:
        return GetRuriRacerName(c);
    case Speech::eRacerTeam:
        return GetRuriRacerTeam(c);
    case Speech::eRacerMaleOrFemale:
        return GetRuriRacerMaleOrFemale(c);
    }
    return 0;
}

// Goes through the sound state of the player's car, so it gives null while there is no such state
// or it has another context.
const Attrib::Collection *PAAnnouncer::GetPlayerCarAudioCollection() {
    const QivX_CarState *state = PlayerCarState();
    const Attrib::Gen::caraudio *audio = state ? state->GetCarAudioInfo() : nullptr;
    return audio ? audio->GetConstCollection() : nullptr;
}

// Walks from the opponent to its preset ride, on to the vehicle, the vehicle's audio collection
// and the car-audio collection, and returns the key of the last one. A break at any step ends in
// 0.
unsigned int PAAnnouncer::GetOpponentCarAudioCollectionKey(unsigned int opponentAttribKey) {
    const char *ride = GOpponentManager::GetPresetRide(opponentAttribKey);
    if (!ride)
        return 0;
    const Attrib::Gen::presetride preset(Attrib::StringToKey(ride));
    if (!preset.GetConstCollection())
        return 0;
    const Attrib::Collection *vehicle = preset.CarType().GetCollection();
    const Attrib::Collection *carAudio = Follow(Follow(vehicle, kVehicleAudioKey), kCarAudioKey);
    return carAudio ? Attrib::Instance(carAudio, 0).GetCollection() : 0;
}

// --- Parameters ------------------------------------------------------------

int PAAnnouncer::GetRuriRacerName(const GCharacter *character) {
    const uint32_t hash = character ? character->GetName() : 0;
    // Hash 0 stands for a missing character or name and is kept from matching, even if a row held
    // 0.
    for (const NameHashRow &row : kNameHashes)
        if (row.hash == hash && hash != 0)
            return row.name;
    return 0;
}

int PAAnnouncer::GetRuriRacerTeam(const GCharacter *character) {
    if (!character)
        return 0;
    // A missing attribute reads as 0 and ends in the generic team, whereas a null character has
    // already returned 0, which is no team at all.
    switch (ReadInt(character, kTeamKey, 0)) {
    case 1:
        return Ruri::Type_Team_Showdown_King;
    case 2:
        return Ruri::Type_Team_Drag;
    case 3:
        return Ruri::Type_Team_Drift;
    case 4:
        return Ruri::Type_Team_Grip;
    case 5:
        return Ruri::Type_Team_SC;
    case 6:
        return Ruri::Type_Team_Player;
    default:
        return Ruri::Type_Team_None__generic_;
    }
}

int PAAnnouncer::GetRuriRacerMaleOrFemale(const GCharacter *character) {
    // The fallback is -1 because 0 is the stored value for male; a character without the attribute
    // must not be taken for one.
    switch (ReadInt(character, kMaleOrFemaleKey, -1)) {
    case 0:
        return Ruri::Type_MaleOrFemale_male;
    case 1:
        return Ruri::Type_MaleOrFemale_female;
    default:
        return 0;
    }
}

// Turns the race mode into the value the lines use. Any mode outside these four, no race included,
// gives 0, which callers also use as "not drift" or "not drag".
int PAAnnouncer::GetRuriRaceMode() const {
    switch (RaceMode()) {
    case GRace::kRaceMode_Drag:
        return Ruri::Type_RecentRM_drag;
    case GRace::kRaceMode_Drift:
        return Ruri::Type_RecentRM_drift;
    case GRace::kRaceMode_Grip:
        return Ruri::Type_RecentRM_grip;
    case GRace::kRaceMode_HighSpeedChallenge:
        return Ruri::Type_RecentRM_SC;
    default:
        return 0;
    }
}

// Names the place of the current heat in a career event. Heats count from 0, so heat 0 is the
// first race, 1 the next and 2 the last, and a higher number gives 0. An event of fewer than two
// heats is "oth", and outside a career hub there is no value.
int PAAnnouncer::GetRuriRaceCount() const {
    const GHub *hub = GTorquewayGame::CurrentHub();
    const GEvent *event = GEvent::Get();
    if (!hub || !hub->IsCareerHub() || !event)
        return 0;
    if (event->GetNumHeats() < 2)
        return Ruri::Type_RaceCount_oth;
    switch (event->GetCurrentHeat()) {
    case 0:
        return Ruri::Type_RaceCount_First_Race;
    case 1:
        return Ruri::Type_RaceCount_Next_Race;
    case 2:
        return Ruri::Type_RaceCount_last_race;
    default:
        return 0;
    }
}

int PAAnnouncer::GetRuriNumRacers() const {
    GRaceStatus *race = Race();
    int n = 0;
    // Drift counts as one car, however many racers are in the race.
    if (RaceMode() == GRace::kRaceMode_Drift)
        n = 1;
    else if (race)
        n = race->GetNumVisibleRacers();
    if (n <= 0)
        return 0;
    if (n == 1)
        return Ruri::Type_NumberOfCars_One;
    // Three visible racers or more all give MoreThanOne.
    return n == 2 ? Ruri::Type_NumberOfCars_Two : Ruri::Type_NumberOfCars_MoreThanOne;
}

int PAAnnouncer::GetRuriCarClass(int carClass) const {
    switch (carClass) {
    case 2: // muscle
        return Ruri::Type_CarClass_muscle;
    case 3: // tuner
        return Ruri::Type_CarClass_tuner;
    case 1: // exotic
        return Ruri::Type_CarClass_sport_super;
    default:
        return 0;
    }
}

// A drift race is started by the flag girl without a look at the scene. In other modes the scene
// decides, taken from the running INIS instance if there is one and from the animation player if
// not; no scene means the light tree.
int PAAnnouncer::GetRuriGirlOrLight() const {
    if (GetRuriRaceMode() == Ruri::Type_RecentRM_drift)
        return Ruri::Type_GirlOrLight_Flag_girl;
    const CAnimScene *scene =
        INIS::mInstance ? INIS::mInstance->GetAnimScene() : TheAnimPlayer.GetGlobalScene();
    return scene && scene->FlagGirlExists() ? Ruri::Type_GirlOrLight_Flag_girl
                                            : Ruri::Type_GirlOrLight_Light_tree;
}

int PAAnnouncer::GetRuriBurnout() const {
    ISimable *player = PlayerSimable();
    const IChassis *chassis = player ? player->QueryInterface<IChassis>() : nullptr;
    const float b = chassis ? chassis->GetDragBoost() : 0.0f;
    const QivX_CarState *state = PlayerCarState();
    const float r = state ? state->GetRPMPct() : 0.0f;
    // High revs without any boost are "too much". This has to be tested first, as a boost of 0
    // would otherwise run down the list and end as "none".
    if (b <= 0.0f && r >= 0.5f)
        return Ruri::Type_Burnout_too_much;
    if (b >= 0.85f)
        return Ruri::Type_Burnout_perfect;
    if (b >= 0.45f)
        return Ruri::Type_Burnout_a_lot;
    if (b >= 0.15f)
        return Ruri::Type_Burnout_some;
    return Ruri::Type_Burnout_none;
}

int PAAnnouncer::GetRuriLeaderCurrentLap() const {
    GRaceStatus *race = Race();
    const GRacerInfo *leader = race ? race->GetRaceLeader() : nullptr;
    // Before the leader has moved there is no lap to speak of.
    if (!leader || leader->mStats.mLocal.mDistanceDriven == 0.0f)
        return 0;
    const int c = leader->mStats.mArbitrated.mLapsCompleted;
    const int laps = race->GetRaceParameters() ? race->GetRaceParameters()->GetNumLaps() : 0;
    // c counts finished laps, so the leader is on lap c + 1. In a three-lap race 0 is the first
    // lap, 1 the second, 2 the last, and 3 is past the finish. "Last" is tested before "first", so
    // a one-lap race reports the last lap from its start.
    if (c == laps)
        return 0;
    if (c == laps - 1)
        return Ruri::Type_CurrentLap_Last;
    if (c == 0)
        return Ruri::Type_CurrentLap_1st;
    if (c == 1)
        return Ruri::Type_CurrentLap_2nd;
    return Ruri::Type_CurrentLap_other;
}

int PAAnnouncer::GetRuriPlayerSpeed() const {
    const float v = SoundAI::mInstance ? SoundAI::mInstance->mPlayerSpeed : 0.0f;
    // Below 5 there is no value. The upper bounds belong to the slower class: exactly 50 is slow
    // and exactly 100 is medium.
    if (v < 5.0f)
        return 0;
    if (v <= 50.0f)
        return Ruri::Type_PlayerSpeed_Slow__5_50mph_;
    if (v <= 100.0f)
        return Ruri::Type_PlayerSpeed_Medium__50_100Mph_;
    return Ruri::Type_PlayerSpeed_Fast__100__mph_;
}

// Ranks the angle against shares of the tuned ideal angle, from the highest share to the lowest.
// The shares have to be tuned in falling order, or a class in between can never be reached. With
// an ideal of 40 and a "close" share of 0.75, an angle of 30 is close.
int PAAnnouncer::GetRuriDriftAngle(float playerDriftAngle) const {
    if (!SoundAI::mInstance)
        return 0;
    const auto &tune = SoundAI::mInstance->mTune;
    const float ideal = tune.IdealDriftAngle();
    if (playerDriftAngle >= ideal * tune.ExceedsDriftAnglePct())
        return Ruri::Type_DriftAngle_Exceeds_target;
    if (playerDriftAngle >= ideal * tune.CloseDriftAnglePct())
        return Ruri::Type_DriftAngle_close_but_does_not_exceed;
    if (playerDriftAngle >= ideal * tune.NotCloseDriftAnglePct())
        return Ruri::Type_DriftAngle_did_not_get_close_to_ideal_valu;
    return 0;
}

// The same ladder as GetRuriDriftAngle, but the ideal speed comes from the caller and the shares
// from their own tuning fields. A speed under the lowest share gives 0.
int PAAnnouncer::GetRuriDriftSpeed(float playerSpeedMPH, float idealCornerSpeed) const {
    if (!SoundAI::mInstance)
        return 0;
    const auto &tune = SoundAI::mInstance->mTune;
    if (playerSpeedMPH >= idealCornerSpeed * tune.ExceedsDriftSpeedPct())
        return Ruri::Type_DriftSpeed_exceeds_target;
    if (playerSpeedMPH >= idealCornerSpeed * tune.CloseDriftSpeedPct())
        return Ruri::Type_DriftSpeed_close_but_does_not_exceed;
    if (playerSpeedMPH >= idealCornerSpeed * tune.NotCloseDriftSpeedPct())
        return Ruri::Type_DriftSpeed_did_not_get_close_to_ideal_valu;
    return 0;
}

// Rates the player against the event's target: by time in drag, where lower is better, and by
// points in drift, where higher is better. Other modes give 0, as does a race without parameters
// or without the player's racer.
int PAAnnouncer::GetRuriScoreCompare() const {
    GRaceStatus *race = Race();
    const GRacerInfo *player = PlayerRacer();
    if (!race || !race->GetRaceParameters() || !player)
        return 0;
    const float t = player->GetRaceTime();
    const float p = player->mStats.mArbitrated.mPointTotal;
    GEvent *event = GEvent::Get();
    switch (RaceMode()) {
    case GRace::kRaceMode_Drag: {
        if (!event)
            return 0;
        // The event's result is the first choice; the target time of the race is used only when
        // that result is not positive.
        float target = event->GetRaceResult();
        if (target <= 0.0f && race->GetRaceParameters()->GetTargetTime() > 0.0f)
            target = race->GetRaceParameters()->GetTargetTime();
        if (target <= 0.0f)
            return 0;
        // The factors are 1/1.15 and, below, 1/0.85. Against a target of 10 s a time up to about
        // 8.70 s is a landslide, up to 10 s a narrow win and up to about 11.76 s very close.
        if (t <= target * 0.86956525f)
            return Ruri::Type_ScoreCompare_exceeds_target_by_landslide;
        if (t <= target)
            return Ruri::Type_ScoreCompare_barelt_exceeds_target;
        if (t <= target * 1.1764705f)
            return Ruri::Type_ScoreCompare_very_closebut_does_not_exceed;
        return Ruri::Type_ScoreCompare_did_not_get_colse_to_win_value;
    }
    case GRace::kRaceMode_Drift: {
        if (!event)
            return 0;
        const float result = event->GetRaceResult();
        // With no result to beat there is nothing to measure the points against, so the stored
        // drift progress answers instead.
        if (result <= 0.0f)
            return GetRuriPlayerDriftProgress();
        // The share of the race completed is a percentage, so the target grows along the way. A
        // result of 1000 at 50 percent makes the target 500, and the landslide then begins at
        // about 575 points.
        const float target = result * 0.01f * player->mStats.mLocal.mPctRaceComplete;
        if (target <= 0.0f)
            return 0;
        if (p >= 1.15f * target)
            return Ruri::Type_ScoreCompare_exceeds_target_by_landslide;
        if (p >= target)
            return Ruri::Type_ScoreCompare_barelt_exceeds_target;
        if (p >= 0.75f * target)
            return Ruri::Type_ScoreCompare_very_closebut_does_not_exceed;
        return Ruri::Type_ScoreCompare_did_not_get_colse_to_win_value;
    }
    default:
        return 0;
    }
}

// mPlayerDriftProgress runs from 1, the best rating, to 4, the worst. StartRace sets it to 0,
// which gives no value here.
int PAAnnouncer::GetRuriPlayerDriftProgress() const {
    switch (mPlayerDriftProgress) {
    case 1:
        return Ruri::Type_ScoreCompare_exceeds_target_by_landslide;
    case 2:
        return Ruri::Type_ScoreCompare_barelt_exceeds_target;
    case 3:
        return Ruri::Type_ScoreCompare_very_closebut_does_not_exceed;
    case 4:
        return Ruri::Type_ScoreCompare_did_not_get_colse_to_win_value;
    default:
        return 0;
    }
}

int PAAnnouncer::GetRuriPlayerInCornerId() const {
    return Data().ruriPlayerCurrentCornerID;
}

// Damage levels run from 1, visible damage, to 3, a totalled car; level 0 and anything outside the
// range give no value.
int PAAnnouncer::GetRuriCrashSeverity(int damageLevel) const {
    switch (damageLevel) {
    case 3:
        return Ruri::Type_CrashSeverity_The_car_is_Totaled;
    case 2:
        return Ruri::Type_CrashSeverity_Car_s_Performace_is_hampered;
    case 1:
        return Ruri::Type_CrashSeverity_some_visible_damage;
    default:
        return 0;
    }
}

// Reads the reason PlayerDisqualified stored. RaceFinished sets it back to -1, which gives 0 here,
// so the lines that use this value have to be scheduled before that.
int PAAnnouncer::GetRuriDisqualifier() const {
    switch (mPlayerRaceDisqualifyReason) {
    case GRacerInfo::kReason_EngineBlown:
        return Ruri::Type_Disqualifiers_blown_engine;
    case GRacerInfo::kReason_FalseStart:
        return Ruri::Type_Disqualifiers_jumps_the_line;
    default:
        return 0;
    }
}

// Takes the gap in seconds as a positive number. The lower bounds are included: 6 s is a country
// mile, 2 s is kinda close, 1.9 s very close, and 0 or less gives no value.
int PAAnnouncer::GetRuriWinMargin(float winLoseTimeDiff) const {
    if (winLoseTimeDiff >= 6.0f)
        return Ruri::Type_WinMargin_Country_Mile;
    if (winLoseTimeDiff >= 2.0f)
        return Ruri::Type_WinMargin_kinda_close__lass_then_5_car;
    if (winLoseTimeDiff > 0.0f)
        return Ruri::Type_WinMargin_Very_close__less_then_1_Car;
    return 0;
}

// --- Lines -----------------------------------------------------------------

int PAAnnouncer::Play_CountDown() {
    // The braces zero the whole struct, so a field that is not set stays 0. As in the other Play
    // methods the return value is the scheduler's code, which Played compares with success.
    Ruri::CountDown_Struct s{};
    s.SpkrID = GetSpeakerID();
    s.GirlOrLight = static_cast<Ruri::Type_GirlOrLight>(GetRuriGirlOrLight());
    s.NumberOfCars = static_cast<Ruri::Type_NumberOfCars>(GetRuriNumRacers());
    return Manager::ScheduleSpeech(s, Ruri::CountDown_Id, Ruri::gCountDown_Handle, this);
}

int PAAnnouncer::Play_DragTree() {
    Ruri::DragTree_Struct s{};
    s.SpkrID = GetSpeakerID();
    s.GirlOrLight = static_cast<Ruri::Type_GirlOrLight>(GetRuriGirlOrLight());
    return Manager::ScheduleSpeech(s, Ruri::DragTree_Id, Ruri::gDragTree_Handle, this);
}

// Clears what the last race left for the hub and stores the mode of the new one before it tries
// the opening line, so the resets happen even without a race. Without race parameters nothing is
// scheduled and eNO_RACE_STATUS is returned.
int PAAnnouncer::StartRace() {
    PersistantSpeechData &data = Data();
    data.playerRankInLastRaceEvent = data.playerTotalledCarTypeIndex = 0;
    data.ruriPlayerTotalledCarType = data.ruriNamedDriverTotalledInLastRace = 0;
    data.playerJustTotalled = data.aiRacerJustTotalled = false;
    // Kept for the time after the race, when HaveSamplesForThisRacer and the damage line in the
    // hub read it.
    data.ruriModeOfLastRace = GetRuriRaceMode();
    mPlayerDriftProgress = 0;
    int result = Speech::eNO_RACE_STATUS;
    GRaceStatus *race = Race();
    if (race && race->GetRaceParameters()) {
        Ruri::In_StartStruct s{};
        s.SpkrID = GetSpeakerID();
        // This line uses joined modes, grip with speed challenge and drag with drift, so
        // GetRuriRaceMode's single values do not fit here.
        switch (RaceMode()) {
        case GRace::kRaceMode_Grip:
        case GRace::kRaceMode_HighSpeedChallenge:
            s.RecentRM = Ruri::Type_RecentRM_Grip___Speed_Challenge;
            break;
        case GRace::kRaceMode_Drag:
        case GRace::kRaceMode_Drift:
            s.RecentRM = Ruri::Type_RecentRM_Drag___Drift;
            break;
        default:
            s.RecentRM = Ruri::Type_RecentRM_other;
            break;
        }
        s.NumberOfCars = static_cast<Ruri::Type_NumberOfCars>(GetRuriNumRacers());
        result = Manager::ScheduleSpeech(s, Ruri::In_StartId, Ruri::gIn_StartHandle, this);
    }
    // Until the player enters a first corner trigger, a crash or a spin is placed at a generic
    // corner.
    data.ruriPlayerCurrentCornerID = Ruri::Type_CornerID_other_generic;
    return result;
}

// A drag race gets the tree line; any other mode, or no race at all, gets the countdown.
void PAAnnouncer::NISFlagGirlStart() {
    if (GetRuriRaceMode() == Ruri::Type_RecentRM_drag)
        Play_DragTree();
    else
        Play_CountDown();
}

// Schedules two lines in this order: the first joins the severity with the corner, the second
// joins it with the number of cars.
void PAAnnouncer::Play_Crash(int crashType, int severityLevel, int numCars) {
    Play_InCrashA(crashType, severityLevel);
    Play_InCrashB(severityLevel, numCars);
}

int PAAnnouncer::Play_InCrashA(int crashType, int severityLevel) {
    Ruri::In_CrAStruct s{};
    s.SpkrID = GetSpeakerID();
    s.CrashSeverity = static_cast<Ruri::Type_CrashSeverity>(GetRuriCrashSeverity(severityLevel));
    // Crash types 0 to 4 are placed at the corner the player last entered; any other type gets the
    // generic corner.
    s.CornerID =
        static_cast<Ruri::Type_CornerID>(crashType >= 0 && crashType < 5 ? Data().ruriPlayerCurrentCornerID
                                                                         : Ruri::Type_CornerID_other_generic);
    s.RecentRM = static_cast<Ruri::Type_RecentRM>(GetRuriRaceMode());
    return Manager::ScheduleSpeech(s, Ruri::In_CrAId, Ruri::gIn_CrAHandle, this);
}

int PAAnnouncer::Play_InCrashB(int severityLevel, int numCars) {
    Ruri::In_CrBStruct s{};
    s.SpkrID = GetSpeakerID();
    s.CrashSeverity = static_cast<Ruri::Type_CrashSeverity>(GetRuriCrashSeverity(severityLevel));
    // Takes the caller's count of cars in the crash, not the number of racers. Counts other than
    // 1, 2 and 3 leave the field at 0.
    s.NumberOfCars = static_cast<Ruri::Type_NumberOfCars>(numCars == 1   ? Ruri::Type_NumberOfCars_One
                                                          : numCars == 2 ? Ruri::Type_NumberOfCars_Two
                                                          : numCars == 3 ? Ruri::Type_NumberOfCars_MoreThanOne
                                                                         : 0);
    return Manager::ScheduleSpeech(s, Ruri::In_CrBId, Ruri::gIn_CrBHandle, this);
}

int PAAnnouncer::Play_InSpin() {
    Ruri::In_SpinStruct s{};
    s.SpkrID = GetSpeakerID();
    s.CornerID = static_cast<Ruri::Type_CornerID>(Data().ruriPlayerCurrentCornerID);
    s.RecentRM = static_cast<Ruri::Type_RecentRM>(GetRuriRaceMode());
    return Manager::ScheduleSpeech(s, Ruri::In_SpinId, Ruri::gIn_SpinHandle, this);
}

int PAAnnouncer::Play_InIdle() {
    Ruri::In_IdleStruct s{};
    s.SpkrID = GetSpeakerID();
    s.RecentRM = static_cast<Ruri::Type_RecentRM>(GetRuriRaceMode());
    return Manager::ScheduleSpeech(s, Ruri::In_IdleId, Ruri::gIn_IdleHandle, this);
}

int PAAnnouncer::Play_OffTrack() {
    Ruri::Dft_OffStruct s{};
    s.SpkrID = GetSpeakerID();
    s.PlayerSpeed = static_cast<Ruri::Type_PlayerSpeed>(GetRuriPlayerSpeed());
    return Manager::ScheduleSpeech(s, Ruri::Dft_OffId, Ruri::gDft_OffHandle, this);
}

// The proximity is a fixed value, so the line does not depend on any measured distance.
int PAAnnouncer::Play_LostOffTrack() {
    Ruri::Dft_LostStruct s{};
    s.SpkrID = GetSpeakerID();
    s.DriftFollowerProx = Ruri::Type_DriftFollowerProx_not_close_at_all__not_negative;
    return Manager::ScheduleSpeech(s, Ruri::Dft_LostId, Ruri::gDft_LostHandle, this);
}

// The lap is the race leader's, not the player's, and the team is fixed to the generic one.
int PAAnnouncer::Play_GripFiller() {
    Ruri::Gp_FillerStruct s{};
    s.SpkrID = GetSpeakerID();
    s.CurrentLap = static_cast<Ruri::Type_CurrentLap>(GetRuriLeaderCurrentLap());
    s.Team = Ruri::Type_Team_None__generic_;
    return Manager::ScheduleSpeech(s, Ruri::Gp_FillerId, Ruri::gGp_FillerHandle, this);
}

// Ranking starts at 1. Without a race or without the player's racer the answer is false.
bool PAAnnouncer::PlayerIsRaceLeader() const {
    const GRacerInfo *player = PlayerRacer();
    return player && player->GetRanking() == 1;
}

int PAAnnouncer::Play_GripRaceProgress(Ruri::Type_GripRaceComplete gripRaceCompletePoint) {
    Ruri::Gp_ProgStruct s{};
    s.SpkrID = GetSpeakerID();
    s.GripRaceComplete = gripRaceCompletePoint;
    GRaceStatus *race = Race();
    const GRacerInfo *leader = race ? race->GetRaceLeader() : nullptr;
    // With no leader the team stays 0. When the player leads, the player's team is used and the
    // leader's character is not asked.
    if (leader)
        s.Team = static_cast<Ruri::Type_Team>(
            PlayerIsRaceLeader() ? Ruri::Type_Team_Player : GetRuriRacerTeam(leader->GetGameCharacter()));
    return Manager::ScheduleSpeech(s, Ruri::Gp_ProgId, Ruri::gGp_ProgHandle, this);
}

// Notes a wrecked car for the next hub visit; nothing is spoken here. For an opponent the name is
// kept, and only if the speaker has it recorded for Hub_EntCrash. For the player the type of car,
// the name Player and the race mode are kept. Practice is ignored.
void PAAnnouncer::RacerTotalled(HSIMABLE hSimableRacer) {
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (hub && hub->GetPracticeMode())
        return;
    SndLog("announcer: racer %u totalled", static_cast<unsigned>(hSimableRacer));
    const QivX_CarState *state = QivX_CarState::FindHSIMABLE(hSimableRacer);
    if (!state)
        return;
    PersistantSpeechData &data = Data();
    if (state->GetContext() != 0) {
        GRaceStatus *race = Race();
        ISimable *simable = FindSimable(hSimableRacer);
        const GRacerInfo *r = race && simable ? race->GetRacerInfo(simable) : nullptr;
        // A hidden opponent's wreck is not reported, nor that of a car the race does not know.
        if (!r || !r->GetOpponent() || r->GetOpponent()->IsHidden())
            return;
        const GIArtificalOpponent *ai = r->GetOpponent()->QueryInterface<GIArtificalOpponent>();
        const int name = GetRuriRacerName(ai ? ai->GetCharacter() : nullptr);
        if (name != 0 &&
            HaveSamplesForThisRacer(kSPCH1_EventID_Hub_EntCrash, static_cast<Ruri::Type_Name>(name)))
            data.ruriNamedDriverTotalledInLastRace = name;
        data.aiRacerJustTotalled = false;
        return;
    }
    if (const Attrib::Collection *audio = GetPlayerCarAudioCollection()) {
        const Attrib::Instance instance(audio, 0);
        // The three attributes are tried in this order and the first value that is not 0 wins.
        // With A at 0 and B at 7 the index becomes 2 and the type 7; HubRaceChain later picks the
        // damage line by that index.
        const Attrib::Key keys[3] = {Attrib::StringToKey("Speech_CarTypeA"),
                                     Attrib::StringToKey("Speech_CarTypeB"),
                                     Attrib::StringToKey("Speech_CarTypeC")};
        for (int i = 0; i < 3; ++i) {
            const void *p = instance.GetAttributePointer(keys[i], 0);
            const int value = p ? *static_cast<const int *>(p) : 0;
            if (value != 0) {
                data.playerTotalledCarTypeIndex = i + 1;
                data.ruriPlayerTotalledCarType = value;
                break;
            }
        }
    }
    // A name other than 0 is what opens the totalled-car step in HubRaceChain, so the player's own
    // wreck has to set one as well.
    data.ruriNamedDriverTotalledInLastRace = Ruri::Type_Name_Player;
    data.ruriModeOfLastRace = GetRuriRaceMode();
}

namespace {

// The wheelie types form a range whose upper bound is not part of it. -1 stands for a race without
// parameters.
bool IsWheelieRace() {
    GRaceStatus *race = Race();
    const GRaceParameters *parms = race ? race->GetRaceParameters() : nullptr;
    const int type = parms ? static_cast<int>(parms->GetRaceType()) : -1;
    return type >= GRace::kRaceType_Drag_Wheelie_Min && type < GRace::kRaceType_Drag_Wheelie_Max;
}

// A corner trigger's integer attribute (0 when the collection lacks it).
int TriggerValue(const Attrib::Collection *trigger, Attrib::Key key) {
    // Further down this also reads other collections, such as tracks, vehicles and record
    // thresholds; 0 then means "not there" in the same way.
    const Attrib::Instance instance(trigger, 0);
    const void *p = instance.GetAttributePointer(key, 0);
    return p ? *static_cast<const int *>(p) : 0;
}

// The kind of a speech trigger (1 corner, 2 drift clip, 3 drift done) and
// the corner's position (1 first, 2 last).
constexpr Attrib::Key kTriggerKindKey = 0x8D076FF3u;
constexpr Attrib::Key kTriggerPositionKey = 0x807BF59Du;

} // namespace

int PAAnnouncer::Play_DragBurn() {
    Ruri::DragBurn_Struct s{};
    s.SpkrID = GetSpeakerID();
    s.Burnout = static_cast<Ruri::Type_Burnout>(GetRuriBurnout());
    return Manager::ScheduleSpeech(s, Ruri::DragBurn_Id, Ruri::gDragBurn_Handle, this);
}

// Rates the start by the wheelie's angle in a wheelie race and by the time elapsed in any other.
// An angle of 30 is pretty good, a time of 3 s pretty quick. An angle outside 0 to 90, or a time
// not above 0, leaves the value at 0, and the line is scheduled all the same.
void PAAnnouncer::OffTheLine(float wheelieAngle) {
    GRaceStatus *race = Race();
    if (!race)
        return;
    int value = 0;
    if (IsWheelieRace()) {
        if (wheelieAngle > 0.0f && wheelieAngle < 15.0f)
            value = Ruri::Type_OffTheLine_wheelie_angle___barely_anything;
        else if (wheelieAngle >= 15.0f && wheelieAngle < 45.0f)
            value = Ruri::Type_OffTheLine_wheelie_angle___pretty_good;
        else if (wheelieAngle >= 45.0f && wheelieAngle < 90.0f)
            value = Ruri::Type_OffTheLine_wheelie_angle___great_angle;
    } else {
        const float t = race->GetRaceTimeElapsed();
        if (t > 0.0f && t < 2.0f)
            value = Ruri::Type_OffTheLine_time___almost_instantly;
        else if (t >= 2.0f && t < 4.0f)
            value = Ruri::Type_OffTheLine_time___pretty_quick;
        else if (t >= 4.0f)
            value = Ruri::Type_OffTheLine_time___not_quick_at_all;
    }
    Ruri::Dg_OffLineStruct s{};
    s.SpkrID = GetSpeakerID();
    s.OffTheLine = static_cast<Ruri::Type_OffTheLine>(value);
    Manager::ScheduleSpeech(s, Ruri::Dg_OffLineId, Ruri::gDg_OffLineHandle, this);
}

// Finds the highest value among the racers that are not human. The search starts at 0, so no race
// and no opponents both give 0, which callers cannot tell from a real result of 0.
float PAAnnouncer::GetBestOpponentHeatResult(BestOppValue valueToGet) const {
    GRaceStatus *race = Race();
    float best = 0.0f;
    for (int i = 0; race && i < race->GetNumRacers(); ++i) {
        const GRacerInfo *r = race->GetRacerInfo(i);
        if (!r || r->GetIsHuman())
            continue;
        float v;
        switch (valueToGet) {
        case eDragDist:
            v = r->mStats.mLocal.mDistanceDriven;
            break;
        case eWheelieDist:
            v = r->mStats.mArbitrated.mDragWheelieDistance;
            break;
        case ePoints:
            v = r->mStats.mArbitrated.mPointTotal;
            break;
        default:
            return 0.0f;
        }
        if (v > best)
            best = v;
    }
    return best;
}

void PAAnnouncer::DragRaceHalfComplete() {
    GRaceStatus *race = Race();
    const GRacerInfo *player = PlayerRacer();
    if (!race || !race->GetRaceParameters() || !player)
        return;
    GEvent *event = GEvent::Get();
    if (IsWheelieRace()) {
        float target = event ? event->GetRaceResult() : 0.0f;
        // When the event has no result to beat, the longest wheelie among the opponents serves as
        // the target.
        if (target <= 0.0f)
            target = GetBestOpponentHeatResult(eWheelieDist);
        const float d = player->mStats.mArbitrated.mDragWheelieDistance;
        Ruri::Dg_WheelieStruct s{};
        s.SpkrID = GetSpeakerID();
        // Against a target of 100, a distance from about 120 up is great, from 100 up pretty good,
        // and anything less is midrange or worse.
        s.WheelieGoodness = d >= 1.2f * target ? Ruri::Type_WheelieGoodness_Great_job__very_impressive
                            : d >= target      ? Ruri::Type_WheelieGoodness_pretty_good__nothing_crasy
                                               : Ruri::Type_WheelieGoodness_midrange_to_outright_crappy;
        Manager::ScheduleSpeech(s, Ruri::Dg_WheelieId, Ruri::gDg_WheelieHandle, this);
        return;
    }
    if (!event)
        return;
    const float best = GetBestOpponentHeatResult(eDragDist);
    const float d = player->mStats.mLocal.mDistanceDriven;
    Ruri::Dg_ProgStruct s{};
    s.SpkrID = GetSpeakerID();
    // Measured against the opponent that has driven farthest. If that one is at 200, the player is
    // far ahead from about 230, just ahead from 200, very close from 150 and behind below that.
    s.ScoreCompare = d >= 1.15f * best   ? Ruri::Type_ScoreCompare_exceeds_target_by_landslide
                     : d >= best         ? Ruri::Type_ScoreCompare_barelt_exceeds_target
                     : d >= 0.75f * best ? Ruri::Type_ScoreCompare_very_closebut_does_not_exceed
                                         : Ruri::Type_ScoreCompare_did_not_get_colse_to_win_value;
    Manager::ScheduleSpeech(s, Ruri::Dg_ProgId, Ruri::gDg_ProgHandle, this);
}

void PAAnnouncer::GripLapFinished() {
    GRaceStatus *race = Race();
    const GRacerInfo *player = PlayerRacer();
    const GRacerInfo *leader = race ? race->GetRaceLeader() : nullptr;
    if (!player || !leader || !race->GetRaceParameters())
        return;
    const int laps = race->GetRaceParameters()->GetNumLaps();
    const int c = player->mStats.mArbitrated.mLapsCompleted;
    const int r = player->GetRanking();
    // c counts completed laps, so c equal to laps is the finish itself, which the post-race lines
    // deal with.
    if (c == laps)
        return;
    Ruri::Gp_LpCStruct s{};
    s.SpkrID = GetSpeakerID();
    // One lap is left to drive, so the line speaks of the last lap and of the team in the lead.
    if (c == laps - 1) {
        s.LapCount = Ruri::Type_LapCount_last;
        if (r == 1) {
            s.Team = Ruri::Type_Team_Player;
            s.PlayerRank = Ruri::Type_PlayerRank_first;
        } else {
            s.PlayerRank = Ruri::Type_PlayerRank_other;
            const int team = GetRuriRacerTeam(leader->GetGameCharacter());
            // The line uses just these three teams by name; a leader from any other team is
            // announced with the generic one.
            s.Team = static_cast<Ruri::Type_Team>(
                team == Ruri::Type_Team_Drag || team == Ruri::Type_Team_Grip || team == Ruri::Type_Team_Player
                    ? team
                    : Ruri::Type_Team_None__generic_);
        }
    } else {
        // The lap number is cast straight to the enum, which relies on the values 1 and 2 standing
        // for those laps there.
        s.LapCount = static_cast<Ruri::Type_LapCount>(c == 1 || c == 2 ? c : Ruri::Type_LapCount_other);
        s.Team = Ruri::Type_Team_Player;
        s.PlayerRank = r == 1 ? Ruri::Type_PlayerRank_first : Ruri::Type_PlayerRank_other;
    }
    Manager::ScheduleSpeech(s, Ruri::Gp_LpCId, Ruri::gGp_LpCHandle, this);
}

// Handles a racer that drives into a speech trigger. If it is the player, the corner is remembered
// first, whatever the mode. Drift then speaks about the player's own corners, clips and finish,
// while grip reports the leader at the first and the last corner.
void PAAnnouncer::CornerTriggerEnter(HSIMABLE hSimableRacer, uint32_t gCollectionKey) {
    const GHub *hub = GTorquewayGame::CurrentHub();
    GRaceStatus *race = Race();
    ISimable *simable = hSimableRacer != HSIMABLE{} ? FindSimable(hSimableRacer) : nullptr;
    if ((hub && hub->GetPracticeMode()) || !race || !race->GetRaceParameters() || !simable)
        return;
    const Attrib::Collection *trigger =
        Attrib::FindCollection(Attrib::Gen::gameplay::ClassKey(), gCollectionKey);
    const int kind = trigger ? TriggerValue(trigger, kTriggerKindKey) : 0;
    // Kind 0 means that the collection is missing or is not a speech trigger.
    if (kind == 0)
        return;
    const int position = TriggerValue(trigger, kTriggerPositionKey);
    const GRacerInfo *racer = race->GetRacerInfo(simable);
    if (!racer || (racer->GetOpponent() && racer->GetOpponent()->IsHidden()))
        return;
    PersistantSpeechData &data = Data();
    const bool isPlayer = simable == PlayerSimable();
    // Only a trigger of kind 1 can be a first or last corner, so passing a clip or a finish
    // trigger sets the remembered corner back to generic. The crash and spin lines read this
    // value.
    if (isPlayer)
        data.ruriPlayerCurrentCornerID = kind == 1 && position == 1   ? Ruri::Type_CornerID_first
                                         : kind == 1 && position == 2 ? Ruri::Type_CornerID_last
                                                                      : Ruri::Type_CornerID_other_generic;
    const int mode = RaceMode();
    if (mode == GRace::kRaceMode_Drift) {
        const IVehicle *vehicle = simable->QueryInterface<IVehicle>();
        if (!isPlayer || !SoundAI::mInstance || SoundAI::PlayerWrongWay() || !vehicle)
            return;
        // The factor takes metres per second to miles per hour, the unit GetRuriDriftSpeed expects
        // for its first argument.
        const float speed = vehicle->GetSpeed() * 2.237f;
        if (kind == 1) {
            Ruri::Df_CrnrStruct s{};
            s.SpkrID = GetSpeakerID();
            s.CornerID = position == 1   ? Ruri::Type_CornerID_first
                         : position == 2 ? Ruri::Type_CornerID_last
                                         : Ruri::Type_CornerID_other_generic;
            s.NumberOfCars = static_cast<Ruri::Type_NumberOfCars>(GetRuriNumRacers());
            s.PlayerSpeed = static_cast<Ruri::Type_PlayerSpeed>(GetRuriPlayerSpeed());
            Manager::ScheduleSpeech(s, Ruri::Df_CrnrId, Ruri::gDf_CrnrHandle, this);
        } else if (kind == 2) {
            // The factor makes degrees out of parts of a full turn, and the absolute value treats
            // drifts to either side alike: -0.1 becomes 36.
            const float angle = std::fabs(vehicle->GetSlipAngle() * 360.0f);
            // The ideal corner speed comes from the vehicle AI, so without one the clip line is
            // left out.
            if (IVehicleAI *ai = simable->QueryInterface<IVehicleAI>()) {
                Ruri::Dfs_ClipStruct s{};
                s.SpkrID = GetSpeakerID();
                s.DriftSpeed =
                    static_cast<Ruri::Type_DriftSpeed>(GetRuriDriftSpeed(speed, ai->GetDriftCornerSpeed()));
                s.DriftAngle = static_cast<Ruri::Type_DriftAngle>(GetRuriDriftAngle(angle));
                Manager::ScheduleSpeech(s, Ruri::Dfs_ClipId, Ruri::gDfs_ClipHandle, this);
            }
        } else if (kind == 3) {
            Ruri::Df_DoneStruct s{};
            s.SpkrID = GetSpeakerID();
            s.NumberOfCars = static_cast<Ruri::Type_NumberOfCars>(GetRuriNumRacers());
            s.ScoreCompare = static_cast<Ruri::Type_ScoreCompare>(GetRuriScoreCompare());
            Manager::ScheduleSpeech(s, Ruri::Df_DoneId, Ruri::gDf_DoneHandle, this);
        }
        return;
    }
    if (mode != GRace::kRaceMode_Grip)
        return;
    const GRacerInfo *player = PlayerRacer();
    if (!player || !SoundAI::mInstance)
        return;
    // The player can have driven farther than the race is long, so the distance left is kept from
    // going below 0.
    float remaining = race->GetRaceLength() - player->mStats.mLocal.mDistanceDriven;
    if (remaining < 0.0f)
        remaining = 0.0f;
    // The racer entering the corner has to be in the lead, while the other tests look at the
    // player, who must still be racing, be past the first 0.1 s and have at least the tuned
    // distance left.
    if (!player->GetIsStillRacing() || player->GetRaceTime() <= 0.1f || racer->GetRanking() != 1 ||
        SoundAI::mInstance->mTune.GripCommentDistanceThreshold() > remaining || kind != 1)
        return;
    // The first corner counts in the leader's first lap and the last corner in the last lap. In a
    // one-lap race GetRuriLeaderCurrentLap already says "last", so only the last corner is
    // announced.
    const int lap = GetRuriLeaderCurrentLap();
    if (position == 1 && lap == Ruri::Type_CurrentLap_1st)
        Play_GripRaceProgress(Ruri::Type_GripRaceComplete_First_coner_from_start);
    else if (position == 2 && lap == Ruri::Type_CurrentLap_Last)
        Play_GripRaceProgress(Ruri::Type_GripRaceComplete_last_corner_to_finish);
}

// --- Before the race ---------------------------------------------------------

namespace {

// The car-audio collection key of the opponent a topic picks.
unsigned int TopicOpponentCarAudioKey(PAAnnouncer *a, SPCHType_1_EventID eventID) {
    // 0 means either that no opponent suits the event or that the chosen one's car has no audio
    // collection.
    const unsigned int opponent = a->GetRandomNamedRaceOpponentKey(eventID);
    return opponent ? a->GetOpponentCarAudioCollectionKey(opponent) : 0;
}

// Two car-audio values and the speech value for the pair. PairValue compares in both orders, so a
// pair is listed once and it does not matter which car is the player's.
struct MakePair {
    int a, b, value;
};
// Ties a car's fish-out-of-water value to the race mode in which it may be spoken.
struct FishRow {
    int value, mode;
};
#include "Speech/PAAnnouncerTopics.inc"

// A car-audio speech field of a collection (0 without it).
int CarAudioValue(const Attrib::Collection *audio, const char *field) {
    if (!audio)
        return 0;
    const Attrib::Instance instance(audio, 0);
    const void *p = instance.GetAttributePointer(Attrib::StringToKey(field), 0);
    return p ? *static_cast<const int *>(p) : 0;
}

int PairValue(const MakePair *pairs, size_t n, int a, int b) {
    // The first matching row decides. A row of 3 and 5 answers for 3 against 5 as well as for 5
    // against 3.
    for (size_t i = 0; i < n; ++i)
        if ((pairs[i].a == a && pairs[i].b == b) || (pairs[i].a == b && pairs[i].b == a))
            return pairs[i].value;
    return 0;
}

// The race-car class attribute of a vehicle's physics collection.
constexpr Attrib::Key kRaceCarClassKey = 0x247E0956u;

} // namespace

// A career event of at least two heats. A true answer also means that GEvent::Get is not null,
// which PlayerWonTournament relies on.
bool PAAnnouncer::IsTournament() const {
    const GHub *hub = GTorquewayGame::CurrentHub();
    const GEvent *event = GEvent::Get();
    return hub && hub->IsCareerHub() && event && event->GetNumHeats() >= 2;
}

// Compares the player's car with that of a random opponent suited to the event. The result is 0
// without an opponent, without car audio on either side or for a pair the table lacks;
// StorePreRaceEvents then leaves the topic out.
int PAAnnouncer::GetRuriRivalMakes(SPCHType_1_EventID eventID) {
    const unsigned int key = TopicOpponentCarAudioKey(this, eventID);
    const Attrib::Collection *player = GetPlayerCarAudioCollection();
    const Attrib::Collection *opponent =
        key ? Attrib::FindCollection(Attrib::Gen::caraudio::ClassKey(), key) : nullptr;
    if (!player || !opponent)
        return 0;
    return PairValue(kRivalMakes, std::size(kRivalMakes), CarAudioValue(player, "Speech_Rival_Make"),
                     CarAudioValue(opponent, "Speech_Rival_Make"));
}

// Works like GetRuriRivalMakes, with the generation fields and their own table of pairs.
int PAAnnouncer::GetRuriCarGenerations(SPCHType_1_EventID eventID) {
    const unsigned int key = TopicOpponentCarAudioKey(this, eventID);
    const Attrib::Collection *player = GetPlayerCarAudioCollection();
    const Attrib::Collection *opponent =
        key ? Attrib::FindCollection(Attrib::Gen::caraudio::ClassKey(), key) : nullptr;
    if (!player || !opponent)
        return 0;
    return PairValue(kGenerations, std::size(kGenerations), CarAudioValue(player, "Speech_Car_Generation"),
                     CarAudioValue(opponent, "Speech_Car_Generation"));
}

int PAAnnouncer::GetRuriCarsSameMake(SPCHType_1_EventID eventID) {
    const unsigned int key = TopicOpponentCarAudioKey(this, eventID);
    const Attrib::Collection *player = GetPlayerCarAudioCollection();
    const Attrib::Collection *opponent =
        key ? Attrib::FindCollection(Attrib::Gen::caraudio::ClassKey(), key) : nullptr;
    if (!player || !opponent)
        return 0;
    // Needs no table, because equal values are themselves the answer. Two cars that both lack the
    // field read as 0 and so still give 0.
    const int mine = CarAudioValue(player, "Speech_Same_Make");
    return mine == CarAudioValue(opponent, "Speech_Same_Make") ? mine : 0;
}

int PAAnnouncer::GetRuriFishOutOfWater() {
    const int v = CarAudioValue(GetPlayerCarAudioCollection(), "Speech_Fish_Out_Of_Water");
    const int mode = RaceMode();
    // The first row with the car's value decides: the value is returned only if that row names the
    // mode being raced. A car without the field, or one whose value is not listed, gives 0 or ends
    // the loop with 0.
    for (const FishRow &row : kFishOutOfWater)
        if (row.value == v)
            return row.mode == mode ? v : 0;
    return 0;
}

bool PAAnnouncer::CanPlayPreRaceEvent(SPCHType_1_EventID eventID) {
    for (SPCHType_1_EventID e : Data().preRaceEventsPlayed)
        if (e == eventID)
            return false;
    return true;
}

void PAAnnouncer::StorePreRaceEventsPlayed(SPCHType_1_EventID eventID) {
    auto &played = Data().preRaceEventsPlayed;
    // A full history is dropped as a whole before the new topic goes in, so the push has room and
    // the older topics may be played again.
    if (played.full())
        played.clear();
    played.push_back(eventID);
}

// Collects the topics that fit the race, from which PlayPreRaceSpeech draws one. With testHistory
// the topics already played are left out. Without it the history is wiped first, so that each
// fitting topic is available again.
void PAAnnouncer::StorePreRaceEvents(bool testHistory) {
    GRaceStatus *race = Race();
    if (!race || !race->GetRaceParameters())
        return;
    PersistantSpeechData &data = Data();
    data.preRaceEvents.clear();
    if (!testHistory)
        data.preRaceEventsPlayed.clear();
    // Each topic goes through this check, so the rules below need not deal with the history.
    auto add = [&](SPCHType_1_EventID e) {
        if (!testHistory || CanPlayPreRaceEvent(e))
            Speech::StoreIn(data.preRaceEvents, e, "preRaceEvents");
    };
    const int mode = RaceMode();
    const int racers = race->GetNumVisibleRacers();
    const bool gripOrSC = mode == GRace::kRaceMode_Grip || mode == GRace::kRaceMode_HighSpeedChallenge;
    // With a king in the race the named-rival topic is the only one offered.
    if (IsKingOpponentInRace()) {
        add(kSPCH1_EventID_Pre_Ba);
        return;
    }
    // Grip and speed challenge with three racers or more have their own short list and stop here.
    // The topics that compare the player's car with another come further down, for drag and for
    // two-car races.
    if (gripOrSC && racers >= 3) {
        add(kSPCH1_EventID_Pre_Aa);
        if (GetRandomNamedRaceOpponentKey(kSPCH1_EventID_Pre_Ha) != 0)
            add(kSPCH1_EventID_Pre_Ha);
        // One of the two is offered per call, chosen at random, so they do not compete with each
        // other in the same draw.
        add(bRandom(2) == 0 ? kSPCH1_EventID_Pre_M_Aa : kSPCH1_EventID_Pre_HandiA_);
        return;
    }
    add(kSPCH1_EventID_Pre_Ba);
    if (IsTournament())
        add(kSPCH1_EventID_Pre_Aa);
    // In drift this topic is offered in the first heat only; the other modes may have it in any
    // heat.
    if (mode != GRace::kRaceMode_Drift || GetRuriRaceCount() == Ruri::Type_RaceCount_First_Race)
        if (GetRandomNamedRaceOpponentKey(kSPCH1_EventID_Pre_Ha) != 0)
            add(kSPCH1_EventID_Pre_Ha);
    const bool opponents = !data.allRaceOpponents.empty();
    // The value itself concerns the player's car alone, but the topic is offered only when there
    // are opponents.
    if (opponents && GetRuriFishOutOfWater() != 0)
        add(kSPCH1_EventID_Pre_Da);
    if (mode != GRace::kRaceMode_Drag && !(gripOrSC && racers == 2))
        return;
    if (opponents && GetRuriRivalMakes(kSPCH1_EventID_Pre_Ca) != 0)
        add(kSPCH1_EventID_Pre_Ca);
    // Tests the value of Pre_Eb but adds Pre_Ea, because the topic is filed under its first line
    // while the generations are spoken by the second.
    if (opponents && GetRuriCarGenerations(kSPCH1_EventID_Pre_Eb) != 0)
        add(kSPCH1_EventID_Pre_Ea);
    if (opponents && GetRuriCarsSameMake(kSPCH1_EventID_Pre_Fa) != 0)
        add(kSPCH1_EventID_Pre_Fa);
}

// The opponents are stored first because the choice of topics reads them. If the history leaves no
// topic, a second pass wipes it and collects again, so a long event does not fall silent.
void PAAnnouncer::TriggerNISSpeech(int) {
    GRaceStatus *race = Race();
    if (!race || !race->GetRaceParameters())
        return;
    StoreRaceOpponents();
    StorePreRaceEvents(true);
    if (Data().preRaceEvents.empty())
        StorePreRaceEvents(false);
    PlayPreRaceSpeech();
}

// Draws one topic and schedules its two lines one after the other. The topic goes into the history
// after that, whether or not the scheduler took the lines. A topic without a case returns before
// it is recorded.
void PAAnnouncer::PlayPreRaceSpeech() {
    auto &events = Data().preRaceEvents;
    if (events.empty())
        return;
    const int n = static_cast<int>(events.size());
    const SPCHType_1_EventID topic = events[QivXSound::Random(n) % n];
    switch (topic) {
    case kSPCH1_EventID_Pre_Aa:
        Play_PreAa();
        Play_PreAb();
        break;
    case kSPCH1_EventID_Pre_Ba:
        Play_PreBa_PreBb();
        break;
    case kSPCH1_EventID_Pre_M_Aa:
        Play_PreMAa();
        Play_PreMAb();
        break;
    case kSPCH1_EventID_Pre_HandiA_:
        Play_PreHandiA();
        Play_PreHandiB();
        break;
    case kSPCH1_EventID_Pre_Ha:
        Play_PreHa();
        Play_PreHb();
        break;
    case kSPCH1_EventID_Pre_Da:
        Play_PreDa();
        Play_PreDb();
        break;
    case kSPCH1_EventID_Pre_Ea:
        Play_PreEa();
        Play_PreEb();
        break;
    case kSPCH1_EventID_Pre_Ca:
        Play_PreCa();
        Play_PreCb();
        break;
    case kSPCH1_EventID_Pre_Fa:
        Play_PreFa();
        Play_PreFb();
        break;
    default:
        return;
    }
    StorePreRaceEventsPlayed(topic);
}

// The lines of one field (or two) after the speaker.
#define TW_PRE_LINE(NAME, FIELD, VALUE)                                                                      \
    Ruri::NAME##Struct s{};                                                                                  \
    s.SpkrID = GetSpeakerID();                                                                               \
    s.FIELD = static_cast<decltype(s.FIELD)>(VALUE);                                                         \
    return Manager::ScheduleSpeech(s, Ruri::NAME##Id, Ruri::g##NAME##Handle, this)

int PAAnnouncer::Play_PreAa() {
    Ruri::Pre_AaStruct s{};
    s.SpkrID = GetSpeakerID();
    s.RaceCount = static_cast<Ruri::Type_RaceCount>(GetRuriRaceCount());
    s.RecentRM = static_cast<Ruri::Type_RecentRM>(GetRuriRaceMode());
    return Manager::ScheduleSpeech(s, Ruri::Pre_AaId, Ruri::gPre_AaHandle, this);
}

int PAAnnouncer::Play_PreAb() {
    Ruri::Pre_AbStruct s{};
    s.SpkrID = GetSpeakerID();
    s.RecentRM = static_cast<Ruri::Type_RecentRM>(GetRuriRaceMode());
    s.NumberOfCars = static_cast<Ruri::Type_NumberOfCars>(GetRuriNumRacers());
    return Manager::ScheduleSpeech(s, Ruri::Pre_AbId, Ruri::gPre_AbHandle, this);
}

void PAAnnouncer::Play_PreBa_PreBb() {
    int name = Ruri::Type_Name_Player;
    // In the later heats of a drift event the player is the one announced. In all other cases a
    // random opponent with a recorded name is, and the player remains the choice when none is
    // found.
    if (!(GetRuriRaceMode() == Ruri::Type_RecentRM_drift &&
          GetRuriRaceCount() != Ruri::Type_RaceCount_First_Race)) {
        const unsigned int key = GetRandomNamedRaceOpponentKey(kSPCH1_EventID_Pre_Ba);
        const int named = key ? GetRuriRacerInfo(key, Speech::eRacerName) : 0;
        if (named != 0)
            name = named;
    }
    Ruri::Pre_BaStruct ba{};
    ba.SpkrID = GetSpeakerID();
    ba.Name = static_cast<Ruri::Type_Name>(name);
    Manager::ScheduleSpeech(ba, Ruri::Pre_BaId, Ruri::gPre_BaHandle, this);
    // The second line has to agree with the name just spoken, so both are filled from the same
    // variable. Drag_King is the one name treated as female.
    Ruri::Pre_BbStruct bb{};
    bb.SpkrID = GetSpeakerID();
    bb.MaleOrFemale =
        name == Ruri::Type_Name_Drag_King ? Ruri::Type_MaleOrFemale_female : Ruri::Type_MaleOrFemale_male;
    bb.RecentRM = static_cast<Ruri::Type_RecentRM>(GetRuriRaceMode());
    Manager::ScheduleSpeech(bb, Ruri::Pre_BbId, Ruri::gPre_BbHandle, this);
}

int PAAnnouncer::Play_PreMAa() {
    int carClass = 0;
    if (ISimable *player = PlayerSimable()) {
        // The class stays 0 when the player has no simable, when its attributes have no collection
        // or when the collection lacks the class attribute.
        const Attrib::Instance &attributes = player->GetAttributes();
        if (const void *p = attributes.GetConstCollection()
                                ? attributes.GetAttributePointer(kRaceCarClassKey, 0)
                                : nullptr)
            carClass = GetRuriCarClass(*static_cast<const int *>(p));
    }
    // The macro declares s and returns, so it has to be the last statement of a method and can
    // stand there only once.
    TW_PRE_LINE(Pre_M_Aa, CarClass, carClass);
}

int PAAnnouncer::Play_PreMAb() {
    TW_PRE_LINE(Pre_M_Ab, RecentRM, GetRuriRaceMode());
}

int PAAnnouncer::Play_PreHandiA() {
    TW_PRE_LINE(Pre_HandiA_, RecentRM, GetRuriRaceMode());
}

int PAAnnouncer::Play_PreHandiB() {
    TW_PRE_LINE(Pre_HandiB_, RecentRM, GetRuriRaceMode());
}

int PAAnnouncer::Play_PreHa() {
    const unsigned int key = GetRandomNamedRaceOpponentKey(kSPCH1_EventID_Pre_Ha);
    // When no opponent suits, the line speaks of the player's team.
    TW_PRE_LINE(Pre_Ha, Team, key ? GetRuriRacerInfo(key, Speech::eRacerTeam) : Ruri::Type_Team_Player);
}

int PAAnnouncer::Play_PreHb() {
    TW_PRE_LINE(Pre_Hb, RecentRM, GetRuriRaceMode());
}

int PAAnnouncer::Play_PreDa() {
    TW_PRE_LINE(Pre_Da, FishOutOfWater, GetRuriFishOutOfWater());
}

int PAAnnouncer::Play_PreDb() {
    TW_PRE_LINE(Pre_Db, RecentRM, GetRuriRaceMode());
}

int PAAnnouncer::Play_PreEa() {
    TW_PRE_LINE(Pre_Ea, RecentRM, GetRuriRaceMode());
}

int PAAnnouncer::Play_PreEb() {
    // The generations are worked out again here, not carried over from the moment the topic was
    // stored.
    TW_PRE_LINE(Pre_Eb, Generations, GetRuriCarGenerations(kSPCH1_EventID_Pre_Eb));
}

int PAAnnouncer::Play_PreCa() {
    TW_PRE_LINE(Pre_Ca, RivalMakes, GetRuriRivalMakes(kSPCH1_EventID_Pre_Ca));
}

int PAAnnouncer::Play_PreCb() {
    TW_PRE_LINE(Pre_Cb, RecentRM, GetRuriRaceMode());
}

int PAAnnouncer::Play_PreFa() {
    TW_PRE_LINE(Pre_Fa, SameMake, GetRuriCarsSameMake(kSPCH1_EventID_Pre_Fa));
}

int PAAnnouncer::Play_PreFb() {
    TW_PRE_LINE(Pre_Fb, RecentRM, GetRuriRaceMode());
}

#undef TW_PRE_LINE

// --- After the race ----------------------------------------------------------

namespace {

// Ties a track id to the region value the lines use. Tracks not listed have no region, and
// GetRuriTrackRegion then gives 0.
struct TrackRegionRow {
    int trackID;
    int value;
};
// Pairs a collection key with a speech value. HubKeyValue searches such rows by hub, and
// GetRepPointValue uses them for tiers as well.
struct HubKeyRow {
    uint32_t key;
    int value;
};
// One record target of the career: the mode whose records are counted, the attribute that holds
// the target and the value to speak once it is nearly reached.
struct RecordThresholdRow {
    int mode; // GTorquewayGame::GetTrackRecordCount's
    uint32_t attribute;
    int value;
};
// The two events that decide a king's standing. In GetTracksOwned a win in the first outranks a
// win in the second.
struct KingEventRow {
    int king;
    uint32_t first, second;
};
// Ties an event to a showdown king. One king may have several rows, and GetTracksOwned goes
// through them in the order of the hub's events.
struct ShowdownKingRow {
    int king;
    uint32_t event;
    int unraced; // the answer while the event has no ranking
};
#include "Speech/PAAnnouncerHub.inc"

// The hub's track collection and the track id attribute it carries.
constexpr Attrib::Key kHubTrackRef = 0xD5F6FDCCu;
constexpr Attrib::Key kTrackIDKey = 0xF77B36C2u;

bool IsPractice() {
    const GHub *hub = GTorquewayGame::CurrentHub();
    return hub && hub->GetPracticeMode();
}

bool InCareerHub() {
    const GHub *hub = GTorquewayGame::CurrentHub();
    return hub && hub->IsCareerHub();
}

// A racer that crossed the line (a disqualification carries the completed
// bit too, so it is told apart by the did-not-finish bits).
bool Finished(const GRacerInfo *r) {
    return r && r->IsFinishReason(GRacerInfo::kReason_Completed) &&
           !r->IsFinishReason(GRacerInfo::kReason_DidNotFinish);
}

void Step(const char *what) {
    SndLog("announcer: post-race %s", what);
}

} // namespace

int PAAnnouncer::GetOrgBody() const {
    const GHub *hub = GTorquewayGame::CurrentHub();
    const int org = hub ? hub->GetOrgBody() : -1;
    // The hub's organisation number is an index into kOrgBodyValues. No hub counts as -1, and any
    // number outside the table gives 0.
    return org >= 0 && org < static_cast<int>(std::size(kOrgBodyValues)) ? kOrgBodyValues[org] : 0;
}

// Goes from the hub's attributes to its track collection, reads the id there and looks it up in
// the region table. A missing link or an unlisted id gives 0.
int PAAnnouncer::GetRuriTrackRegion() const {
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!hub)
        return 0;
    int ref = 0;
    hub->GetGameplayObj().Get(kHubTrackRef).Get<int>(0, ref);
    const Attrib::Collection *track =
        ref ? Attrib::FindCollection(Attrib::Gen::gameplay::ClassKey(), static_cast<Attrib::Key>(ref))
            : nullptr;
    if (!track)
        return 0;
    const int id = TriggerValue(track, kTrackIDKey);
    for (const TrackRegionRow &row : kTrackRegions)
        if (row.trackID == id)
            return row.value;
    return 0;
}

// Relies on the ranks RaceFinished has written. The result is 0 when no stored opponent with a
// speech name came first, as after a win by the player.
int PAAnnouncer::GetRuriNamedWinnerOfLastRace() const {
    for (const Speech::SpeechRaceOpponentInfo &o : Data().allRaceOpponents)
        if (o.ruriDriverName != 0 && o.inLastRace && o.rankInLastRace == 1)
            return o.ruriDriverName;
    return 0;
}

int PAAnnouncer::GetRuriWinnerName() {
    GRaceStatus *race = Race();
    if (!race)
        return 0;
    return race->GetPlayerWon() ? Ruri::Type_Name_Player : GetRuriNamedWinnerOfLastRace();
}

// Heats count from 0, so in an event of three the final one is heat 2.
bool PAAnnouncer::JustFinishedFinalHeat() const {
    const GEvent *event = GEvent::Get();
    return InCareerHub() && event && event->GetCurrentHeat() == event->GetNumHeats() - 1;
}

bool PAAnnouncer::PlayerWonTournament() const {
    GRaceStatus *race = Race();
    const GEvent *event = GEvent::Get();
    // The event is not tested here because IsTournament has already found it; the order of the
    // conditions must stay as it is.
    return race && race->GetPlayerWon() && IsTournament() && event->GetCurrentHeat() == 2;
}

bool PAAnnouncer::PlayerSetTrackRecord() const {
    GRaceStatus *race = Race();
    const GRacerInfo *player = PlayerRacer();
    if (!race || !race->GetRaceParameters() || !player)
        return false;
    const float record = race->GetRaceParameters()->GetTrackRecord();
    // A record of 0 or less means that there is none to beat, and equalling a record is not
    // enough.
    return record > 0.0f && record < player->mStats.mArbitrated.mPointTotal;
}

bool PAAnnouncer::IsPinkSlipRace() const {
    GRaceStatus *race = Race();
    const GRaceParameters *parms = race ? race->GetRaceParameters() : nullptr;
    const Attrib::Gen::gameplay *record = parms ? parms->GetGameplayObj() : nullptr;
    if (!record)
        return false;
    // A pink slip race is recognised by the parent of its gameplay record, so a new kind of such
    // race has to have its parent in kPinkSlipParents.
    const uint32_t parent = record->GetParent();
    for (uint32_t key : kPinkSlipParents)
        if (key == parent)
            return true;
    return false;
}

namespace {

GRacerInfo::GRacerHeatStats *EventStat(int racerNum) {
    GEvent *event = GEvent::Get();
    GIOpponent *o = event && GOpponentManager::sOpponentManager
                        ? GOpponentManager::sOpponentManager->Find(static_cast<unsigned int>(racerNum))
                        : nullptr;
    // Reads the event's total column, not the column of a single heat. Null means no event, no
    // opponent manager or no opponent of that number, and the two callers below turn it into 0.
    return o ? event->GetStat(o, GEvent::kTotalColumn) : nullptr;
}

} // namespace

int PAAnnouncer::RacerEventRanking(int racerNum) {
    const GRacerInfo::GRacerHeatStats *stat = EventStat(racerNum);
    return stat ? stat->mRanking : 0;
}

int PAAnnouncer::RacerEventGroup(int racerNum) {
    const GRacerInfo::GRacerHeatStats *stat = EventStat(racerNum);
    return stat ? stat->mGroup : 0;
}

GRacerInfo *PAAnnouncer::GetSecondPlaceRacerInfo() {
    GRaceStatus *race = Race();
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL)) {
        ISimable *simable = player ? player->GetSimable() : nullptr;
        GRacerInfo *r = race && simable ? race->GetRacerInfo(simable) : nullptr;
        if (Finished(r) && r->GetRanking() == 2)
            return r;
    }
    return nullptr;
}

// Finds the gap between the player and the racer that matters: second place if the player won, the
// winner if not. Only racers that finished count. margin is written only when the result is true,
// so the caller has to test it.
bool PAAnnouncer::GetFinishMargin(float &margin) const {
    GRaceStatus *race = Race();
    const GRacerInfo *player = PlayerRacer();
    if (!race || !player)
        return false;
    const int next = race->GetPlayerWon() ? 2 : 1;
    for (int i = 0; i < race->GetNumRacers(); ++i) {
        const GRacerInfo *r = race->GetRacerInfo(i);
        if (r && r != player && Finished(r) && r->GetRanking() == next) {
            // A player at 60.0 s with the next at 61.5 s gives 1.5; the absolute value gives the
            // same gap when the player came in behind.
            margin = std::fabs(r->GetRaceTime() - player->GetRaceTime());
            return true;
        }
    }
    return false;
}

// The lines of one field after the speaker.
#define TW_PST_LINE(NAME, FIELD, VALUE)                                                                      \
    Ruri::NAME##Struct s{};                                                                                  \
    s.SpkrID = GetSpeakerID();                                                                               \
    s.FIELD = static_cast<decltype(s.FIELD)>(VALUE);                                                         \
    return Manager::ScheduleSpeech(s, Ruri::NAME##Id, Ruri::g##NAME##Handle, this)

int PAAnnouncer::Play_DgDisq() {
    TW_PST_LINE(Dg_Disq, Disqualifiers, GetRuriDisqualifier());
}

int PAAnnouncer::Play_PstDisqA() {
    TW_PST_LINE(Pst_DisqA, Disqualifiers, GetRuriDisqualifier());
}

int PAAnnouncer::Play_PstDisqB() {
    TW_PST_LINE(Pst_DisqB, ScoreCompare, GetRuriScoreCompare());
}

int PAAnnouncer::Play_PstDragTrnyA() {
    TW_PST_LINE(Pst_DragTrnyA, ScoreCompare, GetRuriScoreCompare());
}

int PAAnnouncer::Play_PstDragTrnyB() {
    TW_PST_LINE(Pst_DragTrnyB, RaceCount, GetRuriRaceCount());
}

int PAAnnouncer::Play_PstDriftTrnyA() {
    TW_PST_LINE(Pst_DriftTrnyA, ScoreCompare, GetRuriScoreCompare());
}

int PAAnnouncer::Play_PstDriftTrnyB() {
    TW_PST_LINE(Pst_DriftTrnyB, RaceCount, GetRuriRaceCount());
}

int PAAnnouncer::Play_PstWheelie() {
    TW_PST_LINE(Pst_Wheelie, ScoreCompare, GetRuriScoreCompare());
}

int PAAnnouncer::Play_PstWoohoo() {
    TW_PST_LINE(Pst_Woohoo, ScoreCompare, GetRuriScoreCompare());
}

#undef TW_PST_LINE

int PAAnnouncer::Play_PstExit() {
    Ruri::Pst_ExtStruct s{};
    s.SpkrID = GetSpeakerID();
    s.OrgBody = static_cast<Ruri::Type_OrgBody>(GetOrgBody());
    s.RecentRM = static_cast<Ruri::Type_RecentRM>(GetRuriRaceMode());
    // The event counts as over only when the race count says last race, that is in heat 2 of a
    // career event with several heats.
    s.TournOver = GetRuriRaceCount() == Ruri::Type_RaceCount_last_race ? Ruri::Type_TournOver_Yes
                                                                       : Ruri::Type_TournOver_No;
    return Manager::ScheduleSpeech(s, Ruri::Pst_ExtId, Ruri::gPst_ExtHandle, this);
}

int PAAnnouncer::Play_PstTrackRec() {
    Ruri::Pst_RecStruct s{};
    s.SpkrID = GetSpeakerID();
    // The driver is fixed as named because this line is asked for only after PlayerSetTrackRecord,
    // which looks at the player's own result.
    s.NamedDriver = Ruri::Type_NamedDriver_yes;
    s.Track = static_cast<Ruri::Type_Track>(GetRuriTrackRegion());
    s.RecentRM = static_cast<Ruri::Type_RecentRM>(GetRuriRaceMode());
    return Manager::ScheduleSpeech(s, Ruri::Pst_RecId, Ruri::gPst_RecHandle, this);
}

int PAAnnouncer::Play_PstWinDrift() {
    Ruri::Pst_WdStruct s{};
    s.SpkrID = GetSpeakerID();
    s.TandemDrift = Ruri::Type_TandemDrift_no;
    s.NamedDriver = GetRuriWinnerName() != 0 ? Ruri::Type_NamedDriver_yes : Ruri::Type_NamedDriver_no;
    s.ScoreCompare = static_cast<Ruri::Type_ScoreCompare>(GetRuriScoreCompare());
    return Manager::ScheduleSpeech(s, Ruri::Pst_WdId, Ruri::gPst_WdHandle, this);
}

int PAAnnouncer::Play_PstWinDrag() {
    Ruri::Pst_WdgStruct s{};
    s.SpkrID = GetSpeakerID();
    s.NamedDriver = GetRuriWinnerName() != 0 ? Ruri::Type_NamedDriver_yes : Ruri::Type_NamedDriver_no;
    s.ScoreCompare = static_cast<Ruri::Type_ScoreCompare>(GetRuriScoreCompare());
    // Drag_King is the one winner spoken of as female; a winner without a name is taken as male.
    if (GetRuriWinnerName() == 0)
        s.MaleOrFemale = Ruri::Type_MaleOrFemale_male;
    else
        s.MaleOrFemale = GetRuriWinnerName() == Ruri::Type_Name_Drag_King ? Ruri::Type_MaleOrFemale_female
                                                                          : Ruri::Type_MaleOrFemale_male;
    return Manager::ScheduleSpeech(s, Ruri::Pst_WdgId, Ruri::gPst_WdgHandle, this);
}

int PAAnnouncer::Play_PstWinGrip(float winLoseTimeDiff) {
    Ruri::Pst_WGStruct s{};
    s.SpkrID = GetSpeakerID();
    s.NamedDriver = GetRuriWinnerName() != 0 ? Ruri::Type_NamedDriver_yes : Ruri::Type_NamedDriver_no;
    s.WinMargin = static_cast<Ruri::Type_WinMargin>(GetRuriWinMargin(winLoseTimeDiff));
    return Manager::ScheduleSpeech(s, Ruri::Pst_WGId, Ruri::gPst_WGHandle, this);
}

int PAAnnouncer::Play_PstWinner() {
    int name = GetRuriWinnerName();
    // Name 0 is refused by HaveSamplesForThisRacer too, so a winner without a recorded name and a
    // winner without any name both end up as the generic one.
    if (!HaveSamplesForThisRacer(kSPCH1_EventID_Pst_Winner, static_cast<Ruri::Type_Name>(name)))
        name = Ruri::Type_Name_Generic;
    Ruri::Pst_WinnerStruct s{};
    s.SpkrID = GetSpeakerID();
    s.Name = static_cast<Ruri::Type_Name>(name);
    return Manager::ScheduleSpeech(s, Ruri::Pst_WinnerId, Ruri::gPst_WinnerHandle, this);
}

int PAAnnouncer::Play_PstDisqC() {
    Ruri::Pst_DisqCStruct s{};
    s.SpkrID = GetSpeakerID();
    return Manager::ScheduleSpeech(s, Ruri::Pst_DisqCId, Ruri::gPst_DisqCHandle, this);
}

// Turns the result into the facts the hub lines use and then starts the post-race speech. The pink
// slip count is kept after each race that is not practice, while ranks, wins and speech wait for
// the final heat of a career event.
void PAAnnouncer::RaceFinished() {
    if (IsPractice()) {
        Step("skipped: a practice race");
        return;
    }
    PersistantSpeechData &data = Data();
    if (Race()) {
        const bool pink = IsPinkSlipRace();
        // A race of another kind ends the run: pink, pink, other, pink leaves the count at 1.
        data.numConsecutivePinkSlips = pink ? data.numConsecutivePinkSlips + 1 : 0;
        data.lastRaceWasPinkSlip = pink;
    }
    if (JustFinishedFinalHeat()) {
        GEvent *event = GEvent::Get();
        ISimable *player = PlayerSimable();
        int group = 0;
        for (const unsigned int *it = event->GetIterator(); it != event->GetEnd(); ++it) {
            const int key = static_cast<int>(*it);
            GIOpponent *o =
                GOpponentManager::sOpponentManager ? GOpponentManager::sOpponentManager->Find(*it) : nullptr;
            if (!o)
                continue;
            // The player is recognised by its simable and has no entry among the opponents, so its
            // rank goes into a field of its own.
            if (player && o->GetSimable() == player) {
                data.playerRankInLastRaceEvent = RacerEventRanking(key);
                group = RacerEventGroup(key);
                continue;
            }
            const GIArtificalOpponent *ai = o->QueryInterface<GIArtificalOpponent>();
            const uint32_t k = ai ? ai->GetCharacterKey() : 0;
            if (!k)
                continue;
            const GCharacter *character = ai->GetCharacter();
            for (Speech::SpeechRaceOpponentInfo &entry : data.allRaceOpponents) {
                if (entry.attribKey != k || RacerEventGroup(key) != group)
                    continue;
                entry.rankInLastRace = RacerEventRanking(key);
                entry.inLastRace = true;
                // The name read at the race's start when the character is gone.
                const int name = character ? GetRuriRacerName(character) : entry.ruriDriverName;
                // A rival that came first gets one more win in the hub's list. GetRuriFirstSub
                // reads the count to tell a first defeat from a later one.
                if (entry.rankInLastRace == 1 && name != 0)
                    for (Speech::SpeechHubOpponentInfo &hub : data.namedHubOpponents)
                        if (hub.ruriDriverName == name)
                            ++hub.numWinsInThisHub;
            }
        }
        // Has to follow the loop, because the winner lines read the ranks it has just written.
        PostRaceSpeechFlow();
    } else {
        Step("skipped: not the final heat of a career event");
    }
    // Cleared after the speech, which still needs the reason, so that it does not carry over into
    // the next race.
    mPlayerRaceDisqualifyReason = -1;
}

// Picks the lines for the player's result. Drag and drift have lines for finishing and for being
// disqualified; grip speaks only when the player finished, and it holds the winner lines back when
// the gap is too large.
void PAAnnouncer::PostRaceSpeechFlow() {
    GRaceStatus *race = Race();
    const GRacerInfo *player = PlayerRacer();
    if (!race || !race->GetRaceParameters() || !player) {
        Step("skipped: no race or no player's racer");
        return;
    }
    const int mode = RaceMode();
    const bool finished = Finished(player);
    const bool last = GetRuriRaceCount() == Ruri::Type_RaceCount_last_race;
    const bool drag = mode == GRace::kRaceMode_Drag;
    if (drag || mode == GRace::kRaceMode_Drift) {
        if (finished) {
            if (PlayerWonTournament())
                Play_PstWoohoo();
            // One of these branches speaks: a record comes before the winner of the last heat, and
            // that before the wheelie and the tournament standing. A record in the last heat
            // therefore takes the place of the winner lines.
            if (PlayerSetTrackRecord()) {
                Play_PstTrackRec();
            } else if (last) {
                Play_PstWinner();
                drag ? Play_PstWinDrag() : Play_PstWinDrift();
            } else if (IsWheelieRace()) {
                Play_PstWheelie();
            } else {
                drag ? Play_PstDragTrnyA() : Play_PstDriftTrnyA();
            }
            // The last heat closes with the exit line; earlier heats name the place of the race in
            // the event instead.
            if (last)
                Play_PstExit();
            else
                drag ? Play_PstDragTrnyB() : Play_PstDriftTrnyB();
            return;
        }
        // From here on the player did not finish. Only a false start or a blown engine, as stored
        // by PlayerDisqualified, has lines of its own.
        if (mPlayerRaceDisqualifyReason != GRacerInfo::kReason_FalseStart &&
            mPlayerRaceDisqualifyReason != GRacerInfo::kReason_EngineBlown) {
            Step("skipped: not finished and not disqualified");
            return;
        }
        // The tournament can be won although this heat was not finished. Pst_DisqC then leads over
        // to the winner lines, and the exit line is left out.
        if (PlayerWonTournament()) {
            Play_PstDisqC();
            Play_PstWinner();
            drag ? Play_PstWinDrag() : Play_PstWinDrift();
            return;
        }
        Play_PstDisqA();
        if (last)
            Play_PstExit();
        else
            Play_PstDisqB();
        return;
    }
    if (mode != GRace::kRaceMode_Grip || !finished) {
        Step("skipped: not a finished grip, drag or drift race");
        return;
    }
    if (race->GetPlayerWon())
        Play_PstWoohoo();
    float margin = 0.0f;
    // Without SoundAI the limit is 0, so any gap above zero leaves the winner lines out.
    const float limit = SoundAI::mInstance ? SoundAI::mInstance->mTune.FinishTimeMargin() : 0.0f;
    // The gap is judged first, so even a track record goes unmentioned when no racer is next in
    // the result or the gap is over the limit.
    if (!GetFinishMargin(margin)) {
        Step("winner line skipped: no racer next in the result");
    } else if (margin > limit) {
        SndLog("announcer: post-race winner line skipped: margin %.2f s over %.2f s", margin, limit);
    } else if (PlayerSetTrackRecord()) {
        Play_PstTrackRec();
    } else {
        SndLog("announcer: post-race margin %.2f s", margin);
        Play_PstWinner();
        Play_PstWinGrip(margin);
    }
    // Closes each finished grip race, whichever branch was taken above.
    Play_PstExit();
}

// Keeps the reason for the post-race lines, which run later from RaceFinished. Only a drag race
// also gets a line straight away.
void PAAnnouncer::PlayerDisqualified(int disqualifyReason) {
    if (!Race())
        return;
    mPlayerRaceDisqualifyReason = disqualifyReason;
    if (RaceMode() == GRace::kRaceMode_Drag)
        Play_DgDisq();
}

// Drops the topics and their history together, so the next event starts with every topic open.
void PAAnnouncer::ExitEvent() {
    Data().preRaceEvents.clear();
    Data().preRaceEventsPlayed.clear();
}

// --- In the hub ---------------------------------------------------------------

namespace {

// The current hub when it is a career hub and a race status exists.
GHub *CareerHub() {
    GHub *hub = GTorquewayGame::CurrentHub();
    return Race() && hub && hub->IsCareerHub() ? hub : nullptr;
}

// Outside a career hub the loop is not entered, so the answer is 0, the same as for a hub that is
// not listed.
int HubKeyValue(const HubKeyRow *rows, size_t n) {
    const GHub *hub = CareerHub();
    for (size_t i = 0; hub && i < n; ++i)
        if (rows[i].key == hub->GetCollectionKey())
            return rows[i].value;
    return 0;
}

// Points at the field that holds the hub in which an event was last spoken. Four events have one.
// For any other the null makes HasTriggeredInThisHub answer false and the setter do nothing.
uint32_t *TriggeredField(SPCHType_1_EventID eventID) {
    PersistantSpeechData &data = Data();
    switch (eventID) {
    case kSPCH1_EventID_Hub_Ba_:
        return &data.lastHubWhereHub_BaTriggered;
    case kSPCH1_EventID_Hub_Bc:
        return &data.lastHubWhereHub_BcTriggered;
    case kSPCH1_EventID_Hub_EntDefeat:
        return &data.lastHubWhereHub_EntDefeatTriggered;
    case kSPCH1_EventID_Hub_EntLose:
        return &data.lastHubWhereHub_EntLoseTriggered;
    default:
        return nullptr;
    }
}

// A pair list's entry, appended when new.
template <class V> bool AddPair(V &list, int speaker, int value, const char *name) {
    // Asking uses the pair up: a true answer also means that it has just been stored, and the next
    // call for the same speaker and value gives false. For another speaker the same value is still
    // new.
    for (const Speech::SpeechEventParmPair &p : list)
        if (p.speakerID == speaker && p.parm1 == value)
            return false;
    return Speech::StoreIn(list, Speech::SpeechEventParmPair{speaker, value}, name);
}

// Every other code counts as not played, which lets a chain go on to its next topic.
bool Played(int code) {
    return code == Speech::eSUCCESSFULLY_SCHEDULED_EVENT;
}

void HubStep(const char *what) {
    SndLog("announcer: hub %s", what);
}

void HubSkip(const char *event, const char *why) {
    SndLog("announcer: hub %s skipped: %s", event, why);
}

} // namespace

// Schedules a line in place and yields the scheduler's code, so that a chain can test it inside a
// condition. The struct is filled by position, so the arguments must follow the order of its
// fields after the speaker.
#define TW_HUB_LINE(NAME, ...)                                                                               \
    [&] {                                                                                                    \
        Ruri::NAME##Struct s{GetSpeakerID(), __VA_ARGS__};                                                   \
        return Manager::ScheduleSpeech(s, Ruri::NAME##Id, Ruri::g##NAME##Handle, this);                      \
    }()

int PAAnnouncer::PlayHub_Int() {
    Ruri::Hub_Int_Struct s{GetSpeakerID()};
    return Manager::ScheduleSpeech(s, Ruri::Hub_Int_Id, Ruri::gHub_Int_Handle, this);
}

int PAAnnouncer::PlayHub_E() {
    return TW_HUB_LINE(Hub_E_, static_cast<Ruri::Type_OrgBody>(GetOrgBody()));
}

int PAAnnouncer::PlayHub_Exit() {
    return TW_HUB_LINE(Hub_Exit_, static_cast<Ruri::Type_OrgBody>(GetOrgBody()));
}

// True when the event was last spoken in the hub the player is in now. Without a hub, or for an
// event that has no field, the answer is false.
bool PAAnnouncer::HasTriggeredInThisHub(SPCHType_1_EventID eventID) const {
    const GHub *hub = GTorquewayGame::CurrentHub();
    const uint32_t *field = TriggeredField(eventID);
    return hub && field && *field == hub->GetCollectionKey();
}

// Only the latest hub is kept for each event. Once the line has been spoken in another hub, this
// one counts as new again.
void PAAnnouncer::SetHubThisEventTriggeredInLast(SPCHType_1_EventID eventID) {
    const GHub *hub = GTorquewayGame::CurrentHub();
    uint32_t *field = TriggeredField(eventID);
    if (hub && field && Race())
        *field = hub->GetCollectionKey();
}

// Returns the first rival of the hub whose name is recorded and not yet announced by this speaker,
// or 0. The name is stored as announced on the way, so this must be called only when the line is
// about to be scheduled.
int PAAnnouncer::CanPlayHub_Ba() {
    const int speaker = GetSpeakerID();
    if (speaker == 0)
        return 0;
    for (const Speech::SpeechHubOpponentInfo &o : Data().namedHubOpponents) {
        const auto name = static_cast<Ruri::Type_Name>(o.ruriDriverName);
        // AddPair stands last in the condition so that a name without samples is not stored as
        // announced.
        if (name != 0 && HaveSamplesForThisRacer(kSPCH1_EventID_Hub_Ba_, name) &&
            AddPair(Data().hubBaParmPairList, speaker, name, "hubBaParmPairList"))
            return name;
    }
    return 0;
}

int PAAnnouncer::CanPlayHub_EntDefeat() {
    const int speaker = GetSpeakerID();
    PersistantSpeechData &data = Data();
    for (const Speech::SpeechRaceOpponentInfo &o : data.allRaceOpponents) {
        const auto name = static_cast<Ruri::Type_Name>(o.ruriDriverName);
        // A beaten racer has the larger rank number: with the player first and the racer third, 1
        // < 3 holds. As in CanPlayHub_Ba the storing test comes last.
        if (name != 0 && o.inLastRace && data.playerRankInLastRaceEvent < o.rankInLastRace &&
            HaveSamplesForThisRacer(kSPCH1_EventID_Hub_EntDefeat, name) &&
            AddPair(data.hubEntDefeatParmPairList, speaker, name, "hubEntDefeatParmPairList"))
            return name;
    }
    return 0;
}

int PAAnnouncer::GetKingHubID() const {
    return HubKeyValue(kKingHubs, std::size(kKingHubs));
}

int PAAnnouncer::GetShowdownHubID() const {
    return HubKeyValue(kShowdownHubs, std::size(kShowdownHubs));
}

// Returns the races won and, through the reference, how many there are. Outside a career hub both
// are 0, and the loop does not touch the null hub.
unsigned int PAAnnouncer::GetNumRacesWonInThisHub(unsigned &totalNumRaces) const {
    const GHub *hub = CareerHub();
    totalNumRaces = hub ? hub->GetNumEvents(true) : 0;
    unsigned won = 0;
    for (unsigned i = 0; i < totalNumRaces; ++i)
        if (hub->HasRaceBeenWon(hub->GetEventKey(static_cast<int>(i), true)))
            ++won;
    return won;
}

// Three events share one scale but measure differently: Hub_Ab by wins or score, Hub_SDH_ by score
// and first places, Hub_Kings_ by the king's own events. 0 means that there is nothing to say.
int PAAnnouncer::GetTracksOwned(SPCHType_1_EventID eventID) const {
    const GHub *hub = CareerHub();
    if (!GTorquewayGame::mObj || !hub || !SoundAI::mInstance)
        return 0;
    const auto &tune = SoundAI::mInstance->mTune;
    const float score = static_cast<float>(hub->GetScore(0));
    const float win = static_cast<float>(hub->GetWinThreshold());
    const float dominate = static_cast<float>(hub->GetDominateThreshold());
    switch (eventID) {
    case kSPCH1_EventID_Hub_Ab: {
        if (hub->IsDominated())
            return Ruri::Type_TrksOwned_Domincated;
        if (GetKingHubID() != 0) {
            unsigned n = 0;
            const float won = static_cast<float>(GetNumRacesWonInThisHub(n));
            // Hubs with few races have lower bars. With three races the top class needs 1.8 wins,
            // so two, and the middle class needs 0.9, so one.
            const float high = n <= 3 ? 0.6f : 0.8f, med = n <= 3 ? 0.3f : 0.6f;
            return won >= high * n  ? Ruri::Type_TrksOwned_60__or_more
                   : won >= med * n ? Ruri::Type_TrksOwned_20_59_
                                    : Ruri::Type_TrksOwned_0_19_;
        }
        // The top class is measured against the score for dominating the hub, the middle one
        // against the score for winning it.
        if (score >= dominate * tune.HubAbTrksOwned_High())
            return Ruri::Type_TrksOwned_60__or_more;
        if (score >= win * tune.HubAbTrksOwned_Med())
            return Ruri::Type_TrksOwned_20_59_;
        return Ruri::Type_TrksOwned_0_19_;
    }
    case kSPCH1_EventID_Hub_SDH_: {
        if (score >= dominate * tune.HubSDHTrksOwned_High())
            return Ruri::Type_TrksOwned_60__or_more;
        if (score >= dominate * tune.HubSDHTrksOwned_Med())
            return Ruri::Type_TrksOwned_20_59_;
        // Below the middle share the lowest class is given for exactly one first place. None or
        // several first places give 0.
        int firsts = 0;
        for (uint32_t i = 0; i < hub->GetNumEvents(true); ++i)
            if (hub->GetEventRanking(hub->GetEventHash(static_cast<int>(i))) == 1)
                ++firsts;
        return firsts == 1 ? Ruri::Type_TrksOwned_0_19_ : 0;
    }
    case kSPCH1_EventID_Hub_Kings_: {
        const int king = GetKingHubID();
        // For a king listed here a win in the first event gives the top class, a win in the second
        // the lowest, and no win gives 0. The search for a showdown king is reached only when no
        // row matches.
        for (const KingEventRow &row : kKingEvents)
            if (row.king == king)
                return hub->HasRaceBeenWon(row.first)    ? Ruri::Type_TrksOwned_60__or_more
                       : hub->HasRaceBeenWon(row.second) ? Ruri::Type_TrksOwned_0_19_
                                                         : 0;
        // A showdown king: the first listed event whose ranking is not 1.
        for (uint32_t i = 0; i < hub->GetNumEvents(false); ++i) {
            const uint32_t key = hub->GetEventKey(static_cast<int>(i), false);
            for (const ShowdownKingRow &row : kShowdownKingEvents) {
                if (row.king != king || row.event != key)
                    continue;
                const uint32_t ranking = hub->GetEventRanking(hub->GetEventHash(static_cast<int>(i)));
                // Ranking 0 is an event without a result and 1 is a won one, which the loop passes
                // over. From 2 up the event was raced and not won, and that settles the answer.
                if (ranking >= 2)
                    return Ruri::Type_TrksOwned_0_19_;
                if (ranking == 0)
                    return row.unraced;
            }
        }
        return 0;
    }
    default:
        return 0;
    }
}

namespace {

// A value list of the hub lines: false when full or the value is there;
// else the value is added.
template <class V> bool AddValue(V &list, int value, const char *name) {
    for (int v : list)
        if (v == value)
            return false;
    return !list.full() && Speech::StoreIn(list, value, name);
}

// A track-record threshold of the career, reached at 90 %; never without the
// thresholds' collection.
bool RecordThresholdReached(const RecordThresholdRow &row) {
    // The 90 percent are cut to a whole number: a threshold of 25 gives 22.5 and is reached at 22
    // records.
    const Attrib::Collection *thresholds =
        Attrib::FindCollection(Attrib::Gen::gameplay::ClassKey(), kRecordThresholdCollection);
    if (!thresholds || !GTorquewayGame::mObj)
        return false;
    const int threshold = TriggerValue(thresholds, row.attribute);
    return static_cast<double>(GTorquewayGame::mObj->GetTrackRecordCount(row.mode)) >=
           std::trunc(threshold * 0.9);
}

GTier *CurrentTier() {
    return GTorquewayGame::mObj ? GTorquewayGame::mObj->GetCurrentTier() : nullptr;
}

} // namespace

bool PAAnnouncer::CanPlayHub_NO() {
    // Asking stores the organisation, so the answer is true once for each until the list is
    // cleared elsewhere.
    return AddValue(Data().hubNoOrgBodies, GetOrgBody(), "hubNoOrgBodies");
}

bool PAAnnouncer::CanPlayHub_CrrProg() {
    const int v = GetKingsDefeated();
    // 0 is ruled out first so that "no king beaten" is not stored as an announced count.
    return v != 0 && AddValue(Data().hubCrrKingsDefeated, v, "hubCrrKingsDefeated");
}

// Returns the value to announce, or 0 when there is none or it has been announced. The value is
// stored by the same call, so the caller has to use what it gets and not ask a second time.
int PAAnnouncer::CanPlayHub_SDInvite() {
    const int v = GetRepPointValue(true);
    return v != 0 && AddValue(Data().hubSDInviteRepPointValue, v, "hubSDInviteRepPointValue") ? v : 0;
}

int PAAnnouncer::CanPlayHub_EliteInvt() {
    const int v = GetRepPointValue(false);
    return v != 0 && AddValue(Data().hubEliteInvtRepPointValue, v, "hubEliteInvtRepPointValue") ? v : 0;
}

// Finds the first car new to the hub whose type this speaker has not announced. The references
// receive which of the three type fields was used, counted from 1, its value and the car's class.
// On false all three are 0.
bool PAAnnouncer::CanPlayHub_Cc(int &index, int &carType, int &carClass) {
    DALHubCommands::GetAllFirstTimeInHubCars cars;
    gTheDALManager.HandleCommand(&cars, -1);
    const int speaker = GetSpeakerID();
    for (uint32_t key : cars.mCarList) {
        // Cleared for each car so that nothing from one that was passed over carries on to the
        // next.
        index = carType = carClass = 0;
        const Attrib::Collection *vehicle = Attrib::FindCollection(Attrib::Gen::pvehicle::ClassKey(), key);
        if (!vehicle)
            continue;
        carClass = GetRuriCarClass(TriggerValue(vehicle, kRaceCarClassKey));
        const Attrib::Collection *audio = Follow(Follow(vehicle, kVehicleAudioKey), kCarAudioKey);
        int a = CarAudioValue(audio, "Speech_CarTypeA");
        // A generic A type counts as none, which gives the B and C types their turn.
        if (a == Ruri::Type_CarTypeA_generic)
            a = 0;
        const int b = CarAudioValue(audio, "Speech_CarTypeB"), c = CarAudioValue(audio, "Speech_CarTypeC");
        // The types are tried in the order A, B, C, and the index tells the caller which Hub_Cc
        // line the value belongs to.
        if (a != 0) {
            index = 1;
            carType = a;
        } else if (b != 0) {
            index = 2;
            carType = b;
        } else if (c != 0) {
            index = 3;
            carType = c;
        }
        if (index != 0 && carType != 0 &&
            AddPair(Data().hubCCParmPairList, speaker, carType, "hubCCParmPairList"))
            return true;
    }
    index = carType = carClass = 0;
    return false;
}

bool PAAnnouncer::ExceedSDHubRepValue() const {
    const GTier *tier = CurrentTier();
    if (!tier)
        return false;
    // Both counts have to be near their targets. The casts cut the fraction: with thresholds of 5
    // won and 3 dominated hubs, 4 and 2 are enough.
    return tier->GetHubWonCount() >= static_cast<uint32_t>(0.9 * tier->GetHubWonThreshold()) &&
           tier->GetHubDominatedCount() >= static_cast<uint32_t>(0.9 * tier->GetHubDominatedThreshold());
}

bool PAAnnouncer::ExceedEliteHubRepValue() const {
    // One record threshold is enough here, whereas the showdown check needs both of its counts.
    for (const RecordThresholdRow &row : kRecordThresholds)
        if (RecordThresholdReached(row))
            return true;
    return false;
}

// A challenge hub counts as the first of a tier without a look at the list; any other hub has to
// be in kNewTierHubs.
bool PAAnnouncer::FirstHubInNewTier() const {
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!Race() || !hub)
        return false;
    if (hub->IsChallenge())
        return true;
    for (uint32_t key : kNewTierHubs)
        if (key == hub->GetCollectionKey())
            return true;
    return false;
}

// Asks for the same car list as CanPlayHub_Cc but stores nothing as announced, so it can serve as
// a first test.
bool PAAnnouncer::PlayerBringsNewCarToHub() const {
    DALHubCommands::GetAllFirstTimeInHubCars cars;
    gTheDALManager.HandleCommand(&cars, -1);
    return !cars.mCarList.empty();
}

int PAAnnouncer::GetKingsDefeated() const {
    if (!CareerHub() || !GTorquewayGame::mObj)
        return 0;
    // The showdown king outranks any number of mode kings and is therefore tested before the
    // count.
    if (GCareer::IsShowdownKingDefeated())
        return Ruri::Type_KingsDefeated_Showdown_King;
    switch (GCareer::GetNumKingsDefeated()) {
    case 1:
        return Ruri::Type_KingsDefeated_1_mode_king;
    case 2:
        return Ruri::Type_KingsDefeated_2_mode_kings;
    case 3:
        return Ruri::Type_KingsDefeated_3_mode_kings;
    case 4:
        return Ruri::Type_KingsDefeated_4_mode_kings;
    case 5:
        return Ruri::Type_KingsDefeated_ALL_Kings;
    default:
        return 0;
    }
}

// For the showdown the value belongs to the current tier. For the elite invitation it is drawn at
// random from the record thresholds that have been reached.
int PAAnnouncer::GetRepPointValue(bool showdown) const {
    const GTier *tier = CurrentTier();
    if (!CareerHub() || !tier)
        return 0;
    if (showdown) {
        for (const HubKeyRow &row : kShowdownTiers)
            if (row.key == tier->GetCollectionKey())
                return row.value;
        return 0;
    }
    // Has room for every row of the table, so the loop cannot write past its end even if all
    // thresholds are reached.
    int candidates[std::size(kRecordThresholds)];
    int n = 0;
    for (const RecordThresholdRow &row : kRecordThresholds)
        if (RecordThresholdReached(row))
            candidates[n++] = row.value;
    // A second call may draw another value, so CanPlayHub_EliteInvt keeps the first one for both
    // its list and its result.
    return n ? candidates[QivXSound::Random(n) % n] : 0;
}

int PAAnnouncer::GetRuriHubsOwned() const {
    if (!CareerHub())
        return 0;
    const int hubs = GCareer::GetNumCareerHubs();
    // Three hubs of ten give 0.3 and the lowest class, five the middle one and nine the highest. A
    // career without hubs counts as 0.
    const double r = hubs > 0 ? static_cast<double>(GCareer::GetNumWonHubs()) / hubs : 0.0;
    return r > 0.85  ? Ruri::Type_HubsOwned___86_
           : r > 0.4 ? Ruri::Type_HubsOwned___85__or___41_
                     : Ruri::Type_HubsOwned___40_;
}

int PAAnnouncer::GetWinLoseRatio() const {
    const GHub *hub = CareerHub();
    if (!hub)
        return 0;
    // The hub's organisation as the career's race modes (grip 1, speed 2,
    // drag 3, drift 4); the tiers count every mode.
    constexpr int kOrgModes[] = {2, 4, 1, 3};
    const int org = hub->GetOrgBody();
    if (org < 0 || org > 6)
        return 0;
    uint32_t races = 0, wins = 0;
    // kOrgModes has entries for organisations 0 to 3. For 4 to 6 the left side of the condition is
    // already true, so each mode is added up and the array is not read past its end.
    for (int mode = 1; mode <= 4; ++mode)
        if (org >= 4 || kOrgModes[org] == mode) {
            races += GCareer::GetNumModeRaces(mode);
            wins += GCareer::GetNumModeRacesWon(mode);
        }
    // No races at all counts as 0 and gives the lowest class; seven wins in ten races give the
    // middle one.
    const double r = races ? static_cast<double>(wins) / races : 0.0;
    return r <= 0.5   ? Ruri::Type_WinLoseRatio___50_
           : r <= 0.9 ? Ruri::Type_WinLoseRatio___90__or___51_
                      : Ruri::Type_WinLoseRatio___91_;
}

int PAAnnouncer::GetRuriTeamToTalkAbout() {
    constexpr int kEnforcers =
        Ruri::Type_Name_Showdown_Ent__1 | Ruri::Type_Name_Showdown_Ent__2 | Ruri::Type_Name_Showdown_Ent__3 |
        Ruri::Type_Name_Showdown_Ent__4 | Ruri::Type_Name_Drag_Ent__1 | Ruri::Type_Name_Drag_Ent__2 |
        Ruri::Type_Name_Drag_Ent__3 | Ruri::Type_Name_Drift_Ent__1 | Ruri::Type_Name_Drift_Ent__2 |
        Ruri::Type_Name_Drift_Ent__3 | Ruri::Type_Name_Grip_Ent__1 | Ruri::Type_Name_Grip_Ent__2 |
        Ruri::Type_Name_Grip_Ent__3 | Ruri::Type_Name_SC_Ent__1 | Ruri::Type_Name_SC_Ent__2 |
        Ruri::Type_Name_SC_Ent__3;
    // The first rival in the hub's list that is an enforcer decides the team, and a list without
    // one gives 0.
    for (const Speech::SpeechHubOpponentInfo &o : Data().namedHubOpponents)
        if (o.ruriDriverName & kEnforcers)
            return GetRuriRacerInfo(o.attribKey, Speech::eRacerTeam);
    return 0;
}

// Tells a rival's first win in this hub from a later one. The count is raised in RaceFinished,
// before the hub is entered, so a first win reads 1 here. Winner 0 matches nobody, because the hub
// list holds only entries with a name.
int PAAnnouncer::GetRuriFirstSub() const {
    const int w = GetRuriNamedWinnerOfLastRace();
    for (const Speech::SpeechHubOpponentInfo &o : Data().namedHubOpponents)
        if (o.ruriDriverName == w && o.numWinsInThisHub >= 1)
            return o.numWinsInThisHub == 1 ? Ruri::Type_FirstSub_first : Ruri::Type_FirstSub_sub;
    return 0;
}

// The count already includes the race just finished, so 1 is the first pink slip of a run and
// anything above 2 is "other".
int PAAnnouncer::GetRuriConsecPinks() const {
    const int n = Data().numConsecutivePinkSlips;
    return n <= 0   ? 0
           : n == 1 ? Ruri::Type_ConsecPink_first
           : n == 2 ? Ruri::Type_ConsecPink_second
                    : Ruri::Type_ConsecPink_other;
}

// Greets the player in a career hub: one chain of topics, chosen by where the player came from,
// and then the closing lines. Ranks, wins and wrecks must have been stored by then, as the chains
// read them.
void PAAnnouncer::EnterHub() {
    GHub *hub = CareerHub();
    if (!hub) {
        HubStep("greeting skipped: no race status or not a career hub");
        return;
    }
    PersistantSpeechData &data = Data();
    // Rebuilding the list would lose the wins counted for its rivals, so it happens only on
    // arrival in another hub.
    if (hub->GetCollectionKey() != data.mCurrentHubKey) {
        data.mCurrentHubKey = hub->GetCollectionKey();
        StoreNamedHubOpponents();
    }
    bool askedEntDefeat = false;
    const bool fromMap =
        FE::Career::FECareer::sInstance && FE::Career::FECareer::sInstance->mHubEnteredFromCarSelect;
    HubStep(fromMap ? "greeting from the map" : "greeting from the race");
    fromMap ? HubMapChain() : HubRaceChain(askedEntDefeat);
    // The chain has had its chance to speak of the wreck. Clearing the fields keeps it from coming
    // up again on the next visit.
    data.ruriPlayerTotalledCarType = data.ruriNamedDriverTotalledInLastRace =
        data.playerTotalledCarTypeIndex = 0;
    PlayHub_Int();
    // The flag can be set only by the race chain, when it asked for Hub_EntDefeat along with a
    // wreck, and it is set even if the scheduler refused that line.
    if (askedEntDefeat)
        HubStep("closing Hub_E_ left out after Hub_EntDefeat");
    else
        PlayHub_E();
    PlayHub_Exit();
}

// An invitation passes two gates: the career is at 90 percent of a target, and the value has not
// been announced before. True means that the line was scheduled, which ends the caller's chain.
bool PAAnnouncer::PlayInvitation(bool showdown) {
    const char *event = showdown ? "Hub_SDInvite" : "Hub_EliteInvt";
    if (!(showdown ? ExceedSDHubRepValue() : ExceedEliteHubRepValue())) {
        HubSkip(event, showdown ? "the tier's targets not at 90 %" : "no track-record threshold at 90 %");
        return false;
    }
    // This stores the value as announced, so it is asked only after the first gate has been
    // passed.
    const int v = showdown ? CanPlayHub_SDInvite() : CanPlayHub_EliteInvt();
    if (v == 0) {
        HubSkip(event, "its value already announced, or none");
        return false;
    }
    return Played(showdown ? TW_HUB_LINE(Hub_SDInvite, static_cast<Ruri::Type_RepPointValue>(v))
                           : TW_HUB_LINE(Hub_EliteInvt, static_cast<Ruri::Type_RepPointValue>(v)));
}

// Tries the topics in order of importance and stops at the first one the scheduler takes. A topic
// that does not fit or is refused lets the next one have its turn. The reference tells EnterHub
// that Hub_EntDefeat was asked for in the wreck step.
void PAAnnouncer::HubRaceChain(bool &askedEntDefeat) {
    PersistantSpeechData &data = Data();
    constexpr auto kRace = Ruri::Type_FromRaceOrMap_from_race;
    const auto org = static_cast<Ruri::Type_OrgBody>(GetOrgBody());
    // 1. A pink slip lost to a named racer.
    if (data.lastRaceWasPinkSlip) {
        // The name is 0 when the player or a racer without a name won; the test for samples
        // refuses it, and the topic is skipped.
        const auto w = static_cast<Ruri::Type_Name>(GetRuriNamedWinnerOfLastRace());
        if (!HaveSamplesForThisRacer(kSPCH1_EventID_Hub_Pnk, w))
            HubSkip("Hub_Pnk", "no recorded winner's name");
        else if (Played(TW_HUB_LINE(Hub_Pnk, Ruri::Type_PinkSlipWinLose_lost_a_car, w,
                                    static_cast<Ruri::Type_ConsecPink>(GetRuriConsecPinks()))))
            return;
    }
    // 2. A totalled car: a named racer's, or the player's.
    if (const int n = data.ruriNamedDriverTotalledInLastRace) {
        const auto name = static_cast<Ruri::Type_Name>(n);
        // Index 0 means that no car type of the player's was stored in RacerTotalled, so the wreck
        // is told by name.
        if (data.playerTotalledCarTypeIndex == 0) {
            bool played = false;
            if (HaveSamplesForThisRacer(kSPCH1_EventID_Hub_EntCrash, name))
                played = Played(TW_HUB_LINE(Hub_EntCrash, name));
            if (data.playerRankInLastRaceEvent == 1 &&
                HaveSamplesForThisRacer(kSPCH1_EventID_Hub_EntDefeat, name)) {
                askedEntDefeat = true;
                // The call stands to the left of the || so that it is made even when the first
                // line was taken. One success is enough to end the chain.
                played = Played(TW_HUB_LINE(Hub_EntDefeat, name)) || played;
            }
            if (played)
                return;
        } else {
            // The player's wreck gets up to three lines: a general one, one for the type of car
            // and one for the race mode. The index stored with the type chooses the struct, since
            // each type has its own enum.
            bool played = Played(TW_HUB_LINE(Hub_Ca_, Ruri::Type_GoodOrBad_bad));
            const int type = data.ruriPlayerTotalledCarType;
            switch (data.playerTotalledCarTypeIndex) {
            case 1:
                played = Played(TW_HUB_LINE(Hub_DamgAa1, static_cast<Ruri::Type_CarTypeA>(type))) || played;
                break;
            case 2:
                played = Played(TW_HUB_LINE(Hub_DamgAa2, static_cast<Ruri::Type_CarTypeB>(type))) || played;
                break;
            case 3:
                played = Played(TW_HUB_LINE(Hub_DamgAa3, static_cast<Ruri::Type_CarTypeC>(type))) || played;
                break;
            default:
                break;
            }
            played =
                Played(TW_HUB_LINE(Hub_DamgAb_, static_cast<Ruri::Type_RecentRM>(data.ruriModeOfLastRace))) ||
                played;
            if (played)
                return;
        }
    }
    // 3. A showdown hub's progress, when it changed (or is still at the start).
    const GHub *hub = GTorquewayGame::CurrentHub();
    // The hub needs no null test: a showdown id other than 0 comes only from CareerHub having
    // found one.
    if (GetShowdownHubID() != 0 && !hub->IsDominated()) {
        const int t = GetTracksOwned(kSPCH1_EventID_Hub_SDH_);
        // A standing that has not changed since it was last announced is left out. The lowest
        // class is the exception and may be told on each visit.
        if (t == Ruri::Type_TrksOwned_0_19_ || t != data.ruriTracksOwnedValue_HubSDH) {
            data.ruriTracksOwnedValue_HubSDH = t;
            if (Played(TW_HUB_LINE(Hub_SDH_, kRace, static_cast<Ruri::Type_SDHid>(GetShowdownHubID()),
                                   static_cast<Ruri::Type_TrksOwned>(t))))
                return;
        } else {
            HubStep("Hub_SDH_ skipped: tracks owned unchanged");
        }
    }
    // 4. A king hub's progress.
    if (GetKingHubID() != 0) {
        // 0 means that none of the king's events has a result to speak of, so the topic is passed
        // over.
        if (const int t = GetTracksOwned(kSPCH1_EventID_Hub_Kings_)) {
            data.ruriTracksOwnedValue_HubKings = t;
            if (Played(TW_HUB_LINE(Hub_Kings_, kRace, static_cast<Ruri::Type_KingHubID>(GetKingHubID()),
                                   static_cast<Ruri::Type_TrksOwned>(t))))
                return;
        } else {
            HubSkip("Hub_Kings_", "none of the king's events decides");
        }
    }
    // 5. An elite invitation, 6. a showdown invitation.
    if (PlayInvitation(false) || PlayInvitation(true))
        return;
    // 7. Lost to a named racer.
    if (HasTriggeredInThisHub(kSPCH1_EventID_Hub_EntLose)) {
        HubSkip("Hub_EntLose", "said in this hub already");
    } else {
        const auto w = static_cast<Ruri::Type_Name>(GetRuriNamedWinnerOfLastRace());
        // The hub is marked only once the line has been scheduled, so a refused line can be tried
        // again on a later visit.
        if (HaveSamplesForThisRacer(kSPCH1_EventID_Hub_EntLose, w) &&
            Played(TW_HUB_LINE(Hub_EntLose, static_cast<Ruri::Type_FirstSub>(GetRuriFirstSub()), w))) {
            SetHubThisEventTriggeredInLast(kSPCH1_EventID_Hub_EntLose);
            return;
        }
    }
    // 8. Beat a named racer.
    if (HasTriggeredInThisHub(kSPCH1_EventID_Hub_EntDefeat)) {
        HubSkip("Hub_EntDefeat", "said in this hub already");
    } else if (data.playerRankInLastRaceEvent == 1) {
        // The name is stored as announced right here, while the mark for the hub waits until the
        // line has been scheduled.
        if (const int v = CanPlayHub_EntDefeat()) {
            if (Played(TW_HUB_LINE(Hub_EntDefeat, static_cast<Ruri::Type_Name>(v)))) {
                SetHubThisEventTriggeredInLast(kSPCH1_EventID_Hub_EntDefeat);
                return;
            }
        }
    }
    // 9. The career's progress, when it changed.
    if (const int owned = GetRuriHubsOwned(); owned != data.ruriHubsOwnedValue) {
        // Stored before the line is tried, so a change is offered once, whether or not the
        // scheduler takes it.
        data.ruriHubsOwnedValue = owned;
        if (Played(TW_HUB_LINE(Hub_Prog_, org, static_cast<Ruri::Type_HubsOwned>(owned))))
            return;
    } else {
        HubStep("Hub_Prog_ skipped: hubs owned unchanged");
    }
    // 10. A named rival of the hub, then the team behind them in a tier hub.
    if (!data.namedHubOpponents.empty()) {
        // The two lines share the rivals between visits: the team line is reached only after
        // Hub_Ba_ has been spoken in this hub, and then only in a hub of one of the three tiers.
        if (!HasTriggeredInThisHub(kSPCH1_EventID_Hub_Ba_)) {
            if (const int v = CanPlayHub_Ba()) {
                if (Played(TW_HUB_LINE(Hub_Ba_, kRace, static_cast<Ruri::Type_Name>(v)))) {
                    SetHubThisEventTriggeredInLast(kSPCH1_EventID_Hub_Ba_);
                    return;
                }
            } else {
                HubSkip("Hub_Ba_", "every named rival with samples announced");
            }
        } else if (!HasTriggeredInThisHub(kSPCH1_EventID_Hub_Bc) &&
                   (org == Ruri::Type_OrgBody_Tier_1 || org == Ruri::Type_OrgBody_Tier_2 ||
                    org == Ruri::Type_OrgBody_Tier_3)) {
            if (Played(TW_HUB_LINE(Hub_Bc, static_cast<Ruri::Type_Team>(GetRuriTeamToTalkAbout()), org))) {
                SetHubThisEventTriggeredInLast(kSPCH1_EventID_Hub_Bc);
                return;
            }
        }
    }
    // 11. The hub's standing.
    TW_HUB_LINE(Hub_Ab, kRace, org, static_cast<Ruri::Type_TrksOwned>(GetTracksOwned(kSPCH1_EventID_Hub_Ab)));
}

// The chain for an arrival from the map. It follows the same rule as HubRaceChain, the first line
// taken ends it, but speaks mostly of the hub, the invitations and a new car.
void PAAnnouncer::HubMapChain() {
    PersistantSpeechData &data = Data();
    constexpr auto kMap = Ruri::Type_FromRaceOrMap_from_map;
    const auto org = static_cast<Ruri::Type_OrgBody>(GetOrgBody());
    // 1. The first hub of a new tier, once per organisation.
    if (!FirstHubInNewTier()) {
        // The hub is tested before the organisation, because CanPlayHub_NO stores the organisation
        // as announced when it is asked.
        HubSkip("Hub_NO", "not a new tier's first hub");
    } else if (!CanPlayHub_NO()) {
        HubSkip("Hub_NO", "its organisation announced");
    } else if (Played(TW_HUB_LINE(Hub_NO, org, static_cast<Ruri::Type_Track>(GetRuriTrackRegion()),
                                  static_cast<Ruri::Type_WinLoseRatio>(GetWinLoseRatio())))) {
        return;
    }
    // 2. The kings beaten so far, once per count.
    if (GetKingHubID() != 0 && data.playerRankInLastRaceEvent == 1) {
        // CanPlayHub_CrrProg only answers yes or no and stores the count, so the line reads the
        // value again from GetKingsDefeated.
        if (!CanPlayHub_CrrProg())
            HubSkip("Hub_CrrProg", "no king beaten, or the count announced");
        else if (Played(TW_HUB_LINE(Hub_CrrProg, static_cast<Ruri::Type_KingsDefeated>(GetKingsDefeated()))))
            return;
    }
    // 3. A showdown invitation, 4. an elite invitation.
    if (PlayInvitation(true) || PlayInvitation(false))
        return;
    // 5. A showdown hub, 6. a king hub: announced as just begun.
    if (const int sdh = GetShowdownHubID()) {
        // The remembered standing is set to the lowest class, the one announced here, so that
        // HubRaceChain later compares with what the player has heard.
        data.ruriTracksOwnedValue_HubSDH = Ruri::Type_TrksOwned_0_19_;
        if (Played(
                TW_HUB_LINE(Hub_SDH_, kMap, static_cast<Ruri::Type_SDHid>(sdh), Ruri::Type_TrksOwned_0_19_)))
            return;
    }
    if (const int king = GetKingHubID()) {
        data.ruriTracksOwnedValue_HubKings = Ruri::Type_TrksOwned_0_19_;
        if (Played(TW_HUB_LINE(Hub_Kings_, kMap, static_cast<Ruri::Type_KingHubID>(king),
                               Ruri::Type_TrksOwned_0_19_)))
            return;
    }
    // 7. A car new to a hub that is not a challenge.
    const GHub *hub = GTorquewayGame::CurrentHub();
    // EnterHub calls this chain only after it has found a career hub, so the pointer is not tested
    // here.
    if (!hub->IsChallenge() && PlayerBringsNewCarToHub()) {
        int index = 0, carType = 0, carClass = 0;
        if (CanPlayHub_Cc(index, carType, carClass)) {
            // As with a wreck, the general line, the one for the type and the one for the class
            // are all tried, and one success ends the chain.
            bool played = Played(TW_HUB_LINE(Hub_Ca_, Ruri::Type_GoodOrBad_good));
            switch (index) {
            case 1:
                played = Played(TW_HUB_LINE(Hub_Cc1, static_cast<Ruri::Type_CarTypeA>(carType))) || played;
                break;
            case 2:
                played = Played(TW_HUB_LINE(Hub_Cc2, static_cast<Ruri::Type_CarTypeB>(carType))) || played;
                break;
            case 3:
                played = Played(TW_HUB_LINE(Hub_Cc3, static_cast<Ruri::Type_CarTypeC>(carType))) || played;
                break;
            default:
                break;
            }
            played = Played(TW_HUB_LINE(Hub_Cd, static_cast<Ruri::Type_CarClass>(carClass))) || played;
            if (played)
                return;
        } else {
            HubStep("new car lines skipped: every new car's type announced");
        }
    }
    // 8. The hub itself, else its standing.
    if (!Played(TW_HUB_LINE(Hub_Aa_, kMap, org, static_cast<Ruri::Type_Track>(GetRuriTrackRegion()))))
        TW_HUB_LINE(Hub_Ab, kMap, org,
                    static_cast<Ruri::Type_TrksOwned>(GetTracksOwned(kSPCH1_EventID_Hub_Ab)));
}

#undef TW_HUB_LINE
