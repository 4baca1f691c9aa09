#pragma once
// Which game tip a loading screen shows, and so which loading package.

#include "Frontend/MenuScreens/Loading/FELoadingScreenSelectorTables.hpp"

class FELoadingScreenSelector {
public:
    // The tip's row; a tip outside the table is the empty tip (9).
    static const GameTipInfo *GetGameTip(int tip);
    static bool TipTest_FirstBootLoadingScreen();
    // The tip for a load in that direction (eLoadingScreenDirection); kept
    // as the previous tip for the loads that repeat it.
    static int WhatLoadingScreenShouldIUseToday(int direction);
    static int HUBTip();
    static int EventTip();
    // A tip of the table's GT_TYPE_ALL rows for a non-zero type; 9 when none fits.
    static int GetARandomTip(unsigned int type);
    static bool IsMobileRegionOther();
    // The loading package of a tip.
    static const char *GetPackageForTip(int tip);

    // The choice's memory: the previous tip and the first-time flags of
    // speed, drag and drift events (state of one run; tests reset it).
    static int sPreviousTip;
    static bool sSeenSpeedChallenge;
    static bool sSeenDrag;
    static bool sSeenDrift;
    static void Reset();
};
