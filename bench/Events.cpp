// The event queues and the messaging runtime: posting and flushing small
// events, and sending one message to a port with 16 handlers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "eventsys/EventSys.hpp"
#include "eventsys/Zodeze.hpp"

namespace {

class MallocAllocator : public EventSys::IAllocator {
public:
    // malloc(0) may return either null or a unique pointer; the test makes it null on every
    // platform.
    void *Alloc(size_t size, const char *) override { return size ? std::malloc(size) : nullptr; }
    void Free(void *p, size_t, const char *) override { std::free(p); }
};

constexpr int kEvents = 1000000;
int gActions = 0;

// A small event whose action counts itself.
class ETick : public EventSys::Event {
public:
    int mValue;
    explicit ETick(int value) : mValue(value) { fEventSize = 16; }
    // The destructor is the event's action, so the count rises when the event is destroyed and not
    // when it is posted.
    ~ETick() override { gActions += mValue; }
    const void *Print() const override { return reinterpret_cast<const uint8_t *>(this) + fEventSize; }
    const char *GetEventName() const override { return "ETick"; }
    static ETick *Create(int value) { return new (Allocate(sizeof(ETick), 0)) ETick(value); }
};
// The constructor's fEventSize and the pool size below both use a literal 16. A new field would
// make both wrong, and this stops the build instead.
static_assert(sizeof(ETick) == 16);

void Start() {
    static bool started = [] {
        // Static because the event system is given its address and goes on using it after this
        // function has returned.
        static MallocAllocator allocator;
        EventSys::InitParameters p;
        p.allocator = &allocator;
        // A whole batch is posted before any flush, so the pool must hold all of it: 1,000,000
        // events of 16 bytes plus 64 make 16,000,064 bytes.
        p.event_pool_sizes[0] = kEvents * 16 + 64;
        p.event_pool_sizes[1] = 16384;
        p.allow_messages = true;
        EventSys::Init(&p);
        EventSys::SetQueueDependancy(1, 0);
        return true;
    }();
    (void)started;
}

void BM_PostAndFlush(benchmark::State &state) {
    Start();
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i)
            ETick::Create(1);
        benchmark::DoNotOptimize(EventSys::Flush(0));
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kEvents, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostAndFlush)->Unit(benchmark::kMillisecond);

class MBench : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 _GetKind() { return EventSys::Hash32("MBench"); }
    int mValue;
    explicit MBench(int v) : Message(_GetKind(), sizeof(MBench)), mValue(v) {}
};

int gDelivered = 0;
void OnBench(const MBench &m) {
    gDelivered += m.mValue;
}

void BM_SendTo16Handlers(benchmark::State &state) {
    Start();
    EventSys::Hash32 port("BenchPort");
    Zodeze::HHANDLER handles[16];
    // Each handler object lasts for one pass of the loop, so the returned handle is what is kept
    // for removing the registration.
    for (Zodeze::HHANDLER &h : handles) {
        Zodeze::Handler::StaticHandler<MBench> handler(&OnBench);
        h = handler._AddToPort(port);
    }
    MBench message(1);
    for (auto _ : state)
        message.Send(port);
    // Without this, the next run of the function would add 16 more handlers to the same port, and
    // each send would reach 32 while the counter still assumed 16.
    for (Zodeze::HHANDLER h : handles)
        Zodeze::Handler::Destroy(h);
    state.counters["deliveries/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 16, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SendTo16Handlers);

} // namespace
