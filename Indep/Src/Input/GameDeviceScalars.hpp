#pragma once
// The pad device's table of scalars.

#include "Input/InputDevice.hpp"

enum eDeviceType {
    kDTNone = 0,
    kDTKeyboard = 1,
    kDTMouse = 2,
    kDTDevice = 3,
};

struct DeviceScalarInfo {
    DeviceScalarType type;
    const char *name;
    int system_index;
    float ramp_min;
    float ramp_max;
    eDeviceType devicetype;
    bool wheel;
};

// 75 rows and a row with no name; row number = scalar index.
extern const DeviceScalarInfo device_infos[];

enum {
    kNumPadScalars = 75,
    kFirstWheelScalar = 38,
    kNumWheelScalars = kNumPadScalars - kFirstWheelScalar,
};
