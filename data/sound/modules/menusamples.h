/* The menu sounds' sample table, over the front end's sample bank: ids 0-3
 * are the bank's patches 0-3; the menu sounds above them play the move (1)
 * and select (2) tones. */
#ifndef MENUSAMPLES_H
#define MENUSAMPLES_H
#include "daru.h"

#define E(p)                                                                                                 \
    { 0, 50, {0, 0}, p, 0 }
static const struct {
    int32_t numentries;
    SampleEntry entries[20];
} sSamples = {20, {E(0), E(1), E(2), E(3), E(1), E(1), E(1), E(1), E(1), E(1),
                   E(1), E(1), E(1), E(2), E(2), E(2), E(2), E(2), E(2), E(2)}};

#endif
