#pragma once
// Scroller directions shared by the scrollers and menus. The vector
// scroller itself is built later; only its direction type lives here now.

enum eScrollDir {
    eSD_PREV = -1,
    eSD_NEXT = 1,
    eSD_UP = -1,
    eSD_DOWN = 1,
    eSD_PAGE_PREV = -10000,
    eSD_PAGE_NEXT = 10000,
    eSD_NONE = 10001,
};
