#pragma once
// Binds the scalars of one device to game actions, as a controller
// configuration describes them.

#include "Input/ActionID.hpp"

#include <vector>

namespace Attrib {
class Collection;
}
class InputDevice;
struct ControllerDataRecord;

enum InputUpdateType {
    kUpdate = 0,
    kPress = 1,
    kRelease = 2,
    kAnalogPress = 3,
    kAnalogRelease = 4,
    kCenterControl = 5,
};

struct InputMapEntry {
    InputUpdateType UpdateType;
    float LowerDZ;
    float UpperDZ;
    ActionID Action;
    int DeviceScalarIndex;
    int ComboDeviceScalarIndex;
    float PreviousValue;
    float CurrentValue;

    bool HasChanged() const { return CurrentValue != PreviousValue; }
};

class InputMapping {
public:
    typedef std::vector<InputMapEntry> EntryList;

    InputMapping(InputDevice *device, const Attrib::Collection *config);
    ~InputMapping() {}
    InputMapping(const InputMapping &) = delete;
    InputMapping &operator=(const InputMapping &) = delete;

    EntryList &GetEntries() { return mEntries; }
    const EntryList &GetEntries() const { return mEntries; }

    // Appends the bindings of one record (skipped when it names nothing the
    // device has).
    void AddBinding(InputDevice *device, ActionID action, const ControllerDataRecord &record);

    EntryList mEntries;
};
