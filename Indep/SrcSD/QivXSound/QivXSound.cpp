#include "QivXSound/QivXSound.hpp"

QivXSound *g_pQivXSound = nullptr;

QivXSound::QivXSound() {
    g_pQivXSound = this;
}

QivXSound::~QivXSound() {
    if (g_pQivXSound == this)
        g_pQivXSound = nullptr;
}

unsigned int g_SoundPauseReasons = 0;

void SoundPause(bool pause, eSNDPAUSE_REASON reason) {
    unsigned int bit = 1u << (static_cast<unsigned int>(reason) & 31u);
    g_SoundPauseReasons = pause ? (g_SoundPauseReasons | bit) : (g_SoundPauseReasons & ~bit);
}
