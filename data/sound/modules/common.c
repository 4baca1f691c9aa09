/* The common sound module: the menu and heads-up-display sounds heard
 * everywhere, played as the front end's module plays its own. */
#include "menusamples.h"
#include "samplemodule.h"

SAMPLE_MODULE(PlayCommonSample, 2)
