#include "FEng/FEJoyPad.hpp"

namespace {
// A count grows while its button stays down and restarts at a new press;
// a released button keeps its count until it is pressed again.
template <int N> void UpdateHolds(uint32_t (&held)[N], uint32_t last, uint32_t now, uint32_t ticks) {
    for (int b = 0; b < N; ++b) {
        uint32_t bit = 1u << b;
        if (!(now & bit))
            continue;
        held[b] = (last & bit) ? held[b] + ticks : 0;
    }
}
} // namespace

void FEJoyPad::Update(uint32_t mask, uint32_t ticks) {
    LastMask = CurMask;
    CurMask = mask;
    UpdateHolds(HeldCount, LastMask, CurMask, ticks);
}

uint32_t FEJoyPad::HeldFor(uint32_t mask) const {
    uint32_t shortest = 0xFFFFFFFFu;
    for (int b = 0; b < 32; ++b)
        if ((mask & (1u << b)) && HeldCount[b] < shortest)
            shortest = HeldCount[b];
    return shortest;
}

void FEJoyPad::DecrementHold(uint32_t mask, uint32_t amount) {
    for (int b = 0; b < 32; ++b)
        if (mask & (1u << b))
            HeldCount[b] = HeldCount[b] > amount ? HeldCount[b] - amount : 0;
}

void FEMouse::Update(const FEMouseInfo &info, uint32_t ticks) {
    bMoved = info.XPos != XPos || info.YPos != YPos;
    XPos = info.XPos;
    YPos = info.YPos;
    WheelDelta = info.WheelDelta;
    LastMask = CurMask;
    CurMask = info.ButtonMask;
    UpdateHolds(HeldCount, LastMask, CurMask, ticks);
}
