#include "Lumivex/eEnvMapE.hpp"

#include "Render/View.hpp"

void eInitEnvMap() {}

int IsFaceEnabled(int) {
    return 0;
}

int GetEnvmapViewID(int face) {
    return face >= 0 && face < NUM_ENVMAP_FACES ? EVIEW_ENVMAP0F + face : EVIEW_NONE;
}
