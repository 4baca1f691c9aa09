#pragma once
// Statistic figures as the player-record screens print them.

enum eDALUnits {
    UNIT_TIME = 0,
    UNIT_DISTANCE = 2,
    UNIT_SPEED = 5,
};

class DL_PR_GetStatsList {
public:
    // Times as "M:SS.hh" from seconds, speeds (metres per second) as a whole
    // number in the locale's unit, distances as whole metres or feet, other
    // units "---". The buffer holds 32 characters.
    static void FormatStatString(char *buffer, float value, eDALUnits unit);
    static constexpr int kBufferSize = 32;
};
