#pragma once
// The FECustomizePaint screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FECustomizePaint : public MenuScreen {
public:
    int mSlotA = 0;
    int mSlotB = 0;
    FECustomizePaint(ScreenConstructorData *data, int slotA, int slotB)
        : MenuScreen(data), mSlotA(slotA), mSlotB(slotB) {}
};
