/* The menu sounds' sample-table entries, over the front end's sample bank:
 * patch 0 the jingle, 1 the move tone, 2 the select tone, 3 a steady tone. */
#ifndef MENUSAMPLES_H
#define MENUSAMPLES_H
#include "daru.h"

#define E(p)                                                                                                 \
    { 0, 50, {0, 0}, p, 0 }

#endif
