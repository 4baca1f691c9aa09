#pragma once
// A region's two lightings: which variant of its bundle and stream file the
// region loader opens and which sun the renderer sets up. While racing, a
// change is requested every fifth minute of world time and applied when the
// game manager next clears its per-event data.

enum eTimeOfDay {
    eTOD_ERROR = -1,
    eTOD_MIDDAY = 0,
    eTOD_SUNSET = 1,
    eTOD_NUM_TIMES_OF_DAY = 2,
};

extern eTimeOfDay gTheTimeOfDay;
extern eTimeOfDay desiredTOD;
// Allows the alternation (configuration switch).
extern int TimeOfDaySwapEnable;

// Sunset is only used when this file is on the disc.
constexpr const char *kSunsetMarkerFile = "TRACKS/L2RA_Sunset.BUN";

const char *GetTimeOfDaySuffix(eTimeOfDay tod);
bool NeedsSeperateTODStreamingFile(const char *platform);
eTimeOfDay GetCurrentTimeOfDay();
// Negative times are ignored; 0.8 and later is sunset when the disc has it.
void SetCurrentTimeOfDay(float time);
// Once per main-loop pass.
void TickOverTimeOfday();
// After the game manager clears its per-event data.
void ApplyTimeOfDayTickOver();
// The tick's counters and both times of day back to their start.
void ResetTimeOfDay();
