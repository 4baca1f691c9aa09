#pragma once
// The FeVisualPaint screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeVisualPaint : public MenuScreen {
public:
    int mSlotA = 0;
    int mSlotB = 0;
    FeVisualPaint(ScreenConstructorData *data, int slotA, int slotB)
        : MenuScreen(data), mSlotA(slotA), mSlotB(slotB) {}
};
