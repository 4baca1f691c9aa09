/*
 * Sets the contract between a device and its users: a derived class supplies the arrays, the count
 * and the polling, while this base offers defaults and generic access. IOModule creates devices by
 * hashed name and port, and works with them only through this base.
 */
#pragma once
// An input device: its controls as named scalars in 0..1, current and
// previous values, made by name through the device factory.

#include "UCOM/UCOM.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UCOM/UCrc32.hpp"

enum DeviceScalarType {
    kJoyAxis = 0,
    kAnalogButton = 1,
    kDigitalButton = 2,
};

// Points into the value arrays instead of holding numbers, so it shows each new poll without an
// update. It owns neither pointer, and the arrays must outlive it.
struct DeviceScalar {
    DeviceScalarType fType;
    UCrc32 fName;
    float *fPrevValue;
    float *fCurrentValue;

    DeviceScalar() : fType(kJoyAxis), fName(), fPrevValue(nullptr), fCurrentValue(nullptr) {}
    void InitializeDeviceScalar(DeviceScalarType type, UCrc32 name, float *prev, float *cur) {
        fType = type;
        fName = name;
        fPrevValue = prev;
        fCurrentValue = cur;
    }
};

class InputDevice : public UCOM::Object, public UCOM::Factory<int, InputDevice, UCrc32> {
public:
    InputDevice()
        : fDeviceScalar(nullptr), fPrevValues(nullptr), fCurrentValues(nullptr), fDeviceIndex(-1),
          fControllerCurve(1.0f) {}
    ~InputDevice() override {}

    // A device that keeps this default is marked unplugged at each check by IOModule.
    virtual bool IsConnected() { return false; }
    virtual bool IsWheel() { return false; }
    virtual void Initialize() = 0;
    virtual void PollDevice() = 0;
    virtual int GetNumDeviceScalar() = 0;
    virtual void StartVibration() = 0;
    virtual void StopVibration() = 0;
    virtual UCOM::IUnknown *GetInterfaces() { return nullptr; }
    virtual UCOM::IUnknown *GetSecondaryDevice() { return nullptr; }
    virtual bool GetBatteryLife(float *) { return false; }
    virtual bool IsBatteryLow() { return false; }
    // With no bits set, the device fails any queue that asks for a controller type.
    virtual unsigned int GetControllerTypeMask() { return 0; }
    virtual bool DeviceHasChanged();
    virtual bool DeviceHasAnyActivity();
    virtual float *SaveCurrentState();
    virtual void RestoreToState(float *state);
    virtual float GetDeviceNoiseAllowance() { return 0.03f; }

    // Only the index is checked, so fDeviceScalar must be set once the count is above zero.
    DeviceScalar *GetDeviceScalar(int i) {
        return (i >= 0 && i < GetNumDeviceScalar()) ? &fDeviceScalar[i] : nullptr;
    }

    DeviceScalar *fDeviceScalar;
    float *fPrevValues;
    // May be null; IOModule tests for that before zeroing the values.
    float *fCurrentValues;
    int fDeviceIndex;
    float fControllerCurve;
};
