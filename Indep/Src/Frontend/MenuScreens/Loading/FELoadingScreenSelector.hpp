#pragma once
// Which loading screen shows for a load.

class FELoadingScreenSelector {
public:
    // The loading screen kind for a loading direction: 9 for a quick load,
    // 3 or 0x41 the controller screen, 4 the plain one, others the tips.
    static int WhatLoadingScreenShouldIUseToday(int direction);
};
