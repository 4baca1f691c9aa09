// The global effect processor: instances that apply an effect preset to
// one bus of a device through the hardware layer.

#include "snd/source/library/cmn/sndglobalfx.hpp"

#include "snd/source/library/cmn/sndi.hpp"

#include <cstring>

namespace Snd {

namespace {
// Null and a record without the tag both fail here. SetCustom, Reset and Release then return 0,
// the same as on success, so the caller gets no sign that nothing was done.
bool Tagged(const GlobalFxProcessorData *p) {
    return p && p->fxBusTag == GLOBALFX_TAG;
}
} // namespace

int GlobalFxProcessor::CreateInstance(Device device, int bus, GlobalFxProcessorData **out) {
    SNDSYS_entercritical();
    auto *p = static_cast<GlobalFxProcessorData *>(SNDMEMI_allocz(sizeof(GlobalFxProcessorData)));
    SNDSYS_leavecritical();
    if (!p)
        return -2;
    std::memset(p, 0, sizeof(*p));
    p->fxBusTag = GLOBALFX_TAG;
    p->busId = bus;
    for (float &l : p->fxBusOutputLevel)
        l = 1.0f;
    p->device = device;
    // Starting as reset lets the first SetCustom skip Hal::Reset, and lets Release free an unused
    // instance without calling the hardware layer.
    p->isReset = 1;
    *out = p;
    return 0;
}

int GlobalFxProcessor::SetCustom(GlobalFxProcessorData *instance, void *preset) {
    if (!Tagged(instance))
        return 0;
    if (!instance->isReset)
        Reset(instance);
    instance->instanceHandle = static_cast<uint32_t>(Hal::SetCustomFx(instance, preset));
    // From here on the next SetCustom or Release goes through Hal::Reset first, so one effect is
    // taken down before another is set.
    instance->isReset = 0;
    return 0;
}

int GlobalFxProcessor::Reset(GlobalFxProcessorData *instance) {
    if (Tagged(instance) && !instance->isReset) {
        instance->instanceHandle = static_cast<uint32_t>(Hal::Reset(instance));
        instance->isReset = 1;
    }
    return 0;
}

int GlobalFxProcessor::Release(GlobalFxProcessorData *instance) {
    if (!Tagged(instance))
        return 0;
    if (!instance->isReset)
        Reset(instance);
    // Reset has to run before this, because it tests the tag and isReset, and both are wiped here.
    std::memset(instance, 0, sizeof(*instance));
    SNDSYS_entercritical();
    SNDMEMI_free(instance);
    SNDSYS_leavecritical();
    return 0;
}

} // namespace Snd
