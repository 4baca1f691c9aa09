#pragma once
// The memory-card child flow, in its least form until the card flows are
// built: it writes the profile through the savable records into a body of
// its own and ends at once (exit point 1 saved, 0 not).

#include "Frontend/StateManagers/FEStateManager.hpp"

#include <vector>

class FEMemcardStateManager : public FEStateManager {
public:
    enum { STATE_SAVING = 1, STATE_DONE = 2 };
    FEMemcardStateManager(FEStateManager *parent, int entryPoint) : FEStateManager(parent, entryPoint) {
        sInstance = this;
    }
    ~FEMemcardStateManager() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    // The card flow that exists, or null.
    static inline FEMemcardStateManager *sInstance = nullptr;
    static FEMemcardStateManager *CreateInstance(FEStateManager *parent, int entryPoint);
    void Start() override;

    // The body of the last profile saved (empty before any), and how many
    // saves ran.
    static const std::vector<char> &GetLastSavedProfile() { return sLastProfile; }
    static int GetNumSaves() { return sNumSaves; }
    static int GetLastEntryPoint() { return sLastEntryPoint; }
    static void ResetSaves();

private:
    static std::vector<char> sLastProfile;
    static int sNumSaves;
    static int sLastEntryPoint;
};
