#pragma once
// The announcer: the voice of the race. Each of its event operations fills
// one speech event structure with the speaker and the situation's values
// and schedules it with the speech manager.

#include "Speech/VoiceActor.hpp"

class PAAnnouncer : public VoiceActor {
public:
    explicit PAAnnouncer(int speakerID = 0)
        : VoiceActor(speakerID, HSIMABLE{}), mPlayerRaceDisqualifyReason(-1), mPlayerDriftProgress(0) {}
    ~PAAnnouncer() override {}

    virtual void TriggerNISSpeech(int speechEventID) { (void)speechEventID; }

    // Start of the race.
    int Play_CountDown();
    int Play_DragTree();
    int StartRace();
    // The player's racer is ready: the flag or the light tree starts it.
    void NISFlagGirlStart();
    // The player's race is over: the closing lines.
    void RaceFinished();
    // After the race.
    int Play_PstWinner();
    int Play_PstDisqC();

    // The situation's values (the simple forms until the announcer's
    // parameter rules are built).
    int GetRuriNumRacers() const;
    int GetRuriGirlOrLight() const;
    int GetRuriRaceMode() const;

    int mPlayerRaceDisqualifyReason;
    int mPlayerDriftProgress;
};
