#include "ovurcore/system/Timer.hpp"

#include "Host/kernel/Kernel.hpp"
#include "ovurcore/system/System.hpp"

volatile int bInTimerSubroutine = 0;

namespace {

constexpr int kTimerSubroutines = 8;
typedef void (*TIMERSUB)();

int hTimerId = 0;
uint16_t iCountTicks = 0;
uint32_t TIMERhz = 0;
uint32_t ticks = 0;
uint32_t libticks = 0;
uint32_t hblanks_per_second = 0;
TIMERSUB tmrsub[kTimerSubroutines];

int tmrint(int, void *) {
    int late = int(KernelTimerGetCount(1)) - int(KernelTimerGetCompare(1));
    KernelTimerSetCompare(1, OvurSystem::TimerNextCompare(late, iCountTicks));
    KernelTimerSetCount(1, 0);
    KernelTimerSetMode(1, KernelTimerGetMode(1) | 0x400);
    __atomic_add_fetch(&ticks, 1, __ATOMIC_ACQ_REL);
    __atomic_add_fetch(&libticks, 1, __ATOMIC_ACQ_REL);
    for (TIMERSUB sub : tmrsub) {
        if (sub) {
            bInTimerSubroutine = 1;
            sub();
            bInTimerSubroutine = 0;
        }
    }
    return 0;
}

// Reads the blank counter with the system time around it; retried when
// the thread was held up between the readings.
bool SampleBlanks(uint32_t *blanks, uint64_t *when) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        uint64_t before = KernelGetTimerSystemTime();
        uint32_t count = KernelTimerGetCount(0);
        uint64_t after = KernelGetTimerSystemTime();
        if (after - before < KERNEL_BUS_CLOCK / 20000) {
            *blanks = count;
            *when = before + (after - before) / 2;
            return true;
        }
    }
    return false;
}

void MeasureHblanks() {
    uint32_t mode = KernelTimerGetMode(0);
    uint32_t count = KernelTimerGetCount(0);
    uint32_t compare = KernelTimerGetCompare(0);
    // Blanks are counted against the kernel's system time rather than whole
    // ticks, so a tenth of a second is enough.
    KernelTimerSetMode(0, 0x83);
    KernelTimerSetCount(0, 0);
    uint32_t blanks0 = 0, blanks1 = 0;
    uint64_t time0 = 0, time1 = 0;
    bool sampled = SampleBlanks(&blanks0, &time0);
    KernelDelayThreadUs(100000);
    sampled = sampled && SampleBlanks(&blanks1, &time1);
    KernelTimerSetMode(0, mode);
    KernelTimerSetCount(0, count);
    KernelTimerSetCompare(0, compare);
    // The counter has 16 bits: after four seconds it has wrapped.
    if (!sampled || time1 <= time0 || time1 - time0 > uint64_t(KERNEL_BUS_CLOCK) * 4)
        return;
    uint64_t perSecond = uint64_t((blanks1 - blanks0) & 0xFFFF) * KERNEL_BUS_CLOCK / (time1 - time0);
    int video = OvurSystem::TimerVideoModeForHblanks(uint32_t(perSecond & 0xFFFF));
    if (video)
        TIMER_setvideomode(video);
}

} // namespace

namespace OvurSystem {

uint32_t TimerLibTicks() {
    return __atomic_load_n(&libticks, __ATOMIC_ACQUIRE);
}

TimerClock TimerChooseClock(uint32_t hz) {
    if (hz == 0)
        hz = 100;
    // The compare register has 16 bits; slower rates cannot be reached, and
    // rates the host cannot serve would only flood it.
    if (hz < 9)
        hz = 9;
    if (hz > 10000)
        hz = 10000;
    TimerClock clock;
    uint32_t counts;
    if (hz < 196) {
        clock.mode = 2;
        counts = KERNEL_BUS_CLOCK / 256;
    } else if (hz < 3150) {
        clock.mode = 1;
        counts = KERNEL_BUS_CLOCK / 16;
    } else {
        clock.mode = 0;
        counts = KERNEL_BUS_CLOCK;
    }
    clock.countTicks = ((counts + hz / 2) / hz) & 0xFFFF;
    clock.hz = counts / clock.countTicks;
    return clock;
}

int TimerVideoModeForHblanks(uint32_t d) {
    if (d >= 15701 && d <= 15799)
        return 1;
    if (d >= 15576 && d <= 15674)
        return 2;
    if (d >= 28801 && d <= 31999)
        return 3;
    return 0;
}

} // namespace OvurSystem

namespace OvurSystem {

// A host thread can be later than a whole period; taking all of that off
// would wrap the 16-bit compare value into a very long period.
uint32_t TimerNextCompare(int late, uint32_t period) {
    return late > 0 && uint32_t(late) < period ? period - uint32_t(late) : period;
}

} // namespace OvurSystem

uint32_t TIMER_init(uint32_t hz) {
    if (hTimerId)
        return TIMERhz;
    OvurSystem::TimerClock clock = OvurSystem::TimerChooseClock(hz);
    iCountTicks = uint16_t(clock.countTicks);
    TIMERhz = clock.hz;
    KernelTimerSetCount(1, 0);
    KernelTimerSetCompare(1, iCountTicks);
    KernelTimerSetMode(1, clock.mode | 0x180);
    hTimerId = KernelAddIntcHandler(KERNEL_INTC_TIM1, tmrint, nullptr);
    if (hTimerId < 0) {
        hTimerId = 0;
        KernelTimerSetMode(1, 0);
        return TIMERhz;
    }
    KernelEnableIntc(KERNEL_INTC_TIM1);
    if (hblanks_per_second == 0)
        MeasureHblanks();
    SYSTEM_addexit(TIMER_restore);
    return TIMERhz;
}

void TIMER_restore() {
    KernelTimerSetMode(1, 0);
    if (hTimerId) {
        KernelDisableIntc(KERNEL_INTC_TIM1);
        KernelRemoveIntcHandler(KERNEL_INTC_TIM1, hTimerId);
        hTimerId = 0;
    }
}

uint32_t TIMER_gettick() {
    return __atomic_load_n(&ticks, __ATOMIC_ACQUIRE);
}

uint32_t TIMER_getfrequency() {
    return TIMERhz;
}

void TIMER_setvideomode(int mode) {
    switch (mode) {
    case 1:
        hblanks_per_second = 15750;
        break;
    case 2:
        hblanks_per_second = 15625;
        break;
    case 3:
        hblanks_per_second = 28800;
        break;
    default:
        break;
    }
}

uint32_t TIMER_gethblankspersecond() {
    return hblanks_per_second;
}
