#include "Host/display/Display.hpp"

#include "Host/kernel/Kernel.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

struct DisplayClock {
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    bool running = false;
    bool stop = false;
    std::atomic<sceGsVSyncCallback> handler{nullptr};
    std::atomic<int> rate{60};
    std::atomic<uint32_t> blanks{0};
    bool headless = true;
};

DisplayClock &Clock() {
    static DisplayClock *c = new DisplayClock();
    return *c;
}

void RaiseBlank(DisplayClock &c) {
    c.blanks.fetch_add(1);
    if (sceGsVSyncCallback h = c.handler.load()) {
        // Handlers run as interrupts do: masked.
        int was = KernelDisableInterrupts();
        h(0);
        if (was)
            KernelEnableInterrupts();
    }
}

void Run() {
    DisplayClock &c = Clock();
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> g(c.lock);
    while (!c.stop) {
        next += std::chrono::nanoseconds(1000000000LL / c.rate.load());
        if (c.wake.wait_until(g, next, [&] { return c.stop; }))
            break;
        g.unlock();
        RaiseBlank(c);
        g.lock();
    }
}

} // namespace

sceGsVSyncCallback sceGsSyncVCallback(sceGsVSyncCallback handler) {
    DisplayClock &c = Clock();
    sceGsVSyncCallback previous = c.handler.exchange(handler);
    std::lock_guard<std::mutex> g(c.lock);
    // Headless, the fields come with the frames shown (ShowHeadlessFrame).
    if (handler && !c.running && !c.headless) {
        c.stop = false;
        c.running = true;
        c.thread = std::thread(Run);
    }
    return previous;
}

namespace Host::Display {

void SetFieldRate(int hz) {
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
    c.thread.join();
    std::lock_guard<std::mutex> g(c.lock);
    c.running = false;
}

uint32_t GetVBlankCount() {
    return Clock().blanks.load();
}

void ShowHeadlessFrame() {
    DisplayClock &c = Clock();
    if (c.headless)
        RaiseBlank(c);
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
    Clock().headless = headless;
}

bool IsHeadless() {
    return Clock().headless;
}

} // namespace Host::Display
