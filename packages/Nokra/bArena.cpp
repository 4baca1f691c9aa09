// The one memory arena: a single mapping reserved on first use. Pages are
// only committed by the kernel when touched, so a large default costs
// nothing until the pools use it.

#include "Nokra/bPtr32.hpp"
#include "Nokra/bSanitize.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/mman.h>

namespace bArenaDetail {
std::atomic<uint8_t *> gBase{nullptr};
std::atomic<uint32_t> gSize{0};
} // namespace bArenaDetail

namespace {

constexpr uint32_t ARENA_DEFAULT_MB = 512;
constexpr uint32_t ARENA_MIN_MB = 16;
// Pool sizes are signed 32-bit, so the arena stays below 2 GiB.
constexpr uint32_t ARENA_MAX_MB = 2047;

uint32_t ArenaMegabytes() {
    const char *env = std::getenv("TW_ARENA_MB");
    if (!env || !*env)
        return ARENA_DEFAULT_MB;
    char *end = nullptr;
    unsigned long mb = std::strtoul(env, &end, 10);
    if (*end != '\0' || mb == 0) {
        std::fprintf(stderr, "TW_ARENA_MB \"%s\" is not a size in MiB; using %u\n", env, ARENA_DEFAULT_MB);
        return ARENA_DEFAULT_MB;
    }
    if (mb < ARENA_MIN_MB)
        return ARENA_MIN_MB;
    if (mb > ARENA_MAX_MB)
        return ARENA_MAX_MB;
    return static_cast<uint32_t>(mb);
}

std::once_flag gReserveOnce;

void Reserve() {
    uint32_t bytes = ArenaMegabytes() * 1024u * 1024u;
    void *p =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        // Nothing can run without the arena; there is no error path to return through.
        std::fprintf(stderr, "ERROR:  could not reserve the %u MiB memory arena\n", bytes >> 20);
        std::abort();
    }
#if defined(TW_ASAN)
    // Objects in the arena point at what the C library allocated for them;
    // the leak checker must look there. The reserved bottom is never used.
    __lsan_register_root_region(p, bytes);
    bPoisonMemory(p, ARENA_RESERVED_BYTES);
#endif
    bArenaDetail::gSize.store(bytes, std::memory_order_relaxed);
    bArenaDetail::gBase.store(static_cast<uint8_t *>(p), std::memory_order_release);
}

} // namespace

uint8_t *bReserveArena() {
    std::call_once(gReserveOnce, Reserve);
    return bArenaDetail::gBase.load(std::memory_order_acquire);
}
