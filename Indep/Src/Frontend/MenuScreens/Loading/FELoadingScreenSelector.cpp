#include "Frontend/MenuScreens/Loading/FELoadingScreenSelector.hpp"

#include "Misc/LoadingMonitor.hpp"

int FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(int direction) {
    // Without the tip tables every slow load shows the plain screen.
    return direction == LS_LOADING_QUICK_LOAD ? 9 : 4;
}
