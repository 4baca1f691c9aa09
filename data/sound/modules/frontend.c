/* The front end's sound module: each instance plays sample Id of the bank's
 * effects bank at its Volume and Pitch, and goes when the sound has played
 * out (the game releases its handle at once). The sounds heard everywhere
 * are the common bank's (common.c). */
#include "menusamples.h"
#include "samplemodule.h"

SAMPLE_MODULE(PlayFrontEndSample, 1)
