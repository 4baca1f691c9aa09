#pragma once

// The 100 Hz tick interrupt on EE timer 1 and the tick counters it advances.

#include <cstdint>

extern volatile int bInTimerSubroutine;

uint32_t TIMER_init(uint32_t hz);
void TIMER_restore();
uint32_t TIMER_gettick();
uint32_t TIMER_getfrequency();
void TIMER_setvideomode(int mode);
uint32_t TIMER_gethblankspersecond();

namespace OvurSystem {

// Tick counter that the synchronous tasks run on.
uint32_t TimerLibTicks();

struct TimerClock {
    uint32_t mode;       // timer clock mode: 0 bus, 1 bus/16, 2 bus/256
    uint32_t countTicks; // timer counts per tick
    uint32_t hz;         // rate achieved
};

// Clock and period the timer uses for a requested rate (0 means 100 Hz).
TimerClock TimerChooseClock(uint32_t hz);

// The compare value of the tick after one taken `late` counts after its
// compare: the latency comes off the period, unless the tick was a whole
// period or more late, when the lost time is dropped.
uint32_t TimerNextCompare(int late, uint32_t period);

// Video mode for a count of horizontal blanks in one second, 0 when none fits.
int TimerVideoModeForHblanks(uint32_t hblanks);

} // namespace OvurSystem
