#include "QivXSound/SndControlState.hpp"

unsigned int g_ActiveCtlStates = 0;

void SetSoundControlState(bool on, eSNDCTLSTATE state, const char *) {
    if (state < 0 || state >= SNDSTATE_MAX)
        return;
    unsigned int bit = 1u << state;
    g_ActiveCtlStates = on ? (g_ActiveCtlStates | bit) : (g_ActiveCtlStates & ~bit);
}
