/*
 * Counts display fields and does the work of each in RunField: the installed handler, the
 * vertical-blank interrupt, then the sound. In a window, Run calls it from a paced clock thread;
 * headless, ShowFrame and WaitForField call it on their caller's thread after Settle. They share
 * one DisplayClock, whose mutex covers starting and stopping the thread and pairs with both
 * condition variables.
 */
#include "Host/display/Display.hpp"

#include "Host/audio/Audio.hpp"

#include "Host/display/FrameCapture.hpp"
#include "Host/display/Readout.hpp"
#include "Host/display/Window.hpp"
#include "Host/dma/DmaController.hpp"
#include "Host/kernel/Kernel.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

struct DisplayClock {
    std::mutex lock;
    std::condition_variable wake;  // stops the clock
    std::condition_variable field; // a field ran
    std::thread thread;
    bool running = false;
    bool stop = false;
    std::atomic<sceGsVSyncCallback> handler{nullptr};
    std::atomic<int> rate{60};
    std::atomic<uint32_t> blanks{0};
    bool headless = true;
    unsigned int shown = 0;
    bool quietWarned = false;
    bool blankWarned = false;
    Host::Display::Picture picture;
};

// Never deleted: destroying a std::thread that is still joinable at exit would terminate the
// program.
DisplayClock &Clock() {
    static DisplayClock *c = new DisplayClock();
    return *c;
}

void RunField() {
    DisplayClock &c = Clock();
    c.blanks.fetch_add(1);
    if (sceGsVSyncCallback h = c.handler.load()) {
        // Handlers run as interrupts do: masked.
        int was = KernelDisableInterrupts();
        h(0);
        if (was)
            KernelEnableInterrupts();
    }
    // The vertical-blank interrupt; headless the field waits for its
    // handlers, so that what they count is the same in every run.
    KernelRaiseIntc(KERNEL_INTC_VBLANK_START);
    // The wait stands before the blankWarned test, so every headless field makes it; the flag
    // silences only repeats of the message.
    if (c.headless && !KernelWaitIntcTaken(KERNEL_INTC_VBLANK_START, 2000000) && !c.blankWarned) {
        c.blankWarned = true;
        std::fprintf(stderr, "Display: the vertical-blank interrupt has not been taken for 2 s\n");
    }
    // The sound ticks follow the fields.
    Host::Audio::OnField();
    // The count rose before this lock is taken, so a waiter in WaitForField either sees the new
    // count or is already asleep when the notification comes.
    std::lock_guard<std::mutex> g(c.lock);
    c.field.notify_all();
}

void Run() {
    DisplayClock &c = Clock();
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> g(c.lock);
    while (!c.stop) {
        // Deadlines build on the previous deadline, not on the present time, so delays do not add
        // up: at 60 Hz each is 16,666,666 ns after the last. After a slow field, overdue ones run
        // back to back.
        next += std::chrono::nanoseconds(1000000000LL / c.rate.load());
        if (c.wake.wait_until(g, next, [&] { return c.stop; }))
            break;
        // RunField takes this non-recursive mutex itself, so holding it here would deadlock.
        g.unlock();
        RunField();
        g.lock();
    }
}

// The caller holds the lock; the new thread blocks in Run until it is released.
void StartClockLocked(DisplayClock &c) {
    if (c.running || c.headless)
        return;
    c.stop = false;
    c.running = true;
    c.thread = std::thread(Run);
}

// Headless, the hardware finishes what it can before a field shows it.
void Settle() {
    DisplayClock &c = Clock();
    if (!Host::Dma::WaitUntilQuiet(2000) && !c.quietWarned) {
        c.quietWarned = true;
        std::fprintf(stderr,
                     "Display: a VIF interrupt has not been taken for 2 s; the field runs without it\n");
    }
}

} // namespace

sceGsVSyncCallback sceGsSyncVCallback(sceGsVSyncCallback handler) {
    DisplayClock &c = Clock();
    sceGsVSyncCallback previous = c.handler.exchange(handler);
    std::lock_guard<std::mutex> g(c.lock);
    if (handler)
        StartClockLocked(c);
    return previous;
}

namespace Host::Display {

void SetFieldRate(int hz) {
    // Anything but 50 becomes 60, so Run never divides by zero.
    Clock().rate.store(hz == 50 ? 50 : 60);
}

int GetFieldRate() {
    return Clock().rate.load();
}

void Stop() {
    DisplayClock &c = Clock();
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (!c.running)
            return;
        c.stop = true;
    }
    c.wake.notify_all();
    // Joined without the lock, which Run needs to leave its loop. Until then `running` stays true,
    // so no new thread is assigned over a joinable one.
    c.thread.join();
    std::lock_guard<std::mutex> g(c.lock);
    c.running = false;
}

uint32_t GetVBlankCount() {
    return Clock().blanks.load();
}

bool DetectHeadless() {
    // A chosen SDL video driver (the dummy one in tests) can open a window.
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver)
        return false;
    const char *x = std::getenv("DISPLAY");
    const char *w = std::getenv("WAYLAND_DISPLAY");
    return !(x && *x) && !(w && *w);
}

void SetHeadless(bool headless) {
    DisplayClock &c = Clock();
    std::lock_guard<std::mutex> g(c.lock);
    c.headless = headless;
    // A handler installed while headless started no clock, so it starts here.
    if (!headless && c.handler.load())
        StartClockLocked(c);
}

bool IsHeadless() {
    return Clock().headless;
}

void WaitForField() {
    DisplayClock &c = Clock();
    if (c.headless) {
        Settle();
        RunField();
        return;
    }
    std::unique_lock<std::mutex> g(c.lock);
    StartClockLocked(c);
    uint32_t seen = c.blanks.load();
    // Gives up after 200 ms even if no field has run.
    c.field.wait_for(g, std::chrono::milliseconds(200), [&] { return c.blanks.load() != seen; });
}

void ShowFrame() {
    DisplayClock &c = Clock();
    if (c.headless) {
        Settle();
        RunField();
    }
    c.shown += 1;
    if (IsWindowOpen()) {
        ReadOutNow(&c.picture);
        PresentPicture(c.picture);
    }
    CaptureFrame();
}

unsigned int GetShownFrames() {
    return Clock().shown;
}

} // namespace Host::Display
