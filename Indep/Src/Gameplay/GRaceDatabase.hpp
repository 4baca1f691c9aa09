#pragma once
// The race database: the races of the gameplay data.

class GRaceParameters;
class GRuntimeInstance;

class GRaceDatabase {
public:
    static GRaceDatabase *mObj;

    GRaceDatabase();
    virtual ~GRaceDatabase();
    // The race of a race activity, null when none.
    virtual const GRaceParameters *GetRaceFromActivity(const GRuntimeInstance *activity) const {
        (void)activity;
        return nullptr;
    }
};
