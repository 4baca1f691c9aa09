/*
 * Runs one race day: its list of races and events, the scores of the visit, and what winning or
 * dominating it opens and pays. Settings are read by key from an attribute collection, while
 * scores, rankings and won races live in the object and pass through Save and Load. An event is
 * chosen with StartEventFromKey and run with StartCurrentEvent; StartRace then hands a copy of the
 * race to the manager. Custom race days also own a writer whose record is turned into race copies
 * each time Prepare runs. Unlock brings the career record up to date before it opens other race
 * days and pushes rewards.
 */
#include "Gameplay/Torqueway/GHub.hpp"

#include <cstdio>
#include <cstring>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GCareerStatsKeys.hpp"
#include "Gameplay/Torqueway/GHubWriter.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Nokra/bMemory.hpp"
#include "World/DynamicAds.hpp"
#include "Generated/Messages/MHubCarChanged.hpp"
#include "Generated/Messages/MHubEventStarted.hpp"
#include "Generated/Messages/MNotifyMovieFinished.hpp"
#include "Gameplay/Torqueway/GHubKeys.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/Sim.hpp"
#include "eventsys/EventSys.hpp"

using namespace HubKeys;

namespace {

// Text attributes hold a 32-bit pointer, not the characters. The result is null when the attribute
// is absent.
const char *TextOf(const Attrib::Gen::gameplay &g, uint32_t key) {
    const auto *text = static_cast<const bPtr32<const char> *>(g.GetAttributePointer(key, 0));
    return text ? text->get() : nullptr;
}

constexpr const char *kGameplayPort = "Gameplay";
constexpr const char *kFrontendPort = "Frontend";

// The type is checked before the cast, because the key may name an instance of another kind.
GActivity *ActivityOf(uint32_t key) {
    if (!key || !GManagerBase::mObj)
        return nullptr;
    GRuntimeInstance *instance = GManagerBase::mObj->FindInstance(key);
    return instance && instance->GetType() == kGameplayObjType_Activity ? static_cast<GActivity *>(instance)
                                                                        : nullptr;
}

// Only the two local users have a score.
bool IsUser(int user) {
    return user == 0 || user == 1;
}

} // namespace

GCareerElement::GCareerElement(uint32_t key) : mGameplay(new Attrib::Gen::gameplay(key)), mKey(key) {}

GCareerElement::~GCareerElement() = default;

const char *GCareerElement::GetName() const {
    return TextOf(*mGameplay, kDebugName);
}

GHub::GHub(const uint32_t &key) : GCareerElement(key) {
    if (IsCustomHub())
        mHubWriter = std::make_unique<GHubWriter>(this);
}

// Makes a race day at run time as a changeable clone of another. On an early return mKey stays 0,
// the key the base was built with.
GHub::GHub(const Attrib::Instance *source, const char *name) : GCareerElement(0) {
    if (!source || !source->GetConstCollection() || !name)
        return;
    const Attrib::Key key = source->GenerateUniqueKey(name);
    *mGameplay = Attrib::Gen::gameplay(*source);
    if (!mGameplay->Modify(key, 0) || !mGameplay->Clone(*source))
        return;
    mKey = key;
    const size_t n = std::strlen(name);
    // The hub_id attribute stores only a pointer, so the text needs a copy that lives as long as
    // the collection. If the allocation fails, hub_id keeps the value taken from the source.
    mCloneName = static_cast<char *>(bMalloc(static_cast<int>(n + 1), 0));
    if (mCloneName) {
        std::memcpy(mCloneName, name, n + 1);
        bPtr32<const char> id{};
        id.set(mCloneName);
        WriteOwn(kHub_id, id);
    }
    if (IsCustomHub())
        mHubWriter = std::make_unique<GHubWriter>(this);
}

GHub::~GHub() {
    // The career never stands at a race day that is gone.
    if (GTorquewayGame::mObj && GTorquewayGame::mObj->GetCurrentHub() == this)
        GTorquewayGame::mObj->SetCurrentHub(nullptr);
    mHubWriter.reset();
    // The collection goes with the instance; its hub_id points at the text.
    mGameplay.reset();
    if (mCloneName)
        bFree(mCloneName);
}

// Gives an attribute that may be written without touching the collection it was inherited from.
// Collections that are not dynamic yield an invalid attribute, which makes WriteOwn and
// SetListLength return false.
Attrib::Attribute GHub::OwnAttribute(uint32_t key, uint32_t count) {
    auto *own = const_cast<Attrib::Collection *>(mGameplay->GetConstCollection());
    if (!own || !own->IsDynamic())
        return Attrib::Attribute();
    Attrib::Attribute a = own->Get(*mGameplay, key);
    if (a.IsValid() && a.GetCollection() == own)
        return a;
    // Inherited: a local copy with the inherited values; absent: a new one.
    const bool made =
        a.IsValid() ? own->CopyAttribute(key, a.GetCollection()) : own->AddAttribute(key, count);
    return made ? own->Get(*mGameplay, key) : Attrib::Attribute();
}

template <class T> bool GHub::WriteOwn(uint32_t key, const T &value) {
    Attrib::Attribute a = OwnAttribute(key, 1);
    return a.IsValid() && a.Set<T>(0, value);
}

// A newly added attribute is created with n entries already, so SetLength is needed only when the
// length differs.
bool GHub::SetListLength(uint32_t key, uint32_t n) {
    Attrib::Attribute a = OwnAttribute(key, n);
    return a.IsValid() && (a.GetLength() == n || a.SetLength(n));
}

uint32_t GHub::ListLength(uint32_t list) const {
    return mGameplay->Get(list).GetLength();
}

// A missing entry reads as 0, which the callers take to mean no key.
uint32_t GHub::ListEntry(uint32_t list, uint32_t index) const {
    const auto *v = static_cast<const uint32_t *>(mGameplay->GetAttributePointer(list, index));
    return v ? *v : 0;
}

// A missing number reads as 0 too. A race day without a win threshold is therefore won by any
// score above 0, unless its kind rules that out.
int GHub::IntAttribute(uint32_t key) const {
    const auto *v = static_cast<const int32_t *>(mGameplay->GetAttributePointer(key, 0));
    return v ? *v : 0;
}

bool GHub::BoolAttribute(uint32_t key) const {
    // Read as its byte: data may hold any value there.
    const auto *v = static_cast<const uint8_t *>(mGameplay->GetAttributePointer(key, 0));
    return v && *v != 0;
}

const char *GHub::GetHubID() const {
    const char *id = TextOf(*mGameplay, kHub_id);
    return id ? id : "";
}

int GHub::GetHubType() const {
    return IntAttribute(kHubType);
}

int GHub::GetHubTierLocation() const {
    return IntAttribute(kCareerMapLocation);
}

bool GHub::IsDDayHub() const {
    return mKey == kDDayHub;
}

bool GHub::IsChallenge() const {
    return BoolAttribute(kChallengeHub);
}

bool GHub::IsShowdown() const {
    return BoolAttribute(kShowDownHub);
}

bool GHub::IsSequenceHub() const {
    return BoolAttribute(kShowdownSequenceHub);
}

bool GHub::IsCEOnly() const {
    return BoolAttribute(kCEOnly);
}

bool GHub::IsTestOnly() const {
    return BoolAttribute(kTestOnlyHub);
}

bool GHub::IsDLC() const {
    return BoolAttribute(kIsDLC);
}

// The attribute names another collection, and the organisation number is read from there; 0 means
// none.
int GHub::GetOrgBody() const {
    const uint32_t org = ListEntry(kOrgBody, 0);
    if (!org)
        return 0;
    const Attrib::Gen::gameplay body(org);
    const auto *v = static_cast<const int32_t *>(body.GetAttributePointer(kOrganization, 0));
    return v ? *v : 0;
}

uint32_t GHub::GetScore(int user) const {
    return IsUser(user) ? mScores[user] : 0;
}

uint32_t GHub::GetWinThreshold() const {
    return static_cast<uint32_t>(IntAttribute(kWinThreshold));
}

uint32_t GHub::GetDominateThreshold() const {
    return static_cast<uint32_t>(IntAttribute(kDominateThreshold));
}

// A custom race day's mark grows with its events: four events at difficulty 3 give 1.1 * 5000 * 4
// = 22000. With no events the mark is 0. Other race days read theirs from their data.
uint32_t GHub::GetRecordThreshold() const {
    if (IsCustomHub()) {
        const uint32_t events = mHubWriter ? mHubWriter->mCustomizationRecord.GetEventCount() : 0;
        const float points = GetDifficultyPercent(IntAttribute(kDifficultyLevel)) *
                             CareerStatsKeys::kCustomRecordPointsPerEvent * static_cast<float>(events);
        return static_cast<uint32_t>(points);
    }
    return static_cast<uint32_t>(IntAttribute(kRecordThreshold));
}

float GHub::GetDifficultyPercent(int difficulty) {
    switch (difficulty) {
    case 0:
        return 0.9f;
    case 2:
        return 1.05f;
    case 3:
        return 1.1f;
    // Covers level 1 and values out of range, such as the -1 that a record with difficulty 0 leads
    // to in GHubWriter::LoadCustomizationData.
    default:
        return 0.95f;
    }
}

// A sequence race day offers one race at a time, so it counts 1 until all are won and 0 after
// that. Pass all to get the full list.
uint32_t GHub::GetNumEvents(bool all) const {
    if (IsSequenceHub() && !all)
        return HaveAllRacesBeenWon() ? 0 : 1;
    return ListLength(kRaces) + ListLength(kEvents);
}

uint32_t GHub::GetEventKey(int index, bool all) const {
    const uint32_t races = ListLength(kRaces);
    // The index is ignored here. Won races fill mWonRaces from the front, so with races won in
    // list order the first empty slot has the position of the next race: two wins leave slot 2
    // empty, and the third race is offered.
    if (IsSequenceHub() && !all) {
        for (uint32_t k = 0; k < static_cast<uint32_t>(kMaxWonRaces) && k < races; ++k)
            if (mWonRaces[k] == 0)
                return ListEntry(kRaces, k);
        return 0;
    }
    if (index < 0)
        return 0;
    const uint32_t i = static_cast<uint32_t>(index);
    if (i < races)
        return ListEntry(kRaces, i);
    // Events follow the races in one numbering. With three races and two events, index 4 is the
    // second event and index 5 gives 0.
    return i - races < ListLength(kEvents) ? ListEntry(kEvents, i - races) : 0;
}

// Uses the same numbering as GetEventKey with all set. A key that is not listed gives 0, the same
// as the first entry.
uint32_t GHub::GetEventIndex(uint32_t key) const {
    const uint32_t races = ListLength(kRaces);
    for (uint32_t i = 0; i < races; ++i)
        if (ListEntry(kRaces, i) == key)
            return i;
    const uint32_t events = ListLength(kEvents);
    for (uint32_t i = 0; i < events; ++i)
        if (ListEntry(kEvents, i) == key)
            return races + i;
    return 0;
}

namespace {
const GRaceParameters *ListedRace(const GHub &hub, int index) {
    // As all is false, a sequence race day gives its next race whatever the index.
    const uint32_t key = hub.GetEventKey(index, false);
    return key && GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromKey(key) : nullptr;
}
} // namespace

const char *GHub::GetEventID(int index) const {
    const GRaceParameters *race = ListedRace(*this, index);
    const char *id = race ? race->GetEventID() : nullptr;
    return id ? id : "";
}

uint32_t GHub::GetEventHash(int index) const {
    const GRaceParameters *race = ListedRace(*this, index);
    return race ? race->GetEventHash() : 0;
}

void GHub::SetPracticeMode(bool on) {
    if (on)
        mHubFlags |= kFlag_Practice;
    else
        mHubFlags &= ~uint32_t(kFlag_Practice);
}

// A result of 0 may mean a score of 0 or no result at all; IsEventRaced tells them apart.
int GHub::GetEventScore(uint32_t eventHash) const {
    auto it = mCurrentScores.find(eventHash);
    return it == mCurrentScores.end() ? 0 : static_cast<int>(it->second);
}

uint32_t GHub::GetEventRanking(uint32_t eventHash) const {
    auto it = mCurrentRankings.find(eventHash);
    return it == mCurrentRankings.end() ? 0 : it->second;
}

bool GHub::IsEventRaced(uint32_t eventHash) const {
    return mCurrentRankings.count(eventHash) != 0;
}

void GHub::AppendScore(int playerIndex, int amount) {
    // The sum is unsigned, and a negative amount still subtracts through wraparound: 100 and -30
    // give 70.
    if (IsUser(playerIndex))
        mScores[playerIndex] += static_cast<uint32_t>(amount);
}

// Keeps the better result of repeated tries. Score and ranking are written together, so both maps
// hold the same events; an equal score still replaces the ranking.
void GHub::SetEventData(uint32_t eventHash, int score, int ranking) {
    auto it = mCurrentScores.find(eventHash);
    if (it != mCurrentScores.end() && static_cast<uint32_t>(score) < it->second)
        return;
    mCurrentScores[eventHash] = static_cast<uint32_t>(score);
    mCurrentRankings[eventHash] = static_cast<uint32_t>(ranking);
}

// Empty slots hold 0, so key 0 is reported as won while any slot is free, and SetRaceWon(0) then
// stores nothing.
bool GHub::HasRaceBeenWon(uint32_t raceKey) const {
    for (uint32_t won : mWonRaces)
        if (won == raceKey)
            return true;
    return false;
}

// Each race takes one slot, the first free one, which keeps the order GetEventKey relies on. When
// all slots are taken the race is not recorded.
void GHub::SetRaceWon(uint32_t raceKey) {
    if (HasRaceBeenWon(raceKey))
        return;
    for (uint32_t &slot : mWonRaces)
        if (slot == 0) {
            slot = raceKey;
            return;
        }
}

// With no races listed this is true.
bool GHub::HaveAllRacesBeenWon() const {
    const uint32_t races = ListLength(kRaces);
    for (uint32_t i = 0; i < races; ++i)
        if (!HasRaceBeenWon(ListEntry(kRaces, i)))
            return false;
    return true;
}

bool GHub::AnyUserAbove(uint32_t threshold) const {
    const int users = Sim::GetNumUsers();
    // The score must be above the threshold, not equal to it: a mark of 5000 needs 5001. The loop
    // stops at two users because mScores has two entries.
    for (int u = 0; u < users && u < 2; ++u)
        if (threshold < mScores[u])
            return true;
    return false;
}

bool GHub::IsWon() const {
    // Tested first, so a sequence race day that is also a challenge or showdown goes by its races.
    // Other challenges and showdowns are never won, only dominated.
    if (IsSequenceHub())
        return HaveAllRacesBeenWon();
    if (IsChallenge() || IsShowdown())
        return false;
    return AnyUserAbove(GetWinThreshold());
}

bool GHub::IsDominated() const {
    if (IsSequenceHub())
        return HaveAllRacesBeenWon();
    return AnyUserAbove(GetDominateThreshold());
}

// A sequence race day is settled by its races, so it has no record to beat.
bool GHub::IsRecordBeat() const {
    return !IsSequenceHub() && AnyUserAbove(GetRecordThreshold());
}

bool GHub::GetExitAfterRewards() const {
    return (IsDominatedFirstTime_ThisVisit() && BoolAttribute(kExitWhenDominated)) || IsChallenge() ||
           IsShowdown();
}

// The holder is given as the hash of the racer's name, or -1 when there is no holder or no name.
int GHub::GetRecordHolder() const {
    const uint32_t holder = ListEntry(kRecordHolder, 0);
    if (!holder)
        return -1;
    const Attrib::Gen::gameplay character(holder);
    const char *name = TextOf(character, kRacerName);
    return name && *name ? static_cast<int>(bStringHash(name)) : -1;
}

int GHub::GetLocalizationTag() const {
    return IntAttribute(kLocalizationTag);
}

uint32_t GHub::GetLocalizationNameHash() const {
    char name[32];
    // The text key is built from the tag and then hashed. A result longer than the buffer is cut
    // at 31 characters.
    std::snprintf(name, sizeof(name), kNameFormat, GetLocalizationTag());
    return bStringHash(name);
}

void GHub::Reset() {
    // ApplyResumeSettings sets this flag so that results restored from a save outlive the next
    // Reset. It is cleared below and spares them once only.
    if (!sDontResetScore) {
        mCurrentScores.clear();
        mCurrentRankings.clear();
        mScores[0] = mScores[1] = 0;
        std::memset(mWonRaces, 0, sizeof(mWonRaces));
        mEventCount = 0;
        mHubFlags = 0;
        if (GTorquewayGame::mObj)
            GTorquewayGame::mObj->ResetDamageSaveData();
    }
    sDontResetScore = false;
    // -1 makes the next UpdateSunAndSky start at entry 0 instead of moving on.
    mCurrentSunAndSky = -1;
    if (IsCareerHub() && mTier)
        if (GActivity *activity = ActivityOf(mTier->GetCollectionKey())) {
            // The tier's activity is started afresh with the race day. Nothing runs if the tier's
            // key names no running instance of that type.
            activity->Reset();
            activity->Run();
        }
    if (GOpponentManager::sOpponentManager)
        GOpponentManager::sOpponentManager->SetupHubOpponents();
}

// Moves one entry on per call and stays at the last: a list of three gives 0, 1, 2, 2 after a
// Reset. A race day without its own list uses the length of its track's list; if that is empty
// too, the position stays.
void GHub::UpdateSunAndSky() {
    if (mCurrentSunAndSky == -1) {
        mCurrentSunAndSky = 0;
        return;
    }
    uint32_t length = ListLength(kSunAndSky);
    if (length == 0) {
        const uint32_t track = ListEntry(kTrack, 0);
        if (track)
            length = Attrib::Gen::gameplay(track).Get(kSunAndSky).GetLength();
    }
    if (length == 0)
        return;
    if (static_cast<uint32_t>(mCurrentSunAndSky) + 1 < length)
        ++mCurrentSunAndSky;
    else
        mCurrentSunAndSky = static_cast<int32_t>(length - 1);
}

// Writes the visit's results but not which race day they belong to; mCurrentHub is left to the
// caller.
void GHub::Save(GActiveHubSaveData &record) const {
    record.mFlags = mHubFlags;
    record.mScores[0] = mScores[0];
    record.mScores[1] = mScores[1];
    record.mEventCount = mEventCount;
    record.mExitAfterRewards = 0;
    std::memset(record.mCompletedEventScores, 0, sizeof(record.mCompletedEventScores));
    std::memset(record.mCompletedEventRankings, 0, sizeof(record.mCompletedEventRankings));
    // Unused slots must hold hash 0, because Load takes the first 0 as the end of the list.
    std::memset(record.mCompletedEventHash, 0, sizeof(record.mCompletedEventHash));
    int n = 0;
    for (const auto &[hash, score] : mCurrentScores) {
        // The record has room for eight results; any beyond that, in map order, are not saved.
        if (n == 8)
            break;
        record.mCompletedEventHash[n] = hash;
        record.mCompletedEventScores[n] = score;
        record.mCompletedEventRankings[n] = GetEventRanking(hash);
        ++n;
    }
    std::memcpy(record.mWonEvents, mWonRaces, sizeof(mWonRaces));
}

// The maps are emptied first, so results from before the load do not mix with the saved ones.
void GHub::Load(const GActiveHubSaveData &record) {
    mHubFlags = record.mFlags;
    mScores[0] = record.mScores[0];
    mScores[1] = record.mScores[1];
    mEventCount = record.mEventCount;
    mCurrentScores.clear();
    mCurrentRankings.clear();
    for (int i = 0; i < 8 && record.mCompletedEventHash[i] != 0; ++i) {
        mCurrentScores[record.mCompletedEventHash[i]] = record.mCompletedEventScores[i];
        mCurrentRankings[record.mCompletedEventHash[i]] = record.mCompletedEventRankings[i];
    }
    std::memcpy(mWonRaces, record.mWonEvents, sizeof(mWonRaces));
}

void GHub::ApplyResumeSettings(const GActiveHubSaveData &) {
    gTheDALManager.SetInt(INT_CURRENT_HUB_FROM_ATTRIB, static_cast<int>(mKey));
    // Keeps the next Reset from wiping the scores that Load has restored.
    sDontResetScore = true;
}

// The requested key is remembered even when nothing can start. The current event changes only if
// the start yields an activity, so a failed start leaves the earlier one in place.
void GHub::StartEventFromKey(uint32_t key) {
    mRequestedEventKey = key;
    if (!GEvent::Exists())
        return;
    const uint32_t activity = GEvent::Get()->StartEventFromKey(key, GetPracticeMode());
    if (ActivityOf(activity))
        mCurrentEventKey = activity;
}

void GHub::StartCurrentEvent() {
    GActivity *activity = ActivityOf(mCurrentEventKey);
    if (!activity)
        return;
    activity->Reset();
    activity->Run();
    MHubEventStarted().Post(EventSys::Hash32(kGameplayPort));
}

// Races run from a copy, so the practice setting below does not alter the listed race.
void GHub::StartRace(unsigned int index) {
    GRaceDatabase *db = GRaceDatabase::mObj;
    GManager *manager = GManager::Get();
    const GEvent *event = GEvent::Get();
    if (!db || !manager || !event)
        return;
    GRaceParameters *race = db->GetRaceFromKey(event->GetRaceKey(index));
    if (!race)
        return;
    GRaceCustom *copy = nullptr;
    if (IsCustomHub()) {
        race->BlockUntilLoaded();
        // A custom race day's races are already copies made by AddEvent, so the copy is looked up.
        // Freeing the custom races here would remove the very race about to start.
        copy = db->GetCustomRaceFromHash(race->GetEventHash());
    } else {
        // Copies from earlier starts are released before the new one is made; the other way round,
        // the new copy would go with them.
        db->FreeCustomRaces();
        copy = db->AllocCustomRace(race);
    }
    if (!copy)
        return;
    copy->SetIsPracticeMode(GetPracticeMode());
    if (IsCustomHub())
        manager->StartCustomRaceFromInGame(copy);
    else
        // The race's own hash: the summary keeps only the first characters
        // of a long event id, and their hash names no race.
        manager->StartCustomRaceFromInGame(copy->GetEventHash());
}

// Brings each local user's career car to the respawn marker. The car stays -1 if the data layer
// supplies none, and the frontend is told even when there is no helper to create the vehicle.
void GHub::UpdateCars() {
    const int users = Sim::GetNumUsers();
    const uint32_t marker = ListEntry(kRespawnMarker, 0);
    for (int u = 0; u < users && u < 2; ++u) {
        int car = -1;
        gTheDALManager.GetInt(DAL_CAREER_CAR, car, u);
        if (mHubSimHelper)
            mHubSimHelper->CreateVehicle(u, car, marker);
        MHubCarChanged(static_cast<uint32_t>(car), u).Post(EventSys::Hash32(kFrontendPort));
    }
}

void GHub::SetupPlayerCar(uint32_t car, int user) {
    if (!IsUser(user))
        return;
    int handle = static_cast<int>(car);
    // 0xFFFFFFFF stands for the career car the user already has. Any other handle becomes the new
    // career car.
    if (car == 0xFFFFFFFFu)
        gTheDALManager.GetInt(DAL_CAREER_CAR, handle, user);
    gTheDALManager.SetInt(DAL_CAREER_CAR, handle, user);
    const uint32_t marker = ListEntry(kRespawnMarker, 0);
    if (mHubSimHelper) {
        mHubSimHelper->SetPlayerVehicle(user, handle, marker);
        mHubSimHelper->WarpVehicle(user, marker);
    }
}

void GHub::DoTutorial() {
    if (IsCareerHub() && mKey == kTutorialHub && GMoviePlayer::Exists()) {
        GMoviePlayer::Get()->Queue(kTutorialMovie);
        return;
    }
    // With no movie to play, the finished message is posted at once, so code waiting for the
    // movie's end still gets it.
    MNotifyMovieFinished().Post(EventSys::Hash32(kGameplayPort));
}

// Custom race days.

const char *GHub::GetTrackName() const {
    const uint32_t track = ListEntry(kTrack, 0);
    if (!track)
        return "";
    const Attrib::Gen::gameplay t(track);
    const auto *layout = static_cast<const Attrib::Gen::gameplay::_LayoutStruct *>(t.GetLayoutPointer());
    const char *name = t.GetConstCollection() && layout ? layout->CollectionName.get() : nullptr;
    // Only the part after the first slash counts: "a/b" gives "b". A name without a slash gives an
    // empty string.
    const char *slash = name ? std::strchr(name, '/') : nullptr;
    return slash ? slash + 1 : "";
}

void GHub::LoadCustomizationData(Gameplay::GHubRecord &record) {
    if (IsCustomHub() && mHubWriter)
        mHubWriter->LoadCustomizationData(record);
}

void GHub::ClearCustomizations() {
    if (!IsCustomHub())
        return;
    if (mHubWriter)
        mHubWriter->ClearCustomizations();
    // Key 0 means no track. Cleanup then empties the lists and frees the race copies they name.
    SetTrack(0);
    Cleanup();
}

// Rebuilds a custom race day's races from the writer's record. The old copies are freed and the
// list emptied first, since AddEvent appends and a second Prepare would otherwise list races
// twice, the older ones by keys of freed copies.
void GHub::Prepare() {
    if (IsCustomHub()) {
        if (GRaceDatabase::mObj)
            GRaceDatabase::mObj->FreeCustomRaces();
        SetListLength(kRaces, 0);
        if (mHubWriter)
            mHubWriter->LoadEventData();
    }
    if (DynamicAds *ads = DynamicAds::mInstance)
        if (ads->IsRunning())
            ads->EnterZone(GetTrackName());
}

void GHub::Cleanup() {
    if (!IsCustomHub())
        return;
    for (uint32_t list : {kEvents, kRaces}) {
        const uint32_t n = ListLength(list);
        for (uint32_t i = 0; i < n; ++i)
            if (auto *v = static_cast<uint32_t *>(mGameplay->GetAttributePointer(list, i)))
                if (mGameplay->Get(list).IsMutable())
                    *v = 0;
        SetListLength(list, 0);
    }
    if (GRaceDatabase::mObj)
        GRaceDatabase::mObj->FreeCustomRaces();
}

void GHub::SetTrack(uint32_t key) {
    // The list needs its one entry before WriteOwn can fill entry 0.
    if (SetListLength(kTrack, 1))
        WriteOwn<uint32_t>(kTrack, key);
}

// Adds a private copy of the race to the list, so laps and event id can be changed without
// touching the original.
void GHub::AddEvent(uint32_t raceKey, uint32_t laps, uint32_t, int index) {
    GRaceDatabase *db = GRaceDatabase::mObj;
    const GRaceParameters *race = db ? db->GetRaceFromKey(raceKey) : nullptr;
    GRaceCustom *copy = race ? db->AllocCustomRace(race) : nullptr;
    if (!copy)
        return;
    const uint32_t n = ListLength(kRaces);
    if (!SetListLength(kRaces, n + 1)) {
        // The copy is handed back when the list cannot grow, as no entry would name it.
        db->FreeCustomRace(copy);
        return;
    }
    // The chosen laps apply only to looping races with fewer than two heats; others keep the laps
    // of the race they were copied from.
    if (race->GetNumHeats() < 2 && race->GetIsLoopingRace())
        copy->SetNumLaps(static_cast<int>(laps));
    char id[64];
    // The id joins the race day's own id and the event's place in the record: "abc" and 2 give
    // "abcidx2".
    std::snprintf(id, sizeof id, CareerStatsKeys::kCustomEventIdFormat, GetHubID(), index);
    copy->SetEventId(id);
    Attrib::Attribute races = mGameplay->Get(kRaces);
    // n is the length before the list grew, and so the index of the new last entry.
    races.Set<uint32_t>(n, copy->GetCollectionKey());
}

void GHub::SetHubTierLocation(int location) {
    if (IsCustomHub())
        WriteOwn<int32_t>(kCareerMapLocation, location);
}

void GHub::SetDifficultyLevel(int level) {
    WriteOwn<int32_t>(kDifficultyLevel, level);
}

// A custom race day returns its writer's record. One with type bit 2 gets a record built from its
// track and races, with 0 laps and heats for a race the database does not know. Any other type
// gives an empty record.
Gameplay::GHubRecord GHub::GetCustomizationData() const {
    const int type = GetHubType();
    if (type & kType_Custom)
        return mHubWriter ? mHubWriter->GetRecord() : Gameplay::GHubRecord();
    Gameplay::GHubRecord record;
    if (!(type & 2))
        return record;
    record.SetTrack(ListEntry(kTrack, 0));
    const GRaceDatabase *db = GRaceDatabase::mObj;
    for (uint32_t i = 0, n = ListLength(kRaces); i < n; ++i) {
        const uint32_t key = ListEntry(kRaces, i);
        const GRaceParameters *race = db ? db->GetRaceFromKey(key) : nullptr;
        record.AddEvent(key, race ? static_cast<uint32_t>(race->GetNumLaps()) : 0,
                        race ? static_cast<uint32_t>(race->GetNumHeats()) : 0);
    }
    return record;
}

// The writer.

void GHubWriter::LoadCustomizationData(Gameplay::GHubRecord &record) {
    if (!mHub)
        return;
    // Clearing goes through the race day and back into this writer, so the new record is stored
    // only after it. Only track and difficulty take effect now; the races wait for LoadEventData.
    mHub->ClearCustomizations();
    mHub->SetTrack(record.mTrackKey);
    // The record counts difficulty from 1 and the attribute from 0: 3 in the record becomes level
    // 2, a factor of 1.05.
    mHub->SetDifficultyLevel(static_cast<int>(record.mDifficulty) - 1);
    mCustomizationRecord = record;
}

void GHubWriter::LoadEventData() {
    if (!mHub)
        return;
    // The count comes from the record and is capped so that it cannot run past the event array.
    const uint32_t n = mCustomizationRecord.mEventCount < Gameplay::GHubRecord::kMaxEvents
                           ? mCustomizationRecord.mEventCount
                           : Gameplay::GHubRecord::kMaxEvents;
    for (uint32_t i = 0; i < n; ++i) {
        const Gameplay::GHubRecord::GEventRecord &e = mCustomizationRecord.mEvents[i];
        // Empty entries are skipped but keep their number, so the id of a later event does not
        // depend on them.
        if (e.Key)
            mHub->AddEvent(e.Key, e.Laps, e.Heats, static_cast<int>(i));
    }
}

// Progress and the map.

bool GHub::Unlock(bool rewards) {
    // The record is updated first, because the returned bits decide the rewards below.
    const uint32_t flags = GCareer::UpdateData(this);
    // A challenge that is not a sequence is never won, so only domination can open what follows
    // it.
    const bool trigger = BoolAttribute(kUnlockOnlyOnDominate) || IsChallenge()
                             ? IsDominatedFirstTime_ThisVisit()
                             : IsWonFirstTime_ThisVisit();
    if (trigger && GTorquewayGame::mObj)
        for (uint32_t i = 0, n = ListLength(kUnlockHubs); i < n; ++i)
            if (GHub *hub = GTorquewayGame::mObj->GetHub(ListEntry(kUnlockHubs, i)))
                GCareer::UnlockHub(hub);
    if (rewards && IsCareerHub()) {
        const bool sequence = IsSequenceHub();
        // An ordinary race day gives 1 basket when won and 2 when dominated, so 3 if both bits
        // come back at once. A showdown gives 4 and a challenge 2, each for domination only.
        // Sequence race days give none.
        uint32_t baskets = 0;
        if ((flags & kFlag_Won) && !IsShowdown() && !IsChallenge())
            baskets = sequence ? 0 : 1;
        if (flags & kFlag_Dominated) {
            if (IsShowdown()) {
                if (!sequence)
                    baskets += 4;
            } else if (IsChallenge()) {
                if (!sequence) {
                    baskets += 2;
                    // The challenge car is awarded only for the first domination, while the
                    // baskets come with every one.
                    if (flags & kFlag_DominatedFirstTime) {
                        DALRewardsCommands::DL_RW_AwardChallengeCar car(FEMarkerManager::BASKET_CARS);
                        gTheDALManager.HandleCommand(&car);
                    }
                }
            } else if (!sequence) {
                baskets += 2;
            }
        }
        if (baskets) {
            DALRewardsCommands::DL_RW_PushRewards push(baskets);
            gTheDALManager.HandleCommand(&push);
        }
    }
    return IsDominatedFirstTime_ThisVisit();
}

void GHub::UpdatePostEventStats() {
    GStatsHelpers::UpdatePostHubEventStats();
}

void GHub::OnEnterHubSelect() {
    if (GRaceStatus::Exists()) {
        GRaceStatus &status = GRaceStatus::Get();
        // A race still in progress is turned back to roaming before the event's cleanup runs.
        if (status.GetPlayMode() == GRaceStatus::kPlayMode_Racing)
            status.SetRoaming();
        status.DoEventOverCleanup();
    }
    if (GRaceDatabase::mObj)
        GRaceDatabase::mObj->FreeCustomRaces();
    Prepare();
    UpdateCars();
}

// True if any bit of the mask is set, not only when all are. A race day outside the career, or one
// with no record, gives false.
bool GHub::IsCareerFlagSet(uint32_t mask) const {
    const GCareerItemSaveInfo *record = IsCareerHub() ? GCareer::GetHubSaveFromKey(mKey) : nullptr;
    return record && (record->mFlags & mask) != 0;
}

// Only adds bits, and does nothing when the race day has no career record.
void GHub::SetCareerFlag(uint32_t mask) {
    if (GCareerItemSaveInfo *record = IsCareerHub() ? GCareer::GetHubSaveFromKey(mKey) : nullptr)
        record->mFlags |= mask;
}
