#pragma once
// A career game that knows only the race days and tiers a test gives it.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"

namespace GameplayTest {

class CareerGame : public GTorquewayGame {
public:
    GHub *GetHub(uint32_t key) const override {
        auto it = mHubsByKey.find(key);
        return it == mHubsByKey.end() ? nullptr : it->second.get();
    }
    GTier *GetTier(uint32_t key) const override {
        auto it = mTiersByKey.find(key);
        return it == mTiersByKey.end() ? nullptr : it->second.get();
    }
    int GetHubCount() const override { return static_cast<int>(mHubOrder.size()); }
    GHub *GetHubFromIndex(int i) const override {
        return i >= 0 && i < GetHubCount() ? GetHub(mHubOrder[static_cast<size_t>(i)]) : nullptr;
    }
    int GetTierCount() const override { return static_cast<int>(mTierOrder.size()); }
    GTier *GetTierFromIndex(int i) const override {
        return i >= 0 && i < GetTierCount() ? GetTier(mTierOrder[static_cast<size_t>(i)]) : nullptr;
    }
    void AddHub(uint32_t key) {
        mHubsByKey[key] = std::make_unique<GHub>(key);
        mHubOrder.push_back(key);
    }
    void AddTier(uint32_t key) {
        mTiersByKey[key] = std::make_unique<GTier>(key);
        mTierOrder.push_back(key);
    }
    // Stands at a race day without the track reload, restart list and track
    // number that SetCurrentHub brings: what a test of a race day needs.
    void StandAt(GHub *hub) { mCurrentHub = hub; }
    void Clear() {
        mCurrentHub = nullptr;
        mHubsByKey.clear();
        mTiersByKey.clear();
        mHubOrder.clear();
        mTierOrder.clear();
    }

private:
    std::map<uint32_t, std::unique_ptr<GHub>> mHubsByKey;
    std::map<uint32_t, std::unique_ptr<GTier>> mTiersByKey;
    std::vector<uint32_t> mHubOrder, mTierOrder;
};

// For race days a test made itself: while it lives, a career game of no race
// days of its own is the running one, standing at the given race day; the
// running game from before comes back at the end.
class StandAloneCareer : public CareerGame {
public:
    explicit StandAloneCareer(GHub *hub = nullptr) : mBefore(mObj) {
        mObj = this;
        StandAt(hub);
    }
    ~StandAloneCareer() override { mObj = mBefore; }
    StandAloneCareer(const StandAloneCareer &) = delete;
    StandAloneCareer &operator=(const StandAloneCareer &) = delete;

private:
    GTorquewayGame *mBefore;
};

// The career game goes and the career's records with it.
inline void ForgetCareer() {
    GTorquewayGame::mObj = nullptr;
    GCareer::sHubData.clear();
    GCareer::sTierData.clear();
    GCareer::ResetCareerData();
}

} // namespace GameplayTest
