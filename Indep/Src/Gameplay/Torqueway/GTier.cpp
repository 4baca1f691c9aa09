/*
 * Keeps the progress counts of one career tier and opens the tier that follows it. The tier's race
 * days are not held here: their keys are read from the tier's gameplay collection and turned into
 * hubs through the running career game on each use. Each win, domination or record raises a count,
 * keeps the value before it, and hands the tier to GCareer. Unlocking goes one step along the
 * chain, to the tier this one names and that tier's initially unlocked race days.
 */
#include "Gameplay/Torqueway/GTier.hpp"

#include <cstring>

#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GHubKeys.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/gameplay.hpp"

using namespace HubKeys;

namespace {

uint32_t KeyAt(const Attrib::Gen::gameplay &g, uint32_t list, uint32_t index) {
    const auto *v = static_cast<const uint32_t *>(g.GetAttributePointer(list, index));
    return v ? *v : 0;
}

// Null without a running career game or for key 0, so callers test the result before using it.
GHub *HubOf(uint32_t key) {
    return GTorquewayGame::mObj && key ? GTorquewayGame::mObj->GetHub(key) : nullptr;
}

} // namespace

GProgressionActivityWrapper::GProgressionActivityWrapper(uint32_t key)
    : mGameplayRecord(new Attrib::Gen::gameplay(key)), mKey(key) {}

GProgressionActivityWrapper::~GProgressionActivityWrapper() = default;

// The bytes are written low first by shifts, so the layout does not depend on the machine: 300
// challenges become 44, 1. The buffer must have room for four bytes.
int GProgressionActivityWrapper::Serialize(unsigned char *out) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(mStats.mChallengesCompleted),
                              static_cast<uint8_t>(mStats.mChallengesCompleted >> 8),
                              static_cast<uint8_t>(mStats.mRacesWon),
                              static_cast<uint8_t>(mStats.mRacesWon >> 8)};
    std::memcpy(out, bytes, sizeof(bytes));
    return 4;
}

int GProgressionActivityWrapper::Deserialize(unsigned char *in) {
    mStats.mChallengesCompleted = static_cast<uint16_t>(in[0] | in[1] << 8);
    mStats.mRacesWon = static_cast<uint16_t>(in[2] | in[3] << 8);
    return 4;
}

GTier::GTier(const uint32_t &key) : GProgressionActivityWrapper(key) {}

GTier::~GTier() {
    // The career's pointer to the newly dominated tier is not owning, so it must be dropped before
    // this object goes.
    if (GCareer::sNewTierDominated == this)
        GCareer::sNewTierDominated = nullptr;
}

void GTier::Initialize() {
    const uint32_t n = mGameplayRecord->Get(kHubs).GetLength();
    for (uint32_t i = 0; i < n; ++i)
        HubOf(KeyAt(*mGameplayRecord, kHubs, i));
}

void GTier::Reset() {
    mHubWonCount = mHubDominatedCount = mHubRecordCount = 0;
    mPrevHubWonCount = mPrevHubDominatedCount = mPrevHubRecordCount = 0;
    mConsecutiveRacesWon = mConsecutiveRacesLost = 0;
}

void GTier::Unlock() {
    const uint32_t key = KeyAt(*mGameplayRecord, kUnlocksTier, 0);
    GTier *next = GTorquewayGame::mObj && key ? GTorquewayGame::mObj->GetTier(key) : nullptr;
    // A tier that names itself counts as the end of the chain.
    if (!next || next == this)
        return;
    GCareer::UnlockTier(next);
    next->UnlockChildren();
}

void GTier::UnlockChildren() {
    const uint32_t n = mGameplayRecord->Get(kHubs).GetLength();
    for (uint32_t i = 0; i < n; ++i) {
        GHub *hub = HubOf(KeyAt(*mGameplayRecord, kHubs, i));
        if (!hub)
            continue;
        // A hub without the attribute stays as it is, the same as one where it is false.
        const auto *initially =
            static_cast<const uint8_t *>(hub->GetGameplayObj().GetAttributePointer(kInitiallyUnlocked, 0));
        if (initially && *initially)
            GCareer::UnlockHub(hub);
    }
}

// The map sorts by key, so the list's order is lost, and a hub listed twice appears once.
std::map<uint32_t, GHub *> GTier::GetHubs() const {
    std::map<uint32_t, GHub *> hubs;
    const uint32_t n = mGameplayRecord->Get(kHubs).GetLength();
    for (uint32_t i = 0; i < n; ++i)
        if (GHub *hub = HubOf(KeyAt(*mGameplayRecord, kHubs, i)))
            hubs.emplace(hub->GetCollectionKey(), hub);
    return hubs;
}

void GTier::IncrementHubWon() {
    // The post-increment leaves the old value behind: from 3, the previous count is 3 and the
    // current 4. A second win before ResetPrevHubData gives 4 and 5, so the difference shows only
    // the latest step.
    mPrevHubWonCount = mHubWonCount++;
    GCareer::UpdateData(this);
}

void GTier::IncrementHubRecordReached() {
    mPrevHubRecordCount = mHubRecordCount++;
    GCareer::UpdateData(this);
}

void GTier::IncrementHubDominated() {
    mPrevHubDominatedCount = mHubDominatedCount++;
    GCareer::UpdateData(this);
    // Tested after the count is raised and passed on, so the race day just dominated is already
    // included.
    if (GCareer::IsTierDominated(mKey))
        GCareer::SetNewTierDominated(this);
}

void GTier::ResetPrevHubData() {
    mPrevHubWonCount = mHubWonCount;
    mPrevHubDominatedCount = mHubDominatedCount;
    mPrevHubRecordCount = mHubRecordCount;
}

// At most one of the two streaks is above zero, since each result clears the other.
void GTier::IncrementConsecutiveRacesWon() {
    mConsecutiveRacesLost = 0;
    ++mConsecutiveRacesWon;
}

void GTier::IncrementConsecutiveRacesLost() {
    mConsecutiveRacesWon = 0;
    ++mConsecutiveRacesLost;
}

namespace {

uint32_t Threshold(const Attrib::Gen::gameplay &g, uint32_t key) {
    const auto *v = static_cast<const uint32_t *>(g.GetAttributePointer(key, 0));
    return v ? *v : 0u;
}

} // namespace

uint32_t GTier::GetHubWonThreshold() const {
    return Threshold(GetGameplayObj(), HubKeys::kHubWonThreshold);
}

uint32_t GTier::GetHubDominatedThreshold() const {
    return Threshold(GetGameplayObj(), HubKeys::kHubDominateThreshold);
}

uint32_t GTier::GetHubRecordThreshold() const {
    return Threshold(GetGameplayObj(), HubKeys::kHubRecordThreshold);
}
