#pragma once
// The last countdown of a decided race, and the scenery selection sets that
// the race and the career switch on.

#include <vector>

#include "UTL/UTLListable.hpp"
#include "eventsys/Zodeze.hpp"

class GPresentationController;
class GRacerInfo;
class MStartHurryUpTimer;
class MStopHurryUpTimer;

using SelectionSetHashList = std::vector<unsigned int>;

// A provider of selection sets: joins the table of providers while it lives.
class ISelectionSet : public UTL::Listable<ISelectionSet, 5> {
public:
    virtual ~ISelectionSet() {}
    virtual void GetEnabledSelectionSets(GPresentationController &controller, SelectionSetHashList &list,
                                         bool forRace) = 0;
};

class GHurryUpTimer {
public:
    GHurryUpTimer();
    ~GHurryUpTimer();
    GHurryUpTimer(const GHurryUpTimer &) = delete;
    GHurryUpTimer &operator=(const GHurryUpTimer &) = delete;

    bool Start(const MStartHurryUpTimer &message);
    void Stop(const MStopHurryUpTimer &message);
    bool IsRunning() const { return mIsRunning; }
    float GetTimeRemaining() const { return mTimeRemaining; }
    // Counts down; once out of time, declares the race finished on every update until stopped.
    void Update(float dT);
    void DisplayTimeRemaining();
    void HideDisplay();
    // Valid until the next call.
    const char *GetDisplayString(const GRacerInfo &racer);
    const char *GetFormattedTimeRemaining();
    static int GetSettingsIndex(const GRacerInfo &racer);

    void OnStart(const MStartHurryUpTimer &message) { Start(message); }

    Zodeze::HHANDLER mStartHurryUpTimer{};
    Zodeze::HHANDLER mStopHurryUpTimer{};
    bool mIsRunning = false;
    float mTimeRemaining = 0.0f;
};

class GPresentationController {
public:
    static inline GPresentationController *mObj = nullptr;
    static void Init();
    GPresentationController() { mObj = this; }
    virtual ~GPresentationController() {
        if (mObj == this)
            mObj = nullptr;
    }
    // Asks every provider for its sets, then enables exactly those.
    virtual void UpdateSelectionSets(bool forRace);
    bool FilterSelectionSet(unsigned int hash) const;
    // False for "NONE"; out (at least 64 bytes) gets the group's full name.
    static bool ResolveSelectionSetName(const char *name, char *out, unsigned int size);
    // The hash of the resolved name, 0xFFFFFFFF when it does not resolve.
    static unsigned int ResolveSelectionSet(const char *name);
    static void EnableSelectionSet(const char *name, bool on);
    const SelectionSetHashList &GetLastSelectionSets() const { return mLastList; }

    SelectionSetHashList mList;

private:
    SelectionSetHashList mLastList;
};
