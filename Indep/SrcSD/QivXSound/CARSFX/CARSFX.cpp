/*
 * Turns a car's speed and a bank's file name into bounded integers for the car sound objects.
 */
#include "QivXSound/CARSFX/CARSFX.hpp"

#include "QivXSound/QivX_CarState.hpp"

#include <cstring>

int CARSFX::SpeedCentiMPH(int top) const {
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return 0;
    float v = car->GetVelocityMagnitudeMPH() * 100.0f;
    // Speeds above 200 mph stop at 20000 before top is applied.
    v = v < 0.0f ? 0.0f : (v > 20000.0f ? 20000.0f : v);
    return ClampF(v, 0, top);
}

int CARSFX::CarNumberFromBankName(const char *name) {
    const size_t n = name ? std::strlen(name) : 0;
    if (n < 7 || n - 4 > 63)
        return 0;
    // For "eng_042.abk" this points at "042", giving 42; "4x2" would give 4.
    const char *p = name + n - 7;
    int v = 0;
    for (int i = 0; i < 3 && p[i] >= '0' && p[i] <= '9'; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}
