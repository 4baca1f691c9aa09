#pragma once
// The tolerances of the racing-line smoothing; the AI's racing line carries one.

class LineSmoother {
public:
    LineSmoother() : MTOL(1e-7f), PTOL(1e-12f), LUDT(1e-9f) {}
    ~LineSmoother() {}

    float MTOL;
    float PTOL;
    float LUDT;
};
