#pragma once
// The race database: the races of the gameplay data.

#include "Gameplay/GRaceParameters.hpp"

class GRuntimeInstance;

class GRaceDatabase {
public:
    static GRaceDatabase *mObj;

    GRaceDatabase();
    virtual ~GRaceDatabase();
    // The race the game starts into, null when none (no races are loaded yet).
    virtual const GRaceParameters *GetStartupRace() const { return nullptr; }
    virtual const GRaceParameters *GetRaceFromHash(unsigned int hash) const {
        (void)hash;
        return nullptr;
    }
    virtual void FreeCustomRaces() {}
    GRaceCustom *AllocCustomRace(const GRaceParameters *from) { return new GRaceCustom(from); }
    void FreeCustomRace(GRaceCustom *race) { delete race; }
    // The database keeps its own copy of the start-up race.
    virtual void SetStartupRace(GRaceCustom *race, GRace::Context context) { (void)race, (void)context; }
    // The race of a race activity, null when none.
    virtual const GRaceParameters *GetRaceFromActivity(const GRuntimeInstance *activity) const {
        (void)activity;
        return nullptr;
    }
};
