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
    // Take this interrupt's latency off the next period.
    uint32_t compare = iCountTicks + KernelTimerGetCompare(1) - KernelTimerGetCount(1);
    KernelTimerSetCompare(1, compare);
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

void MeasureHblanks() {
    uint32_t mode = KernelTimerGetMode(0);
    uint32_t count = KernelTimerGetCount(0);
    uint32_t compare = KernelTimerGetCompare(0);
    // Blanks are counted against the tick timer's own counts, read with the
    // tick masked, so the window need not start on a tick: a tenth of a
    // second is enough.
    int enabled = KernelDisableInterrupts();
    KernelTimerSetMode(0, 0x83);
    KernelTimerSetCount(0, 0);
    uint32_t ticks0 = TIMER_gettick();
    uint32_t counts0 = KernelTimerGetCount(1);
    if (enabled)
        KernelEnableInterrupts();
    KernelDelayThreadUs(100000);
    enabled = KernelDisableInterrupts();
    uint32_t blanks = KernelTimerGetCount(0);
    int64_t elapsed =
        int64_t(TIMER_gettick() - ticks0) * iCountTicks + int64_t(KernelTimerGetCount(1)) - int64_t(counts0);
    if (enabled)
        KernelEnableInterrupts();
    KernelTimerSetMode(0, mode);
    KernelTimerSetCount(0, count);
    KernelTimerSetCompare(0, compare);
    if (elapsed <= 0)
        return;
    uint32_t perSecond = uint32_t((int64_t(blanks) * TIMERhz * iCountTicks / elapsed) & 0xFFFF);
    int video = OvurSystem::TimerVideoModeForHblanks(perSecond);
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
