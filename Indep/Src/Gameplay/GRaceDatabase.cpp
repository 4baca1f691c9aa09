/*
 * Builds the catalogue of races once, from the collections of the gameplay class, and answers
 * lookups over it. The constructor fills the bins, then the static races with their summaries,
 * then the layout tags taken from those races. Custom races come and go in a small packed table
 * that the database owns, and race indices run through the static races first and the custom ones
 * after. The start-up race is one that may outlive its release by its owner, until it is cleared.
 * Vault notifications are passed on to the races concerned, and career results go to the race
 * statistics.
 */
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatistics.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GObjectBlock.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceKeys.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MNotifyTrackRecordBroken.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "UTL/UTLReport.hpp"

using namespace RaceKeys;

// Set by the constructor and cleared by the destructor, so Init and Shutdown don't assign it
// themselves.
GRaceDatabase *GRaceDatabase::mObj = nullptr;

namespace {

const Attrib::Collection *CollectionOf(const Attrib::Class *c, uint32_t key) {
    return c ? c->GetCollection(key) : nullptr;
}

// 0 stands for no collection or no parent, so callers can compare the result with a template key
// without a check of their own.
uint32_t ParentKeyOf(const Attrib::Collection *c) {
    return c && c->GetParent() ? c->GetParent()->GetKey() : 0;
}

} // namespace

// Bins.

GRaceBin::GRaceBin(uint32_t collectionKey)
    : mChildVault(nullptr), mGameplayRecord(new Attrib::Gen::gameplay(collectionKey)) {
    if (!mGameplayRecord)
        return;
    // The vault is only looked up by name, not owned: the destructor deletes the record and leaves
    // the vault alone.
    const char *text = GRaceParameters::TextOf(*mGameplayRecord, kgameplayvault);
    if (text && *text && GManagerBase::mObj)
        mChildVault = GManagerBase::mObj->FindVault(text);
    // A vault is marked as a bin's only when the bin lists children; a bin without them still
    // keeps the pointer.
    if (mChildVault && mGameplayRecord->Get(GameplayKeys::kChildren).GetLength() > 0)
        mChildVault->AddFlag(GVault::kFlag_RaceBin);
}

GRaceBin::~GRaceBin() {
    delete mGameplayRecord;
}

// A bin without a record or without the attribute reads as 0, the same as one numbered 0.
int GRaceBin::GetBinNumber() const {
    const auto *n = mGameplayRecord
                        ? static_cast<const int32_t *>(mGameplayRecord->GetAttributePointer(kBinIndex, 0))
                        : nullptr;
    return n ? *n : 0;
}

uint32_t GRaceBin::GetCollectionKey() const {
    return mGameplayRecord ? mGameplayRecord->GetCollection() : 0;
}

// The database.

void GRaceDatabase::Init() {
    // The result of new is dropped on purpose, as the constructor stores itself in mObj. A second
    // Init keeps the database that is there.
    if (!mObj)
        new GRaceDatabase();
    GRaceStatistics::Init();
}

void GRaceDatabase::Shutdown() {
    GRaceStatistics::Shutdown();
    delete mObj;
}

GRaceDatabase::GRaceDatabase()
    : mRaceCountStatic(0), mRaceCountDynamic(0), mRaceIndex(nullptr), mRaceParameters(nullptr), mRaceCustom{},
      mBinCount(0), mBins(nullptr), mGameplayClass(nullptr), mStartupRace(nullptr),
      mStartupRaceContext(GRace::kRaceContext_QuickRace), mNumInitialUnlocks(0), mInitialUnlockHash(nullptr) {
    mObj = this;
    // Without an attribute database the class stays null: the build steps then leave their counts
    // at 0, and the catalogue is empty but usable.
    mGameplayClass = Attrib::Database::sThis
                         ? Attrib::Database::sThis->GetClass(Attrib::Gen::gameplay::ClassKey())
                         : nullptr;
    bServiceFileSystem();
    BuildBins();
    bServiceFileSystem();
    BuildRaces();
    bServiceFileSystem();
    // Has to follow BuildRaces, because it takes the layouts from the static races.
    BuildLocTags();
    bServiceFileSystem();
    MarkTrackVaults();
    bServiceFileSystem();
}

GRaceDatabase::~GRaceDatabase() {
    // Comes first, while the custom race table is intact: a start-up race already released by its
    // owner is destroyed through that table.
    ClearStartupRace();
    if (mStartupRace) {
        delete mStartupRace;
        mStartupRace = nullptr;
    }
    // Each call takes the last race out of the table and lowers the count, which ends the loop.
    while (mRaceCountDynamic)
        DestroyCustomRace(mRaceCustom[mRaceCountDynamic - 1]);
    // The races hold pointers into mRaceIndex, so they go before that block is freed.
    for (unsigned int i = 0; i < mRaceCountStatic; ++i)
        delete mRaceParameters[i];
    delete[] mRaceParameters;
    // The block came from bMalloc as raw memory, so it goes back through bFree and not delete[].
    if (mRaceIndex)
        bFree(mRaceIndex);
    for (unsigned int i = 0; i < mBinCount; ++i)
        delete mBins[i];
    delete[] mBins;
    // Another database may have taken over mObj since; its pointer is then left alone.
    if (mObj == this)
        mObj = nullptr;
}

// Only a direct child of the bin template counts, unlike IsRace, which follows the whole chain of
// parents.
bool GRaceDatabase::IsBin(uint32_t key) const {
    return ParentKeyOf(CollectionOf(mGameplayClass, key)) == kTemplate_race_bin;
}

bool GRaceDatabase::IsRace(uint32_t key) const {
    const Attrib::Collection *c = CollectionOf(mGameplayClass, key);
    // The flag read as its byte: data may hold any value there.
    if (!c || GObjectBlock::IsTemplate(c))
        return false;
    // A broken chain of parents cannot hold the walk: it is bounded.
    int depth = 0;
    // A race may derive from another race: with the chain race, base race, kTemplate_race, the
    // second step finds the template. The walk starts at the parent, so the template is no race
    // itself.
    for (const Attrib::Collection *p = c->GetParent(); p && depth < 256; p = p->GetParent(), ++depth)
        if (p->GetKey() == kTemplate_race)
            return true;
    return false;
}

void GRaceDatabase::BuildBins() {
    if (!mGameplayClass)
        return;
    unsigned int count = 0;
    // The first pass only counts, so that the array can be allocated at its final size. Key 0 ends
    // the walk over the collections.
    for (uint32_t k = mGameplayClass->GetFirstCollection(); k; k = mGameplayClass->GetNextCollection(k))
        count += IsBin(k) ? 1 : 0;
    if (!count)
        return;
    mBins = new GRaceBin *[count];
    // The test against count keeps the second pass within the array, whatever the walk returns.
    for (uint32_t k = mGameplayClass->GetFirstCollection(); k && mBinCount < count;
         k = mGameplayClass->GetNextCollection(k))
        if (IsBin(k))
            mBins[mBinCount++] = new GRaceBin(k);
}

void GRaceDatabase::BuildRaces() {
    if (!mGameplayClass)
        return;
    unsigned int count = 0;
    for (uint32_t k = mGameplayClass->GetFirstCollection(); k; k = mGameplayClass->GetNextCollection(k))
        count += IsRace(k) ? 1 : 0;
    if (!count)
        return;
    // One block holds the summaries of the static races, entry i belonging to race i. It is never
    // resized, because every static race keeps a pointer into it.
    mRaceIndex = static_cast<GRaceIndexData *>(bMalloc(static_cast<int>(count * sizeof(GRaceIndexData)), 0));
    // Returning here leaves mRaceCountStatic at 0, so nothing reads the missing arrays.
    if (!mRaceIndex)
        return;
    mRaceParameters = new GRaceParameters *[count];
    for (uint32_t k = mGameplayClass->GetFirstCollection(); k && mRaceCountStatic < count;
         k = mGameplayClass->GetNextCollection(k)) {
        // Called for every collection and not just for races, so the file system gets its turn
        // throughout a long scan.
        bServiceFileSystem();
        if (!IsRace(k))
            continue;
        // The constructor fills the raw summary entry. The count goes up only afterwards, so it
        // covers finished races.
        mRaceParameters[mRaceCountStatic] = new GRaceParameters(k, &mRaceIndex[mRaceCountStatic]);
        ++mRaceCountStatic;
    }
}

void GRaceDatabase::BuildLocTags() {
    for (unsigned int i = 0; i < mRaceCountStatic; ++i) {
        const uint32_t layout = mRaceParameters[i]->GetTrackLayout();
        // Races can share a layout; the first one to name it makes the entry.
        if (!layout || mTrackLayoutLocTags.count(layout))
            continue;
        const Attrib::Collection *c = CollectionOf(mGameplayClass, layout);
        if (!c)
            continue;
        const auto *tag =
            static_cast<const int32_t *>(Attrib::Gen::gameplay(c).GetAttributePointer(kLocalizationTag, 0));
        // A known layout without a tag is stored as 0, while GetLocTagForTrackLayout gives -1 for
        // a layout that has no entry.
        mTrackLayoutLocTags[layout] = tag ? *tag : 0;
    }
}

void GRaceDatabase::MarkTrackVaults() {
    if (!mGameplayClass || !GManagerBase::mObj)
        return;
    for (uint32_t k = mGameplayClass->GetFirstCollection(); k; k = mGameplayClass->GetNextCollection(k)) {
        const Attrib::Collection *c = CollectionOf(mGameplayClass, k);
        const uint32_t parent = ParentKeyOf(c);
        // A missing collection has parent key 0 and drops out here, so c can be used below.
        if (parent != kTemplate_track_layout && parent != kTemplate_race_track)
            continue;
        const char *name = GRaceParameters::TextOf(Attrib::Gen::gameplay(c), kgameplayvault);
        GVault *vault = name ? GManagerBase::mObj->FindVault(name) : nullptr;
        // Only transient vaults are marked; the flags are what BlockUntilLoaded names when it
        // unloads the vaults of other races.
        if (!vault || !vault->IsTransient())
            continue;
        // A layout names the vault of a track, a race track that of a region.
        if (parent == kTemplate_track_layout)
            vault->SetTrackFlag();
        else
            vault->SetRegionFlag();
    }
}

// Lookups.

GRaceParameters *GRaceDatabase::GetRaceParameters(unsigned int index) const {
    // With 100 static races, index 99 is the last of them and index 102 is custom race 2. An index
    // into the custom part holds only until one is destroyed, as another race may then move into
    // its place.
    if (index < mRaceCountStatic)
        return mRaceParameters[index];
    index -= mRaceCountStatic;
    return index < mRaceCountDynamic ? mRaceCustom[index] : nullptr;
}

// The callback returns true to stop the walk and false to go on.
template <class F> void GRaceDatabase::ForEachRace(F f) const {
    for (unsigned int i = 0; i < GetRaceCount(); ++i)
        if (f(GetRaceParameters(i)))
            return;
}

GRaceParameters *GRaceDatabase::GetRaceFromKey(uint32_t key) const {
    GRaceParameters *found = nullptr;
    ForEachRace([&](GRaceParameters *r) { return r->GetCollectionKey() == key ? (found = r, true) : false; });
    return found;
}

// The first match wins and static races come first, so a custom race with the same event hash as a
// static one is not found here. GetCustomRaceFromHash searches only the custom ones.
GRaceParameters *GRaceDatabase::GetRaceFromHash(uint32_t hash) const {
    GRaceParameters *found = nullptr;
    ForEachRace([&](GRaceParameters *r) { return r->GetEventHash() == hash ? (found = r, true) : false; });
    return found;
}

GRaceCustom *GRaceDatabase::GetCustomRaceFromHash(uint32_t hash) const {
    for (unsigned int i = 0; i < mRaceCountDynamic; ++i)
        if (mRaceCustom[i]->GetEventHash() == hash)
            return mRaceCustom[i];
    return nullptr;
}

GRaceParameters *GRaceDatabase::GetRaceFromActivity(const GRuntimeInstance *activity) const {
    return activity ? GetRaceFromKey(activity->GetCollectionKey()) : nullptr;
}

// Takes the key of a race or of an event. A race key is tried first; otherwise the key is read as
// an event and the first entry of its races list is looked up.
GRaceParameters *GRaceDatabase::GetRaceFromEventKey(uint32_t key) const {
    if (GRaceParameters *race = GetRaceFromKey(key))
        return race;
    const Attrib::Collection *event = CollectionOf(mGameplayClass, key);
    if (!event)
        return nullptr;
    const auto *first =
        static_cast<const uint32_t *>(Attrib::Gen::gameplay(event).GetAttributePointer(kraces, 0));
    return first ? GetRaceFromKey(*first) : nullptr;
}

int GRaceDatabase::GetLocTagForTrackLayout(uint32_t layout) const {
    auto it = mTrackLayoutLocTags.find(layout);
    return it == mTrackLayoutLocTags.end() ? -1 : it->second;
}

GRaceBin *GRaceDatabase::GetBin(unsigned int index) const {
    return index < mBinCount ? mBins[index] : nullptr;
}

// Searches by the number stored in the bin's data, which need not be its place in mBins; the first
// match wins.
GRaceBin *GRaceDatabase::GetBinNumber(int number) const {
    for (unsigned int i = 0; i < mBinCount; ++i)
        if (mBins[i]->GetBinNumber() == number)
            return mBins[i];
    return nullptr;
}

// Custom races.

GRaceCustom *GRaceDatabase::AllocCustomRace(const GRaceParameters *race) {
    if (!race)
        return nullptr;
    if (mRaceCountDynamic >= kMaxCustomRaces) {
        UTL_REPORT_TABLE_FULL(kMaxCustomRaces);
        return nullptr;
    }
    // The copy reads the source's record and layout, so their vaults have to be in memory before
    // it is made.
    const_cast<GRaceParameters *>(race)->BlockUntilLoaded();
    GRaceCustom *custom = new GRaceCustom(*race);
    if (!custom)
        return nullptr;
    // From here on the database owns the race; callers give it back through FreeCustomRace.
    mRaceCustom[mRaceCountDynamic++] = custom;
    return custom;
}

void GRaceDatabase::DestroyCustomRace(GRaceCustom *custom) {
    if (!custom)
        return;
    delete custom;
    for (unsigned int i = 0; i < mRaceCountDynamic; ++i)
        if (mRaceCustom[i] == custom) {
            // The last race fills the gap, which keeps the table packed but changes that race's
            // index: destroying A in A, B, C leaves C, B.
            mRaceCustom[i] = mRaceCustom[mRaceCountDynamic - 1];
            mRaceCustom[--mRaceCountDynamic] = nullptr;
            break;
        }
}

void GRaceDatabase::FreeCustomRace(GRaceCustom *custom) {
    if (!custom)
        return;
    // The start-up race is still needed after its owner lets go, so it is only marked;
    // ClearStartupRace destroys it later.
    if (custom == mStartupRace)
        custom->SetFreedByOwner();
    else
        DestroyCustomRace(custom);
}

void GRaceDatabase::FreeCustomRaces() {
    for (unsigned int i = 0; i < kMaxCustomRaces; ++i) {
        // The race moved into slot i has to be tested too, hence a loop and not a single test.
        // With A, B, C and B marked as freed by its owner, slot 0 loses A, then C, and ends up
        // holding B, which stays.
        while (i < mRaceCountDynamic && !mRaceCustom[i]->IsFreedByOwner()) {
            delete mRaceCustom[i];
            mRaceCustom[i] = mRaceCustom[mRaceCountDynamic - 1];
            mRaceCustom[--mRaceCountDynamic] = nullptr;
        }
    }
}

void GRaceDatabase::SetStartupRace(GRaceCustom *custom, GRace::Context context) {
    // The old race is cleared before the new values are stored, as ClearStartupRace also resets
    // the pointer and the context.
    if (mStartupRace)
        ClearStartupRace();
    mStartupRace = custom;
    mStartupRaceContext = context;
}

void GRaceDatabase::ClearStartupRace() {
    // A race its owner has not released stays in the custom race table; only the pointer to it is
    // dropped.
    if (mStartupRace && mStartupRace->IsFreedByOwner())
        DestroyCustomRace(mStartupRace);
    mStartupRace = nullptr;
    mStartupRaceContext = GRace::kRaceContext_QuickRace;
}

// Vault notifications.

void GRaceDatabase::NotifyVaultUnloading(GVault *vault) {
    // Returning false visits every race, as one vault can hold many.
    ForEachRace([&](GRaceParameters *r) {
        if (r->GetParentVault() == vault)
            r->NotifyParentVaultUnloading();
        return false;
    });
    // Comes after the walk, since clearing may destroy a custom race and so reorder the table
    // being walked.
    if (mStartupRace && mStartupRace->GetParentVault() == vault)
        ClearStartupRace();
}

void GRaceDatabase::NotifyVaultLoaded(GVault *vault) {
    ForEachRace([&](GRaceParameters *r) {
        // A record can need several vaults, and any of them may be the last to arrive, so each one
        // triggers a try. NotifyParentVaultLoaded does nothing while its own conditions are unmet
        // or the record exists.
        if (r->GetParentVault() == vault || r->GetTrackVault() == vault || r->GetRegionVault() == vault)
            r->NotifyParentVaultLoaded();
        return false;
    });
}

// Results.

namespace {

// The race status of a career race; null in any other race and outside one.
GRaceStatus *CareerRaceStatus() {
    GRaceStatus *status = GRaceStatus::fObj;
    return status && status->GetRaceContext() == GRace::kRaceContext_Career ? status : nullptr;
}

void Completed(uint32_t hash) {
    // Completion is stored before the refresh, so that progress is worked out with it included.
    GRaceStatistics::Get()->SetComplete(hash, GRace::kRaceContext_Career);
    GRaceDatabase::RefreshProgression();
}

} // namespace

void GRaceDatabase::UpdateRaceScore(bool complete) {
    GRaceStatus *status = CareerRaceStatus();
    // Without a race there is no hash, and hash 0 would write into the
    // first free record of the statistics.
    const GRaceParameters *race = status ? status->GetRaceParameters() : nullptr;
    IPlayer *player = FirstLocalPlayer();
    ISimable *simable = player ? player->GetSimable() : nullptr;
    const GRacerInfo *racer = race && simable ? status->GetRacerInfo(simable) : nullptr;
    // The racer is looked up only with a race and the player's vehicle, so this one test covers a
    // missing status, race, player or vehicle.
    if (!racer || !GRaceStatistics::Exists())
        return;
    const uint32_t hash = race->GetEventHash();
    GRaceStatistics::Get()->Update(hash, racer);
    if (complete)
        Completed(hash);
}

void GRaceDatabase::UpdateEventScore(bool complete) {
    const GEvent *event = GEvent::Get();
    // The event's races list lives with the event, not in its collection:
    // the race of its first heat.
    const GRaceParameters *race = event ? event->GetRace() : nullptr;
    GOpponentManager *opponents = GOpponentManager::sOpponentManager;
    GIOpponent *opponent = race && opponents ? opponents->GetOpponent(FirstLocalPlayer()) : nullptr;
    // Both the event and a career race status are needed. The hash comes from the event's race,
    // not from the status.
    if (!opponent || !CareerRaceStatus() || !GRaceStatistics::Exists())
        return;
    const uint32_t hash = race->GetEventHash();
    GHub *hub = GTorquewayGame::CurrentHub();
    // The result is recorded in any case; a non-zero answer from Update counts as a broken track
    // record only in a career hub.
    if (GRaceStatistics::Get()->Update(hash, opponent) != 0 && hub && hub->IsCareerHub()) {
        // Records are counted per mode and not per race type: types 6 to 15, for one, all count as
        // Grip.
        const int mode = static_cast<int>(GRaceParameters::GetRaceMode(race->GetRaceType()));
        GTorquewayGame::mObj->IncTrackRecordsBroken(mode);
        MNotifyTrackRecordBroken(mode).Post(EventSys::Hash32("Gameplay"));
        hub->ClearTrackRecordHasBeenBroken();
        hub->SetTrackRecordHasBeenBroken();
    }
    if (complete)
        Completed(hash);
}

void GRaceDatabase::RefreshProgression() {
    for (GProgressionActivityWrapper *w : GProgressionActivityWrapper::GetList())
        w->RefreshProgress();
}
