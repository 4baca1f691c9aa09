#pragma once
// Race days (hubs) of the career.

#include <cstdint>

class GHub {
public:
    // The hub the career is in, or null.
    static inline GHub *sCurrentHub = nullptr;
    virtual ~GHub() {}
    virtual void OnEnterHubSelect() {}
    // The hub's id ("ws.1.2" ...); empty for a hub without one.
    virtual const char *GetHubID() const { return ""; }
    // The key of the hub's event at an index (all: every event, else as the
    // hub lists them); 0 for none.
    virtual uint32_t GetEventKey(int index, bool all) const {
        (void)index, (void)all;
        return 0;
    }
    // The race-mode types of the hub's events into `types` (at most max);
    // their number.
    virtual int GetRaceModeTypes(int *types, int max) const {
        (void)types, (void)max;
        return 0;
    }
    // Rewards of an event: practice days bestow none; the stored best score of
    // an event; the players' race-day score; the event's record and a win.
    virtual bool GetPracticeMode() const { return false; }
    virtual int GetEventScore(uint32_t eventHash) const {
        (void)eventHash;
        return 0;
    }
    virtual void AppendScore(int playerIndex, int amount) { (void)playerIndex, (void)amount; }
    virtual void SetEventData(uint32_t eventHash, int score, int ranking) {
        (void)eventHash, (void)score, (void)ranking;
    }
    virtual void SetRaceWon(uint32_t raceKey) { (void)raceKey; }
};
