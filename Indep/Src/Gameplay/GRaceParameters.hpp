#pragma once
// The parameters of a race.

#include <cstdint>

class ISimable;

class GRaceParameters {
public:
    virtual ~GRaceParameters() {}
    virtual bool GetIsTutorialRace() const { return false; }
    virtual bool GetIsPracticeMode() const { return false; }
    virtual bool GetIsDDayRace() const { return false; }
    virtual uint32_t GetEventHash() const { return 0; }
};
