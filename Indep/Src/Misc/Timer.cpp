/*
 * Runs two clocks, real time and world time, each moved by a prepare call followed by an advance
 * call. PrepareRealTimestep turns a measured duration into whole 1/3600 s steps, or takes the step
 * from a replay, and AdvanceRealTime adds it to the real counters. On the world side
 * NeedToPrepareWorldTimestep pairs the two calls, and the clock value is read afresh from the
 * simulation. The state is plain globals, with no locking here.
 */
#include "Misc/Timer.hpp"

#include "Misc/BuildRegion.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bTicker.hpp"
#include "PSX2Platform.hpp"
#include "Sim/common/Sim.hpp"

float RealTimeElapsed = 2.0f / 30.0f;
int RealTimeElapsedQuantized = 0;
float RealTimeElapsedError = 0.0f;
float RealTimeElapsedFrame = 0.0f;
int RealTimeFrames = 0;
int RealTime = 0;
int RealTimeFramesElapsed = 2;
Timer RealTimer;
int RealLoopCounter = 0;

Timer WorldTimer;
float WorldTimeSeconds = 0.0f;
int WorldTime = 0;
int WorldTimeFrames = 0;
int WorldTimeFramesElapsed = 0;
float WorldTimeElapsed = 0.0f;
float WorldTimeElapsedFrame = 0.0f;
int WorldLoopCounter = 0;
float AccumulatedWorldTimeSeconds = 0.0f;
bool NeedToPrepareWorldTimestep = true;

VIDEO_MODE CurrentVideoMode = MODE_NTSC;
float MaxTicksPerTimestep = 4.0f;

namespace {
float FrameSeconds() {
    return CurrentVideoMode == MODE_PAL ? 1.0f / 50.0f : 1.0f / 60.0f;
}

int PackSeconds(float seconds) {
    return bFloatToInt(seconds * 4000.0f + 0.5f);
}
} // namespace

void Timer::SetTime(float seconds) {
    PackedTime = PackSeconds(seconds);
}

// 14902000 units are 3725 s with 2000 units over, which gives 1 h, 2 min, 5 s and 500 ms. Division
// truncates toward zero, so a negative time would give negative fields; PrintToString negates
// first.
void Timer::GetHoursMinsSeconds(int &hours, int &minutes, int &seconds, int &milliseconds) const {
    int p = PackedTime;
    int s = p / 4000;
    hours = s / 3600;
    minutes = (s - hours * 3600) / 60;
    seconds = s - hours * 3600 - minutes * 60;
    milliseconds = (p - s * 4000) / 4;
}

void PrintToString(char *buffer, int size, int flags, int hours, int minutes, int seconds, int hundredths) {
    const char *sign = (flags & 1) ? "-" : "";
    // Bit 16 drops the hundredths (long times).
    if (flags & 16) {
        if (hours != 0)
            bSNPrintf(buffer, size, "%s%d:%02d:%02d", sign, hours, minutes, seconds);
        else
            bSNPrintf(buffer, size, "%s%d:%02d", sign, minutes, seconds);
        return;
    }
    if (hours != 0)
        bSNPrintf(buffer, size, "%s%d:%02d:%02d.%02d", sign, hours, minutes, seconds, hundredths);
    else
        bSNPrintf(buffer, size, "%s%d:%02d.%02d", sign, minutes, seconds, hundredths);
}

void Timer::PrintToString(char *buffer, int size, int flags) const {
    if (PackedTime == 0 || PackedTime == kUnset) {
        ::PrintToString(buffer, size, flags, 0, 0, 0, 0);
        return;
    }
    Timer t(*this);
    if (t.PackedTime < 0) {
        t.PackedTime = -t.PackedTime;
        if (!(flags & 2))
            flags |= 1;
    }
    int h, m, s, ms;
    t.GetHoursMinsSeconds(h, m, s, ms);
    ::PrintToString(buffer, size, flags, h, m, s, ms / 10);
}

// Zero also means unset, so the result turns false on the call that uses up the time: 4000 units
// less 0.25 s leaves 3000 and true. An unset timer is left alone.
bool Timer::CountDown(float seconds) {
    if (IsSet()) {
        PackedTime -= bFloatToInt(seconds * 4000.0f);
        if (PackedTime < 0)
            PackedTime = 0;
    }
    return IsSet();
}

VIDEO_MODE GetVideoMode() {
    return CurrentVideoMode;
}

VIDEO_MODE SetVideoMode(VIDEO_MODE mode) {
    VIDEO_MODE previous = CurrentVideoMode;
    CurrentVideoMode = mode;
    return previous;
}

VIDEO_MODE GetBuildRegionVideoMode() {
    return BuildRegion::IsPal() ? MODE_PAL : MODE_NTSC;
}

float GetRealTimeElapsedFromQuantized(int q) {
    return static_cast<float>(q) / 3600.0f;
}

int GetQuantizedRealTimeElapsed(float seconds) {
    return bFloatToInt(seconds * 3600.0f + 0.5f);
}

void PrepareRealTimestep(float s) {
    if (SkipFEAutoRaceTest)
        s = 1.0f / 15.0f;
    int q;
    // A replayed step bypasses the measured time, the cap and the carried error. The loop counter
    // is read too, matching the two values recorded per step, and dropped.
    if (Ridero::IsReplaying()) {
        q = static_cast<int>(Ridero::GetData(16, RIDERO_CHANNEL_TIMESTEP));
        Ridero::GetData(16, RIDERO_CHANNEL_LOOP_COUNTER);
    } else {
        s += RealTimeElapsedError;
        // With four ticks the cap is 1/15 s at 60 Hz and 0.08 s in MODE_PAL. Time above it is
        // dropped, not carried, and q stays at 288 or less, well within 16 bits.
        float most = MaxTicksPerTimestep * FrameSeconds();
        if (s > most)
            s = most;
        q = GetQuantizedRealTimeElapsed(s);
        Timer packed;
        packed.SetTime(GetRealTimeElapsedFromQuantized(q));
        // The remainder is measured against the 1/4000 s value that AdvanceRealTime will add to
        // RealTimer, not against q / 3600. With q = 60 that value is 67 units, or 0.01675 s, so an
        // s of 1/60 s carries about -0.00008 s.
        RealTimeElapsedError = s - static_cast<float>(packed.PackedTime) * 0.00025f;
        Ridero::AddData(static_cast<unsigned int>(q) & 0xFFFF, 16, RIDERO_CHANNEL_TIMESTEP);
        Ridero::AddData(static_cast<unsigned int>(RealLoopCounter) & 0xFFFF, 16, RIDERO_CHANNEL_LOOP_COUNTER);
    }
    RealTimeElapsedQuantized = q;
    RealTimeElapsed = GetRealTimeElapsedFromQuantized(q);
}

void AdvanceRealTime() {
    float acc = RealTimeElapsedFrame + RealTimeElapsed;
    int n = bFloatToInt(acc * 60.0f);
    // A pass shorter than a frame still counts as one, while the fraction kept below subtracts the
    // real n.
    RealTimeFramesElapsed = n == 0 ? 1 : n;
    RealTimeFrames += RealTimeFramesElapsed;
    RealTime = RealTimeFrames;
    RealTimeElapsedFrame = acc - static_cast<float>(n) / 60.0f;
    Timer step;
    step.SetTime(RealTimeElapsed);
    RealTimer += step;
    RealLoopCounter += 1;
}

void ResetRealTime() {
    RealTimeElapsed = 2.0f / 30.0f;
    RealTimeElapsedQuantized = 0;
    RealTimeElapsedError = 0.0f;
    RealTimeElapsedFrame = 0.0f;
    RealTimeFrames = RealTime = 0;
    RealTimeFramesElapsed = 2;
    RealTimer = Timer();
    RealLoopCounter = 0;
}

void ResetWorldTime() {
    int w = PackSeconds(Sim::GetTime());
    WorldTimer = Timer(w);
    WorldTimeFrames = 1;
    WorldTime = 1;
    WorldTimeFramesElapsed = 0;
    WorldTimeElapsed = 0.0f;
    WorldTimeElapsedFrame = 0.0f;
    WorldLoopCounter = 0;
    WorldTimeSeconds = static_cast<float>(w) * 0.00025f;
    AccumulatedWorldTimeSeconds += WorldTimeSeconds;
}

void PrepareWorldTimestep(float seconds) {
    if (NeedToPrepareWorldTimestep) {
        NeedToPrepareWorldTimestep = false;
        WorldTimeElapsed = seconds;
    }
}

void AdvanceWorldTime() {
    if (NeedToPrepareWorldTimestep)
        return;
    NeedToPrepareWorldTimestep = true;
    // The flag is already set again, so a zero step is used up like any other, but it moves no
    // counter.
    if (WorldTimeElapsed == 0.0f)
        return;
    float acc = WorldTimeElapsedFrame + WorldTimeElapsed;
    int n = bFloatToInt(acc * 60.0f);
    WorldTimeFramesElapsed = n;
    WorldTimeFrames += n;
    WorldTime = WorldTimeFrames;
    WorldTimeElapsedFrame = acc - static_cast<float>(n) / 60.0f;
    WorldTimeElapsed = 0.0f;
    WorldLoopCounter += 1;
    // Taking the absolute simulation time keeps packing errors from adding up, as they would in a
    // sum of steps.
    WorldTimer = Timer(PackSeconds(Sim::GetTime()));
    WorldTimeSeconds = static_cast<float>(WorldTimer.PackedTime) * 0.00025f;
}

float GetDebugRealTime() {
    float frame = FrameSeconds();
    float t = static_cast<float>(FrameCounter) * frame;
    if (LastFrameCounterTick != 0) {
        // The part-frame is capped at one frame, so the result cannot pass the next FrameCounter
        // value and then step back.
        float since = bGetTickerDifference(LastFrameCounterTick) * 0.001f;
        t += since < frame ? since : frame;
    }
    return t;
}
