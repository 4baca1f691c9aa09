/*
 * Narrows the listed races down to one through ordered sets and fills the statistics screen from
 * that race's saved record. HandleScreenConstructed collects the sets with CreateData, then runs
 * FilterForTrack, FilterForRaceType and FilterForConfig in that order, since each reads the
 * selection the one before it left. Step moves one selector, reruns the filters that depend on it
 * and has SetupStats rebuild the table. FilterForConfig also requests the preview, whose load ends
 * in TextureLoadedCallback and reaches the live object through sInstance.
 */
#include "Frontend/StateManagers/Statistics/FECareerStatsStateManager.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALRaceDay.hpp"
#include "Database/DAL/DALPostRaceCommands.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEStatsScreen.hpp"
#include "Frontend/StateManagers/Statistics/FEStatsTables.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace {

// Expands to two table values for a field: its byte offset in GHighScoresUnion and whether it is a
// float. SetupStats uses the pair to choose between FloatField and IntField.
#define TW_STAT_FIELD(member, field)                                                                         \
    static_cast<uint32_t>(offsetof(GHighScoresUnion, member.field)),                                         \
        std::is_same_v<decltype(GHighScoresUnion::member.field), float>
constexpr FEStatsTables::VariantRows kVariantRows[] = {TW_VARIANT_ROWS(TW_STAT_FIELD)};
#undef TW_STAT_FIELD

const Attrib::Key kTrackRegion = Attrib::StringToKeyConst("TrackRegion");

// Returns the value at a position in the set's ascending order, or T{} outside it: for {3, 5, 9},
// position 1 gives 5 and position 3 gives 0.
template <class T> T At(const std::set<T> &s, int pos) {
    return pos >= 0 && pos < static_cast<int>(s.size()) ? *std::next(s.begin(), pos) : T{};
}

const char *Text(unsigned hash) {
    return Localize::GetLocalizedString(hash);
}

template <class F> void ForEachListed(F f) {
    GRaceDatabase *db = GRaceDatabase::mObj;
    if (!db)
        return;
    for (unsigned int i = 0; i < db->GetStaticRaceCount(); ++i) {
        const GRaceParameters *race = db->GetRaceParameters(i);
        if (FECareerStatsStateManager::IsListed(race))
            f(*race);
    }
}

} // namespace

// CreateData and the three filters reach the races through this test in ForEachListed, so they
// agree on which races exist. A null race is not listed.
bool FECareerStatsStateManager::IsListed(const GRaceParameters *race) {
    return race && !race->GetIsTutorialRace() && !race->GetIsDDayRace() &&
           race->GetRaceType() != GRace::kRaceType_None && race->GetTrackLayout() != 0;
}

FECareerStatsStateManager::FECareerStatsStateManager(FEStateManager *parent, int mode)
    : FEStateManager(parent, mode) {
    sInstance = this;
}

FECareerStatsStateManager::~FECareerStatsStateManager() {
    if (sInstance == this)
        sInstance = nullptr;
    // A preview that is still loading is not released here; its callback finds sInstance null and
    // unloads it.
    if (mLoadedPreview != kNone)
        eUnloadStreamingTexture(&mLoadedPreview, 1);
}

void FECareerStatsStateManager::Start() {
    Push("FeEventRecords.fng", 0);
}

uint32_t FECareerStatsStateManager::GetCurrentTrack() const {
    return At(mTrackSet, mCurrentTrack);
}

// An empty set gives kRaceType_None, a type that IsListed rejects, so the filters that compare
// against it then match no race.
int FECareerStatsStateManager::GetCurrentRaceType() const {
    return mRaceTypeSet.empty() ? GRace::kRaceType_None : At(mRaceTypeSet, mCurrentRaceType);
}

uint32_t FECareerStatsStateManager::GetCurrentConfig() const {
    return At(mConfigSet, mCurrentRaceConfig);
}

// Leaves out races with event hash 0 and keeps kNullKey out of the track, type and layout sets. It
// adds without clearing first, and std::set holds a value once, so many races on one track give
// one track entry.
void FECareerStatsStateManager::CreateData() {
    ForEachListed([this](const GRaceParameters &race) {
        const uint32_t hash = race.GetEventHash();
        if (hash == 0)
            return;
        if (race.GetTrack() != kNullKey)
            mTrackSet.insert(race.GetTrack());
        if (static_cast<uint32_t>(race.GetRaceType()) != kNullKey)
            mRaceTypeSet.insert(race.GetRaceType());
        if (race.GetTrackLayout() != kNullKey)
            mConfigSet.insert(race.GetTrackLayout());
        mRaceSet.insert(hash);
    });
}

// Collects the race types found on the current track and starts again at the first. The layouts
// are emptied as well, so FilterForRaceType must follow before a layout is read.
void FECareerStatsStateManager::FilterForTrack() {
    mRaceTypeSet.clear();
    mConfigSet.clear();
    const uint32_t track = GetCurrentTrack();
    ForEachListed([&](const GRaceParameters &race) {
        if (race.GetTrack() == track)
            mRaceTypeSet.insert(race.GetRaceType());
    });
    mCurrentRaceType = 0;
}

void FECareerStatsStateManager::FilterForRaceType() {
    mConfigSet.clear();
    const uint32_t track = GetCurrentTrack();
    const int type = GetCurrentRaceType();
    ForEachListed([&](const GRaceParameters &race) {
        if (race.GetTrack() == track && race.GetRaceType() == type)
            mConfigSet.insert(race.GetTrackLayout());
    });
    mCurrentRaceConfig = 0;
}

// Keeps the races that match all three selections and takes the one with the lowest event hash as
// current; without a match the current race is 0.
void FECareerStatsStateManager::FilterForConfig() {
    mRaceSet.clear();
    const uint32_t track = GetCurrentTrack();
    const int type = GetCurrentRaceType();
    const uint32_t config = GetCurrentConfig();
    ForEachListed([&](const GRaceParameters &race) {
        if (race.GetTrack() == track && race.GetRaceType() == type && race.GetTrackLayout() == config)
            mRaceSet.insert(race.GetEventHash());
    });
    mCurrentRace = mRaceSet.empty() ? 0 : *mRaceSet.begin();
    if (GRaceDatabase::mObj && GRaceDatabase::mObj->GetLocTagForTrackLayout(config) != -1) {
        int icon = 0;
        gTheDALManager.GetInt(INT_TRACKINFO_ICON, icon, static_cast<int>(mCurrentRace), -1, -1);
        LoadTexturePreview(static_cast<unsigned>(icon));
    }
}

void FECareerStatsStateManager::HandleScreenConstructed() {
    CreateData();
    mCurrentRace = mRaceSet.empty() ? 0 : *mRaceSet.begin();
    mCurrentTrack = mCurrentRaceType = mCurrentRaceConfig = 0;
    if (FEStatsScreen *screen = FEStatsScreen::sInstance) {
        screen->SetScreenTitle(Text(kTitle));
        screen->SetToggle1Title(Text(kToggle1Title));
        screen->SetToggle2Title(Text(kToggle2Title));
    }
    FilterForTrack();
    FilterForRaceType();
    FilterForConfig();
    PrintTrack();
    PrintMode();
    PrintConfig();
    SetupStats();
}

const char *FECareerStatsStateManager::GetCurrentTrackName() const {
    const uint32_t track = GetCurrentTrack();
    const Attrib::Gen::gameplay collection(track);
    const auto *region =
        track ? static_cast<const int32_t *>(collection.GetAttributePointer(kTrackRegion, 0)) : nullptr;
    if (region)
        for (const FEStatsTables::RegionText &r : FEStatsTables::kRegionTexts)
            if (r.mRegion == *region)
                return Text(r.mText);
    // A region without a name shows nothing.
    return "";
}

const char *FECareerStatsStateManager::GetCurrentModeName() const {
    const int type = GetCurrentRaceType();
    // A type outside kModeTexts gives hash 0 instead of reading past the table.
    const unsigned hash = type >= 0 && type < static_cast<int>(std::size(FEStatsTables::kModeTexts))
                              ? FEStatsTables::kModeTexts[type]
                              : 0;
    return Text(hash);
}

const char *FECareerStatsStateManager::GetCurrentConfigName() const {
    const int tag =
        GRaceDatabase::mObj ? GRaceDatabase::mObj->GetLocTagForTrackLayout(GetCurrentConfig()) : -1;
    // The tag is padded to three digits, so tag 7 looks up TRACK_CONFIG_007.
    return Text(FE::String::HashString("TRACK_CONFIG_%03d", tag));
}

void FECareerStatsStateManager::PrintTrack() {
    if (FEStatsScreen::sInstance)
        FEStatsScreen::sInstance->SetSubTitle(GetCurrentTrackName());
}

void FECareerStatsStateManager::PrintMode() {
    if (FEStatsScreen::sInstance)
        FEStatsScreen::sInstance->SetToggle1Data(GetCurrentModeName());
}

void FECareerStatsStateManager::PrintConfig() {
    if (FEStatsScreen::sInstance)
        FEStatsScreen::sInstance->SetToggle2Data(GetCurrentConfigName());
}

void FECareerStatsStateManager::Step(eSelector which, bool next) {
    if (mCurState != CAREERSTATS_MAIN)
        return;
    // Sound ids are indexed by [which][next], so the rows must follow the order of eSelector. A
    // race type step forward plays 14 when it moves and 29 when it is refused.
    static constexpr int kMoved[3][2] = {{7, 8}, {13, 14}, {9, 10}};
    static constexpr int kRefused[3][2] = {{22, 23}, {28, 29}, {24, 25}};
    int *pos = which == kTrack      ? &mCurrentTrack
               : which == kRaceType ? &mCurrentRaceType
                                    : &mCurrentRaceConfig;
    const int size = static_cast<int>(which == kTrack      ? mTrackSet.size()
                                      : which == kRaceType ? mRaceTypeSet.size()
                                                           : mConfigSet.size());
    // With three entries, position 2 refuses a step forward because 2 + 1 >= 3, and position 0
    // refuses a step back. An empty set refuses both, so the position stays at 0.
    if (next ? *pos + 1 >= size : *pos <= 0) {
        FESound::PlayId(kRefused[which][next]);
        return;
    }
    *pos += next ? 1 : -1;
    // A selector resets those that depend on it: a new track puts race type and layout back to 0,
    // a new race type only the layout. FilterForConfig runs in each case, since the race itself
    // has to be picked again.
    if (which == kTrack)
        FilterForTrack();
    if (which != kConfig)
        FilterForRaceType();
    FilterForConfig();
    SetupStats();
    if (which == kTrack)
        PrintTrack();
    if (which != kConfig)
        PrintMode();
    PrintConfig();
    FESound::PlayId(kMoved[which][next]);
}

void FECareerStatsStateManager::HandlePadLeft(unsigned) {
    Step(kTrack, false);
}

void FECareerStatsStateManager::HandlePadRight(unsigned) {
    Step(kTrack, true);
}

void FECareerStatsStateManager::HandleLTrigger() {
    Step(kRaceType, false);
}

void FECareerStatsStateManager::HandleRTrigger() {
    Step(kRaceType, true);
}

void FECareerStatsStateManager::HandlePadButton0() {
    Step(kConfig, false);
}

void FECareerStatsStateManager::HandlePadButton1() {
    Step(kConfig, true);
}

void FECareerStatsStateManager::HandlePadBack() {
    if (mCurState != CAREERSTATS_MAIN)
        return;
    Exit(true);
    FESound::PlayId(2);
}

namespace {

// A stored field as a figure: negative values count as 0, in the field's
// own type.
float FloatField(const GRaceSaveInfo &record, uint32_t offset) {
    float v;
    // The field is addressed by byte offset, so its value is copied out with memcpy, which needs
    // no alignment and breaks no aliasing rule.
    std::memcpy(&v, record.mHighScores.mBytes + offset, sizeof v);
    return v < 0.0f ? 0.0f : v;
}

int IntField(const GRaceSaveInfo &record, uint32_t offset) {
    int32_t v;
    std::memcpy(&v, record.mHighScores.mBytes + offset, sizeof v);
    return v < 0 ? 0 : v;
}

} // namespace

void FECareerStatsStateManager::SetupStats() {
    FEStatsScreen *screen = FEStatsScreen::sInstance;
    if (!screen)
        return;
    screen->ClearData();
    GRaceSaveInfo record;
    std::memset(static_cast<void *>(&record), 0, sizeof record);
    // On failure the record is zeroed again, so nothing GetRaceData may have written is shown and
    // the rows are built from zeros.
    if (!GRaceStatistics::Get() || !GRaceStatistics::Get()->GetRaceData(mCurrentRace, record))
        std::memset(static_cast<void *>(&record), 0, sizeof record);
    int variant = 0;
    const uint32_t first = mRaceSet.empty() ? 0 : *mRaceSet.begin();
    gTheDALManager.GetInt(INT_EVENT_VARIANT, variant, static_cast<int>(first), -1, -1);
    int units = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_SPEEDO_UNITS, units, -1, -1, -1);
    // The variant indexes kVariantRows directly, so a value outside 1 to 10 stops here, with the
    // table already cleared.
    if (variant < 1 || variant > 10)
        return;
    const FEStatsTables::VariantRows &rows = kVariantRows[variant];
    for (int r = 0; r < rows.mCount; ++r) {
        const FEStatsTables::StatRow &row = rows.mRows[r];
        char value[DL_PR_GetStatsList::kBufferSize] = {};
        const float f = row.mIsFloat ? FloatField(record, row.mOffset)
                                     : static_cast<float>(IntField(record, row.mOffset));
        switch (row.mFigure) {
        case FEStatsTables::kTime:
            DL_PR_GetStatsList::FormatStatString(value, sizeof value, f, DL_PR_GetStatsList::UNIT_TIME);
            break;
        case FEStatsTables::kSpeed:
            DL_PR_GetStatsList::FormatStatString(value, sizeof value, f, DL_PR_GetStatsList::UNIT_SPEED);
            break;
        case FEStatsTables::kCount:
            // An integer field is read again as an integer because a float holds whole numbers
            // exactly only up to 16,777,216; a count of 16,777,217 would lose its last unit on the
            // way through f.
            FE::String::LocSNPrintf(value, sizeof value, "{0:d}",
                                    row.mIsFloat ? bFloatToInt(f) : IntField(record, row.mOffset));
            break;
        case FEStatsTables::kWhole:
            FE::String::LocSNPrintf(value, sizeof value, "{0:d}", bFloatToInt(f));
            break;
        }
        auto *datum = new CareerStatDatum();
        // Unit setting 1 takes the metric label where the row has one; a row without it keeps its
        // general label.
        datum->SetLabel(Text(units == 1 && row.mMetricLabel ? row.mMetricLabel : row.mLabel));
        datum->SetSubLabel(value);
        datum->mPlayerNumber = static_cast<uint32_t>(r);
        screen->AddDatum(datum);
    }
    if (rows.mCount > 0) {
        screen->SetInitialPosition(0, -1);
        screen->RefreshHeader();
        screen->SetNumSlotsVisible(rows.mCount);
    }
}

// ---- the layout preview: one loaded, one loading, the latest wish waits

void FECareerStatsStateManager::LoadTexturePreview(unsigned hash) {
    if (hash == mLoadedPreview) {
        if (FEStatsScreen::sInstance)
            FEStatsScreen::sInstance->ShowTrackPreviewIcon(hash);
        return;
    }
    // Only one load runs at a time. If B and then C are requested while A is loading, C overwrites
    // B and B is skipped.
    if (mLoadingPreview != kNone) {
        mDesiredLoadingPreview = hash;
        return;
    }
    if (FEStatsScreen::sInstance)
        FEStatsScreen::sInstance->HideTrackPreviewIcon();
    if (mLoadedPreview != kNone) {
        eUnloadStreamingTexture(&mLoadedPreview, 1);
        mLoadedPreview = kNone;
    }
    // Set before the request goes out, because the callback ends in ShowTexturePreview, which
    // takes the loaded hash from this field.
    mLoadingPreview = hash;
    unsigned table[1] = {hash};
    eLoadStreamingTexture(table, 1, TextureLoadedCallback,
                          reinterpret_cast<void *>(static_cast<uintptr_t>(hash)), 0, -1);
}

void FECareerStatsStateManager::TextureLoadedCallback(void *param) {
    unsigned hash = static_cast<unsigned>(reinterpret_cast<uintptr_t>(param));
    // The manager can be destroyed while the load is running. The hash then still comes from
    // param, and the texture is unloaded here because no object is left to do it.
    if (!sInstance) {
        eUnloadStreamingTexture(&hash, 1);
        return;
    }
    sInstance->ShowTexturePreview(hash);
}

void FECareerStatsStateManager::ShowTexturePreview(unsigned hash) {
    if (!FEStatsScreen::sInstance)
        return;
    mLoadedPreview = mLoadingPreview;
    mLoadingPreview = kNone;
    // The finished load is recorded before the waiting request goes out; otherwise
    // LoadTexturePreview would see a load in progress and queue the request again. A wish for the
    // texture just loaded is shown at once, while a different one unloads it first.
    if (mDesiredLoadingPreview != kNone) {
        const unsigned wish = mDesiredLoadingPreview;
        mDesiredLoadingPreview = kNone;
        LoadTexturePreview(wish);
        return;
    }
    FEStatsScreen::sInstance->ShowTrackPreviewIcon(hash);
}
