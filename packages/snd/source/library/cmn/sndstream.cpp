// Stopping a voice handle: every voice set of its patch group.

#include "snd/source/library/cmn/sndi.hpp"

int SNDstop(int handle) {
    const int master = SNDVOICEI_get(handle);
    if (master < 0)
        return master;
    // The sets are found first: stopping one may clear the key the walk follows.
    int sets[256];
    int count = 0;
    int iter = -1;
    while (count < 256 && iSNDpatchkey(master, &iter))
        sets[count++] = iter;
    for (int i = 0; i < count; ++i)
        SNDPLATFORM_stop(sets[i]);
    return master;
}
