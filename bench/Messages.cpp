// Message classes: posting a 28-byte message and flushing event queue 0 to
// one typed handler, and the registry lookup against std::lower_bound over
// the same keys sorted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "Generated/Messages/MNotifyLapFinished.hpp"
#include "Generated/Messages/MessageRegistry.hpp"
#include "eventsys/EventSys.hpp"

namespace {

// Measures the two halves of message delivery separately. Start brings the event system up once on
// a malloc-backed allocator; a batch of messages is then posted to a port and flushed to OnLap,
// whose running sum shows whether all of them arrived. The lookup benchmarks ask the registry and
// a sorted array for the same fixed sequence of keys from Probes, so their times compare directly.
class MallocAllocator : public EventSys::IAllocator {
public:
    // Size zero gives null, where malloc(0) could return either null or a pointer depending on the
    // library.
    void *Alloc(size_t size, const char *) override { return size ? std::malloc(size) : nullptr; }
    void Free(void *p, size_t, const char *) override { std::free(p); }
};

// Sets both the size of pool 0 and the number of posts before each flush, so the two grow
// together.
constexpr int kBatch = 100000;

void Start() {
    // The static's initialiser runs on the first call only, so the event system is initialised
    // once however often a benchmark is entered. The allocator is static too and outlives this
    // call.
    static bool started = [] {
        static MallocAllocator allocator;
        EventSys::InitParameters p;
        p.allocator = &allocator;
        // A whole batch waits in the queue before Flush, so the pool gets 128 bytes per message:
        // 12,800,000 bytes for 2,800,000 bytes of messages, the rest being room for overhead.
        p.event_pool_sizes[0] = kBatch * 128;
        p.event_pool_sizes[1] = 16384;
        p.allow_messages = true;
        EventSys::Init(&p);
        EventSys::SetQueueDependancy(1, 0);
        return true;
    }();
    (void)started;
}

int gLaps = 0;
void OnLap(const MNotifyLapFinished &m) {
    gLaps += m.fLap;
}

void BM_PostAndFlushToOneHandler(benchmark::State &state) {
    Start();
    static_assert(MNotifyLapFinished::_GetSize() == 28);
    EventSys::Hash32 port("Gameplay");
    // The handler listens on the port the loop posts to, and is destroyed after the check so that
    // it does not stay registered.
    Zodeze::HHANDLER h = Zodeze::Handler::StaticHandler<MNotifyLapFinished>(&OnLap)._AddToPort(port);
    gLaps = 0;
    for (auto _ : state) {
        // Nothing is delivered until the batch is complete; the Flush after it is timed together
        // with the posts.
        for (int i = 0; i < kBatch; ++i)
            MNotifyLapFinished(static_cast<HSIMABLE>(3), 1, 60.0f).Post(port);
        benchmark::DoNotOptimize(EventSys::Flush(0));
    }
    // Each message adds a lap of 1, so the sum must equal the number of posts: 7 iterations give
    // 700,000. A lost or doubled message changes it.
    if (gLaps != static_cast<int>(state.iterations()) * kBatch)
        state.SkipWithError("a message was lost");
    Zodeze::Handler::Destroy(h);
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostAndFlushToOneHandler)->Unit(benchmark::kMillisecond);

// Kind keys and as many absent ones, drawn at random: too long a sequence
// for a branch predictor to learn.
const std::vector<uint32_t> &Probes() {
    static const std::vector<uint32_t> probes = [] {
        // A fixed seed gives the same 65,536 probes in each run and for both lookups.
        std::mt19937 random(7);
        std::vector<uint32_t> p(1 << 16);
        for (uint32_t &k : p) {
            uint32_t key = Zodeze::Registry::gMessageKeyOrderTable[random() % Zodeze::Registry::kNumMessages];
            // About half the probes keep a real key; the others have one bit flipped.
            k = random() % 2 ? key : key ^ 0x00010000u;
        }
        return p;
    }();
    return probes;
}

void BM_LookupMessage(benchmark::State &state) {
    const std::vector<uint32_t> &probes = Probes();
    for (auto _ : state) {
        for (uint32_t k : probes)
            benchmark::DoNotOptimize(Zodeze::Registry::LookupMessage(EventSys::Hash32(k)));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(probes.size()));
}
BENCHMARK(BM_LookupMessage);

void BM_LowerBoundOfSortedKeys(benchmark::State &state) {
    using Zodeze::Registry::kNumMessages;
    std::vector<uint32_t> keys(Zodeze::Registry::gMessageKeyOrderTable,
                               Zodeze::Registry::gMessageKeyOrderTable + kNumMessages);
    std::sort(keys.begin(), keys.end());
    // The definitions in key order, so both searches answer with a definition.
    std::vector<const Zodeze::MessageDef *> defs;
    // This follows the sort, so that defs[i] belongs to keys[i] and a position found in one array
    // indexes the other.
    for (uint32_t k : keys)
        defs.push_back(Zodeze::Registry::LookupMessage(EventSys::Hash32(k)));
    const std::vector<uint32_t> &probes = Probes();
    for (auto _ : state) {
        for (uint32_t k : probes) {
            auto it = std::lower_bound(keys.begin(), keys.end(), k);
            // lower_bound gives the first key that is not less than k, which may be the end or a
            // larger key. The end is tested before the iterator is read, and an absent key yields
            // null.
            const Zodeze::MessageDef *d = it != keys.end() && *it == k ? defs[it - keys.begin()] : nullptr;
            benchmark::DoNotOptimize(d);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(probes.size()));
}
BENCHMARK(BM_LowerBoundOfSortedKeys);

} // namespace
