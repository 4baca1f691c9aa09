/*
 * Fills milestone and speed-trap records from their gameplay collections. Init stores the
 * collection key and Reset reads the goal through it, clearing recorded progress, so a record can
 * later be reset without being given its key again.
 */
#include "Gameplay/GMilestone.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Gameplay/GIconKeys.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceKeys.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Nokra/bFloatToInt.hpp"

GInfractionManager *GInfractionManager::mObj = nullptr;

namespace {

// A missing attribute reads as zero or null, so a record with no such data still gets defined
// values.
template <class T> T Read(const Attrib::Gen::gameplay &c, uint32_t key) {
    const auto *p = static_cast<const T *>(c.GetAttributePointer(key, 0));
    return p ? *p : T();
}

} // namespace

void GMilestone::Init(uint32_t collectionKey) {
    mChallengeKey = collectionKey;
    Reset();
}

void GMilestone::Reset() {
    const Attrib::Gen::gameplay c(mChallengeKey);
    mTypeKey = Attrib::StringToKey(Read<bPtr32<const char>>(c, IconKeys::kMilestoneType).get());
    mState = kState_Locked;
    mBinNumber = static_cast<uint16_t>(Read<int32_t>(c, RaceKeys::kBinIndex));
    mRequiredValue = Read<float>(c, IconKeys::kMilestoneGoal);
    mRecordedValue = 0.0f;
    mFlags = 0;
    // Needs mTypeKey, set above. Without a manager the flag stays clear.
    if (GManager *m = GManager::Get())
        if (m->GetIsBiggerValueBetter(mTypeKey))
            mFlags |= kFlag_BiggerIsBetter;
}

int GMilestone::SortCompare(const GMilestone &a, const GMilestone &b) {
    const int32_t byType = static_cast<int32_t>(a.mTypeKey - b.mTypeKey);
    if (byType)
        return byType;
    // Subtracting a from b puts the bigger goal first: 100 against 150 gives 50, a positive
    // result, so b goes ahead.
    return bFloatToInt(b.mRequiredValue - a.mRequiredValue);
}

void GSpeedTrap::Init(uint32_t collectionKey) {
    mSpeedTrapKey = collectionKey;
    Reset();
}

void GSpeedTrap::Reset() {
    const Attrib::Gen::gameplay c(mSpeedTrapKey);
    mFlags = 0;
    mCameraMarkerKey = Read<uint32_t>(c, IconKeys::kSpeedTrapCamera);
    mBinNumber = static_cast<uint16_t>(Read<int32_t>(c, RaceKeys::kBinIndex));
    // Converted once here, so 180 km/h is kept as 50 metres per second.
    mRequiredValue = Read<float>(c, IconKeys::kSpeedTrapSpeed) * IconKeys::kKmhToMps;
    mRecordedValue = 0.0f;
}

void GInfractionManager::Init() {
    if (!mObj)
        mObj = new GInfractionManager();
}
