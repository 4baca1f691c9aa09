#pragma once
// Starting races without the front end, and the race's parameters.

#include <cstdint>

struct RaceParameters {
    int32_t TrackNumber; // first word: the track
    int32_t Words[7];

    void InitWithDefaults();
};

extern RaceParameters TheRaceParameters;

namespace RaceStarter {
// The debug race of the start-up switches (SkipFE...).
void StartSkipFERace();
} // namespace RaceStarter
