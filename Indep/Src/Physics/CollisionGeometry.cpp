#include "Physics/CollisionGeometry.hpp"

namespace CollisionGeometry {

UMath::Vector4 Bounds::GetOrientation() const {
    const float s = 1.0f / 32767.0f;
    return UMath::Vector4(fOrientation[0] * s, fOrientation[1] * s, fOrientation[2] * s, fOrientation[3] * s);
}

UMath::Vector3 Bounds::GetPosition() const {
    return UMath::Vector3(fPosition[0] * 0.001f, fPosition[1] * 0.001f, fPosition[2] * 0.001f);
}

const Bounds *Collection::GetChild(const Collection *collection, const Bounds *parent, UCrc32 name) {
    if (!collection || !parent || parent->fNumChildren == 0 || parent->fChildIndex < 0)
        return nullptr;
    int first = parent->fChildIndex, end = first + parent->fNumChildren;
    if (end > collection->fNumBounds)
        return nullptr;
    const Bounds *bounds = collection->GetBounds();
    for (int i = first; i < end; ++i)
        if (bounds[i].fNameHash == name.GetValue())
            return &bounds[i];
    return nullptr;
}

bool CreateJoint(IBoundable *a, UCrc32 nameA, IBoundable *b, UCrc32 nameB, UMath::Vector3 *, UMath::Vector3 *,
                 unsigned int kind) {
    if (!a || !b)
        return false;
    // Joints live as long as the objects they hold; the physics module frees them.
    new Joint(a, nameA, b, nameB, kind);
    return true;
}

} // namespace CollisionGeometry
