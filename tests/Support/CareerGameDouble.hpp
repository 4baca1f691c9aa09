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
    void Clear() {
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

// The career game goes and the career's records with it.
inline void ForgetCareer() {
    GTorquewayGame::mObj = nullptr;
    GCareer::sHubData.clear();
    GCareer::sTierData.clear();
    GCareer::ResetCareerData();
}

} // namespace GameplayTest
