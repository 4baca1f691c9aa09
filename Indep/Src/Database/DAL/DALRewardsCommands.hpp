#pragma once
// Rewards of race days: the baskets the player has earned, and the
// challenge car.

#include <cstdint>

#include "Database/DAL/DALManager.hpp"

namespace DALRewardsCommands {

// Grants the baskets (1 win, 2 domination, 4 showdown domination); they are
// held until the front end's reward data is loaded.
class DL_RW_PushRewards : public DLCommandObject {
public:
    explicit DL_RW_PushRewards(uint32_t baskets) : mBaskets(baskets) {}
    uint32_t mBaskets;
    // The baskets granted and not yet handed out.
    static inline uint32_t sPendingBaskets = 0;

protected:
    void Execute() override;
};

// Gives the player the challenge car marker of the basket.
class DL_RW_AwardChallengeCar : public DLCommandObject {
public:
    explicit DL_RW_AwardChallengeCar(int basket) : mBasket(basket) {}
    int mBasket;

protected:
    void Execute() override;
};

} // namespace DALRewardsCommands
