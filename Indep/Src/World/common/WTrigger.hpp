#pragma once
// A world trigger as it lies in track data: a box (or sphere or cylinder)
// that fires its event when a body enters it. The record overlays a
// transform: rows 0 and 2 carry the axes, the last row the centre, and the
// second row the trigger's own fields.

#include <cstddef>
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
    kTriggerFlag_PlayerActivated = 4,
    kTriggerFlag_AIActivated = 8,
    kTriggerFlag_ExplosionActivated = 16,
    kTriggerFlag_VehicleActivated = 32,
    kTriggerFlag_BodyActivated = 64,
    kTriggerFlag_TimeActivated = 128,
    kTriggerFlag_UnManaged = 256,
    kTriggerFlag_PathAnimActivated = 512,
    kTriggerFlag_Silencable = 1024,
    kTriggerFlag_UseEntry = 2048,
    kTriggerFlag_NonUpYVec = 4096,
    kTriggerFlag_PlayerCharActivated = 8192,
    kTriggerFlag_DebugOnly = 16384,
    kTriggerFlag_FireOnExit = 32768,
    kTriggerFlag_HumanActivated = 65536,
    kTriggerFlag_CopActivated = 131072,
    kTriggerFlag_FireOnEntry = 262144,
};

enum TriggerTypes : uint32_t {
    kTriggerType_Undefined = 0,
    kTriggerType_Standard = 1,
};

enum TriggerShapes : uint32_t {
    kTriggerShape_Box = 1,
    kTriggerShape_Sphere = 2,
    kTriggerShape_Cylinder = 3,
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
    // A box trigger; dimensions are half extents. The event must lie in the arena.
    WTrigger(const UMath::Matrix4 &matrix, const UMath::Vector3 &dimensions, EventSys::StaticData *event,
             unsigned int flags);
    // Drops the exit records that still name this trigger.
    ~WTrigger();
    WTrigger(const WTrigger &) = default;
    WTrigger &operator=(const WTrigger &) = default;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Re-forms the box (axes from the matrix rows 0 and 2, centre from row 3)
    // and moves its place in the world grid.
    void UpdateBox(const UMath::Matrix4 &matrix, const UMath::Vector3 &dimensions);
    // A new centre; the grid element of the tag moves with it. Always true.
    bool UpdatePos(const UMath::Vector3 &newPos, uint32_t triggerInd);

    void Enable() { fFlags = fFlags | kTriggerFlag_Enabled; }
    void Disable() { fFlags = fFlags & ~static_cast<uint32_t>(kTriggerFlag_Enabled); }
    // A silencable trigger counts only while silencable triggers are allowed.
    bool IsEnabled(bool allowSilencables = true) const {
        return (fFlags & kTriggerFlag_Enabled) && (!(fFlags & kTriggerFlag_Silencable) || allowSilencables);
    }

    // Fires the trigger's event for an object; a one-shot trigger then disables itself.
    void FireEvents(HSIMABLE hSimable);
    bool HasEvent(uint32_t eventID, EventSys::StaticData **foundEvent) const;
    // False when the vector points against the trigger's Z axis.
    bool TestDirection(const UMath::Vector3 &vec) const {
        return fMatRow2Length.x * vec.x + fMatRow2Length.y * vec.y + fMatRow2Length.z * vec.z >= 0.0f;
    }
    // The box in the frame the overlap tests use.
    void GetBoxFrame(UMath::Matrix4 &orientation, UMath::Vector3 &halfExtents) const;
};
static_assert(sizeof(WTrigger) == 64);
