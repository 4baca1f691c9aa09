#include "Math/SimRandom.hpp"

#include "Nokra/FastMem.hpp"

// Only the seed is given; the other fields are cleared as the static
// instance's would be, so a draw before Reset reads no garbage.
SimRandom::SimRandom() : fastRandom(0), randtemp(0), randSeed(123456789), numRandCalls(0) {}

FASTMEM_CLASS_OPERATORS(SimRandom)

uint32_t SimRandom::SimRandom_Generate() {
    uint32_t product = fastRandom * randSeed;
    ++numRandCalls;
    randtemp = product;
    fastRandom = product & 0xFFFF;
    return (product >> 8) & 0xFFFF;
}

void SimRandom::Reset() {
    randtemp = 0;
    fastRandom = 0xF874AF01u;
    numRandCalls = 0;
    for (uint32_t i = randSeed % 50; i > 0; --i) {
        SimRandom_Generate();
    }
}
