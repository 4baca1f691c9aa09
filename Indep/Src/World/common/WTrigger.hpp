#pragma once
// A world trigger as it lies in track data: a box (or sphere or cylinder)
// that fires its event when a body enters it. The record overlays a
// transform: rows 0 and 2 carry the axes, the last row the centre, and the
// second row the trigger's own fields.

#include <cstdint>

#include "Nokra/bPtr32.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"

namespace EventSys {
struct StaticData;
}

enum TriggerFlags : uint32_t {
    kTriggerFlag_Enabled = 1,
    kTriggerFlag_OneShot = 2,
    kTriggerFlag_UnManaged = 256,
    kTriggerFlag_NonUpYVec = 4096,
};

class WTrigger {
public:
    UMath::Vector4 fMatRow0Width; // X axis; w: full width
    uint32_t fType : 4;
    uint32_t fShape : 4;
    uint32_t fFlags : 24;
    float fHeight;
    bPtr32<EventSys::StaticData> fEvent; // may be null
    uint16_t fIterStamp;
    uint16_t fFingerprint;
    UMath::Vector4 fMatRow2Length; // Z axis (forward); w: full length
    UMath::Vector4 fPosRadius;     // centre; w: bounding radius

    WTrigger()
        : fMatRow0Width(0, 0, 0, 0), fType(0), fShape(0), fFlags(0), fHeight(0), fEvent{0}, fIterStamp(0),
          fFingerprint(0), fMatRow2Length(0, 0, 0, 0), fPosRadius(0, 0, 0, 0) {}

    void Enable() { fFlags = fFlags | kTriggerFlag_Enabled; }
    void Disable() { fFlags = fFlags & ~static_cast<uint32_t>(kTriggerFlag_Enabled); }
    bool IsEnabled() const { return (fFlags & kTriggerFlag_Enabled) != 0; }

    // Fires the trigger's event for an object; a one-shot trigger then disables itself.
    void FireEvents(HSIMABLE hSimable);
};
static_assert(sizeof(WTrigger) == 64);
