#pragma once
// The career game.

#include <cstdint>

class GTorquewayGame {
public:
    static void DDayFlowDone() { sDDayFlowDone = true; }
    static inline bool sDDayFlowDone = false;

    // The track collection (a child of "tracks") whose children list the
    // layout; 0 when none does.
    static uint32_t GetTrackFromTrackLayout(uint32_t layout);
};
