/*
 * Answers questions about one race from two sources: a compact summary, which stays in memory, and
 * the attribute record, whose data streams in and out with its vaults. Getters covered by the
 * summary use it when there is one; the others load the race's vaults and read the record.
 * GenerateIndex fills a summary by calling those same getters before mIndex is set. The vault
 * notifications delete and rebuild the record, while course geometry is read through the track
 * layout that the race names.
 */
#include "Gameplay/GRaceParameters.hpp"

#include "Gameplay/GEventKeys.hpp"

#include <cstring>

#include "AttribSys/AttribHash.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceKeys.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"

using namespace RaceKeys;

namespace {

// No vault counts as loaded: there is nothing to wait for.
bool Loaded(const GVault *vault) {
    return !vault || vault->IsLoaded();
}

// A transient vault named by a collection's `gameplayvault`, else null.
GVault *TransientVaultNamed(const Attrib::Instance &instance) {
    const char *text = GRaceParameters::TextOf(instance, kgameplayvault);
    if (!text || !*text || !GManagerBase::mObj)
        return nullptr;
    GVault *vault = GManagerBase::mObj->FindVault(text);
    // A vault that is not transient is treated as none, so the race neither flags it nor loads it.
    return vault && vault->IsTransient() ? vault : nullptr;
}

// Finds the vault by a collection it holds, where TransientVaultNamed goes by the name written in
// a collection.
GVault *TransientVaultContaining(uint32_t key) {
    GVault *vault = GManagerBase::mObj ? GManagerBase::mObj->FindVaultContaining(key) : nullptr;
    return vault && vault->IsTransient() ? vault : nullptr;
}

} // namespace

GRaceParameters::GRaceParameters(uint32_t collectionKey, GRaceIndexData *index)
    : mIndex(nullptr), mRaceRecord(new Attrib::Gen::gameplay(collectionKey)), mParentVault(nullptr),
      mChildVault(nullptr), mTrackVault(nullptr), mRegionVault(nullptr) {
    // The order matters: the getters behind GenerateIndex prefer mIndex, so setting it first would
    // make them read the unfilled summary. The vault pointers are still null too, so EnsureLoaded
    // has nothing to load meanwhile.
    GenerateIndex(index);
    mIndex = index;
    if (!mRaceRecord)
        return;
    if ((mChildVault = TransientVaultNamed(*mRaceRecord)))
        mChildVault->SetRaceFlag();
    // Unlike the other three, the parent vault is kept even when it is not transient. It holds the
    // race's own collection, so its coming and going decides the life of the record.
    mParentVault = GManagerBase::mObj ? GManagerBase::mObj->FindVaultContaining(collectionKey) : nullptr;
    const uint32_t layout = Record<uint32_t>(kTrackLayout);
    if (layout) {
        // The region vault is the one that holds the layout's collection; the track vault is the
        // one that collection names. A race without a layout has neither.
        if ((mRegionVault = TransientVaultContaining(layout)))
            mRegionVault->SetRegionFlag();
        if ((mTrackVault = TransientVaultNamed(Attrib::Gen::gameplay(layout))))
            mTrackVault->SetTrackFlag();
    }
}

GRaceParameters::~GRaceParameters() {
    // Only the record belongs to this object. The summary is the database's or, for a custom race,
    // a member of GRaceCustom.
    delete mRaceRecord;
    mRaceRecord = nullptr;
}

// To be called while mIndex is null, so that the getters go to the record. A null target does
// nothing, which is how GRaceCustom puts this off until its record has a parent.
void GRaceParameters::GenerateIndex(GRaceIndexData *r) const {
    if (!r)
        return;
    r->mKey = GetCollectionKey();
    r->mRaceHash = GetEventHash();
    r->mLocalizationTag = static_cast<int16_t>(GetLocalizationTag());
    r->mLength = GetRaceLengthMeters();
    r->mRivalBest = GetRivalBestTime();
    r->mCash = GetCashValue();
    r->mNumLaps = static_cast<uint8_t>(GetNumRaceLaps());
    r->mRaceType = static_cast<int8_t>(GetRaceType());
    r->mPlayerCarTypeHash = GetPlayerCarTypeHash();
    r->mTrackRecord = GetTrackRecord();
    r->mNumHeats = static_cast<int8_t>(GetNumHeats());
    r->mTrackLayout = GetTrackLayout();
    r->mTrack = GetTrack();
    // A custom race overwrites this with the key of its source afterwards; it is needed to rebuild
    // the record.
    r->mParentKey = mRaceRecord ? mRaceRecord->GetParent() : 0;
    r->mTrackRecordHolder = GetTrackRecordHolder();
    // Pairs each getter with its summary bit. A new flag needs a row here and a TW_SUMMARY_FLAG
    // line with the same bit; without the row the bit stays 0 and the getter answers false once
    // the summary is in use.
    const struct {
        bool (GRaceParameters::*get)() const;
        uint32_t bit;
    } flags[] = {
        {&GRaceParameters::GetInitiallyUnlockedQuickRace, GRaceIndexData::kFlag_InitiallyUnlockedQuickRace},
        {&GRaceParameters::GetInitiallyUnlockedOnline, GRaceIndexData::kFlag_InitiallyUnlockedOnline},
        {&GRaceParameters::GetInitiallyUnlockedChallenge, GRaceIndexData::kFlag_InitiallyUnlockedChallenge},
        {&GRaceParameters::GetIsDDayRace, GRaceIndexData::kFlag_DDayRace},
        {&GRaceParameters::GetIsBossRace, GRaceIndexData::kFlag_BossRace},
        {&GRaceParameters::GetIsPursuitRace, GRaceIndexData::kFlag_PursuitRace},
        {&GRaceParameters::GetIsLoopingRace, GRaceIndexData::kFlag_LoopingRace},
        {&GRaceParameters::GetRankPlayersByPoints, GRaceIndexData::kFlag_RankPlayersByPoints},
        {&GRaceParameters::GetRankPlayersByDistance, GRaceIndexData::kFlag_RankPlayersByDistance},
        {&GRaceParameters::GetCopsEnabled, GRaceIndexData::kFlag_CopsEnabled},
        {&GRaceParameters::GetScriptedCopsInRace, GRaceIndexData::kFlag_ScriptedCopsInRace},
        {&GRaceParameters::GetNeverInQuickRace, GRaceIndexData::kFlag_NeverInQuickRace},
        {&GRaceParameters::GetIsChallengeSeriesRace, GRaceIndexData::kFlag_ChallengeSeriesRace},
        {&GRaceParameters::GetIsCollectorsEditionRace, GRaceIndexData::kFlag_CollectorsEditionRace},
        {&GRaceParameters::GetIsTutorialRace, GRaceIndexData::kFlag_TutorialRace},
        {&GRaceParameters::GetIsOnlineOnlyRace, GRaceIndexData::kFlag_OnlineOnlyRace},
        {&GRaceParameters::GetIsRaceWarsRace, GRaceIndexData::kFlag_RaceWarsRace},
        {&GRaceParameters::GetUsePresetRide, GRaceIndexData::kFlag_UsePresetRide},
        {&GRaceParameters::GetIsPracticeMode, GRaceIndexData::kFlag_PracticeMode},
        {&GRaceParameters::GetIsSlotcarRace, GRaceIndexData::kFlag_SlotcarRace},
    };
    // Starts from nothing on every call, so bits set by hand, such as kFlag_Custom, must be added
    // afterwards.
    r->mFlags = 0;
    for (const auto &f : flags)
        if ((this->*f.get)())
            r->mFlags |= f.bit;
    // The whole field is zeroed, because the summary may be raw memory and the copy need not reach
    // its end.
    std::memset(r->mEventID, 0, sizeof(r->mEventID));
    bSafeStrCpy(r->mEventID, GetEventID(), sizeof(r->mEventID));
}

// Loads what is missing, one vault after another, and returns when done, so a getter may stall on
// its first use. Nothing is unloaded to make room; BlockUntilLoaded does that.
void GRaceParameters::EnsureLoaded() const {
    for (GVault *v : {mParentVault, mRegionVault, mTrackVault, mChildVault})
        if (v && !v->IsLoaded())
            v->LoadSyncTransient();
}

void GRaceParameters::BlockUntilLoaded() {
    auto all = [this] {
        return Loaded(mParentVault) && Loaded(mChildVault) && Loaded(mTrackVault) && Loaded(mRegionVault);
    };
    GManager *manager = GManager::Get();
    // With everything in memory, nothing is unloaded either. Without a manager the call returns
    // with the vaults as they are.
    if (all() || !manager)
        return;
    GVault *keep[] = {mChildVault, mRegionVault, mTrackVault};
    // Transient track, race and region vaults of other races are dropped first to make room; the
    // three this race uses are kept. Entries may be null, for a race without a layout, for
    // example.
    manager->UnloadTransientVaults(keep, 3, GVault::kFlag_Track | GVault::kFlag_Race | GVault::kFlag_Region);
    if (!all()) {
        // The parent comes first: it holds the race's own collection.
        GVault *group[] = {mParentVault, mRegionVault, mTrackVault, mChildVault};
        manager->LoadSyncTransient(group, 4);
    }
}

// The record refers to data in the vault, so it goes before the vault does. The summary stays, and
// with it the key and the getters it covers; RecordPointer and RecordText give null and
// RecordLength gives 0 until a new record is made.
void GRaceParameters::NotifyParentVaultUnloading() {
    delete mRaceRecord;
    mRaceRecord = nullptr;
}

void GRaceParameters::NotifyParentVaultLoaded() {
    // An existing record is kept, so repeated calls do no harm. Parent and track vault must both
    // be in, and whichever comes last gets past this test.
    if (mRaceRecord || !Loaded(mParentVault) || !Loaded(mTrackVault))
        return;
    if (mIndex && (mIndex->mFlags & GRaceIndexData::kFlag_Custom)) {
        // Repeats the steps of the GRaceCustom constructor: open the source race, then give the
        // record the custom key and its parent again. The key is the one in the summary, so
        // lookups by key still find the race.
        mRaceRecord = new Attrib::Gen::gameplay(mIndex->mParentKey);
        if (!mRaceRecord)
            return;
        mRaceRecord->Modify(mIndex->mKey, 0);
        mRaceRecord->SetParent(mIndex->mParentKey);
        // The fresh record starts with the source's values, so the lap count kept in the summary
        // is written into it again. The cast is valid because kFlag_Custom is set by the
        // GRaceCustom constructor.
        if (GetNumHeats() < 2 && GetIsLoopingRace())
            static_cast<GRaceCustom *>(this)->SetNumLaps(mIndex->mNumLaps);
    } else if (mIndex) {
        mRaceRecord = new Attrib::Gen::gameplay(mIndex->mKey);
    }
}

GActivity *GRaceParameters::GetActivity() const {
    return FindObject<GActivity>(GetCollectionKey());
}

// The summary comes first, so the key survives the loss of the record. 0 means that there is
// neither.
uint32_t GRaceParameters::GetCollectionKey() const {
    if (mIndex)
        return mIndex->mKey;
    return mRaceRecord ? mRaceRecord->GetCollection() : 0;
}

// Reading the race record.

const void *GRaceParameters::RecordPointer(uint32_t key, uint32_t index) const {
    return mRaceRecord ? mRaceRecord->GetAttributePointer(key, index) : nullptr;
}

uint32_t GRaceParameters::RecordLength(uint32_t key) const {
    return mRaceRecord ? mRaceRecord->Get(key).GetLength() : 0;
}

bool GRaceParameters::RecordFlag(uint32_t key) const {
    // Read as its byte: data may hold any value there.
    return Record<uint8_t>(key) != 0;
}

const char *GRaceParameters::RecordText(uint32_t key, uint32_t index) const {
    return mRaceRecord ? TextOf(*mRaceRecord, key, index) : nullptr;
}

const char *GRaceParameters::TextOf(const Attrib::Instance &instance, uint32_t key, uint32_t index) {
    // Static, so the type name is hashed once and not on every read.
    static const Attrib::Type kText = Attrib::StringToTypeID("char*");
    // Another type's bytes would be taken for a pointer below.
    if (instance.Get(key).GetType() != kText)
        return nullptr;
    // The data stores the pointer as a bPtr32, not as a native one, so it has to be read through
    // get().
    const auto *text = static_cast<const bPtr32<const char> *>(instance.GetAttributePointer(key, index));
    return text ? text->get() : nullptr;
}

// With a summary the flag is answered without loading a vault, even while the record is gone.
bool GRaceParameters::SummaryFlag(uint32_t flag, uint32_t key) const {
    if (mIndex)
        return (mIndex->mFlags & flag) != 0;
    EnsureLoaded();
    return RecordFlag(key);
}

// From the summary.

int GRaceParameters::GetNumRaceLaps() const {
    return mIndex ? mIndex->mNumLaps : Record<int32_t>(kNumLaps);
}

// The summary's text is returned in place and not copied: it changes with SetEventId and lives as
// long as the summary.
const char *GRaceParameters::GetEventID() const {
    return mIndex ? mIndex->mEventID : RecordText(kEventID);
}

uint32_t GRaceParameters::GetEventHash() const {
    if (mIndex)
        return mIndex->mRaceHash;
    EnsureLoaded();
    return Attrib::StringHash32(RecordText(kEventID));
}

float GRaceParameters::GetRivalBestTime() const {
    return mIndex ? static_cast<float>(mIndex->mRivalBest) : Record<float>(kRivalBestTime);
}

float GRaceParameters::GetTrackRecord() const {
    return mIndex ? mIndex->mTrackRecord : Record<float>(kTrackRecord);
}

int GRaceParameters::GetNumHeats() const {
    return mIndex ? mIndex->mNumHeats : Record<int32_t>(kNumHeats);
}

float GRaceParameters::GetCashValue() const {
    return mIndex ? static_cast<float>(mIndex->mCash) : Record<float>(kCashValue);
}

int GRaceParameters::GetLocalizationTag() const {
    if (mIndex)
        return mIndex->mLocalizationTag;
    const int tag = Record<int32_t>(kLocalizationTag);
    // Tags 10 and 11 are folded into 7 and 8 on the way from the record. The summary already holds
    // the folded value, so it is returned as it is above.
    return tag == 10 ? 7 : tag == 11 ? 8 : tag;
}

// The length of the whole race, not of a lap: a looping layout of 3000 m with 3 laps gives 9000,
// while a layout that does not loop gives its own length. The summary holds the finished product.
// Without a layout or a stored length the result is 0.
float GRaceParameters::GetRaceLengthMeters() const {
    if (mIndex)
        return mIndex->mLength;
    EnsureLoaded();
    const uint32_t layout = Record<uint32_t>(kTrackLayout);
    const auto *length =
        layout
            ? static_cast<const float *>(Attrib::Gen::gameplay(layout).GetAttributePointer(kTrackLength, 0))
            : nullptr;
    const float meters = length ? *length : 0.0f;
    return RecordFlag(kIsLoopingRace) ? meters * static_cast<float>(Record<int32_t>(kNumLaps)) : meters;
}

GRace::Type GRaceParameters::GetRaceType() const {
    if (mIndex)
        return static_cast<GRace::Type>(mIndex->mRaceType);
    EnsureLoaded();
    if (!mRaceRecord)
        return GRace::kRaceType_None;
    // First type number of each variant, by variant number. Entry 0 is a filler, as variants start
    // at 1. The bases go up by 3 for the three handicap choices, but by 4 from 12 to 16 and from
    // 19 to 23, where 15 and 22 are left out.
    static constexpr int kBase[] = {-1, 0, 3, 6, 9, 12, 16, 19, 23, 26, 29};
    const int32_t variant = Record<int32_t>(kVariant);
    if (variant < 1 || variant > 10)
        return GRace::kRaceType_None;
    const GRace::HandicapMode h = GetHandicapMode();
    // Variant 3 with the Performance handicap gives 6 + 1 = 7. Group handicap arrives here as None
    // and so adds 0; any mode other than None and Performance adds 2.
    const int offset = h == GRace::kHandicap_None ? 0 : h == GRace::kHandicap_Performance ? 1 : 2;
    return static_cast<GRace::Type>(kBase[variant] + offset);
}

uint32_t GRaceParameters::GetPlayerCarTypeHash() const {
    if (mIndex)
        return mIndex->mPlayerCarTypeHash;
    EnsureLoaded();
    const char *car = RecordText(kPlayerCarType);
    // Preset rides are hashed in upper case and other cars by the attribute hash, so whoever
    // compares this value must check GetUsePresetRide to know which hash it is.
    return RecordFlag(kUsePresetRide) ? bStringHashUpper(car) : Attrib::StringHash32(car);
}

uint32_t GRaceParameters::GetTrackLayout() const {
    if (mIndex)
        return mIndex->mTrackLayout;
    EnsureLoaded();
    return Record<uint32_t>(kTrackLayout);
}

// The layout names no track directly; the track is derived from it, and the summary spares that
// step.
uint32_t GRaceParameters::GetTrack() const {
    if (mIndex)
        return mIndex->mTrack;
    EnsureLoaded();
    return GTorquewayGame::GetTrackFromTrackLayout(Record<uint32_t>(kTrackLayout));
}

uint32_t GRaceParameters::GetTrackRecordHolder() const {
    if (mIndex)
        return mIndex->mTrackRecordHolder;
    EnsureLoaded();
    return mRaceRecord ? Attrib::StringToKey(RecordText(kTrackRecordHolder)) : 0;
}

// Ties a getter to its summary bit and to the record key it falls back on. GenerateIndex fills the
// bit from the same getter, so bit and key must mean the same flag, or the answer changes once the
// summary is in use.
#define TW_SUMMARY_FLAG(getter, bit, key)                                                                    \
    bool GRaceParameters::getter() const {                                                                   \
        return SummaryFlag(GRaceIndexData::bit, key);                                                        \
    }
TW_SUMMARY_FLAG(GetInitiallyUnlockedQuickRace, kFlag_InitiallyUnlockedQuickRace, kAvailableQR)
TW_SUMMARY_FLAG(GetInitiallyUnlockedOnline, kFlag_InitiallyUnlockedOnline, kAvailableOnline)
TW_SUMMARY_FLAG(GetInitiallyUnlockedChallenge, kFlag_InitiallyUnlockedChallenge, kInitiallyUnlocked)
TW_SUMMARY_FLAG(GetIsDDayRace, kFlag_DDayRace, kDDayRace)
TW_SUMMARY_FLAG(GetIsBossRace, kFlag_BossRace, kBossRace)
TW_SUMMARY_FLAG(GetIsPursuitRace, kFlag_PursuitRace, kPursuitRace)
TW_SUMMARY_FLAG(GetIsLoopingRace, kFlag_LoopingRace, kIsLoopingRace)
TW_SUMMARY_FLAG(GetRankPlayersByPoints, kFlag_RankPlayersByPoints, kRankPlayersByPoints)
TW_SUMMARY_FLAG(GetRankPlayersByDistance, kFlag_RankPlayersByDistance, kRankPlayersByDistance)
TW_SUMMARY_FLAG(GetCopsEnabled, kFlag_CopsEnabled, kCopsInRace)
TW_SUMMARY_FLAG(GetScriptedCopsInRace, kFlag_ScriptedCopsInRace, kScriptedCopsInRace)
TW_SUMMARY_FLAG(GetNeverInQuickRace, kFlag_NeverInQuickRace, kNeverInQuickRace)
TW_SUMMARY_FLAG(GetIsChallengeSeriesRace, kFlag_ChallengeSeriesRace, kChallengeSeriesRace)
TW_SUMMARY_FLAG(GetIsCollectorsEditionRace, kFlag_CollectorsEditionRace, kCollectorsEditionRace)
TW_SUMMARY_FLAG(GetIsTutorialRace, kFlag_TutorialRace, kTutorialRace)
TW_SUMMARY_FLAG(GetIsOnlineOnlyRace, kFlag_OnlineOnlyRace, kOnlineOnlyRace)
TW_SUMMARY_FLAG(GetIsRaceWarsRace, kFlag_RaceWarsRace, kRaceWarsRace)
TW_SUMMARY_FLAG(GetUsePresetRide, kFlag_UsePresetRide, kUsePresetRide)
TW_SUMMARY_FLAG(GetIsPracticeMode, kFlag_PracticeMode, kIsPracticeMode)
TW_SUMMARY_FLAG(GetIsSlotcarRace, kFlag_SlotcarRace, kIsSlotcarRace)
#undef TW_SUMMARY_FLAG

// Always from the race record.

#define TW_RECORD(type, getter, read, key)                                                                   \
    type GRaceParameters::getter() const {                                                                   \
        EnsureLoaded();                                                                                      \
        return read;                                                                                         \
    }
#define TW_RECORD_VALUE(type, getter, stored, key)                                                           \
    TW_RECORD(type, getter, static_cast<type>(Record<stored>(key)), key)
#define TW_RECORD_FLAG(getter, key) TW_RECORD(bool, getter, RecordFlag(key), key)
#define TW_RECORD_TEXT(getter, key) TW_RECORD(const char *, getter, RecordText(key), key)
TW_RECORD_VALUE(float, GetTimeLimit, float, kTimeLimit)
TW_RECORD_FLAG(GetNoPostRaceScreen, kNoPostRaceScreen)
TW_RECORD_VALUE(float, GetInitialPlayerSpeed, float, kInitialPlayerSpeed)
TW_RECORD_FLAG(GetIsRollingStart, kRollingStart)
TW_RECORD_VALUE(int, GetKnockoutsPerLap, int32_t, kKnockoutsPerLap)
TW_RECORD_FLAG(GetCatchUp, kCatchUp)
TW_RECORD_TEXT(GetCatchUpSkill, kCatchUpSkill)
TW_RECORD_TEXT(GetCatchUpSpread, kCatchUpSpread)
TW_RECORD_VALUE(float, GetCatchUpIntegral, float, kCatchUpIntegral)
TW_RECORD_VALUE(float, GetCatchUpDerivative, float, kCatchUpDerivative)
TW_RECORD_FLAG(GetCheckpointsVisible, kCheckpointsVisible)
TW_RECORD_TEXT(GetTrafficPattern, kTrafficPattern)
TW_RECORD_VALUE(int, GetTrafficDensity, int32_t, kTrafficLevel)
TW_RECORD_VALUE(float, GetStartTime, float, kStartTime)
TW_RECORD_VALUE(uint32_t, GetForcePlayerAtGridPosition, uint32_t, kForcePlayerAtGridPosition)
TW_RECORD_VALUE(uint32_t, GetWheelsAllowedOffTrack, uint32_t, kWheelsAllowedOffTrack)
TW_RECORD_VALUE(float, GetPointsPerSecond, float, kPointsPerSecond)
TW_RECORD_VALUE(float, GetSectorDominationPoints, float, kSectorDominationPoints)
TW_RECORD_FLAG(GetIsFinalKingRace, kFinalKingRace)
TW_RECORD_FLAG(GetIsPinkSlipRace, kIsPinkSlipRace)
TW_RECORD_FLAG(GetHeadsupStart, kHeadsupStart)
TW_RECORD_VALUE(uint32_t, GetPerformanceMatchOverrideMaxPercent, uint32_t,
                kPerformanceMatchOverrideMaxPercent)
TW_RECORD_VALUE(uint32_t, GetPerformanceMatchOverrideMinPercent, uint32_t,
                kPerformanceMatchOverrideMinPercent)
TW_RECORD_VALUE(GRace::EventStyle, GetEventStyle, int32_t, kEventStyle)
TW_RECORD_VALUE(GRace::Behaviour, GetBehaviour, int32_t, kRaceBehaviour)
TW_RECORD_TEXT(GetTutorialMovie, kTutorialMovie)
TW_RECORD_TEXT(GetIntroNIS, kIntroNIS)
TW_RECORD_TEXT(GetQuickRaceNIS, kQuickRaceNIS)
TW_RECORD_VALUE(float, GetTargetTime, float, kTargetTime)
TW_RECORD(int, GetNumOpponents, static_cast<int>(RecordLength(kOpponents)), kOpponents)
#undef TW_RECORD_TEXT
#undef TW_RECORD_FLAG
#undef TW_RECORD_VALUE
#undef TW_RECORD

GRace::HandicapMode GRaceParameters::GetHandicapMode() const {
    EnsureLoaded();
    const int32_t mode = Record<int32_t>(kHandicapMode);
    // Group is reported as None, so callers never get Group from here; other values pass through
    // unchecked.
    return mode == GRace::kHandicap_Group ? GRace::kHandicap_None : static_cast<GRace::HandicapMode>(mode);
}

GRace::Difficulty GRaceParameters::GetDifficulty() const {
    EnsureLoaded();
    const int32_t level = Record<int32_t>(kDifficultyLevel);
    // Up to 33 is Easy, 34 to 66 Medium and 67 upward Hard. The 33, 66 and 100 written by
    // SetDifficulty each land in their own band, so moving a limit here means checking them too.
    if (level < 34)
        return GRace::kRaceDifficulty_Easy;
    return level > 66 ? GRace::kRaceDifficulty_Hard : GRace::kRaceDifficulty_Medium;
}

// Course geometry.

uint32_t GRaceParameters::LayoutKey(uint32_t listKey, uint32_t index) const {
    // Gives the key of one entry in a list of the track layout, or 0 without a layout or such an
    // entry; callers take 0 as no object. GetTrackLayout loads nothing when the summary has the
    // answer, so callers that need the layout's data in memory call EnsureLoaded first.
    const uint32_t layout = GetTrackLayout();
    if (!layout)
        return 0;
    const auto *key =
        static_cast<const uint32_t *>(Attrib::Gen::gameplay(layout).GetAttributePointer(listKey, index));
    return key ? *key : 0;
}

uint32_t GRaceParameters::LayoutLength(uint32_t listKey) const {
    const uint32_t layout = GetTrackLayout();
    return layout ? Attrib::Gen::gameplay(layout).Get(listKey).GetLength() : 0;
}

// Without a collection the result is the zero vector, which looks the same as a point at the
// origin. For the finish, HasFinishLine tells the two apart.
void GRaceParameters::PositionOf(uint32_t collectionKey, UMath::Vector3 &position) {
    if (!collectionKey) {
        position = UMath::Vector3::kZero;
        return;
    }
    ExtractPosition(Attrib::Gen::gameplay(collectionKey), position);
}

// A missing collection gives a zero vector here too, which is no unit direction, so it must not be
// normalised unchecked. The offset is in degrees; GRaceCustom passes 180 for a reversed race.
void GRaceParameters::DirectionOf(uint32_t collectionKey, UMath::Vector3 &direction, float angleOffset) {
    if (!collectionKey) {
        direction = UMath::Vector3::kZero;
        return;
    }
    ExtractDirection(Attrib::Gen::gameplay(collectionKey), direction, angleOffset);
}

unsigned int GRaceParameters::GetNumCheckpoints() const {
    EnsureLoaded();
    return LayoutLength(kCheckpoint);
}

// The index counts in the layout's stored order. The key alone is not enough: the trigger is
// looked up among the live objects.
GTrigger *GRaceParameters::GetCheckpoint(unsigned int index) const {
    EnsureLoaded();
    const uint32_t key = LayoutKey(kCheckpoint, index);
    return key ? FindObject<GTrigger>(key) : nullptr;
}

void GRaceParameters::GetCheckpointPosition(unsigned int index, UMath::Vector3 &position) const {
    EnsureLoaded();
    PositionOf(LayoutKey(kCheckpoint, index), position);
}

void GRaceParameters::GetCheckpointDirection(unsigned int index, UMath::Vector3 &direction) const {
    EnsureLoaded();
    DirectionOf(LayoutKey(kCheckpoint, index), direction, 0.0f);
}

// With 5 checkpoints these give 0 to 4 and the finish gives 5, one past the last. Anything else,
// null included, gives 0, the same as the first checkpoint.
unsigned int GRaceParameters::GetCheckpointIndex(const GRuntimeInstance *instance) const {
    if (!instance)
        return 0;
    const uint32_t key = instance->GetCollectionKey();
    const unsigned int count = LayoutLength(kCheckpoint);
    for (unsigned int i = 0; i < count; ++i)
        if (LayoutKey(kCheckpoint, i) == key)
            return i;
    // Only looked at when no checkpoint matched, so a finish trigger that is also a checkpoint
    // keeps its checkpoint index.
    const uint32_t finish = LayoutKey(kracefinish, 0);
    return finish && finish == key ? count : 0;
}

unsigned int GRaceParameters::GetNumShortcuts() const {
    EnsureLoaded();
    return LayoutLength(kShortcuts);
}

GMarker *GRaceParameters::GetShortcut(unsigned int index) const {
    EnsureLoaded();
    const uint32_t key = LayoutKey(kShortcuts, index);
    return key ? FindObject<GMarker>(key) : nullptr;
}

unsigned int GRaceParameters::GetNumBarrierExemptions() const {
    EnsureLoaded();
    return LayoutLength(kBarrierExemptions);
}

GMarker *GRaceParameters::GetBarrierExemption(unsigned int index) const {
    EnsureLoaded();
    const uint32_t key = LayoutKey(kBarrierExemptions, index);
    return key ? FindObject<GMarker>(key) : nullptr;
}

// Tells only that the layout names a finish, not that its trigger exists at the moment;
// GetFinishTrigger looks for the object.
bool GRaceParameters::HasFinishLine() const {
    EnsureLoaded();
    return LayoutKey(kracefinish, 0) != 0;
}

GTrigger *GRaceParameters::GetFinishTrigger() const {
    const uint32_t key = LayoutKey(kracefinish, 0);
    return key ? FindObject<GTrigger>(key) : nullptr;
}

void GRaceParameters::GetStartPosition(UMath::Vector3 &position) const {
    EnsureLoaded();
    PositionOf(LayoutKey(kracestart, 0), position);
}

void GRaceParameters::GetStartDirection(UMath::Vector3 &direction) const {
    EnsureLoaded();
    DirectionOf(LayoutKey(kracestart, 0), direction, 0.0f);
}

void GRaceParameters::GetFinishPosition(UMath::Vector3 &position) const {
    EnsureLoaded();
    PositionOf(LayoutKey(kracefinish, 0), position);
}

void GRaceParameters::GetFinishDirection(UMath::Vector3 &direction) const {
    EnsureLoaded();
    DirectionOf(LayoutKey(kracefinish, 0), direction, 0.0f);
}

unsigned int GRaceParameters::GetEnabledSelectionSetCount() const {
    unsigned int count = LayoutLength(kEnableSelectionSet);
    // A sector shootout also enables the sector sets. GetEnabledSelectionSetName makes the same
    // test, and the two must agree or indices below this count would have no name.
    if (Record<int32_t>(kVariant) == GRace::kRaceVariant_SectorShootout)
        count += LayoutLength(kSectorSelectionSet);
    return count;
}

const char *GRaceParameters::GetEnabledSelectionSetName(unsigned int index) const {
    EnsureLoaded();
    const uint32_t layout = GetTrackLayout();
    if (!layout)
        return nullptr;
    const Attrib::Gen::gameplay track(layout);
    const unsigned int enabled = track.Get(kEnableSelectionSet).GetLength();
    uint32_t key = kEnableSelectionSet;
    // Indices run through the enabled sets and then the sector sets: with 2 enabled, index 3 is
    // sector set 1. In other variants an index past the first list gives null.
    if (index >= enabled) {
        if (Record<int32_t>(kVariant) != GRace::kRaceVariant_SectorShootout)
            return nullptr;
        index -= enabled;
        key = kSectorSelectionSet;
    }
    return TextOf(track, key, index);
}

namespace {

// A barrier list counts only when of its type: another type's elements are
// no spline numbers (and may be narrower) or text pointers.
unsigned int BarrierLength(const Attrib::Gen::gameplay &track, uint32_t key, const char *type) {
    const Attrib::Attribute a = track.Get(key);
    return a.GetType() == Attrib::StringToTypeID(type) ? a.GetLength() : 0;
}

// Barrier reads these entries as int16_t, which is why the list has to be of type short.
unsigned int SplineBarriers(const Attrib::Gen::gameplay &track) {
    return BarrierLength(track, kBarriers, "short");
}

// Barrier i: a spline number, or past those a text.
struct BarrierRef {
    // Decides which of the next two fields counts.
    bool spline;
    // Negative for a flipped barrier; the spline itself is the absolute value.
    int number;
    // A leading '*' marks a flipped barrier and is no part of the name.
    const char *text;
};

BarrierRef Barrier(uint32_t layout, unsigned int index) {
    // Also the answer without a layout: no spline and no text, which reads as an empty name and
    // not flipped.
    BarrierRef b{false, 0, nullptr};
    if (!layout)
        return b;
    const Attrib::Gen::gameplay track(layout);
    const unsigned int splines = SplineBarriers(track);
    // Spline barriers come first: with 3 of them, index 2 is the last spline and index 4 is text 1
    // of the extra list.
    if (index < splines) {
        const auto *n = static_cast<const int16_t *>(track.GetAttributePointer(kBarriers, index));
        b.spline = true;
        b.number = n ? *n : 0;
        return b;
    }
    b.text = GRaceParameters::TextOf(track, kBarriersExtra, index - splines);
    return b;
}

} // namespace

// Counts both lists in the order Barrier uses, so every index below the result falls in one of
// them. A list of the wrong type adds 0.
unsigned int GRaceParameters::GetBarrierCount() const {
    const uint32_t layout = GetTrackLayout();
    if (!layout)
        return 0;
    const Attrib::Gen::gameplay track(layout);
    return SplineBarriers(track) + BarrierLength(track, kBarriersExtra, "char*");
}

void GRaceParameters::GetBarrierName(unsigned int index, char *buffer, unsigned int size) const {
    if (!buffer || size == 0)
        return;
    EnsureLoaded();
    const BarrierRef b = Barrier(GetTrackLayout(), index);
    if (b.spline) {
        // The sign only marks flipping, so -12 and 12 both give BARRIER_SPLINE_12;
        // GetBarrierIsFlipped tells them apart.
        bSNPrintf(buffer, static_cast<int>(size), "BARRIER_SPLINE_%d", b.number < 0 ? -b.number : b.number);
        return;
    }
    // An index past both lists ends up here with no text, and the buffer gets an empty string.
    const char *name = b.text ? b.text : "";
    if (*name == '*')
        ++name;
    bSafeStrCpy(buffer, name, static_cast<int>(size));
}

bool GRaceParameters::GetBarrierIsFlipped(unsigned int index) const {
    EnsureLoaded();
    const BarrierRef b = Barrier(GetTrackLayout(), index);
    // Spline 0 can't be marked as flipped, having no negative. It is also what an unreadable entry
    // counts as.
    return b.spline ? b.number < 0 : (b.text && *b.text == '*');
}

// Works on the type numbers that GetRaceType builds, so these ranges follow its base table. The
// numbers left out between them, 15, 22 and 32, have no unit, nor does anything outside 0..35.
ScoreUnitType GRaceParameters::GetScoreUnitType() const {
    const int t = GetRaceType();
    if ((t >= 0 && t <= 2) || (t >= 6 && t <= 14) || (t >= 16 && t <= 18) || t == 33 || t == 35)
        return kScore_Time;
    if ((t >= 3 && t <= 5) || t == 34)
        return kScore_Speed;
    if ((t >= 19 && t <= 21) || (t >= 23 && t <= 31))
        return kScore_Points;
    return kScore_None;
}

// Undoes the sum in GetRaceType and drops the handicap: types 6, 7 and 8 are all Circuit. Types 33
// to 35 lie outside that scheme and are sorted out first.
GRace::Variant GRaceParameters::GetRaceVariant(GRace::Type type) {
    const int t = type;
    if (t == 34)
        return GRace::kRaceVariant_TopSpeed;
    if (t == 33 || t == 35)
        return GRace::kRaceVariant_Circuit;
    // Each range is one base of GetRaceType's table and the two numbers after it, so the two
    // tables must change together. 15 and 22 are in no range and come out as Invalid.
    static constexpr struct {
        int first, last;
        GRace::Variant variant;
    } kRanges[] = {{0, 2, GRace::kRaceVariant_SpeedChallenge}, {3, 5, GRace::kRaceVariant_TopSpeed},
                   {6, 8, GRace::kRaceVariant_Circuit},        {9, 11, GRace::kRaceVariant_SectorShootout},
                   {12, 14, GRace::kRaceVariant_TimeAttack},   {16, 18, GRace::kRaceVariant_Drag},
                   {19, 21, GRace::kRaceVariant_Drag_Wheelie}, {23, 25, GRace::kRaceVariant_Drift_Solo},
                   {26, 28, GRace::kRaceVariant_Drift_Race},   {29, 31, GRace::kRaceVariant_Drift_Tandem}};
    for (const auto &r : kRanges)
        if (t >= r.first && t <= r.last)
            return r.variant;
    return GRace::kRaceVariant_Invalid;
}

// Coarser than the variant and without its gaps: 15 counts as Grip and 22 as Drag, although
// GetRaceVariant knows neither. Types 33 to 35 have a variant but no mode.
GRace::Mode GRaceParameters::GetRaceMode(GRace::Type type) {
    const int t = type;
    if (t >= 0 && t <= 5)
        return GRace::kRaceMode_HighSpeedChallenge;
    if (t >= 6 && t <= 15)
        return GRace::kRaceMode_Grip;
    if (t >= 16 && t <= 22)
        return GRace::kRaceMode_Drag;
    if (t >= 23 && t <= 31)
        return GRace::kRaceMode_Drift;
    return GRace::kRaceMode_None;
}

void GRaceParameters::ExtractPosition(const Attrib::Gen::gameplay &instance, UMath::Vector3 &out) {
    const UMath::Vector3 &p = instance.Position();
    // The stored axes are in another order, and one has the opposite sign: a stored (1, 2, 3)
    // becomes (-2, 3, 1). A stored position must pass through here before it is compared with one
    // already converted.
    out = UMath::Vector3(-p.y, p.z, p.x);
}

void GRaceParameters::ExtractDirection(const Attrib::Gen::gameplay &instance, UMath::Vector3 &out,
                                       float angleOffset) {
    UMath::Matrix4 m;
    // The stored rotation is in degrees and the matrix wants turns, with the opposite sign: 90
    // degrees gives -0.25, and with an offset of 180 it gives -0.75.
    UMath::MultYRot(UMath::Matrix4::kIdentity, -(instance.Rotation() + angleOffset) / 360.0f, m);
    UMath::Vector4 d;
    // Turns the forward axis, +z. Its w is 0, as for a direction, so a translation would not
    // affect it.
    UMath::Mult(UMath::Vector4(0.0f, 0.0f, 1.0f, 0.0f), m, d);
    out = UMath::Vector3(d.x, d.y, d.z);
}

// Reads the record without loading anything, so the vaults must be in memory by then.
int GRaceParameters::GetHeatSize() const {
    return Record<int32_t>(EventKeys::kHeatSize);
}
