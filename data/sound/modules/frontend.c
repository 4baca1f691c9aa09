/* The front end's sound modules: each instance plays sample Id of the
 * bank's effects bank at its Volume and Pitch, and goes when the sound has
 * played out (the game releases its handle at once). */
#include "daru.h"

/* Ids 0-3 are the bank's patches 0-3; the menu sounds above them play the
 * move (1) and select (2) tones. */
#define E(p) {0, 50, {0, 0}, p, 0}
static const struct {
    int32_t numentries;
    SampleEntry entries[20];
} sSamples = {20, {E(0), E(1), E(2), E(3), E(1), E(1), E(1), E(1), E(1), E(1), E(1), E(1), E(1), E(2), E(2),
                   E(2), E(2), E(2), E(2), E(2)}};

#include "samplemodule.h"

SAMPLE_MODULE(PlayFrontEndSample, 1)
SAMPLE_MODULE(PlayCommonSample, 2)
