#pragma once
// The presentation controller of the race.

class GPresentationController {
public:
    static inline GPresentationController *mObj = nullptr;
    GPresentationController() { mObj = this; }
    virtual ~GPresentationController() {
        if (mObj == this)
            mObj = nullptr;
    }
    virtual void UpdateSelectionSets(bool inRace) { (void)inRace; }
};
