/* The front end's sound module: each instance plays sample Id of the bank's
 * effects bank at its Volume and Pitch, and goes when the sound has played
 * out (the game releases its handle at once). Ids 0-3 are the bank's
 * patches 0-3; the ids above them play the move (1) and select (2) tones.
 * The sounds heard everywhere are the common bank's (common.c). */
#include "menusamples.h"

static const struct {
    int32_t numentries;
    SampleEntry entries[20];
} sSamples = {20, {E(0), E(1), E(2), E(3), E(1), E(1), E(1), E(1), E(1), E(1),
                   E(1), E(1), E(1), E(2), E(2), E(2), E(2), E(2), E(2), E(2)}};

/* The member data the game sends, from the game's own class table. */
#include "SoundModuleClasses.h"
#define SAMPLE_VALUES PlayFrontEndSampleStruct
#include "samplemodule.h"

SAMPLE_MODULE(PlayFrontEndSample, 1)
