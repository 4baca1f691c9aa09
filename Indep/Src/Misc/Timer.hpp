#pragma once
// Real time (measured per main-loop pass) and world time (from the
// simulation clock). Real steps are quantised to 1/3600 s so a replayed run
// gets bit-identical steps; the rounding error carries into the next step.

#include <cstdint>

enum VIDEO_MODE {
    MODE_PAL = 0,
    MODE_PAL60 = 1,
    MODE_NTSC = 2,
    NUM_VIDEO_MODES = 3,
};

// A packed time in units of 1/4000 s. 0 and 0x7FFFFFFF both mean unset.
class Timer {
public:
    int32_t PackedTime = 0;

    Timer() = default;
    explicit Timer(int32_t packed) : PackedTime(packed) {}

    static constexpr int32_t kUnset = 0x7FFFFFFF;

    void SetTime(float seconds);
    void UnSet() { PackedTime = 0; }
    int32_t GetPackedTime() const { return PackedTime; }
    float GetSeconds() const { return static_cast<float>(PackedTime) * 0.00025f; }
    bool IsSet() const { return PackedTime != 0 && PackedTime != kUnset; }
    void GetHoursMinsSeconds(int &hours, int &minutes, int &seconds, int &milliseconds) const;
    void PrintToString(char *buffer, int size, int flags) const;
    bool CountDown(float seconds);

    // Real time runs from start-up and passes the top after some 149 hours:
    // sums and differences wrap round, as the clock's readers expect.
    Timer &operator+=(const Timer &t) {
        PackedTime =
            static_cast<int32_t>(static_cast<uint32_t>(PackedTime) + static_cast<uint32_t>(t.PackedTime));
        return *this;
    }
    Timer operator-(const Timer &t) const {
        return Timer(
            static_cast<int32_t>(static_cast<uint32_t>(PackedTime) - static_cast<uint32_t>(t.PackedTime)));
    }
};

// Formats the fields of a time; the front end's localised formatter is not
// built yet, so this writes "[-]H:MM:SS.hh" (hours only when non-zero;
// flag bit 16 leaves out the hundredths).
void PrintToString(char *buffer, int size, int flags, int hours, int minutes, int seconds, int hundredths);

extern float RealTimeElapsed;
extern int RealTimeElapsedQuantized;
extern float RealTimeElapsedError;
extern float RealTimeElapsedFrame;
extern int RealTimeFrames;
extern int RealTime;
extern int RealTimeFramesElapsed;
extern Timer RealTimer;
extern int RealLoopCounter;

extern Timer WorldTimer;
extern float WorldTimeSeconds;
extern int WorldTime;
extern int WorldTimeFrames;
extern int WorldTimeFramesElapsed;
extern float WorldTimeElapsed;
extern float WorldTimeElapsedFrame;
extern int WorldLoopCounter;
extern float AccumulatedWorldTimeSeconds;
extern bool NeedToPrepareWorldTimestep;

extern VIDEO_MODE CurrentVideoMode;
extern float MaxTicksPerTimestep;

VIDEO_MODE GetVideoMode();
VIDEO_MODE SetVideoMode(VIDEO_MODE mode);
VIDEO_MODE GetBuildRegionVideoMode();

float GetRealTimeElapsedFromQuantized(int q);
int GetQuantizedRealTimeElapsed(float seconds);
void PrepareRealTimestep(float video_time_elapsed);
void AdvanceRealTime();
void ResetWorldTime();
void PrepareWorldTimestep(float seconds);
void AdvanceWorldTime();
float GetDebugRealTime();
// Puts real time back to its start values (a new run in the same process).
void ResetRealTime();
