#include "QivXSound/QivXSound.hpp"

QivXSound *g_pQivXSound = nullptr;

QivXSound::QivXSound() {
    g_pQivXSound = this;
}

QivXSound::~QivXSound() {
    if (g_pQivXSound == this)
        g_pQivXSound = nullptr;
}
