#include "AI/GPS.hpp"

namespace {
bool gEngaged = false;
}

bool GPS_IsEngaged() {
    return gEngaged;
}

void GPS_Engage(bool engaged) {
    gEngaged = engaged;
}
