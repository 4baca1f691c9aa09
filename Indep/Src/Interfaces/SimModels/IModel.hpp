#pragma once
// The model interface: the world's drawable objects, listed under their
// handles in one table of at most 416 and, in construction order, in the
// table that the simulation's model update walks.

#include <cstdint>

#include "Sim/common/SimHandles.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCrc32.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLInstanceable.hpp"
#include "UTL/UTLListable.hpp"

class ISimable;
namespace EventSequencer {
class IEngine;
}
namespace Attrib {
class Collection;
}
namespace CollisionGeometry {
struct Bounds;
}

class IModel : public UCOM::IUnknown,
               public UTL::Instanceable<HMODEL, IModel, 416>,
               public UTL::Listable<IModel, 416> {
public:
    UCOM_DECLARE_INTERFACE(IModel)

    // Visits child models; false from OnModel stops the walk.
    class Enumerator {
    public:
        virtual bool OnModel(IModel *model) = 0;

    protected:
        ~Enumerator() {}
    };

    explicit IModel(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IModel() override {}

    // Once per frame, with the previous frame's simulated time.
    virtual void OnProcessFrame(float dT) = 0;
    // The part-name key of this node of the model tree.
    virtual UCrc32 GetPartName() const = 0;
    virtual WUID GetWorldID() const = 0;
    virtual void SetCausality(HCAUSE cause, float time) = 0;
    // Who caused what happens to the model (none: 0), and when.
    virtual HCAUSE GetCausality() const = 0;
    virtual float GetCausalityTime() const = 0;
    // The model's own event sequencer engine, or null (most models have none).
    virtual EventSequencer::IEngine *GetEventSequencer() const = 0;
    // Its simulated object, or null.
    virtual ISimable *GetSimable() const = 0;
    // True while the model is not drawn.
    virtual bool IsHidden() const = 0;
    virtual void HideModel() = 0;
    virtual void ShowModel() = 0;
    virtual bool InView() const = 0;
    virtual float DistanceToView() const = 0;
    virtual void GetLinearVelocity(UMath::Vector3 &v) const = 0;
    virtual void GetAngularVelocity(UMath::Vector3 &v) const = 0;
    virtual void GetTransform(UMath::Matrix4 &matrix) const = 0;
    // Its collision bounds node, may be null.
    virtual const CollisionGeometry::Bounds *GetCollisionGeometry() const = 0;
    virtual const Attrib::Collection *GetAttributes() const = 0;
    virtual void EnumerateChildren(Enumerator *enumerator) const = 0;
    // The first child of that part name; null for the null key or none.
    virtual IModel *GetChildModel(UCrc32 name) const = 0;
    virtual IModel *GetRootModel() const = 0;
    virtual bool IsRootModel() const = 0;
    virtual IModel *GetParentModel() const = 0;
    // A new child model for a part, or null.
    virtual IModel *SpawnModel(UCrc32 part, UCrc32 cname, UCrc32 attributes) = 0;
    // Releases the model and its subtree: they go at the next collection.
    virtual void ReleaseModel() = 0;
    virtual void ReleaseChildModels() = 0;
    virtual void HidePart(const UCrc32 &part) = 0;
    virtual void ShowPart(const UCrc32 &part) = 0;
    virtual bool IsPartVisible(const UCrc32 &part) const = 0;
    // Starts or updates the model's named looping effect.
    virtual void PlayEffect(UCrc32 id, const Attrib::Collection *effect, const UMath::Vector3 &position,
                            const UMath::Vector3 &magnitude, bool tracking) = 0;
    virtual void StopEffect(UCrc32 id) = 0;
    virtual void StopEffects() = 0;
};

// The model registered under a handle, or null for 0 or a stale handle.
inline IModel *FindModel(HMODEL handle) {
    return handle != HMODEL{} ? IModel::FindInstance(handle) : nullptr;
}
