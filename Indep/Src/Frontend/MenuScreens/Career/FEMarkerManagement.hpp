#pragma once
// The marker shop ("FEMarkerManagement.fng"): the three kinds of marker
// with their owned counts, the basket lines of the two kinds for sale, the
// purchase total and the career cash.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEMarkerManagement : public MenuScreen {
public:
    enum eKind { KIND_REPAIR = 1, KIND_TOTALLED = 2, KIND_FREECAR = 3 };
    static constexpr unsigned int kSelect[3] = {0xB0C92A68u, 0xB0C92A69u, 0xB0C92A6Au};
    static constexpr unsigned int kClear[3] = {0xBC24242Bu, 0xBC24242Cu, 0xBC24242Du};
    static constexpr unsigned int kOwned[3] = {0x43099725u, 0x43099726u, 0x43099727u};
    static constexpr unsigned int kBasketFormat = 0xF070F6B8u;
    static constexpr unsigned int kRepairBasket = 0x7A4D5975u;
    static constexpr unsigned int kTotalledBasket = 0x3281C256u;
    static constexpr unsigned int kTotal = 0xB5782F3Cu;
    static constexpr unsigned int kCash = 0x4A9293A0u;
    static constexpr unsigned int kCashFormat = 0x40F7F28Du;
    static constexpr unsigned int kRepairUp = 0x948DB070u;
    static constexpr unsigned int kRepairDown = 0x90FE8D63u;
    static constexpr unsigned int kTotalledUp = 0xA792E231u;
    static constexpr unsigned int kTotalledDown = 0x14126CC4u;
    static inline FEMarkerManagement *mInstance = nullptr;

    explicit FEMarkerManagement(ScreenConstructorData *data);
    ~FEMarkerManagement() override;

    // 0 unselects every icon.
    void SelectIcon(int kind);
    void ShowOwned(int kind, int count);
    void ShowBasket(int kind, int count, int price);
    void ShowTotal(int total);
    void ShowCash(int cash);
    void SetArrows(int kind, bool up, bool down);
};
