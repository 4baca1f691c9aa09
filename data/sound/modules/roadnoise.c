/* The road-noise modules. */
#include "daru.h"

/* Ids 0-7 are the in-game bank's patches 0-7. */
#define E(p) {0, 50, {0, 0}, p, 0}
static const struct {
    int32_t numentries;
    SampleEntry entries[8];
} sSamples = {8, {E(0), E(1), E(2), E(3), E(4), E(5), E(6), E(7)}};

#include "samplemodule.h"

SAMPLE_MODULE(FX_ROADNOISE, 1)
SAMPLE_MODULE(FX_ROADNOISE_TRANS, 2)
