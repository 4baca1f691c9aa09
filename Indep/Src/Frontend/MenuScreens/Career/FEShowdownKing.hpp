#pragma once
// A king hub's introduction ("FEKingFlow.fng"): the king's background
// picture, title, help text and the names of the hub's races.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

namespace DALHubCommands {
class GetKingHubData;
}

class FEShowdownKing : public MenuScreen {
public:
    static constexpr unsigned int kBackground = 0x69C5DF58u;
    static constexpr unsigned int kHelp = 0x749F0F67u;
    static constexpr unsigned int kTitle = 0x1A6153E9u;
    static inline FEShowdownKing *sInstance = nullptr;

    explicit FEShowdownKing(ScreenConstructorData *data) : MenuScreen(data) { sInstance = this; }
    ~FEShowdownKing() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    void Init(const DALHubCommands::GetKingHubData &king);
};
