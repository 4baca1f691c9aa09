#pragma once
// An instance of the global effect processor: one effect on one bus of a
// device, as the hardware layer applies it.

#include "snd/source/library/cmn/snd.hpp"

#include <cstdint>

namespace Snd {

constexpr uint32_t GLOBALFX_TAG = 0x46584253; // "SBXF"

struct GlobalFxProcessorData {
    uint32_t fxBusTag;
    int busId;
    float fxBusOutputLevel[6];
    Device device;
    int isReset;
    uint32_t instanceHandle;
};

} // namespace Snd

namespace Snd {

// The game's handle on one bus effect of a device.
class GlobalFxProcessor {
public:
    static int CreateInstance(Device device, int bus, GlobalFxProcessorData **out);
    static int SetCustom(GlobalFxProcessorData *instance, void *preset);
    static int Reset(GlobalFxProcessorData *instance);
    static int Release(GlobalFxProcessorData *instance);
};

} // namespace Snd
