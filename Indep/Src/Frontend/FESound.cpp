#include "Frontend/FESound.hpp"

#include "QivXSound/QivXSound.hpp"

void FESound::Play(int sound) {
    if (g_pQivXSound)
        g_pQivXSound->PlayUISoundFX(sound);
}
