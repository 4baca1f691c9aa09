/* The common sound module: the menu and heads-up-display sounds heard
 * everywhere, short tones of the front end's sample bank: moves (the up,
 * down and side ids) the move tone (1), the others the select tone (2). */
#include "menusamples.h"

static const struct {
    int32_t numentries;
    SampleEntry entries[20];
} sSamples = {20, {E(1), E(1), E(2), E(2), E(1), E(2), E(1), E(1), E(2), E(2),
                   E(1), E(1), E(1), E(1), E(2), E(2), E(2), E(2), E(2), E(2)}};

/* The member data the game sends, from the game's own class table. */
#include "SoundModuleClasses.h"
#define SAMPLE_VALUES PlayCommonSampleStruct
#include "samplemodule.h"

SAMPLE_MODULE(PlayCommonSample, 2)
