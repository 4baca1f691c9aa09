#pragma once
// Stand-in for the USB wheel device library on SDL joysticks and haptics.
// Joysticks of the wheel type are wheels. Axis 0 steers, axes 1 and 2 are
// accelerator and brake, axis 3 (when present) the clutch; buttons 0-31 are
// the button mask, the first hat the D-pad, buttons 32-37 the gated
// shifter's gears 1-6 and 38 reverse. A wheel with a clutch or a shifter is
// a class-B wheel (several turns), any other a class-A wheel. Forces go to
// the joystick's haptic device when it has one; every command is kept in a
// record for tests. No wheel attached is a normal state.

#include <cstdint>
#include <vector>

struct lgDevPosition {
    uint16_t Status;
    int16_t X1;
    int16_t Y1;
    int16_t X2;
    int16_t Y2;
    int16_t Throttle;
    int16_t Twist;
    uint16_t Accelerator;
    uint16_t Brake;
    uint16_t Clutch;
    uint8_t POV0;
    uint8_t POV1;
    uint32_t Buttons;
    int16_t Gear;
};
static_assert(sizeof(lgDevPosition) == 32);

struct lgDevDeviceDesc {
    int32_t DevClass;
    uint32_t AdditionalControls;
    uint32_t Flags;
    uint8_t Topology[8];
    int32_t ExistingHandle;
};

struct lgDevEnvelope {
    int32_t AttackLevel;
    int32_t AttackTime;
    int32_t FadeLevel;
    int32_t FadeTime;
};

struct lgDevConstantForceParams {
    int32_t Magnitude;
    int32_t Direction;
    lgDevEnvelope Envelope;
};

struct lgDevRampForceParams {
    int32_t MagnitudeStart;
    int32_t MagnitudeEnd;
    int32_t Direction;
    lgDevEnvelope Envelope;
};

struct lgDevPeriodicForceParams {
    int32_t Magnitude;
    int32_t Direction;
    int32_t Period;
    int32_t Phase;
    int32_t Offset;
    lgDevEnvelope Envelope;
};

struct lgDevConditionForceParams {
    int32_t Offset;
    int32_t Deadband;
    int32_t SaturationNeg;
    int32_t SaturationPos;
    int32_t CoefficientNeg;
    int32_t CoefficientPos;
};

struct lgDevForceEffect {
    uint8_t Type;
    uint8_t Pad[3];
    int32_t Duration; // milliseconds, -1 infinite
    int32_t StartDelay;
    union {
        lgDevConstantForceParams constant;
        lgDevRampForceParams ramp;
        lgDevPeriodicForceParams periodic;
        lgDevConditionForceParams condition[2];
    };
};
static_assert(sizeof(lgDevForceEffect) == 60);

enum {
    LG_TYPE_CONSTANT = 0,
    LG_TYPE_RAMP = 1,
    LG_TYPE_SQUARE = 2,
    LG_TYPE_SINE = 3,
    LG_TYPE_TRIANGLE = 4,
    LG_TYPE_SAWTOOTHUP = 5,
    LG_TYPE_SAWTOOTHDOWN = 6,
    LG_TYPE_SPRING = 7,
    LG_TYPE_DAMPER = 8,
};

enum {
    LG_CLASS_WHEEL_A = 17,
    LG_CLASS_WHEEL_B = 18,
    LG_FLAG_MULTITURN = 0x4,
    LG_CONTROL_CLUTCH = 0x800,
    LG_CONTROL_GATED_SHIFTER = 0x1000,
    LG_PROPERTY_2 = 2,
    LG_PROPERTY_SHIFTER_ENGAGED = 6,
};

int lgDevInit();
int lgDevEnumHint(int *hint);
int lgDevEnumerate(int index, lgDevDeviceDesc *desc);
int lgDevOpen(int index, int *handle);
int lgDevClose(int handle);
int lgDevGetDeviceProperty(int handle, int id, int *value);
int lgDevSetDeviceProperty(int handle, int id, int value);
int lgDevDownloadForceEffect(int handle, int *effectId, const lgDevForceEffect *effect);
int lgDevDestroyForceEffect(int effectId);
int lgDevASync(int mode, int *result);
int lgDevARead(int handle, int count, lgDevPosition *position);
int lgDevAUpdateForceEffect(int effectId, const lgDevForceEffect *effect);
int lgDevAStartForceEffect(int effectId);
int lgDevAStopForceEffect(int effectId);

// What the library was asked to do, for tests.
struct HostWheelCommand {
    enum Op { kDownload, kUpdate, kStart, kStop, kDestroy };
    Op op;
    int handle;
    int effectId;
    lgDevForceEffect effect; // for downloads and updates
};
const std::vector<HostWheelCommand> &HostWheel_GetRecord();
void HostWheel_ClearRecord();
// The effect's current parameters and whether it plays; false for an unknown id.
bool HostWheel_GetEffect(int effectId, lgDevForceEffect *effect, bool *playing);
// Makes the next downloads fail (tests of the library's failure paths).
void HostWheel_FailDownloads(bool fail);
// Closes everything and forgets the record.
void HostWheel_Shutdown();
