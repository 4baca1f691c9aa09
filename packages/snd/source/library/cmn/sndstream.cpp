// Stopping a voice handle (every voice set of its patch group) and the
// default channel layout of a multichannel set.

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

void Snd::Util::SetDefaultAzimuths(int voice) {
    const CHANPUB &m = sndgs.chan[voice];
    if (m.numchan < 1 || m.numchan > 6)
        return;
    for (int i = 0; i < m.numchan; ++i)
        sndgs.chan[m.voices[i]].azimuth =
            static_cast<uint16_t>(gAzimuthFoldDownLut[gFoldDownTarget][m.numchan - 1][i] * 256);
}
