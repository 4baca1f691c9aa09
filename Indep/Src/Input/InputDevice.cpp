/*
 * Implements the checks and state copies that work on any device through its value arrays and
 * scalar count, and that tolerate arrays not yet set.
 */
#include "Input/InputDevice.hpp"

#include <cmath>
#include <cstring>

bool InputDevice::DeviceHasChanged() {
    int n = GetNumDeviceScalar();
    if (!fCurrentValues || !fPrevValues) {
        return false;
    }
    float allowance = GetDeviceNoiseAllowance();
    for (int i = 0; i < n; ++i) {
        // With the default allowance of 0.03, a move from 0.50 to 0.52 is ignored and one to 0.54
        // counts.
        if (std::fabs(fCurrentValues[i] - fPrevValues[i]) > allowance) {
            return true;
        }
    }
    return false;
}

bool InputDevice::DeviceHasAnyActivity() {
    int n = GetNumDeviceScalar();
    for (int i = 0; fCurrentValues && i < n; ++i) {
        if (fCurrentValues[i] != 0.0f) {
            return true;
        }
    }
    return false;
}

// The caller owns the copy and must free it with delete[].
float *InputDevice::SaveCurrentState() {
    int n = GetNumDeviceScalar();
    if (n <= 0 || !fCurrentValues) {
        return nullptr;
    }
    float *copy = new float[n];
    std::memcpy(copy, fCurrentValues, sizeof(float) * n);
    return copy;
}

// Does not free the state, which must hold as many floats as the device has scalars.
void InputDevice::RestoreToState(float *state) {
    int n = GetNumDeviceScalar();
    if (state && fCurrentValues && n > 0) {
        std::memcpy(fCurrentValues, state, sizeof(float) * n);
    }
}
