/*
 * Reports hash 0 for every action, whatever the arguments.
 */
#include "Frontend/FEButtonTextures.hpp"

unsigned int FindButtonTextureHashForAction(int, unsigned int, int) {
    return 0;
}
