/*
 * Builds a device's list of bindings from a configuration collection. The constructor looks up one
 * attribute for each named action and passes its records to AddBinding, which turns a record's
 * control text into indices in the device's scalar array and appends an entry. A text without a
 * plus sign names one control; one with it names a control and its combo partner.
 */
#include "Input/InputMapping.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Input/ActionNames.hpp"
#include "Input/InputDevice.hpp"

#include <cstring>
#include <string>

namespace {

int FindScalar(InputDevice *device, uint32_t hash) {
    int n = device->GetNumDeviceScalar();
    for (int i = 0; i < n; ++i) {
        if (device->fDeviceScalar[i].fName.GetValue() == hash) {
            return i;
        }
    }
    return -1;
}

// Longest scalar name worth reading from data; longer texts bind nothing.
constexpr size_t kMaxBindingText = 128;

} // namespace

InputMapping::InputMapping(InputDevice *device, const Attrib::Collection *config) {
    // Without a configuration or a device the entry list simply stays empty.
    if (!config || !device) {
        return;
    }
    ActionInit();
    Attrib::Instance instance(config, 0);
    for (int id = 0; id < MAX_ACTIONID; ++id) {
        const char *name = getActionIDString(id);
        if (!name) {
            continue;
        }
        Attrib::Attribute attribute = instance.Get(Attrib::StringToKey(name));
        if (!attribute.IsValid()) {
            continue;
        }
        uint32_t count = attribute.GetLength();
        for (uint32_t i = 0; i < count; ++i) {
            ControllerDataRecord record;
            if (attribute.Get<ControllerDataRecord>(i, record)) {
                AddBinding(device, static_cast<ActionID>(id), record);
            }
        }
    }
}

void InputMapping::AddBinding(InputDevice *device, ActionID action, const ControllerDataRecord &record) {
    const char *text = record.mDeviceID.GetString();
    if (!device || !text || !text[0]) {
        return;
    }
    // Data text is not trusted to be terminated close by.
    size_t length = strnlen(text, kMaxBindingText + 1);
    // The scan covers up to 129 characters, so a text of exactly 128 still passes and a result of
    // 129 means too long.
    if (length > kMaxBindingText) {
        return;
    }
    int index;
    int combo = -1;
    const char *plus = static_cast<const char *>(std::memchr(text, '+', length));
    if (!plus) {
        index = FindScalar(device, record.mDeviceID.GetHash32());
    } else {
        // Each half needs its own terminated copy to be hashed. For "A+BC" the length is 4 and the
        // plus sign is at 1, so the second half gets 4 - 1 - 1 = 2 characters. A further plus sign
        // would stay in the second half.
        std::string first(text, static_cast<size_t>(plus - text));
        std::string second(plus + 1, length - static_cast<size_t>(plus - text) - 1);
        index = FindScalar(device, Attrib::StringHash32(first.c_str()));
        combo = FindScalar(device, Attrib::StringHash32(second.c_str()));
    }
    if (index < 0) {
        return;
    }
    InputMapEntry e;
    // Unknown update types from data never fire.
    e.UpdateType = record.mUpdateType <= kCenterControl ? static_cast<InputUpdateType>(record.mUpdateType)
                                                        : kCenterControl;
    e.LowerDZ = record.mLowerDZ;
    e.UpperDZ = record.mUpperDZ;
    e.Action = action;
    e.DeviceScalarIndex = index;
    e.ComboDeviceScalarIndex = combo;
    // Both values start equal, so HasChanged is false until one of them is written.
    e.PreviousValue = -1.0f;
    e.CurrentValue = -1.0f;
    mEntries.push_back(e);
}
