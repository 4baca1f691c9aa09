#pragma once
// The simulation's deterministic random numbers. Reset at every simulation
// start and shutdown, so a race replays the same draws from the same inputs.

#include <cstddef>
#include <cstdint>

class SimRandom {
public:
    SimRandom();

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void Reset();
    // The next 16-bit value.
    uint32_t SimRandom_Generate();
    // A value in [0, 1).
    float _SimRandom_Float() { return static_cast<float>(SimRandom_Generate()) * 1.5258789e-5f; }
    uint32_t GetNumCalls() const { return numRandCalls; }

    uint32_t fastRandom;
    uint32_t randtemp;
    uint32_t randSeed;
    uint32_t numRandCalls;
};
static_assert(sizeof(SimRandom) == 16);
