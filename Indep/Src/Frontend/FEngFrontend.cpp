#include "Frontend/FEngFrontend.hpp"

unsigned int FindButtonTextureHashForAction(int, unsigned int, int) {
    return 0;
}
