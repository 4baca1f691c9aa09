/*
 * Makes an editable copy of an existing race, with a record of its own whose parent is the source
 * race and a summary of its own for the base class getters. The setters for laps, cops, practice
 * and slotcar write both, because those getters prefer the summary and would otherwise miss the
 * change. Once the settings are made, CreateRaceActivity settles the opponent list, writes the
 * heat level and builds the activity, which the race owns and deletes.
 */
#include <algorithm>

#include "AttribSys/AttribHash.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GObjectBlock.hpp"
#include "Gameplay/GRaceKeys.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bString.hpp"

using namespace RaceKeys;

namespace {
constexpr unsigned int kMaxOpponents = 4;
}

GRaceCustom::GRaceCustom(const GRaceParameters &from)
    : GRaceParameters(from.GetCollectionKey(), nullptr), mRaceActivity(nullptr), mNumOpponents(0),
      mReversed(false), mFreedByOwner(false), mNosEnabled(true), mTakeCrew(true), mHeatLevel(-1),
      mPracticeMode(false), mCustomIndexData{} {
    const uint32_t parent = from.GetCollectionKey();
    if (mRaceRecord) {
        const uint32_t key =
            Attrib::Instance::GUKeyInternal(Attrib::Gen::gameplay::ClassKey(), "GRaceCustom");
        mRaceRecord->Modify(key, 0);
        mRaceRecord->SetParent(parent);
    }
    // The base was given no summary, so mIndex is still null and the getters used here read the
    // record. With mIndex set first they would copy the empty summary onto itself.
    GenerateIndex(&mCustomIndexData);
    mCustomIndexData.mParentKey = parent;
    // GenerateIndex starts the flags from 0, so this bit has to come after it.
    // NotifyParentVaultLoaded relies on it before casting to GRaceCustom.
    mCustomIndexData.mFlags |= GRaceIndexData::kFlag_Custom;
    mIndex = &mCustomIndexData;
    mNumOpponents = RecordLength(kOpponents);
    mHeatLevel = Record<int32_t>(kForceHeatLevel);
}

GRaceCustom::~GRaceCustom() {
    // The state block is found by the activity's key, so it is cleared while the activity still
    // exists.
    if (mRaceActivity) {
        if (GManagerBase::mObj)
            GManagerBase::mObj->ClearObjectStateBlock(mRaceActivity->GetCollectionKey());
        delete mRaceActivity;
        mRaceActivity = nullptr;
    }
}

// Being noexcept, this may return null: the new expression then skips the constructor and yields
// null, which AllocCustomRace checks.
void *GRaceCustom::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "GRaceCustom");
}

void GRaceCustom::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "GRaceCustom");
}

template <class T> bool GRaceCustom::SetAttribute(uint32_t key, T value, uint32_t element) {
    if (!mRaceRecord)
        return false;
    mRaceRecord->Add(key, 1);
    Attrib::Attribute attribute = mRaceRecord->Get(key);
    return attribute.IsValid() && attribute.Set<T>(element, value);
}
// The template's body is in this source file, so a value type used from another one needs its own
// line here to link.
template bool GRaceCustom::SetAttribute<int32_t>(uint32_t, int32_t, uint32_t);
template bool GRaceCustom::SetAttribute<bool>(uint32_t, bool, uint32_t);

void GRaceCustom::SetSummaryFlag(uint32_t flag, bool on) {
    if (on)
        mCustomIndexData.mFlags |= flag;
    else
        mCustomIndexData.mFlags &= ~flag;
}

void GRaceCustom::SetNumLaps(int laps) {
    // The summary's count is eight bits wide: outside 0..255 it would differ from the record's,
    // 256 becoming 0.
    mCustomIndexData.mNumLaps = static_cast<uint8_t>(laps);
    SetAttribute<int32_t>(kNumLaps, laps);
}

void GRaceCustom::SetTrafficDensity(int density) {
    SetAttribute<int32_t>(kTrafficLevel, std::clamp(density, 0, 100));
}

// The levels fall in the bands GetDifficulty reads back: 33 is below 34 and so Easy, 66 is Medium,
// 100 is above 66 and so Hard. Any other difficulty writes 0, which reads as Easy.
void GRaceCustom::SetDifficulty(GRace::Difficulty difficulty) {
    int32_t level = 0;
    switch (difficulty) {
    case GRace::kRaceDifficulty_Easy:
        level = 33;
        break;
    case GRace::kRaceDifficulty_Medium:
        level = 66;
        break;
    case GRace::kRaceDifficulty_Hard:
        level = 100;
        break;
    default:
        break;
    }
    SetAttribute<int32_t>(kDifficultyLevel, level);
}

void GRaceCustom::SetCopsEnabled(bool enabled) {
    SetSummaryFlag(GRaceIndexData::kFlag_CopsEnabled, enabled);
    SetAttribute<bool>(kCopsInRace, enabled);
}

void GRaceCustom::SetIsPracticeMode(bool practice) {
    SetSummaryFlag(GRaceIndexData::kFlag_PracticeMode, practice);
    SetAttribute<bool>(kIsPracticeMode, practice);
}

void GRaceCustom::SetIsSlotcarRace(bool slotcar) {
    SetSummaryFlag(GRaceIndexData::kFlag_SlotcarRace, slotcar);
    SetAttribute<bool>(kIsSlotcarRace, slotcar);
}

void GRaceCustom::SetForceHeatLevel(int level) {
    SetAttribute<int32_t>(kForceHeatLevel, level);
}

void GRaceCustom::SetEventId(const char *id) {
    // Cleared first so that a shorter id leaves no tail of the old one. The hash below is taken
    // from id itself, not from the copy bounded by the field.
    std::fill(std::begin(mCustomIndexData.mEventID), std::end(mCustomIndexData.mEventID), '\0');
    bSafeStrCpy(mCustomIndexData.mEventID, id, sizeof(mCustomIndexData.mEventID));
    mCustomIndexData.mRaceHash = Attrib::StringHash32(id);
}

// In a reversed race of 5 checkpoints, 0 becomes 4 and 4 becomes 0. The index must be below the
// count, or the unsigned subtraction wraps.
unsigned int GRaceCustom::CourseIndex(unsigned int index) const {
    return mReversed ? GetNumCheckpoints() - 1 - index : index;
}

void GRaceCustom::GetCheckpointPosition(unsigned int index, UMath::Vector3 &position) const {
    EnsureLoaded();
    PositionOf(LayoutKey(kCheckpoint, CourseIndex(index)), position);
}

void GRaceCustom::GetCheckpointDirection(unsigned int index, UMath::Vector3 &direction) const {
    EnsureLoaded();
    DirectionOf(LayoutKey(kCheckpoint, CourseIndex(index)), direction, mReversed ? 180.0f : 0.0f);
}

void GRaceCustom::CreateRaceActivity() {
    const unsigned int length = RecordLength(kOpponents);
    const GRaceStatus *status = GRaceStatus::fObj;
    const bool boss = status && status->GetRaceContext() != GRace::kRaceContext_Career && GetIsBossRace();
    const unsigned int n = boss ? 0 : length;
    if (mNumOpponents != n) {
        uint32_t keys[kMaxOpponents] = {};
        const unsigned int m = boss ? 0 : std::min(length, kMaxOpponents);
        // Read before the same list is resized and overwritten below.
        for (unsigned int i = 0; i < m; ++i)
            keys[i] = Record<uint32_t>(kOpponents, i);
        // Compared as signed, as the count came from a signed setting.
        int32_t c = std::min(static_cast<int32_t>(mNumOpponents), static_cast<int32_t>(kMaxOpponents));
        // A count of -1 ends as 0 here; compared as unsigned it would have become 4.
        if (c < 0)
            c = 0;
        mNumOpponents = static_cast<unsigned int>(c);
        // Places past the listed opponents repeat them in turn: two listed and four wanted give A,
        // B, A, B. With none to repeat, kDefaultOpponent fills the list.
        for (unsigned int i = m; i < mNumOpponents; ++i)
            keys[i] = m == 0 ? kDefaultOpponent : keys[i % m];
        if (mRaceRecord && !mRaceRecord->Add(kOpponents, mNumOpponents)) {
            Attrib::Attribute own = mRaceRecord->Get(kOpponents);
            if (own.IsMutable())
                own.SetLength(mNumOpponents);
        }
        if (mRaceRecord) {
            Attrib::Attribute list = mRaceRecord->Get(kOpponents);
            for (unsigned int i = 0; i < mNumOpponents && list.IsValid(); ++i)
                list.Set<uint32_t>(i, keys[i]);
        }
    }
    // With -1 or 0 the heat level in the record stays as it is.
    if (mHeatLevel != -1 && mHeatLevel != 0)
        SetForceHeatLevel(mHeatLevel);
    const uint32_t key = GetCollectionKey();
    delete mRaceActivity;
    mRaceActivity = new GActivity(key);
    if (mRaceActivity)
        mRaceActivity->AllocateConnectionBuffer(GObjectBlock::CalcNumConnections(key));
}
