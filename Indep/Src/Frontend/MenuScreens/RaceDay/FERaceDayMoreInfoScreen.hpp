#pragma once
// The race-day preview: its image streams in while the screen is up.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FERaceDayMoreInfoScreen : public MenuScreen {
public:
    static constexpr unsigned int kPreviewImage = 0x588C893Au;
    static inline FERaceDayMoreInfoScreen *spInstance = nullptr;
    explicit FERaceDayMoreInfoScreen(ScreenConstructorData *data);
    ~FERaceDayMoreInfoScreen() override;
    int GetStreamedIconHandle() const { return mStreamedIconHandle; }

private:
    int mStreamedIconHandle = 0;
};
