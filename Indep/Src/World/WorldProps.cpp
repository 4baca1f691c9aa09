#include "World/WorldProps.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/smackable.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/Explosion.hpp"

namespace {
int gRestoreCount = 0;

const CollisionGeometry::Bounds *RootBounds(const char *name) {
    const CollisionGeometry::Collection *c = CollisionGeometry::Lookup(UCrc32(name));
    return c ? c->GetRoot() : nullptr;
}
} // namespace

void World_RestoreProps() {
    ++gRestoreCount;
}

int World_GetRestoreCount() {
    return gRestoreCount;
}

WorldProp::WorldProp(const char *name, const UMath::Matrix4 &placement)
    : Sim::Model(nullptr, RootBounds(name), UCrc32(name), 2), ISceneryModel(this), ITriggerableModel(this),
      mAttributes(Attrib::FindCollection(Attrib::Gen::smackable::ClassKey(), Attrib::StringToKey(name))),
      mPlacement(placement), mTrigger(nullptr), mWakeCount(0) {
    if (GetCollisionGeometry())
        mTrigger = new SmackableTrigger(GetInstanceHandle(), mPlacement, TriggerDimensions(), 0);
}

WorldProp::~WorldProp() {
    delete mTrigger;
}

// The bounds' half extents, in metres.
UMath::Vector3 WorldProp::TriggerDimensions() const {
    const CollisionGeometry::Bounds *b = GetCollisionGeometry();
    return b ? b->GetHalfDimensions() : UMath::Vector3::kZero;
}

void WorldProp::RestoreScene() {
    if (mTrigger) {
        mTrigger->Move(mPlacement, TriggerDimensions());
        mTrigger->Enable();
    }
}

void WorldProp::PlaceTrigger(const UMath::Matrix4 &matrix, bool enable) {
    mPlacement = matrix;
    if (!mTrigger)
        return;
    mTrigger->Move(matrix, TriggerDimensions());
    if (enable)
        mTrigger->Enable();
    else
        mTrigger->Disable();
}
