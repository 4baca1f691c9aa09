#pragma once
// The flow that shows who races whom before the start, in its least form
// until the in-race screens exist: while one exists the game does not pause.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FEPreRaceMatchupStateManager : public FEStateManager {
public:
    explicit FEPreRaceMatchupStateManager(FEStateManager *parent) : FEStateManager(parent) {
        sInstance = this;
    }
    ~FEPreRaceMatchupStateManager() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    void Start() override {}
    // The flow that exists, or null.
    static inline FEPreRaceMatchupStateManager *sInstance = nullptr;
};
