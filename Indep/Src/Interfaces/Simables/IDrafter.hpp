#pragma once
// Cars that draft or are drafted. Every drafter is listed while it exists,
// in order of creation; the simulation updates them all once a tick, right
// after the rigid bodies have moved.

#include <cstddef>
#include <cstdint>

#include "Sim/common/SimHandles.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLListable.hpp"

class DraftZone;
class ISimable;

// Every chassis drafts, so the set has room for one per simulated object.
constexpr std::size_t kMaxDrafters = 160;

enum eDraftableList {
    DRAFTABLE_ALL = 0,
    DRAFTABLE_MAX = 16,
};

// Where a car stands in another car's draft cone.
struct SituationInDraftZone {
    bool inDraftZone;
    bool isRight;
    float simTimeEnteredDraftZone;
    float timeInDraftZone;
    HSIMABLE leadDrafter;
    float draftValue;
    float distanceToDraftZone;
    float leadDrafterSpeed;
    float alignmentAngle;
    float normalizedDistanceToCenter;
};

class IDrafter : public UCOM::IUnknown,
                 public UTL::ListableSet<IDrafter, kMaxDrafters, eDraftableList, DRAFTABLE_MAX> {
public:
    UCOM_DECLARE_INTERFACE(IDrafter)

    explicit IDrafter(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) { ++sChanges; }
    ~IDrafter() override { ++sChanges; }

    // Counts the drafters made and gone: an object's drafter found by a
    // query stays its drafter while the count is unchanged.
    static uint64_t ChangeCount() { return sChanges; }

    // Places the own draft zone behind the car for this tick.
    virtual void UpdateDraftZone() = 0;
    virtual bool IsBeingDrafted() const = 0;
    virtual bool IsDrafting() const = 0;
    // This tick's drafting value, from the recorded situations.
    virtual void UpdateDrafting(float dT) = 0;
    // 0 to 1
    virtual float GetDraftingValue() const = 0;
    // How strongly this car drafts the car of that handle; 0 when it does not.
    virtual float GetDraftingValueInDraftedZone(HSIMABLE hSim) const = 0;
    // 0 to 1
    virtual float GetDraftedValue() const = 0;
    // This tick's drafted value, from what the others answer for this car.
    virtual void UpdateDrafted(const IDrafter *leadIDrafter, float dT) = 0;
    virtual const DraftZone &GetDraftZone() const = 0;
    virtual const SituationInDraftZone &GetSituationInDraftZone(const IDrafter &drafter) const = 0;
    // Records where this car stands in the zone of the car of that handle.
    virtual void UpdateSituationInDraftZone(HSIMABLE hSim, float dT) = 0;
    virtual void ComputeDraftingForce(UMath::Vector3 &draftingForce) const = 0;
    // The drafter's car; its handle names the drafter to the others.
    virtual ISimable *GetSimable() const = 0;

private:
    static constinit inline uint64_t sChanges = 0;
};
