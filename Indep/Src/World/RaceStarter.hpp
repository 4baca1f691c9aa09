#pragma once
// Starting races without the front end, and the race's parameters.

#include "Misc/Timer.hpp"

#include <cstdint>

enum eTrackDirection : int32_t {
    eDIRECTION_FORWARD = 0,
    eDIRECTION_BACKWARD = 1,
};

enum eTrafficDensity : int32_t {
    eTRAFFICDENSITY_OFF = 0,
    eTRAFFICDENSITY_LOW = 1,
    eTRAFFICDENSITY_MEDIUM = 2,
    eTRAFFICDENSITY_HIGH = 3,
};

enum eOpponentStrength : int32_t {
    eOPPONENTSTRENGTH_LOW = 0,
    eOPPONENTSTRENGTH_MEDIUM = 1,
    eOPPONENTSTRENGTH_HIGH = 2,
};

enum eHandlingMode : int32_t {
    HANDLING_MODE_CLASSIC = 0,
    HANDLING_MODE_EXTREME = 1,
};

// The race that the next track load sets up; gameplay, AI, traffic and the
// front end read it. Booleans are 32-bit.
struct RaceParameters {
    int32_t TrackNumber; // first word: the track
    eTrackDirection TrackDirection;
    eTrafficDensity TrafficDensity;
    float TrafficOncoming;
    int32_t AIDemoMode;
    int32_t ReplayDemoMode;
    int32_t RaceType; // race context: 0 quick race, 1 time trial, 2 online, 3 career
    int32_t Point2Point;
    float RollingStartSpeed;
    int32_t NumLapsInRace;
    int32_t NumPlayerCars;
    int32_t NumAICars;
    int32_t NumOnlinePlayerCars;
    int32_t NumOnlineAICars;
    int8_t PlayerStartPosition[2];
    int32_t DamageEnabled;
    eHandlingMode HandlingMode;
    int32_t FinishLineNumber;
    int32_t bDragRaceFlag;
    int32_t bShortRaceFlag;
    int32_t bOnlineRace;
    int32_t bCarShowFlag;
    int32_t bGamebreakerOn;
    int32_t bIsPracticeMode;
    int32_t bIsSlotcarRace;
    int32_t nMaxCops;
    eOpponentStrength CopStrength;
    float DriftOpponentScoreMultiplier;
    eOpponentStrength OpponentStrength;
    int32_t Boost;
    float BoostScale[4];
    int32_t PlayerDriverNumber[2];
    uint32_t NumDriverInfo;
    Timer TimeTrialTime;
    int32_t bCareerEventRace;

    void InitWithDefaults();
};

extern RaceParameters TheRaceParameters;

namespace RaceStarter {
// The debug race of the start-up switches (SkipFE...).
void StartSkipFERace();
// The car-selection screen takes the career car into free roam from this
// front-end entry point.
void StartCareerFreeRoam(int entry_point);
} // namespace RaceStarter
