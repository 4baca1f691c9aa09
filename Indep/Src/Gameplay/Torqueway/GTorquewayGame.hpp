#pragma once
// The career game.

class GTorquewayGame {
public:
    static void DDayFlowDone() { sDDayFlowDone = true; }
    static inline bool sDDayFlowDone = false;
};
