/*
 * Holds the data for both cars in arrays that share one index, from the names and logos to the
 * icon handles. The data is filled from outside through GetScreenData, and Refresh then puts it on
 * screen.
 */
#pragma once
// The reward after a challenge race day: one of two cars, each with its
// name, maker's logo and three performance bars.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"

#include <cstdint>

namespace DALVehicleCommands {
class GetSliderStats;
}

class FEHubChallengeCarRewardScreen : public MenuScreen {
public:
    // The highlight moves jump straight to the first or last car, so with more than two the middle
    // ones could not be reached.
    static constexpr int kNumCars = 2;
    static constexpr int kBarsPerCar = 3;

    struct ScreenData {
        // Owned: deleted with the screen.
        DALVehicleCommands::GetSliderStats *mGetSliderStatsCommands[kNumCars] = {};
        uint32_t mManufacturersLogos[kNumCars] = {};
        uint32_t mCarNameHashes[kNumCars] = {};
        uint32_t mCarHandles[kNumCars] = {};
        int mMode = 0;
    };

    static FEHubChallengeCarRewardScreen *sInstance;

    explicit FEHubChallengeCarRewardScreen(ScreenConstructorData *data);
    ~FEHubChallengeCarRewardScreen() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    void Refresh();
    void Highlight();
    void MoveHighlightUp();
    void MoveHighlightDown();
    int GetSelectedIndex() const { return mIndexSelected; }
    ScreenData &GetScreenData() { return mScreenData; }
    // Gives 0 for an index out of range, the same value the destructor takes as no icon to
    // destroy.
    int GetStreamedIconHandle(int car) const {
        return car >= 0 && car < kNumCars ? mFEStreamedIconHandle[car] : 0;
    }

private:
    int mIndexSelected = 0;
    ScreenData mScreenData;
    FECustomizeStatsWidget mStatsWidget;
    int mFEStreamedIconHandle[kNumCars] = {};
};
