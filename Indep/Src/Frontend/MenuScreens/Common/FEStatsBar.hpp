#pragma once
// A statistic bar: a bar object sized inside its backing to show a value
// between a minimum and a maximum.

#include "FEng/FETypeLib.hpp"

class FEObject;

class FEStatsBar {
public:
    FEStatsBar(FEObject *bar, FEObject *backing, float min, float max)
        : mMin(min), mMax(max), mpBar(bar), mpBacking(backing) {}
    void SetValue(unsigned unused, float value);
    void SetColor(FEColor colour);

private:
    float mMin;
    float mMax;
    FEObject *mpBar;
    FEObject *mpBacking;
};
