#pragma once
// A beaten king's reward ("FEKingFlowRewards.fng"): the car won with its
// three ratings, tier and discipline, and the cash reward; the car stands
// in the garage behind.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"

namespace DALHubCommands {
class GetKingHubRewardData;
}

class FEShowdownKingReward : public MenuScreen {
public:
    static constexpr unsigned int kCash = 0x32404CEBu;
    static constexpr unsigned int kModeIcon = 0x3C12EF41u;
    static constexpr unsigned int kScreenGroup = 0xEE048814u;
    static inline FEShowdownKingReward *sInstance = nullptr;

    explicit FEShowdownKingReward(ScreenConstructorData *data)
        : MenuScreen(data), mStatsWidget(PackageFilename, 3, 0.0f, 0.25f) {
        sInstance = this;
    }
    ~FEShowdownKingReward() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    void Init(const DALHubCommands::GetKingHubRewardData &reward);
    void HideScreen();

    FECustomizeStatsWidget mStatsWidget;
};
