#pragma once
// Gameplay singletons that the flow events reach: achievements, the
// presentation controller, the current hub, the game and its movie player,
// and milestones.

#include <cstdint>
#include <string>
#include <vector>

class GTorquewayAchievments {
public:
    // Checks the achievements (after a race when postRace).
    static void Check(bool postRace) {
        ++sChecks;
        sLastPostRace = postRace;
    }
    static inline int sChecks = 0;
    static inline bool sLastPostRace = false;
};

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

class GHub {
public:
    // The hub the career is in, or null.
    static inline GHub *sCurrentHub = nullptr;
    virtual ~GHub() {}
    virtual void OnEnterHubSelect() {}
};

class GTorquewayGame {
public:
    static void DDayFlowDone() { sDDayFlowDone = true; }
    static inline bool sDDayFlowDone = false;
};

class GMoviePlayer {
public:
    // Movies queued to play in order.
    static void Queue(const char *movie) { sQueued.push_back(movie ? movie : ""); }
    static inline std::vector<std::string> sQueued;
};

class GMilestone {
public:
    explicit GMilestone(int tag) : mLocalizationTag(tag) {}
    int GetLocalizationTag() const { return mLocalizationTag; }

private:
    int mLocalizationTag;
};
