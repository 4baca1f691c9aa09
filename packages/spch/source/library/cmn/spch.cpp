// Speech library lifecycle and its random numbers.

#include "spch/source/library/cmn/spchi.hpp"

#include <cstring>

// Holds the library's one global state, gSpch, and controls when it can be used.
// SPCH_SetMemCallbacks must come first, since SPCH_Init refuses to run without both allocator
// functions. SPCH_Init then resets the state and stamps the marker that the later callback setters
// test, so rule, event and reparm callbacks have to be registered after it. Random draws come from
// an add-with-carry generator seeded from the game number, and iSPCH_Random filters them through a
// ring of recent draws so that a handle seldom repeats itself.
SpchGlobals gSpch = [] {
    SpchGlobals g{};
    // Before any seeding the generator holds what seeding with 0 gives.
    g.random.x[0] = 0xF22D0E56u;
    g.random.x[1] = 0x883126E9u;
    g.random.x[2] = 0xC624DD2Fu;
    g.random.x[3] = 0x0702C49Cu;
    g.random.x[4] = 0x9E353F7Du;
    g.random.x[5] = 0x6FDF3B64u;
    return g;
}();

void SPCH_SetMemCallbacks(SPCH_AllocFn alloc, SPCH_FreeFn release) {
    gSpch.alloc = alloc;
    gSpch.release = release;
}

SPCHType_ExtVecs *SPCH_GetExtVecs() {
    return &gSpch.ext;
}

// Gives bytes per second for a rate in samples per second: 22050 at 16 bits is 44100, which
// becomes 4410 with Quellar and 12600 with XA (88200 / 7).
int SPCH_GetSampleDataRate(int sampleRate, int sampleBits, int type) {
    int rate = sampleRate * sampleBits / 8;
    if (type == kSPCH_Compression_Quellar)
        rate /= 10;
    else if (type == kSPCH_Compression_XA)
        rate = rate * 2 / 7;
    return rate;
}

int SPCH_Init(SPCH_RequestFn request, uint32_t gameNumber, int dataRate) {
    if (!gSpch.alloc || !gSpch.release)
        return 0;
    // This drops every callback registered earlier, while the allocator pair and the ext hooks
    // survive.
    gSpch.callbacks = SPCH_Callbacks{};
    gSpch.callbacks.request = request;
    gSpch.dataRate = dataRate;
    gSpch.gameNumber = gameNumber;
    iSPCH_InitRandom(gameNumber);
    for (int c = 0; c < SPCH_NUM_CHANNELS; ++c)
        iSPCH_ClearChoice(c);
    SPCH_SetPreLoadTicks(0);
    for (EventDatInfo &d : gSpch.dat)
        d = EventDatInfo{nullptr, 0, 0};
    for (VOXINGAME &g : gSpch.inGame)
        g = VOXINGAME{0xFFFF, 0};
    // The bank table is detached here, so SPCH_InitBankMem has to follow; until then SPCH_AddBank
    // returns -1.
    gSpch.banks = nullptr;
    gSpch.bankCapacity = 0;
    gSpch.bankCount = 0;
    gSpch.nextHandle = 0;
    iSPCH_ResetQueue();
    gSpch.lastTick = 0;
    gSpch.lastSubTick = 0;
    gSpch.marker = SPCH_INIT_MARKER;
    return 1;
}

bool SPCH_IsInited() {
    return gSpch.marker == SPCH_INIT_MARKER;
}

void SPCH_InitRuleCallbacks(SPCH_TestRuleFn testRule, SPCH_SetRuleFn setRule) {
    if (!SPCH_IsInited())
        return;
    gSpch.callbacks.testRule = testRule;
    gSpch.callbacks.setRule = setRule;
}

void SPCH_InitEventRuleCallback(SPCH_EventRuleFn eventRule) {
    if (SPCH_IsInited())
        gSpch.callbacks.eventRule = eventRule;
}

void SPCH_InitReparmCallback(SPCH_ReparmFn reparm) {
    if (SPCH_IsInited())
        gSpch.callbacks.reparm = reparm;
}

void SPCH_SetPreLoadTicks(uint32_t ticks) {
    gSpch.preloadTicks = ticks;
}

uint32_t SPCHEXT_gettick() {
    return gSpch.ext.spchGetTick ? gSpch.ext.spchGetTick() : 0;
}

const SPCH_Callbacks *SPCH_GetCallbacks() {
    return &gSpch.callbacks;
}
uint32_t SPCH_GetGameNumber() {
    return gSpch.gameNumber;
}
int SPCH_GetDataRate() {
    return gSpch.dataRate;
}

// Random numbers: an add-with-carry generator over six words, and a ring
// of recent draws per history handle.

void iSPCH_Zorvseedrandom(uint32_t s) {
    uint32_t *x = gSpch.random.x;
    x[0] = s + 0xF22D0E56u;
    x[1] = s + 0x883126E9u;
    x[2] = s + 0xC624DD2Fu;
    x[3] = s + 0x0702C49Cu;
    x[4] = s + 0x9E353F7Du;
    x[5] = s + 0x6FDF3B64u;
}

uint32_t iSPCH_Zorvrandom() {
    uint32_t *x = gSpch.random.x;
    const uint32_t t = x[5] + x[4];
    // An unsigned sum below one of its operands has wrapped: 0xFFFFFFFF + 2 gives 1, so the carry
    // is 1.
    uint32_t c = (t < x[5] || t < x[4]) ? 1 : 0;
    x[4] = t;
    const uint32_t old3 = x[3];
    const uint32_t u = t + old3 + c;
    c = u < old3 ? 1 : 0;
    x[3] = u;
    const uint32_t old2 = x[2];
    const uint32_t v = u + old2 + c;
    c = v < old2 ? 1 : 0;
    x[2] = v;
    const uint32_t old1 = x[1];
    const uint32_t w = v + old1 + c;
    c = w < old1 ? 1 : 0;
    x[1] = w;
    x[0] = w + x[0] + c;
    // Count x5 up, carrying into the words before it.
    for (int i = 5; i >= 0 && ++x[i] == 0; --i) {
    }
    return x[0];
}

void iSPCH_InitRandom(uint32_t gameNumber) {
    SpchRandom &r = gSpch.random;
    for (RandHandle &h : r.history)
        h = RandHandle{0xFFFF, 0xFFFF};
    r.recent = 0;
    const uint32_t s = gameNumber + (gameNumber << 16);
    iSPCH_Zorvseedrandom(s);
    // The remainder is signed, so 1 to 63 draws are thrown away. Game number 3 gives s = 0x30003,
    // remainder 3 and 29 discards.
    const int discards = 32 - static_cast<int32_t>(s) % 32;
    for (int i = 0; i < discards; ++i)
        iSPCH_Random(10, -1);
}

namespace {

// Scales the top 16 bits of a draw into 0..range-1: 0x8000 with range 10 gives 5.
uint32_t Candidate(uint32_t range) {
    // 64-bit product: ranges above 65536 (large sentence weights) reach
    // their whole span; up to 65536 this is the 32-bit result.
    return static_cast<uint32_t>((static_cast<uint64_t>(iSPCH_Zorvrandom() >> 16) * range) >> 16);
}

// Returns how many of h's own draws lie between the newest and the match (0 is the newest), or -1
// if its last n draws lack the value.
int HistoryLookup(uint32_t value, uint32_t n, uint16_t h) {
    const SpchRandom &r = gSpch.random;
    uint32_t counted = 0;
    for (int k = 0; k < 32 && counted < n; ++k) {
        const RandHandle &e = r.history[(r.recent - k) & 31];
        if (e.handle != h)
            continue;
        if (e.rand == static_cast<uint16_t>(value))
            return static_cast<int>(counted);
        ++counted;
    }
    return -1;
}

} // namespace

uint32_t iSPCH_Random(uint32_t range, int handle) {
    uint32_t candidate = Candidate(range);
    if (handle == -1)
        return candidate;
    const uint16_t h = static_cast<uint16_t>(handle & 0xFFFF);
    // The window is half the range, at most 10. Range 1 gives 0, so the lookup finds nothing and
    // the first candidate is accepted.
    const uint32_t n = range / 2 < 10 ? range / 2 : 10;
    uint32_t best = candidate;
    int furthest = -1;
    for (int tries = 0;;) {
        const int pos = HistoryLookup(candidate, n, h);
        if (pos < 0) {
            best = candidate;
            break;
        }
        // If all 32 candidates were used recently, the one used longest ago wins.
        if (pos > furthest) {
            furthest = pos;
            best = candidate;
        }
        if (++tries == 32)
            break;
        candidate = Candidate(range);
    }
    SpchRandom &r = gSpch.random;
    // Advancing before the write keeps recent on the newest entry, where HistoryLookup starts. All
    // handles share the 32 slots.
    r.recent = (r.recent + 1) & 31;
    r.history[r.recent] = RandHandle{static_cast<uint16_t>(best), h};
    return best;
}
