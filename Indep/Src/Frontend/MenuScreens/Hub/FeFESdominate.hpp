#pragma once
// The celebration after a race day is won or dominated or a track record
// falls: it fills its texts, starts its animation and music cue, and tells
// the flow when the animation is done.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeFESdominate : public MenuScreen {
public:
    // The music cues of the three celebrations.
    enum { kCueTrackRecord = 2, kCueWon = 3, kCueDominated = 4 };

    static FeFESdominate *mInstance;

    explicit FeFESdominate(ScreenConstructorData *data);
    ~FeFESdominate() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    void StartWonFES(int cash);
    void StartDominatedFES(int cash);
    void StartTrackRecordBrokenFES();
};
