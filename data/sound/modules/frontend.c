/* The front end's sound module: the front-end screens' sounds (triggers
 * 200 to 398). Each instance plays the patch of its Id in the front end's
 * sample bank (FE/FE_SOUNDS.BNK.txt), the default click (patch 4) for an id
 * the bank does not voice. Patches 0 to 4 are the bank's jingle, move and
 * select tones, steady tone and click, played by their own ids. The sounds
 * heard everywhere are the common bank's (common.c). */
#define MENU_VALUES PlayFrontEndSampleStruct
#include "menusamples.h"

/* Entry i plays patch i where the bank has it, else the click. */
static const struct {
    int32_t numentries;
    SampleEntry entries[400];
} sSamples = {
    400,
    {
        E(0),   E(1),   E(2),   E(3),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(200), E(201), E(202), E(203),
        E(204), E(205), E(4),   E(207), E(208), E(209), E(210), E(211), E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(228), E(4),   E(230), E(231), E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(346), E(347),
        E(348), E(349), E(350), E(351), E(352), E(353), E(354), E(355), E(356), E(357), E(358), E(359),
        E(360), E(361), E(362), E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),   E(4),
        E(4),   E(4),   E(4),   E(4),
    }};

MENU_MODULE(PlayFrontEndSample, 1)
