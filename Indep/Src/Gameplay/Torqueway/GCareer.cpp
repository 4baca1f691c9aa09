/*
 * Keeps the career's progress as saved records per hub and per tier, plus race counts by mode and
 * the hub to resume, and turns them into save data and back. Init builds the record lists from the
 * running game, so without a game they stay empty; after that, records are found by collection
 * key. Results flow from a GHub through UpdateData into its record and its GTier's counters, and
 * the tier overload copies those counters into the tier's record. Unlock queries read the records,
 * beneath a setting that opens everything. Saving and loading share one layout of counted,
 * 16-byte-aligned pieces, and loading measures all of it before copying any out.
 */
#include "Gameplay/Torqueway/GCareer.hpp"

#include "Database/DataLogic/EasterEggs.hpp"

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"

#include "Gameplay/GRaceDatabase.hpp"

#include "Gameplay/GEvent.hpp"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Gameplay/GSaveBlockKeys.hpp"
#include "Gameplay/Torqueway/GCareerKeys.hpp"
#include "Gameplay/Torqueway/GHubKeys.hpp"
#include "Generated/Messages/MHubNotifyProgress.hpp"
#include "eventsys/EventSys.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"

namespace {

constexpr uint32_t kInfoOffset = 16;
constexpr uint32_t kTierCountOffset = kInfoOffset + sizeof(GCareer::GCareerSaveInfo);
// The career game's block takes its 20 bytes padded to a boundary.
constexpr uint32_t kCareerGameSlot = (SaveBlockKeys::kCareerGameBytes + 15u) & ~15u;

// Rounds up to the next multiple of 16 and leaves exact multiples alone: 100 gives 112, and 112
// stays 112. The saver and Measure must round at the same places, or the loader looks for pieces
// where none were written.
uint64_t Align(uint64_t n) {
    return (n + 15u) & ~15ull;
}

// Offsets of the part's pieces from its start, from the stored counts.
struct CareerLayout {
    // The one offset known in advance; the rest depend on counts stored in the data. They are 64
    // bits wide so that a corrupt 32-bit count cannot wrap: 20 times 0xFFFFFFFF still fits and
    // then fails the size check.
    uint64_t tiers = kTierCountOffset + 4;
    uint64_t hubCount = 0, hubs = 0, movies = 0, game = 0, end = 0;
    uint32_t numTiers = 0, numHubs = 0;
};

// Copied byte by byte because the data may start at any address, so a direct 32-bit read could be
// misaligned. The value is in the machine's own byte order, as the saver writes it.
uint32_t ReadU32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Every piece is checked against size before the next count is read.
bool Measure(const uint8_t *p, uint32_t size, CareerLayout &l, const char *&problem) {
    // The magic byte is tested before the length of the fixed record, so foreign data is reported
    // as such even when it is also short. This check makes sure there is a byte to read.
    if (size < 1) {
        problem = "no room for the career data";
        return false;
    }
    if (p[0] != SaveBlockKeys::kCareerMagic) {
        problem = "the career data's magic byte is wrong";
        return false;
    }
    if (size < kTierCountOffset + 4) {
        problem = "the career record runs past the career data";
        return false;
    }
    // A count is trusted no further than the next check: its records and the following count must
    // fit in size before that following count is read.
    l.numTiers = ReadU32(p + kTierCountOffset);
    l.hubCount = Align(l.tiers + 20ull * l.numTiers);
    if (l.hubCount + 4 > size) {
        problem = "the tier count runs past the career data";
        return false;
    }
    l.numHubs = ReadU32(p + l.hubCount);
    l.hubs = l.hubCount + 4;
    // With the hub count at 512 and 10 hubs, the records start at 516, end at 636, and the movie
    // list starts at 640.
    l.movies = Align(l.hubs + 12ull * l.numHubs);
    if (l.movies > size) {
        problem = "the race-day count runs past the career data";
        return false;
    }
    // The movie list has no fixed record size, so the player itself reports how many bytes its
    // list takes.
    uint32_t movieBytes = 0;
    if (!GMoviePlayer::Measure(p + l.movies, p + size, movieBytes)) {
        problem = "the movie list runs past the career data";
        return false;
    }
    l.game = Align(l.movies + movieBytes);
    if (l.game + SaveBlockKeys::kCareerGameBytes > size) {
        problem = "the career game's record runs past the career data";
        return false;
    }
    // The game's record is 20 bytes but its slot is 32, so whatever follows the career part starts
    // on a 16-byte step from its beginning.
    l.end = l.game + kCareerGameSlot;
    return true;
}

// Null when no game is running as well as when the key is unknown, so callers handle both cases
// with one test.
GHub *FindHub(uint32_t key) {
    return GTorquewayGame::mObj ? GTorquewayGame::mObj->GetHub(key) : nullptr;
}

// Gives what the table lists for this key. The loop runs through the whole table, so several rows
// with the same key all count; with no marker manager nothing is given.
void GiveMarkers(const CareerKeys::MarkerGift *gifts, size_t n, uint32_t key) {
    FEMarkerManager *markers = FEMarkerManager::sInstance;
    for (size_t i = 0; i < n && markers; ++i) {
        if (gifts[i].mKey != key)
            continue;
        for (int r = 0; r < gifts[i].mRepairs; ++r)
            markers->AddPlayerMarker(FEMarkerManager::MARKER_FREEREPAIR, 0, 0,
                                     FEMarkerManager::BASKET_GENERAL);
        for (int r = 0; r < gifts[i].mTotalRepairs; ++r)
            markers->AddPlayerMarker(FEMarkerManager::MARKER_FREETOTALREPAIR, 0, 0,
                                     FEMarkerManager::BASKET_GENERAL);
    }
}

GTier *FindTier(uint32_t key) {
    return GTorquewayGame::mObj ? GTorquewayGame::mObj->GetTier(key) : nullptr;
}

// The record of the mode, or null: grip, speed, drag and drift are modes 1
// to 4, kept as grip, drift, drag, speed.
GCareer::GCareerModeSaveInfo *ModeRecord(int mode) {
    // Indexed by mode, with slot 0 unused because modes start at 1. Speed is mode 2 and lands in
    // record 3; drift is mode 4 and lands in record 1. The order is part of the save format, so
    // changing it would mix up the counts in existing saves.
    static constexpr int kSlot[] = {-1, 0, 3, 2, 1};
    if (mode < 1 || mode > 4)
        return nullptr;
    return &GCareer::sCareerSaveInfo.mModeRecords[kSlot[mode]];
}

} // namespace

// Hub records come first because opening the initial tiers, which BuildTierList does at its end,
// unlocks children and these need records to be marked in. The reset then starts everything from
// the same state as a new career.
void GCareer::Init() {
    BuildHubList();
    BuildTierList();
    ResetCareerData();
}

void GCareer::BuildHubList() {
    sHubData.clear();
    GTorquewayGame *game = GTorquewayGame::mObj;
    for (int i = 0; game && i < game->GetHubCount(); ++i) {
        const GHub *hub = game->GetHubFromIndex(i);
        // A missing hub still gets a record, with key 0, so that positions in the list match the
        // game's hub indices.
        sHubData.push_back(GCareerItemSaveInfo{hub ? hub->GetCollectionKey() : 0, 0, 0});
    }
}

void GCareer::BuildTierList() {
    GTorquewayGame *game = GTorquewayGame::mObj;
    const int n = game ? game->GetTierCount() : 0;
    // All records are made at full length first, so a tier the game cannot return leaves a blank
    // record in its place rather than shifting the later ones.
    sTierData.assign(static_cast<size_t>(n), GTierSaveInfo{0, 0, 0, 0, 0});
    for (int i = 0; i < n; ++i)
        if (GTier *tier = game->GetTierFromIndex(i))
            sTierData[static_cast<size_t>(i)].mCollection = tier->GetCollectionKey();
    OpenInitialTiers();
}

void GCareer::OpenInitialTiers() {
    // After every record has its key: a tier's children may be later tiers' days.
    for (GTierSaveInfo &r : sTierData) {
        GTier *tier = FindTier(r.mCollection);
        if (!tier)
            continue;
        // A tier without this attribute stays locked, the same as one that has it set to zero.
        const auto *open = static_cast<const uint8_t *>(
            tier->GetGameplayObj().GetAttributePointer(HubKeys::kInitiallyUnlocked, 0));
        if (open && *open) {
            // The flag is set directly and not through UnlockTier, so opening a tier here hands
            // out none of the tier gifts.
            r.mFlags |= GTierSaveInfo::kFlag_Unlocked;
            tier->UnlockChildren();
        }
    }
}

// The tests run from the widest rule to the narrowest. A null hub is never open, even with
// everything unlocked; a hub outside the career is open at once; a career hub without a tier is
// open unless it is for tests. Otherwise both its tier and its own record must be unlocked.
bool GCareer::IsHubUnlocked(const GHub *hub) {
    if (!hub)
        return false;
    // The unlock-all setting (a start-up switch or the first easter egg) opens everything.
    if (AllContentUnlocked || !hub->IsCareerHub())
        return true;
    const GTier *tier = hub->GetTier();
    if (!tier)
        return !hub->IsTestOnly();
    if (!IsTierUnlocked(tier))
        return false;
    const GCareerItemSaveInfo *r = GetHubSaveFromKey(hub->GetCollectionKey());
    if (!r || !(r->mFlags & GCareerItemSaveInfo::kFlag_Unlocked))
        return false;
    // A dominated sequence race day closes.
    return !hub->IsSequenceHub() || !(r->mFlags & GCareerItemSaveInfo::kFlag_Dominated);
}

bool GCareer::IsHubUnlocked(uint32_t key) {
    return IsHubUnlocked(FindHub(key));
}

void GCareer::UnlockHub(GHub *hub) {
    if (!hub)
        return;
    const uint32_t key = hub->GetCollectionKey();
    // Asked before the flag is set, since afterwards the hub could already read as open and would
    // miss the list and its gifts. With everything unlocked by the setting this is skipped, yet
    // the flag below is still stored, so the progress holds once the setting is off.
    if (!IsHubUnlocked(hub)) {
        sUnlockHubList.push_back(key);
        GiveMarkers(CareerKeys::kHubGifts, std::size(CareerKeys::kHubGifts), key);
    }
    if (GCareerItemSaveInfo *r = GetHubSaveFromKey(key))
        r->mFlags |= GCareerItemSaveInfo::kFlag_Unlocked;
}

bool GCareer::IsTierUnlocked(const GTier *tier) {
    return tier && IsTierUnlocked(tier->GetCollectionKey());
}

bool GCareer::IsTierUnlocked(uint32_t key) {
    if (AllContentUnlocked)
        return true;
    const GTierSaveInfo *r = GetTierSaveInfoFromKey(key);
    return r && (r->mFlags & GTierSaveInfo::kFlag_Unlocked);
}

void GCareer::UnlockTier(GTier *tier) {
    if (!tier)
        return;
    GTierSaveInfo *r = GetTierSaveInfoFromKey(tier->GetCollectionKey());
    if (!r)
        return;
    // Tests the stored flag and not IsTierUnlocked, which would answer true for every tier under
    // the unlock-all setting and so withhold the gifts. A repeated call gives nothing more.
    if (!(r->mFlags & GTierSaveInfo::kFlag_Unlocked))
        GiveMarkers(CareerKeys::kTierGifts, std::size(CareerKeys::kTierGifts), r->mCollection);
    r->mFlags |= GTierSaveInfo::kFlag_Unlocked;
}

bool GCareer::IsHubWon(const GHub *hub) {
    return hub && IsHubWon(hub->GetCollectionKey());
}

bool GCareer::IsHubWon(uint32_t key) {
    const GCareerItemSaveInfo *r = GetHubSaveFromKey(key);
    return r && (r->mFlags & GCareerItemSaveInfo::kFlag_Won);
}

bool GCareer::IsHubDominated(const GHub *hub) {
    return hub && IsHubDominated(hub->GetCollectionKey());
}

bool GCareer::IsHubDominated(uint32_t key) {
    const GCareerItemSaveInfo *r = GetHubSaveFromKey(key);
    return r && (r->mFlags & GCareerItemSaveInfo::kFlag_Dominated);
}

// Goes by the saved flag of each career hub that is not CE-only. One hub without a record makes
// the answer false, while a tier with no such hubs counts as dominated.
bool GCareer::IsTierDominated(uint32_t key) {
    const GTier *tier = FindTier(key);
    if (!tier)
        return false;
    for (const auto &kv : tier->GetHubs()) {
        const GHub *hub = kv.second;
        if (hub && hub->IsCareerHub() && !hub->IsCEOnly() && !IsHubDominated(hub))
            return false;
    }
    return true;
}

// Two levels of flags are kept: those on the hub mark what has been reported already, those in the
// record mark what was ever achieved. The first win returns kFlag_Won and kFlag_WonFirstTime; a
// repeat call while the hub's flag stands returns neither; a win with that flag clear but the
// record's set returns kFlag_Won alone. Domination and the record score work the same way. Zero is
// also the answer for a hub without a record.
uint32_t GCareer::UpdateData(GHub *hub) {
    GCareerItemSaveInfo *r = hub ? GetHubSaveFromKey(hub->GetCollectionKey()) : nullptr;
    if (!r)
        return 0;
    const bool wonThisVisit = hub->IsFlagSet(GHub::kFlag_Won);
    const bool dominatedThisVisit = hub->IsFlagSet(GHub::kFlag_Dominated);
    const bool recordThisVisit = hub->IsFlagSet(GHub::kFlag_RecordReached);
    GTier *tier = hub->GetTier();
    uint32_t result = 0;
    if (hub->IsWon() && !wonThisVisit) {
        result |= GHub::kFlag_Won;
        hub->SetFlag(GHub::kFlag_Won);
        // The tier's counter goes up just when the record's flag goes from clear to set, so
        // winning the same hub again does not raise the tier's total.
        if (!(r->mFlags & GCareerItemSaveInfo::kFlag_Won)) {
            result |= GHub::kFlag_WonFirstTime;
            r->mFlags |= GCareerItemSaveInfo::kFlag_Won;
            hub->SetFlag(GHub::kFlag_WonFirstTime);
            if (tier)
                tier->IncrementHubWon();
        }
    }
    if (hub->IsDominated() && !dominatedThisVisit) {
        result |= GHub::kFlag_Dominated;
        hub->SetFlag(GHub::kFlag_Dominated);
        if (!(r->mFlags & GCareerItemSaveInfo::kFlag_Dominated)) {
            result |= GHub::kFlag_DominatedFirstTime;
            r->mFlags |= GCareerItemSaveInfo::kFlag_Dominated;
            hub->SetFlag(GHub::kFlag_DominatedFirstTime);
            if (tier) {
                // A challenge is dominated without being won first.
                if (hub->IsChallenge())
                    tier->IncrementHubWon();
                tier->IncrementHubDominated();
            }
        }
    }
    if (hub->IsRecordBeat() && !recordThisVisit) {
        result |= GHub::kFlag_RecordReached;
        hub->SetFlag(GHub::kFlag_RecordReached);
        if (!(r->mFlags & GCareerItemSaveInfo::kFlag_RecordReached)) {
            result |= GHub::kFlag_RecordReachedFirstTime;
            r->mFlags |= GCareerItemSaveInfo::kFlag_RecordReached;
            hub->SetFlag(GHub::kFlag_RecordReachedFirstTime);
            if (tier)
                tier->IncrementHubRecordReached();
        }
    }
    // Posted for a career hub even when nothing new was achieved, and after the flags and counters
    // above are up to date, so a listener reads the new state.
    if (hub->IsCareerHub())
        MHubNotifyProgress().Post(EventSys::Hash32("Gameplay"));
    // The record keeps the best score, so a weaker later attempt changes nothing.
    if (hub->GetScore(0) > r->mPoints)
        r->mPoints = hub->GetScore(0);
    return result;
}

// Copies the tier's live counters into its saved record. Saving writes the records and not the
// tiers, so counters that have not passed through here are missing from the save.
void GCareer::UpdateData(GTier *tier) {
    if (!tier)
        return;
    if (GTierSaveInfo *r = GetTierSaveInfoFromKey(tier->GetCollectionKey())) {
        r->mHubsDominated = tier->GetHubDominatedCount();
        r->mHubsWon = tier->GetHubWonCount();
        r->mHubsRecordReached = tier->GetHubRecordCount();
    }
}

void GCareer::Reset(GHub *hub) {
    if (!hub || !hub->IsCareerHub())
        return;
    if (GCareerItemSaveInfo *r = GetHubSaveFromKey(hub->GetCollectionKey()))
        *r = GCareerItemSaveInfo{r->mCollection, 0, 0};
}

namespace {

// Career race days the counts take: no CE-only or extra ones, nor D-Day.
template <class Test> int CountCareerHubs(Test test) {
    int n = 0;
    for (const GCareerItemSaveInfo &r : GCareer::sHubData) {
        const GHub *hub = FindHub(r.mCollection);
        if (hub && hub->IsCareerHub() && !hub->IsCEOnly() && !hub->IsDLC() && !hub->IsDDayHub() && test(r))
            ++n;
    }
    return n;
}

// Compares the tier's live domination counter with the number of hubs its design data lists: with
// 5 listed, 4 is not enough and 5 is. Unlike IsTierDominated it does not look at the hubs one by
// one.
bool KingDefeated(uint32_t key) {
    const GTier *tier = FindTier(key);
    if (!tier)
        return false;
    const uint32_t listed = tier->GetGameplayObj().Get(HubKeys::kHubs).GetLength();
    return tier->GetHubDominatedCount() >= listed;
}

} // namespace

int GCareer::GetNumCareerHubs() {
    return CountCareerHubs([](const GCareerItemSaveInfo &) { return true; });
}

int GCareer::GetNumWonHubs() {
    return CountCareerHubs(
        [](const GCareerItemSaveInfo &r) { return (r.mFlags & GCareerItemSaveInfo::kFlag_Won) != 0; });
}

int GCareer::GetNumDominatedHubs() {
    return CountCareerHubs(
        [](const GCareerItemSaveInfo &r) { return (r.mFlags & GCareerItemSaveInfo::kFlag_Dominated) != 0; });
}

int GCareer::GetNumKingsDefeated() {
    int n = 0;
    for (uint32_t key : CareerKeys::kKingTiers)
        n += KingDefeated(key) ? 1 : 0;
    return n;
}

bool GCareer::IsShowdownKingDefeated() {
    return KingDefeated(CareerKeys::kShowdownKingTier);
}

uint32_t GCareer::GetNumModeRaces(int mode) {
    const GCareerModeSaveInfo *r = ModeRecord(mode);
    return r ? r->mNumRaces : 0;
}

uint32_t GCareer::GetNumModeRacesWon(int mode) {
    const GCareerModeSaveInfo *r = ModeRecord(mode);
    return r ? r->mNumWins : 0;
}

void GCareer::CountModeRace(int mode, bool won) {
    if (GCareerModeSaveInfo *r = ModeRecord(mode)) {
        ++r->mNumRaces;
        if (won)
            ++r->mNumWins;
    }
}

void GCareer::CareerRaceFinished() {
    // The race of the event's first heat, as its races list holds it.
    const GEvent *event = GEvent::Get();
    const GRaceParameters *race = event ? event->GetRace() : nullptr;
    if (!race)
        return;
    // A win means that the race status names a winning player. If there is no race status, the
    // race is still counted as run, but not as won.
    const bool won = GRaceStatus::Exists() && GRaceStatus::Get().GetWinningPlayerInfo();
    CountModeRace(static_cast<int>(GRaceParameters::GetRaceMode(race->GetRaceType())), won);
}

void GCareer::StartNewCareer() {
    // The records are cleared before the game starts its own new career, so anything the game
    // unlocks there is kept and not wiped.
    ResetCareerData();
    gEasterEggs.RestoreEntitledEggs();
    if (GMoviePlayer *movies = GMoviePlayer::Get())
        movies->Reset();
    if (GTorquewayGame::mObj)
        GTorquewayGame::mObj->StartNewCareer();
    // Written last, so the flag is clear whatever the game's own start did to it.
    sCareerSaveInfo.mDDayFlowDone = 0;
}

void GCareer::ClearNewTierDominated() {
    // The tier's previous counts are reset while the pointer still names it; the pointer is then
    // dropped, so a second call does nothing.
    if (sNewTierDominated)
        sNewTierDominated->ResetPrevHubData();
    sNewTierDominated = nullptr;
}

void GCareer::ResumeCareer() {
    // A copy, so the hub works from settings that stay put even if applying them changes the saved
    // ones. The saved ones are then cleared, found hub or not, so one save resumes once.
    const GActiveHubSaveData record = sCareerSaveInfo.mActiveHubData;
    if (record.mCurrentHub)
        if (GHub *hub = FindHub(record.mCurrentHub))
            hub->ApplyResumeSettings(record);
    sCareerSaveInfo.mActiveHubData = GActiveHubSaveData{};
}

// Wipes progress but keeps every record and its key, so the lists need no rebuilding. Records
// whose hub cannot be found are wiped too.
void GCareer::ResetCareerData() {
    for (GCareerItemSaveInfo &r : sHubData) {
        const GHub *hub = FindHub(r.mCollection);
        // Only career race days start again; the others keep what they have.
        if (!hub || hub->IsCareerHub())
            r = GCareerItemSaveInfo{r.mCollection, 0, 0};
    }
    for (GTierSaveInfo &r : sTierData)
        r = GTierSaveInfo{r.mCollection, 0, 0, 0, 0};
    // Must follow both loops, which would otherwise clear the flags it sets on the tiers and their
    // children.
    OpenInitialTiers();
    if (GMoviePlayer *movies = GMoviePlayer::Get())
        movies->Clear();
    // Emptied after the initial tiers are opened, so hubs that are open from the start are not
    // listed as newly unlocked.
    sUnlockHubList.clear();
    sHasTotalledCar = false;
    sCareerSaveInfo = GCareerSaveInfo{};
}

// The pointer leads into sHubData itself, so changes through it are changes to the career, and it
// must not be held across BuildHubList. If a key occurs twice, the first record is used.
GCareerItemSaveInfo *GCareer::GetHubSaveFromKey(uint32_t key) {
    for (GCareerItemSaveInfo &r : sHubData)
        if (r.mCollection == key)
            return &r;
    return nullptr;
}

GTierSaveInfo *GCareer::GetTierSaveInfoFromKey(uint32_t key) {
    for (GTierSaveInfo &r : sTierData)
        if (r.mCollection == key)
            return &r;
    return nullptr;
}

// The room is counted from cursor, while start serves just to reject a cursor that lies before it.
// On failure the buffer and cursor are untouched and written is 0; on success the cursor moves
// past the whole part, padding included.
bool GCareer::SerializeCareerData(uint8_t *&cursor, uint8_t *start, uint32_t size, uint32_t &written) {
    written = 0;
    if (!cursor || (start && cursor < start))
        return false;
    const uint32_t numTiers = static_cast<uint32_t>(sTierData.size());
    const uint32_t numHubs = static_cast<uint32_t>(sHubData.size());
    // Stands in when there is no movie player, so that a valid empty list is still written;
    // Measure expects one in every save.
    GMoviePlayer empty;
    const GMoviePlayer *movies = GMoviePlayer::Exists() ? GMoviePlayer::Get() : &empty;
    // The whole size is worked out before the first byte is written, with the same steps as in
    // Measure. The 20 and 12 are the sizes of the tier and hub records, which are copied as raw
    // memory, so a change to either struct must be carried through both places.
    const uint64_t hubCount = Align(kTierCountOffset + 4ull + 20ull * numTiers);
    const uint64_t moviesAt = Align(hubCount + 4 + 12ull * numHubs);
    const uint64_t gameAt = Align(moviesAt + movies->GetSaveSize());
    const uint64_t end = gameAt + kCareerGameSlot;
    if (end > size)
        return false;

    if (SkipCareerIntro)
        sCareerSaveInfo.mDDayFlowDone = 1;
    // The live record is brought up to date here, before it is copied into the buffer. Outside a
    // career hub, or in the front end, the resume data already held is saved as it is.
    if (!TheGameFlowManager.IsInFrontend() && GTorquewayGame::mObj) {
        GHub *hub = GTorquewayGame::mObj->GetCurrentHub();
        if (hub && hub->IsCareerHub()) {
            // When the switch is off, the hub's settings are saved but its key is left as it was.
            // The switch goes back on straight after, so turning it off affects a single save.
            if (sSetActiveHubKeyOnSave)
                sCareerSaveInfo.mActiveHubData.mCurrentHub = hub->GetCollectionKey();
            hub->Save(sCareerSaveInfo.mActiveHubData);
            sSetActiveHubKeyOnSave = true;
        }
    }

    uint8_t *p = cursor;
    // Clears the gaps between pieces, and the game's slot as well, which stays zero when there is
    // no game to write it.
    std::memset(p, 0, static_cast<size_t>(end));
    p[0] = SaveBlockKeys::kCareerMagic;
    std::memcpy(p + kInfoOffset, &sCareerSaveInfo, sizeof(sCareerSaveInfo));
    std::memcpy(p + kTierCountOffset, &numTiers, 4);
    if (numTiers)
        std::memcpy(p + kTierCountOffset + 4, sTierData.data(), 20u * numTiers);
    std::memcpy(p + hubCount, &numHubs, 4);
    if (numHubs)
        std::memcpy(p + hubCount + 4, sHubData.data(), 12u * numHubs);
    uint8_t *m = p + moviesAt;
    movies->Save(m, p + size);
    uint8_t *g = p + gameAt;
    if (GTorquewayGame::mObj)
        GTorquewayGame::mObj->Save(g);
    cursor = p + end;
    written = static_cast<uint32_t>(end);
    return true;
}

// Runs the same measurement as loading but changes nothing in the career, so data can be tested
// before the current progress is given up. The problem text stays null when the data passes.
bool GCareer::CheckCareerData(const uint8_t *cursor, uint32_t size, const char *&problem) {
    CareerLayout l;
    problem = nullptr;
    if (!cursor) {
        problem = "no career data";
        return false;
    }
    return Measure(cursor, size, l, problem);
}

bool GCareer::DeserializeCareerData(const uint8_t *&cursor, uint32_t size) {
    // Comes before the check, so data that is refused leaves a fresh career and not the old one.
    // The cursor does not move in that case.
    ResetCareerData();
    CareerLayout l;
    const char *problem = nullptr;
    if (!cursor || !Measure(cursor, size, l, problem))
        return false;
    const uint8_t *p = cursor;
    std::memcpy(&sCareerSaveInfo, p + kInfoOffset, sizeof(sCareerSaveInfo));
    // If the saved hub no longer exists, its key is cleared so that ResumeCareer has nothing to
    // look for.
    if (const uint32_t key = sCareerSaveInfo.mActiveHubData.mCurrentHub) {
        if (GHub *hub = FindHub(key))
            hub->Load(sCareerSaveInfo.mActiveHubData);
        else
            sCareerSaveInfo.mActiveHubData.mCurrentHub = 0;
    }
    // Copies as many records as both sides have. With 8 saved and 10 in the game, the last 2 keep
    // their reset state; with 10 saved and 8 in the game, the last 2 saved ones are skipped.
    // Records are matched by position, and their keys come from the save.
    const uint32_t tiers = std::min<uint32_t>(l.numTiers, static_cast<uint32_t>(sTierData.size()));
    if (tiers)
        std::memcpy(sTierData.data(), p + l.tiers, 20u * tiers);
    for (uint32_t i = 0; i < tiers; ++i) {
        const GTierSaveInfo &r = sTierData[i];
        GTier *tier = GTorquewayGame::mObj ? GTorquewayGame::mObj->GetTier(r.mCollection) : nullptr;
        if (!tier)
            continue;
        // The previous counts are set equal to the current ones, so loaded progress does not look
        // like something gained since the last comparison.
        tier->mHubWonCount = tier->mPrevHubWonCount = r.mHubsWon;
        tier->mHubDominatedCount = tier->mPrevHubDominatedCount = r.mHubsDominated;
        tier->mHubRecordCount = tier->mPrevHubRecordCount = r.mHubsRecordReached;
    }
    const uint32_t hubs = std::min<uint32_t>(l.numHubs, static_cast<uint32_t>(sHubData.size()));
    if (hubs)
        std::memcpy(sHubData.data(), p + l.hubs, 12u * hubs);
    const uint8_t *m = p + l.movies;
    GMoviePlayer scratch;
    GMoviePlayer *movies = GMoviePlayer::Exists() ? GMoviePlayer::Get() : &scratch;
    movies->Load(m, p + size);
    // Each piece is read from its measured offset, not from where the reader before it stopped, so
    // records skipped above do not shift what follows.
    const uint8_t *g = p + l.game;
    if (GTorquewayGame::mObj)
        GTorquewayGame::mObj->Load(g);
    cursor = p + l.end;
    return true;
}
